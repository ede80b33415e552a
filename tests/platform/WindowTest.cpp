/*
 * Tests the window message queue, the rules that turn raw pointer, key and focus events into
 * posted messages, and the display's frame cycle, all run against a headless window system whose
 * switches and counters live in the fixture's headless member. Each test makes a window with
 * MakeWindow, then posts messages or feeds events through headless.Input(). It then calls Drain,
 * which dispatches whatever is queued and returns one readable line per message handled, so the
 * expectations compare both the order and the text of those lines. The display tests open a
 * Display on the window and go through BeginFrame, GetBackBuffer and EndFrame, then check what the
 * headless side was given to present and how often.
 */
#include "HeadlessFixture.h"

#include "platform/Display.h"
#include "platform/KeyCodes.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using MessageQueue = HeadlessTest;

TEST_F(MessageQueue, MessagesArriveInOrderAndQuitComesFirst)
{
    WindowHandle window = MakeWindow();
    PostAppMessage(window, WM_KEYDOWN, 65, 0);
    PostAppMessage(window, WM_KEYUP, 65, 0);
    // The quit is posted last yet polled first, so it overtakes queued window messages; its code 3
    // comes back in wParam.
    PostQuitMessage(3);
    Message message;
    ASSERT_TRUE(PollMessage(message));
    EXPECT_EQ(message.message, uint32_t(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_THAT(Drain(), ElementsAre("down 65", "up 65"));
    EXPECT_FALSE(PollMessage(message));
}

TEST_F(MessageQueue, CloseDestroysOnceAndDropsLaterMessages)
{
    WindowHandle window = MakeWindow();
    PostAppMessage(window, WM_CLOSE, 0, 0);
    PostAppMessage(window, WM_KEYDOWN, 65, 0);
    // The first close destroys the window, so the keydown and the second close are dropped unseen.
    // That gives one destroy in all, and a later DestroyAppWindow returns false.
    PostAppMessage(window, WM_CLOSE, 0, 0);
    EXPECT_THAT(Drain(), ElementsAre("close", "destroy"));
    EXPECT_FALSE(IsAppWindow(window));
    EXPECT_FALSE(DestroyAppWindow(window));
    EXPECT_EQ(headless.windowsDestroyed, 1);
    // A message posted to a destroyed window is not queued at all.
    PostAppMessage(window, WM_KEYDOWN, 65, 0);
    EXPECT_FALSE(MessageWaiting());
}

TEST_F(MessageQueue, ActivationIsRecordedWhenDispatched)
{
    WindowHandle window = MakeWindow();
    EXPECT_TRUE(IsAppWindowActive(window));
    PostAppMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    // Activation is recorded only when Drain dispatches the message, not when it is posted.
    EXPECT_TRUE(IsAppWindowActive(window));
    Drain();
    EXPECT_FALSE(IsAppWindowActive(window));
    PostAppMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
    Drain();
    EXPECT_TRUE(IsAppWindowActive(window));
}

TEST_F(MessageQueue, FailedCreationGivesNoWindow)
{
    headless.failCreateWindow = true;
    // When the headless side fails to create the window, CreateAppWindow answers NO_WINDOW.
    EXPECT_EQ(CreateAppWindow(u"x", &HeadlessTest::Proc, 240, 320), NO_WINDOW);
}

using WindowInputRules = HeadlessTest;

TEST_F(WindowInputRules, ActivationIsSentOnlyOnRealChanges)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    // Active means focused and not minimised, and a message goes out only when that combined value
    // flips. Of these eight calls, the second, sixth, seventh and eighth flip it, giving the four
    // lines expected below.
    input.SetFocus(true);       // already focused
    input.SetFocus(false);      // inactive
    input.SetFocus(false);      // no change
    input.SetMinimised(true);   // still inactive
    input.SetFocus(true);       // minimised: still inactive
    input.SetMinimised(false);  // active
    input.SetMinimised(true);   // inactive
    input.SetMinimised(false);  // active
    EXPECT_THAT(Drain(), ElementsAre("activate 0", "activate 1", "activate 0", "activate 1"));
}

TEST_F(WindowInputRules, StylusIsTheHeldLeftButtonClampedToTheScreen)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    input.Move(5, 5);            // not held: a hover
    input.ButtonUp(5, 5);        // not held: nothing
    input.ButtonDown(10, 20);
    // While the button is held, moves come out as "move" clamped to 0..239 by 0..319. So (-7,
    // -300) becomes (0, 0) and (500, 70000) becomes (239, 319).
    input.ButtonDown(11, 21);    // already held
    input.Move(-7, -300);        // dragged past the top left
    input.Move(500, 70000);      // past the bottom right
    input.ButtonUp(239, 319);
    input.Move(1, 1);
    input.Move(-1, 400);         // a hover off the screen: the pointer left, nothing to report
    // x 240 is one past the last column, so this hover is off the screen too and posts nothing.
    input.Move(240, 5);
    EXPECT_THAT(Drain(), ElementsAre("hover 5 5", "press 10 20", "move 0 0", "move 239 319", "release 239 319",
                                     "hover 1 1"));
}

TEST_F(WindowInputRules, DoubleClicksAndTheWheelAtThePointer)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    // A wheel turn is posted only at a pointer place seen on the screen; until the Move below,
    // there is none.
    input.Wheel(1);              // the pointer was never seen on the screen
    input.Move(30, 40);
    input.Wheel(1);
    input.Wheel(-3);
    input.Wheel(0);
    // Wheel(0) above posts nothing, and this call's count comes out as 273 in the expected line.
    input.Wheel(1000);           // more notches than a message holds
    input.ButtonDown(31, 41);
    input.ButtonUp(31, 41);
    // The third argument marks a double click, posted as "double click" in place of "press".
    input.ButtonDown(31, 41, true);
    input.Wheel(-1);             // with the button held
    input.ButtonUp(31, 41);
    input.Leave();
    // After Leave the wheel is dropped, and the Move to x -5 is off the screen, so the last wheel
    // is dropped as well.
    input.Wheel(1);              // the pointer left the window
    input.Move(-5, 10);
    input.Wheel(1);
    EXPECT_THAT(Drain(), ElementsAre("hover 30 40", "wheel 1 30 40", "wheel -3 30 40", "wheel 273 30 40",
                                     "press 31 41", "release 31 41", "double click 31 41", "wheel -1 31 41 held",
                                     "release 31 41"));
}

TEST_F(WindowInputRules, TheMovesThatEchoAWarpAreDroppedInTheirOrder)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    struct Case {
        std::vector<std::pair<int, int>> warps;
        std::vector<std::pair<int, int>> moves;
        std::vector<std::string> posted;
    };
    // Each Warped call records a place whose next plain moves may be echoes of the warp rather
    // than the user's input.
    const Case cases[] = {
        // Echoes are dropped (the last warp's may come twice); a move elsewhere is input.
        {{{10, 10}, {11, 10}}, {{10, 10}, {11, 10}, {11, 10}, {12, 10}}, {"hover 12 10"}},
        // Once a later warp was echoed, an earlier one's place is input again.
        {{{15, 15}, {16, 15}}, {{16, 15}, {15, 15}}, {"hover 15 15"}},
        // A late echo of the second warp: the first will not be echoed any more.
        {{{20, 20}, {21, 20}, {22, 20}}, {{21, 20}, {20, 20}, {22, 20}}, {"hover 20 20"}},
        // The user's own move between echoes is input.
        {{{30, 30}}, {{31, 30}, {30, 30}}, {"hover 31 30"}},
        // A held button drags: no move of a drag is taken for an echo.
        {{{40, 40}}, {{-1, -1}, {40, 40}}, {"press 40 40", "move 40 40", "release 40 40"}},
        // Warps past the screen are kept clamped, as their echoes are.
        {{{-5, 900}}, {{0, 319}}, {}},
    };
    for (const Case& c : cases) {
        for (const auto& [x, y] : c.warps)
            input.Warped(x, y);
        for (const auto& [x, y] : c.moves) {
            // A move with a negative x stands for pressing the button at (40, 40), so the case can
            // test a drag.
            if (x < 0) {
                input.ButtonDown(40, 40);
                continue;
            }
            input.Move(x, y);
        }
        // Each case ends with the button up, so the next case starts from a hover.
        if (input.Held())
            input.ButtonUp(40, 40);
        // The leftover warps are then moved onto and drained, so no expected echo carries over
        // into the next case.
        EXPECT_EQ(Drain(), c.posted);
        // Forget what is left of this case's warps.
        for (const auto& [x, y] : c.warps)
            input.Move(x, y);
        Drain();
    }
}

TEST_F(WindowInputRules, HeldButtonIsReleasedWhenFocusIsLost)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    input.ButtonDown(30, 40);
    input.Move(31, 41);
    // Losing focus while held posts a release at the last pointer place (31, 41) before the
    // deactivation, and the late ButtonUp at (50, 50) finds nothing held.
    input.SetFocus(false);
    input.ButtonUp(50, 50);  // the real release comes late: already released
    EXPECT_THAT(Drain(), ElementsAre("press 30 40", "move 31 41", "release 31 41", "activate 0"));
    EXPECT_FALSE(input.Held());
}

TEST_F(WindowInputRules, KeyRepeatsAndUnknownKeysAreDropped)
{
    MakeWindow();
    WindowInput& input = headless.Input();
    input.Key(KEY_LEFT, true, false);
    // Calls whose third argument is true are repeats and are dropped, as is key 0. KEY_LEFT comes
    // out as 37.
    input.Key(KEY_LEFT, true, true);
    input.Key(KEY_LEFT, true, true);
    input.Key(0, true, false);
    input.Key(KEY_LEFT, false, false);
    // Close posts the close and then the destroy.
    input.Close();
    EXPECT_THAT(Drain(), ElementsAre("down 37", "up 37", "close", "destroy"));
}

using DisplayTest = HeadlessTest;

TEST_F(DisplayTest, RefusesBadRequests)
{
    WindowHandle window = MakeWindow();
    // A zero width, a negative height, an oversized width, no window, or a failing headless open
    // each make Open return nullptr.
    EXPECT_EQ(Display::Open(window, {0, 320, 0, 1}), nullptr);
    EXPECT_EQ(Display::Open(window, {240, -1, 0, 1}), nullptr);
    EXPECT_EQ(Display::Open(window, {100000, 320, 0, 1}), nullptr);
    EXPECT_EQ(Display::Open(NO_WINDOW, {240, 320, 0, 1}), nullptr);
    headless.failOpenDisplay = true;
    EXPECT_EQ(Display::Open(window, {240, 320, 0, 1}), nullptr);
}

TEST_F(DisplayTest, OneBufferKeptFromFrameToFrame)
{
    WindowHandle window = MakeWindow();
    auto display = Display::Open(window, {240, 320, 0, 1});
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    DisplaySurface first = display->GetBackBuffer();
    EXPECT_EQ(first.width, 240);
    EXPECT_EQ(first.height, 320);
    // A pitch of 480 bytes means 240 pixels of 2 bytes each, matching the 16-bit values written
    // below.
    EXPECT_EQ(first.pitch, 480);
    first.pixels[0] = 0xF800;
    first.pixels[240 * 320 - 1] = 0x001F;
    display->EndFrame(DISPLAY_PRESENT_ALL);
    ASSERT_EQ(headless.presents, 1);
    ASSERT_EQ(headless.presented.size(), size_t(240 * 320));
    EXPECT_EQ(headless.presented[0], 0xF800);
    EXPECT_EQ(headless.presented[240 * 320 - 1], 0x001F);

    // A frame that draws only one pixel keeps the rest of the last one.
    ASSERT_TRUE(display->BeginFrame());
    DisplaySurface second = display->GetBackBuffer();
    // BeginFrame hands back the same buffer each frame, so pixels left untouched keep their last
    // values.
    EXPECT_EQ(second.pixels, first.pixels);
    second.pixels[1] = 0x07E0;
    display->EndFrame(DISPLAY_PRESENT_ALL);
    EXPECT_EQ(headless.presented[0], 0xF800);
    EXPECT_EQ(headless.presented[1], 0x07E0);
}

TEST_F(DisplayTest, AnUnchangedFrameIsSentOnlyAfterThePictureWasLost)
{
    WindowHandle window = MakeWindow();
    auto display = Display::Open(window, {240, 320, 0, 1});
    ASSERT_NE(display, nullptr);
    struct Step {
        const char* name;
        int pixel;         // pixel to change before the frame, or -1
        uint16_t value;
        bool lost;         // the window system took the picture before the frame
        int expectedPresents;
    };
    // Presents grow only when a pixel's value actually changed or the picture was lost before the
    // frame. Writing 0x1234 again to pixel 5 leaves the count at 3.
    const Step steps[] = {
        {"first frame, all black", -1, 0, false, 1},
        {"same again", -1, 0, false, 1},
        {"same again, the window exposed", -1, 0, true, 2},
        {"same after the expose", -1, 0, false, 2},
        {"one pixel changed", 5, 0x1234, false, 3},
        {"the same pixel value written again", 5, 0x1234, false, 3},
        {"the last pixel changed", 240 * 320 - 1, 0xFFFF, false, 4},
        {"same again, the window resized", -1, 0, true, 5},
        {"same again", -1, 0, false, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(display->BeginFrame());
        if (step.pixel >= 0)
            display->GetBackBuffer().pixels[step.pixel] = step.value;
        headless.pictureLost = step.lost;
        display->EndFrame(DISPLAY_PRESENT_ALL);
        EXPECT_EQ(headless.presents, step.expectedPresents);
        // EndFrame clears pictureLost, and afterwards the presented pixels always match the back
        // buffer.
        EXPECT_FALSE(headless.pictureLost); // taken by the frame
        const DisplaySurface back = display->GetBackBuffer();
        EXPECT_TRUE(std::equal(headless.presented.begin(), headless.presented.end(), back.pixels));
    }
}

TEST_F(DisplayTest, BeginFrameFailsOnlyWhileInactive)
{
    WindowHandle window = MakeWindow();
    auto display = Display::Open(window, {240, 320, 0, 1});
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->BeginFrame());
    headless.Input().SetFocus(false);
    Drain();
    // Once the deactivation has been dispatched, BeginFrame fails until a reactivation is
    // dispatched. After Close it fails for good, and EndFrame presents nothing.
    EXPECT_FALSE(display->BeginFrame());
    headless.Input().SetFocus(true);
    Drain();
    EXPECT_TRUE(display->BeginFrame());
    display->Close();
    EXPECT_FALSE(headless.displayOpen);
    EXPECT_FALSE(display->BeginFrame());
    display->EndFrame(DISPLAY_PRESENT_ALL);
    EXPECT_EQ(headless.presents, 0);
}

TEST_F(DisplayTest, PresentsNothingAfterTheWindowIsGone)
{
    WindowHandle window = MakeWindow();
    auto display = Display::Open(window, {240, 320, 0, 1});
    ASSERT_NE(display, nullptr);
    // Once the window is destroyed, BeginFrame fails and EndFrame presents nothing, while the
    // queued destroy message is still delivered by Drain.
    DestroyAppWindow(window);
    EXPECT_FALSE(display->BeginFrame());
    display->EndFrame(DISPLAY_PRESENT_ALL);
    EXPECT_EQ(headless.presents, 0);
    EXPECT_THAT(Drain(), ElementsAre("destroy"));
}
