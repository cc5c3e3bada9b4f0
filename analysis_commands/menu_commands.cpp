#include "analysis_commands/menu_commands.h"

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/preferences.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/file_settings_dialog.h"
#include "analysis_commands/histogram_commands.h"
#include "framework/menus.h"

namespace {

constexpr int kBarId = 230;
constexpr int kFileMenu = 202;
constexpr int kViewMenu = 204;
constexpr int kDataMenu = 205;
constexpr int kSweepHistogramMenu = 207;
constexpr int kHelpMenu = 209;
constexpr int kAnalysisMenu = 233;
constexpr int kSelectionHistogramMenu = 247;
// Positions in the bar.
constexpr int kFilePosition = 1;
constexpr int kViewPosition = 2;
constexpr int kWindowMenuPosition = 3;

void SetItems(WindowRecord* frame, int menuPosition, std::initializer_list<int> items, bool enabled) {
  for (int item : items) {
    if (enabled) {
      EnableMenuItemAt(frame, menuPosition, item);
    } else {
      DisableMenuItemAt(frame, menuPosition, item);
    }
  }
}

}  // namespace

void DispatchMenuCommand(WindowRecord* frame, int menuNumber, int itemNumber) {
  switch (menuNumber) {
    case kFileMenu: DispatchFileMenu(frame, itemNumber); break;
    case kViewMenu: DispatchViewMenu(frame, itemNumber); break;
    case kDataMenu: DispatchDataMenu(frame, itemNumber); break;
    case kSweepHistogramMenu: DispatchSweepHistogramMenu(frame, itemNumber); break;
    case kAnalysisMenu: DispatchAnalysisMenu(frame, itemNumber); break;
    case kSelectionHistogramMenu: DispatchSelectionHistogramMenu(frame, itemNumber); break;
    case kHelpMenu: DispatchHelpMenu(frame, itemNumber); break;
    default: break;
  }
}

void DispatchFileMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: NewDocument(frame); break;
    case 2: OpenDataFile(frame); break;
    case 3: OpenEventFile(frame); break;
    case 8: LoadEvents(frame); break;
    case 9: SaveEvents(frame); break;
    case 10: SaveEventsAs(frame); break;
    case 14: LoadPreferencesFile(frame); break;
    case 15: SavePreferencesAs(frame); break;
    case 16: RunFileSettingsDialog(frame); break;
    case 23: CloseDocument(frame); break;
    default: break;
  }
}

// The Data menu's dialogs are dispatched here once they exist.
void DispatchDataMenu(WindowRecord* frame, int item) {
  if (item == 5) StartDetection(frame);
}

void DispatchAnalysisMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DetectSweepEvents(frame); break;
    case 2: DetectRemainingEvents(frame); break;
    case 3: DetectAllEvents(frame); break;
    default: break;
  }
}

// The analysis windows open here once their kinds exist.
void DispatchViewMenu(WindowRecord*, int) {}

void DispatchHelpMenu(WindowRecord* frame, int item) {
  if (item == 1) ShowAboutBox(frame);
}

int InstallDocumentMenuBar(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (ReplaceMenuBar(document->instance, frame, kBarId) != 0) return -1;
  SetItems(frame, kFilePosition, {1, 2, 3, 5, 14, 15, 16}, true);
  SetItems(frame, kFilePosition, {6, 8, 9, 10, 12, 18, 19, 20, 21}, false);
  EnableMenuTitle(frame, kViewPosition);
  SetItems(frame, kViewPosition, {5}, true);
  SetItems(frame, kViewPosition, {1, 2, 3, 4, 6, 7, 8}, false);
  return 0;
}

void InstallDataWindowMenus(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (ReplaceMenuBar(document->instance, frame, kBarId) != 0) return;
  InsertMenuPopup(document->instance, frame, kDataMenu, kWindowMenuPosition, "&Data");
  SetItems(frame, kFilePosition, {1, 2, 3, 5, 6, 8, 9, 10, 12, 15, 16, 18, 19, 20, 21}, true);
  SetItems(frame, kFilePosition, {14}, false);
  EnableMenuTitle(frame, kViewPosition);
  SetItems(frame, kViewPosition, {1, 2, 3, 4, 5, 6, 7, 8}, true);
}

void InstallDetectionDialogMenus(WindowRecord* frame) { InstallDataWindowMenus(frame); }

void InstallDefaultMenus(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (ReplaceMenuBar(document->instance, frame, kBarId) != 0) return;
  bool data = document->fileTable.count > 0;
  SetItems(frame, kFilePosition, {1, 2, 3, 5, 15, 16}, true);
  SetItems(frame, kFilePosition, {6, 8, 9, 10, 12}, data);
  SetItems(frame, kFilePosition, {18, 19, 20, 21}, false);
  bool preferences = !data && document->kineticModel.stateCount == 0 && document->modelWindow.window == nullptr;
  SetItems(frame, kFilePosition, {14}, preferences);
  EnableMenuTitle(frame, kViewPosition);
  SetItems(frame, kViewPosition, {5}, true);
  SetItems(frame, kViewPosition, {1, 2, 3, 4, 6, 7, 8}, data);
}

void InitMenuModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFileCommandsModule();
  InitFileSettingsModule();
  InitMessageModule();
  InitDetectionCommandsModule();
  InitEventCommandsModule();
  InitSweepHistogramCommandsModule();
  InitSelectionHistogramCommandsModule();
}
