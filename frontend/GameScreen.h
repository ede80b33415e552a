#pragma once
// The screen of a run, live or watched as a replay. Entering it looks up the level's best time
// and starts the run; every frame runs the session tick; keys and stylus become the player's
// input record; when the run is over it ends the level and asks for the menu.
//
// Keys (the control keys are the context's controlKeys, by slot):
//   lean left (0), lean right (1), throttle (2), brake (3): held while the key is down
//   turn (4): set on the press (not in playback; the tick clears it)
//   pause (5) and Ctrl: toggle the pause on release
//   Shift: jump while held; Escape and 'S': abort the run; 'F': restart it;
//   keypad + and -: raise and lower the physics step rate
// Stylus: inside the game view (y < 240) leans right of x = 120 and left at or left of it until
// lifted; below it turns the bike (not in playback). The exit button in the top right corner
// ends the run when it is released; being inside the view, a tap on it leans the bike as well.
#include "frontend/Screen.h"
#include "game/InputRecord.h"
#include "platform/FrameChange.h"
#include "platform/KeyCodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BitmapFont;
class GuiManager;
class Surface;
class SurfacePainter;
class WidgetEvent;

class GameScreen final : public Screen {
public:
    // Fixed keys.
    static constexpr int KEY_ABORT = 'S';
    static constexpr int KEY_RESTART = 'F';
    static constexpr int KEY_FASTER = KEY_KEYPAD_PLUS;
    static constexpr int KEY_SLOWER = KEY_KEYPAD_MINUS;
    // The game view is the top of the screen, the bottom panel below it.
    static constexpr int VIEW_HEIGHT = 240;
    static constexpr int VIEW_MIDDLE_X = 120;
    // The head-up display: the race time, below it the best time (or in playback the replay's
    // time), and the food counter, in the image library's bold font.
    static constexpr uint32_t HUD_FONT = 1;
    static constexpr int RACE_TIME_X = 155;
    static constexpr int RACE_TIME_Y = 240;
    static constexpr int BEST_TIME_Y = 260;
    static constexpr int FOOD_X = 185;
    static constexpr int FOOD_Y = 290;

    // The exit button.
    static constexpr int EXIT_X = 203;
    static constexpr int EXIT_Y = 0;
    static constexpr int EXIT_WIDTH = 37;
    static constexpr int EXIT_HEIGHT = 24;

    // Nothing is created yet.
    GameScreen();
    // Unhooks the input record from the session.
    ~GameScreen() override;

    // Best time looked up, the run started, the exit button built: 0.
    int Enter() override;
    // Ends a run that is still going, then frees the exit button: 0.
    int Leave() override;
    // The game view, the head-up display and the exit button: 0.
    int Draw() override;
    int OnKeyUp(int key) override;
    int OnKeyDown(int key) override;
    // SCREEN_STAY, or SCREEN_MENU once the run has ended.
    int NextScreen() override { return nextScreen; }
    // Pauses the session.
    int OnSuspend() override;
    // Resumes the session, also when the player had paused it.
    int OnResume() override;
    // The session tick; the end of the run once the stop flag is set.
    int Update(GameApplication* app) override;
    int OnStylusDown(int x, int y) override;
    // Both lean inputs are cleared.
    int OnStylusUp(int x, int y) override;
    int OnStylusMove(int x, int y) override;

    // Ends the run (one still going counts as aborted) and asks for the menu.
    void EndGame();
    // The exit button's click: EndGame; 1.
    int32_t OnExitButton(WidgetEvent* event);
    // Hands the input record to the session and looks up the level's best time.
    void PrepareBestTime();

    const InputRecord& Input() const { return input; }
    float BestTimeMs() const { return bestTimeMs; }
    const std::u16string& BestTimeText() const { return bestTimeText; }

private:
    // Sets the inputs of every held-input slot bound to key.
    void SetHeldInputs(int key, uint8_t value);
    // The painter with the menu images and two fonts, the manager, the root and the button.
    void BuildExitButton();
    // The race time, the best or replayed time and the food counter.
    void DrawHeadUpDisplay(const BitmapFont& font, Surface& screen) const;
    // The view just drawn, kept as it lies beneath the head-up display and the button.
    void KeepView(const Surface& screen);
    // Puts back the kept view where the head-up display and the button covered it.
    void UncoverView(Surface& screen) const;
    // Notes where the head-up display and the button now cover the kept view.
    void NoteCover(const Surface& screen);
    // Whether a view of the screen's size is kept.
    bool ViewFits(const Surface& screen) const;

    InputRecord input;
    int32_t nextScreen = SCREEN_STAY;
    std::unique_ptr<SurfacePainter> painter; // from Enter to Leave
    std::unique_ptr<GuiManager> gui;         // the manager of the painter: the root and the button
    std::u16string bestTimeText;
    float bestTimeMs = 0;
    // The last game view drawn, and where the head-up display and the button lie over it.
    std::vector<uint16_t> view;
    int viewWidth = 0;
    FrameArea covered;
};
