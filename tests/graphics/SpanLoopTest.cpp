// The blend arithmetic and the span loops against the rules written out plainly.
#include "RasterTestSupport.h"

#include "graphics/Blend.h"
#include "graphics/SpanKernels.h"
#include "graphics/Surface.h"

#include <gtest/gtest.h>

using namespace raster_test;

// The mix works on the packed fields; it equals expand, mix and pack for every channel value
// and weight (channels are independent, so each is checked alone, exhaustively).
TEST(Blend, FieldMixEqualsChannelMix)
{
    // All 256 weights are tried, so both ends, 0 and 255, are covered for every pair of channel
    // values.
    for (uint32_t w = 0; w < 256; w++)
        for (uint32_t a = 0; a < 64; a++)
            for (uint32_t b = 0; b < 64; b++) {
                // Green sits at bits 5 to 10, six bits wide, so it takes all 64 values of a and b.
                uint16_t gs = uint16_t(a << 5), gd = uint16_t(b << 5);
                ASSERT_EQ(MixRGB565(gs, gd, w), Mix(gs, gd, w));
                // Red (bits 11 to 15) and blue (bits 0 to 4) are five bits wide, so they are
                // checked only for values under 32.
                if (a < 32 && b < 32) {
                    uint16_t rs = uint16_t(a << 11), rd = uint16_t(b << 11);
                    ASSERT_EQ(MixRGB565(rs, rd, w), Mix(rs, rd, w));
                    ASSERT_EQ(MixRGB565(uint16_t(a), uint16_t(b), w), Mix(uint16_t(a), uint16_t(b), w));
                }
            }
    // 0xF7DE holds red and blue at 30 of 31 and green at 62 of 63, one step under each channel's
    // top.
    EXPECT_EQ(Surface::BlendPixel(0xFFFF, 255, 0), 0xF7DE); // (247, 248, 247): darker than white
}

TEST(Blend, Examples)
{
    // A weight of 255 leaves the coverage as it was, while full coverage under a weight of 128 or
    // 100 comes out one below that weight.
    EXPECT_EQ(ScaleCoverage(255, 128), 127u);
    EXPECT_EQ(ScaleCoverage(255, 100), 99u);
    EXPECT_EQ(ScaleCoverage(77, 255), 77u);
    uint16_t d = 0x1234;
    uint8_t da = 0;
    // Over a destination alpha of 0 the layer takes the source whole, as a mix at weight 255, and
    // the alpha becomes the source's 100.
    CompositeLayer(0xF800, 100, d, da);
    EXPECT_EQ(d, Mix(0xF800, 0x1234, 255));
    EXPECT_EQ(da, 100);
    // The second layer adds its share of the 155 still uncovered (255 - 100), so the alpha becomes
    // 100 + 60 = 160.
    CompositeLayer(0xF800, 100, d, da);
    EXPECT_EQ(da, 160); // v = (100 * 155) >> 8 = 60
}

namespace {

// The loops differ in where the colour comes from (the Masked kinds read one source pixel for
// every position) and in whether destination alpha is composited (the Layer kinds); each Pairs
// kind is held to the same reference as its plain kind.
enum class Loop { Blend, Masked, Layer, BlendPairs, MaskedPairs, LayerPairs };

// The walk of one loop kind, pixel by pixel as the rules say.
void ReferenceWalk(Loop loop, const SpanWalk& w)
{
    // d, s and c are element offsets from the walk's base pointers; each grows by its step after a
    // pixel and by its skip after a row, so steps may be negative or zero.
    ptrdiff_t d = 0, s = 0, c = 0;
    bool masked = loop == Loop::Masked || loop == Loop::MaskedPairs;
    bool layer = loop == Loop::Layer || loop == Loop::LayerPairs;
    for (int r = 0; r < w.rows; r++) {
        for (int i = 0; i < w.count; i++) {
            // With no coverage array every pixel counts as full coverage, scaled by the walk's
            // alpha.
            uint32_t a = Scale(w.coverage ? w.coverage[c] : 255, w.alpha);
            uint16_t src = masked ? w.source[0] : w.source[s];
            // A layer loop given no destination alpha falls back to the plain blend.
            if (layer && w.destinationAlpha)
                Layer(src, a, w.destination[d], w.destinationAlpha[d]);
            else
                w.destination[d] = Plain(src, a, w.destination[d]);
            d += w.destinationStep;
            s += w.sourceStep;
            c += w.coverageStep;
        }
        d += w.destinationSkip;
        s += w.sourceSkip;
        c += w.coverageSkip;
    }
}

// Each loop gets a walk equal to the reference's apart from its destination buffers.
void RunLoop(Loop loop, const SpanWalk& w)
{
    switch (loop) {
    case Loop::Blend: Surface::BlendSpan(w); break;
    case Loop::Masked: Surface::FillSpanMasked(w); break;
    case Loop::Layer: Surface::BlendSpanLayer(w); break;
    case Loop::BlendPairs: Surface::BlendSpanPairs(w); break;
    case Loop::MaskedPairs: Surface::FillSpanMaskedPairs(w); break;
    case Loop::LayerPairs: Surface::BlendSpanLayerPairs(w); break;
    }
}

} // namespace

// Seeded walks of every shape (forward, mirrored, strided, one colour, constant coverage,
// odd offsets that misalign 32-bit words) give the reference's bits in every loop.
TEST(SpanLoops, MatchTheRulesOnSeededWalks)
{
    // A fixed seed makes a failing trial number reproducible.
    std::mt19937 rng(4);
    const Loop loops[] = {Loop::Blend, Loop::Masked, Loop::Layer, Loop::BlendPairs, Loop::MaskedPairs, Loop::LayerPairs};
    const uint8_t alphas[] = {255, 0, 1, 127, 128, 254};
    for (int trial = 0; trial < 1500; trial++) {
        // Trials cycle through the six loops, 250 trials each.
        Loop loop = loops[trial % 6];
        const int W = 64, H = 8;
        std::vector<uint16_t> dst(W * H), src(W * H);
        std::vector<uint8_t> dstAlpha(W * H), cov(W * H);
        for (auto& p : dst)
            p = uint16_t(rng());
        for (auto& p : src)
            p = uint16_t(rng());
        for (auto& a : dstAlpha)
            a = rng() % 3 == 0 ? uint8_t(rng() % 2 * 255) : uint8_t(rng());
        int runLength = 1 + rng() % 20;
        for (int i = 0; i < W * H; i += runLength) { // runs of 0, 255 or mixed coverage
            int kind = rng() % 3;
            for (int j = i; j < std::min(W * H, i + runLength); j++)
                cov[j] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
        }
        SpanWalk w;
        // A count of 0 is included; the reference then writes nothing, so the loop must write
        // nothing either.
        w.count = int32_t(rng() % 40);
        w.rows = 1 + int32_t(rng() % (H - 1));
        bool flipH = rng() % 3 == 0, flipV = rng() % 3 == 0;
        // Mirrored rows start at column 40 to 63 and forward rows at 0 to 23; with at most 39
        // pixels either way each row stays inside the 64 columns.
        int x = flipH ? 40 + int(rng() % 24) : int(rng() % 24);
        int y = flipV ? H - 1 : 0;
        w.destinationStep = flipH ? -1 : 1;
        // The skip undoes the row's steps and moves one row down, or up when flipped: a mirrored,
        // flipped walk of count 5 gets -64 + 5 = -59.
        w.destinationSkip = (flipV ? -W : W) - w.count * w.destinationStep;
        int sx = int(rng() % 24);
        // A step of 0 with a skip of 0 reads one source pixel for the whole walk; the same choice
        // for coverage gives a constant coverage.
        w.sourceStep = rng() % 5 == 0 ? 0 : 1;
        w.sourceSkip = w.sourceStep ? W - w.count : 0;
        w.coverageStep = rng() % 5 == 0 ? 0 : 1;
        w.coverageSkip = w.coverageStep ? W - w.count : 0;
        // Besides the halves, the alphas include 0, 1, 254 and 255, the edges of the scaling.
        w.alpha = alphas[rng() % 6];
        bool withCoverage = rng() % 4 != 0, withAlpha = rng() % 2 == 0;

        // Reference and loop each get their own copy of the destination but share source and
        // coverage, and whole buffers are compared, so a write outside the walk also fails.
        std::vector<uint16_t> expect = dst;
        std::vector<uint8_t> expectAlpha = dstAlpha;
        auto bind = [&](SpanWalk& v, uint16_t* d, uint8_t* da) {
            v.destination = d + y * W + x;
            v.destinationAlpha = withAlpha ? da + y * W + x : nullptr;
            v.source = src.data() + sx;
            v.coverage = withCoverage ? cov.data() + sx : nullptr;
        };
        SpanWalk reference = w, actual = w;
        bind(reference, expect.data(), expectAlpha.data());
        bind(actual, dst.data(), dstAlpha.data());
        ReferenceWalk(loop, reference);
        RunLoop(loop, actual);
        ASSERT_EQ(dst, expect) << "trial " << trial;
        ASSERT_EQ(dstAlpha, expectAlpha) << "trial " << trial;
    }
}

// The copying loops: rows, stepped, layer and palette forms.
TEST(SpanLoops, CopiesAndPalettes)
{
    uint16_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t idx[6] = {5, 0, 255, 1, 2, 3};
    uint16_t palette[PALETTE_SIZE] = {10, 11, 12, 13, 14, 15};
    uint16_t dst[6] = {};
    uint8_t da[6] = {};
    SpanWalk w;
    w.count = 3;
    w.rows = 2;
    // Row one runs from dst[2] left to dst[0]; the skip of 6 takes the offset from -1 to 5, so row
    // two fills dst[5] down to dst[3].
    w.destination = dst + 2; // the first row mirrored from its right end
    w.destinationStep = -1;
    w.destinationSkip = 6;
    w.destinationAlpha = da + 2;
    w.source = src;
    w.indices = idx;
    w.palette = palette;
    Surface::CopySpan(w);
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 6), (std::vector<uint16_t>{3, 2, 1, 6, 5, 4}));
    // Indices 5, 0 and 255 give 15, 10 and a zero-filled palette entry along row one; 1, 2 and 3
    // give 11, 12 and 13 from dst[5] leftward.
    Surface::PaletteSpanLayer(w);
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 6), (std::vector<uint16_t>{0, 10, 15, 13, 12, 11}));
    EXPECT_EQ(std::vector<uint8_t>(da, da + 6), std::vector<uint8_t>(6, 255));
    // Alpha is cleared so the stepped layer copy has to set it again; that copy also overwrites
    // what the palette copy wrote.
    std::fill(da, da + 6, 0);
    Surface::PaletteSpan(w);
    Surface::CopySpanSteppedLayer(w);
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 6), (std::vector<uint16_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(std::vector<uint8_t>(da, da + 6), std::vector<uint8_t>(6, 255));

    std::fill(dst, dst + 6, 0);
    std::fill(da, da + 6, 0);
    SpanWalk rows;
    rows.count = 2;
    rows.rows = 2;
    rows.destination = dst;
    // A skip of 1 after each two-pixel row leaves index 2 untouched and starts row two at index 3,
    // in destination and source alike.
    rows.destinationSkip = 1;
    rows.destinationAlpha = da;
    rows.source = src;
    rows.sourceSkip = 1;
    Surface::CopyRows(rows);
    EXPECT_EQ(std::vector<uint16_t>(dst, dst + 6), (std::vector<uint16_t>{1, 2, 0, 4, 5, 0}));
    // CopyRows leaves alpha alone; the layer copy then marks only the four written pixels opaque.
    EXPECT_EQ(std::vector<uint8_t>(da, da + 6), std::vector<uint8_t>(6, 0));
    Surface::CopySpanLayer(rows);
    EXPECT_EQ(std::vector<uint8_t>(da, da + 6), (std::vector<uint8_t>{255, 255, 0, 255, 255, 0}));
}

// The row kernels at every alignment and at lengths that reach their wide loops.
TEST(SpanKernels, MatchTheRulesAtEveryAlignment)
{
    std::mt19937 rng(6);
    for (int trial = 0; trial < 600; trial++) {
        // Offsets of 0 to 15 pixels shift the row's start by 0 to 30 bytes, and lengths up to 299
        // reach the wide loops and their tails.
        int offset = int(rng() % 16), n = int(rng() % 300);
        // Eight spare pixels after the row are compared too, so a write past n fails.
        std::vector<uint16_t> d(offset + n + 8), s(d.size());
        std::vector<uint8_t> c(d.size());
        for (auto& p : d)
            p = uint16_t(rng());
        for (auto& p : s)
            p = uint16_t(rng());
        for (size_t i = 0; i < c.size(); i += 9) {
            int kind = int(rng() % 3);
            for (size_t j = i; j < std::min(c.size(), i + 9); j++)
                c[j] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
        }
        uint16_t color = uint16_t(rng());
        // g is 255 half the time and a a quarter of the time, so the full-weight cases come up
        // often.
        uint32_t g = rng() % 2 ? 255 : rng() % 256, a = rng() % 4 == 0 ? 255 : rng() % 256;
        std::vector<uint16_t> want = d, got = d;
        uint16_t* w = want.data() + offset;
        uint16_t* o = got.data() + offset;
        const uint16_t* sp = s.data() + offset;
        const uint8_t* cp = c.data() + offset;
        // Each case runs one kernel on got and applies its per-pixel rule to want.
        switch (trial % 5) {
        case 0:
            StoreRow(o, color, n);
            std::fill(w, w + n, color);
            break;
        case 1:
            BlendRow(o, sp, cp, n, g);
            for (int i = 0; i < n; i++)
                w[i] = Plain(sp[i], Scale(cp[i], g), w[i]);
            break;
        case 2:
            BlendRowSolid(o, color, cp, n, g);
            for (int i = 0; i < n; i++)
                w[i] = Plain(color, Scale(cp[i], g), w[i]);
            break;
        case 3:
            BlendRowConstant(o, color, a, n);
            for (int i = 0; i < n; i++)
                w[i] = Plain(color, a, w[i]);
            break;
        case 4:
            BlendRowUniform(o, sp, a, n);
            for (int i = 0; i < n; i++)
                w[i] = Plain(sp[i], a, w[i]);
            break;
        }
        ASSERT_EQ(got, want) << "trial " << trial;
    }
}
