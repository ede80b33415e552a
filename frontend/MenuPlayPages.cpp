// The play, replays and records pages, the records table, the save-replay page and the two result
// pages, with the list fillers the page switches call.
#include "frontend/MenuScreen.h"

#include "foundation/VfsTree.h"
#include "foundation/VirtualFileSystem.h"
#include "foundation/WideString.h"
#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuHelpers.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/RaceTime.h"
#include "game/RecordFile.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/Painter.h"
#include "gui/Picture.h"
#include "gui/SpinBox.h"
#include "gui/TableView.h"
#include "platform/Files.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The large-font, centred style shared by every result label.
constexpr int32_t RESULT_LABEL_FLAGS = TEXT_FONT_20 | TEXT_CENTER;
constexpr int32_t RESULT_LABEL_HEIGHT = 40;
// The replay FillReplayList selects first when it is listed.
constexpr std::u16string_view LAST_REPLAY_FILE = u"LastReplay.rep";

// Assumes the context holds a session; it is dereferenced without a check.
GameSession& Session() { return *AppContext::Instance()->session; }

// The replay name offered for a level: rider_pack_level, with the rider's part and then the pack's
// cut short until the session takes it as a replay name (empty when even the rest does not fit).
std::u16string OfferedReplayName(std::u16string rider, std::u16string pack, const std::u16string& level)
{
    // The name is rebuilt on each call, so every trim below is tested against the whole name.
    auto name = [&] { return rider + u"_" + pack + u"_" + level; };
    auto fits = [&] { return GameSession::IsReplayNameAccepted(WideString(name())); };
    // Rider letters go first, one from the end per try, then pack letters; the level is never cut.
    // Should only names of up to 12 characters be accepted, "Speedy_Classic_7" (16) loses four
    // rider letters and becomes "Sp_Classic_7".
    while (!fits() && !rider.empty())
        rider.pop_back();
    while (!fits() && !pack.empty())
        pack.pop_back();
    // Returns empty if even "__" plus the level is refused.
    return fits() ? name() : std::u16string();
}

PackProgress* Progress()
{
    UserProfile* profile = CurrentProfile();
    // Null when there is no profile. The profile's answer may also be null, and every caller
    // checks for it.
    return profile ? profile->CurrentPackProgress(Session()) : nullptr;
}

// An orange button of the page with entry's caption, at entry's place (and size when sized).
ImageButton* AddButton(MenuScreen& menu, Picture* page, uint32_t entry, bool sized,
                       MemberCallback<MenuScreen>::Function onClick)
{
    auto* button = new ImageButton(page);
    button->SetPressedImage(u"_menu\\OrangeButtonON.pzi", nullptr);
    button->SetReleasedImage(u"_menu\\OrangeButtonOFF.pzi", nullptr);
    button->SetLabel(menu.Text(entry));
    const Rect rect = menu.PageRect(page, entry);
    // A sized button takes the entry's whole rect. Otherwise only its position is set.
    if (sized)
        button->SetRect(rect.x, rect.y, rect.width, rect.height);
    else
        button->SetPosition(rect.x, rect.y);
    // The click fires on stylus up, bound to the given member of menu.
    button->events[WIDGET_EVENT_STYLUS_UP].Bind(onClick, &menu);
    return button;
}

SpinBox* AddSpinBox(MenuScreen& menu, Picture* page, uint32_t entry, MemberCallback<MenuScreen>::Function onChange)
{
    auto* spin = new SpinBox(page);
    const Rect rect = menu.PageRect(page, entry);
    spin->MoveTo(rect.x, rect.y);
    spin->SetWidth(rect.width);
    // A change of selection calls onChange on menu.
    spin->selectionChanged.Bind(onChange, &menu);
    return spin;
}

ListBox* AddList(MenuScreen& menu, Picture* page, uint32_t entry)
{
    auto* list = new ListBox(page);
    const Rect rect = menu.PageRect(page, entry);
    list->SetRect(rect.x, rect.y, rect.width, rect.height);
    return list;
}

// A centred large-font label across the page at dy below its top.
Label* AddResultLabel(Picture* page, int32_t dx, int32_t dy)
{
    auto* label = new Label(page);
    // dx and dy offset the label from the page's corner, and the label always spans the page's
    // full width.
    label->SetRect(page->GetX() + dx, page->GetY() + dy, page->GetWidth(), RESULT_LABEL_HEIGHT);
    label->SetAlignment(RESULT_LABEL_FLAGS);
    return label;
}

// A stored text up to its NUL; empty when none is held.
std::u16string_view TextOf(const CountedText& text) { return text.Text() ? text.Text() : u""; }

std::u16string CurrentItem(const SpinBox* spin) { return std::u16string(spin->GetItem(spin->current).View()); }

std::u16string SelectedItem(const ListBox* list) { return std::u16string(list->GetItem(list->selected).View()); }

// "Maps\<pack>" holds the marker that numbers its level list. The pack name may come from
// "Users.dat": it must name one folder.
bool PackIsNumbered(const std::u16string& pack)
{
    if (!IsSafePathComponent(pack))
        return false;
    VfsFolder* root = ContextRootFolder();
    const VfsFolder* folder = root ? root->FindFolder(WideString(u"Maps\\" + pack)) : nullptr;
    return folder && folder->FindFile(WideString(u"need.index"));
}

std::u16string Decimal(const char* format, int32_t value)
{
    // A 32-bit value needs at most 12 characters with the formats used here ("%.2d " of the lowest
    // value), so 16 is enough. For example, Decimal("%.2d ", 3) gives "03 ".
    char digits[16];
    const int n = snprintf(digits, sizeof digits, format, value);
    // A failed snprintf returns a negative count and gives an empty string.
    return std::u16string(digits, digits + (n > 0 ? n : 0));
}

} // namespace

// ---- Building ---------------------------------------------------------------------------------

void MenuScreen::BuildPlayPage()
{
    // Both pack spin boxes share OnLevelPackChosen and OnLevelChosen. Those handlers act on
    // activeSpinBox and activeList, that is, on whichever page SwitchToPage showed last.
    playPackSpinBox = AddSpinBox(*this, playPage, ENTRY_PLAY_PACK_SPIN_BOX, &MenuScreen::OnLevelPackChosen);
    levelList = AddList(*this, playPage, ENTRY_LEVEL_LIST);
    levelList->selectionChanged.Bind(&MenuScreen::OnLevelChosen, this);
    playButton = AddButton(*this, playPage, ENTRY_RIDE_BUTTON, true, &MenuScreen::OnPlayLevel);
    skipButton = AddButton(*this, playPage, ENTRY_SKIP_BUTTON, true, &MenuScreen::OnSkipLevel);
}

void MenuScreen::BuildReplaysPage()
{
    replayList = AddList(*this, replaysPage, ENTRY_REPLAY_LIST);
    playReplayButton = AddButton(*this, replaysPage, ENTRY_WATCH_BUTTON, true, &MenuScreen::OnPlayReplay);
    deleteReplayButton = AddButton(*this, replaysPage, ENTRY_DELETE_REPLAY_BUTTON, true, &MenuScreen::OnDeleteReplay);
    // A double click deletes one replay, not two.
    deleteReplayButton->oncePerDoubleClick = 1;
    // The upload button is not stored; its handler reads replayList directly.
    AddButton(*this, replaysPage, ENTRY_UPLOAD_BUTTON, true, &MenuScreen::OnUploadReplay);
}

void MenuScreen::BuildRecordsPage()
{
    recordsPackSpinBox = AddSpinBox(*this, recordsPage, ENTRY_RECORDS_PACK_SPIN_BOX, &MenuScreen::OnLevelPackChosen);
    recordsLevelList = AddList(*this, recordsPage, ENTRY_RECORDS_LEVEL_LIST);
    recordsLevelList->selectionChanged.Bind(&MenuScreen::OnLevelChosen, this);
    showRecordsButton = AddButton(*this, recordsPage, ENTRY_SHOW_RECORDS_BUTTON, true, &MenuScreen::OnShowRecords);
}

void MenuScreen::BuildRecordsTablePage()
{
    recordsTable = new TableView(recordsTablePage);
    const Rect rect = PageRect(recordsTablePage, ENTRY_RECORDS_TABLE);
    recordsTable->SetRect(rect.x, rect.y, rect.width, rect.height);
    TableModel& model = recordsTable->model;
    // Row 0 is the header. FillRecordsTable rebuilds it, because clearing the rows removes it.
    model.SetColumnCount(2);
    model.AddRow();
    model.SetCell(0, 0, Text(ENTRY_RIDER_HEADING));
    model.SetCell(0, 1, Text(ENTRY_TIME_HEADING));
}

void MenuScreen::BuildSaveReplayPage()
{
    replayNameBox = new EditBox(saveReplayPage);
    const Rect rect = PageRect(saveReplayPage, ENTRY_REPLAY_NAME_BOX);
    replayNameBox->MoveTo(rect.x, rect.y);
    replayNameBox->SetWidth(rect.width);
    replayNameBox->SetReadOnly(false);
    // These focus handlers raise and lower the keyboard without holding page switches.
    replayNameBox->events[WIDGET_EVENT_FOCUS].Bind(&MenuScreen::OnNameBoxFocus, this);
    replayNameBox->events[WIDGET_EVENT_BLUR].Bind(&MenuScreen::OnNameBoxBlur, this);
    saveButton = AddButton(*this, saveReplayPage, ENTRY_SAVE_BUTTON, true, &MenuScreen::OnSaveReplay);
    // The back button returns to the level-complete page without saving.
    AddButton(*this, saveReplayPage, ENTRY_BACK_BUTTON, true, &MenuScreen::ShowLevelComplete);
}

void MenuScreen::BuildLevelCompletePage()
{
    Picture* page = levelCompletePage;
    // The save-replay and next buttons keep their own size at the entry's place; retry takes the
    // whole rect.
    saveReplayButton = AddButton(*this, page, ENTRY_SAVE_REPLAY_BUTTON, false, &MenuScreen::ShowSaveReplayPage);
    completeRetryButton = AddButton(*this, page, ENTRY_RETRY_BUTTON, true, &MenuScreen::OnRetry);
    completeNextButton = AddButton(*this, page, ENTRY_NEXT_BUTTON, false, &MenuScreen::OnDialogNextLevel);
    completeTimeLabel = AddResultLabel(page, 1, 20);
    completeTextLabel = AddResultLabel(page, 0, 50);
    // The text is picked once, at build time, from practiceMode. ShowLevelComplete never changes
    // it.
    completeTextLabel->SetText(
        Text(AppContext::Instance()->practiceMode ? ENTRY_PRACTICE_DONE_TEXT : ENTRY_FINISHED_TEXT));
}

void MenuScreen::BuildLevelFailedPage()
{
    Picture* page = levelFailedPage;
    failedRetryButton = AddButton(*this, page, ENTRY_RETRY_BUTTON, true, &MenuScreen::OnRetry);
    failedSkipButton = AddButton(*this, page, ENTRY_RESULT_SKIP_BUTTON, false, &MenuScreen::OnDialogSkipLevel);
    failedTimeLabel = AddResultLabel(page, 1, 21);
    // The next button takes the skip button's place: at most one of them shows.
    failedNextButton = AddButton(*this, page, ENTRY_RESULT_SKIP_BUTTON, false, &MenuScreen::OnDialogNextLevel);
    failedNextButton->SetLabel(Text(ENTRY_NEXT_BUTTON));
    failedReasonLabel = AddResultLabel(page, 0, 125);
    // This text is only a starting value: ShowLevelFailed rewrites it each time the page slides
    // in.
    failedReasonLabel->SetText(Text(AppContext::Instance()->aborted ? ENTRY_ABANDONED_TEXT : ENTRY_CRASHED_TEXT));
}

// ---- Lists ------------------------------------------------------------------------------------

int32_t MenuScreen::FillLevelList()
{
    // Fills whichever list SwitchToPage made active, which is the play or the records level list.
    if (!activeList)
        return 1;
    GameSession& session = Session();
    activeList->ClearItems();
    activeList->ItemsChanged();
    PackProgress* progress = Progress();
    // Every level of the user's own folder is open.
    if (progress && session.currentPack == USER_LEVELS_PACK)
        progress->levelsDone = session.LevelCount() - 1u;
    // Level numbers are shown only with progress, a level list and the pack's marker file.
    const bool numbered = progress && session.levelList && PackIsNumbered(session.currentPack);
    // Lists rows 0 through levelsDone, so levelsDone 3 gives four rows. Without progress or a
    // level list, no rows are listed.
    for (uint32_t j = 0; session.levelList && j < session.LevelCount() && progress && j <= progress->levelsDone; j++) {
        // An untitled level shows its file name alone, without the number.
        const std::u16string title = session.LevelTitle(int32_t(j));
        // In a numbered pack, a level at index 2 titled "Hills" shows as "03 Hills". A skipped
        // level also gets "(X)" appended.
        std::u16string text = title.empty() ? (*session.levelList)[j]
                              : numbered    ? Decimal("%.2d ", int32_t(j + 1)) + title
                                            : title;
        if (progress->FindSkipped(session, int32_t(j)) != -1)
            text += u"(X)";
        activeList->AddItem(WideString(text));
    }
    // The buttons follow whether the pack has levels at all, not how many rows were listed.
    if (session.LevelCount() > 0) {
        ShowWidget(playButton, true);
        ShowWidget(skipButton, true);
        // The progress's remembered level is selected; without progress, the session's current
        // level is.
        activeList->SetSelection(progress ? int32_t(progress->currentLevel) : session.CurrentLevelIndex());
    } else {
        ShowWidget(playButton, false);
        ShowWidget(skipButton, false);
    }
    return 1;
}

int32_t MenuScreen::FillLevelPackList()
{
    GameSession& session = Session();
    // Live mode is switched off first, even when there is no spin box to fill.
    session.SetLiveMode(false);
    if (!activeSpinBox)
        return 1;
    activeSpinBox->ClearItems();
    std::optional<NameList> packs;
    session.ListPacks(packs);
    // Without a pack list the spin box stays empty and the session's pack is left unchanged.
    if (!packs)
        return 1;
    for (const std::u16string& name : *packs) {
        activeSpinBox->AddItem(WideString(name));
        const UserProfile* profile = CurrentProfile();
        if (!profile)
            continue;
        const PackProgress* first = profile->ProgressAt(0);
        // When the profile has no progress yet, or its first progress names this pack, the
        // session's pack is set from the spin box's current item.
        if (profile->ProgressCount() == 0 || (first && first->packName.Equals(name.c_str())))
            session.SetPack(CurrentItem(activeSpinBox).c_str());
    }
    // The session's pack is selected if it is listed. If the session has no pack yet, it takes the
    // spin box's current item.
    if (!session.currentPack.empty()) {
        const int32_t at = FindItem(activeSpinBox, session.currentPack);
        if (at >= 0)
            activeSpinBox->Select(at);
    } else if (!CurrentItem(activeSpinBox).empty()) {
        session.SetPack(CurrentItem(activeSpinBox).c_str());
    }
    return 1;
}

int32_t MenuScreen::FillRecordsLists()
{
    FillLevelPackList();
    FillLevelList();
    return 1;
}

int32_t MenuScreen::FillReplayList()
{
    if (!activeList)
        return 1;
    activeList->ClearItems();
    // A selection left from an earlier fill may name another file or none.
    activeList->selected = -1;
    activeList->ItemsChanged();
    std::optional<NameList> replays;
    Session().ListReplays(replays);
    if (!replays)
        return 1;
    for (const std::u16string& name : *replays) {
        activeList->AddItem(WideString(name));
        // The last replay is selected when it is listed. Otherwise the first row is selected
        // below.
        if (name == LAST_REPLAY_FILE)
            activeList->SetSelection(int32_t(activeList->ItemCount() - 1));
    }
    if (activeList->selected < 0 && activeList->ItemCount() > 0)
        activeList->SetSelection(0);
    // The session's replay path follows the selected row.
    if (activeList->ItemCount() > 0)
        Session().SetReplayPath(SelectedItem(activeList).c_str());
    return 1;
}

int32_t MenuScreen::FillImagePackList()
{
    if (!activeSpinBox)
        return 1;
    activeSpinBox->ClearItems();
    std::optional<NameList> packs;
    Session().ListImagePacks(packs);
    if (!packs)
        return 1;
    for (const std::u16string& name : *packs)
        activeSpinBox->AddItem(WideString(name));
    if (UserProfile* profile = CurrentProfile()) {
        // The profile's pack is selected if it is listed. The current item is then stored back in
        // the profile, so a pack that is no longer listed is replaced by whatever item the box
        // shows.
        const int32_t at = FindItem(activeSpinBox, TextOf(profile->imagePack));
        if (at >= 0)
            activeSpinBox->Select(at);
        if (activeSpinBox->ItemCount() > 0)
            profile->SetImagePack(CurrentItem(activeSpinBox).c_str());
    }
    return 1;
}

int32_t MenuScreen::FillRecordsTable()
{
    if (!recordsTable)
        return 1;
    GameSession& session = Session();
    std::optional<std::vector<BestTimeRow>> rows;
    // The rows are fetched for the session's current level name.
    session.BestTimeRows(rows, session.LevelName().c_str());
    TableModel& model = recordsTable->model;
    // Clearing removes the header as well, so the columns and the header row are set again before
    // the data rows.
    model.ClearRows();
    model.SetColumnCount(2);
    model.AddRow();
    model.SetCell(0, 0, Text(ENTRY_RIDER_HEADING));
    model.SetCell(0, 1, Text(ENTRY_TIME_HEADING));
    if (rows) {
        for (const BestTimeRow& row : *rows) {
            model.AddRow();
            // Each added row is the last one, so its index is the count minus one.
            const int32_t r = int32_t(model.RowCount() - 1);
            model.SetCell(r, 0, WideString(row.player));
            model.SetCell(r, 1, WideString(row.time));
        }
    }
    recordsTable->UpdateScroll();
    return 1;
}

// ---- Play, replays and records ----------------------------------------------------------------

int32_t MenuScreen::OnLevelPackChosen(WidgetEvent*)
{
    if (!activeList || !activeSpinBox)
        return 1;
    // The view goes back to the top, because the new pack's list starts over.
    activeList->ScrollToRow(0);
    Session().SetPack(CurrentItem(activeSpinBox).c_str());
    activeList->ClearItems();
    activeList->ItemsChanged();
    FillLevelList();
    return 1;
}

int32_t MenuScreen::OnLevelChosen(WidgetEvent*)
{
    if (!activeList)
        return 1;
    GameSession& session = Session();
    // The session selects by list row, and the index used below is read back from the session.
    session.SelectLevel(activeList->selected);
    PackProgress* progress = Progress();
    const int32_t level = session.CurrentLevelIndex();
    if (progress)
        progress->currentLevel = uint32_t(level);
    // The skip button shows only on the furthest open level and never on the pack's last level.
    // With levelsDone 4 and a last index of 9, row 4 shows it and rows 0 to 3 hide it.
    ShowWidget(skipButton, progress && uint32_t(level) == progress->levelsDone && uint32_t(level) < session.LastLevelIndex());
    return 1;
}

int32_t MenuScreen::OnPlayLevel(WidgetEvent*)
{
    if (!activeList || activeList->ItemCount() == 0)
        return 1;
    GameSession& session = Session();
    if (PackProgress* progress = Progress())
        progress->currentLevel = uint32_t(session.CurrentLevelIndex());
    nextScreen = SCREEN_GAME;
    session.UseLastReplay();
    PlayClickSound();
    return 1;
}

int32_t MenuScreen::OnPlayReplay(WidgetEvent*)
{
    // A name the session refuses starts nothing: the run would replay whatever came before.
    if (HasSelection(activeList)
        && Session().UseNamedReplay(SelectedItem(activeList).c_str()))
        nextScreen = SCREEN_GAME;
    PlayClickSound();
    return 1;
}

int32_t MenuScreen::OnDeleteReplay(WidgetEvent*)
{
    if (HasSelection(activeList)) {
        // The row and its name are taken before anything can change the list.
        const int32_t at = activeList->selected;
        const std::u16string name = SelectedItem(activeList);
        // A delete the disk refused keeps its row, as the file stays, and says why.
        if (const Reason why = Session().DeleteReplay(name.c_str())) {
            if (GuiManager* gui = GuiManager::GetInstance())
                gui->ShowTitledMessageBox(WideString(Text(ENTRY_DELETE_REPLAY_BUTTON)),
                                          WideString(name + u"\n" + Text(ENTRY_COULD_NOT_DELETE) + u"\n"
                                                     + std::u16string(WideString::FromUtf8(ReasonText(why)).View())));
            PlayClickSound();
            return 1;
        }
        activeList->RemoveItem(at);
        // After a removal, if the deleted row was at or past the new last row, the new last row is
        // selected. Deleting row 4 of 5 selects row 3. Deleting row 1 leaves the list's own
        // selection. Emptying the list passes -1.
        const int32_t last = int32_t(activeList->ItemCount()) - 1;
        if (at >= last)
            activeList->SetSelection(last);
    }
    PlayClickSound();
    return 1;
}

int32_t MenuScreen::OnShowRecords(WidgetEvent*)
{
    GuiManager* gui = GuiManager::GetInstance();
    // Refuses when the table is already shown, when there is no manager, during an animation, or
    // when no level is selected.
    if (shownPage == recordsTablePage || !gui || gui->IsAnimating() || !HasSelection(activeList))
        return 1;
    // The table page keeps the records page's spin box and list active, so their handlers still
    // reach those widgets.
    if (SwitchToPage(recordsTablePage, ENTRY_RECORDS_TABLE_PAGE, activeSpinBox, activeList))
        FillRecordsTable();
    return 1;
}

// ---- Save replay and the results --------------------------------------------------------------

bool MenuScreen::SlideInDialogPage(Picture* page, SpinBox* spinBox, ListBox* list)
{
    GuiManager* gui = GuiManager::GetInstance();
    // These are the same guards as in SwitchToPage, so the page is not made visible when the
    // switch would refuse.
    if (!page || !gui || shownPage == page || gui->IsAnimating())
        return false;
    // Made visible first, so the switch plays no slide sound.
    page->SetVisible(true);
    // Every dialog page slides to the users page's entry place.
    return SwitchToPage(page, ENTRY_USERS_PAGE, spinBox, list);
}

int32_t MenuScreen::ShowSaveReplayPage(WidgetEvent*)
{
    // The save page has no list, so activeList becomes null while it is shown.
    if (!SlideInDialogPage(saveReplayPage, nullptr, nullptr))
        return 1;
    GameSession& session = Session();
    std::u16string name;
    const UserProfile* profile = CurrentProfile();
    // A name is offered only with a profile and a chosen level; otherwise the box starts empty.
    if (profile && session.levelIndex >= 0)
        name = OfferedReplayName(std::u16string(TextOf(profile->name)), session.currentPack,
                                 Decimal("%d", session.CurrentLevelIndex() + 1));
    if (replayNameBox) {
        GuiManager::GetInstance()->SetFocus(replayNameBox);
        replayNameBox->SetText(WideString(name));
    }
    return 1;
}

int32_t MenuScreen::OnSaveReplay(WidgetEvent*)
{
    // An empty name does nothing, not even a refusal box.
    if (!replayNameBox || replayNameBox->GetText().IsEmpty())
        return 1;
    // A name the session refuses, or a save that failed, keeps the page and says why.
    if (!GameSession::IsReplayNameAccepted(replayNameBox->GetText())) {
        ShowNameRefused();
        return 1;
    }
    if (!Session().SaveLastReplayAs(replayNameBox->GetText()))
        return 1;
    // A local event is made only to call the page handler. After a successful save the play page
    // slides in.
    WidgetEvent event;
    ShowPlayPage(&event);
    return 1;
}

int32_t MenuScreen::ShowLevelComplete(WidgetEvent*)
{
    AppContext* ctx = AppContext::Instance();
    // The applause plays even when the page switch below refuses.
    if (ctx->menuSounds && ctx->soundManager)
        ctx->soundManager->Play(SOUND_APPLAUSE, true, false);
    if (!SlideInDialogPage(levelCompletePage, activeSpinBox, activeList))
        return 1;
    if (completeTimeLabel)
        completeTimeLabel->SetText(WideString(FormatRaceTime(ctx->finalTimeMs)));
    GameSession& session = Session();
    // During replay playback there is no next level to offer and no replay to save.
    if (session.IsPlaybackMode()) {
        ShowWidget(completeNextButton, false);
        ShowWidget(saveReplayButton, false);
    } else {
        const PackProgress* progress = Progress();
        ShowWidget(saveReplayButton, true);
        // Next shows only when the current level is below levelsDone. With levelsDone 5, finishing
        // level 5 shows no next button.
        ShowWidget(completeNextButton, progress && uint32_t(session.CurrentLevelIndex()) < progress->levelsDone);
    }
    ShowWidget(completeRetryButton, true);
    return 1;
}

int32_t MenuScreen::ShowLevelFailed(WidgetEvent*)
{
    if (!SlideInDialogPage(levelFailedPage, activeSpinBox, activeList))
        return 1;
    AppContext* ctx = AppContext::Instance();
    if (failedTimeLabel)
        failedTimeLabel->SetText(WideString(FormatRaceTime(ctx->finalTimeMs)));
    GameSession& session = Session();
    if (session.IsPlaybackMode()) {
        ShowWidget(failedNextButton, false);
        ShowWidget(failedSkipButton, false);
    } else {
        const PackProgress* progress = Progress();
        const int32_t n = session.CurrentLevelIndex();
        const bool skipped = progress && progress->FindSkipped(session, n) != -1;
        // Next shows for a level below levelsDone that is not skipped. Otherwise the skip button
        // shows when the level can be skipped or is already skipped, so at most one of the two
        // shows.
        const bool next = progress && !skipped && uint32_t(n) < progress->levelsDone;
        ShowWidget(failedNextButton, next);
        ShowWidget(failedSkipButton, !next && progress && (progress->CanSkip(session, n) || skipped));
    }
    // Neither aborted nor timed: the level never started.
    const bool notStarted = !ctx->aborted && ctx->finalTimeMs == 0;
    // A refused replay and a level that could not start each get their own text.
    const uint32_t notStartedText = session.replayRefused ? ENTRY_REPLAY_CANNOT_PLAY : ENTRY_LEVEL_CANNOT_START;
    if (failedReasonLabel)
        failedReasonLabel->SetText(
            Text(notStarted ? notStartedText : ctx->aborted ? ENTRY_ABANDONED_TEXT : ENTRY_CRASHED_TEXT));
    // When the level never started, there is no time to show and no run to retry.
    ShowWidget(failedRetryButton, !notStarted);
    ShowWidget(failedTimeLabel, !notStarted);
    return 1;
}

int32_t MenuScreen::OnRetry(WidgetEvent*)
{
    // Retry goes straight back into the game on the same level.
    nextScreen = SCREEN_GAME;
    PlayClickSound();
    return 1;
}

// The next level when the current one is done, remembered, shown on the play page and started.
void MenuScreen::GoToNextLevel(bool skip)
{
    GameSession& session = Session();
    // Without a player name nothing happens, not even the click sound.
    if (session.PlayerName().empty())
        return;
    if (skip)
        if (UserProfile* profile = CurrentProfile())
            profile->SkipLevelInCurrentPack(session, session.CurrentLevelIndex());
    PackProgress* progress = Progress();
    // Moves on only when the current level is below levelsDone; otherwise the current level stays
    // selected.
    if (progress && uint32_t(session.CurrentLevelIndex()) < progress->levelsDone)
        session.SelectLevel(session.CurrentLevelIndex() + 1);
    // Only a move without a skip records the level in the progress here.
    if (!skip && progress)
        progress->currentLevel = uint32_t(session.CurrentLevelIndex());
    // The play page fills its lists and selection first, then OnPlayLevel starts the chosen level.
    WidgetEvent showEvent;
    ShowPlayPage(&showEvent);
    WidgetEvent playEvent;
    OnPlayLevel(&playEvent);
    PlayClickSound();
}

int32_t MenuScreen::OnDialogNextLevel(WidgetEvent*)
{
    // The next button moves on without skipping.
    GoToNextLevel(false);
    return 1;
}

int32_t MenuScreen::OnDialogSkipLevel(WidgetEvent*)
{
    // The skip button marks the current level skipped before moving on.
    GoToNextLevel(true);
    return 1;
}
