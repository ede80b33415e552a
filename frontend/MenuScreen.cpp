#include "frontend/MenuScreen.h"

#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/UserList.h"
#include "graphics/BitmapFont.h"
#include "graphics/Surface.h"

#include <optional>

namespace {

constexpr Color BACKGROUND(34, 58, 40);
constexpr Color PLAY_COLOUR(72, 160, 64);
constexpr Color QUIT_COLOUR(176, 60, 48);
constexpr Color PRESSED_COLOUR(240, 200, 80);
constexpr Color MARK_COLOUR(255, 255, 255);
// Within a button: the centre of its icon and the left edge of its label.
constexpr int ICON_X = 30;
constexpr int LABEL_X = 60;
constexpr uint32_t LABEL_FONT = 1;

bool Inside(const Rect& rect, int x, int y)
{
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

} // namespace

int MenuScreen::Enter()
{
    nextScreen = SCREEN_STAY;
    pressed = NONE;
    AppContext* ctx = AppContext::Instance();
    UserList* users = ctx->userList;
    if (users && !users->Current()) {
        const UserProfile* first = users->At(0);
        ctx->session->SetPlayer(first && first->name.Text() ? first->name.Text() : DEFAULT_PLAYER);
    }
    return 0;
}

void MenuScreen::Play()
{
    GameSession* session = AppContext::Instance()->session;
    session->SetLiveMode(false);
    std::optional<NameList> packs;
    session->ListPacks(packs);
    if (!packs || packs->empty())
        return;
    session->SetPack(packs->front().c_str());
    // Afresh, so that the level the player's progress has reached is chosen.
    session->LoadLevelList();
    if (session->LevelName().empty())
        return;
    session->UseLastReplay();
    nextScreen = SCREEN_GAME;
}

MenuScreen::Button MenuScreen::ButtonAt(int x, int y)
{
    if (Inside(PLAY_BUTTON, x, y))
        return PLAY;
    if (Inside(QUIT_BUTTON, x, y))
        return QUIT;
    return NONE;
}

int MenuScreen::OnKeyDown(int key)
{
    if (key == KEY_ENTER)
        Play();
    else if (key == KEY_ESCAPE)
        nextScreen = SCREEN_QUIT;
    return 0;
}

int MenuScreen::OnStylusDown(int x, int y)
{
    pressed = ButtonAt(x, y);
    return 0;
}

int MenuScreen::OnStylusUp(int x, int y)
{
    Button released = ButtonAt(x, y);
    Button was = pressed;
    pressed = NONE;
    if (released != was)
        return 0;
    if (released == PLAY)
        Play();
    else if (released == QUIT)
        nextScreen = SCREEN_QUIT;
    return 0;
}

void MenuScreen::DrawButton(const Rect& rect, Button button)
{
    Surface* screen = AppContext::Instance()->screenSurface;
    screen->FillRect(rect.x, rect.y, rect.width, rect.height,
                     pressed == button ? PRESSED_COLOUR : button == PLAY ? PLAY_COLOUR : QUIT_COLOUR, 255);
    screen->DrawFrame(rect.x, rect.y, rect.width, rect.height, MARK_COLOUR, 255);
    const int cx = rect.x + ICON_X, cy = rect.y + rect.height / 2;
    if (button == PLAY) {
        // A triangle pointing right.
        for (int row = -12; row <= 12; row++)
            screen->DrawLine(cx - 8, cy + row, cx - 8 + (12 - (row < 0 ? -row : row)) * 3 / 2, cy + row, MARK_COLOUR);
    } else {
        // A cross.
        for (int d = -1; d <= 1; d++) {
            screen->DrawLine(cx - 10 + d, cy - 10, cx + 10 + d, cy + 10, MARK_COLOUR);
            screen->DrawLine(cx + 10 + d, cy - 10, cx - 10 + d, cy + 10, MARK_COLOUR);
        }
    }
    const ImageLibrary* images = AppContext::Instance()->imageLibrary;
    if (const BitmapFont* font = images ? images->Font(LABEL_FONT) : nullptr) {
        WideString label(button == PLAY ? u"Play" : u"Quit");
        int32_t width = 0, height = 0;
        font->MeasureText(label, width, height);
        font->DrawText(rect.x + LABEL_X, rect.y + (rect.height - height) / 2, label, screen);
    }
}

int MenuScreen::Draw()
{
    Surface* screen = AppContext::Instance()->screenSurface;
    if (!screen)
        return 0;
    screen->Fill(nullptr, BACKGROUND, 255);
    DrawButton(PLAY_BUTTON, PLAY);
    DrawButton(QUIT_BUTTON, QUIT);
    return 0;
}
