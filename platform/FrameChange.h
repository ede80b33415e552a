#pragma once
// Where one RGB565 frame differs from another of the same size.
#include <cstdint>

// A rectangle of frame pixels.
struct FrameArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// The smallest rectangle that holds every pixel where the two width x height frames (rows of
// width pixels) differ; empty when they are equal.
FrameArea ChangedArea(const uint16_t* a, const uint16_t* b, int width, int height);
// Copies the area (inside both frames) from the source frame into the target frame.
void CopyArea(uint16_t* target, const uint16_t* source, int width, const FrameArea& area);
