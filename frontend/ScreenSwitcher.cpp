/*
 * Drives the two screens. The constructor enters the menu, and Update runs the current screen and
 * then switches on the code it reports. Each switch leaves the old screen before entering the new
 * one, and stamps the time. The stylus handlers compare that stamp with the double-click time to
 * drop a press together with the drag and release that follow it.
 */
#include "frontend/ScreenSwitcher.h"

#include "frontend/GameApplication.h"
#include "frontend/GameScreen.h"
#include "frontend/MenuScreen.h"
#include "game/AppContext.h"
#include "game/ImageLibrary.h"
#include "platform/Clock.h"
#include "platform/Window.h"

ScreenSwitcher::ScreenSwitcher(GameApplication* app)
    : ScreenSwitcher(app, std::make_unique<MenuScreen>(), std::make_unique<GameScreen>())
{
}

ScreenSwitcher::ScreenSwitcher(GameApplication* app, std::unique_ptr<Screen> menu, std::unique_ptr<Screen> game)
    : menu(std::move(menu))
    , game(std::move(game))
    , current(this->menu.get())
    , app(app)
{
    current->Enter();
}

ScreenSwitcher::~ScreenSwitcher()
{
    // The current screen leaves while both screens still exist, before either is destroyed.
    current->Leave();
    menu.reset();
    game.reset();
}

void ScreenSwitcher::SwitchTo(Screen* screen)
{
    current->Leave();
    current = screen;
    current->Enter();
    // The new screen starts from where the pointer is.
    if (app && app->PointerKnown())
        current->OnPointerHover(app->PointerX(), app->PointerY());
    switched = true;
    // The stamp is taken after Enter, so time spent entering does not shorten the window in which
    // presses are dropped.
    switchedAt = QueryPerformanceCounter();
}

bool ScreenSwitcher::SoonAfterSwitch() const
{
    const uint64_t frequency = QueryPerformanceFrequency();
    // A zero frequency would divide by zero below; before any switch nothing is dropped.
    if (!switched || frequency == 0)
        return false;
    // Ticks become milliseconds: at 10,000,000 ticks a second, 3,000,000 ticks give 300 ms.
    const uint64_t elapsedMs = (QueryPerformanceCounter() - switchedAt) * 1000 / frequency;
    return elapsedMs < GetDoubleClickTime();
}

void ScreenSwitcher::OnStylusDown(int x, int y)
{
    pressDropped = SoonAfterSwitch();
    if (!pressDropped)
        current->OnStylusDown(x, y);
}

void ScreenSwitcher::OnStylusDoubleClick(int x, int y)
{
    pressDropped = SoonAfterSwitch();
    if (!pressDropped)
        current->OnStylusDoubleClick(x, y);
}

void ScreenSwitcher::OnStylusMove(int x, int y)
{
    // The drag of a dropped press moves only the pointer.
    if (pressDropped)
        current->OnPointerHover(x, y);
    else
        current->OnStylusMove(x, y);
}

void ScreenSwitcher::OnStylusUp(int x, int y)
{
    // The release of a dropped press only clears the flag, so the screen sees neither end of that
    // press.
    if (pressDropped)
        pressDropped = false;
    else
        current->OnStylusUp(x, y);
}

void ScreenSwitcher::Update()
{
    current->Update(app);
    // The code is read right after Update, so a code set during Update switches in the same call.
    switch (current->NextScreen()) {
    case SCREEN_MENU:
        SwitchTo(menu.get());
        break;
    case SCREEN_GAME:
        SwitchTo(game.get());
        break;
    case SCREEN_QUIT:
        if (app)
            app->Quit();
        break;
    default:
        break;
    }
}

void ScreenSwitcher::Draw()
{
    current->Draw();
    // A switch asked for by an input event is announced in the frame before it happens.
    if (current->NextScreen() != SCREEN_STAY) {
        AppContext* ctx = AppContext::Instance();
        ctx->imageLibrary->DrawMenuImage(SWITCH_PICTURE_X, SWITCH_PICTURE_Y, ctx->screenSurface, MENU_IMAGE_LOADING2);
    }
}
