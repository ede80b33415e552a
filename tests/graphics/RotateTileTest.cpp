// Rotated draws and tiled blits.
#include "RasterTestSupport.h"

#include "graphics/Surface.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace raster_test;

namespace {

// The rotated draw computed per pixel from the closed form of U and V (no stepping).
std::unique_ptr<Surface> ReferenceRotated(const Surface& dst, int x, int y, const Surface& src, Rect cut, float S,
                                          float C, int px, int py)
{
    // The reference starts from a copy of the destination's pixels, so every pixel the rotated
    // image does not reach must come out equal to the destination.
    auto out = std::make_unique<Surface>();
    out->Create(dst.Width(), dst.Height(), false);
    Paste(*out, dst, 0, 0);
    // The cut is clipped to the source first; an empty result leaves the copy untouched, which is
    // how zero-sized or off-source parts are expected to draw nothing.
    cut.ClipTo(0, 0, src.Width(), src.Height());
    if (cut.width <= 0 || cut.height <= 0)
        return out;
    // Centre and half sizes use integer halves: a 40 x 20 cut at the origin gives cx = 20, cy =
    // 10, hw = 20, hh = 10.
    int cx = cut.x + cut.width / 2, cy = cut.y + cut.height / 2, hw = cut.width / 2, hh = cut.height / 2;
    // Half extents of the rotated bounding box, rounded by adding 0.5 before truncation: for that
    // 40 x 20 cut with S = 1, C = 0, halfW = 10 and halfH = 20, the 20 wide, 40 high box the
    // quarter-turn example checks.
    int halfW = int(float(hw) * std::fabs(C) + float(hh) * std::fabs(S) + 0.5f);
    int halfH = int(float(hw) * std::fabs(S) + float(hh) * std::fabs(C) + 0.5f);
    // The pivot (px, py) in source coordinates lands on (x, y); the centre's offset from the pivot
    // is rotated and truncated toward zero, so with px = cx and py = cy, X0 = x and Y0 = y.
    int X0 = x + int(float(cx - px) * C + float(cy - py) * S);
    int Y0 = y + int(float(px - cx) * S + float(cy - py) * C);
    // Sine and cosine become fixed point with 15 fraction bits; C = 1 gives 32768.
    int C15 = int(C * 32768), S15 = int(S * 32768);
    // The box spans 2 * halfH rows and 2 * halfW columns ending one short of Y0 + halfH, so a half
    // height of 0, as for a one-pixel-high image unturned, gives an empty loop.
    for (int row = Y0 - halfH; row <= Y0 + halfH - 1; row++)
        for (int col = X0 - halfW; col <= X0 + halfW - 1; col++) {
            // Box pixels outside the destination are skipped before any sampling.
            if (col < 0 || row < 0 || col >= dst.Width() || row >= dst.Height())
                continue;
            // Inverse mapping: the destination offset from (X0, Y0) is turned back into the source
            // around the cut centre, and the shift drops the fraction. With C = 1, S = 0, cx = 20
            // and col - X0 = -20, U = 0 and u = 0.
            int U = cx * 32768 + (col - X0) * C15 - (row - Y0) * S15;
            int V = cy * 32768 + (col - X0) * S15 + (row - Y0) * C15;
            int u = U >> 15, v = V >> 15;
            // Box corners that map outside the cut keep the destination pixel.
            if (u < cut.x || v < cut.y || u >= cut.x + cut.width || v >= cut.y + cut.height)
                continue;
            size_t k = size_t(v) * src.Width() + u;
            // A paletted source stores an index per pixel in its plane and the colour in Pixels;
            // only a direct-colour source with a plane supplies per-pixel alpha, every other case
            // is opaque.
            uint16_t p = src.IsPaletted() ? src.Pixels()[src.Plane()[k]] : src.Pixels()[k];
            uint32_t a = src.Plane() && !src.IsPaletted() ? src.Plane()[k] : 255;
            // Plain replaces at 255, keeps at 0 and mixes otherwise.
            Px(*out, col, row) = Plain(p, a, Px(*out, col, row));
        }
    return out;
}

// Tiling by the modulo rule: pixel (i, j) of the cut rectangle shows source pixel
// (sx + i mod sw, sy + j mod sh), limited to sh rows (horizontal) or sw columns (vertical).
std::unique_ptr<Surface> ReferenceTile(const Surface& dst, Rect to, const Surface& src, Rect from, int mode,
                                       uint8_t alpha)
{
    // The copy keeps a plane only when the destination has one, and Paste then copies it as well.
    auto out = std::make_unique<Surface>();
    out->Create(dst.Width(), dst.Height(), dst.Plane() != nullptr);
    Paste(*out, dst, 0, 0);
    // Indices i and j count from the clipped corner, so the pattern restarts at a clipped edge, as
    // the x = -3 example expects.
    to.ClipTo(0, 0, dst.Width(), dst.Height());
    for (int j = 0; j < to.height; j++)
        for (int i = 0; i < to.width; i++) {
            if ((mode == TILE_HORIZONTAL && j >= from.height) || (mode == TILE_VERTICAL && i >= from.width))
                continue;
            // This relies on from lying inside the source; callers clip it before calling.
            size_t k = size_t(from.y + j % from.height) * src.Width() + from.x + i % from.width;
            uint16_t& d = Px(*out, to.x + i, to.y + j);
            // Paletted and plain sources copy the colour regardless of alpha; an alpha source
            // scales its coverage by alpha, e.g. Scale(200, 140) = 28000 >> 8 = 109, while alpha
            // 255 passes coverage through unchanged.
            if (src.IsPaletted())
                d = src.Pixels()[src.Plane()[k]];
            else if (src.Plane())
                d = Plain(src.Pixels()[k], Scale(src.Plane()[k], alpha), d);
            else
                d = src.Pixels()[k];
        }
    return out;
}

} // namespace

// Unturned, the 40 x 20 image is centred on (100, 100): columns 80 to 119 and rows 90 to 109, zero
// everywhere else.
TEST(DrawRotated, Examples)
{
    auto img = MakeSurface(40, 20, 0, 30);
    Surface d;
    d.Create(240, 320, false);
    d.DrawRotated(100, 100, img.get(), 0.0f, 1.0f, 0);
    for (int y = 0; y < 320; y++)
        for (int x = 0; x < 240; x++) {
            bool in = x >= 80 && x < 120 && y >= 90 && y < 110;
            ASSERT_EQ(Px(d, x, y), in ? Px(*img, x - 80, y - 90) : 0) << x << "," << y;
        }

    // A quarter turn: 20 wide and 40 high around (100, 100), the right edge (u = 39) on top.
    d.Clear();
    d.DrawRotated(100, 100, img.get(), 1.0f, 0.0f, 0);
    // Extent of the nonzero pixels after a quarter turn; only the columns are pinned exactly, the
    // rows only within the 40-row box.
    int left = 240, right = -1, top = 320, bottom = -1;
    for (int y = 0; y < 320; y++)
        for (int x = 0; x < 240; x++)
            if (Px(d, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 90);
    EXPECT_EQ(right, 109);
    EXPECT_GE(top, 80);
    EXPECT_LE(bottom, 119);
    for (int x = 90; x < 110; x++)
        EXPECT_EQ(Px(d, x, top), Px(*img, 39, x - 90));

    // Alpha 0 keeps, alpha 128 blends; a nonzero flags byte or a non-finite turn draws nothing.
    Surface a;
    // An opaque white 2 x 2 source except alpha 0 at (0, 0) and 128 at (1, 0); centred at (2, 2)
    // it covers columns and rows 1 and 2, so (0, 0) lands on (1, 1) and (1, 0) on (2, 1).
    a.Create(2, 2, true);
    std::fill(a.Pixels(), a.Pixels() + 4, 0xFFFF);
    std::fill(a.Plane(), a.Plane() + 4, 255);
    Al(a, 0, 0) = 0;
    Al(a, 1, 0) = 128;
    Surface t;
    t.Create(4, 4, false);
    std::fill(t.Pixels(), t.Pixels() + 16, 0x1234);
    t.DrawRotated(2, 2, &a, 0.0f, 1.0f, 0); // covers columns and rows 1 and 2
    EXPECT_EQ(Px(t, 1, 1), 0x1234);
    EXPECT_EQ(Px(t, 2, 1), Mix(0xFFFF, 0x1234, 128));
    EXPECT_EQ(Px(t, 2, 2), 0xFFFF);
    EXPECT_EQ(Px(t, 3, 3), 0x1234);
    // An image one pixel high has a half height of 0 and draws nothing.
    Surface line;
    line.Create(5, 1, false);
    std::fill(line.Pixels(), line.Pixels() + 5, 0xFFFF);
    // A snapshot against which every following call must leave t unchanged: nonzero flags, NaN or
    // infinite S or C, a null source and a one-pixel-high source.
    auto before = Crop(t, 0, 0, 4, 4);
    t.DrawRotated(2, 2, &a, 0.0f, 1.0f, 1);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        t.DrawRotated(2, 2, &a, bad, 1.0f, 0);
        t.DrawRotated(2, 2, &a, 0.0f, bad, 0);
    }
    t.DrawRotated(2, 2, nullptr, 0.0f, 1.0f, 0);
    t.DrawRotated(2, 2, &line, 0.0f, 1.0f, 0);
    EXPECT_EQ(Difference(t, *before), "");
    // Enormous finite values are defined too.
    t.DrawRotated(2, 2, &a, 3e38f, -3e38f, 0);
    t.DrawRotatedAbout(INT32_MAX, INT32_MIN, &a, 0.5f, 0.5f, INT32_MIN, INT32_MAX, 0);
}

// Every angle, pivot, part and clip against the closed form, for plain, alpha and paletted
// sources.
TEST(DrawRotated, MatchesClosedForm)
{
    // The fixed seed makes a failing trial reproducible by its number; angles run in tenths of a
    // degree over two full turns, and part and pivot may start before the source or be empty.
    std::mt19937 rng(31);
    for (int trial = 0; trial < 600; trial++) {
        auto src = MakeSurface(1 + rng() % 30, 1 + rng() % 30, int(rng() % 3), rng());
        auto dst = MakeSurface(1 + rng() % 40, 1 + rng() % 40, 0, rng());
        double angle = double(rng() % 7200) / 10.0 * M_PI / 180.0;
        float S = float(std::sin(angle)), C = float(std::cos(angle));
        int x = int(rng() % 60) - 10, y = int(rng() % 60) - 10;
        Rect part(int(rng() % 10) - 3, int(rng() % 10) - 3, int(rng() % 30), int(rng() % 30));
        int px = int(rng() % 30) - 5, py = int(rng() % 30) - 5;
        auto want = ReferenceRotated(*dst, x, y, *src, part, S, C, px, py);
        dst->DrawRotatedRectAbout(x, y, &part, src.get(), S, C, px, py, 0);
        ASSERT_EQ(Difference(*dst, *want), "") << "trial " << trial;
    }
}

// Each pair of forms must match. The whole-image form equals an explicit pivot of (6, 4), the
// integer centre of 13 x 9; the Rect form also uses (6, 4), while the Region form equals (5, 4),
// the centre 2 + 7 / 2, 1 + 6 / 2 of its part; a null rectangle means the whole source.
TEST(DrawRotated, Forms)
{
    auto src = MakeSurface(13, 9, 1, 40);
    auto draw = [&](int form) {
        auto d = std::make_unique<Surface>();
        d->Create(40, 40, false);
        Rect r(2, 1, 7, 6);
        switch (form) {
        case 0: d->DrawRotated(20, 20, src.get(), 0.6f, 0.8f, 0); break;
        case 1: d->DrawRotatedPart(20, 20, 0, 0, 13, 9, src.get(), 0.6f, 0.8f, 6, 4, 0); break;
        case 2: d->DrawRotatedRect(20, 20, &r, src.get(), 0.6f, 0.8f, 0); break;
        case 3: d->DrawRotatedPart(20, 20, 2, 1, 7, 6, src.get(), 0.6f, 0.8f, 6, 4, 0); break;
        case 4: d->DrawRotatedRegion(20, 20, 2, 1, 7, 6, src.get(), 0.6f, 0.8f, 0); break;
        case 5: d->DrawRotatedPart(20, 20, 2, 1, 7, 6, src.get(), 0.6f, 0.8f, 5, 4, 0); break;
        case 6: d->DrawRotatedAbout(20, 20, src.get(), 0.6f, 0.8f, 3, 2, 0); break;
        case 7: d->DrawRotatedRectAbout(20, 20, nullptr, src.get(), 0.6f, 0.8f, 3, 2, 0); break;
        }
        return d;
    };
    EXPECT_EQ(Difference(*draw(0), *draw(1)), "");
    EXPECT_EQ(Difference(*draw(2), *draw(3)), "");
    EXPECT_EQ(Difference(*draw(4), *draw(5)), "");
    EXPECT_EQ(Difference(*draw(6), *draw(7)), "");
}

// A 10 x 5 source in a 25 x 12 rectangle at (3, 4): horizontal tiling fills 25 columns but only 5
// rows, vertical 10 columns and 12 rows, both the whole rectangle; each pixel shows source ((x -
// 3) % 10, (y - 4) % 5).
TEST(TileBlit, Examples)
{
    auto src = MakeSurface(10, 5, 0, 50);
    struct Case {
        int mode, columns, rows;
    };
    for (Case c : {Case{TILE_HORIZONTAL, 25, 5}, Case{TILE_VERTICAL, 10, 12}, Case{TILE_BOTH, 25, 12}}) {
        Surface d;
        d.Create(40, 40, false);
        d.TileBlit(3, 4, 25, 12, src.get(), 0, 0, 10, 5, c.mode, 255);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                bool in = x >= 3 && x < 3 + c.columns && y >= 4 && y < 4 + c.rows;
                ASSERT_EQ(Px(d, x, y), in ? Px(*src, (x - 3) % 10, (y - 4) % 5) : 0) << c.mode << " " << x << "," << y;
            }
    }
    // A rectangle starting at x = -3 is cut to 0 and shows source column sx there.
    Surface d;
    d.Create(20, 5, false);
    d.TileBlit(-3, 0, 15, 5, src.get(), 2, 0, 6, 5, TILE_BOTH, 255);
    EXPECT_EQ(Px(d, 0, 0), Px(*src, 2, 0));
    EXPECT_EQ(Px(d, 6, 0), Px(*src, 2, 0));
    EXPECT_EQ(Px(d, 12, 0), 0);
}

// TileBlit of a 2 x 2 source, in each mode, against the modulo rule; also larger sources
// with alpha, palettes and cuts on every side.
TEST(TileBlit, MatchesModuloRule)
{
    // The first 600 trials use a whole 2 x 2 source; later ones clip a random source rectangle,
    // fall back to the whole source when it shrinks to one pixel, and skip a one-pixel whole
    // source. Destination rectangles may start negative or have negative size.
    std::mt19937 rng(51);
    for (int trial = 0; trial < 1500; trial++) {
        bool twoByTwo = trial < 600;
        int srcKind = int(rng() % 3);
        auto src = twoByTwo ? MakeSurface(2, 2, srcKind, rng()) : MakeSurface(1 + rng() % 9, 1 + rng() % 9, srcKind, rng());
        Rect from = twoByTwo ? Rect(0, 0, 2, 2)
                             : Rect(int(rng() % src->Width()), int(rng() % src->Height()), 1 + int(rng() % 9),
                                    1 + int(rng() % 9));
        from.ClipTo(0, 0, src->Width(), src->Height());
        if (twoByTwo || from.width * from.height == 1)
            from = Rect(0, 0, src->Width(), src->Height()); // a 1 x 1 source is a fill, checked apart
        if (from.width * from.height == 1)
            continue;
        auto dst = MakeSurface(1 + rng() % 30, 1 + rng() % 30, 0, rng());
        Rect to(int(rng() % 30) - 8, int(rng() % 30) - 8, int(rng() % 40) - 2, int(rng() % 40) - 2);
        int mode = int(rng() % 4);
        uint8_t alpha = rng() % 2 ? 255 : uint8_t(rng());
        auto want = ReferenceTile(*dst, to, *src, from, mode, alpha);
        dst->TileBlitRects(&to, src.get(), &from, mode, alpha);
        ASSERT_EQ(Difference(*dst, *want), "") << "trial " << trial << " mode " << mode;
    }
}

// Narrow sources with coverage repeated across rows wider than one built repeat (256 pixels),
// against the modulo rule: coverage of 0, 255 and between, every mode, alpha 255 and less.
TEST(TileBlit, NarrowTilesAcrossWideRows)
{
    // Each source has a one-pixel border around the tile at (1, 1), and the destination rectangle
    // runs 20 pixels past the right edge, sometimes starting left of 0.
    struct Case {
        int tileWidth, destinationWidth, x;
    };
    const Case cases[] = {{1, 300, 0},  {1, 40, -7},  {2, 600, 3},  {3, 257, 0},  {5, 520, -2},
                          {7, 700, 11}, {13, 300, 1}, {64, 900, 5}, {127, 400, 0}, {128, 600, -50}};
    std::mt19937 rng(77);
    for (const Case& c : cases)
        for (int mode = 0; mode < 4; mode++)
            for (uint8_t alpha : {uint8_t(255), uint8_t(140)}) {
                auto src = MakeSurface(c.tileWidth + 2, 4, 1, rng());
                for (int y = 0; y < src->Height(); y++)
                    for (int x = 0; x < src->Width(); x++) {
                        uint32_t kind = rng() % 3;
                        // Coverage is redrawn so 0, 255 and values between all occur across each
                        // tile.
                        Al(*src, x, y) = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
                    }
                auto dst = MakeSurface(c.destinationWidth, 9, 0, rng());
                const Rect from(1, 1, c.tileWidth, 3), to(c.x, 1, c.destinationWidth + 20, 7);
                auto want = ReferenceTile(*dst, to, *src, from, mode, alpha);
                dst->TileBlitRects(&to, src.get(), &from, mode, alpha);
                ASSERT_EQ(Difference(*dst, *want), "") << c.tileWidth << " " << c.destinationWidth << " mode " << mode
                                                       << " alpha " << int(alpha);
            }
}

// A one-pixel source tiled both ways must equal a fill of its colour at the same alpha over the
// clipped rectangle: (-2, 3, 9, 20) on a 12 x 12 surface becomes columns 0 to 6 and rows 3 to 11.
TEST(TileBlit, OnePixelBothWaysIsAFill)
{
    for (int kind = 0; kind < 3; kind++)
        for (bool destAlpha : {false, true}) {
            auto src = MakeSurface(3, 3, kind, 60 + kind);
            // Coverage 90 at the sampled pixel makes the alpha kind combine coverage with alpha
            // 200.
            if (kind == 1)
                Al(*src, 1, 2) = 90;
            auto a = MakeSurface(12, 12, destAlpha, 61);
            auto b = MakeSurface(12, 12, destAlpha, 61);
            a->TileBlit(-2, 3, 9, 20, src.get(), 1, 2, 1, 1, TILE_BOTH, 200);
            Color c = src->GetPixel(1, 2);
            b->FillRect(0, 3, 7, 9, c, 200);
            EXPECT_EQ(Difference(*a, *b), "") << kind << destAlpha;
        }
}

// Null rectangles stand for the whole destination and the whole source; a and b receive equivalent
// calls in the same order.
TEST(TileBlit, RectFormsAndBadInput)
{
    auto src = MakeSurface(4, 3, 1, 70);
    auto a = MakeSurface(20, 20, 0, 71), b = MakeSurface(20, 20, 0, 71);
    Rect to(1, 2, 15, 11), from(1, 1, 3, 2);
    a->TileBlitSourceRect(1, 2, 15, 11, src.get(), &from, TILE_BOTH, 120);
    b->TileBlit(1, 2, 15, 11, src.get(), 1, 1, 3, 2, TILE_BOTH, 120);
    a->TileBlitDestRect(&to, src.get(), 0, 0, 4, 3, TILE_VERTICAL, 255);
    b->TileBlit(1, 2, 15, 11, src.get(), 0, 0, 4, 3, TILE_VERTICAL, 255);
    a->TileBlitRects(nullptr, src.get(), nullptr, TILE_HORIZONTAL, 255);
    b->TileBlit(0, 0, 20, 20, src.get(), 0, 0, 4, 3, TILE_HORIZONTAL, 255);
    EXPECT_EQ(Difference(*a, *b), "");
    // Zero-sized or absent sources and rectangles draw nothing; source rectangles are cut to the source.
    auto before = Crop(*a, 0, 0, 20, 20);
    Surface empty;
    a->TileBlit(0, 0, 20, 20, &empty, 0, 0, 4, 4, TILE_BOTH, 255);
    a->TileBlit(0, 0, 20, 20, src.get(), 0, 0, 0, 3, TILE_BOTH, 255);
    a->TileBlit(0, 0, 20, 20, src.get(), 4, 0, 5, 3, TILE_BOTH, 255);
    a->TileBlit(0, 0, -5, 20, src.get(), 0, 0, 4, 3, TILE_BOTH, 255);
    a->TileBlit(0, 0, 20, 20, nullptr, 0, 0, 4, 3, TILE_BOTH, 255);
    a->TileBlit(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, src.get(), 0, 0, 4, 3, TILE_BOTH, 255);
    EXPECT_EQ(Difference(*a, *before), "");
    // The source rectangle (-10, -10, 12, 12) is cut to (0, 0, 2, 2).
    a->TileBlit(0, 0, 20, 20, src.get(), -10, -10, 12, 12, TILE_BOTH, 255);
    b->TileBlit(0, 0, 20, 20, src.get(), 0, 0, 2, 2, TILE_BOTH, 255);
    EXPECT_EQ(Difference(*a, *b), "");
}
