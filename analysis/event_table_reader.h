// Reading event tables back: File > Open Events (version 3 and later, with
// the data files the table names) and File > Load Events (the layouts
// without a version line and versions 1 and 2, into the open data file),
// and every message they show. The lines come from the shared reader of
// common/formats/event_table_format.h.
#pragma once

#include <cstdint>

#include "common/formats/event_table_tokens.h"
#include "framework/base/files.h"

struct WindowRecord;
struct DataFileRecord;
struct SweepRecord;
struct EventRecord;
struct LoadedFile;

// Reads the whole table at path (the reader takes over the handle and closes
// it). True when at least one data file was added; *longestSweep is the
// longest sweep of the files added.
bool OpenEventTable(WindowRecord* window, const char* path, FileHandle file, std::int32_t* longestSweep);
// Reads the whole file, as an event table of the first open data file or
// (when the document's event-file type is not the program's own) an SKM
// dwell file of the open files, and only once all of it has been read
// replaces their events and tag values with the file's. A file refused
// for any reason leaves them as they were. The reader takes over the
// handle and closes it.
//
// Both readers read the events and tag values of a file's sweeps into a
// LoadedFile (analysis/loaded_events.h) and read the file itself only. Open
// Events restores the table's segments too, and with them the relevant
// range and value that the table was saved with, into the file it has just
// opened: a front end may since have come to set another window for the
// same sweep, and a table read and saved again must not change. Load Events
// keeps the front end's segments and ranges.
bool LoadEventTable(WindowRecord* window, const char* path, FileHandle file);
// Shows "is corrupted" with the line number and kind ("Sweep", "Segment",
// "Event") of a line whose numbers did not parse or that the text's end cut
// short. The section reader decides which lines those are.
void ReportCorruptEventTable(WindowRecord* window, std::int32_t line, const char* kind);
// start and end are absolute times; record index is the sweep's first record.
bool AddImportedSegment(WindowRecord* window, DataFileRecord* record, std::int32_t recordIndex, double start,
                        double end);
// Where an imported event went: into what is read for the record of its
// sweep that holds its time; into none, as no record holds it (the table
// does not match the data file); or nowhere, as its event list could not
// grow (the list has said so: memory ran out). *event is the new record when
// appended. read is record's (StartLoadedFile).
enum class ImportedEvent : std::uint8_t { Appended, OutsideTheSweep, ListNotGrown };
ImportedEvent AppendImportedEvent(WindowRecord* window, const DataFileRecord* record, LoadedFile* read,
                                  std::int32_t recordIndex, double time, EventRecord** event);
// The time shift of older Pulse tables is the Pulse front end's
// ShiftPulseEventTimes (analysis/frontend_pulse.h).
// The n-th sweep (from 1) of a file, counting sweep records that are not
// continuations, moving forward from *recordIndex; null when the table ends.
const SweepRecord* FindSweepByNumber(WindowRecord* window, const DataFileRecord* record, std::int32_t* recordIndex,
                                     std::int32_t* sweepCount, std::int32_t n);
// The same search from the start of the table; *number receives the record index.
const SweepRecord* FindSweepRecordByNumber(WindowRecord* window, const DataFileRecord* record, std::int32_t* number);

void InitEventTableReaderModule();
