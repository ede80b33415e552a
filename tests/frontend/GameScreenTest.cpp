// The game screen against a real session on a virtual clock: the key and stylus tables, the
// pause rules, the best time shown, and every way a run ends.
#include "frontend/GameScreen.h"
#include "game/BestTimes.h"
#include "game/GameSession.h"
#include "game/UserList.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/RaceTime.h"
#include "graphics/BitmapFont.h"
#include "graphics/Surface.h"
#include "gui/GuiManager.h"
#include "platform/KeyCodes.h"
#include "tools/ImageWriter.h"

#include <cstring>
#include "tests/frontend/FrontendSupport.h"
#include "tests/game/SessionFixture.h"

#include <filesystem>

namespace {

using Bytes6 = std::array<uint8_t, 6>;

} // namespace

// Fixture over SessionTest's session and context. It holds one GameScreen, uses EnterRoom to reach
// a live run, and has readers for the screen's six input bytes and for the last replay on disk.
class GameScreenTest : public SessionTest {
protected:
    // The session in the room level of "Pack", live, with the screen entered.
    void EnterRoom()
    {
        WriteLevel("Maps\\Pack\\01.lev", ROOM_LEVEL);
        Start();
        session->SetPack(u"Pack");
        session->UseLastReplay();
        screen.Enter();
        // After Enter the run must be going: stopFlag stays clear and a level has been loaded.
        ASSERT_FALSE(ctx->stopFlag);
        ASSERT_NE(session->LoadedLevel(), nullptr);
    }
    Bytes6 Inputs() const
    {
        // Copies the six bytes of screen.Input() into a fixed array, so one EXPECT_EQ compares all
        // of them and prints them all on a mismatch.
        Bytes6 bytes{};
        for (uint32_t i = 0; i < 6; i++)
            bytes[i] = screen.Input()[i];
        return bytes;
    }
    // Looks on the real disk under the fixture's folder, where a run that has ended writes
    // Replays/LastReplay.rep.
    bool LastReplayWritten() const { return std::filesystem::exists(folder.folder.disk / "Replays" / "LastReplay.rep"); }

    // One screen serves the whole test; cases call Enter on it again rather than making a new one.
    GameScreen screen;
};

TEST_F(GameScreenTest, EnteringHandsOverTheInputAndStartsTheRun)
{
    EnterRoom();
    // Enter gives the session a pointer to the screen's own input bytes, so the key and stylus
    // handlers write straight into what the session reads.
    EXPECT_EQ(session->input, &screen.Input());
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);
    // No best time was inserted, so the time is 0 and its text is empty.
    EXPECT_FLOAT_EQ(screen.BestTimeMs(), 0);
    EXPECT_TRUE(screen.BestTimeText().empty());
}

TEST_F(GameScreenTest, KeyTable)
{
    // Inputs after each step: lean left, lean right, brake, throttle, turn, jump.
    struct Case {
        const char* what;
        // Copied into ctx->controlKeys in the order lean left, lean right, throttle, brake, turn,
        // pause. So KEY_UP at index 2 sets input byte 3 and KEY_DOWN at index 3 sets byte 2, as
        // the "throttle" and "brake" rows show. Jump is KEY_SHIFT in every row and is never one of
        // the six.
        int keys[6];
        bool playback;
        std::vector<std::pair<int, bool>> presses; // key, down
        Bytes6 expected;
    } cases[] = {
        {"lean left", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_LEFT, true}}, {1, 0, 0, 0, 0, 0}},
        {"lean right", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_RIGHT, true}}, {0, 1, 0, 0, 0, 0}},
        {"throttle", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_UP, true}}, {0, 0, 0, 1, 0, 0}},
        {"brake", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_DOWN, true}}, {0, 0, 1, 0, 0, 0}},
        {"turn", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_ENTER, true}}, {0, 0, 0, 0, 1, 0}},
        {"jump", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{KEY_SHIFT, true}}, {0, 0, 0, 0, 0, 1}},
        {"released", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false,
         {{KEY_LEFT, true}, {KEY_RIGHT, true}, {KEY_UP, true}, {KEY_DOWN, true}, {KEY_SHIFT, true}, {KEY_LEFT, false}, {KEY_RIGHT, false}, {KEY_UP, false},
          {KEY_DOWN, false}, {KEY_SHIFT, false}},
         {0, 0, 0, 0, 0, 0}},
        {"the turn stays after its release (the tick clears it)", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false,
         {{KEY_ENTER, true}, {KEY_ENTER, false}}, {0, 0, 0, 0, 1, 0}},
        {"no turn in playback", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, true, {{KEY_ENTER, true}}, {0, 0, 0, 0, 0, 0}},
        {"other keys in playback", {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, true, {{KEY_UP, true}, {KEY_RIGHT, true}}, {0, 1, 0, 1, 0, 0}},
        {"one key as throttle and lean left", {'A', KEY_RIGHT, 'A', KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{'A', true}}, {1, 0, 0, 1, 0, 0}},
        {"released from both", {'A', KEY_RIGHT, 'A', KEY_DOWN, KEY_ENTER, KEY_BUTTON_1}, false, {{'A', true}, {'A', false}}, {0, 0, 0, 0, 0, 0}},
        {"rebound keys", {'A', 'D', 'W', 'S', KEY_SPACE, KEY_BUTTON_1}, false, {{'W', true}, {'D', true}, {KEY_SPACE, true}}, {0, 1, 0, 1, 1, 0}},
        {"the old codes do nothing once rebound", {'A', 'D', 'W', 'X', KEY_SPACE, KEY_BUTTON_1}, false, {{KEY_LEFT, true}, {KEY_UP, true}},
         {0, 0, 0, 0, 0, 0}},
    };
    EnterRoom();
    for (const Case& c : cases) {
        for (int i = 0; i < 6; i++)
            ctx->controlKeys[i] = c.keys[i];
        // Playback is set before Enter. In playback the turn key is ignored, while leans and
        // throttle still register.
        session->playback = c.playback;
        // Re-entering clears the inputs left by the case before. Without it, the turn left set by
        // "the turn stays after its release" would still show in "no turn in playback".
        screen.Enter();
        // A key bound twice ('A' as lean left and throttle) sets both of its bytes, and its
        // release clears both.
        for (auto [key, down] : c.presses)
            down ? screen.OnKeyDown(key) : screen.OnKeyUp(key);
        EXPECT_EQ(Inputs(), c.expected) << c.what;
        EXPECT_EQ(screen.NextScreen(), SCREEN_STAY) << c.what;
        // Reset so the next case starts outside playback unless it sets playback itself.
        session->playback = 0;
    }
}

TEST_F(GameScreenTest, StylusTable)
{
    struct Case {
        const char* what;
        bool playback;
        // Screen pixels on the 240x320 surface. Rows 0-239 are the game view, split at x 120: 120
        // and below lean left, 121 and above lean right. Rows 240 and below are the bottom panel,
        // which turns except in playback.
        int x, y;
        Bytes6 expected;
    } cases[] = {
        {"right of the middle", false, 121, 100, {0, 1, 0, 0, 0, 0}},
        {"on the middle", false, 120, 100, {1, 0, 0, 0, 0, 0}},
        {"left, last row of the view", false, 0, 239, {1, 0, 0, 0, 0, 0}},
        {"the exit button's corner leans too", false, 239, 0, {0, 1, 0, 0, 0, 0}},
        {"bottom panel turns", false, 200, 240, {0, 0, 0, 0, 1, 0}},
        {"bottom panel in playback", true, 200, 300, {0, 0, 0, 0, 0, 0}},
        {"view in playback", true, 10, 10, {1, 0, 0, 0, 0, 0}},
    };
    EnterRoom();
    for (const Case& c : cases) {
        session->playback = c.playback;
        screen.Enter();
        // No stylus up follows; the next case's Enter clears the lean.
        screen.OnStylusDown(c.x, c.y);
        EXPECT_EQ(Inputs(), c.expected) << c.what;
        session->playback = 0;
    }
    // Lifting clears both leans, also one a held key set.
    screen.Enter();
    screen.OnKeyDown(KEY_LEFT);
    // The stylus at x 200 in the view leans right while the held key keeps lean left set.
    screen.OnStylusDown(200, 10);
    screen.OnKeyDown(KEY_UP);
    // Lifting clears both lean bytes but leaves the throttle set by KEY_UP, so only byte 3 stays
    // 1.
    screen.OnStylusUp(200, 10);
    EXPECT_EQ(Inputs(), (Bytes6{0, 0, 0, 1, 0, 0}));
}

TEST_F(GameScreenTest, PauseTogglesOnRelease)
{
    struct Case {
        const char* what;
        // Written into controlKeys[5], the pause binding. The toggle happens on key up, so "press
        // alone" stays unpaused. KEY_CONTROL toggles as well, so with pause bound to control one
        // release toggles twice and ends unpaused.
        int pauseKey;
        std::vector<std::pair<int, bool>> presses;
        bool paused;
    } cases[] = {
        {"press alone", KEY_BUTTON_1, {{KEY_BUTTON_1, true}}, false},
        {"press and release", KEY_BUTTON_1, {{KEY_BUTTON_1, true}, {KEY_BUTTON_1, false}}, true},
        {"twice", KEY_BUTTON_1, {{KEY_BUTTON_1, true}, {KEY_BUTTON_1, false}, {KEY_BUTTON_1, true}, {KEY_BUTTON_1, false}}, false},
        {"control", KEY_BUTTON_1, {{KEY_CONTROL, true}, {KEY_CONTROL, false}}, true},
        {"pause key bound to control toggles twice", KEY_CONTROL, {{KEY_CONTROL, true}, {KEY_CONTROL, false}}, false},
    };
    EnterRoom();
    for (const Case& c : cases) {
        ctx->controlKeys[5] = c.pauseKey;
        // Resume clears any pause the case before left behind.
        session->Resume();
        for (auto [key, down] : c.presses)
            down ? screen.OnKeyDown(key) : screen.OnKeyUp(key);
        EXPECT_EQ(session->IsPaused(), c.paused) << c.what;
    }
}

TEST_F(GameScreenTest, DeactivationPausesAndActivationResumesEvenAPlayersPause)
{
    EnterRoom();
    screen.OnSuspend();
    EXPECT_TRUE(session->IsPaused());
    screen.OnResume();
    EXPECT_FALSE(session->IsPaused());
    // Releasing the pause key is a player's pause. The suspend and resume after it still end
    // unpaused.
    screen.OnKeyUp(ctx->controlKeys[5]);
    ASSERT_TRUE(session->IsPaused());
    screen.OnSuspend();
    screen.OnResume();
    EXPECT_FALSE(session->IsPaused());
}

TEST_F(GameScreenTest, StepRateKeys)
{
    EnterRoom();
    // Keypad plus and minus set physicsRate from measuredStepRate, not from the current rate. From
    // 40, plus gives 52, and the minus after it gives 28. Both are 12 away from 40; a step from
    // the current 52 would have gone back to 40.
    session->measuredStepRate = 40;
    screen.OnKeyDown(KEY_KEYPAD_PLUS);
    EXPECT_EQ(ctx->physicsRate, 52);
    screen.OnKeyDown(KEY_KEYPAD_MINUS);
    EXPECT_EQ(ctx->physicsRate, 28);
}

TEST_F(GameScreenTest, EscapeAndSAbortTheRunAndWriteTheReplay)
{
    EnterRoom();
    for (int key : {KEY_ESCAPE, int('S')}) {
        // Starts a fresh run for each key, since the key before ended the last one.
        screen.Enter();
        // 100 ms and an Update let the run go before the key ends it.
        AdvanceMs(100);
        screen.Update(nullptr);
        screen.OnKeyDown(key);
        EXPECT_TRUE(ctx->aborted) << key;
        EXPECT_TRUE(ctx->stopFlag) << key;
        EXPECT_EQ(screen.NextScreen(), SCREEN_MENU) << key;
        EXPECT_TRUE(LastReplayWritten()) << key;
        // An aborted run records no best time.
        EXPECT_EQ(ctx->bestTimes->Count(), 0u) << key;
        // The update that follows does not end it again.
        ctx->aborted = 0;
        screen.Update(nullptr);
        EXPECT_FALSE(ctx->aborted) << key;
        // Removing the replay makes the next key's check prove its own write.
        std::filesystem::remove(folder.folder.disk / "Replays" / "LastReplay.rep");
    }
}

TEST_F(GameScreenTest, ARunStoppedByTheTickEndsWithoutBeingAborted)
{
    EnterRoom();
    // A current user in the list, and the same name as the session's player, so the finish has
    // someone to record a best time for.
    ctx->userList->SetCurrent(ctx->userList->Add(UserList::NewUser(u"Ann")));
    session->SetPlayer(u"Ann");
    session->SetPack(u"Pack");
    screen.Enter();
    // This 1500 becomes finalTimeMs and the time of the single best-time entry.
    ctx->raceTimeMs = 1500;
    ctx->stopFlag = 1; // as the tick sets it after a finish
    screen.Update(nullptr);
    EXPECT_FALSE(ctx->aborted);
    EXPECT_EQ(screen.NextScreen(), SCREEN_MENU);
    EXPECT_FLOAT_EQ(ctx->finalTimeMs, 1500);
    ASSERT_EQ(ctx->bestTimes->Count(), 1u);
    EXPECT_FLOAT_EQ(ctx->bestTimes->At(0)->timeMs, 1500);
    EXPECT_TRUE(LastReplayWritten());
    // Leaving after the end does not end the run again.
    ctx->aborted = 0;
    screen.Leave();
    EXPECT_FALSE(ctx->aborted);
}

TEST_F(GameScreenTest, LeavingARunningRaceEndsItAsAborted)
{
    EnterRoom();
    // Leave on a live run ends it the way Escape does: aborted, stopped, replay written, and no
    // best time.
    screen.Leave();
    EXPECT_TRUE(ctx->aborted);
    EXPECT_TRUE(ctx->stopFlag);
    EXPECT_TRUE(LastReplayWritten());
    EXPECT_EQ(ctx->bestTimes->Count(), 0u);
}

TEST_F(GameScreenTest, RestartKeyStartsTheRunAgain)
{
    EnterRoom();
    AdvanceMs(200);
    screen.Update(nullptr);
    // 'F' restarts instead of ending the run. stopFlag and aborted stay clear, the screen stays,
    // and the clock goes back to 0. The 200 ms run before it is written as the last replay.
    screen.OnKeyDown('F');
    EXPECT_FALSE(ctx->stopFlag);
    EXPECT_FALSE(ctx->aborted);
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);
    EXPECT_FLOAT_EQ(ctx->raceTimeMs, 0);
    EXPECT_TRUE(LastReplayWritten()); // the run that was restarted
}

TEST_F(GameScreenTest, AFailedStartReturnsToTheMenuAtTheFirstUpdate)
{
    WriteLevel("Maps\\Pack\\01.lev", ROOM_LEVEL);
    Start();
    session->SetPack(u"Pack");
    session->UseLastReplay();
    // A level name with no file makes the start fail. Enter sets stopFlag at once, and the first
    // Update goes to the menu marked crashed, not aborted.
    session->SetLevelName(u"missing.lev");
    screen.Enter();
    EXPECT_TRUE(ctx->stopFlag);
    screen.Update(nullptr);
    EXPECT_EQ(screen.NextScreen(), SCREEN_MENU);
    EXPECT_TRUE(ctx->crashed);
    EXPECT_FALSE(ctx->aborted);
}

TEST_F(GameScreenTest, BestTimeIsTheFastestOfTheLevelsKey)
{
    WriteLevel("Maps\\Pack\\01.lev", ROOM_LEVEL);
    Start();
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", 2500));
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"Bob", u"Pack\\01.lev", 1500));
    // Cy's 100 ms is faster but is keyed "Other\\01.lev". Only entries keyed "Pack\\01.lev" count,
    // so Bob's 1500 beats Ann's 2500.
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"Cy", u"Other\\01.lev", 100));
    session->SetPack(u"Pack");
    session->UseLastReplay();
    screen.Enter();
    EXPECT_FLOAT_EQ(screen.BestTimeMs(), 1500);
    // 1500 ms shows as minutes:seconds.hundredths, "00:01.50".
    EXPECT_EQ(screen.BestTimeText(), u"00:01.50");
    session->SetPack(u"Other2");
    // Recomputes without re-entering. No entry is keyed under pack "Other2" ("Other\\01.lev" is a
    // different pack), so the time is 0 and the text is empty.
    screen.PrepareBestTime();
    EXPECT_FLOAT_EQ(screen.BestTimeMs(), 0);
    EXPECT_TRUE(screen.BestTimeText().empty());
}

TEST_F(GameScreenTest, TheGameViewIsDrawnAtTheDrawRateAndOnlyWhileTheRunGoes)
{
    EnterRoom();
    Surface target;
    ASSERT_EQ(target.Create(240, 320, false), 0);
    ctx->screenSurface = &target;
    // 0x07E0 is pure green in RGB565; any corner still this colour was not drawn over.
    const uint16_t MARK = 0x07E0;
    auto mark = [&] { target.Fill(nullptr, Color::FromRGB565(MARK), 255); };
    // Pixel 0 and pixel 239*240+239 are the top-left and bottom-right corners of the 240x240 view
    // on a 240-wide surface.
    auto viewUntouched = [&] { return target.Pixels()[0] == MARK && target.Pixels()[239 * 240 + 239] == MARK; };

    mark();
    screen.Draw(); // due at once: the first draw of the rate window
    EXPECT_FALSE(viewUntouched());

    mark();
    screen.Draw(); // the next one waits for its share of the window
    EXPECT_TRUE(viewUntouched());
    // 40 ms and an Update make the next view due.
    AdvanceMs(40);
    screen.Update(nullptr);
    screen.Draw();
    EXPECT_FALSE(viewUntouched());

    mark();
    AdvanceMs(40);
    screen.Update(nullptr);
    // With stopFlag set, Draw skips the view even though a view is due.
    ctx->stopFlag = 1;
    screen.Draw();
    EXPECT_TRUE(viewUntouched());
    // Cleared so the context keeps no pointer to this local surface.
    ctx->screenSurface = nullptr;
}

// The head-up display against the same texts drawn with the same font straight onto a copy.
TEST_F(GameScreenTest, HeadUpDisplayShowsTheTimesAndTheFoodCounter)
{
    WriteTestFont(folder.folder, "images/fontbold");
    EnterRoom();
    ctx->imageLibrary->Init();
    const BitmapFont* font = ctx->imageLibrary->Font(1);
    ASSERT_NE(font, nullptr);
    // Without a glyph image DrawText would paint nothing, and the pixel comparison below would
    // match without checking any text.
    ASSERT_NE(font->GlyphImage(), nullptr);
    LevelScene* scene = session->LoadedLevel();
    // A total of 2 makes the counter read "n/2".
    ASSERT_EQ(scene->foodTotal, 2);

    struct Text {
        int x, y;
        std::string text;
    };
    struct Case {
        const char* what;
        float raceMs, finalMs, bestMs;
        bool playback;
        int foodRemaining;
        // Texts at (155,240) race time, (155,260) best time or, in playback, the final time, and
        // (185,290) eaten/total. For example, 61234 ms reads "01:01.23" and 125 ms reads
        // "00:00.12": hundredths are cut, not rounded. foodRemaining 1 reads "1/2" and 0 reads
        // "2/2".
        std::vector<Text> expected;
    } cases[] = {
        {"start", 0, 0, 0, false, 2, {{155, 240, "00:00.00"}, {185, 290, "0/2"}}},
        {"with a best time", 61234, 0, 1500, false, 1, {{155, 240, "01:01.23"}, {155, 260, "00:01.50"}, {185, 290, "1/2"}}},
        {"playback shows the replay's time", 125, 9990, 1500, true, 0, {{155, 240, "00:00.12"}, {155, 260, "00:09.99"}, {185, 290, "2/2"}}},
    };
    Surface shown, expected;
    ASSERT_EQ(shown.Create(240, 320, false), 0);
    ASSERT_EQ(expected.Create(240, 320, false), 0);
    ctx->screenSurface = &shown;
    for (const Case& c : cases) {
        // Only this case's best time exists. bestMs 0 means no entry, so there is no second line.
        ctx->bestTimes->Clear();
        if (c.bestMs > 0)
            ctx->bestTimes->Insert(BestTimes::NewEntry(u"Ann", u"Pack\\01.lev", c.bestMs));
        screen.PrepareBestTime();
        session->playback = c.playback;
        ctx->raceTimeMs = c.raceMs;
        ctx->finalTimeMs = c.finalMs;
        scene->foodRemaining = c.foodRemaining;
        ctx->stopFlag = 1; // the texts alone
        shown.Clear();
        expected.Clear();
        screen.Draw();
        for (const Text& t : c.expected)
            font->DrawText(t.x, t.y, WideString::FromUtf8(t.text), &expected);
        // 240*320*2 bytes is the whole 16-bit surface.
        EXPECT_EQ(std::memcmp(shown.Pixels(), expected.Pixels(), 240 * 320 * 2), 0) << c.what;
        ctx->stopFlag = 0;
        session->playback = 0;
    }
    ctx->screenSurface = nullptr;
}

TEST_F(GameScreenTest, TheExitButtonEndsTheRunWhenReleasedOverIt)
{
    Surface released, pressed;
    // 37x24 images drawn at x 203, y 0, so the button fills columns 203-239 and rows 0-23 of the
    // 240-wide surface.
    ASSERT_EQ(released.Create(37, 24, false), 0);
    ASSERT_EQ(pressed.Create(37, 24, false), 0);
    released.Fill(nullptr, Color(255, 0, 0), 255);
    pressed.Fill(nullptr, Color(0, 0, 255), 255);
    folder.Write("_menu\\ExitButtonOFF.pzi", EncodeImage(released));
    folder.Write("_menu\\ExitButtonON.pzi", EncodeImage(pressed));
    EnterRoom();
    ctx->imageLibrary->Init();
    screen.Enter();
    EXPECT_NE(GuiManager::GetInstance(), nullptr);

    Surface target;
    ASSERT_EQ(target.Create(240, 320, false), 0);
    ctx->screenSurface = &target;
    screen.Draw();
    // 0xF800 is the RGB565 value of the red released image. Pixel 202 and row 24 lie just outside
    // the button.
    EXPECT_EQ(target.Pixels()[203], 0xF800);
    EXPECT_EQ(target.Pixels()[23 * 240 + 239], 0xF800);
    EXPECT_NE(target.Pixels()[202], 0xF800);
    EXPECT_NE(target.Pixels()[24 * 240 + 239], 0xF800);

    // Pressed, then released away from it: the run goes on.
    screen.OnStylusDown(210, 10);
    EXPECT_EQ(screen.Input()[INPUT_LEAN_RIGHT], 1); // the button lies in the view
    screen.Draw();
    // The blue pressed image, 0x001F, shows while the stylus is down on the button.
    EXPECT_EQ(target.Pixels()[210], 0x001F);
    // Moving off the button and lifting there does not end the run.
    screen.OnStylusMove(100, 100);
    screen.OnStylusUp(100, 100);
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);
    EXPECT_FALSE(ctx->stopFlag);

    // Released over it: the run ends as aborted.
    screen.OnStylusDown(239, 23);
    // (239,23) is the button's bottom-right pixel, still inside it.
    screen.OnStylusUp(239, 23);
    EXPECT_EQ(screen.NextScreen(), SCREEN_MENU);
    EXPECT_TRUE(ctx->aborted);
    EXPECT_TRUE(LastReplayWritten());

    // Drawn also after the run ended, until the screen is left.
    target.Clear();
    screen.Draw();
    // Nonzero because the surface was cleared just before.
    EXPECT_EQ(target.Pixels()[23 * 240 + 239] != 0, true);
    screen.Leave();
    // Leave removes the GuiManager instance that Enter made.
    EXPECT_EQ(GuiManager::GetInstance(), nullptr);
    ctx->screenSurface = nullptr;
}

// Between two draws of the game view every frame shows the last view with the head-up display
// and the button drawn once over it, as a fresh draw would: their blended edges never darken
// from frame to frame, and a frame in which nothing changed is the frame before it.
TEST_F(GameScreenTest, FramesBetweenViewsShowTheLastViewUnderTheCurrentHeadUpDisplay)
{
    WriteTestFont(folder.folder, "images/fontbold");
    // The button opaque but for a half-transparent left column; an opaque bottom panel.
    Surface released, pressed, panel;
    ASSERT_EQ(released.Create(37, 24, true), 0);
    ASSERT_EQ(pressed.Create(37, 24, true), 0);
    ASSERT_EQ(panel.Create(240, 80, false), 0);
    released.Fill(nullptr, Color(250, 200, 40), 255);
    pressed.Fill(nullptr, Color(40, 200, 250), 255);
    panel.Fill(nullptr, Color(90, 60, 30), 255);
    for (Surface* image : {&released, &pressed})
        for (int y = 0; y < 24; y++) {
            // Plane() holds one alpha byte per pixel, 37 per row. Each row is made opaque, then
            // column 0 is set to 128.
            std::memset(image->Plane() + y * 37, 255, 37);
            image->Plane()[y * 37] = 128;
        }
    folder.Write("_menu\\ExitButtonOFF.pzi", EncodeImage(released));
    folder.Write("_menu\\ExitButtonON.pzi", EncodeImage(pressed));
    folder.Write("_menu\\Bottomlayer.pzi", EncodeImage(panel));

    EnterRoom();
    ctx->imageLibrary->Init();
    // Each draw rate runs against 80 frames a second, so some frames fall between views.
    for (int drawRate : {40, 30}) {
        SCOPED_TRACE(drawRate);
        // Each rate starts a fresh run.
        screen.Enter();
        ctx->drawRate = drawRate;
        const BitmapFont* font = ctx->imageLibrary->Font(1);
        ASSERT_NE(font, nullptr);
        LevelScene* scene = session->LoadedLevel();
        ASSERT_NE(scene, nullptr);

        Surface shown, view, expected;
        ASSERT_EQ(shown.Create(240, 320, false), 0);
        ASSERT_EQ(view.Create(240, 320, false), 0);
        ASSERT_EQ(expected.Create(240, 320, false), 0);
        ctx->screenSurface = &shown;
        const size_t bytes = 240 * 320 * sizeof(uint16_t);
        std::vector<uint16_t> previous(240 * 320);
        std::vector<uint16_t> edges; // the button's half-transparent column, frame by frame
        int views = 0, between = 0, unchanged = 0;
        screen.OnKeyDown(ctx->controlKeys[2]); // throttle: the bike rides, the clock runs
        for (int tick = 0; tick < 160; tick++) {
            // Paused from tick 100, resumed at tick 130.
            if (tick == 100 || tick == 130)
                session->TogglePause(); // a paused stretch: nothing changes at all
            // 12 and 13 ms in turn make 25 ms per two ticks.
            AdvanceMs(tick % 2 ? 13 : 12); // 80 frames a second
            screen.Update(nullptr);
            ASSERT_FALSE(ctx->stopFlag) << tick;
            // Asked after Update and before Draw, this tells whether this Draw paints a new view.
            // The oracle repeats that paint on a copy of what shown held.
            const bool newView = session->IsDrawDue();
            if (newView) {
                // The view as the screen draws it: over what the buffer held.
                std::memcpy(view.Pixels(), shown.Pixels(), bytes);
                scene->Draw(&view, true);
            }
            // Kept to check that a paused frame equals the one before it.
            std::memcpy(previous.data(), shown.Pixels(), bytes);
            screen.Draw();

            // The oracle: the view, then the texts and the button drawn over it once.
            std::memcpy(expected.Pixels(), view.Pixels(), bytes);
            font->DrawText(155, 240, WideString(FormatRaceTime(ctx->raceTimeMs).c_str()), &expected);
            char counter[16];
            snprintf(counter, sizeof counter, "%d/%d", scene->foodTotal - scene->foodRemaining, scene->foodTotal);
            font->DrawText(185, 290, WideString::FromUtf8(counter), &expected);
            // Blitted once over the view. The half-transparent column must come out as a single
            // blend over the view, not blended again over the last frame.
            expected.BlitRect(203, 0, &released, nullptr, 255, 0);
            ASSERT_EQ(std::memcmp(shown.Pixels(), expected.Pixels(), bytes), 0) << "tick " << tick;

            for (int y = 0; y < 24; y++)
                edges.push_back(shown.Pixels()[y * 240 + 203]);
            views += newView;
            between += !newView;
            // Ticks 101-129 are paused, so exactly 29 frames must equal the frame before. Tick
            // 100, where the pause begins, is left out.
            if (session->IsPaused() && tick > 100) {
                EXPECT_EQ(std::memcmp(shown.Pixels(), previous.data(), bytes), 0) << "paused tick " << tick;
                unchanged++;
            }
        }
        // Over 160 ticks, new views and in-between frames must both occur many times.
        EXPECT_GT(views, 40);
        EXPECT_GT(between, 40);
        EXPECT_EQ(unchanged, 29);
        // Over a black view the column is the same on every frame.
        for (size_t i = 24; i < edges.size(); i++)
            ASSERT_EQ(edges[i], edges[i % 24]) << "frame " << i / 24 << " row " << i % 24;
        // Releasing throttle and leaving lets the next rate begin from Enter with no key held.
        screen.OnKeyUp(ctx->controlKeys[2]);
        screen.Leave();
        ctx->screenSurface = nullptr;
    }
}
