// The whole program over the headless back end: the menu's play page starts the first level of
// the first pack for the one profile, the game screen runs it, Escape ends it and returns to the
// menu, Escape there quits, and the run's replay and the pack progress are on disk afterwards.
// And what the run sounds like while the window is not active.
#include "tests/frontend/AppFixture.h"
#include "tests/frontend/FrontendSupport.h"
#include "tests/frontend/MenuFixture.h"

#include "foundation/VirtualFileSystem.h"
#include "frontend/GameScreen.h"
#include "frontend/MenuScreen.h"
#include "game/GameSession.h"
#include "game/LevelScene.h"
#include "game/RaceTime.h"
#include "game/UserList.h"
#include "platform/KeyCodes.h"
#include "tools/ImageWriter.h"
#include "tools/SoundEffects.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

// A tap in the middle of a widget, as the window sends it.
void TapWidget(WindowInput& input, const Widget* widget)
{
    const int x = widget->GetX() + widget->GetWidth() / 2, y = widget->GetY() + widget->GetHeight() / 2;
    input.ButtonDown(x, y);
    input.ButtonUp(x, y);
}

// The taps that start a run: the play page button in the first frame, the play button once the
// page has slid in.
void TapToARun(int frame, WindowInput& input, const MenuScreen& menu)
{
    if (frame == 1)
        TapWidget(input, menu.playPageButton);
    else if (frame == 7 && menu.playButton)
        TapWidget(input, menu.playButton);
}

// Two packs of room levels, the test table and one profile.
void WritePlayFolder(const TempFolder& folder)
{
    WriteRoomLevel(folder, "Maps/Alpha/01.lev");
    WriteRoomLevel(folder, "Maps/Alpha/02.lev");
    WriteRoomLevel(folder, "Maps/Beta/01.lev");
    folder.Write("localizations/default.loc", MenuTable());
    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    users.Add(UserList::NewUser(u"Player"));
    ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
}

} // namespace

TEST_F(AppTest, PlaysTheFirstLevelOfTheFirstPackAndQuits)
{
    WritePlayFolder(folder);
    auto app = MakeApp(false);
    AppContext* ctx = AppContext::Instance();
    std::vector<std::string> seen;
    bool noPlayButton = false;
    int gameFrame = 0; // the first frame of the run
    app->onFrame = [&](int frame) {
        ScreenSwitcher* switcher = app->Switcher();
        WindowInput& input = headless.Input();
        const bool inGame = switcher->Current() == switcher->Game();
        auto* menu = static_cast<MenuScreen*>(switcher->Menu());
        if (frame == 1) {
            seen.push_back(inGame ? "game" : "menu");
            TapWidget(input, menu->playPageButton);
        } else if (frame == 7) { // the play page has slid in
            seen.push_back(menu->shownPage == menu->playPage ? "play page" : "no play page");
            if (!menu->playButton) {
                noPlayButton = true;
                app->Quit();
                return;
            }
            TapWidget(input, menu->playButton);
        } else if (frame > 7 && inGame && gameFrame == 0) {
            gameFrame = frame;
            seen.push_back("game");
            seen.push_back(ctx->session->currentPack.empty() ? "no pack" : std::string("pack ") +
                           WideString(ctx->session->currentPack.c_str()).ToUtf8());
            seen.push_back(WideString(ctx->session->LevelName().c_str()).ToUtf8());
            seen.push_back(ctx->session->LoadedLevel() ? "loaded" : "not loaded");
            input.Key(KEY_UP, true, false); // throttle
        } else if (gameFrame && frame == gameFrame + 8) {
            const auto* game = static_cast<GameScreen*>(switcher->Game());
            seen.push_back(game->Input()[INPUT_THROTTLE] ? "throttle" : "no throttle");
            input.Key(KEY_ESCAPE, true, false); // abort
            input.Key(KEY_ESCAPE, false, false);
            input.Key(KEY_UP, false, false);
        } else if (gameFrame && frame == gameFrame + 9) {
            seen.push_back(inGame ? "game" : "menu");
            seen.push_back(ctx->aborted ? "aborted" : "not aborted");
            input.Key(KEY_ESCAPE, true, false); // quit
        } else if (frame > 40) {
            app->Quit(); // should the quit not have come
        }
    };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    ASSERT_FALSE(noPlayButton);
    EXPECT_EQ(app->frames, gameFrame + 10);
    EXPECT_THAT(seen, ::testing::ElementsAre("menu", "play page", "game", "pack Alpha", "01.lev", "loaded", "throttle",
                                             "menu", "aborted"));
    EXPECT_TRUE(folder.Exists("Replays/LastReplay.rep"));

    std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
    UserList users;
    users.Load(fileSystem->GetRoot());
    ASSERT_EQ(users.Count(), 1u);
    const UserProfile* player = users.At(0);
    EXPECT_EQ(std::u16string(player->name.Text()), u"Player");
    EXPECT_GE(player->FindProgressIndex(u"Alpha"), 0);
}

// The window deactivated during a run: once the run's sounds faded nothing sounds until the
// window is active again, and then the engine goes on.
TEST_F(AppTest, ADeactivatedWindowIsSilentUntilItIsActiveAgain)
{
    WritePlayFolder(folder);
    for (const SoundEffect& effect : SoundEffects()) {
        std::string path = effect.path;
        std::replace(path.begin(), path.end(), '\\', '/');
        folder.Write(path, RenderSoundEffect(effect));
    }
    AppContext* ctx = AppContext::Instance();
    auto owned = std::make_unique<NullSoundBackend>();
    NullSoundBackend* backend = owned.get();
    delete ctx->soundManager;
    ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::move(owned)));
    std::vector<int16_t> heard;  // the left channel, from the run's first frame on
    auto hear = [&](uint32_t frames) {
        const std::vector<int16_t> out = backend->Render(frames);
        for (size_t i = 0; i < out.size(); i += 2)
            heard.push_back(out[i]);
    };
    constexpr uint32_t FRAME = 960, SECOND = 48000;  // 20 ms and 1 s at 48 kHz

    auto app = MakeApp(false);
    int gameFrame = 0, activeFrame = 0;
    size_t deactivatedAt = 0, activatedAt = 0;
    bool pausedWhileInactive = false;
    app->onFrame = [&](int frame) {
        ScreenSwitcher* switcher = app->Switcher();
        WindowInput& input = headless.Input();
        auto* menu = static_cast<MenuScreen*>(switcher->Menu());
        if (frame == 1) {
            TapWidget(input, menu->playPageButton);
        } else if (frame == 7) {
            if (menu->playButton)
                TapWidget(input, menu->playButton);
        } else if (frame > 7 && !gameFrame && switcher->Current() == switcher->Game()) {
            gameFrame = frame;
        }
        if (gameFrame)
            hear(FRAME);
        if (gameFrame && frame == gameFrame + 5) {
            deactivatedAt = heard.size();
            input.SetFocus(false);
        } else if (activatedAt && !activeFrame) {
            activeFrame = frame;
        } else if (activeFrame && frame == activeFrame + 30) {
            input.Key(KEY_ESCAPE, true, false); // abort
            input.Key(KEY_ESCAPE, false, false);
        } else if (activeFrame && frame == activeFrame + 31) {
            input.Key(KEY_ESCAPE, true, false); // quit
        } else if (frame > 100) {
            app->Quit();
        }
    };
    // While the window is inactive nothing runs: a second of sound goes by, then it is active again.
    headless.onWait = [&] {
        if (activatedAt || !deactivatedAt)
            return;
        pausedWhileInactive = ctx->session->IsPaused();
        hear(SECOND);
        activatedAt = heard.size();
        headless.Input().SetFocus(true);
    };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    ASSERT_NE(gameFrame, 0);
    ASSERT_NE(activatedAt, 0u);
    EXPECT_TRUE(pausedWhileInactive);
    const auto loud = [&](size_t from, size_t to) {
        return size_t(std::count_if(heard.begin() + long(from), heard.begin() + long(to), [](int16_t v) { return v != 0; }));
    };
    EXPECT_GT(loud(0, deactivatedAt), deactivatedAt / 2) << "the run sounds";
    EXPECT_EQ(loud(deactivatedAt + MIX_RAMP_FRAMES, activatedAt), 0u) << "the inactive window is silent";
    EXPECT_GT(loud(activatedAt, activatedAt + 600 * SECOND / 1000), 500 * SECOND / 1000) << "the engine goes on";
}

// A run presents a frame only when it shows something new: a new game view, or a head-up display
// whose texts changed. The other frames draw the same pixels again and present nothing, with the
// texts' and the exit button's blended edges as in any frame, and a paused run presents nothing.
TEST_F(AppTest, ARunPresentsOnlyNewViewsAndChangedTexts)
{
    WritePlayFolder(folder);
    WriteTestFont(folder, "images/fontbold");
    Surface released;
    ASSERT_EQ(released.Create(37, 24, true), 0);
    released.Fill(nullptr, Color(250, 200, 40), 255);
    for (int y = 0; y < 24; y++)
        released.Plane()[y * 37] = 128; // a blended edge
    folder.Write("_menu/ExitButtonOFF.pzi", EncodeImage(released));

    auto app = MakeApp(false);
    AppContext* ctx = AppContext::Instance();
    int gameFrame = 0, runFrames = 0, pausedFrames = 0, views = 0, unwarranted = 0, presentsWhilePaused = 0;
    int presents = 0;             // before the frame
    bool viewDue = false;         // a new view comes in the next frame
    std::string texts, nextTexts; // the head-up display's texts of this frame and of the next one
    auto hudTexts = [&] {
        const LevelScene* scene = ctx->session->LoadedLevel();
        return WideString(FormatRaceTime(ctx->raceTimeMs).c_str()).ToUtf8() + " " +
               std::to_string(scene ? scene->foodRemaining : -1);
    };
    app->onFrame = [&](int frame) {
        ScreenSwitcher* switcher = app->Switcher();
        WindowInput& input = headless.Input();
        auto* menu = static_cast<MenuScreen*>(switcher->Menu());
        const bool inGame = switcher->Current() == switcher->Game();
        if (frame == 1 || frame == 7) {
            TapToARun(frame, input, *menu);
        } else if (frame > 7 && inGame && !gameFrame) {
            gameFrame = frame;
            input.Key(KEY_UP, true, false); // throttle
        } else if (gameFrame && inGame && frame > gameFrame + 1 && frame <= gameFrame + 200) {
            // This frame drew what the last one foresaw.
            const bool changed = viewDue || texts != nextTexts;
            const int presented = headless.presents - presents;
            EXPECT_LE(presented, changed ? 1 : 0) << "frame " << frame - gameFrame << " of the run";
            unwarranted += presented > int(changed);
            views += viewDue;
            runFrames++;
            if (ctx->session->IsPaused()) {
                pausedFrames++;
                presentsWhilePaused += presented;
            }
            if (frame == gameFrame + 120)
                input.Key(KEY_CONTROL, false, false); // the pause toggles on release
            else if (frame == gameFrame + 160)
                input.Key(KEY_CONTROL, false, false);
        } else if (gameFrame && frame == gameFrame + 201) {
            input.Key(KEY_UP, false, false);
            input.Key(KEY_ESCAPE, true, false); // abort
            input.Key(KEY_ESCAPE, false, false);
        } else if (gameFrame && frame == gameFrame + 202) {
            input.Key(KEY_ESCAPE, true, false); // quit
        } else if (frame > 300) {
            app->Quit();
        }
        texts = nextTexts;
        nextTexts = inGame ? hudTexts() : "";
        viewDue = inGame && !ctx->stopFlag && ctx->session->IsDrawDue();
        presents = headless.presents;
    };
    app->Run();
    EXPECT_EQ(app->ExitCode(), 0);
    ASSERT_NE(gameFrame, 0);
    EXPECT_EQ(runFrames, 199);
    EXPECT_EQ(unwarranted, 0);
    // About half the frames bring a new view at the draw rate of 40 (at 80 frames a second).
    EXPECT_GT(views, 60);
    EXPECT_LT(views, 140);
    EXPECT_GT(pausedFrames, 30);
    EXPECT_EQ(presentsWhilePaused, 1); // the frame that saw the pause come
}

// The loop paced by deadlines, with work as uneven as a real one: a frame that shows a new view
// costs 7 ms in its present, the others 0.3 ms, and one frame costs 31 ms. With jitter the loop
// wakes 0.7 or 1.3 ms after each deadline, in an irregular order, so that the session's readings
// after a frame's work fall on either side of a whole millisecond.
class PacedRunTest : public AppTest {
protected:
    static constexpr uint64_t PERIOD = 12500;
    // What a run of the first level showed at a draw rate.
    struct Ride {
        std::vector<uint64_t> deadlines; // every frame's, from the first on
        size_t lateFrame = 0;            // the index of the late frame's deadline
        std::vector<uint64_t> viewAt;    // the start of each frame of the run that drew a view
        std::vector<float> raceTimes;    // the race time that view shows
        std::string frames;              // each frame of the run: 's' stepped, 'v' drew, 'b' both
    };
    Ride RideUnevenly(int drawRate, bool jitter, uint64_t lateCost = 31000, int runFrames = 240);
};

PacedRunTest::Ride PacedRunTest::RideUnevenly(int drawRate, bool jitter, uint64_t lateCost, int runFrames)
{
    WritePlayFolder(folder);
    // The deadlines the loop sleeps to.
    class GridClock : public ManualClock {
    public:
        void SleepUntil(uint64_t counter) override
        {
            deadlines.push_back(counter);
            ManualClock::SleepUntil(counter);
            if (jitter) {
                lateness = lateness * 1103515245u + 12345u;
                Advance((lateness >> 16) & 1 ? 1300 : 700);
            }
        }
        std::vector<uint64_t> deadlines;
        bool jitter = false;
        uint32_t lateness = 1;
    } grid;
    grid.jitter = jitter;
    // A present that costs what it costs on a real screen.
    class SlowPresent : public HeadlessBackend {
    public:
        explicit SlowPresent(ManualClock& clock) : clock(clock) {}
        void Present(WindowHandle window, const uint16_t* pixels, int width, int height) override
        {
            HeadlessBackend::Present(window, pixels, width, height);
            clock.Advance(cost);
        }
        ManualClock& clock;
        uint64_t cost = 0;
    } backend(grid);
    SetClockSource(&grid);
    SetWindowBackend(&backend);
    constexpr uint64_t VIEW_COST = 7000, LIGHT_COST = 300;
    constexpr int LATE_FRAME = 150;

    Ride ride;
    auto app = MakeApp(false);
    AppContext* ctx = AppContext::Instance();
    int gameFrame = 0;
    bool viewDue = false;
    float raceTime = 0;
    app->onFrame = [&](int frame) {
        ScreenSwitcher* switcher = app->Switcher();
        WindowInput& input = backend.Input();
        auto* menu = static_cast<MenuScreen*>(switcher->Menu());
        const bool inGame = switcher->Current() == switcher->Game();
        grid.Advance(LIGHT_COST);
        if (frame == 1 || frame == 7) {
            TapToARun(frame, input, *menu);
        } else if (frame > 7 && inGame && !gameFrame) {
            gameFrame = frame;
            backend.cost = VIEW_COST;
            ctx->drawRate = drawRate;
        } else if (gameFrame && frame > gameFrame && frame <= gameFrame + runFrames) {
            const bool stepped = ctx->raceTimeMs != raceTime;
            ride.frames += viewDue ? (stepped ? 'b' : 'v') : (stepped ? 's' : '.');
            if (viewDue) {
                ride.viewAt.push_back(grid.deadlines.back());
                ride.raceTimes.push_back(ctx->raceTimeMs);
            }
            if (frame == gameFrame + LATE_FRAME) {
                grid.Advance(lateCost);
                ride.lateFrame = grid.deadlines.size();
            }
        } else if (gameFrame && frame == gameFrame + runFrames + 1) {
            backend.cost = 0;
            input.Key(KEY_ESCAPE, true, false);
            input.Key(KEY_ESCAPE, false, false);
        } else if (gameFrame && frame == gameFrame + runFrames + 2) {
            input.Key(KEY_ESCAPE, true, false);
        } else if (frame > gameFrame + runFrames + 100) {
            app->Quit();
        }
        raceTime = ctx->raceTimeMs;
        // The view of the next frame shows the world as this frame's update left it.
        viewDue = inGame && !ctx->stopFlag && ctx->session->IsDrawDue();
    };
    app->Run();
    SetWindowBackend(&headless);
    SetClockSource(&clock);
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_NE(gameFrame, 0);
    ride.deadlines = grid.deadlines;
    return ride;
}

// Every frame ends on the grid of 12.5 ms, the late one on the next boundary it can still make,
// with no short frame after it. At 40 views a second a view comes in every second frame, each
// showing the world one step on; at 30 the views come three, three and two frames apart, the
// world two, one and one steps on. The late frame brings neither two views in frames back to back
// nor a burst of frames. So it is when the loop wakes late by a jitter: the session reads the
// boundary its frame began on.
TEST_F(PacedRunTest, UnevenWorkKeepsFramesOnTheGridAndViewsOnTheBeat)
{
    for (const auto& [drawRate, jitter] : {std::pair(40, false), {30, false}, {40, true}, {30, true}}) {
        SCOPED_TRACE(testing::Message() << drawRate << (jitter ? " views a second, with jitter" : " views a second"));
        const Ride ride = RideUnevenly(drawRate, jitter);
        ASSERT_GT(ride.lateFrame, 20u);
        ASSERT_LT(ride.lateFrame + 2, ride.deadlines.size());
        for (size_t i = 1; i < ride.deadlines.size(); i++)
            EXPECT_EQ(ride.deadlines[i] - ride.deadlines[i - 1], i == ride.lateFrame ? 3 * PERIOD : PERIOD)
                << "frame " << i + 1;

        // (frames, steps) from each view to the next.
        std::vector<std::pair<uint64_t, int>> beats;
        size_t lateBeat = 0; // the first beat that ends after the late frame
        for (size_t i = 1; i < ride.viewAt.size(); i++) {
            beats.emplace_back((ride.viewAt[i] - ride.viewAt[i - 1]) / PERIOD,
                               int((ride.raceTimes[i] - ride.raceTimes[i - 1]) / 25.0f));
            if (!lateBeat && ride.viewAt[i] > ride.deadlines[ride.lateFrame - 1])
                lateBeat = beats.size() - 1;
        }
        ASSERT_GT(beats.size(), 80u);
        ASSERT_GT(lateBeat, 10u);
        for (size_t i = 0; i < beats.size(); i++) {
            EXPECT_GE(beats[i].first, 2u) << "beat " << i;
            EXPECT_GE(beats[i].second, 1) << "beat " << i;
        }
        using Beat = std::pair<uint64_t, int>;
        if (drawRate == 40) {
            for (size_t i = 0; i < beats.size(); i++)
                EXPECT_EQ(beats[i], i == lateBeat ? Beat(4, 2) : Beat(2, 1)) << "beat " << i;
            continue;
        }
        // The view after the late frame comes two frames late; the four views behind then are
        // caught up in every second frame, and the pattern is back.
        const std::vector<Beat> pattern = {{3, 2}, {3, 1}, {2, 1}};
        const auto inPattern = [&](size_t from, size_t to) {
            for (size_t i = from + 3; i < to; i++)
                if (beats[i] != beats[i - 3])
                    return false;
            std::vector<Beat> three(beats.begin() + long(from), beats.begin() + long(from) + 3);
            return std::is_permutation(three.begin(), three.end(), pattern.begin());
        };
        EXPECT_TRUE(inPattern(0, lateBeat));
        EXPECT_EQ(beats[lateBeat], Beat(5, 2));
        for (size_t i = lateBeat + 1; i < lateBeat + 5; i++)
            EXPECT_EQ(beats[i], Beat(2, 1)) << "beat " << i;
        EXPECT_TRUE(inPattern(lateBeat + 5, beats.size()));
    }
}

// At 40 views a second each view comes in the frame after a step, so that it shows the newest
// world. A late frame that moves the steps and the views to the same frames (the view drawn,
// then the step taken) puts them right again when the second of the run's clock is over, so that
// a key is not shown a frame later for the rest of the run.
TEST_F(PacedRunTest, AViewFollowsItsStepAgainWithinASecondOfALateFrame)
{
    constexpr size_t LATE_FRAME = 149, SETTLED = 100; // frames of the run, from 0
    for (uint64_t lateCost : {14000u, 31000u, 90000u}) {
        SCOPED_TRACE(lateCost);
        const Ride ride = RideUnevenly(40, false, lateCost, 480);
        ASSERT_EQ(ride.frames.size(), 480u);
        EXPECT_EQ(ride.frames.substr(1, 2), "sv");
        for (size_t f = 3; f < ride.frames.size(); f++) {
            if (f >= LATE_FRAME && f < LATE_FRAME + SETTLED)
                continue;
            if (ride.frames[f] == 'v' || ride.frames[f] == 'b') {
                EXPECT_EQ(ride.frames.substr(f - 1, 2), "sv") << "frame " << f << " of " << ride.frames;
            }
        }
    }
}
