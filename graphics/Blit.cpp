// Clipping and the three blits (plain, layer, mask).
#include "graphics/Surface.h"

#include <algorithm>

// A blit's destination position and source rectangle, in 64 bits while it is being cut.
struct Surface::BlitArea {
    // Destination corner (x, y) and source rectangle (sx, sy, sw, sh). They are held in 64 bits so
    // that sums such as x + sw, or sx minus a negative x, cannot overflow while clipping.
    int64_t x, y, sx, sy, sw, sh;
};

namespace {

// Cuts the source rectangle to the source surface. The destination moves by the columns or
// rows cut where they would have landed: at the left or top, or mirrored under the flips.
bool ClipToSource(int64_t& x, int64_t& sx, int64_t& sw, int64_t size, bool flip)
{
    // A zero or negative extent has nothing to draw.
    if (sw <= 0)
        return false;
    if (sx < 0) {
        // Columns cut at the source's start land at the destination's start unless mirrored. For
        // example, sx = -3, sw = 10, x = 5 gives sx = 0, sw = 7, x = 8. Under a flip x stays put,
        // because those columns would have landed at the far end.
        int64_t cut = -sx;
        sx = 0;
        sw -= cut;
        if (!flip)
            x += cut;
    }
    if (sx + sw > size) {
        // Columns cut at the source's end move the destination only under a flip, where they would
        // have landed first. For example, size 8, sx = 4, sw = 6 gives sw = 4 and x += 2.
        int64_t cut = sx + sw - size;
        sw -= cut;
        if (flip)
            x += cut;
    }
    return sw > 0;
}

int32_t ToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

bool Surface::ClipArea(BlitArea& a, uint32_t flags) const
{
    int64_t W = width_, H = height_;
    // A rectangle starting exactly at W or H passes this test but ends with zero width or height,
    // so callers check sw and sh.
    if (a.x > W || a.y > H || a.x + a.sw < 0 || a.y + a.sh < 0)
        return false;
    if (a.x < 0) {
        // Mirrored, the cut destination columns take the source's far columns, so sx stays.
        // Unmirrored, x = -2 with sx = 10, sw = 6 gives sx = 12, sw = 4.
        if (!(flags & BLIT_FLIP_H))
            a.sx -= a.x;
        a.sw += a.x;
        a.x = 0;
    }
    if (a.y < 0) {
        if (!(flags & BLIT_FLIP_V))
            a.sy -= a.y;
        a.sh += a.y;
        a.y = 0;
    }
    if (a.x + a.sw > W) {
        // Mirrored, the columns beyond the right edge come from the source's start, so sx advances
        // past them.
        if (flags & BLIT_FLIP_H)
            a.sx += a.x + a.sw - W;
        a.sw = W - a.x;
    }
    if (a.y + a.sh > H) {
        if (flags & BLIT_FLIP_V)
            a.sy += a.y + a.sh - H;
        a.sh = H - a.y;
    }
    return true;
}

bool Surface::ClipBlit(int32_t& x, int32_t& y, int32_t& sx, int32_t& sy, int32_t& sw, int32_t& sh,
                       uint32_t flags) const
{
    // Widened before cutting so the int32 inputs cannot overflow in the sums.
    BlitArea a{x, y, sx, sy, sw, sh};
    if (!ClipArea(a, flags))
        return false;
    x = ToInt32(a.x);
    y = ToInt32(a.y);
    sx = ToInt32(a.sx);
    sy = ToInt32(a.sy);
    sw = ToInt32(a.sw);
    sh = ToInt32(a.sh);
    return true;
}

int Surface::BlitAny(BlitKind kind, int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh, uint16_t color, uint8_t alpha, uint32_t flags)
{
    if (paletted_)
        return RASTER_ERR_INVALID;
    if (!source)
        return RASTER_ERR_ARGUMENT;
    // A mask needs a coverage plane on an unpaletted source; without one nothing is drawn and the
    // call still reports success.
    if (kind == BlitKind::Mask && (source->paletted_ || !source->plane_))
        return RASTER_OK;
    if (!pixels_ || !source->pixels_ || (source->paletted_ && !source->plane_))
        return RASTER_OK;
    bool flipH = flags & BLIT_FLIP_H, flipV = flags & BLIT_FLIP_V;
    BlitArea a{x, y, sx, sy, sw, sh};
    // The source is cut first, so the destination shift reflects the source cut before the
    // destination's own bounds are applied.
    if (!ClipToSource(a.x, a.sx, a.sw, source->width_, flipH) || !ClipToSource(a.y, a.sy, a.sh, source->height_, flipV))
        return RASTER_OK;
    if (!ClipArea(a, flags) || a.sw <= 0 || a.sh <= 0)
        return RASTER_OK;

    // Mirroring starts at the far end of the destination rectangle and steps backwards.
    ptrdiff_t W = width_, srcW = source->width_;
    ptrdiff_t row = flipV ? a.y + a.sh - 1 : a.y, column = flipH ? a.x + a.sw - 1 : a.x;
    ptrdiff_t at = row * W + column, from = ptrdiff_t(a.sy) * srcW + ptrdiff_t(a.sx);
    SpanWalk w;
    w.count = int32_t(a.sw);
    w.rows = int32_t(a.sh);
    w.destination = pixels_ + at;
    w.destinationAlpha = plane_ ? plane_ + at : nullptr;
    w.destinationStep = flipH ? -1 : 1;
    // This moves back to the next row's first pixel after count steps. With W = 100, count = 10
    // and flipH, the step is -1 and the skip is 110: ten steps from column c reach c - 10, and
    // adding 110 lands on c + 100.
    w.destinationSkip = (flipV ? -W : W) - w.count * w.destinationStep;
    w.sourceSkip = srcW - w.count;
    w.coverageSkip = srcW - w.count;
    w.alpha = alpha;
    if (source->paletted_) {
        w.indices = source->plane_ + from;
        w.palette = source->pixels_;
    } else {
        w.source = source->pixels_ + from;
        w.coverage = source->plane_ ? source->plane_ + from : nullptr;
    }
    // When rows are contiguous in both surfaces, the whole rectangle is one run. For example, 320
    // × 200 with both widths 320 becomes one run of 64000.
    if (!flipH && !flipV && w.destinationSkip == 0 && w.sourceSkip == 0) { // whole rows: one run
        w.count *= w.rows;
        w.rows = 1;
    }

    switch (kind) {
    case BlitKind::Plain:
        if (source->paletted_)
            PaletteSpan(w);
        else if (w.coverage)
            BlendSpan(w);
        else if (flipH)
            CopySpan(w);
        else
            CopyRows(w);
        break;
    case BlitKind::Layer:
        // A layer blit ignores the alpha argument.
        w.alpha = 255;
        if (source->paletted_)
            PaletteSpanLayer(w);
        else if (w.coverage)
            BlendSpanLayer(w);
        else if (flipH)
            CopySpanSteppedLayer(w);
        else
            CopySpanLayer(w);
        break;
    case BlitKind::Mask:
        // The single colour is read with zero step for every pixel, while coverage still comes
        // from the source plane set above.
        w.source = &color;
        w.sourceStep = 0;
        w.sourceSkip = 0;
        FillSpanMasked(w);
        break;
    }
    return RASTER_OK;
}

int Surface::Blit(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                  uint8_t alpha, uint32_t flags)
{
    return BlitAny(BlitKind::Plain, x, y, source, sx, sy, sw, sh, 0, alpha, flags);
}

int Surface::BlitLayer(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                       uint32_t flags)
{
    return BlitAny(BlitKind::Layer, x, y, source, sx, sy, sw, sh, 0, 255, flags);
}

int Surface::BlitMask(int32_t x, int32_t y, const Surface* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      Color color, uint8_t alpha, uint32_t flags)
{
    // Only the colour's RGB565 bits are used; its alpha is dropped in favour of the alpha
    // argument.
    return BlitAny(BlitKind::Mask, x, y, source, sx, sy, sw, sh, color.ToRGB565(), alpha, flags);
}

namespace {

Rect SourceRect(const Surface* source, const Rect* rect)
{
    if (rect)
        return *rect;
    // A null rectangle means the whole source. A null source yields a default Rect, and BlitAny
    // then returns RASTER_ERR_ARGUMENT.
    return source ? Rect(0, 0, source->Width(), source->Height()) : Rect();
}

} // namespace

int Surface::BlitRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, uint8_t alpha,
                      uint32_t flags)
{
    Rect r = SourceRect(source, sourceRect);
    return Blit(x, y, source, r.x, r.y, r.width, r.height, alpha, flags);
}

int Surface::BlitLayerRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, uint32_t flags)
{
    Rect r = SourceRect(source, sourceRect);
    return BlitLayer(x, y, source, r.x, r.y, r.width, r.height, flags);
}

int Surface::BlitMaskRect(int32_t x, int32_t y, const Surface* source, const Rect* sourceRect, Color color,
                          uint8_t alpha, uint32_t flags)
{
    Rect r = SourceRect(source, sourceRect);
    return BlitMask(x, y, source, r.x, r.y, r.width, r.height, color, alpha, flags);
}
