/*
 * Compares two RGB565 frames of one size and turns their difference into rectangles. ChangedRows
 * gives each differing row, trimmed to its first and last differing pixel. Bounds joins any
 * rectangles, ChangedArea is Bounds over ChangedRows, and RowBands merges vertically adjacent rows
 * into bands. CopyArea moves such a rectangle between frames of the same row width.
 */
#include "platform/FrameChange.h"

#include <algorithm>
#include <cstring>

std::vector<FrameArea> ChangedRows(const uint16_t* a, const uint16_t* b, int width, int height)
{
    std::vector<FrameArea> rows;
    if (width <= 0 || height <= 0)
        return rows;
    for (int y = 0; y < height; y++) {
        const uint16_t* p = a + size_t(y) * size_t(width);
        const uint16_t* q = b + size_t(y) * size_t(width);
        if (std::memcmp(p, q, size_t(width) * sizeof(uint16_t)) == 0)
            continue;
        // Both scans stop inside the row: memcmp found a difference, so some pixel ends the left
        // scan and the right scan alike.
        int left = 0;
        while (p[left] == q[left])
            left++;
        int right = width - 1;
        while (p[right] == q[right])
            right--;
        rows.push_back({left, y, right - left + 1, 1});
    }
    return rows;
}

FrameArea ChangedArea(const uint16_t* a, const uint16_t* b, int width, int height)
{
    return Bounds(ChangedRows(a, b, width, height));
}

FrameArea Bounds(std::span<const FrameArea> areas)
{
    FrameArea bounds;
    bool any = false;
    // right and bottom are exclusive edges, and empty areas are skipped. For {2,0,3,1} and
    // {1,1,2,1}: x 1, y 0, right 5, bottom 2, giving {1,0,4,2}.
    int right = 0, bottom = 0;
    for (const FrameArea& area : areas) {
        if (area.IsEmpty())
            continue;
        if (!any) {
            bounds = area;
            right = area.x + area.width;
            bottom = area.y + area.height;
            any = true;
            continue;
        }
        bounds.x = std::min(bounds.x, area.x);
        bounds.y = std::min(bounds.y, area.y);
        right = std::max(right, area.x + area.width);
        bottom = std::max(bottom, area.y + area.height);
    }
    if (any) {
        bounds.width = right - bounds.x;
        bounds.height = bottom - bounds.y;
    }
    return bounds;
}

std::vector<FrameArea> RowBands(std::span<const FrameArea> rows)
{
    std::vector<FrameArea> bands;
    size_t start = 0;
    // i runs one past the end so the last run is pushed too. A row continues a run when its y is
    // the previous row's bottom, so rows at y 3, 4 and 7 give a band at 3, two high, and one at 7.
    for (size_t i = 1; i <= rows.size(); i++) {
        if (i < rows.size() && rows[i].y == rows[i - 1].y + rows[i - 1].height)
            continue;
        if (i > start)
            bands.push_back(Bounds(rows.subspan(start, i - start)));
        start = i;
    }
    return bands;
}

void CopyArea(uint16_t* target, const uint16_t* source, int width, const FrameArea& area)
{
    if (area.IsEmpty())
        return;
    // width is the row length of both frames, so each row of the area is one memcpy at the same
    // offset in each.
    for (int y = area.y; y < area.y + area.height; y++) {
        const size_t at = size_t(y) * size_t(width) + size_t(area.x);
        std::memcpy(target + at, source + at, size_t(area.width) * sizeof(uint16_t));
    }
}
