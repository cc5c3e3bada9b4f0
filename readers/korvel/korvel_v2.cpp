// The reader of Korvel layout version 2: little-endian 64-bit fields, the
// calibration of each channel stored once in its channel record, a nominal
// number of samples per block, and an escape that adds a 16-bit step.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

constexpr std::uint64_t kHeaderSize = 248;
constexpr std::uint64_t kHeaderDistanceFromEnd = 976;
constexpr std::uint64_t kFileStart = 0;
constexpr std::uint64_t kFileText1 = 16;
constexpr std::uint64_t kClockValue = 176;
constexpr std::uint64_t kRecordCount = 184;
constexpr std::uint64_t kClockDivisor = 192;
constexpr std::uint64_t kSweepCount = 200;
constexpr std::uint64_t kFileValue = 208;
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
constexpr std::uint64_t kChannelMaxValue = 16;
constexpr std::uint64_t kChannelMinValue = 24;
constexpr std::uint64_t kChannelMaxCount = 32;
constexpr std::uint64_t kChannelMinCount = 40;
constexpr std::uint64_t kChannelGain = 56;
constexpr std::uint64_t kChannelName = 64;
constexpr std::uint64_t kChannelFieldsEnd = 80;
constexpr std::uint64_t kSweepStart = 0;
constexpr std::uint64_t kSweepSegmentCount = 8;
constexpr std::uint64_t kSweepValue = 16;
constexpr std::uint64_t kSweepSegmentTable = 24;
constexpr std::uint64_t kSegmentStart = 0;
constexpr std::uint64_t kSegmentSampleCount = 8;
constexpr std::uint64_t kSegmentBlockTables = 16;
constexpr std::uint64_t kBlockEntry = 16;
constexpr std::uint64_t kBlockStoredSize = 0;
constexpr std::uint64_t kBlockPosition = 8;
constexpr std::uint64_t kBlockHead = 32;

}  // namespace

KorvelV2Reader::KorvelV2Reader()
    : sweepTable_(kKorvelNone),
      segmentTable_(kKorvelNone),
      blockTableOffsets_(kKorvelNone),
      channelScale_(0.0),
      channelOffset_(0.0),
      channelCount_(0),
      header_{},
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      fileSize_(0),
      blockBufferSize_(0) {}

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
  blockBufferSize_ = KorvelLow32(directory_.At(ChannelRecord(0) + kChannelBufferSize));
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

// ---------------------------------------------------------------- checks

int KorvelV2Reader::NeedFile() const {
  return directory_.Exists() ? kKorvelNoError : kKorvelNotOpen;
}

int KorvelV2Reader::NeedSweep() const {
  if (!directory_.Exists()) return kKorvelNotOpen;
  return selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : kKorvelNoError;
}

int KorvelV2Reader::NeedSegment() const {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

int KorvelV2Reader::CheckChannel(std::int32_t channel) const {
  return KorvelIndexValid(channel, static_cast<std::uint64_t>(channelCount_))
             ? kKorvelNoError
             : kKorvelInvalidChannel;
}

std::uint64_t KorvelV2Reader::ChannelRecord(std::int32_t channel) const {
  return LoadU64LE(channelRecords_.At(kWord * channel));
}

KorvelCalibration KorvelV2Reader::ChannelCalibration(std::int32_t channel) const {
  const std::uint8_t* r = directory_.At(ChannelRecord(channel));
  return {LoadF64LE(r + kChannelMaxValue), LoadF64LE(r + kChannelMinValue),
          static_cast<double>(LoadI64LE(r + kChannelMaxCount)),
          static_cast<double>(LoadI64LE(r + kChannelMinCount)), LoadF64LE(r + kChannelGain)};
}

std::uint32_t KorvelV2Reader::SamplesPerBlock(std::int32_t channel) const {
  return KorvelLow32(directory_.At(ChannelRecord(channel) + kChannelSamplesPerBlock));
}

// ---------------------------------------------------------------- file

int KorvelV2Reader::GetBlockAuxValue(std::uint32_t* value) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  *value = SamplesPerBlock(0);
  return kKorvelNoError;
}

int KorvelV2Reader::GetChannelCount(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(channelCount_);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFileAuxValue(std::int64_t* value) {
  *value = LoadI64LE(header_ + kFileValue);
  return kKorvelNoError;
}

int KorvelV2Reader::GetSampleRate(double* samplesPerSecond) {
  const std::int64_t divisor = LoadI64LE(header_ + kClockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond = ReadDoubleField(header_ + kClockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFileText1(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText1, 80, text, length);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = LoadI64LE(header_ + kFileValue);
  *startTicks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV2Reader::GetFormatVersion() { return 2; }

// ---------------------------------------------------------------- channels

int KorvelV2Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(ChannelRecord(channel) + kChannelName), 8, name, nameLength);
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

int KorvelV2Reader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* r = directory_.At(ChannelRecord(channel));
  *count = static_cast<std::uint32_t>(LoadU64LE(r + kChannelMaxCount) -
                                      LoadU64LE(r + kChannelMinCount) + 1);
  return kKorvelNoError;
}

int KorvelV2Reader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  return ComputeKorvelRange(ChannelCalibration(channel), minimum, maximum);
}

int KorvelV2Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  *gain = LoadF64LE(directory_.At(ChannelRecord(channel) + kChannelGain));
  *attribute = 0;
  if (units != nullptr && unitsLength >= 2) CopyKorvelLiteral(u"V", units, unitsLength);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelV2Reader::GetSweepCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kSweepCount);
  return kKorvelNoError;
}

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

int KorvelV2Reader::SelectSeriesSweepSegment(std::int32_t, std::int32_t sweep,
                                             std::int32_t segment) {
  const int status = SelectSweep(sweep);
  if (status != kKorvelNoError) return status;
  return SelectSegment(segment);
}

int KorvelV2Reader::SelectSeriesSweep(std::int32_t, std::int32_t sweep) {
  return SelectSweep(sweep);
}

int KorvelV2Reader::GetSweepAuxValue(std::int64_t* value) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadI64LE(directory_.At(selectedSweep_ + kSweepValue));
  return kKorvelNoError;
}

int KorvelV2Reader::GetSweepStartTime(std::int64_t* ticks) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *ticks = LoadI64LE(directory_.At(selectedSweep_ + kSweepStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV2Reader::GetSegmentCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount));
  return kKorvelNoError;
}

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

int KorvelV2Reader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  return kKorvelNoError;
}

int KorvelV2Reader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = LoadI64LE(directory_.At(selectedSegment_ + kSegmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

int KorvelV2Reader::LocateBlocks(std::int32_t channel, std::uint64_t* table,
                                 std::uint32_t* count) const {
  const std::uint64_t t = KorvelLow32(directory_.At(blockTableOffsets_ + kWord * channel));
  if (!directory_.Has(t, kWord)) return kKorvelCorrupted;
  const std::uint32_t n = KorvelLow32(directory_.At(t));
  if (!directory_.Has(t + kWord, kBlockEntry * n)) return kKorvelCorrupted;
  *table = t;
  *count = n;
  return kKorvelNoError;
}

// Samples in block `block`: the nominal block length, less where the
// segment ends first.
std::uint32_t KorvelV2Reader::BlockSamples(std::int32_t channel, std::uint32_t block) const {
  return KorvelNominalBlockSamples(
      SamplesPerBlock(channel), KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount)),
      block);
}

int KorvelV2Reader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  return LocateBlocks(channel, &table, count);
}

int KorvelV2Reader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                        std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  *count = BlockSamples(channel, static_cast<std::uint32_t>(block));
  return kKorvelNoError;
}

int KorvelV2Reader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                                double* samples) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::int64_t segmentSamples =
      KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  if (count < 1 || first < 0 || std::int64_t(first) + count > segmentSamples)
    return kKorvelInvalidSection;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;

  // Every block but the last holds the nominal count, so the first block
  // is found by division (the count was checked to be positive at open).
  const std::int64_t perBlock = std::min<std::int64_t>(SamplesPerBlock(channel), segmentSamples);
  const KorvelCalibration calibration = ChannelCalibration(channel);
  const KorvelBlockSource source{fileHandle,       fileSize_,  &lastOsError,     &blockBuffer_,
                                 blockBufferSize_, kBlockHead, KorvelEscape::Add};
  return ReadKorvelBlockRun(
      blocks, static_cast<std::uint32_t>(first / perBlock), first % perBlock, count, samples,
      [&](std::uint32_t b) -> std::int64_t { return BlockSamples(channel, b); },
      [&](std::uint32_t b, std::int64_t from, std::int64_t n, double* out) {
        const std::uint8_t* entry = directory_.At(table + kWord + kBlockEntry * b);
        return DecodeKorvelBlock(source, LoadU64LE(entry + kBlockPosition),
                                 KorvelLow32(entry + kBlockStoredSize), calibration,
                                 static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(n),
                                 &channelScale_, &channelOffset_, out);
      });
}
