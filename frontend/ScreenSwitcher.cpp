#include "frontend/ScreenSwitcher.h"

#include "frontend/GameApplication.h"
#include "frontend/GameScreen.h"
#include "frontend/MenuScreen.h"
#include "game/AppContext.h"
#include "game/ImageLibrary.h"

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
    current->Leave();
    menu.reset();
    game.reset();
}

void ScreenSwitcher::SwitchTo(Screen* screen)
{
    current->Leave();
    current = screen;
    current->Enter();
}

void ScreenSwitcher::Update()
{
    current->Update(app);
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
