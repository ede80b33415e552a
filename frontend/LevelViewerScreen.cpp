/*
 * Runs a viewer for one level. Enter builds a scene from the viewer level and puts the camera on
 * its start. Key presses set a held direction, rebuild the scene one scale step up or down, or ask
 * for the menu. Each Draw moves the camera one step in the held direction before drawing. Leave
 * drops the scene, so Draw does nothing until the next Enter.
 */
#include "frontend/LevelViewerScreen.h"

#include "game/GameSession.h"
#include "game/LevelScene.h"

LevelViewerScreen::LevelViewerScreen() = default;

LevelViewerScreen::~LevelViewerScreen() = default;

int32_t LevelViewerScreen::Enter()
{
    nextScreen = SCREEN_STAY;
    scene = std::make_unique<LevelScene>();
    loaded = scene->Load(VIEWER_LEVEL_PATH);
    Rebuild(START_SCALE_STEP);
    float x = 0;
    float y = 0;
    scene->GetStartPosition(&x, &y);
    scene->SetCamera(x, y);
    direction = DIRECTION_NONE;
    return 1;
}

int32_t LevelViewerScreen::Leave()
{
    scene.reset();
    loaded = false;
    built = false;
    return 0;
}

void LevelViewerScreen::Rebuild(float delta)
{
    // The scene's Rebuild runs even when the file did not load, because it is called before loaded
    // is tested; built is true only when both succeed.
    if (scene)
        built = scene->Rebuild(delta) && loaded;
}

int32_t LevelViewerScreen::Draw(Surface* target)
{
    if (!scene)
        return 0;
    // Rows are indexed by Direction, so their order must follow the enum: row 0 for
    // DIRECTION_NONE, then left, right, up and down, with up a negative y step.
    static constexpr float STEPS[][2] = {
        {0, 0}, {-SCROLL_STEP, 0}, {SCROLL_STEP, 0}, {0, -SCROLL_STEP}, {0, SCROLL_STEP},
    };
    if (direction > DIRECTION_NONE && direction <= DIRECTION_DOWN)
        scene->MoveCamera(STEPS[direction][0], STEPS[direction][1]);
    scene->Draw(target, false);
    return 0;
}

namespace {

// The direction an arrow key moves the camera in; DIRECTION_NONE for any other key.
int32_t DirectionOf(int key)
{
    switch (key) {
    case KEY_LEFT:
        return LevelViewerScreen::DIRECTION_LEFT;
    case KEY_RIGHT:
        return LevelViewerScreen::DIRECTION_RIGHT;
    case KEY_UP:
        return LevelViewerScreen::DIRECTION_UP;
    case KEY_DOWN:
        return LevelViewerScreen::DIRECTION_DOWN;
    default:
        return LevelViewerScreen::DIRECTION_NONE;
    }
}

} // namespace

int32_t LevelViewerScreen::OnKeyDown(int key)
{
    if (const int32_t arrow = DirectionOf(key); arrow != DIRECTION_NONE) {
        direction = arrow;
        return 0;
    }
    switch (key) {
    case KEY_INSERT:
        Rebuild(1);
        break;
    case KEY_DELETE:
        Rebuild(-1);
        break;
    case KEY_END:
    case KEY_END_OTHER:
        nextScreen = SCREEN_MENU;
        break;
    default:
        break;
    }
    return 0;
}

int32_t LevelViewerScreen::OnKeyUp(int key)
{
    // Only releasing the arrow that set the direction stops the camera: press left, then right,
    // then release left, and the camera keeps moving right.
    if (DirectionOf(key) != DIRECTION_NONE && DirectionOf(key) == direction)
        direction = DIRECTION_NONE;
    return 0;
}
