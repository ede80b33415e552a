#include "platform/FrameChange.h"

#include <cstring>

namespace {

bool RowsEqual(const uint16_t* a, const uint16_t* b, int width)
{
    return std::memcmp(a, b, size_t(width) * sizeof(uint16_t)) == 0;
}

} // namespace

FrameArea ChangedArea(const uint16_t* a, const uint16_t* b, int width, int height)
{
    FrameArea area;
    if (width <= 0 || height <= 0)
        return area;
    auto row = [width](const uint16_t* frame, int y) { return frame + size_t(y) * size_t(width); };
    int top = 0;
    while (top < height && RowsEqual(row(a, top), row(b, top), width))
        top++;
    if (top == height)
        return area;
    int bottom = height - 1;
    while (RowsEqual(row(a, bottom), row(b, bottom), width))
        bottom--;
    // Each row narrows only the columns not yet known to have changed.
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; y++) {
        const uint16_t* p = row(a, y);
        const uint16_t* q = row(b, y);
        int x = 0;
        while (x < left && p[x] == q[x])
            x++;
        if (x < left)
            left = x;
        x = width - 1;
        while (x > right && p[x] == q[x])
            x--;
        if (x > right)
            right = x;
    }
    area.x = left;
    area.y = top;
    area.width = right - left + 1;
    area.height = bottom - top + 1;
    return area;
}

void CopyArea(uint16_t* target, const uint16_t* source, int width, const FrameArea& area)
{
    if (area.IsEmpty())
        return;
    for (int y = area.y; y < area.y + area.height; y++) {
        const size_t at = size_t(y) * size_t(width) + size_t(area.x);
        std::memcpy(target + at, source + at, size_t(area.width) * sizeof(uint16_t));
    }
}
