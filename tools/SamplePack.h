#pragma once
// A small image pack made in code, for tests, benchmarks and frames to look at before the real
// art exists: every sprite frame is one flat colour that says which image and frame it is, the
// sky and the ground texture encode their own pixel positions, and the bottom panel is flat.
#include "graphics/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The images, numbered in the colours of their frames.
enum class SampleImage : uint16_t {
    Exit = 1,
    Food,
    Killer,
    Wheel,          // "wheel640"
    WheelReversed,  // "wheel1640"
    Crash,          // "bam"
    Bike,           // "Bike640"
    BikeReversed,   // "BikeF640"
    Picture,        // "tree1"
    Panel,          // the bottom panel menu image
    GroundImage,    // "ground": its presence hides grass polygons
};

// The RGB565 value of a frame of a sample sprite (every pixel of the frame): a colour of its own
// per image, the frame number (below 8) in the lowest three bits.
constexpr uint16_t SamplePixel(SampleImage image, uint32_t frame = 0)
{
    constexpr uint16_t BASES[] = {0,      0x2E48, 0xE1E0, 0x9158, 0x18E0, 0x5AC8,
                                  0xFE40, 0xD8E0, 0x1A98, 0x13C0, 0x3980, 0xCD08};
    return uint16_t(BASES[uint32_t(image)] | (frame & 7u));
}
// The sky ("sky") at a sky pixel: the column in the low byte, the row modulo 4 above it.
constexpr uint16_t SampleSkyPixel(int32_t x, int32_t y) { return uint16_t(0x4000 | ((y & 3) << 8) | (x & 0xFF)); }
// The ground texture ("brick", 16 x 8) at a texture pixel.
constexpr uint16_t SampleBrickPixel(int32_t x, int32_t y) { return uint16_t(0x8200 | ((y & 7) << 5) | (x & 15)); }
constexpr int32_t SAMPLE_BRICK_WIDTH = 16;
constexpr int32_t SAMPLE_BRICK_HEIGHT = 8;
// The bike images' size.
constexpr int32_t SAMPLE_BIKE_WIDTH = 30;
constexpr int32_t SAMPLE_BIKE_HEIGHT = 16;
// Pictures ("tree1") are squares of this side.
constexpr int32_t SAMPLE_PICTURE_SIZE = 10;

struct SamplePackOptions {
    std::string pack = "default";
    int32_t skyWidth = 240;  // below 240 either way the sky is tiled
    int32_t skyHeight = 240;
    uint32_t exitFrames = 3;
    uint32_t foodFrames = 2;
    uint32_t killerFrames = 4;
    bool groundImage = true;
    // Pack file names ("bam.pzi", say) left out of the pack.
    std::vector<std::string> omit;
};

struct SampleFile {
    std::string path;  // below the program folder, '\' between components
    std::vector<uint8_t> bytes;
};

// One image of the pack by its file name, or null for a name the pack does not make.
std::unique_ptr<Surface> MakeSampleImage(const std::string& fileName, const SamplePackOptions& options);
// The pack's images in images\packs\<pack>\ and the bottom panel in _menu\.
std::vector<SampleFile> SamplePackFiles(const SamplePackOptions& options);
// Writes SamplePackFiles into a program folder on disk; false when a file cannot be written.
bool WriteSamplePack(const std::string& folder, const SamplePackOptions& options);
