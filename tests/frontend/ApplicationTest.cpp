// The game application: start-up and shut-down order with the game's managers, the frame (draw,
// then update and switch), the next-screen codes, input forwarding, and failed start-ups.
#include "tests/frontend/AppFixture.h"

#include "foundation/TrigTables.h"
#include "foundation/VirtualFileSystem.h"
#include "game/BestTimes.h"
#include "game/GameSession.h"
#include "game/SavedTables.h"
#include "game/UserList.h"
#include "platform/FileFaults.h"
#include "platform/KeyCodes.h"
#include "platform/SingleInstance.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/ImageWriter.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;

namespace {

// Writes profiles and best times into a program folder through the game's own writers.
void WriteRecords(const TempFolder& folder, const std::vector<const char16_t*>& users, float bestTimeMs)
{
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList list;
    for (const char16_t* name : users)
        list.Add(UserList::NewUser(name));
    ASSERT_TRUE(list.Save(fileSystem->GetRoot()));
    BestTimes times;
    if (bestTimeMs > 0)
        times.Insert(BestTimes::NewEntry(users[0], u"Pack\\01.lev", bestTimeMs));
    ASSERT_TRUE(times.Save(fileSystem->GetRoot()));
}

// Reads the two record files back from disk with fresh objects.
struct StoredRecords {
    explicit StoredRecords(const TempFolder& folder)
    {
        fileSystem = MountProgramFolder(folder.disk.string());
        users.Load(fileSystem->GetRoot());
        times.Load(fileSystem->GetRoot());
    }
    std::unique_ptr<VirtualFileSystem> fileSystem;
    UserList users;
    BestTimes times;
};

} // namespace

TEST_F(AppTest, StartsUpInOrderAndEntersTheMenuOnceBeforeTheFirstFrame)
{
    WriteRecords(folder, {u"Ann"}, 1234);
    auto app = MakeApp(true);
    AppContext* ctx = AppContext::Instance();
    struct Seen {
        bool fileSystem = false, users = false, times = false, tables = false, session = false, surface = false;
        int presents = -1;
        GameApplication* updatedWith = nullptr;
    } seen;
    app->prepare = [&](TestApplication& a) {
        a.menu->onEnter = [&] {
            VirtualFileSystem* fs = *ctx->fileSystem;
            seen.fileSystem = fs && fs->GetRoot() && fs->GetRootPath() == folder.Program();
            seen.users = ctx->userList->Count() == 1 && ctx->userList->FindByName(u"Ann");
            seen.times = ctx->bestTimes->Count() == 1;
            seen.tables = ctx->trigTables->HasTables();
            seen.session = ctx->session->stopwatch != nullptr;
            seen.surface = ctx->screenSurface == &a.screenSurface && ctx->display == a.display.get();
            seen.presents = headless.presents;
        };
        a.menu->onUpdate = [&] {
            seen.updatedWith = a.menu->updatedWith;
            if (a.menu->updates == 2)
                a.menu->code = SCREEN_QUIT;
        };
    };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_TRUE(seen.fileSystem);
    EXPECT_TRUE(seen.users);
    EXPECT_TRUE(seen.times);
    EXPECT_TRUE(seen.tables);
    EXPECT_TRUE(seen.session);
    EXPECT_TRUE(seen.surface);
    // The framework's first frame; the start-up frame, black as well without a loading picture,
    // is not sent again.
    EXPECT_EQ(seen.presents, 1);
    EXPECT_THAT(log, ElementsAre("menu enter", "frame", "menu draw", "menu update", "frame", "menu draw",
                                 "menu update", "menu leave"));
    EXPECT_EQ(seen.updatedWith, app.get());
}

// The file of every saved table ("Users.dat", "Records.dat") a link into a folder of its own: a
// run killed while saving left its temporaries there, in the program folder and in its replays,
// and the next start-up deletes them and nothing else.
TEST_F(AppTest, StartUpDeletesTheTemporariesThatKilledRunsLeftWhereTheGameWrites)
{
    WriteRecords(folder, {u"Ann"}, 1234);
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = ".~" + std::to_string(ended);
    TempFolder other;
    std::vector<std::string> tables;
    for (const SavedTable& table : SavedTables())
        tables.push_back(WideString(table.fileName).ToUtf8());
    ASSERT_FALSE(tables.empty());
    for (const std::string& file : tables) {
        const std::filesystem::path moved = other.Disk(file + "-folder/" + file);
        std::filesystem::create_directories(moved.parent_path());
        if (!folder.Exists(file))
            folder.Write(file, ""); // an empty table
        std::filesystem::rename(folder.Disk(file), moved);
        std::filesystem::create_symlink(moved, folder.Disk(file));
    }
    // In the program folder itself, the folder the game's replays are saved to.
    const std::string own = ".~" + std::to_string(getpid());
    struct Planted {
        std::string path;
        bool kept;
    } inProgram[] = {
        {dead + "-4.tmp", false},
        {"Replays/" + dead + "-2.tmp", false},
        {"Replays/" + dead + "-7.tmp", false},
        {"Replays/run.rep", true},
        {"Replays/" + own + "-1.tmp", true}, // this process's
        {"Maps/" + dead + "-0.tmp", true},   // the game writes nothing there
    };
    for (const Planted& p : inProgram)
        folder.Write(p.path, "x");
    std::vector<Planted> planted = {{"unlinked/" + dead + "-0.tmp", true}}; // no link leads here
    for (const std::string& file : tables) {
        const std::string there = file + "-folder/";
        planted.insert(planted.end(), {
                                          {there + dead + "-0.tmp", false},
                                          {there + dead + "-9.tmp", false},
                                          {there + dead + "-0.tmp.keep", true},
                                          {there + "notes.txt", true},
                                          {there + own + "-1.tmp", true}, // this process's
                                      });
    }
    for (const Planted& p : planted)
        other.Write(p.path, "x");
    auto app = MakeApp(true);
    app->prepare = [](TestApplication& a) { a.menu->onUpdate = [&a] { a.menu->code = SCREEN_QUIT; }; };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    for (const Planted& p : planted)
        EXPECT_EQ(other.Exists(p.path), p.kept) << p.path;
    for (const Planted& p : inProgram)
        EXPECT_EQ(folder.Exists(p.path), p.kept) << p.path;
    StoredRecords stored(folder);
    EXPECT_EQ(stored.users.Count(), 1u);
    EXPECT_EQ(stored.times.Count(), 1u);
    for (const std::string& file : tables)
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Disk(file))) << file;
}

TEST_F(AppTest, ShowsTheLoadingPictureWhileStartingUp)
{
    // A 240 x 320 picture, a 10 x 10 block of another colour at its top left.
    Surface picture;
    ASSERT_EQ(picture.Create(240, 320, false), 0);
    picture.Fill(nullptr, Color(0, 0, 255), 255);
    picture.FillRect(0, 0, 10, 10, Color(255, 0, 0), 255);
    folder.Write("images/loading.pzi", EncodeImage(picture));
    auto app = MakeApp(true);
    std::vector<uint16_t> shown;
    app->prepare = [&](TestApplication& a) {
        a.menu->onEnter = [&] { shown = headless.presented; };
    };
    app->onFrame = [&](int) { app->Quit(); };
    app->Run();
    ASSERT_EQ(shown.size(), 240u * 320u);
    EXPECT_EQ(shown[0], 0xF800);
    EXPECT_EQ(shown[9 * 240 + 9], 0xF800);
    EXPECT_EQ(shown[10 * 240 + 10], 0x001F);
    EXPECT_EQ(shown[319 * 240 + 239], 0x001F);
}

// The switch an input event asked for is announced by the second loading picture in the frame
// before it is carried out; a switch asked for during an update shows nothing.
TEST_F(AppTest, ShowsTheSecondLoadingPictureOnlyBeforeASwitchAnInputAsked)
{
    Surface picture;
    ASSERT_EQ(picture.Create(20, 10, false), 0);
    picture.Fill(nullptr, Color(255, 0, 0), 255);
    folder.Write("images/loading2.pzi", EncodeImage(picture));
    for (bool byKey : {true, false}) {
        auto app = MakeApp(true);
        std::vector<uint16_t> frame2;
        app->prepare = [&](TestApplication& a) {
            a.menu->onKeyDown = [&](int) { a.menu->code = SCREEN_GAME; };
            a.menu->onUpdate = [&] {
                if (!byKey)
                    a.menu->code = SCREEN_GAME;
            };
        };
        app->onFrame = [&](int frame) {
            if (frame == 1 && byKey)
                headless.Input().Key('A', true, false);
            if (frame == 2) {
                frame2 = headless.presented;
                app->Quit();
            }
        };
        app->Run();
        ASSERT_EQ(frame2.size(), 240u * 320u);
        const uint16_t red = 0xF800;
        EXPECT_EQ(frame2[110 * 240 + 30] == red, byKey);
        EXPECT_EQ(frame2[119 * 240 + 49] == red, byKey);
        EXPECT_NE(frame2[120 * 240 + 50], red);
        EXPECT_NE(frame2[109 * 240 + 29], red);
    }
}

TEST_F(AppTest, ShutsDownInOrderAndSavesWhatTheLeavingScreenDid)
{
    WriteRecords(folder, {u"Ann"}, 0);
    auto app = MakeApp(true);
    AppContext* ctx = AppContext::Instance();
    bool fileSystemWhileLeaving = false;
    bool recordsOnDiskWhileLeaving = true;
    app->prepare = [&](TestApplication& a) {
        a.menu->onUpdate = [&] { a.menu->code = SCREEN_GAME; };
        a.game->onUpdate = [&] {
            if (a.game->updates == 2)
                a.game->code = SCREEN_QUIT;
        };
        // The run that ends as the window closes stores its time and progress.
        a.game->onLeave = [&] {
            fileSystemWhileLeaving = *ctx->fileSystem != nullptr;
            recordsOnDiskWhileLeaving = StoredRecords(folder).times.Count() != 0;
            ctx->bestTimes->Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 4321));
            ctx->userList->Add(UserList::NewUser(u"Bob"));
        };
    };
    app->Run();
    EXPECT_THAT(log, ElementsAre("menu enter", "frame", "menu draw", "menu update", "menu leave", "game enter",
                                 "frame", "game draw", "game update", "frame", "game draw", "game update",
                                 "game leave"));
    EXPECT_TRUE(fileSystemWhileLeaving);
    EXPECT_FALSE(recordsOnDiskWhileLeaving);

    StoredRecords stored(folder);
    ASSERT_EQ(stored.times.Count(), 1u);
    EXPECT_FLOAT_EQ(stored.times.At(0)->timeMs, 4321);
    EXPECT_EQ(stored.users.Count(), 2u);
    EXPECT_NE(stored.users.FindByName(u"Bob"), nullptr);

    EXPECT_EQ(app->Switcher(), nullptr);
    EXPECT_EQ(*ctx->fileSystem, nullptr);
    EXPECT_FALSE(ctx->trigTables->HasTables());
    EXPECT_EQ(ctx->session->stopwatch, nullptr);
    EXPECT_EQ(ctx->screenSurface, nullptr);
    EXPECT_EQ(ctx->display, nullptr);
    EXPECT_EQ(headless.windowsDestroyed, 1);
}

// A shut-down save the disk refuses is reported with the name of the file refused, and the other
// table is saved all the same. "Records.dat" is saved first, then "Users.dat".
TEST_F(AppTest, AShutDownSaveTheDiskRefusesIsReportedWithItsOwnFile)
{
    const struct {
        uint32_t refusedCreate;  // the file created first or second at shut-down is refused
        const char* refused;
        const char* saved;
    } cases[] = {
        {1, "Records.dat", "Users.dat"},
        {2, "Users.dat", "Records.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        WriteRecords(folder, {u"Ann"}, 0);
        AppContext::Instance(true);
        log.clear();
        auto app = MakeApp(true);
        AppContext* ctx = AppContext::Instance();
        app->prepare = [&](TestApplication& a) {
            a.menu->onUpdate = [&] { a.menu->code = SCREEN_QUIT; };
            // What the screen leaving at shut-down changes is saved then, or refused.
            a.menu->onLeave = [&] {
                ctx->bestTimes->Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 4321));
                ctx->userList->Add(UserList::NewUser(u"Bob"));
                ResetFileFaults();
                InjectFileFault(FileCall::Create, c.refusedCreate, ENOSPC);
            };
        };
        StderrCapture err;
        app->Run();
        const std::string said = err.Text();
        ResetFileFaults();
        EXPECT_THAT(said, ::testing::HasSubstr(std::string("cannot save ") + c.refused + ": No space left on device"));
        EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr(std::string("cannot save ") + c.saved)));
        StoredRecords stored(folder);
        const bool timesSaved = std::string(c.saved) == "Records.dat";
        EXPECT_EQ(stored.times.Count(), timesSaved ? 1u : 0u);
        EXPECT_EQ(stored.users.FindByName(u"Bob") != nullptr, !timesSaved);
        EXPECT_EQ(stored.users.Count(), timesSaved ? 1u : 2u);
    }
}

// A code set by an input event between frames is carried out in the next frame's update; a code
// set during an update in that same update.
TEST_F(AppTest, NextScreenCodes)
{
    struct Case {
        const char* what;
        bool byKey;
        int code;
        Log expected; // from the frame in which the code is carried out
    } cases[] = {
        {"menu again, by key", true, SCREEN_MENU, {"frame", "menu draw", "menu update", "menu leave", "menu enter", "frame"}},
        {"game, by key", true, SCREEN_GAME, {"frame", "menu draw", "menu update", "menu leave", "game enter", "frame"}},
        {"quit, by key", true, SCREEN_QUIT, {"frame", "menu draw", "menu update", "menu leave"}},
        {"unknown code, by key", true, 7, {"frame", "menu draw", "menu update", "frame"}},
        {"negative code, by key", true, -1, {"frame", "menu draw", "menu update", "frame"}},
        {"menu again, in update", false, SCREEN_MENU, {"frame", "menu draw", "menu update", "menu leave", "menu enter", "frame"}},
        {"game, in update", false, SCREEN_GAME, {"frame", "menu draw", "menu update", "menu leave", "game enter", "frame"}},
        {"quit, in update", false, SCREEN_QUIT, {"frame", "menu draw", "menu update", "menu leave"}},
    };
    for (const Case& c : cases) {
        log.clear();
        AppContext::Instance(true);
        AppContext* ctx = AppContext::Instance();
        delete ctx->soundManager;
        ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::make_unique<NullSoundBackend>()));
        auto app = MakeApp(true);
        app->prepare = [&](TestApplication& a) {
            a.menu->onKeyDown = [&](int) { a.menu->code = c.code; };
            a.menu->onUpdate = [&] {
                if (!c.byKey && a.menu->updates == 2)
                    a.menu->code = c.code;
            };
        };
        app->onFrame = [&](int frame) {
            if (frame == 1 && c.byKey)
                headless.Input().Key('A', true, false);
            if (frame == 3)
                app->Quit();
        };
        app->Run();
        Log tail = From("menu down 65");
        if (c.byKey) {
            ASSERT_FALSE(tail.empty()) << c.what;
            tail.erase(tail.begin());
        } else {
            tail = Log(log.begin() + 4, log.end()); // after the first frame
        }
        tail.resize(std::min(tail.size(), c.expected.size()));
        EXPECT_EQ(tail, c.expected) << c.what;
    }
}

namespace {

// The game screen's calls from its enter on, without its draws and updates.
Log GameCalls(const Log& from)
{
    Log game;
    for (const std::string& entry : from)
        if (entry.rfind("game ", 0) == 0 && entry != "game draw" && entry != "game update")
            game.push_back(entry);
    return game;
}

} // namespace

TEST_F(AppTest, InputAndActivationReachTheCurrentScreen)
{
    auto app = MakeApp(true);
    app->prepare = [&](TestApplication& a) { a.menu->onUpdate = [&] {
        if (a.menu->updates == 1)
            a.menu->code = SCREEN_GAME;
    }; };
    app->onFrame = [&](int frame) {
        WindowInput& input = headless.Input();
        if (frame == 2) {
            // Presses that come soon after a switch are dropped (as the next test shows).
            clock.Advance(uint64_t(headless.doubleClickMs) * clock.frequency / 1000);
            input.Key(KEY_RIGHT, true, false);
            input.Key(KEY_RIGHT, false, false);
            input.ButtonDown(10, 20);
            input.Move(30, 300);
            input.ButtonUp(239, 319);
            input.Move(5, 6); // no button held: a hover
            input.SetFocus(false);
            input.SetFocus(true);
        } else if (frame == 3) {
            app->Quit();
        }
    };
    app->Run();
    const Log game = GameCalls(From("game enter"));
    EXPECT_THAT(game, ElementsAre("game enter", "game down 39", "game up 39", "game stylus down 10 20",
                                  "game stylus move 30 300", "game stylus up 239 319", "game hover 5 6", "game suspend",
                                  "game resume", "game leave"));
}

TEST_F(AppTest, APressWithinTheDoubleClickTimeOfASwitchIsDroppedWithItsDragAndRelease)
{
    auto app = MakeApp(true);
    app->prepare = [&](TestApplication& a) { a.menu->onUpdate = [&] {
        if (a.menu->updates == 1)
            a.menu->code = SCREEN_GAME;
    }; };
    // Frames end on the grid of the frame period laid by the first frame, and the presses of a
    // frame are taken at its end: the last end before the double-click time is out, and the first
    // one at it.
    const uint64_t period = clock.frequency / 80;
    const uint64_t doubleClick = uint64_t(headless.doubleClickMs) * clock.frequency / 1000;
    const uint64_t justShort = (doubleClick - 1) / period * period;
    const uint64_t justPast = (doubleClick + period - 1) / period * period;
    uint64_t switched = 0;
    app->onFrame = [&](int frame) {
        WindowInput& input = headless.Input();
        if (frame == 1) {
            switched = clock.now; // the switch happened in this frame's update
            input.Move(40, 50);
            input.ButtonDown(10, 20);                // at once
            input.Move(11, 21);
            input.ButtonUp(12, 22);
            input.Key(KEY_RIGHT, true, false);      // keys pass
        } else if (frame == 2) {
            clock.now = switched + justShort;
            input.ButtonDown(13, 23, true);          // the second click of a double click
            input.ButtonUp(13, 23);
        } else if (frame == 3) {
            clock.now = switched + justPast;
            input.ButtonDown(14, 24);                // the double-click time has passed
            input.ButtonUp(14, 24);
        } else {
            app->Quit();
        }
    };
    app->Run();
    const Log game = GameCalls(From("game enter"));
    // The drag of a dropped press is a hover; keys are never dropped.
    EXPECT_THAT(game, ElementsAre("game enter", "game hover 40 50", "game hover 11 21", "game down 39",
                                  "game stylus down 14 24", "game stylus up 14 24", "game leave"));
}

TEST_F(AppTest, WithoutADisplayTheRunFailsBeforeAnyManagerStarts)
{
    headless.failOpenDisplay = true;
    auto app = MakeApp(true);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->ExitCode(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(*AppContext::Instance()->fileSystem, nullptr);
    EXPECT_FALSE(AppContext::Instance()->trigTables->HasTables());
}

TEST_F(AppTest, ASecondInstanceStartsNothingAndIsNoFailure)
{
    auto app = MakeApp(true);
    EXPECT_EQ(app->ClassName(), "BRAMBLETON_FRAMEWORK_0BF3465F");
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(app->ClassName(), app->programFolder));
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(headless.windowsCreated, 0);
    EXPECT_EQ(*AppContext::Instance()->fileSystem, nullptr);
}
