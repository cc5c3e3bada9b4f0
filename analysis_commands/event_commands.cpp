#include "analysis_commands/event_commands.h"

#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/sweep_table.h"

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

void InitEventCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDocumentStateModule();
  InitEventListModule();
}
