/*
 * AppTest installs the headless back end and a manual clock, points XDG_DATA_HOME at a temporary
 * folder, resets the AppContext and gives it a sound manager over a null backend; TearDown undoes
 * each step. MakeApp builds a TestApplication that writes to the fixture's log. With recording
 * screens, CreateSwitcher makes the menu and game screens, runs prepare so a test can attach
 * hooks, then hands both screens to a ScreenSwitcher. Frames and screen calls all append to the
 * one log, which From slices for checks on order.
 */
#pragma once
// The game application over the headless window back end and a virtual clock, in a program
// folder of its own, with silent sound; and screens that log every call made to them.
#include "frontend/GameApplication.h"
#include "frontend/ScreenSwitcher.h"
#include "game/AppContext.h"
#include "game/SoundManager.h"
#include "platform/Clock.h"
#include "platform/SoundSystem.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/NullSoundBackend.h"
#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

// A screen that logs its calls as "<name> <call>" and reports the code a test gives it.
class RecordingScreen final : public Screen {
public:
    // The log is held by reference and must outlive the screen; in AppTest it is the fixture's own
    // member.
    RecordingScreen(std::string name, Log& log) : name(std::move(name)), log(log) {}

    int Enter() override
    {
        // Resetting to SCREEN_STAY on entry keeps a code left from an earlier visit from switching
        // again, while onEnter may still set a new one.
        code = SCREEN_STAY;
        Add("enter");
        Run(onEnter);
        return 0;
    }
    int Leave() override
    {
        Add("leave");
        Run(onLeave);
        return 0;
    }
    int Draw() override
    {
        Add("draw");
        return 0;
    }
    int OnKeyUp(int key) override
    {
        Add("up " + std::to_string(key));
        return 0;
    }
    int OnKeyDown(int key) override
    {
        Add("down " + std::to_string(key));
        if (onKeyDown)
            onKeyDown(key);
        return 0;
    }
    // The code is returned as is, including values such as 7 or -1 that tests set.
    int NextScreen() override { return code; }
    int OnSuspend() override
    {
        Add("suspend");
        return 0;
    }
    int OnResume() override
    {
        Add("resume");
        return 0;
    }
    int Update(GameApplication* app) override
    {
        // The count lets hooks act on a chosen update, such as setting SCREEN_QUIT on the second.
        updates++;
        updatedWith = app;
        Add("update");
        Run(onUpdate);
        return 0;
    }
    int OnStylusDown(int x, int y) override
    {
        Add("stylus down " + Point(x, y));
        return 0;
    }
    int OnStylusUp(int x, int y) override
    {
        Add("stylus up " + Point(x, y));
        return 0;
    }
    int OnStylusMove(int x, int y) override
    {
        Add("stylus move " + Point(x, y));
        return 0;
    }
    int OnPointerHover(int x, int y) override
    {
        Add("hover " + Point(x, y));
        return 0;
    }

    int code = SCREEN_STAY;
    int updates = 0;
    GameApplication* updatedWith = nullptr;
    std::function<void()> onEnter, onLeave, onUpdate;
    std::function<void(int)> onKeyDown;

private:
    // Entries read like "menu stylus down 10 20".
    void Add(const std::string& call) { log.push_back(name + " " + call); }
    static void Run(const std::function<void()>& hook)
    {
        if (hook)
            hook();
    }
    static std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    std::string name;
    Log& log;
};

// The application with recording screens (when asked for) and a hook after every frame.
class TestApplication final : public GameApplication {
public:
    TestApplication(Log& log, bool recordingScreens) : log(log), recordingScreens(recordingScreens) {}

    int OnFrame() override
    {
        frames++;
        // "frame" is logged before the base frame, so that frame's screen calls follow it; onFrame
        // then gets the count, which is 1 after the first frame.
        log.push_back("frame");
        int result = GameApplication::OnFrame();
        if (onFrame)
            onFrame(frames);
        return result;
    }

    // These pointers do not own their screens; ownership passes to the ScreenSwitcher. They stay
    // null without recording screens.
    RecordingScreen* menu = nullptr;
    RecordingScreen* game = nullptr;
    // Runs once both recording screens exist, before the menu is entered.
    std::function<void(TestApplication&)> prepare;
    std::function<void(int frame)> onFrame;
    int frames = 0;

protected:
    std::unique_ptr<ScreenSwitcher> CreateSwitcher() override
    {
        if (!recordingScreens)
            return GameApplication::CreateSwitcher();
        auto m = std::make_unique<RecordingScreen>("menu", log);
        auto g = std::make_unique<RecordingScreen>("game", log);
        menu = m.get();
        game = g.get();
        // prepare runs after both pointers are set and before the screens are moved, so hooks can
        // reach a.menu and a.game.
        if (prepare)
            prepare(*this);
        return std::make_unique<ScreenSwitcher>(this, std::move(m), std::move(g));
    }

private:
    Log& log;
    bool recordingScreens;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBackend = SetWindowBackend(&headless);
        previousClock = SetClockSource(&clock);
        // Both the old value and whether it was set are kept, so TearDown can restore the variable
        // or unset it.
        const char* data = getenv("XDG_DATA_HOME");
        if (data)
            previousDataHome = data;
        hadDataHome = data != nullptr;
        setenv("XDG_DATA_HOME", keys.disk.c_str(), 1);
        AppContext::Instance(true);
        AppContext* ctx = AppContext::Instance();
        // The existing sound manager is deleted before being replaced, so it is not leaked.
        delete ctx->soundManager;
        ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::make_unique<NullSoundBackend>()));
    }
    void TearDown() override
    {
        AppContext::Instance(true);
        SetWindowBackend(previousBackend);
        SetClockSource(previousClock);
        if (hadDataHome)
            setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // An application in this test's folder.
    std::unique_ptr<TestApplication> MakeApp(bool recordingScreens)
    {
        auto app = std::make_unique<TestApplication>(log, recordingScreens);
        // Records are read from and written to the per-test program folder.
        app->instanceId = APP_INSTANCE_ID;
        app->programFolder = folder.disk.string();
        return app;
    }
    // The entries of the log from the first one equal to from on.
    Log From(const std::string& from) const
    {
        // Returns everything from the first exact match, or an empty log if no entry matches.
        for (size_t i = 0; i < log.size(); i++)
            if (log[i] == from)
                return Log(log.begin() + long(i), log.end());
        return {};
    }

    HeadlessBackend headless;
    ManualClock clock;
    TempFolder folder;
    // This is the folder XDG_DATA_HOME points to during the test.
    TempFolder keys;
    Log log;
    WindowBackend* previousBackend = nullptr;
    ClockSource* previousClock = nullptr;
    std::string previousDataHome;
    bool hadDataHome = false;
};
