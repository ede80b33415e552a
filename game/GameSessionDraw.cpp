// The game view drawn at the draw rate into the display's back buffer.
#include "game/GameSession.h"

#include "game/AppContext.h"
#include "game/LevelScene.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "platform/Display.h"

bool GameSession::DrawFrame()
{
    AppContext* ctx = AppContext::Instance();
    if (ctx->stopFlag || !IsDrawDue())
        return false;
    Surface* screen = ctx->screenSurface;
    if (!screen)
        return false;
    if (ctx->display) {
        // The back buffer may only be wrapped when it holds the whole screen.
        const DisplaySurface back = ctx->display->GetBackBuffer();
        if (!back.pixels || back.width != SCREEN_WIDTH || back.height < SCREEN_HEIGHT)
            return false;
        screen->Attach(SCREEN_WIDTH, SCREEN_HEIGHT, back.pixels, nullptr);
    }
    if (LevelScene* scene = LoadedLevel())
        scene->Draw(screen, true);
    CountDraw();
    return true;
}
