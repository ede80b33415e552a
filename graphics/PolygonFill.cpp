// Inside and outside fills of a scan-converted polygon, with a texture or a colour.
#include "graphics/SpanKernels.h"
#include "graphics/Surface.h"

#include <algorithm>
#include <cstring>

void Surface::CopyTextureRow(uint16_t* destination, const Surface* texture, int64_t tx, int64_t ty, int32_t count)
{
    if (!texture || !texture->pixels_ || texture->width_ <= 0 || texture->height_ <= 0
        || (texture->paletted_ && !texture->plane_))
        return;
    int64_t w = texture->width_, h = texture->height_;
    // The double modulo wraps negative offsets too, so the texture tiles: with tx = -3 and w = 10,
    // -3 % 10 = -3, plus 10 gives 7, giving column 7.
    int64_t column = ((tx % w) + w) % w, row = ((ty % h) + h) % h;
    ptrdiff_t at = ptrdiff_t(row * w);
    // Each pass copies up to the end of the texture row, then starts again at column 0, so a count
    // wider than the texture repeats the row.
    while (count > 0) {
        int32_t n = int32_t(std::min<int64_t>(count, w - column));
        // For a paletted texture pixels_ is the palette and plane_ holds one index per pixel.
        if (texture->paletted_) {
            const uint8_t* index = texture->plane_ + at + column;
            for (int32_t i = 0; i < n; i++)
                destination[i] = texture->pixels_[index[i]];
        } else {
            std::memcpy(destination, texture->pixels_ + at + column, size_t(n) * 2);
        }
        destination += n;
        count -= n;
        column = 0;
    }
}

// run(x0, x1, y) paints pixels x0 .. x1 of row y; rows(x0, x1, y0, y1) paints whole rows of the clip.
template <typename Run, typename Rows>
void Surface::FillPolygonAny(const Polygon* polygon, Rect* clip, bool inside, int32_t offsetX, int32_t offsetY,
                             Run&& run, Rows&& rows)
{
    // The clip is cut to the surface and handed back through clip, whether or not anything is
    // painted.
    Rect c = clip ? *clip : Rect(0, 0, width_, height_);
    c.ClipTo(0, 0, width_, height_);
    if (clip)
        *clip = c;
    if (paletted_ || !pixels_ || c.width <= 0 || c.height <= 0)
        return;
    int64_t left = c.x, right = int64_t(c.x) + c.width - 1, top = c.y, bottom = int64_t(c.y) + c.height - 1;
    int64_t ox = offsetX, oy = offsetY;
    // A polygon without spans has MinX above MaxX, so it counts as empty here as well as when it
    // has no rows.
    bool empty = !polygon || polygon->RowCount() == 0 || polygon->MinX() > polygon->MaxX();
    int64_t boxTop = empty ? 0 : polygon->FirstRow() + oy, boxBottom = empty ? 0 : polygon->LastRow() + oy;
    // When the offset bounding box misses the clip, an inside fill paints nothing and an outside
    // fill paints the whole clip.
    bool miss = empty || polygon->MaxX() + ox < left || polygon->MinX() + ox > right || boxBottom < top
        || boxTop > bottom;
    if (miss) {
        if (!inside)
            rows(left, right, top, bottom);
        return;
    }
    // The rows above and below the polygon's rows lie wholly outside it and are painted whole.
    if (!inside) {
        if (boxTop > top)
            rows(left, right, top, boxTop - 1);
        if (boxBottom < bottom)
            rows(left, right, boxBottom + 1, bottom);
    }
    int64_t y0 = std::max(top, boxTop), y1 = std::min(bottom, boxBottom);
    for (int64_t y = y0; y <= y1; y++) {
        // boxTop is FirstRow plus the y offset, so y - boxTop is the polygon's own row index.
        std::span<const PolygonSpan> spans = polygon->RowSpans(uint32_t(y - boxTop));
        if (inside) {
            for (const PolygonSpan& s : spans) {
                int64_t l = s.left + ox, r = s.right + ox;
                // Spans come in ascending x, so the first one past the clip's right edge ends the
                // row.
                if (r < left)
                    continue;
                if (l > right)
                    break;
                run(std::max(l, left), std::min(r, right), y);
            }
            continue;
        }
        // cursor follows the right end of the last span seen; the stretches between it and each
        // next span's left end, cut to the clip, are painted.
        int64_t cursor = left;
        for (const PolygonSpan& s : spans) {
            int64_t l = s.left + ox, r = s.right + ox;
            if (l >= left) {
                int64_t from = std::max(cursor, left), to = std::min(l, right);
                if (to > from)
                    run(from, to, y);
            }
            cursor = r;
            if (cursor > right)
                break;
        }
        // Whatever is left of the row after the last span is painted to the clip's right edge.
        if (cursor <= right)
            run(std::max(cursor, left), right, y);
    }
}

int Surface::FillPolygonTextured(const Polygon* polygon, const Surface* texture, Rect* clip, bool inside,
                                 int32_t offsetX, int32_t offsetY)
{
    if (!texture || !texture->pixels_ || texture->width_ <= 0 || texture->height_ <= 0) {
        if (clip) // the clip is still cut in place
            clip->ClipTo(0, 0, width_, height_);
        return RASTER_OK;
    }
    auto run = [&](int64_t x0, int64_t x1, int64_t y) {
        // The texture is read at the pixel minus the offset, so it moves with the polygon when the
        // offset changes.
        CopyTextureRow(pixels_ + ptrdiff_t(y) * width_ + x0, texture, x0 - offsetX, y - offsetY, int32_t(x1 - x0 + 1));
    };
    auto rows = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        for (int64_t y = y0; y <= y1; y++)
            run(x0, x1, y);
    };
    FillPolygonAny(polygon, clip, inside, offsetX, offsetY, run, rows);
    return RASTER_OK;
}

int Surface::FillPolygonColor(const Polygon* polygon, Color color, Rect* clip, bool inside, int32_t offsetX,
                              int32_t offsetY)
{
    // The colour is converted once, outside the per-run lambda.
    uint16_t pixel = color.ToRGB565();
    auto run = [&](int64_t x0, int64_t x1, int64_t y) {
        StoreRow(pixels_ + ptrdiff_t(y) * width_ + x0, pixel, int32_t(x1 - x0 + 1));
    };
    auto rows = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        // Whole rows go to FillRect in one call, at alpha 255.
        FillRect(int32_t(x0), int32_t(y0), int32_t(x1 - x0 + 1), int32_t(y1 - y0 + 1), color, 255);
    };
    FillPolygonAny(polygon, clip, inside, offsetX, offsetY, run, rows);
    return RASTER_OK;
}
