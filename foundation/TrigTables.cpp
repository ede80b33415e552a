/*
 * Fills the four tables, either by computing them or by reading a table file. Queries fold a
 * 16-bit angle or a direction into the first octant before the lookup. Every query returns 0 until
 * Build, Read or Load has succeeded.
 */
#include "foundation/TrigTables.h"

#include "foundation/Saturate.h"
#include "foundation/Stream.h"
#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"

#include <bit>
#include <cmath>

TrigTables::TrigTables()
    : quarterTurn(0x4000), halfTurn(0x8000), quarterPi(std::bit_cast<float>(0x3F490FDAu)),
      halfPi(std::bit_cast<float>(0x3FC90FDAu)), pi(std::bit_cast<float>(0x40490FDBu)), sineCount(SINE_COUNT),
      atanCount(ATAN_COUNT),
      sineOctants{{1, 1, 0, 1}, {1, 0, 0x4000, 0}, {1, 0, 0xC000, 1}, {1, 1, 0x8000, 0},
                  {0, 1, 0x8000, 1}, {0, 0, 0xC000, 0}, {0, 0, 0x4000, 1}, {0, 1, 0, 0}},
      cosineOctants{{1, 0, 0, 1}, {1, 1, 0x4000, 0}, {0, 1, 0xC000, 1}, {0, 0, 0x8000, 0},
                    {0, 0, 0x8000, 1}, {0, 1, 0xC000, 0}, {1, 1, 0x4000, 1}, {1, 0, 0, 0}},
      atanOctants{{0, 1}, {0x4000, 0}, {0x4000, 1}, {0x8000, 0}, {0x8000, 1}, {0xC000, 0}, {0xC000, 1}, {0, 0}}
{
}

void TrigTables::AllocTables()
{
    FreeTables();
    sineTable.resize(sineCount);
    cosineTable.resize(sineCount);
    atanTable.resize(atanCount);
    acosTable.resize(sineCount);
}

void TrigTables::FreeTables()
{
    sineTable = {};
    cosineTable = {};
    atanTable = {};
    acosTable = {};
}

int32_t TrigTables::Build()
{
    AllocTables();
    // Entry i is at i * pi / 32768 radians, so entry 8192 ends the first octant. Each cosine entry
    // comes from its sine as sqrt(1 - s*s).
    for (uint32_t i = 0; i < sineCount; i++) {
        float a = float(i) * 0x1p-15f * pi;
        float s = float(std::sin(double(a)));
        sineTable[i] = s;
        cosineTable[i] = float(std::sqrt(double(1.0f - s * s)));
    }
    for (uint32_t i = 0; i < sineCount; i++)
        acosTable[i] = uint16_t((32768.0 / double(pi)) * std::acos((4096.0 - i) * 0x1p-12));
    double atanScale = double(8192.0f / quarterPi);
    // Index j stands for the ratio j / 10431, so the last entry is a ratio of 1. The scale maps
    // quarterPi radians to 8192 units.
    for (uint32_t j = 0; j < atanCount; j++)
        atanTable[j] = uint16_t(atanScale * std::atan(double(float(j) / 10431.0f)));
    return 0;
}

int32_t TrigTables::Read(StreamReader& reader)
{
    AllocTables();
    std::vector<uint8_t> bytes(sineCount * 4);
    // Each block must arrive in one Read of its full length; a stream that hands back fewer bytes
    // counts as a short file.
    auto readBlock = [&](uint32_t n) { return n <= bytes.size() && reader.Read(bytes.data(), n) == int32_t(n); };
    auto u32 = [&](uint32_t i) {
        return uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
               uint32_t(bytes[4 * i + 3]) << 24;
    };
    auto u16 = [&](uint32_t i) { return uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    bool ok = readBlock(sineCount * 4);
    for (uint32_t i = 0; ok && i < sineCount; i++)
        sineTable[i] = std::bit_cast<float>(u32(i));
    ok = ok && readBlock(sineCount * 4);
    for (uint32_t i = 0; ok && i < sineCount; i++)
        cosineTable[i] = std::bit_cast<float>(u32(i));
    ok = ok && readBlock(atanCount * 2);
    for (uint32_t i = 0; ok && i < atanCount; i++)
        atanTable[i] = u16(i);
    ok = ok && readBlock(sineCount * 2);
    for (uint32_t i = 0; ok && i < sineCount; i++)
        acosTable[i] = u16(i);
    if (!ok) { // a short file; bytes after the four tables are left unread
        FreeTables();
        return IO_ERR_INVALID;
    }
    return 0;
}

int32_t TrigTables::Load(VfsFolder* folder, const WideString& path)
{
    StreamReader* reader = folder ? folder->OpenRead(path) : nullptr;
    if (!reader)
        return IO_ERR_MISSING;
    int32_t result = Read(*reader);
    DeleteStreamReader(reader);
    return result;
}

float TrigTables::Lookup(const Octant* octants, uint16_t angle) const
{
    if (!HasTables())
        return 0.0f;
    // The top three bits pick the octant. Sin(0x3000) falls in octant 1 and reads
    // cosineTable[0x4000 - 0x3000], positive. In every octant the 16-bit index lands in 0 to 8192.
    const Octant& o = octants[angle >> 13];
    uint16_t index = o.ascending ? uint16_t(o.base + angle) : uint16_t(o.base - angle);
    float value = (o.table ? sineTable : cosineTable)[index];
    return o.positive ? value : -value;
}

float TrigTables::Sin(uint16_t angle) const { return Lookup(sineOctants, angle); }

float TrigTables::Cos(uint16_t angle) const { return Lookup(cosineOctants, angle); }

uint16_t TrigTables::Atan2(float y, float x) const
{
    if (!HasTables())
        return 0;
    bool ny = y < 0, nx = x < 0;
    x = std::fabs(x);
    y = std::fabs(y);
    float ratio;
    uint32_t k;
    // The smaller of |x| and |y| is divided by the larger, so ratio stays within 0 to 1. k adds 4
    // for a negative y, then picks by which component is larger and whether the signs agree.
    if (x < y) {
        ratio = x / y;
        k = 4 * ny + (nx == ny ? 1 : 2);
    } else {
        ratio = y / x; // NaN for (0, 0), which gives index 0
        k = 4 * ny + (nx == ny ? 0 : 3);
    }
    // A ratio of 1 maps to about 10431, the last entry; the clamp keeps any larger index on it.
    uint32_t index = uint16_t(SaturateToUint32(ratio * 10431.0f + 0.5f));
    if (index >= atanCount)
        index = atanCount - 1;
    uint16_t t = atanTable[index];
    const AtanOctant& o = atanOctants[k];
    // For (y, x) = (1, -1), k is 3, so the result is 0x8000 minus about 8192, near 0x6000.
    return o.add ? uint16_t(o.base + t) : uint16_t(o.base - t);
}

uint16_t TrigTables::Acos(float c) const
{
    if (!HasTables() || c < -1.0f || c > 1.0f)
        return 0;
    // c = 1 gives index 0, c = 0 gives 4096 (about a quarter turn) and c = -1 gives 8192. The
    // clamp catches anything rounding past the end.
    uint32_t index = SaturateToUint32((1.0 - c) * 4096.0 + 0.5);
    if (index >= sineCount)
        index = sineCount - 1;
    return acosTable[index];
}
