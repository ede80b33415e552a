/*
 * Draws a frame image as nine pieces around a rectangle. The corners are drawn as they are. The
 * edge and centre pieces come from one-pixel strips that the painter repeats over a size
 * rectangle, so any box of at least 10 x 10 gets a frame with 5-pixel borders.
 */
#include "gui/NinePartFrame.h"

#include "gui/Coordinates.h"
#include "gui/Painter.h"

void DrawNinePartFrame(Painter& painter, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // right and bottom are where the 5-pixel right and bottom borders begin. For example, x 10 and
    // w 100 give right 105 and a 90-pixel top edge.
    const int32_t right = WrapSub(WrapAdd(x, w), 5), bottom = WrapSub(WrapAdd(y, h), 5);
    const Rect across(0, 0, WrapSub(w, 10), 5);
    const Rect down(0, 0, 5, WrapSub(h, 10));
    const Rect middle(0, 0, WrapSub(w, 10), WrapSub(h, 10));
    struct Part {
        Rect source;
        int32_t x, y;
        int32_t mode;
        const Rect* size;
    };
    // The corners come from the image's 5 x 5 squares at (0, 0), (0, 8), (8, 0) and (8, 8). The
    // edges and centre repeat the strips at offset 6 across the size rectangles set up above.
    const Part parts[] = {
        {{0, 0, 5, 5}, x, y, IMAGE_PLAIN, nullptr},
        {{0, 8, 5, 5}, x, bottom, IMAGE_PLAIN, nullptr},
        {{8, 0, 5, 5}, right, y, IMAGE_PLAIN, nullptr},
        {{8, 8, 5, 5}, right, bottom, IMAGE_PLAIN, nullptr},
        {{0, 6, 5, 1}, x, WrapAdd(y, 5), IMAGE_TILE_VERTICAL, &down},
        {{8, 6, 5, 1}, right, WrapAdd(y, 5), IMAGE_TILE_VERTICAL, &down},
        {{6, 0, 1, 5}, WrapAdd(x, 5), y, IMAGE_TILE_HORIZONTAL, &across},
        {{6, 8, 1, 5}, WrapAdd(x, 5), bottom, IMAGE_TILE_HORIZONTAL, &across},
        {{6, 6, 1, 1}, WrapAdd(x, 5), WrapAdd(y, 5), IMAGE_TILE_BOTH, &middle},
    };
    for (const Part& p : parts)
        painter.DrawImage(p.x, p.y, index, p.mode, &p.source, p.size);
}
