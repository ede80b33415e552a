/*
 * Lays out a LevelSource as ".lev" bytes in a fixed order: the magic, zeros up to the header
 * offset, the 32 header bytes, zeros up to the title, four fixed-width texts, then the polygons,
 * objects and pictures, each behind a count written as a double, and last the trailer as given.
 * LevelCountOffsetsOf repeats the same arithmetic to find where the three counts land, so a change
 * to the layout must be made in both.
 */
#include "tools/LevelWriter.h"

#include "game/LevelFile.h"
#include "tools/LittleEndian.h"

#include <cstring>

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t value) { PutU32(out, uint32_t(value)); }

void PutF64(std::vector<uint8_t>& out, double value)
{
    uint64_t bits;
    // memcpy copies the IEEE bits without an aliasing cast; the low word goes first, so 1.0 (bits
    // 0x3FF0000000000000) is written as 00 00 00 00 00 00 F0 3F.
    std::memcpy(&bits, &value, 8);
    PutU32(out, uint32_t(bits));
    PutU32(out, uint32_t(bits >> 32));
}

// text cut to size bytes and padded with NULs.
void PutText(std::vector<uint8_t>& out, const std::string& text, uint32_t size)
{
    // A text of size bytes or longer fills the field with no NUL after it; a shorter one is padded
    // with zeros.
    for (uint32_t i = 0; i < size; i++)
        out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void PutZeros(std::vector<uint8_t>& out, uint32_t count) { out.insert(out.end(), count, 0); }

} // namespace

std::vector<uint8_t> WriteLevel(const LevelSource& level)
{
    std::vector<uint8_t> out(LEVEL_MAGIC, LEVEL_MAGIC + LEVEL_MAGIC_BYTES);
    PutZeros(out, LEVEL_HEADER_OFFSET - LEVEL_MAGIC_BYTES);
    out.insert(out.end(), level.header, level.header + LEVEL_HEADER_BYTES);
    PutZeros(out, LEVEL_TITLE_OFFSET - LEVEL_HEADER_OFFSET - LEVEL_HEADER_BYTES);
    PutText(out, level.title, LEVEL_TITLE_BYTES);
    PutText(out, level.name, LEVEL_NAME_BYTES);
    PutText(out, level.groundTexture, LEVEL_TEXTURE_NAME_BYTES);
    PutText(out, level.skyTexture, LEVEL_TEXTURE_NAME_BYTES);

    // Counts are stored as doubles, not integers: three polygons are written as 3.0.
    PutF64(out, double(level.polygons.size()));
    for (const LevelSourcePolygon& polygon : level.polygons) {
        PutI32(out, polygon.flags);
        PutI32(out, int32_t(polygon.vertices.size()));
        for (const LevelSourceVertex& v : polygon.vertices) {
            PutF64(out, v.x);
            PutF64(out, v.y);
        }
    }
    PutF64(out, double(level.objects.size()));
    for (const LevelSourceObject& object : level.objects) {
        PutF64(out, object.x);
        PutF64(out, object.y);
        PutI32(out, object.kind);
        PutI32(out, object.parameter);
        PutI32(out, object.spare);
    }
    PutF64(out, double(level.pictures.size()));
    for (const LevelSourcePicture& picture : level.pictures) {
        PutText(out, picture.name, LEVEL_PICTURE_NAME_BYTES);
        PutText(out, picture.textureName, LEVEL_PICTURE_NAME_BYTES);
        PutText(out, picture.maskName, LEVEL_PICTURE_NAME_BYTES);
        PutF64(out, picture.x);
        PutF64(out, picture.y);
        PutI32(out, picture.firstValue);
        PutI32(out, picture.secondValue);
    }
    out.insert(out.end(), level.trailer.begin(), level.trailer.end());
    return out;
}

LevelCountOffsets LevelCountOffsetsOf(const LevelSource& level)
{
    LevelCountOffsets at;
    at.polygons = LEVEL_POLYGONS_OFFSET;
    // The count sits at a fixed offset; each polygon after it adds its head, which WriteLevel
    // writes as two int32 values, and two doubles per vertex.
    uint32_t offset = at.polygons + LEVEL_COUNT_BYTES;
    for (const LevelSourcePolygon& polygon : level.polygons)
        offset += LEVEL_POLYGON_HEAD_BYTES + uint32_t(polygon.vertices.size()) * LEVEL_VERTEX_BYTES;
    at.objects = offset;
    at.pictures = at.objects + LEVEL_COUNT_BYTES + uint32_t(level.objects.size()) * LEVEL_OBJECT_BYTES;
    return at;
}
