// mkdata [--force] DATA OUT: builds the program folder OUT from the sources in DATA. Nothing is
// done when OUT already holds the build of these sources by this mkdata (unless --force); only
// mkdata's own files in OUT are ever written or removed.
#include "tools/DataBuild.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    int first = 1;
    bool force = argc > 1 && std::string(argv[1]) == "--force";
    if (force)
        first = 2;
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: %s [--force] DATA OUT\n", argv[0]);
        return 2;
    }
    std::filesystem::path data = argv[first];
    std::filesystem::path out = argv[first + 1];

    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::vector<uint8_t> builder((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    std::string digest = BuildInputDigest(data, builder);
    if (!force && FolderBuild::IsUpToDate(out, digest))
        return 0;

    FolderBuild folder;
    std::string error;
    if (!BuildProgramFolder(data, folder, error) || !folder.Write(out, digest, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
