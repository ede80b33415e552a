// pzi2png IN.pzi OUT.png [RRGGBB]: saves a ".pzi" image (a font's glyph strip, say) as a PNG
// to look at. With a background colour the image is laid over it and written opaque.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "graphics/ImageFile.h"
#include "tools/DiskFile.h"
#include "tools/PngImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool ParseColor(const char* text, uint32_t& rgb)
{
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 16);
    if (!*text || *end || v > 0xFFFFFF)
        return false;
    rgb = uint32_t(v);
    return true;
}

// Straight alpha over an opaque colour, rounded.
void Flatten(RgbaImage& image, uint32_t rgb)
{
    const uint32_t background[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        uint32_t a = image.rgba[i + 3];
        for (int c = 0; c < 3; c++)
            image.rgba[i + c] = uint8_t((image.rgba[i + c] * a + background[c] * (255 - a) + 127) / 255);
        image.rgba[i + 3] = 255;
    }
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t background = 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && !ParseColor(argv[3], background))) {
        std::fprintf(stderr, "usage: %s IN.pzi OUT.png [RRGGBB]\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadDiskFile(argv[1], bytes) || bytes.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    std::unique_ptr<Surface> surface = LoadImageFile(reader);
    if (!surface || surface->Width() == 0 || surface->Height() == 0) {
        std::fprintf(stderr, "%s: %s is not an image\n", argv[0], argv[1]);
        return 1;
    }
    RgbaImage image = RgbaFromSurface(*surface);
    if (argc == 4)
        Flatten(image, background);
    std::vector<uint8_t> png = EncodePng(image);
    if (png.empty() || !WriteDiskFile(argv[2], png)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
