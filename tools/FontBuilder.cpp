/*
 * Renders the requested characters of a font with FreeType and packs them into a FontMetrics table
 * and a one-row glyph strip. Glyphs are kept in ascending character order. A glyph's position in
 * that list is the index that the ranges, the strip spans and the per-glyph kerning runs all use,
 * so all three are built from the same list. The strip's colour pixels are filled with one colour,
 * and each glyph's coverage goes into the strip's Plane() bytes, placed so the baseline lies
 * ascent rows down.
 */
#include "tools/FontBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

namespace {

// One rendered glyph: its coverage bitmap and where it sits against the pen.
struct RenderedGlyph {
    char16_t character = 0;
    uint32_t index = 0; // in the scalable font
    int32_t left = 0;   // ink left of the pen (bearing)
    int32_t top = 0;    // ink rows above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage; // width x rows
};

// FreeType lengths here are 26.6 fixed point; adding 32 and shifting by 6 rounds to the nearest
// pixel, e.g. 96 (1.5 px) gives 2 and 80 (1.25 px) gives 1.
int32_t RoundPixels(FT_Pos v) { return int32_t((v + 32) >> 6); }

// Owns the FreeType library and face.
class FaceHandle {
public:
    // Frees the face before the library it belongs to; either may be null when setup stopped
    // partway.
    ~FaceHandle()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The characters asked for, ascending and without repeats.
std::vector<char16_t> WantedCharacters(const std::vector<CharacterRange>& ranges)
{
    std::vector<char16_t> out;
    // A range whose first is above its last adds nothing; characters from overlapping ranges are
    // made unique by the sort and unique below.
    for (const CharacterRange& r : ranges)
        for (uint32_t c = r.first; c <= r.last; c++)
            out.push_back(char16_t(c));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Render(FT_Face face, char16_t c, RenderedGlyph& glyph)
{
    glyph.character = c;
    glyph.index = FT_Get_Char_Index(face, c);
    // Index 0 means the font has no glyph for c, so the character is left out rather than drawn as
    // the missing-glyph shape.
    if (glyph.index == 0 || FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int32_t(bitmap.width);
    glyph.rows = int32_t(bitmap.rows);
    glyph.advance = RoundPixels(slot->advance.x);
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    for (int32_t y = 0; y < glyph.rows; y++) {
        const uint8_t* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        for (int32_t x = 0; x < glyph.width; x++) {
            // Mono bitmaps pack eight pixels per byte, most significant bit first; a set bit
            // becomes full coverage 255.
            uint8_t v = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                               : row[x];
            glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)] = v;
        }
    }
    // Only grey and mono bitmaps are accepted. An empty bitmap, such as a space, is kept whatever
    // its mode because it has no pixels to read.
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO || glyph.rows == 0;
}

// Contiguous runs of present characters become ranges; glyph indices follow the characters.
void MakeRanges(const std::vector<RenderedGlyph>& glyphs, FontMetrics& m)
{
    for (size_t i = 0; i < glyphs.size(); i++) {
        // A new range starts wherever a character is not one past the last range's end, e.g. A, B,
        // C, a give a range of three from 'A' at glyph 0 and a range of one from 'a' at glyph 3.
        if (!m.ranges.empty() && m.ranges.back().first + m.ranges.back().count == glyphs[i].character)
            m.ranges.back().count++;
        else
            m.ranges.push_back({uint16_t(i), 1, glyphs[i].character});
    }
}

bool MakeKerning(FT_Face face, const std::vector<RenderedGlyph>& glyphs, FontMetrics& m, std::string& error)
{
    for (const RenderedGlyph& previous : glyphs) {
        // Checked before each run because firstPair is 16 bits, so pairs past index 0xFFFF could
        // not be addressed.
        if (m.pairs.size() > 0xFFFF) {
            error = "too many kerning pairs";
            return false;
        }
        // Every glyph gets a run, empty when the font has no kerning, so kerningIndex lines up
        // with the glyph list.
        KerningIndex run{uint16_t(m.pairs.size()), 0};
        if (FT_HAS_KERNING(face)) {
            for (const RenderedGlyph& next : glyphs) {
                FT_Vector delta{0, 0};
                // Pairs FreeType cannot answer are skipped, and zero adjustments are not stored.
                if (FT_Get_Kerning(face, previous.index, next.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                int32_t adjustment = RoundPixels(delta.x);
                if (adjustment != 0)
                    m.pairs.push_back({next.character, int16_t(std::clamp(adjustment, -32768, 32767))});
            }
        }
        run.pairCount = uint16_t(m.pairs.size() - run.firstPair);
        m.kerningIndex.push_back(run);
    }
    return true;
}

} // namespace

bool BuildFont(const FontBuildOptions& options, BuiltFont& font, std::string& error)
{
    font = BuiltFont();
    if (options.pixelSize < 1 || options.pixelSize > FONT_BUILD_MAX_PIXEL_SIZE) {
        error = "pixel size out of range";
        return false;
    }
    FaceHandle handle;
    // A failure in any of the three FreeType setup calls is reported as an unreadable font; handle
    // frees whatever was created.
    if (FT_Init_FreeType(&handle.library) != 0
        || FT_New_Face(handle.library, options.fontPath.c_str(), 0, &handle.face) != 0
        || FT_Set_Pixel_Sizes(handle.face, 0, FT_UInt(options.pixelSize)) != 0) {
        error = "cannot read the font " + options.fontPath;
        return false;
    }
    FT_Face face = handle.face;

    std::vector<RenderedGlyph> glyphs;
    for (char16_t c : WantedCharacters(options.characters)) {
        RenderedGlyph glyph;
        // Characters the font cannot render are dropped; only having none of them is an error.
        if (Render(face, c, glyph))
            glyphs.push_back(std::move(glyph));
    }
    if (glyphs.empty() || glyphs.size() > 0xFFFE) {
        error = glyphs.empty() ? "the font has none of the characters" : "too many characters";
        return false;
    }

    // The baseline lies `ascent` rows into the strip.
    int32_t ascent = RoundPixels(face->size->metrics.ascender);
    int32_t descent = RoundPixels(-face->size->metrics.descender);
    for (const RenderedGlyph& g : glyphs) {
        if (g.rows == 0)
            continue;
        ascent = std::max(ascent, g.top);
        // The font's own ascender and descender are widened for any glyph that reaches further,
        // e.g. ascender 12 px and a glyph with top 14 give ascent 14, so no inked row is cut off.
        // Empty glyphs have no rows to fit.
        descent = std::max(descent, g.rows - g.top);
    }
    // At least one row, even when ascent and descent are both 0.
    int32_t height = std::max(ascent + descent, 1);

    FontMetrics& m = font.metrics;
    MakeRanges(glyphs, m);
    int64_t stripWidth = 0;
    for (const RenderedGlyph& g : glyphs) {
        // A cell is the larger of advance plus spacing and the ink drawn one column in, e.g.
        // advance 7, left 1 and width 8 need at least 1 + 1 + 8 = 10 columns.
        int64_t cell = std::max<int64_t>({g.advance + FONT_BUILD_SPACING, int64_t(1) + g.left + g.width, 0});
        // Span ends are 16 bits, so the strip stops at 65535 columns.
        if (stripWidth + cell > 0xFFFF) {
            error = "the glyph strip would be wider than 65535 pixels";
            return false;
        }
        m.spans.push_back({uint16_t(stripWidth), uint16_t(stripWidth + cell)});
        stripWidth += cell;
    }
    if (!MakeKerning(face, glyphs, m, error))
        return false;
    m.spacing = FONT_BUILD_SPACING;
    m.glyphTop = 0;
    // The line height is the glyph height or the font's own line spacing, whichever is larger.
    m.lineHeight = int16_t(std::max(height, RoundPixels(face->size->metrics.height)));

    font.strip = std::make_unique<Surface>();
    if (font.strip->Create(int32_t(stripWidth), height, true) != RASTER_OK) {
        error = "out of memory";
        return false;
    }
    uint16_t pixel = options.color.ToRGB565();
    // Every colour pixel gets the one font colour; a glyph's shape lies only in the Plane() values
    // written below.
    std::fill(font.strip->Pixels(), font.strip->Pixels() + size_t(stripWidth) * size_t(height), pixel);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const RenderedGlyph& g = glyphs[i];
        const GlyphSpan& span = m.spans[i];
        for (int32_t y = 0; y < g.rows; y++) {
            // row puts each glyph's baseline at ascent; column starts one past the cell's left
            // edge, matching the 1 + left + width in the cell width.
            int32_t row = ascent - g.top + y;
            for (int32_t x = 0; x < g.width; x++) {
                int32_t column = 1 + g.left + x;
                // Ink with a negative bearing or beyond the cell is clipped rather than drawn into
                // a neighbour's cell.
                if (row < 0 || row >= height || column < 0 || column >= span.right - span.left)
                    continue;
                font.strip->Plane()[size_t(row) * size_t(stripWidth) + span.left + size_t(column)] =
                    g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
            }
        }
    }
    return true;
}
