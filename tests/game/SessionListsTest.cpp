// The lists the menu shows, level titles, replay files and race time texts.
#include "tests/game/SessionFixture.h"
#include "tests/game/FrozenFileTimes.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/Says.h"

#include "foundation/VirtualFileSystem.h"
#include "game/BestTimes.h"
#include "game/RaceTime.h"
#include "game/UserList.h"
#include "platform/FileFaults.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/QdfWriter.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Utf8(const std::u16string& s) { return WideString(std::u16string_view(s)).ToUtf8(); }

std::vector<std::string> Utf8(const std::optional<NameList>& list)
{
    std::vector<std::string> out;
    for (const std::u16string& s : *list)
        out.push_back(Utf8(s));
    return out;
}

// An ASCII text as UTF-16.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Level(const char* title) { return RoomLevel("start 2 1.6\n", 30, title); }

class SessionLists : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        WriteLevel("Maps\\Pack1\\01.lev", Level("First"));
        WriteLevel("Maps\\Pack1\\02.lev", Level("Second"));
        folder.Write("Maps\\Pack1\\notes.txt", {1});
        folder.Write("Maps\\Pack1\\UPPER.LEV", {1});
        folder.Write("Maps\\Pack1\\.lev", {1});
        WriteLevel("Maps\\Seven77\\a.lev", Level("Seven"));
        WriteLevel("Maps\\loose.lev", Level("Loose"));
        // The viewer's level lies loose but is no user level; a pack may hold its name.
        WriteLevel("Maps\\Viewer01.lev", Level("Viewer"));
        WriteLevel("Maps\\Seven77\\Viewer01.lev", Level("Seven viewer"));
        folder.Write("images\\packs\\default\\x.pzi", {1});
        folder.Write("images\\packs\\night\\x.pzi", {1});
        folder.Write("Replays\\LastReplay.rep", {'P', 'Z', 'R', 0x11, 9, 9});
        folder.Write("Replays\\a.rep", {1});
        folder.Write("Replays\\B.REP", {1});
        folder.Write("Replays\\.rep", {1});
        folder.Write("Users.dat", {});
        Start();
    }
};

TEST_F(SessionLists, PacksImagePacksAndReplaysInTheOrderOfTheFileTree)
{
    std::optional<NameList> packs, images, replays;
    session->ListPacks(packs);
    session->ListImagePacks(images);
    session->ListReplays(replays);
    ASSERT_TRUE(packs && images && replays);
    EXPECT_EQ(Utf8(packs), (std::vector<std::string>{"Pack1", "Seven77", ".UserLevels."}));
    EXPECT_EQ(Utf8(images), (std::vector<std::string>{"default", "night"}));
    // Upper case and a bare extension are left out; a five-character name is listed.
    EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep", "a.rep"}));
}

TEST_F(SessionLists, AMissingFolderGivesNoList)
{
    std::filesystem::remove_all(folder.folder.disk / "images");
    std::filesystem::remove_all(folder.folder.disk / "Replays");
    folder.Mount();
    std::optional<NameList> images, replays, levels;
    session->ListImagePacks(images);
    session->ListReplays(replays);
    session->ListLevels(levels, u"NoSuchPack");
    EXPECT_FALSE(images || replays || levels);
    session->ListLevels(levels, u"..");
    EXPECT_FALSE(levels);
}

TEST_F(SessionLists, LevelsAreListedAsPathsAndTheLevelListHoldsFileNames)
{
    struct Case {
        const char16_t* pack;
        int32_t prefix;
        std::vector<std::string> paths;
        std::vector<std::string> names;
    } cases[] = {
        {u"Pack1", 11, {"Maps\\Pack1\\01.lev", "Maps\\Pack1\\02.lev"}, {"01.lev", "02.lev"}},
        {u"Seven77", 13, {"Maps\\Seven77\\Viewer01.lev", "Maps\\Seven77\\a.lev"}, {"Viewer01.lev", "a.lev"}},
        {u".UserLevels.", 5, {"Maps\\loose.lev"}, {"loose.lev"}},
    };
    for (const Case& c : cases) {
        std::optional<NameList> levels;
        EXPECT_EQ(session->ListLevels(levels, c.pack), c.prefix);
        ASSERT_TRUE(levels);
        EXPECT_EQ(Utf8(levels), c.paths);
        session->SetPack(c.pack);
        EXPECT_EQ(Utf8(session->levelList), c.names);
        EXPECT_EQ(session->CurrentLevelIndex(), 0);
    }
}

TEST_F(SessionLists, LevelTitlesComeFromTheFiles)
{
    session->SetPack(u"Pack1");
    EXPECT_EQ(session->LevelTitle(0), u"First");
    EXPECT_EQ(session->LevelTitle(1), u"Second");
    EXPECT_EQ(session->LevelTitle(2), u"");
    EXPECT_EQ(session->LevelTitle(-1), u"");
    session->SetPack(u".UserLevels.");
    EXPECT_EQ(session->LevelTitle(0), u"Loose");
}

// A title is read once while its file stays as it was; a file changed or replaced on disk gives
// its new title, one taken away none.
TEST_F(SessionLists, ATitleIsReadAgainOnlyWhenItsFileChanged)
{
    namespace fs = std::filesystem;
    session->SetPack(u"Pack1");
    EXPECT_EQ(session->LevelTitle(0), u"First");
    const fs::path file = folder.folder.disk / "Maps" / "Pack1" / "01.lev";
    const fs::file_time_type time = fs::last_write_time(file);
    const uintmax_t size = fs::file_size(file);
    // New bytes of the same size with the old modification time put back: the status-change
    // time moved with the write.
    WriteLevel("Maps\\Pack1\\01.lev", Level("Fixst"));
    ASSERT_EQ(fs::file_size(file), size);
    fs::last_write_time(file, time);
    EXPECT_EQ(session->LevelTitle(0), u"Fixst");
    {
        // While the file's times stay as they are, new bytes of the same size are not read; new
        // bytes of another size are.
        FrozenFileTimes frozen(file);
        WriteLevel("Maps\\Pack1\\01.lev", Level("Fixet"));
        EXPECT_EQ(session->LevelTitle(0), u"Fixst");
        WriteLevel("Maps\\Pack1\\01.lev", RoomLevel("start 2 1.6\nkiller 5 1.6\n", 30, "Fixed"));
        ASSERT_NE(fs::file_size(file), size);
        EXPECT_EQ(session->LevelTitle(0), u"Fixed");
    }
    // Another file put in its place, of the same size and time.
    WriteLevel("Maps\\Pack1\\other.tmp", Level("Third"));
    fs::last_write_time(folder.folder.disk / "Maps" / "Pack1" / "other.tmp", fs::last_write_time(file));
    fs::rename(folder.folder.disk / "Maps" / "Pack1" / "other.tmp", file);
    EXPECT_EQ(session->LevelTitle(0), u"Third");
    EXPECT_EQ(session->LevelTitle(1), u"Second");
    fs::remove(file);
    EXPECT_EQ(session->LevelTitle(0), u"");
}

// A title that could not be read is read again: nothing of the file's state on disk need move
// between the two reads (here no file could be opened at all), and a permission taken away and
// given back moves neither its size nor its modification time.
TEST_F(SessionLists, ATitleThatCouldNotBeReadIsReadAgain)
{
    namespace fs = std::filesystem;
    session->SetPack(u"Pack1");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::u16string unopened = session->LevelTitle(0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(unopened, u"");
    EXPECT_EQ(session->LevelTitle(0), u"First");

    // As a user whom permissions refuse: the file is theirs, the folders open to them.
    const fs::path file = folder.folder.disk / "Maps" / "Pack1" / "02.lev";
    fs::permissions(folder.folder.disk, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_EQ(chown(file.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
    const uint64_t time = FileModificationTime(WideString::FromUtf8(file.string()).View());
    const int refused = AsUnprivileged([&] {
        if (chmod(file.c_str(), 0) != 0)
            return 1;
        const std::u16string closed = session->LevelTitle(1);
        if (chmod(file.c_str(), 0644) != 0)
            return 2;
        if (FileModificationTime(WideString::FromUtf8(file.string()).View()) != time)
            return 3;
        return closed != u"" ? 4 : session->LevelTitle(1) != u"Second" ? 5 : 0;
    });
    EXPECT_EQ(refused, 0);
}

// A level in an archive: its title is read once while the archive file stays as it was (its
// times held, the same size).
TEST_F(SessionLists, ATitleInAnArchiveIsReadAgainOnlyWhenTheArchiveChanged)
{
    namespace fs = std::filesystem;
    auto archiveOf = [](const std::string& title) {
        std::vector<uint8_t> level;
        std::string error;
        EXPECT_TRUE(CompileLevelTextToBytes(Level(title.c_str()), &level, &error)) << error;
        QdfWriter writer;
        EXPECT_TRUE(writer.AddFile(u"Maps\\Packed\\01.lev", level, false));
        return writer.Build();
    };
    folder.Write("levels.qdf", archiveOf("Packed"));
    folder.Mount();
    session->SetPack(u"Packed");
    ASSERT_EQ(session->LevelCount(), 1u);
    EXPECT_EQ(session->LevelTitle(0), u"Packed");
    const fs::path archive = folder.folder.disk / "levels.qdf";
    const fs::file_time_type time = fs::last_write_time(archive);
    EXPECT_EQ(session->LevelTitle(0), u"Packed");
    {
        FrozenFileTimes frozen(archive);
        folder.Write("levels.qdf", archiveOf("Pecked"));
        EXPECT_EQ(session->LevelTitle(0), u"Packed");
    }
    // The old modification time put back: the status-change time tells the change.
    fs::last_write_time(archive, time);
    EXPECT_EQ(session->LevelTitle(0), u"Pecked");
}

TEST_F(SessionLists, UsersAndBestTimeRows)
{
    for (const char16_t* name : {u"ann", u"bob"})
        ctx->userList->Add(UserList::NewUser(name));
    std::optional<NameList> users;
    session->ListUsers(users);
    EXPECT_EQ(Utf8(users), (std::vector<std::string>{"ann", "bob"}));

    session->SetPack(u"Pack1");
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"bob", u"Pack1\\01.lev", 90125));
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"ann", u"Pack1\\01.lev", 59999));
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"ann", u"Pack1\\02.lev", 125));
    std::optional<std::vector<BestTimeRow>> rows;
    session->BestTimeRows(rows, u"01.lev");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].player, u"ann");
    EXPECT_EQ((*rows)[0].time, u"00:59.99");
    EXPECT_EQ((*rows)[1].player, u"bob");
    EXPECT_EQ((*rows)[1].time, u"01:30.12");
}

TEST_F(SessionLists, DeletingAReplayTakesTheFileAndItsEntry)
{
    session->DeleteReplay(u"..\\Users.dat");
    session->DeleteReplay(u"missing.rep");
    EXPECT_TRUE(std::filesystem::exists(folder.folder.disk / "Users.dat"));
    session->DeleteReplay(u"a.rep");
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays" / "a.rep"));
    std::optional<NameList> replays;
    session->ListReplays(replays);
    EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep"}));
}

// A delete the disk refuses (a Replays folder the player may not write) keeps the file and its
// entry, gives the reason and says it on stderr; the next delete that is let through deletes.
TEST_F(SessionLists, ADeleteTheDiskRefusesKeepsTheReplayAndSaysWhy)
{
    std::string said;
    {
        StderrCapture err;
        InjectFileFault(FileCall::Unlink, 1, EACCES);
        EXPECT_EQ(session->DeleteReplay(u"a.rep"), Reason(Reason::System, EACCES));
        ResetFileFaults();
        said = err.Text();
    }
    EXPECT_THAT(said, ::testing::HasSubstr("replay Replays\\a.rep cannot be deleted: Permission denied\n"));
    EXPECT_TRUE(std::filesystem::exists(folder.folder.disk / "Replays" / "a.rep"));
    std::optional<NameList> replays;
    session->ListReplays(replays);
    EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep", "a.rep"}));
    EXPECT_EQ(session->DeleteReplay(u"a.rep"), Reason());
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays" / "a.rep"));
}

TEST_F(SessionLists, TheLastReplayIsSavedUnderASafeName)
{
    EXPECT_TRUE(session->SaveLastReplayAs(WideString(u"mine")));
    const std::filesystem::path saved = folder.folder.disk / "Replays" / "mine.rep";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), 6u);
    std::optional<NameList> replays;
    session->ListReplays(replays);
    EXPECT_EQ(replays->size(), 3u);

    for (const char16_t* bad : {u"..\\..\\Users", u"a/b", u"", u"\x01"})
        EXPECT_FALSE(session->SaveLastReplayAs(WideString(bad)));
    EXPECT_FALSE(session->SaveLastReplayAs(WideString(std::u16string(100, u'x').c_str())));
    // Names the disk cannot hold: half a surrogate pair, and more bytes than a file name may have.
    for (const std::u16string& unfit : {std::u16string(u"a\xD800" u"b"), std::u16string(87, u'\x20AC')}) {
        EXPECT_FALSE(GameSession::IsReplayNameAccepted(WideString(unfit)));
        EXPECT_FALSE(session->SaveLastReplayAs(WideString(unfit)));
    }
    EXPECT_TRUE(GameSession::IsReplayNameAccepted(WideString(std::u16string(83, u'\x20AC'))));
    EXPECT_TRUE(GameSession::IsReplayNameAccepted(WideString(std::u16string(87, u'x'))));
    // The edges: a name led by a space (the name box says so), the replay path's 91 units, and
    // the disk's 255 bytes (three bytes a euro sign) of name and extension.
    const std::u16string euros(83, u'\x20AC');
    const struct {
        std::u16string name;
        bool accepted;
    } edges[] = {
        {u" a", false}, {u" ", false}, {u"a b", true}, {u"a ", true},
        {std::u16string(87, u'x'), true}, {std::u16string(88, u'x'), false},
        {euros + u"ab", true}, {euros + u"abc", false},
    };
    for (const auto& edge : edges) {
        const std::string name = Utf8(edge.name);
        EXPECT_EQ(GameSession::IsReplayNameAccepted(WideString(edge.name)), edge.accepted) << "\"" << name << "\"";
        EXPECT_EQ(session->SaveLastReplayAs(WideString(edge.name)), edge.accepted) << "\"" << name << "\"";
        std::error_code tooLong; // a name the disk cannot hold is no file either
        EXPECT_EQ(std::filesystem::exists(folder.folder.disk / "Replays" / (name + ".rep"), tooLong), edge.accepted)
            << "\"" << name << "\"";
    }
    EXPECT_EQ(Utf8(euros + u"ab.rep").size(), 255u);
    std::filesystem::remove(folder.folder.disk / "Replays" / "LastReplay.rep");
    folder.Mount();
    EXPECT_FALSE(session->SaveLastReplayAs(WideString(u"other")));
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays" / "other.rep"));
}

// The list holds only replays that can be watched: a name too long for "Replays\" + name to fit
// the replay path is left off it and said once on stderr.
TEST_F(SessionLists, ReplaysTooLongToWatchAreLeftOffAndSaidOnce)
{
    const std::string longest(REPLAY_FILE_NAME_MAX - 4, 'l'), longer(REPLAY_FILE_NAME_MAX - 3, 'x'),
        ninetyFive(95 - 4, 'n');
    for (const std::string& name : {longest, longer, ninetyFive})
        folder.Write("Replays\\" + name + ".rep", {1});
    folder.Mount();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; i++) {
        std::optional<NameList> replays;
        session->ListReplays(replays);
        ASSERT_TRUE(replays);
        EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep", "a.rep", longest + ".rep"}));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::string& name : {longer, ninetyFive})
        EXPECT_THAT(said, ::testing::HasSubstr(Says("replay Replays\\") + name
                                               + ".rep is left off the replays list: its name is longer than 91 characters\n"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2);
    // What is listed can be watched; what is left off could not be.
    EXPECT_TRUE(session->UseNamedReplay(U16(longest + ".rep").c_str()));
    EXPECT_EQ(session->ReplayPath(), U16("Replays\\" + longest + ".rep"));
    for (const std::string& name : {longer, ninetyFive})
        EXPECT_FALSE(session->UseNamedReplay(U16(name + ".rep").c_str())) << name.size();
}

// The replay list is sorted whatever order the files reach the tree in (saved ones join it
// last): the last recording first, then by name without case, case deciding only between names
// that differ in nothing else.
TEST_F(SessionLists, ReplaysAreListedByNameWithTheLastRecordingFirst)
{
    for (const char16_t* name : {u"b", u"_x", u"C", u"A", u"a", u"Zz", u"ab"})
        ASSERT_TRUE(session->SaveLastReplayAs(WideString(name)));
    std::optional<NameList> replays;
    session->ListReplays(replays);
    EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep", "_x.rep", "A.rep", "a.rep", "ab.rep", "b.rep",
                                                       "C.rep", "Zz.rep"}));
    folder.Mount();
    std::optional<NameList> again;
    session->ListReplays(again);
    EXPECT_EQ(again, replays);
}

struct TimeCase {
    float ms;
    const char16_t* text;
};

TEST(FormatRaceTimeTest, ShowsMinutesSecondsAndHundredthsClampedToItsField)
{
    const float inf = std::numeric_limits<float>::infinity();
    const TimeCase cases[] = {
        {0, u"00:00.00"},
        {125, u"00:00.12"},
        {59999, u"00:59.99"},
        {90125, u"01:30.12"},
        {3600000.0f, u"60:00.00"},
        {59999990.0f, u"999:59.99"},  // the largest time the field holds
        {60000000.0f, u"999:59.99"},  // 1000 minutes
        {1e12f, u"999:59.99"},
        {inf, u"999:59.99"},
        {-25, u"00:00.00"},
        {-inf, u"00:00.00"},
        {std::numeric_limits<float>::quiet_NaN(), u"00:00.00"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(FormatRaceTime(c.ms), c.text) << c.ms;
}

} // namespace
