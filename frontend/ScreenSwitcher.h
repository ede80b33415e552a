#pragma once
// Owns the menu and the game screen, keeps one of them current, forwards input to it, and
// switches on the code it reports: the old screen has fully left before the new one enters. A
// press within the platform's double-click time of a switch is dropped, with its drag and its
// release: the second click of a double click that switched never lands on the new screen.
#include "frontend/Screen.h"

#include <cstdint>
#include <memory>

class GameApplication;

class ScreenSwitcher {
public:
    // Where the second loading picture is drawn.
    static constexpr int SWITCH_PICTURE_X = 30;
    static constexpr int SWITCH_PICTURE_Y = 110;

    // Creates the menu and the game screen (in this order) and enters the menu.
    explicit ScreenSwitcher(GameApplication* app);
    // The same with the given screens; the menu is entered.
    ScreenSwitcher(GameApplication* app, std::unique_ptr<Screen> menu, std::unique_ptr<Screen> game);
    // Leaves the current screen, then destroys the menu and the game screen.
    ~ScreenSwitcher();
    ScreenSwitcher(const ScreenSwitcher&) = delete;
    ScreenSwitcher& operator=(const ScreenSwitcher&) = delete;

    // Leaves the current screen and enters screen.
    void SwitchTo(Screen* screen);
    // Updates the current screen, then carries out its code: the menu, the game, or the
    // application's quit request.
    void Update();
    // Draws the current screen, and over it the second loading picture while a switch is
    // pending.
    void Draw();

    // Forwarded to the current screen; presses, drags and releases by the rule above.
    void OnKeyDown(int key) { current->OnKeyDown(key); }
    void OnKeyUp(int key) { current->OnKeyUp(key); }
    void OnStylusDown(int x, int y);
    void OnStylusDoubleClick(int x, int y);
    void OnStylusUp(int x, int y);
    void OnStylusMove(int x, int y);
    void OnPointerHover(int x, int y) { current->OnPointerHover(x, y); }
    void OnWheel(int x, int y, int notches) { current->OnWheel(x, y, notches); }
    void OnSuspend() { current->OnSuspend(); }
    void OnResume() { current->OnResume(); }

    // True while a press would be dropped: within the double-click time of the last switch.
    bool DropsPresses() const { return SoonAfterSwitch(); }

    Screen* Menu() const { return menu.get(); }
    Screen* Game() const { return game.get(); }
    Screen* Current() const { return current; }

private:
    std::unique_ptr<Screen> menu;
    std::unique_ptr<Screen> game;
    // True when a press now comes within the double-click time of the last switch.
    bool SoonAfterSwitch() const;

    Screen* current = nullptr;
    GameApplication* app = nullptr;
    bool switched = false;     // a switch happened
    uint64_t switchedAt = 0;   // the counter at the end of the last switch
    bool pressDropped = false; // the press held now was dropped

};
