#pragma once
// Fixtures shared by the profile and best-time tests: a scratch program folder with its file
// tree, a key folder for the sealed password, a level list of a given length, and byte buffers
// read and written through the typed streams.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "foundation/VirtualFileSystem.h"
#include "game/PackLevels.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A level list of count levels in a pack.
struct TestLevels : PackLevels {
    TestLevels(uint32_t n, std::u16string pack = u"Pack") : count(n), name(std::move(pack)) {}
    uint32_t LevelCount() const override { return count; }
    const char16_t* CurrentPackName() const override { return name.c_str(); }
    uint32_t count;
    std::u16string name;
};

// A fresh folder with a program folder "game" and a key folder "data" (XDG_DATA_HOME) below it.
struct ScratchFolder {
    ScratchFolder()
    {
        path = folder.disk;
        std::filesystem::create_directory(GameDir());
        setenv("XDG_DATA_HOME", DataDir().c_str(), 1);
    }
    ~ScratchFolder() { unsetenv("XDG_DATA_HOME"); }
    std::filesystem::path GameDir() const { return path / "game"; }
    std::filesystem::path DataDir() const { return path / "data"; }
    std::filesystem::path KeyFile() const { return DataDir() / "brambleton" / "secret.key"; }
    std::filesystem::path GameFile(const char* name) const { return GameDir() / name; }

    // A new file tree of the program folder, as at start-up.
    std::unique_ptr<VirtualFileSystem> Tree() const
    {
        return MountProgramFolder(folder.Disk("game").string());
    }

    TempFolder folder;
    std::filesystem::path path;
};

inline void WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs load over the bytes through a reader; returns what load returns.
template <class Load>
bool LoadBytes(const Bytes& bytes, Load load)
{
    MemoryStream stream;
    stream.Attach(bytes.data(), uint32_t(bytes.size()));
    StreamReader reader(&stream, true);
    return load(reader);
}

// The bytes that save writes through a writer.
template <class Save>
Bytes SaveBytes(Save save)
{
    MemoryStream stream;
    stream.AllocateGrowable();
    StreamWriter writer(&stream, true);
    EXPECT_TRUE(save(writer));
    return Bytes(stream.begin, stream.begin + stream.Tell());
}

// Runs an oracle script of tests/game (the layout oracle by default) with arguments; true when it
// succeeded.
inline bool RunOracle(const std::string& arguments, const char* script = "record_files.py")
{
    std::string command = std::string("/usr/bin/python3 ") + BRAMBLETON_SOURCE_DIR + "/tests/game/" + script + " "
        + arguments;
    return std::system(command.c_str()) == 0;
}

// True when needle occurs in haystack.
inline bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The UTF-16LE bytes of a text, without a NUL.
inline Bytes Utf16Bytes(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}
