#include "graphics/FontMetrics.h"

#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"

#include <algorithm>

namespace {

// Reads a count of type Count, then that many records of recordSize bytes with read. The table
// is cut to the records that can start within the bytes left (the last may be partial and keeps
// zeros where it is cut), so a count never allocates more than the file could fill.
template <typename Count, typename Record, typename ReadRecord>
void ReadTable(StreamReader& reader, uint32_t recordSize, std::vector<Record>& table, uint64_t& needed, ReadRecord read)
{
    Count count = 0;
    if constexpr (sizeof(Count) == 2)
        reader.ReadU16(&count);
    else
        reader.ReadU32(&count);
    int32_t left = std::max<int32_t>(reader.GetStream()->Remaining(), 0);
    uint32_t fits = uint32_t((uint64_t(left) + recordSize - 1) / recordSize);
    table.assign(std::min<uint32_t>(count, fits), Record());
    needed += sizeof(Count) + uint64_t(count) * recordSize;
    for (Record& record : table)
        read(record);
}

} // namespace

FontMetrics ParseFontMetrics(const uint8_t* data, uint32_t size, Reason* why)
{
    FontMetrics m;
    uint64_t needed = 3 * sizeof(int16_t); // the spacing, the glyph top and the line height
    if (why)
        *why = size == 0 ? Reason::Empty : Reason::FontTablesCut;
    MemoryStream stream;
    if (!data || stream.Attach(data, size) != 0)
        return m;
    StreamReader reader(&stream, true);
    ReadTable<uint16_t>(reader, 6, m.ranges, needed, [&](GlyphRange& r) {
        reader.ReadU16(&r.base);
        reader.ReadU16(&r.count);
        reader.ReadU16(&r.first);
    });
    ReadTable<uint16_t>(reader, 4, m.spans, needed, [&](GlyphSpan& s) {
        reader.ReadU16(&s.left);
        reader.ReadU16(&s.right);
    });
    ReadTable<uint16_t>(reader, 4, m.kerningIndex, needed, [&](KerningIndex& k) {
        reader.ReadU16(&k.firstPair);
        reader.ReadU16(&k.pairCount);
    });
    ReadTable<uint32_t>(reader, 4, m.pairs, needed, [&](KerningPair& p) {
        reader.ReadU16(&p.next);
        reader.ReadI16(&p.adjustment);
    });
    reader.ReadI16(&m.spacing);
    reader.ReadI16(&m.glyphTop);
    reader.ReadI16(&m.lineHeight);
    if (why)
        *why = size == 0 ? Reason::Empty : needed > size ? Reason::FontTablesCut : Reason();
    return m;
}

Reason FontTablesReason(const FontMetrics& metrics)
{
    if (metrics.ranges.empty() || metrics.spans.empty())
        return Reason::NoGlyphs;
    for (const GlyphSpan& span : metrics.spans)
        if (span.left > span.right)
            return Reason::SpanBackwards;
    for (const GlyphRange& range : metrics.ranges)
        if (uint32_t(range.base) + range.count > metrics.spans.size())
            return Reason::GlyphPastSpans;
    for (const KerningIndex& run : metrics.kerningIndex)
        if (run.pairCount != 0 && uint32_t(run.firstPair) + run.pairCount > metrics.pairs.size())
            return Reason::KerningPastPairs;
    return Reason();
}
