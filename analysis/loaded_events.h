// What an event table reader reads: per sweep record, the events and the tag
// value that are to take the place of the record's own. The readers take the
// data files const and write only here, and the events go into the files
// once the whole file has been read. File > Load Events keeps them apart from
// the open files until then: a refused file (one that cannot be read, a
// damaged table, another kind of file, memory that ran out half-way) must
// leave the events the user had, though the user agreed to their erasure.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/event_list.h"

struct WindowRecord;
struct DataFileRecord;

struct LoadedSweep {
  EventList events;
  double tagValue;
};

// One per record of a data file's sweep table, in its order: each starts
// with no events and the tag value its record has.
struct LoadedFile {
  LoadedSweep* sweeps;  // global heap
  std::int32_t count;
};

// One per open data file, in the file table's order.
struct LoadedEvents {
  LoadedFile* files;  // global heap
  std::int32_t count;
};

// False after the memory message, with nothing held.
bool StartLoadedFile(WindowRecord* window, const DataFileRecord& file, LoadedFile* read);
// The events and tag values read take the place of the file's sweep
// records' own, whose events go; what is held is freed.
void PutLoadedFile(DataFileRecord* file, LoadedFile* read);
void FreeLoadedFile(LoadedFile* read);

// What Load Events reads into, for every open file. False after the memory
// message, with nothing held.
bool StartLoadedEvents(WindowRecord* window, LoadedEvents* loaded);
std::span<LoadedFile> LoadedFiles(const LoadedEvents& loaded);
// PutLoadedFile for every open file.
void PutLoadedEvents(WindowRecord* window, LoadedEvents* loaded);
void FreeLoadedEvents(LoadedEvents* loaded);
