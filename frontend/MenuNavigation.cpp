#include "frontend/MenuScreen.h"

#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "frontend/MenuHelpers.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/NetClient.h"
#include "game/RecordFile.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "gui/Animation.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/ListBox.h"
#include "gui/Painter.h"
#include "gui/Picture.h"
#include "gui/SpinBox.h"
#include "gui/TextView.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Slide targets of the six page buttons' pages.
enum : uint32_t {
    ENTRY_USERS_PAGE = 6,
    ENTRY_PLAY_PAGE = 10,
    ENTRY_OPTIONS_PAGE = 11,
    ENTRY_RECORDS_PAGE = 12,
    ENTRY_HELP_PAGE = 13,
    ENTRY_REPLAYS_PAGE = 14,
    ENTRY_LOGIN_REFUSED = 56,
    ENTRY_HELP_TEXT = 88,
    ENTRY_FIRST_TOPIC_TEXT = 93,
    ENTRY_LAST_TOPIC_TEXT = 98,
    ENTRY_TOPIC_SPIN_BOX = 99,
    ENTRY_FIRST_TOPIC_NAME = 101,
    ENTRY_LAST_TOPIC_NAME = 106,
};

const char16_t CONNECTING[] = u"Connecting...";
const char16_t CONNECT_FAILED[] = u"Connecting... Failed";
const char16_t CONNECTED[] = u"Connecting... OK";
const char16_t LOGGING_IN[] = u"Connecting... OK\nLogging in...";
const char16_t LOGGED_IN[] = u"Connecting... OK\nLogging in...OK";
const char16_t LOGIN_FAILED[] = u"Connecting... OK\nLogging in...Failed\n";
const char16_t SENDING[] = u"Connecting... OK\nSending replay...";
const char16_t SENT[] = u"Connecting... OK\nSending replay...OK";
const char16_t SEND_FAILED[] = u"Connecting... OK\nSending replay...Failed";
const char16_t REPLAY_ERROR[] = u"Replay system error";

GuiManager* Gui() { return GuiManager::GetInstance(); }

void SetPopupText(const WideString& text)
{
    if (GuiManager* gui = Gui())
        gui->SetPopupText(text);
}

// A slide of the widget toward (x, y); a slide out hides it on arrival.
void AddSlide(Widget* widget, int32_t x, int32_t y, bool out)
{
    GuiManager* gui = Gui();
    if (!gui || !widget)
        return;
    Animation* slide = out ? static_cast<Animation*>(new SlideOutAnimation(widget)) : new SlideAnimation(widget);
    slide->SetTarget(x, y);
    slide->SetStep(MenuScreen::SLIDE_STEP, MenuScreen::SLIDE_STEP);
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
    if (in)
        panel->SetVisible(true);
    AddSlide(panel, 0, in ? MenuScreen::KEYBOARD_PANEL_IN_Y : MenuScreen::KEYBOARD_PANEL_OUT_Y, !in);
    if (holdPages)
        gui->SetAnimating(true);
}

void PlaySound(uint32_t id)
{
    AppContext* ctx = AppContext::Instance();
    if (ctx->menuSounds && ctx->soundManager)
        ctx->soundManager->Play(id, true, false);
}

bool IsReadOnly(const Widget* widget)
{
    const auto* box = dynamic_cast<const EditBox*>(widget);
    return box && box->readOnly;
}

// The other widget of a focus event; null for any other record.
Widget* OtherOf(WidgetEvent* event)
{
    const auto* focus = dynamic_cast<FocusEvent*>(event);
    return focus ? focus->other : nullptr;
}

WideString TextOf(const EditBox* box) { return box ? box->GetText() : WideString(); }

} // namespace

void PlayClickSound() { PlaySound(SOUND_BUTTON); }

bool MenuScreen::SwitchToPage(Picture* page, uint32_t entry, SpinBox* spinBox, ListBox* list)
{
    GuiManager* gui = Gui();
    if (!page || !gui || shownPage == page || gui->IsAnimating())
        return false;
    if (!page->visible)
        PlaySound(SOUND_MENU_SLIDE);
    page->SetVisible(true);
    activeSpinBox = spinBox;
    activeList = list;
    if (shownPage)
        AddSlide(shownPage, 0, PARKED_PAGE_Y, true);
    const Rect target = EntryRect(entry);
    AddSlide(page, target.x, target.y, false);
    page->BringToFront();
    gui->SetAnimating(true);
    shownPage = page;
    return true;
}

int32_t MenuScreen::ShowPlayPage(WidgetEvent*)
{
    if (SwitchToPage(playPage, ENTRY_PLAY_PAGE, playPackSpinBox, levelList)) {
        FillLevelPackList();
        FillLevelList();
        Gui()->SetFocus(levelList);
    }
    return 1;
}

int32_t MenuScreen::ShowReplaysPage(WidgetEvent*)
{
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
    if (SwitchToPage(optionsPage, ENTRY_OPTIONS_PAGE, imagePackSpinBox, nullptr)) {
        FillImagePackList();
        ApplyUserSettings();
    }
    return 1;
}

int32_t MenuScreen::ShowHelpPage(WidgetEvent*)
{
    SwitchToPage(helpPage, ENTRY_HELP_PAGE, nullptr, nullptr);
    return 1;
}

int32_t MenuScreen::OnEditFocusGained(WidgetEvent* event)
{
    // Focus passing between the fields that share the panel keeps it where it is.
    const Widget* from = OtherOf(event);
    if (from && ((from == userSpinBox && userSpinBox->edit->readOnly) || from == loginBox || from == passwordBox
                 || from == newUserButton))
        return 1;
    if (event && IsReadOnly(event->sender))
        return 1;
    SlideKeyboard(keyboardPanel, true, true);
    return 1;
}

int32_t MenuScreen::OnEditFocusLost(WidgetEvent* event)
{
    const Widget* to = OtherOf(event);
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
    SlideKeyboard(keyboardPanel, true, false);
    return 1;
}

int32_t MenuScreen::OnNameBoxBlur(WidgetEvent*)
{
    SlideKeyboard(keyboardPanel, false, false);
    return 1;
}

int32_t MenuScreen::OnKeyboardKey(WidgetEvent* event)
{
    const auto* key = dynamic_cast<KeyEvent*>(event);
    if (key && key->key == KEY_ENTER && Gui())
        Gui()->SetFocus(nullptr);
    return 1;
}

int32_t MenuScreen::OnHelpButton(WidgetEvent*)
{
    struct HelpText {
        Picture* MenuScreen::*page;
        uint32_t title;
        uint32_t body;
    };
    static const HelpText TEXTS[] = {
        {&MenuScreen::usersPage, 76, 77},   {&MenuScreen::playPage, 78, 79},
        {&MenuScreen::replaysPage, 80, 81}, {&MenuScreen::optionsPage, 82, 83},
        {&MenuScreen::recordsPage, 84, 85}, {&MenuScreen::controlsPage, 86, 87},
        {&MenuScreen::helpPage, 91, 92},
    };
    constexpr uint32_t NO_PAGE_TITLE = 89, NO_PAGE_BODY = 90;
    GuiManager* gui = Gui();
    if (!gui)
        return 1;
    if (!shownPage) {
        gui->ShowTitledMessageBox(WideString(Text(NO_PAGE_TITLE)), WideString(Text(NO_PAGE_BODY)));
        return 1;
    }
    for (const HelpText& t : TEXTS)
        if (shownPage == this->*t.page) {
            gui->ShowTitledMessageBox(WideString(Text(t.title)), WideString(Text(t.body)));
            break;
        }
    return 1;
}

int32_t MenuScreen::OnHelpTopicChosen(WidgetEvent* event)
{
    const auto* box = event ? dynamic_cast<const SpinBox*>(event->sender) : nullptr;
    if (!box || !helpText)
        return 1;
    // Topic i is entry 106 - i by name and 98 - i by text; Text gives "Undefined" past the table.
    helpText->SetText(WideString(Text(uint32_t(int32_t(ENTRY_LAST_TOPIC_TEXT) - box->current))));
    if (helpText->scrollBar)
        helpText->scrollBar->SetValue(0);
    return 1;
}

void MenuScreen::BuildHelpPage()
{
    const Rect textRect = PageRect(helpPage, ENTRY_HELP_TEXT);
    helpText = new TextView(helpPage);
    helpText->SetRect(textRect.x, textRect.y, textRect.width, textRect.height);
    helpText->SetText(WideString(Text(ENTRY_FIRST_TOPIC_TEXT)));
    helpText->SetTextFlags(TEXT_SMALL);

    const Rect topicRect = PageRect(helpPage, ENTRY_TOPIC_SPIN_BOX);
    auto* topics = new SpinBox(helpPage);
    topics->MoveTo(topicRect.x, topicRect.y);
    topics->SetSize(topicRect.width, topicRect.height);
    for (uint32_t entry = ENTRY_LAST_TOPIC_NAME; entry >= ENTRY_FIRST_TOPIC_NAME; entry--)
        topics->AddItem(WideString(Text(entry)));
    topics->Select(int32_t(ENTRY_LAST_TOPIC_NAME - ENTRY_FIRST_TOPIC_NAME));
    topics->selectionChanged.Bind<MenuScreen>(&MenuScreen::OnHelpTopicChosen, this);
}

void MenuScreen::ShowSaveNotice()
{
    constexpr uint32_t ENTRY_NOT_SAVED = 122, ENTRY_COULD_NOT_SAVE = 123;
    GuiManager* gui = Gui();
    GameSession* session = AppContext::Instance()->session;
    if (!gui || !session || gui->Popup() || gui->IsAnimating() || !session->saveNotices.Pending())
        return;
    std::u16string file;
    int error = 0;
    session->saveNotices.Take(file, error);
    const std::u16string body = file + u"\n" + Text(ENTRY_COULD_NOT_SAVE) + u"\n"
                                + std::u16string(WideString::FromUtf8(strerror(error)).View());
    gui->ShowTitledMessageBox(WideString(Text(ENTRY_NOT_SAVED)), WideString(body));
}

void MenuScreen::ShowNameRefused()
{
    constexpr uint32_t ENTRY_NAME_REFUSED = 124;
    if (GuiManager* gui = Gui())
        gui->ShowMessageBox(WideString(Text(ENTRY_NAME_REFUSED)));
}

int32_t MenuScreen::OnLoginButton(WidgetEvent*)
{
    PlayClickSound();
    if (GuiManager* gui = Gui())
        gui->ShowMessageBox(WideString(CONNECTING));
    loginRequested = 1;
    return 1;
}

int32_t MenuScreen::OnUploadReplay(WidgetEvent*)
{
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
    AppContext* ctx = AppContext::Instance();
    if (loginRequested) {
        loginRequested = 0;
        NetClient client;
        if (!client.Connect(ctx->online.serverAddress)) {
            SetPopupText(CONNECT_FAILED);
            return;
        }
        SetPopupText(CONNECTED);
        SetPopupText(LOGGING_IN);
        if (client.Login(TextOf(loginBox), TextOf(passwordBox)))
            SetPopupText(LOGGED_IN);
        else
            SetPopupText(WideString::ConcatChars(WideString(LOGIN_FAILED), Text(ENTRY_LOGIN_REFUSED)));
    }
    if (!uploadRequested)
        return;
    if (!activeList) {
        // The replays page slid out before the request ran: there is no replay to name.
        uploadRequested = 0;
        return;
    }
    if (!HasSelection(activeList))
        return;
    uploadRequested = 0;
    WideString name = activeList->GetItem(activeList->selected);
    VfsFolder* root = ContextRootFolder();
    std::unique_ptr<StreamReader> reader(
        root ? root->OpenRead(WideString::PrefixChars(u"Replays\\", name)) : nullptr);
    if (!reader) {
        SetPopupText(REPLAY_ERROR);
        return;
    }
    ctx->session->SetReplayPath(name.CStr());
    NetClient client;
    if (!client.Connect(ctx->online.serverAddress)) {
        SetPopupText(CONNECT_FAILED);
        return;
    }
    SetPopupText(CONNECTED);
    SetPopupText(SENDING);
    if (client.UploadReplay(ctx->onlineLogin, ctx->onlinePassword, reader.get()))
        SetPopupText(SENT);
    else
        SetPopupText(SEND_FAILED);
}
