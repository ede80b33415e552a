/*
 * Tests LevelFile's reading of level files, mostly from bytes that WriteLevel makes from a
 * LevelSource. The checks cover record fields, fixed-width names, the start position, the magic,
 * sign-extended widening of text and the MD5 digest over the whole file. They also check that cut
 * or malformed files are refused with nothing left loaded. A Python script writes a level
 * independently from the layout, and the test compares it byte for byte with WriteLevel's output.
 * The last tests read through a mounted ProgramFolder.
 */
#include "game/LevelFile.h"

#include "foundation/Md5.h"
#include "tools/LevelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <unistd.h>

namespace {

// One record of each kind: two polygons, one flagged grass, three objects with the start first,
// and one picture. Objects list x, y, kind, parameter and spare, as the checks below read them.
LevelSource SmallLevel()
{
    LevelSource level;
    level.title = "Small";
    level.name = "pack";
    level.groundTexture = "ground";
    level.skyTexture = "sky";
    level.polygons.push_back({0, {{0, 0}, {10, 0}, {10, 5}}});
    level.polygons.push_back({POLYGON_GRASS, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
    level.objects.push_back({1.5, -2.25, OBJECT_START, 0, 7});
    level.objects.push_back({8, -1, OBJECT_EXIT, 0, 0});
    level.objects.push_back({4, -3, OBJECT_FOOD, 1, 0});
    level.pictures.push_back({"tree1", "tex", "mask", 3, -4, 11, 12});
    return level;
}

bool Load(LevelFile& file, const std::vector<uint8_t>& bytes)
{
    return file.LoadBytes(bytes.data(), uint32_t(bytes.size()));
}

// Overwrites 8 bytes at offset with the double's bytes as held in memory, to patch a count or
// coordinate in place.
void PutDouble(std::vector<uint8_t>& bytes, uint32_t offset, double value)
{
    std::memcpy(&bytes[offset], &value, 8);
}

void PutI32(std::vector<uint8_t>& bytes, uint32_t offset, int32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

TEST(LevelFile, LoadsWhatTheWriterWrote)
{
    LevelFile file;
    ASSERT_TRUE(Load(file, WriteLevel(SmallLevel())));
    ASSERT_EQ(file.polygons.count, 2u);
    EXPECT_EQ(file.GetPolygon(0)->flags, 0);
    ASSERT_EQ(file.GetPolygon(1)->vertices.count, 4u);
    EXPECT_EQ(file.GetPolygon(1)->flags, POLYGON_GRASS);
    EXPECT_EQ(file.GetPolygon(1)->vertices[2].x, 2.0);
    // Indices past the count give null.
    EXPECT_EQ(file.GetPolygon(2), nullptr);
    ASSERT_EQ(file.objects.count, 3u);
    EXPECT_EQ(file.GetObject(0)->spare, 7);
    EXPECT_EQ(file.GetObject(2)->kind, OBJECT_FOOD);
    EXPECT_EQ(file.GetObject(2)->initialKind, OBJECT_FOOD);
    EXPECT_EQ(file.GetObject(2)->parameter, 1);
    EXPECT_EQ(file.GetObject(3), nullptr);
    ASSERT_EQ(file.pictures.count, 1u);
    EXPECT_EQ(file.GetPicture(0)->firstValue, 11);
    EXPECT_EQ(file.GetPicture(0)->secondValue, 12);
    EXPECT_EQ(std::u16string_view(file.GetPictureName(0), 5), u"tree1");
    // Names sit in fixed-width fields padded with zeros, so a shorter name is followed by NULs, as
    // "tex\0" shows.
    EXPECT_EQ(std::u16string_view(file.GetPictureTextureName(0), 4), std::u16string_view(u"tex\0", 4));
    EXPECT_EQ(std::u16string_view(file.GetPictureMaskName(0), 4), u"mask");
    EXPECT_EQ(file.GetPictureName(1), nullptr);
    EXPECT_EQ(std::u16string(file.GetTitle()), u"Small");
    EXPECT_EQ(std::u16string_view(file.GetName(), 5), std::u16string_view(u"pack\0", 5));
    EXPECT_EQ(std::u16string_view(file.GetGroundTextureName(), 6), u"ground");
    EXPECT_EQ(std::u16string_view(file.GetSkyTextureName(), 4), std::u16string_view(u"sky\0", 4));
    float x, y;
    // The start position is the start object's x and y as float. 1.5 and -2.25 are exact in float.
    file.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.25f);
}

TEST(LevelFile, EmptyLevelHasNoArrays)
{
    LevelFile file;
    ASSERT_TRUE(Load(file, WriteLevel(LevelSource())));
    EXPECT_EQ(file.polygons.count, 0u);
    // A zero count leaves items null.
    EXPECT_EQ(file.polygons.items, nullptr);
    EXPECT_EQ(file.objects.items, nullptr);
    EXPECT_EQ(file.pictures.items, nullptr);
    float x = 9, y = 9;
    // With no start object, both coordinates are set to 0, overwriting the 9s.
    file.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(LevelFile, FirstStartObjectWins)
{
    LevelSource level;
    level.objects.push_back({5, 6, OBJECT_EXIT, 0, 0});
    level.objects.push_back({1, 2, OBJECT_START, 0, 0});
    level.objects.push_back({3, 4, OBJECT_START, 0, 0});
    LevelFile file;
    ASSERT_TRUE(Load(file, WriteLevel(level)));
    float x, y;
    // The exit comes first and is skipped; of the two start objects, the first in file order gives
    // (1, 2).
    file.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
}

TEST(LevelFile, MagicIsTheFirstFiveBytes)
{
    // "POT14" must lead the bytes exactly. Bytes after it are ignored, four bytes are too few, and
    // case counts.
    const struct {
        std::vector<uint8_t> bytes;
        bool match;
    } cases[] = {
        {{'P', 'O', 'T', '1', '4'}, true},
        {{'P', 'O', 'T', '1', '4', 0xFF, 0xFF}, true},
        {{'P', 'O', 'T', '1', 0}, false},
        {{'P', 'O', 'T', '1'}, false},
        {{}, false},
        {{'p', 'O', 'T', '1', '4'}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelFile::HasMagic(c.bytes.data(), uint32_t(c.bytes.size())), c.match);
}

TEST(LevelFile, TitleOf51BytesAndHighBytesWidenBySignExtension)
{
    LevelSource level;
    // 51 characters fill the title field with no terminating zero, and all 51 are still read back.
    level.title = std::string(50, 'a') + "z";
    level.name = "\xE9";
    LevelFile file;
    ASSERT_TRUE(Load(file, WriteLevel(level)));
    const std::u16string title(file.GetTitle());
    EXPECT_EQ(title.size(), 51u);
    EXPECT_EQ(title[50], u'z');

    // 0xE9 becomes 0xFFE9 and 0x80 becomes 0xFF80, while 0x7F stays 0x007F. Loading into the same
    // record replaces the earlier title.
    level.title = "caf\xE9\x7F\x80";
    ASSERT_TRUE(Load(file, WriteLevel(level)));
    const std::u16string wide(file.GetTitle());
    ASSERT_EQ(wide.size(), 6u);
    EXPECT_EQ(wide[3], char16_t(0xFFE9));
    EXPECT_EQ(wide[4], char16_t(0x007F));
    EXPECT_EQ(wide[5], char16_t(0xFF80));
    EXPECT_EQ(file.GetName()[0], char16_t(0xFFE9));
}

TEST(LevelFile, DigestCoversEveryByteIncludingTheTrailer)
{
    LevelSource level = SmallLevel();
    level.trailer = {1, 2, 3};
    const std::vector<uint8_t> bytes = WriteLevel(level);
    LevelFile file;
    ASSERT_TRUE(Load(file, bytes));
    Md5Context md5;
    uint8_t expected[16];
    Md5Init(&md5);
    Md5Update(&md5, bytes.data(), bytes.size());
    Md5Final(&md5, expected);
    EXPECT_EQ(std::memcmp(file.digest, expected, 16), 0);

    // Only the trailer differs, so the counts match while the digests differ.
    level.trailer = {1, 2, 4};
    LevelFile other;
    ASSERT_TRUE(Load(other, WriteLevel(level)));
    EXPECT_NE(std::memcmp(file.digest, other.digest, 16), 0);
    EXPECT_EQ(other.polygons.count, file.polygons.count);
}

TEST(LevelFile, NewRecordAndClearStartZeroed)
{
    LevelFile file;
    for (uint8_t b : file.digest)
        EXPECT_EQ(b, 0);
    for (uint8_t b : file.header)
        EXPECT_EQ(b, 0);
    for (char16_t c : file.titleWide)
        EXPECT_EQ(c, 0);
    ASSERT_TRUE(Load(file, WriteLevel(SmallLevel())));
    // Clear empties the counts and puts a zero at the start of each text field.
    file.Clear();
    EXPECT_EQ(file.polygons.count, 0u);
    EXPECT_EQ(file.objects.count, 0u);
    EXPECT_EQ(file.pictures.count, 0u);
    EXPECT_EQ(file.title[0], 0);
    EXPECT_EQ(file.groundName[0], 0);
}

// A malformed file gives false and leaves nothing loaded.
TEST(LevelFile, MalformedFilesAreRefused)
{
    const LevelSource level = SmallLevel();
    const std::vector<uint8_t> good = WriteLevel(level);
    const LevelCountOffsets at = LevelCountOffsetsOf(level);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first vertex follows the 8-byte polygon count, then the first polygon's 4-byte flags and
    // 4-byte vertex count.
    const uint32_t firstVertex = at.polygons + 8 + 8;
    const uint32_t firstObject = at.objects + 8;
    const uint32_t firstPicture = at.pictures + 8;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    const auto cut = [&](const char* what, uint32_t size) {
        cases.push_back({what, std::vector<uint8_t>(good.begin(), good.begin() + size)});
    };
    const auto count = [&](const char* what, uint32_t offset, double value) {
        std::vector<uint8_t> b = good;
        PutDouble(b, offset, value);
        cases.push_back({what, b});
    };
    const auto coordinate = [&](const char* what, uint32_t offset, double value) {
        std::vector<uint8_t> b = good;
        PutDouble(b, offset, value);
        cases.push_back({what, b});
    };
    cut("empty", 0);
    cut("inside the header", 60);
    // The layout before the polygon count is 5 bytes of magic, 4 more bytes, 32 header bytes and 2
    // zero bytes, then text fields of 51, 16, 10 and 10 bytes. That puts the count at 130, so 134
    // falls inside it.
    cut("before the polygon count", 130);
    cut("inside the polygon count", 134);
    // Cut after the first polygon's flags, before its vertex count.
    cut("inside a polygon head", at.polygons + 8 + 4);
    // Each vertex is two doubles, 16 bytes, so +20 falls inside the second vertex.
    cut("inside the vertices", firstVertex + 20);
    cut("before the object count", at.objects);
    // An object record is 28 bytes (two doubles and three int32), so +27 is one byte short of the
    // first.
    cut("inside the objects", firstObject + 27);
    cut("before the picture count", at.pictures);
    // A picture record is 54 bytes (three 10-byte names, two doubles and two int32), so +53 is one
    // byte short.
    cut("inside the pictures", firstPicture + 53);
    // Counts are doubles. Each of the three is refused when negative, NaN, infinite, huge, or more
    // than the remaining bytes can hold.
    for (uint32_t offset : {at.polygons, at.objects, at.pictures}) {
        count("count -1", offset, -1);
        count("count NaN", offset, nan);
        count("count 1e300", offset, 1e300);
        count("count -inf", offset, -inf);
        count("count past the end", offset, 1000);
    }
    {
        // The same copy is patched twice, so the second case differs from the good file only in
        // that field, now -1.
        std::vector<uint8_t> b = good;
        PutI32(b, at.polygons + 8 + 4, 1000000);
        cases.push_back({"vertex count past the end", b});
        PutI32(b, at.polygons + 8 + 4, -1);
        cases.push_back({"negative vertex count", b});
    }
    coordinate("vertex x NaN", firstVertex, nan);
    coordinate("vertex y inf", firstVertex + 8, inf);
    coordinate("vertex x huge", firstVertex, 1e300);
    // 32768 is finite yet still refused.
    coordinate("vertex x past the limit", firstVertex, 32768);
    coordinate("object y NaN", firstObject + 8, nan);
    // +30 skips the picture's three 10-byte names to reach its x.
    coordinate("picture x -inf", firstPicture + 30, -inf);

    for (const Case& c : cases) {
        // A fresh record per case, so any nonzero count could only come from the failed load.
        LevelFile file;
        EXPECT_FALSE(Load(file, c.bytes)) << c.what;
        EXPECT_EQ(file.polygons.count, 0u) << c.what;
        EXPECT_EQ(file.objects.count, 0u) << c.what;
        EXPECT_EQ(file.pictures.count, 0u) << c.what;
    }
}

TEST(LevelFile, CountsTruncateTowardZero)
{
    LevelSource level = SmallLevel();
    // Two objects remain, so 2.9 must truncate to 2 to match the records present. 1.99 likewise
    // gives the one picture.
    level.objects.pop_back();
    const LevelCountOffsets at = LevelCountOffsetsOf(level);
    std::vector<uint8_t> bytes = WriteLevel(level);
    PutDouble(bytes, at.polygons, 2.9);
    PutDouble(bytes, at.objects, 2.9);
    PutDouble(bytes, at.pictures, 1.99);
    LevelFile file;
    ASSERT_TRUE(Load(file, bytes));
    EXPECT_EQ(file.polygons.count, 2u);
    EXPECT_EQ(file.objects.count, 2u);
    EXPECT_EQ(file.pictures.count, 1u);
    EXPECT_EQ(file.GetPicture(0)->firstValue, 11);

    // -0.5 truncates to 0: a level with no pictures.
    PutDouble(bytes, at.pictures, -0.5);
    // The bytes now end right after the picture count, with no picture record and no trailer.
    bytes.resize(at.pictures + 8);
    ASSERT_TRUE(Load(file, bytes));
    EXPECT_EQ(file.pictures.count, 0u);
}

// An independent writer: Python's struct module, following the file layout table.
TEST(LevelFile, LoadsALevelWrittenByPython)
{
    // A folder of its own: another user's run may have left files in the shared one.
    std::string folder = testing::TempDir() + "python_level.XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/level.lev";
    const std::string script = R"PY(
import struct, sys
def text(s, n): return s.encode('latin-1').ljust(n, b'\0')[:n]
out = b'POT14' + b'\x09\x08\x07\x06' + bytes(range(32)) + b'\0\0'
out += text('Python level', 51) + text('py', 16) + text('ground', 10) + text('sky', 10)
polygons = [(0, [(0.0, 0.0), (12.5, 0.0), (12.5, 3.0), (0.0, 3.0)]), (3, [(1.0, 1.0), (2.0, 1.5), (1.5, 2.0)])]
out += struct.pack('<d', len(polygons))
for flags, vs in polygons:
    out += struct.pack('<ii', flags, len(vs))
    for x, y in vs: out += struct.pack('<dd', x, y)
objects = [(1.0, -1.0, 4, 0, 0), (11.0, -1.0, 1, 0, 0), (6.0, -2.0, 2, 3, 9)]
out += struct.pack('<d', len(objects))
for o in objects: out += struct.pack('<ddiii', *o)
out += struct.pack('<d', 1)
out += text('bush1', 10) + text('t', 10) + text('m', 10) + struct.pack('<ddii', 2.0, -1.5, 5, 6)
out += b'trailing'
open(sys.argv[1], 'wb').write(out)
)PY";
    const std::string scriptPath = folder + "/write_level.py";
    std::FILE* f = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // Needs python3 at /usr/bin; any nonzero exit status fails the test.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + path).c_str()), 0);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The file is 428 bytes: 130 up to the polygon count, 8 + 72 + 56 for the polygons, 8 + 84 for
    // the objects, 8 + 54 for the picture and 8 of trailer.
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    // The files are removed before the checks, so a failing assertion below leaves nothing behind.
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
    rmdir(folder.c_str());

    LevelFile file;
    ASSERT_TRUE(Load(file, bytes));
    // header[5] reads 5 from the block of 0 to 31 that the script wrote after the magic and its
    // four following bytes.
    EXPECT_EQ(file.header[5], 5);
    EXPECT_EQ(std::u16string(file.GetTitle()), u"Python level");
    ASSERT_EQ(file.polygons.count, 2u);
    EXPECT_EQ(file.polygons[0].vertices.count, 4u);
    EXPECT_EQ(file.polygons[0].vertices[1].x, 12.5);
    EXPECT_EQ(file.polygons[1].flags, 3);
    EXPECT_EQ(file.polygons[1].vertices[1].y, 1.5);
    ASSERT_EQ(file.objects.count, 3u);
    EXPECT_EQ(file.objects[2].kind, OBJECT_FOOD);
    EXPECT_EQ(file.objects[2].parameter, 3);
    EXPECT_EQ(file.objects[2].spare, 9);
    ASSERT_EQ(file.pictures.count, 1u);
    EXPECT_EQ(std::u16string_view(file.GetPictureName(0), 5), u"bush1");
    EXPECT_EQ(file.pictures[0].x, 2.0);
    EXPECT_EQ(file.pictures[0].y, -1.5);
    EXPECT_EQ(file.pictures[0].firstValue, 5);

    // Our writer gives the same bytes for the same level (header and gap aside).
    LevelSource same;
    for (int i = 0; i < 32; i++)
        same.header[i] = uint8_t(i);
    same.title = "Python level";
    same.name = "py";
    same.groundTexture = "ground";
    same.skyTexture = "sky";
    same.polygons = {{0, {{0, 0}, {12.5, 0}, {12.5, 3}, {0, 3}}}, {3, {{1, 1}, {2, 1.5}, {1.5, 2}}}};
    same.objects = {{1, -1, 4, 0, 0}, {11, -1, 1, 0, 0}, {6, -2, 2, 3, 9}};
    same.pictures = {{"bush1", "t", "m", 2, -1.5, 5, 6}};
    same.trailer = {'t', 'r', 'a', 'i', 'l', 'i', 'n', 'g'};
    std::vector<uint8_t> ours = WriteLevel(same);
    // WriteLevel's four bytes after the magic are replaced with the script's, so the whole files
    // can be compared.
    std::memcpy(&ours[5], "\x09\x08\x07\x06", 4);
    EXPECT_EQ(ours, bytes);
}

} // namespace

#include "ProgramFolder.h"

namespace {

TEST(LevelFileOnDisk, LoadReadsThroughTheFileSystem)
{
    ProgramFolder folder;
    LevelSource level = SmallLevel();
    level.trailer = {9, 9};
    const std::vector<uint8_t> bytes = WriteLevel(level);
    folder.Write("Maps\\Pack1\\level1.lev", bytes);
    std::vector<uint8_t> wrongMagic = bytes;
    // "POT14" becomes "POT15".
    wrongMagic[4] = '5';
    folder.Write("Maps\\bad.lev", wrongMagic);
    // 200 bytes end inside the second polygon's head, which starts at 194: 138 plus 8 and three
    // 16-byte vertices.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 200);
    folder.Write("Maps\\cut.lev", cut);
    folder.Mount();

    LevelFile file;
    ASSERT_TRUE(file.Load(u"Maps\\Pack1\\level1.lev", folder.Root()));
    LevelFile fromBytes;
    ASSERT_TRUE(Load(fromBytes, bytes));
    // Reading through the file system hashes the same bytes as LoadBytes.
    EXPECT_EQ(std::memcmp(file.digest, fromBytes.digest, 16), 0);
    EXPECT_EQ(file.polygons.count, 2u);
    EXPECT_EQ(file.pictures.count, 1u);

    EXPECT_FALSE(file.Load(u"Maps\\bad.lev", folder.Root()));
    // The failed load also drops the polygons of the earlier successful one.
    EXPECT_EQ(file.polygons.count, 0u);
    EXPECT_FALSE(file.Load(u"Maps\\cut.lev", folder.Root()));
    EXPECT_FALSE(file.Load(u"Maps\\missing.lev", folder.Root()));
    // Paths match case-sensitively, so maps does not find Maps.
    EXPECT_FALSE(file.Load(u"maps\\Pack1\\level1.lev", folder.Root()));
    EXPECT_FALSE(file.Load(u"Maps\\Pack1\\level1.lev", nullptr));
}

TEST(LevelFileOnDisk, ReadTitle)
{
    ProgramFolder folder;
    LevelSource level;
    level.title = "Long way down";
    folder.Write("Maps\\a.lev", WriteLevel(level));
    level.title = "Up";
    std::vector<uint8_t> bytes = WriteLevel(level);
    bytes[0] = 'X';  // the magic is not checked for a title
    folder.Write("Maps\\b.lev", bytes);
    // 60 bytes end inside the title field, which spans bytes 43 to 93, so this file gives an empty
    // title.
    folder.Write("Maps\\short.lev", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
    folder.Mount();

    LevelFile file;
    ASSERT_TRUE(Load(file, WriteLevel(SmallLevel())));
    EXPECT_EQ(file.ReadTitle(u"Maps\\a.lev", folder.Root()), std::u16string_view(u"Long way down"));
    // The title field is cleared before reading, so a shorter title leaves nothing behind.
    EXPECT_EQ(file.ReadTitle(u"Maps\\b.lev", folder.Root()), std::u16string_view(u"Up"));
    EXPECT_EQ(file.polygons.count, 2u);  // nothing else of the record changes
    EXPECT_TRUE(file.ReadTitle(u"Maps\\missing.lev", folder.Root()).IsEmpty());
    EXPECT_EQ(file.title[0], 'U');  // a missing file leaves the record alone
    EXPECT_TRUE(file.ReadTitle(u"Maps\\short.lev", folder.Root()).IsEmpty());
}

} // namespace
