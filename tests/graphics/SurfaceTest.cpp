// Surface life cycle, pixels, fills, outlines and lines.
#include "RasterTestSupport.h"

#include "graphics/Surface.h"

#include <gtest/gtest.h>

using namespace raster_test;

// Create zeroes both the colour buffer and the alpha plane (4 x 3 = 12 entries each). Free resets
// the size, the pointers and the ownership flag. Attach takes caller memory with a null alpha
// plane and leaves it unowned, so Free must leave that memory untouched.
TEST(Surface, LifeCycle)
{
    Surface s;
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Pixels(), nullptr);
    ASSERT_EQ(s.Create(4, 3, true), RASTER_OK);
    EXPECT_TRUE(s.OwnsBuffers());
    EXPECT_TRUE(s.HasAlpha());
    EXPECT_FALSE(s.IsPaletted());
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(s.Pixels()[i], 0);
        EXPECT_EQ(s.Plane()[i], 0);
    }
    EXPECT_EQ(s.Free(), RASTER_OK);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Plane(), nullptr);
    EXPECT_FALSE(s.OwnsBuffers());

    uint16_t memory[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(s.Attach(3, 2, memory, nullptr), RASTER_OK);
    EXPECT_FALSE(s.OwnsBuffers());
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.Pixels(), memory);
    s.Free();
    EXPECT_EQ(memory[5], 6); // foreign memory is left alone
}

// Each listed size is refused alike by Create, CreatePaletted and Attach, and a refusal leaves the
// surface empty: null pixels and width 0. Negative sides, a side of 70000, and 65535 x 65535 all
// count as bad.
TEST(Surface, RefusesBadSizes)
{
    struct Case {
        int32_t w, h;
    };
    const Case bad[] = {{-1, 4}, {4, -1}, {INT32_MIN, INT32_MIN}, {70000, 1}, {1, 70000}, {65535, 65535}, {INT32_MAX, 2}};
    for (const Case& c : bad) {
        Surface s;
        EXPECT_EQ(s.Create(c.w, c.h, true), RASTER_ERR_ARGUMENT) << c.w << "x" << c.h;
        EXPECT_EQ(s.Pixels(), nullptr);
        EXPECT_EQ(s.CreatePaletted(c.w, c.h, 16), RASTER_ERR_ARGUMENT);
        uint16_t p = 0;
        EXPECT_EQ(s.Attach(c.w, c.h, &p, nullptr), RASTER_ERR_ARGUMENT);
        EXPECT_EQ(s.Width(), 0);
    }
    Surface empty;
    // A zero side is accepted rather than refused. Clear then reports that there is no buffer,
    // while FillRect still returns OK as a no-op.
    EXPECT_EQ(empty.Create(0, 5, false), RASTER_OK); // a zero-sized surface has no buffer and draws nothing
    EXPECT_EQ(empty.Clear(), RASTER_ERR_NO_BUFFER);
    EXPECT_EQ(empty.FillRect(0, 0, 5, 5, Color(1, 2, 3), 255), RASTER_OK);
}

// A paletted surface keeps its palette in Pixels() as PALETTE_SIZE RGB565 entries, all black at
// first, and its per-pixel indices in Plane(). A count above 256 is refused. Entry 0xFFFF reads as
// (248, 252, 248): each 5-bit field of 31 is shifted left by 3, and the 6-bit field of 63 by 2.
TEST(Surface, Palettes)
{
    Surface s;
    EXPECT_EQ(s.CreatePaletted(2, 2, 257), RASTER_ERR_ARGUMENT);
    ASSERT_EQ(s.CreatePaletted(2, 2, 4), RASTER_OK);
    EXPECT_TRUE(s.IsPaletted());
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.PaletteCount(), 4);
    for (int i = 0; i < PALETTE_SIZE; i++)
        ASSERT_EQ(s.Pixels()[i], 0); // all 256 entries exist and start black
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.Plane()[i], 0);
    s.Pixels()[1] = 0xFFFF;
    s.Plane()[3] = 1;
    s.Plane()[2] = 200; // a stray index beyond the palette count reads black
    EXPECT_EQ(s.GetPixel(1, 1), Color(248, 252, 248));
    EXPECT_EQ(s.GetPixel(0, 1), Color(0, 0, 0));
    // Every drawing call refuses a paletted surface with RASTER_ERR_INVALID and leaves the indices
    // as they were, so Plane()[3] is still 1.
    EXPECT_EQ(s.Clear(), RASTER_ERR_INVALID);
    EXPECT_EQ(s.Plane()[3], 1);
    EXPECT_EQ(s.FillRect(0, 0, 2, 2, Color(1, 1, 1), 255), RASTER_ERR_INVALID);
    EXPECT_EQ(s.DrawFrame(0, 0, 2, 2, Color(1, 1, 1), 255), RASTER_ERR_INVALID);
    EXPECT_EQ(s.DrawLine(0, 0, 1, 1, Color(1, 1, 1)), RASTER_ERR_INVALID);
    EXPECT_EQ(s.DrawLineAA(0, 0, 1, 1, Color(1, 1, 1), 255), RASTER_ERR_INVALID);

    uint16_t palette[3] = {0x1111, 0x2222, 0x3333};
    uint8_t indices[2] = {2, 9};
    Surface a;
    // AttachPaletted needs both arrays and a count within range. Once attached, index 2 reads
    // palette[2], while index 9 lies past the count of 3 and reads black.
    EXPECT_EQ(a.AttachPaletted(2, 1, 3, nullptr, indices), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(a.AttachPaletted(2, 1, 3, palette, nullptr), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(a.AttachPaletted(2, 1, 300, palette, indices), RASTER_ERR_ARGUMENT);
    ASSERT_EQ(a.AttachPaletted(2, 1, 3, palette, indices), RASTER_OK);
    EXPECT_FALSE(a.OwnsBuffers());
    EXPECT_EQ(a.Plane(), indices);
    EXPECT_EQ(a.GetPixel(0, 0), Color::FromRGB565(0x3333));
    EXPECT_EQ(a.GetPixel(1, 0), Color(0, 0, 0));
}

TEST(Surface, GetPixelAndClear)
{
    Surface s;
    s.Create(2, 2, false);
    Px(s, 1, 0) = 0xFFFF;
    EXPECT_EQ(s.GetPixel(1, 0), Color(248, 252, 248, 255));
    // Coordinates off the surface read opaque black rather than failing.
    EXPECT_EQ(s.GetPixel(-1, 0), Color(0, 0, 0, 255));
    EXPECT_EQ(s.GetPixel(0, 2), Color(0, 0, 0, 255));
    EXPECT_EQ(s.Clear(), RASTER_OK);
    EXPECT_EQ(Px(s, 1, 0), 0);

    Surface a;
    // With an alpha plane, GetPixel takes its alpha from the plane byte (77 here); without one it
    // reports 255.
    a.Create(1, 1, true);
    Px(a, 0, 0) = 0xF800;
    Al(a, 0, 0) = 77;
    EXPECT_EQ(a.GetPixel(0, 0), Color(248, 0, 0, 77));
}

// A fill's pixels against the rule: the same mix on every covered pixel, nothing elsewhere.
TEST(Surface, FillRectExamples)
{
    // Each case gives the inclusive block of pixels the fill must cover and the coverage used
    // there, with x0 = 1 > x1 = 0 meaning nothing is covered. The rect at -10, -10 of 20 x 20
    // clips to columns and rows 0 .. 9. A colour alpha of 100 with fill alpha 255 gives coverage
    // 100, and colour alpha 0 gives none. INT32_MIN + INT32_MAX is -1, so that rect ends left of
    // column 0, and the rect at INT32_MAX - 2 starts far past column 15.
    struct Case {
        int x, y, w, h;
        Color color;
        uint8_t alpha;
        int x0, y0, x1, y1; // covered pixels, inclusive; x0 > x1 for none
        uint32_t coverage;
    };
    const Case cases[] = {
        {-10, -10, 20, 20, Color(255, 0, 0), 255, 0, 0, 9, 9, 255},
        {16, 0, 5, 5, Color(255, 0, 0), 255, 1, 0, 0, 0, 0},  // starts at x = width
        {2, 2, 0, 5, Color(255, 0, 0), 255, 1, 0, 0, 0, 0},   // zero width
        {2, 2, -3, 5, Color(255, 0, 0), 255, 1, 0, 0, 0, 0},  // negative width
        {3, 4, 5, 6, Color(0, 255, 0), 128, 3, 4, 7, 9, 127}, // alpha byte 128 gives 127
        {0, 0, 16, 16, Color(0, 0, 255, 100), 255, 0, 0, 15, 15, 100},
        {1, 1, 3, 3, Color(9, 9, 9, 0), 255, 1, 0, 0, 0, 0},
        {INT32_MAX - 2, 0, INT32_MAX, 5, Color(1, 2, 3), 255, 1, 0, 0, 0, 0},
        {INT32_MIN, 3, INT32_MAX, 1, Color(1, 2, 3), 255, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto s = MakeSurface(16, 16, 0, 1);
        // A copy of the starting pixels lets every pixel be compared with its own earlier value.
        auto before = Crop(*s, 0, 0, 16, 16);
        EXPECT_EQ(s->FillRect(c.x, c.y, c.w, c.h, c.color, c.alpha), RASTER_OK);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                uint16_t old = Px(*before, x, y);
                // Covered pixels must equal Plain of the fill colour, the coverage and the old
                // pixel. All other pixels must stay exactly as they were.
                uint16_t want = in ? Plain(c.color.ToRGB565(), c.coverage, old) : old;
                ASSERT_EQ(Px(*s, x, y), want) << x << "," << y;
            }
    }
}

TEST(Surface, FillCompositesIntoAlphaPlane)
{
    Surface s;
    s.Create(3, 1, true);
    Px(s, 0, 0) = 0x1234;
    EXPECT_EQ(s.FillRect(0, 0, 1, 1, Color(255, 0, 0, 100), 255), RASTER_OK);
    EXPECT_EQ(Px(s, 0, 0), Mix(0xF800, 0x1234, 255)); // weights (255, 0)
    EXPECT_EQ(Al(s, 0, 0), 100);
    uint16_t first = Px(s, 0, 0);
    s.FillRect(0, 0, 1, 1, Color(255, 0, 0, 100), 255);
    // The plane goes from 100 to 160: the new alpha of 100 covers 155 of the remaining 255, which
    // adds 100 * 155 / 255 = 60 after truncation.
    EXPECT_EQ(Al(s, 0, 0), 160);
    EXPECT_EQ(Px(s, 0, 0), Mix(0xF800, first, 255 - 60));
    s.FillRect(1, 0, 2, 1, Color(0, 0, 255), 255);
    EXPECT_EQ(Px(s, 2, 0), 0x001F);
    EXPECT_EQ(Al(s, 1, 0), 255);
    // A Rect fill is clipped to the surface, here to column 2 alone. A null rect fills the whole
    // surface.
    Rect r(2, 0, 5, 5);
    s.Fill(&r, Color(255, 255, 255), 255);
    EXPECT_EQ(Px(s, 2, 0), 0xFFFF);
    EXPECT_EQ(Px(s, 1, 0), 0x001F);
    s.Fill(nullptr, Color(0, 0, 0), 255);
    EXPECT_EQ(Px(s, 0, 0), 0);
}

TEST(Surface, DrawFrame)
{
    // The 1 x 1 frame blends its pixel twice (top and bottom sides).
    auto s = MakeSurface(8, 8, 0, 2);
    auto untouched = Crop(*s, 0, 0, 8, 8);
    uint16_t old = Px(*s, 0, 0);
    s->DrawFrame(0, 0, 1, 1, Color(255, 0, 0, 100), 255);
    EXPECT_EQ(Px(*s, 0, 0), Mix(0xF800, Mix(0xF800, old, 100), 100));
    // Putting the one pixel back shows that the frame touched nothing else.
    Px(*s, 0, 0) = old;
    EXPECT_EQ(Difference(*s, *untouched), "");

    // A frame whose bottom row is -1 or whose top row is the height draws nothing.
    for (int y : {-4, 8}) {
        auto f = MakeSurface(8, 8, 0, 3);
        auto before = Crop(*f, 0, 0, 8, 8);
        f->DrawFrame(0, y, 8, 4, Color(255, 255, 255), 255);
        // A null rect drawn at alpha 0 must change nothing either.
        f->DrawFrameRect(nullptr, Color(0, 0, 0), 0);
        EXPECT_EQ(Difference(*f, *before), "");
    }

    // Outline pixels by the side rules, with the top side off the surface.
    Surface t;
    t.Create(10, 10, false);
    Rect r(2, -3, 5, 8); // rows -3 .. 4, columns 2 .. 6
    t.DrawFrameRect(&r, Color(255, 255, 255), 255);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            bool bottom = y == 4 && x >= 2 && x <= 6;
            bool side = (x == 2 || x == 6) && y > 0 && y < 4; // strictly between rows 0 and 4
            ASSERT_EQ(Px(t, x, y), bottom || side ? 0xFFFF : 0) << x << "," << y;
        }
    // A null rect outlines the whole 4 x 3 surface: edge pixels are lit, and the interior pixel
    // (1, 1) is not.
    Surface whole;
    whole.Create(4, 3, false);
    whole.DrawFrameRect(nullptr, Color(255, 255, 255), 255);
    EXPECT_EQ(Px(whole, 0, 1), 0xFFFF);
    EXPECT_EQ(Px(whole, 1, 1), 0);
    EXPECT_EQ(Px(whole, 3, 2), 0xFFFF);
}

TEST(Surface, DrawLine)
{
    Surface s;
    s.Create(12, 12, false);
    // A vertical line from row 0 to row 10 includes both ends, so it lights 11 pixels, all in
    // column 5.
    s.DrawLine(5, 0, 5, 10, Color(255, 255, 255));
    int count = 0;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            if (Px(s, x, y)) {
                count++;
                EXPECT_EQ(x, 5);
            }
    EXPECT_EQ(count, 11);

    // The accumulator: (start minor << 16) + 0x8000, stepping by the slope; both directions.
    struct Case {
        int x0, y0, x1, y1;
    };
    for (Case c : {Case{0, 0, 10, 3}, Case{10, 3, 0, 0}, Case{1, 11, 4, 0}, Case{-5, -2, 20, 9}, Case{3, 3, 3, 3}}) {
        Surface l;
        l.Create(12, 12, false);
        l.DrawLine(c.x0, c.y0, c.x1, c.y1, Color(0, 255, 0));
        Surface want;
        want.Create(12, 12, false);
        int dx = c.x1 - c.x0, dy = c.y1 - c.y0;
        // A tie, |dx| == |dy|, takes the y-major walk.
        bool xMajor = std::abs(dx) > std::abs(dy);
        int M = xMajor ? dx : dy, m = xMajor ? dy : dx;
        // The slope is the minor delta per major step in 16.16 fixed point. For (0,0)-(10,3) it is
        // (3 << 16) / 10 = 19660, and the 0x8000 start rounds the minor coordinate to the nearest
        // pixel.
        int slope = M == 0 ? 0 : (m << 16) / M;
        int acc = ((xMajor ? c.y0 : c.x0) << 16) + 0x8000;
        int dir = M > 0 ? 1 : -1;
        // The reference walks every major step from start to end inclusive and plots only pixels
        // inside the 12 x 12 surface. Lines starting off the surface therefore still match. The
        // zero-length (3,3) case has M = 0 and plots a single pixel.
        for (int k = 0, major = xMajor ? c.x0 : c.y0; k <= std::abs(M); k++, major += dir, acc += dir * slope) {
            int px = xMajor ? major : acc >> 16, py = xMajor ? acc >> 16 : major;
            if (px >= 0 && py >= 0 && px < 12 && py < 12)
                Px(want, px, py) = 0x07E0;
        }
        EXPECT_EQ(Difference(l, want), "") << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    // An enormous line only walks its part on the surface.
    Surface big;
    big.Create(4, 4, false);
    // Running from INT32_MIN to INT32_MAX, the horizontal line must still reach column 3 of row 1.
    big.DrawLine(INT32_MIN, 1, INT32_MAX, 1, Color(255, 255, 255));
    EXPECT_EQ(Px(big, 3, 1), 0xFFFF);
}

TEST(Surface, DrawLineAA)
{
    Surface s;
    s.Create(12, 8, false);
    s.DrawLineAA(0, 0, 10, 5, Color(255, 255, 255), 255);
    EXPECT_EQ(Px(s, 0, 0), 0xFFFF);
    EXPECT_EQ(Px(s, 10, 5), 0xFFFF);
    // The slope (5 << 16) / 10 = 0x8000 makes the fraction byte at x = 1 equal 128. The lower
    // pixel gets 128 and the upper gets 255 - 128 = 127.
    EXPECT_EQ(Px(s, 1, 0), Mix(0xFFFF, 0, 127)); // acc = 0x8000 at x = 1
    EXPECT_EQ(Px(s, 1, 1), Mix(0xFFFF, 0, 128));

    // Coverage pairs by the rule, drawn the same whichever end comes first and in both majors.
    for (bool swapEnds : {false, true})
        for (bool transpose : {false, true}) {
            Surface l;
            l.Create(16, 16, false);
            // Swapping the ends checks that direction does not change the pixels. Transposing
            // swaps the axes so the same line is walked y-major.
            int x0 = 1, y0 = 2, x1 = 14, y1 = 7;
            if (transpose) {
                std::swap(x0, y0);
                std::swap(x1, y1);
            }
            if (swapEnds)
                l.DrawLineAA(x1, y1, x0, y0, Color(255, 255, 255), 200);
            else
                l.DrawLineAA(x0, y0, x1, y1, Color(255, 255, 255), 200);
            Surface want;
            want.Create(16, 16, false);
            auto put = [&](int major, int minor, uint32_t a) {
                uint16_t& p = transpose ? Px(want, minor, major) : Px(want, major, minor);
                p = Plain(0xFFFF, Scale(a, 200), p);
            };
            put(1, 2, 255);
            put(14, 7, 255);
            // Unlike DrawLine, the accumulator starts on the minor row with no 0x8000 bias. The
            // slope is (5 << 16) / 13 = 25206, so at k = 1, acc = 156278 and its fraction byte is
            // 98: the lower row gets 98, the upper 255 - 98 = 157, each then scaled by the line
            // alpha 200.
            int slope = (5 << 16) / 13;
            for (int k = 1; k < 13; k++) {
                int acc = (2 << 16) + k * slope;
                put(1 + k, acc >> 16, 255 - ((acc >> 8) & 0xFF));
                put(1 + k, (acc >> 16) + 1, (acc >> 8) & 0xFF);
            }
            EXPECT_EQ(Difference(l, want), "") << swapEnds << transpose;
        }

    // A line starting left of the surface draws its visible pixels where the whole line would.
    Surface wide, narrow;
    wide.Create(30, 10, false);
    narrow.Create(20, 10, false);
    wide.DrawLineAA(0, 1, 29, 8, Color(255, 0, 255), 255);
    narrow.DrawLineAA(-10, 1, 19, 8, Color(255, 0, 255), 255);
    // Columns 10 .. 29 of the wide line must match the narrow line exactly. Clipping therefore
    // keeps the accumulator of the unclipped line.
    EXPECT_EQ(Difference(*Crop(wide, 10, 0, 20, 10), narrow), "");

    // A point; a pair reaching past the surface is not drawn.
    Surface p;
    p.Create(4, 4, false);
    p.DrawLineAA(2, 2, 2, 2, Color(255, 255, 255), 255);
    EXPECT_EQ(Px(p, 2, 2), 0xFFFF);
    Surface edge;
    edge.Create(8, 4, false);
    edge.DrawLineAA(0, 3, 7, 2, Color(255, 255, 255), 255); // minor between rows 2 and 3
    for (int x = 1; x < 7; x++)
        EXPECT_NE(Px(edge, x, 2) | Px(edge, x, 3), 0) << x;
    edge.Clear();
    edge.DrawLineAA(0, 3, 7, 3, Color(255, 255, 255), 255); // each pair would reach row 4
    for (int x = 1; x < 7; x++)
        EXPECT_EQ(Px(edge, x, 3), 0) << x;
    // The endpoints are still drawn at full coverage even though every pair between them is
    // dropped.
    EXPECT_EQ(Px(edge, 0, 3), 0xFFFF);
}
