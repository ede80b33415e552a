#pragma once
// The menu screen, in its first and smallest form: a play button that starts the current level
// of the first level pack with the current player (the first profile, or a new "Player" when
// there is none), and a quit button. Enter (13) plays and Escape (27) quits.
#include "frontend/Screen.h"
#include "graphics/Rect.h"

#include <cstdint>

class MenuScreen final : public Screen {
public:
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_ESCAPE = 27;
    static constexpr Rect PLAY_BUTTON{40, 120, 160, 40};
    static constexpr Rect QUIT_BUTTON{40, 180, 160, 40};
    // The player made when the profile list is empty.
    static constexpr const char16_t* DEFAULT_PLAYER = u"Player";

    // Chooses the player when none is current: 0.
    int Enter() override;
    int Leave() override { return 0; }
    // The background and the two buttons: 0.
    int Draw() override;
    int OnKeyUp(int) override { return 0; }
    // Enter plays, Escape quits.
    int OnKeyDown(int key) override;
    int NextScreen() override { return nextScreen; }
    int OnSuspend() override { return 0; }
    int OnResume() override { return 0; }
    int Update(GameApplication*) override { return 0; }
    // Presses the button under the stylus.
    int OnStylusDown(int x, int y) override;
    // Clicks the pressed button when the stylus is lifted over it.
    int OnStylusUp(int x, int y) override;
    int OnStylusMove(int, int) override { return 0; }

    // Selects the first pack's current level for a live run and asks for the game screen;
    // nothing when there is no level to play.
    void Play();

private:
    enum Button { NONE, PLAY, QUIT };
    static Button ButtonAt(int x, int y);
    void DrawButton(const Rect& rect, Button button);

    int32_t nextScreen = SCREEN_STAY;
    Button pressed = NONE;
};
