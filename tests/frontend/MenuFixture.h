#pragma once
// The menu screen over a program folder of its own: a small localisation table written in code
// (entry n reads "T<n>" and has a made-up layout), no images unless a test asks for plain colour
// stand-ins, a virtual clock, sounds that record what was asked to play, and a screen surface of
// its own (no display).
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuScreen.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/UserList.h"
#include "graphics/Surface.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/Picture.h"
#include "tests/game/SessionFixture.h"
#include "tools/LocalizationFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the test table puts things (screen pixels, or offsets within a page).
struct MenuLayout {
    static constexpr int32_t BUTTON_X[6] = {5, 120, 5, 120, 5, 120};   // entries 0..5
    static constexpr int32_t BUTTON_Y[6] = {232, 232, 261, 261, 290, 290};
    static constexpr int32_t PAGE_Y = 27;                               // entries 6, 10..14, 28, 37
    static constexpr int32_t PAGE_HEIGHT = 203;
    static constexpr int32_t EXIT_X = 203;                              // entry 7
    static constexpr int32_t EXIT_Y = 1;
    static constexpr int32_t BOTTOM_BAR_HEIGHT = 90;                    // entry 121
    static constexpr int32_t PLAY_X = 120;                              // entry 18, in its page
    static constexpr int32_t PLAY_Y = 160;
};

// Entry numbers of the page buttons by page.
enum PageButtonEntry : uint32_t {
    BUTTON_PLAY = 0,
    BUTTON_REPLAYS = 1,
    BUTTON_USERS = 2,
    BUTTON_RECORDS = 3,
    BUTTON_OPTIONS = 4,
    BUTTON_HELP = 5,
};

inline std::u16string EntryText(uint32_t n)
{
    std::u16string text = u"T";
    for (char c : std::to_string(n))
        text += char16_t(c);
    return text;
}

// The test table with entries 0 .. count - 1.
inline std::vector<uint8_t> MenuTable(uint32_t count = 122)
{
    LocalizationSource table;
    table.language = u"Test";
    for (uint32_t n = 0; n < count; n++) {
        LocalizationEntry e;
        e.text = EntryText(n);
        if (n <= 5) {
            e.x = MenuLayout::BUTTON_X[n];
            e.y = MenuLayout::BUTTON_Y[n];
            e.width = 115;
            e.height = 28;
        } else if (n == 6 || (n >= 10 && n <= 14) || n == 28 || n == 37) {
            e.y = MenuLayout::PAGE_Y;
            e.width = 240;
            e.height = MenuLayout::PAGE_HEIGHT;
        } else if (n == 7) {
            e.x = MenuLayout::EXIT_X;
            e.y = MenuLayout::EXIT_Y;
        } else if (n == 9) {
            e.x = 4;
        } else if (n == 16) {
            e = {5, 25, 150, 25, e.text};
        } else if (n == 17) {
            e = {5, 55, 230, 96, e.text};
        } else if (n == 18) {
            e = {MenuLayout::PLAY_X, MenuLayout::PLAY_Y, 115, 28, e.text};
        } else if (n == 39) {
            e = {5, MenuLayout::PLAY_Y, 115, 28, e.text};
        } else if (n == 88) {
            e = {5, 25, 230, 140, e.text};
        } else if (n == 99) {
            e = {5, 170, 150, 25, e.text};
        } else if (n == 112) {
            e = {0, 120, 235, 20, e.text};
        } else if (n == 121) {
            e.width = 240;
            e.height = MenuLayout::BOTTOM_BAR_HEIGHT;
        }
        table.entries.push_back(e);
    }
    return BuildLocalizationFile(table);
}

// Plain colour stand-ins for some menu images (the rest stay missing).
inline const std::map<std::u16string, Color>& StandInColours()
{
    static const std::map<std::u16string, Color> colours = {
        {u"_menu\\Background.pzi", Color(20, 40, 200)},
        {u"_menu\\Background2top.pzi", Color(200, 20, 20)},
        {u"_menu\\Background2bottom.pzi", Color(20, 200, 20)},
        {u"_menu\\Layout.pzi", Color(240, 240, 0)},
        {u"_menu\\BlueButtonOFF.pzi", Color(0, 240, 240)},
    };
    return colours;
}

inline std::unique_ptr<Surface> StandInImage(VfsFolder*, const WideString& path, Reason* why)
{
    auto it = StandInColours().find(std::u16string(path.View()));
    *why = it == StandInColours().end() ? Reason::NotThere : Reason();
    if (it == StandInColours().end())
        return nullptr;
    // The size each one is drawn at in the frame.
    const bool bar = path == std::u16string_view(u"_menu\\Background2top.pzi");
    const bool bottom = path == std::u16string_view(u"_menu\\Background2bottom.pzi");
    const bool button = path == std::u16string_view(u"_menu\\BlueButtonOFF.pzi");
    const int32_t w = button ? 115 : 240;
    const int32_t h = bar ? 27 : bottom ? MenuLayout::BOTTOM_BAR_HEIGHT : button ? 28 : path.View().find(u"Layout") != std::u16string_view::npos ? MenuLayout::PAGE_HEIGHT : 320;
    auto image = std::make_unique<Surface>();
    image->Create(w, h, false);
    image->Fill(nullptr, it->second, 255);
    return image;
}

class MenuTest : public SessionTest {
protected:
    // Writes the table (unless told not to), mounts the folder and readies the context.
    void Prepare(bool withTable = true, bool standIns = false, uint32_t entries = 122)
    {
        if (withTable)
            folder.Write("localizations\\default.loc", MenuTable(entries));
        Start();
        ctx->menuSounds = 1;
        if (standIns)
            ctx->imageLibrary->loadImage = &StandInImage;
        ctx->imageLibrary->Init();
        screen.Create(240, 320, false);
        ctx->screenSurface = &screen;
    }

    void TearDown() override
    {
        if (entered)
            menu.Leave();
        if (ctx)
            ctx->screenSurface = nullptr;
        SessionTest::TearDown();
    }

    void Enter()
    {
        if (entered)
            menu.Leave();
        menu.Enter();
        entered = true;
    }

    void Leave()
    {
        menu.Leave();
        entered = false;
    }

    // A tap of the stylus at (x, y).
    void Tap(int x, int y)
    {
        menu.OnStylusDown(x, y);
        menu.OnStylusUp(x, y);
    }
    // A tap in the middle of page button n.
    void TapPageButton(uint32_t n) { Tap(MenuLayout::BUTTON_X[n] + 50, MenuLayout::BUTTON_Y[n] + 14); }
    void Updates(int n)
    {
        for (int i = 0; i < n; i++)
            menu.Update(nullptr);
    }
    GuiManager* Gui() const { return GuiManager::GetInstance(); }
    // The profile made and added, not current.
    UserProfile* AddUser(const char16_t* name) { return ctx->userList->Add(UserList::NewUser(name)); }

    MenuScreen menu;
    Surface screen;
    bool entered = false;
};

// Every descendant of the widget of type T, in tree order.
template <class T>
void FindAll(Widget* widget, std::vector<T*>& found)
{
    for (uint32_t i = 1; i <= widget->ChildCount(); i++) {
        Widget* child = widget->ChildAt(i);
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
        FindAll(child, found);
    }
}
