#pragma once
// Lookup tables for sine, cosine, arc tangent and arc cosine over 16-bit angles (65536 units per
// turn; 0x4000 is a quarter turn). The tables hold one octant each and the octant records say how
// to reach the rest. They are built at start-up or read from a file that holds the four tables
// back to back, little-endian, with no header.
#include <cstdint>
#include <vector>

class StreamReader;
class VfsFolder;
class WideString;

class TrigTables {
public:
    struct Octant {
        uint16_t positive;  // 1: the table value, 0: its negation
        uint16_t table;     // 1: sineTable, 0: cosineTable
        uint16_t base;
        uint16_t ascending; // 1: index = base + angle, 0: index = base - angle (mod 65536)
    };
    struct AtanOctant {
        uint16_t base;
        uint16_t add; // 1: base + table value, 0: base - table value
    };

    static constexpr uint32_t SINE_COUNT = 8193;
    static constexpr uint32_t ATAN_COUNT = 10432;
    // Bytes of a table file: the sine, cosine, arc tangent and arc cosine tables.
    static constexpr uint32_t FILE_SIZE = SINE_COUNT * 4 * 2 + ATAN_COUNT * 2 + SINE_COUNT * 2;

    // The constants and octant records; no tables yet.
    TrigTables();

    // Frees any tables and allocates the four at their sizes.
    void AllocTables();
    // Frees the four tables.
    void FreeTables();
    void Free() { FreeTables(); }
    // True while the tables are there.
    bool HasTables() const { return !sineTable.empty(); }
    // Computes the four tables: 0.
    int32_t Build();
    // Reads the four tables: 0, or IO_ERR_INVALID (no tables then) when the data ends before
    // them; bytes after them are not read.
    int32_t Read(StreamReader& reader);
    // Reads the table file at path in folder: as Read, or IO_ERR_MISSING when it is not there.
    int32_t Load(VfsFolder* folder, const WideString& path);

    float Sin(uint16_t angle) const;
    float Cos(uint16_t angle) const;
    // The angle of the direction (x, y), counter-clockwise from +x with y up.
    uint16_t Atan2(float y, float x) const;
    uint16_t Atan(float t) const { return Atan2(t, 1.0f); }
    // The angle whose cosine is c; 0 when c lies outside -1 ... 1.
    uint16_t Acos(float c) const;

    uint16_t quarterTurn;
    uint16_t halfTurn;
    float quarterPi;
    float halfPi;
    float pi;
    uint32_t sineCount;
    uint32_t atanCount;
    Octant sineOctants[8];
    Octant cosineOctants[8];
    AtanOctant atanOctants[8];
    std::vector<float> sineTable;
    std::vector<float> cosineTable;
    std::vector<uint16_t> atanTable;
    std::vector<uint16_t> acosTable;

private:
    float Lookup(const Octant* octants, uint16_t angle) const;
};
