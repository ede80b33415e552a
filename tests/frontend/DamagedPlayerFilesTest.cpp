// Damaged player files at start-up, in the whole program over a copy of the built program folder:
// each is told once in the menu (its name, that it could not be read, and the copy that keeps
// what it held) and on stderr, and the copy holds the damaged bytes exactly, as private as the
// file was.
#include "tests/frontend/JourneyFixture.h"

#include "frontend/MenuEntries.h"
#include "gui/MessageBox.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// A title and a body of a box the menu showed.
using Told = std::pair<std::string, std::string>;

} // namespace

TEST_F(MenuJourney, DamagedPlayerFilesAreEachToldOnceAndKeptByteForByte)
{
    WriteRiderWithATime();
    // Each file is cut inside a record after a whole one.
    const std::vector<uint8_t> soundUsers = ReadFileBytes(folder.disk / "Users.dat");
    const std::vector<uint8_t> soundTimes = ReadFileBytes(folder.disk / "Records.dat");
    std::vector<uint8_t> users = soundUsers, times = soundTimes;
    users.insert(users.end(), {7, 0, 0, 0, 0, 0, 128, 63, 1});
    times.insert(times.end(), {3, 0, 0});
    folder.Write("Users.dat", users);
    folder.Write("Records.dat", times);
    // The player keeps the file of the sealed password private.
    const auto owner = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(folder.disk / "Users.dat", owner);

    std::vector<Told> told;
    std::string notRead, lines;
    auto box = [] { return dynamic_cast<const TitledMessageBox*>(GuiManager::GetInstance()->Popup()); };
    auto answer = [&] {
        notRead = Text(ENTRY_NOT_READ);
        lines = "\n" + Text(ENTRY_COULD_NOT_READ) + "\n" + Text(ENTRY_KEPT_IN) + "\n";
        told.push_back({Utf8(box()->title), Utf8(box()->body)});
        GuiManager::GetInstance()->Popup()->OnOk(nullptr);
    };
    Add("first box", [&] { return InMenu() && box(); }, answer);
    Add("second box", [&] { return InMenu() && box(); }, answer);
    int more = 0;
    QuitAfterQuietFrames("no more boxes", more);
    const auto [stuck, said] = RunSaying();
    ASSERT_EQ(stuck, "");
    EXPECT_EQ(told, (std::vector<Told>{{notRead, "Users.dat" + lines + "Users.dat.bak"},
                                       {notRead, "Records.dat" + lines + "Records.dat.bak"}}));
    EXPECT_EQ(more, 0);
    for (const std::string file : {"Users.dat", "Records.dat"})
        EXPECT_THAT(said, ::testing::HasSubstr(file + " could not be read whole; what it held is kept in " + file + ".bak"));
    EXPECT_EQ(ReadFileBytes(folder.disk / "Users.dat.bak"), users);
    for (const char* file : {"Users.dat", "Users.dat.bak"})
        EXPECT_EQ(std::filesystem::status(folder.disk / file).permissions(), owner) << file;
    EXPECT_EQ(ReadFileBytes(folder.disk / "Records.dat.bak"), times);
    // What was sound is written back; nothing else was kept.
    EXPECT_EQ(ReadFileBytes(folder.disk / "Records.dat"), soundTimes);
    EXPECT_FALSE(std::filesystem::exists(folder.disk / "Users.dat.bak2"));
    EXPECT_FALSE(std::filesystem::exists(folder.disk / "Records.dat.bak2"));
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList stored;
    stored.Load(fileSystem->GetRoot());
    EXPECT_FALSE(stored.NeedsBackup());
    EXPECT_NE(stored.FindByName(u"rider"), nullptr);
}
