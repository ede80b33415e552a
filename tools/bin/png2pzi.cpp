// png2pzi IN.png OUT.pzi: converts a PNG image to a ".pzi" image, RGB565 with straight alpha;
// an image without a transparent pixel is written without an alpha plane.
#include "tools/DiskFile.h"
#include "tools/ImageWriter.h"
#include "tools/PngImage.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT.pzi\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> png;
    if (!ReadDiskFile(argv[1], png)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    RgbaImage image;
    std::string error;
    if (!DecodePng(png, image, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.c_str());
        return 1;
    }
    std::unique_ptr<Surface> surface = SurfaceFromRgba(image);
    if (!surface || !WriteImageFile(argv[2], *surface)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
