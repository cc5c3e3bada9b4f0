/*
 * Connects the data-file records of the event table with the shared descriptor texts, one parser
 * and one writer per file type. A parser passes the cursor and the type's own block of the record
 * on to the shared parser; a writer formats the path and that block and hands the line to
 * WriteEventFileLine, whose result it returns. The uniform signatures let a dispatch table hold
 * them, which is why some parameters go unused.
 */
#include "analysis/descriptors.h"

#include <cstring>
#include <string>

#include "analysis/event_table_file.h"
#include "analysis/file_table.h"
#include "common/formats/descriptors.h"

namespace {

// The length is bounded by the buffer size, so a path that fills the buffer without a terminating
// zero is not read past its end.
std::string PathText(const DataFileRecord* record) {
  return std::string(record->path, strnlen(record->path, kPathBufferSize));
}

}  // namespace

// The call inside has four arguments and so picks the shared overload, not this function again;
// the other parsers work the same way.
bool ParsePClampDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParsePClampDescriptor(version, cursor, end, &record->pclamp);
}

bool ParseKorvelDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParseKorvelDescriptor(version, cursor, end, &record->korvel);
}

bool ParsePlenixDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                           const char* end) {
  return ParsePlenixDescriptor(version, cursor, end, &record->plenix);
}

bool ParsePulseDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version, const char** cursor,
                          const char* end) {
  return ParsePulseDescriptor(version, cursor, end, &record->pulse);
}

// This type has no values behind the path, so the cursor stays where it is and parsing succeeds.
bool ParseIgorWaveDescriptor(WindowRecord*, DataFileRecord*, std::int32_t, const char**, const char*) {
  return true;
}

bool ParseRawContinuousDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version,
                                  const char** cursor, const char* end) {
  return ParseRawContinuousDescriptor(version, cursor, end, &record->raw);
}

// ---------------------------------------------------------------- descriptors

int WritePClampDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatPClampDescriptor(PathText(record), record->pclamp));
}

int WriteKorvelDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatKorvelDescriptor(PathText(record), record->korvel));
}

int WritePlenixDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatPlenixDescriptor(PathText(record), record->plenix));
}

int WritePulseDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatPulseDescriptor(PathText(record), record->pulse));
}

// Only the path is written, matching the parser, which reads no values.
int WriteIgorWaveDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatIgorWaveDescriptor(PathText(record)));
}

int WriteRawContinuousDescriptor(WindowRecord* window, DataFileRecord* record, FileHandle* file) {
  return WriteEventFileLine(window, file, FormatRawContinuousDescriptor(PathText(record), record->raw));
}
