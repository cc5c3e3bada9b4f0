// Menu dispatch, the menu bars of the windows and dialogs with their File
// and View items enabled by one table, and the Colors menus.
#include "analysis_commands/menu_commands.h"

#include <iterator>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/preferences.h"
#include "analysis_commands/binary_export_dialogs.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/data_display_dialog.h"
#include "analysis_commands/data_filter_dialog.h"
#include "analysis_commands/data_settings_dialog.h"
#include "analysis_commands/data_status_dialog.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/event_commands.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/file_settings_dialog.h"
#include "analysis_commands/graph_export.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/leak_settings_dialog.h"
#include "analysis_commands/print_commands.h"
#include "analysis_commands/text_export.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_commands/hmm_commands.h"
#include "analysis_commands/model_settings_dialog.h"
#include "analysis_commands/selection_commands.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis_windows/model_window.h"
#include "analysis_windows/selection_window.h"
#include "analysis_windows/window_colors.h"
#include "analysis_windows/window_kinds.h"
#include "framework/menus.h"

namespace {

constexpr int kBarId = 230;

// Menu numbers of the commands.
constexpr int kEventsColorsMenu = 100;
constexpr int kSelectionHistogramColorsMenu = 107;
constexpr int kFileMenu = 202;
constexpr int kEditMenu = 203;
constexpr int kViewMenu = 204;
constexpr int kDataMenu = 205;
constexpr int kEventsMenu = 206;
constexpr int kSweepHistogramMenu = 207;
constexpr int kDatasetMenu = 208;
constexpr int kHelpMenu = 209;
constexpr int kFilelistMenu = 229;
constexpr int kModelMenu = 231;
constexpr int kEraseEventsMenu = 232;
constexpr int kAnalysisMenu = 233;
constexpr int kSweepSelectionMenu = 234;
constexpr int kSelectionMenu = 246;
constexpr int kSelectionHistogramMenu = 247;

// Positions in the bar.
constexpr int kFilePosition = 1;
constexpr int kViewPosition = 2;
constexpr int kWindowMenuPosition = 3;

// ---------------------------------------------------------------- enabling
// The File and View items set by every bar, in groups that always share a
// state. File Exit and the Help menu are never changed.
struct ItemGroup {
  int menuPosition;
  int items[7];  // positions, 0 ends the list
};
constexpr ItemGroup kItemGroups[] = {
    {kFilePosition, {1, 2, 3, 5}},     // New, Open Data, Open Events, Open Model
    {kFilePosition, {6}},              // Simulator
    {kFilePosition, {8, 9, 10, 12}},   // Load Events, Save Events, Save Events As, Load Leak
    {kFilePosition, {14}},             // Load Preferences
    {kFilePosition, {15, 16}},         // Save Preferences, Settings
    {kFilePosition, {18}},             // Export Binary
    {kFilePosition, {19}},             // Export Graph
    {kFilePosition, {20}},             // Export Text
    {kFilePosition, {21}},             // Print
    {kViewPosition, {5}},              // Model
    {kViewPosition, {1, 2, 3, 4, 6, 7, 8}},  // the other windows
};
constexpr int kGroupCount = static_cast<int>(std::size(kItemGroups));

// One row per kind of bar: per group E enabled, G greyed, P the Load
// Preferences rule of the bare bar (enabled only while the document holds
// no data file, no model states and no Kinetic Model window).
enum class BarRow {
  DataWindow,        // also the Detection and Correction dialogs
  SelectionWindow,
  ListWindow,        // Events, Sweep Histogram, Selection Histogram, Dataset
  FilelistWindow,
  ModelWithData,
  ModelWithoutData,
  Startup,
  DefaultWithData,
  DefaultWithoutData,
};
constexpr const char* kBarRows[] = {
    "EEEGEEEEEEE",  // DataWindow
    "EEEGEEEEEEE",  // SelectionWindow
    "EEEGEGEEEEE",  // ListWindow
    "EEEGEGEGEEE",  // FilelistWindow
    "EEEGEGEGEEE",  // ModelWithData
    "EEGGEGEGEEG",  // ModelWithoutData
    "EGGEEGGGGEG",  // Startup
    "EEEGEGGGGEE",  // DefaultWithData
    "EGGPEGGGGEG",  // DefaultWithoutData
};

bool HasDataFiles(const DocumentState* d) { return d->fileTable.count > 0; }

bool LoadPreferencesAllowed(const DocumentState* d) {
  return !HasDataFiles(d) && d->kineticModel.stateCount == 0 && d->modelWindow.window == nullptr;
}

void ApplyBarRow(WindowRecord* frame, BarRow row) {
  const DocumentState* d = DocumentOf(frame);
  const char* states = kBarRows[static_cast<int>(row)];
  EnableMenuTitle(frame, kViewPosition);
  for (int g = 0; g < kGroupCount; ++g) {
    const bool enabled = states[g] == 'E' || (states[g] == 'P' && LoadPreferencesAllowed(d));
    for (int item : kItemGroups[g].items) {
      if (item == 0) break;
      if (enabled) {
        EnableMenuItemAt(frame, kItemGroups[g].menuPosition, item);
      } else {
        DisableMenuItemAt(frame, kItemGroups[g].menuPosition, item);
      }
    }
  }
}

// Bar 230 with a window's menu as the third menu; false when the bar is missing.
bool InstallWindowBar(WindowRecord* frame, int menuId, const char* title, BarRow row) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kBarId) != 0) return false;
  InsertMenuPopup(d->instance, frame, menuId, kWindowMenuPosition, title);
  ApplyBarRow(frame, row);
  return true;
}

void SetWindowMenuItem(DocumentState* d, int item, bool enabled) {
  WindowRecord* frame = DocumentFrame(d);
  if (enabled) {
    EnableMenuItemAt(frame, kWindowMenuPosition, item);
  } else {
    DisableMenuItemAt(frame, kWindowMenuPosition, item);
  }
}

// ---------------------------------------------------------------- Colors menus
// Menus 100 to 107 in order: the window whose colour the items set and its chooser.
struct ColorsMenu {
  WindowKind kind;
  int (*choose)(DocumentState* document, int item, RgbColor* chosen);
};
constexpr ColorsMenu kColorsMenus[] = {
    {WindowKind::Events, ChooseEventsColor},
    {WindowKind::Data, ChooseDataColor},
    {WindowKind::SweepHistogram, ChooseSweepHistogramColor},
    {WindowKind::Dataset, ChooseDatasetColor},
    {WindowKind::Model, ChooseModelColor},
    {WindowKind::Filelist, ChooseFilelistColor},
    {WindowKind::Selection, ChooseSelectionColor},
    {WindowKind::SelectionHistogram, ChooseSelectionHistogramColor},
};

// The chosen colour is kept also for a closed window, which shows it when
// it next opens; an open one is refreshed whatever the choice.
void DispatchColorsMenu(WindowRecord* frame, const ColorsMenu& menu, int item) {
  DocumentState* d = DocumentOf(frame);
  const AnalysisWindowKind& row = WindowKindRow(menu.kind);
  RgbColor* color = row.color(d, item);
  if (color == nullptr) return;
  RgbColor chosen{};
  if (menu.choose(d, item, &chosen)) *color = chosen;
  RefreshAnalysisWindow(menu.kind, *row.fields(d).window);
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void DispatchMenuCommand(WindowRecord* frame, int menuNumber, int itemNumber) {
  if (menuNumber >= kEventsColorsMenu && menuNumber <= kSelectionHistogramColorsMenu) {
    DispatchColorsMenu(frame, kColorsMenus[menuNumber - kEventsColorsMenu], itemNumber);
    return;
  }
  switch (menuNumber) {
    case kFileMenu: DispatchFileMenu(frame, itemNumber); break;
    case kEditMenu: DispatchEditMenu(frame, itemNumber); break;
    case kViewMenu: DispatchViewMenu(frame, itemNumber); break;
    case kDataMenu: DispatchDataMenu(frame, itemNumber); break;
    case kEventsMenu: DispatchEventsMenu(frame, itemNumber); break;
    case kSweepHistogramMenu: DispatchSweepHistogramMenu(frame, itemNumber); break;
    case kDatasetMenu: DispatchDatasetMenu(frame, itemNumber); break;
    case kHelpMenu: DispatchHelpMenu(frame, itemNumber); break;
    case kFilelistMenu: DispatchFilelistMenu(frame, itemNumber); break;
    case kModelMenu: DispatchModelMenu(frame, itemNumber); break;
    case kEraseEventsMenu: DispatchEraseEventsMenu(frame, itemNumber); break;
    case kAnalysisMenu: DispatchAnalysisMenu(frame, itemNumber); break;
    case kSweepSelectionMenu: DispatchSweepSelectionMenu(frame, itemNumber); break;
    case kSelectionMenu: DispatchSelectionMenu(frame, itemNumber); break;
    case kSelectionHistogramMenu: DispatchSelectionHistogramMenu(frame, itemNumber); break;
    default: break;
  }
}

// Item 4 is a separator that Ctrl+W names: nothing happens.
void DispatchFileMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: NewDocument(frame); break;
    case 2: OpenDataFile(frame); break;
    case 3: OpenEventFile(frame); break;
    case 5: OpenKineticModel(frame); break;
    case 6: RunSimulator(frame); break;
    case 8: LoadEvents(frame); break;
    case 9: SaveEvents(frame); break;
    case 10: SaveEventsAs(frame); break;
    case 12: LoadLeakTemplate(frame); break;
    case 14: LoadPreferencesFile(frame); break;
    case 15: SavePreferencesAs(frame); break;
    case 16: RunFileSettingsDialog(frame); break;
    case 18: DoExportBinary(frame); break;
    case 19: ExportGraph(frame); break;
    case 20: ExportText(frame); break;
    case 21: PrintActiveWindow(frame); break;
    case 23: CloseDocument(frame); break;
    default: break;
  }
}

// The Edit menu has no items of its own: Ctrl+C sends item 4 and Ctrl+V
// item 5, which does nothing.
void DispatchEditMenu(WindowRecord* frame, int item) {
  if (item == 4) CopyWindowPicture(frame);
}

void DispatchViewMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: OpenDataWindow(frame); break;
    case 2: OpenDatasetWindow(frame); break;
    case 3: OpenEventsWindow(frame); break;
    case 4: OpenFilelistWindow(frame); break;
    case 5: OpenModelWindow(frame); break;
    case 6: OpenSelectionWindow(frame); break;
    case 7: OpenSelectionHistogramWindow(frame); break;
    case 8: OpenSweepHistogramWindow(frame); break;
    default: break;
  }
}

void DispatchDataMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoDataFilter(frame); break;
    case 3: DoDataSettings(frame); break;
    case 4: DoDataStatus(frame); break;
    case 5: StartDetection(frame); break;
    case 10: DoDataLeakSettings(frame); break;
    case 11: OpenLeakCorrection(frame); break;
    case 15: DoDataDisplay(frame); break;
    default: break;
  }
}

// The Events and Dataset menus hold only their Colors submenus.
void DispatchEventsMenu(WindowRecord*, int) {}
void DispatchDatasetMenu(WindowRecord*, int) {}

void DispatchHelpMenu(WindowRecord* frame, int item) {
  if (item == 1) ShowAboutBox(frame);
}

void DispatchFilelistMenu(WindowRecord* frame, int item) {
  if (item == 1) RemoveCurrentFile(frame);
}

void DispatchModelMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoModelSettings(frame); break;
    case 2: RunHmmAnalysis(frame); break;
    default: break;
  }
}

void DispatchEraseEventsMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: EraseSweepRemainingEvents(frame); break;
    case 2: EraseSweepEvents(frame); break;
    case 3: EraseAllRemainingEvents(frame); break;
    case 4: EraseAllEvents(frame); break;
    default: break;
  }
}

void DispatchAnalysisMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DetectSweepEvents(frame); break;
    case 2: DetectRemainingEvents(frame); break;
    case 3: DetectAllEvents(frame); break;
    default: break;
  }
}

void DispatchSweepSelectionMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: ApplySelectionToSweeps(frame); break;
    case 2: DeselectSweep(frame); break;
    case 3: DeselectAllSweeps(frame); break;
    case 4: RestoreSweep(frame); break;
    case 5: RestoreAllSweeps(frame); break;
    case 6: SelectSweep(frame); break;
    case 8: GoToNextSweep(frame); break;
    case 9: GoToPreviousSweep(frame); break;
    default: break;
  }
}

void DispatchSelectionMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: LoadSelectedSegments(frame); break;
    case 2: UnloadSelection(frame); break;
    case 4: DeselectFailedSegments(frame); break;
    case 6: DoSelectionDisplay(frame); break;
    default: break;
  }
}

// ---------------------------------------------------------------- bars

int InstallDocumentMenuBar(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kBarId) != 0) return -1;
  ApplyBarRow(frame, BarRow::Startup);
  return 0;
}

void InstallDefaultMenus(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kBarId) != 0) return;
  ApplyBarRow(frame, HasDataFiles(d) ? BarRow::DefaultWithData : BarRow::DefaultWithoutData);
}

void InstallDataWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kDataMenu, "&Data", BarRow::DataWindow);
}
void InstallDetectionDialogMenus(WindowRecord* frame) { InstallDataWindowMenus(frame); }
void InstallCorrectionDialogMenus(WindowRecord* frame) { InstallDataWindowMenus(frame); }

void InstallSelectionWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kSelectionMenu, "&Selection", BarRow::SelectionWindow);
}

void InstallEventsWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kEventsMenu, "E&vents", BarRow::ListWindow);
}

void InstallDatasetWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kDatasetMenu, "Data&set", BarRow::ListWindow);
}

void InstallSweepHistogramMenus(WindowRecord* frame) {
  if (InstallWindowBar(frame, kSweepHistogramMenu, "&Sweep Histogram", BarRow::ListWindow))
    EnableSweepHistogramFitItems(DocumentOf(frame));
}

void InstallSelectionHistogramMenus(WindowRecord* frame) {
  if (InstallWindowBar(frame, kSelectionHistogramMenu, "&Selection Histogram", BarRow::ListWindow))
    EnableSelectionHistogramFitItem(DocumentOf(frame));
}

void InstallFilelistWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kFilelistMenu, "&Filelist", BarRow::FilelistWindow);
}

void InstallModelWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kModelMenu, "&Model",
                   HasDataFiles(DocumentOf(frame)) ? BarRow::ModelWithData : BarRow::ModelWithoutData);
}

void EnableSweepHistogramFitItems(DocumentState* document) {
  const bool fitMode = document->sweepHistogramWindow.fitWindow != nullptr;
  SetWindowMenuItem(document, 8, fitMode);  // Automatic Fit
  SetWindowMenuItem(document, 9, fitMode);  // Set Detection
}

void EnableSelectionHistogramFitItem(DocumentState* document) {
  SetWindowMenuItem(document, 8, document->selectionHistogramWindow.fitWindow != nullptr);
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
  InitDataSettingsModule();
  InitDataFilterModule();
  InitSweepCommandsModule();
  InitSelectionCommandsModule();
  InitModelSettingsModule();
  InitHmmCommandsModule();
  InitGraphExportModule();
  InitTextExportModule();
  InitPrintCommandsModule();
  InitCorrectionDialogModule();
}
