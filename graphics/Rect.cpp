/*
 * Holds an integer rectangle and answers containment, overlap and clipping questions about it.
 * Offset and Grow wrap modulo 2^32. The tests and ClipTo widen to 64 bits, so no sum of fields can
 * overflow, and ClipTo clamps its results back into int32 range.
 */
#include "graphics/Rect.h"

#include <algorithm>

void Rect::Set(int32_t x_, int32_t y_, int32_t width_, int32_t height_)
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

void Rect::Clear() { Set(0, 0, 0, 0); }

void Rect::Offset(int32_t dx, int32_t dy)
{
    // The unsigned add wraps rather than overflowing a signed int: x = INT32_MAX with dx = 1 gives
    // INT32_MIN.
    x = int32_t(uint32_t(x) + uint32_t(dx));
    y = int32_t(uint32_t(y) + uint32_t(dy));
}

void Rect::Grow(int32_t dw, int32_t dh)
{
    width = int32_t(uint32_t(width) + uint32_t(dw));
    height = int32_t(uint32_t(height) + uint32_t(dh));
}

bool Rect::Contains(const Rect* other) const
{
    if (!other)
        return false;
    // Compares last columns and rows. (0, 0, 10, 10) holds (5, 5, 5, 5), whose last column is 9
    // and so below 10, but not (5, 5, 6, 5), whose last column is 10.
    return other->x >= x && other->y >= y && int64_t(other->x) + other->width - 1 < int64_t(x) + width
        && int64_t(other->y) + other->height - 1 < int64_t(y) + height;
}

bool Rect::ContainsPoint(int32_t px, int32_t py) const
{
    return x <= px && px <= int64_t(x) + width && y <= py && py <= int64_t(y) + height;
}

bool Rect::Intersects(const Rect* other) const
{
    if (!other)
        return false;
    return int64_t(other->x) + other->width - 1 >= x && int64_t(other->y) + other->height - 1 >= y
        && other->x < int64_t(x) + width && other->y < int64_t(y) + height;
}

static int32_t ToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void Rect::ClipTo(int32_t ax, int32_t ay, int32_t aw, int32_t ah)
{
    int64_t rx = x, ry = y, rw = width, rh = height;
    int64_t right = int64_t(ax) + aw, bottom = int64_t(ay) + ah;
    // The overlap must be strict, so an area that only touches the rectangle clears it: (0, 0, 10,
    // 10) clipped to (10, 0, 5, 5) fails 10 < 10.
    if (!(rx < right && ax < rx + rw && ry < bottom && ay < ry + rh)) {
        Clear();
        return;
    }
    // Trims the part left of the area. With x = -5, width = 20 and ax = 0, the result is x = 0,
    // width = 15.
    if (rx < ax) {
        rw = rx + rw - ax;
        rx = ax;
    }
    if (ry < ay) {
        rh = ry + rh - ay;
        ry = ay;
    }
    if (rx + rw > right)
        rw = right - rx;
    if (ry + rh > bottom)
        rh = bottom - ry;
    Set(ToInt32(rx), ToInt32(ry), ToInt32(rw), ToInt32(rh));
}
