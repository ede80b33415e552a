/*
 * Builds a synthetic font in memory and checks BitmapFont's glyph lookup, kerning, measuring and
 * drawing against it. The font is a FontMetrics table plus a 24 x 7 strip in which each pixel
 * value encodes its own column and row. Drawing tests compare the whole destination pixel by pixel
 * with a surface that Expected builds from Placements. A glyph taken from the wrong strip column
 * or row, or put in the wrong place, thus shows up as the first pixel Diff reports. Missing
 * characters are expected as red 10 x 6 boxes. The rest parses and encodes the .fnt byte format
 * and loads a .fnt and .pzi pair from a mounted temporary folder.
 */
#include "foundation/VirtualFileSystem.h"
#include "graphics/BitmapFont.h"
#include "tools/FontWriter.h"
#include "tools/ImageWriter.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A small font: glyphs A B C (range 1) and a b (range 2) in a 24 x 7 strip whose first row is
// not part of the glyphs (glyph top 1, so H = 6). Every strip pixel has its own value, so a
// drawn pixel tells which strip pixel it came from; row 0 holds a value no glyph may show.
constexpr int kStripWidth = 24;
constexpr int kStripHeight = 7;
constexpr int kH = 6;
constexpr uint16_t kBackground = 0x0001;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBox = 0xFFFF; // a placement of the missing-character box

// Row 0 gets a value outside the 0x4000 + y * 64 + x range, so copying from the wrong top row is
// caught. With x below 64, the values of all other pixels are distinct.
uint16_t StripPixel(int x, int y) { return y == 0 ? 0xDEAD : uint16_t(0x4000 + y * 64 + x); }

FontMetrics TestMetrics()
{
    FontMetrics m;
    // Range 0 maps glyphs 0..2 to 'A'..'C'. Range 1, based at glyph 3, maps glyphs 3..4 to
    // 'a'..'b'.
    m.ranges = {{0, 3, u'A'}, {3, 2, u'a'}};
    m.spans = {{0, 5}, {5, 9}, {9, 15}, {15, 19}, {19, 24}}; // widths 5 4 6 4 5
    // Within each glyph's run, pairs are sorted by the next character, since Kerning bisects only
    // that run.
    m.pairs = {
        {u'A', -3},                                                            // B's run
        {u'A', -1}, {u'B', -2}, {u'C', 1}, {u'Z', 3}, {u'a', -3}, {u'b', 2}, // A's run
        {u'A', 1},                                                             // b's run
    };
    // kerningIndex[g] is {firstPair, pairCount}. A uses pairs 1..6, B uses pair 0, b uses pair 7,
    // and C and a have none.
    m.kerningIndex = {{1, 6}, {0, 1}, {0, 0}, {0, 0}, {7, 1}};
    // As the worked widths below show, spacing is taken off every glyph's advance. glyphTop 1
    // skips strip row 0, leaving 6 glyph rows. lineHeight 8 is the step between lines.
    m.spacing = 1;
    m.glyphTop = 1;
    m.lineHeight = 8;
    return m;
}

std::unique_ptr<Surface> TestStrip()
{
    auto strip = std::make_unique<Surface>();
    // The strip is created with an alpha plane set fully opaque, so each glyph pixel is expected
    // to be copied unchanged.
    strip->Create(kStripWidth, kStripHeight, true);
    for (int y = 0; y < kStripHeight; y++)
        for (int x = 0; x < kStripWidth; x++) {
            strip->Pixels()[y * kStripWidth + x] = StripPixel(x, y);
            strip->Plane()[y * kStripWidth + x] = 255;
        }
    return strip;
}

void MakeFont(BitmapFont& font, const FontMetrics& metrics = TestMetrics())
{
    font.SetMetrics(metrics);
    font.SetGlyphImage(TestStrip());
}

std::unique_ptr<Surface> Destination()
{
    auto s = std::make_unique<Surface>();
    // The destination has no plane and is filled with kBackground, which no strip pixel has, so
    // any pixel left untouched stays recognizable.
    s->Create(40, 30, false);
    std::fill(s->Pixels(), s->Pixels() + 40 * 30, kBackground);
    return s;
}

// Where one glyph (by index) or the box lands.
struct Placement {
    uint16_t glyph;
    int x, y;
};

// The destination as it should look: glyphs copied plainly from the strip, cut to the clip when
// there is one; boxes cut only to the destination.
std::unique_ptr<Surface> Expected(const std::vector<Placement>& placements, std::optional<Rect> clip = {})
{
    std::unique_ptr<Surface> s = Destination();
    FontMetrics m = TestMetrics();
    // inside is always called with true, so each placement, glyph or box, is cut to the
    // destination and, when one is given, to the clip.
    auto inside = [&](int x, int y, bool clipped) {
        if (x < 0 || y < 0 || x >= s->Width() || y >= s->Height())
            return false;
        return !clipped || !clip || (x >= clip->x && y >= clip->y && x < clip->x + clip->width && y < clip->y + clip->height);
    };
    for (const Placement& p : placements) {
        bool box = p.glyph == kBox;
        // A box is 10 pixels wide and a glyph is its span's width; both are kH rows tall.
        int width = box ? 10 : m.spans[p.glyph].right - m.spans[p.glyph].left;
        for (int j = 0; j < kH; j++)
            for (int i = 0; i < width; i++)
                if (inside(p.x + i, p.y + j, true))
                    s->Pixels()[(p.y + j) * s->Width() + p.x + i] =
                        box ? kRed : StripPixel(m.spans[p.glyph].left + i, m.glyphTop + j);
    }
    return s;
}

// Scans rows top to bottom and returns the first differing pixel as "(x, y): p vs q", or an empty
// string when all pixels match. Both surfaces must be the same size.
std::string Diff(const Surface& a, const Surface& b)
{
    for (int y = 0; y < a.Height(); y++)
        for (int x = 0; x < a.Width(); x++) {
            uint16_t p = a.Pixels()[y * a.Width() + x], q = b.Pixels()[y * b.Width() + x];
            if (p != q)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(p) + " vs " +
                    std::to_string(q);
        }
    return "";
}

// Glyph indexes in strip order, used in placements; kBox is not among them.
enum : uint16_t { A = 0, B = 1, C = 2, a = 3, b = 4 };

TEST(BitmapFont, GlyphIndexWalksTheRanges)
{
    BitmapFont font;
    MakeFont(font);
    // Characters below, between and above the two ranges, as well as 0, 0xFFFF and '\n', all give
    // NO_GLYPH.
    const std::pair<char16_t, uint16_t> cases[] = {
        {u'A', A}, {u'B', B}, {u'C', C}, {u'a', a}, {u'b', b}, {u'D', BitmapFont::NO_GLYPH},
        {u'@', BitmapFont::NO_GLYPH}, {u'c', BitmapFont::NO_GLYPH}, {0, BitmapFont::NO_GLYPH},
        {0xFFFF, BitmapFont::NO_GLYPH}, {u'\n', BitmapFont::NO_GLYPH},
    };
    for (auto [c, g] : cases)
        EXPECT_EQ(font.GlyphIndex(c), g) << int(c);
}

TEST(BitmapFont, KerningBisectsOnlyThePreviousGlyphsRun)
{
    BitmapFont font;
    MakeFont(font);
    FontMetrics m = TestMetrics();
    // Glyphs 5 and 6 have no kerningIndex entry and must give 0. Characters are checked one by one
    // up to 300, then every 997th, against a linear scan of the glyph's run.
    for (uint16_t p = 0; p < 7; p++) {
        for (uint32_t c = 0; c <= 0xFFFF; c += (c < 300 ? 1 : 997)) {
            int32_t want = 0;
            if (p < m.kerningIndex.size())
                for (uint32_t i = 0; i < m.kerningIndex[p].pairCount; i++)
                    if (m.pairs[m.kerningIndex[p].firstPair + i].next == c)
                        want = m.pairs[m.kerningIndex[p].firstPair + i].adjustment;
            ASSERT_EQ(font.Kerning(p, char16_t(c)), want) << "glyph " << p << " char " << c;
        }
    }
    EXPECT_EQ(font.Kerning(A, u'Z'), 3);
    EXPECT_EQ(font.Kerning(B, u'A'), -3);
    EXPECT_EQ(font.Kerning(C, u'A'), 0);
}

struct MeasureCase {
    const char16_t* text;
    int32_t width, height;
};

TEST(BitmapFont, MeasureTextAddsAdvancesKerningAndTwo)
{
    // MeasureText adds each glyph's width less spacing plus its kerning, adds 10 for a box, and
    // adds 2 at the end; the height is lineHeight per line. "A" is 5 - 1 + 2 = 6. "ADB" is 4 + 10
    // + (4 - 2 - 1) + 2 = 17. "C\nA" takes the wider line, 5 against an unkerned 4, plus 2 = 7.
    const MeasureCase cases[] = {
        {u"", 2, 8},
        {u"A", 6, 8},
        {u"AA", 9, 8},        // 4 + (5 - 1 - 1)
        {u"AB", 7, 8},        // 4 + (4 - 2 - 1)
        {u"Ab", 12, 8},       // 4 + (5 + 2 - 1)
        {u"D", 12, 8},        // missing: 10
        {u"ADB", 17, 8},      // B is kerned against A across the missing D
        {u"A\nB", 6, 16},     // B kerned against A across the line break: 1 + 2
        {u"C\nA", 7, 16},
        {u"AB\nCCC", 17, 16}, // 5 + 5 + 5
        {u"A\r\rA", 9, 8},
        {u"\n", 2, 16},
    };
    BitmapFont font;
    MakeFont(font);
    for (const MeasureCase& c : cases) {
        // The outputs are preset to -1, so a call that leaves them unwritten fails the checks.
        int32_t w = -1, h = -1;
        font.MeasureText(WideString(c.text), w, h);
        EXPECT_EQ(w, c.width) << WideString(c.text).ToUtf8();
        EXPECT_EQ(h, c.height) << WideString(c.text).ToUtf8();
    }
}

TEST(BitmapFont, MeasureCountedTextEndsLinesAtCarriageReturns)
{
    BitmapFont font;
    MakeFont(font);
    // MeasureCountedText adds no final 2 and breaks lines at '\r' only. "A\nA" is 4 + 10 + 3 = 17,
    // with the second A kerned by -1 against the first across the box.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"AA", 7},
        {u"A\rAA", 6}, // the second line's first A is kerned against the first line's A
        {u"A\nA", 17}, // '\n' is an ordinary, missing character
        {u"", 0},
    };
    for (auto [text, width] : cases)
        EXPECT_EQ(font.MeasureCountedText(text, WideLength(text)), width) << WideString(text).ToUtf8();
    // The count limits the characters read, so only the A of "ABC" is measured. A null text gives
    // 0.
    EXPECT_EQ(font.MeasureCountedText(u"ABC", 1), 4);
    EXPECT_EQ(font.MeasureCountedText(nullptr, 3), 0);
}

struct DrawCase {
    const char16_t* text;
    int x, y;
    std::vector<Placement> placements;
};

TEST(BitmapFont, DrawTextPlacesGlyphsAndBoxes)
{
    // Each glyph lands at the previous x plus the previous width less spacing, plus the kerning of
    // its character against the previous glyph: B after A at 3 lands at 3 + 4 - 2 = 5. DrawText
    // kerns across the box in "ADB" (7 + 10 - 2 = 15). It also kerns across line breaks, which
    // reset x to the start, so "B\n\nA" puts A at 3 - 3 = 0, y 18.
    const DrawCase cases[] = {
        {u"AB", 3, 2, {{A, 3, 2}, {B, 5, 2}}},
        {u"AA", 3, 2, {{A, 3, 2}, {A, 6, 2}}},
        {u"ADB", 3, 2, {{A, 3, 2}, {kBox, 7, 2}, {B, 15, 2}}},
        {u"A\nB", 3, 2, {{A, 3, 2}, {B, 1, 10}}},
        {u"ab", 3, 2, {{a, 3, 2}, {b, 6, 2}}},
        {u"CZ", 3, 2, {{C, 3, 2}, {kBox, 8, 2}}},
        {u"\rA\r", 3, 2, {{A, 3, 2}}},
        {u"B\n\nA", 3, 2, {{B, 3, 2}, {A, 0, 18}}},
        {u"AB", -3, -4, {{A, -3, -4}, {B, -1, -4}}},
        {u"CCCCCCCC", 1, 27, {{C, 1, 27}, {C, 6, 27}, {C, 11, 27}, {C, 16, 27}, {C, 21, 27}, {C, 26, 27},
                              {C, 31, 27}, {C, 36, 27}}},
    };
    BitmapFont font;
    MakeFont(font);
    for (const DrawCase& c : cases) {
        std::unique_ptr<Surface> dst = Destination();
        font.DrawText(c.x, c.y, WideString(c.text), dst.get());
        EXPECT_EQ(Diff(*dst, *Expected(c.placements)), "") << WideString(c.text).ToUtf8();
        // A null clip must draw exactly what DrawText draws.
        std::unique_ptr<Surface> viaNull = Destination();
        font.DrawTextClipped(c.x, c.y, WideString(c.text), nullptr, viaNull.get());
        EXPECT_EQ(Diff(*dst, *viaNull), "") << "no clip: " << WideString(c.text).ToUtf8();
    }
}

struct ClipCase {
    const char* name;
    const char16_t* text;
    int x, y;
    Rect clip;
    std::vector<Placement> placements;
};

TEST(BitmapFont, DrawTextClippedDiffersAsDescribed)
{
    // Unlike DrawText, a missing character ends kerning here, so B after the box lands at 17, not
    // 15. The other rows each show one cutting or skipping rule named in the row.
    const ClipCase cases[] = {
        {"no kerning after a missing character", u"ADB", 3, 2, {0, 0, 40, 30}, {{A, 3, 2}, {kBox, 7, 2}, {B, 17, 2}}},
        {"characters right of the clip are skipped until the line break", u"ABA\nA", 3, 2, {0, 0, 8, 30},
         {{A, 3, 2}, {B, 5, 2}, {A, 0, 10}}},
        {"a line whose top lies below the clip stops the drawing", u"A\nB\nC", 3, 2, {0, 0, 40, 10},
         {{A, 3, 2}}},
        {"the last line in the clip is cut", u"A\nB\nC", 3, 2, {0, 0, 40, 12}, {{A, 3, 2}, {B, 1, 10}}},
        {"a clip wholly below the first line draws nothing", u"AB", 3, 2, {0, 20, 40, 10}, {}},
        {"a glyph half inside the left edge keeps its right part", u"C", 2, 2, {5, 0, 30, 30}, {{C, 2, 2}}},
        {"a glyph cut at the top", u"A", 3, 2, {0, 4, 40, 20}, {{A, 3, 2}}},
        {"the box is cut to the clip", u"D", 2, 2, {0, 0, 5, 30}, {{kBox, 2, 2}}},
        {"a box of a line above the clip is not drawn", u"D\nA", 2, 2, {0, 10, 40, 20}, {{kBox, 2, 2}, {A, 2, 10}}},
        {"a box right of the clip's edge keeps its left part", u"AD", 3, 2, {0, 0, 9, 30}, {{A, 3, 2}, {kBox, 7, 2}}},
        {"a glyph ending at the clip's left edge", u"AC", 3, 2, {8, 0, 30, 30}, {{A, 3, 2}, {C, 8, 2}}},
        {"a clip reaching off the destination", u"AB", -2, -3, {-5, -5, 100, 100}, {{A, -2, -3}, {B, 0, -3}}},
        {"an empty clip", u"AB", 3, 2, {0, 0, 0, 0}, {}},
    };
    BitmapFont font;
    MakeFont(font);
    for (const ClipCase& c : cases) {
        std::unique_ptr<Surface> dst = Destination();
        font.DrawTextClipped(c.x, c.y, WideString(c.text), &c.clip, dst.get());
        EXPECT_EQ(Diff(*dst, *Expected(c.placements, c.clip)), "") << c.name;
    }
}

// Tab stops lie every 48 pixels from the start x. A tab moves the cursor to the first stop right
// of it, so a key of any width shorter than a stop puts what follows its tab in one column; the
// character after a tab is not kerned.
TEST(BitmapFont, TabsMoveTheCursorToTheNextStop)
{
    // The cursor moves to the first stop strictly right of it. In "A\tA", it goes from 4 to 48,
    // and the unkerned A then gives 48 + 4 + 2 = 54.
    constexpr int kStop = 48;
    BitmapFont font;
    MakeFont(font);
    const MeasureCase measured[] = {
        {u"\t", kStop + 2, 8},
        {u"\tA", kStop + 4 + 2, 8},
        {u"A\tA", kStop + 4 + 2, 8},               // not 53: the second A is not kerned
        {u"AB\tA", kStop + 4 + 2, 8},              // a wider key, the same column
        {u"BCCCCCCCCC\tA", 2 * kStop + 4 + 2, 8}, // 3 + 9 * 5 = 48: a key reaching a stop goes on to the next
        {u"A\t\t", 2 * kStop + 2, 8},
        {u"A\tB\nCC\tA", kStop + 4 + 2, 16},     // every line's stops from the start
    };
    for (const MeasureCase& c : measured) {
        int32_t w = -1, h = -1;
        font.MeasureText(WideString(c.text), w, h);
        EXPECT_EQ(w, c.width) << WideString(c.text).ToUtf8();
        EXPECT_EQ(h, c.height) << WideString(c.text).ToUtf8();
    }
    // HasGlyphs accepts tab, line feed and carriage return alongside A and B.
    EXPECT_TRUE(font.HasGlyphs(WideString(u"A\tB\n\r")));

    // The destination is narrower than a stop, so the drawings start left of it.
    const DrawCase drawn[] = {
        {u"A\tB", -30, 2, {{A, -30, 2}, {B, -30 + kStop, 2}}},
        {u"AB\tA", -30, 2, {{A, -30, 2}, {B, -28, 2}, {A, -30 + kStop, 2}}}, // not kerned against B
        {u"BCCCCCCCCC\tA", -70, 2, {{A, -70 + 2 * kStop, 2}}},               // the key lies off the edge
        {u"\tC", -45, 2, {{C, -45 + kStop, 2}}},
        {u"A\tB\nC\tA", -30, 2, {{B, -30 + kStop, 2}, {A, -30 + kStop, 10}}},
        {u"A\t\nb", 3, 2, {{A, 3, 2}, {b, 3, 10}}}, // b is not kerned against the A before the tab
    };
    for (const DrawCase& c : drawn) {
        std::unique_ptr<Surface> dst = Destination();
        font.DrawText(c.x, c.y, WideString(c.text), dst.get());
        EXPECT_EQ(Diff(*dst, *Expected(c.placements)), "") << WideString(c.text).ToUtf8();
        // Each case is also drawn with a clip covering the whole destination, which must give the
        // same pixels.
        const Rect whole(0, 0, 40, 30);
        std::unique_ptr<Surface> clipped = Destination();
        font.DrawTextClipped(c.x, c.y, WideString(c.text), &whole, clipped.get());
        EXPECT_EQ(Diff(*clipped, *Expected(c.placements)), "") << "clipped: " << WideString(c.text).ToUtf8();
    }
    // Clipped, what follows a tab is cut at the clip's edge like any glyph.
    std::unique_ptr<Surface> dst = Destination();
    const Rect clip(0, 0, 22, 30);
    // The first C spans 18..23 and is cut at the clip's right edge, 22. The second C, starting at
    // 23, would lie wholly outside the clip.
    font.DrawTextClipped(-30, 2, WideString(u"A\tCC"), &clip, dst.get());
    EXPECT_EQ(Diff(*dst, *Expected({{C, -30 + kStop, 2}}, clip)), "");

    // Negative advances take the cursor left of the start: the stops go on there, each the first
    // one right of the cursor. B advances -2 when the spacing is 6.
    FontMetrics m = TestMetrics();
    // With spacing 6, B advances 4 - 6 = -2 and C advances 6 - 6 = 0. The cursor thus moves left
    // of the start, and the CC after the tab adds nothing; each width is the 0 reached plus the
    // final 2.
    m.spacing = 6;
    BitmapFont tight;
    MakeFont(tight, m);
    const std::pair<std::u16string, int32_t> left[] = {
        {u"BB\tCC", 2},                             // -4: the stop at 0, where C advances 0
        {std::u16string(24, u'B') + u"\tCC", 2},     // -48, on a stop: the next one, 0
        {std::u16string(25, u'B') + u"\t\tCC", 2},  // -50: -48, then 0
    };
    for (const auto& [text, width] : left) {
        int32_t w = -1, h = -1;
        tight.MeasureText(WideString(text), w, h);
        EXPECT_EQ(w, width) << text.size();
    }
}

TEST(BitmapFont, IncompleteFontDrawsAndMeasuresNothing)
{
    // Three fonts, each missing one part: the strip, the ranges or the spans.
    BitmapFont noStrip;
    noStrip.SetMetrics(TestMetrics());
    BitmapFont noRanges;
    FontMetrics m = TestMetrics();
    m.ranges.clear();
    MakeFont(noRanges, m);
    BitmapFont noSpans;
    m = TestMetrics();
    m.spans.clear();
    MakeFont(noSpans, m);
    for (BitmapFont* font : {&noStrip, &noRanges, &noSpans}) {
        std::unique_ptr<Surface> dst = Destination();
        font->DrawText(3, 2, u"ABD", dst.get());
        Rect clip(0, 0, 40, 30);
        font->DrawTextClipped(3, 2, u"ABD", &clip, dst.get());
        EXPECT_EQ(Diff(*dst, *Expected({})), "");
        // When the font is incomplete, MeasureText leaves both outputs as they were, -7.
        int32_t w = -7, h = -7;
        font->MeasureText(u"ABD", w, h);
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
        EXPECT_EQ(font->MeasureCountedText(u"ABD", 3), 0);
    }
    BitmapFont font;
    MakeFont(font);
    font.DrawText(0, 0, u"A", nullptr); // no destination: nothing happens
}

// Bad tables from outside: each draws boxes or loses kerning, never reads out of bounds.
TEST(BitmapFont, BadTablesGiveMissingCharactersOrNoKerning)
{
    struct BadCase {
        const char* name;
        void (*spoil)(FontMetrics&);
        const char16_t* text;
        int32_t width;                      // MeasureText
        std::vector<Placement> placements; // DrawText at (3, 2)
    };
    // Each spoiled glyph becomes a 10-pixel box: "Ax" measures 4 + 10 + 2 = 16, with the box at 3
    // + 4 = 7. Spoiled kerning is dropped rather than read: with A's run past the 8 pairs, "AB"
    // puts B at 3 + 4 = 7, unkerned, and measures 4 + 3 + 2 = 9.
    const BadCase cases[] = {
        {"range base past the spans", [](FontMetrics& m) { m.ranges.push_back({9, 1, u'x'}); }, u"Ax", 16,
         {{A, 3, 2}, {kBox, 7, 2}}},
        {"span past the strip", [](FontMetrics& m) { m.spans[b].right = 25; }, u"Ab", 16, {{A, 3, 2}, {kBox, 7, 2}}},
        {"span reversed", [](FontMetrics& m) { m.spans[a] = {10, 5}; }, u"aA", 16, {{kBox, 3, 2}, {A, 13, 2}}},
        {"kerning run past the pairs", [](FontMetrics& m) { m.kerningIndex[A] = {5, 6}; }, u"AB", 9,
         {{A, 3, 2}, {B, 7, 2}}},
        {"kerning index shorter than the glyphs", [](FontMetrics& m) { m.kerningIndex.resize(1); }, u"bA", 10,
         {{b, 3, 2}, {A, 7, 2}}},
        {"pair table emptied", [](FontMetrics& m) { m.pairs.clear(); }, u"AA", 10, {{A, 3, 2}, {A, 7, 2}}},
    };
    for (const BadCase& c : cases) {
        FontMetrics m = TestMetrics();
        c.spoil(m);
        BitmapFont font;
        MakeFont(font, m);
        int32_t w = 0, h = 0;
        font.MeasureText(WideString(c.text), w, h);
        EXPECT_EQ(w, c.width) << c.name;
        std::unique_ptr<Surface> dst = Destination();
        font.DrawText(3, 2, WideString(c.text), dst.get());
        EXPECT_EQ(Diff(*dst, *Expected(c.placements)), "") << c.name;
    }
}

TEST(BitmapFont, GlyphTopOutsideTheStripMakesEveryCharacterMissing)
{
    // A glyphTop above the strip (-1) or below its 7 rows (8, 32767) turns every character into a
    // box. "AB" then measures 10 + 10 + 2 = 22, and only red or background pixels are drawn.
    for (int16_t top : {int16_t(-1), int16_t(8), int16_t(32767)}) {
        FontMetrics m = TestMetrics();
        m.glyphTop = top;
        BitmapFont font;
        MakeFont(font, m);
        int32_t w = 0, h = 0;
        font.MeasureText(u"AB", w, h);
        EXPECT_EQ(w, 22) << top;
        std::unique_ptr<Surface> dst = Destination();
        font.DrawText(3, 2, u"AB", dst.get());
        Rect clip(0, 0, 40, 30);
        font.DrawTextClipped(3, 2, u"AB", &clip, dst.get());
        for (int i = 0; i < 40 * 30; i++)
            ASSERT_TRUE(dst->Pixels()[i] == kBackground || dst->Pixels()[i] == kRed) << top;
    }
}

// The ".fnt" bytes of a tiny font, written out by hand.
const std::vector<uint8_t> kTinyFnt = {
    0x01, 0x00,                         // one range
    0x00, 0x00, 0x02, 0x00, 0x41, 0x00, // base 0, two characters from 'A'
    0x02, 0x00,                         // two glyphs
    0x00, 0x00, 0x05, 0x00,             // 0 .. 5
    0x05, 0x00, 0x09, 0x00,             // 5 .. 9
    0x02, 0x00,                         // two kerning entries
    0x00, 0x00, 0x01, 0x00,             // glyph 0: pair 0, one pair
    0x01, 0x00, 0x00, 0x00,             // glyph 1: none
    0x01, 0x00, 0x00, 0x00,             // one pair
    0x42, 0x00, 0xFE, 0xFF,             // 'B', -2
    0x01, 0x00,                         // spacing 1
    0x01, 0x00,                         // glyph top 1
    0xF8, 0xFF,                         // line height -8
};

TEST(FontMetrics, ParsesEverySection)
{
    // Fields are 16-bit little-endian words, with adjustments and the line height read as signed.
    // Encoding the parsed result must give back the same bytes.
    FontMetrics m = ParseFontMetrics(kTinyFnt.data(), uint32_t(kTinyFnt.size()));
    ASSERT_EQ(m.ranges.size(), 1u);
    EXPECT_EQ(m.ranges[0].count, 2);
    EXPECT_EQ(m.ranges[0].first, u'A');
    ASSERT_EQ(m.spans.size(), 2u);
    EXPECT_EQ(m.spans[1].left, 5);
    EXPECT_EQ(m.spans[1].right, 9);
    ASSERT_EQ(m.kerningIndex.size(), 2u);
    EXPECT_EQ(m.kerningIndex[0].pairCount, 1);
    ASSERT_EQ(m.pairs.size(), 1u);
    EXPECT_EQ(m.pairs[0].next, u'B');
    EXPECT_EQ(m.pairs[0].adjustment, -2);
    EXPECT_EQ(m.spacing, 1);
    EXPECT_EQ(m.glyphTop, 1);
    EXPECT_EQ(m.lineHeight, -8);
    EXPECT_EQ(EncodeFontMetrics(m), kTinyFnt);
}

TEST(FontMetrics, ShortFilesLeaveTheRestZero)
{
    FontMetrics whole = ParseFontMetrics(kTinyFnt.data(), uint32_t(kTinyFnt.size()));
    // Every prefix of the file is parsed, down to zero bytes. A prefix may drop fields or whole
    // records, but it never yields a value the full file lacks, nor a table larger than the full
    // file's.
    for (uint32_t n = 0; n < kTinyFnt.size(); n++) {
        FontMetrics m = ParseFontMetrics(kTinyFnt.data(), n);
        // Every value is the whole file's value or zero, and no table grows.
        auto same = [n](auto got, auto want) { EXPECT_TRUE(got == want || got == 0) << n; };
        ASSERT_LE(m.ranges.size(), whole.ranges.size()) << n;
        ASSERT_LE(m.spans.size(), whole.spans.size()) << n;
        ASSERT_LE(m.kerningIndex.size(), whole.kerningIndex.size()) << n;
        ASSERT_LE(m.pairs.size(), whole.pairs.size()) << n;
        for (size_t i = 0; i < m.ranges.size(); i++) {
            same(m.ranges[i].base, whole.ranges[i].base);
            same(m.ranges[i].count, whole.ranges[i].count);
            same(m.ranges[i].first, whole.ranges[i].first);
        }
        for (size_t i = 0; i < m.spans.size(); i++) {
            same(m.spans[i].left, whole.spans[i].left);
            same(m.spans[i].right, whole.spans[i].right);
        }
        for (size_t i = 0; i < m.kerningIndex.size(); i++) {
            same(m.kerningIndex[i].firstPair, whole.kerningIndex[i].firstPair);
            same(m.kerningIndex[i].pairCount, whole.kerningIndex[i].pairCount);
        }
        for (size_t i = 0; i < m.pairs.size(); i++) {
            same(m.pairs[i].next, whole.pairs[i].next);
            same(m.pairs[i].adjustment, whole.pairs[i].adjustment);
        }
        same(m.spacing, whole.spacing);
        same(m.glyphTop, whole.glyphTop);
        same(m.lineHeight, whole.lineHeight);
    }
    // Cut inside the first range: its last field stays 0.
    FontMetrics cut = ParseFontMetrics(kTinyFnt.data(), 6);
    ASSERT_EQ(cut.ranges.size(), 1u);
    EXPECT_EQ(cut.ranges[0].count, 2);
    EXPECT_EQ(cut.ranges[0].first, 0);
    EXPECT_TRUE(cut.spans.empty());
}

TEST(FontMetrics, CountsAreBoundedByTheBytesLeft)
{
    // A range count of 0xFFFF with 5 bytes left yields one record: base 1, count 2, and first 0,
    // since the single last byte is not read as a field.
    std::vector<uint8_t> ranges = {0xFF, 0xFF, 1, 0, 2, 0, 3};
    FontMetrics m = ParseFontMetrics(ranges.data(), uint32_t(ranges.size()));
    ASSERT_EQ(m.ranges.size(), 1u); // 5 bytes left begin one record
    EXPECT_EQ(m.ranges[0].base, 1);
    EXPECT_EQ(m.ranges[0].count, 2);
    EXPECT_EQ(m.ranges[0].first, 0);

    // A pair count of 0xFFFF does not make 0xFFFF pairs; parsing stops where the bytes run out.
    std::vector<uint8_t> pairs = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0};
    m = ParseFontMetrics(pairs.data(), uint32_t(pairs.size()));
    ASSERT_EQ(m.pairs.size(), 2u);
    EXPECT_EQ(m.pairs[1].next, 3);
    EXPECT_EQ(m.pairs[1].adjustment, 4);
    EXPECT_EQ(m.spacing, 0);
    // A null buffer parses to empty tables, whatever length it is given.
    EXPECT_TRUE(ParseFontMetrics(nullptr, 10).ranges.empty());
}

class FontFromFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder holds a complete font, a .fnt without a .pzi, a .fnt one byte over
        // FONT_METRICS_MAX_BYTES with a valid strip, and a .pzi without a .fnt. Load is given the
        // name without extension and with backslashes.
        folder.Write("images/font.fnt", EncodeFontMetrics(TestMetrics()));
        folder.Write("images/font.pzi", EncodeImage(*TestStrip()));
        folder.Write("images/nostrip.fnt", EncodeFontMetrics(TestMetrics()));
        folder.Write("images/huge.fnt", std::string(FONT_METRICS_MAX_BYTES + 1, '\0'));
        folder.Write("images/huge.pzi", EncodeImage(*TestStrip()));
        folder.Write("images/nometrics.pzi", EncodeImage(*TestStrip()));
        fs = MountProgramFolder(folder.disk.string());
        ASSERT_TRUE(fs);
    }
    TempFolder folder;
    std::unique_ptr<VirtualFileSystem> fs;
};

TEST_F(FontFromFolder, LoadsMetricsAndStrip)
{
    BitmapFont font;
    ASSERT_TRUE(font.Load(fs->GetRoot(), u"images\\font"));
    ASSERT_TRUE(font.GlyphImage());
    // GlyphHeight is the strip's 7 rows less glyphTop 1.
    EXPECT_EQ(font.GlyphHeight(), kH);
    EXPECT_EQ(EncodeFontMetrics(font.Metrics()), EncodeFontMetrics(TestMetrics()));
    std::unique_ptr<Surface> dst = Destination();
    font.DrawText(3, 2, u"ADB", dst.get());
    EXPECT_EQ(Diff(*dst, *Expected({{A, 3, 2}, {kBox, 7, 2}, {B, 15, 2}})), "");
}

TEST_F(FontFromFolder, MissingFilesAndOversizedMetrics)
{
    BitmapFont noStrip;
    // Metrics alone make Load succeed, but without a strip MeasureText leaves its outputs
    // untouched.
    EXPECT_TRUE(noStrip.Load(fs->GetRoot(), u"images\\nostrip"));
    EXPECT_EQ(noStrip.Metrics().spans.size(), 5u);
    EXPECT_FALSE(noStrip.GlyphImage());
    int32_t w = -1, h = -1;
    noStrip.MeasureText(u"AB", w, h);
    EXPECT_EQ(w, -1);

    // Each failed Load leaves the font with empty tables, even though MakeFont had filled them;
    // "images\\none" has no files at all.
    for (const char16_t* name : {u"images\\nometrics", u"images\\huge", u"images\\none"}) {
        BitmapFont font;
        MakeFont(font);
        EXPECT_FALSE(font.Load(fs->GetRoot(), name));
        EXPECT_TRUE(font.Metrics().ranges.empty());
        EXPECT_TRUE(font.Metrics().spans.empty());
    }
    BitmapFont font;
    // A null folder root makes Load fail.
    EXPECT_FALSE(font.Load(nullptr, u"images\\font"));
}

} // namespace
