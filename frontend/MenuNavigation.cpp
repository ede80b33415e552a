#include "frontend/MenuScreen.h"

#include "game/AppContext.h"
#include "game/SoundManager.h"
#include "gui/Animation.h"
#include "gui/GuiManager.h"
#include "gui/Picture.h"

void PlayClickSound()
{
    AppContext* ctx = AppContext::Instance();
    if (ctx->menuSounds && ctx->soundManager)
        ctx->soundManager->Play(SOUND_BUTTON, true, false);
}

bool MenuScreen::SwitchToPage(Picture* page, uint32_t entry, SpinBox* spinBox, ListBox* list)
{
    GuiManager* gui = GuiManager::GetInstance();
    if (!page || !gui || shownPage == page || gui->IsAnimating())
        return false;
    AppContext* ctx = AppContext::Instance();
    if (!page->visible && ctx->menuSounds && ctx->soundManager)
        ctx->soundManager->Play(SOUND_MENU_SLIDE, true, false);
    page->SetVisible(true);
    activeSpinBox = spinBox;
    activeList = list;
    if (shownPage) {
        auto* out = new SlideOutAnimation(shownPage);
        out->SetTarget(0, PARKED_PAGE_Y);
        out->SetStep(SLIDE_STEP, SLIDE_STEP);
        gui->AddAnimation(out);
    }
    const Rect target = EntryRect(entry);
    auto* in = new SlideAnimation(page);
    in->SetTarget(target.x, target.y);
    in->SetStep(SLIDE_STEP, SLIDE_STEP);
    gui->AddAnimation(in);
    page->BringToFront();
    gui->SetAnimating(true);
    shownPage = page;
    return true;
}

int32_t MenuScreen::ShowPlayPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowReplaysPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowUsersPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowRecordsPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowOptionsPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowHelpPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnEditFocusGained(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnEditFocusLost(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnNameBoxFocus(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnNameBoxBlur(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnKeyboardKey(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnHelpButton(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnHelpTopicChosen(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnLoginButton(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnUploadReplay(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnStoreLogin(WidgetEvent*) { return 1; }
void MenuScreen::RunOnlineRequests() {}
void MenuScreen::BuildHelpPage() {}
