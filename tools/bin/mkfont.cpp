// mkfont FONT.ttf SIZE RRGGBB OUT: rasterises a scalable font at SIZE pixels in one colour into
// OUT.fnt and its glyph strip OUT.pzi, covering U+0020-U+007E and U+00A0-U+00FF.
#include "tools/FontBuilder.h"
#include "tools/FontWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    char* end = nullptr;
    long size = argc == 5 ? std::strtol(argv[2], &end, 10) : 0;
    bool sizeOk = argc == 5 && *argv[2] && !*end;
    unsigned long rgb = argc == 5 ? std::strtoul(argv[3], &end, 16) : 0;
    bool colorOk = argc == 5 && *argv[3] && !*end && rgb <= 0xFFFFFF;
    if (!sizeOk || !colorOk) {
        std::fprintf(stderr, "usage: %s FONT.ttf SIZE RRGGBB OUT\n", argv[0]);
        return 2;
    }
    FontBuildOptions options;
    options.fontPath = argv[1];
    options.pixelSize = int32_t(std::min<long>(std::max<long>(size, 0), FONT_BUILD_MAX_PIXEL_SIZE + 1));
    options.color = Color(int(rgb >> 16), int(rgb >> 8), int(rgb));
    BuiltFont font;
    std::string error;
    if (!BuildFont(options, font, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    if (!WriteFontFiles(argv[4], font.metrics, *font.strip)) {
        std::fprintf(stderr, "%s: cannot write %s.fnt and %s.pzi\n", argv[0], argv[4], argv[4]);
        return 1;
    }
    return 0;
}
