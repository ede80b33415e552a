#pragma once
// The whole program on a copy of the built program folder (its own texts, images, levels and
// solutions), over the headless back end, driven by a list of steps: each waits for its
// condition, then acts (taps, keys, a level's solution ridden).
#include "tests/data/GameFolder.h"
#include "tests/frontend/AppFixture.h"

#include "foundation/VirtualFileSystem.h"
#include "frontend/LocalizationTable.h"
#include "frontend/MenuScreen.h"
#include "game/BestTimes.h"
#include "game/GameSession.h"
#include "game/PackProgress.h"
#include "game/UserList.h"
#include "gui/CheckLabel.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/OnScreenKeyboard.h"
#include "gui/Picture.h"
#include "gui/SpinBox.h"
#include "gui/TableView.h"
#include "platform/KeyCodes.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/SolutionRun.h"

#include <gmock/gmock.h>

#include <fstream>
#include <memory>
#include <sstream>

inline std::string Utf8(const WideString& text) { return text.ToUtf8(); }
inline std::string Utf8(const std::u16string& text) { return WideString(text.c_str()).ToUtf8(); }

// Whether the widget and all its parents are visible.
inline bool Shown(const Widget* widget)
{
    for (const Widget* w = widget; w; w = w->Parent())
        if (!w->visible)
            return false;
    return widget != nullptr;
}

inline std::vector<InputChange> Solution(const char* pack, const char* level)
{
    std::ifstream in(DataFolder() / "solutions" / pack / level, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<InputChange> script;
    std::string error;
    EXPECT_TRUE(ParseSolutionScript(text.str(), script, error)) << error;
    return script;
}

// The control key of each input of a solution (the default keys; jump is Shift).
inline int KeyOf(uint32_t input) { return ControlKeyOf(input, AppContext::Instance()->controlKeys); }

// A run of the program driven by a list of steps: each waits for its condition, then acts.
class MenuJourney : public AppTest {
protected:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void SetUp() override
    {
        AppTest::SetUp();
        // The runs write progress, records and replays: they use a copy of the folder.
        std::filesystem::copy(GameFolder(), folder.disk, std::filesystem::copy_options::recursive);
        for (const char* made : {"Users.dat", "Records.dat", "Replays"})
            std::filesystem::remove_all(folder.disk / made);
    }

    // A profile of the name in the folder, saved through the game's own list.
    void WriteProfile(const char16_t* name)
    {
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        UserList users;
        users.Add(UserList::NewUser(name));
        ASSERT_TRUE(users.Save(fileSystem->GetRoot()));
    }

    // The profile "rider" and one best time of hers on the first level, saved through the game's
    // own tables.
    void WriteRiderWithATime()
    {
        WriteProfile(u"rider");
        std::unique_ptr<VirtualFileSystem> fileSystem = MountProgramFolder(folder.disk.string());
        BestTimes times;
        times.Insert(BestTimes::NewEntry(u"rider", u"Beginner\\01.lev", 4321.0f));
        ASSERT_TRUE(times.Save(fileSystem->GetRoot()));
    }

    void Add(std::string name, std::function<bool()> ready, std::function<void()> act)
    {
        steps.push_back({std::move(name), std::move(ready), std::move(act)});
    }

    // A last step that counts into more the frames of 120 in which the menu shows a box, then
    // quits.
    void QuitAfterQuietFrames(std::string name, int& more)
    {
        auto quiet = std::make_shared<int>(0);
        Add(std::move(name), [this, quiet, &more] {
            more += InMenu() && GuiManager::GetInstance()->Popup() != nullptr;
            return ++*quiet > 120;
        }, [this] { app->Quit(); });
    }

    // Runs the program through the steps with stderr captured: the name of the step it got stuck
    // at, or "", and what was said.
    std::pair<std::string, std::string> RunSaying()
    {
        StderrCapture err;
        const std::string stuck = Run();
        return {stuck, err.Text()};
    }

    // A step that waits for the live run of level and aborts it with Escape.
    void AbortLiveRun(std::string name, std::string level)
    {
        Add(std::move(name), [this] { return Playing(); }, [this, level] {
            GameSession* session = AppContext::Instance()->session;
            EXPECT_EQ(Utf8(session->LevelName()), level);
            EXPECT_FALSE(session->IsPlaybackMode());
            Press(KEY_ESCAPE);
        });
    }

    // Runs the program through the steps; the name of the step it got stuck at, or "".
    std::string Run(int frameLimit = 4000)
    {
        app = MakeApp(false);
        app->online = online;
        app->onFrame = [&](int frame) {
            Drive();
            if (next < steps.size() && steps[next].ready()) {
                steps[next].act();
                next++;
            } else if (frame > frameLimit) {
                app->Quit();
            }
        };
        app->Run();
        return next < steps.size() ? steps[next].name : std::string();
    }

    MenuScreen* Menu() const { return static_cast<MenuScreen*>(app->Switcher()->Menu()); }
    bool InMenu() const { return app->Switcher()->Current() == app->Switcher()->Menu(); }
    bool InGame() const { return app->Switcher()->Current() == app->Switcher()->Game(); }
    // The menu is current, shows page, no slide runs, and a tap would land (the double-click
    // time since the run ended has passed, as it does before a player taps).
    bool Showing(Picture* MenuScreen::*page) const
    {
        GuiManager* gui = GuiManager::GetInstance();
        return InMenu() && Menu()->shownPage == Menu()->*page && gui && !gui->IsAnimating()
            && gui->AnimationCount() == 0 && !app->Switcher()->DropsPresses();
    }
    bool Playing() const { return InGame() && AppContext::Instance()->session->LoadedLevel(); }
    std::string Text(uint32_t n) const { return Utf8(WideString(Menu()->Text(n))); }

    void Tap(int x, int y)
    {
        headless.Input().ButtonDown(x, y);
        headless.Input().ButtonUp(x, y);
    }
    void TapWidget(const Widget* widget)
    {
        ASSERT_TRUE(Shown(widget));
        Tap(widget->GetX() + widget->GetWidth() / 2, widget->GetY() + widget->GetHeight() / 2);
    }
    // The page button of entry n (they are kept in no field but by their entry's place).
    void TapPageButton(uint32_t n)
    {
        const Rect rect = Menu()->EntryRect(n);
        Tap(rect.x + 115 / 2, rect.y + 14);
    }
    void TapRow(const ListBox* list, int32_t row)
    {
        Tap(list->GetX() + list->GetWidth() / 3, list->GetY() + 2 + row * 16 + 8);
    }
    // A tap on the first cell of the on-screen keyboard that types key.
    void TapKey(const OnScreenKeyboard* keyboard, int key)
    {
        for (int cell = 0; cell < KEYBOARD_COLUMNS * KEYBOARD_ROWS; cell++) {
            if (KEYBOARD_KEY_CODES[cell] == key) {
                Tap(keyboard->GetX() + (cell % KEYBOARD_COLUMNS) * KEYBOARD_CELL_WIDTH + KEYBOARD_CELL_WIDTH / 2,
                    keyboard->GetY() + (cell / KEYBOARD_COLUMNS) * KEYBOARD_CELL_HEIGHT + KEYBOARD_CELL_HEIGHT / 2);
                return;
            }
        }
        ADD_FAILURE() << "no key " << key;
    }
    void Press(int key)
    {
        headless.Input().Key(key, true, false);
        headless.Input().Key(key, false, false);
    }

    // Starts riding the script once the run is under way.
    void Ride(std::vector<InputChange> solution)
    {
        script = std::move(solution);
        scriptNext = 0;
        riding = true;
    }
    // Turns the changes due at the run's time into key presses and releases, before the frame
    // that makes the next step.
    void Drive()
    {
        if (!riding)
            return;
        if (!InGame()) {
            riding = false;
            return;
        }
        const float now = AppContext::Instance()->raceTimeMs;
        for (; scriptNext < script.size() && script[scriptNext].raceTimeMs <= now; scriptNext++)
            headless.Input().Key(KeyOf(script[scriptNext].input), script[scriptNext].value != 0, false);
    }

    PackProgress* Progress() const
    {
        AppContext* ctx = AppContext::Instance();
        UserProfile* profile = ctx->userList->Current();
        return profile ? profile->CurrentPackProgress(*ctx->session) : nullptr;
    }

    std::unique_ptr<TestApplication> app;
    std::optional<OnlineSettings> online; // handed to the program as its start-up settings
    std::vector<Step> steps;
    size_t next = 0;
    std::vector<InputChange> script;
    size_t scriptNext = 0;
    bool riding = false;
};
