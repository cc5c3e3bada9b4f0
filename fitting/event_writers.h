// Saving what the fitting program holds: the event table (version 5), the
// levels as an event table or as QUB dwell-time text, and the event rows of
// the Event window's text export.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct WindowRecord;

// Save Events into an open file. 0, or the error of the first write that
// failed (after its message; the file is then closed and *file is 0).
int WriteFitEventTableFile(WindowRecord* frame, FileHandle* file);
// Save Levels by the document's saveLevelsType: 1 the event-table form with
// every level as an event line, 0 the QUB dwell-time text.
int WriteLevelTableFile(WindowRecord* frame, FileHandle* file);
// The result of an export that its data stopped (after its message). The
// lines before the stop are in the open file; a save (below) leaves the
// file it was to replace as it was.
inline constexpr int kFitExportStopped = -1;

// The selected levels as QUB dwell-time text: one segment per run of
// consecutive selected levels of one sweep; classes |level - base level|,
// durations in ms. A jump of more than one class between two dwells of a run
// ends the export after its message (kFitExportStopped).
int WriteFitQubDwellFile(WindowRecord* frame, FileHandle* file);
// From level start on: the first run of consecutive selected levels of one
// sweep. False when no selected level is left.
bool FindNextSelectedLevelRun(WindowRecord* frame, std::int32_t start, std::int32_t* first, std::int32_t* last);
int WriteFitQubDwellSegment(WindowRecord* frame, FileHandle* file, std::int32_t run, std::int32_t first,
                            std::int32_t last);
// Export Text of the Event window: one row per event first .. last. 0, or
// the write error (the file closed, *file kNoFileHandle).
int WriteFitEventListText(WindowRecord* frame, FileHandle* file, std::int32_t first, std::int32_t last);

// Save Events and Save Levels into the file at path, which is replaced only
// when every line was written: a write that fails and an export its data
// stops leave the file as it was (or no file where there was none). 0, the
// error or kFitExportStopped (after its message).
int SaveFitEventTable(WindowRecord* frame, const char* path);
int SaveFitLevels(WindowRecord* frame, const char* path);

void InitFitEventListWriterUnit();
