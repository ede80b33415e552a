/*
 * Replaces stat for the whole process: each call goes on to the next stat in link order, and a
 * successful call on exactly the held path string gets the times recorded at construction.
 */
#include "tests/game/FrozenFileTimes.h"

#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string frozenPath; // empty: no file held
timespec modification{};
timespec statusChange{};

using Stat = int (*)(const char*, struct stat*);

Stat RealStat()
{
    static const Stat real = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
    return real;
}

} // namespace

extern "C" int stat(const char* path, struct stat* st) noexcept
{
    const int result = RealStat()(path, st);
    if (result == 0 && !frozenPath.empty() && frozenPath == path) {
        st->st_mtim = modification;
        st->st_ctim = statusChange;
    }
    return result;
}

FrozenFileTimes::FrozenFileTimes(const std::filesystem::path& file)
{
    struct stat st{};
    // A file stat cannot reach is not held, so every call passes through unchanged.
    if (RealStat()(file.c_str(), &st) != 0)
        return;
    modification = st.st_mtim;
    statusChange = st.st_ctim;
    frozenPath = file.string();
}

FrozenFileTimes::~FrozenFileTimes() { frozenPath.clear(); }
