// Writing the event table text file (version 5) and the event rows of the
// Events window's text export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/files.h"

struct WindowRecord;
struct DataFileRecord;
struct EventRecord;

// 0 written; -1 the name dialog was cancelled; otherwise the error of a write
// that failed (reported already). A failed save leaves any previous file of
// that name as it was.
int SaveEventTable(WindowRecord* window, bool saveAs);
// Writes one line with its CR LF; a failed write is reported, the file
// closed and *file cleared.
int WriteEventFileLine(WindowRecord* window, FileHandle* file, std::string_view text);
int WriteFileEvents(WindowRecord* window, std::int32_t file, FileHandle* handle);
int WriteSweepEvents(WindowRecord* window, FileHandle* handle, DataFileRecord* record,
                     std::int32_t first, std::int32_t count, std::int32_t* sweepNumber);
int WriteEventLine(WindowRecord* window, FileHandle* handle, double sweepStart,
                   const EventRecord* event, std::int32_t sweepNumber);
int WriteSweepEventsText(WindowRecord* window, FileHandle* handle);

// True when the path can stand in an event-table line (no tab, CR or LF).
bool IsPathWritableInEventTable(const char* path);
void InitEventTableFileModule();
