// The menu bar, its three states, the window menus (installed for the
// windows through their hooks), the Colors popups and the dispatch of every
// command; the frame's slots.
#include "fitting_ui/menus.h"

#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting_ui/clipboard_picture.h"
#include "fitting_ui/command_states.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/document_dialogs.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_commands.h"
#include "fitting_ui/plot_dialogs.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/manual_fit.h"
#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/menus.h"
#include "resources/pirnel/pirnel_menus.h"

namespace {

// The window's menu goes fourth, after File, Settings and View.
constexpr int kWindowMenuPosition = 4;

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

void Enable(WindowRecord* frame, int item, bool on) { SetMenuCommandEnabled(frame, kFitFileMenu, item, on); }

void ApplyState(WindowRecord* frame, const BarState& s) {
  SetMenuCommandEnabled(frame, kFitSettingsMenu, kWholeMenu, s.dataTitles);
  SetMenuCommandEnabled(frame, kFitViewMenu, kWholeMenu, s.dataTitles);
  Enable(frame, kFitFileOpen, s.open);
  for (int item : {kFitFileClose, kFitFileAdd, kFitFileImportEvents, kFitFileSaveEvents, kFitFileSaveLevels})
    Enable(frame, item, s.data);
  Enable(frame, kFitFileLoadPreferences, s.loadPreferences);
  Enable(frame, kFitFileSavePreferences, true);
  Enable(frame, kFitFileSettings, s.settings);
  for (int item : {kFitFileExportGraph, kFitFileExportText, kFitFilePrint}) Enable(frame, item, s.output);
}

// The bar afresh; false when it cannot be loaded.
bool ReloadBar(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  return ReplaceMenuBar(d->instance, frame, kFitMenuBar) == 0;
}

// The items of the histograms' menus whose commands cannot always run: each
// is greyed while its command's rule (command_states.h) says no, and the
// command asks the same rule, so the item shown and its shortcut from any
// window agree. Every other item of a window menu is enabled as the
// resource has it. Manual Fit needs a table, but a histogram's menu is in
// the bar only while a table is loaded, so its item needs no row: its
// command asks TableIsLoaded for the shortcut alone.
struct ItemRule {
  int menu;
  int item;
  bool (*allows)(FitDocumentState* document);
};
constexpr ItemRule kItemRules[] = {
    {kFitAmplitudeMenu, kFitAmplitudeAutomaticFit, AmplitudeHistogramIsFitting},
    {kFitDurationMenu, kFitDurationAutomaticFit, DurationHistogramIsFitting},
};

// Every rule, each on its own item wherever the bar shown holds it: the
// items are found by their commands, so the rules of a menu the bar does
// not show reach nothing.
void ApplyItemRules(FitDocumentState* d) {
  for (const ItemRule& rule : kItemRules) SetMenuCommandEnabled(d->frameWindow, rule.menu, rule.item, rule.allows(d));
}

// A window's menu as the fourth popup, export and print enabled, and its
// items as their rules say.
void InstallWindowMenu(WindowRecord* record, int menu, const char* title) {
  WindowRecord* frame = FitDocumentOf(record)->frameWindow;
  if (frame == nullptr || !ReloadBar(frame)) return;
  InsertMenuPopup(FitDocumentOf(frame)->instance, frame, menu, kWindowMenuPosition, title);
  ApplyState(frame, kWindowState);
  ApplyItemRules(FitDocumentOf(frame));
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
  if (item == kFitHistogramColorsFit && kind == FitWindowKind::AmplitudeHistogram &&
      d->amplitudeHistogramWindow.fitWindow == nullptr)
    return;
  if (item == kFitHistogramColorsFit && kind == FitWindowKind::DurationHistogram &&
      d->durationHistogramWindow.fitWindow == nullptr)
    return;
  RefreshFitWindow(kind, *FitWindowFieldsOf(d, kind).window);
}

// ---------------------------------------------------------------- the windows' hooks

void InstallMenuBar(WindowRecord* record, FitMenuBar bar) {
  switch (bar) {
    case FitMenuBar::Plain: InstallFitFileMenu(record); break;
    case FitMenuBar::Event: InstallFitEventMenu(record); break;
    case FitMenuBar::Level: InstallLevelMenu(record); break;
    case FitMenuBar::Sweep: InstallFitSweepMenu(record); break;
    case FitMenuBar::AmplitudeHistogram: InstallAmplitudeHistogramMenu(record); break;
    case FitMenuBar::DurationHistogram: InstallDurationHistogramMenu(record); break;
    case FitMenuBar::AmplitudeScatter: InstallAmplitudeScatterMenu(record); break;
    case FitMenuBar::DurationScatter: InstallDurationScatterMenu(record); break;
    case FitMenuBar::AmplitudeDuration: InstallAmplitudeDurationMenu(record); break;
    case FitMenuBar::Stationarity: InstallStationarityMenu(record); break;
    case FitMenuBar::Statistics: InstallStatisticsMenu(record); break;
  }
}

constexpr FitMenuHooks kMenuHooks{InstallMenuBar, ApplyItemRules};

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
      if (item == kFitHelpAbout) ShowFitAbout(frame);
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

// Ctrl+S names a separator (kFitFileUnusedCtrlS): nothing happens.
void DispatchFitFileMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFitFileOpen: DoFitOpen(frame); break;
    case kFitFileClose: DoFitClose(frame); break;
    case kFitFileAdd: DoFitAdd(frame); break;
    case kFitFileImportEvents: DoFitImportEvents(frame); break;
    case kFitFileSaveEvents: DoFitSaveEvents(frame); break;
    case kFitFileSaveLevels: DoFitSaveLevels(frame); break;
    case kFitFileLoadPreferences: DoFitLoadPreferences(frame); break;
    case kFitFileSavePreferences: DoFitSavePreferences(frame); break;
    case kFitFileSettings: DoFitFileSettings(frame); break;
    case kFitFileExportGraph: DoFitExportGraph(frame); break;
    case kFitFileExportText: DoFitExportText(frame); break;
    case kFitFilePrint: DoFitPrint(frame); break;
    case kFitFileExit: DoFitExit(frame); break;
    default: break;
  }
}

// The Edit menu exists only through accelerators; Ctrl+Z, X and V name
// items that do nothing, Ctrl+C copies the active window with the clipboard.
void DispatchFitEditMenu(WindowRecord* frame, int item) {
  if (item == kFitEditCopy) CopyFitWindowPicture(frame);
}

void DispatchFitSettingsMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFitSettingsEvents: DoEventsSettings(frame); break;
    case kFitSettingsReset: DoFitResetSettings(frame); break;
    case kFitSettingsSweep: DoSweepFilter(frame); break;
    case kFitSettingsLevel: DoLevelFilter(frame); break;
    case kFitSettingsPreceding: DoPrecedingLevelFilter(frame); break;
    case kFitSettingsFollowing: DoFollowingLevelFilter(frame); break;
    default: break;
  }
}

void DispatchFitViewMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFitViewAmplitudeHistogram: DoViewAmplitudeHistogram(frame); break;
    case kFitViewAmplitudeScatter: DoViewAmplitudeScatter(frame); break;
    case kFitViewAmplitudeDuration: DoViewAmplitudeDuration(frame); break;
    case kFitViewDurationHistogram: DoViewDurationHistogram(frame); break;
    case kFitViewDurationScatter: DoViewDurationScatter(frame); break;
    case kFitViewEvent: DoViewFitEvent(frame); break;
    case kFitViewLevel: DoViewLevel(frame); break;
    case kFitViewStationarity: DoViewStationarity(frame); break;
    case kFitViewStatistics: DoViewStatistics(frame); break;
    case kFitViewSweep: DoViewFitSweep(frame); break;
    default: break;
  }
}

// The Event and Sweep menus hold only their Colors popups.
void DispatchFitEventMenu(WindowRecord*, int) {}
void DispatchFitSweepMenu(WindowRecord*, int) {}

void DispatchLevelMenu(WindowRecord* frame, int item) {
  if (item == kFitLevelTagValue) DoLevelTagValue(frame);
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
void InstallAmplitudeHistogramMenu(WindowRecord* r) { InstallWindowMenu(r, kFitAmplitudeMenu, "&Amplitude"); }
void InstallDurationHistogramMenu(WindowRecord* r) { InstallWindowMenu(r, kFitDurationMenu, "&Duration"); }
void InstallAmplitudeDurationMenu(WindowRecord* r) { InstallWindowMenu(r, kFitAmplitudeDurationMenu, "S&catter"); }
void InstallStatisticsMenu(WindowRecord* r) { InstallWindowMenu(r, kFitStatisticsMenu, "S&tatistics"); }
void InstallAmplitudeScatterMenu(WindowRecord* r) {
  InstallWindowMenu(r, kFitAmplitudeScatterMenu, "A&mplitudeScatter");
}
void InstallDurationScatterMenu(WindowRecord* r) { InstallWindowMenu(r, kFitDurationScatterMenu, "&DurationScatter"); }
void InstallStationarityMenu(WindowRecord* r) { InstallWindowMenu(r, kFitStationarityMenu, "Statio&narity"); }

// ---------------------------------------------------------------- frame slots

void AttachFitFrameWindow(WindowRecord* frame) { FitDocumentOf(frame)->frameWindow = frame; }

// A histogram window takes its mouse events in its own slots; the frame's
// slots hand on an event given for a histogram window the same way.
void HandleFitFrameMouseDown(WindowRecord* r, int x, int y) {
  if (IsAmplitudeHistogramWindow(r))
    HandleAmplitudeHistogramWindowMouseDown(r, x, y);
  else if (IsDurationHistogramWindow(r))
    HandleDurationHistogramWindowMouseDown(r, x, y);
}
void HandleFitFrameMouseDrag(WindowRecord* r, int x, int y) {
  if (IsAmplitudeHistogramWindow(r))
    HandleAmplitudeHistogramWindowMouseDrag(r, x, y);
  else if (IsDurationHistogramWindow(r))
    HandleDurationHistogramWindowMouseDrag(r, x, y);
}
void HandleFitFrameMouseUp(WindowRecord* r, int x, int y) {
  if (IsAmplitudeHistogramWindow(r))
    HandleAmplitudeHistogramWindowMouseUp(r, x, y);
  else if (IsDurationHistogramWindow(r))
    HandleDurationHistogramWindowMouseUp(r, x, y);
}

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

void InstallFitMenuHooks() { SetFitMenuHooks(&kMenuHooks); }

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
