// The data-file line of an event table: the values of each data-file type
// that follow the path, read from a table and written back. The analysis
// program keeps them as the reading settings of an open file; the fitting
// program only carries them from the line it read to the line it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One block per type, in line order. Modes are stored 0-based and stand in
// the line as their value + 1.
struct PClampFileFields {
  std::int32_t detectionEpoch;   // 1-based
  std::uint8_t detectionMode;    // 0 "All", 1 "Selected"
  std::uint8_t sweepValueMode;   // 0 "Duration", 1 "Level", 2 "None"
  std::int32_t sweepValueEpoch;  // 1-based
  std::int32_t channel;          // 0-based
  double scaling;                // channel unit to amperes
};
struct KorvelFileFields {
  std::int32_t channel;  // 0-based
};
struct PlenixFileFields {
  std::int32_t channel;  // 0-based
};
struct PulseFileFields {
  std::uint8_t ySegmentMode;  // 0 "All", 1 "Relevant", 2 "Selected"
  std::int32_t ySegmentNumber;
  std::uint8_t xSegmentMode;  // 0 "None", 1 "Relevant", 2 "Selected"
  std::int32_t xSegmentNumber;
  std::uint8_t relevantValueMode;  // 0 "Amplitude", 1 "Duration", 2 "None"
  std::int32_t channel;            // 0-based
};
struct RawContinuousFileFields {
  double gain;              // V/A
  double samplingInterval;  // s
  std::int32_t dataOffset;  // bytes
  double adScale;           // as entered (mV/bit)
  std::uint8_t byteOrder;   // 0 big-endian, 1 little-endian
  std::uint8_t dataType;    // 0 int16, 1 float32
};
// The codes of the mode fields above.
// PClampFileFields::detectionMode: where events are detected.
inline constexpr std::uint8_t kPClampDetectionAll = 0;       // the whole sweep
inline constexpr std::uint8_t kPClampDetectionSelected = 1;  // the selected epoch only
// PClampFileFields::sweepValueMode: what of the sweep-value epoch becomes
// each sweep's value.
inline constexpr std::uint8_t kPClampSweepValueDuration = 0;  // its duration
inline constexpr std::uint8_t kPClampSweepValueLevel = 1;     // its level
inline constexpr std::uint8_t kPClampSweepValueNone = 2;
// PulseFileFields::ySegmentMode: which stimulus segments make a sweep's
// relevant window.
inline constexpr std::uint8_t kPulseWindowAllSegments = 0;  // every segment of the protocol
inline constexpr std::uint8_t kPulseWindowRelevantSegment = 1;
inline constexpr std::uint8_t kPulseWindowSelectedSegment = 2;
// PulseFileFields::xSegmentMode: which segment gives the sweep value.
inline constexpr std::uint8_t kPulseValueFromNoSegment = 0;
inline constexpr std::uint8_t kPulseValueFromRelevantSegment = 1;
inline constexpr std::uint8_t kPulseValueFromSelectedSegment = 2;
// PulseFileFields::relevantValueMode: what of that segment the value is.
inline constexpr std::uint8_t kPulseValueAmplitude = 0;  // its voltage
inline constexpr std::uint8_t kPulseValueDuration = 1;
inline constexpr std::uint8_t kPulseValueNone = 2;
// RawContinuousFileFields::byteOrder and dataType.
inline constexpr std::uint8_t kRawBigEndian = 0;
inline constexpr std::uint8_t kRawLittleEndian = 1;
inline constexpr std::uint8_t kRawInt16Samples = 0;    // scaled by the AD scale and gain
inline constexpr std::uint8_t kRawFloat32Samples = 1;  // taken as they are

// The blocks of every type side by side; a data file uses the one of its
// type (IgorWave and Undefined lines carry no values).
struct DataFileFields {
  PClampFileFields pclamp;
  KorvelFileFields korvel;
  PlenixFileFields plenix;
  PulseFileFields pulse;
  RawContinuousFileFields raw;
};

// The parsers read the type's values behind the path of a data-file line of
// a table of the given version, skipping the fields older versions carry.
// True when every value was read and lies in its range; the block is changed
// only then. Below version 5 a pClamp6 line has no scaling: it becomes 1.
bool ParsePClampDescriptor(std::int32_t version, const char** cursor, const char* end, PClampFileFields* fields);
bool ParseKorvelDescriptor(std::int32_t version, const char** cursor, const char* end, KorvelFileFields* fields);
bool ParsePlenixDescriptor(std::int32_t version, const char** cursor, const char* end, PlenixFileFields* fields);
bool ParsePulseDescriptor(std::int32_t version, const char** cursor, const char* end, PulseFileFields* fields);
bool ParseRawContinuousDescriptor(std::int32_t version, const char** cursor, const char* end,
                                  RawContinuousFileFields* fields);
// The parser of a type code: IgorWave and Undefined read nothing and succeed;
// an unknown code fails.
bool ParseDataFileDescriptor(std::uint8_t type, std::int32_t version, const char** cursor, const char* end,
                             DataFileFields* fields);

// The formatters give the whole data-file line of version 5 without its line
// end: the keyword, a tab, the path, then each value behind a tab (a Korvel
// and a RawContinuous line also end with a tab). Reals are written with the
// fewest digits (at least 6 for the scaling, 2 for the raw settings) that read
// back as the same value.
std::string FormatPClampDescriptor(std::string_view path, const PClampFileFields& fields);
std::string FormatKorvelDescriptor(std::string_view path, const KorvelFileFields& fields);
std::string FormatPlenixDescriptor(std::string_view path, const PlenixFileFields& fields);
std::string FormatPulseDescriptor(std::string_view path, const PulseFileFields& fields);
std::string FormatIgorWaveDescriptor(std::string_view path);
std::string FormatRawContinuousDescriptor(std::string_view path, const RawContinuousFileFields& fields);
// "Undefined" alone: no path, no values.
std::string FormatUndefinedDescriptor();
// The line of a type code; empty for an unknown code.
std::string FormatDataFileDescriptor(std::uint8_t type, std::string_view path, const DataFileFields& fields);
