// mkdata's output: written only where it is its own, the same every time, with the archived
// files readable through the file system.
#include "tests/support/Shell.h"
#include "tools/TempFolder.h"

#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "game/SavedTables.h"
#include "tools/FolderBuild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FolderBuild, RefusesPathsThatAreNotItsOwn)
{
    FolderBuild build;
    for (const char* path : {"Users.dat", "Records.dat", "Replays\\LastReplay.rep", "Replays", "", "a\\\\b", "..\\x",
                             "a\\.\\b", "a/b", "brambleton.qdf", "mkdata.list", "caf\xc3\xa9.txt"})
        EXPECT_FALSE(build.Add(path, Bytes("x"), false)) << path;
    // The file of every table the game saves is the player's.
    for (const SavedTable& table : SavedTables()) {
        const std::string file = WideString(table.fileName).ToUtf8();
        EXPECT_FALSE(build.Add(file, Bytes("x"), false)) << file;
    }
    EXPECT_TRUE(build.Add("Maps\\Pack\\01.lev", Bytes("x"), false));
    EXPECT_TRUE(build.Add("Replays.txt", Bytes("x"), false));
}

TEST(FolderBuild, ARebuildTouchesOnlyItsOwnFiles)
{
    TempFolder out;
    // What the player made.
    out.Write("Users.dat", "users");
    out.Write("Records.dat", "records");
    out.Write("Replays/LastReplay.rep", "replay");
    out.Write("Maps/Mine.lev", "my level");
    out.Write("Maps/Pack/Mine.lev", "another");

    FolderBuild first;
    first.Add("Maps\\Pack\\01.lev", Bytes("one"), false);
    first.Add("Maps\\Pack\\02.lev", Bytes("two"), false);
    first.Add("Maps\\Old.lev", Bytes("old"), false);
    first.Add("music\\E1.wav", Bytes("engine"), true);
    std::string error;
    ASSERT_TRUE(first.Write(out.disk, "digest-1", error)) << error;
    EXPECT_TRUE(FolderBuild::IsUpToDate(out.disk, "digest-1"));
    EXPECT_FALSE(FolderBuild::IsUpToDate(out.disk, "digest-2"));
    EXPECT_EQ(out.Read("Maps/Pack/01.lev"), "one");
    EXPECT_TRUE(out.Exists("brambleton.qdf"));
    EXPECT_FALSE(out.Exists("music")); // archived, not loose

    // A changed file of its own is no longer up to date.
    out.Write("Maps/Pack/02.lev", "edited");
    EXPECT_FALSE(FolderBuild::IsUpToDate(out.disk, "digest-1"));

    // The next build drops 02 and Old; the edited 02 was changed by someone and stays.
    FolderBuild second;
    second.Add("Maps\\Pack\\01.lev", Bytes("one, again"), false);
    second.Add("music\\E1.wav", Bytes("engine"), true);
    ASSERT_TRUE(second.Write(out.disk, "digest-2", error)) << error;
    EXPECT_EQ(out.Read("Maps/Pack/01.lev"), "one, again");
    EXPECT_EQ(out.Read("Maps/Pack/02.lev"), "edited");
    EXPECT_FALSE(out.Exists("Maps/Old.lev"));
    EXPECT_EQ(out.Read("Users.dat"), "users");
    EXPECT_EQ(out.Read("Records.dat"), "records");
    EXPECT_EQ(out.Read("Replays/LastReplay.rep"), "replay");
    EXPECT_EQ(out.Read("Maps/Mine.lev"), "my level");
    EXPECT_EQ(out.Read("Maps/Pack/Mine.lev"), "another");
    EXPECT_TRUE(FolderBuild::IsUpToDate(out.disk, "digest-2"));
    // No temporaries are left behind.
    for (const auto& entry : fs::recursive_directory_iterator(out.disk))
        EXPECT_EQ(entry.path().string().find(".mkdata-new"), std::string::npos) << entry.path();
}

TEST(FolderBuild, ArchivedFilesAreReadThroughTheFileSystem)
{
    TempFolder out;
    FolderBuild build;
    build.Add("music\\E1.wav", Bytes("engine one"), true);
    build.Add("images\\packs\\default\\sky.pzi", Bytes("the sky"), true);
    build.Add("images\\loading.pzi", Bytes("loose"), false);
    std::string error;
    ASSERT_TRUE(build.Write(out.disk, "d", error)) << error;
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"brambleton.qdf", "images", "mkdata.list"}));
    EXPECT_EQ(out.Names("images"), (std::vector<std::string>{"loading.pzi"}));

    std::unique_ptr<VirtualFileSystem> vfs = MountProgramFolder(out.disk.string());
    ASSERT_TRUE(vfs);
    for (const auto& [path, text] : {std::pair{u"music\\E1.wav", "engine one"},
                                     {u"images\\packs\\default\\sky.pzi", "the sky"},
                                     {u"images\\loading.pzi", "loose"}}) {
        StreamReader* reader = vfs->GetRoot()->OpenRead(WideString(path));
        ASSERT_TRUE(reader);
        std::string read(size_t(reader->GetSize()), '\0');
        EXPECT_EQ(reader->Read(read.data(), uint32_t(read.size())), int32_t(read.size()));
        EXPECT_EQ(read, text);
        DeleteStreamReader(reader);
    }
}

// "path md5" for every file below a folder, from Python's hashlib: an oracle apart from the code
// that wrote the files.
std::map<std::string, std::string> Md5Listing(const fs::path& folder)
{
    const std::string script =
        "import hashlib, os, sys\n"
        "root = sys.argv[1]\n"
        "for base, dirs, files in os.walk(root):\n"
        "    for name in files:\n"
        "        path = os.path.join(base, name)\n"
        "        print(os.path.relpath(path, root), hashlib.md5(open(path, 'rb').read()).hexdigest())\n";
    int status = 0;
    const std::string output = RunShell("/usr/bin/python3 -c \"" + script + "\" '" + folder.string() + "'", &status);
    std::map<std::string, std::string> listing;
    EXPECT_EQ(status, 0) << output;
    std::istringstream lines(output);
    std::string path, digest;
    while (lines >> path >> digest)
        listing[path] = digest;
    return listing;
}

// The mkdata program builds the folder again, into a folder that already holds a player's files:
// every file it makes is the same as in build/game, byte for byte, and the player's files are
// untouched, by that build and by a second run that finds the folder up to date.
TEST(Mkdata, TheProgramBuildsTheSameFolderAndLeavesThePlayersFiles)
{
    const fs::path game = fs::path(BRAMBLETON_BINARY_DIR) / "game";
    const std::string mkdata = (fs::path(BRAMBLETON_BINARY_DIR) / "tools" / "mkdata").string();
    const std::string data = (fs::path(BRAMBLETON_SOURCE_DIR) / "data").string();
    const std::map<std::string, std::string> players = {
        {"Users.dat", "users"},
        {"Records.dat", "records"},
        {"Replays/LastReplay.rep", "replay"},
        {"Maps/Mine.lev", "my level"},
        {"Maps/Beginner/09.lev", "my level in a pack"},
    };
    TempFolder out;
    std::map<std::string, fs::file_time_type> times;
    for (const auto& [path, text] : players) {
        out.Write(path, text);
        out.SetTime(path, 1000);
        times[path] = fs::last_write_time(out.Disk(path));
    }

    const std::map<std::string, std::string> built = Md5Listing(game);
    ASSERT_TRUE(built.count("mkdata.list"));
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE(run);
        int status = 0;
        const std::string output = RunShell(mkdata + " '" + data + "' '" + out.disk.string() + "'", &status);
        ASSERT_EQ(status, 0) << output;
        std::map<std::string, std::string> again = Md5Listing(out.disk);
        for (const auto& [path, text] : players) {
            EXPECT_EQ(out.Read(path), text) << path;
            EXPECT_EQ(fs::last_write_time(out.Disk(path)), times[path]) << path;
            again.erase(path);
        }
        // The manifest is among the files, so the same list of files with the same digest of
        // the sources was written.
        size_t compared = 0;
        for (const auto& [path, digest] : again) {
            auto found = built.find(path);
            ASSERT_NE(found, built.end()) << path << " is not in build/game";
            EXPECT_EQ(digest, found->second) << path;
            compared++;
        }
        EXPECT_GT(compared, 25u);
    }
}

} // namespace
