/*
 * Drives TestApp through Run() against the fixture's headless window back end and recording clock,
 * then checks what the framework logs, creates, presents and sleeps. Each test calls Prepare on
 * the app before Run and then sets hooks. onFrame runs with the 1-based count in frames,
 * onShutdown runs at stop, and headless.onWait runs while the loop blocks for input. Hooks inject
 * input either as raw posted window messages or through headless.Input(). Results are read from
 * app.log, the headless counters and clock.deadlines. Run returns 1 once frames ran, and 0 when
 * start-up failed or another instance was found.
 */
#include "FrameworkFixture.h"

#include "tests/support/ChildCoverage.h"
#include "platform/KeyCodes.h"
#include "platform/SingleInstance.h"

#include <gmock/gmock.h>

#include <sys/wait.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(FrameworkTest, StartsWithTheScreenSurfaceOverTheBackBuffer)
{
    TestApp app;
    Prepare(app);
    app.onDraw = [](TestApp& a) { a.screenSurface.Pixels()[0] = 0xFFFF; };
    app.onFrame = [](TestApp& a) { a.Quit(); };
    // Quitting inside the first frame still lets Run report 1, with exit code 0.
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.ExitCode(), 0);
    ASSERT_NE(app.display, nullptr);
    EXPECT_EQ(app.screenSurface.Width(), 240);
    EXPECT_EQ(app.screenSurface.Height(), 320);
    EXPECT_EQ(app.screenSurface.Plane(), nullptr);
    // The screen surface owns no alpha plane and its pixels are the display's back buffer, so what
    // onDraw writes is what gets presented.
    EXPECT_EQ(app.screenSurface.Pixels(), app.display->GetBackBuffer().pixels);
    EXPECT_EQ(headless.windowsCreated, 1);
    EXPECT_EQ(headless.windowsDestroyed, 1);
    EXPECT_EQ(headless.presents, 2); // the start-up frame and the one frame, which differs from it
    // 0.0125 s is one eightieth of a second and 1e-6 s is one tick of a 1 MHz counter; these are
    // the values an untouched app ends up with here.
    EXPECT_FLOAT_EQ(app.framePeriod, 0.0125f);
    EXPECT_FLOAT_EQ(app.secondsPerTick, 1e-6f);
    EXPECT_THAT(app.log, ElementsAre("initialize", "shutdown"));
}

TEST_F(FrameworkTest, ClosesTheDisplayWhenDestroyed)
{
    {
        TestApp app;
        Prepare(app);
        app.initializeResult = false; // the window and the display stay until the object goes
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(headless.displayOpen);
        EXPECT_EQ(headless.windowsDestroyed, 0);
    }
    // Leaving the scope ran TestApp's destructor, which closed the display and destroyed the
    // window after the failed start.
    EXPECT_FALSE(headless.displayOpen);
    EXPECT_EQ(headless.windowsDestroyed, 1);
}

// Frames end on a grid of whole periods laid by the first frame: whatever a frame's work, it
// sleeps to the first boundary after it, a late one to the next boundary it can still make, and
// time spent between frames does not move the grid. The frame counter reads, in a frame, the
// boundary it began on whatever its work, and between frames the last boundary passed.
TEST_F(FrameworkTest, PacingSleepsToTheNextBoundaryOfTheFrameGrid)
{
    // One pacing scenario. Every tick count is taken relative to start, so the same table holds
    // for any starting counter value.
    struct Case {
        const char* name;
        uint64_t frequency;
        int frameRate;
        uint64_t start;
        std::vector<uint64_t> costs;     // ticks each frame's work takes
        uint64_t between;                // ticks taken by a key handled after the first frame
        std::vector<uint64_t> deadlines; // after start; none: no sleep at all
        std::vector<uint64_t> began;     // FrameCounter after each frame's work, after start
        uint64_t afterKey;               // FrameCounter once the key is handled, after start
    };
    const uint64_t wide = (uint64_t(1) << 32) + 1000000; // its low word alone says 1 MHz
    // wide / 80 is 53699591 with a remainder, so the first boundary is 53699592. The second, 2 *
    // (wide / 80) + 1 = 107399183, is 2 * wide / 80 rounded up rather than twice the rounded
    // period (107399184), so boundary n is computed from n itself.
    const uint64_t widePeriod = wide / 80 + 1;           // rounded up
    // In "late frame", frame 2 starts at 12500 and ends at 25001, one tick past 25000, so it
    // sleeps to 37500. Frame 4 ends at 80000, past both 62500 and 75000, so it sleeps to 87500. In
    // "30 per second", boundary n is n * 1000000 / 30 rounded up: 33334, 66667, 100000, 133334.
    const Case cases[] = {
        {"free frames", 1000000, 80, 0, {0, 0, 0}, 0, {12500, 25000, 37500}, {0, 12500, 25000}, 0},
        {"uneven work", 1000000, 80, 0, {5000, 11000, 12400, 100, 11999}, 0, {12500, 25000, 37500, 50000, 62500}, {0, 12500, 25000, 37500, 50000}, 0},
        {"less than 1 ms left", 1000000, 80, 0, {11800, 11800}, 0, {12500, 25000}, {0, 12500}, 0},
        {"exactly the period", 1000000, 80, 0, {12500, 12500}, 0, {12500, 25000}, {0, 12500}, 0},
        {"late frame", 1000000, 80, 0, {0, 12501, 0, 30000, 0}, 0, {12500, 37500, 50000, 87500, 100000}, {0, 12500, 37500, 50000, 87500}, 0},
        {"time between frames", 1000000, 80, 0, {0, 0, 0}, 20000, {12500, 37500, 50000}, {0, 25000, 37500}, 25000},
        {"30 per second", 1000000, 30, 0, {3000, 0, 0, 0}, 0, {33334, 66667, 100000, 133334}, {0, 33334, 66667, 100000}, 0},
        {"low word wraps", 1000000, 80, 0x1FFFFF000ull, {5000, 5000}, 0, {12500, 25000}, {0, 12500}, 0},
        {"3 GHz (negative low word)", 3000000000ull, 80, 0, {15000000, 0}, 0, {37500000, 75000000}, {0, 37500000}, 0},
        {"frequency above 32 bits", wide, 80, 0, {wide / 200, 0}, 0, {widePeriod, 2 * (wide / 80) + 1}, {0, widePeriod}, 0},
        {"above 32 bits, slow", wide, 80, 123, {wide / 50}, 0, {2 * (wide / 80) + 1}, {0}, 0},
        {"no target rate", 1000000, 0, 0, {0, 5000}, 0, {}, {0, 5000}, 0}, // the live counter
    };
    // A key that takes time to handle.
    class SlowKeyApp : public TestApp {
    public:
        // Fires on the "down 65" entry. At that point this app charges the case's extra ticks to
        // the clock and records FrameCounter, so the counter can be read between frames.
        SlowKeyApp(RecordingClock& clock, uint64_t cost) : clock(clock), cost(cost) {}
        void Log(const std::string& entry) override
        {
            if (entry == "down 65") {
                clock.Advance(cost);
                afterKey = FrameCounter();
            }
            TestApp::Log(entry);
        }
        RecordingClock& clock;
        uint64_t cost;
        uint64_t afterKey = 0;
    };
    for (const Case& c : cases) {
        // The fixture clock is replaced for each case, so deadlines and sleeps from earlier cases
        // are not counted.
        clock = RecordingClock();
        // The wrap row starts 4096 ticks below a 32-bit wrap, and the 3 GHz row has a low word
        // with its top bit set. Both still expect deadlines on the plain grid.
        clock.frequency = c.frequency;
        clock.now = c.start;
        SlowKeyApp app(clock, c.between);
        Prepare(app);
        // With a rate of 0, the no-target row expects no deadlines at all and FrameCounter reading
        // the live clock: 0, then 5000 after the second frame's work.
        app.targetFrameRate = c.frameRate;
        std::vector<uint64_t> began;
        app.onFrame = [&](TestApp& a) {
            // frames is 1-based here, so frame n spends costs[n - 1] ticks as its work.
            clock.Advance(c.costs[size_t(a.frames - 1)]);
            began.push_back(FrameCounter() - c.start);
            // In "time between frames", the key posted here is handled after frame 1 has slept to
            // 12500. Handling it costs 20000 ticks and reaches 32500, where FrameCounter reads
            // 25000, the last boundary passed. Frame 2 begins off the grid yet reads 25000, and it
            // still sleeps to 37500.
            if (a.frames == 1 && c.between)
                PostAppMessage(a.windowHandle, WM_KEYDOWN, 65, 0);
            // Quitting on the last cost makes the frame count equal costs.size(). Each row lists
            // as many deadlines as frames, so the quitting frame also sleeps. A frame ending
            // exactly on a boundary, as in "exactly the period", sleeps to that boundary, not the
            // next.
            if (size_t(a.frames) == c.costs.size())
                a.Quit();
        };
        ASSERT_EQ(app.Run(), 1) << c.name;
        std::vector<uint64_t> deadlines;
        // The clock records absolute deadlines; they are made relative to start to match the
        // table.
        for (uint64_t at : clock.deadlines)
            deadlines.push_back(at - c.start);
        EXPECT_EQ(deadlines, c.deadlines) << c.name;
        EXPECT_EQ(began, c.began) << c.name;
        if (c.between) {
            EXPECT_EQ(app.afterKey - c.start, c.afterKey) << c.name;
        }
        // No case puts anything in sleepLog; pacing shows up only as deadlines.
        EXPECT_THAT(clock.sleepLog, IsEmpty()) << c.name;
    }
    // The grid goes with its framework: the counter itself again.
    {
        TestApp app;
        Prepare(app);
        app.onFrame = [](TestApp& a) { a.Quit(); };
        ASSERT_EQ(app.Run(), 1);
    }
    // Once that app is gone, FrameCounter follows the clock itself: 700 ticks later it equals
    // clock.now rather than a grid boundary.
    clock.Advance(700);
    EXPECT_EQ(FrameCounter(), clock.now);
}

TEST_F(FrameworkTest, HeldKeyGivesOneDownAndOneUp)
{
    TestApp app;
    Prepare(app);
    app.onFrame = [&](TestApp& a) {
        if (a.frames == 1) {
            // Raw messages with the repeat bit, as the handheld sends them.
            PostAppMessage(a.windowHandle, WM_KEYDOWN, KEY_LEFT, 0);
            // The three repeats add no log entries. The key-up still logs one up, even though it
            // carries the repeat flag.
            for (int i = 0; i < 3; i++)
                PostAppMessage(a.windowHandle, WM_KEYDOWN, KEY_LEFT, KEY_REPEAT_FLAG);
            PostAppMessage(a.windowHandle, WM_KEYUP, KEY_LEFT, KEY_REPEAT_FLAG);
        } else if (a.frames == 2) {
            // Through the input rules, as the SDL back end feeds them.
            headless.Input().Key(KEY_UP, true, false);
            for (int i = 0; i < 3; i++)
                headless.Input().Key(KEY_UP, true, true);
            headless.Input().Key(KEY_UP, false, false);
        } else {
            a.Quit();
        }
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_THAT(app.log, ElementsAre("initialize", "down 37", "up 37", "down 38", "up 38", "shutdown"));
}

TEST_F(FrameworkTest, StylusPositionsArriveAsUnsignedWordsClampedByTheInput)
{
    TestApp app;
    Prepare(app);
    app.onFrame = [&](TestApp& a) {
        if (a.frames == 1) {
            PostAppMessage(a.windowHandle, WM_LBUTTONDOWN, 0, MakePointParam(239, 319));
            // An lParam of all ones is read as two unsigned 16-bit words and logged as 65535
            // 65535; this raw message path does not clamp.
            PostAppMessage(a.windowHandle, WM_MOUSEMOVE, MK_LBUTTON, 0xFFFFFFFFu);
            PostAppMessage(a.windowHandle, WM_LBUTTONUP, 0, MakePointParam(0, 0));
            // Positions fed through headless.Input() are clamped to the 240 x 320 screen.
            // Move(-20, -1) logs 0 0, and ButtonUp(-20, 400) logs 0 319.
            headless.Input().ButtonDown(5, 6);
            headless.Input().Move(-20, -1); // dragged past the left and top edges
            headless.Input().ButtonUp(-20, 400);
            // A move with no button held is logged as hover rather than stylus move.
            PostAppMessage(a.windowHandle, WM_MOUSEMOVE, 0, MakePointParam(7, 8));
            headless.Input().Move(300, 9); // no button: off the screen, the pointer left it
            headless.Input().Wheel(1);     // with the pointer off the screen: nothing
            headless.Input().Move(12, 13);
            // The wheel is reported at the last on-screen pointer position, 12 13, with its delta
            // of -2 as given.
            headless.Input().Wheel(-2);
            // A button-down with a third argument of true logs a double click instead of stylus
            // down; the up that follows logs normally.
            headless.Input().ButtonDown(12, 13, true);
            headless.Input().ButtonUp(12, 13);
            // Half a WHEEL_DELTA in the high word of wParam yields no entry: the expected log goes
            // straight from stylus up 12 13 to shutdown.
            PostAppMessage(a.windowHandle, WM_MOUSEWHEEL, uint32_t(WHEEL_DELTA / 2) << 16, MakePointParam(1, 1));
        } else {
            a.Quit();
        }
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_THAT(app.log, ElementsAre("initialize", "stylus down 239 319", "stylus move 65535 65535",
                                     "stylus up 0 0", "stylus down 5 6", "stylus move 0 0", "stylus up 0 319",
                                     "hover 7 8", "hover 12 13", "wheel 12 13 -2", "double click 12 13",
                                     "stylus up 12 13", "shutdown"));
}

TEST_F(FrameworkTest, NoFramesNorSleepsWhileInactive)
{
    TestApp app;
    Prepare(app);
    std::vector<std::string> atWaits;
    app.onFrame = [&](TestApp& a) {
        if (a.frames == 2)
            headless.Input().SetFocus(false);
        if (a.frames == 4)
            a.Quit();
    };
    // Each wait records the frame and deadline counts and whether BeginFrame succeeds. Both waits
    // see 2 frames, 2 deadlines and a suspended display, so nothing ran or slept while inactive.
    headless.onWait = [&] {
        atWaits.push_back("frames " + std::to_string(app.frames) + " sleeps " + std::to_string(clock.deadlines.size()) +
                          (app.display->BeginFrame() ? " drawable" : " suspended"));
        // The first wait delivers a key press, which is still logged while suspended. The second
        // wait restores focus, which logs resume and lets frames 3 and 4 run with their two
        // sleeps.
        if (headless.waits == 1) {
            headless.Input().Key('A', true, false);
            headless.Input().Key('A', false, false);
        } else if (headless.waits == 2) {
            headless.Input().SetFocus(true);
        }
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_FALSE(headless.starved);
    EXPECT_THAT(atWaits, ElementsAre("frames 2 sleeps 2 suspended", "frames 2 sleeps 2 suspended"));
    EXPECT_EQ(app.frames, 4);
    EXPECT_EQ(clock.deadlines.size(), 4u);
    EXPECT_THAT(app.log, ElementsAre("initialize", "suspend", "down 65", "up 65", "resume", "shutdown"));
}

TEST_F(FrameworkTest, QuitDuringAFrameLetsItFinish)
{
    TestApp app;
    Prepare(app);
    app.onFrame = [&](TestApp& a) {
        if (a.frames < 3)
            return;
        // Quit only ends the loop after this frame. The rest of frame 3 runs and its entry is
        // logged, and the frame still sleeps, giving 3 deadlines.
        a.Quit();
        PostAppMessage(a.windowHandle, WM_KEYDOWN, 65, 0); // never handled: the window goes first
        a.Log("frame 3 finished");
    };
    app.onShutdown = [&](TestApp& a) {
        // This hook's entry follows the framework's own shutdown entry, and it finds the handle no
        // longer an app window.
        a.Log(IsAppWindow(a.windowHandle) ? "window alive" : "window going");
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(clock.deadlines.size(), 3u);
    EXPECT_EQ(headless.windowsDestroyed, 1);
    EXPECT_THAT(app.log, ElementsAre("initialize", "frame 3 finished", "shutdown", "window going"));
}

TEST_F(FrameworkTest, CloseRunsTheStopHookOnceAndNothingAfterIt)
{
    TestApp app;
    Prepare(app);
    app.onFrame = [&](TestApp& a) {
        if (a.frames == 2) {
            // Two closes in one frame run the shutdown hook once. The key and button queued behind
            // them are not logged, and no third frame runs.
            headless.Input().Close();
            headless.Input().Close(); // the close button and a signal together
            headless.Input().Key('A', true, false);
            headless.Input().ButtonDown(1, 1);
        }
    };
    app.onShutdown = [&](TestApp& a) {
        // Events that come in while it shuts down never reach it.
        headless.Input().Key('B', true, false);
        PostAppMessage(a.windowHandle, WM_KEYUP, 66, 0);
    };
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.shutdownCalls, 1);
    EXPECT_EQ(app.frames, 2);
    EXPECT_EQ(headless.windowsDestroyed, 1);
    EXPECT_THAT(app.log, ElementsAre("initialize", "shutdown"));
}

TEST_F(FrameworkTest, StartUpFailuresRunNothing)
{
    struct Case {
        const char* name;
        bool failWindow;
        bool failDisplay;
        bool initializeResult;
        int initializeCalls;
    };
    // Initialize is called only when both the window and the display were made. Every failure
    // gives Run 0, exit code 1 and no frames.
    const Case cases[] = {
        {"no window", true, false, true, 0},
        {"no display", false, true, true, 0},
        {"start hook fails", false, false, false, 1},
    };
    for (const Case& c : cases) {
        headless.failCreateWindow = c.failWindow;
        headless.failOpenDisplay = c.failDisplay;
        // The headless counters add up over the cases, so each case counts only the windows it
        // destroyed itself.
        int destroyedBefore = headless.windowsDestroyed;
        {
            TestApp app;
            Prepare(app);
            app.initializeResult = c.initializeResult;
            EXPECT_EQ(app.Run(), 0) << c.name;
            EXPECT_EQ(app.ExitCode(), 1) << c.name;
            EXPECT_EQ(app.initializeCalls, c.initializeCalls) << c.name;
            EXPECT_EQ(app.frames, 0) << c.name;
        }
        // A window that was made goes with the object, without the stop hook.
        EXPECT_EQ(headless.windowsDestroyed - destroyedBefore, c.failWindow ? 0 : 1) << c.name;
    }
}

TEST_F(FrameworkTest, RunningInstanceMakesRunReturnZeroWithoutStarting)
{
    TestApp probe;
    SingleInstance first;
    // probe only supplies the class name. Holding the lock for that name in the fixture's folder
    // makes the next Run find a running instance.
    ASSERT_TRUE(first.Acquire(probe.ClassName(), folder));
    TestApp app;
    Prepare(app);
    // Unlike a start-up failure, finding another instance gives exit code 0. Nothing is made: no
    // initialize call, no display and no window.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_TRUE(app.otherInstanceRunning);
    EXPECT_EQ(app.initializeCalls, 0);
    EXPECT_EQ(app.display, nullptr);
    EXPECT_EQ(headless.windowsCreated, 0);
    // Poll picks up the one raise request that the blocked app sent.
    first.Poll();
    EXPECT_EQ(first.RaiseRequests(), 1);

    // Another instance id is another program.
    TestApp other;
    Prepare(other);
    // A different instanceId does not collide with the held lock, so this app runs normally.
    other.instanceId = 0x0BF3465F;
    other.onFrame = [](TestApp& a) { a.Quit(); };
    EXPECT_EQ(other.Run(), 1);
}

TEST_F(FrameworkTest, SecondInstanceInTheSameFolderRaisesTheFirst)
{
    // go carries one byte from the first instance to the forked second one. The second starts only
    // after the first holds the lock and is inside its frame loop.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second instance, started once the first runs.
        close(go[1]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1)
            _exit(10);
        // After fork, the child sets up its own headless back end, so the window counts it checks
        // are its own.
        HeadlessBackend backend;
        SetWindowBackend(&backend);
        TestApp second;
        Prepare(second);
        int result = second.Run();
        bool clean = result == 0 && second.ExitCode() == 0 && second.otherInstanceRunning &&
                     second.initializeCalls == 0 && backend.windowsCreated == 0 && !second.display;
        // _exit runs no atexit handlers, so the child writes its coverage first. Exit code 10
        // means the go byte never came; 11 means it did not stop the way a second instance should.
        WriteChildCoverage();
        _exit(clean ? 0 : 11);
    }
    close(go[0]);
    int status = -1;
    TestApp first;
    Prepare(first);
    first.onFrame = [&](TestApp& a) {
        if (a.frames == 1) {
            EXPECT_EQ(write(go[1], "g", 1), 1);
            // The first instance blocks inside frame 1 until the child has finished, so the raise
            // request is waiting when the loop next reads input. Frame 2 then sees raises and
            // quits. The frames >= 5 check bounds the run if no request arrives.
            EXPECT_EQ(waitpid(child, &status, 0), child);
        } else if (headless.raises > 0 || a.frames >= 5) {
            a.Quit();
        }
    };
    EXPECT_EQ(first.Run(), 1);
    close(go[1]);
    // If frame 1 never reaped the child, it is reaped here so that its status can be checked.
    if (status == -1)
        waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(headless.raises, 1);
    EXPECT_EQ(first.frames, 2);
}
