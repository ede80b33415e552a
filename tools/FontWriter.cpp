/*
 * Serialises font metrics into the ".fnt" layout and writes it beside the glyph strip's image. The
 * tables go out in a fixed order, each prefixed by its entry count, followed by spacing, glyph top
 * and line height; a reader must take them in that same order.
 */
#include "tools/FontWriter.h"

#include "tools/DiskFile.h"
#include "tools/LittleEndian.h"
#include "tools/ImageWriter.h"

#include <string>

std::vector<uint8_t> EncodeFontMetrics(const FontMetrics& m)
{
    // Counts are written in 16 bits (the pair count in 32), so an oversized table yields empty
    // bytes, which WriteFontFiles reports as a failure.
    if (m.ranges.size() > 0xFFFF || m.spans.size() > 0xFFFF || m.kerningIndex.size() > 0xFFFF
        || m.pairs.size() > 0xFFFFFFFFu)
        return {};
    std::vector<uint8_t> out;
    PutU16(out, uint32_t(m.ranges.size()));
    for (const GlyphRange& r : m.ranges) {
        PutU16(out, r.base);
        PutU16(out, r.count);
        PutU16(out, r.first);
    }
    PutU16(out, uint32_t(m.spans.size()));
    for (const GlyphSpan& s : m.spans) {
        PutU16(out, s.left);
        PutU16(out, s.right);
    }
    PutU16(out, uint32_t(m.kerningIndex.size()));
    for (const KerningIndex& k : m.kerningIndex) {
        PutU16(out, k.firstPair);
        PutU16(out, k.pairCount);
    }
    PutU32(out, uint32_t(m.pairs.size()));
    for (const KerningPair& p : m.pairs) {
        PutU16(out, p.next);
        // A negative adjustment keeps its bits: -1 goes out as 0xFFFF.
        PutU16(out, uint16_t(p.adjustment));
    }
    PutU16(out, uint16_t(m.spacing));
    PutU16(out, uint16_t(m.glyphTop));
    PutU16(out, uint16_t(m.lineHeight));
    return out;
}

bool WriteFontFiles(std::string_view base, const FontMetrics& metrics, const Surface& strip)
{
    std::vector<uint8_t> bytes = EncodeFontMetrics(metrics);
    std::string path(base);
    return !bytes.empty() && WriteDiskFile(path + ".fnt", bytes) && WriteImageFile(path + ".pzi", strip);
}
