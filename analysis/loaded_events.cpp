#include "analysis/loaded_events.h"

#include <cstring>
#include <type_traits>

#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "framework/base/files.h"

namespace {

// The copies are made and dropped as plain bytes.
static_assert(std::is_trivially_copyable_v<DataFileRecord> && std::is_trivially_copyable_v<SweepRecord>);

// The sweep records of one open file with event lists of their own; false
// when the records cannot be had.
bool CopySweeps(const SweepTable& open, SweepTable* copy) {
  *copy = SweepTable{nullptr, 0, 0};
  if (open.records == nullptr || open.count <= 0) return true;
  const std::size_t bytes = static_cast<std::size_t>(open.count) * sizeof(SweepRecord);
  auto* records = static_cast<SweepRecord*>(AllocGlobalMemory(bytes));
  if (records == nullptr) return false;
  std::memcpy(records, open.records, bytes);
  for (std::int32_t i = 0; i < open.count; ++i) records[i].events = EventList{nullptr, 0, 0};
  *copy = SweepTable{records, open.count, open.count};
  return true;
}

}  // namespace

bool StartLoadedEvents(WindowRecord* window, LoadedEvents* loaded) {
  *loaded = LoadedEvents{nullptr, 0};
  const FileTable& files = DocumentOf(window)->fileTable;
  const std::int32_t count = files.records == nullptr ? 0 : files.count;
  if (count <= 0) return true;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(DataFileRecord);
  loaded->files = static_cast<DataFileRecord*>(AllocGlobalMemory(bytes));
  bool copied = loaded->files != nullptr;
  for (std::int32_t f = 0; copied && f < count; ++f) {
    loaded->files[f] = files.records[f];
    // Counted before the copy, so that the copies made so far are freed
    // when one fails.
    loaded->count = f + 1;
    copied = CopySweeps(files.records[f].sweeps, &loaded->files[f].sweeps);
  }
  if (copied) return true;
  FreeLoadedEvents(loaded);
  ShowOutOfMemoryFor(window, "event table");
  return false;
}

std::span<DataFileRecord> LoadedFiles(const LoadedEvents& loaded) {
  return {loaded.files, static_cast<std::size_t>(loaded.count)};
}

void PutLoadedEvents(WindowRecord* window, LoadedEvents* loaded) {
  FileTable& files = DocumentOf(window)->fileTable;
  for (std::int32_t f = 0; f < loaded->count && files.records != nullptr && f < files.count; ++f) {
    SweepTable& open = files.records[f].sweeps;
    SweepTable& read = loaded->files[f].sweeps;
    for (std::int32_t i = 0; i < open.count && i < read.count; ++i) {
      SweepRecord& record = open.records[i];
      if (record.kind != SweepKindSweep) continue;
      // The old list takes the copy's place and goes with the copies.
      const EventList old = record.events;
      record.events = read.records[i].events;
      read.records[i].events = old;
      record.tagValue = read.records[i].tagValue;
    }
  }
  FreeLoadedEvents(loaded);
}

void FreeLoadedEvents(LoadedEvents* loaded) {
  for (std::int32_t f = 0; f < loaded->count; ++f) {
    SweepTable& sweeps = loaded->files[f].sweeps;
    for (std::int32_t i = 0; i < sweeps.count; ++i) FreeEventList(&sweeps.records[i].events);
    if (sweeps.records != nullptr) FreeGlobalMemory(sweeps.records);
  }
  if (loaded->files != nullptr) FreeGlobalMemory(loaded->files);
  *loaded = LoadedEvents{nullptr, 0};
}
