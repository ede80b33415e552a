// Rotated draws: an inverse map stepped in 1.15 fixed point over the turned rectangle's box.
#include "graphics/Blend.h"
#include "graphics/Surface.h"

#include "foundation/Saturate.h"

#include <algorithm>
#include <cmath>

// Walks every destination pixel in the box around the turned cut and steps its source position by
// the inverse matrix, adding (C15, S15) per column and (-S15, C15) per row. A position that lands
// inside the cut is copied or blended. Every early exit still returns RASTER_OK.
int Surface::DrawRotatedPart(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                             const Surface* source, float s, float c, int32_t pivotX, int32_t pivotY, uint8_t flags)
{
    // A nonzero flags value, a paletted destination, a missing buffer, or a non-finite s or c
    // draws nothing.
    if (!source || flags != 0 || paletted_ || !pixels_ || !source->pixels_ || !std::isfinite(s) || !std::isfinite(c))
        return RASTER_OK;
    // A paletted source reads its colours through the index plane, so it cannot draw without one.
    if (source->paletted_ && !source->plane_)
        return RASTER_OK;
    Rect cut(sx, sy, sw, sh);
    cut.ClipTo(0, 0, source->width_, source->height_);
    if (cut.width <= 0 || cut.height <= 0)
        return RASTER_OK;
    // Centre and half size use integer division: a cut of width 5 at x = 0 gives cx = 2 and hw =
    // 2.
    int32_t cx = cut.x + cut.width / 2, cy = cut.y + cut.height / 2;
    int32_t hw = cut.width / 2, hh = cut.height / 2;

    float as = std::fabs(s), ac = std::fabs(c);
    // Each half extent of the box mixes both half sizes by the absolute matrix entries. At c = 0
    // the box's width comes from hh alone and its height from hw alone.
    int64_t halfW = SaturateToInt32(float(hw) * ac + float(hh) * as + 0.5f);
    int64_t halfH = SaturateToInt32(float(hw) * as + float(hh) * ac + 0.5f);
    float cxp = float(int64_t(cx) - pivotX), pcx = float(int64_t(pivotX) - cx), cyp = float(int64_t(cy) - pivotY);
    // The cut centre's offset from the pivot, turned. When the pivot is the cut centre, both
    // offsets are 0 and the centre lands at (x, y).
    int64_t offX = SaturateToInt32(cxp * c + cyp * s);
    int64_t offY = SaturateToInt32(pcx * s + cyp * c);
    int64_t X0 = x + offX, Y0 = y + offY;

    // The box X0 - halfW .. X0 + halfW - 1 is clamped to the surface. A box entirely off the
    // surface returns early.
    int64_t col0 = std::max<int64_t>(X0 - halfW, 0), col1 = std::min<int64_t>(X0 + halfW - 1, width_ - 1);
    int64_t row0 = std::max<int64_t>(Y0 - halfH, 0), row1 = std::min<int64_t>(Y0 + halfH - 1, height_ - 1);
    if (col0 > col1 || row0 > row1)
        return RASTER_OK;

    // 32-bit fixed point as written, with wrapping (unsigned) arithmetic so that no input
    // can overflow; in range it gives the same bits.
    uint32_t C15 = uint32_t(SaturateToInt32(c * 32768.0f)), S15 = uint32_t(SaturateToInt32(s * 32768.0f));
    // Distance of the first drawn pixel from the box centre, used to find its source position.
    uint32_t du = uint32_t(col0 - X0), dv = uint32_t(row0 - Y0);
    // Source position of that pixel in 17.15 fixed point: u = cx + du * c - dv * s and v = cy + du
    // * s + dv * c.
    uint32_t rowU = uint32_t(cx) * 32768u + du * C15 - dv * S15;
    uint32_t rowV = uint32_t(cy) * 32768u + du * S15 + dv * C15;

    const uint16_t* srcPixels = source->pixels_;
    const uint8_t* plane = source->plane_;
    bool paletted = source->paletted_;
    ptrdiff_t srcW = source->width_;
    uint32_t ux = uint32_t(cut.x), uy = uint32_t(cut.y), uw = uint32_t(cut.width), uh = uint32_t(cut.height);
    for (int64_t row = row0; row <= row1; row++) {
        uint16_t* d = pixels_ + row * width_;
        uint32_t U = rowU, V = rowV;
        for (int64_t col = col0; col <= col1; col++, U += C15, V += S15) {
            // The arithmetic shift floors, so U just below zero gives u = -1, which the range test
            // then rejects.
            int32_t u = int32_t(U) >> 15, v = int32_t(V) >> 15;
            // One unsigned compare per axis: u below ux wraps to a huge value, so it fails the
            // same test as u past the end.
            if (uint32_t(u) - ux >= uw || uint32_t(v) - uy >= uh)
                continue;
            ptrdiff_t k = ptrdiff_t(v) * srcW + u;
            if (paletted) {
                // Paletted source: the colour is the palette entry of the index, written without
                // blending.
                d[col] = srcPixels[plane[k]];
                continue;
            }
            // With no plane the source counts as opaque. Alpha 255 copies, 0 leaves the pixel, and
            // anything else blends.
            uint32_t a = plane ? plane[k] : 255;
            if (a == 255)
                d[col] = srcPixels[k];
            else if (a != 0)
                d[col] = BlendPixel(srcPixels[k], uint8_t(a), d[col]);
        }
        // Moves to the next row's start by the turned row step.
        rowU -= S15;
        rowV += C15;
    }
    return RASTER_OK;
}

int Surface::DrawRotated(int32_t x, int32_t y, const Surface* source, float s, float c, uint8_t flags)
{
    if (!source)
        return RASTER_OK;
    // Pivots at the whole source's centre, width / 2 and height / 2.
    return DrawRotatedAbout(x, y, source, s, c, source->width_ / 2, source->height_ / 2, flags);
}

int Surface::DrawRotatedRect(int32_t x, int32_t y, const Rect* sourceRect, const Surface* source, float s, float c,
                             uint8_t flags)
{
    if (!source)
        return RASTER_OK;
    return DrawRotatedRectAbout(x, y, sourceRect, source, s, c, source->width_ / 2, source->height_ / 2, flags);
}

int Surface::DrawRotatedRegion(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                               const Surface* source, float s, float c, uint8_t flags)
{
    // Pivots at the region's own centre, summed in 64 bits. If clipping moves the cut, this can
    // differ from the cut's centre.
    int32_t px = int32_t(int64_t(sx) + sw / 2), py = int32_t(int64_t(sy) + sh / 2);
    return DrawRotatedPart(x, y, sx, sy, sw, sh, source, s, c, px, py, flags);
}

int Surface::DrawRotatedAbout(int32_t x, int32_t y, const Surface* source, float s, float c, int32_t pivotX,
                              int32_t pivotY, uint8_t flags)
{
    return DrawRotatedRectAbout(x, y, nullptr, source, s, c, pivotX, pivotY, flags);
}

int Surface::DrawRotatedRectAbout(int32_t x, int32_t y, const Rect* sourceRect, const Surface* source, float s,
                                  float c, int32_t pivotX, int32_t pivotY, uint8_t flags)
{
    if (!source)
        return RASTER_OK;
    // A null sourceRect means the whole source; DrawRotatedPart clips it either way.
    Rect r = sourceRect ? *sourceRect : Rect(0, 0, source->width_, source->height_);
    return DrawRotatedPart(x, y, r.x, r.y, r.width, r.height, source, s, c, pivotX, pivotY, flags);
}
