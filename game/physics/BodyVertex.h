#pragma once
// A mass point of a rigid body and at the same time a collision circle (radius 0: a sharp
// polygon corner). Vertices of a body form a chain or a ring; each carries the edge to its
// next vertex as an unnormalised normal and a line offset, fixed when the edge is linked.
#include "foundation/Vec3.h"

#include <cstdint>

class RigidBody;
class Surface;

class BodyVertex {
public:
    // position = savedPosition = the given one; every other field zero, except both indices -1.
    BodyVertex(const Vec3& position, float radius, float mass, float surfaceFactorA, float surfaceFactorB);

    // position = savedPosition; visited = 0.
    void RestoreSavedPosition();
    // Frees the vertex whatever the flag (the destroy operation of vertex arrays).
    static void Delete(BodyVertex* vertex, bool destroy);

    // World position: the body's position plus the local one.
    Vec3& WorldPosition(Vec3& out) const;
    // Separation of a's centre from the line of b's edge. One-sided: a vector as long as the
    // distance pointing against the edge normal; otherwise from a's centre to the line.
    static Vec3& SeparationFromEdge(Vec3& out, const BodyVertex& a, const BodyVertex& b, bool oneSided);
    // Debug view: mode 0 blue, mode 1 light yellow; a circle of 10 chords for a radius, a line
    // to the next vertex. Offsets are added to world positions.
    static void DebugDraw(const BodyVertex& vertex, Surface& surface, float offsetX, float offsetY, int mode);

    float mass;
    Vec3 position;
    Vec3 savedPosition;
    float surfaceFactorA;
    float surfaceFactorB;
    Vec3 edgeNormal;
    float lineOffset;
    Vec3 ownVelocity;
    int32_t polygonVertexIndex;
    int32_t objectIndex;
    uint8_t visited;
    RigidBody* body;
    BodyVertex* next;
    BodyVertex* previous;
    int32_t index;
    float radius;
};

// The separation of point p from the line through q with normal n and offset c; always
// one-sided.
Vec3& SeparationFromLine(Vec3& out, Vec3 p, Vec3 q, Vec3 n, float c);
