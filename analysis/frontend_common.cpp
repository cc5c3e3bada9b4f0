/*
 * Turns what a front end learned about a file into sweep records, and its stored bytes into
 * doubles. On opening, the settings come from event-table text or a dialog, the channel is
 * checked, and header and sweep records are appended, with long blocks cut into pieces. On
 * reading, raw bytes land in the caller's double buffer and are widened there in place, so a block
 * must be read before it is widened, and widened only once.
 */
#include "analysis/frontend_common.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "framework/base/wide_text.h"

namespace {

// Cuts the name to kSweepNameSize - 1 bytes, so the terminator fits.
void CopyRecordName(char* out, const std::string& name) {
  std::size_t n = std::min<std::size_t>(name.size(), kSweepNameSize - 1);
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

}  // namespace

// Returns false at the first piece that fails; pieces added before it stay in the table.
bool AddSplitSweepRecords(WindowRecord* window, DataFileRecord* record, std::int32_t length,
                          const SweepPieceLayout& layout, std::int32_t* longest, double* endTime) {
  // Set before the empty-block return, so a block without samples ends where it starts and the
  // next one can follow on.
  if (endTime != nullptr) *endTime = layout.startTime;
  if (length <= 0) return true;
  DocumentState* document = DocumentOf(window);
  std::int32_t base = 0, remainder = 0;
  std::int32_t pieces = SplitLengthIntoSweeps(&document->dataSettings, length, &base, &remainder);
  *longest = std::max(*longest, remainder > 0 ? base + 1 : base);
  const std::int32_t channels = std::clamp(layout.channelCount, 0, kMaxSweepChannels);

  std::int64_t done = 0;  // samples of the block before the current piece
  for (std::int32_t p = 0; p < pieces; ++p) {
    // The first `remainder` pieces take one extra sample: with base 3 and remainder 1, three
    // pieces hold 4, 3 and 3 samples, and the longest is 4.
    const std::int32_t pieceLength = p < remainder ? base + 1 : base;
    // Computed from the total sample count instead of adding up piece lengths, so rounding errors
    // do not build up over many pieces.
    const double start = layout.startTime + static_cast<double>(done) * layout.samplingInterval;
    std::int32_t firstSample[kMaxSweepChannels] = {};
    for (std::int32_t c = 0; c < channels; ++c) {
      // The record keeps a 32-bit position: a block beyond it cannot be read.
      const std::int64_t position = layout.firstSample[c] + done * layout.sampleStride;
      // Checked before the record is added, so a piece that cannot be addressed leaves no record.
      // With a first position of 512, a stride of 4 and 1000 samples done, the piece starts at
      // 4512.
      if (position < 0 || position > INT32_MAX) {
        ShowFileReadError(window, record->path, EFBIG);
        return false;
      }
      firstSample[c] = static_cast<std::int32_t>(position);
    }
    std::int32_t i = AddSweepRecord(window, &record->sweeps, start, SweepKindSweep);
    if (i < 0) return false;
    SweepRecord& r = record->sweeps.records[i];
    const bool continuation = p > 0 || layout.firstIsContinuation;
    std::string name = layout.name != nullptr ? layout.name : "";
    if (continuation && layout.markContinuations) name += " Continuation";
    CopyRecordName(r.name, name);
    r.continuation = continuation ? 1 : 0;
    r.sampleCount = pieceLength;
    r.samplingInterval = layout.samplingInterval;
    r.scaleFactor = layout.scaleFactor;
    r.sampleOffset = 0;
    r.stimulusLevel = 0;
    const double span = pieceLength * layout.samplingInterval;
    // Segment boundaries are absolute times, whereas relevantStart and relevantEnd below count
    // from the piece's own start.
    InsertSegmentBoundary(&r, start);
    InsertSegmentBoundary(&r, start + span);
    r.relevantStart = 0;
    r.relevantEnd = span;
    r.relevantValue = 0;
    r.timeOffset = 0;
    r.tagValue = 0;
    for (std::int32_t c = 0; c < channels; ++c) r.channelFirstSample[c] = firstSample[c];
    for (int k = 0; k < 3; ++k) r.readIndex[k] = layout.readIndex[k];
    done += pieceLength;
  }
  if (endTime != nullptr) *endTime = layout.startTime + static_cast<double>(done) * layout.samplingInterval;
  return true;
}

bool AddHeaderSweepRecord(WindowRecord* window, DataFileRecord* record, const char* name,
                          double startTime, double holdingLevel, double bandwidth, std::uint8_t kind) {
  std::int32_t i = AddSweepRecord(window, &record->sweeps, startTime, kind);
  if (i < 0) return false;
  SweepRecord& r = record->sweeps.records[i];
  CopyRecordName(r.name, name != nullptr ? name : "");
  r.holdingLevel = holdingLevel;
  r.bandwidth = bandwidth;
  return true;
}

// A null cursor, or one pointing at null, means a user is opening the file, so the dialog supplies
// the settings; otherwise the record's parser reads them from the table text.
bool ReadFrontEndSettings(WindowRecord* window, DataFileRecord* record, std::int32_t tableVersion,
                          const char** cursor, const char* end,
                          bool (*runDialog)(WindowRecord*, std::int32_t), std::int32_t index) {
  if (cursor != nullptr && *cursor != nullptr) {
    if (record->descriptorParser == nullptr ||
        !record->descriptorParser(window, record, tableVersion, cursor, end)) {
      ShowEventImportError(window, "has the wrong format.");
      return false;
    }
    return true;
  }
  return runDialog(window, index);
}

// Channels count from 0 and must fit both the file and the fixed per-record channel arrays.
bool CheckFrontEndChannel(WindowRecord* window, std::int32_t channel, std::int64_t channelCount) {
  if (channel < 0 || channel >= kMaxSweepChannels || channel >= channelCount) {
    ShowNoChannelDataMessage(window);
    return false;
  }
  return true;
}

// Opens the file only to learn the error code and closes it at once; 0 means it can be opened.
int RefusalOfUnreadableFile(const DataFileRecord* record) {
  FileHandle probe = kNoFileHandle;
  const int error = OpenExistingFile(record->path, &probe, 1);
  if (error == 0) CloseFileHandle(probe);
  return error;
}

// Passes on only the directory error and platform error codes; other open failures come back as 0.
int RefusalOfNoRegularFile(const DataFileRecord* record) {
  const int error = RefusalOfUnreadableFile(record);
  return error == EISDIR || IsPlatformErrorCode(error) ? error : 0;
}

void ShowReaderStatusText(WindowRecord* window, const char16_t* text, const char* readerName,
                          std::int32_t status) {
  char narrow[64 * 4] = {};
  ConvertToNarrowText(text, narrow, sizeof narrow);
  // The message shows at most the 63 characters the reader's buffer holds.
  std::string shown(narrow);
  // An empty reader text falls back to name and number, such as "ABF file error 5."
  if (shown.empty()) shown = std::string(readerName) + " file error " + std::to_string(status) + ".";
  ShowFileErrorText(window, shown.c_str());
}

// ---------------------------------------------------------------- byte order

std::uint16_t DecodeU16(const unsigned char* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t DecodeU32(const unsigned char* p, bool bigEndian) {
  std::uint32_t v = 0;
  // Shifting bytes in makes the result independent of the host's byte order: 01 02 03 04 gives
  // 0x01020304 as big-endian and 0x04030201 as little-endian.
  for (int i = 0; i < 4; ++i) v = v << 8 | p[bigEndian ? i : 3 - i];
  return v;
}

std::uint64_t DecodeU64(const unsigned char* p, bool bigEndian) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[bigEndian ? i : 7 - i];
  return v;
}

float DecodeF32(const unsigned char* p, bool bigEndian) {
  std::uint32_t bits = DecodeU32(p, bigEndian);
  float value;
  // Copies the bit pattern; a cast would convert the integer's numeric value instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double DecodeF64(const unsigned char* p, bool bigEndian) {
  std::uint64_t bits = DecodeU64(p, bigEndian);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Leaves raw file bytes in buffer. firstSample is passed on unscaled as the byte offset; only
// count is multiplied by bytesPerSample. For 8-byte samples the size limit allows 268,435,455
// samples.
int ReadStoredSampleBlock(WindowRecord* window, DataFileRecord* record, std::int32_t firstSample,
                          std::int32_t count, std::int32_t bytesPerSample, double* buffer) {
  const std::int64_t bytes = static_cast<std::int64_t>(count) * bytesPerSample;
  if (count < 0 || firstSample < 0 || bytes > INT32_MAX) {
    ShowFileReadError(window, record->path, 0);
    return -1;
  }
  if (count > 0 && ReadFileBlock(window, record, firstSample, buffer, static_cast<std::int32_t>(bytes)) != 0) {
    return -1;
  }
  return 0;
}

void CloseFrontEndFileHandle(DataFileRecord* record) {
  if (record->fileHandle != kNoFileHandle) CloseFileHandle(record->fileHandle);
  // Clearing the handle makes a second call do nothing.
  record->fileHandle = kNoFileHandle;
}

void WidenInt16Samples(double* buffer, std::int32_t count, bool bigEndian) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  // Must run from the last sample down: writing double i covers the raw samples 4i to 4i+3, which
  // have been read by then. Going upward, the first write would destroy samples 1 to 3.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    const auto value = static_cast<std::int16_t>(DecodeU16(bytes + 2 * static_cast<std::size_t>(i), bigEndian));
    buffer[i] = value;
  }
}

void WidenFloatSamples(double* buffer, std::int32_t count, bool bigEndian, bool zeroNonFinite) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  // Downward for the same reason: double i covers raw floats 2i and 2i+1.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    double value = DecodeF32(bytes + 4 * static_cast<std::size_t>(i), bigEndian);
    // When asked for, NaN and infinities become 0.
    if (zeroNonFinite && !std::isfinite(value)) value = 0;
    buffer[i] = value;
  }
}

void WidenDoubleSamples(double* buffer, std::int32_t count, bool bigEndian, bool zeroNonFinite) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  // Source and result are both 8 bytes wide, so each value replaces only itself and the direction
  // does not matter.
  for (std::int32_t i = 0; i < count; ++i) {
    double value = DecodeF64(bytes + 8 * static_cast<std::size_t>(i), bigEndian);
    if (zeroNonFinite && !std::isfinite(value)) value = 0;
    buffer[i] = value;
  }
}
