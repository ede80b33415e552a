#include "frontend/MenuScreen.h"

void MenuScreen::BuildPlayPage() {}
void MenuScreen::BuildReplaysPage() {}
void MenuScreen::BuildRecordsPage() {}
void MenuScreen::BuildRecordsTablePage() {}
void MenuScreen::BuildSaveReplayPage() {}
void MenuScreen::BuildLevelCompletePage() {}
void MenuScreen::BuildLevelFailedPage() {}
int32_t MenuScreen::FillLevelList() { return 1; }
int32_t MenuScreen::FillLevelPackList() { return 1; }
int32_t MenuScreen::FillRecordsLists() { return 1; }
int32_t MenuScreen::FillReplayList() { return 1; }
int32_t MenuScreen::FillImagePackList() { return 1; }
int32_t MenuScreen::FillRecordsTable() { return 1; }
int32_t MenuScreen::OnLevelPackChosen(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnLevelChosen(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnPlayLevel(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnPlayReplay(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnDeleteReplay(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnShowRecords(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowSaveReplayPage(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnSaveReplay(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowLevelComplete(WidgetEvent*) { return 1; }
int32_t MenuScreen::ShowLevelFailed(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnRetry(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnDialogNextLevel(WidgetEvent*) { return 1; }
int32_t MenuScreen::OnDialogSkipLevel(WidgetEvent*) { return 1; }
