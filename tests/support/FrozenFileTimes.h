#pragma once
// A file whose times hold still: while a FrozenFileTimes lives, stat (as the test program itself
// defines it) gives the file the modification and status-change times it had when the object was
// made, whatever is written to it. It shows what else of a file's state on disk tells a change.
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace frozen_file_times {
inline std::string path; // empty: no file held
inline timespec modification{};
inline timespec statusChange{};
} // namespace frozen_file_times

extern "C" inline int stat(const char* path, struct stat* st) noexcept
{
    using Stat = int (*)(const char*, struct stat*);
    static const Stat real = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
    const int result = real(path, st);
    if (result == 0 && !frozen_file_times::path.empty() && frozen_file_times::path == path) {
        st->st_mtim = frozen_file_times::modification;
        st->st_ctim = frozen_file_times::statusChange;
    }
    return result;
}

class FrozenFileTimes {
public:
    explicit FrozenFileTimes(const std::filesystem::path& file)
    {
        struct stat st{};
        if (::stat(file.c_str(), &st) != 0)
            return;
        frozen_file_times::modification = st.st_mtim;
        frozen_file_times::statusChange = st.st_ctim;
        frozen_file_times::path = file.string();
    }
    ~FrozenFileTimes() { frozen_file_times::path.clear(); }
    FrozenFileTimes(const FrozenFileTimes&) = delete;
    FrozenFileTimes& operator=(const FrozenFileTimes&) = delete;
};
