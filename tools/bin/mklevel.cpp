// mklevel SOURCE.txt OUT.lev: compiles one level from the level text format. A level the game
// would refuse is not written; the mistakes that the game would show as a broken level are
// warned of, and the level is written all the same.
#include "tools/DiskFile.h"
#include "tools/LevelCheck.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const USAGE = "usage: mklevel SOURCE.txt OUT.lev\n"
                          "Compiles a level from the level text format (tools/LevelText.h) to a \".lev\" file.\n"
                          "A level the game would refuse is not written; one it would show broken is warned of\n"
                          "on stderr, with its line, and written.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!ReadDiskFile(argv[1], text)) {
        std::fprintf(stderr, "mklevel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::vector<LevelWarning> warnings;
    std::string error;
    if (!BuildLevelText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &bytes, &warnings,
                        &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const LevelWarning& warning : warnings)
        std::fprintf(stderr, "%s: %s\n", argv[1], WarningText(warning).c_str());
    if (!WriteDiskFile(argv[2], bytes)) {
        std::fprintf(stderr, "mklevel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
