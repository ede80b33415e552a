// The lists the menu shows, level titles, replay files and race time texts.
#include "tests/game/SessionFixture.h"
#include "tests/support/Says.h"

#include "foundation/VirtualFileSystem.h"
#include "game/BestTimes.h"
#include "game/RaceTime.h"
#include "game/UserList.h"
#include "tools/QdfWriter.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

std::string Utf8(const std::u16string& s) { return WideString(std::u16string_view(s)).ToUtf8(); }

std::vector<std::string> Utf8(const std::optional<NameList>& list)
{
    std::vector<std::string> out;
    for (const std::u16string& s : *list)
        out.push_back(Utf8(s));
    return out;
}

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
    // New bytes of the same size and time: the title known is not read again.
    WriteLevel("Maps\\Pack1\\01.lev", Level("Fixst"));
    ASSERT_EQ(fs::file_size(file), size);
    fs::last_write_time(file, time);
    EXPECT_EQ(session->LevelTitle(0), u"First");
    fs::last_write_time(file, time + std::chrono::seconds(1));
    EXPECT_EQ(session->LevelTitle(0), u"Fixst");
    // Changed again within the same second: a time finer than seconds tells it.
    WriteLevel("Maps\\Pack1\\01.lev", Level("Fixet"));
    fs::last_write_time(file, time + std::chrono::seconds(1));
    EXPECT_EQ(session->LevelTitle(0), u"Fixst");
    const fs::file_time_type finer = time + std::chrono::seconds(1) + std::chrono::microseconds(1);
    fs::last_write_time(file, finer);
    if (fs::last_write_time(file) == finer) {
        EXPECT_EQ(session->LevelTitle(0), u"Fixet");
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

// A level in an archive: its title is read once while the archive file stays as it was.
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
    folder.Write("levels.qdf", archiveOf("Pecked"));
    fs::last_write_time(archive, time);
    EXPECT_EQ(session->LevelTitle(0), u"Packed");
    fs::last_write_time(archive, time + std::chrono::seconds(1));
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
    std::filesystem::remove(folder.folder.disk / "Replays" / "LastReplay.rep");
    folder.Mount();
    EXPECT_FALSE(session->SaveLastReplayAs(WideString(u"other")));
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays" / "other.rep"));
}

// A replay file whose name is too long for the list is left off it, and said once on stderr.
TEST_F(SessionLists, ReplaysTooLongForTheListAreSaidOnce)
{
    const std::string longest(SESSION_NAME_MAX - 4, 'l'), longer(SESSION_NAME_MAX - 3, 'x');
    folder.Write("Replays\\" + longest + ".rep", {1});
    folder.Write("Replays\\" + longer + ".rep", {1});
    folder.Mount();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; i++) {
        std::optional<NameList> replays;
        session->ListReplays(replays);
        ASSERT_TRUE(replays);
        EXPECT_EQ(Utf8(replays), (std::vector<std::string>{"LastReplay.rep", "a.rep", longest + ".rep"}));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Says("replay Replays\\") + longer + ".rep is left off the replays list: its name is longer than "
                  + std::to_string(SESSION_NAME_MAX) + " characters\n");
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
