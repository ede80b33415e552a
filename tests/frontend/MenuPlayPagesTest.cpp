// The menu's play, replays and records pages, the records table, the save-replay page and the
// result pages, built under page pictures made here, against a real session and profiles.
#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuScreen.h"
#include "game/BestTimes.h"
#include "game/RaceTime.h"
#include "game/UserList.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/MessageBox.h"
#include "gui/Picture.h"
#include "gui/SpinBox.h"
#include "gui/SurfacePainter.h"
#include "gui/TableView.h"
#include "platform/FileFaults.h"
#include "tests/game/SessionFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/LocalizationFile.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Entry n reads "T<n>" and has a rectangle made from n, so every entry is told apart.
Rect EntryOf(uint32_t n) { return {int32_t(n % 20), int32_t(30 + n % 50), int32_t(60 + n), int32_t(20 + n % 30)}; }

// Builds "T" followed by the decimal digits of n, so Entry(44) is u"T44". A caption or text equal
// to Entry(n) shows that the widget read localization entry n.
std::u16string Entry(uint32_t n) { return u"T" + std::u16string(WideString::FromUtf8(std::to_string(n)).View()); }

// Writes a table with ENTRY_COUNT entries where entry n holds EntryOf(n) and Entry(n). The place,
// size and text of a widget therefore reveal which entry index the menu used. For example, entry
// 37 gives the rectangle {17, 67, 97, 27}: 37 % 20, 30 + 37 % 50, 60 + 37 and 20 + 37 % 30.
std::vector<uint8_t> LocalizationBytes()
{
    LocalizationSource table;
    table.language = u"English";
    for (uint32_t n = 0; n < ENTRY_COUNT; n++) {
        const Rect r = EntryOf(n);
        table.entries.push_back({r.x, r.y, r.width, r.height, Entry(n)});
    }
    return BuildLocalizationFile(table);
}

// Every level here has the same start and exit lines, so the levels differ only in their titles
// and file names.
std::string Level(const std::string& title)
{
    return RoomLevel("start 2 1.6\nexit 28 1\n", 30, title);
}

// Keeps Level's text after its first newline, dropping the first line. The level-list test expects
// such a level to show its file name alone, as "03.lev".
std::string Untitled()
{
    std::string text = Level("x");
    return text.substr(text.find('\n') + 1);
}

// Copies the list's items into plain u16strings so that a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::u16string> Items(const ListBox* list)
{
    std::vector<std::u16string> out;
    for (const WideString& item : list->items)
        out.emplace_back(item.View());
    return out;
}

} // namespace

// Each test gets a folder holding two packs, two levels at the top of Maps and the localization
// file. Build then makes the screen's pages over a real session and profile list, and the helpers
// below stand in for the menu's page switches.
class MenuPlayPages : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // "Num" is numbered by its marker; its third level has no title.
        for (const char* name : {"01", "02", "03", "04", "05"})
            WriteLevel(std::string("Maps\\Num\\") + name + ".lev", name[1] == '3' ? Untitled() : Level(std::string("L") + name));
        // The marker file is what makes "Num" prefix each item with its file's stem, as in "01
        // L01". "Ten" has no marker and shows its titles alone.
        folder.Write("Maps\\Num\\need.index");
        for (int i = 0; i < 10; i++)
            WriteLevel("Maps\\Ten\\" + std::string(1, char('a' + i)) + ".lev", Level("Ten" + std::to_string(i)));
        // These levels lie directly under Maps. The tests list them under USER_LEVELS_PACK.
        WriteLevel("Maps\\own1.lev", Level("Own1"));
        WriteLevel("Maps\\own2.lev", Level("Own2"));
        folder.Write("localizations\\default.loc", LocalizationBytes());
    }

    void TearDown() override
    {
        // The widget tree goes through the manager before the painter the manager was constructed
        // with and the table the pages read. The session fixture tears down last.
        delete gui;  // the whole tree
        delete screen.painter;
        delete screen.localization;
        SessionTest::TearDown();
    }

    // The session (unless started), the table, the manager and every page of this file, built as the menu does.
    void Build()
    {
        // Starting only when no context exists lets a test set context flags first. The result
        // texts are chosen from those flags during Build.
        if (!ctx)
            Start();
        screen.localization = new LocalizationTable;
        // A failed load returns from Build alone. The test is already marked failed, but it goes
        // on without any pages.
        ASSERT_TRUE(screen.localization->Load(folder.Root(), WideString(u"localizations\\default.loc")));
        screen.painter = new SurfacePainter;
        gui = new GuiManager(screen.painter);
        auto* root = new Picture(nullptr);
        root->SetRect(0, 0, 240, 320);
        // Each page exists, parked at PARKED_PAGE_Y and sized from its entry, before its builder
        // fills it. The widget test relies on this, expecting widget positions to be offset by the
        // parked Y. The result pages and the records table start visible; the play, records and
        // replays pages start hidden.
        screen.levelCompletePage = Page(root, 28, true);
        screen.BuildLevelCompletePage();
        screen.levelFailedPage = Page(root, 28, true);
        screen.BuildLevelFailedPage();
        screen.saveReplayPage = Page(root, 28, true);
        screen.BuildSaveReplayPage();
        screen.playPage = Page(root, 10, false);
        screen.BuildPlayPage();
        screen.recordsPage = Page(root, 12, false);
        screen.BuildRecordsPage();
        screen.replaysPage = Page(root, 14, false);
        screen.BuildReplaysPage();
        screen.recordsTablePage = Page(root, 37, true);
        screen.BuildRecordsTablePage();
        // The root goes to the manager only after every page holds its widgets.
        gui->SetRoot(root);
    }
    // Entry 28 gives a page of 88 by 48: a width of 60 + 28 and a height of 20 + 28 % 30.
    Picture* Page(Picture* root, uint32_t sizeEntry, bool visible)
    {
        auto* page = new Picture(root);
        page->SetRect(0, MenuScreen::PARKED_PAGE_Y, EntryOf(sizeEntry).width, EntryOf(sizeEntry).height);
        page->SetVisible(visible);
        return page;
    }

    // A current profile with progress in pack; the session on that pack.
    UserProfile* Rider(const char16_t* pack, uint32_t done, uint32_t current, std::vector<int32_t> skipped = {})
    {
        // Each call adds one more profile named "rider" and makes it the current one. Tests that
        // loop over cases call Clear first so that earlier riders do not pile up.
        UserProfile* user = ctx->userList->Add(UserList::NewUser(u"rider"));
        PackProgress* progress = UserProfile::NewProgress(pack);
        progress->levelsDone = done;
        progress->currentLevel = current;
        progress->skipped = std::move(skipped);
        user->AddProgress(progress);
        ctx->userList->SetCurrent(user);
        session->playerName = u"rider";
        session->SetPack(pack);
        // The session's level is set to the progress's current level. A later list fill selects
        // that row, which is why several tests expect row 1 after passing current 1.
        session->SelectLevel(int32_t(current));
        return user;
    }
    PackProgress* Progress() { return ctx->userList->Current()->CurrentPackProgress(*session); }

    // The play page's lists as its page switch sets them.
    void OnPlayPage()
    {
        // These are the two pointers the handlers act on. Select dereferences activeList, so it
        // needs this call or a direct assignment before use.
        screen.activeList = screen.levelList;
        screen.activeSpinBox = screen.playPackSpinBox;
    }
    void Select(int32_t row) { screen.activeList->SetSelection(row); }
    void Settle()
    {
        // The tests check final page positions after these ten updates, so the pages' slides must
        // have finished within them.
        for (int i = 0; i < 10; i++)
            gui->Update();
    }
    void WriteReplay(const std::string& name, const std::string& bytes = "replay")
    {
        // The default bytes only make the file exist. Tests that save a replay check the copy
        // against the bytes given here.
        folder.Write("Replays\\" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    static bool Shown(const Widget* w) { return w->visible != 0; }
    // The save-replay page offers the name, and Save keeps the last replay ("recorded") under it.
    void OfferAndSave(const std::u16string& offered)
    {
        screen.shownPage = nullptr;
        screen.ShowSaveReplayPage(&event);
        Settle();
        EXPECT_EQ(std::u16string(screen.replayNameBox->GetText().View()), offered);
        screen.OnSaveReplay(&event);
        EXPECT_EQ(gui->Popup(), nullptr);
        EXPECT_EQ(screen.shownPage, screen.playPage);
        EXPECT_EQ(folder.folder.Read("Replays/" + WideString(offered).ToUtf8() + ".rep"), "recorded");
        Settle();
    }

    // The screen under test. Its painter and localization pointers are set by Build and deleted in
    // TearDown.
    MenuScreen screen;
    GuiManager* gui = nullptr;
    // A reusable event handed to every handler. The handlers exercised here take their state from
    // the screen, not from this event.
    WidgetEvent event;
};

TEST_F(MenuPlayPages, WidgetsTakeTheirEntriesPlacesRelativeToTheParkedPage)
{
    Build();
    struct Case {
        const Widget* widget;
        uint32_t entry;
        bool sized;
    };
    // Entries with sized false are only checked for place, so those widgets may keep a width of
    // their own. For example, entry 17 puts the level list at x 17, y 47 + PARKED_PAGE_Y, width
    // 77.
    const Case cases[] = {
        {screen.levelList, 17, true},         {screen.playButton, 18, true},        {screen.skipButton, 39, true},
        {screen.replayList, 19, true},        {screen.playReplayButton, 20, true},  {screen.deleteReplayButton, 21, true},
        {screen.recordsLevelList, 22, true},  {screen.showRecordsButton, 23, true}, {screen.recordsTable, 40, true},
        {screen.saveButton, 30, true},        {screen.completeRetryButton, 31, true}, {screen.failedRetryButton, 31, true},
        {screen.saveReplayButton, 45, false}, {screen.completeNextButton, 44, false}, {screen.failedSkipButton, 43, false},
        {screen.failedNextButton, 43, false},
    };
    for (const Case& c : cases) {
        const Rect r = EntryOf(c.entry);
        EXPECT_EQ(c.widget->GetX(), r.x) << c.entry;
        // The pages sit at PARKED_PAGE_Y while they are built, so every Y is that of the entry
        // plus the parked offset.
        EXPECT_EQ(c.widget->GetY(), r.y + MenuScreen::PARKED_PAGE_Y) << c.entry;
        if (c.sized) {
            EXPECT_EQ(c.widget->GetWidth(), r.width) << c.entry;
        }
    }
    EXPECT_EQ(screen.playPackSpinBox->GetX(), EntryOf(16).x);
    EXPECT_EQ(screen.playPackSpinBox->GetWidth(), EntryOf(16).width);
    EXPECT_EQ(screen.recordsPackSpinBox->GetY(), EntryOf(24).y + MenuScreen::PARKED_PAGE_Y);
    EXPECT_EQ(screen.replayNameBox->GetX(), EntryOf(29).x);
    EXPECT_FALSE(screen.replayNameBox->readOnly);
    // The failed page's Next reads entry 44 and its Skip entry 43, while the rectangle check above
    // places both by entry 43.
    EXPECT_EQ(screen.failedNextButton->caption, Entry(44));
    EXPECT_EQ(screen.failedSkipButton->caption, Entry(43));
    EXPECT_EQ(screen.saveReplayButton->pressedImage.View(), u"_menu\\OrangeButtonON.pzi");
    EXPECT_EQ(screen.completeTimeLabel->GetY(), MenuScreen::PARKED_PAGE_Y + 20);
    EXPECT_EQ(screen.completeTimeLabel->flags, 34);
    EXPECT_EQ(screen.failedReasonLabel->GetY(), MenuScreen::PARKED_PAGE_Y + 125);
    // With practice and abort off, the complete and failed texts are entries 58 and 57. The next
    // test gets 62 and 59 by setting both flags before building.
    EXPECT_EQ(screen.completeTextLabel->text, Entry(58));
    EXPECT_EQ(screen.failedReasonLabel->text, Entry(57));
    // Row 0 is the table's header; entry 42 heads the second column and entry 41 the first, as the
    // records test shows.
    EXPECT_EQ(screen.recordsTable->model.GetCell(0, 1), Entry(42));
}

TEST_F(MenuPlayPages, ResultTextsFollowPracticeAndAbortAtBuildTime)
{
    Start();
    // Both flags must be set after Start, which creates ctx, and before Build, which reads them.
    ctx->practiceMode = 1;
    ctx->aborted = 1;
    Build();
    EXPECT_EQ(screen.completeTextLabel->text, Entry(62));
    EXPECT_EQ(screen.failedReasonLabel->text, Entry(59));
}

TEST_F(MenuPlayPages, LevelListNumbersMarkedPacksAndMarksSkippedLevels)
{
    Build();
    OnPlayPage();
    // "Num" has the marker and an untitled third level, which shows its file name alone.
    struct Case {
        const char* name;
        const char16_t* pack;
        uint32_t done;
        std::vector<int32_t> skipped;
        std::vector<std::u16string> items;
    };
    // The list holds levels 0 through levelsDone, and a skipped index gets "(X)". So "Num" with 3
    // done shows four rows and with 2 done three rows, while "Ten" with 1 done shows two.
    const Case cases[] = {
        {"numbered, untitled level skipped", u"Num", 3, {2}, {u"01 L01", u"02 L02", u"03.lev(X)", u"04 L04"}},
        {"numbered, untitled level open", u"Num", 3, {}, {u"01 L01", u"02 L02", u"03.lev", u"04 L04"}},
        {"numbered, titled level skipped", u"Num", 2, {1}, {u"01 L01", u"02 L02(X)", u"03.lev"}},
        {"without the marker: no numbers", u"Ten", 1, {0}, {u"Ten0(X)", u"Ten1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Current is 1 in every case, so row 1 is expected selected each time.
        Rider(c.pack, c.done, 1, c.skipped);
        screen.FillLevelList();
        EXPECT_EQ(Items(screen.levelList), c.items);
        EXPECT_EQ(screen.levelList->selected, 1);
    }
    // The fill also points the session at the selected row's level, 02.lev, and shows Play for it.
    Rider(u"Num", 3, 1, {2});
    screen.FillLevelList();
    EXPECT_EQ(session->LevelName(), u"02.lev");
    EXPECT_TRUE(Shown(screen.playButton));
}

TEST_F(MenuPlayPages, TheSkipButtonShowsOnTheFrontierBelowTheLastLevel)
{
    Build();
    Rider(u"Ten", 4, 0);
    OnPlayPage();
    screen.FillLevelList();
    // With levelsDone 4 the list shows rows 0 to 4.
    EXPECT_EQ(screen.levelList->ItemCount(), 5u);
    struct Case {
        int32_t row;
        bool skip;
    };
    // Skip shows only on row 4, the frontier equal to levelsDone. Each selection also moves the
    // progress's current level to the selected row.
    for (Case c : {Case{4, true}, Case{3, false}, Case{0, false}}) {
        Select(c.row);
        EXPECT_EQ(Shown(screen.skipButton), c.skip) << c.row;
        EXPECT_EQ(Progress()->currentLevel, uint32_t(c.row));
    }

    // The last level of a pack never offers the skip.
    Rider(u"Num", 4, 4);
    screen.FillLevelList();
    EXPECT_EQ(screen.levelList->selected, 4);
    EXPECT_FALSE(Shown(screen.skipButton));
}

TEST_F(MenuPlayPages, NoProfileListsNoLevelAndAMissingPackHidesThePlayButton)
{
    Build();
    // No profile exists here, so the fill lists nothing and Play leaves the screen where it is.
    session->SetPack(u"Ten");
    OnPlayPage();
    screen.FillLevelList();
    EXPECT_EQ(screen.levelList->ItemCount(), 0u);
    screen.OnPlayLevel(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);

    // A pack with no folder hides both Play and Skip.
    Rider(u"Gone", 0, 0);
    screen.FillLevelList();
    EXPECT_FALSE(Shown(screen.playButton));
    EXPECT_FALSE(Shown(screen.skipButton));
}

TEST_F(MenuPlayPages, UserLevelsAreAllOpen)
{
    Build();
    Rider(USER_LEVELS_PACK, 0, 0);
    OnPlayPage();
    screen.FillLevelList();
    EXPECT_EQ(Items(screen.levelList), (std::vector<std::u16string>{u"Own1", u"Own2"}));
    // Both own levels are listed from a start of 0 done, and levelsDone ends at 1: the index of
    // the last of the two, matching the 0..levelsDone range the list shows.
    EXPECT_EQ(Progress()->levelsDone, 1u);
}

TEST_F(MenuPlayPages, PackListSelectsTheCurrentPackOrGivesANewProfileTheFirst)
{
    Build();
    Rider(u"Ten", 0, 0);
    OnPlayPage();
    // Filling the pack list turns playback off, so a replay watched earlier does not carry into a
    // played level.
    session->playback = 1;
    screen.FillLevelPackList();
    EXPECT_FALSE(session->IsPlaybackMode());
    // Packs come in this order, with the user levels last; the rider's "Ten" is therefore selected
    // at index 1.
    const std::vector<std::u16string> packs{u"Num", u"Ten", USER_LEVELS_PACK};
    ASSERT_EQ(screen.playPackSpinBox->ItemCount(), packs.size());
    for (size_t i = 0; i < packs.size(); i++)
        EXPECT_EQ(screen.playPackSpinBox->items[i], packs[i]);
    EXPECT_EQ(screen.playPackSpinBox->current, 1);

    // Choosing another pack refills the list from it.
    screen.playPackSpinBox->Previous();
    EXPECT_EQ(session->currentPack, u"Num");
    EXPECT_EQ(screen.levelList->ItemCount(), 1u);

    ctx->userList->Remove(ctx->userList->Current());
    UserProfile* fresh = ctx->userList->Add(UserList::NewUser(u"new"));
    ctx->userList->SetCurrent(fresh);
    // A fresh profile with no pack in the session gets the first pack, "Num", at index 0.
    session->currentPack.clear();
    screen.FillLevelPackList();
    EXPECT_EQ(session->currentPack, u"Num");
    EXPECT_EQ(screen.playPackSpinBox->current, 0);
}

TEST_F(MenuPlayPages, ImagePackListSelectsTheProfilesOrGivesItTheLast)
{
    // Each folder under images\packs is an image pack; the file only makes the folder exist.
    folder.Write("images\\packs\\default\\x");
    folder.Write("images\\packs\\night\\x");
    Build();
    UserProfile* user = Rider(u"Ten", 0, 0);
    screen.activeSpinBox = screen.playPackSpinBox;  // any spin box
    user->SetImagePack(u"default");
    screen.FillImagePackList();
    EXPECT_EQ(screen.activeSpinBox->current, 0);
    EXPECT_EQ(std::u16string(user->imagePack.Text()), u"default");
    // An image pack that no longer exists is replaced by the last one listed, "night".
    user->SetImagePack(u"gone");
    screen.FillImagePackList();
    EXPECT_EQ(std::u16string(user->imagePack.Text()), u"night");
}

TEST_F(MenuPlayPages, PlayingALevelStartsALiveRecordedRun)
{
    Build();
    Rider(u"Ten", 4, 0);
    OnPlayPage();
    screen.FillLevelList();
    Select(2);
    // Playback is set only to show that playing a level clears it: the run is live and recorded to
    // LAST_REPLAY_PATH.
    session->playback = 1;
    screen.OnPlayLevel(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_GAME);
    EXPECT_FALSE(session->IsPlaybackMode());
    EXPECT_EQ(session->ReplayPath(), LAST_REPLAY_PATH);
    // Row 2 of "Ten" is c.lev.
    EXPECT_EQ(session->LevelName(), u"c.lev");
    EXPECT_EQ(Played(SOUND_BUTTON), 1);
}

TEST_F(MenuPlayPages, ReplayListPreselectsTheLastReplayAndDeletesInsideReplaysOnly)
{
    WriteReplay("a.rep");
    WriteReplay("LastReplay.rep");
    WriteReplay("z.rep");
    folder.Write("Users.dat", {1, 2, 3});
    Build();
    screen.activeList = screen.replayList;
    screen.FillReplayList();
    // LastReplay.rep comes first although "a.rep" sorts before it. It is preselected and becomes
    // the session's replay path.
    EXPECT_EQ(Items(screen.replayList), (std::vector<std::u16string>{u"LastReplay.rep", u"a.rep", u"z.rep"}));
    EXPECT_EQ(screen.replayList->selected, 0);
    EXPECT_EQ(session->ReplayPath(), u"LastReplay.rep");

    // A delete the disk refuses keeps the row and its selection, and the box says why.
    Select(2);
    // The first unlink fails with EACCES; the capture keeps the error line written to stderr off
    // the test output.
    InjectFileFault(FileCall::Unlink, 1, EACCES);
    {
        StderrCapture err;
        screen.OnDeleteReplay(&event);
    }
    ResetFileFaults();
    EXPECT_TRUE(folder.folder.Exists("Replays/z.rep"));
    EXPECT_EQ(Items(screen.replayList), (std::vector<std::u16string>{u"LastReplay.rep", u"a.rep", u"z.rep"}));
    EXPECT_EQ(screen.replayList->selected, 2);
    const auto* box = dynamic_cast<const TitledMessageBox*>(gui->Popup());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title.View(), Entry(ENTRY_DELETE_REPLAY_BUTTON));
    // The box body is the file name, the could-not-delete entry and the system's text for EACCES,
    // on three lines.
    EXPECT_EQ(box->body.View(), u"z.rep\n" + Entry(ENTRY_COULD_NOT_DELETE) + u"\nPermission denied");
    gui->Popup()->OnOk(&event);
    EXPECT_EQ(Played(SOUND_BUTTON), 1);

    // Deleting the last item selects the new last one, and the file is gone.
    screen.OnDeleteReplay(&event);
    EXPECT_FALSE(folder.folder.Exists("Replays/z.rep"));
    EXPECT_EQ(Items(screen.replayList), (std::vector<std::u16string>{u"LastReplay.rep", u"a.rep"}));
    EXPECT_EQ(screen.replayList->selected, 1);

    // Without the last replay the first file is selected, whatever was selected before.
    Select(0);
    screen.OnDeleteReplay(&event);
    // An out-of-range selection left from before is replaced by row 0 when the list is refilled.
    screen.replayList->selected = 5;
    screen.FillReplayList();
    EXPECT_EQ(screen.replayList->selected, 0);
    EXPECT_EQ(Items(screen.replayList), (std::vector<std::u16string>{u"a.rep"}));

    // An item naming a file outside "Replays" deletes nothing and starts nothing.
    screen.replayList->items[0] = WideString(u"..\\Users.dat");
    screen.OnPlayReplay(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);
    screen.OnDeleteReplay(&event);
    EXPECT_TRUE(folder.folder.Exists("Users.dat"));
    EXPECT_EQ(screen.replayList->ItemCount(), 0u);
    EXPECT_EQ(screen.replayList->selected, -1);
    // Nothing selected: no deletion, but the click.
    const int clicks = Played(SOUND_BUTTON);
    screen.OnDeleteReplay(&event);
    screen.OnPlayReplay(&event);
    EXPECT_EQ(Played(SOUND_BUTTON), clicks + 2);
    EXPECT_TRUE(folder.folder.Exists("Replays/a.rep"));
}

TEST_F(MenuPlayPages, PlayingAReplayWatchesTheSelectedFile)
{
    WriteReplay("LastReplay.rep");
    WriteReplay("b.rep");
    Build();
    screen.activeList = screen.replayList;
    screen.FillReplayList();
    // Row 1 is b.rep because LastReplay.rep is listed first. The path handed to the session is
    // joined under Replays.
    Select(1);
    screen.OnPlayReplay(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_GAME);
    EXPECT_TRUE(session->IsPlaybackMode());
    EXPECT_EQ(session->ReplayPath(), u"Replays\\b.rep");
}

TEST_F(MenuPlayPages, RecordsTableShowsTheBestTimesOfTheChosenLevel)
{
    Build();
    // Current level 1 of "Ten" is b.lev, so the records lists open on pack index 1, row 1.
    Rider(u"Ten", 4, 1);
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"ann", u"Ten\\b.lev", 90125));
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"bob", u"Ten\\b.lev", 59999));
    ctx->bestTimes->Insert(BestTimes::NewEntry(u"cid", u"Ten\\a.lev", 100));
    screen.activeList = screen.recordsLevelList;
    screen.activeSpinBox = screen.recordsPackSpinBox;
    screen.FillRecordsLists();
    EXPECT_EQ(screen.recordsPackSpinBox->current, 1);
    EXPECT_EQ(screen.recordsLevelList->selected, 1);
    screen.OnShowRecords(&event);
    EXPECT_EQ(screen.shownPage, screen.recordsTablePage);
    EXPECT_EQ(screen.activeList, screen.recordsLevelList);
    const TableModel& model = screen.recordsTable->model;
    ASSERT_EQ(model.RowCount(), 3u);
    // The header row comes first, then times in ascending order: bob's 59999 before ann's 90125.
    // cid's time belongs to a.lev and is left out. 90125 ms is 1 minute and 30.125 seconds, shown
    // as "01:30.12".
    const std::u16string expected[3][2] = {{Entry(41), Entry(42)}, {u"bob", FormatRaceTime(59999)}, {u"ann", u"01:30.12"}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 2; c++)
            EXPECT_EQ(model.GetCell(r, c), expected[r][c]) << r << "," << c;
    Settle();
    // After settling, the table page has slid from its parked place to its entry's place, (17,
    // 67).
    EXPECT_EQ(screen.recordsTablePage->GetX(), EntryOf(37).x);
    EXPECT_EQ(screen.recordsTablePage->GetY(), EntryOf(37).y);
}

TEST_F(MenuPlayPages, RecordsNeedAChosenLevel)
{
    Build();
    screen.activeList = screen.recordsLevelList;
    // No level is selected in the records list, so no page is shown.
    screen.OnShowRecords(&event);
    EXPECT_EQ(screen.shownPage, nullptr);
}

TEST_F(MenuPlayPages, SaveReplayOffersADefaultNameAndSavesInsideReplays)
{
    WriteReplay("LastReplay.rep", "recorded");
    Build();
    Rider(u"Ten", 4, 2);
    session->levelIndex = 2;
    screen.ShowSaveReplayPage(&event);
    EXPECT_EQ(screen.shownPage, screen.saveReplayPage);
    EXPECT_EQ(screen.activeList, nullptr);
    EXPECT_EQ(gui->Focused(), screen.replayNameBox);
    // The number in the offered name is levelIndex + 1: index 2 gives "_3" after the rider and
    // pack.
    EXPECT_EQ(screen.replayNameBox->GetText().View(), u"rider_Ten_3");
    Settle();
    // After settling, the page sits at entry 6's Y.
    EXPECT_EQ(screen.saveReplayPage->GetY(), EntryOf(6).y);

    // Names the session cannot take as one file of "Replays" are refused and the page stays.
    const std::vector<std::string> before = folder.folder.Names();
    // Empty, parent-escaping, slash-holding and control-character names are all refused. The page
    // stays and no file is added anywhere in the folder.
    for (const char16_t* bad : {u"", u"..\\Users", u"a/b", u"x\x01"}) {
        screen.replayNameBox->SetText(WideString(bad));
        screen.OnSaveReplay(&event);
        EXPECT_EQ(folder.folder.Names("Replays"), (std::vector<std::string>{"LastReplay.rep"}));
        EXPECT_EQ(screen.shownPage, screen.saveReplayPage);
    }
    EXPECT_EQ(folder.folder.Names(), before);

    screen.replayNameBox->SetText(WideString(u"best run"));
    screen.OnSaveReplay(&event);
    EXPECT_EQ(folder.folder.Read("Replays/best run.rep"), "recorded");
}

// A typed name the session cannot take is said to be refused; a save the disk refuses keeps
// the page, leaves no file and says which file failed and why; a later save succeeds.
TEST_F(MenuPlayPages, RefusedNamesAndRefusedSavesAreToldOnTheSavePage)
{
    // A 3000-byte recording cannot fit under the 100-byte file size limit below, so the copy fails
    // with EFBIG.
    const std::string recorded(3000, 'r');
    WriteReplay("LastReplay.rep", recorded);
    WriteReplay("old.rep", "old");
    Build();
    Rider(u"Ten", 4, 2);
    session->levelIndex = 2;
    screen.ShowSaveReplayPage(&event);
    Settle();
    const std::vector<std::string> replays = {"LastReplay.rep", "old.rep"};

    // A leading space is refused as well. Each refusal raises the name-refused box, and OK clears
    // it.
    for (const char16_t* bad : {u"..\\Users", u"a/b", u"x\x01", u" a"}) {
        screen.replayNameBox->SetText(WideString(bad));
        screen.OnSaveReplay(&event);
        EXPECT_EQ(screen.shownPage, screen.saveReplayPage);
        const MessageBox* box = gui->Popup();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text.View(), Entry(ENTRY_NAME_REFUSED));
        gui->Popup()->OnOk(&event);
        EXPECT_EQ(gui->Popup(), nullptr);
    }
    const std::u16string reason = std::u16string(WideString::FromUtf8(strerror(EFBIG)).View());
    // Failing twice shows that each failure is reported on its own. Neither failure leaves a
    // partial mine.rep or touches LastReplay.rep.
    for (int attempt = 0; attempt < 2; attempt++) {
        screen.replayNameBox->SetText(WideString(u"mine"));
        std::string said;
        {
            FileSizeLimit limit(100);
            StderrCapture err;
            screen.OnSaveReplay(&event);
            said = err.Text();
        }
        EXPECT_THAT(said, ::testing::HasSubstr("cannot save Replays\\mine.rep: File too large"));
        EXPECT_EQ(screen.shownPage, screen.saveReplayPage);
        EXPECT_EQ(folder.folder.Names("Replays"), replays);
        EXPECT_EQ(folder.folder.Read("Replays/LastReplay.rep"), recorded);
        // Each save the player asks for is answered, the second failure too.
        screen.ShowSaveNotice();
        const auto* box = dynamic_cast<const TitledMessageBox*>(gui->Popup());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title.View(), Entry(ENTRY_NOT_SAVED));
        EXPECT_EQ(box->body.View(), u"Replays\\mine.rep\n" + Entry(ENTRY_COULD_NOT_SAVE) + u"\n" + reason);
        gui->Popup()->OnOk(&event);
    }
    // Once the limit's scope has ended, the same name saves, the play page returns, and no notice
    // is left to show.
    screen.OnSaveReplay(&event);
    EXPECT_EQ(screen.shownPage, screen.playPage);
    EXPECT_EQ(folder.folder.Read("Replays/mine.rep"), recorded);
    screen.ShowSaveNotice();
    EXPECT_EQ(gui->Popup(), nullptr);
}

// The name offered is one the save takes, however long the rider's name: the rider's part is cut
// short and the pack and the level's number stay.
TEST_F(MenuPlayPages, TheOfferedReplayNameIsSavedForARiderOfTheLongestName)
{
    WriteReplay("LastReplay.rep", "recorded");
    Build();
    const struct {
        std::u16string rider;
        std::u16string offered;
    } cases[] = {
        {std::u16string(SESSION_NAME_MAX, u'r'), std::u16string(81, u'r') + u"_Ten_3"},
        {std::u16string(81, u'q'), std::u16string(81, u'q') + u"_Ten_3"},
        {u"ann", u"ann_Ten_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.rider).ToUtf8());
        ctx->userList->Clear();
        Rider(u"Ten", 4, 2)->name.Set(c.rider.c_str());
        session->levelIndex = 2;
        OfferAndSave(c.offered);
    }
}

// A long pack name: the rider's part goes first, then the pack's end, up to the longest pack
// that can hold a level (88 characters: "Maps\" + pack + "\a.lev" is the session's 99).
TEST_F(MenuPlayPages, TheOfferedReplayNameCutsALongPackToTheEdge)
{
    WriteReplay("LastReplay.rep", "recorded");
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
    auto packOf = [&](size_t length) {
        std::u16string pack;
        while (pack.size() < length)
            pack += letters[pack.size() % letters.size()];
        return pack;
    };
    const size_t lengths[] = {79, 81, 84, 85, 88};
    // One level, a.lev, is written for each pack length; 88 is the longest the comment above
    // allows.
    for (size_t length : lengths)
        WriteLevel("Maps\\" + WideString(packOf(length)).ToUtf8() + "\\a.lev", Level("Long"));
    Build();
    const struct {
        size_t pack;
        std::u16string offered;
    } cases[] = {
        {79, u"rider_" + packOf(79) + u"_1"},
        {81, u"rid_" + packOf(81) + u"_1"},
        {84, u"_" + packOf(84) + u"_1"},
        {85, u"_" + packOf(84) + u"_1"},
        {88, u"_" + packOf(84) + u"_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        ctx->userList->Clear();
        Rider(packOf(c.pack).c_str(), 0, 0);
        // This confirms that the session accepted the long pack before the name is offered.
        ASSERT_EQ(session->LevelName(), u"a.lev");
        session->levelIndex = 0;
        OfferAndSave(c.offered);
    }
}

TEST_F(MenuPlayPages, SaveReplayWithoutAProfileOffersNoName)
{
    Build();
    // With no profile there is no rider, pack progress or offered name, and the box is left empty.
    session->levelIndex = 0;
    screen.ShowSaveReplayPage(&event);
    EXPECT_EQ(screen.replayNameBox->GetText().View(), u"");
}

TEST_F(MenuPlayPages, LevelCompleteShowsTheTimeAndTheButtonsOfTheRun)
{
    Build();
    struct Case {
        uint32_t level;
        bool playback;
        bool next;
        bool save;
    };
    // Level 9 is the last of "Ten": its progress reaches 9 and never passes it.
    const Case cases[] = {{3, false, true, true}, {9, false, false, true}, {3, true, false, false}};
    for (const Case& c : cases) {
        ctx->userList->Clear();
        Rider(u"Ten", 9, c.level);
        session->playback = c.playback;
        ctx->finalTimeMs = 90125;
        // Clearing shownPage makes each case show the page anew.
        screen.shownPage = nullptr;
        const int applause = Played(SOUND_APPLAUSE);
        screen.ShowLevelComplete(&event);
        EXPECT_EQ(Played(SOUND_APPLAUSE), applause + 1);
        EXPECT_EQ(screen.shownPage, screen.levelCompletePage);
        EXPECT_EQ(screen.completeTimeLabel->text.View(), u"01:30.12");
        EXPECT_EQ(Shown(screen.completeNextButton), c.next) << c.level << c.playback;
        EXPECT_EQ(Shown(screen.saveReplayButton), c.save) << c.level << c.playback;
        EXPECT_TRUE(Shown(screen.completeRetryButton));
        Settle();
    }
    // Showing the result page plays applause, never the menu slide.
    EXPECT_EQ(Played(SOUND_MENU_SLIDE), 0);
    // Shown already: the applause all the same, nothing else.
    screen.ShowLevelComplete(&event);
    EXPECT_EQ(Played(SOUND_APPLAUSE), 4);
}

TEST_F(MenuPlayPages, SaveReplaysBackButtonReturnsToLevelCompleteWithApplause)
{
    Build();
    screen.ShowLevelComplete(&event);
    Settle();
    screen.ShowSaveReplayPage(&event);
    Settle();
    EXPECT_FALSE(Shown(screen.levelCompletePage));
    // The back button is reached through the page's children and checked by its caption, entry
    // 107.
    ImageButton* back = static_cast<ImageButton*>(screen.saveReplayPage->ChildAt(screen.saveReplayPage->ChildCount()));
    ASSERT_EQ(back->caption, Entry(107));
    StylusEvent tap(back);
    // A stylus-up on the back button returns to the complete page. It plays applause a second time
    // and no slide.
    back->events[WIDGET_EVENT_STYLUS_UP].Fire(&tap);
    EXPECT_EQ(screen.shownPage, screen.levelCompletePage);
    EXPECT_TRUE(Shown(screen.levelCompletePage));
    EXPECT_EQ(Played(SOUND_APPLAUSE), 2);
    EXPECT_EQ(Played(SOUND_MENU_SLIDE), 0);
}

TEST_F(MenuPlayPages, LevelFailedShowsTheReasonAndNextOrSkip)
{
    Build();
    struct Case {
        uint32_t done;
        uint32_t level;
        std::vector<int32_t> skipped;
        uint8_t aborted;
        float timeMs;
        bool playback;
        uint8_t refused;  // the replay to watch was refused
        uint32_t reason;
        bool next;
        bool skip;
        bool retry;
    };
    // Reasons: 57 for a crash, 59 for an abort, 119 when the time is 0, and 133 when the replay
    // was refused. Next shows only below the frontier with no skip. Skip shows on the frontier or
    // on a skipped level, but not on the last level, in playback, or when five of five are already
    // skipped. The time label follows Retry.
    const Case cases[] = {
        {5, 2, {}, 0, 1000, false, 0, 57, true, false, true},    // crashed below the frontier
        {5, 5, {}, 1, 1000, false, 0, 59, false, true, true},    // aborted on the frontier
        {5, 2, {2}, 0, 1000, false, 0, 57, false, true, true},   // a skipped level offers the skip again
        {9, 9, {}, 0, 1000, false, 0, 57, false, false, true},   // the last level cannot be skipped
        {5, 5, {}, 0, 0, false, 0, 119, false, true, false},     // the level never started
        {5, 2, {}, 1, 1000, true, 0, 59, false, false, true},    // a watched replay
        {5, 2, {}, 0, 0, true, 0, 119, false, false, false},     // a watched replay whose level cannot start
        {5, 2, {}, 0, 0, true, 1, 133, false, false, false},     // a replay that cannot be played
        {5, 5, {0, 1, 2, 3, 4}, 0, 1000, false, 0, 57, false, false, true},  // too many skipped
    };
    for (const Case& c : cases) {
        ctx->userList->Clear();
        Rider(u"Ten", c.done, c.level, c.skipped);
        ctx->aborted = c.aborted;
        ctx->finalTimeMs = c.timeMs;
        session->playback = c.playback;
        // The replay-refused flag is reset in every case so that only the eighth case has it set.
        session->replayRefused = c.refused;
        screen.shownPage = nullptr;
        screen.ShowLevelFailed(&event);
        const std::string what = std::to_string(c.done) + "/" + std::to_string(c.level);
        EXPECT_EQ(screen.shownPage, screen.levelFailedPage) << what;
        EXPECT_EQ(screen.failedReasonLabel->text, Entry(c.reason)) << what;
        EXPECT_EQ(Shown(screen.failedNextButton), c.next) << what;
        EXPECT_EQ(Shown(screen.failedSkipButton), c.skip) << what;
        EXPECT_EQ(Shown(screen.failedRetryButton), c.retry) << what;
        EXPECT_EQ(Shown(screen.failedTimeLabel), c.retry) << what;
        Settle();
    }
    // The label keeps the last case's 1000 ms, shown as "00:01.00".
    EXPECT_EQ(screen.failedTimeLabel->text.View(), u"00:01.00");
    EXPECT_EQ(Played(SOUND_APPLAUSE) + Played(SOUND_MENU_SLIDE), 0);
}

TEST_F(MenuPlayPages, RetryNextAndSkipStartTheRightLevel)
{
    Build();
    Rider(u"Ten", 5, 2);
    OnPlayPage();
    screen.FillLevelList();
    screen.OnRetry(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_GAME);

    // Resetting makes the check below see only the Next handler's choice.
    screen.nextScreen = SCREEN_STAY;
    screen.OnDialogNextLevel(&event);
    // Next from level 2 moves both the session and the progress to 3.
    EXPECT_EQ(session->CurrentLevelIndex(), 3);
    EXPECT_EQ(Progress()->currentLevel, 3u);
    EXPECT_EQ(screen.NextScreen(), SCREEN_GAME);

    // The frontier level skipped: the next one opens and is selected.
    session->SelectLevel(5);
    // Skipping the frontier level 5 records it as skipped, raises levelsDone to 6 and selects
    // level 6.
    screen.OnDialogSkipLevel(&event);
    EXPECT_EQ(Progress()->skipped, std::vector<int32_t>{5});
    EXPECT_EQ(Progress()->levelsDone, 6u);
    EXPECT_EQ(session->CurrentLevelIndex(), 6);

    // Without a player name nothing happens.
    session->playerName.clear();
    screen.nextScreen = SCREEN_STAY;
    screen.OnDialogNextLevel(&event);
    screen.OnDialogSkipLevel(&event);
    EXPECT_EQ(screen.NextScreen(), SCREEN_STAY);
    EXPECT_EQ(session->CurrentLevelIndex(), 6);
}
