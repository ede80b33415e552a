// The span loops of Surface: every blit, fill and line ends in one of these walks.
#include "graphics/Blend.h"
#include "graphics/SpanKernels.h"
#include "graphics/Surface.h"

#include <cstring>

namespace {

// Calls row(d, s, c) with the offsets of the first pixel of every row.
template <typename Row>
void WalkRows(const SpanWalk& w, Row&& row)
{
    if (w.count <= 0 || w.rows <= 0)
        return;
    ptrdiff_t d = 0, s = 0, c = 0;
    for (int32_t r = 0; r < w.rows; r++) {
        row(d, s, c);
        d += w.count * w.destinationStep + w.destinationSkip;
        s += w.count * w.sourceStep + w.sourceSkip;
        c += w.count * w.coverageStep + w.coverageSkip;
    }
}

// Calls pixel(d, s, c) with the offsets of every pixel of the walk, in walk order.
template <typename Pixel>
void WalkPixels(const SpanWalk& w, Pixel&& pixel)
{
    WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
        for (int32_t i = 0; i < w.count; i++)
            pixel(d + i * w.destinationStep, s + i * w.sourceStep, c + i * w.coverageStep);
    });
}

// Rows run forwards in the destination and the source (or the source is one colour), and the
// coverage, when there is one, runs forwards too or is one value.
bool ForwardRows(const SpanWalk& w)
{
    return w.destinationStep == 1 && (w.sourceStep == 1 || w.sourceStep == 0)
        && (!w.coverage || w.coverageStep == 1 || (w.coverageStep == 0 && w.coverageSkip == 0));
}

uint32_t CoverageAt(const SpanWalk& w, ptrdiff_t c)
{
    return ScaleCoverage(w.coverage ? w.coverage[c] : 255u, w.alpha);
}

bool UniformCoverage(const SpanWalk& w) { return !w.coverage || w.coverageStep == 0; }

// The plain blend of forward rows, the row kernel chosen once for the whole walk.
void BlendForwardRows(const SpanWalk& w)
{
    const bool uniform = UniformCoverage(w);
    if (w.sourceStep == 0 && uniform) {
        WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
            BlendRowConstant(w.destination + d, w.source[s], CoverageAt(w, c), w.count);
        });
    } else if (w.sourceStep == 0) {
        WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
            BlendRowSolid(w.destination + d, w.source[s], w.coverage + c, w.count, w.alpha);
        });
    } else if (uniform) {
        WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
            BlendRowUniform(w.destination + d, w.source + s, CoverageAt(w, c), w.count);
        });
    } else {
        WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
            BlendRow(w.destination + d, w.source + s, w.coverage + c, w.count, w.alpha);
        });
    }
}

void BlendSpanAny(const SpanWalk& w)
{
    if (ForwardRows(w)) {
        BlendForwardRows(w);
        return;
    }
    WalkPixels(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
        w.destination[d] = PlainBlend(w.source[s], CoverageAt(w, c), w.destination[d]);
    });
}

void BlendSpanLayerAny(const SpanWalk& w)
{
    if (!w.destinationAlpha) {
        BlendSpanAny(w); // an opaque destination: layer compositing is the plain blend
        return;
    }
    if (ForwardRows(w) && w.sourceStep == 0 && UniformCoverage(w) && CoverageAt(w, 0) == 255) {
        WalkRows(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
            StoreRow(w.destination + d, w.source[s], w.count);
            std::memset(w.destinationAlpha + d, 255, size_t(w.count));
        });
        return;
    }
    WalkPixels(w, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t c) {
        CompositeLayer(w.source[s], CoverageAt(w, c), w.destination[d], w.destinationAlpha[d]);
    });
}

// Two pixels per step; a pair with both coverages 255 over adjacent forward destination pixels
// is one 32-bit store. Words are moved with memcpy, so no 16-bit pixel is read as a misaligned
// 32-bit word. An odd last pixel of a row follows the one-pixel rule.
template <typename One>
void WalkPairs(const SpanWalk& w, bool layer, One&& one)
{
    if (w.count <= 0 || w.rows <= 0)
        return;
    ptrdiff_t d = 0, s = 0, c = 0;
    for (int32_t r = 0; r < w.rows; r++) {
        int32_t i = 0;
        for (; i + 2 <= w.count; i += 2) {
            uint32_t a0 = CoverageAt(w, c), a1 = CoverageAt(w, c + w.coverageStep);
            ptrdiff_t d1 = d + w.destinationStep, s1 = s + w.sourceStep;
            if (a0 == 255 && a1 == 255) {
                uint16_t pair[2] = {w.source[s], w.source[s1]};
                if (w.destinationStep == 1) {
                    std::memcpy(w.destination + d, pair, 4);
                    if (layer && w.destinationAlpha)
                        std::memset(w.destinationAlpha + d, 255, 2);
                } else {
                    one(d, s, a0);
                    one(d1, s1, a1);
                }
            } else if (a0 != 0 || a1 != 0) {
                one(d, s, a0);
                one(d1, s1, a1);
            }
            d += 2 * w.destinationStep;
            s += 2 * w.sourceStep;
            c += 2 * w.coverageStep;
        }
        if (i < w.count) {
            one(d, s, CoverageAt(w, c));
            d += w.destinationStep;
            s += w.sourceStep;
            c += w.coverageStep;
        }
        d += w.destinationSkip;
        s += w.sourceSkip;
        c += w.coverageSkip;
    }
}

} // namespace

void Surface::BlendSpan(const SpanWalk& walk) { BlendSpanAny(walk); }

void Surface::FillSpanMasked(const SpanWalk& walk)
{
    SpanWalk w = walk;
    w.sourceStep = 0;
    w.sourceSkip = 0;
    BlendSpanAny(w);
}

void Surface::BlendSpanLayer(const SpanWalk& walk) { BlendSpanLayerAny(walk); }

void Surface::CopySpanLayer(const SpanWalk& walk)
{
    WalkRows(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
        std::memmove(walk.destination + d, walk.source + s, size_t(walk.count) * 2);
        if (walk.destinationAlpha)
            std::memset(walk.destinationAlpha + d, 255, size_t(walk.count));
    });
}

void Surface::BlendSpanPairs(const SpanWalk& walk)
{
    WalkPairs(walk, false, [&](ptrdiff_t d, ptrdiff_t s, uint32_t a) {
        walk.destination[d] = PlainBlend(walk.source[s], a, walk.destination[d]);
    });
}

void Surface::FillSpanMaskedPairs(const SpanWalk& walk)
{
    SpanWalk w = walk;
    w.sourceStep = 0;
    w.sourceSkip = 0;
    BlendSpanPairs(w);
}

void Surface::BlendSpanLayerPairs(const SpanWalk& walk)
{
    if (!walk.destinationAlpha) {
        BlendSpanPairs(walk);
        return;
    }
    WalkPairs(walk, true, [&](ptrdiff_t d, ptrdiff_t s, uint32_t a) {
        CompositeLayer(walk.source[s], a, walk.destination[d], walk.destinationAlpha[d]);
    });
}

void Surface::CopyRows(const SpanWalk& walk)
{
    WalkRows(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
        std::memmove(walk.destination + d, walk.source + s, size_t(walk.count) * 2);
    });
}

void Surface::CopySpan(const SpanWalk& walk)
{
    WalkPixels(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) { walk.destination[d] = walk.source[s]; });
}

void Surface::CopySpanSteppedLayer(const SpanWalk& walk)
{
    WalkPixels(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
        walk.destination[d] = walk.source[s];
        if (walk.destinationAlpha)
            walk.destinationAlpha[d] = 255;
    });
}

void Surface::PaletteSpan(const SpanWalk& walk)
{
    WalkPixels(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
        walk.destination[d] = walk.palette[walk.indices[s]];
    });
}

void Surface::PaletteSpanLayer(const SpanWalk& walk)
{
    WalkPixels(walk, [&](ptrdiff_t d, ptrdiff_t s, ptrdiff_t) {
        walk.destination[d] = walk.palette[walk.indices[s]];
        if (walk.destinationAlpha)
            walk.destinationAlpha[d] = 255;
    });
}
