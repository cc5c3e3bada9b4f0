/*
 * Both directions search one keyword table from the top, so a word that is written always reads
 * back as the same type.
 */
#include "common/formats/data_file_types.h"

namespace {

struct Keyword {
  std::string_view word;
  DataFileType type;
};

// The first keyword of a type is the one written; "ABF" is only read.
constexpr Keyword kKeywords[] = {
    {"pClamp6", DataFilePClamp},   {"ABF", DataFilePClamp},           {"Korvel", DataFileKorvel},
    {"Plenix", DataFilePlenix},    {"Pulse", DataFilePulse},          {"IgorWave", DataFileIgorWave},
    {"RawContinuous", DataFileRawContinuous}, {"Undefined", DataFileUndefined},
};

}  // namespace

DataFileType DataFileTypeOfKeyword(std::string_view keyword) {
  for (const Keyword& entry : kKeywords) {
    if (entry.word == keyword) return entry.type;
  }
  return DataFileUnknown;
}

const char* DataFileTypeKeyword(std::uint8_t type) {
  for (const Keyword& entry : kKeywords) {
    // Callers get a null-terminated string because each word is a view of a whole string literal.
    if (entry.type == type) return entry.word.data();
  }
  return nullptr;
}
