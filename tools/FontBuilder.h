#pragma once
// Builds bitmap fonts from scalable fonts with FreeType: each character is rendered hinted and
// anti-aliased at a pixel size, in one colour with its coverage as alpha, into a strip with one
// cell per glyph. A glyph's origin lies one column into its cell and the spacing is 2, so a cell
// is its advance + 2 wide (wider where the ink needs it) and its ink stays within the cell; the
// strip is as high as the tallest ink above the baseline plus the deepest below it. Kerning pairs
// are the font's own, rounded to whole pixels. Characters the font lacks are left out of the
// ranges, so they draw as missing.
#include "graphics/Color.h"
#include "graphics/FontMetrics.h"
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CharacterRange {
    char16_t first = 0;
    char16_t last = 0; // included
};

struct FontBuildOptions {
    std::string fontPath; // a TrueType file on disk
    int32_t pixelSize = 12;
    Color color = Color(255, 255, 255);
    // Printable ASCII and the Latin-1 supplement.
    std::vector<CharacterRange> characters = {{0x20, 0x7E}, {0xA0, 0xFF}};
};

struct BuiltFont {
    FontMetrics metrics;
    std::unique_ptr<Surface> strip;
};

constexpr int32_t FONT_BUILD_SPACING = 2;
constexpr int32_t FONT_BUILD_MAX_PIXEL_SIZE = 256;

// Rasterises the font; false with a message when the font cannot be read, the size is outside
// 1 .. FONT_BUILD_MAX_PIXEL_SIZE, no character is present or the strip would be too wide.
bool BuildFont(const FontBuildOptions& options, BuiltFont& font, std::string& error);
