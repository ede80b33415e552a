/*
 * Tests the font builder, which turns a TrueType font at a pixel size into metrics tables and a
 * glyph strip surface, along with the mkfont and pzi2png commands. Built fonts are cached by path
 * and size, then copied into a BitmapFont by UseFont. Their tables are checked against
 * TableOracle, a plain linear reading of the same tables. The command test loads mkfont's files
 * through a mounted folder and expects the same encoded metrics and strip as an in-process build,
 * while the Python oracle decodes the strip PNG on its own.
 */
#include "foundation/VirtualFileSystem.h"
#include "graphics/BitmapFont.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/DiskFile.h"
#include "tools/FontBuilder.h"
#include "tools/FontWriter.h"
#include "tools/ImageWriter.h"
#include "tools/PngImage.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace tool_test;

// Both fonts are read from these fixed system paths, so every test here depends on DejaVu being
// installed there.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Fonts are built once for the whole program.
const BuiltFont& Built(const std::string& path, int32_t size)
{
    // The map keeps each font for the rest of the program, keyed by path and size; std::map nodes
    // do not move, so a returned reference stays valid as more fonts are added.
    static std::map<std::pair<std::string, int32_t>, BuiltFont> fonts;
    BuiltFont& font = fonts[{path, size}];
    // operator[] makes an empty entry on first use, and a null strip marks it as unbuilt; a failed
    // build leaves it null, so each later call builds and reports again.
    if (!font.strip) {
        FontBuildOptions options;
        options.fontPath = path;
        options.pixelSize = size;
        std::string error;
        EXPECT_TRUE(BuildFont(options, font, error)) << error;
    }
    return font;
}

// Gives the font a copy of the strip of its own, so the cached BuiltFont is never moved from or
// changed by a test.
void UseFont(BitmapFont& font, const BuiltFont& built)
{
    font.SetMetrics(built.metrics);
    auto strip = std::make_unique<Surface>();
    // Created with an alpha plane, so the colour pixels and the plane both hold width times height
    // entries and are copied with the same count n.
    strip->Create(built.strip->Width(), built.strip->Height(), true);
    size_t n = size_t(strip->Width()) * size_t(strip->Height());
    std::copy(built.strip->Pixels(), built.strip->Pixels() + n, strip->Pixels());
    std::copy(built.strip->Plane(), built.strip->Plane() + n, strip->Plane());
    font.SetGlyphImage(std::move(strip));
}

// The advance of a line worked out from the tables alone: a linear search for each glyph and
// for each kerning pair.
struct TableOracle {
    // Holds only a reference, so the metrics must outlive the oracle.
    const FontMetrics& m;

    // Finds the range holding c and offsets into it: in a range starting at 0x20 with base 0, 'A'
    // (0x41) gives glyph 33; gives -1 when no range holds c.
    int Glyph(char16_t c) const
    {
        for (const GlyphRange& r : m.ranges)
            if (c >= r.first && c < r.first + r.count)
                return r.base + (c - r.first);
        return -1;
    }
    // Scans the run of pairs that belongs to the previous glyph for one whose next character is c;
    // gives 0 when the run has none, including an empty run.
    int Kerning(int previous, char16_t c) const
    {
        const KerningIndex& k = m.kerningIndex[size_t(previous)];
        for (int i = k.firstPair; i < k.firstPair + k.pairCount; i++)
            if (m.pairs[size_t(i)].next == c)
                return m.pairs[size_t(i)].adjustment;
        return 0;
    }
};

TEST(FontBuilder, CoversLatin1WithSortedKerningRuns)
{
    for (const std::string& path : {kDejaVu, kDejaVuBold}) {
        SCOPED_TRACE(path);
        const BuiltFont& built = Built(path, 12);
        ASSERT_TRUE(built.strip);
        BitmapFont font;
        UseFont(font, built);
        const FontMetrics& m = font.Metrics();
        // 95 printable ASCII glyphs (0x20 to 0x7E) plus 96 from 0xA0 to 0xFF; the range 0x7F to
        // 0x9F gets no glyph, as the loop below checks.
        EXPECT_EQ(m.spans.size(), 95u + 96u);
        EXPECT_EQ(m.kerningIndex.size(), m.spans.size());
        for (char16_t c = 0x20; c <= 0xFF; c++) {
            bool wanted = c <= 0x7E || c >= 0xA0;
            EXPECT_EQ(font.GlyphIndex(c) != BitmapFont::NO_GLYPH, wanted) << int(c);
        }
        EXPECT_EQ(font.GlyphIndex(0x100), BitmapFont::NO_GLYPH);
        EXPECT_GT(m.pairs.size(), 20u);
        for (const KerningIndex& k : m.kerningIndex) {
            // Each glyph's run must lie inside pairs and be strictly ascending by next character,
            // so a run never holds a character twice.
            ASSERT_LE(size_t(k.firstPair) + k.pairCount, m.pairs.size());
            for (int i = 1; i < k.pairCount; i++)
                EXPECT_LT(m.pairs[k.firstPair + i - 1].next, m.pairs[k.firstPair + i].next);
        }
        // Cells sit back to back from x = 0, so the last span's right edge is the strip width.
        for (size_t g = 0; g < m.spans.size(); g++) {
            EXPECT_LE(m.spans[g].left, m.spans[g].right);
            EXPECT_EQ(g ? m.spans[g - 1].right : 0, m.spans[g].left); // cells back to back
        }
        EXPECT_EQ(m.spans.back().right, built.strip->Width());
        EXPECT_EQ(m.glyphTop, 0);
        EXPECT_GE(m.lineHeight, font.GlyphHeight());
        EXPECT_GE(font.GlyphHeight(), 12);
        EXPECT_LT(font.Kerning(font.GlyphIndex(u'T'), u'o'), 0) << "o after T is kerned closer";
    }
}

TEST(FontBuilder, MeasureTextMatchesTheTablesAndHoldsTheInk)
{
    const std::u16string line = u"Tom, Yale & LT F. Wolf jumps: na\u00efve caf\u00e9 \u00c0\u00c9\u00ce\u00d5\u00dc \u00bd \u00ff!";
    BitmapFont font;
    UseFont(font, Built(kDejaVu, 12));
    TableOracle oracle{font.Metrics()};
    // previous starts at -1 so the first character takes no kerning.
    int sum = 0, kerned = 0, previous = -1;
    for (char16_t c : line) {
        int g = oracle.Glyph(c);
        ASSERT_GE(g, 0) << int(c);
        int k = previous >= 0 ? oracle.Kerning(previous, c) : 0;
        kerned += k != 0;
        const GlyphSpan& span = font.Metrics().spans[size_t(g)];
        // Each glyph adds its cell width and its kerning with the previous glyph, less the font's
        // spacing.
        sum += (span.right - span.left) + k - font.Metrics().spacing;
        previous = g;
    }
    EXPECT_GE(kerned, 3) << "the sample line should exercise kerning";
    int32_t width = 0, height = 0;
    font.MeasureText(WideString(line), width, height);
    // The measured width is expected to be exactly two pixels more than the table sum, and the
    // height to be one line.
    EXPECT_EQ(width, sum + 2);
    EXPECT_EQ(height, font.Metrics().lineHeight);

    // Margins of 4 and 5 pixels make the surface larger than the measured box, so ink straying
    // outside the box still lands on the surface and shows up in the bounds below.
    const int x0 = 4, y0 = 5;
    Surface dst;
    ASSERT_EQ(dst.Create(width + 2 * x0, height + 2 * y0, false), 0);
    font.DrawText(x0, y0, WideString(line), &dst);
    int left = dst.Width(), right = -1, top = dst.Height(), bottom = -1;
    for (int y = 0; y < dst.Height(); y++)
        for (int x = 0; x < dst.Width(); x++)
            if (dst.Pixels()[y * dst.Width() + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing was drawn";
    EXPECT_GE(left, x0);
    EXPECT_LT(right, x0 + width);
    EXPECT_GE(top, y0);
    EXPECT_LT(bottom, y0 + height);
    // The last glyph's ink must come within 6 pixels of the measured right edge, so the measured
    // width is not padded far past the text.
    EXPECT_GE(right, x0 + width - 6) << "the ink should reach the end of the line";
}

// mkfont writes the files the builder makes; they load through the file tree, and pzi2png shows
// the strip as a PNG. Copies for a person to look at stay in the build folder.
TEST(FontBuilder, CommandsWriteLoadableFontsAndAViewableStrip)
{
    TempFolder folder;
    std::string dir = folder.disk.string();
    std::filesystem::create_directories(dir + "/images");
    // mkfont writes files named images/font12 that the mounted folder then loads by that same
    // name, without an extension.
    ASSERT_EQ(RunTool("mkfont", {kDejaVu, "12", "ffffff", dir + "/images/font12"}), 0);
    std::unique_ptr<VirtualFileSystem> fs = MountProgramFolder(folder.disk.string());
    ASSERT_TRUE(fs);
    BitmapFont font;
    ASSERT_TRUE(font.Load(fs->GetRoot(), u"images\\font12"));
    const BuiltFont& built = Built(kDejaVu, 12);
    // Comparing encoded bytes checks that what mkfont wrote matches the in-process build exactly.
    EXPECT_EQ(EncodeFontMetrics(font.Metrics()), EncodeFontMetrics(built.metrics));
    ASSERT_TRUE(font.GlyphImage());
    EXPECT_EQ(EncodeImage(*font.GlyphImage()), EncodeImage(*built.strip));
    // This is white after RGB565 quantisation: red and blue keep their top 5 bits (0xF8) and green
    // its top 6 (0xFC).
    EXPECT_EQ(built.strip->GetPixel(0, 0).Value() & 0xFFFFFF, 0xF8FCF8u) << "white glyphs";

    ASSERT_EQ(RunTool("pzi2png", {dir + "/images/font12.pzi", dir + "/strip.png"}), 0);
    // The oracle prints the decoded width and height and writes raw RGBA, which must equal the
    // strip's own RGBA.
    EXPECT_EQ(RunCommand(Oracle("decode " + Quote(dir + "/strip.png") + " " + Quote(dir + "/strip.rgba"))).output,
              std::to_string(built.strip->Width()) + " " + std::to_string(built.strip->Height()) + "\n");
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(ReadDiskFile(dir + "/strip.rgba", decoded));
    EXPECT_EQ(decoded, RgbaFromSurface(*built.strip).rgba);

    // The strips for viewing are drawn over black ("000000") and kept in test-output after the
    // temporary folder is gone.
    std::string out = std::string(BRAMBLETON_BINARY_DIR) + "/test-output";
    std::filesystem::create_directories(out);
    EXPECT_EQ(RunTool("pzi2png", {dir + "/images/font12.pzi", out + "/dejavu-sans-12-strip.png", "000000"}), 0);
    EXPECT_TRUE(WriteImageFile(dir + "/bold.pzi", *Built(kDejaVuBold, 12).strip));
    EXPECT_EQ(RunTool("pzi2png", {dir + "/bold.pzi", out + "/dejavu-sans-bold-12-strip.png", "000000"}), 0);

    // A missing font file exits with 1 and a colour that is not hex exits with 2; neither leaves
    // x.fnt behind.
    EXPECT_EQ(RunTool("mkfont", {"/nonexistent.ttf", "12", "ffffff", dir + "/x"}), 1);
    EXPECT_EQ(RunTool("mkfont", {kDejaVu, "12", "white", dir + "/x"}), 2);
    EXPECT_FALSE(folder.Exists("x.fnt"));
}

TEST(FontBuilder, ColourAndMissingCharacters)
{
    FontBuildOptions options;
    options.fontPath = kDejaVu;
    options.pixelSize = 9;
    options.color = Color(255, 0, 0);
    // The sets a–c and b–e overlap and merge into one range a..e with five glyphs; the private-use
    // characters are absent from the font and are dropped rather than given glyphs.
    options.characters = {{u'a', u'c'}, {u'b', u'e'}, {0xE000, 0xE001}}; // overlapping; private use absent
    BuiltFont built;
    std::string error;
    ASSERT_TRUE(BuildFont(options, built, error)) << error;
    ASSERT_EQ(built.metrics.ranges.size(), 1u);
    EXPECT_EQ(built.metrics.ranges[0].first, u'a');
    EXPECT_EQ(built.metrics.ranges[0].count, 5);
    // Every strip pixel holds the requested red, which packs to 0xF800 in RGB565, whatever the
    // glyph shapes are.
    for (int i = 0; i < built.strip->Width() * built.strip->Height(); i++)
        ASSERT_EQ(built.strip->Pixels()[i], 0xF800);
    // A set with none of its characters in the font is refused with a message.
    options.characters = {{0xE000, 0xE0FF}};
    EXPECT_FALSE(BuildFont(options, built, error));
    EXPECT_FALSE(error.empty());
    options.characters = {{u'a', u'c'}};
    for (int32_t size : {0, -3, FONT_BUILD_MAX_PIXEL_SIZE + 1}) {
        options.pixelSize = size;
        // The error is cleared each time so that the check sees only a message set by this call.
        error.clear();
        EXPECT_FALSE(BuildFont(options, built, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
