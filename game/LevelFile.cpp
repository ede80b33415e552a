/*
 * Reads a level file from the virtual file system into arrays of polygons, objects and pictures,
 * plus fixed header and text fields. Load checks the size bound and the magic, reads the whole
 * file into one buffer, and hands it to LoadBytes. LoadBytes takes an MD5 digest of all the bytes
 * and then calls Parse. Parse copies the fixed fields and walks three sections with LevelCursor;
 * each section is a count stored as a double followed by its records. Any short or out-of-range
 * value refuses the file, and LoadBytes then clears every array. The Get text methods widen the
 * stored 8-bit names into wide buffers on each call.
 */
#include "game/LevelFile.h"

#include "foundation/Md5.h"
#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Readers from OpenRead are freed with DeleteStreamReader, so the reader is closed on every early
// return of Load and ReadTitle.
struct ReaderDeleter {
    void operator()(StreamReader* reader) const { DeleteStreamReader(reader); }
};
using ReaderPtr = std::unique_ptr<StreamReader, ReaderDeleter>;

// Sequential little-endian reads over the file's bytes; every read checks what is left.
class LevelCursor {
public:
    // An offset past the end is clamped to the end, so Remaining is 0 and every read fails instead
    // of underflowing.
    LevelCursor(const uint8_t* bytes, uint32_t size, uint32_t offset)
        : bytes(bytes), size(size), position(offset <= size ? offset : size)
    {
    }

    // position never passes size, so this subtraction cannot wrap.
    uint32_t Remaining() const { return size - position; }

    // A read that does not fit copies nothing and leaves the position unchanged.
    bool Bytes(uint8_t* out, uint32_t count)
    {
        if (count > Remaining())
            return false;
        std::memcpy(out, bytes + position, count);
        position += count;
        return true;
    }

    bool I32(int32_t* out)
    {
        // The value is assembled with b[0] as the lowest byte, so it does not depend on the host's
        // byte order. Example: bytes 01 00 00 80 give -2147483647.
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        *out = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }

    bool F64(double* out)
    {
        uint8_t b[8];
        if (!Bytes(b, 8))
            return false;
        uint64_t bits = 0;
        // b[7] goes in first and ends up highest, b[0] lowest (little-endian). The 64 bits are
        // then reinterpreted as a double by memcpy.
        for (int i = 7; i >= 0; i--)
            bits = bits << 8 | b[i];
        std::memcpy(out, &bits, 8);
        return true;
    }

    // A count stored as a double, truncated toward zero. Refused when it is not a number, is
    // -1 or less, or names more records of recordBytes than the bytes left could hold.
    bool Count(uint32_t recordBytes, uint32_t* out)
    {
        double value;
        if (!F64(&value))
            return false;
        // Both comparisons fail for NaN. A value of -0.5 passes and truncates to 0 while -1.0 does
        // not, and 4294967296.0 is the first value that would not fit uint32_t.
        if (!(value > -1.0) || !(value < 4294967296.0))
            return false;
        const uint32_t count = uint32_t(value);
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. Example: 40
        // bytes left with 16-byte records allow at most 2, so a stored 3.0 is refused before
        // anything is allocated.
        if (count > Remaining() / recordBytes)
            return false;
        *out = count;
        return true;
    }

    // A coordinate: finite and within the largest extent a level may have.
    bool Coordinate(double* out) { return F64(out) && std::fabs(*out) <= LEVEL_MAX_COORDINATE; }

private:
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position;
};

// A 10-byte picture name widened into its wide field.
char16_t* Widened(const uint8_t* bytes, char16_t* wide)
{
    WidenLevelText(bytes, LEVEL_PICTURE_NAME_BYTES, wide);
    return wide;
}

} // namespace

void WidenLevelText(const uint8_t* bytes, uint32_t count, char16_t* out)
{
    // Each byte is taken as signed and sign-extended: 0x41 gives u'A', and 0xE9 gives 0xFFE9. No
    // terminator is written; exactly count characters are produced.
    for (uint32_t i = 0; i < count; i++)
        out[i] = char16_t(int16_t(int8_t(bytes[i])));
}

LevelFile::LevelFile() { Clear(); }

LevelFile::~LevelFile() { Clear(); }

// Runs before each load so that no arrays or names from an earlier level survive. The digest and
// header bytes are not touched here.
void LevelFile::Clear()
{
    polygons.Release();
    objects.Release();
    pictures.Release();
    std::memset(title, 0, sizeof title);
    std::memset(name, 0, sizeof name);
    std::memset(groundName, 0, sizeof groundName);
    std::memset(skyName, 0, sizeof skyName);
}

bool LevelFile::HasMagic(const uint8_t* bytes, uint32_t size)
{
    // The size is checked first, so memcmp never reads past a short buffer.
    return size >= LEVEL_MAGIC_BYTES && std::memcmp(bytes, LEVEL_MAGIC, LEVEL_MAGIC_BYTES) == 0;
}

bool LevelFile::CheckMagic(StreamReader* reader)
{
    uint8_t magic[LEVEL_MAGIC_BYTES];
    // Seeks to the start first, so the check works whatever the reader's current position.
    return reader && reader->Seek(0, STREAM_SEEK_BEGIN) >= 0 &&
           reader->Read(magic, LEVEL_MAGIC_BYTES) == int32_t(LEVEL_MAGIC_BYTES) &&
           HasMagic(magic, LEVEL_MAGIC_BYTES);
}

bool LevelFile::Load(const char16_t* path, VfsFolder* root, Reason* why)
{
    Reason ignored;
    // A null why sends the reason to a local, so the code below can set it unconditionally.
    Reason& reason = why ? *why : ignored;
    auto refuse = [&](Reason r) {
        reason = r;
        return false;
    };
    Clear();
    reason = Reason();
    if (!root || !path)
        return refuse(Reason::NotThere);
    // OpenRead sets reason itself on failure, which is why that path returns without calling
    // refuse.
    ReaderPtr reader(root->OpenRead(WideString(path), &reason));
    if (!reader)
        return false;
    const int64_t size = reader->GetSize();
    if (size < 0)
        return refuse(Reason::ShortRead);
    // Checked before the buffer is allocated, which bounds the buffer's size.
    if (size > LEVEL_MAX_FILE_BYTES)
        return refuse(Reason::LevelTooLarge);
    if (!CheckMagic(reader.get()))
        return refuse(Reason::LevelDamaged);
    // The whole file is read once; the digest and the parse both work on the buffer.
    std::vector<uint8_t> buffer(size_t(size) + 1);
    // Seeks to the start again because CheckMagic moved past the magic. A short read is reported
    // as ShortRead, not as damage.
    if (reader->Seek(0, STREAM_SEEK_BEGIN) < 0 || reader->Read(buffer.data(), uint32_t(size)) != int32_t(size))
        return refuse(Reason::ShortRead);
    // The reader is closed before parsing; only the buffer is needed from here on.
    reader.reset();
    // refuse runs only when LoadBytes fails, making the reason LevelDamaged; a success leaves the
    // cleared reason.
    return LoadBytes(buffer.data(), uint32_t(size)) || refuse(Reason::LevelDamaged);
}

WideString LevelFile::ReadTitle(const char16_t* path, VfsFolder* root)
{
    if (!root || !path)
        return WideString();
    // Reads only the title bytes, without checking the magic or the rest of the file. The bytes go
    // into this object's title field, replacing a loaded level's title.
    ReaderPtr reader(root->OpenRead(WideString(path)));
    if (!reader)
        return WideString();
    std::memset(title, 0, sizeof title);
    if (reader->Seek(LEVEL_TITLE_OFFSET, STREAM_SEEK_BEGIN) < 0 ||
        reader->Read(title, LEVEL_TITLE_BYTES) != int32_t(LEVEL_TITLE_BYTES)) {
        // Zeroed again so that a partial read leaves no half-written title behind.
        std::memset(title, 0, sizeof title);
        return WideString();
    }
    return WideString(GetTitle());
}

bool LevelFile::LoadBytes(const uint8_t* bytes, uint32_t size)
{
    Clear();
    if (!HasMagic(bytes, size))
        return false;
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, bytes, size);
    // The digest covers every byte of the file and is taken before any parsing.
    Md5Final(&md5, digest);
    if (Parse(bytes, size))
        return true;
    // A failed parse may have allocated and partly filled arrays; clearing them here drops them.
    Clear();
    return false;
}

bool LevelFile::Parse(const uint8_t* bytes, uint32_t size)
{
    // A file too short to reach the polygon section is refused before any fixed field is copied.
    if (size < LEVEL_POLYGONS_OFFSET)
        return false;
    std::memcpy(header, bytes + LEVEL_HEADER_OFFSET, LEVEL_HEADER_BYTES);
    std::memcpy(title, bytes + LEVEL_TITLE_OFFSET, LEVEL_TITLE_BYTES);
    std::memcpy(name, bytes + LEVEL_NAME_OFFSET, LEVEL_NAME_BYTES);
    std::memcpy(groundName, bytes + LEVEL_GROUND_OFFSET, LEVEL_TEXTURE_NAME_BYTES);
    std::memcpy(skyName, bytes + LEVEL_SKY_OFFSET, LEVEL_TEXTURE_NAME_BYTES);

    LevelCursor in(bytes, size, LEVEL_POLYGONS_OFFSET);
    uint32_t count;
    if (!in.Count(LEVEL_POLYGON_HEAD_BYTES, &count))
        return false;
    // Count has already bounded count by the bytes left, so this allocation stays proportional to
    // the file's size.
    polygons.Allocate(count);
    for (LevelPolygon& polygon : polygons) {
        int32_t vertexCount;
        if (!in.I32(&polygon.flags) || !in.I32(&vertexCount))
            return false;
        // A negative count is refused here, not taken as a huge unsigned one.
        if (vertexCount < 0 || uint32_t(vertexCount) > in.Remaining() / LEVEL_VERTEX_BYTES)
            return false;
        polygon.vertices.Allocate(uint32_t(vertexCount));
        for (LevelVertex& v : polygon.vertices)
            if (!in.Coordinate(&v.x) || !in.Coordinate(&v.y))
                return false;
    }

    if (!in.Count(LEVEL_OBJECT_BYTES, &count))
        return false;
    objects.Allocate(count);
    for (LevelObject& object : objects) {
        if (!in.Coordinate(&object.x) || !in.Coordinate(&object.y) || !in.I32(&object.kind) ||
            !in.I32(&object.parameter) || !in.I32(&object.spare))
            return false;
        // Keeps a copy of kind as it was read, stored apart from kind.
        object.initialKind = object.kind;
    }

    if (!in.Count(LEVEL_PICTURE_BYTES, &count))
        return false;
    pictures.Allocate(count);
    for (LevelPicture& picture : pictures) {
        // The three names are stored as raw bytes and widened only when asked for.
        if (!in.Bytes(picture.name, LEVEL_PICTURE_NAME_BYTES) ||
            !in.Bytes(picture.textureName, LEVEL_PICTURE_NAME_BYTES) ||
            !in.Bytes(picture.maskName, LEVEL_PICTURE_NAME_BYTES) || !in.Coordinate(&picture.x) ||
            !in.Coordinate(&picture.y) || !in.I32(&picture.firstValue) || !in.I32(&picture.secondValue))
            return false;
    }
    // Bytes after the pictures are not examined; the file is accepted.
    return true;
}

const LevelPolygon* LevelFile::GetPolygon(uint32_t index) const
{
    return index < polygons.count ? &polygons[index] : nullptr;
}

const LevelObject* LevelFile::GetObject(uint32_t index) const
{
    return index < objects.count ? &objects[index] : nullptr;
}

const LevelPicture* LevelFile::GetPicture(uint32_t index) const
{
    return index < pictures.count ? &pictures[index] : nullptr;
}

const char16_t* LevelFile::GetTitle()
{
    // Rewritten from the raw bytes on each call. The terminator makes the result usable as a C
    // string even when none of the title bytes is zero.
    WidenLevelText(title, LEVEL_TITLE_BYTES, titleWide);
    titleWide[LEVEL_TITLE_BYTES] = 0;
    return titleWide;
}

const char16_t* LevelFile::GetName()
{
    WidenLevelText(name, LEVEL_NAME_BYTES, nameWide);
    return nameWide;
}

const char16_t* LevelFile::GetGroundTextureName()
{
    WidenLevelText(groundName, LEVEL_TEXTURE_NAME_BYTES, groundNameWide);
    return groundNameWide;
}

const char16_t* LevelFile::GetSkyTextureName()
{
    WidenLevelText(skyName, LEVEL_TEXTURE_NAME_BYTES, skyNameWide);
    return skyNameWide;
}

const char16_t* LevelFile::GetPictureName(uint32_t index)
{
    LevelPicture* p = index < pictures.count ? &pictures[index] : nullptr;
    // The name is widened into the picture's own wide field, so names of different pictures stay
    // valid side by side. Returns null for an index out of range.
    return p ? Widened(p->name, p->nameWide) : nullptr;
}

const char16_t* LevelFile::GetPictureTextureName(uint32_t index)
{
    LevelPicture* p = index < pictures.count ? &pictures[index] : nullptr;
    return p ? Widened(p->textureName, p->textureNameWide) : nullptr;
}

const char16_t* LevelFile::GetPictureMaskName(uint32_t index)
{
    LevelPicture* p = index < pictures.count ? &pictures[index] : nullptr;
    return p ? Widened(p->maskName, p->maskNameWide) : nullptr;
}

void LevelFile::GetStartPosition(float* x, float* y) const
{
    *x = 0;
    *y = 0;
    // The first OBJECT_START object in file order wins, and its doubles are narrowed to float.
    // Without any such object, the start stays (0, 0).
    for (const LevelObject& object : objects)
        if (object.kind == OBJECT_START) {
            *x = float(object.x);
            *y = float(object.y);
            return;
        }
}
