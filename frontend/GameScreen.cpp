/*
 * Runs a level. Enter binds this screen's input record to the session, looks up the level's best
 * time, starts the level and builds a GUI that holds only an exit button. Keys and stylus presses
 * set entries of that input record, Update ticks the session, and Draw paints the session's view,
 * the head-up display and the button. Draw keeps a copy of each new view so that, in frames
 * without one, it restores only the area the overlays covered last time. EndGame is reached from
 * keys, the button, Update or Leave; it stops the run and asks for the menu screen.
 */
#include "frontend/GameScreen.h"

#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/RaceTime.h"
#include "graphics/BitmapFont.h"
#include "graphics/ScreenSize.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/SurfacePainter.h"

#include <cstdio>

namespace {

GameSession* Session() { return AppContext::Instance()->session; }

// The inputs held while their control key is down, in the order the slots are tested.
struct HeldInput {
    int slot;
    uint32_t input;
};
// Indexes into the context's controlKeys, each paired with the input that slot holds while its key
// is down.
constexpr HeldInput HELD_INPUTS[] = {
    {1, INPUT_LEAN_RIGHT},
    {0, INPUT_LEAN_LEFT},
    {2, INPUT_THROTTLE},
    {3, INPUT_BRAKE},
};
// Slots of controlKeys for turning, which acts on a press, and for pausing, which acts on a
// release.
constexpr int TURN_SLOT = 4;
constexpr int PAUSE_SLOT = 5;

} // namespace

GameScreen::GameScreen() = default;

GameScreen::~GameScreen()
{
    // The manager is destroyed before the painter it was built with. The session's input record is
    // cleared only while it still points at this screen's input.
    gui.reset();
    painter.reset();
    if (GameSession* session = Session(); session && session->input == &input)
        session->SetInputRecord(nullptr);
}

int GameScreen::Enter()
{
    // Clears state left from an earlier visit. The emptied view makes ViewFits false until the
    // first new view is kept.
    nextScreen = SCREEN_STAY;
    gui.reset();
    painter.reset();
    view.clear();
    covered = FrameArea();
    // The input record is bound and the best time read before the level starts.
    PrepareBestTime();
    Session()->StartLevel();
    BuildExitButton();
    return 0;
}

void GameScreen::BuildExitButton()
{
    const ImageLibrary* images = AppContext::Instance()->imageLibrary;
    painter = std::make_unique<SurfacePainter>();
    painter->fonts[FONT_REGULAR] = images->Font(0);
    painter->fonts[FONT_BOLD] = images->Font(1);
    for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++)
        painter->AddImage(images->MenuImage(i), WideString(MENU_IMAGE_PATHS[i]));
    gui = std::make_unique<GuiManager>(painter.get());
    // The root and the button are not deleted here; SetRoot hands the tree to the manager.
    auto* root = new Widget(nullptr);
    root->SetRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    auto* exit = new ImageButton(root);
    exit->SetPressedImage(WideString(u"_menu\\ExitButtonON.pzi"), nullptr);
    exit->SetReleasedImage(WideString(u"_menu\\ExitButtonOFF.pzi"), nullptr);
    exit->SetRect(EXIT_X, EXIT_Y, EXIT_WIDTH, EXIT_HEIGHT);
    // Releasing the stylus on the button ends the game through OnExitButton.
    exit->events[WIDGET_EVENT_STYLUS_UP].Bind<GameScreen>(&GameScreen::OnExitButton, this);
    gui->SetRoot(root);
    gui->RequestRedraw();
}

int GameScreen::Leave()
{
    // EndGame runs here only while stopFlag is clear; once it is set, leaving calls neither
    // EndGame nor EndLevel.
    if (!AppContext::Instance()->stopFlag)
        EndGame();
    // The manager deletes the tree; the painter goes after it.
    gui.reset();
    painter.reset();
    return 0;
}

int32_t GameScreen::OnExitButton(WidgetEvent*)
{
    EndGame();
    return 1;
}

int GameScreen::Draw()
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = Session();
    // The game view at the draw rate; it attaches the screen surface to the back buffer.
    const bool newView = !ctx->stopFlag && session->DrawFrame();
    // Once stopFlag is set, DrawFrame is not called, so every later frame restores the last kept
    // view.
    Surface* screen = ctx->screenSurface;
    if (!screen)
        return 0;
    // The head-up display and the exit button in every frame, always over the view itself: drawn
    // over their own last drawing, their blended edges would darken from frame to frame.
    if (newView)
        KeepView(*screen);
    else
        UncoverView(*screen);
    if (const BitmapFont* font = ctx->imageLibrary ? ctx->imageLibrary->Font(HUD_FONT) : nullptr)
        DrawHeadUpDisplay(*font, *screen);
    if (gui) {
        // The target is set in every frame from the context's current surface, and the redraw
        // request makes the GUI paint over the restored view.
        painter->target = screen;
        gui->RequestRedraw();
        gui->Draw();
    }
    // Recording what the overlays changed lets the next frame without a new view restore only that
    // area.
    NoteCover(*screen);
    return 0;
}

bool GameScreen::ViewFits(const Surface& screen) const
{
    // The kept copy fits only while the screen has pixels, the same width, and as many pixels as
    // were copied. A 240 x 320 screen needs 76800 kept pixels, so a resized screen is never
    // restored from an old copy.
    return screen.Pixels() && screen.Width() == viewWidth &&
           view.size() == size_t(screen.Width()) * size_t(screen.Height());
}

void GameScreen::KeepView(const Surface& screen)
{
    // The screen now matches the view, so nothing counts as covered.
    covered = FrameArea();
    view.clear();
    viewWidth = screen.Width();
    if (screen.Pixels())
        view.assign(screen.Pixels(), screen.Pixels() + size_t(screen.Width()) * size_t(screen.Height()));
}

void GameScreen::UncoverView(Surface& screen) const
{
    if (ViewFits(screen))
        CopyArea(screen.Pixels(), view.data(), viewWidth, covered);
}

void GameScreen::NoteCover(const Surface& screen)
{
    if (ViewFits(screen))
        covered = ChangedArea(view.data(), screen.Pixels(), viewWidth, screen.Height());
}

void GameScreen::DrawHeadUpDisplay(const BitmapFont& font, Surface& screen) const
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = Session();
    // The race time is shown in every frame. The second line shows the final time during playback
    // and otherwise the stored best time, which a bestTimeMs of 0 leaves out.
    font.DrawText(RACE_TIME_X, RACE_TIME_Y, WideString(FormatRaceTime(ctx->raceTimeMs).c_str()), &screen);
    if (session->IsPlaybackMode())
        font.DrawText(RACE_TIME_X, BEST_TIME_Y, WideString(FormatRaceTime(ctx->finalTimeMs).c_str()), &screen);
    else if (bestTimeMs != 0)
        font.DrawText(RACE_TIME_X, BEST_TIME_Y, WideString(bestTimeText.c_str()), &screen);
    if (const LevelScene* scene = session->LoadedLevel()) {
        char counter[32];
        // Shows food eaten over the food total: 12 in all with 5 remaining gives "7/12".
        snprintf(counter, sizeof counter, "%d/%d", scene->foodTotal - scene->foodRemaining, scene->foodTotal);
        font.DrawText(FOOD_X, FOOD_Y, WideString::FromUtf8(counter), &screen);
    }
}

void GameScreen::PrepareBestTime()
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = Session();
    // Binds this screen's input record to the session; the destructor undoes this binding.
    session->SetInputRecord(&input);
    const std::u16string key = GameSession::LevelKey(session->currentPack, session->LevelName());
    // Best times are selected by a key built from the current pack and level name. The first
    // selected entry's time is shown, and with no entry bestTimeMs is 0.
    ctx->bestTimes->Select(key.c_str());
    if (ctx->bestTimes->SelectionCount() > 0) {
        bestTimeMs = ctx->bestTimes->SelectedAt(0)->timeMs;
        bestTimeText = FormatRaceTime(bestTimeMs);
    } else {
        bestTimeMs = 0;
        bestTimeText.clear();
    }
}

void GameScreen::SetHeldInputs(int key, uint8_t value)
{
    // Slot by slot, so that a code bound to two slots acts for both.
    const int* keys = AppContext::Instance()->controlKeys;
    for (const HeldInput& held : HELD_INPUTS)
        if (key == keys[held.slot])
            input[held.input] = value;
}

int GameScreen::OnKeyDown(int key)
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = Session();
    // The GUI sees the key first; held inputs and the switch below still act on it.
    if (gui)
        gui->KeyDown(key);
    SetHeldInputs(key, 1);
    // Turning is never set from the keyboard during playback.
    if (key == ctx->controlKeys[TURN_SLOT] && !session->IsPlaybackMode())
        input[INPUT_TURN] = 1;
    switch (key) {
    case KEY_SHIFT:
        input[INPUT_JUMP] = 1;
        break;
    case KEY_ESCAPE:
    case KEY_ABORT:
        // Escape and abort mark the run as aborted before ending it.
        ctx->aborted = 1;
        EndGame();
        break;
    case KEY_RESTART:
        session->RestartLevel();
        break;
    case KEY_FASTER:
        session->RaiseStepRate();
        break;
    case KEY_SLOWER:
        session->LowerStepRate();
        break;
    default:
        break;
    }
    return 0;
}

int GameScreen::OnKeyUp(int key)
{
    GameSession* session = Session();
    SetHeldInputs(key, 0);
    // The pause key acts on release, and the control key toggles pause as well.
    if (key == AppContext::Instance()->controlKeys[PAUSE_SLOT])
        session->TogglePause();
    if (key == KEY_SHIFT)
        input[INPUT_JUMP] = 0;
    if (key == KEY_CONTROL)
        session->TogglePause();
    return 0;
}

int GameScreen::OnSuspend()
{
    Session()->Pause();
    return 0;
}

int GameScreen::OnResume()
{
    Session()->Resume();
    return 0;
}

int GameScreen::Update(GameApplication*)
{
    Session()->Tick();
    // A run already ended (by a key or the exit button) is not ended twice.
    if (AppContext::Instance()->stopFlag && nextScreen == SCREEN_STAY)
        EndGame();
    return 0;
}

int GameScreen::OnStylusDown(int x, int y)
{
    // A press inside the view area leans toward the side it lands on, with x equal to
    // VIEW_MIDDLE_X counting as left. A press below the view turns, except during playback.
    if (y < VIEW_HEIGHT) {
        if (x > VIEW_MIDDLE_X)
            input[INPUT_LEAN_RIGHT] = 1;
        else
            input[INPUT_LEAN_LEFT] = 1;
    } else if (!Session()->IsPlaybackMode()) {
        input[INPUT_TURN] = 1;
    }
    if (gui)
        gui->StylusDown(x, y);
    return 0;
}

int GameScreen::OnStylusUp(int x, int y)
{
    // Any release clears both leans, whichever side was pressed.
    input[INPUT_LEAN_LEFT] = 0;
    input[INPUT_LEAN_RIGHT] = 0;
    if (gui)
        gui->StylusUp(x, y);
    return 0;
}

int GameScreen::OnStylusMove(int x, int y)
{
    if (gui)
        gui->StylusMove(x, y);
    return 0;
}

void GameScreen::EndGame()
{
    AppContext* ctx = AppContext::Instance();
    // The flags are set only while stopFlag is clear, so aborted keeps its value when the run was
    // already stopped; EndLevel and the switch to the menu happen on every call.
    if (!ctx->stopFlag) {
        ctx->aborted = 1;
        ctx->stopFlag = 1;
    }
    Session()->EndLevel();
    nextScreen = SCREEN_MENU;
}
