#pragma once
// Where one RGB565 frame differs from another of the same size.
#include <cstdint>
#include <span>
#include <vector>

// A rectangle of frame pixels.
struct FrameArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const FrameArea&) const = default;
};

// The changed part of every row in which the two width x height frames (rows of width pixels)
// differ, one row high each, from the top down.
std::vector<FrameArea> ChangedRows(const uint16_t* a, const uint16_t* b, int width, int height);
// The smallest rectangle that holds every pixel where the two frames differ; empty when they are
// equal.
FrameArea ChangedArea(const uint16_t* a, const uint16_t* b, int width, int height);
// The smallest rectangle that holds all the areas; empty when there are none.
FrameArea Bounds(std::span<const FrameArea> areas);
// Each run of adjacent rows (as ChangedRows gives them) as the smallest rectangle that holds it.
std::vector<FrameArea> RowBands(std::span<const FrameArea> rows);
// Copies the area (inside both frames) from the source frame into the target frame.
void CopyArea(uint16_t* target, const uint16_t* source, int width, const FrameArea& area);
