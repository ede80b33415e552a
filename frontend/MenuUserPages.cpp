#include "frontend/MenuScreen.h"

#include "foundation/WideString.h"

void MenuScreen::BuildUsersPage() {}
void MenuScreen::BuildOptionsPage() {}
void MenuScreen::BuildControlsPage() {}
int32_t MenuScreen::ApplyUserSettings() { return 1; }
int32_t MenuScreen::OnUserChosen(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnUserNameCommitted(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnNewUser(WidgetEvent*) { return 1; }
int32_t MenuScreen::FillUserList() { return 1; }
int32_t MenuScreen::OnBackgroundOptionToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnLevelImagesOptionToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnFrameRateOptionToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnPracticeModeToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnMenuSoundOptionToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnGameSoundOptionToggled(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnImagePackChosen(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnVolumeChanged(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowControlsPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnKeyCaptured(WidgetEvent*) { return 1; }
WideString MenuScreen::KeyName(int32_t) { return WideString(); }
