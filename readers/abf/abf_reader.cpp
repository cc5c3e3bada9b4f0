/*
 * Opens ABF recordings of both versions, answers queries about their channels, sweeps and
 * stimulus, and reads samples as physical values. Opening fills one header image in AbfFile from
 * either format, validates it, then loads the synch, tag, delta and annotation sections, checks
 * the data layout against the file size and allocates the read buffer. The queries work from that
 * state, and those about a sweep need SelectAbfSweep first. ReadAbfSamples turns a sweep and
 * channel into a byte position, sets the object's scale and offset for that channel, and has
 * ReadAbfSampleRange convert through the shared buffer. A failed open and CloseAbfFile both empty
 * the object, so it can be opened again.
 */
#include "readers/abf/abf_convert.h"
#include "readers/abf/abf_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace abf1;

// Upper bound of the read buffer in bytes. OpenAbfSteps rounds it down to whole frames, so the
// size in use depends on the channel count.
constexpr std::int32_t kDataBufferBytes = 262144;

// The longest channel name and units that the channel queries give, with
// their NUL.
constexpr std::int32_t kChannelNameTextSize = static_cast<std::int32_t>(kADCChannelNameSize) + 1;
constexpr std::int32_t kUnitsTextSize = static_cast<std::int32_t>(kUnitsSize) + 1;

// GetAbfStatusText indexes this table with the status value itself, so the entries must stay in
// the numeric order of AbfStatus. The null entry is never copied, because the system-error status
// is answered before the lookup.
const char16_t* const kStatusTexts[] = {
    u"ABF: No error.",
    nullptr,  // the system's text
    u"ABF: Out of memory.",
    u"ABF: String parameter expected.",
    u"ABF: The file is corrupted.",
    u"ABF: A file is already open.",
    u"ABF: No file is open.",
    u"ABF: The file contains no data.",
    u"ABF: No sweep is selected.",
    u"ABF: Invalid annotation number.",
    u"ABF: Invalid channel number.",
    u"ABF: Invalid delta number.",
    u"ABF: Invalid sweep number.",
    u"ABF: Invalid epoch number.",
    u"ABF: Invalid identifier number.",
    u"ABF: Invalid user parameter number.",
    u"ABF: Invalid sweep section.",
    u"ABF: Invalid file type.",
    u"ABF: Invalid file version.",
    u"ABF: Invalid tag number.",
    u"ABF: There is no epoch table in the file.",
    u"ABF: Stimulus was disabled.",
};
constexpr const char16_t* kUnknownStatusText = u"ABF: Unknown status.";

// Accepts null, so the public queries that start with this test answer a null object with
// kAbfNotOpen instead of dereferencing it.
bool IsOpen(const AbfFile* f) { return f && f->file != kNullSampleFile; }

// Read from the image at each call. ValidateAbfHeader has confined it to 1-16 by the time an open
// succeeds, and the many divisions by it rely on that.
std::int32_t ChannelCount(const AbfFile* f) { return HeaderI16(f, kADCNumChannels); }
std::int32_t OperationMode(const AbfFile* f) { return HeaderI16(f, kOperationMode); }
int SampleWidth(const AbfFile* f) {
  return HeaderI16(f, kDataFormat) == kIntegerData ? kIntegerSampleBytes : kFloatSampleBytes;
}

// Physical channel of sampled channel n (0-15, checked at open).
int PhysicalChannel(const AbfFile* f, int n) {
  return HeaderI16At(f, kADCSamplingSeq, static_cast<std::size_t>(n));
}

// Takes the index of the sampled channel, not the physical channel number that the ABF 1.x arrays
// use. The file must be ABF2, and the index is not checked here.
const std::uint8_t* AdcRecord(const AbfFile* f, int n) {
  return f->abf2->adcRecords.data() + static_cast<std::size_t>(n) * abf2::kADCRecordSize;
}
// Does no bounds check: the public queries pass through CheckDac first, which compares the DAC
// number with dacCount.
const std::uint8_t* DacRecord(const AbfFile* f, int d) {
  return f->abf2->dacRecords.data() + static_cast<std::size_t>(d) * abf2::kDACRecordSize;
}

// Saturating conversion of a double to int32 (NaN gives 0): values from a
// file must never reach an out-of-range float-to-integer conversion.
std::int32_t SaturateToI32(double v) {
  // NaN is the one value that differs from itself. It must be caught here, since both range tests
  // below are false for it and the cast would then be undefined.
  if (!(v == v)) return 0;
  // Both limits are exact as doubles, so what passes them fits an int32 after truncation towards
  // zero: -1.9 becomes -1, and 3e9 becomes INT32_MAX.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
// The overload for integer sums, such as an epoch duration grown over many sweeps; user-list
// values, being doubles, go to the one above.
std::int32_t SaturateToI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A fixed 8-byte unit field as a NUL-terminated text.
void UnitText(const std::uint8_t* field, char out[kUnitsSize + 1]) {
  // The field may use all 8 bytes without a NUL, hence the ninth byte of the output.
  std::memcpy(out, field, kUnitsSize);
  out[kUnitsSize] = 0;
}

// The prefix is looked for after leading blanks, as in the units text the
// reader reports, so that values and their reported unit always agree.
double AdcUnitFactor(const AbfFile* f, int p) {
  char units[kUnitsSize + 1];
  UnitText(f->header + kADCUnits + kUnitsSize * static_cast<std::size_t>(p), units);
  const char* text = units;
  while (*text == ' ') ++text;
  return GetUnitPrefixFactor(text);
}

// Stimulus levels are multiplied by this, so epoch and holding levels come out in the unit without
// its prefix: units of "mV" give 1e-3, and a stored -80 is reported as -0.08.
double DacUnitFactor(const AbfFile* f, int d) {
  char units[kUnitsSize + 1];
  UnitText(f->header + kDACChannelUnits + kUnitsSize * static_cast<std::size_t>(d), units);
  return GetUnitPrefixFactor(units);
}

// ---------------------------------------------------------------- file access

AbfStatus ReadAbf1Header(AbfFile* f);

// The section record is owned through a raw pointer, so it has to be deleted before the assignment
// overwrites that pointer with null. The file handle is only forgotten here, not closed;
// CloseAbfFile closes it first.
void ResetAbfFile(AbfFile* f) {
  delete f->abf2;
  *f = AbfFile{};
}

// ---------------------------------------------------------------- header reading

void ConvertAbfOldHeader(AbfFile* f) {
  // Moves the single waveform of an old header into the two-DAC arrays, at the slot of the active
  // DAC. An active DAC outside 0-1 falls back to slot 0. The extended part must have been zeroed
  // before, because the other slot is not written and has to read as epochs that are off.
  std::int16_t active = HeaderI16(f, kActiveDACChannel);
  bool valid = active >= 0 && active < kWaveformDacs;
  std::size_t d = valid ? static_cast<std::size_t>(active) : 0;
  // A source other than "from file" becomes the epoch table, so CheckEpochQuery lets such files
  // through.
  const bool fromFile = HeaderI16(f, kOldWaveformSource) == kWaveformFromFile;
  SetHeaderI16At(f, kWaveformSource, d, fromFile ? kWaveformFromFile : kWaveformFromEpochTable);
  SetHeaderI16At(f, kInterEpisodeLevel, d, HeaderI16(f, kOldInterEpisodeLevel));
  for (std::size_t e = 0; e < kEpochCount; ++e) {
    // The arrays are laid out as [2][10], one DAC after the other: epoch 3 of DAC 1 is element 13.
    std::size_t i = d * kEpochCount + e;
    SetHeaderI16At(f, kEpochType, i, HeaderI16At(f, kOldEpochType, e));
    SetHeaderF32At(f, kEpochInitLevel, i, HeaderF32At(f, kOldEpochInitLevel, e));
    SetHeaderF32At(f, kEpochLevelInc, i, HeaderF32At(f, kOldEpochLevelInc, e));
    // The old header stores durations as int16 and the newer fields as int32, so these two are
    // widened with their sign while the fields above keep their type.
    SetHeaderI32At(f, kEpochInitDuration, i, HeaderI16At(f, kOldEpochInitDuration, e));
    SetHeaderI32At(f, kEpochDurationInc, i, HeaderI16At(f, kOldEpochDurationInc, e));
  }
  // With an invalid active DAC the list has no known owner, so it is left out although the
  // waveform was put in slot 0.
  if (valid) {
    SetHeaderI16At(f, kULEnable, d, HeaderI16(f, kOldListEnable));
    SetHeaderI16At(f, kULParamToVary, d, HeaderI16(f, kOldParamToVary));
    // Copies 80 bytes into a 256-byte slot. The rest of the slot is zero from the memset in
    // ReadAbf1Header, which ends the text.
    std::memcpy(f->header + kULParamValueList + kULParamValueListSize * d,
                f->header + kOldParamValueList, kOldParamValueListSize);
  }
}

// Copies the one telegraph setting of older headers to the slot of the physical channel it names,
// where ComputeAbfChannelScale looks for it. A channel number outside 0-15 leaves the fields as
// they are.
void UpgradeAbfTelegraphFields(AbfFile* f) {
  std::int16_t a = HeaderI16(f, kOldAutosampleADCNum);
  if (a < 0 || a >= kMaxChannels) return;
  std::size_t i = static_cast<std::size_t>(a);
  SetHeaderI16At(f, kTelegraphEnable, i, HeaderI16(f, kOldAutosampleEnable));
  SetHeaderF32At(f, kTelegraphAdditGain, i, HeaderF32(f, kOldAutosampleAdditGain));
}

// Fills bytes 2048-6143 of the image. A file too short to hold them fails with kAbfCorrupted.
AbfStatus ReadAbfExtendedHeader(AbfFile* f) {
  return ReadAbfBytesAt(f, kOldHeaderSize, f->header + kOldHeaderSize, kExtendedSize);
}

AbfStatus ReadAbf1Header(AbfFile* f) {
  // The first 2048 bytes exist in both header layouts and contain the version, which then decides
  // whether the remaining 4096 are read from the file or built from the old fields.
  if (AbfStatus s = ReadAbfBytesAt(f, 0, f->header, kOldHeaderSize)) return s;
  if (std::memcmp(f->header + kFileSignature, kAbf1Signature, kSignatureSize) != 0) return kAbfBadFileType;
  double version = HeaderF32(f, kFileVersionNumber);
  // The bound comes before the cast below, because converting NaN or a number beyond the range of
  // int is undefined.
  if (!std::isfinite(version) || std::fabs(version) > 1e6) return kAbfBadFileVersion;
  int major = static_cast<int>(std::trunc(version));
  // The half rounds to the nearest thousandth. The float nearest to 1.65 is about 1.64999998,
  // which would truncate to 649 and be taken for a version without telegraph fields per channel;
  // with the half it gives 650.
  int minor = static_cast<int>((version - major) * kVersionMinorScale + 0.5);
  if (major != kVersionMajor) return kAbfBadFileVersion;
  if (minor <= kLastOldHeaderMinor) {
    // Clearing must come first: the two upgrades below write single slots and depend on zeros in
    // the others.
    std::memset(f->header + kOldHeaderSize, 0, kExtendedSize);
    ConvertAbfOldHeader(f);
    UpgradeAbfTelegraphFields(f);
  } else {
    if (AbfStatus s = ReadAbfExtendedHeader(f)) return s;
    if (minor < kFirstTelegraphMinor) UpgradeAbfTelegraphFields(f);
  }
  return kAbfNoError;
}

// Refuses what no later operation could use safely. Runs for both versions
// once the image is filled.
AbfStatus ValidateAbfHeader(AbfFile* f) {
  std::int32_t n = ChannelCount(f);
  // The count is a divisor and a loop bound later on, so zero and anything above the 16 array
  // slots must stop here.
  if (n < 1 || n > kMaxChannels) return kAbfCorrupted;
  for (int i = 0; i < n; ++i) {
    // Checks the entries in use and no others; the rest of the sampling sequence may hold
    // anything. The values index the per-channel arrays of the image.
    int p = PhysicalChannel(f, i);
    if (p < 0 || p >= kMaxChannels) return kAbfCorrupted;
  }
  double interval = HeaderF32(f, kADCSampleInterval);
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // refused along with zero and negative intervals.
  if (!(interval > 0) || !std::isfinite(interval)) return kAbfCorrupted;
  if (f->abf2 && !(f->abf2->sequenceInterval > 0 && std::isfinite(f->abf2->sequenceInterval)))
    return kAbfCorrupted;
  // The resolution divides the ADC range in ComputeAbfChannelScale, which happens for integer data
  // but not for floats, so a float file may leave it at zero.
  if (HeaderI16(f, kDataFormat) == kIntegerData && HeaderI32(f, kADCResolution) <= 0) return kAbfCorrupted;
  // These are cast to unsigned types later, where a negative value would turn into a huge count or
  // position.
  if (HeaderI32(f, kActualEpisodes) < 0 || HeaderI32(f, kActualAcqLength) < 0 ||
      HeaderI32(f, kNumSamplesPerEpisode) < 0 || HeaderI32(f, kDataSectionPtr) < 0)
    return kAbfCorrupted;
  return kAbfNoError;
}

// Checks a section [block * 512, + count * entrySize) against the file.
AbfStatus SectionPosition(AbfFile* f, std::int64_t block, std::int64_t count, std::size_t entrySize,
                          std::uint64_t* position, std::uint64_t* bytes) {
  // The sign test precedes the casts to unsigned. On success the outputs are byte values: block 12
  // with three 64-byte entries gives position 6144 and 192 bytes. On failure they are left
  // untouched.
  if (block < 0 || count < 0) return kAbfCorrupted;
  std::uint64_t pos, len;
  if (!MultiplyChecked(static_cast<std::uint64_t>(block), kBlockSize, &pos) ||
      !MultiplyChecked(static_cast<std::uint64_t>(count), entrySize, &len) ||
      !AbfRangeInFile(f, pos, len))
    return kAbfCorrupted;
  *position = pos;
  *bytes = len;
  return kAbfNoError;
}

AbfStatus ReadAbfSynchArray(AbfFile* f) {
  // A gap-free recording has no separate sweeps, so its synch fields are not even looked at. An
  // unknown mode ends the open here.
  switch (OperationMode(f)) {
    case kAbfModeGapFree:
      return kAbfNoError;
    case kAbfModeVariableLengthEvents:
    case kAbfModeFixedLengthEvents:
    case kAbfModeOscilloscope:
    case kAbfModeEpisodic:
      break;
    default:
      return kAbfCorrupted;
  }
  std::int32_t size = HeaderI32(f, kSynchArraySize);
  // An array whose size differs from the episode count is ignored, not refused. A non-empty
  // synchArray therefore has one entry per episode, which lets later code index it with the
  // selected sweep minus one; an empty one must be tested for.
  if (size != HeaderI32(f, kActualEpisodes) || size == 0) return kAbfNoError;
  std::uint64_t pos, bytes;
  if (AbfStatus s = SectionPosition(f, HeaderI32(f, kSynchArrayPtr), size, kSynchEntrySize, &pos, &bytes))
    return s;
  std::vector<std::uint8_t> raw;
  if (!AllocateReaderArray(&raw, bytes) || !AllocateReaderArray(&f->synchArray, static_cast<std::size_t>(size)))
    return kAbfOutOfMemory;
  if (AbfStatus s = ReadAbfBytesAt(f, pos, raw.data(), raw.size())) return s;
  for (std::size_t i = 0; i < f->synchArray.size(); ++i) {
    const std::uint8_t* entry = raw.data() + kSynchEntrySize * i;
    f->synchArray[i].start = LoadI32LE(entry + kSynchStart);
    f->synchArray[i].length = LoadI32LE(entry + kSynchLength);
  }
  return kAbfNoError;
}

AbfStatus ReadRawSection(AbfFile* f, std::size_t ptrField, std::size_t countField, std::size_t entrySize,
                         std::vector<std::uint8_t>* out) {
  // A zero block or count means the file has no such section, and the output stays empty.
  std::int32_t block = HeaderI32(f, ptrField);
  std::int32_t count = HeaderI32(f, countField);
  if (block == 0 || count == 0) return kAbfNoError;
  std::uint64_t pos, bytes;
  // The range check comes before the allocation, so a false count cannot ask for more memory than
  // the file has bytes.
  if (AbfStatus s = SectionPosition(f, block, count, entrySize, &pos, &bytes)) return s;
  if (!AllocateReaderArray(out, bytes)) return kAbfOutOfMemory;
  return ReadAbfBytesAt(f, pos, out->data(), out->size());
}

AbfStatus ReadAbfTags(AbfFile* f) {
  return ReadRawSection(f, kTagSectionPtr, kNumTagEntries, kTagSize, &f->tagArray);
}

AbfStatus ReadAbfDeltas(AbfFile* f) {
  return ReadRawSection(f, kDeltaArrayPtr, kNumDeltas, kDeltaSize, &f->deltaArray);
}

// The annotations: a 44-byte block header, then NUL-terminated texts.
AbfStatus ReadAbfStrings(AbfFile* f) {
  std::int32_t block = HeaderI32(f, kAnnotationSectionPtr);
  std::int32_t count = HeaderI32(f, kNumAnnotations);
  if (block == 0 || count == 0) return kAbfNoError;
  std::uint64_t pos, bytes;
  // The header alone is checked first, as one entry of 44 bytes, because the length of the texts
  // is known only after reading it.
  if (AbfStatus s = SectionPosition(f, block, 1, kAnnotationHeaderSize, &pos, &bytes)) return s;
  std::uint8_t head[kAnnotationHeaderSize];
  if (AbfStatus s = ReadAbfBytesAt(f, pos, head, sizeof head)) return s;
  // The count stands both in the file header and in the block, and the two must agree, since the
  // loop below trusts it.
  if (count < 0 || LoadU32LE(head + kAnnotationTextCount) != static_cast<std::uint32_t>(count))
    return kAbfCorrupted;
  std::uint32_t total = LoadU32LE(head + kAnnotationTextBytes);
  if (!AbfRangeInFile(f, pos + kAnnotationHeaderSize, total)) return kAbfCorrupted;
  // Every text needs its NUL, so more texts than bytes cannot be right.
  if (static_cast<std::uint64_t>(count) > total) return kAbfCorrupted;
  // One byte more than the file's text leaves room for a closing NUL.
  if (!AllocateReaderArray(&f->annotationText, std::size_t(total) + 1) ||
      !AllocateReaderArray(&f->annotationTable, static_cast<std::size_t>(count)))
    return kAbfOutOfMemory;
  if (AbfStatus s = ReadAbfBytesAt(f, pos + kAnnotationHeaderSize, f->annotationText.data(), total)) return s;
  // Walks from NUL to NUL and notes where each text starts. With 8 bytes holding "ab" and "cdef",
  // each with its NUL, the offsets are 0 and 3 and the walk ends at 8; a count of 3 would then be
  // refused.
  std::uint32_t at = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (at >= total) return kAbfCorrupted;  // the texts end before the count
    f->annotationTable[static_cast<std::size_t>(i)] = at;
    const char* text = f->annotationText.data() + at;
    const void* nul = std::memchr(text, 0, total - at);
    if (!nul) return kAbfCorrupted;
    at = static_cast<std::uint32_t>(static_cast<const char*>(nul) - f->annotationText.data()) + 1;
  }
  return kAbfNoError;
}

// Numbers of a user-list text: each read like the standard text-to-double
// conversion (leading white space and sign allowed, C locale); after a
// number, blanks and at most one comma are skipped.
std::vector<double> ParseListNumbers(const char* text, std::size_t length, bool* ok) {
  // Parsing ends quietly at the first thing that is no number and keeps what came before: "10, 20
  // x" gives 10 and 20, and "1,,2" gives 1, because a single comma is skipped. The flag turns
  // false on a failed allocation, not on bad text.
  std::vector<double> values;
  *ok = true;
  std::size_t i = 0;
  while (i < length) {
    std::size_t j = i;
    while (j < length && (text[j] == ' ' || (text[j] >= '\t' && text[j] <= '\r'))) ++j;
    // The sign is taken here because std::from_chars accepts no leading plus.
    bool negative = false;
    if (j < length && (text[j] == '+' || text[j] == '-')) {
      negative = text[j] == '-';
      ++j;
    }
    // A second sign must end the list: std::from_chars would accept a minus itself and read "+-5"
    // as a number.
    if (j >= length || text[j] == '+' || text[j] == '-') break;
    double v = 0;
    auto [end, ec] = std::from_chars(text + j, text + length, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument) break;
    // In this case std::from_chars leaves v unchanged, so a value has to be chosen here.
    if (ec == std::errc::result_out_of_range) {
      // As the standard conversion: overflow gives infinity; underflow 0.
      // Tell them apart by the exponent's sign.
      const char* e = std::find_if(text + j, end, [](char c) { return c == 'e' || c == 'E'; });
      bool negExp = e != end && e + 1 != end && e[1] == '-';
      v = negExp ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative) v = -v;
    // A refusal here is handled exactly like a failed push_back: the partial list is dropped and
    // the caller reports kAbfOutOfMemory.
    if (!TakeReaderAllocation()) {
      *ok = false;
      return {};
    }
    try {
      values.push_back(v);
    } catch (const std::bad_alloc&) {
      *ok = false;
      return {};
    }
    // A successful conversion consumes at least one character, so the loop advances on each round
    // and ends.
    i = static_cast<std::size_t>(end - text);
    while (i < length && text[i] == ' ') ++i;
    if (i < length && text[i] == ',') ++i;
  }
  return values;
}

AbfStatus ParseAbfUserLists(AbfFile* f) {
  for (std::size_t d = 0; d < kUserListCount; ++d) {
    // Counts and values are cleared before any skip, so a list that is disabled or absent reads as
    // empty and UserListApplies answers false for it.
    f->userListCounts[d] = 0;
    f->userListValues[d].clear();
    if (f->abf2) continue;  // ABF2 images carry no list texts
    if (HeaderI16At(f, kULEnable, d) == 0) continue;
    std::uint8_t* list = f->header + kULParamValueList + kULParamValueListSize * d;
    // The text may fill its slot without a NUL. Forcing one into byte 255 keeps strlen inside the
    // slot, at the cost of the last character of a full one.
    list[kULParamValueListSize - 1] = 0;
    const char* text = reinterpret_cast<const char*>(list);
    bool ok = true;
    std::vector<double> values = ParseListNumbers(text, std::strlen(text), &ok);
    if (!ok) return kAbfOutOfMemory;
    f->userListCounts[d] = static_cast<std::int32_t>(values.size());
    f->userListValues[d] = std::move(values);
  }
  return kAbfNoError;
}

// Tells whether list d sets the given quantity; for epochs the parameter is the base plus the
// epoch, so the level of epoch 2 is 23. A true answer also promises at least one value, which
// GetAbfUserListValue needs, so callers must ask here first.
bool UserListApplies(const AbfFile* f, int d, int parameter) {
  std::size_t i = static_cast<std::size_t>(d);
  if (f->userListCounts[i] < 1) return false;
  if (HeaderI16At(f, kULParamToVary, i) != parameter) return false;
  return f->abf2 || HeaderI16At(f, kULEnable, i) != 0;
}

}  // namespace

// ---------------------------------------------------------------- shared internals

AbfStatus AbfFileFailure(AbfFile* f, int rc) {
  if (rc == kSampleFileShortRead) return kAbfCorrupted;
  f->lastOsError = static_cast<std::uint32_t>(rc);
  return kAbfOsError;
}

bool AbfRangeInFile(AbfFile* f, std::uint64_t position, std::uint64_t size) {
  return RangeInside(position, size, f->fileSize);
}

AbfStatus ReadAbfBytesAt(AbfFile* f, std::uint64_t position, void* buffer, std::size_t size) {
  // The size was taken at open. If the file has shrunk since, this test passes but the read ends
  // early, and AbfFileFailure reports that as kAbfCorrupted too.
  if (!AbfRangeInFile(f, position, size)) return kAbfCorrupted;
  int rc = ReadSampleFileAt(f->file, position, buffer, size);
  return rc == 0 ? kAbfNoError : AbfFileFailure(f, rc);
}

// ---------------------------------------------------------------- internal operations

double GetUnitPrefixFactor(const char* units) {
  static const double kFactors[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9, 1e12, 1e15};
  // The exponent counts steps of a thousand from -5 to 5, and adding 5 makes it an index: "pA" has
  // exponent -4, index 1 and factor 1e-12. A new prefix beyond that range needs a longer table.
  return kFactors[GetUnitPrefixExponent(units) + 5];
}

std::int32_t GetUnitPrefixExponent(const char* units) {
  // A letter counts as a prefix only when a unit follows it, so "m" alone, or "m" and a blank, is
  // taken as a unit with factor 1.
  if (!units || units[0] == 0 || units[1] == 0 || units[1] == ' ') return 0;
  // The cast matters for the micro sign: 0xB5 is negative where char is signed and would not match
  // its case.
  switch (static_cast<unsigned char>(units[0])) {
    case kMicroSign: return -2;
    case 'F': return 5;
    case 'G': return 3;
    case 'K': return 1;
    case 'M': return 2;
    case 'T': return 4;
    case 'f': return -5;
    case 'm': return -1;
    case 'n': return -3;
    case 'p': return -4;
    default: return 0;
  }
}

// The index counts sweeps from 0 and the list must not be empty. Past its end the list either
// starts again or stays at its last value: for 10, 20, 30 and index 4 that is 20 with repeat and
// 30 without.
double GetAbfUserListValue(const AbfFile* f, int d, std::int64_t index) {
  const std::vector<double>& values = f->userListValues[static_cast<std::size_t>(d)];
  std::int64_t count = static_cast<std::int64_t>(values.size());
  if (index < count) return values[static_cast<std::size_t>(index)];
  if (HeaderI16At(f, kULRepeat, static_cast<std::size_t>(d)) != 0)
    return values[static_cast<std::size_t>(index % count)];
  return values.back();
}

// Samples per channel of sweep k (1-based, inside the sweep count).
AbfStatus GetAbfSweepSamplesPerChannel(const AbfFile* f, std::int32_t k, std::uint32_t* samples) {
  std::int32_t n = ChannelCount(f);
  switch (OperationMode(f)) {
    case kAbfModeVariableLengthEvents:
      // The table is built at open from the synch array, so it is empty when the file has none
      // that fits; without this test the index below would leave the vector.
      if (f->variableSweepSamples.empty()) return kAbfCorrupted;
      *samples = f->variableSweepSamples[static_cast<std::size_t>(k - 1)];
      return kAbfNoError;
    // The header counts values of all channels together, and the division drops an incomplete last
    // set: 2050 values of 4 channels are 512 samples each.
    case kAbfModeFixedLengthEvents:
    case kAbfModeOscilloscope:
    case kAbfModeEpisodic:
      *samples = static_cast<std::uint32_t>(HeaderI32(f, kNumSamplesPerEpisode) / n);
      return kAbfNoError;
    case kAbfModeGapFree:
      *samples = static_cast<std::uint32_t>(HeaderI32(f, kActualAcqLength) / n);
      return kAbfNoError;
    default:
      return kAbfCorrupted;
  }
}

AbfStatus GetAbfSweepDuration(const AbfFile* f, double* seconds) {
  // The interval lies between consecutive values of the multiplexed stream, so the total count is
  // used without dividing by the channels: 20000 values at 50 µs last 1 s. In variable-length mode
  // a sweep must be selected.
  double interval = HeaderF32(f, kADCSampleInterval);
  std::int64_t perEpisode = HeaderI32(f, kNumSamplesPerEpisode);
  switch (OperationMode(f)) {
    case kAbfModeVariableLengthEvents:
      // Synch lengths count values of all channels, whatever the time unit
      // of the starts (recordings with a non-zero synch time unit show it).
      if (f->synchArray.empty()) return kAbfCorrupted;
      *seconds = f->synchArray[static_cast<std::size_t>(f->selectedSweep - 1)].length * interval /
                 kMicrosecondsPerSecond;
      return kAbfNoError;
    case kAbfModeFixedLengthEvents:
    case kAbfModeOscilloscope:
      *seconds = static_cast<double>(perEpisode) * interval / kMicrosecondsPerSecond;
      return kAbfNoError;
    case kAbfModeGapFree:
      *seconds = static_cast<double>(HeaderI32(f, kActualAcqLength)) * interval / kMicrosecondsPerSecond;
      return kAbfNoError;
    case kAbfModeEpisodic: {
      // The position, in values of all channels, where the second interval takes over; 0 stands
      // for the middle. With 10000 values, 10 µs before and 100 µs after, the sweep lasts (5000 *
      // 100 + 5000 * 10) µs = 0.55 s.
      std::int64_t c = HeaderI32(f, kClockChange);
      if (c < 0) return kAbfCorrupted;
      if (c == 0) c = perEpisode / 2;
      // Keeps the count of values after the change from going negative when the position lies
      // beyond the sweep.
      c = std::min(c, perEpisode);
      double second = HeaderF32(f, kADCSecondSampleInterval);
      if (second == 0)
        *seconds = static_cast<double>(perEpisode) * interval / kMicrosecondsPerSecond;
      else
        *seconds = (static_cast<double>(perEpisode - c) * second + static_cast<double>(c) * interval) /
                   kMicrosecondsPerSecond;
      return kAbfNoError;
    }
    default:
      return kAbfCorrupted;
  }
}

// A scale or offset that is not a finite number would turn every sample of
// the channel into one, and one that takes the 16-bit codes beyond single
// precision would turn them into infinities where they are shown: the file
// is refused instead.
AbfStatus ComputeAbfChannelScale(AbfFile* f, int n) {
  int p = PhysicalChannel(f, n);
  double factor = AdcUnitFactor(f, p);
  // Float samples are already in the channel's unit, so no gain or offset applies and just the
  // unit prefix is removed.
  if (HeaderI16(f, kDataFormat) != kIntegerData) {
    f->scale = factor;
    f->offset = 0;
    return kAbfNoError;
  }
  bool signal = HeaderI16(f, kSignalType) != 0;
  double instrumentScale, programmableGain, signalGain, instrumentOffset, signalOffset, telegraphGain;
  bool telegraph;
  // ABF2 keeps these settings in the record of the sampled channel n, ABF 1.x in arrays indexed by
  // the physical channel p. Mixing up the two indexes gives wrong gains as soon as the sampling
  // order is not 0, 1, 2 and so on.
  if (f->abf2) {
    const std::uint8_t* r = AdcRecord(f, n);
    instrumentScale = LoadF32LE(r + abf2::kAdcInstrumentScaleFactor);
    programmableGain = LoadF32LE(r + abf2::kAdcProgrammableGain);
    signalGain = LoadF32LE(r + abf2::kAdcSignalGain);
    instrumentOffset = LoadF32LE(r + abf2::kAdcInstrumentOffset);
    signalOffset = LoadF32LE(r + abf2::kAdcSignalOffset);
    telegraph = LoadI16LE(r + abf2::kAdcTelegraphEnable) != 0;
    telegraphGain = LoadF32LE(r + abf2::kAdcTelegraphAdditGain);
  } else {
    std::size_t i = static_cast<std::size_t>(p);
    instrumentScale = HeaderF32At(f, kInstrumentScaleFactor, i);
    programmableGain = HeaderF32At(f, kADCProgrammableGain, i);
    signalGain = HeaderF32At(f, kSignalGain, i);
    instrumentOffset = HeaderF32At(f, kInstrumentOffset, i);
    signalOffset = HeaderF32At(f, kSignalOffset, i);
    telegraph = HeaderI16At(f, kTelegraphEnable, i) != 0;
    telegraphGain = HeaderF32At(f, kTelegraphAdditGain, i);
  }
  double gain = instrumentScale * programmableGain;
  if (signal) gain *= signalGain;
  if (telegraph) gain *= telegraphGain;
  // The gain is a divisor in the next line, so a product of zero is treated as no gain at all.
  if (gain == 0) gain = 1;
  // Volts per code, divided by the gain and freed of the unit prefix. A range of 10 V, resolution
  // 32768, gain 0.01 and units "mV" give 10 / 32768 / 0.01 * 1e-3, about 3.05e-5 V per code.
  f->scale = static_cast<double>(HeaderF32(f, kADCRange)) / HeaderI32(f, kADCResolution) / gain * factor;
  f->offset = (instrumentOffset - (signal ? signalOffset : 0.0)) * factor;
  // The gain needs its own test, because an infinite one would make the scale zero, which is
  // finite and would pass.
  if (!std::isfinite(gain) || !CodeScaleFitsSinglePrecision(f->scale, f->offset)) return kAbfCorrupted;
  return kAbfNoError;
}

// Uses whatever channel ComputeAbfChannelScale was last called for, so call it for the wanted
// channel first.
double ScaleAbfSample(const AbfFile* f, double raw) { return raw * f->scale + f->offset; }

// Position and length are in bytes, and the length must not exceed dataBufferSize; the callers
// below keep to that.
AbfStatus FillAbfDataBuffer(AbfFile* f, std::int64_t position, std::int64_t length) {
  // Whatever the read leaves in the buffer is not the old range any more.
  f->bufferedStart = f->bufferedEnd = 0;
  if (AbfStatus s = ReadAbfBytesAt(f, static_cast<std::uint64_t>(position), f->dataBuffer.data(),
                                   static_cast<std::size_t>(length)))
    return s;
  f->bufferedStart = position;
  f->bufferedEnd = position + length;
  return kAbfNoError;
}

AbfStatus ReadAbfSampleRange(AbfFile* f, int n, std::int64_t position, std::int64_t length, double* out) {
  // Position and length are bytes covering whole frames, a frame being one value of every channel,
  // and out receives length / frame doubles. Scale and offset must already be those of channel n.
  const std::int64_t channels = ChannelCount(f);
  const int width = SampleWidth(f);
  const std::int64_t frame = channels * width;
  const double scale = f->scale;
  const double offset = f->offset;
  while (length > 0) {
    // Stays a whole number of frames, since both the length and the buffer size are multiples of
    // the frame.
    std::int64_t chunk = std::min<std::int64_t>(length, f->dataBufferSize);
    // The buffer holds all channels and is known by file position, so reading another channel of
    // the same stretch, or selecting another sweep, needs no invalidation and may need no file
    // access.
    if (!(position >= f->bufferedStart && position + chunk <= f->bufferedEnd)) {
      // Read ahead to the buffer's size within the data section, so that a
      // caller reading a sweep in small pieces costs one read per buffer.
      std::int64_t fill = std::max(chunk, std::min<std::int64_t>(f->dataBufferSize, f->dataEnd - position));
      fill -= fill % frame;
      AbfStatus s = FillAbfDataBuffer(f, position, std::max(fill, chunk));
      // The file may have shrunk since it was opened: what was asked for
      // may still be there.
      if (s == kAbfCorrupted && fill > chunk) s = FillAbfDataBuffer(f, position, chunk);
      if (s) return s;
    }
    // Skips to the chunk inside the buffer, then to channel n inside its first frame: channel 1 of
    // three int16 channels starts 2 bytes in and recurs every 6.
    const std::uint8_t* p = f->dataBuffer.data() + (position - f->bufferedStart) + n * width;
    const std::size_t frames = static_cast<std::size_t>(chunk / frame);
    const std::size_t step = static_cast<std::size_t>(frame);
    if (width == kIntegerSampleBytes)
      ConvertAbfInt16Samples(p, step, frames, scale, offset, out);
    else
      ConvertAbfFloatSamples(p, step, frames, scale, offset, out);
    out += frames;
    position += chunk;
    length -= chunk;
  }
  return kAbfNoError;
}

// Epoch values. ABF2 files take them from the epoch-per-DAC records.
namespace {

// The records carry their own DAC and epoch numbers, so they are searched, and the first match
// wins. Null means the file does not describe this epoch, which callers must handle.
const std::uint8_t* FindEpochPerDac(const AbfFile* f, int d, int e) {
  const Abf2SectionRecord* s = f->abf2;
  for (std::int32_t i = 0; i < s->epochPerDacCount; ++i) {
    const std::uint8_t* r = s->epochPerDacRecords.data() + static_cast<std::size_t>(i) * abf2::kEpochPerDACRecordSize;
    if (LoadI16LE(r + abf2::kEpdDACNum) == d && LoadI16LE(r + abf2::kEpdEpochNum) == e) return r;
  }
  return nullptr;
}

std::int32_t EpochType(const AbfFile* f, int d, int e) {
  if (f->abf2) {
    const std::uint8_t* r = FindEpochPerDac(f, d, e);
    return r ? LoadI16LE(r + abf2::kEpdEpochType) : kEpochOff;
  }
  return HeaderI16At(f, kEpochType, static_cast<std::size_t>(d * kEpochCount + e));
}

}  // namespace

// Level of epoch e in sweep t, counted from 1, so the first sweep gets the initial level
// unchanged. Initial -80, increment 10, t = 4 and units "mV" give 1e-3 * (-80 + 3 * 10) = -0.05.
double GetAbfEpochLevel(const AbfFile* f, int d, int e, std::int32_t t) {
  double factor = DacUnitFactor(f, d);
  // A list value replaces the initial level and the increment together.
  if (UserListApplies(f, d, kListEpochLevel + e)) return factor * GetAbfUserListValue(f, d, t - 1);
  double init, inc;
  if (f->abf2) {
    const std::uint8_t* r = FindEpochPerDac(f, d, e);
    if (!r) return 0;
    init = LoadF32LE(r + abf2::kEpdInitLevel);
    inc = LoadF32LE(r + abf2::kEpdLevelInc);
  } else {
    std::size_t i = static_cast<std::size_t>(d * kEpochCount + e);
    init = HeaderF32At(f, kEpochInitLevel, i);
    inc = HeaderF32At(f, kEpochLevelInc, i);
  }
  return factor * (init + (t - 1) * inc);
}

std::int32_t GetAbfEpochDuration(const AbfFile* f, int d, int e) {
  // Unlike the level, the duration is that of the selected sweep, not of a sweep passed in.
  std::int32_t s = f->selectedSweep;
  std::int64_t init, inc;
  if (f->abf2) {
    const std::uint8_t* r = FindEpochPerDac(f, d, e);
    if (!r || LoadI16LE(r + abf2::kEpdEpochType) == kEpochOff) return 0;
    init = LoadI32LE(r + abf2::kEpdInitDuration);
    inc = LoadI32LE(r + abf2::kEpdDurationInc);
  } else {
    std::size_t i = static_cast<std::size_t>(d * kEpochCount + e);
    // Tested before the user list, so a list cannot give a length to an epoch that is off.
    if (HeaderI16At(f, kEpochType, i) == kEpochOff) return 0;
    init = HeaderI32At(f, kEpochInitDuration, i);
    inc = HeaderI32At(f, kEpochDurationInc, i);
  }
  if (UserListApplies(f, d, kListEpochDuration + e)) return SaturateToI32(GetAbfUserListValue(f, d, s - 1));
  // Computed in 64 bits, where the product of two int32 values cannot overflow. The result may be
  // negative: 1000 samples with an increment of -300 give -200 in sweep 5, which GetAbfEpochWindow
  // counts as 0.
  return SaturateToI32(init + (s - 1) * inc);
}

double GetAbfLastEpochLevel(const AbfFile* f, int d, std::int32_t t);

double GetAbfSweepHoldingLevel(const AbfFile* f, int d, std::int32_t t) {
  std::int16_t interEpisode = f->abf2 ? LoadI16LE(DacRecord(f, d) + abf2::kDacInterEpisodeLevel)
                                      : HeaderI16At(f, kInterEpisodeLevel, static_cast<std::size_t>(d));
  // With the inter-episode setting on, the output rests at the final level of the sweep before.
  // The first sweep has none before it and takes the holding level.
  if (t > 1 && interEpisode != 0) return GetAbfLastEpochLevel(f, d, t - 1);
  double factor = DacUnitFactor(f, d);
  if (UserListApplies(f, d, kListHoldingLevel)) return factor * GetAbfUserListValue(f, d, t - 1);
  double holding = f->abf2 ? LoadF32LE(DacRecord(f, d) + abf2::kDacHoldingLevel)
                           : HeaderF32At(f, kDACHoldingLevel, static_cast<std::size_t>(d));
  return factor * holding;
}

double GetAbfLastEpochLevel(const AbfFile* f, int d, std::int32_t t) {
  // The last epoch that ends at a level of its own: neither off nor a train.
  auto counts = [](std::int32_t type) {
    // Resistance epochs count here although they end at the holding level: as the last epoch, one
    // must hide the step before it, and the test after the search then picks the holding level.
    return type != kEpochOff && type != kEpochRectangleTrain && type != kEpochTriangleTrain &&
           type != kEpochCosineTrain && type != kEpochBiphasicTrain;
  };
  int last = -1;
  std::int32_t lastType = 0;
  if (f->abf2) {
    const Abf2SectionRecord* s = f->abf2;
    for (std::int32_t i = 0; i < s->epochPerDacCount; ++i) {
      const std::uint8_t* r = s->epochPerDacRecords.data() + static_cast<std::size_t>(i) * abf2::kEpochPerDACRecordSize;
      int e = LoadI16LE(r + abf2::kEpdEpochNum);
      std::int32_t type = LoadI16LE(r + abf2::kEpdEpochType);
      // The records need not be in epoch order, so the highest number is kept, not the last one
      // seen.
      if (LoadI16LE(r + abf2::kEpdDACNum) == d && counts(type) && e > last) {
        last = e;
        lastType = type;
      }
    }
  } else {
    for (int e = 0; e < kEpochCount; ++e) {
      std::int32_t type = EpochType(f, d, e);
      if (counts(type)) {
        last = e;
        lastType = type;
      }
    }
  }
  if (last < 0 || lastType == kEpochResistance) {
    double factor = DacUnitFactor(f, d);
    if (UserListApplies(f, d, kListHoldingLevel)) return factor * GetAbfUserListValue(f, d, t - 1);
    double holding = f->abf2 ? LoadF32LE(DacRecord(f, d) + abf2::kDacHoldingLevel)
                             : HeaderF32At(f, kDACHoldingLevel, static_cast<std::size_t>(d));
    return factor * holding;
  }
  return GetAbfEpochLevel(f, d, last, t);
}

namespace {

// Data layout: where each sweep's values lie, checked against the file.
AbfStatus ComputeAbfDataLayout(AbfFile* f) {
  // Needs the validated header and, for variable-length files, the synch array already read. It
  // sets dataEnd, which limits the read-ahead.
  const std::int64_t n = ChannelCount(f);
  const std::uint64_t width = static_cast<std::uint64_t>(SampleWidth(f));
  std::uint64_t perChannelTotal = 0;  // samples of one channel over all sweeps
  switch (OperationMode(f)) {
    case kAbfModeVariableLengthEvents: {
      if (f->synchArray.empty()) return kAbfNoError;  // timing queries will say so
      std::size_t count = f->synchArray.size();
      if (!AllocateReaderArray(&f->variableSweepSamples, count) ||
          !AllocateReaderArray(&f->variableSweepStarts, count + 1))
        return kAbfOutOfMemory;
      for (std::size_t k = 0; k < count; ++k) {
        std::int64_t length = f->synchArray[k].length;
        if (length < 0) return kAbfCorrupted;
        // Lengths count values of all channels, also when the starts are
        // in time units.
        std::int64_t samples = length / n;
        // Builds counts and running starts together. Lengths 3000 and 1500 with two channels give
        // samples 1500 and 750 and starts 0, 1500 and 2250, the last being the closing total.
        f->variableSweepSamples[k] = static_cast<std::uint32_t>(samples);
        f->variableSweepStarts[k] = static_cast<std::int64_t>(perChannelTotal);
        perChannelTotal += static_cast<std::uint64_t>(samples);  // at most 2^31 * 2^32: no overflow
      }
      f->variableSweepStarts[count] = static_cast<std::int64_t>(perChannelTotal);
      break;
    }
    case kAbfModeFixedLengthEvents:
    case kAbfModeOscilloscope:
    case kAbfModeEpisodic: {
      const std::int64_t episodes = HeaderI32(f, kActualEpisodes);
      const std::int64_t perEpisode = HeaderI32(f, kNumSamplesPerEpisode) / n;
      // An episode without a sample of every channel occupies no bytes, so
      // nothing in the file would bound the episode count: a tiny header
      // could claim two billion sweeps.
      if (episodes > 0 && perEpisode < 1) return kAbfCorrupted;
      perChannelTotal = static_cast<std::uint64_t>(episodes) * static_cast<std::uint64_t>(perEpisode);
      break;
    }
    case kAbfModeGapFree:
      perChannelTotal = static_cast<std::uint64_t>(HeaderI32(f, kActualAcqLength) / n);
      break;
    default:
      return kAbfCorrupted;
  }
  // Without samples the data pointer is not checked and dataEnd stays 0, so a recording that was
  // stopped before any data still opens.
  if (perChannelTotal == 0) return kAbfNoError;
  std::uint64_t bytes;
  if (!MultiplyChecked(perChannelTotal, static_cast<std::uint64_t>(n) * width, &bytes)) return kAbfCorrupted;
  // Computed in 64 bits, so the product cannot overflow. Block 12 starts at byte 6144; 100000
  // samples of two int16 channels add 400000 bytes, so dataEnd is 406144.
  std::uint64_t start = static_cast<std::uint64_t>(HeaderI32(f, kDataSectionPtr)) * kBlockSize;
  if (!AbfRangeInFile(f, start, bytes)) return kAbfCorrupted;
  f->dataEnd = static_cast<std::int64_t>(start + bytes);
  return kAbfNoError;
}

AbfStatus OpenAbfSteps(AbfFile* f) {
  std::uint8_t signature[kSignatureSize];
  // A file shorter than the signature is reported as the wrong type, not as a corrupted ABF file,
  // which the read below would call it.
  if (f->fileSize < sizeof signature) return kAbfBadFileType;
  if (AbfStatus s = ReadAbfBytesAt(f, kFileSignature, signature, sizeof signature)) return s;
  AbfStatus s;
  if (std::memcmp(signature, kAbf2Signature, kSignatureSize) == 0)
    s = ReadAbf2Header(f);
  else if (std::memcmp(signature, kAbf1Signature, kSignatureSize) == 0)
    s = ReadAbf1Header(f);
  else
    s = kAbfBadFileType;
  if (s) return s;
  // Must precede everything below, which divides by the channel count and indexes by physical
  // channel.
  if ((s = ValidateAbfHeader(f))) return s;
  // Run for all channels to refuse an unusable scale at open. The results overwrite one another,
  // so ReadAbfSamples computes its channel's scale again.
  for (std::int32_t n = 0; n < ChannelCount(f); ++n) {
    if ((s = ComputeAbfChannelScale(f, n))) return s;
  }
  // Comes before the layout, which takes the sweep lengths of variable-length files from this
  // array.
  if ((s = ReadAbfSynchArray(f))) return s;
  if ((s = ReadAbfTags(f))) return s;
  if ((s = ReadAbfDeltas(f))) return s;
  if ((s = ReadAbfStrings(f))) return s;
  if ((s = ComputeAbfDataLayout(f))) return s;
  // Whole frames of the widest samples, so that a chunk never splits a frame.
  std::int32_t frame = kFloatSampleBytes * ChannelCount(f);
  // For three channels the frame is 12 bytes, so 262144 becomes 262140. A multiple of the 4-byte
  // frame is also one of the 2-byte frame.
  f->dataBufferSize = kDataBufferBytes - kDataBufferBytes % frame;
  if (!AllocateReaderArray(&f->dataBuffer, static_cast<std::size_t>(f->dataBufferSize))) return kAbfOutOfMemory;
  return ParseAbfUserLists(f);
}

// Checks shared by the epoch and holding queries, in their order.
AbfStatus CheckDac(const AbfFile* f, std::int32_t dac) {
  if (dac < 0 || dac >= kWaveformDacs) return kAbfBadChannel;
  // An ABF2 file may describe fewer than two DACs, and DacRecord would then point past its
  // records.
  if (f->abf2 && dac >= f->abf2->dacCount) return kAbfBadChannel;
  return kAbfNoError;
}

AbfStatus CheckEpochQuery(const AbfFile* f, std::int32_t dac, std::int32_t epoch) {
  // The order decides which status a caller sees when several conditions fail, and the DAC must be
  // checked before its record is read for the waveform source.
  if (!IsOpen(f)) return kAbfNotOpen;
  if (AbfStatus s = CheckDac(f, dac)) return s;
  if (OperationMode(f) != kAbfModeEpisodic) return kAbfStimulusDisabled;
  std::int16_t source = f->abf2 ? LoadI16LE(DacRecord(f, dac) + abf2::kDacWaveformSource)
                                : HeaderI16At(f, kWaveformSource, static_cast<std::size_t>(dac));
  if (source != kWaveformFromEpochTable) return kAbfNoEpochTable;
  if (f->selectedSweep == 0) return kAbfNoSweep;
  if (epoch < 0 || epoch >= kEpochCount) return kAbfBadEpoch;
  return kAbfNoError;
}

}  // namespace

// ---------------------------------------------------------------- interface

AbfStatus CreateAbfFile(AbfFile** file) {
  if (!file) return kAbfOutOfMemory;
  *file = nullptr;
  if (!TakeReaderAllocation()) return kAbfOutOfMemory;
  // The new object is closed: its handle is the null one and no sweep is selected. The caller owns
  // it and releases it with DeleteAbfFile.
  AbfFile* f = new (std::nothrow) AbfFile;
  if (!f) return kAbfOutOfMemory;
  *file = f;
  return kAbfNoError;
}

AbfStatus OpenAbfFile(AbfFile* f, const char16_t* name) {
  if (!f) return kAbfNotOpen;
  if (IsOpen(f)) return kAbfAlreadyOpen;
  if (!name) return kAbfNoFileName;
  SampleFileHandle h = kNullSampleFile;
  if (int rc = OpenSampleFile(&h, name, 0)) {
    f->lastOsError = static_cast<std::uint32_t>(rc);
    return kAbfOsError;
  }
  // Stored before any check, so that CloseAbfFile finds and closes the handle when a later step
  // fails.
  f->file = h;
  f->selectedSweep = 0;
  AbfStatus s;
  // The size has to be known before OpenAbfSteps, because each of its reads is checked against it.
  if (int rc = GetSampleFileSize(h, &f->fileSize))
    s = AbfFileFailure(f, rc);
  else
    s = OpenAbfSteps(f);
  if (s != kAbfNoError) {
    // The object is emptied, but the system error must survive for the text.
    std::uint32_t error = f->lastOsError;
    CloseAbfFile(f);
    f->lastOsError = error;
  }
  return s;
}

AbfStatus GetAbfChannelCount(AbfFile* f, std::uint32_t* count) {
  if (!IsOpen(f)) return kAbfNotOpen;
  *count = static_cast<std::uint32_t>(ChannelCount(f));
  return kAbfNoError;
}

AbfStatus GetAbfChannelNumber(AbfFile* f, std::int32_t channel, std::uint32_t* number) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (channel < 0 || channel >= ChannelCount(f)) return kAbfBadChannel;
  // ABF2 stores the number in the record of the sampled channel, ABF 1.x in a map indexed by the
  // physical channel.
  std::int16_t logical = f->abf2 ? LoadI16LE(AdcRecord(f, channel) + abf2::kAdcPtoLChannelMap)
                                 : HeaderI16At(f, kADCPtoLChannelMap, static_cast<std::size_t>(PhysicalChannel(f, channel)));
  *number = static_cast<std::uint32_t>(static_cast<std::int32_t>(logical));
  return kAbfNoError;
}

AbfStatus GetAbfChannelName(AbfFile* f, std::int32_t channel, char* buffer, std::int32_t size) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (channel < 0 || channel >= ChannelCount(f)) return kAbfBadChannel;
  // Without room for text the call succeeds and writes nothing, so the buffer's content must not
  // be used then.
  if (!buffer || size < 1) return kAbfNoError;
  std::size_t p = static_cast<std::size_t>(PhysicalChannel(f, channel));
  CopyFixedFieldText(f->header + kADCChannelName + kADCChannelNameSize * p, kADCChannelNameSize, buffer,
                     static_cast<std::size_t>(std::min(size, kChannelNameTextSize)), true);
  return kAbfNoError;
}

AbfStatus GetAbfChannelUnits(AbfFile* f, std::int32_t channel, char* buffer, std::int32_t size) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (channel < 0 || channel >= ChannelCount(f)) return kAbfBadChannel;
  if (!buffer || size < 2) return kAbfNoError;
  char units[kUnitsSize + 1];
  UnitText(f->header + kADCUnits + kUnitsSize * static_cast<std::size_t>(PhysicalChannel(f, channel)), units);
  std::int32_t k = std::min(size, kUnitsTextSize);
  const char* text = units;
  while (*text == ' ') {
    ++text;
    --k;
  }
  std::int32_t limit;
  // The samples are already scaled by the prefix, so it is left out of the text: a channel stored
  // in "mV" is reported as "V". The limit shrinks with each character skipped.
  if (GetUnitPrefixExponent(text) != 0) {
    ++text;
    limit = k - 2;
  } else {
    limit = k - 1;
  }
  // Leading blanks can use up a small size: size 2 and two blanks before "mV" give -2, which would
  // wrap in the cast to size_t below.
  limit = std::max(limit, 0);
  CopyFixedFieldText(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), buffer,
                     static_cast<std::size_t>(limit) + 1, true);
  return kAbfNoError;
}

AbfStatus GetAbfSweepCount(AbfFile* f, std::uint32_t* count) {
  if (!IsOpen(f)) return kAbfNotOpen;
  // A gap-free recording is one sweep, or none when it holds no values.
  if (OperationMode(f) == kAbfModeGapFree)
    *count = HeaderI32(f, kActualAcqLength) > 0 ? 1 : 0;
  else
    *count = static_cast<std::uint32_t>(HeaderI32(f, kActualEpisodes));
  return kAbfNoError;
}

AbfStatus SelectAbfSweep(AbfFile* f, std::int32_t sweep) {
  if (!IsOpen(f)) return kAbfNotOpen;
  std::uint32_t count = 0;
  // The status can be dropped, since the count fails only for a closed file and that was ruled out
  // above.
  GetAbfSweepCount(f, &count);
  if (sweep < 1 || static_cast<std::uint32_t>(sweep) > count) return kAbfBadSweep;
  f->selectedSweep = sweep;
  return kAbfNoError;
}

AbfStatus GetAbfSweepSampleCount(AbfFile* f, std::uint32_t* count) {
  if (!IsOpen(f)) return kAbfNotOpen;
  // Sweeps count from 1, so 0 marks that none was selected; opening and closing both return to it.
  if (f->selectedSweep == 0) return kAbfNoSweep;
  return GetAbfSweepSamplesPerChannel(f, f->selectedSweep, count);
}

AbfStatus GetAbfSweepStartTime(AbfFile* f, double* seconds) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (f->selectedSweep == 0) return kAbfNoSweep;
  const std::int32_t s = f->selectedSweep;
  double interval = HeaderF32(f, kADCSampleInterval);
  // Synch starts are in this unit, or in samples when it is 0: a start of 40000 at an interval of
  // 25 µs is 1 s.
  double unit = HeaderF32(f, kSynchTimeUnit) != 0 ? HeaderF32(f, kSynchTimeUnit) : interval;
  auto synchStart = [&](std::int32_t k) {
    return f->synchArray[static_cast<std::size_t>(k - 1)].start * unit / kMicrosecondsPerSecond;
  };
  switch (OperationMode(f)) {
    case kAbfModeVariableLengthEvents:
    case kAbfModeFixedLengthEvents:
    case kAbfModeOscilloscope:
      if (f->synchArray.empty()) return kAbfCorrupted;
      *seconds = synchStart(s);
      return kAbfNoError;
    case kAbfModeGapFree:
      *seconds = 0;
      return kAbfNoError;
    case kAbfModeEpisodic:
      break;
    default:
      return kAbfCorrupted;
  }
  for (int d = 0; d < kWaveformDacs; ++d) {
    // A start-to-start list overrides both synch starts and the header's period. The first DAC
    // that has one decides.
    if (!UserListApplies(f, d, kListStartToStart)) continue;
    // Sum of the list's values for sweep indexes 0 .. s - 2; past the list
    // the values repeat or stay at the last one, which sums in closed form.
    const std::vector<double>& values = f->userListValues[d];
    std::int64_t wanted = s - 1;
    std::int64_t count = static_cast<std::int64_t>(values.size());
    double sum = 0;
    for (std::int64_t i = 0; i < std::min(wanted, count); ++i) sum += values[static_cast<std::size_t>(i)];
    if (wanted > count) {
      // For values 1, 2, 3 and sweep 9, eight are wanted: the loop above gives 6 and 5 remain.
      // With repeat, one full cycle adds 6 and two single values add 3, which makes 15; without
      // it, 5 times the last value makes 21.
      std::int64_t rest = wanted - count;
      if (HeaderI16At(f, kULRepeat, static_cast<std::size_t>(d)) != 0) {
        double cycle = 0;
        for (double v : values) cycle += v;
        sum += static_cast<double>(rest / count) * cycle;
        for (std::int64_t i = 0; i < rest % count; ++i) sum += values[static_cast<std::size_t>(i)];
      } else {
        sum += static_cast<double>(rest) * values.back();
      }
    }
    *seconds = sum;
    return kAbfNoError;
  }
  double t0 = 0;
  if (!f->synchArray.empty()) {
    // Sweeps triggered one by one have no fixed period, so their recorded start is used. Otherwise
    // the first start alone serves as origin and later ones are computed from the period.
    if (s == 1 || HeaderI16(f, kTriggerAction) == kTriggerStartsSweep) {
      *seconds = synchStart(s);
      return kAbfNoError;
    }
    t0 = synchStart(1);
  }
  double startToStart = HeaderF32(f, kEpisodeStartToStart);
  // A period of 0 means the sweeps follow one another without a gap, so their duration takes its
  // place below. With a first start of 0.5 s and a period of 2 s, sweep 4 begins at 6.5 s.
  if (startToStart != 0) {
    *seconds = t0 + (s - 1) * startToStart;
    return kAbfNoError;
  }
  double duration = 0;
  if (AbfStatus st = GetAbfSweepDuration(f, &duration)) return st;
  *seconds = t0 + (s - 1) * duration;
  return kAbfNoError;
}

AbfStatus GetAbfOperationMode(AbfFile* f, std::uint32_t* mode) {
  if (!IsOpen(f)) return kAbfNotOpen;
  *mode = static_cast<std::uint32_t>(OperationMode(f));
  return kAbfNoError;
}

AbfStatus GetAbfSampleInterval(AbfFile* f, double* seconds) {
  if (!IsOpen(f)) return kAbfNotOpen;
  // The interval between samples of one channel. ABF 1.x stores the one between consecutive
  // values, so 25 µs with four channels becomes 100 µs.
  if (f->abf2)
    *seconds = f->abf2->sequenceInterval / kMicrosecondsPerSecond;
  else
    *seconds = static_cast<double>(HeaderF32(f, kADCSampleInterval)) * ChannelCount(f) / kMicrosecondsPerSecond;
  return kAbfNoError;
}

AbfStatus GetAbfSplitClock(AbfFile* f, double* seconds, std::uint32_t* sample) {
  if (!IsOpen(f)) return kAbfNotOpen;
  std::int32_t n = ChannelCount(f);
  std::int32_t start = HeaderI32(f, kClockChange) / n;
  double interval = static_cast<double>(HeaderF32(f, kADCSecondSampleInterval)) * n / kMicrosecondsPerSecond;
  // Without a second interval there is no clock change, and both results are 0. Otherwise a stored
  // 0 means the middle, as in GetAbfSweepDuration: 10000 values of two channels change at sample
  // 2500.
  if (interval == 0)
    start = 0;
  else if (start < 0)
    return kAbfCorrupted;
  else if (start == 0)
    start = (HeaderI32(f, kNumSamplesPerEpisode) / n) / 2;
  *seconds = interval;
  *sample = static_cast<std::uint32_t>(start);
  return kAbfNoError;
}

AbfStatus GetAbfEpoch(AbfFile* f, std::int32_t dac, std::int32_t epoch, std::int32_t* type,
                      std::int32_t* duration, double* level, std::int32_t* digital) {
  // For ABF2 the duration and level are written before the epoch's records are checked, so the
  // outputs count only when kAbfNoError comes back.
  if (AbfStatus s = CheckEpochQuery(f, dac, epoch)) return s;
  if (!f->abf2) {
    std::int32_t t = EpochType(f, dac, epoch);
    *type = t;
    if (t == kEpochOff) {
      *duration = 0;
      *level = 0;
      *digital = 0;
    } else {
      *duration = GetAbfEpochDuration(f, dac, epoch);
      *level = GetAbfEpochLevel(f, dac, epoch, f->selectedSweep);
      *digital = HeaderI16At(f, kDigitalValue, static_cast<std::size_t>(epoch));
    }
    return kAbfNoError;
  }
  *duration = GetAbfEpochDuration(f, dac, epoch);
  *level = GetAbfEpochLevel(f, dac, epoch, f->selectedSweep);
  // Digital values lie in a table of their own, indexed by the epoch number, whose length must be
  // checked separately from the per-DAC records.
  if (epoch >= f->abf2->epochCount) return kAbfBadEpoch;
  *digital = LoadI16LE(f->abf2->epochRecords.data() + static_cast<std::size_t>(epoch) * abf2::kEpochRecordSize +
                       abf2::kEpochDigitalValue);
  const std::uint8_t* r = FindEpochPerDac(f, dac, epoch);
  if (!r) return kAbfBadEpoch;
  *type = LoadI16LE(r + abf2::kEpdEpochType);
  return kAbfNoError;
}

AbfStatus GetAbfEpochOffset(AbfFile* f, std::uint32_t* samples) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (OperationMode(f) != kAbfModeEpisodic) return kAbfStimulusDisabled;
  if (f->selectedSweep == 0) return kAbfNoSweep;
  std::uint32_t perChannel = 0;
  // The division truncates: 10000 samples per channel give an offset of 156.
  if (AbfStatus s = GetAbfSweepSamplesPerChannel(f, f->selectedSweep, &perChannel)) return s;
  *samples = perChannel / kEpochOffsetDivisor;
  return kAbfNoError;
}

AbfStatus GetAbfEpochWindow(AbfFile* f, std::int32_t dac, std::int32_t epoch, std::int64_t* first,
                            std::int64_t* end) {
  if (AbfStatus s = CheckEpochQuery(f, dac, epoch)) return s;
  // An epoch that an ABF2 file does not describe has no place in the sweep,
  // as GetAbfEpoch refuses it.
  if (f->abf2 && (epoch >= f->abf2->epochCount || !FindEpochPerDac(f, dac, epoch))) return kAbfBadEpoch;
  std::uint32_t offset = 0;
  if (AbfStatus s = GetAbfEpochOffset(f, &offset)) return s;
  std::int64_t start = offset;
  // Each epoch starts where the one before ended. An offset of 156 and durations of 1000 and 500
  // put the start of epoch 2 at 1656. Epochs that are off or missing add 0. The window excludes
  // its end and is not cut to the sweep's length.
  for (int e = 0; e < epoch; ++e) start += std::max(GetAbfEpochDuration(f, dac, e), 0);
  *first = start;
  *end = start + std::max(GetAbfEpochDuration(f, dac, epoch), 0);
  return kAbfNoError;
}

AbfStatus GetAbfHoldingLevel(AbfFile* f, std::int32_t dac, double* level) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (AbfStatus s = CheckDac(f, dac)) return s;
  // Needs an episodic file but no epoch table, so it also answers for a waveform that came from a
  // file.
  if (OperationMode(f) != kAbfModeEpisodic) return kAbfStimulusDisabled;
  if (f->selectedSweep == 0) return kAbfNoSweep;
  *level = GetAbfSweepHoldingLevel(f, dac, f->selectedSweep);
  return kAbfNoError;
}

AbfStatus ReadAbfSamples(AbfFile* f, std::int32_t channel, std::int64_t first, std::int64_t count,
                         double* samples) {
  if (!IsOpen(f)) return kAbfNotOpen;
  if (f->selectedSweep == 0) return kAbfNoSweep;
  if (channel < 0 || channel >= ChannelCount(f)) return kAbfBadChannel;
  std::uint32_t perChannel = 0;
  if (AbfStatus s = GetAbfSweepSamplesPerChannel(f, f->selectedSweep, &perChannel)) return s;
  // Comparing the count with what remains after first avoids the sum of the two, which could
  // overflow for large arguments.
  if (first < 0 || count < 1 || first > static_cast<std::int64_t>(perChannel) ||
      count > static_cast<std::int64_t>(perChannel) - first || !samples)
    return kAbfBadSweepSection;
  // The object holds one scale and offset for all channels, so they must be set again for the
  // channel about to be read.
  if (AbfStatus s = ComputeAbfChannelScale(f, channel)) return s;
  const std::int64_t frame = static_cast<std::int64_t>(ChannelCount(f)) * SampleWidth(f);
  std::int64_t before;  // samples per channel in the sweeps before the selected one
  if (OperationMode(f) == kAbfModeVariableLengthEvents)
    before = f->variableSweepStarts[static_cast<std::size_t>(f->selectedSweep - 1)];
  else
    before = static_cast<std::int64_t>(f->selectedSweep - 1) * perChannel;
  // With data at block 12, 1000 samples per channel, sweep 3, first = 10 and two int16 channels,
  // this is 6144 + (2000 + 10) * 4 = 14184.
  std::int64_t position =
      static_cast<std::int64_t>(HeaderI32(f, kDataSectionPtr)) * static_cast<std::int64_t>(kBlockSize) +
      (before + first) * frame;
  return ReadAbfSampleRange(f, channel, position, count * frame, samples);
}

AbfStatus GetAbfFileVersion(AbfFile* f, double* version) {
  if (!IsOpen(f)) return kAbfNotOpen;
  // Version bytes 2 and 6 give 2.6. An ABF 1.x version is a float and is rounded to thousandths,
  // so that 1.83 does not come back as 1.8300000429.
  if (f->abf2)
    *version = f->abf2->version[abf2::kVersionMajorByte] + f->abf2->version[abf2::kVersionMinorByte] / 10.0;
  else
    *version = std::round(static_cast<double>(HeaderF32(f, kFileVersionNumber)) * kVersionMinorScale) /
               kVersionMinorScale;
  return kAbfNoError;
}

int GetAbfStatusText(AbfFile* f, AbfStatus status, char16_t* buffer, std::int32_t length) {
  if (!buffer || length < 1) return 0;
  // Answered before the table lookup, whose entry for this status is null. Without an object there
  // is no stored error, and code 0 is passed.
  if (status == kAbfOsError) return FormatSystemErrorText(f ? f->lastOsError : 0, buffer, length);
  constexpr AbfStatus kCount = static_cast<AbfStatus>(sizeof kStatusTexts / sizeof kStatusTexts[0]);
  if (status >= 0 && status < kCount) {
    CopyBoundedWideText(buffer, kStatusTexts[status], length);
    return 1;
  }
  CopyBoundedWideText(buffer, kUnknownStatusText, length);
  return 0;
}

void CloseAbfFile(AbfFile* f) {
  if (!f) return;
  // The reset afterwards leaves the null handle, so closing twice does not release the file twice.
  if (f->file != kNullSampleFile) CloseSampleFile(f->file);
  ResetAbfFile(f);
}

void DeleteAbfFile(AbfFile* f) {
  if (!f) return;
  // AbfFile has no destructor that frees its handle or its section record, so it must be closed
  // before it is deleted.
  CloseAbfFile(f);
  delete f;
}
