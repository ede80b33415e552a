// The users, options and controls pages of the menu: where their widgets go, how a profile is
// copied into the widgets and the context, the option handlers, choosing and creating a player,
// and capturing control keys. The pages are built into shells made here, as the menu's frame
// would make them.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "frontend/LocalizationTable.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuScreen.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/SoundManager.h"
#include "game/UserList.h"
#include "gui/CheckLabel.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/MessageBox.h"
#include "gui/Painter.h"
#include "gui/Picture.h"
#include "gui/Slider.h"
#include "gui/SpinBox.h"
#include "gui/SurfacePainter.h"
#include "platform/KeyCodes.h"
#include "platform/SoundSystem.h"
#include "platform/headless/NullSoundBackend.h"
#include "tools/LocalizationFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Entry n: text "T<n>" and a rectangle of its own.
Rect EntryOf(uint32_t n)
{
    // Each coordinate comes from n modulo a small number. For example, n = 8 gives x = 8 % 7 * 3 =
    // 3, y = 8 % 11 * 5 = 40, width 60 + 8 = 68 and height 20 + 8 % 5 = 23, so each test can
    // recompute where an entry's widget must land.
    return {int32_t(n % 7 * 3), int32_t(n % 11 * 5), int32_t(60 + n % 13), int32_t(20 + n % 5)};
}

// Widens byte by byte with no UTF-8 decoding, so it only suits ASCII text such as "T12".
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Copies the view into a std::u16string that gtest can compare and print.
std::u16string Str(const WideString& s) { return std::u16string(s.View()); }

class MenuUserPagesTest : public ::testing::Test {
protected:
    // Instance(true) is called here and again in TearDown, so each test gets the context's own
    // starting state; ctx, users and session are read only after that call.
    void SetUp() override
    {
        AppContext::Instance(true);
        ctx = AppContext::Instance();
        // The context holds a raw pointer, so the old manager is deleted before a silent one
        // replaces it; the sound handlers then run without an audio device.
        delete ctx->soundManager;
        ctx->soundManager = new SoundManager(std::make_unique<SoundSystem>(std::make_unique<NullSoundBackend>()));
        users = ctx->userList;
        session = ctx->session;

        // Builds a table whose entry n has EntryOf(n) as its rectangle and "T<n>" as its text, so
        // positions and captions checked below can be derived from n alone.
        LocalizationSource source;
        source.language = u"English";
        for (uint32_t n = 0; n < ENTRY_COUNT; n++) {
            const Rect r = EntryOf(n);
            source.entries.push_back({r.x, r.y, r.width, r.height, U("T" + std::to_string(n))});
        }
        const std::vector<uint8_t> bytes = BuildLocalizationFile(source);
        auto* stream = new MemoryStream;
        // Attach points the stream at bytes, which stays alive through LoadFrom below.
        stream->Attach(bytes.data(), uint32_t(bytes.size()));
        StreamReader reader(stream, false);
        // A failed ASSERT here returns from SetUp, so the builders below never run on an empty
        // table.
        ASSERT_TRUE(table.LoadFrom(reader));
        menu.localization = &table;

        gui = std::make_unique<GuiManager>(&painter);
        root = new Picture(nullptr);
        gui->SetRoot(root);
        menu.greetingLabel = new Label(root);
        menu.playPageButton = new ImageButton(root);
        menu.recordsPageButton = new ImageButton(root);
        menu.optionsPageButton = new ImageButton(root);
        // Pages are sized by entries 6, 11 and 28 and parked at PARKED_PAGE_Y, so every widget's y
        // is expected at PARKED_PAGE_Y plus its entry's y.
        menu.usersPage = Page(6);
        menu.optionsPage = Page(11);
        menu.controlsPage = Page(28);
        // The builders run last because they read the table and place widgets on the pages and
        // root set up above.
        menu.BuildUsersPage();
        menu.BuildOptionsPage();
        menu.BuildControlsPage();
    }

    void TearDown() override
    {
        // The GUI manager is reset before the context is recreated.
        gui.reset();
        menu.localization = nullptr;
        AppContext::Instance(true);
    }

    Picture* Page(uint32_t sizeEntry)
    {
        auto* page = new Picture(root);
        const Rect r = EntryOf(sizeEntry);
        // x is 0, so a child's x equals its entry's x. For example, Page(6) takes EntryOf(6):
        // width 66, height 21.
        page->SetRect(0, MenuScreen::PARKED_PAGE_Y, r.width, r.height);
        return page;
    }

    // What the users page switch leaves behind.
    void ShowUsersPage()
    {
        // These two fields are what the user handlers consult;
        // UserHandlersLeaveAnotherPagesSpinBoxAlone shows a different activeSpinBox makes them do
        // nothing.
        menu.shownPage = menu.usersPage;
        menu.activeSpinBox = menu.userSpinBox;
    }

    UserProfile* AddUser(const char16_t* name) { return users->Add(UserList::NewUser(name)); }

    std::vector<std::u16string> Items() const
    {
        std::vector<std::u16string> items;
        for (const WideString& item : menu.userSpinBox->items)
            items.push_back(Str(item));
        return items;
    }

    // Visible and Hidden are not opposites: a mix of shown and hidden buttons fails both checks.
    bool PageButtonsVisible() const
    {
        return menu.playPageButton->visible && menu.recordsPageButton->visible && menu.optionsPageButton->visible;
    }
    bool PageButtonsHidden() const
    {
        return !menu.playPageButton->visible && !menu.recordsPageButton->visible && !menu.optionsPageButton->visible;
    }
    bool LoginFieldsVisible(bool flag) const
    {
        // True only when all seven login widgets agree with flag; visible is compared as nonzero.
        const Widget* fields[] = {menu.loginBox,         menu.passwordBox, menu.loginButton,  menu.storeLoginButton,
                                  menu.onlineTitleLabel, menu.loginLabel,  menu.passwordLabel};
        for (const Widget* w : fields)
            if ((w->visible != 0) != flag)
                return false;
        return true;
    }

    // Taps the check label's caption, as the player would.
    static void Tap(CheckLabel* check) { check->box->OnStylusDown(nullptr); }

    void TypeName(const char* letters)
    {
        // Each character goes in as a key code; the name test types "BOB" and then expects "bob"
        // to be listed.
        for (const char* c = letters; *c; c++)
            gui->KeyDown(*c);
    }

    AppContext* ctx = nullptr;
    UserList* users = nullptr;
    GameSession* session = nullptr;
    // Declared before menu, so the table is destroyed after the menu that points at it.
    LocalizationTable table;
    SurfacePainter painter;
    std::unique_ptr<GuiManager> gui;
    Picture* root = nullptr;
    MenuScreen menu;
};

} // namespace

// Only the ten control keys have names; their neighbours, letters, digits, negatives and values
// past 65535 all give an empty name.
TEST(MenuKeyName, NamesTheControlKeysOnly)
{
    const struct {
        int32_t key;
        const char16_t* name;
    } cases[] = {
        {KEY_ENTER, u"Enter"},
        {KEY_SPACE, u"Space"},
        {KEY_LEFT, u"Left"},
        {KEY_UP, u"Up"},
        {KEY_RIGHT, u"Right"},
        {KEY_DOWN, u"Down"},
        {KEY_BUTTON_1, u"Button1"},
        {KEY_BUTTON_2, u"Button2"},
        {KEY_BUTTON_3, u"Button3"},
        {KEY_BUTTON_4, u"Button4"},
        {0, u""},
        {KEY_ENTER - 1, u""},
        {KEY_LEFT - 1, u""},
        {KEY_DOWN + 1, u""},
        {'A', u""},
        {'0', u""},
        {KEY_BUTTON_1 - 1, u""},
        {KEY_BUTTON_4 + 1, u""},
        {-1, u""},
        {KEY_ENTER + 65536, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(MenuScreen::KeyName(c.key)), c.name) << c.key;
}

TEST_F(MenuUserPagesTest, WidgetsTakeTheirEntriesRelativeToThePage)
{
    const int32_t py = MenuScreen::PARKED_PAGE_Y;
    // size is false for widgets whose width or height is fixed rather than taken from their entry.
    auto at = [&](const Widget* w, uint32_t entry, bool size) {
        const Rect r = EntryOf(entry);
        EXPECT_EQ(w->x, r.x) << entry;
        EXPECT_EQ(w->y, py + r.y) << entry;
        if (size) {
            EXPECT_EQ(w->width, r.width) << entry;
            EXPECT_EQ(w->height, r.height) << entry;
        }
    };
    // Entry 8 places the spin box at x 3, y py + 40 with width 68, while its height stays 25.
    at(menu.userSpinBox, 8, false);
    EXPECT_EQ(menu.userSpinBox->width, EntryOf(8).width);
    EXPECT_EQ(menu.userSpinBox->height, 25);
    EXPECT_EQ(menu.userSpinBox->edit->y, py + EntryOf(8).y); // moved with its parts
    at(menu.newUserButton, 25, true);
    EXPECT_EQ(Str(menu.newUserButton->caption), u"T25");
    EXPECT_EQ(Str(menu.selectUserButton->releasedImage), u"_menu\\LOrangeButtonOFF.pzi");
    EXPECT_EQ(Str(menu.selectUserButton->pressedImage), u"_menu\\LOrangeButtonON.pzi");
    at(menu.loginBox, 49, true);
    at(menu.passwordBox, 50, true);
    // Only the password box masks its text.
    EXPECT_EQ(menu.passwordBox->password, 1);
    EXPECT_EQ(menu.loginBox->password, 0);
    at(menu.loginLabel, 47, true);
    EXPECT_EQ(menu.loginLabel->flags, TEXT_RIGHT);
    EXPECT_EQ(Str(menu.onlineTitleLabel->text), u"T46");

    // Entry 100 gives x 6, y py + 5, width 69, height 20, and its caption is right-aligned text
    // "T100".
    at(menu.frameRateCheck, 100, true);
    EXPECT_EQ(Str(menu.frameRateCheck->captionLabel->text), u"T100");
    EXPECT_EQ(menu.frameRateCheck->captionLabel->flags, TEXT_RIGHT);
    // The slider keeps a fixed 90 by 21 size; 90 pixels is also the knob range behind the volume
    // test below.
    at(menu.volumeSlider, 38, false);
    EXPECT_EQ(menu.volumeSlider->width, 90);
    EXPECT_EQ(menu.volumeSlider->height, 21);
    EXPECT_EQ(menu.imagePackSpinBox->x, EntryOf(36).x);
    // The image pack spin box sits 20 pixels below its entry's y, with a fixed width of 100.
    EXPECT_EQ(menu.imagePackSpinBox->y, py + EntryOf(36).y + 20);
    EXPECT_EQ(menu.imagePackSpinBox->width, 100);

    // Key box i follows entries 68 to 72 and then 118, in this order.
    const uint32_t boxEntries[6] = {68, 69, 70, 71, 72, 118};
    for (uint32_t i = 0; i < 6; i++)
        at(menu.keyBoxes[i], boxEntries[i], true);
}

TEST_F(MenuUserPagesTest, ApplyingAProfileFillsTheWidgetsAndTheContext)
{
    const struct {
        uint8_t thirty, practice;
        int drawRate;
        uint8_t crashEndsRace;
    } cases[] = {{1, 0, 30, 1}, {0, 1, 40, 0}, {1, 1, 30, 0}, {0, 0, 40, 1}};
    for (const auto& c : cases) {
        // Clearing first stops profiles from earlier cases lingering in the list.
        users->Clear();
        UserProfile* p = AddUser(u"ann");
        users->SetCurrent(p);
        p->thirtyDraws = c.thirty;
        p->practiceMode = c.practice;
        p->showPictures = 0;
        p->showSky = 1;
        p->gameSound = 0;
        p->menuSounds = 1;
        p->volume = 0.5f;
        p->SetImagePack(u"night");
        p->login.Set(u"rider");
        p->password.Set(u"secret");
        const int32_t keys[6] = {65, 66, 67, 68, 69, 70};
        for (int i = 0; i < 6; i++)
            p->keys[i] = keys[i];

        menu.ApplyUserSettings();
        // Traces thirty * 10 + practice, e.g. 10 for the first case and 1 for the second.
        SCOPED_TRACE(int(c.thirty) * 10 + c.practice);
        EXPECT_EQ(menu.frameRateCheck->IsChecked(), c.thirty != 0);
        EXPECT_EQ(menu.practiceCheck->IsChecked(), c.practice != 0);
        EXPECT_FALSE(menu.levelImagesCheck->IsChecked());
        EXPECT_TRUE(menu.backgroundCheck->IsChecked());
        EXPECT_FALSE(menu.gameSoundCheck->IsChecked());
        EXPECT_TRUE(menu.menuSoundCheck->IsChecked());
        EXPECT_EQ(ctx->drawRate, c.drawRate);
        EXPECT_EQ(ctx->practiceMode, c.practice);
        EXPECT_EQ(ctx->crashEndsRace, c.crashEndsRace);
        EXPECT_EQ(ctx->showPictures, 0);
        EXPECT_EQ(ctx->showSky, 1);
        EXPECT_EQ(ctx->gameSound, 0);
        EXPECT_EQ(ctx->menuSounds, 1);
        // The profile keeps what it had: the handlers wrote the same values back.
        EXPECT_EQ(p->thirtyDraws, c.thirty);
        EXPECT_EQ(p->practiceMode, c.practice);
        EXPECT_EQ(p->showPictures, 0);
        // 0.5 is 45 of the slider's 90 knob pixels, exactly, so snapping leaves it unchanged.
        EXPECT_EQ(ctx->volume, 0.5f);
        EXPECT_EQ(menu.volumeSlider->GetValue(), 0.5f);
        EXPECT_EQ(p->volume, 0.5f);
        EXPECT_EQ(Str(ctx->imagePackName), u"night");
        EXPECT_EQ(Str(menu.loginBox->GetText()), u"rider");
        EXPECT_EQ(Str(menu.passwordBox->GetText()), u"secret");
        // One asterisk per letter of "secret".
        EXPECT_EQ(Str(menu.passwordBox->ShownText()), u"******");
        EXPECT_EQ(Str(ctx->onlineLogin), u"rider");
        EXPECT_EQ(Str(ctx->onlinePassword), u"secret");
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(ctx->controlKeys[i], keys[i]);
    }
}

TEST_F(MenuUserPagesTest, AProfileWithoutLoginEmptiesTheDefaultLogin)
{
    // Before any profile is applied the context's login is "unnamed".
    ASSERT_EQ(Str(ctx->onlineLogin), u"unnamed");
    users->SetCurrent(AddUser(u"ann"));
    // Leftover text in the box is replaced by the profile's empty login, not kept.
    menu.loginBox->SetText(u"left over");
    menu.ApplyUserSettings();
    EXPECT_EQ(Str(ctx->onlineLogin), u"");
    EXPECT_EQ(Str(ctx->onlinePassword), u"");
    EXPECT_EQ(Str(menu.loginBox->GetText()), u"");
    // A profile that never set a pack applies "default".
    EXPECT_EQ(Str(ctx->imagePackName), u"default");
}

TEST_F(MenuUserPagesTest, AVolumeBetweenKnobPixelsIsStoredAsTheSlidersValue)
{
    UserProfile* p = AddUser(u"ann");
    users->SetCurrent(p);
    // 0.7 * 90 = 63 pixels, and 1/900 * 90 = 0.1 pixel more.
    p->volume = 0.7f + 1.0f / 900.0f; // a tenth of a knob pixel past 63/90
    menu.ApplyUserSettings();
    const float value = menu.volumeSlider->GetValue();
    // The stored value is recomputed from the knob's pixel offset over 90, so the context and the
    // profile take the snapped value rather than the raw one.
    EXPECT_EQ(value, float(menu.volumeSlider->knobX - menu.volumeSlider->x) / 90.0f);
    EXPECT_EQ(ctx->volume, value);
    EXPECT_EQ(p->volume, value);
}

TEST_F(MenuUserPagesTest, WithoutAProfileOnlyTheContextsOwnStateIsShown)
{
    ctx->volume = 0.5f;
    ctx->showPictures = 0;
    ctx->showSky = 1;
    ctx->practiceMode = 1;
    ctx->crashEndsRace = 1;
    ctx->controlKeys[0] = 'Z';
    menu.loginBox->SetText(u"x");
    menu.passwordBox->SetText(u"y");
    menu.ApplyUserSettings();
    EXPECT_EQ(Str(menu.loginBox->GetText()), u"");
    EXPECT_EQ(Str(menu.passwordBox->GetText()), u"");
    EXPECT_EQ(menu.volumeSlider->GetValue(), 0.5f);
    EXPECT_FALSE(menu.levelImagesCheck->IsChecked());
    EXPECT_TRUE(menu.backgroundCheck->IsChecked());
    EXPECT_TRUE(menu.practiceCheck->IsChecked());
    // With practice checked, crashEndsRace is cleared even though it was set; the practice rule
    // still runs without a profile.
    EXPECT_EQ(ctx->crashEndsRace, 0);
    EXPECT_EQ(Str(ctx->onlineLogin), u"unnamed");
    // The control keys and login stay as the context had them when there is no profile.
    EXPECT_EQ(ctx->controlKeys[0], 'Z');
}

TEST_F(MenuUserPagesTest, OptionTogglesWriteTheContextAndTheCurrentProfile)
{
    struct Case {
        const char* name;
        CheckLabel* MenuScreen::*check;
        ProfileField<uint8_t> UserProfile::*option;
        int (*context)(const AppContext&); // the context's value for checked / unchecked
        // The practice lambda folds two fields together: 10 means practice on with crashes not
        // ending the race, 1 means the reverse.
        int on, off;
    };
    const Case cases[] = {
        {"background", &MenuScreen::backgroundCheck, &UserProfile::showSky,
         [](const AppContext& c) { return int(c.showSky); }, 1, 0},
        {"images", &MenuScreen::levelImagesCheck, &UserProfile::showPictures,
         [](const AppContext& c) { return int(c.showPictures); }, 1, 0},
        {"frame rate", &MenuScreen::frameRateCheck, &UserProfile::thirtyDraws,
         [](const AppContext& c) { return c.drawRate; }, 30, 40},
        {"practice", &MenuScreen::practiceCheck, &UserProfile::practiceMode,
         [](const AppContext& c) { return c.practiceMode * 10 + c.crashEndsRace; }, 10, 1},
        {"menu sounds", &MenuScreen::menuSoundCheck, &UserProfile::menuSounds,
         [](const AppContext& c) { return int(c.menuSounds); }, 1, 0},
        {"game sounds", &MenuScreen::gameSoundCheck, &UserProfile::gameSound,
         [](const AppContext& c) { return int(c.gameSound); }, 1, 0},
    };
    UserProfile* p = AddUser(u"ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckLabel* check = menu.*c.check;
        // All checks start unchecked, so the first tap below checks and the second unchecks.
        ASSERT_FALSE(check->IsChecked());
        // Each toggle is tried with a current profile and then without one; without, the profile's
        // 7 must survive.
        for (bool current : {true, false}) {
            users->SetCurrent(current ? p : nullptr);
            p->*c.option = 7; // neither state: shows whether it was written
            Tap(check);
            EXPECT_EQ(c.context(*ctx), c.on);
            EXPECT_EQ(p->*c.option, current ? 1 : 7);
            Tap(check);
            EXPECT_EQ(c.context(*ctx), c.off);
            EXPECT_EQ(p->*c.option, current ? 0 : 7);
        }
    }
}

TEST_F(MenuUserPagesTest, VolumeAndImagePackReachTheContextAndTheProfile)
{
    UserProfile* p = AddUser(u"ann");
    users->SetCurrent(p);
    menu.volumeSlider->SetValue(0.2f);
    // Compared with GetValue because 0.2 is snapped to a knob pixel before it is stored.
    EXPECT_EQ(ctx->volume, menu.volumeSlider->GetValue());
    EXPECT_EQ(p->volume, menu.volumeSlider->GetValue());

    menu.imagePackSpinBox->AddItem(u"default");
    menu.imagePackSpinBox->AddItem(u"night");
    menu.imagePackSpinBox->Select(0);
    menu.imagePackSpinBox->Next();
    EXPECT_EQ(Str(ctx->imagePackName), u"night");
    EXPECT_TRUE(p->imagePack.Equals(u"night"));

    // Without a current profile only the context follows the spin box; the profile keeps "night".
    users->SetCurrent(nullptr);
    menu.imagePackSpinBox->Previous();
    EXPECT_EQ(Str(ctx->imagePackName), u"default");
    EXPECT_TRUE(p->imagePack.Equals(u"night"));
}

TEST_F(MenuUserPagesTest, EnteringWithoutAProfileHidesThePageButtons)
{
    // Set first so the test can see that OnUserChosen replaced it with a single space.
    menu.greetingLabel->SetText(u"T75");
    menu.OnUserChosen(nullptr);
    EXPECT_TRUE(PageButtonsHidden());
    EXPECT_TRUE(LoginFieldsVisible(false));
    EXPECT_EQ(Str(menu.greetingLabel->text), u" ");
}

TEST_F(MenuUserPagesTest, ANewNameTypedAndEnteredBecomesThePlayer)
{
    users->SetCurrent(AddUser(u"ann"));
    session->SetPlayer(u"ann");
    ShowUsersPage();
    menu.FillUserList();
    ASSERT_EQ(Items(), std::vector<std::u16string>({u"ann"}));

    // OnNewUser appends a blank item, selects it, makes the edit writable and focuses it, while
    // hiding the login fields.
    menu.OnNewUser(nullptr);
    EXPECT_EQ(Items(), std::vector<std::u16string>({u"ann", u""}));
    EXPECT_EQ(menu.userSpinBox->current, 1);
    EXPECT_EQ(menu.userSpinBox->edit->readOnly, 0);
    EXPECT_EQ(gui->Focused(), menu.userSpinBox->edit);
    EXPECT_TRUE(LoginFieldsVisible(false));
    EXPECT_TRUE(PageButtonsVisible()); // they keep their state

    TypeName("BOB");
    gui->KeyDown(KEY_ENTER);
    EXPECT_EQ(Items(), std::vector<std::u16string>({u"ann", u"bob"}));
    EXPECT_EQ(session->PlayerName(), u"bob");
    ASSERT_NE(users->Current(), nullptr);
    EXPECT_TRUE(users->Current()->name.Equals(u"bob"));
    EXPECT_EQ(users->Count(), 2u);
    // The greeting is entry 75's text with the player's name appended.
    EXPECT_EQ(Str(menu.greetingLabel->text), u"T75bob");
    EXPECT_TRUE(PageButtonsVisible());
    EXPECT_TRUE(LoginFieldsVisible(true));
    // Committing returns the edit to read-only and clears focus.
    EXPECT_EQ(menu.userSpinBox->edit->readOnly, 1);
    EXPECT_EQ(gui->Focused(), nullptr);
}

TEST_F(MenuUserPagesTest, ANewUserReplacesABlankEntryAlreadyListed)
{
    ShowUsersPage();
    menu.userSpinBox->AddItem(u"ann");
    menu.userSpinBox->AddItem(u"");
    menu.userSpinBox->AddItem(u" lead");
    // The existing blank entry is reused, and " lead" after it is gone from the list.
    menu.OnNewUser(nullptr);
    EXPECT_EQ(Items(), std::vector<std::u16string>({u"ann", u""}));
}

TEST_F(MenuUserPagesTest, NamesThatCannotBecomeAPlayerAreDroppedAtOnceAndSaidToBeRefused)
{
    // The limit itself is accepted; one character over is refused.
    const std::u16string tooLong(SESSION_NAME_MAX + 1, u'a');
    const std::u16string longest(SESSION_NAME_MAX, u'a');
    const struct {
        std::u16string typed;
        bool accepted;
    } cases[] = {{u"", false}, {u" ann", false}, {tooLong, false}, {longest, true}, {u"ann bee", true}};
    // A blank entry is simply dropped; a name typed is refused with a word.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        users->Clear();
        users->SetCurrent(AddUser(u"zed"));
        session->SetPlayer(u"zed");
        menu.userSpinBox->ClearItems();
        ShowUsersPage();
        menu.userSpinBox->AddItem(u"zed");
        menu.OnNewUser(nullptr);
        // Sets the text straight into the edit rather than through KeyDown, so the typed case and
        // spaces reach the handler unchanged.
        menu.userSpinBox->edit->SetText(WideString(std::u16string_view(c.typed)));
        // Called directly, as pressing Enter does in the other tests.
        menu.OnUserNameCommitted(nullptr);
        if (c.accepted) {
            EXPECT_EQ(Items(), std::vector<std::u16string>({u"zed", c.typed}));
            EXPECT_EQ(session->PlayerName(), c.typed);
            EXPECT_TRUE(PageButtonsVisible());
        } else {
            EXPECT_EQ(Items(), std::vector<std::u16string>({u"zed"}));
            EXPECT_EQ(menu.userSpinBox->current, 0);
            EXPECT_EQ(session->PlayerName(), u"zed");
            EXPECT_EQ(users->Count(), 1u);
            // A refused name leaves the page as with no player chosen: buttons and login fields
            // hidden, greeting blank.
            EXPECT_TRUE(PageButtonsHidden());
            EXPECT_TRUE(LoginFieldsVisible(false));
            EXPECT_EQ(Str(menu.greetingLabel->text), u" ");
        }
        // An empty name is dropped silently; any other refused name opens a popup with entry 125's
        // text.
        const bool told = !c.accepted && !c.typed.empty();
        ASSERT_EQ(gui->Popup() != nullptr, told);
        if (told) {
            EXPECT_EQ(Str(gui->Popup()->text), u"T125");
            // OnOk is called so the next case's Popup check finds none.
            gui->Popup()->OnOk(nullptr);
        }
    }
}

TEST_F(MenuUserPagesTest, ANameTypedAgainSelectsTheListedOne)
{
    AddUser(u"ann");
    AddUser(u"bob");
    ShowUsersPage();
    menu.FillUserList();
    EXPECT_EQ(session->PlayerName(), u"ann"); // no player yet: the first listed one
    menu.OnNewUser(nullptr);
    TypeName("ANN");
    gui->KeyDown(KEY_ENTER);
    // The repeated name adds no second "ann"; the existing item is selected again instead.
    EXPECT_EQ(Items(), std::vector<std::u16string>({u"ann", u"bob"}));
    EXPECT_EQ(menu.userSpinBox->current, 0);
    EXPECT_EQ(Str(menu.userSpinBox->edit->GetText()), u"ann");
    EXPECT_EQ(session->PlayerName(), u"ann");
    EXPECT_EQ(users->Count(), 2u);
}

TEST_F(MenuUserPagesTest, FillingTheListShowsTheCurrentPlayer)
{
    AddUser(u"ann");
    UserProfile* bob = AddUser(u"bob");
    AddUser(u"cy");
    session->SetPlayer(u"bob");
    ShowUsersPage();
    menu.FillUserList();
    // ann, bob, cy becomes bob, ann, cy: the session's player is moved to the front and made the
    // current profile.
    EXPECT_EQ(Items(), std::vector<std::u16string>({u"bob", u"ann", u"cy"})); // the player moved first
    EXPECT_EQ(menu.userSpinBox->current, 0);
    EXPECT_EQ(users->Current(), bob);

    // Index 1 is now "ann", so the arrow makes ann the player and updates the greeting.
    menu.userSpinBox->Next(); // the arrow chooses the next player
    EXPECT_EQ(session->PlayerName(), u"ann");
    EXPECT_EQ(Str(menu.greetingLabel->text), u"T75ann");
}

TEST_F(MenuUserPagesTest, UserHandlersLeaveAnotherPagesSpinBoxAlone)
{
    auto* packs = new SpinBox(menu.optionsPage);
    packs->AddItem(u"Forest");
    menu.activeSpinBox = packs; // the users page slides out while the next page comes in
    menu.OnNewUser(nullptr);
    menu.OnUserNameCommitted(nullptr);
    // The other page's spin box gains no blank item and its edit stays read-only; no player or
    // profile is created.
    EXPECT_EQ(packs->ItemCount(), 1u);
    EXPECT_EQ(packs->edit->readOnly, 1);
    EXPECT_EQ(session->PlayerName(), u"");
    EXPECT_EQ(users->Count(), 0u);
}

TEST_F(MenuUserPagesTest, ControlsPageShowsAndCapturesTheKeysInSlotOrder)
{
    UserProfile* p = AddUser(u"ann");
    users->SetCurrent(p);
    menu.ShowControlsPage(nullptr);
    EXPECT_EQ(menu.shownPage, menu.controlsPage);
    // The controls page has no spin box, so none is active.
    EXPECT_EQ(menu.activeSpinBox, nullptr);
    // Box order differs from slot order: box 0 shows slot 2 (Up) and box 3 shows slot 0 (Left).
    const std::u16string shown[6] = {u"Up", u"Down", u"Right", u"Left", u"Enter", u"Button1"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(Str(menu.keyBoxes[i]->GetText()), shown[i]) << i;

    const uint32_t slots[6] = {2, 3, 1, 0, 4, 5}; // boxes of entries 68, 69, 70, 71, 72, 118
    const int32_t keys[6] = {KEY_BUTTON_2, KEY_BUTTON_3, KEY_BUTTON_4, KEY_RIGHT, KEY_SPACE, KEY_ENTER};
    // Each captured named key renames its box, writes slots[i] in both context and profile, and
    // moves focus to the options page.
    for (int i = 0; i < 6; i++) {
        gui->SetFocus(menu.keyBoxes[i]);
        gui->KeyDown(keys[i]);
        EXPECT_EQ(Str(menu.keyBoxes[i]->GetText()), Str(MenuScreen::KeyName(keys[i]))) << i;
        EXPECT_EQ(ctx->controlKeys[slots[i]], keys[i]) << i;
        EXPECT_EQ(p->keys[slots[i]], keys[i]) << i;
        EXPECT_EQ(gui->Focused(), menu.optionsPage) << i;
    }

    // A key without a name changes only the box's text.
    gui->SetFocus(menu.keyBoxes[3]);
    gui->KeyDown('A');
    // "Right" from box 3's capture above, with the key appended as the letter 'a'; no slot changes
    // and focus stays.
    EXPECT_EQ(Str(menu.keyBoxes[3]->GetText()), u"Righta");
    EXPECT_EQ(ctx->controlKeys[0], KEY_RIGHT);
    EXPECT_EQ(gui->Focused(), menu.keyBoxes[3]);

    // Without a player only the context takes the key.
    users->SetCurrent(nullptr);
    // Focus is still on box 3, so Left goes to slot 0, in the context only.
    gui->KeyDown(KEY_LEFT);
    EXPECT_EQ(ctx->controlKeys[0], KEY_LEFT);
    EXPECT_EQ(p->keys[0], KEY_RIGHT);
}
