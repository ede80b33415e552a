/*
 * Checks the colour and rectangle value types that the drawing code builds on. It covers how Color
 * stores channels and packs them into one 32-bit value, and the RGB565 conversion both ways, alone
 * and through Color16. It also covers how Rect clips, tests containment and intersection, and
 * applies its setters.
 */
#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <gtest/gtest.h>

TEST(Color, ChannelsAndModulo)
{
    Color c(10, 20, 30);
    EXPECT_EQ(c.Alpha(), 255);
    EXPECT_EQ(c.Red(), 10);
    EXPECT_EQ(c.Green(), 20);
    EXPECT_EQ(c.Blue(), 30);
    EXPECT_EQ(Color(10, 20, 30, 0).Alpha(), 0);
    // A channel of 300 reads back as 44, its value modulo 256.
    EXPECT_EQ(Color(300, 0, 0).Red(), 44);
    // The value holds alpha, red, green and blue from the high byte down: 40, 10, 20 and 30 give
    // 0x28, 0x0A, 0x14 and 0x1E.
    EXPECT_EQ(Color(10, 20, 30, 40).Value(), 0x280A141Eu);
    EXPECT_EQ(Color::FromValue(0x80FF0000u).Value(), 0x80FF0000u);
}

TEST(Color, Rgb565Rule)
{
    EXPECT_EQ(Color(255, 0, 0).ToRGB565(), 0xF800);
    EXPECT_EQ(Color(255, 0, 0, 7).ToRGB565(), 0xF800);
    EXPECT_EQ(Color(255, 255, 255).ToRGB565(), 0xFFFF);
    Color w = Color::FromRGB565(0xFFFF);
    // Expanding shifts the five or six bits up without filling the low bits, so full white reads
    // 248, 252, 248 rather than 255.
    EXPECT_EQ(w.Red(), 248);
    EXPECT_EQ(w.Green(), 252);
    EXPECT_EQ(w.Blue(), 248);
    // Every pixel survives expanding and packing.
    for (uint32_t p = 0; p < 65536; p++)
        ASSERT_EQ(Color::FromRGB565(uint16_t(p)).ToRGB565(), p);
}

TEST(Color16, PacksAndExpands)
{
    Color16 c(255, 255, 255, 9);
    EXPECT_EQ(c.Value(), 0xFFFF);
    EXPECT_EQ(c.Red(), 248);
    EXPECT_EQ(c.Green(), 252);
    EXPECT_EQ(c.Blue(), 248);
    EXPECT_EQ(c.Alpha(), 9);
    EXPECT_EQ(Color16(uint16_t(0x07E0)).Alpha(), 255);
    EXPECT_EQ(Color16(0, 255, 0).Value(), 0x07E0);
}

TEST(Rect, ClipTo)
{
    struct Case {
        Rect r, area, expected;
    };
    // An empty result is all zeros, not only zero-sized. Touching an edge counts as no overlap,
    // and sums near INT32_MAX or INT32_MIN still come out empty rather than wrapping into an
    // overlap.
    const Case cases[] = {
        {{-5, -5, 20, 20}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{2, 3, 4, 5}, {0, 0, 240, 320}, {2, 3, 4, 5}},
        {{20, 0, 5, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},      // no overlap
        {{10, 0, 5, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},      // touches the right edge
        {{-5, 0, 5, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},      // touches the left edge
        {{0, 0, 5, 5}, {5, 0, 0, 10}, {0, 0, 0, 0}},        // area of zero width beside it
        {{8, 8, 5, 5}, {0, 0, 10, 10}, {8, 8, 2, 2}},
        {{INT32_MAX - 1, 0, INT32_MAX, 5}, {0, 0, 10, 10}, {0, 0, 0, 0}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 10, 10}, {0, 0, 0, 0}},
        {{-1000000000, 2, 2000000000, 3}, {0, 0, 10, 10}, {0, 2, 10, 3}},
    };
    for (const Case& c : cases) {
        Rect r = c.r;
        r.ClipTo(c.area.x, c.area.y, c.area.width, c.area.height);
        EXPECT_EQ(r, c.expected) << c.r.x << "," << c.r.y << "," << c.r.width << "," << c.r.height;
        Rect q = c.r;
        q.Intersect(c.area);
        EXPECT_EQ(q, c.expected);
    }
}

TEST(Rect, Tests)
{
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(&r));
    Rect sharesRight(5, 0, 5, 5);
    EXPECT_TRUE(r.Contains(&sharesRight));
    Rect beyond(5, 0, 6, 5);
    EXPECT_FALSE(r.Contains(&beyond));
    EXPECT_FALSE(r.Contains(nullptr));
    // ContainsPoint counts the far edges as inside: (10, 10) lies in a 10 x 10 rectangle at the
    // origin, but (11, 10) does not.
    EXPECT_TRUE(r.ContainsPoint(10, 10));
    EXPECT_FALSE(r.ContainsPoint(11, 10));
    EXPECT_FALSE(r.ContainsPoint(-1, 0));
    Rect beside(10, 0, 5, 5), corner(9, 9, 5, 5);
    EXPECT_FALSE(r.Intersects(&beside));
    EXPECT_TRUE(r.Intersects(&corner));
    EXPECT_FALSE(r.Intersects(nullptr));
}

TEST(Rect, Setters)
{
    Rect r;
    r.Set(1, 2, 3, 4);
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    r.Offset(10, -20);
    EXPECT_EQ(r, Rect(11, -18, 3, 4));
    // Grow changes width and height by the given amounts and keeps the position: 3 - 1 = 2 and 4 +
    // 6 = 10.
    r.Grow(-1, 6);
    EXPECT_EQ(r, Rect(11, -18, 2, 10));
    r.Clear();
    EXPECT_EQ(r, Rect(0, 0, 0, 0));
}
