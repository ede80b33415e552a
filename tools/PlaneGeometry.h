#pragma once
// Plain geometry of closed rings of points, as the checks of a level need it. y grows downward,
// as on the screen and in the world: a ring with a positive TwiceSignedArea runs clockwise on
// the screen. Edge i runs from point i to point i + 1, the last one back to point 0.
#include <cstdint>
#include <optional>
#include <span>

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// Twice the ring's signed area: positive when it runs clockwise on the screen, negative
// anticlockwise.
double TwiceSignedArea(std::span<const PlanePoint> ring);

// Whether p lies inside the ring by the even-odd rule of the ground's scan conversion: an edge
// counts on the line y = p.y when its top y <= p.y < its bottom y.
bool RingContains(std::span<const PlanePoint> ring, PlanePoint p);

// Two edges of one ring, first < second.
struct EdgePair {
    uint32_t first = 0;
    uint32_t second = 0;
};

// The first pair of edges (by first, then second) that cross: two edges that pass through each
// other, or that lie on one line and overlap over a length (an edge folding back onto the one
// before it among them). Edges that only touch do not cross.
std::optional<EdgePair> FirstCrossing(std::span<const PlanePoint> ring);
