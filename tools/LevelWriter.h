#pragma once
// Writes ".lev" files byte for byte, field by field. The writer takes what it is given: the
// level text compiler checks a level before it gets here, and tests use the writer directly
// to make files the reader must refuse.
#include <cstdint>
#include <string>
#include <vector>

struct LevelSourceVertex {
    double x = 0;
    double y = 0;
};

struct LevelSourcePolygon {
    int32_t flags = 0;
    std::vector<LevelSourceVertex> vertices;
};

struct LevelSourceObject {
    double x = 0;
    double y = 0;
    int32_t kind = 0;
    int32_t parameter = 0;
    int32_t spare = 0;
};

struct LevelSourcePicture {
    std::string name;         // image of the pack; empty = none
    std::string textureName;  // kept, not drawn
    std::string maskName;     // kept, not drawn
    double x = 0;
    double y = 0;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
};

// One level as the writer lays it out. Texts are raw bytes, cut to their fields and padded
// with NULs.
struct LevelSource {
    uint8_t header[32] = {};
    std::string title;
    std::string name;
    std::string groundTexture;
    std::string skyTexture;
    std::vector<LevelSourcePolygon> polygons;
    std::vector<LevelSourceObject> objects;
    std::vector<LevelSourcePicture> pictures;
    std::vector<uint8_t> trailer;  // bytes after the pictures (covered by the digest only)
};

// The ".lev" bytes of a level.
std::vector<uint8_t> WriteLevel(const LevelSource& level);
// File offsets of the three counts in the bytes WriteLevel gives for this level.
struct LevelCountOffsets {
    uint32_t polygons;
    uint32_t objects;
    uint32_t pictures;
};
LevelCountOffsets LevelCountOffsetsOf(const LevelSource& level);
