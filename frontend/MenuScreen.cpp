#include "frontend/MenuScreen.h"

#include "frontend/LocalizationTable.h"
#include "gui/Widget.h"

// Until the frame lands: the menu builds nothing and quits at once.

int MenuScreen::Enter()
{
    nextScreen = SCREEN_QUIT;
    return 0;
}

int MenuScreen::Leave() { return 0; }
int MenuScreen::Draw() { return 0; }
int MenuScreen::OnKeyUp(int) { return 0; }
int MenuScreen::OnKeyDown(int) { return 0; }
int MenuScreen::Update(GameApplication*) { return 0; }
int MenuScreen::OnStylusDown(int, int) { return 0; }
int MenuScreen::OnStylusUp(int, int) { return 0; }
int MenuScreen::OnStylusMove(int, int) { return 0; }
int32_t MenuScreen::OnExit(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnSkipLevel(WidgetEvent*) { return 1; }
void MenuScreen::ShowSplash() {}

const char16_t* MenuScreen::Text(uint32_t n) const
{
    return localization ? localization->Text(n) : u"Undefined";
}

Rect MenuScreen::EntryRect(uint32_t n) const
{
    if (!localization || n >= localization->Count())
        return {};
    const LocalizedText& entry = localization->Entry(n);
    return {entry.x, entry.y, entry.width, entry.height};
}

Rect MenuScreen::PageRect(const Widget* page, uint32_t n) const
{
    Rect rect = EntryRect(n);
    if (page) {
        rect.x += page->GetX();
        rect.y += page->GetY();
    }
    return rect;
}
