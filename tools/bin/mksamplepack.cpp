// mksamplepack FOLDER [PACK]: writes the sample image pack (flat, numbered sprite frames, a sky
// and a ground texture that encode their pixel positions, and the bottom panel) into a program
// folder, for frames to look at before the game's art is built.
#include "tools/SamplePack.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [PACK]\n", argv[0]);
        return 2;
    }
    SamplePackOptions options;
    if (argc == 3)
        options.pack = argv[2];
    if (!WriteSamplePack(argv[1], options)) {
        std::fprintf(stderr, "%s: cannot write the pack into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
