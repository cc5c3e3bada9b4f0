// The reader of the oldest Korvel layout (version 1), written by classic
// Macintosh software: big-endian 32-bit fields, Mac Roman texts, times in
// seconds since 1904, and the block entries of every channel stored inline
// in each segment record.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

constexpr std::uint64_t kHeaderSize = 160;
constexpr std::uint64_t kHeaderDistanceFromEnd = 1024;
constexpr std::uint64_t kFileText1 = 32;
constexpr std::uint64_t kDirectoryPosition = 120;
constexpr std::uint64_t kDirectorySize = 124;
constexpr std::uint64_t kSweepTable = 128;
constexpr std::uint64_t kChannelTable = 132;
constexpr std::uint64_t kBlockBufferSize = 144;
constexpr std::uint64_t kBlockValue = 148;
constexpr std::uint64_t kChannelCount = 152;
constexpr std::uint64_t kSweepCount = 156;

constexpr std::uint64_t kWord = 4;
constexpr std::uint64_t kChannelRecord = 72;
constexpr std::uint64_t kChannelName = 40;
constexpr std::uint64_t kSweepSegmentCount = 4;
constexpr std::uint64_t kSweepSamplesPerBlock = 8;
constexpr std::uint64_t kSweepFirstSegment = 16;
constexpr std::uint64_t kSegmentSampleCount = 4;
constexpr std::uint64_t kSegmentBlockCount = 8;
constexpr std::uint64_t kSegmentBlocks = 16;
constexpr std::uint64_t kBlockEntry = 8;

// Seconds from 1601-01-01 to 1904-01-01.
constexpr std::int64_t kSeconds1601To1904 = 9561628800;

std::int64_t TicksFrom1904(const std::uint8_t* field) {
  return (static_cast<std::int64_t>(LoadU32BE(field)) + kSeconds1601To1904) * 10000000;
}

std::uint64_t LoadPosition(const std::uint8_t* field) { return LoadU32BE(field); }
std::int64_t LoadValue(const std::uint8_t* field) { return LoadU32BE(field); }
std::int64_t LoadSignedCount(const std::uint8_t* field) { return LoadI32BE(field); }

constexpr KorvelNominalLayout kLayout{
    .coding =
        {
            .count = LoadU32BE,
            .position = LoadPosition,
            .value = LoadValue,
            .signedCount = LoadSignedCount,
            .real = ReadBigEndianDouble,
            .ticks = TicksFrom1904,
        },
    .fileStart = 112,
    .clockValue = 16,
    .clockDivisor = 24,
    .sweepCount = kSweepCount,
    .fileValue = 136,
    .channelMaxValue = 0,
    .channelMinValue = 8,
    .channelMaxCount = 16,
    .channelMinCount = 20,
    .channelGain = 32,
    .sweepStart = 0,
    .sweepSegmentCount = kSweepSegmentCount,
    .sweepValue = 12,
    .segmentStart = 0,
    .segmentSampleCount = kSegmentSampleCount,
    .blockEntrySize = kBlockEntry,
    .blockStoredSize = 0,
    .blockPosition = 4,
    .blockHead = 16,
};
static_assert(kHeaderSize <= kKorvelNominalHeaderCapacity);

}  // namespace

KorvelV1Reader::KorvelV1Reader() : KorvelNominalReader(kLayout), channelTable_(kKorvelNone) {}

KorvelV1Reader::~KorvelV1Reader() { KorvelV1Reader::Close(); }

// ---------------------------------------------------------------- open, close

void KorvelV1Reader::Forget() {
  fileHandle = kNullSampleFile;
  directory_.Free();
  blockBuffer_.Free();
  channelCount_ = 0;
  std::memset(header_, 0, sizeof header_);
}

int KorvelV1Reader::Open(SampleFileHandle file) {
  if (blockBuffer_.Exists() || directory_.Exists()) return kKorvelAlreadyOpen;
  fileHandle = file;
  const int status = OpenDirectory(file);
  if (status != kKorvelNoError) Forget();
  return status;
}

int KorvelV1Reader::OpenDirectory(SampleFileHandle file) {
  int status = ReadKorvelVersionHeader(file, kHeaderDistanceFromEnd, header_, kHeaderSize,
                                       &fileSize_, &lastOsError);
  if (status != kKorvelNoError) return status;
  const std::uint64_t sweepCount = LoadU32BE(header_ + kSweepCount);
  if (sweepCount == 0) return kKorvelNoData;
  const std::uint64_t dirSize = LoadU32BE(header_ + kDirectorySize);
  const std::uint64_t sweepTable = LoadU32BE(header_ + kSweepTable);
  const std::uint64_t channelTable = LoadU32BE(header_ + kChannelTable);
  const std::uint64_t channels = LoadU32BE(header_ + kChannelCount);
  if (!RangeInside(sweepTable, kWord * sweepCount, dirSize) ||
      !RangeInside(channelTable, kChannelRecord * channels, dirSize))
    return kKorvelCorrupted;
  status = ReadKorvelDirectory(file, fileSize_, LoadU32BE(header_ + kDirectoryPosition), dirSize,
                               &directory_, &lastOsError);
  if (status != kKorvelNoError) return status;
  channelTable_ = channelTable;
  channelCount_ = static_cast<std::int32_t>(channels);
  sweepTable_ = sweepTable;
  blockBufferSize_ = LoadU32BE(header_ + kBlockBufferSize);
  if (!blockBuffer_.Allocate(KorvelBufferAllocation(blockBufferSize_, fileSize_)))
    return kKorvelOutOfMemory;
  return kKorvelNoError;
}

void KorvelV1Reader::Close() {
  directory_.Free();
  blockBuffer_.Free();
  channelCount_ = 0;
  selectedSweep_ = selectedSegment_ = kKorvelNone;
  std::memset(header_, 0, sizeof header_);
  if (fileHandle != kNullSampleFile) CloseSampleFile(fileHandle);
  fileHandle = kNullSampleFile;
}

// ---------------------------------------------------------------- file

int KorvelV1Reader::GetBlockAuxValue(std::uint32_t* value) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  *value = LoadU32BE(header_ + kBlockValue);
  return kKorvelNoError;
}

int KorvelV1Reader::GetFileText1(char16_t* text, std::int32_t length) {
  if (text != nullptr && length >= 1)
    CopyNarrowToWideText(header_ + kFileText1, text, std::min(length, 81));
  return kKorvelNoError;
}

int KorvelV1Reader::GetFormatVersion() { return 1; }

// ---------------------------------------------------------------- channels

int KorvelV1Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = NeedFileChannel(channel);
  if (status != kKorvelNoError) return status;
  if (name != nullptr && nameLength >= 1)
    CopyNarrowToWideText(directory_.At(ChannelRecordAt(channel) + kChannelName), name,
                         std::min(nameLength, 9));
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelV1Reader::SelectSweep(std::int32_t sweep) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(sweep, LoadU32BE(header_ + kSweepCount))) return kKorvelInvalidSweep;
  const std::uint64_t record = LoadU32BE(directory_.At(sweepTable_ + kWord * sweep));
  if (!directory_.Has(record, kSweepFirstSegment)) return kKorvelCorrupted;
  // Without a block length the blocks of the sweep cannot be found.
  if (LoadU32BE(directory_.At(record + kSweepSamplesPerBlock)) == 0) return kKorvelCorrupted;
  selectedSweep_ = record;
  selectedSegment_ = kKorvelNone;
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV1Reader::SelectSegment(std::int32_t segment) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(segment, LoadU32BE(directory_.At(selectedSweep_ + kSweepSegmentCount))))
    return kKorvelInvalidSegment;
  // Segment records differ in size (their block entries are inline), so the
  // n-th is found by walking; each one must lie inside the directory.
  const std::uint64_t channels = static_cast<std::uint64_t>(channelCount_);
  std::uint64_t record = selectedSweep_ + kSweepFirstSegment;
  for (std::int32_t i = 0;; ++i) {
    if (!directory_.Has(record, kSegmentBlocks)) return kKorvelCorrupted;
    const std::uint64_t blocks = LoadU32BE(directory_.At(record + kSegmentBlockCount));
    const std::uint64_t size = kSegmentBlocks + kBlockEntry * blocks * channels;
    if (!directory_.Has(record, size)) return kKorvelCorrupted;
    if (i == segment) break;
    record += size;
  }
  selectedSegment_ = record;
  return kKorvelNoError;
}

// ---------------------------------------------------------------- records

std::uint64_t KorvelV1Reader::ChannelRecordAt(std::int32_t channel) const {
  return channelTable_ + kChannelRecord * channel;
}

// One block length for all channels of a sweep (checked at its selection).
std::uint32_t KorvelV1Reader::SamplesPerBlock(std::int32_t) const {
  return LoadU32BE(directory_.At(selectedSweep_ + kSweepSamplesPerBlock));
}

// The entries of all channels stand in the segment record, channel after
// channel; the record was range-checked when it was selected.
int KorvelV1Reader::ChannelBlocks(std::int32_t channel, std::uint64_t* entries,
                                  std::uint32_t* count) const {
  const std::uint32_t blocks = LoadU32BE(directory_.At(selectedSegment_ + kSegmentBlockCount));
  *entries = selectedSegment_ + kSegmentBlocks + kBlockEntry * std::uint64_t(blocks) * channel;
  *count = blocks;
  return kKorvelNoError;
}
