#pragma once
// What the front-end tests share: a small level (a room with two food objects and an exit), and
// shell commands with their output.
#include "tools/FontBuilder.h"
#include "tools/FontWriter.h"
#include "tools/LevelText.h"
#include "tools/Scenario.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline const std::string ROOM_LEVEL = RoomLevel("start 2 1.6\nfood 20 1\nfood 25 1\nexit 28 1\n");

// Compiles the room into a file of the folder.
inline void WriteRoomLevel(const TempFolder& folder, const char* relative)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes(ROOM_LEVEL, &bytes, &error)) << error;
    folder.Write(relative, bytes);
}

// Builds DejaVu Sans Bold at 12 pixels into the folder as base (".fnt" and ".pzi").
inline void WriteTestFont(const TempFolder& folder, const char* base)
{
    FontBuildOptions options;
    options.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    options.characters = {{0x20, 0x7E}};
    BuiltFont font;
    std::string error;
    ASSERT_TRUE(BuildFont(options, font, error)) << error;
    std::filesystem::create_directories(folder.Disk(base).parent_path());
    ASSERT_TRUE(WriteFontFiles(folder.Disk(base).string(), font.metrics, *font.strip));
}

// Runs a shell command: its standard output and error, and its exit status.
inline std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    int result = pclose(pipe);
    if (status)
        *status = result;
    return output;
}
