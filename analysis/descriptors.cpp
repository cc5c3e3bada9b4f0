#include "analysis/descriptors.h"

#include "analysis/file_table.h"
#include "common/formats/descriptors.h"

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

bool ParseIgorWaveDescriptor(WindowRecord*, DataFileRecord*, std::int32_t, const char**, const char*) {
  return true;
}

bool ParseRawContinuousDescriptor(WindowRecord*, DataFileRecord* record, std::int32_t version,
                                  const char** cursor, const char* end) {
  return ParseRawContinuousDescriptor(version, cursor, end, &record->raw);
}
