/*
 * Finds events automatically in one sweep, in the rest of the recording or in all of it, and opens
 * the Detection dialog on request. DetectFromFile walks the files and sweeps,
 * GoToNextSweepWithSamples loads each one, and DetectEventsInSweep fits and stores steps in it.
 * The search works on the document's current file and sweep, so a sweep must be loaded before it
 * is searched. Its result steers the run: true goes on to the next sweep, false stops there and
 * leaves the view at the place concerned.
 */
#include "analysis_commands/detection_commands.h"

#include "analysis/data_view.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis_commands/command_states.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/window_services.h"
#include "framework/base/cursor_shape.h"

namespace {

// Runs from the current sweep of file first on; every later sweep is loaded
// first and continues after its own last event.
void DetectFromFile(WindowRecord* frame, std::int32_t first, bool fromItsStart) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  CloseDetectionDialog(document);
  ShowWaitCursor();
  if (CurrentFileRecord(document) != nullptr) {
    // Remembered because the run loads other sweeps; a run that finishes loads this one again.
    const std::int32_t startFile = files.currentFile;
    const std::int32_t startSweep = document->leakTemplate.currentSweep;
    std::int32_t f = first;
    // Index -1 starts the search before the first sweep. Otherwise the current sweep is taken as
    // it is, without loading it again.
    std::int32_t s = fromItsStart ? GoToNextSweepWithSamples(frame, f, -1) : startSweep;
    bool stopped = false;
    for (;;) {
      // An index equal to the sweep count means that this file has no further sweep to search.
      while (s < files.records[f].sweeps.count) {
        if (!DetectEventsInSweep(frame, GetLastEventIndex(document))) {
          stopped = true;
          break;
        }
        s = GoToNextSweepWithSamples(frame, f, s);
      }
      if (stopped) break;
      // Tested before the next file is used, so the index does not run past the last record.
      if (++f >= files.count) break;
      s = GoToNextSweepWithSamples(frame, f, -1);
    }
    if (stopped) {
      // A stopped run stays on the sweep where it stopped, so the user sees the place that needs
      // attention.
      RedrawAfterDetection(document, true);
    } else {
      LoadSweep(document, startFile, startSweep);
      RedrawAfterDetection(document, false);
    }
  }
  ShowArrowCursor();
  files.eventsSaved = 0;
}

}  // namespace

void StartDetection(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (!RecordingIsOpen(document)) return;
  if (document->dataWindow.detectionDialog != nullptr) {
    // An open dialog is only brought to the front; its proposal is not computed again.
    ActivateChildWindow(document->dataWindow.detectionDialog);
    return;
  }
  OpenDetectionDialog(frame);
  // The document's dialog pointer shows whether opening succeeded; without a dialog nothing is
  // proposed.
  if (document->dataWindow.detectionDialog == nullptr) return;
  ProposeNextEvent(document, GetLastEventIndex(document));
  document->dataWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

// Searches the current sweep after event number last, or from its start when last is negative.
// Returns true when the sweep is finished, also when there was nothing to search, and false when
// the run has to stop.
bool DetectEventsInSweep(WindowRecord* frame, std::int32_t last) {
  DocumentState* document = DocumentOf(frame);
  SweepRecord* sweep = CurrentSweepRecord(document);
  if (sweep == nullptr) return true;
  double t = 0;
  if (last >= 0) {
    const EventRecord* event = GetEventRecord(frame, &sweep->events, last);
    if (event == nullptr) return false;
    // Event times include the sweep's start, while the segment search takes a time within the
    // sweep: an event at 12.5 in a sweep starting at 12 gives 0.5.
    t = event->time - sweep->startTime;
  }
  std::int32_t k = FindRelevantSegment(sweep, t);
  if (k < 0) return true;
  const std::int32_t file = document->fileTable.currentFile;
  const std::int32_t record = document->leakTemplate.currentSweep;
  bool ok = true;
  // Boundaries come in pairs, one pair per segment, hence the step of 2: four boundaries with k at
  // 0 give the segments at 0 and 2. An unpaired last boundary is ignored.
  for (; ok && k + 1 < sweep->boundaryCount; k += 2) {
    SampleRange range{};
    if (!LocateRelevantSegment(frame, k, &range)) {
      ok = false;
      break;
    }
    for (;;) {
      // Storing overwrites last, with a negative number on failure; this copy still names the
      // event to compare with and to scroll to.
      const std::int32_t before = last;
      const int result = FitEventStep(frame, &range, last);
      // No step in this segment: the next one.
      if (result == kStepNone) break;
      if (result >= kStepProposed) {
        // A step that does not lie after the last event would be found again
        // and again: the segment is done.
        if (before >= 0) {
          const EventRecord* previous = GetEventRecord(frame, &sweep->events, before);
          // Written as a negated greater-than, so an equal time, and a NaN too, ends the segment.
          if (previous != nullptr && !(document->dataWindow.proposal.proposalTime > previous->time)) break;
        }
        // The stored event becomes the starting point of the next fit in the same segment.
        last = StoreProposedEvent(frame, file, record);
        if (last < 0) {
          ok = false;
          document->dataWindow.detectionMode = kDetectionModeOff;
          ScrollDataToDetection(document, before);
          break;
        }
        continue;
      }
      // What remains are results too uncertain to store or failed fits; both stop the run. If
      // there is a proposal, the Detection dialog puts it before the user.
      ok = false;
      if (StepFitHasProposal(result)) {
        OpenDetectionDialog(frame);
        WindowRecord* dialog = document->dataWindow.detectionDialog;
        if (dialog != nullptr) {
          UpdateDetectionButtons(dialog, true);
          ScrollDataWindowToProposal(document);
        } else {
          // Without a dialog nobody could answer the proposal, so it is withdrawn and the view
          // goes to the last stored event.
          document->dataWindow.detectionMode = kDetectionModeOff;
          ScrollDataToDetection(document, last);
        }
      } else {
        ScrollDataToDetection(document, last);
      }
      break;
    }
  }
  return ok;
}

// Loads sweeps after index until one has samples and returns its number, or the table's count when
// none is left. The sweep found is then the current one.
std::int32_t GoToNextSweepWithSamples(WindowRecord* frame, std::int32_t file, std::int32_t index) {
  DocumentState* document = DocumentOf(frame);
  DataFileRecord* record = GetDataFileRecord(frame, file);
  if (record == nullptr) return 0;
  // Put back at the end, so that loading one sweep after another does not move the view.
  const double displayStart = document->dataWindow.displayStart;
  const SweepTable& table = record->sweeps;
  std::int32_t s = index;
  for (;;) {
    s = FindNextSweepOfKind(&table, s, SweepKindSweep);
    if (s >= table.count) break;
    LoadSweep(document, file, s);
    // A sweep counts only if it has points and really became the current one; otherwise the search
    // goes on with the next.
    if (document->dataSettings.loadedPoints != 0 && document->leakTemplate.currentSweep == s &&
        document->fileTable.currentFile == file) {
      break;
    }
  }
  document->dataWindow.displayStart = displayStart;
  return s;
}

void ScrollDataToDetection(DocumentState* document, std::int32_t event) {
  SweepRecord* sweep = CurrentSweepRecord(document);
  if (sweep == nullptr || event < 0) return;
  const EventRecord* record = GetEventRecord(DocumentFrame(document), &sweep->events, event);
  if (record == nullptr) return;
  DataWindowState& view = document->dataWindow;
  double quarter = GetDataWindowClientWidth(document) / 4.0;
  // Places the event a quarter of the window from the left edge: 800 pixels at 0.001 s each start
  // the view 0.2 s before it. The start is then held at the first loaded sample.
  double start = record->time - quarter * view.secondsPerPixel;
  if (start < document->dataSettings.loadedStart) start = document->dataSettings.loadedStart;
  SetDataDisplayStart(DocumentFrame(document), start);
  view.redrawPending = 1;
}

void RedrawAfterDetection(DocumentState* document, bool stopped) {
  WindowRecord* frame = DocumentFrame(document);
  // After a stop the view is left where the detection scrolled it; a finished run shows the sweep
  // from its start.
  if (!stopped) {
    SetDataDisplayStart(frame, document->dataSettings.loadedStart);
    document->dataWindow.redrawPending = 1;
  }
  document->datasetWindow.redrawPending = 1;
  document->eventsWindow.redrawPending = 1;
  // The Events window may have been opened on a sweep without events: the
  // ones the run added are listed from the first.
  ResetEventsFirstRow(document);
  UpdateEventsScrollRange(frame);
  RedrawPendingWindows(document);
}

void DetectSweepEvents(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  CloseDetectionDialog(document);
  ShowWaitCursor();
  bool finished = DetectEventsInSweep(frame, GetLastEventIndex(document));
  ShowArrowCursor();
  document->fileTable.eventsSaved = 0;
  // The search reports completion and the redraw asks about a stop, hence the negation.
  RedrawAfterDetection(document, !finished);
}

void DetectRemainingEvents(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  DetectFromFile(frame, document->fileTable.currentFile, false);
}

// Sweeps that already hold events are not searched afresh: each continues after its own last
// event.
void DetectAllEvents(WindowRecord* frame) { DetectFromFile(frame, 0, true); }

void InitDetectionCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDetectionModule();
  InitDocumentStateModule();
  InitMessageModule();
}
