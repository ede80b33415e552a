// Moving about the menu: page switches and their slides, the keyboard panel, the help button and
// topics, and the online login and upload against loopback servers.
#include "tests/frontend/MenuFixture.h"

#include "frontend/MenuEntries.h"
#include "game/NetClient.h"
#include "gui/Animation.h"
#include "gui/EditBox.h"
#include "gui/ListBox.h"
#include "gui/MessageBox.h"
#include "gui/OnScreenKeyboard.h"
#include "gui/Painter.h"
#include "gui/SpinBox.h"
#include "gui/TextView.h"
#include "platform/KeyCodes.h"
#include "tests/support/FramedReplies.h"
#include "tests/support/LoopbackServer.h"
#include "tools/TempFolder.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

std::u16string Str(const WideString& text) { return std::u16string(text.View()); }

const char LOGIN_OK[] = "HTTP/1.1 200 OK\nContent-Length: 1\n\n1";
const char REFUSED[] = "HTTP/1.1 200 OK\nContent-Length: 1\n\n0";
const char RESET[] = "reset"; // the server closes at once after reading the request
const char16_t NO_ANSWER[] = u"Connecting... OK\nLogging in...Failed\nT122";
// Replies that are no answer: a body cut by a close, by a stall to the time-out or by a reset, and
// headers that never end.
const char CUT_BY_CLOSE[] = "close:HTTP/1.1 200 OK\nContent-Length: 1000\n\n1";
const char CUT_BY_STALL[] = "HTTP/1.1 200 OK\nContent-Length: 1000\n\n1";
const char CUT_BY_RESET[] = "reset:HTTP/1.1 200 OK\nContent-Length: 2\n\n1";
const char ENDLESS_HEADERS[] = "trickle:HTTP/1.1 200 OK\n";

// A server for a reply case: reads the request, then sends the reply and waits for the close,
// sends nothing (an empty reply) or closes at once (RESET). A reply led by "close:" is followed
// by the server's close, one led by "reset:" by a reset, one led by "trickle:" by a header line
// every 50 ms for a second.
ServerScript Script(const char* reply, size_t requestBytes)
{
    ServerScript script{.readBytes = requestBytes};
    const std::string_view text(reply);
    for (auto [lead, end] : {std::pair{std::string_view("close:"), ServerScript::End::Close},
             std::pair{std::string_view("reset:"), ServerScript::End::Reset},
             std::pair{std::string_view("trickle:"), ServerScript::End::Hold}}) {
        if (text.starts_with(lead)) {
            script.segments = {std::string(text.substr(lead.size()))};
            script.end = end;
            if (lead == "trickle:")
                script.segments.resize(21, "X: 1\n");
            return script;
        }
    }
    if (text == RESET)
        script.end = ServerScript::End::Abort;
    else if (*reply)
        script.segments = {reply};
    return script;
}

// The size of the upload request of the fixture's login and the replay, written out plainly.
size_t UploadSize(const std::vector<uint8_t>& replay)
{
    const size_t body = 8 + 2 * (3 + 2) + replay.size();
    const std::string head = "POST /RemoteReplayUpload.ashx  HTTP/1.1\nHost: localhost\n"
                             "Content-Type: multipart/form-data\nContent-Length: " + std::to_string(body) + "\n\n";
    return head.size() + body;
}

} // namespace

class MenuNavigationTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Prepare(true, false, ENTRY_COUNT); // entry 122: no answer; entry 129: an error of the service
        AddUser(u"rider"); // every page button shows
        Enter();
    }
    // Updates until no slide runs and page switches are taken again.
    void Settle()
    {
        for (int i = 0; i < 20 && Gui()->IsAnimating(); i++)
            menu.Update(nullptr);
    }
    std::u16string PopupText() const
    {
        MessageBox* box = Gui()->Popup();
        return box ? Str(box->text) : u"(none)";
    }
    void ClosePopup()
    {
        if (MessageBox* box = Gui()->Popup())
            box->OnOk(nullptr);
    }
    // A text field under a page, as the pages make them, its focus events bound as given.
    EditBox* Field(Picture* page, int32_t (MenuScreen::*focus)(WidgetEvent*), int32_t (MenuScreen::*blur)(WidgetEvent*))
    {
        auto* box = new EditBox(page);
        box->MoveTo(page->GetX() + 10, page->GetY() + 40 + 30 * int32_t(page->ChildCount()));
        box->events[WIDGET_EVENT_FOCUS].Bind<MenuScreen>(focus, &menu);
        box->events[WIDGET_EVENT_BLUR].Bind<MenuScreen>(blur, &menu);
        return box;
    }
    int Slides() const { return Played(SOUND_MENU_SLIDE); }
    // A replay list under the Replays page, as the menu makes it.
    ListBox* ReplayList()
    {
        auto* list = new ListBox(menu.replaysPage);
        menu.replayList = list;
        return list;
    }
    // Makes item the list's only row, selected, and the list the active one.
    void SelectOnly(ListBox* list, const char16_t* item)
    {
        list->ClearItems();
        list->AddItem(WideString(item));
        list->SetSelection(0);
        menu.activeList = list;
    }
    // Updates until the online exchange under way has ended (or 20 s have passed), recording
    // each popup text seen after an update.
    std::vector<std::u16string> UpdateUntilAnswered()
    {
        std::vector<std::u16string> seen;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            menu.Update(nullptr);
            if (seen.empty() || seen.back() != PopupText())
                seen.push_back(PopupText());
            if (menu.exchange)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (menu.exchange && std::chrono::steady_clock::now() < giveUp);
        return seen;
    }
};

TEST_F(MenuNavigationTest, APageSlidesInFromItsParkedPlaceInFourUpdates)
{
    TapPageButton(BUTTON_PLAY);
    EXPECT_EQ(menu.shownPage, menu.playPage);
    EXPECT_TRUE(menu.playPage->visible);
    EXPECT_TRUE(Gui()->IsAnimating());
    EXPECT_EQ(Slides(), 1); // the play page starts hidden
    EXPECT_EQ(menu.activeList, menu.levelList);
    EXPECT_EQ(menu.activeSpinBox, menu.playPackSpinBox);
    std::vector<int32_t> ys;
    for (int i = 0; i < 4; i++) {
        menu.Update(nullptr);
        ys.push_back(menu.playPage->GetY());
    }
    EXPECT_THAT(ys, ::testing::ElementsAre(170, 110, 50, 27));
    // The fifth update finds no slide left and lets page switches through again.
    EXPECT_TRUE(Gui()->IsAnimating());
    menu.Update(nullptr);
    EXPECT_FALSE(Gui()->IsAnimating());
}

TEST_F(MenuNavigationTest, SwitchesDuringASlideAndToThePageShownAreDropped)
{
    TapPageButton(BUTTON_PLAY);
    Updates(2);
    TapPageButton(BUTTON_HELP); // while the play page slides in
    EXPECT_EQ(menu.shownPage, menu.playPage);
    Settle();
    EXPECT_EQ(menu.playPage->GetY(), MenuLayout::PAGE_Y);

    TapPageButton(BUTTON_PLAY); // the page shown
    EXPECT_FALSE(Gui()->IsAnimating());
    EXPECT_EQ(Gui()->AnimationCount(), 0u);
    EXPECT_EQ(Slides(), 1);

    // The help page was built visible: no slide sound; the play page goes back and hides.
    TapPageButton(BUTTON_HELP);
    EXPECT_EQ(menu.shownPage, menu.helpPage);
    EXPECT_EQ(Slides(), 1);
    EXPECT_EQ(menu.activeList, nullptr);
    EXPECT_EQ(menu.activeSpinBox, nullptr);
    Settle();
    EXPECT_EQ(menu.helpPage->GetY(), MenuLayout::PAGE_Y);
    EXPECT_EQ(menu.playPage->GetY(), MenuScreen::PARKED_PAGE_Y);
    EXPECT_FALSE(menu.playPage->visible);
    // Slid out once, it sounds when it comes back.
    TapPageButton(BUTTON_PLAY);
    EXPECT_EQ(Slides(), 2);
}

TEST_F(MenuNavigationTest, TheSlideSoundFollowsTheMenuSoundsOptionAndThePagesStartState)
{
    struct Case {
        uint32_t button;
        bool sounds;
        int slides;
    };
    const Case cases[] = {
        {BUTTON_USERS, true, 0},   {BUTTON_HELP, true, 0},    {BUTTON_PLAY, true, 1},
        {BUTTON_OPTIONS, true, 1}, {BUTTON_RECORDS, true, 1}, {BUTTON_REPLAYS, true, 1},
        {BUTTON_PLAY, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Enter();
        ctx->menuSounds = c.sounds;
        played.clear();
        TapPageButton(c.button);
        EXPECT_NE(menu.shownPage, nullptr);
        EXPECT_EQ(Slides(), c.slides);
        // Filling the user list commits the name shown, which clicks; other switches do not.
        EXPECT_EQ(Played(SOUND_BUTTON), c.button == BUTTON_USERS && c.sounds ? 1 : 0);
    }
}

TEST_F(MenuNavigationTest, PageButtonsShowTheirPagesWithTheirListsAndSpinBoxes)
{
    struct Case {
        uint32_t button;
        Picture* MenuScreen::*page;
        ListBox* MenuScreen::*list;
        SpinBox* MenuScreen::*spinBox;
    };
    const Case cases[] = {
        {BUTTON_PLAY, &MenuScreen::playPage, &MenuScreen::levelList, &MenuScreen::playPackSpinBox},
        {BUTTON_REPLAYS, &MenuScreen::replaysPage, &MenuScreen::replayList, nullptr},
        {BUTTON_USERS, &MenuScreen::usersPage, nullptr, &MenuScreen::userSpinBox},
        {BUTTON_RECORDS, &MenuScreen::recordsPage, &MenuScreen::recordsLevelList, &MenuScreen::recordsPackSpinBox},
        {BUTTON_OPTIONS, &MenuScreen::optionsPage, nullptr, &MenuScreen::imagePackSpinBox},
        {BUTTON_HELP, &MenuScreen::helpPage, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // From another page, so the old one slides out too.
        Enter();
        menu.SwitchToPage(c.button == BUTTON_HELP ? menu.usersPage : menu.helpPage, 6, nullptr, nullptr);
        Settle();
        TapPageButton(c.button);
        EXPECT_EQ(menu.shownPage, menu.*c.page);
        EXPECT_EQ(menu.activeList, c.list ? menu.*c.list : nullptr);
        EXPECT_EQ(menu.activeSpinBox, c.spinBox ? menu.*c.spinBox : nullptr);
        EXPECT_EQ(Gui()->AnimationCount(), 2u);
        Settle();
        EXPECT_EQ((menu.*c.page)->GetY(), MenuLayout::PAGE_Y);
        // The shown page is drawn over the one that left.
        Widget* root = Gui()->Root();
        uint32_t at = 0;
        for (uint32_t i = 1; i <= root->ChildCount(); i++)
            if (root->ChildAt(i) == menu.*c.page)
                at = i;
        EXPECT_FALSE(root->ChildAt(at + 1) && !root->ChildAt(at + 1)->onTop);
    }
}

TEST_F(MenuNavigationTest, TheKeyboardPanelRisesUnderTheLoginFieldsAndGoesOnEnter)
{
    EditBox* login = Field(menu.usersPage, &MenuScreen::OnEditFocusGained, &MenuScreen::OnEditFocusLost);
    EditBox* password = Field(menu.usersPage, &MenuScreen::OnEditFocusGained, &MenuScreen::OnEditFocusLost);
    menu.loginBox = login;
    menu.passwordBox = password;

    Gui()->SetFocus(login);
    EXPECT_TRUE(menu.keyboardPanel->visible);
    EXPECT_TRUE(Gui()->IsAnimating());
    ASSERT_EQ(Gui()->AnimationCount(), 1u);
    EXPECT_EQ(Gui()->AnimationAt(0)->targetY, MenuScreen::KEYBOARD_PANEL_IN_Y);
    // Page switches wait for the panel.
    menu.ShowHelpPage(nullptr);
    EXPECT_EQ(menu.shownPage, nullptr);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);

    Gui()->SetFocus(password); // no second slide either way
    EXPECT_EQ(Gui()->AnimationCount(), 0u);
    EXPECT_FALSE(Gui()->IsAnimating());

    KeyEvent enter(menu.keyboard, KEY_ENTER);
    menu.OnKeyboardKey(&enter);
    EXPECT_EQ(Gui()->Focused(), nullptr);
    ASSERT_EQ(Gui()->AnimationCount(), 1u);
    EXPECT_EQ(Gui()->AnimationAt(0)->targetY, MenuScreen::KEYBOARD_PANEL_OUT_Y);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_OUT_Y);
    EXPECT_FALSE(menu.keyboardPanel->visible);

    // Other keys of the keyboard change nothing here.
    KeyEvent letter(menu.keyboard, 65);
    menu.OnKeyboardKey(&letter);
    EXPECT_EQ(Gui()->AnimationCount(), 0u);

    // A read-only field raises nothing.
    password->SetReadOnly(true);
    Gui()->SetFocus(password);
    EXPECT_EQ(Gui()->AnimationCount(), 0u);
    EXPECT_FALSE(menu.keyboardPanel->visible);
}

TEST_F(MenuNavigationTest, KeysOfTheRaisedKeyboardTypeAndItsEnterLowersIt)
{
    // Real taps with updates between press and release, the cursor left elsewhere: the press
    // must not be dragged off its key by the update's stylus move.
    ASSERT_NE(menu.loginBox, nullptr);
    Gui()->SetFocus(menu.loginBox);
    Settle();
    ASSERT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);
    menu.OnStylusMove(120, 40);
    const auto pressKey = [&](int column, int row) {
        const int x = menu.keyboard->GetX() + KEYBOARD_CELL_WIDTH * column + 5;
        const int y = menu.keyboard->GetY() + KEYBOARD_CELL_HEIGHT * row + 5;
        menu.OnStylusDown(x, y);
        Updates(3);
        menu.OnStylusUp(x, y);
        Updates(1);
    };
    pressKey(0, 1); // Q
    pressKey(1, 1); // W
    EXPECT_EQ(menu.loginBox->text.length, 2u);
    pressKey(11, 1); // Enter
    EXPECT_EQ(Gui()->Focused(), nullptr);
    Settle();
    EXPECT_FALSE(menu.keyboardPanel->visible);
}

TEST_F(MenuNavigationTest, ReturnAfterANameTypedOnTheKeysEndsTheEditing)
{
    menu.ShowUsersPage(nullptr);
    Settle();
    menu.OnStylusDown(100, 10); // the cursor rests on the greeting
    menu.OnStylusUp(100, 10);
    menu.OnNewUser(nullptr);
    Settle();
    ASSERT_TRUE(menu.keyboardPanel->visible);
    for (int key : {int('B'), int('O'), int('B'), KEY_ENTER})
        menu.OnKeyDown(key);
    // The name is taken, the field lets go and the keyboard goes; "new player" is not pressed again.
    EXPECT_EQ(ctx->session->PlayerName(), u"bob");
    EXPECT_EQ(Gui()->Focused(), nullptr);
    Settle();
    EXPECT_FALSE(menu.keyboardPanel->visible);
    EXPECT_TRUE(menu.userSpinBox->edit->readOnly);
    EXPECT_EQ(std::u16string(menu.userSpinBox->edit->text.View()), u"bob");
}

TEST_F(MenuNavigationTest, TheKeyboardPanelFollowsTheUserNameFieldOnlyWhileItIsWritable)
{
    auto* users = new SpinBox(menu.usersPage);
    users->editFocus.Bind<MenuScreen>(&MenuScreen::OnEditFocusGained, &menu);
    users->editBlur.Bind<MenuScreen>(&MenuScreen::OnEditFocusLost, &menu);
    menu.userSpinBox = users;
    EditBox* login = Field(menu.usersPage, &MenuScreen::OnEditFocusGained, &MenuScreen::OnEditFocusLost);
    menu.loginBox = login;

    // Read-only: focusing the spin box passes the focus to its field, which raises nothing.
    Gui()->SetFocus(users);
    EXPECT_EQ(Gui()->Focused(), users->edit);
    EXPECT_EQ(Gui()->AnimationCount(), 0u);

    // Writable (a new name is being typed): the panel comes up, and stays when the focus
    // goes on to the login field and back.
    Gui()->SetFocus(nullptr);
    Settle();
    users->edit->SetReadOnly(false);
    Gui()->SetFocus(users);
    EXPECT_EQ(Gui()->AnimationCount(), 1u);
    Settle();
    Gui()->SetFocus(login);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);
    EXPECT_TRUE(menu.keyboardPanel->visible);
    // Read-only again (the name was taken): leaving the field lowers the panel.
    users->edit->SetReadOnly(true);
    Gui()->SetFocus(users->edit);
    Gui()->SetFocus(nullptr);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_OUT_Y);
}

TEST_F(MenuNavigationTest, AFieldLeftInTheFrameItWasEnteredLeavesThePanelDown)
{
    EditBox* login = Field(menu.usersPage, &MenuScreen::OnEditFocusGained, &MenuScreen::OnEditFocusLost);
    menu.loginBox = login;
    Gui()->SetFocus(login);
    Gui()->SetFocus(nullptr);
    Settle();
    EXPECT_FALSE(Gui()->IsAnimating());
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_OUT_Y);
    EXPECT_FALSE(menu.keyboardPanel->visible);
    // And one entered again while it goes down comes back up.
    Gui()->SetFocus(login);
    menu.Update(nullptr);
    Gui()->SetFocus(nullptr);
    menu.Update(nullptr);
    Gui()->SetFocus(login);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);
    EXPECT_TRUE(menu.keyboardPanel->visible);
    // A tap on a page button takes the focus from the field: the panel goes down first.
    TapPageButton(BUTTON_HELP);
    EXPECT_EQ(menu.shownPage, nullptr);
    Settle();
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_OUT_Y);
    TapPageButton(BUTTON_HELP);
    EXPECT_EQ(menu.shownPage, menu.helpPage);
}

TEST_F(MenuNavigationTest, TheReplayNameFieldMovesThePanelWithoutHoldingPageSwitches)
{
    EditBox* name = Field(menu.saveReplayPage, &MenuScreen::OnNameBoxFocus, &MenuScreen::OnNameBoxBlur);
    Gui()->SetFocus(name);
    EXPECT_TRUE(menu.keyboardPanel->visible);
    EXPECT_EQ(Gui()->AnimationCount(), 1u);
    EXPECT_FALSE(Gui()->IsAnimating());
    Settle();
    Updates(2);
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_IN_Y);
    Gui()->SetFocus(nullptr);
    EXPECT_FALSE(Gui()->IsAnimating());
    Updates(2);
    EXPECT_EQ(menu.keyboardPanel->GetY(), MenuScreen::KEYBOARD_PANEL_OUT_Y);
    EXPECT_FALSE(menu.keyboardPanel->visible);

    name->SetReadOnly(true);
    Gui()->SetFocus(name);
    EXPECT_FALSE(menu.keyboardPanel->visible);
}

TEST_F(MenuNavigationTest, TheHelpButtonExplainsThePageShown)
{
    struct Case {
        Picture* MenuScreen::*page; // null: no page shown
        uint32_t title, body;       // 0: no popup
    };
    const Case cases[] = {
        {nullptr, 89, 90},
        {&MenuScreen::usersPage, 76, 77},
        {&MenuScreen::playPage, 78, 79},
        {&MenuScreen::replaysPage, 80, 81},
        {&MenuScreen::optionsPage, 82, 83},
        {&MenuScreen::recordsPage, 84, 85},
        {&MenuScreen::controlsPage, 86, 87},
        {&MenuScreen::helpPage, 91, 92},
        {&MenuScreen::saveReplayPage, 0, 0},
        {&MenuScreen::recordsTablePage, 0, 0},
        {&MenuScreen::levelCompletePage, 0, 0},
        {&MenuScreen::levelFailedPage, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        menu.shownPage = c.page ? menu.*c.page : nullptr;
        Tap(MenuLayout::EXIT_X - 18 + 5, MenuLayout::EXIT_Y + 5); // where it lies over the exit button
        EXPECT_EQ(menu.NextScreen(), SCREEN_STAY);
        auto* box = dynamic_cast<TitledMessageBox*>(Gui()->Popup());
        if (c.title == 0) {
            EXPECT_EQ(Gui()->Popup(), nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Str(box->title), EntryText(c.title));
        EXPECT_EQ(Str(box->body), EntryText(c.body));
        ClosePopup();
    }
}

TEST_F(MenuNavigationTest, HelpTopicsPutTheirTextInAndScrollToTheTop)
{
    std::vector<SpinBox*> boxes;
    FindAll(menu.helpPage, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    SpinBox* topics = boxes[0];
    ASSERT_NE(menu.helpText, nullptr);
    EXPECT_EQ(topics->GetX(), 5);
    EXPECT_EQ(topics->GetY(), MenuScreen::PARKED_PAGE_Y + 170);
    EXPECT_EQ(topics->GetWidth(), 150);
    EXPECT_EQ(menu.helpText->GetX(), 5);
    EXPECT_EQ(menu.helpText->GetY(), MenuScreen::PARKED_PAGE_Y + 25);
    EXPECT_EQ(menu.helpText->textFlags, int32_t(TEXT_SMALL));
    ASSERT_EQ(topics->ItemCount(), 6u);
    for (int32_t i = 0; i < 6; i++)
        EXPECT_EQ(Str(topics->GetItem(i)), EntryText(106 - uint32_t(i)));
    EXPECT_EQ(topics->current, 5);
    EXPECT_EQ(Str(menu.helpText->text), u"T93");

    // Topic i shows entry 98 - i, with the text back at its top.
    for (int32_t i = 4; i >= 0; i--) {
        menu.helpText->scrollBar->SetValue(1);
        topics->Previous();
        EXPECT_EQ(Str(menu.helpText->text), EntryText(98 - uint32_t(i)));
        EXPECT_EQ(menu.helpText->scrollBar->GetValue(), 0);
    }
}

TEST_F(MenuNavigationTest, HelpTopicsPastAShortTableReadUndefined)
{
    Leave();
    folder.Write("localizations\\default.loc", MenuTable(96));
    Enter();
    std::vector<SpinBox*> boxes;
    FindAll(menu.helpPage, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->Previous(); // topic 4: entry 94
    EXPECT_EQ(Str(menu.helpText->text), u"T94");
    boxes[0]->Select(1);
    boxes[0]->Previous(); // topic 0: entry 98, past the table
    EXPECT_EQ(Str(menu.helpText->text), u"Undefined");
}

TEST_F(MenuNavigationTest, StoringTheLoginCopiesTheFieldsIntoTheContextAndTheProfile)
{
    // A stored password is sealed with the key in a folder of the test's own.
    const TempFolder keyHome;
    setenv("XDG_DATA_HOME", keyHome.disk.c_str(), 1);
    UserProfile* ann = AddUser(u"Ann");
    ctx->userList->SetCurrent(ann);
    menu.loginBox = new EditBox(menu.usersPage);
    menu.passwordBox = new EditBox(menu.usersPage);
    menu.loginBox->SetText(u"ann1");
    menu.OnStoreLogin(nullptr);
    EXPECT_EQ(Str(ctx->onlineLogin), u"ann1");
    EXPECT_EQ(Str(ctx->onlinePassword), u"");
    EXPECT_EQ(std::u16string(ctx->userList->OnlineLogin()), u"ann1");
    EXPECT_EQ(ctx->userList->OnlinePassword(), nullptr);
    EXPECT_EQ(Played(SOUND_BUTTON), 0);
    menu.loginBox->SetText(u"");
    menu.passwordBox->SetText(u"pw");
    menu.OnStoreLogin(nullptr);
    EXPECT_EQ(Str(ctx->onlineLogin), u"");
    EXPECT_EQ(std::u16string(ctx->userList->OnlineLogin()), u"ann1"); // an empty text is not stored
    EXPECT_EQ(std::u16string(ctx->userList->OnlinePassword()), u"pw");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(MenuNavigationTest, LoginReportsEachStepInThePopup)
{
    menu.loginBox = new EditBox(menu.usersPage);
    menu.passwordBox = new EditBox(menu.usersPage);
    menu.loginBox->SetText(u"ann");
    menu.passwordBox->SetText(u"pw");
    struct Case {
        const char* name;
        const char* reply; // null: nothing listens
        std::u16string text;
    };
    const Case cases[] = {
        {"accepted", LOGIN_OK, u"Connecting... OK\nLogging in...OK"},
        {"refused", REFUSED, u"Connecting... OK\nLogging in...Failed\nT56"},
        {"an error page of a proxy", "HTTP/1.1 502 Bad Gateway\nContent-Length: 1\n\n1",
            u"Connecting... OK\nLogging in...Failed\nT129 502"},
        {"a server error ending in 1", "HTTP/1.1 500 Internal Server Error\nContent-Length: 1\n\n1",
            u"Connecting... OK\nLogging in...Failed\nT129 500"},
        {"no answer", "", NO_ANSWER},
        {"a reset connection", RESET, NO_ANSWER},
        {"body cut by a close", CUT_BY_CLOSE, NO_ANSWER},
        {"body cut by a stall to the time-out", CUT_BY_STALL, NO_ANSWER},
        {"body cut by a reset", CUT_BY_RESET, NO_ANSWER},
        {"headers that never end", ENDLESS_HEADERS, NO_ANSWER},
        {"no server", nullptr, u"Connecting... Failed"},
    };
    ctx->online.timeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LoopbackServer> server;
        if (c.reply) {
            server = std::make_unique<LoopbackServer>(Script(c.reply, 100));
            ctx->online.port = server->Port();
        } else {
            ctx->online.port = UnusedLoopbackPort();
        }
        played.clear();
        menu.OnLoginButton(nullptr);
        EXPECT_EQ(Played(SOUND_BUTTON), 1);
        EXPECT_EQ(menu.loginRequested, 1);
        EXPECT_EQ(PopupText(), u"Connecting...");
        const std::vector<std::u16string> seen = UpdateUntilAnswered();
        EXPECT_EQ(menu.loginRequested, 0);
        EXPECT_EQ(PopupText(), c.text);
        // The stage texts come in their order: what was seen is a part of it.
        std::vector<std::u16string> order = {u"Connecting..."};
        if (c.reply)
            order.push_back(u"Connecting... OK\nLogging in...");
        order.push_back(c.text);
        for (const std::u16string& text : seen)
            EXPECT_THAT(order, ::testing::Contains(text));
        for (size_t i = 1; i < seen.size(); i++)
            EXPECT_LT(std::find(order.begin(), order.end(), seen[i - 1]), std::find(order.begin(), order.end(), seen[i]));
        ClosePopup();
        if (server) {
            EXPECT_THAT(server->Finish(), ::testing::StartsWith("GET /LoginTest.ashx?MUser=ann&Pass=pw "));
        }
    }
}

// Every reply framed as HTTP/1.1 allows or forbids, through the real exchange, for a login and
// for an upload: the popup tells the service's yes or no, its error with the status, or no
// answer.
TEST_F(MenuNavigationTest, RepliesAreToldInThePopupAsHttp11FramesThem)
{
    menu.loginBox = new EditBox(menu.usersPage);
    menu.passwordBox = new EditBox(menu.usersPage);
    menu.loginBox->SetText(u"ann");
    menu.passwordBox->SetText(u"pw");
    ctx->onlineLogin = u"ann";
    ctx->onlinePassword = u"pw";
    const std::vector<uint8_t> replay = {'P', 'Z', 'R', 1};
    folder.Write("Replays\\run.rep", replay);
    folder.Mount();
    ListBox* list = ReplayList();
    list->AddItem(u"run.rep");
    // What the popup says for an answer, as the README tells it.
    auto popup = [](NetAnswer answer, int status, bool upload) -> std::u16string {
        const std::u16string step = upload ? u"Connecting... OK\nSending replay..." : u"Connecting... OK\nLogging in...";
        switch (answer) {
        case NetAnswer::Accepted: return step + u"OK";
        case NetAnswer::Refused: return step + (upload ? u"Failed" : u"Failed\nT56");
        case NetAnswer::ServiceError: return step + u"Failed\nT129 " + Str(WideString::FromUtf8(std::to_string(status)));
        case NetAnswer::NoAnswer: return step + u"Failed\nT122";
        default: return u"unexpected";
        }
    };
    for (const FramedReply& c : FramedReplies()) {
        for (bool upload : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (upload ? ", upload" : ", login"));
            const size_t requestBytes = upload ? UploadSize(replay) : 100;
            LoopbackServer server({.readBytes = requestBytes, .segments = c.segments, .end = c.end});
            ctx->online.port = server.Port();
            if (upload) {
                list->SetSelection(0);
                menu.activeList = list;
                menu.OnUploadReplay(nullptr);
            } else {
                menu.OnLoginButton(nullptr);
            }
            const auto start = std::chrono::steady_clock::now();
            UpdateUntilAnswered();
            EXPECT_EQ(PopupText(), popup(upload ? c.upload : c.login, c.status, upload));
            // Judged at once: never after the time-out.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            ClosePopup();
            server.Finish();
        }
    }
}

// A login or an upload whose name and password do not fit the request beside the host name is
// not sent, and the popup says why.
TEST_F(MenuNavigationTest, ANameAndPasswordTooLongForTheRequestAreToldSo)
{
    menu.loginBox = new EditBox(menu.usersPage);
    menu.passwordBox = new EditBox(menu.usersPage);
    ctx->online.hostName = "a-host-name-of-33-bytes.example.o";
    ASSERT_EQ(std::string_view(ctx->online.hostName).size(), 33u);
    folder.Write("Replays\\run.rep", std::vector<uint8_t>{'P', 'Z', 'R'});
    folder.Mount();
    ListBox* list = ReplayList();
    list->AddItem(u"run.rep");
    struct Case {
        std::u16string login, password;
        bool upload;
        std::u16string text;
    };
    const Case cases[] = {
        {u"abcdefgh", u"abcdefgh", false, u"Connecting... OK\nLogging in...OK"}, // what the host name leaves room for
        {u"abcdefghi", u"abcdefgh", false, u"Connecting... OK\nLogging in...Failed\nT130"},
        {u"abc", u"a&b&c&d&e", false, u"Connecting... OK\nLogging in...Failed\nT130"}, // '&' takes three bytes
        {u"ann", u"pw", true, u"Connecting... OK\nSending replay...OK"},
        {u"ann", std::u16string(200, u'p'), true, u"Connecting... OK\nSending replay...Failed\nT130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideString(c.text.c_str()).ToUtf8());
        const bool fails = c.text.ends_with(u"T130");
        LoopbackServer server(
            {.readBytes = fails ? 0u : c.upload ? 1u : 100u, .segments = {"HTTP/1.1 200 OK\nContent-Length: 1\n\n" +
                                                                       std::string(c.upload ? "0" : "1")}});
        ctx->online.port = server.Port();
        if (c.upload) {
            ctx->onlineLogin = c.login.c_str();
            ctx->onlinePassword = c.password.c_str();
            list->SetSelection(0);
            menu.activeList = list;
            menu.OnUploadReplay(nullptr);
        } else {
            menu.loginBox->SetText(c.login.c_str());
            menu.passwordBox->SetText(c.password.c_str());
            menu.OnLoginButton(nullptr);
        }
        UpdateUntilAnswered();
        EXPECT_EQ(PopupText(), c.text);
        ClosePopup();
        const std::string sent = server.Finish();
        EXPECT_EQ(sent.empty(), fails); // nothing of a login that does not fit is sent
    }
}

TEST_F(MenuNavigationTest, ClosingThePopupDuringAnExchangeAbandonsIt)
{
    menu.loginBox = new EditBox(menu.usersPage);
    menu.passwordBox = new EditBox(menu.usersPage);
    LoopbackServer server(Script("", 100)); // reads the request, never answers
    ctx->online.port = server.Port();
    ctx->online.timeoutMs = 20000; // longer than the server waits for the client's close
    menu.OnLoginButton(nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PopupText() != u"Connecting... OK\nLogging in..." && std::chrono::steady_clock::now() < giveUp)
        menu.Update(nullptr);
    ASSERT_EQ(PopupText(), u"Connecting... OK\nLogging in...");
    // OK tapped, then at once the help button: its popup gets nothing of the abandoned exchange.
    const ImageButton* ok = Gui()->Popup()->okButton;
    for (auto [x, y] : {std::pair{ok->GetX() + ok->GetWidth() / 2, ok->GetY() + ok->GetHeight() / 2},
             std::pair{MenuLayout::EXIT_X - 18 + 16, MenuLayout::EXIT_Y + 12}}) {
        menu.OnStylusDown(x, y);
        menu.OnStylusUp(x, y);
    }
    ASSERT_NE(Gui()->Popup(), nullptr);
    const std::u16string help = PopupText();
    EXPECT_EQ(menu.exchange, nullptr);
    server.Finish(); // the abandoned client closed its side: it did not wait for its time-out
    for (int i = 0; i < 5; i++)
        menu.Update(nullptr);
    EXPECT_EQ(PopupText(), help);
    EXPECT_TRUE(server.ClientClosedFirst());
}

TEST_F(MenuNavigationTest, UploadSendsTheSelectedReplayWithTheStoredLogin)
{
    const std::vector<uint8_t> replay = {'P', 'Z', 'R', 1, 2, 3, 0, 9};
    folder.Write("Replays\\run.rep", replay);
    folder.Mount(); // the file system lists what was there when it was mounted
    ListBox* list = ReplayList();
    ctx->onlineLogin = u"ann";
    ctx->onlinePassword = u"pw";
    struct Case {
        const char* name;
        const char16_t* item;
        const char* reply; // null: nothing listens
        std::u16string text;
    };
    const std::u16string failed = u"Connecting... OK\nSending replay...Failed";
    const Case cases[] = {
        {"sent", u"run.rep", "HTTP/1.1 200 OK\nContent-Length: 1\n\n0", u"Connecting... OK\nSending replay...OK"},
        {"refused", u"run.rep", "HTTP/1.1 200 OK\nContent-Length: 1\n\n1", failed},
        {"an error page of a proxy", u"run.rep", "HTTP/1.1 502 Bad Gateway\nContent-Length: 1\n\n0", failed + u"\nT129 502"},
        {"a server error ending in 1", u"run.rep", "HTTP/1.1 500 Internal Server Error\nContent-Length: 1\n\n1",
            failed + u"\nT129 500"},
        {"a server error ending in 0", u"run.rep", "HTTP/1.1 500 Internal Server Error\nContent-Length: 1\n\n0",
            failed + u"\nT129 500"},
        {"no answer", u"run.rep", "", failed + u"\nT122"},
        {"a reset connection", u"run.rep", RESET, failed + u"\nT122"},
        {"body cut by a close", u"run.rep", "close:HTTP/1.1 200 OK\nContent-Length: 1000\n\n0", failed + u"\nT122"},
        {"body cut by a stall to the time-out", u"run.rep", "HTTP/1.1 200 OK\nContent-Length: 1000\n\n0",
            failed + u"\nT122"},
        {"body cut by a reset", u"run.rep", "reset:HTTP/1.1 200 OK\nContent-Length: 2\n\n0", failed + u"\nT122"},
        {"headers that never end", u"run.rep", ENDLESS_HEADERS, failed + u"\nT122"},
        {"no server", u"run.rep", nullptr, u"Connecting... Failed"},
        {"file gone", u"gone.rep", nullptr, u"Replay system error"},
    };
    ctx->online.timeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectOnly(list, c.item);
        std::unique_ptr<LoopbackServer> server;
        if (c.reply) {
            // The whole request is read before the reply.
            server = std::make_unique<LoopbackServer>(Script(c.reply, UploadSize(replay)));
            ctx->online.port = server->Port();
        } else {
            ctx->online.port = UnusedLoopbackPort();
        }
        menu.OnUploadReplay(nullptr);
        EXPECT_EQ(menu.uploadRequested, 1);
        UpdateUntilAnswered();
        EXPECT_EQ(menu.uploadRequested, 0);
        EXPECT_EQ(PopupText(), c.text);
        ClosePopup();
        if (server) {
            const std::string sent = server->Finish();
            EXPECT_THAT(sent, ::testing::StartsWith("POST /RemoteReplayUpload.ashx"));
            EXPECT_THAT(sent, ::testing::EndsWith(std::string(replay.begin(), replay.end())));
            EXPECT_EQ(ctx->session->ReplayPath(), u"run.rep");
        }
    }
}

// A listed replay that became unreadable after the scan: one gone or with a folder in its place
// does not open and the popup says so at once, with no connection; one that grew past the
// largest upload connects and sends nothing, and the popup says the sending failed.
TEST_F(MenuNavigationTest, AnUploadOfAReplayThatBecameUnreadableSendsNothing)
{
    for (const char* name : {"gone.rep", "folder.rep", "huge.rep"})
        folder.Write(std::string("Replays\\") + name, std::vector<uint8_t>{'P', 'Z', 'R', 1});
    folder.Mount();
    folder.Remove("Replays\\gone.rep");
    folder.Remove("Replays\\folder.rep");
    std::filesystem::create_directory(folder.folder.Disk("Replays/folder.rep"));
    std::filesystem::resize_file(folder.folder.Disk("Replays/huge.rep"), UPLOAD_REPLAY_MAX_BYTES + 1);
    ListBox* list = ReplayList();
    ctx->onlineLogin = u"ann";
    ctx->onlinePassword = u"pw";
    const struct {
        const char16_t* item;
        bool connects;
        std::u16string text;
    } cases[] = {
        {u"gone.rep", false, u"Replay system error"},
        {u"folder.rep", false, u"Replay system error"},
        {u"huge.rep", true, u"Connecting... OK\nSending replay...Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideString(c.item).ToUtf8());
        ASSERT_NE(folder.Root()->FindFile(WideString::PrefixChars(u"Replays\\", WideString(c.item))), nullptr);
        SelectOnly(list, c.item);
        std::unique_ptr<LoopbackServer> server;
        if (c.connects) {
            server = std::make_unique<LoopbackServer>(ServerScript{.readBytes = 1, .holdMs = 2000});
            ctx->online.port = server->Port();
        } else {
            ctx->online.port = UnusedLoopbackPort();
        }
        menu.OnUploadReplay(nullptr);
        UpdateUntilAnswered();
        EXPECT_EQ(menu.uploadRequested, 0);
        EXPECT_EQ(PopupText(), c.text);
        ClosePopup();
        if (server) {
            EXPECT_EQ(server->Finish(), "");
            EXPECT_TRUE(server->Accepted());
        }
    }
}

TEST_F(MenuNavigationTest, UploadWithoutASelectedReplayDoesNothing)
{
    ListBox* list = ReplayList();
    menu.activeList = list;
    played.clear();
    menu.OnUploadReplay(nullptr); // empty list
    list->AddItem(u"a.rep");
    list->selected = -1;
    menu.OnUploadReplay(nullptr); // nothing selected
    EXPECT_EQ(menu.uploadRequested, 0);
    EXPECT_EQ(Gui()->Popup(), nullptr);
    EXPECT_TRUE(played.empty());

    // A request whose list has lost its selection by the next update waits for one.
    list->SetSelection(0);
    menu.OnUploadReplay(nullptr);
    list->selected = -1;
    ctx->online.port = UnusedLoopbackPort();
    menu.Update(nullptr);
    EXPECT_EQ(menu.uploadRequested, 1);
    EXPECT_EQ(PopupText(), u"Connecting...");
    // With no list at all (the page slid away) it is dropped.
    menu.activeList = nullptr;
    menu.Update(nullptr);
    EXPECT_EQ(menu.uploadRequested, 0);
    EXPECT_EQ(PopupText(), u"Connecting...");
}
