// The File, Settings and View commands of the fitting program.
#include "fitting_ui/commands.h"

#include "common/formats/event_file_type.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting/event_table_file.h"
#include "fitting/event_writers.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/statistics.h"
#include "fitting_ui/document_dialogs.h"
#include "fitting_ui/export_graph.h"
#include "fitting_ui/export_text.h"
#include "fitting_ui/fit_preferences.h"
#include "fitting_ui/filter_dialogs.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/print_window.h"
#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/files.h"
#include "framework/dialogs.h"

namespace {

// The windows refreshed after data were added, in this order.
constexpr FitWindowKind kAddedDataViews[] = {
    FitWindowKind::DurationHistogram, FitWindowKind::DurationFitParameters, FitWindowKind::AmplitudeHistogram,
    FitWindowKind::AmplitudeFitParameters, FitWindowKind::AmplitudeDuration, FitWindowKind::AmplitudeScatter,
    FitWindowKind::DurationScatter, FitWindowKind::Stationarity, FitWindowKind::Statistics, FitWindowKind::Sweep,
};

// An open window is refreshed, a closed one opened.
void ShowTableWindow(WindowRecord* frame, FitWindowKind kind) {
  FitDocumentState* d = FitDocumentOf(frame);
  // The fields hold the address of the block's window pointer, which is null while that window is
  // closed.
  WindowRecord* window = *FitWindowFieldsOf(d, kind).window;
  if (window != nullptr)
    RefreshFitWindow(kind, window);
  else
    OpenFitWindow(frame, kind);
}

// After Add and Import Events: the views of the new data.
void ShowAddedData(WindowRecord* frame) {
  // The level views are rebuilt before any window is shown, so that the windows opened or
  // refreshed below come after the new data has been worked through.
  RebuildFitLevelViews(frame);
  ShowTableWindow(frame, FitWindowKind::Event);
  ShowTableWindow(frame, FitWindowKind::Level);
  FitDocumentState* d = FitDocumentOf(frame);
  // Unlike ShowTableWindow, this opens nothing. The pointer is passed as it stands, null for a
  // closed window, so RefreshFitWindow has to accept null.
  for (FitWindowKind kind : kAddedDataViews) RefreshFitWindow(kind, *FitWindowFieldsOf(d, kind).window);
}

}  // namespace

// ---------------------------------------------------------------- File

void DoFitOpen(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  // The tables have to exist before the file is read into them. When the reading fails they are
  // given back, so a failed open does not leave empty tables behind that would count as loaded.
  if (AllocateFitDocumentTables(frame) != 0) return;
  if (OpenFitEventTableFile(frame) != 0) {
    FreeFitDocumentTables(d);
    return;
  }
  // Histogram and statistics are computed from the new table before its windows open. Only the
  // Event and Level windows are opened here; the others wait for their View commands.
  BuildFitAmplitudeHistogram(frame);
  ComputeLevelStatistics(d);
  OpenFitEventWindow(frame);
  OpenLevelWindow(frame);
}

// Takes the document back to its state without data. The counts go to zero first, so whatever runs
// while the windows close finds empty tables, and the blocks are freed only after the windows that
// show them are gone. The first rows are reset too, because the window blocks outlive their
// windows and the next table would otherwise start scrolled down.
void DoFitClose(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  d->files.count = 0;
  d->sweeps.count = 0;
  d->events.count = 0;
  d->levels.count = 0;
  d->eventWindow.firstRow = 0;
  d->levelWindow.firstRow = 0;
  d->sweepWindow.firstRow = 0;
  CloseAllFitWindows(d);
  InstallFitFileMenu(frame);
  FreeFitDocumentTables(d);
  // Nothing is loaded again: the menus of the start.
  SetupFitStartMenus(frame);
}

// Works on the tables that DoFitOpen allocated and so allocates none itself. On failure it also
// frees none, since they still hold the data loaded earlier.
void DoFitAdd(WindowRecord* frame) {
  if (OpenFitEventTableFile(frame) != 0) return;
  ShowAddedData(frame);
}

void DoFitImportEvents(WindowRecord* frame) {
  FitDocumentState* d = FitDocumentOf(frame);
  // The question is put only when there are events to lose; with a count of 0 the file dialog
  // follows at once. A refusal leaves everything as it was.
  if (d->events.count > 0 && !AskFitImportErasesEvents(frame)) return;
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Event file:", "", FileDialogOpen) == 0) return;
  // After a failed import the views are not touched.
  if (ImportFitEventTableFile(frame, path) != 0) return;
  ShowAddedData(frame);
}

// The writers replace a file only after every line was written, and report
// their own failures.
void DoFitSaveEvents(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Save event list as:", "Untitled", FileDialogSave) == 0) return;
  SaveFitEventTable(frame, path);
}

void DoFitSaveLevels(WindowRecord* frame) {
  if (!RunSaveLevelsDialog(frame)) return;
  // The type is read after the dialog has been confirmed, so a choice made there decides the
  // suggested name: kEventFileTable gives "Untitled.evt", any other type "Untitled.dwt".
  const char* name = FitDocumentOf(frame)->saveLevelsType == kEventFileTable ? "Untitled.evt" : "Untitled.dwt";
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Save level list as:", name, FileDialogSave) == 0) return;
  SaveFitLevels(frame, path);
}

void DoFitLoadPreferences(WindowRecord* frame) { LoadFitPreferencesFile(frame); }
void DoFitSavePreferences(WindowRecord* frame) { SaveFitPreferencesAs(frame); }
void DoFitExportGraph(WindowRecord* frame) { ExportFitGraph(frame); }
void DoFitExportText(WindowRecord* frame) { ExportFitText(frame); }
void DoFitPrint(WindowRecord* frame) { PrintActiveFitWindow(frame); }

void DoFitFileSettings(WindowRecord* frame) { RunFitFileSettingsDialog(frame); }

// Serves both the Exit command and the frame's close box, which FillFitFrameSlots connects to it.
// It releases the windows, the tables and the frame, but not the document itself:
// CreateFitDocument frees that after the message loop.
void DoFitExit(WindowRecord* frame) {
  // Fetched at the start because the frame can no longer be asked for its document once it is
  // destroyed, while the last line still needs it.
  FitDocumentState* d = FitDocumentOf(frame);
  // The windows' places are recorded as they move, so the file is written
  // while they are still open.
  SaveDefaultFitPreferences(frame);
  // The windows go before the tables, as in DoFitClose, so that no open window is left showing
  // freed records.
  CloseAllFitWindows(d);
  FreeFitDocumentTables(d);
  DestroyWindowRecord(frame);
  // Tells CreateFitDocument that the release is done. With the pointer still set, it would close
  // the windows, free the tables and destroy the frame a second time.
  d->frameWindow = nullptr;
}

// ---------------------------------------------------------------- Settings

void DoEventsSettings(WindowRecord* frame) { RunEventsSettingsDialog(frame); }
void DoFitResetSettings(WindowRecord* frame) { ResetLevelAndSweepFilters(frame); }
void DoSweepFilter(WindowRecord* frame) { RunFilterSweepsDialog(frame); }
// The three level filters share one dialog; the last argument selects which set of levels it
// edits.
void DoLevelFilter(WindowRecord* frame) { RunFilterLevelsDialog(frame, LevelSetLevel); }
void DoPrecedingLevelFilter(WindowRecord* frame) { RunFilterLevelsDialog(frame, LevelSetPreceding); }
void DoFollowingLevelFilter(WindowRecord* frame) { RunFilterLevelsDialog(frame, LevelSetFollowing); }

// ---------------------------------------------------------------- View

void DoViewAmplitudeHistogram(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::AmplitudeHistogram); }
void DoViewAmplitudeScatter(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::AmplitudeScatter); }
void DoViewAmplitudeDuration(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::AmplitudeDuration); }
void DoViewDurationHistogram(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::DurationHistogram); }
void DoViewDurationScatter(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::DurationScatter); }
// Event, Level and Sweep open through functions of their own, the other views through
// OpenFitWindow with their kind.
void DoViewFitEvent(WindowRecord* frame) { OpenFitEventWindow(frame); }
void DoViewLevel(WindowRecord* frame) { OpenLevelWindow(frame); }
void DoViewStationarity(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::Stationarity); }
void DoViewStatistics(WindowRecord* frame) { OpenFitWindow(frame, FitWindowKind::Statistics); }
void DoViewFitSweep(WindowRecord* frame) { OpenFitSweepWindow(frame); }

// ---------------------------------------------------------------- units

void InitFitFileCommandsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so that a unit whose own init leads back here returns at once
  // instead of recursing.
  done = true;
  InitFitFileSettingsDialogUnit();
  InitSaveLevelsDialogUnit();
  InitFitEventTableFileUnit();
  // Some of these units are also started by InitFitApplication, so their inits have to bear being
  // called more than once.
  InitFitMenuUnit();
  InitFitAnalysisUnit();
  InitFitEventListWriterUnit();
  InitFitMessagesUnit();
  InitFitAnalysisWindowsUnit();
}

void InitFitSettingsCommandsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitEventsSettingsDialogUnit();
  // Also called by InitFitFileCommandsUnit; each command group names the units it needs, so
  // neither depends on the other having run first.
  InitFitAnalysisUnit();
}

void InitFitViewCommandsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // Covers the three table windows, the ones whose View commands call an open function of their
  // own.
  InitFitEventWindowUnit();
  InitLevelWindowUnit();
  InitFitSweepWindowUnit();
}
