#pragma once
// One parsed ".lev" file in file units: terrain polygons, level objects and pictures, the title
// and the texture names, and the MD5 digest of the whole file. Level files are outside data:
// every count and size is checked against the bytes that are there before anything is
// allocated, and a file that does not parse loads as nothing.
#include "foundation/WideString.h"
#include "platform/Reason.h"

#include <cstdint>
#include <memory>

class StreamReader;
class VfsFolder;

// File layout.
inline constexpr char LEVEL_MAGIC[5] = {'P', 'O', 'T', '1', '4'};
inline constexpr uint32_t LEVEL_MAGIC_BYTES = 5;
inline constexpr uint32_t LEVEL_HEADER_OFFSET = 9;
inline constexpr uint32_t LEVEL_HEADER_BYTES = 32;
inline constexpr uint32_t LEVEL_TITLE_OFFSET = 43;
inline constexpr uint32_t LEVEL_TITLE_BYTES = 51;
inline constexpr uint32_t LEVEL_NAME_OFFSET = 94;
inline constexpr uint32_t LEVEL_NAME_BYTES = 16;
inline constexpr uint32_t LEVEL_GROUND_OFFSET = 110;
inline constexpr uint32_t LEVEL_SKY_OFFSET = 120;
inline constexpr uint32_t LEVEL_TEXTURE_NAME_BYTES = 10;
inline constexpr uint32_t LEVEL_POLYGONS_OFFSET = 130;
inline constexpr uint32_t LEVEL_COUNT_BYTES = 8;
inline constexpr uint32_t LEVEL_POLYGON_HEAD_BYTES = 8;
inline constexpr uint32_t LEVEL_VERTEX_BYTES = 16;
inline constexpr uint32_t LEVEL_OBJECT_BYTES = 28;
// Larger files are refused unread. A level up to this size (some 130,000 vertices, hundreds of
// times the largest shipped one) builds within a fifth of a second whatever its shape, its cost
// about doubling with its size; past it the cost grows faster than the size.
inline constexpr int64_t LEVEL_MAX_FILE_BYTES = 2 << 20;
inline constexpr uint32_t LEVEL_PICTURE_BYTES = 54;
inline constexpr uint32_t LEVEL_PICTURE_NAME_BYTES = 10;

// Largest coordinate magnitude a level may store, in file units (a world extent beyond
// this could never be built at any scale of at least 1).
inline constexpr double LEVEL_MAX_COORDINATE = 32767.0;

// Polygon flags.
inline constexpr int32_t POLYGON_GRASS = 1;
inline constexpr int32_t POLYGON_OUTER = 2;

// Object kinds: the first four are stored in files, the last two exist only at run time.
inline constexpr int32_t OBJECT_EXIT = 1;
inline constexpr int32_t OBJECT_FOOD = 2;
inline constexpr int32_t OBJECT_KILLER = 3;
inline constexpr int32_t OBJECT_START = 4;
inline constexpr int32_t OBJECT_TAKEN = 5;
inline constexpr int32_t OBJECT_RESTORE = 6;

// An owned array and its length, allocated once per load.
template <class T>
struct LevelArray {
    uint32_t count = 0;
    std::unique_ptr<T[]> items;

    // n value-initialised elements (none for 0).
    void Allocate(uint32_t n)
    {
        items = n ? std::make_unique<T[]>(n) : nullptr;
        count = n;
    }
    void Release()
    {
        items.reset();
        count = 0;
    }
    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }
    T* begin() { return items.get(); }
    T* end() { return items.get() + count; }
    const T* begin() const { return items.get(); }
    const T* end() const { return items.get() + count; }
};

struct LevelVertex {
    double x;
    double y;
};

struct LevelPolygon {
    int32_t flags = 0;
    LevelArray<LevelVertex> vertices;
};

struct LevelObject {
    double x = 0;
    double y = 0;
    int32_t kind = 0;
    int32_t parameter = 0;
    int32_t spare = 0;
    int32_t initialKind = 0;  // the kind as read, for restoring taken objects
};

struct LevelPicture {
    uint8_t name[LEVEL_PICTURE_NAME_BYTES] = {};
    uint8_t textureName[LEVEL_PICTURE_NAME_BYTES] = {};
    uint8_t maskName[LEVEL_PICTURE_NAME_BYTES] = {};
    double x = 0;
    double y = 0;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    char16_t nameWide[LEVEL_PICTURE_NAME_BYTES] = {};
    char16_t textureNameWide[LEVEL_PICTURE_NAME_BYTES] = {};
    char16_t maskNameWide[LEVEL_PICTURE_NAME_BYTES] = {};
};

// Widens 8-bit level text one byte per unit by sign extension (0x80..0xFF become 0xFF80..0xFFFF).
void WidenLevelText(const uint8_t* bytes, uint32_t count, char16_t* out);

class LevelFile {
public:
    LevelFile();
    ~LevelFile();
    LevelFile(const LevelFile&) = delete;
    LevelFile& operator=(const LevelFile&) = delete;

    // Reads the level at path (relative to root): digest of the whole file, then the parse.
    // False when the file cannot be opened or read whole, is over LEVEL_MAX_FILE_BYTES, its
    // magic is wrong or its contents do not parse, with why in why (when given).
    bool Load(const char16_t* path, VfsFolder* root, Reason* why = nullptr);
    // The same over bytes already in memory.
    bool LoadBytes(const uint8_t* bytes, uint32_t size);
    // The title of the level at path, or an empty string when the file is missing or too short.
    // Only the 8-bit title field of the record changes.
    WideString ReadTitle(const char16_t* path, VfsFolder* root);
    // True when the reader's first five bytes are "POT14"; the reader is left at offset 5.
    static bool CheckMagic(StreamReader* reader);
    // True when the bytes start with "POT14".
    static bool HasMagic(const uint8_t* bytes, uint32_t size);
    // Releases the polygons, objects and pictures and zeroes the 8-bit text fields.
    void Clear();

    // The record at index, or null when the index is not below the count.
    const LevelPolygon* GetPolygon(uint32_t index) const;
    const LevelObject* GetObject(uint32_t index) const;
    const LevelPicture* GetPicture(uint32_t index) const;

    // The widened title: 51 units and a NUL.
    const char16_t* GetTitle();
    // The widened name field: 16 units, no terminator.
    const char16_t* GetName();
    // The widened ground and sky texture names: 10 units each, no terminator.
    const char16_t* GetGroundTextureName();
    const char16_t* GetSkyTextureName();
    // A picture's widened names, 10 units, no terminator; null for an index out of range.
    const char16_t* GetPictureName(uint32_t index);
    const char16_t* GetPictureTextureName(uint32_t index);
    const char16_t* GetPictureMaskName(uint32_t index);
    // Position of the first start object in file order, as floats; (0, 0) without one.
    void GetStartPosition(float* x, float* y) const;

    uint8_t digest[16] = {};
    uint8_t header[LEVEL_HEADER_BYTES] = {};
    char16_t titleWide[LEVEL_TITLE_BYTES + 1] = {};
    char16_t nameWide[LEVEL_NAME_BYTES] = {};
    char16_t groundNameWide[LEVEL_TEXTURE_NAME_BYTES] = {};
    char16_t skyNameWide[LEVEL_TEXTURE_NAME_BYTES] = {};
    uint8_t title[LEVEL_TITLE_BYTES] = {};
    uint8_t name[LEVEL_NAME_BYTES] = {};
    uint8_t groundName[LEVEL_TEXTURE_NAME_BYTES] = {};
    uint8_t skyName[LEVEL_TEXTURE_NAME_BYTES] = {};
    LevelArray<LevelPolygon> polygons;
    LevelArray<LevelObject> objects;
    LevelArray<LevelPicture> pictures;

private:
    bool Parse(const uint8_t* bytes, uint32_t size);
};
