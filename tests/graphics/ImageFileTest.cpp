/*
 * Tests image loading at four levels: raw bytes through LoadImageFile, the header alone through
 * ImageHeader::Read, loading into an existing Surface, and paths resolved through a mounted
 * program folder whose files sit on disk or in an archive. Table-driven cases pair each byte
 * sequence with the surface it must yield, or with refusal. Refusal comes as null from the pointer
 * forms and as a RASTER_ERR code from the Into forms. After a refusal the Into forms leave the
 * surface empty.
 */
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/ImageFile.h"
#include "tools/QdfWriter.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Loads a surface from a byte vector through a MemoryStream and StreamReader. It returns null when
// the loader refuses the data, which the bad cases rely on.
std::unique_ptr<Surface> LoadBytes(const Bytes& bytes)
{
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    return LoadImageFile(reader);
}

// Same path as LoadBytes, but it returns the raster status code and fills the given surface.
int LoadBytesInto(const Bytes& bytes, Surface* surface)
{
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    return LoadImageFileInto(reader, surface);
}

// Takes the first vector by value so the shared header constants stay unchanged.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Kind { Opaque, Alpha, Paletted };

// pixels holds the expected Pixels() values, which for a paletted surface are its palette entries.
// plane holds the expected Plane() bytes: alpha for Kind::Alpha, palette indices for
// Kind::Paletted.
struct GoodCase {
    const char* name;
    Bytes file;
    Kind kind;
    int32_t width, height;
    std::vector<uint16_t> pixels; // or the palette's first entries
    Bytes plane;                  // alpha or indices
};

const Bytes kOpaqueHeader = {0xB7, 0xFE, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00};
const Bytes kAlphaHeader = {0xB7, 0xFE, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00};
const Bytes kPalettedHeader = {0xB7, 0xFE, 0x02, 0x03, 0x02, 0x00, 0x02, 0x00};
const Bytes kRedGreen = {0x00, 0xF8, 0xE0, 0x07};
const Bytes kPalette = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};

// Short data is accepted, not refused. Whatever the file lacks reads as zero, as the
// missing-plane, cut-pixel and header-only cases expect. Bytes past the last expected one are
// ignored.
const GoodCase kGoodCases[] = {
    {"opaque red then green", Concat(kOpaqueHeader, kRedGreen), Kind::Opaque, 2, 1, {0xF800, 0x07E0}, {}},
    {"bytes after the data are ignored", Concat(Concat(kOpaqueHeader, kRedGreen), {1, 2, 3}), Kind::Opaque, 2, 1,
     {0xF800, 0x07E0}, {}},
    {"alpha with its plane", Concat(Concat(kAlphaHeader, kRedGreen), {0x80, 0xFF}), Kind::Alpha, 2, 1,
     {0xF800, 0x07E0}, {0x80, 0xFF}},
    {"alpha plane missing stays 0", Concat(kAlphaHeader, kRedGreen), Kind::Alpha, 2, 1, {0xF800, 0x07E0}, {0, 0}},
    {"alpha plane cut after one byte", Concat(Concat(kAlphaHeader, kRedGreen), {0x40}), Kind::Alpha, 2, 1,
     {0xF800, 0x07E0}, {0x40, 0}},
    {"pixels cut inside the second pixel", Concat(kOpaqueHeader, {0x00, 0xF8, 0xE0}), Kind::Opaque, 2, 1,
     {0xF800, 0x00E0}, {}},
    {"header alone leaves black pixels", kOpaqueHeader, Kind::Opaque, 2, 1, {0, 0}, {}},
    {"paletted: four entries then indices", Concat(Concat(kPalettedHeader, kPalette), {3, 2, 1, 0}), Kind::Paletted,
     2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF}, {3, 2, 1, 0}},
    {"paletted cut in the palette", Concat(kPalettedHeader, {0x00, 0xF8, 0xE0}), Kind::Paletted, 2, 2,
     {0xF800, 0x00E0, 0, 0}, {0, 0, 0, 0}},
    {"paletted cut in the indices", Concat(Concat(kPalettedHeader, kPalette), {3}), Kind::Paletted, 2, 2,
     {0xF800, 0x07E0, 0x001F, 0xFFFF}, {3, 0, 0, 0}},
    {"zero width", {0xB7, 0xFE, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00}, Kind::Opaque, 0, 5, {}, {}},
};

TEST(ImageFile, LoadsEveryTypeAndToleratesShortData)
{
    for (const GoodCase& c : kGoodCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Surface> s = LoadBytes(c.file);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Width(), c.width);
        EXPECT_EQ(s->Height(), c.height);
        // Every successful load is expected to allocate its own buffers rather than point into the
        // stream.
        EXPECT_TRUE(s->OwnsBuffers());
        EXPECT_EQ(s->HasAlpha(), c.kind == Kind::Alpha);
        EXPECT_EQ(s->IsPaletted(), c.kind == Kind::Paletted);
        if (c.kind == Kind::Paletted) {
            // For a paletted surface PaletteCount must equal the number of palette entries the
            // case lists, so pixels doubles as the palette check.
            EXPECT_EQ(s->PaletteCount(), c.pixels.size());
        }
        for (size_t i = 0; i < c.pixels.size(); i++)
            EXPECT_EQ(s->Pixels()[i], c.pixels[i]) << "pixel " << i;
        if (c.kind == Kind::Opaque) {
            // An opaque surface has no plane at all, not a zeroed one.
            EXPECT_EQ(s->Plane(), nullptr);
        }
        // Runs for alpha and paletted cases only, because opaque cases give an empty plane vector.
        for (size_t i = 0; i < c.plane.size(); i++)
            EXPECT_EQ(s->Plane()[i], c.plane[i]) << "plane byte " << i;
    }
}

// Index 200 lies past the four palette entries and must draw black rather than read beyond the
// palette. Index 1 picks the second entry.
TEST(ImageFile, PalettedIndexPastThePaletteShowsBlack)
{
    Bytes file = Concat(Concat(kPalettedHeader, kPalette), {200, 1, 0, 3});
    std::unique_ptr<Surface> s = LoadBytes(file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetPixel(0, 0), Color(0, 0, 0));
    EXPECT_EQ(s->GetPixel(1, 0), Color::FromRGB565(0x07E0));
}

struct BadCase {
    const char* name;
    Bytes file;
};

// Covers headers too short to read, magic bytes in the wrong order, unknown types, and sizes the
// loader must refuse before allocating.
const BadCase kBadCases[] = {
    {"empty file", {}},
    {"seven header bytes", {0xB7, 0xFE, 0x01, 0x00, 0x02, 0x00, 0x01}},
    {"one byte", {0xB7}},
    {"big-endian magic", {0xFE, 0xB7, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0xF8, 0xE0, 0x07}},
    {"type 3", {0xB7, 0xFE, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0xF8, 0xE0, 0x07}},
    {"type 255", {0xB7, 0xFE, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xF8}},
    {"65535 x 65535 alpha", {0xB7, 0xFE, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"65535 x 65535 opaque", {0xB7, 0xFE, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8}},
    {"65535 x 65535 paletted", {0xB7, 0xFE, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"4097 x 4097, just over the cap", {0xB7, 0xFE, 0x01, 0x00, 0x01, 0x10, 0x01, 0x10}},
};

TEST(ImageFile, RefusesBadHeadersAndImpossibleSizes)
{
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LoadBytes(c.file));
        // The surface is created 3 x 3 with alpha first, so the checks below show that a failed
        // load empties a surface that held buffers.
        Surface s;
        s.Create(3, 3, true);
        EXPECT_EQ(LoadBytesInto(c.file, &s), RASTER_ERR_INVALID);
        EXPECT_EQ(s.Width(), 0);
        EXPECT_EQ(s.Pixels(), nullptr);
        EXPECT_EQ(s.Plane(), nullptr);
    }
}

// A header read that runs out of bytes must leave every field zero rather than partly filled.
TEST(ImageFile, HeaderReadGivesZerosOnFailure)
{
    Bytes file = {0xB7, 0xFE, 0x02, 0x07, 0x34, 0x12, 0x78}; // height cut
    MemoryStream stream;
    stream.Attach(file.data(), uint32_t(file.size()));
    StreamReader reader(&stream, true);
    ImageHeader h;
    EXPECT_FALSE(h.Read(reader));
    EXPECT_EQ(h.type, 0);
    EXPECT_EQ(h.paletteCountMinus1, 0);
    EXPECT_EQ(h.width, 0);
    EXPECT_EQ(h.height, 0);

    Bytes good = {0xB7, 0xFE, 0x02, 0x07, 0x34, 0x12, 0x78, 0x56};
    MemoryStream goodStream;
    goodStream.Attach(good.data(), uint32_t(good.size()));
    StreamReader goodReader(&goodStream, true);
    // The same ImageHeader object is reused, so this read must overwrite the fields the failed
    // read zeroed.
    ASSERT_TRUE(h.Read(goodReader));
    EXPECT_EQ(h.type, 2);
    EXPECT_EQ(h.PaletteCount(), 8);
    EXPECT_EQ(h.width, 0x1234);
    EXPECT_EQ(h.height, 0x5678);
}

TEST(ImageFile, IntoFormsReplaceTheSurface)
{
    Surface s;
    s.Create(5, 5, true);
    // A 5 x 5 alpha surface is replaced whole: its size and alpha plane give way to the opaque 2 x
    // 1 image.
    EXPECT_EQ(LoadBytesInto(Concat(kOpaqueHeader, kRedGreen), &s), RASTER_OK);
    EXPECT_EQ(s.Width(), 2);
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.Pixels()[1], 0x07E0);
    // A null destination is refused as an argument error, not as invalid data.
    EXPECT_EQ(LoadBytesInto(kOpaqueHeader, nullptr), RASTER_ERR_ARGUMENT);
}

// A program folder with an image on disk and one in an archive.
class ImageFromFolder : public ::testing::Test {
protected:
    // Writes a loose alpha image and a file the loader refuses into images. It packs a paletted
    // image into data.qdf, then mounts the folder so both sources resolve through one root.
    void SetUp() override
    {
        Bytes alpha = Concat(Concat(kAlphaHeader, kRedGreen), {0x80, 0xFF});
        folder.Write("images/loose.pzi", alpha);
        folder.Write("images/bad.pzi", Bytes{0xB7, 0xFE, 0x09, 0, 1, 0, 1, 0});
        QdfWriter archive;
        archive.AddFile(u"packed\\inner.pzi", Concat(Concat(kPalettedHeader, kPalette), {0, 1, 2, 3}), true);
        ASSERT_TRUE(archive.WriteFile(folder.ProgramPath("data.qdf")));
        fs = MountProgramFolder(folder.disk.string());
        ASSERT_TRUE(fs);
    }
    TempFolder folder;
    std::unique_ptr<VirtualFileSystem> fs;
};

TEST_F(ImageFromFolder, LoadsFromDiskAndArchive)
{
    // Paths use backslashes, matching the name the archive entry was added under.
    std::unique_ptr<Surface> loose = LoadImageFromVfs(fs->GetRoot(), u"images\\loose.pzi");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->Plane()[0], 0x80);
    std::unique_ptr<Surface> packed = LoadImageFromVfs(fs->GetRoot(), u"packed\\inner.pzi");
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->IsPaletted());
    // Pixel (1, 1) reads the last index in the packed file, so it shows the last palette entry.
    EXPECT_EQ(packed->GetPixel(1, 1), Color::FromRGB565(0xFFFF));
}

TEST_F(ImageFromFolder, MissingAndInvalidFiles)
{
    EXPECT_FALSE(LoadImageFromVfs(fs->GetRoot(), u"images\\none.pzi"));
    EXPECT_FALSE(LoadImageFromVfs(fs->GetRoot(), u"images\\bad.pzi"));
    EXPECT_FALSE(LoadImageFromVfs(nullptr, u"images\\loose.pzi"));

    Surface s;
    s.Create(4, 4, false);
    // A null root fails before the surface is touched, so it keeps its width of 4. The
    // missing-file and invalid-file cases below do empty it.
    EXPECT_EQ(LoadImageFromVfsInto(nullptr, u"images\\loose.pzi", &s), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(s.Width(), 4); // untouched
    EXPECT_EQ(LoadImageFromVfsInto(fs->GetRoot(), u"images\\loose.pzi", nullptr), RASTER_ERR_ARGUMENT);
    EXPECT_EQ(LoadImageFromVfsInto(fs->GetRoot(), u"images\\none.pzi", &s), RASTER_ERR_MISSING);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Pixels(), nullptr);
    // The surface is recreated so that the invalid-file case also shows a filled surface being
    // cleared.
    s.Create(4, 4, false);
    EXPECT_EQ(LoadImageFromVfsInto(fs->GetRoot(), u"images\\bad.pzi", &s), RASTER_ERR_INVALID);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(LoadImageFromVfsInto(fs->GetRoot(), u"images\\loose.pzi", &s), RASTER_OK);
    EXPECT_TRUE(s.HasAlpha());
    EXPECT_EQ(s.Plane()[1], 0xFF);
}

} // namespace
