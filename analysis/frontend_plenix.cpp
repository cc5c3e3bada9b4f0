// Plenix sample files. Every length and offset of the record headers is
// checked against the file: a record must have at least one channel, a
// positive interval and all its samples inside the file. A trailing record
// that the file does not hold completely (a file cut while it was written)
// is not read; the complete records before it are.
#include "analysis/frontend_plenix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/text.h"

namespace {

// File header, in the file's byte order.
constexpr std::int64_t kPlenixFileHeaderBytes = 4;
constexpr std::size_t kPlenixFileMagic = 0;    // u16, kPlenixMagic
constexpr std::size_t kPlenixFileVersion = 2;  // u16
constexpr std::uint16_t kPlenixVersion = 1;

// Record header (kPlenixRecordHeaderBytes); the record's samples follow it,
// channel after channel.
constexpr std::size_t kRecordName = 0;          // 80 bytes, NUL-terminated
constexpr std::size_t kRecordInterval = 80;     // f32, s
constexpr std::size_t kRecordSampleCount = 84;  // i32, per channel
constexpr std::size_t kRecordChannelCount = 88;  // i32
constexpr std::int32_t kSampleBytes = 4;        // f32

bool BigEndian(const DataFileRecord* record) { return record->plenixHeader.byteSwap != 0; }

// Called for each complete record with its header and the offset of its
// samples; returns false to stop (after reporting).
template <typename Visit>
bool ForEachPlenixRecord(WindowRecord* window, DataFileRecord* record, Visit visit) {
  std::int64_t length = 0;
  int error = GetFileLength64(record->fileHandle, &length);
  if (error != 0) {
    ShowFileReadError(window, record->path, error);
    return false;
  }
  const bool be = BigEndian(record);
  std::int64_t offset = kPlenixFileHeaderBytes;
  while (offset < length) {
    if (length - offset < kPlenixRecordHeaderBytes) break;  // a header cut short
    unsigned char h[kPlenixRecordHeaderBytes];
    if (ReadFileBlock(window, record, offset, h, kPlenixRecordHeaderBytes) != 0) return false;
    PlenixRecordHeader header{};
    std::memcpy(header.name, h + kRecordName, sizeof header.name);
    header.name[sizeof header.name - 1] = '\0';
    header.interval = DecodeF32(h + kRecordInterval, be);
    header.sampleCount = static_cast<std::int32_t>(DecodeU32(h + kRecordSampleCount, be));
    header.channelCount = static_cast<std::int32_t>(DecodeU32(h + kRecordChannelCount, be));
    if (header.channelCount < 1 || header.sampleCount < 0 || !std::isfinite(header.interval) ||
        header.interval <= 0) {
      ShowWrongFileTypeMessage(window);
      return false;
    }
    const std::int64_t samplesOffset = offset + kPlenixRecordHeaderBytes;
    // Compared by division: the product of two file values may not fit.
    const std::int64_t channelBytes = static_cast<std::int64_t>(header.sampleCount) * kSampleBytes;
    if (channelBytes > 0 && header.channelCount > (length - samplesOffset) / channelBytes) break;  // cut short
    const std::int64_t sampleBytes = channelBytes * header.channelCount;
    if (!visit(header, samplesOffset)) return false;
    offset = samplesOffset + sampleBytes;
  }
  return true;
}

// The channels that can be read: the smallest channel count of the complete
// records that hold samples, and no more than a sweep record keeps (0 for
// none); false after a reported failure. A record without samples holds
// none of the channels it claims (the file need not have room for them), so
// its count says nothing.
bool ScanPlenixChannels(WindowRecord* window, DataFileRecord* record, std::int32_t* channels) {
  std::int32_t smallest = kMaxSweepChannels;
  bool any = false;
  bool read = ForEachPlenixRecord(window, record, [&](const PlenixRecordHeader& header, std::int64_t) {
    if (header.sampleCount == 0) return true;
    smallest = std::min(smallest, header.channelCount);
    any = true;
    return true;
  });
  *channels = any ? smallest : 0;
  return read;
}

}  // namespace

bool CheckPlenixHeader(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  // A file too short for the file header (an empty one too) is no Plenix
  // file, not a failed read.
  std::int64_t length = 0;
  if (int error = GetFileLength64(record->fileHandle, &length); error != 0) {
    ShowFileReadError(window, record->path, error);
    return false;
  }
  if (length < kPlenixFileHeaderBytes) {
    ShowWrongFileTypeMessage(window);
    return false;
  }
  unsigned char h[kPlenixFileHeaderBytes];
  if (ReadFileBlock(window, record, 0, h, kPlenixFileHeaderBytes) != 0) return false;
  PlenixFileHeader& f = record->plenixHeader;
  bool bigEndian = DecodeU16(h + kPlenixFileMagic, false) != kPlenixMagic;
  f.byteSwap = bigEndian ? 1 : 0;
  f.magic = DecodeU16(h + kPlenixFileMagic, bigEndian);
  f.version = DecodeU16(h + kPlenixFileVersion, bigEndian);
  if (f.magic != kPlenixMagic || f.version != kPlenixVersion) {
    ShowWrongFileTypeMessage(window);
    return false;
  }
  return true;
}

std::int32_t GetPlenixChannelCount(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return 0;
  std::int32_t channels = 0;
  return ScanPlenixChannels(window, record, &channels) ? channels : 0;
}

bool OpenPlenixDataFile(WindowRecord* window, std::int32_t index, std::int32_t, const char** cursor,
                        const char* end) {
  if (!CheckPlenixHeader(window, index)) return false;
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  std::int32_t channels = 0;
  if (!ScanPlenixChannels(window, record, &channels)) return false;
  if (channels == 0) {
    // Not one complete record: nothing to offer.
    ShowNoChannelDataMessage(window);
    return false;
  }
  if (cursor != nullptr && *cursor != nullptr) {
    // Plenix lines have the same fields in every table version.
    if (record->descriptorParser == nullptr || !record->descriptorParser(window, record, 1, cursor, end)) {
      ShowEventImportError(window, "has the wrong format.");
      return false;
    }
  } else if (!UiRunPlenixChannelDialog(window, index, channels)) {
    return false;
  }
  if (!CheckFrontEndChannel(window, record->plenix.channel, channels)) return false;
  if (BuildPlenixSweepTable(window, index) != 0) return false;
  // A channel chosen in the dialog becomes the next default only now that
  // the file has opened with it (an event table's line is no choice).
  const bool fromDialog = cursor == nullptr || *cursor == nullptr;
  if (fromDialog) DocumentOf(window)->fileTable.plenixChannel = record->plenix.channel;
  return true;
}

int BuildPlenixSweepTable(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return -1;
  std::int32_t longest = 0;
  bool built = ForEachPlenixRecord(window, record, [&](const PlenixRecordHeader& header, std::int64_t samples) {
    if (!AddHeaderSweepRecord(window, record, "", 0.0, 0.0, 1.0 / (2.0 * header.interval))) return false;
    return AddPlenixBlockRecords(window, &header, record, samples, 0.0, &longest) == 0;
  });
  if (!built) return -1;
  record->longestSweep = longest;
  return 0;
}

int AddPlenixBlockRecords(WindowRecord* window, const PlenixRecordHeader* header, DataFileRecord* record,
                          std::int64_t samplesOffset, double startTime, std::int32_t* longest) {
  SweepPieceLayout layout{};
  layout.name = header->name;
  layout.startTime = startTime;
  layout.samplingInterval = header->interval;
  layout.scaleFactor = 1.0;
  layout.channelCount = std::min(header->channelCount, kMaxSweepChannels);
  for (std::int32_t c = 0; c < layout.channelCount; ++c) {
    layout.firstSample[c] = samplesOffset + static_cast<std::int64_t>(c) * header->sampleCount * kSampleBytes;
  }
  layout.sampleStride = kSampleBytes;
  return AddSplitSweepRecords(window, record, header->sampleCount, layout, longest, nullptr) ? 0 : -1;
}

int ReadPlenixSweep(WindowRecord* window, DataFileRecord* record, std::int32_t, std::int32_t firstSample,
                    std::int32_t count, const std::int32_t[3], double* buffer, double** samples) {
  if (ReadStoredSampleBlock(window, record, firstSample, count, kSampleBytes, buffer) != 0) return -1;
  WidenFloatSamples(buffer, count, BigEndian(record), true);
  *samples = buffer;
  return 0;
}

int PreparePlenixDataFile(DataFileRecord* record) {
  record->plenix.channel = 0;
  return 0;
}

void ClosePlenixDataFile(WindowRecord*, DataFileRecord* record) {
  CloseFrontEndFileHandle(record);
}

void InitPlenixFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitMessageModule();
}
