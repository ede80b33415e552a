/*
 * Serialises the four tables in a fixed order with no padding, each entry little-endian. Floats
 * are written as their raw bit patterns through bit_cast, so their values survive exactly, and
 * 16-bit entries as two bytes.
 */
#include "tools/TrigTableFile.h"

#include <bit>

std::vector<uint8_t> EncodeTrigTables(const TrigTables& t)
{
    std::vector<uint8_t> out;
    out.reserve(TrigTables::FILE_SIZE);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    for (float v : t.sineTable)
        put(std::bit_cast<uint32_t>(v), 4);
    for (float v : t.cosineTable)
        put(std::bit_cast<uint32_t>(v), 4);
    for (uint16_t v : t.atanTable)
        put(v, 2);
    for (uint16_t v : t.acosTable)
        put(v, 2);
    return out;
}
