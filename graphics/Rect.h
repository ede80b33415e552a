#pragma once
// An integer rectangle: source, destination and clip area of the drawing calls. It covers
// columns x .. x + width - 1 and rows y .. y + height - 1; (0, 0, 0, 0) is the empty rectangle.
// The tests are computed in 64 bits, so no field value can overflow them.
#include <cstdint>

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t x_, int32_t y_, int32_t width_, int32_t height_)
        : x(x_)
        , y(y_)
        , width(width_)
        , height(height_)
    {
    }

    // Overwrites the four fields.
    void Set(int32_t x_, int32_t y_, int32_t width_, int32_t height_);
    // Sets all four fields to 0.
    void Clear();
    // Moves the rectangle by (dx, dy).
    void Offset(int32_t dx, int32_t dy);
    // Grows the size by (dw, dh).
    void Grow(int32_t dw, int32_t dh);
    // True when other (not null) lies within this rectangle.
    bool Contains(const Rect* other) const;
    // True when x <= px <= x + width and y <= py <= y + height (right and bottom edges count).
    bool ContainsPoint(int32_t px, int32_t py) const;
    // True when other (not null) overlaps this rectangle.
    bool Intersects(const Rect* other) const;
    // Cuts this rectangle to the area; no overlap (touching included) leaves (0, 0, 0, 0).
    void ClipTo(int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    // ClipTo with the other rectangle's fields.
    void Intersect(const Rect& other) { ClipTo(other.x, other.y, other.width, other.height); }

    constexpr bool operator==(const Rect&) const = default;
};
