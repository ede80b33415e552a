// "Users.dat" reader: any bytes load without fault, and what they load saves to a file that
// loads whole into the same profiles.
#include "fuzz/RecordBytes.h"
#include "game/UserList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string keyFolder;

void RemoveKeyFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(keyFolder, ignored);
}

// Forgets the opened passwords, whose sealed form differs at every save.
void ForgetPasswords(UserList& list)
{
    for (uint32_t i = 0; i < list.Count(); i++)
        list.At(i)->password.Clear();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The sealed password needs a key: keep it in a folder of our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-users-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        abort();
    keyFolder = pattern;
    setenv("XDG_DATA_HOME", keyFolder.c_str(), 1);
    atexit(RemoveKeyFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    UserList first;
    LoadTable(data, size, first);
    first.SealPasswords();  // as a save does: a password read in the clear is sealed
    std::vector<uint8_t> saved = SaveTable(first);

    UserList second;
    if (!LoadTable(saved.data(), saved.size(), second) || second.Count() != first.Count())
        abort();
    for (uint32_t i = 0; i < first.Count(); i++) {
        const CountedText& a = first.At(i)->password;
        const CountedText& b = second.At(i)->password;
        if (a.Units() != b.Units())
            abort();
    }
    ForgetPasswords(first);
    ForgetPasswords(second);
    if (SaveTable(first) != SaveTable(second))
        abort();
    return 0;
}
