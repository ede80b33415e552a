// The session's selection (pack, level, player, replay) and what the end of a run stores.
#include "tests/game/SessionFixture.h"

#include "game/BestTimes.h"
#include "game/LevelScene.h"
#include "game/ReplaySession.h"
#include "game/UserList.h"
#include "tests/support/FileSizeLimit.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The exit lies at the start: a run finishes at once.
const std::string ROOM = RoomLevel("start 2 1.6\nexit 1.5 1.4\n");

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SessionSelection : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        for (const char* name : {"01", "02", "03", "04", "05"})
            WriteLevel(std::string("Maps\\Five\\") + name + ".lev", ROOM);
        WriteLevel("Maps\\Two\\01.lev", ROOM);
        WriteLevel("Maps\\Two\\02.lev", ROOM);
        Start();
    }

    // A user with progress in a pack, made current.
    UserProfile* User(const char16_t* name, const char16_t* pack, uint32_t done, uint32_t current)
    {
        UserProfile* user = ctx->userList->Add(UserList::NewUser(name));
        PackProgress* progress = UserProfile::NewProgress(pack);
        progress->levelsDone = done;
        progress->currentLevel = current;
        user->AddProgress(progress);
        ctx->userList->SetCurrent(user);
        return user;
    }

    // Starts a live run of the selected level and ticks it to its end (the exit lies at the
    // start, so the run finishes at once) or for frames frames.
    void Run(int frames = 100)
    {
        session->UseLastReplay();
        session->StartLevel();
        for (int f = 0; f < frames && !ctx->stopFlag; f++) {
            AdvanceMs(25);
            session->Tick();
        }
    }

    std::filesystem::path LastReplay() const { return folder.folder.disk / "Replays" / "LastReplay.rep"; }
    uint32_t BestTimesOf(const char16_t* key)
    {
        ctx->bestTimes->Select(key);
        return ctx->bestTimes->SelectionCount();
    }
};

TEST_F(SessionSelection, SettingTheCurrentPackAgainKeepsItsListAndLevel)
{
    User(u"ann", u"Five", 0, 0);
    session->SetPack(u"Five");
    session->SelectLevel(3);
    session->SetPack(u"Five");
    EXPECT_EQ(session->LevelName(), u"04.lev");
    EXPECT_EQ(session->LevelCount(), 5u);
    session->SetPack(u"");
    session->SetPack(nullptr);
    EXPECT_EQ(session->currentPack, u"Five");
    EXPECT_EQ(session->LevelName(), u"04.lev");
}

TEST_F(SessionSelection, ANewListSelectsTheUsersCurrentLevelWhenThePackHasIt)
{
    User(u"ann", u"Five", 0, 7);
    session->SetPack(u"Five");
    EXPECT_EQ(session->LevelName(), u"01.lev");
    PackProgress* two = UserProfile::NewProgress(u"Two");
    two->currentLevel = 1;
    ctx->userList->Current()->AddProgress(two);
    session->SetPack(u"Two");
    EXPECT_EQ(session->LevelName(), u"02.lev");
    // The current pack's progress moves first.
    EXPECT_EQ(ctx->userList->Current()->ProgressAt(0)->packName.Equals(u"Two"), true);
}

TEST_F(SessionSelection, APlayerIsCreatedOrSelectedAtTheLevelsDoneFrontier)
{
    session->SetPack(u"Five");
    session->SetPlayer(u"new");
    EXPECT_EQ(ctx->userList->Count(), 1u);
    EXPECT_EQ(session->PlayerName(), u"new");

    User(u"bob", u"Five", 2, 4);
    ctx->userList->SetCurrent(ctx->userList->At(0));
    session->SetPlayer(u"bob");
    EXPECT_EQ(ctx->userList->Count(), 2u);
    EXPECT_EQ(session->LevelName(), u"03.lev");
    EXPECT_EQ(ctx->userList->At(0)->name.Equals(u"bob"), true);
}

TEST_F(SessionSelection, NamesThatDoNotFitAreRefusedNotCut)
{
    session->SetPack(u"Five");
    session->SelectLevel(1);
    const std::u16string longName(SESSION_NAME_MAX + 1, u'x');
    EXPECT_FALSE(session->SetPack(longName.c_str()));
    EXPECT_EQ(session->currentPack, u"Five");
    EXPECT_FALSE(session->SetPlayer(longName.c_str()));
    EXPECT_EQ(ctx->userList->Count(), 0u);
    EXPECT_TRUE(session->SetLevelName(std::u16string(SESSION_NAME_MAX, u'y').c_str()));
    EXPECT_FALSE(session->SetLevelName(longName.c_str()));
    EXPECT_EQ(session->LevelName(), u"");
    EXPECT_FALSE(session->SetReplayPath(longName.c_str()));
    EXPECT_EQ(session->ReplayPath(), u"");
    // A pack and level that fit one by one but not together load nothing.
    EXPECT_FALSE(session->LoadLevel(std::u16string(60, u'l').c_str(), std::u16string(60, u'p').c_str()));
}

TEST_F(SessionSelection, ReplayNamesBecomePathsOnlyWhenTheyAreFileNames)
{
    session->UseLastReplay();
    for (const char16_t* bad : {u"..\\Users.dat", u"a\\b.rep", u"", u".."}) {
        EXPECT_FALSE(session->UseNamedReplay(bad));
        EXPECT_FALSE(session->IsPlaybackMode());
        EXPECT_EQ(session->ReplayPath(), LAST_REPLAY_PATH);
    }
    EXPECT_TRUE(session->UseNamedReplay(u"mine.rep"));
    EXPECT_TRUE(session->IsPlaybackMode());
    EXPECT_EQ(session->ReplayPath(), u"Replays\\mine.rep");
    session->ToggleReplayMode(false);
    EXPECT_FALSE(session->IsPlaybackMode());
}

TEST_F(SessionSelection, AFinishedRunStoresItsTimeAndProgress)
{
    session->SetPlayer(u"ann");
    session->SetPack(u"Five");
    session->SelectLevel(0);
    Run();
    ASSERT_TRUE(ctx->stopFlag);
    ASSERT_FALSE(ctx->crashed);
    session->EndLevel();
    EXPECT_EQ(BestTimesOf(u"Five\\01.lev"), 1u);
    EXPECT_EQ(ctx->userList->Current()->FindProgress(u"Five")->levelsDone, 1u);
    EXPECT_TRUE(std::filesystem::exists(LastReplay()));
}

TEST_F(SessionSelection, PracticeAndRestartedRunsStoreNothingButAreRecorded)
{
    session->SetPlayer(u"ann");
    session->SetPack(u"Five");
    session->SelectLevel(0);
    ctx->practiceMode = 1;
    ctx->crashEndsRace = 0;
    Run();
    ASSERT_TRUE(ctx->stopFlag);
    session->EndLevel();
    EXPECT_EQ(BestTimesOf(u"Five\\01.lev"), 0u);
    EXPECT_EQ(ctx->userList->Current()->FindProgress(u"Five")->levelsDone, 0u);
    EXPECT_TRUE(std::filesystem::exists(LastReplay()));
    ctx->practiceMode = 0;
    ctx->crashEndsRace = 1;

    std::filesystem::remove(LastReplay());
    Run(1);
    ASSERT_FALSE(ctx->stopFlag);
    session->RestartLevel(); // the 'F' key in the middle of the race
    EXPECT_FALSE(ctx->stopFlag);
    EXPECT_EQ(BestTimesOf(u"Five\\01.lev"), 0u);
    ASSERT_TRUE(std::filesystem::exists(LastReplay()));
    const std::string bytes = FileBytes(LastReplay());
    EXPECT_EQ(bytes[bytes.size() - 33], 1); // aborted
    session->EndLevel();
}

TEST_F(SessionSelection, ALevelThatDoesNotLoadCrashesTheRunAndKeepsTheLastReplay)
{
    session->SetPlayer(u"ann");
    session->SetPack(u"Five");
    session->SelectLevel(0);
    Run();
    session->EndLevel();
    const std::string good = FileBytes(LastReplay());
    ASSERT_FALSE(good.empty());

    const PackProgress* progress = ctx->userList->Current()->FindProgress(u"Five");
    ASSERT_NE(progress, nullptr);
    const uint32_t done = progress->levelsDone;
    session->SetLevelName(u"missing.lev");
    session->UseLastReplay();
    session->StartLevel();
    EXPECT_EQ(ctx->stopFlag, 1);
    EXPECT_EQ(ctx->crashed, 1);
    EXPECT_EQ(ctx->finalTimeMs, 0.0f);
    EXPECT_EQ(ctx->raceTimeMs, 0.0f);
    // The current pack's progress stays.
    ASSERT_EQ(ctx->userList->Current()->FindProgress(u"Five"), progress);
    EXPECT_EQ(progress->levelsDone, done);
    session->EndLevel();
    EXPECT_EQ(FileBytes(LastReplay()), good);
    EXPECT_EQ(BestTimesOf(u"Five\\missing.lev"), 0u);
}

TEST_F(SessionSelection, WatchingAReplayOfAMissingLevelChangesNoProfile)
{
    session->SetPlayer(u"ann");
    session->SetPack(u"Five");
    session->SelectLevel(4);
    Run();
    session->EndLevel();
    ASSERT_TRUE(session->SaveLastReplayAs(WideString(u"five")));
    session->SelectLevel(0); // another level is loaded when the replay starts
    Run();
    session->EndLevel();
    std::filesystem::remove(folder.folder.disk / "Maps" / "Five" / "05.lev");
    folder.Mount();
    const std::string recorded = FileBytes(LastReplay());
    const uint32_t done = ctx->userList->Current()->FindProgress(u"Five")->levelsDone;

    ASSERT_TRUE(session->UseNamedReplay(u"five.rep"));
    session->StartLevel();
    EXPECT_EQ(ctx->stopFlag, 1);
    session->EndLevel();
    const PackProgress* progress = ctx->userList->Current()->FindProgress(u"Five");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->levelsDone, done);
    EXPECT_EQ(FileBytes(LastReplay()), recorded);
}

TEST_F(SessionSelection, EndingWithoutARunOnlyStopsTheEngine)
{
    session->EndLevel();
    EXPECT_EQ(session->replay, nullptr);
    EXPECT_FALSE(std::filesystem::exists(LastReplay()));
}

TEST_F(SessionSelection, SkippingAndMarkingGoThroughTheCurrentUser)
{
    session->SetPack(u"Five");
    session->SelectLevel(1);
    EXPECT_FALSE(session->SkipCurrentLevel());
    session->MarkLevelDone();
    session->SetPlayer(u"ann");
    session->SelectLevel(0);
    EXPECT_TRUE(session->SkipCurrentLevel());
    EXPECT_EQ(ctx->userList->Current()->FindProgress(u"Five")->levelsDone, 1u);
    EXPECT_FALSE(session->SkipLevelAt(9));
}

} // namespace

namespace {

TEST_F(SessionSelection, ARaceResetKeepsTheReplayedResultOnlyInPlayback)
{
    for (bool playback : {true, false}) {
        if (playback)
            session->SetPlaybackMode(false);
        else
            session->SetLiveMode(false);
        ctx->finalTimeMs = 5;
        ctx->crashed = ctx->aborted = 1;
        ctx->ResetRaceState();
        EXPECT_EQ(ctx->finalTimeMs, playback ? 5.0f : 0.0f);
        EXPECT_EQ(ctx->crashed, playback);
        EXPECT_EQ(ctx->aborted, playback);
    }
}

} // namespace

namespace {

// Watching a replay, of a pack the folder lacks or of one it holds, changes no profile and no
// best time: the player files written after it hold the same bytes as before.
TEST_F(SessionSelection, WatchingReplaysLeavesThePlayerFilesByteIdentical)
{
    WriteLevel("Maps\\Intro\\01.lev", ROOM);
    folder.Mount();
    session->SetPlayer(u"ann");
    session->SetPack(u"Intro");
    session->SelectLevel(0);
    Run();
    session->EndLevel();
    ASSERT_TRUE(session->SaveLastReplayAs(WideString(u"intro")));
    session->SetPack(u"Five");
    session->SelectLevel(0);
    Run();
    session->EndLevel();
    ASSERT_TRUE(session->SaveLastReplayAs(WideString(u"five")));
    std::filesystem::remove_all(folder.folder.disk / "Maps" / "Intro");
    folder.Mount();
    // A rider who never rode either pack watches.
    session->SetPlayer(u"bob");
    session->SetPack(u"Two");
    session->SelectLevel(1);
    ASSERT_TRUE(ctx->userList->Save());
    ASSERT_TRUE(ctx->bestTimes->Save());
    const std::string users = FileBytes(folder.folder.disk / "Users.dat");
    const std::string records = FileBytes(folder.folder.disk / "Records.dat");

    for (const char16_t* replay : {u"intro.rep", u"five.rep", u"intro.rep"}) {
        ASSERT_TRUE(session->UseNamedReplay(replay));
        session->StartLevel();
        for (int f = 0; f < 200 && !ctx->stopFlag; f++) {
            AdvanceMs(25);
            session->Tick();
        }
        EXPECT_EQ(ctx->stopFlag, 1);
        session->EndLevel();
        // The live selection is back once the replay is over.
        EXPECT_EQ(session->currentPack, u"Two");
        EXPECT_EQ(session->LevelName(), u"02.lev");
    }
    session->UseLastReplay();
    ASSERT_TRUE(ctx->userList->Save());
    ASSERT_TRUE(ctx->bestTimes->Save());
    EXPECT_EQ(FileBytes(folder.folder.disk / "Users.dat"), users);
    EXPECT_EQ(FileBytes(folder.folder.disk / "Records.dat"), records);
    EXPECT_EQ(ctx->userList->Current()->FindProgress(u"Intro"), nullptr);
}

} // namespace

namespace {

// The pack and level names a recording starts with, as its header holds them.
std::string RecordedNames(const std::string& bytes)
{
    std::string names;
    for (size_t i = 4; i + 1 < bytes.size() && names.size() < 40; i += 2)
        names.push_back(bytes[i] ? bytes[i] : '|');
    return names.substr(0, names.find("||"));
}

// A run whose recording the disk refused is saved from its own bytes or not at all: Save replay
// never copies the older run that "LastReplay.rep" still holds, and says why it could not save.
TEST_F(SessionSelection, SavingARunWhoseRecordingFailedNeverCopiesTheRunBefore)
{
    session->SetPlayer(u"ann");
    session->SetPack(u"Two");
    session->SelectLevel(1);
    Run();
    session->EndLevel();
    const std::string before = FileBytes(LastReplay());
    ASSERT_EQ(RecordedNames(before), "02.lev|Two|ann");

    session->SetPack(u"Five");
    session->SelectLevel(3);
    Run();
    std::string said;
    {
        FileSizeLimit limit(8);
        StderrCapture err;
        session->EndLevel();
        // Still full: the save fails with the reason of the failed write, and nothing is copied.
        EXPECT_FALSE(session->SaveLastReplayAs(WideString(u"mine")));
        said = err.Text();
    }
    EXPECT_EQ(FileBytes(LastReplay()), before);
    EXPECT_FALSE(std::filesystem::exists(folder.folder.disk / "Replays" / "mine.rep"));
    EXPECT_THAT(said, ::testing::HasSubstr("cannot save Replays\\LastReplay.rep: File too large"));
    EXPECT_THAT(said, ::testing::HasSubstr("cannot save Replays\\mine.rep: File too large"));
    std::u16string file;
    Reason error;
    ASSERT_TRUE(session->saveNotices.Take(file, error));
    EXPECT_EQ(file, u"Replays\\LastReplay.rep");
    ASSERT_TRUE(session->saveNotices.Take(file, error));
    EXPECT_EQ(file, u"Replays\\mine.rep");
    EXPECT_EQ(error, Reason(Reason::System, EFBIG));

    // With room again the run itself is kept, under each name asked for.
    for (const char* name : {"mine", "again"}) {
        ASSERT_TRUE(session->SaveLastReplayAs(WideString::FromUtf8(name)));
        const std::string saved = FileBytes(folder.folder.disk / "Replays" / (std::string(name) + ".rep"));
        EXPECT_EQ(RecordedNames(saved), "04.lev|Five|ann") << name;
    }
    EXPECT_EQ(FileBytes(LastReplay()), before);

    // A run recorded whole is saved as its file holds it: this third run (of another level, so
    // that it differs from the refused one) and never the refused run's bytes.
    session->SetPack(u"Two");
    session->SelectLevel(0);
    Run();
    session->EndLevel();
    ASSERT_TRUE(session->SaveLastReplayAs(WideString(u"third")));
    EXPECT_EQ(FileBytes(folder.folder.disk / "Replays" / "third.rep"), FileBytes(LastReplay()));
    EXPECT_EQ(RecordedNames(FileBytes(LastReplay())), "01.lev|Two|ann");
}

} // namespace
