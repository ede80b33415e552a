/*
 * Drives the menu screen's page switching, the on-screen keyboard panel, the help texts, the
 * notice boxes, and the online login and replay upload. Each page handler goes through
 * SwitchToPage. It slides the shown page out and the new one to its entry's place, records the
 * page's spin box and list as activeSpinBox and activeList for the fill methods, and marks the GUI
 * as animating so later switches refuse until that state clears. The login and upload buttons only
 * show a connecting box and raise a request flag. RunOnlineRequests later turns one flag into a
 * NetExchange, and FollowExchange rewrites that box's text as the exchange advances. Each exchange
 * is tied to the popup that was showing when it began and is dropped once that popup changes.
 */
#include "frontend/MenuScreen.h"

#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuHelpers.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/NetClient.h"
#include "game/PasswordNotices.h"
#include "game/RecordFile.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "gui/Animation.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/ListBox.h"
#include "gui/MessageBox.h"
#include "graphics/BitmapFont.h"
#include "graphics/ScreenSize.h"
#include "gui/Painter.h"
#include "gui/SurfacePainter.h"
#include "gui/Picture.h"
#include "gui/SpinBox.h"
#include "gui/TextView.h"
#include "platform/Files.h"

#include <memory>
#include <string>

namespace {

// The texts of an exchange's box. Each later step repeats the lines before it, so the box reads as
// a growing log of the steps taken so far.
const char16_t CONNECTING[] = u"Connecting...";
const char16_t CONNECT_FAILED[] = u"Connecting... Failed";
const char16_t CONNECTED[] = u"Connecting... OK";
const char16_t LOGGING_IN[] = u"Connecting... OK\nLogging in...";
const char16_t LOGGED_IN[] = u"Connecting... OK\nLogging in...OK";
const char16_t LOGIN_FAILED[] = u"Connecting... OK\nLogging in...Failed";
const char16_t SENDING[] = u"Connecting... OK\nSending replay...";
const char16_t SENT[] = u"Connecting... OK\nSending replay...OK";
const char16_t SEND_FAILED[] = u"Connecting... OK\nSending replay...Failed";
const char16_t REPLAY_ERROR[] = u"Replay system error";

// The widest text a message box keeps on the screen: the box is 30 pixels wider.
constexpr int32_t MESSAGE_TEXT_WIDTH = SCREEN_WIDTH - 30;

// The manager may be absent, so every helper below checks for null before using it.
GuiManager* Gui() { return GuiManager::GetInstance(); }

// Hands the text to the manager's popup and does nothing when there is no manager.
void SetPopupText(const WideString& text)
{
    if (GuiManager* gui = Gui())
        gui->SetPopupText(text);
}

// Text in lines that fit width in the font: broken after a '/' or at a blank (which goes), and a
// part too wide for a line where it must be; the text as it is without a font.
std::u16string BrokenLines(std::u16string_view text, const BitmapFont* font, int32_t width)
{
    // With no font there is nothing to measure widths with, so the text comes back unbroken.
    if (!font)
        return std::u16string(text);
    auto fits = [&](const std::u16string& line) {
        int32_t w = 0, h = 0;
        font->MeasureText(WideString(line), w, h);
        return w <= width;
    };
    std::u16string lines, line, blank;
    // For "a/b c", where "a/b c" is too wide but "a/b" fits, the parts are "a/", then "b" with a
    // blank pending, then "c". The first two join as "a/b", and "c" does not fit after the blank,
    // so the result is "a/b\nc". A blank in front of a part that starts a new line is dropped.
    while (!text.empty()) {
        // A slash stays at the end of its part, so "a/b" may break after the slash. A blank is
        // consumed and only remembered in blank.
        const size_t cut = text.find_first_of(u"/ ");
        const bool atBlank = cut != std::u16string_view::npos && text[cut] == u' ';
        const size_t end = cut == std::u16string_view::npos ? text.size() : atBlank ? cut : cut + 1;
        std::u16string part(text.substr(0, end));
        text.remove_prefix(atBlank ? end + 1 : end);
        // The pending blank and the part join the current line only when the whole line still
        // fits.
        if (fits(line + blank + part)) {
            line += blank + part;
        } else {
            // The finished line is written out before the part starts a fresh one. An empty line
            // is skipped, so the text never begins with a newline.
            if (!line.empty())
                lines += line + u"\n";
            // A part wider than a line keeps as much of itself on each line as fits (one unit at
            // least).
            while (part.size() > 1 && !fits(part)) {
                size_t n = 1;
                // n grows while the next longer prefix still fits. For "abcdef" where four letters
                // fit, "abcd" goes on its own line and "ef" is carried on. Because n starts at 1,
                // even a single unit that is too wide is cut off, so part always shrinks and the
                // loop ends.
                while (n + 1 < part.size() && fits(part.substr(0, n + 1)))
                    n++;
                lines += part.substr(0, n) + u"\n";
                part.erase(0, n);
            }
            // What is left of the part, which either fits or is a single unit, becomes the new
            // current line.
            line = part;
        }
        // The blank is only written if the next part joins this line. A blank at the very end of
        // the text is lost.
        blank = atBlank ? u" " : u"";
    }
    // The last line gets no trailing newline.
    return lines + line;
}

// A slide of the widget toward (x, y); a slide out hides it on arrival.
void AddSlide(Widget* widget, int32_t x, int32_t y, bool out)
{
    GuiManager* gui = Gui();
    if (!gui || !widget)
        return;
    // The static_cast gives both arms of the conditional the common Animation* type.
    Animation* slide = out ? static_cast<Animation*>(new SlideOutAnimation(widget)) : new SlideAnimation(widget);
    slide->SetTarget(x, y);
    slide->SetStep(MenuScreen::SLIDE_STEP, MenuScreen::SLIDE_STEP);
    // The animation is created with new and handed to the manager, which runs it from here on.
    gui->AddAnimation(slide);
}

// Raises or lowers the keyboard panel; holdPages keeps page switches off until it arrives.
void SlideKeyboard(Picture* panel, bool in, bool holdPages)
{
    GuiManager* gui = Gui();
    if (!panel || !gui)
        return;
    // The newest slide of the panel replaces one still running: two opposite slides stepping
    // in the same frames would hold each other (and the page switches) forever.
    for (uint32_t i = 0; i < gui->AnimationCount(); i++)
        if (Animation* a = gui->AnimationAt(i); a->widget == panel)
            a->widget = nullptr;
    // The panel is made visible before it rises, so it is seen sliding in. A slide out hides it
    // only on arrival.
    if (in)
        panel->SetVisible(true);
    // Only y differs between the raised and lowered panel; x is 0 both ways.
    AddSlide(panel, 0, in ? MenuScreen::KEYBOARD_PANEL_IN_Y : MenuScreen::KEYBOARD_PANEL_OUT_Y, !in);
    // The animating state is what SwitchToPage checks, so with holdPages set, page switches refuse
    // until the manager clears it.
    if (holdPages)
        gui->SetAnimating(true);
}

void PlaySound(uint32_t id)
{
    // A sound plays only when menu sounds are on and a sound manager exists.
    AppContext* ctx = AppContext::Instance();
    if (ctx->menuSounds && ctx->soundManager)
        ctx->soundManager->Play(id, true, false);
}

bool IsReadOnly(const Widget* widget)
{
    // A widget that is not an edit box counts as writable, so it still raises the keyboard.
    const auto* box = dynamic_cast<const EditBox*>(widget);
    return box && box->readOnly;
}

// The other widget of a focus event; null for any other record.
Widget* OtherOf(WidgetEvent* event)
{
    // Only a FocusEvent carries the other widget; any other event gives null, which the focus
    // handlers treat as focus leaving to nothing.
    const auto* focus = dynamic_cast<FocusEvent*>(event);
    return focus ? focus->other : nullptr;
}

WideString TextOf(const EditBox* box) { return box ? box->GetText() : WideString(); }

} // namespace

// This is outside the anonymous namespace, so the other menu files can call it.
void PlayClickSound() { PlaySound(SOUND_BUTTON); }

// Returns false and changes nothing when the page is null, there is no manager, the page is
// already shown or an animation holds switches.
bool MenuScreen::SwitchToPage(Picture* page, uint32_t entry, SpinBox* spinBox, ListBox* list)
{
    GuiManager* gui = Gui();
    if (!page || !gui || shownPage == page || gui->IsAnimating())
        return false;
    // The slide sound plays only for a hidden page. SlideInDialogPage makes its page visible first
    // so that it gets no sound.
    if (!page->visible)
        PlaySound(SOUND_MENU_SLIDE);
    page->SetVisible(true);
    // The active widgets are recorded before any fill method runs, because the fillers work only
    // on activeSpinBox and activeList. A null here leaves them with nothing to fill.
    activeSpinBox = spinBox;
    activeList = list;
    // The old page slides to the parking row and is hidden when it arrives.
    if (shownPage)
        AddSlide(shownPage, 0, PARKED_PAGE_Y, true);
    const Rect target = EntryRect(entry);
    AddSlide(page, target.x, target.y, false);
    page->BringToFront();
    // This is set after both slides are added. From now on this method, SlideInDialogPage and
    // OnShowRecords refuse until the manager clears the state.
    gui->SetAnimating(true);
    // shownPage changes at once, not when the slide ends, so a second request for the same page is
    // refused during the slide.
    shownPage = page;
    return true;
}

int32_t MenuScreen::ShowPlayPage(WidgetEvent*)
{
    // The lists are filled only on a real switch. The pack list comes first because it sets the
    // session's pack, which FillLevelList reads.
    if (SwitchToPage(playPage, ENTRY_PLAY_PAGE, playPackSpinBox, levelList)) {
        FillLevelPackList();
        FillLevelList();
        Gui()->SetFocus(levelList);
    }
    return 1;
}

int32_t MenuScreen::ShowReplaysPage(WidgetEvent*)
{
    // The replays page has a list but no spin box, so activeSpinBox becomes null.
    if (SwitchToPage(replaysPage, ENTRY_REPLAYS_PAGE, nullptr, replayList)) {
        FillReplayList();
        Gui()->SetFocus(replayList);
    }
    return 1;
}

int32_t MenuScreen::ShowUsersPage(WidgetEvent*)
{
    if (SwitchToPage(usersPage, ENTRY_USERS_PAGE, userSpinBox, nullptr))
        FillUserList();
    return 1;
}

int32_t MenuScreen::ShowRecordsPage(WidgetEvent*)
{
    if (SwitchToPage(recordsPage, ENTRY_RECORDS_PAGE, recordsPackSpinBox, recordsLevelList)) {
        FillRecordsLists();
        Gui()->SetFocus(recordsLevelList);
    }
    return 1;
}

int32_t MenuScreen::ShowOptionsPage(WidgetEvent*)
{
    // The image pack list is filled before the user's settings are applied to the page.
    if (SwitchToPage(optionsPage, ENTRY_OPTIONS_PAGE, imagePackSpinBox, nullptr)) {
        FillImagePackList();
        ApplyUserSettings();
    }
    return 1;
}

int32_t MenuScreen::ShowHelpPage(WidgetEvent*)
{
    // The help page needs no filling: its widgets are built once in BuildHelpPage.
    SwitchToPage(helpPage, ENTRY_HELP_PAGE, nullptr, nullptr);
    return 1;
}

int32_t MenuScreen::OnEditFocusGained(WidgetEvent* event)
{
    // Focus passing between the fields that share the panel keeps it where it is.
    const Widget* from = OtherOf(event);
    // Focus from the user spin box counts as coming from a field sharing the panel only when its
    // edit is read-only.
    if (from && ((from == userSpinBox && userSpinBox->edit->readOnly) || from == loginBox || from == passwordBox
                 || from == newUserButton))
        return 1;
    // A read-only edit box gets no keyboard.
    if (event && IsReadOnly(event->sender))
        return 1;
    // Page switches are held while the panel rises.
    SlideKeyboard(keyboardPanel, true, true);
    return 1;
}

int32_t MenuScreen::OnEditFocusLost(WidgetEvent* event)
{
    const Widget* to = OtherOf(event);
    // The panel stays raised when focus moves to a field sharing it, or to the user spin box's
    // edit while that edit is writable. Focus going anywhere else, or to nothing, lowers the
    // panel.
    if (to && (to == userSpinBox || to == loginBox || to == passwordBox || to == newUserButton
               || (userSpinBox && to == userSpinBox->edit && !userSpinBox->edit->readOnly)))
        return 1;
    SlideKeyboard(keyboardPanel, false, true);
    return 1;
}

int32_t MenuScreen::OnNameBoxFocus(WidgetEvent* event)
{
    if (event && IsReadOnly(event->sender))
        return 1;
    // The save-replay name box raises the panel without holding page switches, unlike the fields
    // handled above.
    SlideKeyboard(keyboardPanel, true, false);
    return 1;
}

int32_t MenuScreen::OnNameBoxBlur(WidgetEvent*)
{
    // The panel is lowered on every blur of the name box, with no check of where focus goes.
    SlideKeyboard(keyboardPanel, false, false);
    return 1;
}

int32_t MenuScreen::OnKeyboardKey(WidgetEvent* event)
{
    const auto* key = dynamic_cast<KeyEvent*>(event);
    // Enter clears focus, which ends editing. Other keys are left to the keyboard's own handling.
    if (key && key->key == KEY_ENTER && Gui())
        Gui()->SetFocus(nullptr);
    return 1;
}

int32_t MenuScreen::OnHelpButton(WidgetEvent*)
{
    // Each row ties a page, through a member pointer, to the title and body entries of its help.
    struct HelpText {
        Picture* MenuScreen::*page;
        uint32_t title;
        uint32_t body;
    };
    static const HelpText TEXTS[] = {
        {&MenuScreen::usersPage, ENTRY_USERS_HELP_TITLE, ENTRY_USERS_HELP},
        {&MenuScreen::playPage, ENTRY_PLAY_HELP_TITLE, ENTRY_PLAY_HELP},
        {&MenuScreen::replaysPage, ENTRY_REPLAYS_HELP_TITLE, ENTRY_REPLAYS_HELP},
        {&MenuScreen::optionsPage, ENTRY_OPTIONS_HELP_TITLE, ENTRY_OPTIONS_HELP},
        {&MenuScreen::recordsPage, ENTRY_RECORDS_HELP_TITLE, ENTRY_RECORDS_HELP},
        {&MenuScreen::controlsPage, ENTRY_CONTROLS_HELP_TITLE, ENTRY_CONTROLS_HELP},
        {&MenuScreen::helpPage, ENTRY_HELP_PAGE_HELP_TITLE, ENTRY_HELP_PAGE_HELP},
    };
    GuiManager* gui = Gui();
    if (!gui)
        return 1;
    // When no page is shown yet, the general help is used instead.
    if (!shownPage) {
        gui->ShowTitledMessageBox(WideString(Text(ENTRY_NO_PAGE_HELP_TITLE)), WideString(Text(ENTRY_NO_PAGE_HELP)));
        return 1;
    }
    // A shown page with no row here, such as the records table or a result page, gets no box at
    // all.
    for (const HelpText& t : TEXTS)
        if (shownPage == this->*t.page) {
            gui->ShowTitledMessageBox(WideString(Text(t.title)), WideString(Text(t.body)));
            break;
        }
    return 1;
}

int32_t MenuScreen::OnHelpTopicChosen(WidgetEvent* event)
{
    // Only a spin box sender can choose a topic. Any other event is ignored.
    const auto* box = event ? dynamic_cast<const SpinBox*>(event->sender) : nullptr;
    if (!box || !helpText)
        return 1;
    // Topic i is ENTRY_LAST_TOPIC_NAME - i by name and ENTRY_LAST_TOPIC_TEXT - i by text; Text gives
    // "Undefined" past the table.
    helpText->SetText(WideString(Text(uint32_t(int32_t(ENTRY_LAST_TOPIC_TEXT) - box->current))));
    // A new topic starts at its top rather than at the old topic's scroll position.
    if (helpText->scrollBar)
        helpText->scrollBar->SetValue(0);
    return 1;
}

void MenuScreen::BuildHelpPage()
{
    const Rect textRect = PageRect(helpPage, ENTRY_HELP_TEXT);
    helpText = new TextView(helpPage);
    helpText->SetRect(textRect.x, textRect.y, textRect.width, textRect.height);
    // The page opens on the first topic's text, which matches the item selected below.
    helpText->SetText(WideString(Text(ENTRY_FIRST_TOPIC_TEXT)));
    helpText->SetTextFlags(TEXT_SMALL);

    const Rect topicRect = PageRect(helpPage, ENTRY_TOPIC_SPIN_BOX);
    auto* topics = new SpinBox(helpPage);
    topics->MoveTo(topicRect.x, topicRect.y);
    topics->SetSize(topicRect.width, topicRect.height);
    // Names are added from the last entry down to the first.
    for (uint32_t entry = ENTRY_LAST_TOPIC_NAME; entry >= ENTRY_FIRST_TOPIC_NAME; entry--)
        topics->AddItem(WideString(Text(entry)));
    // Selects the final item, which holds ENTRY_FIRST_TOPIC_NAME. This is done before the handler
    // is bound, so this selection cannot reach OnHelpTopicChosen.
    topics->Select(int32_t(ENTRY_LAST_TOPIC_NAME - ENTRY_FIRST_TOPIC_NAME));
    topics->selectionChanged.Bind<MenuScreen>(&MenuScreen::OnHelpTopicChosen, this);
}

std::u16string MenuScreen::KeyProblemText(uint32_t lead, std::u16string_view key, std::u16string_view reason) const
{
    // Without a painter there is no font, and BrokenLines returns the key and the reason unbroken.
    const BitmapFont* font = painter ? painter->fonts[FONT_REGULAR] : nullptr;
    // The lead text is its own line. The key and the reason are each broken to the message width,
    // so a long path stays inside the box.
    return std::u16string(Text(lead)) + u"\n" + BrokenLines(key, font, MESSAGE_TEXT_WIDTH) + u"\n"
        + BrokenLines(reason, font, MESSAGE_TEXT_WIDTH);
}

std::u16string MenuScreen::UnopenedText(const KeyProblem& reason) const
{
    // The key name and the reason come as UTF-8 and are widened before being laid out.
    return KeyProblemText(ENTRY_PASSWORD_UNOPENED, WideString::FromUtf8(PasswordNotices::KeyName()).View(),
                          WideString::FromUtf8(reason.Text()).View());
}

void MenuScreen::ShowSaveNotice()
{
    GuiManager* gui = Gui();
    AppContext* ctx = AppContext::Instance();
    GameSession* session = ctx->session;
    // Shows at most one notice per call, and none while a popup or an animation is up. The
    // remaining notices wait for later calls.
    if (!gui || !session || gui->Popup() || gui->IsAnimating())
        return;
    UserProfile* rider = ctx->userList ? ctx->userList->Current() : nullptr;
    KeyProblem reason;
    // The unopened-password notice comes first, and only on the users page for a rider with a
    // name. The lambda runs only if FirstShownUnopened calls it, and it fills reason, which the
    // box text then uses.
    if (shownPage == usersPage && rider && rider->name.IsSet()
        && session->passwordNotices.FirstShownUnopened(rider->name.Text(),
                                                       [&] { return ctx->userList->StoredPasswordUnopened(&reason); })) {
        gui->ShowTitledMessageBox(WideString(Text(ENTRY_PASSWORD_NOT_OPENED)), WideString(UnopenedText(reason)));
        return;
    }
    if (!session->saveNotices.Pending())
        return;
    std::u16string file, kept;
    // Each Take call removes the notice it returns, so later calls move on. The order is: an
    // unkept password, then a damaged file, then a plain failed save.
    if (session->saveNotices.TakeUnkeptPassword(file, kept)) {
        gui->ShowTitledMessageBox(WideString(Text(ENTRY_PASSWORD_NOT_KEPT)),
                                  WideString(KeyProblemText(ENTRY_KEY_UNUSABLE, file, kept)));
        return;
    }
    if (session->saveNotices.TakeDamaged(file, kept)) {
        std::u16string body = file + u"\n" + Text(ENTRY_COULD_NOT_READ);
        // The "kept in" lines are added only when a path to the kept copy came back.
        if (!kept.empty())
            body += u"\n" + std::u16string(Text(ENTRY_KEPT_IN)) + u"\n" + kept;
        gui->ShowTitledMessageBox(WideString(Text(ENTRY_NOT_READ)), WideString(body));
        return;
    }
    Reason why;
    // Pending promised a notice, and this last kind takes it without a result check.
    session->saveNotices.Take(file, why);
    const std::u16string body = file + u"\n" + Text(ENTRY_COULD_NOT_SAVE) + u"\n"
                                + std::u16string(WideString::FromUtf8(ReasonText(why)).View());
    gui->ShowTitledMessageBox(WideString(Text(ENTRY_NOT_SAVED)), WideString(body));
}

void MenuScreen::ShowNameRefused()
{
    if (GuiManager* gui = Gui())
        gui->ShowMessageBox(WideString(Text(ENTRY_NAME_REFUSED)));
}

int32_t MenuScreen::OnLoginButton(WidgetEvent*)
{
    PlayClickSound();
    // The box shown here becomes the exchange's popup when RunOnlineRequests starts the exchange.
    // Closing the box later drops the exchange.
    if (GuiManager* gui = Gui())
        gui->ShowMessageBox(WideString(CONNECTING));
    // This only raises the flag; the connection itself starts in RunOnlineRequests.
    loginRequested = 1;
    return 1;
}

int32_t MenuScreen::OnUploadReplay(WidgetEvent*)
{
    // With no replay selected, there is no box, no sound and no request.
    if (!HasSelection(replayList))
        return 1;
    PlayClickSound();
    if (GuiManager* gui = Gui())
        gui->ShowMessageBox(WideString(CONNECTING));
    uploadRequested = 1;
    return 1;
}

int32_t MenuScreen::OnStoreLogin(WidgetEvent*)
{
    AppContext* ctx = AppContext::Instance();
    WideString login = TextOf(loginBox);
    WideString password = TextOf(passwordBox);
    // An empty field leaves the user list's stored value as it is. The context, however, always
    // takes both fields, empty or not.
    if (ctx->userList && !login.IsEmpty())
        ctx->userList->SetOnlineLogin(login.CStr());
    if (ctx->userList && !password.IsEmpty())
        ctx->userList->SetOnlinePassword(password.CStr());
    ctx->onlineLogin = login;
    ctx->onlinePassword = password;
    return 1;
}

void MenuScreen::RunOnlineRequests()
{
    if (exchange) {
        FollowExchange();
        return; // one exchange at a time: a pending upload waits for its end
    }
    AppContext* ctx = AppContext::Instance();
    // A null server address becomes an empty view rather than being read.
    const std::string_view address = ctx->online.serverAddress ? ctx->online.serverAddress : "";
    // A login request goes ahead of an upload. Its flag is cleared before the checks, so a refused
    // login is not tried again on the next call.
    if (loginRequested) {
        loginRequested = 0;
        // The stored password is consulted only when the field is empty. PasswordNotOpened may
        // fill passwordBox, and TextOf reads the box again below, so the login uses that password.
        if (TextOf(passwordBox).IsEmpty() && PasswordNotOpened())
            return;
        BeginExchange(NetExchange::StartLogin(ctx->online, address, TextOf(loginBox), TextOf(passwordBox)), false);
        return;
    }
    if (!uploadRequested)
        return;
    if (!activeList) {
        // The replays page slid out before the request ran: there is no replay to name.
        uploadRequested = 0;
        return;
    }
    // With the list there but nothing selected, the flag stays set and the request waits for a
    // selection.
    if (!HasSelection(activeList))
        return;
    // The flag is cleared before the checks below, so a failure shows once and is not repeated.
    uploadRequested = 0;
    if (PasswordNotOpened())
        return;
    WideString name = activeList->GetItem(activeList->selected);
    VfsFolder* root = ContextRootFolder();
    std::unique_ptr<StreamReader> reader(
        root ? root->OpenRead(WideString::PrefixChars(u"Replays\\", name)) : nullptr);
    if (!reader) {
        SetPopupText(REPLAY_ERROR);
        return;
    }
    ctx->session->SetReplayPath(name.CStr());
    // The file is read here: the exchange's thread touches nothing of the file system.
    std::vector<uint8_t> replay;
    // Whether the read worked is passed, negated, as the last argument of StartUpload.
    const bool read = ReadWholeReplay(reader.get(), replay);
    // The file is closed before the exchange starts.
    reader.reset();
    BeginExchange(NetExchange::StartUpload(ctx->online, address, ctx->onlineLogin, ctx->onlinePassword,
                      std::move(replay), !read),
        true);
}

// Returns true, with the reason put in the popup, when the user list reports the stored password
// as unopened.
bool MenuScreen::PasswordNotOpened()
{
    AppContext* ctx = AppContext::Instance();
    UserList* users = ctx->userList;
    const UserProfile* rider = users ? users->Current() : nullptr;
    // Whether the password was set is captured before the call below, so a password that call
    // leaves set can be told from one that was set already.
    const bool wasNotOpened = rider && !rider->password.IsSet();
    KeyProblem reason;
    if (users && users->StoredPasswordUnopened(&reason)) {
        SetPopupText(WideString(UnopenedText(reason)));
        return true;
    }
    // A password that became set is copied to the context and to the field, so the next login or
    // upload uses it.
    if (wasNotOpened && rider->password.IsSet()) {
        ctx->onlinePassword.Set(rider->password.Text());
        if (passwordBox)
            passwordBox->SetText(ctx->onlinePassword);
    }
    return false;
}

// Takes ownership of the exchange and ties it to the popup showing now, which is the connecting
// box. Clearing the connected flag lets FollowExchange show the connected lines once for this
// exchange.
void MenuScreen::BeginExchange(std::unique_ptr<NetExchange> started, bool upload)
{
    GuiManager* gui = Gui();
    exchange = std::move(started);
    exchangePopup = gui ? gui->Popup() : nullptr;
    exchangeUpload = upload ? 1 : 0;
    exchangeConnectedShown = 0;
}

void MenuScreen::FollowExchange()
{
    // First drops the exchange if its popup has gone, so a closed box stops any further text.
    DropOrphanedExchange();
    if (!exchange)
        return;
    const NetStage stage = exchange->Stage();
    // While connecting, the box keeps the text it already has.
    if (stage == NetStage::Connecting)
        return;
    const NetResult result = exchange->Result();
    // A finished exchange that never connected gets only the connect failure line.
    if (stage == NetStage::Finished && !result.connected) {
        SetPopupText(CONNECT_FAILED);
    } else {
        // The connected lines are shown once, on the first call after the connecting stage.
        if (!exchangeConnectedShown) {
            SetPopupText(CONNECTED);
            SetPopupText(exchangeUpload ? SENDING : LOGGING_IN);
            exchangeConnectedShown = 1;
        }
        // Any unfinished stage after connecting waits with the sending or logging-in line shown.
        if (stage != NetStage::Finished)
            return;
        // Only a "no" of the service itself blames the login; silence and an error of the
        // service say so.
        const WideString failed(exchangeUpload ? SEND_FAILED : LOGIN_FAILED);
        auto withReason = [&](const WideString& reason) {
            return WideString::Concat(WideString::ConcatChars(failed, u"\n"), reason);
        };
        switch (result.answer) {
        case NetAnswer::Accepted:
            SetPopupText(exchangeUpload ? SENT : LOGGED_IN);
            break;
        case NetAnswer::Refused:
            // A refused upload shows the bare failure line. A refused login adds the refusal as
            // its reason.
            SetPopupText(exchangeUpload ? failed : withReason(WideString(Text(ENTRY_LOGIN_REFUSED))));
            break;
        case NetAnswer::ServiceError:
            // The status number is appended after a space: with status 503 the box ends in the
            // failure line, a newline, the service error text and " 503".
            SetPopupText(withReason(WideString::Concat(WideString(Text(ENTRY_SERVICE_ERROR)),
                WideString::FromUtf8(" " + std::to_string(result.status)))));
            break;
        case NetAnswer::NoAnswer:
            SetPopupText(withReason(WideString(Text(ENTRY_NO_ANSWER))));
            break;
        case NetAnswer::TooLong:
            SetPopupText(withReason(WideString(Text(ENTRY_TOO_LONG))));
            break;
        case NetAnswer::NotSent:
            SetPopupText(failed);
            break;
        }
    }
    // After any final text the exchange ends, but the popup stays up showing the result.
    exchange.reset();
    exchangePopup = nullptr;
}

void MenuScreen::DropOrphanedExchange()
{
    GuiManager* gui = Gui();
    // With no manager, or with a different popup than the one the exchange began with (closed or
    // replaced), nobody is watching, so the exchange is dropped without further text.
    if (exchange && (!gui || gui->Popup() != exchangePopup)) {
        exchange.reset();
        exchangePopup = nullptr;
    }
}
