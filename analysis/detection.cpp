/*
 * Runs the semi-automatic event detection: a step is fitted and proposed, the user accepts, skips
 * or undoes it, and the search goes on from the event that results. The proposal lives in the Data
 * window's state, where the fit, the dialog's buttons and the actions share it. Each action
 * changes the event list or the sweep first, then looks for the next proposal, marks the windows
 * that need drawing and finally has them redrawn together. The actions check the stored state and
 * not the buttons, so they work without an open dialog.
 */
#include "analysis/detection.h"

#include <algorithm>
#include <cstring>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis/ui_hooks.h"
#include "framework/dialogs.h"
#include "resources/vyr/vyr_resources.h"

namespace {

// Without a current file there is nothing to advance to, which counts as being on the last sweep.
// An index at or past the table's count means that no further sweep was found.
bool OnLastSweep(DocumentState* document) {
  const DataFileRecord* file = CurrentFileRecord(document);
  if (file == nullptr) return true;
  const SweepTable& table = file->sweeps;
  return FindNextSweepOfKind(&table, document->leakTemplate.currentSweep, SweepKindSweep) >= table.count;
}

InstanceHandle ProgramInstance(DocumentState* document) {
  return document->instance != nullptr ? document->instance : &VyrResources();
}

void SetButton(WindowRecord* dialog, int id, bool enabled) {
  if (enabled) {
    EnableDialogItem(dialog, id);
  } else {
    DisableDialogItem(dialog, id);
  }
}

}  // namespace

// ---------------------------------------------------------------- the dialog

void OpenDetectionDialog(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  DataWindowState& data = document->dataWindow;
  if (data.detectionDialog != nullptr) return;
  // The handler table must live as long as the dialog. CloseDetectionDialog frees it, or the
  // failure branch below if no dialog was created.
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (table == nullptr) return;
  table->OnDialogInit = AttachDetectionDialog;
  table->OnDialogCommand = DoDetectionDialogCommand;
  table->OnClose = CloseDetectionDialogWindow;
  table->OnMove = SaveDetectionDialogPosition;
  table->OnEnable = EnableDetectionDialog;

  WindowRect& saved = data.detectionDialogRect;
  WindowRecord* frame = DocumentFrame(document);
  // A rectangle without width or height means that no position has been saved yet; the dialog then
  // starts one cascade step into the main window's client area.
  if (saved.right == saved.left || saved.bottom == saved.top) {
    WindowPoint corner{document->cascadeStep, document->cascadeStep};
    if (document->mainWindow != nullptr) ClientPointToScreen(document->mainWindow, &corner);
    saved.left = corner.x;
    saved.top = corner.y;
  }
  WindowRecord* dialog = CreateModelessDialog(ProgramInstance(document), frame, kDetectionDialogId, saved.left,
                                              saved.top, document, table);
  if (dialog == nullptr) {
    FreeLocalMemory(table);
    data.detectionMode = kDetectionModeOff;
    ShowWindowMemoryError(window);
    return;
  }
  data.detectionDialog = dialog;
  // The dialog works on the Data window's data: the frame offers the Data
  // menu while it is open. (The dialog has no activation handler of its own,
  // so the bar follows its opening and closing.)
  if (document->mainWindow != nullptr) UiInstallDetectionDialogMenus(document->mainWindow);
}

void CloseDetectionDialog(DocumentState* document) {
  DataWindowState& data = document->dataWindow;
  WindowRecord* dialog = data.detectionDialog;
  if (dialog == nullptr) return;
  // Cleared before the dialog is destroyed, so that a nested call during the destruction returns
  // at the check above.
  data.detectionDialog = nullptr;
  // Fetched while the dialog record still exists, and freed only after the dialog that uses it is
  // gone.
  WindowTypeTable* table = dialog->typeTable;
  DestroyModelessDialog(dialog);
  if (table != nullptr) FreeLocalMemory(table);
  data.detectionMode = kDetectionModeOff;
  // The default menus come back only when none of the other document windows is open.
  if (document->mainWindow != nullptr && data.window == nullptr && document->eventsWindow.window == nullptr &&
      document->sweepHistogramWindow.window == nullptr && document->datasetWindow.window == nullptr) {
    UiInstallDefaultMenus(document->mainWindow);
  }
}

void AttachDetectionDialog(WindowRecord* dialog) { DocumentOf(dialog)->dataWindow.detectionDialog = dialog; }

void DoDetectionDialogCommand(WindowRecord* dialog, int controlId) { DoDetectionAction(dialog, controlId); }

void CloseDetectionDialogWindow(WindowRecord* dialog) {
  // The document has to be looked up first, because the dialog no longer exists after the next
  // call.
  DocumentState* document = DocumentOf(dialog);
  CloseDetectionDialog(document);
  UiRefreshDataWindow(document->dataWindow.window);
}

void SaveDetectionDialogPosition(WindowRecord* dialog, int sizeState) {
  // The bounds of a minimized or maximized dialog are not remembered.
  if (sizeState != WindowSizeNormal) return;
  WindowRect rect{};
  GetWindowScreenRect(dialog, &rect);
  DocumentOf(dialog)->dataWindow.detectionDialogRect = rect;
}

void EnableDetectionDialog(WindowRecord* dialog, int enabled) { EnableWindowInput(dialog, enabled); }

// Stores the state before looking for the dialog, because DoDetectionAction relies on it even when
// there are no buttons to update.
void UpdateDetectionState(DocumentState* document, bool proposal) {
  StepProposal& p = document->dataWindow.proposal;
  p.proposalShown = proposal ? 1 : 0;
  p.onLastSweep = OnLastSweep(document) ? 1 : 0;
  WindowRecord* dialog = document->dataWindow.detectionDialog;
  if (dialog == nullptr) return;
  SetButton(dialog, kDetectionAccept, proposal);
  SetButton(dialog, kDetectionSkip, proposal);
  SetButton(dialog, kDetectionJump, proposal);
  SetButton(dialog, kDetectionNext, !p.onLastSweep);
}

void UpdateDetectionButtons(WindowRecord* dialog, bool proposal) {
  if (dialog == nullptr) return;
  UpdateDetectionState(DocumentOf(dialog), proposal);
}

// ---------------------------------------------------------------- proposing

void ProposeNextEvent(DocumentState* document, std::int32_t startEvent) {
  WindowRecord* frame = DocumentFrame(document);
  SweepRecord* sweep = CurrentSweepRecord(document);
  if (sweep == nullptr) {
    UpdateDetectionState(document, false);
    return;
  }
  double t = 0;
  if (startEvent >= 0) {
    const EventRecord* event = GetEventRecord(frame, &sweep->events, startEvent);
    if (event == nullptr) {
      UpdateDetectionState(document, false);
      return;
    }
    // Event times include the sweep's start while segments are looked up relative to it: an event
    // at 12.5 in a sweep starting at 10 gives 2.5.
    t = event->time - sweep->startTime;
  }
  bool proposal = false;
  // A segment takes two neighbouring boundaries, hence the step of 2 and the check of k + 1. With
  // 4 boundaries and a start at 0, k takes the values 0 and 2.
  for (std::int32_t k = FindRelevantSegment(sweep, t); k >= 0 && k + 1 < sweep->boundaryCount; k += 2) {
    SampleRange range{};
    if (!LocateRelevantSegment(frame, k, &range)) break;
    int result = FitEventStep(frame, &range, startEvent);
    if (result == kStepNone) {
      // The skip restart belongs to the segment of the shown proposal.
      document->dataWindow.proposal.skip = 0;
      continue;
    }
    // Any result other than kStepNone ends the search, even one that carries no proposal; later
    // segments are not tried then.
    proposal = StepFitHasProposal(result);
    break;
  }
  if (proposal) ScrollDataWindowToProposal(document);
  UpdateDetectionState(document, proposal);
}

// Inserts the current proposal into the sweep's event list, keeping the list in order of time.
// Returns the index of the new event, or -1 when the file or sweep does not exist, the record is
// not of the sweep kind or the append fails.
std::int32_t StoreProposedEvent(WindowRecord* window, std::int32_t file, std::int32_t sweep) {
  DocumentState* document = DocumentOf(window);
  DataFileRecord* record = GetDataFileRecord(window, file);
  if (record == nullptr) return -1;
  SweepRecord* sweepRecord = GetSweepRecord(window, &record->sweeps, sweep);
  if (sweepRecord == nullptr || sweepRecord->kind != SweepKindSweep) return -1;
  const StepProposal& p = document->dataWindow.proposal;
  EventList* list = &sweepRecord->events;
  // A proposal dragged before an existing event goes to its place in time;
  // one after the last event (every detected one) is appended without a search.
  std::int32_t place = list->count;
  // The negated comparison also sends a proposal at exactly the last event's time through the
  // search.
  if (list->count > 0 && !(list->records[list->count - 1].time < p.proposalTime)) {
    place = FindEventByTime(list, p.proposalTime);
  }
  std::int32_t index = AppendEvent(window, list, p.proposalTime);
  if (index < 0) return -1;
  if (place < index) {
    // Opens a gap at place by moving the later events up one slot, over the appended record. With
    // 5 events and place 2, index is 5 and records 2 to 4 move to 3 to 5. The ranges overlap, so
    // memcpy would not do. Slot 2 still holds the old event until the assignments below.
    std::memmove(&list->records[place + 1], &list->records[place],
                 static_cast<std::size_t>(index - place) * sizeof(EventRecord));
    index = place;
  }
  EventRecord& event = list->records[index];
  event.time = p.proposalTime;
  event.value = 0;
  event.amplitudeBefore = p.proposalBefore;
  event.amplitudeAfter = p.proposalAfter;
  event.sampleIndex = p.afterSample;
  event.level = p.proposalLevel;
  // Unresolved takes precedence when both flags are set.
  if (p.proposalFlags & kProposalUnresolved) {
    event.type = EventTypeUnresolved;
  } else if (p.proposalFlags & kProposalManual) {
    event.type = EventTypeManual;
  } else {
    event.type = EventTypeEvent;
  }
  return index;
}

void ScrollDataWindowToProposal(DocumentState* document) {
  DataWindowState& view = document->dataWindow;
  double width = GetDataWindowClientWidth(document);
  // Puts the proposal a quarter of the window's width from the left edge: at 800 pixels and 0.001
  // s per pixel, a step at 1.0 s gives a start of 0.8 s. With the window closed the width is 0 and
  // the view starts at the step itself.
  double start = view.proposal.proposalTime - (width / 4) * view.secondsPerPixel;
  if (start < document->dataSettings.loadedStart) start = document->dataSettings.loadedStart;
  SetDataDisplayStart(DocumentFrame(document), start);
  // Set whether or not the start has moved, since the proposal itself has to be drawn too.
  view.redrawPending = 1;
}

// ---------------------------------------------------------------- actions

void AcceptProposedEvent(DocumentState* document, int action) {
  WindowRecord* frame = DocumentFrame(document);
  FileTable& files = document->fileTable;
  std::int32_t i = StoreProposedEvent(frame, files.currentFile, document->leakTemplate.currentSweep);
  // When the event cannot be stored, detection is switched off and the proposal withdrawn, so the
  // same step is not offered again.
  if (i < 0) {
    UpdateDetectionState(document, false);
    document->dataWindow.detectionMode = kDetectionModeOff;
    UiRefreshDataWindow(document->dataWindow.window);
    return;
  }
  // This must come before ProposeNextEvent, which starts a new fit on the shared proposal that
  // currentLevelNumber is read from.
  if (action == kDetectionJump) {
    // A jump keeps the level number from before the step.
    EventRecord& event = CurrentSweepRecord(document)->events.records[i];
    event.level = document->dataWindow.proposal.currentLevelNumber;
    event.type = EventTypeJump;
  }
  files.eventsSaved = 0;
  ProposeNextEvent(document, i);
  document->dataWindow.redrawPending = 1;
  EventsWindowState& events = document->eventsWindow;
  // A first row of -1 means that the list shows no event yet, so it starts at the new one.
  if (events.firstVisibleRow == -1) {
    events.firstVisibleRow = i;
    // Redraws only if the new row lies above the end of the visible part: with first row 5 and 10
    // visible rows, event 14 causes a redraw and event 15 does not. An event inserted above the
    // first row gives a negative difference and also redraws, since the rows below it have
    // shifted.
    events.redrawPending = 1;
  } else if (i - events.firstVisibleRow < events.visibleRowCount) {
    events.redrawPending = 1;
  }
  UiUpdateEventsScrollRange(frame);
  UiRedrawPendingWindows(document);
}

void UndoLastEvent(DocumentState* document) {
  WindowRecord* frame = DocumentFrame(document);
  std::int32_t n = GetLastEventIndex(document);
  if (n >= 0) {
    EventsWindowState& events = document->eventsWindow;
    // If the event to be removed is the top row, the view moves up by one so that it does not
    // start at a missing row; removing event 0 leaves -1, the empty list.
    if (n == events.firstVisibleRow) events.firstVisibleRow = n - 1 >= 0 ? n - 1 : -1;
    RemoveEvents(frame, &CurrentSweepRecord(document)->events, n, 1);
    document->fileTable.eventsSaved = 0;
    n = n - 1;
  }
  // The search resumes from the event before the removed one. After event 0 is removed, n is -1
  // and the search starts at the beginning of the sweep; with nothing to remove, the proposal is
  // just searched anew.
  ProposeNextEvent(document, n);
  document->dataWindow.redrawPending = 1;
  document->eventsWindow.redrawPending = 1;
  UiUpdateEventsScrollRange(frame);
  UiRedrawPendingWindows(document);
}

void SkipProposal(DocumentState* document) {
  StepProposal& p = document->dataWindow.proposal;
  // The flag applies to this one search, which restarts from the same event as the shown proposal.
  // It is cleared afterwards so that the next accept or undo searches normally.
  p.skip = 1;
  ProposeNextEvent(document, p.startEvent);
  p.skip = 0;
  document->dataWindow.redrawPending = 1;
  UiRedrawPendingWindows(document);
}

void AdvanceDetectionSweep(DocumentState* document) {
  WindowRecord* frame = DocumentFrame(document);
  const DataFileRecord* file = CurrentFileRecord(document);
  if (file == nullptr) return;
  const SweepTable& table = file->sweeps;
  std::int32_t n = FindNextSweepOfKind(&table, document->leakTemplate.currentSweep, SweepKindSweep);
  if (n >= table.count) return;
  // An open Dataset window moves its current row itself, with the same
  // loading and marking as below.
  if (document->datasetWindow.window == nullptr || !UiGoToSweep(document, n)) {
    // The order matters: the histogram and the search work on the current sweep, and the last
    // event index must be that of the new sweep, so loading comes first.
    LoadSweep(document, document->fileTable.currentFile, n);
    BuildSweepHistogram(frame);
    ProposeNextEvent(document, GetLastEventIndex(document));
    UiUpdateEventsScrollRange(frame);
    document->dataWindow.redrawPending = 1;
    document->eventsWindow.redrawPending = 1;
  }
  UiRedrawPendingWindows(document);
}

// Common entry for the dialog's buttons and other callers. Accept, jump and skip need a shown
// proposal and next needs a further sweep, the same conditions that enable the buttons; undo is
// possible at any time.
void DoDetectionAction(WindowRecord* window, int action) {
  DocumentState* document = DocumentOf(window);
  const StepProposal& p = document->dataWindow.proposal;
  switch (action) {
    case kDetectionAccept:
    case kDetectionJump:
      if (p.proposalShown) AcceptProposedEvent(document, action);
      break;
    case kDetectionUndo:
      UndoLastEvent(document);
      break;
    case kDetectionSkip:
      if (p.proposalShown) SkipProposal(document);
      break;
    case kDetectionNext:
      if (!p.onLastSweep) AdvanceDetectionSweep(document);
      break;
    default:
      break;
  }
}

void InitDetectionModule() {
  static bool done = false;
  if (done) return;
  // Set before the other modules are initialized, so a call that led back here would return at
  // once.
  done = true;
  InitStepFitModule();
  InitEventListModule();
  InitSweepHistogramModule();
  InitMessageModule();
}
