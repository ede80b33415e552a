// mkloc SOURCE.txt OUT.loc: compiles a localisation table from its source text.
#include "tools/DiskFile.h"
#include "tools/LocalizationFile.h"

#include <cstdio>
#include <string>
#include <vector>

// Exit status is 2 for a wrong argument count, 1 when reading, parsing or writing fails, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.txt OUT.loc\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> source;
    if (!ReadDiskFile(argv[1], source)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    LocalizationSource table;
    std::string error;
    // Parse errors are prefixed with the source file name instead of the program name.
    if (!ParseLocalizationSource(std::string(source.begin(), source.end()), table, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = BuildLocalizationFile(table);
    // An empty table image counts as a write failure, and the short-circuit means no empty OUT.loc
    // is created.
    if (bytes.empty() || !WriteDiskFile(argv[2], bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
