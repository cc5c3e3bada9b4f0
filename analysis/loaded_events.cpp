/*
 * Keeps the events of a load apart from the document until they can replace its own.
 * StartLoadedEvents builds one table per open file with an entry per sweep record, LoadedFiles
 * hands these out to be filled, and PutLoadedEvents swaps them into the records or
 * FreeLoadedEvents drops them. Entries and records are matched by index alone, so the file and
 * sweep tables must keep their order between start and put.
 */
#include "analysis/loaded_events.h"

#include <algorithm>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "framework/base/files.h"

bool StartLoadedFile(WindowRecord* window, const DataFileRecord& file, LoadedFile* read) {
  *read = LoadedFile{nullptr, 0};
  const SweepTable& sweeps = file.sweeps;
  // A file without sweep records counts as a success and keeps the empty table set above.
  if (sweeps.records == nullptr || sweeps.count <= 0) return true;
  auto* records =
      static_cast<LoadedSweep*>(AllocGlobalMemory(static_cast<std::size_t>(sweeps.count) * sizeof(LoadedSweep)));
  if (records == nullptr) {
    ShowOutOfMemoryFor(window, "event table");
    return false;
  }
  // The memory comes raw, so each entry needs an empty list before FreeLoadedFile can go over it.
  // The copied tag value lets a sweep the reader never touches get its own value back.
  for (std::int32_t i = 0; i < sweeps.count; ++i) records[i] = LoadedSweep{{nullptr, 0, 0}, sweeps.records[i].tagValue};
  *read = LoadedFile{records, sweeps.count};
  return true;
}

void PutLoadedFile(DataFileRecord* file, LoadedFile* read) {
  SweepTable& sweeps = file->sweeps;
  // The smaller count bounds both arrays: with 5 records and 3 entries, records 3 and 4 keep their
  // events.
  const std::int32_t count = sweeps.records == nullptr ? 0 : std::min(sweeps.count, read->count);
  for (std::int32_t i = 0; i < count; ++i) {
    SweepRecord& record = sweeps.records[i];
    // Records of another kind keep their events and tag value; what was read for them is freed
    // below.
    if (record.kind != SweepKindSweep) continue;
    // The old list takes the place of the one read and goes with it.
    std::swap(record.events, read->sweeps[i].events);
    record.tagValue = read->sweeps[i].tagValue;
  }
  FreeLoadedFile(read);
}

void FreeLoadedFile(LoadedFile* read) {
  for (std::int32_t i = 0; i < read->count; ++i) FreeEventList(&read->sweeps[i].events);
  if (read->sweeps != nullptr) FreeGlobalMemory(read->sweeps);
  *read = LoadedFile{nullptr, 0};
}

bool StartLoadedEvents(WindowRecord* window, LoadedEvents* loaded) {
  *loaded = LoadedEvents{nullptr, 0};
  const FileTable& files = DocumentOf(window)->fileTable;
  const std::int32_t count = files.records == nullptr ? 0 : files.count;
  if (count <= 0) return true;
  loaded->files = static_cast<LoadedFile*>(AllocGlobalMemory(static_cast<std::size_t>(count) * sizeof(LoadedFile)));
  if (loaded->files == nullptr) {
    ShowOutOfMemoryFor(window, "event table");
    return false;
  }
  for (std::int32_t f = 0; f < count; ++f) {
    if (!StartLoadedFile(window, files.records[f], &loaded->files[f])) {
      // The count is still f here, so a failure at f = 2 frees files 0 and 1. File 2 holds
      // nothing, since StartLoadedFile empties it before it can fail.
      FreeLoadedEvents(loaded);
      return false;
    }
    // Counted once started, so that only what was started is freed.
    loaded->count = f + 1;
  }
  return true;
}

std::span<LoadedFile> LoadedFiles(const LoadedEvents& loaded) {
  return {loaded.files, static_cast<std::size_t>(loaded.count)};
}

void PutLoadedEvents(WindowRecord* window, LoadedEvents* loaded) {
  FileTable& files = DocumentOf(window)->fileTable;
  const std::int32_t count = files.records == nullptr ? 0 : std::min(files.count, loaded->count);
  for (std::int32_t f = 0; f < count; ++f) PutLoadedFile(&files.records[f], &loaded->files[f]);
  // The files put above are already empty, so this frees just the ones left over and the table
  // itself.
  FreeLoadedEvents(loaded);
}

void FreeLoadedEvents(LoadedEvents* loaded) {
  for (std::int32_t f = 0; f < loaded->count; ++f) FreeLoadedFile(&loaded->files[f]);
  if (loaded->files != nullptr) FreeGlobalMemory(loaded->files);
  *loaded = LoadedEvents{nullptr, 0};
}
