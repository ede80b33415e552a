#pragma once
// A stand-alone look around one level, outside the game's screens: "Maps\Viewer01.lev" built at
// scale 10 + 15, the camera starting at the level's start and moving 5 units a frame while an
// arrow key is held, drawn without the bike. Insert and Delete rebuild the level one scale
// larger or smaller; KEY_END and KEY_END_OTHER ask for the menu.
#include "frontend/Screen.h"
#include "platform/KeyCodes.h"

#include <cstdint>
#include <memory>

class LevelScene;
class Surface;

class LevelViewerScreen {
public:
    // The keys that ask for the menu.
    static constexpr int KEY_END = KEY_FINAL;
    static constexpr int KEY_END_OTHER = KEY_LEFT_WINDOWS;
    // The scale step Enter adds to the scene's own scale of 10.
    static constexpr float START_SCALE_STEP = 15;
    // Camera units moved per drawn frame.
    static constexpr float SCROLL_STEP = 5;

    enum Direction : int32_t {
        DIRECTION_NONE = 0,
        DIRECTION_LEFT = 1,
        DIRECTION_RIGHT = 2,
        DIRECTION_UP = 3,
        DIRECTION_DOWN = 4,
    };

    LevelViewerScreen();
    ~LevelViewerScreen();
    LevelViewerScreen(const LevelViewerScreen&) = delete;
    LevelViewerScreen& operator=(const LevelViewerScreen&) = delete;

    // Loads the level into a new scene, builds it at the start scale and puts the camera on the
    // start position, not moving; returns 1.
    int32_t Enter();
    // Deletes the scene; 0.
    int32_t Leave();
    // Moves the camera one step in the held direction and draws the scene without the bike; 0.
    int32_t Draw(Surface* target);
    // Arrows choose the direction, Insert and Delete rebuild, 24 and 91 end the viewer; 0.
    int32_t OnKeyDown(int key);
    // An arrow stops the movement when it is the direction held; 0.
    int32_t OnKeyUp(int key);
    // SCREEN_STAY, or SCREEN_MENU once the viewer is ended.
    int32_t NextScreen() const { return nextScreen; }
    // True while the scene holds the level built at its current scale.
    bool HasLevel() const { return scene && built; }

    std::unique_ptr<LevelScene> scene;
    int32_t direction = DIRECTION_NONE;
    int32_t nextScreen = SCREEN_STAY;

private:
    void Rebuild(float delta);

    bool loaded = false; // the level file was read
    bool built = false;  // and fits the world at the current scale
};
