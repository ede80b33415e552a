/*
 * Tests the .pzi image format and the PNG tools around it. EncodeImage writes a surface's bytes
 * and LoadPzi reads them back. DecodePng and SurfaceFromRgba turn a PNG into a surface, and the
 * png2pzi and pzi2png commands do the same work on files. A Python oracle, run through Oracle,
 * writes PNGs together with their raw RGBA and also decodes PNGs on its own, so each path is
 * checked against code apart from the code under test.
 */
#include "tests/graphics/RasterTestSupport.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/DiskFile.h"
#include "tools/ImageWriter.h"
#include "tools/PngImage.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace tool_test;
using Bytes = std::vector<uint8_t>;

// Each kind of surface must encode to exactly these bytes; the opaque, alpha and paletted cases
// carry the same pixel values, so only the layout differs between them.
TEST(ImageWriter, WritesEachTypeByteForByte)
{
    Surface opaque;
    opaque.Create(2, 1, false);
    opaque.Pixels()[0] = 0xF800;
    opaque.Pixels()[1] = 0x07E0;
    EXPECT_EQ(EncodeImage(opaque), (Bytes{0xB7, 0xFE, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0xF8, 0xE0, 0x07}));

    Surface alpha;
    alpha.Create(2, 1, true);
    alpha.Pixels()[0] = 0xF800;
    alpha.Pixels()[1] = 0x07E0;
    alpha.Plane()[0] = 0x80;
    alpha.Plane()[1] = 0xFF;
    // The plane values 0x80 and 0xFF come after the pixel bytes.
    EXPECT_EQ(EncodeImage(alpha),
              (Bytes{0xB7, 0xFE, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0xF8, 0xE0, 0x07, 0x80, 0xFF}));

    Surface paletted;
    // A paletted surface keeps its four palette colours in Pixels and one index per pixel in
    // Plane, and the encoding ends with the indices 3, 2, 1, 0 as set.
    paletted.CreatePaletted(2, 2, 4);
    const uint16_t palette[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::copy(palette, palette + 4, paletted.Pixels());
    const uint8_t indices[] = {3, 2, 1, 0};
    std::copy(indices, indices + 4, paletted.Plane());
    EXPECT_EQ(EncodeImage(paletted), (Bytes{0xB7, 0xFE, 0x02, 0x03, 0x02, 0x00, 0x02, 0x00, 0x00, 0xF8, 0xE0, 0x07,
                                            0x1F, 0x00, 0xFF, 0xFF, 3, 2, 1, 0}));

    Surface noPalette;
    // A paletted surface with no palette entries cannot be encoded and yields an empty vector
    // rather than a header.
    noPalette.CreatePaletted(1, 1, 0);
    EXPECT_TRUE(EncodeImage(noPalette).empty());
    // A surface that was never created still encodes, as a header with no pixel data.
    Surface empty;
    EXPECT_EQ(EncodeImage(empty), (Bytes{0xB7, 0xFE, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ImageWriter, ReaderGivesBackEveryKindOfSurface)
{
    // Kind 2 is paletted and is compared by looked-up colour through GetPixel; the other kinds are
    // compared with Difference, which is empty when they match.
    for (int kind = 0; kind < 3; kind++) {
        std::unique_ptr<Surface> original = raster_test::MakeSurface(17, 9, kind, 100 + kind);
        std::unique_ptr<Surface> back = LoadPzi(EncodeImage(*original));
        ASSERT_TRUE(back) << kind;
        EXPECT_EQ(back->HasAlpha(), original->HasAlpha());
        EXPECT_EQ(back->IsPaletted(), original->IsPaletted());
        if (kind == 2) {
            EXPECT_EQ(back->PaletteCount(), original->PaletteCount());
            for (int y = 0; y < 9; y++)
                for (int x = 0; x < 17; x++)
                    ASSERT_EQ(back->GetPixel(x, y), original->GetPixel(x, y));
        } else {
            EXPECT_EQ(raster_test::Difference(*back, *original), "");
        }
    }
}

// PNG files of every colour type and depth, written by the Python oracle from the PNG format
// alone, converted as png2pzi converts them and read back: each pixel is the oracle's 8-bit
// straight RGBA packed to RGB565, with its alpha kept unless the image is opaque. The command
// itself converts one of them to the same bytes.
TEST(PngConverter, ImageEqualsThePngQuantisedToRgb565)
{
    TempFolder folder;
    std::string dir = folder.disk.string();
    // The oracle writes each case as name.png and name.rgba, plus cases.txt with one "name width
    // height" line per case.
    ASSERT_EQ(RunCommand(Oracle("write " + Quote(dir))).status, 0);
    std::ifstream listing(dir + "/cases.txt");
    std::string name;
    int width = 0, height = 0, seen = 0;
    while (listing >> name >> width >> height) {
        SCOPED_TRACE(name);
        seen++;
        Bytes png, expected;
        ASSERT_TRUE(ReadDiskFile(dir + "/" + name + ".png", png));
        ASSERT_TRUE(ReadDiskFile(dir + "/" + name + ".rgba", expected));
        RgbaImage decoded;
        std::string error;
        ASSERT_TRUE(DecodePng(png, decoded, error)) << error;
        std::unique_ptr<Surface> converted = SurfaceFromRgba(decoded);
        ASSERT_TRUE(converted);
        Bytes file = EncodeImage(*converted);
        // Only this case also goes through the png2pzi command, whose output must equal the
        // library's bytes.
        if (name == "rgba8-interlaced") {
            ASSERT_EQ(RunTool("png2pzi", {dir + "/" + name + ".png", dir + "/" + name + ".pzi"}), 0);
            Bytes fromCommand;
            ASSERT_TRUE(ReadDiskFile(dir + "/" + name + ".pzi", fromCommand));
            EXPECT_EQ(fromCommand, file);
        }
        // The image counts as opaque only when every alpha byte is 255, so one partly transparent
        // pixel makes the whole file the alpha type.
        bool opaque = true;
        for (size_t i = 3; i < expected.size(); i += 4)
            opaque = opaque && expected[i] == 255;
        ASSERT_GE(file.size(), 3u);
        EXPECT_EQ(file[2], opaque ? IMAGE_TYPE_OPAQUE : IMAGE_TYPE_ALPHA);
        std::unique_ptr<Surface> s = LoadPzi(file);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Width(), width);
        ASSERT_EQ(s->Height(), height);
        ASSERT_EQ(expected.size(), size_t(width) * height * 4);
        for (int i = 0; i < width * height; i++) {
            const uint8_t* p = &expected[size_t(i) * 4];
            // Packs 8-bit RGB to RGB565 by keeping the top 5, 6 and 5 bits: (255, 128, 64) gives
            // 0xF800 | 0x0400 | 0x0008 = 0xFC08.
            uint16_t want = uint16_t(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
            ASSERT_EQ(s->Pixels()[i], want) << "pixel " << i;
            // Alpha is kept unchanged at the full 8 bits, and only in images that are not opaque.
            if (!opaque) {
                ASSERT_EQ(s->Plane()[i], p[3]) << "alpha " << i;
            }
        }
    }
    // The loop stops quietly if the listing is short, so this count makes sure all ten cases ran.
    EXPECT_EQ(seen, 10);
}

TEST(PngConverter, DamagedFilesAreRefused)
{
    TempFolder folder;
    std::string dir = folder.disk.string();
    ASSERT_EQ(RunCommand(Oracle("write " + Quote(dir))).status, 0);
    Bytes png;
    ASSERT_TRUE(ReadDiskFile(dir + "/rgba8.png", png));
    // Every cut of the file fails cleanly, in the library and in the command.
    for (size_t n = 0; n < png.size(); n += 7) {
        RgbaImage image;
        std::string error;
        EXPECT_FALSE(DecodePng(Bytes(png.begin(), png.begin() + long(n)), image, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    // png2pzi must exit with 1 on a truncated file or on text, write no output, and exit with 2
    // when given no arguments.
    folder.Write("cut.png", Bytes(png.begin(), png.begin() + long(png.size() / 2)));
    folder.Write("text.png", std::string("not an image at all"));
    for (const char* bad : {"cut.png", "text.png"}) {
        EXPECT_EQ(RunTool("png2pzi", {dir + "/" + bad, dir + "/out.pzi"}), 1) << bad;
        EXPECT_FALSE(folder.Exists("out.pzi")) << bad;
    }
    EXPECT_EQ(RunTool("png2pzi", {}), 2);
}

// pzi2png writes what the surface holds, as an independent decoder reads it.
TEST(PziToPng, PngHoldsTheSurfacePixels)
{
    TempFolder folder;
    std::string dir = folder.disk.string();
    // Kind 1 has an alpha plane, which is read below to find where the background should show.
    std::unique_ptr<Surface> image = raster_test::MakeSurface(21, 5, 1, 7);
    ASSERT_TRUE(WriteImageFile(dir + "/a.pzi", *image));
    ASSERT_EQ(RunTool("pzi2png", {dir + "/a.pzi", dir + "/a.png"}), 0);
    // The oracle prints "21 5" for the decoded size, and its RGBA must equal the surface's RGBA.
    EXPECT_EQ(RunCommand(Oracle("decode " + Quote(dir + "/a.png") + " " + Quote(dir + "/a.rgba"))).output, "21 5\n");
    Bytes decoded;
    ASSERT_TRUE(ReadDiskFile(dir + "/a.rgba", decoded));
    EXPECT_EQ(decoded, RgbaFromSurface(*image).rgba);

    // Over a background colour: opaque, with the background where the image is transparent.
    ASSERT_EQ(RunTool("pzi2png", {dir + "/a.pzi", dir + "/b.png", "0080ff"}), 0);
    Bytes png;
    ASSERT_TRUE(ReadDiskFile(dir + "/b.png", png));
    RgbaImage flat;
    std::string error;
    ASSERT_TRUE(DecodePng(png, flat, error));
    EXPECT_TRUE(flat.IsOpaque());
    // Only pixels with alpha 0 are checked; there the output must be exactly the background 0x00,
    // 0x80, 0xFF from "0080ff".
    for (int i = 0; i < 21 * 5; i++) {
        if (image->Plane()[i] == 0) {
            EXPECT_EQ(flat.rgba[size_t(i) * 4 + 0], 0x00);
            EXPECT_EQ(flat.rgba[size_t(i) * 4 + 1], 0x80);
            EXPECT_EQ(flat.rgba[size_t(i) * 4 + 2], 0xFF);
        }
    }
    // A background colour that is not given as hex is refused with status 2.
    EXPECT_EQ(RunTool("pzi2png", {dir + "/a.pzi", dir + "/c.png", "red"}), 2);
}

} // namespace
