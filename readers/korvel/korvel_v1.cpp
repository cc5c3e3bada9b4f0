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
constexpr std::uint64_t kClockValue = 16;
constexpr std::uint64_t kClockDivisor = 24;
constexpr std::uint64_t kFileText1 = 32;
constexpr std::uint64_t kFileStart = 112;
constexpr std::uint64_t kDirectoryPosition = 120;
constexpr std::uint64_t kDirectorySize = 124;
constexpr std::uint64_t kSweepTable = 128;
constexpr std::uint64_t kChannelTable = 132;
constexpr std::uint64_t kFileValue = 136;
constexpr std::uint64_t kBlockBufferSize = 144;
constexpr std::uint64_t kBlockValue = 148;
constexpr std::uint64_t kChannelCount = 152;
constexpr std::uint64_t kSweepCount = 156;

constexpr std::uint64_t kWord = 4;
constexpr std::uint64_t kChannelRecord = 72;
constexpr std::uint64_t kChannelMaxValue = 0;
constexpr std::uint64_t kChannelMinValue = 8;
constexpr std::uint64_t kChannelMaxCount = 16;
constexpr std::uint64_t kChannelMinCount = 20;
constexpr std::uint64_t kChannelGain = 32;
constexpr std::uint64_t kChannelName = 40;
constexpr std::uint64_t kSweepStart = 0;
constexpr std::uint64_t kSweepSegmentCount = 4;
constexpr std::uint64_t kSweepSamplesPerBlock = 8;
constexpr std::uint64_t kSweepValue = 12;
constexpr std::uint64_t kSweepFirstSegment = 16;
constexpr std::uint64_t kSegmentStart = 0;
constexpr std::uint64_t kSegmentSampleCount = 4;
constexpr std::uint64_t kSegmentBlockCount = 8;
constexpr std::uint64_t kSegmentBlocks = 16;
constexpr std::uint64_t kBlockEntry = 8;
constexpr std::uint64_t kBlockStoredSize = 0;
constexpr std::uint64_t kBlockPosition = 4;
constexpr std::uint64_t kBlockHead = 16;

// Seconds from 1601-01-01 to 1904-01-01.
constexpr std::int64_t kSeconds1601To1904 = 9561628800;

std::int64_t TicksFrom1904(std::uint32_t seconds) {
  return (static_cast<std::int64_t>(seconds) + kSeconds1601To1904) * 10000000;
}

}  // namespace

KorvelV1Reader::KorvelV1Reader()
    : sweepTable_(kKorvelNone),
      channelScale_(0.0),
      channelOffset_(0.0),
      channelCount_(0),
      header_{},
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      channelTable_(kKorvelNone),
      fileSize_(0) {}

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
  if (!blockBuffer_.Allocate(
          KorvelBufferAllocation(LoadU32BE(header_ + kBlockBufferSize), fileSize_)))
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

// ---------------------------------------------------------------- checks

int KorvelV1Reader::NeedFile() const {
  return directory_.Exists() ? kKorvelNoError : kKorvelNotOpen;
}

int KorvelV1Reader::NeedSweep() const {
  if (!directory_.Exists()) return kKorvelNotOpen;
  return selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : kKorvelNoError;
}

int KorvelV1Reader::NeedSegment() const {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

int KorvelV1Reader::CheckChannel(std::int32_t channel) const {
  return KorvelIndexValid(channel, static_cast<std::uint64_t>(channelCount_))
             ? kKorvelNoError
             : kKorvelInvalidChannel;
}

// ---------------------------------------------------------------- file

int KorvelV1Reader::GetBlockAuxValue(std::uint32_t* value) {
  const int status = NeedFile();
  if (status != kKorvelNoError) return status;
  *value = LoadU32BE(header_ + kBlockValue);
  return kKorvelNoError;
}

int KorvelV1Reader::GetChannelCount(std::uint32_t* count) {
  *count = LoadU32BE(header_ + kChannelCount);
  return kKorvelNoError;
}

int KorvelV1Reader::GetFileAuxValue(std::int64_t* value) {
  *value = LoadU32BE(header_ + kFileValue);
  return kKorvelNoError;
}

int KorvelV1Reader::GetSampleRate(double* samplesPerSecond) {
  const std::int32_t divisor = LoadI32BE(header_ + kClockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond = ReadBigEndianDouble(header_ + kClockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelV1Reader::GetFileText1(char16_t* text, std::int32_t length) {
  if (text != nullptr && length >= 1)
    CopyNarrowToWideText(header_ + kFileText1, text, std::min(length, 81));
  return kKorvelNoError;
}

int KorvelV1Reader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = TicksFrom1904(LoadU32BE(header_ + kFileStart));
  return kKorvelNoError;
}

int KorvelV1Reader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = LoadU32BE(header_ + kFileValue);
  *startTicks = TicksFrom1904(LoadU32BE(header_ + kFileStart));
  return kKorvelNoError;
}

int KorvelV1Reader::GetFormatVersion() { return 1; }

// ---------------------------------------------------------------- channels

int KorvelV1Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  if (name != nullptr && nameLength >= 1)
    CopyNarrowToWideText(directory_.At(channelTable_ + kChannelRecord * channel + kChannelName),
                         name, std::min(nameLength, 9));
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

int KorvelV1Reader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* r = directory_.At(channelTable_ + kChannelRecord * channel);
  *count = LoadU32BE(r + kChannelMaxCount) - LoadU32BE(r + kChannelMinCount) + 1;
  return kKorvelNoError;
}

int KorvelV1Reader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  return ComputeKorvelRange(ChannelCalibration(channel), minimum, maximum);
}

int KorvelV1Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  int status = NeedFile();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  *gain =
      ReadBigEndianDouble(directory_.At(channelTable_ + kChannelRecord * channel + kChannelGain));
  *attribute = 0;
  if (units != nullptr && unitsLength >= 2) CopyKorvelLiteral(u"V", units, unitsLength);
  return kKorvelNoError;
}

KorvelCalibration KorvelV1Reader::ChannelCalibration(std::int32_t channel) const {
  const std::uint8_t* r = directory_.At(channelTable_ + kChannelRecord * channel);
  return {ReadBigEndianDouble(r + kChannelMaxValue), ReadBigEndianDouble(r + kChannelMinValue),
          static_cast<double>(LoadI32BE(r + kChannelMaxCount)),
          static_cast<double>(LoadI32BE(r + kChannelMinCount)),
          ReadBigEndianDouble(r + kChannelGain)};
}

// ---------------------------------------------------------------- sweeps

int KorvelV1Reader::GetSweepCount(std::uint32_t* count) {
  *count = LoadU32BE(header_ + kSweepCount);
  return kKorvelNoError;
}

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

int KorvelV1Reader::SelectSeriesSweepSegment(std::int32_t, std::int32_t sweep,
                                             std::int32_t segment) {
  const int status = SelectSweep(sweep);
  if (status != kKorvelNoError) return status;
  return SelectSegment(segment);
}

int KorvelV1Reader::SelectSeriesSweep(std::int32_t, std::int32_t sweep) {
  return SelectSweep(sweep);
}

int KorvelV1Reader::GetSweepAuxValue(std::int64_t* value) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadU32BE(directory_.At(selectedSweep_ + kSweepValue));
  return kKorvelNoError;
}

int KorvelV1Reader::GetSweepStartTime(std::int64_t* ticks) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *ticks = TicksFrom1904(LoadU32BE(directory_.At(selectedSweep_ + kSweepStart)));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV1Reader::GetSegmentCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = LoadU32BE(directory_.At(selectedSweep_ + kSweepSegmentCount));
  return kKorvelNoError;
}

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

int KorvelV1Reader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = LoadU32BE(directory_.At(selectedSegment_ + kSegmentSampleCount));
  return kKorvelNoError;
}

int KorvelV1Reader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = LoadU32BE(directory_.At(selectedSegment_ + kSegmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

std::uint32_t KorvelV1Reader::BlockSamples(std::uint32_t block) const {
  return KorvelNominalBlockSamples(LoadU32BE(directory_.At(selectedSweep_ + kSweepSamplesPerBlock)),
                                   LoadU32BE(directory_.At(selectedSegment_ + kSegmentSampleCount)),
                                   block);
}

int KorvelV1Reader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  *count = LoadU32BE(directory_.At(selectedSegment_ + kSegmentBlockCount));
  return kKorvelNoError;
}

int KorvelV1Reader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                        std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, LoadU32BE(directory_.At(selectedSegment_ + kSegmentBlockCount))))
    return kKorvelInvalidBlock;
  *count = BlockSamples(static_cast<std::uint32_t>(block));
  return kKorvelNoError;
}

int KorvelV1Reader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                                double* samples) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::int64_t segmentSamples =
      LoadU32BE(directory_.At(selectedSegment_ + kSegmentSampleCount));
  if (count < 1 || first < 0 || std::int64_t(first) + count > segmentSamples)
    return kKorvelInvalidSection;
  const std::uint32_t blocks = LoadU32BE(directory_.At(selectedSegment_ + kSegmentBlockCount));
  const std::int64_t perBlock = std::min<std::int64_t>(
      LoadU32BE(directory_.At(selectedSweep_ + kSweepSamplesPerBlock)), segmentSamples);
  const KorvelCalibration calibration = ChannelCalibration(channel);
  const KorvelBlockSource source{fileHandle,
                                 fileSize_,
                                 &lastOsError,
                                 &blockBuffer_,
                                 LoadU32BE(header_ + kBlockBufferSize),
                                 kBlockHead,
                                 KorvelEscape::Add};
  return ReadKorvelBlockRun(
      blocks, static_cast<std::uint32_t>(first / perBlock), first % perBlock, count, samples,
      [&](std::uint32_t b) -> std::int64_t { return BlockSamples(b); },
      [&](std::uint32_t b, std::int64_t from, std::int64_t n, double* out) {
        // The segment's entries were range-checked when it was selected.
        const std::uint8_t* entry =
            directory_.At(selectedSegment_ + kSegmentBlocks +
                          kBlockEntry * (std::uint64_t(blocks) * channel + b));
        return DecodeKorvelBlock(source, LoadU32BE(entry + kBlockPosition),
                                 LoadU32BE(entry + kBlockStoredSize), calibration,
                                 static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(n),
                                 &channelScale_, &channelOffset_, out);
      });
}
