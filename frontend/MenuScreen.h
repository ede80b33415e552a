#pragma once
// The menu: a full-screen background, a top bar with the greeting, the exit and the help button, a
// bottom bar with six page buttons and the sliding keyboard panel, and eleven pages parked behind
// the bottom bar that slide in on demand. Everything is rebuilt at every Enter from the menu images
// and "localizations\default.loc"; the arrow keys drive a cursor that acts like the stylus.
//
// The screen's work is spread over four files: MenuScreen.cpp (the frame, input, skip level and
// the splash), MenuNavigation.cpp (page switches, keyboard panel, help and the online dialogue),
// MenuPlayPages.cpp (play, replays, records, save-replay and result pages) and MenuUserPages.cpp
// (users, options and controls pages). Every handler returns 1.
#include "foundation/ToldOnce.h"
#include "frontend/Screen.h"
#include "game/NetExchange.h"
#include "platform/DataProtection.h"
#include "graphics/Rect.h"
#include "graphics/ScreenSize.h"

#include <cstdint>
#include <memory>
#include <string>

class CheckLabel;
class EditBox;
class ImageButton;
class Label;
class ListBox;
class LocalizationTable;
class MessageBox;
class OnScreenKeyboard;
class Picture;
class Slider;
class SpinBox;
class Stopwatch;
class SurfacePainter;
class TableView;
class TextView;
class Widget;
class WidgetEvent;
class WideString;

// The click sound of the menu's buttons, when menu sounds are on.
void PlayClickSound();

class MenuScreen final : public Screen {
public:
    static constexpr int32_t PARKED_PAGE_Y = 230;
    static constexpr int32_t SLIDE_STEP = 60;
    static constexpr int32_t KEYBOARD_PANEL_IN_Y = 227;
    static constexpr int32_t KEYBOARD_PANEL_OUT_Y = SCREEN_HEIGHT; // just below the screen

    MenuScreen() = default;
    ~MenuScreen() override = default;
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // ---- MenuScreen.cpp: the frame and its input --------------------------------------------
    // Builds the whole menu and shows the result of the run that just ended: 0.
    int Enter() override;
    // Frees everything Enter built.
    int Leave() override;
    // Draws the widget tree onto the back buffer.
    int Draw() override;
    int OnKeyUp(int key) override;
    int OnKeyDown(int key) override;
    int NextScreen() override { return nextScreen; }
    int OnSuspend() override { return 0; }
    int OnResume() override { return 0; }
    // GUI update, the key-driven cursor (the system pointer follows the keys' moves unless the
    // mouse itself was used since the last update; the cursor hovers, and drags only while the
    // mouse button is held and the keys did not move it), then a pending online request, then a
    // box for a failed save.
    int Update(GameApplication* app) override;
    int OnStylusDown(int x, int y) override;
    int OnStylusUp(int x, int y) override;
    int OnStylusMove(int x, int y) override;
    // The pointer is the cursor with or without a button: hover follows it, and only a held
    // button drags.
    int OnPointerHover(int x, int y) override;
    // A press whose widget may drop it (oncePerDoubleClick).
    int OnStylusDoubleClick(int x, int y) override;
    // Scrolls what lies under the pointer.
    int OnWheel(int x, int y, int notches) override;

    // Exit button: quit the program.
    int32_t OnExit(WidgetEvent* event);
    // Skip button of the play page.
    int32_t OnSkipLevel(WidgetEvent* event);
    // The "_menu\adv.pzi" picture for 3 s, fading out over the menu for the last 0.5 s; blocks.
    void ShowSplash();

    // Text of entry n, "Undefined" past the table.
    const char16_t* Text(uint32_t n) const;
    // Rectangle of entry n; all zero past the table.
    Rect EntryRect(uint32_t n) const;
    // Entry n's rectangle moved by the page's position: where a page's widget goes.
    Rect PageRect(const Widget* page, uint32_t n) const;
    // Before every stylus press and release: the focus goes to the list of the play, records or
    // replays page while that page is shown.
    void FocusPageList();
    // A stylus press, the second of a double click or not.
    int Press(int x, int y, bool secondClick);
    // The cursor goes to the pointer.
    void FollowPointer(int x, int y);
    // Puts the cursor at (x, y), clamped to the screen.
    void PlaceCursor(int x, int y);

    // ---- MenuNavigation.cpp: page switches, keyboard panel, help, online ----------------------
    int32_t ShowPlayPage(WidgetEvent* event);
    int32_t ShowReplaysPage(WidgetEvent* event);
    int32_t ShowUsersPage(WidgetEvent* event);
    int32_t ShowRecordsPage(WidgetEvent* event);
    int32_t ShowOptionsPage(WidgetEvent* event);
    int32_t ShowHelpPage(WidgetEvent* event);
    // Slides page in to entry's (x, y) and the page shown out; false when the switch was dropped
    // (the page is shown already or a slide runs). The caller does its extras after a true.
    bool SwitchToPage(Picture* page, uint32_t entry, SpinBox* spinBox, ListBox* list);
    int32_t OnEditFocusGained(WidgetEvent* event);
    int32_t OnEditFocusLost(WidgetEvent* event);
    int32_t OnNameBoxFocus(WidgetEvent* event);
    int32_t OnNameBoxBlur(WidgetEvent* event);
    int32_t OnKeyboardKey(WidgetEvent* event);
    int32_t OnHelpButton(WidgetEvent* event);
    int32_t OnHelpTopicChosen(WidgetEvent* event);
    int32_t OnLoginButton(WidgetEvent* event);
    int32_t OnUploadReplay(WidgetEvent* event);
    int32_t OnStoreLogin(WidgetEvent* event);
    // Starts a pending login or upload on its own thread, or follows the one under way into
    // its popup (the online step of Update).
    void RunOnlineRequests();
    // Takes over a started exchange that reports into the popup open now.
    void BeginExchange(std::unique_ptr<NetExchange> started, bool upload);
    // Shows the stage the exchange has reached; at its end its result, and it is done.
    void FollowExchange();
    // Abandons the exchange once its popup has been closed: its result has nowhere to go.
    void DropOrphanedExchange();
    // Opens a box telling the oldest failed save that waits, when no popup or slide is under way;
    // first, once for each rider, that the riders page shows a stored password not opened.
    void ShowSaveNotice();
    // The lines that tell why the key cannot be used, after the lead entry's: the key's path and
    // the reason, each broken to fit a box.
    std::u16string KeyProblemText(uint32_t lead, std::u16string_view key, std::u16string_view reason) const;
    // Those lines for a stored password the key cannot open, for that reason.
    std::u16string UnopenedText(const KeyProblem& reason) const;
    // True when the current rider's stored password cannot be opened by the key at hand: the popup
    // says so. One that opens now becomes the password of the context and of the password box.
    bool PasswordNotOpened();
    // Opens a box saying that a typed name is refused.
    void ShowNameRefused();
    // Contents of the help page: the text view and the topic spin box.
    void BuildHelpPage();

    // ---- MenuPlayPages.cpp: play, replays, records, save replay, results -----------------------
    void BuildPlayPage();
    void BuildReplaysPage();
    void BuildRecordsPage();
    void BuildRecordsTablePage();
    void BuildSaveReplayPage();
    void BuildLevelCompletePage();
    void BuildLevelFailedPage();
    int32_t FillLevelList();
    int32_t FillLevelPackList();
    int32_t FillRecordsLists();
    int32_t FillReplayList();
    int32_t FillImagePackList();
    int32_t FillRecordsTable();
    int32_t OnLevelPackChosen(WidgetEvent* event);
    int32_t OnLevelChosen(WidgetEvent* event);
    int32_t OnPlayLevel(WidgetEvent* event);
    int32_t OnPlayReplay(WidgetEvent* event);
    int32_t OnDeleteReplay(WidgetEvent* event);
    int32_t OnShowRecords(WidgetEvent* event);
    int32_t ShowSaveReplayPage(WidgetEvent* event);
    int32_t OnSaveReplay(WidgetEvent* event);
    int32_t ShowLevelComplete(WidgetEvent* event);
    int32_t ShowLevelFailed(WidgetEvent* event);
    int32_t OnRetry(WidgetEvent* event);
    int32_t OnDialogNextLevel(WidgetEvent* event);
    int32_t OnDialogSkipLevel(WidgetEvent* event);
    // Slides a result or save-replay page in to entry 6 without the slide sound; false when the
    // switch was dropped.
    bool SlideInDialogPage(Picture* page, SpinBox* spinBox, ListBox* list);
    // The result pages' next and skip: the level after a done one (skipping the current one
    // first when asked), then the play page and the run.
    void GoToNextLevel(bool skip);

    // ---- MenuUserPages.cpp: users, options, controls -------------------------------------------
    void BuildUsersPage();
    void BuildOptionsPage();
    void BuildControlsPage();
    int32_t ApplyUserSettings();
    int32_t OnUserChosen(WidgetEvent* event);
    int32_t OnUserNameCommitted(WidgetEvent* event);
    int32_t OnNewUser(WidgetEvent* event);
    int32_t FillUserList();
    int32_t OnBackgroundOptionToggled(WidgetEvent* event);
    int32_t OnLevelImagesOptionToggled(WidgetEvent* event);
    int32_t OnFrameRateOptionToggled(WidgetEvent* event);
    int32_t OnPracticeModeToggled(WidgetEvent* event);
    int32_t OnMenuSoundOptionToggled(WidgetEvent* event);
    int32_t OnGameSoundOptionToggled(WidgetEvent* event);
    int32_t OnImagePackChosen(WidgetEvent* event);
    int32_t OnVolumeChanged(WidgetEvent* event);
    int32_t ShowControlsPage(WidgetEvent* event);
    int32_t OnKeyCaptured(WidgetEvent* event);
    // "Enter", "Space", "Left", "Up", "Right", "Down", "Button1".."Button4"; empty for other codes.
    static WideString KeyName(int32_t key);
    // Counts the runs of OnUserChosen, so that a commit that chose already is not chosen again.
    uint32_t userChoiceCount = 0;

    // ---- State (non-owning widget pointers are valid from Enter to Leave) ----------------------
    int32_t nextScreen = SCREEN_STAY;
    LocalizationTable* localization = nullptr;
    ToldOnce toldTable;  // what was told of a localisation table that is not whole, once
    SurfacePainter* painter = nullptr;
    Picture* shownPage = nullptr;
    Picture* usersPage = nullptr;
    Picture* playPage = nullptr;
    Picture* saveReplayPage = nullptr;
    Picture* controlsPage = nullptr;
    Picture* optionsPage = nullptr;
    Picture* helpPage = nullptr;
    Picture* replaysPage = nullptr;
    Picture* recordsPage = nullptr;
    Picture* recordsTablePage = nullptr;
    Picture* levelCompletePage = nullptr;
    Picture* levelFailedPage = nullptr;
    OnScreenKeyboard* keyboard = nullptr;
    Picture* keyboardPanel = nullptr;
    ListBox* levelList = nullptr;
    ListBox* replayList = nullptr;
    ListBox* recordsLevelList = nullptr;
    ListBox* activeList = nullptr;
    ImageButton* playPageButton = nullptr;
    ImageButton* recordsPageButton = nullptr;
    ImageButton* optionsPageButton = nullptr;
    ImageButton* saveReplayButton = nullptr;
    ImageButton* completeNextButton = nullptr;
    ImageButton* failedNextButton = nullptr;
    ImageButton* completeRetryButton = nullptr;
    ImageButton* failedRetryButton = nullptr;
    ImageButton* saveButton = nullptr;
    ImageButton* failedSkipButton = nullptr;
    ImageButton* showRecordsButton = nullptr;
    ImageButton* playButton = nullptr;
    ImageButton* skipButton = nullptr;
    ImageButton* playReplayButton = nullptr;
    ImageButton* deleteReplayButton = nullptr;
    ImageButton* newUserButton = nullptr;
    ImageButton* selectUserButton = nullptr;
    ImageButton* storeLoginButton = nullptr;
    ImageButton* loginButton = nullptr;
    EditBox* replayNameBox = nullptr;
    EditBox* loginBox = nullptr;
    EditBox* passwordBox = nullptr;
    EditBox* keyBoxes[6] = {};
    SpinBox* userSpinBox = nullptr;
    SpinBox* playPackSpinBox = nullptr;
    SpinBox* recordsPackSpinBox = nullptr;
    SpinBox* imagePackSpinBox = nullptr;
    SpinBox* activeSpinBox = nullptr;
    Label* greetingLabel = nullptr;
    Label* completeTimeLabel = nullptr;
    Label* failedTimeLabel = nullptr;
    Label* completeTextLabel = nullptr;
    Label* failedReasonLabel = nullptr;
    Label* onlineTitleLabel = nullptr;
    Label* loginLabel = nullptr;
    Label* passwordLabel = nullptr;
    CheckLabel* backgroundCheck = nullptr;
    CheckLabel* gameSoundCheck = nullptr;
    CheckLabel* menuSoundCheck = nullptr;
    CheckLabel* levelImagesCheck = nullptr;
    CheckLabel* practiceCheck = nullptr;
    CheckLabel* frameRateCheck = nullptr;
    Slider* volumeSlider = nullptr;
    TableView* recordsTable = nullptr;
    TextView* helpText = nullptr;
    uint8_t loginRequested = 0;
    uint8_t uploadRequested = 0;
    std::unique_ptr<NetExchange> exchange; // the login or upload under way, or null
    MessageBox* exchangePopup = nullptr;   // the popup it reports into
    uint8_t exchangeUpload = 0;            // it is an upload
    uint8_t exchangeConnectedShown = 0;    // its connection has been shown
    Stopwatch* stopwatch = nullptr;
    uint32_t cursorX = 120;
    uint32_t cursorY = 160;
    uint8_t leftHeld = 0;
    uint8_t rightHeld = 0;
    uint8_t upHeld = 0;
    uint8_t downHeld = 0;
    uint32_t lastArrowMs = 0;
    int32_t arrowsHeld = 0;
    uint8_t pointerMoved = 0;   // the mouse moved since the last update
};
