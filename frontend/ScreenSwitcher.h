#pragma once
// Owns the menu and the game screen, keeps one of them current, forwards input to it, and
// switches on the code it reports: the old screen has fully left before the new one enters.
#include "frontend/Screen.h"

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

    // Forwarded to the current screen.
    void OnKeyDown(int key) { current->OnKeyDown(key); }
    void OnKeyUp(int key) { current->OnKeyUp(key); }
    void OnStylusDown(int x, int y) { current->OnStylusDown(x, y); }
    void OnStylusUp(int x, int y) { current->OnStylusUp(x, y); }
    void OnStylusMove(int x, int y) { current->OnStylusMove(x, y); }
    void OnPointerHover(int x, int y) { current->OnPointerHover(x, y); }
    void OnSuspend() { current->OnSuspend(); }
    void OnResume() { current->OnResume(); }

    Screen* Menu() const { return menu.get(); }
    Screen* Game() const { return game.get(); }
    Screen* Current() const { return current; }

private:
    std::unique_ptr<Screen> menu;
    std::unique_ptr<Screen> game;
    Screen* current = nullptr;
    GameApplication* app = nullptr;
};
