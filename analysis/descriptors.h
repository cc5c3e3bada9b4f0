// The analysis program's side of the data-file lines of an event table: one
// parser and one writer per data-file type, the shared descriptor texts
// applied to the type blocks of a data-file record, in the form the file
// table's dispatch stores.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct WindowRecord;
struct DataFileRecord;

// Each reads the values behind the path into its type's block of the
// record; true when they read.
bool ParsePClampDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                           const char** cursor, const char* end);
bool ParseKorvelDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                           const char** cursor, const char* end);
bool ParsePlenixDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                           const char** cursor, const char* end);
bool ParsePulseDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                          const char** cursor, const char* end);
bool ParseIgorWaveDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                             const char** cursor, const char* end);
bool ParseRawContinuousDescriptor(WindowRecord* window, DataFileRecord* record, std::int32_t version,
                                  const char** cursor, const char* end);

// Each writes the record's "File" line: 0, or the write error (reported
// already; the file is then closed and *file cleared).
int WritePClampDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
int WriteKorvelDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
int WritePlenixDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
int WritePulseDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
int WriteIgorWaveDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
int WriteRawContinuousDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file);
