#pragma once
// A file whose times hold still: while a FrozenFileTimes lives, stat (as this test program
// defines it, over the C library's and a sanitizer's own) gives the file the modification and
// status-change times it had when the object was made, whatever is written to it. It shows what
// else of a file's state on disk tells a change. One at a time.
#include <filesystem>

class FrozenFileTimes {
public:
    explicit FrozenFileTimes(const std::filesystem::path& file);
    ~FrozenFileTimes();
    FrozenFileTimes(const FrozenFileTimes&) = delete;
    FrozenFileTimes& operator=(const FrozenFileTimes&) = delete;
};
