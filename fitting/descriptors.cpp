// The fitting program's side of the data-file lines: the shared parsers and
// formatters applied to the values a file record carries.
#include "fitting/descriptors.h"

#include <cstring>
#include <string_view>

#include "common/formats/data_file_types.h"
#include "common/formats/descriptors.h"
#include "fitting/text_rows.h"

namespace {

// The view points into the record's own path array, so it is good only while the record stays in
// place and unchanged. strnlen stops at the array's size, so a path that fills the array without a
// terminating zero gives a view of the full array instead of a read past it.
std::string_view PathOf(const FitFileRecord* record) {
  return {record->path, strnlen(record->path, sizeof record->path)};
}

// Keeps the two halves of a type in one row, so a record cannot end up with the parser of one type
// and the writer of another.
struct FitFileTypeEntry {
  FitDescriptorParser parse;
  FitDescriptorWriter write;
};

// By DataFileType code.
constexpr FitFileTypeEntry kFileTypes[] = {
    {ParseFitPClampDescriptor, WriteFitPClampDescriptor},
    {ParseFitKorvelDescriptor, WriteFitKorvelDescriptor},
    {ParseFitPlenixDescriptor, WriteFitPlenixDescriptor},
    {ParseFitPulseDescriptor, WriteFitPulseDescriptor},
    {ParseFitIgorWaveDescriptor, WriteFitIgorWaveDescriptor},
    {ParseFitRawContinuousDescriptor, WriteFitRawContinuousDescriptor},
    {ParseFitUndefinedDescriptor, WriteFitUndefinedDescriptor},
};

}  // namespace

// Sets the code and both function pointers together, since the three must agree. The table has
// seven rows, so codes 0 to 6 index it directly and a code of 7 or more takes the fallback.
bool InstallFitFileType(FitFileRecord* record, std::uint8_t type) {
  const bool known = type < std::size(kFileTypes);
  // Must come before the lookups below, which use the code as an unchecked index. The answer was
  // already taken into known, so the caller still learns that its code was replaced.
  if (!known) type = DataFileUndefined;
  record->dataFileType = type;
  record->parseDescriptor = kFileTypes[type].parse;
  record->writeDescriptor = kFileTypes[type].write;
  return known;
}

// ---------------------------------------------------------------- parsers

bool ParseFitPClampDescriptor(WindowRecord*, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end) {
  // The shared parser takes the version first and has no use for the frame. The values land in the
  // typeFields member of this type, the same one that WriteFitPClampDescriptor later reads; each
  // parser below that has fields keeps to such a pair.
  return ParsePClampDescriptor(version, cursor, end, &record->typeFields.pclamp);
}
bool ParseFitKorvelDescriptor(WindowRecord*, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end) {
  return ParseKorvelDescriptor(version, cursor, end, &record->typeFields.korvel);
}
bool ParseFitPlenixDescriptor(WindowRecord*, FitFileRecord* record, const char** cursor, std::int32_t version,
                              const char* end) {
  return ParsePlenixDescriptor(version, cursor, end, &record->typeFields.plenix);
}
bool ParseFitPulseDescriptor(WindowRecord*, FitFileRecord* record, const char** cursor, std::int32_t version,
                             const char* end) {
  return ParsePulseDescriptor(version, cursor, end, &record->typeFields.pulse);
}
// Succeeds without touching the cursor or the record: this type keeps no fields of its own, and
// its writer needs just the path.
bool ParseFitIgorWaveDescriptor(WindowRecord*, FitFileRecord*, const char**, std::int32_t, const char*) {
  return true;
}
bool ParseFitRawContinuousDescriptor(WindowRecord*, FitFileRecord* record, const char** cursor,
                                     std::int32_t version, const char* end) {
  return ParseRawContinuousDescriptor(version, cursor, end, &record->typeFields.raw);
}
// Accepts the line unread, so a record whose code was not recognised does not fail at this step.
// The cursor stays where the caller left it.
bool ParseFitUndefinedDescriptor(WindowRecord*, FitFileRecord*, const char**, std::int32_t, const char*) {
  return true;
}

// ---------------------------------------------------------------- writers

int WriteFitUndefinedDescriptor(WindowRecord*, FitFileRecord*, FileHandle* file) {
  // The one writer that uses nothing from the record, not even its path.
  return WriteFitTextRow(file, FormatUndefinedDescriptor());
}
int WriteFitPClampDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  // Formatting and writing are separate steps: the shared formatter builds the row from the path
  // and the type's fields, and the result of WriteFitTextRow goes back to the caller unchanged.
  return WriteFitTextRow(file, FormatPClampDescriptor(PathOf(record), record->typeFields.pclamp));
}
int WriteFitKorvelDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  return WriteFitTextRow(file, FormatKorvelDescriptor(PathOf(record), record->typeFields.korvel));
}
int WriteFitPlenixDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  return WriteFitTextRow(file, FormatPlenixDescriptor(PathOf(record), record->typeFields.plenix));
}
int WriteFitPulseDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  return WriteFitTextRow(file, FormatPulseDescriptor(PathOf(record), record->typeFields.pulse));
}
int WriteFitIgorWaveDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  return WriteFitTextRow(file, FormatIgorWaveDescriptor(PathOf(record)));
}
int WriteFitRawContinuousDescriptor(WindowRecord*, FitFileRecord* record, FileHandle* file) {
  return WriteFitTextRow(file, FormatRawContinuousDescriptor(PathOf(record), record->typeFields.raw));
}
