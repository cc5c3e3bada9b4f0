// Menu bar 200, its three states, the window menus, the Colors popups and
// the dispatch of every command; the frame's slots.
#include "fitting_ui/menus.h"

#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting_ui/clipboard_picture.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/plot_dialogs.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/menus.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

// Positions in the bar and in the File popup (separators count).
constexpr int kSettingsTitle = 2;
constexpr int kViewTitle = 3;
constexpr int kFileTitle = 1;
constexpr int kWindowMenuPosition = 4;
enum FileItem : int {
  kOpenItem = 1,
  kCloseItem = 2,
  kAddItem = 3,
  kImportItem = 5,
  kSaveEventsItem = 7,
  kSaveLevelsItem = 8,
  kLoadPreferencesItem = 10,
  kSavePreferencesItem = 11,
  kSettingsItem = 12,
  kExportGraphItem = 14,
  kExportTextItem = 15,
  kPrintItem = 16,
};

// What a bar state enables; everything else of the File popup stays as the
// resource has it (enabled).
struct BarState {
  bool dataTitles;   // "&Settings" and "&View"
  bool open;         // Open
  bool data;         // Close, Add, Import Events, Save Events, Save Levels
  bool loadPreferences;
  bool settings;     // File Settings
  bool output;       // Export Graph, Export Text, Print
};
constexpr BarState kStartState{false, true, false, true, true, false};
constexpr BarState kLoadedState{true, false, true, false, false, false};
constexpr BarState kWindowState{true, false, true, false, false, true};

void Enable(WindowRecord* frame, int item, bool on) {
  if (on)
    EnableMenuItemAt(frame, kFileTitle, item);
  else
    DisableMenuItemAt(frame, kFileTitle, item);
}

void ApplyState(WindowRecord* frame, const BarState& s) {
  if (s.dataTitles) {
    EnableMenuTitle(frame, kSettingsTitle);
    EnableMenuTitle(frame, kViewTitle);
  } else {
    DisableMenuTitle(frame, kSettingsTitle);
    DisableMenuTitle(frame, kViewTitle);
  }
  Enable(frame, kOpenItem, s.open);
  for (int item : {kCloseItem, kAddItem, kImportItem, kSaveEventsItem, kSaveLevelsItem}) Enable(frame, item, s.data);
  Enable(frame, kLoadPreferencesItem, s.loadPreferences);
  Enable(frame, kSavePreferencesItem, true);
  Enable(frame, kSettingsItem, s.settings);
  for (int item : {kExportGraphItem, kExportTextItem, kPrintItem}) Enable(frame, item, s.output);
}

// Bar 200 afresh; false when it cannot be loaded.
bool ReloadBar(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  return ReplaceMenuBar(d->instance, frame, kPirnelMenuBar) == 0;
}

// A window's menu as the fourth popup, export and print enabled.
bool InstallWindowMenu(WindowRecord* record, int menu, const char* title) {
  WindowRecord* frame = FitDocumentOf(record)->frameWindow;
  if (frame == nullptr || !ReloadBar(frame)) return false;
  InsertMenuPopup(FitDocumentOf(frame)->instance, frame, menu, kWindowMenuPosition, title);
  ApplyState(frame, kWindowState);
  return true;
}

void UpdateAutoFitItem(FitDocumentState* d, const FitHistogramWindowState& block, int item) {
  if (d->frameWindow == nullptr) return;
  if (block.fitWindow != nullptr)
    EnableMenuItemAt(d->frameWindow, kWindowMenuPosition, item);
  else
    DisableMenuItemAt(d->frameWindow, kWindowMenuPosition, item);
}

// ---------------------------------------------------------------- Colors popups

bool KindOfColorsMenu(int menu, FitWindowKind* kind) {
  for (int k = 0; k < kFitWindowKindCount; ++k) {
    if (FitWindowKindOf(static_cast<FitWindowKind>(k)).colorsMenu == menu) {
      *kind = static_cast<FitWindowKind>(k);
      return true;
    }
  }
  return false;
}

// The chosen colour is stored (also for a closed window, which shows it when
// it next opens) and the open window refreshed; a cancelled chooser changes
// and redraws nothing. A histogram's fit curve is drawn only while its
// fit-parameters window is open, so only then does its colour need a redraw.
void DispatchColorsMenu(WindowRecord* frame, int menu, int item) {
  FitWindowKind kind;
  if (!KindOfColorsMenu(menu, &kind)) return;
  FitDocumentState* d = FitDocumentOf(frame);
  RgbColor chosen{};
  if (!ChooseFitWindowColor(d, kind, item, &chosen)) return;
  *FitWindowKindOf(kind).colors[item - 1].of(d) = chosen;
  if (item == 2 && kind == FitWindowKind::AmplitudeHistogram && d->amplitudeHistogramWindow.fitWindow == nullptr)
    return;
  if (item == 2 && kind == FitWindowKind::DurationHistogram && d->durationHistogramWindow.fitWindow == nullptr)
    return;
  RefreshFitWindow(kind, *FitWindowFieldsOf(d, kind).window);
}

void ForwardMouse(WindowRecord* record, int x, int y, void (*FitWindowKindRow::*handler)(WindowRecord*, int, int)) {
  FitWindowKind kind;
  if (!FitWindowKindOfRecord(record, &kind)) return;
  if (kind != FitWindowKind::AmplitudeHistogram && kind != FitWindowKind::DurationHistogram) return;
  if (auto forward = FitWindowKindOf(kind).*handler) forward(record, x, y);
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void DispatchFitMenuCommand(WindowRecord* frame, int menu, int item) {
  if (menu >= kFitColorsMenuFirst && menu <= kFitColorsMenuLast) {
    DispatchColorsMenu(frame, menu, item);
    return;
  }
  switch (menu) {
    case kFitAboutMenu:
    case kFitHelpMenu:
      if (item == 1) ShowFitAbout(frame);
      break;
    case kFitFileMenu: DispatchFitFileMenu(frame, item); break;
    case kFitEditMenu: DispatchFitEditMenu(frame, item); break;
    case kFitSettingsMenu: DispatchFitSettingsMenu(frame, item); break;
    case kFitViewMenu: DispatchFitViewMenu(frame, item); break;
    case kFitEventMenu: DispatchFitEventMenu(frame, item); break;
    case kFitLevelMenu: DispatchLevelMenu(frame, item); break;
    case kFitSweepMenu: DispatchFitSweepMenu(frame, item); break;
    case kFitAmplitudeScatterMenu: DispatchAmplitudeScatterMenu(frame, item); break;
    case kFitDurationScatterMenu: DispatchDurationScatterMenu(frame, item); break;
    case kFitAmplitudeDurationMenu: DispatchAmplitudeDurationMenu(frame, item); break;
    case kFitStationarityMenu: DispatchStationarityMenu(frame, item); break;
    case kFitStatisticsMenu: DispatchStatisticsMenu(frame, item); break;
    case kFitAmplitudeMenu: DispatchAmplitudeHistogramMenu(frame, item); break;
    case kFitDurationMenu: DispatchDurationHistogramMenu(frame, item); break;
    default: break;
  }
}

// Item 6 is a separator that Ctrl+S names: nothing happens.
void DispatchFitFileMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoFitOpen(frame); break;
    case 2: DoFitClose(frame); break;
    case 3: DoFitAdd(frame); break;
    case 5: DoFitImportEvents(frame); break;
    case 7: DoFitSaveEvents(frame); break;
    case 8: DoFitSaveLevels(frame); break;
    case 10: DoFitLoadPreferences(frame); break;
    case 11: DoFitSavePreferences(frame); break;
    case 12: DoFitFileSettings(frame); break;
    case 14: DoFitExportGraph(frame); break;
    case 15: DoFitExportText(frame); break;
    case 16: DoFitPrint(frame); break;
    case 18: DoFitExit(frame); break;
    default: break;
  }
}

// The Edit menu exists only through accelerators; Ctrl+Z, X and V name
// items that do nothing, Ctrl+C copies the active window with the clipboard.
void DispatchFitEditMenu(WindowRecord* frame, int item) {
  if (item == 4) CopyFitWindowPicture(frame);
}

void DispatchFitSettingsMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoEventsSettings(frame); break;
    case 3: DoFitResetSettings(frame); break;
    case 4: DoSweepFilter(frame); break;
    case 5: DoLevelFilter(frame); break;
    case 6: DoPrecedingLevelFilter(frame); break;
    case 7: DoFollowingLevelFilter(frame); break;
    default: break;
  }
}

void DispatchFitViewMenu(WindowRecord* frame, int item) {
  switch (item) {
    case 1: DoViewAmplitudeHistogram(frame); break;
    case 2: DoViewAmplitudeScatter(frame); break;
    case 3: DoViewAmplitudeDuration(frame); break;
    case 4: DoViewDurationHistogram(frame); break;
    case 5: DoViewDurationScatter(frame); break;
    case 6: DoViewFitEvent(frame); break;
    case 7: DoViewLevel(frame); break;
    case 8: DoViewStationarity(frame); break;
    case 9: DoViewStatistics(frame); break;
    case 10: DoViewFitSweep(frame); break;
    default: break;
  }
}

// The Event and Sweep menus hold only their Colors popups.
void DispatchFitEventMenu(WindowRecord*, int) {}
void DispatchFitSweepMenu(WindowRecord*, int) {}

void DispatchLevelMenu(WindowRecord* frame, int item) {
  if (item == 1) DoLevelTagValue(frame);
}

// ---------------------------------------------------------------- bar states

void SetupFitStartMenus(WindowRecord* record) {
  WindowRecord* frame = FitDocumentOf(record)->frameWindow;
  if (frame == nullptr || !ReloadBar(frame)) return;
  ApplyState(frame, kStartState);
}

void InstallFitFileMenu(WindowRecord* record) {
  WindowRecord* frame = FitDocumentOf(record)->frameWindow;
  if (frame == nullptr || !ReloadBar(frame)) return;
  ApplyState(frame, kLoadedState);
}

void InstallFitEventMenu(WindowRecord* r) { InstallWindowMenu(r, kFitEventMenu, "E&vent"); }
void InstallLevelMenu(WindowRecord* r) { InstallWindowMenu(r, kFitLevelMenu, "&Level"); }
void InstallFitSweepMenu(WindowRecord* r) { InstallWindowMenu(r, kFitSweepMenu, "S&weep"); }
void InstallAmplitudeHistogramMenu(WindowRecord* r) {
  if (InstallWindowMenu(r, kFitAmplitudeMenu, "&Amplitude")) UpdateAmplitudeAutoFitItem(FitDocumentOf(r));
}
void InstallDurationHistogramMenu(WindowRecord* r) {
  if (InstallWindowMenu(r, kFitDurationMenu, "&Duration")) UpdateDurationAutoFitItem(FitDocumentOf(r));
}
void InstallAmplitudeDurationMenu(WindowRecord* r) { InstallWindowMenu(r, kFitAmplitudeDurationMenu, "S&catter"); }
void InstallStatisticsMenu(WindowRecord* r) { InstallWindowMenu(r, kFitStatisticsMenu, "S&tatistics"); }
void InstallAmplitudeScatterMenu(WindowRecord* r) {
  InstallWindowMenu(r, kFitAmplitudeScatterMenu, "A&mplitudeScatter");
}
void InstallDurationScatterMenu(WindowRecord* r) { InstallWindowMenu(r, kFitDurationScatterMenu, "&DurationScatter"); }
void InstallStationarityMenu(WindowRecord* r) { InstallWindowMenu(r, kFitStationarityMenu, "Statio&narity"); }

void UpdateAmplitudeAutoFitItem(FitDocumentState* document) {
  UpdateAutoFitItem(document, document->amplitudeHistogramWindow, 7);
}
void UpdateDurationAutoFitItem(FitDocumentState* document) {
  UpdateAutoFitItem(document, document->durationHistogramWindow, 8);
}

// ---------------------------------------------------------------- frame slots

void AttachFitFrameWindow(WindowRecord* frame) { FitDocumentOf(frame)->frameWindow = frame; }

void HandleFitFrameMouseDown(WindowRecord* r, int x, int y) { ForwardMouse(r, x, y, &FitWindowKindRow::mouseDown); }
void HandleFitFrameMouseDrag(WindowRecord* r, int x, int y) { ForwardMouse(r, x, y, &FitWindowKindRow::mouseDrag); }
void HandleFitFrameMouseUp(WindowRecord* r, int x, int y) { ForwardMouse(r, x, y, &FitWindowKindRow::mouseUp); }

void HandleFitFrameMove(WindowRecord* frame, int sizeState) {
  if (sizeState != WindowSizeNormal) return;
  FitFramePlacement& p = FitDocumentOf(frame)->framePlacement;
  WindowRect r;
  GetWindowBounds(frame, frame, &r);
  p.left = r.left;
  p.top = r.top;
  p.right = r.right;
  p.bottom = r.bottom;
}

void HandleFitFrameSize(WindowRecord* frame, int sizeState) {
  FitDocumentOf(frame)->framePlacement.showState = sizeState;
  HandleFitFrameMove(frame, sizeState);
}

void InitFitFrameSlotsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitEventWindowUnit();
  InitLevelWindowUnit();
  InitFitSweepWindowUnit();
  InitFitAnalysisUnit();
}

void InitFitMenuUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitAnalysisUnit();
  InitFitMessagesUnit();
  InitFitFileCommandsUnit();
  InitFitSettingsCommandsUnit();
  InitFitViewCommandsUnit();
  InitFitAnalysisWindowsUnit();
  InitPlotCommandsUnit();
}
