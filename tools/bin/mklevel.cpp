// mklevel SOURCE.txt OUT.lev: compiles one level from the level text format.
#include "tools/LevelText.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mklevel SOURCE.txt OUT.lev\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mklevel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileLevelTextToBytes(text.str(), &bytes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteBytesToFile(bytes, argv[2])) {
        std::fprintf(stderr, "mklevel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
