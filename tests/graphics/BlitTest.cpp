// Blits: clipping with flips, the three kinds, their sources, and the source-rectangle cut.
#include "RasterTestSupport.h"

#include "graphics/Surface.h"

#include <gtest/gtest.h>

using namespace raster_test;

namespace {

// Source pixel (sx + u, sy + v) of a blit lands on destination (x + u', y + v') with u' and v'
// mirrored under the flags. Draws with the plain rules into a copy of the destination.
std::unique_ptr<Surface> ReferenceBlit(const Surface& dst, int x, int y, const Surface& src, int sx, int sy, int sw,
                                       int sh, uint8_t alpha, uint32_t flags, int kind /*0 plain 1 layer 2 mask*/,
                                       uint16_t color = 0)
{
    auto out = std::make_unique<Surface>();
    out->Create(dst.Width(), dst.Height(), dst.Plane() != nullptr);
    Paste(*out, dst, 0, 0);
    for (int v = 0; v < sh; v++)
        for (int u = 0; u < sw; u++) {
            int cx = sx + u, cy = sy + v;
            if (cx < 0 || cy < 0 || cx >= src.Width() || cy >= src.Height())
                continue;
            int dx = x + (flags & BLIT_FLIP_H ? sw - 1 - u : u);
            int dy = y + (flags & BLIT_FLIP_V ? sh - 1 - v : v);
            if (dx < 0 || dy < 0 || dx >= dst.Width() || dy >= dst.Height())
                continue;
            size_t k = size_t(cy) * src.Width() + cx;
            uint16_t& d = Px(*out, dx, dy);
            uint8_t none = 255;
            uint8_t& da = out->Plane() ? Al(*out, dx, dy) : none;
            if (src.IsPaletted()) {
                d = src.Pixels()[src.Plane()[k]];
                if (kind == 1)
                    da = 255;
            } else if (kind == 2) {
                d = Plain(color, Scale(src.Plane()[k], alpha), d);
            } else if (src.Plane()) {
                if (kind == 1)
                    Layer(src.Pixels()[k], src.Plane()[k], d, da);
                else
                    d = Plain(src.Pixels()[k], Scale(src.Plane()[k], alpha), d);
            } else {
                d = src.Pixels()[k];
                if (kind == 1)
                    da = 255;
            }
        }
    return out;
}

int RunBlit(Surface& dst, int kind, int x, int y, const Surface* src, int sx, int sy, int sw, int sh, uint8_t alpha,
        uint32_t flags, Color color = Color())
{
    if (kind == 0)
        return dst.Blit(x, y, src, sx, sy, sw, sh, alpha, flags);
    if (kind == 1)
        return dst.BlitLayer(x, y, src, sx, sy, sw, sh, flags);
    return dst.BlitMask(x, y, src, sx, sy, sw, sh, color, alpha, flags);
}

} // namespace

TEST(ClipBlit, CutsAndMirrors)
{
    struct Case {
        int x, y, sx, sy, sw, sh;
        uint32_t flags;
        bool remains;
        int ex, ey, esx, esy, esw, esh;
    };
    const Case cases[] = {
        {-3, -4, 0, 0, 10, 10, 0, true, 0, 0, 3, 4, 7, 6},
        {-3, -4, 0, 0, 10, 10, BLIT_FLIP_H, true, 0, 0, 0, 4, 7, 6},
        {-3, -4, 0, 0, 10, 10, BLIT_FLIP_V, true, 0, 0, 3, 0, 7, 6},
        {235, 0, 0, 0, 10, 5, 0, true, 235, 0, 0, 0, 5, 5},
        {235, 0, 0, 0, 10, 5, BLIT_FLIP_H, true, 235, 0, 5, 0, 5, 5},
        {235, 0, 3, 0, 10, 5, BLIT_FLIP_H, true, 235, 0, 8, 0, 5, 5},
        {0, 318, 0, 0, 4, 5, BLIT_FLIP_V, true, 0, 318, 0, 3, 4, 2},
        {240, 0, 0, 0, 4, 4, 0, true, 240, 0, 0, 0, 0, 4}, // touches from outside: nothing to draw
        {241, 0, 0, 0, 4, 4, 0, false, 0, 0, 0, 0, 0, 0},
        {0, 321, 0, 0, 4, 4, 0, false, 0, 0, 0, 0, 0, 0},
        {-5, 0, 0, 0, 4, 4, 0, false, 0, 0, 0, 0, 0, 0},
        {0, -5, 0, 0, 4, 4, 0, false, 0, 0, 0, 0, 0, 0},
    };
    Surface d;
    d.Create(240, 320, false);
    for (const Case& c : cases) {
        int x = c.x, y = c.y, sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
        ASSERT_EQ(d.ClipBlit(x, y, sx, sy, sw, sh, c.flags), c.remains) << c.x << "," << c.y;
        if (c.remains) {
            EXPECT_EQ(x, c.ex);
            EXPECT_EQ(y, c.ey);
            EXPECT_EQ(sx, c.esx);
            EXPECT_EQ(sy, c.esy);
            EXPECT_EQ(sw, c.esw);
            EXPECT_EQ(sh, c.esh);
        }
    }
}

TEST(Blit, ResultsAndArguments)
{
    Surface d, pal, plain;
    d.Create(8, 8, false);
    pal.CreatePaletted(4, 4, 2);
    plain.Create(4, 4, false);
    EXPECT_EQ(d.Blit(0, 0, nullptr, 0, 0, 4, 4, 255, 0), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(d.BlitRect(0, 0, nullptr, nullptr, 255, 0), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(d.BlitLayerRect(0, 0, nullptr, nullptr, 0), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(d.BlitMaskRect(0, 0, nullptr, nullptr, Color(), 255, 0), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(pal.Blit(0, 0, &plain, 0, 0, 4, 4, 255, 0), RASTER_ERR_INVALID);
    EXPECT_EQ(pal.BlitLayer(0, 0, &plain, 0, 0, 4, 4, 0), RASTER_ERR_INVALID);
    EXPECT_EQ(pal.BlitMask(0, 0, &plain, 0, 0, 4, 4, Color(), 255, 0), RASTER_ERR_INVALID);
    // A mask from a source without alpha plane draws nothing.
    Randomize(plain, 5);
    EXPECT_EQ(d.BlitMask(0, 0, &plain, 0, 0, 4, 4, Color(255, 255, 255), 255, 0), RASTER_OK);
    EXPECT_EQ(d.BlitMask(0, 0, &pal, 0, 0, 4, 4, Color(255, 255, 255), 255, 0), RASTER_OK);
    EXPECT_EQ(Px(d, 0, 0), 0);
    // Positions at the width or height draw nothing.
    EXPECT_EQ(d.Blit(8, 0, &plain, 0, 0, 4, 4, 255, 0), RASTER_OK);
    EXPECT_EQ(d.Blit(0, 8, &plain, 0, 0, 4, 4, 255, 0), RASTER_OK);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(d.Pixels()[i], 0);
}

TEST(Blit, Examples)
{
    // An opaque source ignores the alpha byte; a plane of 255 with alpha byte 100 gives 99.
    auto dst = MakeSurface(4, 4, 1, 7);
    auto before = Crop(*dst, 0, 0, 4, 4);
    auto opaque = MakeSurface(4, 4, 0, 8);
    dst->Blit(0, 0, opaque.get(), 0, 0, 4, 4, 100, 0);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(dst->Pixels()[i], opaque->Pixels()[i]);
        EXPECT_EQ(dst->Plane()[i], before->Plane()[i]); // the plane is never changed by Blit
    }
    auto solid = MakeSurface(4, 4, 1, 9);
    std::fill(solid->Plane(), solid->Plane() + 16, 255);
    auto d2 = MakeSurface(4, 4, 0, 10);
    auto d2before = Crop(*d2, 0, 0, 4, 4);
    d2->Blit(0, 0, solid.get(), 0, 0, 4, 4, 100, 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(d2->Pixels()[i], Mix(solid->Pixels()[i], d2before->Pixels()[i], 99));

    // BlitLayer of an opaque source sets the plane to 255 over the drawn rectangle.
    Surface layered;
    layered.Create(4, 4, true);
    layered.BlitLayer(1, 1, opaque.get(), 0, 0, 2, 2, 0);
    EXPECT_EQ(Al(layered, 1, 1), 255);
    EXPECT_EQ(Al(layered, 2, 2), 255);
    EXPECT_EQ(Al(layered, 0, 0), 0);
    EXPECT_EQ(Al(layered, 3, 3), 0);

    // Alpha 128 onto alpha 0: weights (255, 0) and alpha 128; onto alpha 255: (128, 127), 255.
    Surface px;
    px.Create(1, 1, true);
    Px(px, 0, 0) = 0xF81F;
    Al(px, 0, 0) = 128;
    Surface onto;
    onto.Create(2, 1, true);
    Px(onto, 0, 0) = Px(onto, 1, 0) = 0x07E0;
    Al(onto, 1, 0) = 255;
    onto.BlitLayer(0, 0, &px, 0, 0, 1, 1, 0);
    onto.BlitLayer(1, 0, &px, 0, 0, 1, 1, 0);
    EXPECT_EQ(Px(onto, 0, 0), Mix(0xF81F, 0x07E0, 255));
    EXPECT_EQ(Al(onto, 0, 0), 128);
    EXPECT_EQ(Px(onto, 1, 0), Mix(0xF81F, 0x07E0, 128));
    EXPECT_EQ(Al(onto, 1, 0), 255);
}

// Every kind, source and flip against the reference, over positions that clip on each side,
// with source rectangles that reach outside the source.
TEST(Blit, MatchesReferenceEverywhere)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 2000; trial++) {
        int kind = trial % 3;
        int srcKind = int(rng() % 3);
        if (kind == 2)
            srcKind = 1;
        auto src = MakeSurface(1 + rng() % 12, 1 + rng() % 12, srcKind, rng());
        auto dst = MakeSurface(1 + rng() % 16, 1 + rng() % 16, rng() % 2, rng());
        int sx = int(rng() % 16) - 4, sy = int(rng() % 16) - 4, sw = int(rng() % 18) - 1, sh = int(rng() % 18) - 1;
        int x = int(rng() % 30) - 12, y = int(rng() % 30) - 12;
        uint32_t flags = rng() % 4;
        uint8_t alpha = rng() % 3 == 0 ? 255 : uint8_t(rng());
        Color color{int(rng()), int(rng()), int(rng())};
        auto want = ReferenceBlit(*dst, x, y, *src, sx, sy, sw, sh, alpha, flags, kind, color.ToRGB565());
        ASSERT_EQ(RunBlit(*dst, kind, x, y, src.get(), sx, sy, sw, sh, alpha, flags, color), RASTER_OK);
        ASSERT_EQ(Difference(*dst, *want), "") << "trial " << trial;
    }
}

TEST(Blit, RectFormsAndEdgeCases)
{
    auto src = MakeSurface(10, 10, 0, 12);
    Surface a, b;
    a.Create(10, 10, false);
    b.Create(10, 10, false);
    // At (-3, -4): source columns 3-9 and rows 4-9 into the top-left 7 x 6 pixels.
    a.BlitRect(-3, -4, src.get(), nullptr, 255, 0);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(Px(a, x, y), x < 7 && y < 6 ? Px(*src, x + 3, y + 4) : 0);
    // With BLIT_FLIP_H: source columns 0-6, mirrored.
    a.Clear();
    a.BlitRect(-3, -4, src.get(), nullptr, 255, BLIT_FLIP_H);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 7; x++)
            ASSERT_EQ(Px(a, x, y), Px(*src, 6 - x, y + 4));
    // The Rect forms equal the plain forms.
    Rect r(2, 1, 5, 6);
    a.Clear();
    a.BlitRect(1, 2, src.get(), &r, 255, BLIT_FLIP_V);
    b.Blit(1, 2, src.get(), 2, 1, 5, 6, 255, BLIT_FLIP_V);
    EXPECT_EQ(Difference(a, b), "");
    auto masked = MakeSurface(10, 10, 1, 13);
    a.BlitMaskRect(0, 0, masked.get(), &r, Color(255, 0, 0), 200, BLIT_FLIP_H);
    b.BlitMask(0, 0, masked.get(), 2, 1, 5, 6, Color(255, 0, 0), 200, BLIT_FLIP_H);
    a.BlitLayerRect(3, 3, masked.get(), nullptr, 0);
    b.BlitLayer(3, 3, masked.get(), 0, 0, 10, 10, 0);
    EXPECT_EQ(Difference(a, b), "");
    // Absurd source rectangles draw only their part inside the source.
    a.Clear();
    a.Blit(0, 0, src.get(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 255, 3);
    a.Blit(INT32_MAX, 0, src.get(), 0, 0, INT32_MAX, 5, 255, 0);
    a.Blit(INT32_MIN, INT32_MIN, src.get(), 0, 0, INT32_MAX, INT32_MAX, 255, 1);
    b.Clear();
    EXPECT_EQ(Difference(a, b), "");
}

// Mirroring twice restores: a flipped blit of a flipped copy is the original.
TEST(Blit, FlippingTwiceRestores)
{
    for (int srcKind = 0; srcKind < 3; srcKind++)
        for (uint32_t flags = 1; flags < 4; flags++) {
            auto src = MakeSurface(7, 5, srcKind, 20 + flags);
            Surface once, twice;
            once.Create(7, 5, false);
            twice.Create(7, 5, false);
            once.BlitLayer(0, 0, src.get(), 0, 0, 7, 5, flags);
            twice.Blit(0, 0, &once, 0, 0, 7, 5, 255, flags);
            Surface straight;
            straight.Create(7, 5, false);
            straight.BlitLayer(0, 0, src.get(), 0, 0, 7, 5, 0);
            EXPECT_EQ(Difference(twice, straight), "") << srcKind << " " << flags;
        }
}

// Layer compositing onto an opaque destination (alpha plane all 255, or no plane) is the plain
// blend, for the layer blit, fills and outlines alike; the plane stays opaque.
TEST(Compositing, OntoOpaqueEqualsPlainBlend)
{
    std::mt19937 rng(17);
    for (int trial = 0; trial < 300; trial++) {
        auto src = MakeSurface(1 + rng() % 12, 1 + rng() % 12, 1, rng());
        uint32_t seed = rng();
        auto layered = MakeSurface(14, 14, 1, seed), bare = MakeSurface(14, 14, 0, seed);
        std::fill(layered->Plane(), layered->Plane() + 14 * 14, 255);
        auto plain = MakeSurface(14, 14, 0, seed);
        int x = int(rng() % 20) - 4, y = int(rng() % 20) - 4;
        uint32_t flags = rng() % 4;
        Color color{int(rng()), int(rng()), int(rng()), int(rng())};
        uint8_t alpha = uint8_t(rng());
        int rw = 2 + int(rng() % 14), rh = 2 + int(rng() % 14); // frames of one row or column blend it twice
        switch (trial % 3) {
        case 0:
            layered->BlitLayer(x, y, src.get(), 0, 0, 20, 20, flags);
            bare->BlitLayer(x, y, src.get(), 0, 0, 20, 20, flags);
            plain->Blit(x, y, src.get(), 0, 0, 20, 20, 255, flags);
            break;
        case 1:
        case 2: {
            bool frame = trial % 3 == 2;
            for (Surface* s : {layered.get(), bare.get()})
                frame ? s->DrawFrame(x, y, rw, rh, color, alpha) : s->FillRect(x, y, rw, rh, color, alpha);
            // The plain blend of the colour by its coverage over every covered pixel.
            auto mark = MakeSurface(14, 14, 0, 0);
            mark->Clear();
            frame ? mark->DrawFrame(x, y, rw, rh, Color(255, 255, 255), 255) : mark->FillRect(x, y, rw, rh, Color(255, 255, 255), 255);
            uint32_t a = Scale(color.Alpha(), alpha);
            for (int i = 0; i < 14 * 14; i++)
                if (mark->Pixels()[i])
                    plain->Pixels()[i] = Plain(color.ToRGB565(), a, plain->Pixels()[i]);
            break;
        }
        }
        ASSERT_EQ(Difference(*bare, *plain), "") << "trial " << trial;
        for (int i = 0; i < 14 * 14; i++) {
            ASSERT_EQ(layered->Pixels()[i], plain->Pixels()[i]) << "trial " << trial;
            ASSERT_EQ(layered->Plane()[i], 255);
        }
    }
}
