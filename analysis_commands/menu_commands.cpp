// Menu dispatch, the menu bars of the windows and dialogs with their File
// and View items enabled by one table and their window menus' items by the
// rules of their commands, and the Colors menus.
#include "analysis_commands/menu_commands.h"

#include <iterator>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/preferences.h"
#include "analysis_commands/binary_export_dialogs.h"
#include "analysis_commands/command_states.h"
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
#include "resources/vyr/vyr_menus.h"

namespace {

// The window's menu goes third, after File and View.
constexpr int kWindowMenuPosition = 3;

// ---------------------------------------------------------------- enabling
// The File and View items set by every bar, by command, in groups that
// always share a state. File Exit and the Help menu are never changed.
struct ItemGroup {
  int menu;
  int items[7];  // item numbers, 0 ends the list
};
constexpr ItemGroup kItemGroups[] = {
    {kVyrFileMenu, {kFileNew, kFileOpenData, kFileOpenEvents, kFileOpenModel}},
    {kVyrFileMenu, {kFileSimulator}},
    {kVyrFileMenu, {kFileLoadEvents, kFileSaveEvents, kFileSaveEventsAs, kFileLoadLeak}},
    {kVyrFileMenu, {kFileLoadPreferences}},
    {kVyrFileMenu, {kFileSavePreferences, kFileSettings}},
    {kVyrFileMenu, {kFileExportBinary}},
    {kVyrFileMenu, {kFileExportGraph}},
    {kVyrFileMenu, {kFileExportText}},
    {kVyrFileMenu, {kFilePrint}},
    {kVyrViewMenu, {kViewModel}},
    {kVyrViewMenu,
     {kViewData, kViewDataset, kViewEvents, kViewFilelist, kViewSelection, kViewSelectionHistogram,
      kViewSweepHistogram}},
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

// Every bar is loaded afresh, all its items enabled, before its row applies.
void ApplyBarRow(WindowRecord* frame, BarRow row) {
  const DocumentState* d = DocumentOf(frame);
  const char* states = kBarRows[static_cast<int>(row)];
  for (int g = 0; g < kGroupCount; ++g) {
    const bool enabled = states[g] == 'E' || (states[g] == 'P' && LoadPreferencesAllowed(d));
    for (int item : kItemGroups[g].items) {
      if (item == 0) break;
      SetMenuCommandEnabled(frame, kItemGroups[g].menu, item, enabled);
    }
  }
}

// ---------------------------------------------------------------- window menu items
// The items of the window menus whose commands cannot always run: each is
// greyed while its command's rule (command_states.h) says no, and the
// command asks the same rule, so the item shown and its shortcut from any
// window agree. Every other item of a window menu is enabled as the
// resource has it.
struct ItemRule {
  int menu;
  int item;  // kWholeMenu: the submenu that holds the menu's items
  bool (*allows)(DocumentState* document);
};
constexpr ItemRule kItemRules[] = {
    {kVyrDataMenu, kDataStatus, SweepIsLoaded},
    {kVyrDataMenu, kDataDetection, RecordingIsOpen},
    {kVyrDataMenu, kDataLeakCorrection, RecordingIsOpen},
    // Data > Selection: its commands all work on the loaded sweep.
    {kVyrSweepSelectionMenu, kWholeMenu, SweepIsLoaded},
    {kVyrSweepHistogramMenu, kSweepHistogramManualFit, SweepIsLoaded},
    {kVyrSweepHistogramMenu, kSweepHistogramAutomaticFit, SweepHistogramIsFitting},
    {kVyrSweepHistogramMenu, kSweepHistogramSetDetection, SweepHistogramIsFitting},
    {kVyrSelectionHistogramMenu, kSelectionHistogramManualFit, RecordingIsOpen},
    {kVyrSelectionHistogramMenu, kSelectionHistogramAutomaticFit, SelectionHistogramIsFitting},
};

// Every rule, each on its own item wherever the bar shown holds it: the
// items are found by their commands, so the rules of a menu the bar does
// not show reach nothing.
void ApplyItemRules(DocumentState* d) {
  WindowRecord* frame = DocumentFrame(d);
  for (const ItemRule& rule : kItemRules) SetMenuCommandEnabled(frame, rule.menu, rule.item, rule.allows(d));
}

// Bar 230 with a window's menu as the third menu; false when the bar is missing.
bool InstallWindowBar(WindowRecord* frame, int menuId, const char* title, BarRow row) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kVyrMenuBar) != 0) return false;
  InsertMenuPopup(d->instance, frame, menuId, kWindowMenuPosition, title);
  ApplyBarRow(frame, row);
  ApplyItemRules(d);
  return true;
}

// ---------------------------------------------------------------- Colors menus
// The Colors menus in the order of their numbers, from kVyrEventsColorsMenu
// on: the window whose colour the items set and its chooser.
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
static_assert(std::size(kColorsMenus) == kVyrSelectionHistogramColorsMenu - kVyrEventsColorsMenu + 1,
              "one row per Colors menu number");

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
  if (menuNumber >= kVyrEventsColorsMenu && menuNumber <= kVyrSelectionHistogramColorsMenu) {
    DispatchColorsMenu(frame, kColorsMenus[menuNumber - kVyrEventsColorsMenu], itemNumber);
    return;
  }
  switch (menuNumber) {
    case kVyrFileMenu: DispatchFileMenu(frame, itemNumber); break;
    case kVyrEditMenu: DispatchEditMenu(frame, itemNumber); break;
    case kVyrViewMenu: DispatchViewMenu(frame, itemNumber); break;
    case kVyrDataMenu: DispatchDataMenu(frame, itemNumber); break;
    case kVyrEventsMenu: DispatchEventsMenu(frame, itemNumber); break;
    case kVyrSweepHistogramMenu: DispatchSweepHistogramMenu(frame, itemNumber); break;
    case kVyrDatasetMenu: DispatchDatasetMenu(frame, itemNumber); break;
    case kVyrHelpMenu: DispatchHelpMenu(frame, itemNumber); break;
    case kVyrFilelistMenu: DispatchFilelistMenu(frame, itemNumber); break;
    case kVyrModelMenu: DispatchModelMenu(frame, itemNumber); break;
    case kVyrEraseEventsMenu: DispatchEraseEventsMenu(frame, itemNumber); break;
    case kVyrAnalysisMenu: DispatchAnalysisMenu(frame, itemNumber); break;
    case kVyrSweepSelectionMenu: DispatchSweepSelectionMenu(frame, itemNumber); break;
    case kVyrSelectionMenu: DispatchSelectionMenu(frame, itemNumber); break;
    case kVyrSelectionHistogramMenu: DispatchSelectionHistogramMenu(frame, itemNumber); break;
    default: break;
  }
}

// The separator that Ctrl+W names (kFileCtrlWSeparator) does nothing.
void DispatchFileMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFileNew: NewDocument(frame); break;
    case kFileOpenData: OpenDataFile(frame); break;
    case kFileOpenEvents: OpenEventFile(frame); break;
    case kFileOpenModel: OpenKineticModel(frame); break;
    case kFileSimulator: RunSimulator(frame); break;
    case kFileLoadEvents: LoadEvents(frame); break;
    case kFileSaveEvents: SaveEvents(frame); break;
    case kFileSaveEventsAs: SaveEventsAs(frame); break;
    case kFileLoadLeak: LoadLeakTemplate(frame); break;
    case kFileLoadPreferences: LoadPreferencesFile(frame); break;
    case kFileSavePreferences: SavePreferencesAs(frame); break;
    case kFileSettings: RunFileSettingsDialog(frame); break;
    case kFileExportBinary: DoExportBinary(frame); break;
    case kFileExportGraph: ExportGraph(frame); break;
    case kFileExportText: ExportText(frame); break;
    case kFilePrint: PrintActiveWindow(frame); break;
    case kFileExit: CloseDocument(frame); break;
    default: break;
  }
}

// The Edit menu has no items of its own: Ctrl+C sends Copy and Ctrl+V
// Paste, which does nothing.
void DispatchEditMenu(WindowRecord* frame, int item) {
  if (item == kEditCopy) CopyWindowPicture(frame);
}

void DispatchViewMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kViewData: OpenDataWindow(frame); break;
    case kViewDataset: OpenDatasetWindow(frame); break;
    case kViewEvents: OpenEventsWindow(frame); break;
    case kViewFilelist: OpenFilelistWindow(frame); break;
    case kViewModel: OpenModelWindow(frame); break;
    case kViewSelection: OpenSelectionWindow(frame); break;
    case kViewSelectionHistogram: OpenSelectionHistogramWindow(frame); break;
    case kViewSweepHistogram: OpenSweepHistogramWindow(frame); break;
    default: break;
  }
}

void DispatchDataMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kDataFilter: DoDataFilter(frame); break;
    case kDataSettings: DoDataSettings(frame); break;
    case kDataStatus: DoDataStatus(frame); break;
    case kDataDetection: StartDetection(frame); break;
    case kDataLeakSettings: DoDataLeakSettings(frame); break;
    case kDataLeakCorrection: OpenLeakCorrection(frame); break;
    case kDataDisplay: DoDataDisplay(frame); break;
    default: break;
  }
}

// The Events and Dataset menus hold only their Colors submenus.
void DispatchEventsMenu(WindowRecord*, int) {}
void DispatchDatasetMenu(WindowRecord*, int) {}

void DispatchHelpMenu(WindowRecord* frame, int item) {
  if (item == kHelpAbout) ShowAboutBox(frame);
}

void DispatchFilelistMenu(WindowRecord* frame, int item) {
  if (item == kFilelistRemove) RemoveCurrentFile(frame);
}

void DispatchModelMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kModelSettings: DoModelSettings(frame); break;
    case kModelHmm: RunHmmAnalysis(frame); break;
    default: break;
  }
}

void DispatchEraseEventsMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kEraseSweepRemaining: EraseSweepRemainingEvents(frame); break;
    case kEraseSweep: EraseSweepEvents(frame); break;
    case kEraseAllRemaining: EraseAllRemainingEvents(frame); break;
    case kEraseAll: EraseAllEvents(frame); break;
    default: break;
  }
}

void DispatchAnalysisMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kAnalysisSweep: DetectSweepEvents(frame); break;
    case kAnalysisAllRemaining: DetectRemainingEvents(frame); break;
    case kAnalysisAll: DetectAllEvents(frame); break;
    default: break;
  }
}

void DispatchSweepSelectionMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kSweepSelectionApplyTo: ApplySelectionToSweeps(frame); break;
    case kSweepSelectionDeselectSweep: DeselectSweep(frame); break;
    case kSweepSelectionDeselectAll: DeselectAllSweeps(frame); break;
    case kSweepSelectionRestoreSweep: RestoreSweep(frame); break;
    case kSweepSelectionRestoreAll: RestoreAllSweeps(frame); break;
    case kSweepSelectionSelectSweep: SelectSweep(frame); break;
    case kSweepSelectionNextSweep: GoToNextSweep(frame); break;
    case kSweepSelectionPreviousSweep: GoToPreviousSweep(frame); break;
    default: break;
  }
}

void DispatchSelectionMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kSelectionLoad: LoadSelectedSegments(frame); break;
    case kSelectionUnload: UnloadSelection(frame); break;
    case kSelectionDeselectFailed: DeselectFailedSegments(frame); break;
    case kSelectionDisplay: DoSelectionDisplay(frame); break;
    default: break;
  }
}

// ---------------------------------------------------------------- bars

int InstallDocumentMenuBar(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kVyrMenuBar) != 0) return -1;
  ApplyBarRow(frame, BarRow::Startup);
  return 0;
}

void InstallDefaultMenus(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  if (ReplaceMenuBar(d->instance, frame, kVyrMenuBar) != 0) return;
  ApplyBarRow(frame, HasDataFiles(d) ? BarRow::DefaultWithData : BarRow::DefaultWithoutData);
}

void InstallDataWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrDataMenu, "&Data", BarRow::DataWindow);
}
void InstallDetectionDialogMenus(WindowRecord* frame) { InstallDataWindowMenus(frame); }
void InstallCorrectionDialogMenus(WindowRecord* frame) { InstallDataWindowMenus(frame); }

void InstallSelectionWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrSelectionMenu, "&Selection", BarRow::SelectionWindow);
}

void InstallEventsWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrEventsMenu, "E&vents", BarRow::ListWindow);
}

void InstallDatasetWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrDatasetMenu, "Data&set", BarRow::ListWindow);
}

void InstallSweepHistogramMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrSweepHistogramMenu, "&Sweep Histogram", BarRow::ListWindow);
}

void InstallSelectionHistogramMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrSelectionHistogramMenu, "&Selection Histogram", BarRow::ListWindow);
}

void InstallFilelistWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrFilelistMenu, "&Filelist", BarRow::FilelistWindow);
}

void InstallModelWindowMenus(WindowRecord* frame) {
  InstallWindowBar(frame, kVyrModelMenu, "&Model",
                   HasDataFiles(DocumentOf(frame)) ? BarRow::ModelWithData : BarRow::ModelWithoutData);
}

void UpdateWindowMenuItems(DocumentState* document) { ApplyItemRules(document); }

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
