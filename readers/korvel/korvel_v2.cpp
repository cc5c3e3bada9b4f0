// The reader of Korvel layout version 2: little-endian 64-bit fields, the
// calibration of each channel stored once in its channel record, a nominal
// number of samples per block, and an escape that adds a 16-bit step.
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

constexpr std::uint64_t kHeaderSize = 248;
constexpr std::uint64_t kHeaderDistanceFromEnd = 976;
constexpr std::uint64_t kFileText1 = 16;
constexpr std::uint64_t kRecordCount = 184;
constexpr std::uint64_t kSweepCount = 200;
constexpr std::uint64_t kDirectorySize = 216;
constexpr std::uint64_t kDirectoryPosition = 224;
constexpr std::uint64_t kSweepTable = 232;
constexpr std::uint64_t kChannelList = 240;

constexpr std::uint64_t kWord = 8;
// Channel record list: key, payload length, payload.
constexpr std::uint64_t kRecordHead = 16;
constexpr std::uint64_t kRecordKey = 0;
constexpr std::uint64_t kRecordLength = 8;
// Channel record payload (the fields read end at the name's end).
constexpr std::uint64_t kChannelBufferSize = 0;
constexpr std::uint64_t kChannelSamplesPerBlock = 8;
constexpr std::uint64_t kChannelName = 64;
constexpr std::uint64_t kChannelFieldsEnd = 80;
constexpr std::uint64_t kSweepSegmentCount = 8;
constexpr std::uint64_t kSweepSegmentTable = 24;
constexpr std::uint64_t kSegmentBlockTables = 16;
constexpr std::uint64_t kBlockEntry = 16;

constexpr KorvelNominalLayout kLayout{
    .coding =
        {
            .count = KorvelLow32,
            .position = LoadU64LE,
            .value = LoadI64LE,
            .signedCount = LoadI64LE,
            .real = LoadF64LE,
            .ticks = LoadI64LE,
        },
    .fileStart = 0,
    .clockValue = 176,
    .clockDivisor = 192,
    .sweepCount = kSweepCount,
    .fileValue = 208,
    .channelMaxValue = 16,
    .channelMinValue = 24,
    .channelMaxCount = 32,
    .channelMinCount = 40,
    .channelGain = 56,
    .sweepStart = 0,
    .sweepSegmentCount = kSweepSegmentCount,
    .sweepValue = 16,
    .segmentStart = 0,
    .segmentSampleCount = 8,
    .blockEntrySize = kBlockEntry,
    .blockStoredSize = 0,
    .blockPosition = 8,
    .blockHead = 32,
};
static_assert(kHeaderSize <= kKorvelNominalHeaderCapacity);

}  // namespace

KorvelV2Reader::KorvelV2Reader()
    : KorvelNominalReader(kLayout), segmentTable_(kKorvelNone), blockTableOffsets_(kKorvelNone) {}

KorvelV2Reader::~KorvelV2Reader() { KorvelV2Reader::Close(); }

// ---------------------------------------------------------------- open, close

void KorvelV2Reader::Forget() {
  fileHandle = kNullSampleFile;
  directory_.Free();
  blockBuffer_.Free();
  channelRecords_.Free();
  channelCount_ = 0;
  std::memset(header_, 0, sizeof header_);
}

int KorvelV2Reader::Open(SampleFileHandle file) {
  if (blockBuffer_.Exists() || directory_.Exists()) return kKorvelAlreadyOpen;
  fileHandle = file;
  const int status = OpenList(file);
  if (status != kKorvelNoError) Forget();
  return status;
}

int KorvelV2Reader::OpenList(SampleFileHandle file) {
  int status = ReadKorvelVersionHeader(file, kHeaderDistanceFromEnd, header_, kHeaderSize,
                                       &fileSize_, &lastOsError);
  if (status != kKorvelNoError) return status;
  const std::uint64_t sweepCount = KorvelLow32(header_ + kSweepCount);
  if (sweepCount == 0) return kKorvelNoData;
  const std::uint64_t dirSize = KorvelLow32(header_ + kDirectorySize);
  const std::uint64_t sweepTable = KorvelLow32(header_ + kSweepTable);
  if (!RangeInside(sweepTable, kWord * sweepCount, dirSize)) return kKorvelCorrupted;
  status = ReadKorvelDirectory(file, fileSize_, LoadU64LE(header_ + kDirectoryPosition), dirSize,
                               &directory_, &lastOsError);
  if (status != kKorvelNoError) return status;
  sweepTable_ = sweepTable;

  // Walk the record list twice: count the channel records, then note where
  // each one's payload is. Every record must lie inside the directory and
  // every channel record must hold the fields that are read from it.
  const std::uint64_t records = KorvelLow32(header_ + kRecordCount);
  std::uint64_t channels = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::uint64_t at = KorvelLow32(header_ + kChannelList);
    std::uint64_t found = 0;
    for (std::uint64_t i = 0; i < records; ++i) {
      if (!directory_.Has(at, kRecordHead)) return kKorvelCorrupted;
      const std::int64_t key = LoadI64LE(directory_.At(at + kRecordKey));
      const std::uint64_t length = KorvelLow32(directory_.At(at + kRecordLength));
      if (!directory_.Has(at + kRecordHead, length) || (key == 0 && length < kChannelFieldsEnd))
        return kKorvelCorrupted;
      if (key == 0) {
        if (pass == 1) StoreU64LE(channelRecords_.Data() + kWord * found, at + kRecordHead);
        ++found;
      }
      at += kRecordHead + length;
    }
    if (pass == 0) {
      channels = found;
      // Without a channel there is no block length and no calibration.
      if (channels == 0) return kKorvelCorrupted;
      if (!channelRecords_.Allocate(kWord * channels)) return kKorvelOutOfMemory;
    }
  }
  channelCount_ = static_cast<std::int32_t>(channels);
  for (std::int32_t c = 0; c < channelCount_; ++c) {
    if (SamplesPerBlock(c) == 0) return kKorvelCorrupted;
  }
  blockBufferSize_ = KorvelLow32(directory_.At(ChannelRecordAt(0) + kChannelBufferSize));
  if (!blockBuffer_.Allocate(KorvelBufferAllocation(blockBufferSize_, fileSize_)))
    return kKorvelOutOfMemory;
  return kKorvelNoError;
}

void KorvelV2Reader::Close() {
  directory_.Free();
  blockBuffer_.Free();
  channelRecords_.Free();
  channelCount_ = 0;
  selectedSweep_ = selectedSegment_ = kKorvelNone;
  segmentTable_ = blockTableOffsets_ = kKorvelNone;
  std::memset(header_, 0, sizeof header_);
  if (fileHandle != kNullSampleFile) CloseSampleFile(fileHandle);
  fileHandle = kNullSampleFile;
}

// ---------------------------------------------------------------- records

std::uint64_t KorvelV2Reader::ChannelRecordAt(std::int32_t channel) const {
  return LoadU64LE(channelRecords_.At(kWord * channel));
}

std::uint32_t KorvelV2Reader::SamplesPerBlock(std::int32_t channel) const {
  return KorvelLow32(directory_.At(ChannelRecordAt(channel) + kChannelSamplesPerBlock));
}

// ---------------------------------------------------------------- file

int KorvelV2Reader::GetBlockAuxValue(std::uint32_t* value) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  *value = SamplesPerBlock(0);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFileText1(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText1, 80, text, length);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFormatVersion() { return 2; }

// ---------------------------------------------------------------- channels

int KorvelV2Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = NeedFileChannel(channel);
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(ChannelRecordAt(channel) + kChannelName), 8, name, nameLength);
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelV2Reader::SelectSweep(std::int32_t sweep) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(sweep, KorvelLow32(header_ + kSweepCount))) return kKorvelInvalidSweep;
  const std::uint64_t record = KorvelLow32(directory_.At(sweepTable_ + kWord * sweep));
  if (!directory_.Has(record, kSweepSegmentTable)) return kKorvelCorrupted;
  const std::uint64_t segments = KorvelLow32(directory_.At(record + kSweepSegmentCount));
  if (!directory_.Has(record + kSweepSegmentTable, kWord * segments)) return kKorvelCorrupted;
  selectedSweep_ = record;
  segmentTable_ = record + kSweepSegmentTable;
  selectedSegment_ = blockTableOffsets_ = kKorvelNone;
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV2Reader::SelectSegment(std::int32_t segment) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(segment, KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount))))
    return kKorvelInvalidSegment;
  const std::uint64_t record = KorvelLow32(directory_.At(segmentTable_ + kWord * segment));
  if (!directory_.Has(record, kSegmentBlockTables + kWord * std::uint64_t(channelCount_)))
    return kKorvelCorrupted;
  selectedSegment_ = record;
  blockTableOffsets_ = record + kSegmentBlockTables;
  return kKorvelNoError;
}

// ---------------------------------------------------------------- block tables

int KorvelV2Reader::ChannelBlocks(std::int32_t channel, std::uint64_t* entries,
                                  std::uint32_t* count) const {
  return LocateKorvelBlockTable(directory_,
                                KorvelLow32(directory_.At(blockTableOffsets_ + kWord * channel)),
                                kBlockEntry, entries, count);
}
