// The Data > Events erase commands and the routine that erases events from
// a position to the end of all open data files.
#include "analysis_commands/event_commands.h"

#include <algorithm>

#include "analysis/data_view.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis/sweep_table.h"
#include "analysis_windows/window_services.h"

namespace {

// What follows every erase: no event is selected, the Events view starts at
// `firstRow`, detection goes on after the remaining events, and the Events
// and Data windows are drawn anew at once. Events were removed, so the
// event table counts as changed.
void ShowErased(WindowRecord* frame, std::int32_t firstRow, bool removed) {
  DocumentState* d = DocumentOf(frame);
  d->fileTable.selectedEvent = -1;
  if (removed) d->fileTable.eventsSaved = 0;
  d->eventsWindow.firstVisibleRow = firstRow;
  if (d->dataWindow.detectionDialog != nullptr) ProposeNextEvent(d, GetLastEventIndex(d));
  UpdateEventsScrollRange(frame);
  RefreshEventsWindow(d->eventsWindow.window);
  RefreshDataWindow(d->dataWindow.window);
}

// A view that began past the last remaining event begins at it.
std::int32_t ClampedFirstRow(DocumentState* d) {
  return std::min(d->eventsWindow.firstVisibleRow, GetLastEventIndex(d));
}

}  // namespace

bool EraseEventsFrom(WindowRecord* frame, std::int32_t file, std::int32_t sweep, std::int32_t event) {
  FileTable& files = DocumentOf(frame)->fileTable;
  if (files.records == nullptr || file < 0 || file >= files.count) return false;
  DataFileRecord* record = GetDataFileRecord(frame, file);
  if (record == nullptr) return false;
  bool removed = false;
  std::int32_t s = sweep;
  std::int32_t first = event < 0 ? 0 : event;
  for (;;) {
    if (s < 0 || s >= record->sweeps.count) {
      if (++file >= files.count) break;
      record = GetDataFileRecord(frame, file);
      if (record == nullptr) break;
      s = FindNextSweepOfKind(&record->sweeps, -1, SweepKindSweep);
      continue;
    }
    EventList& events = record->sweeps.records[s].events;
    // Only the first sweep starts at the given event; an index past its end
    // removes nothing there.
    if (first < events.count) {
      RemoveEvents(frame, &events, first, events.count - first);
      removed = true;
    }
    first = 0;
    s = FindNextSweepOfKind(&record->sweeps, s, SweepKindSweep);
  }
  return removed;
}

void EraseSweepRemainingEvents(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  const std::int32_t selected = d->fileTable.selectedEvent;
  if (selected < 0) {
    ShowSelectEventFirst(frame);
    return;
  }
  SweepRecord* sweep = CurrentSweepRecord(d);
  if (sweep == nullptr || selected >= sweep->events.count) return;
  RemoveEvents(frame, &sweep->events, selected, sweep->events.count - selected);
  ShowErased(frame, ClampedFirstRow(d), true);
}

void EraseSweepEvents(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  SweepRecord* sweep = CurrentSweepRecord(d);
  if (sweep == nullptr) return;
  const bool removed = sweep->events.count > 0;
  if (removed) RemoveEvents(frame, &sweep->events, 0, sweep->events.count);
  ShowErased(frame, -1, removed);
}

void EraseAllRemainingEvents(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  const std::int32_t selected = d->fileTable.selectedEvent;
  if (selected < 0) {
    ShowSelectEventFirst(frame);
    return;
  }
  if (!EraseEventsFrom(frame, d->fileTable.currentFile, d->leakTemplate.currentSweep, selected)) return;
  ShowErased(frame, ClampedFirstRow(d), true);
}

void EraseAllEvents(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  FileTable& files = d->fileTable;
  if (files.records == nullptr || files.count < 1) return;
  // A first file without sweeps passes the erase on to the next file.
  const std::int32_t first = FindNextSweepOfKind(&files.records[0].sweeps, -1, SweepKindSweep);
  if (!EraseEventsFrom(frame, 0, first, 0)) return;
  ShowErased(frame, -1, true);
}

void InitEventCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDocumentStateModule();
  InitEventListModule();
  InitDetectionModule();
}
