/*
 * Reads and writes the values of a data-file line, with one parser and one formatter for each type
 * that carries any and a switch on the type code to choose among them. A parser moves the caller's
 * cursor from field to field and gives up at the first one that fails; it does not put the cursor
 * back, so after a failure only the block is as it was. A formatter starts with keyword and path
 * and appends the fields in the order its parser reads them. Formatters take no version, so the
 * fields that parsers skip in older tables are not written again.
 */
#include "common/formats/descriptors.h"

#include <climits>

#include "common/formats/data_file_types.h"
#include "common/formats/event_table_tokens.h"
#include "common/formats/number_text.h"

namespace {

// A mode written as its value + 1, within the modes the block knows.
bool ReadMode(const char** cursor, const char* end, int modes, std::uint8_t* mode) {
  std::int32_t value = 0;
  // The range is checked before the value is narrowed to a byte: with 3 modes, 1 to 3 become 0 to
  // 2, while 257 is refused instead of wrapping to 0.
  if (ReadEventTableInteger(cursor, end, &value) != 0 || value < 1 || value > modes) return false;
  *mode = static_cast<std::uint8_t>(value - 1);
  return true;
}

// Both limits are inclusive. *value may already hold a refused number, so callers pass a local or
// a copy of the block.
bool ReadCount(const char** cursor, const char* end, std::int32_t lowest, std::int32_t highest,
               std::int32_t* value) {
  return ReadEventTableInteger(cursor, end, value) == 0 && *value >= lowest && *value <= highest;
}

// Epochs of an ABF file are numbered 1 to 8.
constexpr std::int32_t kEpochCount = 8;

std::string LineStart(DataFileType type, std::string_view path) {
  // The type must have a keyword, since a string cannot be built from the null that other codes
  // give; callers here pass constants that have one. The path goes in unescaped, and a reader that
  // ends it at a tab or line end needs it to contain neither.
  std::string line = DataFileTypeKeyword(type);
  line += '\t';
  line += path;
  return line;
}

void AppendField(std::string* line, std::int32_t value) {
  *line += '\t';
  AppendInteger(line, value);
}

void AppendExact(std::string* line, double value, int minDecimals) {
  *line += '\t';
  *line += ExactExponentText(value, minDecimals);
}

}  // namespace

// ---------------------------------------------------------------- parsers

bool ParsePClampDescriptor(std::int32_t version, const char** cursor, const char* end, PClampFileFields* out) {
  // The fields are read into a copy, so a good epoch followed by a detection mode of 3 leaves the
  // caller's block unchanged.
  PClampFileFields fields = *out;
  // In versions below 4 two extra tokens stand before the epoch; without the skip the first of
  // them would be taken for it.
  if (version < 4 && !SkipEventTableTokens(cursor, end, 2)) return false;
  if (!ReadCount(cursor, end, 1, kEpochCount, &fields.detectionEpoch)) return false;
  if (!ReadMode(cursor, end, 2, &fields.detectionMode)) return false;
  if (!ReadMode(cursor, end, 3, &fields.sweepValueMode)) return false;
  if (!ReadCount(cursor, end, 1, kEpochCount, &fields.sweepValueEpoch)) return false;
  if (!ReadCount(cursor, end, 0, INT32_MAX, &fields.channel)) return false;
  if (version >= 5) {
    if (ReadEventTableDouble(cursor, end, &fields.scaling) != 0) return false;
  } else {
    // Older lines carry no scaling: the samples stay in the reader's SI units.
    fields.scaling = 1.0;
  }
  *out = fields;
  return true;
}

bool ParseKorvelDescriptor(std::int32_t version, const char** cursor, const char* end, KorvelFileFields* out) {
  std::int32_t channel = 0;
  if (!ReadCount(cursor, end, 0, INT32_MAX, &channel)) return false;
  // Here the extra tokens of older versions follow the channel, so the skip comes after it. The
  // channel is stored only once the skip has succeeded too.
  if (version < 4 && !SkipEventTableTokens(cursor, end, 2)) return false;
  out->channel = channel;
  return true;
}

bool ParsePlenixDescriptor(std::int32_t, const char** cursor, const char* end, PlenixFileFields* out) {
  std::int32_t channel = 0;
  if (!ReadCount(cursor, end, 0, INT32_MAX, &channel)) return false;
  out->channel = channel;
  return true;
}

bool ParsePulseDescriptor(std::int32_t, const char** cursor, const char* end, PulseFileFields* out) {
  PulseFileFields fields = *out;
  if (!ReadMode(cursor, end, 3, &fields.ySegmentMode)) return false;
  // Segment numbers are read whatever the mode, and any integer passes, negative ones included;
  // code that uses one as an index has to check its range.
  if (ReadEventTableInteger(cursor, end, &fields.ySegmentNumber) != 0) return false;
  if (!ReadMode(cursor, end, 3, &fields.xSegmentMode)) return false;
  if (ReadEventTableInteger(cursor, end, &fields.xSegmentNumber) != 0) return false;
  if (!ReadMode(cursor, end, 3, &fields.relevantValueMode)) return false;
  if (!ReadCount(cursor, end, 0, INT32_MAX, &fields.channel)) return false;
  *out = fields;
  return true;
}

bool ParseRawContinuousDescriptor(std::int32_t version, const char** cursor, const char* end,
                                  RawContinuousFileFields* out) {
  RawContinuousFileFields fields = *out;
  if (version < 4 && !SkipEventTableTokens(cursor, end, 1)) return false;
  if (ReadEventTableDouble(cursor, end, &fields.gain) != 0) return false;
  // The negated comparison refuses NaN as well as zero and negative intervals; a plain test for <=
  // 0 would let NaN through.
  if (ReadEventTableDouble(cursor, end, &fields.samplingInterval) != 0 || !(fields.samplingInterval > 0)) {
    return false;
  }
  if (!ReadCount(cursor, end, 0, INT32_MAX, &fields.dataOffset)) return false;
  if (ReadEventTableDouble(cursor, end, &fields.adScale) != 0) return false;
  if (!ReadMode(cursor, end, 2, &fields.byteOrder)) return false;
  if (!ReadMode(cursor, end, 2, &fields.dataType)) return false;
  *out = fields;
  return true;
}

bool ParseDataFileDescriptor(std::uint8_t type, std::int32_t version, const char** cursor, const char* end,
                             DataFileFields* fields) {
  switch (type) {
    case DataFilePClamp: return ParsePClampDescriptor(version, cursor, end, &fields->pclamp);
    case DataFileKorvel: return ParseKorvelDescriptor(version, cursor, end, &fields->korvel);
    case DataFilePlenix: return ParsePlenixDescriptor(version, cursor, end, &fields->plenix);
    case DataFilePulse: return ParsePulseDescriptor(version, cursor, end, &fields->pulse);
    case DataFileRawContinuous: return ParseRawContinuousDescriptor(version, cursor, end, &fields->raw);
    case DataFileIgorWave:
    case DataFileUndefined: return true;
    // DataFileUnknown, the type of any unrecognised keyword, ends here, so a line with such a
    // keyword is refused.
    default: return false;
  }
}

// ---------------------------------------------------------------- formatters

std::string FormatPClampDescriptor(std::string_view path, const PClampFileFields& f) {
  // Only modes are shifted: epoch 1, modes 0 and 2, epoch 3 and channel 0 are written as 1, 1, 3,
  // 3, 0.
  std::string line = LineStart(DataFilePClamp, path);
  AppendField(&line, f.detectionEpoch);
  AppendField(&line, f.detectionMode + 1);
  AppendField(&line, f.sweepValueMode + 1);
  AppendField(&line, f.sweepValueEpoch);
  AppendField(&line, f.channel);
  AppendExact(&line, f.scaling, 6);
  return line;
}

std::string FormatKorvelDescriptor(std::string_view path, const KorvelFileFields& f) {
  std::string line = LineStart(DataFileKorvel, path);
  AppendField(&line, f.channel);
  // No value follows this tab; ParseKorvelDescriptor is done at the channel for the current
  // layout.
  line += '\t';
  return line;
}

std::string FormatPlenixDescriptor(std::string_view path, const PlenixFileFields& f) {
  std::string line = LineStart(DataFilePlenix, path);
  AppendField(&line, f.channel);
  return line;
}

std::string FormatPulseDescriptor(std::string_view path, const PulseFileFields& f) {
  std::string line = LineStart(DataFilePulse, path);
  // Both segment numbers are written even when their mode does not use them, because the parser
  // expects all six values in their places.
  AppendField(&line, f.ySegmentMode + 1);
  AppendField(&line, f.ySegmentNumber);
  AppendField(&line, f.xSegmentMode + 1);
  AppendField(&line, f.xSegmentNumber);
  AppendField(&line, f.relevantValueMode + 1);
  AppendField(&line, f.channel);
  return line;
}

std::string FormatIgorWaveDescriptor(std::string_view path) { return LineStart(DataFileIgorWave, path); }

std::string FormatRawContinuousDescriptor(std::string_view path, const RawContinuousFileFields& f) {
  std::string line = LineStart(DataFileRawContinuous, path);
  AppendExact(&line, f.gain, 2);
  AppendExact(&line, f.samplingInterval, 2);
  AppendField(&line, f.dataOffset);
  AppendExact(&line, f.adScale, 2);
  AppendField(&line, f.byteOrder + 1);
  AppendField(&line, f.dataType + 1);
  line += '\t';
  return line;
}

// LineStart would put a tab behind the keyword even for an empty path, so it is not used here.
std::string FormatUndefinedDescriptor() { return DataFileTypeKeyword(DataFileUndefined); }

std::string FormatDataFileDescriptor(std::uint8_t type, std::string_view path, const DataFileFields& fields) {
  switch (type) {
    case DataFilePClamp: return FormatPClampDescriptor(path, fields.pclamp);
    case DataFileKorvel: return FormatKorvelDescriptor(path, fields.korvel);
    case DataFilePlenix: return FormatPlenixDescriptor(path, fields.plenix);
    case DataFilePulse: return FormatPulseDescriptor(path, fields.pulse);
    case DataFileIgorWave: return FormatIgorWaveDescriptor(path);
    case DataFileRawContinuous: return FormatRawContinuousDescriptor(path, fields.raw);
    case DataFileUndefined: return FormatUndefinedDescriptor();
    // An empty result cannot be mistaken for a line, as the line of each known type holds at least
    // its keyword.
    default: return std::string();
  }
}
