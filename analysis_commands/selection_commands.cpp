/*
 * Keeps the table of selected segments in step with the sweeps and with the windows that show
 * them. Load rebuilds the table, then moves the current file, sweep and data view to the table's
 * current segment; a failed or empty build ends as Unload does. Removing failed segments edits the
 * sweeps' boundary lists and leaves the table itself alone. The display dialog works on a copy of
 * the show flags until OK. Handlers mark windows through redrawPending and redraw once at the end.
 */
#include "analysis_commands/selection_commands.h"

#include <cstdint>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/messages.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis_windows/selection_window.h"
#include "analysis_windows/window_services.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_selection.h"

// One run's show flags.
struct SelectionDisplayValues {
  std::uint8_t flags[kSelectionShowFlags];
};

namespace {

// Load and Unload end alike: the Selection Histogram follows the table.
void ShowSelectionTable(DocumentState* document) {
  BuildSelectionHistogram(DocumentFrame(document));
  document->selectionWindow.redrawPending = 1;
  UpdateSelectionScrollRange(DocumentFrame(document));
  RedrawPendingWindows(document);
}

// The check box of show flag k: Duration is item 4, the model's flags
// follow from item 6.
int DisplayItemOfFlag(int k) { return k == 0 ? kSelectionDisplayDuration : kSelectionDisplayHmm + k - 1; }

}  // namespace

void LoadSelectedSegments(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  SelectedSegmentTable& table = document->selectedSegments;
  // Read before the table is freed and rebuilt, so that the same row can stay current afterwards.
  const std::int32_t current = table.currentSegment;
  FreeSelectedSegmentTable(frame);
  // UnloadSelection frees the table again, so on this path FreeSelectedSegmentTable runs twice in
  // a row.
  if (!BuildSelectedSegmentTable(frame) || table.count <= 0) {
    UnloadSelection(frame);
    return;
  }
  SelectionWindowState& view = document->selectionWindow;
  // Covers both the -1 that Unload leaves and a list that became shorter: with 40 segments, a
  // first row of 55 goes back to 0.
  if (view.firstVisibleRow < 0 || view.firstVisibleRow >= table.count) view.firstVisibleRow = 0;
  table.currentSegment = current >= 0 && current < table.count ? current : 0;

  const SelectedSegment& segment = table.records[table.currentSegment];
  // Changing the file also chooses the sweep; within the same file the sweep is changed only when
  // it differs, so nothing is reloaded for a segment of the current sweep.
  if (segment.fileIndex != document->fileTable.currentFile) {
    MakeFileSweepCurrent(frame, segment.fileIndex, segment.sweepIndex);
  } else if (segment.sweepIndex != document->leakTemplate.currentSweep) {
    MakeSweepCurrent(document, segment.sweepIndex);
  }
  // The view is moved only once the segment's sweep is current. ShowSelectionTable has to come
  // last, since its redraw also serves the windows marked up to here.
  if (SetDataDisplayStart(frame, segment.startTime)) document->dataWindow.redrawPending = 1;
  ShowSelectionTable(document);
}

void UnloadSelection(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  FreeSelectedSegmentTable(frame);
  // -1 stands for no visible row; the next successful Load turns it into 0.
  document->selectionWindow.firstVisibleRow = -1;
  ShowSelectionTable(document);
}

void DeselectFailedSegments(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  const SelectedSegmentTable& table = document->selectedSegments;
  FileTable& files = document->fileTable;
  bool changed = false;
  for (std::int32_t s = 0; table.records != nullptr && s < table.count; ++s) {
    const SelectedSegment& segment = table.records[s];
    if (segment.status != kSegmentFailed) continue;
    // The table can be older than the open files, so both stored indices are checked before they
    // are used.
    if (segment.fileIndex < 0 || segment.fileIndex >= files.count) continue;
    SweepTable& sweeps = files.records[segment.fileIndex].sweeps;
    if (segment.sweepIndex < 0 || segment.sweepIndex >= sweeps.count) continue;
    SweepRecord* sweep = &sweeps.records[segment.sweepIndex];
    // Segment times include the sweep's start while the search takes time within the sweep: a
    // segment at 12.5 in a sweep starting at 12.0 is looked up at 0.5. The result is the index of
    // the pair's first boundary.
    const std::int32_t pair = FindRelevantSegment(sweep, segment.startTime - sweep->startTime);
    if (pair < 0 || pair + 1 >= sweep->boundaryCount) continue;
    // Both boundaries of the pair go, so the later pairs keep their pairing.
    DeleteSegmentBoundary(sweep, pair);
    // The pair's end has moved down into the same index: with pair 0, {a, b, c, d} becomes {b, c,
    // d} and then {c, d}.
    DeleteSegmentBoundary(sweep, pair);
    changed = true;
  }
  // With nothing removed, the event table keeps its saved state and no window is redrawn.
  if (!changed) return;
  // The table keeps the segments until the next Load; the sweeps, the event
  // table that stores them and the windows that show them have changed.
  files.eventsSaved = 0;
  BuildSweepHistogram(frame);
  document->dataWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

void DoSelectionDisplay(WindowRecord* frame) { RunSelectionDisplayDialog(frame); }

int InitSelectionDisplayDialog(WindowRecord* context, SelectionDisplayValues& dialog) {
  const SelectionWindowState& view = DocumentOf(context)->selectionWindow;
  for (int k = 0; k < kSelectionShowFlags; ++k) {
    // Flags are reduced to 0 or 1 for the check boxes, and OK writes them back in that form.
    dialog.flags[k] = view.showFlags[k] ? 1 : 0;
    SetDialogFieldCheck(&context, DisplayItemOfFlag(k), dialog.flags[k]);
  }
  return 0;
}

int HandleSelectionDisplayItem(WindowRecord* context, SelectionDisplayValues& dialog, int item) {
  if (item == kSelectionDisplayOk) {
    DocumentState* document = DocumentOf(context);
    for (int k = 0; k < kSelectionShowFlags; ++k) document->selectionWindow.showFlags[k] = dialog.flags[k];
    document->selectionWindow.redrawPending = 1;
    RedrawPendingWindows(document);
    return 1;
  }
  if (item == kSelectionDisplayCancel) return 1;
  for (int k = 0; k < kSelectionShowFlags; ++k) {
    // A click changes the dialog's copy only, which is why Cancel has nothing to undo. Flag 0
    // answers to item 4, flag 1 to item 6 and flag 8 to item 13.
    if (item == DisplayItemOfFlag(k)) return ToggleDialogFieldCheck(&context, item, &dialog.flags[k]);
  }
  return 0;
}

int ShowSelectionDisplayDialogBox(WindowRecord* context, SelectionDisplayValues& values) {
  return ShowDocumentDialogBox(context, values, kSelectionDisplayDialogId, InitSelectionDisplayDialog,
                               HandleSelectionDisplayItem);
}

void RunSelectionDisplayDialog(WindowRecord* frame) {
  SelectionDisplayValues values{};
  RunDocumentDialog(frame, values, ShowSelectionDisplayDialogBox, InitSelectionDisplayDialog,
                    HandleSelectionDisplayItem);
}

void InitSelectionDisplayModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitEmptyModule();
  InitWindowTableUnit();
}

void InitSelectionCommandsModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a call that comes back here during them returns at once.
  done = true;
  InitDocumentStateModule();
  InitSelectionDisplayModule();
  InitDataFileTableModule();
  InitSelectionHistogramModule();
  InitSelectedSegmentTableModule();
  InitSweepTableModule();
  InitWindowTableUnit();
  InitSweepCommandsModule();
}
