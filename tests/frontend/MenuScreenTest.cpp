// The menu's frame: what Enter builds, the player and result page it opens on, keys, the
// key-driven cursor, the stylus, and the drawing of the tree.
#include "tests/frontend/MenuFixture.h"

#include "gui/EditBox.h"
#include "gui/MessageBox.h"
#include "gui/OnScreenKeyboard.h"
#include "frontend/MenuEntries.h"
#include "platform/KeyCodes.h"
#include "platform/Files.h"
#include "frontend/TableKeeper.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/ImageWriter.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>

using ::testing::ElementsAre;

namespace {

// Converts a WideString through its View, so that EXPECT_EQ can compare it with u"" literals.
std::u16string Str(const WideString& text) { return std::u16string(text.View()); }

// Records the order in which bound events arrive.
class Recorder final : public Callback {
public:
    // The log is only pointed to, not owned, so the vector must outlive every widget that holds
    // this callback.
    Recorder(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    // Each call appends this recorder's name, so the log shows the order in which the bound events
    // fired.
    int32_t Invoke(WidgetEvent*) override
    {
        log->push_back(name);
        return 1;
    }

private:
    // Shared with the other recorders of the same test, so their entries interleave in the order
    // of arrival.
    std::vector<std::string>* log;
    std::string name;
};

} // namespace

TEST_F(MenuTest, EnterBuildsTheFrameWithElevenParkedPages)
{
    Prepare();
    Enter();
    Widget* root = Gui()->Root();
    ASSERT_NE(root, nullptr);
    // The root is cast to Picture without a check, so this relies on Enter making the background
    // picture the root.
    EXPECT_EQ(Str(static_cast<Picture*>(root)->image), u"_menu\\Background.pzi");
    EXPECT_EQ(menu.NextScreen(), SCREEN_STAY);
    // The cursor starts at 120, 160, the middle of the screen; the arrow test below stops it at
    // 239 and 319.
    EXPECT_EQ(menu.cursorX, 120u);
    EXPECT_EQ(menu.cursorY, 160u);
    EXPECT_EQ(menu.shownPage, nullptr);
    // With no player the greeting holds a single space.
    EXPECT_EQ(Str(menu.greetingLabel->text), u" "); // no player yet

    // The expected state of one page after Enter; title is null for the two result pages, which
    // carry no title label.
    struct Page {
        Picture* page;
        const char16_t* image;
        bool visible;
        const char16_t* title; // null: none
    };
    // The play, options, records and replays pages start hidden; the others are visible but parked
    // at PARKED_PAGE_Y, behind the bottom bar.
    const Page pages[] = {
        {menu.controlsPage, u"_menu\\Layout.pzi", true, u"T74"},
        {menu.levelCompletePage, u"_menu\\layoutwin.pzi", true, nullptr},
        {menu.levelFailedPage, u"_menu\\layoutloose.pzi", true, nullptr},
        {menu.saveReplayPage, u"_menu\\Layout.pzi", true, u"T28"},
        {menu.usersPage, u"_menu\\Layout.pzi", true, u"T6"},
        {menu.playPage, u"_menu\\Layout.pzi", false, u"T10"},
        {menu.optionsPage, u"_menu\\Layout.pzi", false, u"T11"},
        {menu.helpPage, u"_menu\\Layout.pzi", true, u"T13"},
        {menu.recordsPage, u"_menu\\Layout.pzi", false, u"T12"},
        {menu.replaysPage, u"_menu\\Layout.pzi", false, u"T14"},
        {menu.recordsTablePage, u"_menu\\Layout.pzi", true, u"T37"},
    };
    for (const Page& p : pages) {
        ASSERT_NE(p.page, nullptr);
        SCOPED_TRACE(WideString(p.page->image).ToUtf8());
        EXPECT_EQ(p.page->Parent(), root);
        EXPECT_EQ(Str(p.page->image), p.image);
        EXPECT_EQ(p.page->GetX(), 0);
        // Every page parks at x 0 and PARKED_PAGE_Y with the full 240-pixel width, whatever its
        // image.
        EXPECT_EQ(p.page->GetY(), MenuScreen::PARKED_PAGE_Y);
        EXPECT_EQ(p.page->GetWidth(), 240);
        EXPECT_EQ(p.page->GetHeight(), MenuLayout::PAGE_HEIGHT);
        EXPECT_EQ(p.page->visible != 0, p.visible);
        // The title must be the page's child at index 1; dynamic_cast gives null for any other
        // kind of widget, which the ASSERT below catches.
        auto* title = p.title ? dynamic_cast<Label*>(p.page->ChildAt(1)) : nullptr;
        if (p.title) {
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(Str(title->text), p.title);
            EXPECT_EQ(title->GetX(), 1);
            // Positions are on the screen, not relative to the page: a title at 1, 1 on a parked
            // page sits at y PARKED_PAGE_Y + 1.
            EXPECT_EQ(title->GetY(), MenuScreen::PARKED_PAGE_Y + 1);
        }
    }

    // The bars are on top of the pages; the keyboard waits below the screen.
    EXPECT_EQ(menu.keyboardPanel->GetY(), 320);
    // The keyboard sits 6 pixels in and 8 below the panel's top at 320, so it starts off the
    // 320-pixel-high screen.
    EXPECT_EQ(menu.keyboard->GetX(), 6);
    EXPECT_EQ(menu.keyboard->GetY(), 328);
    // The bottom bar is reached as the keyboard panel's parent, since the menu keeps no field for
    // it.
    Widget* bottomBar = menu.keyboardPanel->Parent();
    // The bar ends exactly at the screen's bottom edge, 320.
    EXPECT_EQ(bottomBar->GetY(), 320 - MenuLayout::BOTTOM_BAR_HEIGHT);
    EXPECT_TRUE(bottomBar->onTop);
    // The bar must be the root's child at position ChildCount() and marked onTop, so it is drawn
    // over the pages parked behind it.
    EXPECT_EQ(root->ChildAt(root->ChildCount()), bottomBar);
    std::vector<ImageButton*> buttons;
    FindAll(bottomBar, buttons);
    ASSERT_EQ(buttons.size(), 6u);
    // FindAll returns the buttons in a different order from the entries: the second button found
    // belongs to entry 2 and the third to entry 1.
    const uint32_t order[] = {0, 2, 1, 3, 4, 5};
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(Str(buttons[i]->caption), EntryText(order[i]));
        EXPECT_EQ(buttons[i]->GetX(), MenuLayout::BUTTON_X[order[i]]);
        EXPECT_EQ(buttons[i]->GetY(), MenuLayout::BUTTON_Y[order[i]]);
    }
    // Positions 0, 3 and 4 in FindAll order are the play, records and options page buttons, the
    // three that hide while there is no player.
    EXPECT_EQ(buttons[0], menu.playPageButton);
    EXPECT_EQ(buttons[3], menu.recordsPageButton);
    EXPECT_EQ(buttons[4], menu.optionsPageButton);
}

TEST_F(MenuTest, WithoutATableEveryTextIsUndefined)
{
    // Without a table, every text falls back to "Undefined" and every size to zero.
    Prepare(false);
    Enter();
    EXPECT_EQ(Str(menu.greetingLabel->text), u" ");
    EXPECT_EQ(Str(menu.playPageButton->caption), u"Undefined");
    EXPECT_EQ(Str(static_cast<Label*>(menu.helpPage->ChildAt(1))->text), u"Undefined");
    // The page width comes from the table, so with none the play page is 0 wide.
    EXPECT_EQ(menu.playPage->GetWidth(), 0);
    Updates(2);
    // Updates and Draw must run without the images or the table and without crashing.
    menu.Draw(); // missing images draw nothing, and nothing breaks
}

TEST_F(MenuTest, FirstStartWithoutProfilesShowsThreePageButtonsAndABlankGreeting)
{
    Prepare();
    Enter();
    EXPECT_EQ(menu.shownPage, nullptr);
    EXPECT_EQ(ctx->userList->Current(), nullptr);
    ASSERT_NE(menu.userSpinBox, nullptr);
    EXPECT_FALSE(menu.playPageButton->visible);
    EXPECT_FALSE(menu.recordsPageButton->visible);
    EXPECT_FALSE(menu.optionsPageButton->visible);
    EXPECT_EQ(Str(menu.greetingLabel->text), u" ");
}

TEST_F(MenuTest, ProfilesButNoneCurrentMakeTheFirstOneThePlayer)
{
    Prepare();
    // Ann is added first and so is profile 0, the one Enter makes current.
    AddUser(u"Ann");
    AddUser(u"Bob");
    Enter();
    ASSERT_NE(ctx->userList->Current(), nullptr);
    EXPECT_EQ(std::u16string(ctx->userList->Current()->name.Text()), u"Ann");
    EXPECT_EQ(ctx->session->PlayerName(), u"Ann");
    // The greeting is entry 75's text followed directly by the player's name.
    EXPECT_EQ(Str(menu.greetingLabel->text), u"T75Ann");
    EXPECT_TRUE(menu.playPageButton->visible);
    EXPECT_TRUE(menu.recordsPageButton->visible);
    EXPECT_TRUE(menu.optionsPageButton->visible);
    EXPECT_EQ(menu.shownPage, nullptr);
}

TEST_F(MenuTest, AnEndedRunOpensOnItsResultPageBeforeAnyProfileIsChosen)
{
    struct Case {
        const char* name;
        float finalTimeMs;
        uint8_t stopFlag, crashed, aborted;
        bool failed;
    };
    // Only a crash or an abort counts as failed; a finished run opens the completed page even when
    // the stop flag is already 0.
    const Case cases[] = {
        {"finished", 12340, 1, 0, 0, false},
        {"finished, stop flag already cleared", 12340, 0, 0, 0, false},
        {"crashed", 0, 1, 1, 0, true},
        {"aborted", 5000, 1, 0, 1, true},
    };
    Prepare();
    AddUser(u"Ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->finalTimeMs = c.finalTimeMs;
        ctx->stopFlag = c.stopFlag;
        ctx->crashed = c.crashed;
        ctx->aborted = c.aborted;
        Enter();
        // Profile 0 is not chosen: a replay watched without a player keeps none.
        EXPECT_EQ(ctx->userList->Current(), nullptr);
        EXPECT_TRUE(ctx->session->PlayerName().empty());
        EXPECT_EQ(menu.shownPage, c.failed ? menu.levelFailedPage : menu.levelCompletePage);
    }
}

TEST_F(MenuTest, EscapeAndTheExitButtonQuit)
{
    Prepare();
    struct Case {
        const char* name;
        bool page; // from a shown page
        bool byKey;
    };
    // Both ways of quitting are checked from the bare frame and from a page that has slid in.
    for (const Case& c : {Case{"Escape", false, true}, Case{"Escape on a page", true, true},
                          Case{"exit button", false, false}, Case{"exit button on a page", true, false}}) {
        SCOPED_TRACE(c.name);
        Enter();
        if (c.page) {
            TapPageButton(BUTTON_HELP);
            // Five updates let the help page's slide finish before shownPage is checked.
            Updates(5);
            ASSERT_EQ(menu.shownPage, menu.helpPage);
        }
        EXPECT_EQ(menu.NextScreen(), SCREEN_STAY);
        if (c.byKey)
            menu.OnKeyDown(KEY_ESCAPE);
        else
            Tap(MenuLayout::EXIT_X + 30, MenuLayout::EXIT_Y + 10); // right of the help button
        // Only the Escape key or the tap changes the next screen from SCREEN_STAY to SCREEN_QUIT.
        EXPECT_EQ(menu.NextScreen(), SCREEN_QUIT);
    }
}

TEST_F(MenuTest, EnterTapsAtTheCursorAfterTheFocusedWidgetHadTheKey)
{
    Prepare();
    Enter();
    std::vector<std::string> log;
    auto* field = new EditBox(Gui()->Root());
    field->SetRect(0, 200, 10, 10);
    field->SetReadOnly(true); // Return in a field that is typed into ends the editing instead
    // The field records the key it receives, so the log shows whether the focused widget saw Enter
    // before the tap.
    field->events[WIDGET_EVENT_KEY].Set(std::make_unique<Recorder>(&log, "key"));
    Gui()->SetFocus(field);
    ImageButton* help = nullptr;
    std::vector<ImageButton*> buttons;
    FindAll(menu.keyboardPanel->Parent(), buttons);
    // Index 5 in FindAll order is entry 5's button, the help button in this layout.
    help = buttons[5];
    help->events[WIDGET_EVENT_STYLUS_DOWN].Set(std::make_unique<Recorder>(&log, "press"));

    // A stylus move sets the cursor, so Enter later taps 10 pixels inside the help button.
    menu.OnStylusMove(MenuLayout::BUTTON_X[BUTTON_HELP] + 10, MenuLayout::BUTTON_Y[BUTTON_HELP] + 10);
    EXPECT_EQ(menu.cursorX, uint32_t(MenuLayout::BUTTON_X[BUTTON_HELP] + 10));
    menu.OnKeyDown(KEY_ENTER);
    // The focused field gets the key first, then the tap at the cursor presses the button, which
    // opens the help page.
    EXPECT_THAT(log, ElementsAre("key", "press"));
    EXPECT_EQ(menu.shownPage, menu.helpPage);
}

TEST_F(MenuTest, ArrowsDriveAnAcceleratingCursorThatStopsAtTheEdges)
{
    Prepare();
    Enter();
    // Right held: one pixel at first, a pixel more every 100 ms since the press, at most eight.
    struct Reading {
        uint64_t msAfterPress;
        uint32_t step;
    };
    // The step is 1 plus one for every full 100 ms held, capped at 8: 250 ms gives 1 + 2 = 3, 600
    // ms gives 7, and 700 ms and later give 8.
    const Reading readings[] = {{0, 1}, {99, 1}, {100, 2}, {250, 3}, {600, 7}, {700, 8}, {2000, 8}};
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.msAfterPress);
        Enter();
        // The clock counts microseconds, so this is 5 s and each reading below is its milliseconds
        // times 1000.
        clock.now += 5000000; // well after the stopwatch started
        menu.OnKeyDown(KEY_RIGHT);
        clock.now += r.msAfterPress * 1000;
        menu.Update(nullptr);
        EXPECT_EQ(menu.cursorX, 120 + r.step);
        EXPECT_EQ(menu.cursorY, 160u);
    }

    // Clamping at each edge, the cursor sent as a stylus move in every update.
    struct Edge {
        int key;
        uint32_t x, y;
    };
    // Each case holds one arrow key for 100 updates of 50 ms, 5 s in all, which is far enough to
    // hit its edge: columns 0 to 239 and rows 0 to 319.
    for (const Edge& e : {Edge{39, 239, 160}, Edge{37, 0, 160}, Edge{40, 120, 319}, Edge{38, 120, 0}}) {
        SCOPED_TRACE(e.key);
        Enter();
        menu.OnKeyDown(e.key);
        for (int i = 0; i < 100; i++) {
            clock.now += 50000;
            menu.Update(nullptr);
        }
        EXPECT_EQ(menu.cursorX, e.x);
        EXPECT_EQ(menu.cursorY, e.y);
        // Releasing the key brings the held count to 0, and a further update leaves the clamped
        // cursor where it is.
        menu.OnKeyUp(e.key);
        EXPECT_EQ(menu.arrowsHeld, 0);
        menu.Update(nullptr);
        EXPECT_EQ(menu.cursorX, e.x);
    }
}

TEST_F(MenuTest, ArrowCountsFollowPressesAndReleasesOfHeldArrowsOnly)
{
    Prepare();
    Enter();
    // A release of an arrow pressed before the menu was entered changes nothing.
    menu.OnKeyUp(KEY_UP);
    EXPECT_EQ(menu.arrowsHeld, 0);
    menu.OnKeyDown(KEY_LEFT);
    menu.OnKeyDown(KEY_UP);
    EXPECT_EQ(menu.arrowsHeld, 2);
    // A release of a key that is not an arrow, or a second release of the same arrow, changes no
    // count.
    menu.OnKeyUp('A');
    menu.OnKeyUp(KEY_UP);
    menu.OnKeyUp(KEY_UP);
    EXPECT_EQ(menu.arrowsHeld, 1);
    EXPECT_EQ(menu.leftHeld, 1);
    EXPECT_EQ(menu.upHeld, 0);
    // Leaving and entering again clears the arrows and puts the cursor back.
    menu.OnStylusMove(3, 4);
    Enter();
    EXPECT_EQ(menu.arrowsHeld, 0);
    EXPECT_EQ(menu.leftHeld, 0);
    EXPECT_EQ(menu.cursorX, 120u);
    EXPECT_EQ(menu.cursorY, 160u);
}

TEST_F(MenuTest, LeaveThenEnterRebuildsEverything)
{
    Prepare();
    Enter();
    TapPageButton(BUTTON_HELP);
    Updates(5);
    // After five updates the help page has slid from its parked place to PAGE_Y.
    ASSERT_EQ(menu.helpPage->GetY(), MenuLayout::PAGE_Y);
    menu.OnStylusMove(10, 10);
    // Leave tears down the GUI manager, the painter and the localisation; Enter builds them again
    // from scratch.
    menu.Leave();
    EXPECT_EQ(GuiManager::GetInstance(), nullptr);
    EXPECT_EQ(menu.painter, nullptr);
    EXPECT_EQ(menu.localization, nullptr);
    menu.Enter();
    EXPECT_EQ(menu.shownPage, nullptr);
    EXPECT_EQ(menu.helpPage->GetY(), MenuScreen::PARKED_PAGE_Y);
    EXPECT_EQ(menu.cursorX, 120u);
    EXPECT_EQ(menu.cursorY, 160u);
    EXPECT_EQ(menu.NextScreen(), SCREEN_STAY);
}

TEST_F(MenuTest, DrawsTheFrameOverTheBackground)
{
    Prepare(true, true);
    AddUser(u"rider"); // so that the play page button shows
    Enter();
    menu.Draw();
    // Background, top bar, bottom bar with a page button; the parked pages are hidden behind
    // the bottom bar.
    EXPECT_EQ(screen.GetPixel(100, 100).ToRGB565(), Color(20, 40, 200).ToRGB565());
    EXPECT_EQ(screen.GetPixel(230, 26).ToRGB565(), Color(200, 20, 20).ToRGB565());
    EXPECT_EQ(screen.GetPixel(2, 319).ToRGB565(), Color(20, 200, 20).ToRGB565());
    // A visible page button in the bottom bar, which needs the player added above.
    EXPECT_EQ(screen.GetPixel(6, 233).ToRGB565(), Color(0, 240, 240).ToRGB565());
    // A page slid in covers the background.
    TapPageButton(BUTTON_HELP);
    Updates(5);
    menu.Draw();
    EXPECT_EQ(screen.GetPixel(100, 28).ToRGB565(), Color(240, 240, 0).ToRGB565());
}

TEST_F(MenuTest, SkipLevelSkipsTheFurthestOpenLevelOrSaysWhyItCannot)
{
    // Pack Alpha gets eight levels, 01 to 08, which are indexes 0 to 7.
    for (int i = 1; i <= 8; i++)
        WriteLevel("Maps\\Alpha\\0" + std::to_string(i) + ".lev", RoomLevel("start 2 1.6\nexit 28 1\n"));
    Prepare();
    struct Case {
        const char* name;
        bool progress;
        uint32_t levelsDone;
        std::vector<int32_t> skipped;
        int32_t level;
        uint32_t skippedAfter;
        int32_t selectedAfter;
        bool message;
    };
    // With 2 levels done and level 2 selected, the skip marks one level and selects level 3. Five
    // skips already made bring message T120 and no change. The last level, a level below the
    // furthest, and a pack with no progress skip nothing.
    const Case cases[] = {
        {"furthest open level", true, 2, {}, 2, 1, 3, false},
        {"five skipped already", true, 5, {0, 1, 2, 3, 4}, 5, 5, 5, true},
        {"last level", true, 7, {}, 7, 0, 7, false},
        {"below the furthest", true, 4, {}, 1, 0, 2, false},
        {"no progress for the pack", false, 0, {}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->userList->Clear();
        ctx->session->SetPlayer(u"Ann");
        UserProfile* ann = ctx->userList->Current();
        ASSERT_NE(ann, nullptr);
        Enter(); // which makes profile 0 the player again
        // The level chosen on the play page, with the progress of the case.
        ctx->session->SetPack(u"Alpha");
        ctx->session->LoadLevelList();
        PackProgress* entry = ann->FindProgress(u"Alpha");
        // Makes sure the profile's progress entry for Alpha exists, or is gone, as the case
        // requires.
        if (!entry && c.progress)
            ann->AddProgress(entry = UserProfile::NewProgress(u"Alpha"));
        if (entry && !c.progress)
            ann->RemoveProgress(entry);
        if (c.progress) {
            entry->levelsDone = c.levelsDone;
            entry->skipped = c.skipped;
        }
        ctx->session->SelectLevel(c.level);
        // Clearing the sounds played so far makes Played count only this call's sounds.
        played.clear();
        menu.OnSkipLevel(nullptr);
        entry = ann->CurrentPackProgress(*ctx->session);
        EXPECT_EQ(entry ? entry->skipped.Get().size() : 0u, c.skippedAfter);
        EXPECT_EQ(ctx->session->CurrentLevelIndex(), c.selectedAfter);
        EXPECT_EQ(Gui()->Popup() != nullptr, c.message);
        if (c.message) {
            EXPECT_EQ(Str(Gui()->Popup()->text), u"T120");
        }
        // The button sound plays only when the pack has progress, including when the skip is
        // refused with a message.
        EXPECT_EQ(Played(SOUND_BUTTON), c.progress ? 1 : 0);
    }
}

TEST_F(MenuTest, TheSplashShowsForThreeSecondsAndFadesOutOverTheMenu)
{
    // With an alpha plane: the blit's alpha byte fades only such pictures.
    Surface picture;
    // The picture gets an alpha plane, since the blit's alpha byte fades only pictures that have
    // one.
    picture.Create(240, 320, true);
    picture.Fill(nullptr, Color(255, 255, 255), 255);
    folder.Write("_menu\\adv.pzi", EncodeImage(picture));
    Prepare(true, true);
    Enter();
    const uint64_t start = clock.now;
    menu.ShowSplash();
    // ShowSplash advances the test clock itself; at least 3000 ms and under 3100 ms must pass
    // before it returns.
    const uint64_t elapsedMs = (clock.now - start) / 1000;
    EXPECT_GE(elapsedMs, 3000u);
    EXPECT_LT(elapsedMs, 3100u);
    // The last pass draws the menu with the picture nearly gone.
    const Color pixel = screen.GetPixel(100, 100);
    // The pixel is close to the blue background, 20, 40, 200, so the white picture has almost
    // faded out by the last pass.
    EXPECT_LE(pixel.Red(), 40);
    EXPECT_GE(pixel.Blue(), 190);
}

// A reason that is no errno value of the system's has its own text in the box.
TEST_F(MenuTest, TheBoxOfARefusedSaveTellsAFileThatIsNoRegularFile)
{
    Prepare(true, false, ENTRY_COUNT);
    Enter();
    Updates(2);
    ASSERT_EQ(Gui()->Popup(), nullptr);
    // The notice is shown only on a later update, not when it is recorded.
    ctx->session->saveNotices.Note(u"Users.dat", Reason::NotRegularFile);
    Updates(1);
    const auto* box = dynamic_cast<const TitledMessageBox*>(Gui()->Popup());
    ASSERT_NE(box, nullptr);
    // The body is the file name, entry 124's text, and the reason's own text, since this reason is
    // not an errno value.
    EXPECT_EQ(Str(box->body), u"Users.dat\nT124\nNot a regular file");
}

// The box of a file not read whole names the copy that keeps what it held, and no copy when
// none could be made.
TEST_F(MenuTest, TheBoxOfAFileNotReadWholeNamesItsCopyOrNone)
{
    Prepare(true, false, ENTRY_COUNT);
    Enter();
    Updates(2);
    ASSERT_EQ(Gui()->Popup(), nullptr);
    const struct {
        const char16_t* kept;
        const char16_t* body;
    } cases[] = {
        {u"Users.dat.bak", u"Users.dat\nT127\nT128\nUsers.dat.bak"},
        {u"", u"Users.dat\nT127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.body).ToUtf8());
        // An empty copy name leaves out both entry 128's text and the copy's name.
        ctx->session->saveNotices.NoteDamaged(u"Users.dat", c.kept);
        Updates(1);
        const auto* box = dynamic_cast<const TitledMessageBox*>(Gui()->Popup());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Str(box->title), u"T126");
        EXPECT_EQ(Str(box->body), c.body);
        // Closing the box lets the next case open a new one instead of finding the old one still
        // up.
        Gui()->Popup()->OnOk(nullptr);
        Updates(1);
    }
}

// A save of "Users.dat" that the disk refuses opens a box with the file's name and the reason;
// the next refusal of the same file opens none, until a save of it succeeds and one fails again.
TEST_F(MenuTest, ARefusedSaveOfThePlayerFileIsToldOnceUntilASaveSucceeds)
{
    Prepare(true, false, ENTRY_COUNT);
    ctx->session->SetPlayer(u"Ann");
    // The keeper saves the user list and records any refused save in the session's saveNotices,
    // where the menu picks it up.
    TableKeeper keeper(*ctx->userList, &ctx->session->saveNotices);
    keeper.Baseline();
    Enter();
    Updates(2);
    ASSERT_EQ(Gui()->Popup(), nullptr);
    // The expected reason is the system's text for EFBIG, which a write beyond the file size limit
    // fails with.
    const std::u16string told = u"Users.dat\nT124\n" + Str(WideString::FromUtf8(strerror(EFBIG)));
    UserProfile* ann = ctx->userList->Current();
    struct Step {
        const char* name;
        bool refused;
        bool box;
    } steps[] = {
        {"first refusal", true, true},
        {"refused again", true, false},
        {"saved", false, false},
        {"refused after a save", true, true},
    };
    float volume = 0.1f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A different volume at every step gives each Check a changed profile to write.
        ann->volume = volume += 0.1f;
        {
            // The 8-byte limit is set only for refused steps, and the braces lift it before the
            // menu updates.
            std::unique_ptr<FileSizeLimit> limit(step.refused ? new FileSizeLimit(8) : nullptr);
            StderrCapture err;
            // Check returns true only when the save went through.
            EXPECT_EQ(keeper.Check(0, false), !step.refused);
            if (step.refused) {
                EXPECT_THAT(err.Text(), ::testing::HasSubstr("cannot save Users.dat: File too large"));
            }
        }
        Updates(1);
        const auto* box = dynamic_cast<const TitledMessageBox*>(Gui()->Popup());
        // A box opens on the first refusal and on a refusal after a successful save, but not on a
        // repeated refusal or on a save.
        EXPECT_EQ(box != nullptr, step.box);
        if (box) {
            EXPECT_EQ(Str(box->title), u"T123");
            EXPECT_EQ(Str(box->body), told);
            Gui()->Popup()->OnOk(nullptr);
            Updates(1);
            EXPECT_EQ(Gui()->Popup(), nullptr);
        }
    }
}
