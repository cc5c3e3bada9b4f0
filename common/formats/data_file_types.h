// The sample-data formats that an event table names: their codes and the
// keywords of the data-file lines.
#pragma once

#include <cstdint>
#include <string_view>

enum DataFileType : std::uint8_t {
  DataFilePClamp = 0,         // "pClamp6" (also read from "ABF")
  DataFileKorvel = 1,         // "Korvel"
  DataFilePlenix = 2,         // "Plenix"
  DataFilePulse = 3,          // "Pulse"
  DataFileIgorWave = 4,       // "IgorWave"
  DataFileRawContinuous = 5,  // "RawContinuous"
  DataFileUndefined = 6,      // "Undefined": a data file the table does not name
  DataFileUnknown = 7,        // any other keyword (parsing only)
};
// The types that name a data file the analysis program can open.
inline constexpr int kDataFileTypeCount = 6;

// The type a keyword names, compared exactly (case included); DataFileUnknown
// for any other word.
DataFileType DataFileTypeOfKeyword(std::string_view keyword);
// The keyword written for a type ("pClamp6" ... "Undefined"); null for
// DataFileUnknown and any other code.
const char* DataFileTypeKeyword(std::uint8_t type);
