// Tiled blits: a source rectangle repeated along x, y or both from the cut rectangle's corner.
#include "graphics/SpanKernels.h"
#include "graphics/Surface.h"

#include "graphics/Blend.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels of a repeated row built at once: wide enough that a narrow tile takes few kernel calls.
constexpr int32_t REPEAT_PIXELS = 256;

// Blends `width` pixels of a source row of `tile` pixels with coverage, repeated from its start.
// Each pixel's blend stands alone, so one kernel call over the repeats gives the same pixels as
// one call per repeat.
void BlendRepeatedRow(uint16_t* d, const uint16_t* s, const uint8_t* c, int32_t tile, int32_t width, uint8_t alpha)
{
    if (tile == 1) { // one pixel: one colour at one coverage
        BlendRowConstant(d, s[0], ScaleCoverage(c[0], alpha), width);
        return;
    }
    uint16_t pixels[REPEAT_PIXELS];
    uint8_t coverage[REPEAT_PIXELS];
    const int32_t span = std::min(width, REPEAT_PIXELS / tile * tile);
    std::memcpy(pixels, s, size_t(tile) * 2);
    std::memcpy(coverage, c, size_t(tile));
    for (int32_t done = tile; done < span;) {
        int32_t n = std::min(done, span - done);
        std::memcpy(pixels + done, pixels, size_t(n) * 2);
        std::memcpy(coverage + done, coverage, size_t(n));
        done += n;
    }
    for (int32_t x = 0; x < width; x += span)
        BlendRow(d + x, pixels, coverage, std::min(span, width - x), alpha);
}

} // namespace

void Surface::DrawSourceRow(int32_t x, int32_t y, const Surface& source, int32_t sx, int32_t sy, int32_t n,
                            uint8_t alpha)
{
    uint16_t* d = pixels_ + ptrdiff_t(y) * width_ + x;
    ptrdiff_t k = ptrdiff_t(sy) * source.width_ + sx;
    if (source.paletted_) {
        const uint8_t* index = source.plane_ + k;
        for (int32_t i = 0; i < n; i++)
            d[i] = source.pixels_[index[i]];
    } else if (source.plane_) {
        BlendRow(d, source.pixels_ + k, source.plane_ + k, n, alpha);
    } else {
        std::memmove(d, source.pixels_ + k, size_t(n) * 2);
    }
}

int Surface::TileBlit(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Surface* source, int32_t sx, int32_t sy,
                      int32_t sw, int32_t sh, int32_t mode, uint8_t alpha)
{
    if (!source || paletted_ || !pixels_ || !source->pixels_ || (source->paletted_ && !source->plane_))
        return RASTER_OK;
    Rect from(sx, sy, sw, sh);
    from.ClipTo(0, 0, source->width_, source->height_);
    Rect to(dx, dy, dw, dh);
    to.ClipTo(0, 0, width_, height_);
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0)
        return RASTER_OK;

    if (mode != TILE_HORIZONTAL && mode != TILE_VERTICAL && from.width == 1 && from.height == 1) {
        ptrdiff_t k = ptrdiff_t(from.y) * source->width_ + from.x;
        Color color = source->paletted_ ? Color::FromRGB565(source->pixels_[source->plane_[k]])
                                        : Color::FromRGB565(source->pixels_[k], source->plane_ ? source->plane_[k] : 255);
        return FillRect(to.x, to.y, to.width, to.height, color, alpha);
    }

    // Every mode draws rows of the cut rectangle from one source row each, repeating the
    // source columns across `width` pixels.
    int32_t rows = mode == TILE_HORIZONTAL ? std::min(from.height, to.height) : to.height;
    int32_t width = mode == TILE_VERTICAL ? std::min(from.width, to.width) : to.width;
    bool copies = source->paletted_ || !source->plane_;
    for (int32_t r = 0; r < rows; r++) {
        uint16_t* d = pixels_ + ptrdiff_t(to.y + r) * width_ + to.x;
        if (copies && r >= from.height) { // a copied row repeats the row one tile above
            std::memcpy(d, d - ptrdiff_t(from.height) * width_, size_t(width) * 2);
            continue;
        }
        int32_t sourceRow = from.y + (mode == TILE_HORIZONTAL ? r : r % from.height);
        if (!copies && source != this && from.width < width && from.width <= REPEAT_PIXELS / 2) {
            ptrdiff_t k = ptrdiff_t(sourceRow) * source->width_ + from.x;
            BlendRepeatedRow(d, source->pixels_ + k, source->plane_ + k, from.width, width, alpha);
            continue;
        }
        int32_t first = std::min(from.width, width);
        DrawSourceRow(to.x, to.y + r, *source, from.x, sourceRow, first, alpha);
        if (copies) { // repeat the copied piece by doubling what is drawn
            for (int32_t done = first; done < width;) {
                int32_t n = std::min(done, width - done);
                std::memcpy(d + done, d, size_t(n) * 2);
                done += n;
            }
        } else {
            for (int32_t c = first; c < width; c += from.width)
                DrawSourceRow(to.x + c, to.y + r, *source, from.x, sourceRow, std::min(from.width, width - c), alpha);
        }
    }
    return RASTER_OK;
}

int Surface::TileBlitSourceRect(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Surface* source,
                                const Rect* sourceRect, int32_t mode, uint8_t alpha)
{
    if (!source)
        return RASTER_OK;
    Rect s = sourceRect ? *sourceRect : Rect(0, 0, source->width_, source->height_);
    return TileBlit(dx, dy, dw, dh, source, s.x, s.y, s.width, s.height, mode, alpha);
}

int Surface::TileBlitDestRect(const Rect* destRect, const Surface* source, int32_t sx, int32_t sy, int32_t sw,
                              int32_t sh, int32_t mode, uint8_t alpha)
{
    Rect d = destRect ? *destRect : Rect(0, 0, width_, height_);
    return TileBlit(d.x, d.y, d.width, d.height, source, sx, sy, sw, sh, mode, alpha);
}

int Surface::TileBlitRects(const Rect* destRect, const Surface* source, const Rect* sourceRect, int32_t mode,
                           uint8_t alpha)
{
    Rect d = destRect ? *destRect : Rect(0, 0, width_, height_);
    return TileBlitSourceRect(d.x, d.y, d.width, d.height, source, sourceRect, mode, alpha);
}
