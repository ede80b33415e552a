#pragma once
// The metrics of a bitmap font: the contents of a ".fnt" file. The file has no header; its
// sections follow each other little-endian with nothing between them:
//   u16 range count, ranges (u16 glyph base, u16 character count, u16 first character);
//   u16 glyph count, spans (u16 left x, u16 right x, right excluded) in the glyph strip;
//   u16 kerning-index count, one entry per glyph (u16 first pair, u16 pair count);
//   u32 pair count, pairs (u16 next character, i16 x adjustment), each glyph's run sorted by
//   ascending character;
//   i16 spacing, i16 glyph top (the first strip row glyphs use), i16 line height.
#include "platform/Reason.h"

#include <cstdint>
#include <vector>

struct GlyphRange {
    uint16_t base = 0;  // glyph index of the first character
    uint16_t count = 0; // characters in the range
    uint16_t first = 0; // first character
};

struct GlyphSpan {
    uint16_t left = 0;
    uint16_t right = 0; // excluded
};

struct KerningIndex {
    uint16_t firstPair = 0;
    uint16_t pairCount = 0;
};

struct KerningPair {
    uint16_t next = 0;
    int16_t adjustment = 0;
};

struct FontMetrics {
    std::vector<GlyphRange> ranges;
    std::vector<GlyphSpan> spans;
    std::vector<KerningIndex> kerningIndex;
    std::vector<KerningPair> pairs;
    int16_t spacing = 0;
    int16_t glyphTop = 0;
    int16_t lineHeight = 0;
};

// Files larger than this are refused as metrics.
constexpr uint32_t FONT_METRICS_MAX_BYTES = 4u << 20;

// Parses ".fnt" bytes. A short file leaves the values it lacks zero; a table never holds more
// records than the bytes left could begin, so a count cannot make it larger than the file. why
// (when given) is FontTablesCut when the counts ask for more bytes than there are, else None.
FontMetrics ParseFontMetrics(const uint8_t* data, uint32_t size, Reason* why = nullptr);
// Why the tables cannot be used whole, strip aside: NoGlyphs without ranges or spans, a span that
// runs backwards, a range past the spans or a kerning run past the pairs; None when they hold.
Reason FontTablesReason(const FontMetrics& metrics);
