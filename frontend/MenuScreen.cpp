/*
 * The menu screen builds its whole widget tree under a new GuiManager and SurfacePainter in Enter,
 * passes key, stylus, hover and wheel input to that manager, draws it, and deletes it in Leave.
 * Pages and bottom-bar buttons come from the PAGES and PAGE_BUTTONS tables, placed and labelled
 * from entries of the loaded localization table. The arrow keys move a cursor that speeds up while
 * held, and Enter taps at that cursor. Every handler reaches the manager only through OwnGui, so
 * calls made before Enter or after Leave leave the GUI alone.
 */
#include "frontend/MenuScreen.h"

#include "foundation/Saturate.h"
#include "foundation/Stopwatch.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/GameApplication.h"
#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/RecordFile.h"
#include "game/UserList.h"
#include "graphics/ImageFile.h"
#include "graphics/ScreenSize.h"
#include "graphics/Surface.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/OnScreenKeyboard.h"
#include "gui/Picture.h"
#include "gui/SurfacePainter.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/KeyCodes.h"

#include <algorithm>
#include <memory>

namespace {

// Where the key-driven cursor starts on each Enter, in screen pixels.
constexpr uint32_t CURSOR_START_X = 120;
constexpr uint32_t CURSOR_START_Y = 160;
// A held arrow moves the cursor 1 pixel per update, plus 1 for each full 100 ms since the last
// arrow key-down, up to 8: at 250 ms the step is 1 + 2 = 3.
constexpr uint32_t CURSOR_MAX_STEP = 8;
constexpr uint32_t CURSOR_STEP_MS = 100;
// ShowSplash runs for 3000 ms, draws nothing new until the last 500 ms, and sleeps 10 ms between
// passes.
constexpr uint32_t SPLASH_MS = 3000;
constexpr double SPLASH_FADE_MS = 500;
constexpr uint32_t SPLASH_PASS_MS = 10;
// Index into MENU_IMAGE_PATHS of the image ShowSplash loads.
constexpr uint32_t SPLASH_IMAGE = 41;

// Marks a PAGES row whose page gets no title label.
constexpr uint32_t NO_TITLE = 0xFFFFFFFFu;

const WideString BLUE_ON(u"_menu\\BlueButtonON.pzi");
const WideString BLUE_OFF(u"_menu\\BlueButtonOFF.pzi");
const WideString LAYOUT(u"_menu\\Layout.pzi");

// The eleven pages in the order they are built.
struct PageShell {
    // Member that receives the built page, so one loop in Enter fills all eleven page fields.
    Picture* MenuScreen::*field;
    const char16_t* image;
    // Only the width and height of this entry's rectangle are used; every page is placed at x 0, y
    // PARKED_PAGE_Y.
    uint32_t sizeEntry;
    uint32_t titleEntry;
    // True for the pages made invisible as soon as they are created.
    bool hidden;
    // Called right after field is set, so the build method can reach its page through that field.
    void (MenuScreen::*build)();
};
// Enter builds the rows top to bottom.
const PageShell PAGES[] = {
    {&MenuScreen::controlsPage, u"_menu\\Layout.pzi", ENTRY_DIALOG_PAGE, ENTRY_CONTROLS_TITLE, false, &MenuScreen::BuildControlsPage},
    {&MenuScreen::levelCompletePage, u"_menu\\layoutwin.pzi", ENTRY_DIALOG_PAGE, NO_TITLE, false, &MenuScreen::BuildLevelCompletePage},
    {&MenuScreen::levelFailedPage, u"_menu\\layoutloose.pzi", ENTRY_DIALOG_PAGE, NO_TITLE, false, &MenuScreen::BuildLevelFailedPage},
    {&MenuScreen::saveReplayPage, u"_menu\\Layout.pzi", ENTRY_DIALOG_PAGE, ENTRY_DIALOG_PAGE, false, &MenuScreen::BuildSaveReplayPage},
    {&MenuScreen::usersPage, u"_menu\\Layout.pzi", ENTRY_USERS_PAGE, ENTRY_USERS_PAGE, false, &MenuScreen::BuildUsersPage},
    {&MenuScreen::playPage, u"_menu\\Layout.pzi", ENTRY_PLAY_PAGE, ENTRY_PLAY_PAGE, true, &MenuScreen::BuildPlayPage},
    {&MenuScreen::optionsPage, u"_menu\\Layout.pzi", ENTRY_OPTIONS_PAGE, ENTRY_OPTIONS_PAGE, true, &MenuScreen::BuildOptionsPage},
    {&MenuScreen::helpPage, u"_menu\\Layout.pzi", ENTRY_HELP_PAGE, ENTRY_HELP_PAGE, false, &MenuScreen::BuildHelpPage},
    {&MenuScreen::recordsPage, u"_menu\\Layout.pzi", ENTRY_RECORDS_PAGE, ENTRY_RECORDS_PAGE, true, &MenuScreen::BuildRecordsPage},
    {&MenuScreen::replaysPage, u"_menu\\Layout.pzi", ENTRY_REPLAYS_PAGE, ENTRY_REPLAYS_PAGE, true, &MenuScreen::BuildReplaysPage},
    {&MenuScreen::recordsTablePage, u"_menu\\Layout.pzi", ENTRY_RECORDS_TABLE_PAGE, ENTRY_RECORDS_TABLE_PAGE, false,
     &MenuScreen::BuildRecordsTablePage},
};

// The six page buttons in the order they are built.
struct PageButton {
    // Localization entry giving the button's position and label text.
    uint32_t entry;
    ImageButton* MenuScreen::*field; // null: kept in no field
    // Bound to the button's stylus-up event.
    int32_t (MenuScreen::*show)(WidgetEvent*);
};
// The three rows kept in fields are the buttons Enter makes visible when the user list is not
// empty.
const PageButton PAGE_BUTTONS[] = {
    {ENTRY_PLAY_BUTTON, &MenuScreen::playPageButton, &MenuScreen::ShowPlayPage},
    {ENTRY_USERS_BUTTON, nullptr, &MenuScreen::ShowUsersPage},
    {ENTRY_REPLAYS_BUTTON, nullptr, &MenuScreen::ShowReplaysPage},
    {ENTRY_RECORDS_BUTTON, &MenuScreen::recordsPageButton, &MenuScreen::ShowRecordsPage},
    {ENTRY_OPTIONS_BUTTON, &MenuScreen::optionsPageButton, &MenuScreen::ShowOptionsPage},
    {ENTRY_HELP_BUTTON, nullptr, &MenuScreen::ShowHelpPage},
};

// A null parent makes a root widget; the widget belongs to its tree, which the manager deletes in
// Leave.
Picture* NewPicture(Widget* parent, const char16_t* image, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* picture = new Picture(parent);
    picture->SetRect(x, y, w, h);
    picture->SetImage(WideString(image));
    return picture;
}

// Both images are set with a null second argument.
ImageButton* NewButton(Widget* parent, const WideString& pressed, const WideString& released)
{
    auto* button = new ImageButton(parent);
    button->SetPressedImage(pressed, nullptr);
    button->SetReleasedImage(released, nullptr);
    return button;
}

// Points the screen surface at the display's back buffer when it holds the whole screen.
void AttachScreen()
{
    // With no screen surface or no display nothing is attached, and the surface keeps what it had.
    AppContext* ctx = AppContext::Instance();
    if (!ctx->screenSurface || !ctx->display)
        return;
    const DisplaySurface back = ctx->display->GetBackBuffer();
    // A taller buffer is accepted and only its first SCREEN_HEIGHT rows are attached; a buffer of
    // another width is not, since Attach is given no row length but SCREEN_WIDTH.
    if (back.pixels && back.width == SCREEN_WIDTH && back.height >= SCREEN_HEIGHT)
        ctx->screenSurface->Attach(SCREEN_WIDTH, SCREEN_HEIGHT, back.pixels, nullptr);
}

// The manager of the menu's own tree: null before Enter and after Leave, when the instance (if
// any) belongs to another screen.
GuiManager* OwnGui(const SurfacePainter* painter)
{
    GuiManager* gui = GuiManager::GetInstance();
    // Comparing painters is what lets every handler run after Leave: with no manager of its own,
    // each one skips the GUI.
    return painter && gui && gui->GetPainter() == painter ? gui : nullptr;
}

} // namespace

int MenuScreen::Enter()
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = ctx->session;
    UserList* users = ctx->userList;

    // Reset on each Enter so that cursor, held-key and page state from an earlier visit do not
    // carry over.
    stopwatch = new Stopwatch();
    arrowsHeld = 0;
    pointerMoved = 0;
    leftHeld = rightHeld = upHeld = downHeld = 0;
    lastArrowMs = 0;
    cursorX = CURSOR_START_X;
    cursorY = CURSOR_START_Y;
    activeSpinBox = nullptr;
    activeList = nullptr;
    shownPage = nullptr;

    localization = new LocalizationTable();
    // A failed or partial load still leaves the table in place: Text and EntryRect then give what
    // it has, and a false tableWhole decides the top-bar fix at the end of Enter.
    const bool tableWhole =
        localization->Load(ContextRootFolder(), WideString(u"localizations\\default.loc"), &toldTable) && localization->IsWhole();
    nextScreen = SCREEN_STAY;
    loginRequested = 0;
    uploadRequested = 0;
    exchange.reset();
    exchangePopup = nullptr;

    // Without an image library the painter gets no fonts and no images.
    painter = new SurfacePainter();
    if (const ImageLibrary* images = ctx->imageLibrary) {
        // The library's fonts are font2, fontbold, fontsmall, font20; the slots want font20
        // before fontsmall.
        painter->fonts[FONT_REGULAR] = images->Font(0);
        painter->fonts[FONT_BOLD] = images->Font(1);
        painter->fonts[FONT_20] = images->Font(3);
        painter->fonts[FONT_SMALL] = images->Font(2);
        // Each menu image present is registered under its path from MENU_IMAGE_PATHS; missing ones
        // are skipped.
        for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++)
            if (const Surface* image = images->MenuImage(i))
                painter->AddImage(image, WideString(MENU_IMAGE_PATHS[i]));
    }
    // Not kept in a field: later calls reach it only through OwnGui.
    auto* gui = new GuiManager(painter);

    Picture* root = NewPicture(nullptr, u"_menu\\Background.pzi", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    auto* title = new Label(root);
    const Rect titleRect = EntryRect(ENTRY_TITLE);
    title->SetRect(titleRect.x, titleRect.y, titleRect.width, titleRect.height);
    title->SetText(WideString(Text(ENTRY_TITLE)));
    title->SetAlignment(TEXT_RIGHT);

    Picture* topBar = NewPicture(root, u"_menu\\Background2top.pzi", 0, 0, SCREEN_WIDTH, 27);
    topBar->SetOnTop(true);

    // The greeting is cut where the help button, left of the exit button, begins.
    const Rect exitRect = EntryRect(ENTRY_EXIT);
    // With the exit button at x 600, help sits at 582 and the greeting gets min(579, 200) = 200
    // pixels; with exit at x 10, help is at -8 and the width clamps to 0.
    const int32_t helpX = SaturateToInt32(double(exitRect.x) - 18);
    greetingLabel = new Label(topBar);
    greetingLabel->SetRect(3, 3, int32_t(std::clamp<int64_t>(int64_t(helpX) - 3, 0, 200)), greetingLabel->GetHeight());
    greetingLabel->SetText(WideString::ConcatChars(WideString(Text(ENTRY_GREETING)), session->PlayerName().c_str()));

    ImageButton* exitButton = NewButton(topBar, WideString(u"_menu\\ExitButtonON.pzi"), WideString(u"_menu\\ExitButtonOFF.pzi"));
    exitButton->SetRect(exitRect.x, exitRect.y, 37, 24);
    exitButton->SetLabel(WideString(Text(ENTRY_EXIT)));
    exitButton->events[WIDGET_EVENT_STYLUS_UP].Bind<MenuScreen>(&MenuScreen::OnExit, this);

    ImageButton* helpButton = NewButton(topBar, WideString(u"_menu\\HelpON.pzi"), WideString(u"_menu\\HelpOFF.pzi"));
    helpButton->SetRect(helpX, exitRect.y, 32, 24);
    helpButton->events[WIDGET_EVENT_STYLUS_UP].Bind<MenuScreen>(&MenuScreen::OnHelpButton, this);
    helpButton->SetOnTop(true);

    const int32_t barHeight = EntryRect(ENTRY_BOTTOM_BAR).height;
    Picture* bottomBar = NewPicture(root, u"_menu\\Background2bottom.pzi", 0, SaturateToInt32(double(SCREEN_HEIGHT) - barHeight), SCREEN_WIDTH, barHeight);
    bottomBar->SetOnTop(true);

    keyboardPanel = NewPicture(bottomBar, u"_menu\\KeyboardLayout.pzi", 0, KEYBOARD_PANEL_OUT_Y, SCREEN_WIDTH, 90);
    keyboardPanel->SetOnTop(true);
    keyboard = new OnScreenKeyboard(keyboardPanel);
    keyboard->MoveTo(SaturateToInt32(double(EntryRect(ENTRY_KEYBOARD).x) + 2), 328);
    keyboard->SetOnTop(true);
    keyboard->keyPressed.Bind<MenuScreen>(&MenuScreen::OnKeyboardKey, this);

    // Buttons are created in table order; those whose row has no field are reachable only through
    // the tree.
    for (const PageButton& b : PAGE_BUTTONS) {
        ImageButton* button = NewButton(bottomBar, BLUE_ON, BLUE_OFF);
        const Rect rect = EntryRect(b.entry);
        button->SetPosition(rect.x, rect.y);
        button->SetLabel(WideString(Text(b.entry)));
        button->events[WIDGET_EVENT_STYLUS_UP].Bind<MenuScreen>(b.show, this);
        if (b.field)
            this->*b.field = button;
    }

    for (const PageShell& shell : PAGES) {
        const Rect size = EntryRect(shell.sizeEntry);
        // Hidden rows are made invisible here, before the build method runs.
        Picture* page = NewPicture(root, shell.image, 0, PARKED_PAGE_Y, size.width, size.height);
        if (shell.hidden)
            page->SetVisible(false);
        if (shell.titleEntry != NO_TITLE) {
            auto* pageTitle = new Label(page);
            pageTitle->SetRect(page->GetX() + 1, page->GetY() + 1, page->GetWidth(), pageTitle->GetHeight());
            pageTitle->SetText(WideString(Text(shell.titleEntry)));
        }
        // The field must be set before the build call, which runs next through the member-function
        // pointer.
        this->*shell.field = page;
        (this->*shell.build)();
    }

    // Started after building, so arrow timing counts from here.
    stopwatch->Start();

    // The player, and the result of the run that just ended.
    WidgetEvent event;
    // A current user's settings are applied; with no current user OnUserChosen runs instead.
    if (users && users->Current())
        ApplyUserSettings();
    else
        OnUserChosen(&event);
    // A nonzero final time or a set stop flag means a run has just ended: aborted or crashed runs
    // show the failed page, any other the complete page.
    if (ctx->finalTimeMs != 0 || ctx->stopFlag) {
        if (ctx->aborted || ctx->crashed)
            ShowLevelFailed(&event);
        else
            ShowLevelComplete(&event);
    } else if (users && users->Count() > 0) {
        playPageButton->SetVisible(true);
        recordsPageButton->SetVisible(true);
        optionsPageButton->SetVisible(true);
        // With no run to report, the first user in the list becomes the player; a null name
        // becomes the empty string.
        const char16_t* name = users->At(0)->name.Text();
        session->SetPlayer(name ? name : u"");
        greetingLabel->SetText(WideString::ConcatChars(WideString(Text(ENTRY_GREETING)), session->PlayerName().c_str()));
        ApplyUserSettings();
    }

    // The rectangles a damaged table lacks are all zero: a page button without its place lies at
    // (0, 0) over the top bar, which goes in front so that its exit button still quits.
    if (!tableWhole)
        topBar->BringToFront();
    gui->SetRoot(root);
    gui->RequestRedraw();
    return 0;
}

// Handlers called after Leave stay harmless: OwnGui finds no manager, a null stopwatch is checked
// where read, and Text falls back to "Undefined".
int MenuScreen::Leave()
{
    // Abandoned, never waited for: its thread ends by itself.
    exchange.reset();
    exchangePopup = nullptr;
    delete stopwatch;
    stopwatch = nullptr;
    if (painter) {
        // The manager owns the tree; the painter must outlive it.
        delete OwnGui(painter);
        delete painter;
        painter = nullptr;
    }
    delete localization;
    localization = nullptr;
    return 0;
}

// The back buffer is attached again on every draw, as its pixels are read from the display at each
// call.
int MenuScreen::Draw()
{
    GuiManager* gui = OwnGui(painter);
    Surface* screen = AppContext::Instance()->screenSurface;
    if (!gui || !screen)
        return 0;
    AttachScreen();
    painter->target = screen;
    gui->Draw();
    return 0;
}

int MenuScreen::OnKeyDown(int key)
{
    // As in Press, an exchange whose popup was closed by earlier input is dropped before this key
    // can open another.
    DropOrphanedExchange();
    GuiManager* gui = OwnGui(painter);
    // Return in a text field that takes typed keys ends the editing, as the keyboard's own Enter
    // does, instead of tapping at the cursor (the button last pressed, e.g. "new player").
    auto* field = gui ? dynamic_cast<EditBox*>(gui->Focused()) : nullptr;
    // Read before the manager handles the key, since that handling may move the focus.
    const bool typing = field && !field->readOnly && field->IsEnabled();
    if (gui)
        gui->KeyDown(key);
    if (key == KEY_ENTER && typing) {
        // Fetched again, as handling the key may have left this screen without its manager.
        if ((gui = OwnGui(painter)))
            gui->SetFocus(nullptr);
        return 0;
    }
    // An arrow marks its key held and counts it once in arrowsHeld, however often the key repeats.
    uint8_t* held = nullptr;
    switch (key) {
    case KEY_LEFT:
        held = &leftHeld;
        break;
    case KEY_RIGHT:
        held = &rightHeld;
        break;
    case KEY_UP:
        held = &upHeld;
        break;
    case KEY_DOWN:
        held = &downHeld;
        break;
    // Enter taps at the cursor: a full press and release there.
    case KEY_ENTER:
        OnStylusDown(int(cursorX), int(cursorY));
        OnStylusUp(int(cursorX), int(cursorY));
        return 0;
    case KEY_ESCAPE:
        nextScreen = SCREEN_QUIT;
        return 0;
    default:
        return 0;
    }
    // Each arrow key-down, a repeat too, resets the speed-up, so the next step is 1 again.
    lastArrowMs = stopwatch ? uint32_t(stopwatch->TicksToMs(stopwatch->ElapsedTicks())) : 0;
    if (!*held)
        arrowsHeld++;
    *held = 1;
    return 0;
}

int MenuScreen::OnKeyUp(int key)
{
    // Any other key maps to null and is ignored.
    uint8_t* held = key == KEY_LEFT ? &leftHeld : key == KEY_RIGHT ? &rightHeld : key == KEY_UP ? &upHeld
                  : key == KEY_DOWN ? &downHeld : nullptr;
    // Only a key marked held is counted down, so a release without a press cannot drive arrowsHeld
    // below the keys actually held.
    if (held && *held) {
        *held = 0;
        arrowsHeld--;
    }
    return 0;
}

int MenuScreen::Update(GameApplication* app)
{
    GuiManager* gui = OwnGui(painter);
    if (!gui)
        return 0;
    gui->Update();

    const uint32_t oldX = cursorX;
    const uint32_t oldY = cursorY;
    uint32_t step = 1;
    // Without a held arrow or a stopwatch the step stays 1.
    if (arrowsHeld != 0 && stopwatch) {
        const uint32_t now = uint32_t(stopwatch->TicksToMs(stopwatch->ElapsedTicks()));
        step = std::min(CURSOR_MAX_STEP, 1 + (now - lastArrowMs) / CURSOR_STEP_MS);
    }
    // Moves are clamped: a cursor within one step of an edge stops at 0 or at SCREEN_WIDTH - 1 and
    // SCREEN_HEIGHT - 1.
    if (leftHeld)
        cursorX = cursorX >= step ? cursorX - step : 0;
    if (rightHeld)
        cursorX = cursorX >= uint32_t(SCREEN_WIDTH) - step ? uint32_t(SCREEN_WIDTH - 1) : cursorX + step;
    if (upHeld)
        cursorY = cursorY >= step ? cursorY - step : 0;
    if (downHeld)
        cursorY = cursorY >= uint32_t(SCREEN_HEIGHT) - step ? uint32_t(SCREEN_HEIGHT - 1) : cursorY + step;
    const bool keysMoved = cursorX != oldX || cursorY != oldY;
    // Hover and capture follow the cursor; only a held button drags, and never by the keys.
    if (app && app->StylusHeld() && !keysMoved)
        gui->StylusMove(int32_t(cursorX), int32_t(cursorY));
    else
        gui->PointerHover(int32_t(cursorX), int32_t(cursorY));
    // The player sees where Enter will tap; the mouse in use is never moved under the hand.
    if (app && keysMoved && !pointerMoved && !app->StylusHeld())
        app->MovePointerTo(int(cursorX), int(cursorY));
    // Cleared every update, so only pointer input since the previous update stops the pointer
    // being moved.
    pointerMoved = 0;

    RunOnlineRequests();
    ShowSaveNotice();
    return 0;
}

// On pages other than these three, focus is left as it is.
void MenuScreen::FocusPageList()
{
    GuiManager* gui = OwnGui(painter);
    if (!gui || !shownPage)
        return;
    if (shownPage == playPage)
        gui->SetFocus(levelList);
    else if (shownPage == recordsPage)
        gui->SetFocus(recordsLevelList);
    else if (shownPage == replaysPage)
        gui->SetFocus(replayList);
}

int MenuScreen::OnStylusDown(int x, int y) { return Press(x, y, false); }

int MenuScreen::OnStylusDoubleClick(int x, int y) { return Press(x, y, true); }

// secondClick is true only for a double click.
int MenuScreen::Press(int x, int y, bool secondClick)
{
    // A popup closed by the input before this one takes its exchange with it, before this
    // input can open another popup.
    DropOrphanedExchange();
    // The stylus lands where it presses, and so does the cursor: every update moves the stylus
    // to the cursor, which would otherwise drag a held press (a key of the keyboard) away.
    PlaceCursor(x, y);
    FocusPageList();
    if (GuiManager* gui = OwnGui(painter))
        gui->StylusDown(x, y, secondClick);
    return 0;
}

// Unlike a press, a release does not move the cursor.
int MenuScreen::OnStylusUp(int x, int y)
{
    DropOrphanedExchange();
    FocusPageList();
    if (GuiManager* gui = OwnGui(painter))
        gui->StylusUp(x, y);
    return 0;
}

int MenuScreen::OnStylusMove(int x, int y)
{
    FollowPointer(x, y);
    if (GuiManager* gui = OwnGui(painter))
        gui->StylusMove(x, y);
    return 0;
}

int MenuScreen::OnPointerHover(int x, int y)
{
    FollowPointer(x, y);
    if (GuiManager* gui = OwnGui(painter))
        gui->PointerHover(x, y);
    return 0;
}

// Setting pointerMoved keeps the next Update from moving the pointer to the cursor.
void MenuScreen::FollowPointer(int x, int y)
{
    PlaceCursor(x, y);
    pointerMoved = 1;
}

// Out-of-screen coordinates clamp to the edge: x -5 becomes 0.
void MenuScreen::PlaceCursor(int x, int y)
{
    cursorX = uint32_t(std::clamp(x, 0, SCREEN_WIDTH - 1));
    cursorY = uint32_t(std::clamp(y, 0, SCREEN_HEIGHT - 1));
}

int MenuScreen::OnWheel(int x, int y, int notches)
{
    if (GuiManager* gui = OwnGui(painter))
        gui->Wheel(x, y, notches);
    return 0;
}

int32_t MenuScreen::OnExit(WidgetEvent*)
{
    nextScreen = SCREEN_QUIT;
    return 1;
}

// Without a current user or progress for the current pack, nothing is done.
int32_t MenuScreen::OnSkipLevel(WidgetEvent*)
{
    AppContext* ctx = AppContext::Instance();
    GameSession* session = ctx->session;
    UserProfile* profile = ctx->userList ? ctx->userList->Current() : nullptr;
    PackProgress* progress = profile ? profile->CurrentPackProgress(*session) : nullptr;
    if (!progress)
        return 1;
    const int32_t n = session->CurrentLevelIndex();
    const uint32_t count = session->LevelCount();
    // Only the limit of skipped levels stands in the way: say so.
    if (!progress->CanSkip(*session, n) && uint32_t(n) < count - 1 && progress->FindSkipped(*session, n) == -1
        && uint32_t(n) == progress->levelsDone) {
        if (GuiManager* gui = GuiManager::GetInstance())
            gui->ShowMessageBox(WideString(Text(ENTRY_CANNOT_SKIP)));
    }
    profile->SkipLevelInCurrentPack(*session, n);
    // The skip may have moved the progress entry; read it again.
    progress = profile->CurrentPackProgress(*session);
    // If the skip moved levelsDone past the level, the next level is selected.
    if (progress && uint32_t(n) < progress->levelsDone)
        session->SelectLevel(n + 1);
    FillLevelList();
    PlayClickSound();
    return 1;
}

// Blocks for the whole splash, using the screen's stopwatch if it exists or a local one.
void MenuScreen::ShowSplash()
{
    AppContext* ctx = AppContext::Instance();
    GuiManager* gui = OwnGui(painter);
    Display* display = ctx->display;
    Surface* screen = ctx->screenSurface;
    Stopwatch clock;
    Stopwatch* timer = stopwatch ? stopwatch : &clock;
    timer->Start();
    auto nowMs = [timer] { return double(timer->TicksToMs(timer->ElapsedTicks())); };
    const double end = nowMs() + double(SPLASH_MS);
    std::unique_ptr<Surface> picture = LoadImageFromVfs(ContextRootFolder(), WideString(MENU_IMAGE_PATHS[SPLASH_IMAGE]));

    auto frame = [&](bool withMenu, uint8_t alpha) {
        // A frame whose BeginFrame fails is skipped.
        if (display && !display->BeginFrame())
            return;
        AttachScreen();
        if (withMenu && gui) {
            gui->Update();
            Draw();
        }
        if (screen && picture)
            screen->BlitRect(0, 0, picture.get(), nullptr, alpha, 0);
        if (display)
            display->EndFrame(DISPLAY_PRESENT_ALL);
    };
    // The first frame shows the splash alone, at full opacity.
    frame(false, 255);
    for (double remaining = end - nowMs(); remaining > 0; remaining = end - nowMs()) {
        // In the last 500 ms the menu is drawn under the splash at alpha remaining × 0.51: 500 ms
        // gives 255, 250 ms gives 127, and near the end it reaches 0.
        if (remaining <= SPLASH_FADE_MS)
            frame(true, uint8_t(int(remaining * 0.51)));
        // A pause between passes rather than a spin.
        Sleep(SPLASH_PASS_MS);
    }
    picture.reset();
    timer->Stop();
}

// Without a table every entry reads "Undefined".
const char16_t* MenuScreen::Text(uint32_t n) const
{
    return localization ? localization->Text(n) : u"Undefined";
}

Rect MenuScreen::EntryRect(uint32_t n) const
{
    // An entry number past the table's end, or no table, gives a zero rectangle.
    if (!localization || n >= localization->Count())
        return {};
    const LocalizedText& entry = localization->Entry(n);
    return {entry.x, entry.y, entry.width, entry.height};
}

// Turns a page-relative entry rectangle into screen coordinates; a null page leaves it as it is.
Rect MenuScreen::PageRect(const Widget* page, uint32_t n) const
{
    Rect rect = EntryRect(n);
    if (page) {
        // The table's values are anything a user wrote: the sum stays within range.
        rect.x = SaturateToInt32(double(rect.x) + page->GetX());
        rect.y = SaturateToInt32(double(rect.y) + page->GetY());
    }
    return rect;
}
