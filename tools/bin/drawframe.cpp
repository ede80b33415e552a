// drawframe FOLDER LEVEL OUT.png [--script SCRIPT --time MS] [--pack NAME]
// drawframe FOLDER --replay NAME [--time MS] OUT.png [--pack NAME]
// Renders one frame of the game view to a PNG: a level below FOLDER\Maps ("pack\file.lev" or
// "pack/file.lev"; a user level as "file.lev") with the bike at its start or ridden by a
// solution script to a race time, or a replay of FOLDER\Replays played back to a race time.
#include "foundation/WideString.h"
#include "game/AppContext.h"
#include "tools/DiskFile.h"
#include "tools/FrameRender.h"
#include "tools/PngImage.h"
#include "tools/SolutionRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s FOLDER LEVEL OUT.png [--script SCRIPT --time MS] [--pack NAME]\n"
                 "       %s FOLDER --replay NAME [--time MS] OUT.png [--pack NAME]\n",
                 program, program);
    return 2;
}

std::u16string GamePath(const std::string& text)
{
    std::string path = text;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return std::u16string(WideString::FromUtf8(path).View());
}

} // namespace

int main(int argc, char** argv)
{
    FrameRequest request;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if ((arg == "--pack" || arg == "--replay" || arg == "--time" || arg == "--script") && i + 1 >= argc)
            return Usage(argv[0]);
        if (arg == "--script") {
            std::ifstream in(argv[++i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!in || !ParseSolutionScript(text.str(), request.script, error)) {
                std::fprintf(stderr, "%s: %s\n", argv[i], in ? error.c_str() : "cannot read");
                return 1;
            }
        } else if (arg == "--pack") {
            request.imagePack = GamePath(argv[++i]);
        } else if (arg == "--replay") {
            request.replay = GamePath(argv[++i]);
        } else if (arg == "--time") {
            char* end = nullptr;
            const double ms = std::strtod(argv[++i], &end);
            if (*end || !(ms >= 0 && ms <= 6e7))
                return Usage(argv[0]);
            request.raceTimeMs = float(ms);
        } else {
            positional.push_back(arg);
        }
    }
    const size_t wanted = request.replay.empty() ? 3 : 2;
    if (positional.size() != wanted || request.imagePack.empty() || (!request.replay.empty() && !request.script.empty()))
        return Usage(argv[0]);
    request.folder = positional[0];
    if (request.replay.empty())
        request.level = GamePath(positional[1]);
    const std::string out = positional.back();

    Surface frame;
    std::string error;
    const bool rendered = RenderLevelFrame(request, frame, &error);
    AppContext::Instance(true);
    if (!rendered) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> png = EncodePng(RgbaFromSurface(frame));
    if (png.empty() || !WriteDiskFile(out, png)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
        return 1;
    }
    return 0;
}
