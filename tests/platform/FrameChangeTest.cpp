// Where two frames differ, row by row and as one rectangle, against a plain pixel-by-pixel search;
// the runs of changed rows; and the copy of a rectangle.
#include "platform/FrameChange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

namespace {

// The bounds of every differing pixel, one pixel at a time.
FrameArea PlainChangedArea(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int width, int height)
{
    // Left and top start past the frame and right and bottom before it, so the first differing
    // pixel pulls all four in. If right is still -1 after the loops, no pixel differed.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (a[size_t(y * width + x)] != b[size_t(y * width + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return FrameArea();
    // The bounds are inclusive, hence the +1. For example, changes at (5, 1) and (1, 3) give left
    // 1, right 5, top 1 and bottom 3, which makes {1, 1, 5, 3}.
    return FrameArea{left, top, right - left + 1, bottom - top + 1};
}

// The changed columns of each row, one pixel at a time.
std::vector<FrameArea> PlainChangedRows(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int width,
                                        int height)
{
    std::vector<FrameArea> rows;
    for (int y = 0; y < height; y++) {
        // The same sentinels are used for each row. A row with no difference is left out, so the
        // list holds only changed rows, in rising y, each one high.
        int left = width, right = -1;
        for (int x = 0; x < width; x++)
            if (a[size_t(y * width + x)] != b[size_t(y * width + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right >= 0)
            rows.push_back({left, y, right - left + 1, 1});
    }
    return rows;
}

} // namespace

// Lets gtest print a FrameArea, and vectors of them, in the messages of failed comparisons.
void PrintTo(const FrameArea& a, std::ostream* out)
{
    *out << "(" << a.x << ", " << a.y << ", " << a.width << " x " << a.height << ")";
}

TEST(FrameChange, TheChangedAreaBoundsEveryChangedPixel)
{
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::pair<int, int>> changed; // (x, y)
        FrameArea expected;
    } cases[] = {
        {"equal", 7, 5, {}, {0, 0, 0, 0}},
        {"one pixel", 7, 5, {{3, 2}}, {3, 2, 1, 1}},
        {"the first and the last", 7, 5, {{0, 0}, {6, 4}}, {0, 0, 7, 5}},
        {"a left pixel on a low row, a right one on a high row", 7, 5, {{5, 1}, {1, 3}}, {1, 1, 5, 3}},
        {"one row", 7, 5, {{2, 4}, {4, 4}}, {2, 4, 3, 1}},
        {"one column", 1, 5, {{0, 1}, {0, 3}}, {0, 1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every pixel is 0x1234 and a listed pixel has its low bit flipped, so each listed pixel
        // differs. No case lists a pixel twice, which would flip it back.
        std::vector<uint16_t> a(size_t(c.width * c.height), 0x1234), b = a;
        for (auto [x, y] : c.changed)
            b[size_t(y * c.width + x)] ^= 1;
        const FrameArea area = ChangedArea(a.data(), b.data(), c.width, c.height);
        // For "equal" only the emptiness is checked; the rectangle given for it is not compared.
        EXPECT_EQ(area.IsEmpty(), c.changed.empty());
        if (!c.changed.empty()) {
            EXPECT_EQ(area.x, c.expected.x);
            EXPECT_EQ(area.y, c.expected.y);
            EXPECT_EQ(area.width, c.expected.width);
            EXPECT_EQ(area.height, c.expected.height);
        }
    }

    // Seeded frames of the screen's size with a few changes each, against the plain search.
    std::mt19937 random(52);
    const int width = 240, height = 320;
    for (int round = 0; round < 200; round++) {
        std::vector<uint16_t> a(size_t(width * height));
        for (uint16_t& p : a)
            p = uint16_t(random());
        std::vector<uint16_t> b = a;
        // Zero to five changes, so some rounds check that equal frames give an empty area.
        const int changes = int(random() % 6);
        for (int i = 0; i < changes; i++)
            b[random() % b.size()] ^= uint16_t(1 + random() % 0xFFFF);
        const FrameArea got = ChangedArea(a.data(), b.data(), width, height);
        const FrameArea want = PlainChangedArea(a, b, width, height);
        // The whole list is compared, so the order, columns and count of rows must all match the
        // plain search.
        ASSERT_EQ(ChangedRows(a.data(), b.data(), width, height), PlainChangedRows(a, b, width, height)) << round;
        ASSERT_EQ(got.IsEmpty(), want.IsEmpty()) << round;
        if (want.IsEmpty())
            continue;
        ASSERT_EQ(got.x, want.x) << round;
        ASSERT_EQ(got.y, want.y) << round;
        ASSERT_EQ(got.width, want.width) << round;
        ASSERT_EQ(got.height, want.height) << round;
    }
}

TEST(FrameChange, AdjacentChangedRowsMakeOneBand)
{
    using Areas = std::vector<FrameArea>;
    struct Case {
        const char* what;
        Areas rows;
        Areas bands;
    } cases[] = {
        {"none", {}, {}},
        {"one row", {{3, 4, 2, 1}}, {{3, 4, 2, 1}}},
        {"adjacent rows of different spans", {{3, 4, 2, 1}, {1, 5, 2, 1}, {4, 6, 5, 1}}, {{1, 4, 8, 3}}},
        {"a gap of one row", {{0, 0, 1, 1}, {5, 1, 1, 1}, {2, 3, 4, 1}}, {{0, 0, 6, 2}, {2, 3, 4, 1}}},
        {"the first and the last row", {{0, 0, 7, 1}, {6, 9, 1, 1}}, {{0, 0, 7, 1}, {6, 9, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with consecutive y merge into one rectangle spanning the union of their columns.
        // Columns 3-4, 1-2 and 4-8 in rows 4 to 6 give {1, 4, 8, 3}. A gap of one row (rows 1 and
        // 3) starts a new band.
        EXPECT_EQ(RowBands(c.rows), c.bands);
        // Merging must not change the overall bounds.
        EXPECT_EQ(Bounds(RowBands(c.rows)), Bounds(c.rows));
    }
}

TEST(FrameChange, CopyingTheChangedAreaMakesTheFramesEqualAndWritesNothingElse)
{
    std::mt19937 random(7);
    const int width = 31, height = 17;
    for (int round = 0; round < 50; round++) {
        std::vector<uint16_t> source(size_t(width * height));
        // Source pixels are all odd and overwritten target pixels are all even, so every overwrite
        // differs and the area is never empty.
        for (uint16_t& p : source)
            p = uint16_t(random() | 1);
        std::vector<uint16_t> target = source;
        for (int i = 0; i < 1 + round % 4; i++)
            target[random() % target.size()] = uint16_t(random() & ~1u);
        const FrameArea area = ChangedArea(source.data(), target.data(), width, height);
        // Copies the area from source into target, with width as the row length of both.
        CopyArea(target.data(), source.data(), width, area);
        EXPECT_EQ(target, source) << round;
        // Into a blank frame: the area is the source's, the rest stays blank.
        std::vector<uint16_t> blank(source.size(), 0);
        // Copying into zeros shows that only pixels inside the area are written.
        CopyArea(blank.data(), source.data(), width, area);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                ASSERT_EQ(blank[size_t(y * width + x)], inside ? source[size_t(y * width + x)] : 0) << round;
            }
    }
}
