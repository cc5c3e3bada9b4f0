// Events that File > Load Events reads, held apart from the document's until
// the whole file has been read: a refused file (one that cannot be read, a
// damaged table, another kind of file, memory that ran out half-way) must
// leave the events the user had, though the user agreed to their erasure.
#pragma once

#include <cstdint>
#include <span>

struct WindowRecord;
struct DataFileRecord;

// One copy of each open data file's record whose sweep records carry new,
// empty event lists and the tag values the sweeps have now; the readers take
// the copies for the open files. A copy shares everything else with its open
// file (path, reader, segment boundaries), which the readers only read from; it
// owns its sweep records and their event lists alone.
struct LoadedEvents {
  DataFileRecord* files;  // global heap
  std::int32_t count;
};

// The copies of the open files. False after the memory message, with nothing held.
bool StartLoadedEvents(WindowRecord* window, LoadedEvents* loaded);
// The copies, as the readers take them.
std::span<DataFileRecord> LoadedFiles(const LoadedEvents& loaded);
// The events and tag values read take the place of the open files' own,
// whose events go; what is held is freed.
void PutLoadedEvents(WindowRecord* window, LoadedEvents* loaded);
void FreeLoadedEvents(LoadedEvents* loaded);
