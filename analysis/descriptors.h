// The analysis program's side of the data-file lines of an event table: the
// shared descriptor parsers applied to the type blocks of a data-file
// record, in the form the file table's dispatch stores.
#pragma once

#include <cstdint>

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
