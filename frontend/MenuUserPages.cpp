/*
 * Builds the users, options and controls pages and keeps the chosen player, the options and the
 * control keys in step between the widgets, the AppContext and the current profile. The user spin
 * box drives the player: OnUserChosen checks the shown string, sets the session's player, shows
 * the greeting, the login fields and the page buttons, and then ApplyUserSettings copies the
 * profile into the context and the widgets. OnNewUser adds a blank writable entry, and
 * OnUserNameCommitted commits what was typed. Each option check label and the volume slider write
 * back through their handlers to both the context and the profile. Each key box captures one key,
 * shows its name from KeyName and stores the code in the slot given by CONTROL_KEY_ROWS.
 */
#include "frontend/MenuScreen.h"

#include "foundation/Saturate.h"
#include "foundation/WideString.h"
#include "frontend/MenuEntries.h"
#include "frontend/MenuHelpers.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/UserList.h"
#include "game/UserProfile.h"
#include "gui/CheckLabel.h"
#include "gui/EditBox.h"
#include "gui/GuiManager.h"
#include "gui/ImageButton.h"
#include "gui/Label.h"
#include "gui/Painter.h"
#include "gui/Picture.h"
#include "gui/Slider.h"
#include "gui/SpinBox.h"
#include "platform/KeyCodes.h"

#include <optional>

namespace {

// Released and pressed images shared by most buttons of these pages.
constexpr const char16_t* ORANGE_OFF = u"_menu\\OrangeButtonOFF.pzi";
constexpr const char16_t* ORANGE_ON = u"_menu\\OrangeButtonON.pzi";

// A name that may become a player: not empty, not led by a space, and short enough for the
// session (a longer one would be refused there, so it is dropped like a blank one).
bool IsPlayerName(const WideString& name)
{
    // IsEmpty is tested first, so the first character is read only from a non-empty name; " Ann"
    // is refused, while "Ann" passes if the session's FitsName accepts it.
    return !name.IsEmpty() && name.View()[0] != u' ' && GameSession::FitsName(name.View());
}

// The string the spin box shows; empty when it shows none.
WideString ShownItem(const SpinBox* spin)
{
    // A null spin box gives an empty string, which IsPlayerName refuses, so a missing box is
    // handled like a blank name.
    return spin ? spin->GetItem(spin->current) : WideString();
}

// Removes every string that may not become a player; true when one was removed.
bool RemoveUnusableNames(SpinBox* spin)
{
    bool removed = false;
    // i moves on only past a kept item; a removal shifts the next item into slot i, so each item
    // is tested once. For "A", "", "B": "A" is kept, "" is removed, and "B", now at index 1, is
    // tested next.
    for (uint32_t i = 0; i < spin->ItemCount();) {
        if (IsPlayerName(spin->GetItem(int32_t(i)))) {
            i++;
            continue;
        }
        spin->RemoveItem(int32_t(i));
        removed = true;
    }
    return removed;
}

// Keeps the first copy of name and removes the later ones; true when one was removed.
bool RemoveLaterCopies(SpinBox* spin, const WideString& name)
{
    bool seen = false;
    bool removed = false;
    // The same index rule as above: for "Ann", "Bob", "Ann" the first "Ann" is marked seen, and
    // the last is removed, which leaves "Ann", "Bob".
    for (uint32_t i = 0; i < spin->ItemCount();) {
        if (!(spin->GetItem(int32_t(i)) == name)) {
            i++;
        } else if (!seen) {
            seen = true;
            i++;
        } else {
            spin->RemoveItem(int32_t(i));
            removed = true;
        }
    }
    return removed;
}

// Writes an option's state into the current profile and returns it.
uint8_t StoreOption(const CheckLabel* check, ProfileField<uint8_t> UserProfile::*option)
{
    // A missing label counts as off. The value is returned even when there is no current profile,
    // so the context still follows the box while no player exists.
    const uint8_t on = check && check->IsChecked() ? 1 : 0;
    if (UserProfile* profile = CurrentProfile())
        profile->*option = on;
    return on;
}

// Sets a check label's box; its handler writes the state back.
void SetCheck(CheckLabel* check, uint8_t on)
{
    // Does nothing when the label or its box is missing, so this can run before the options page
    // is built.
    if (check && check->box)
        check->box->SetChecked(on != 0);
}

void SetBoxText(EditBox* box, const WideString& text)
{
    if (box)
        box->SetText(text);
}

Label* AddLabel(Widget* page, const Rect& rect, const char16_t* text, int32_t flags)
{
    // flags is the text alignment: 0 for the online title, TEXT_RIGHT for captions.
    auto* label = new Label(page);
    label->SetRect(rect.x, rect.y, rect.width, rect.height);
    label->SetText(text);
    label->SetAlignment(flags);
    return label;
}

ImageButton* AddButton(Widget* page, const Rect& rect, const char16_t* released, const char16_t* pressed,
                       const char16_t* caption)
{
    auto* button = new ImageButton(page);
    button->SetReleasedImage(released, nullptr);
    button->SetPressedImage(pressed, nullptr);
    // rect is taken as is; callers pass PageRect results, which already include the page's
    // position.
    button->SetRect(rect.x, rect.y, rect.width, rect.height);
    button->SetLabel(caption);
    return button;
}

// The user handlers act on the user spin box only while it is the spin box of the page shown: a
// tap on the users page while it slides out must not turn another page's strings into players.
SpinBox* ShownUserSpinBox(const MenuScreen& menu)
{
    // Null when no spin box is active or another page's is active; each user handler then does
    // nothing or treats the choice as invalid.
    return menu.activeSpinBox && menu.activeSpinBox == menu.userSpinBox ? menu.activeSpinBox : nullptr;
}

// The online title, the two login labels and boxes and the two login buttons.
void SetLoginFieldsVisible(const MenuScreen& menu, bool flag)
{
    // Hidden while no accepted player exists or a new name is being typed, and shown again once a
    // name is chosen.
    for (Widget* widget : {static_cast<Widget*>(menu.loginBox), static_cast<Widget*>(menu.passwordBox),
                           static_cast<Widget*>(menu.loginButton), static_cast<Widget*>(menu.storeLoginButton),
                           static_cast<Widget*>(menu.onlineTitleLabel), static_cast<Widget*>(menu.loginLabel),
                           static_cast<Widget*>(menu.passwordLabel)})
        ShowWidget(widget, flag);
}

// The Play, Records and Options page buttons, which need a player.
void SetPageButtonsVisible(const MenuScreen& menu, bool flag)
{
    // OnUserChosen hides these on an invalid choice, so those pages cannot be opened without a
    // player.
    for (ImageButton* button : {menu.playPageButton, menu.recordsPageButton, menu.optionsPageButton})
        ShowWidget(button, flag);
}

} // namespace

// ---- Building ---------------------------------------------------------------------------------

void MenuScreen::BuildUsersPage()
{
    // Each Build returns early when its page picture does not exist, which leaves that page's
    // widget pointers null; the handlers and helpers test those pointers.
    Picture* page = usersPage;
    if (!page)
        return;
    const Rect spinRect = PageRect(page, ENTRY_USER_SPIN_BOX);
    // A change of selection chooses the player. The spin box's edit focus and blur go to the same
    // handlers that the edit boxes use.
    userSpinBox = new SpinBox(page);
    userSpinBox->MoveTo(spinRect.x, spinRect.y);
    userSpinBox->SetWidth(spinRect.width);
    userSpinBox->selectionChanged.Bind(&MenuScreen::OnUserChosen, this);
    userSpinBox->editFocus.Bind(&MenuScreen::OnEditFocusGained, this);
    userSpinBox->editBlur.Bind(&MenuScreen::OnEditFocusLost, this);

    // New user opens a blank entry for typing; select commits the shown name through
    // OnUserNameCommitted.
    newUserButton =
        AddButton(page, PageRect(page, ENTRY_NEW_USER_BUTTON), ORANGE_OFF, ORANGE_ON, Text(ENTRY_NEW_USER_BUTTON));
    newUserButton->events[WIDGET_EVENT_STYLUS_UP].Bind(&MenuScreen::OnNewUser, this);
    selectUserButton = AddButton(page, PageRect(page, ENTRY_SELECT_USER_BUTTON), u"_menu\\LOrangeButtonOFF.pzi",
                                 u"_menu\\LOrangeButtonON.pzi", Text(ENTRY_SELECT_USER_BUTTON));
    selectUserButton->events[WIDGET_EVENT_STYLUS_UP].Bind(&MenuScreen::OnUserNameCommitted, this);

    onlineTitleLabel = AddLabel(page, PageRect(page, ENTRY_ONLINE_TITLE), Text(ENTRY_ONLINE_TITLE), 0);
    loginLabel = AddLabel(page, PageRect(page, ENTRY_LOGIN_CAPTION), Text(ENTRY_LOGIN_CAPTION), TEXT_RIGHT);
    EditBox* boxes[2] = {};
    const uint32_t boxEntries[2] = {ENTRY_LOGIN_BOX, ENTRY_PASSWORD_BOX};
    // Builds the login box and then the password box; the password caption is created just before
    // the second box.
    for (int i = 0; i < 2; i++) {
        if (i == 1)
            passwordLabel =
                AddLabel(page, PageRect(page, ENTRY_PASSWORD_CAPTION), Text(ENTRY_PASSWORD_CAPTION), TEXT_RIGHT);
        const Rect r = PageRect(page, boxEntries[i]);
        boxes[i] = new EditBox(page);
        boxes[i]->SetRect(r.x, r.y, r.width, r.height);
        boxes[i]->events[WIDGET_EVENT_FOCUS].Bind(&MenuScreen::OnEditFocusGained, this);
        boxes[i]->events[WIDGET_EVENT_BLUR].Bind(&MenuScreen::OnEditFocusLost, this);
    }
    loginBox = boxes[0];
    passwordBox = boxes[1];
    // The password box masks what is typed.
    passwordBox->SetPassword(true);

    storeLoginButton =
        AddButton(page, PageRect(page, ENTRY_REMEMBER_BUTTON), ORANGE_OFF, ORANGE_ON, Text(ENTRY_REMEMBER_BUTTON));
    storeLoginButton->events[WIDGET_EVENT_STYLUS_UP].Bind(&MenuScreen::OnStoreLogin, this);
    loginButton = AddButton(page, PageRect(page, ENTRY_LOGIN_BUTTON), ORANGE_OFF, ORANGE_ON, Text(ENTRY_LOGIN_BUTTON));
    loginButton->events[WIDGET_EVENT_STYLUS_UP].Bind(&MenuScreen::OnLoginButton, this);
}

void MenuScreen::BuildOptionsPage()
{
    Picture* page = optionsPage;
    if (!page)
        return;
    ImageButton* controls =
        AddButton(page, PageRect(page, ENTRY_CONTROLS_BUTTON), ORANGE_OFF, ORANGE_ON, Text(ENTRY_CONTROLS_BUTTON));
    controls->events[WIDGET_EVENT_STYLUS_UP].Bind(&MenuScreen::ShowControlsPage, this);

    // Pairs each member pointer with its localisation entry and its handler, so one loop builds
    // all six check labels.
    struct Option {
        CheckLabel* MenuScreen::*field;
        uint32_t entry;
        MemberCallback<MenuScreen>::Function handler;
    };
    static constexpr Option OPTIONS[6] = {
        {&MenuScreen::backgroundCheck, ENTRY_SKY_CHECK, &MenuScreen::OnBackgroundOptionToggled},
        {&MenuScreen::levelImagesCheck, ENTRY_SCENERY_CHECK, &MenuScreen::OnLevelImagesOptionToggled},
        {&MenuScreen::frameRateCheck, ENTRY_FRAME_RATE_CHECK, &MenuScreen::OnFrameRateOptionToggled},
        {&MenuScreen::practiceCheck, ENTRY_PRACTICE_CHECK, &MenuScreen::OnPracticeModeToggled},
        {&MenuScreen::menuSoundCheck, ENTRY_MENU_SOUND_CHECK, &MenuScreen::OnMenuSoundOptionToggled},
        {&MenuScreen::gameSoundCheck, ENTRY_GAME_SOUND_CHECK, &MenuScreen::OnGameSoundOptionToggled},
    };
    for (const Option& option : OPTIONS) {
        auto* check = new CheckLabel(page);
        const Rect r = PageRect(page, option.entry);
        check->SetRect(r.x, r.y, r.width, r.height);
        check->SetText(Text(option.entry));
        check->SetAlignment(TEXT_RIGHT);
        check->checkChanged.Bind(option.handler, this);
        // Stores the new label in its member through the member pointer, e.g. practiceCheck for
        // the practice entry.
        this->*option.field = check;
    }

    const Rect sliderRect = PageRect(page, ENTRY_VOLUME_SLIDER);
    volumeSlider = new Slider(page);
    volumeSlider->MoveTo(sliderRect.x, sliderRect.y);
    volumeSlider->valueChanged.Bind(&MenuScreen::OnVolumeChanged, this);

    // Captions for the image pack spin box and the volume slider.
    for (uint32_t entry : {ENTRY_IMAGE_PACK_CAPTION, ENTRY_VOLUME_CAPTION})
        AddLabel(page, PageRect(page, entry), Text(entry), TEXT_RIGHT);

    const Rect packRect = PageRect(page, ENTRY_IMAGE_PACK_SPIN_BOX);
    imagePackSpinBox = new SpinBox(page);
    // Placed 20 pixels below the entry's y, e.g. 100 becomes 120; the sum is computed in double
    // and saturated to fit int32.
    imagePackSpinBox->MoveTo(packRect.x, SaturateToInt32(double(packRect.y) + 20));
    imagePackSpinBox->selectionChanged.Bind(&MenuScreen::OnImagePackChosen, this);
}

void MenuScreen::BuildControlsPage()
{
    Picture* page = controlsPage;
    if (!page)
        return;
    // Row i of CONTROL_KEY_ROWS gives keyBoxes[i] its caption, its box entry and the controlKeys
    // slot it edits.
    for (uint32_t i = 0; i < 6; i++) {
        const ControlKeyRow& row = CONTROL_KEY_ROWS[i];
        AddLabel(page, PageRect(page, row.captionEntry), Text(row.captionEntry), TEXT_RIGHT);
        const Rect r = PageRect(page, row.boxEntry);
        keyBoxes[i] = new EditBox(page);
        keyBoxes[i]->SetRect(r.x, r.y, r.width, r.height);
        // Only key events are bound: the box captures a pressed key through OnKeyCaptured rather
        // than holding typed text.
        keyBoxes[i]->events[WIDGET_EVENT_KEY].Bind(&MenuScreen::OnKeyCaptured, this);
    }
}

// ---- The user -----------------------------------------------------------------------------------

int32_t MenuScreen::ApplyUserSettings()
{
    AppContext* ctx = AppContext::Instance();
    UserProfile* profile = CurrentProfile();
    // With no profile, the login fields are cleared and the boxes show the context's current
    // values, which are kept unchanged.
    if (!profile) {
        SetBoxText(loginBox, WideString());
        SetBoxText(passwordBox, WideString());
        if (volumeSlider)
            volumeSlider->SetValue(ctx->volume);
        SetCheck(levelImagesCheck, ctx->showPictures);
        SetCheck(backgroundCheck, ctx->showSky);
        SetCheck(practiceCheck, ctx->practiceMode);
        ctx->crashEndsRace = !ctx->practiceMode;
        return 1;
    }

    // The image pack is replaced only when the profile has one set; otherwise the context keeps
    // its previous pack.
    if (profile->imagePack.IsSet())
        ctx->imagePackName.Set(profile->imagePack.Text());
    if (volumeSlider)
        volumeSlider->SetValue(profile->volume);
    ctx->volume = profile->volume;

    // Read every option first: each box's handler writes the profile while it is being applied.
    const uint8_t pictures = profile->showPictures != 0;
    const uint8_t thirty = profile->thirtyDraws != 0;
    const uint8_t sky = profile->showSky != 0;
    const uint8_t gameSound = profile->gameSound != 0;
    const uint8_t menuSounds = profile->menuSounds != 0;
    const uint8_t practice = profile->practiceMode != 0;
    SetCheck(levelImagesCheck, pictures);
    ctx->showPictures = pictures;
    SetCheck(frameRateCheck, thirty);
    // The frame-rate box on gives 30 draws, off gives 40, as in OnFrameRateOptionToggled.
    ctx->drawRate = thirty ? 30 : 40;
    SetCheck(backgroundCheck, sky);
    ctx->showSky = sky;
    SetCheck(gameSoundCheck, gameSound);
    ctx->gameSound = gameSound;
    SetCheck(menuSoundCheck, menuSounds);
    ctx->menuSounds = menuSounds;
    SetCheck(practiceCheck, practice);
    ctx->practiceMode = practice;

    UserList* users = ctx->userList;
    // Login and password come from the user list, not the profile; a null one becomes an empty
    // string.
    const char16_t* login = users->OnlineLogin();
    const char16_t* password = users->OnlinePassword();
    ctx->onlineLogin.Set(login ? login : u"");
    ctx->onlinePassword.Set(password ? password : u"");
    SetBoxText(loginBox, ctx->onlineLogin);
    SetBoxText(passwordBox, ctx->onlinePassword);

    // The six key codes go from the profile into the context, by slot.
    for (int i = 0; i < 6; i++)
        ctx->controlKeys[i] = profile->keys[i];
    // Practice mode off means a crash ends the race; practice on gives false.
    ctx->crashEndsRace = !ctx->practiceMode;
    return 1;
}

int32_t MenuScreen::OnUserChosen(WidgetEvent*)
{
    // Read by OnUserNameCommitted to learn whether its Enter already caused a choice.
    userChoiceCount++;
    if (GuiManager* gui = GuiManager::GetInstance())
        gui->SetFocus(nullptr);
    SpinBox* spin = ShownUserSpinBox(*this);
    const WideString name = ShownItem(spin);
    GameSession* session = AppContext::Instance()->session;
    // A choice is valid only with the users page's spin box shown, a selection, a usable name and
    // a session.
    const bool valid = spin && spin->current >= 0 && IsPlayerName(name) && session;

    if (!valid) {
        // A name typed just now is told to be refused; a blank one is simply dropped.
        if (spin && spin->edit && !spin->edit->readOnly && !name.IsEmpty() && !IsPlayerName(name))
            ShowNameRefused();
        SetPageButtonsVisible(*this, false);
        // The greeting is blanked to a single space while there is no player.
        if (greetingLabel)
            greetingLabel->SetText(u" ");
        SetLoginFieldsVisible(*this, false);
        // After unusable strings are dropped, the last remaining one is selected and the users
        // page is shown again.
        if (spin && RemoveUnusableNames(spin)) {
            if (spin->ItemCount() > 0)
                spin->Select(int32_t(spin->ItemCount()) - 1);
            ShowUsersPage(nullptr);
        }
        return 1;
    }

    SetLoginFieldsVisible(*this, true);
    SetPageButtonsVisible(*this, true);
    // The greeting is the ENTRY_GREETING text followed by the name as the session reports it.
    session->SetPlayer(std::u16string(name.View()).c_str());
    if (greetingLabel)
        greetingLabel->SetText(WideString::ConcatChars(WideString(Text(ENTRY_GREETING)), session->PlayerName().c_str()));
    ApplyUserSettings();
    // Once chosen, the name cannot be typed over until OnNewUser makes the field writable again.
    spin->edit->SetReadOnly(true);

    // Blank strings go, and a name typed again gives way to the copy listed first; the chosen
    // name stays shown.
    const bool blanksRemoved = RemoveUnusableNames(spin);
    const bool copiesRemoved = RemoveLaterCopies(spin, name);
    if (blanksRemoved || copiesRemoved) {
        // Removals shift indices, so the chosen name is found again: "Ann", "", "Bob", "Ann" with
        // the last "Ann" chosen becomes "Ann", "Bob", and index 0 is selected.
        spin->Select(FindItem(spin, name.View()));
        ShowUsersPage(nullptr);
    }
    return 1;
}

int32_t MenuScreen::OnUserNameCommitted(WidgetEvent* event)
{
    // A writable field commits the typed name on Enter, which chooses it. Choosing once more
    // would take the string shown after a refused name was dropped, another player's.
    const uint32_t choices = userChoiceCount;
    // The Enter is sent to the spin box as if typed; when it commits the name, OnUserChosen runs
    // and the counter moves.
    if (SpinBox* spin = ShownUserSpinBox(*this)) {
        KeyEvent enter(nullptr, KEY_ENTER);
        spin->OnKey(&enter);
    }
    // Chooses directly only when the Enter did not already do so.
    if (userChoiceCount == choices)
        OnUserChosen(event);
    PlayClickSound();
    return 1;
}

int32_t MenuScreen::OnNewUser(WidgetEvent*)
{
    // Nothing happens unless the users page's spin box is the one shown.
    SpinBox* spin = ShownUserSpinBox(*this);
    if (!spin)
        return 1;
    // Earlier blank entries go first, so repeated presses leave a single blank entry at the end.
    RemoveUnusableNames(spin);
    SetBoxText(loginBox, WideString());
    SetBoxText(passwordBox, WideString());
    spin->edit->SetReadOnly(false);
    spin->AddItem(WideString());
    // Login fields stay hidden until the new name is chosen.
    SetLoginFieldsVisible(*this, false);
    if (GuiManager* gui = GuiManager::GetInstance())
        gui->SetFocus(spin);
    PlayClickSound();
    return 1;
}

int32_t MenuScreen::FillUserList()
{
    SpinBox* spin = ShownUserSpinBox(*this);
    GameSession* session = AppContext::Instance()->session;
    if (!spin || !session)
        return 1;
    // The list is rebuilt from the session's names; when the session gives none, it stays empty.
    spin->ClearItems();
    std::optional<NameList> names;
    session->ListUsers(names);
    if (names) {
        for (const std::u16string& name : *names) {
            spin->AddItem(WideString(std::u16string_view(name)));
            // While the session has no player, each added name is committed at once, so the name
            // shown can become the player as the list fills.
            if (session->PlayerName().empty())
                OnUserNameCommitted(nullptr);
        }
    }
    const std::u16string player = session->PlayerName();
    if (!player.empty() && spin->ItemCount() > 0) {
        // A known player is reselected when listed; when FindItem finds nothing, the selection is
        // left as it is.
        const int32_t at = FindItem(spin, player);
        if (at >= 0)
            spin->Select(at);
    }
    // The closing commit chooses whatever is shown, which applies that player's settings.
    OnUserNameCommitted(nullptr);
    return 1;
}

// ---- Options ------------------------------------------------------------------------------------

int32_t MenuScreen::OnBackgroundOptionToggled(WidgetEvent*)
{
    // StoreOption writes the box's state into the profile, and its result goes into the context.
    AppContext::Instance()->showSky = StoreOption(backgroundCheck, &UserProfile::showSky);
    return 1;
}

int32_t MenuScreen::OnLevelImagesOptionToggled(WidgetEvent*)
{
    AppContext::Instance()->showPictures = StoreOption(levelImagesCheck, &UserProfile::showPictures);
    return 1;
}

int32_t MenuScreen::OnFrameRateOptionToggled(WidgetEvent*)
{
    // thirtyDraws set gives 30 draws, unset gives 40, the same mapping as in ApplyUserSettings.
    AppContext::Instance()->drawRate = StoreOption(frameRateCheck, &UserProfile::thirtyDraws) ? 30 : 40;
    return 1;
}

int32_t MenuScreen::OnPracticeModeToggled(WidgetEvent*)
{
    AppContext* ctx = AppContext::Instance();
    ctx->practiceMode = StoreOption(practiceCheck, &UserProfile::practiceMode);
    // Kept opposite to practice mode, as ApplyUserSettings does.
    ctx->crashEndsRace = !ctx->practiceMode;
    return 1;
}

int32_t MenuScreen::OnMenuSoundOptionToggled(WidgetEvent*)
{
    AppContext::Instance()->menuSounds = StoreOption(menuSoundCheck, &UserProfile::menuSounds);
    return 1;
}

int32_t MenuScreen::OnGameSoundOptionToggled(WidgetEvent*)
{
    AppContext::Instance()->gameSound = StoreOption(gameSoundCheck, &UserProfile::gameSound);
    return 1;
}

int32_t MenuScreen::OnImagePackChosen(WidgetEvent*)
{
    const WideString pack = ShownItem(imagePackSpinBox);
    // An empty string is ignored, so the context and profile keep the previous pack.
    if (pack.IsEmpty())
        return 1;
    AppContext::Instance()->imagePackName = pack;
    if (UserProfile* profile = CurrentProfile())
        profile->SetImagePack(std::u16string(pack.View()).c_str());
    return 1;
}

int32_t MenuScreen::OnVolumeChanged(WidgetEvent*)
{
    if (!volumeSlider)
        return 1;
    // The value goes to both the context and the profile; ApplyUserSettings later puts the
    // profile's value back onto the slider.
    const float value = volumeSlider->GetValue();
    AppContext::Instance()->volume = value;
    if (UserProfile* profile = CurrentProfile())
        profile->SetVolume(value);
    return 1;
}

// ---- Controls -----------------------------------------------------------------------------------

int32_t MenuScreen::ShowControlsPage(WidgetEvent*)
{
    // The controls page slides in at the users page's entry position; the boxes are filled only
    // when the switch was not dropped.
    if (!SwitchToPage(controlsPage, ENTRY_USERS_PAGE, nullptr, nullptr))
        return 1;
    const AppContext* ctx = AppContext::Instance();
    // Each box shows the name of the key in its row's slot; a code without a name leaves the box
    // empty.
    for (uint32_t i = 0; i < 6; i++)
        SetBoxText(keyBoxes[i], KeyName(ctx->controlKeys[CONTROL_KEY_ROWS[i].slot]));
    return 1;
}

int32_t MenuScreen::OnKeyCaptured(WidgetEvent* event)
{
    auto* key = dynamic_cast<KeyEvent*>(event);
    // Events that are not key events, or that have no sender, are ignored.
    if (!key || !key->sender)
        return 1;
    for (uint32_t i = 0; i < 6; i++) {
        // Finds which of the six boxes sent the key.
        if (keyBoxes[i] != key->sender)
            continue;
        const WideString name = KeyName(key->key);
        // A key that KeyName does not name is refused: the box, context and profile keep the old
        // key.
        if (name.IsEmpty())
            return 1;
        keyBoxes[i]->SetText(name);
        const uint32_t slot = CONTROL_KEY_ROWS[i].slot;
        AppContext::Instance()->controlKeys[slot] = key->key;
        if (UserProfile* profile = CurrentProfile())
            profile->keys[slot] = key->key;
        if (GuiManager* gui = GuiManager::GetInstance())
            gui->SetFocus(optionsPage);
        return 1;
    }
    return 1;
}

WideString MenuScreen::KeyName(int32_t key)
{
    // Names only the ten codes listed; the empty result for any other code is how OnKeyCaptured
    // refuses a key.
    switch (key) {
    case KEY_ENTER: return WideString(u"Enter");
    case KEY_SPACE: return WideString(u"Space");
    case KEY_LEFT: return WideString(u"Left");
    case KEY_UP: return WideString(u"Up");
    case KEY_RIGHT: return WideString(u"Right");
    case KEY_DOWN: return WideString(u"Down");
    case KEY_BUTTON_1: return WideString(u"Button1");
    case KEY_BUTTON_2: return WideString(u"Button2");
    case KEY_BUTTON_3: return WideString(u"Button3");
    case KEY_BUTTON_4: return WideString(u"Button4");
    default: return WideString();
    }
}
