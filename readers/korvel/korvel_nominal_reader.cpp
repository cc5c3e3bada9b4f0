// The reader of the layouts with a nominal block length (version words 2 and
// 1): every block of a segment holds the nominal number of samples but the
// last, each channel has one calibration for the whole file, and the codes
// use the escape that adds a 16-bit step. Where the layouts' fields stand and
// how their numbers are stored comes from their tables.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

// Starts with nothing open and nothing selected: the kKorvelNone marks are what the selection
// checks compare with, and a channel count of zero leaves no valid channel index.
KorvelNominalReader::KorvelNominalReader(const KorvelNominalLayout& layout)
    : layout_(layout),
      sweepTable_(kKorvelNone),
      channelScale_(0.0),
      channelOffset_(0.0),
      channelCount_(0),
      header_{},
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      fileSize_(0),
      blockBufferSize_(0) {}

KorvelNominalReader::~KorvelNominalReader() = default;

// ---------------------------------------------------------------- checks

int KorvelNominalReader::NeedFile() const {
  // The directory stands for the open file. Even an empty one exists once allocated, so a file
  // with an empty directory still counts as open.
  return directory_.Exists() ? kKorvelNoError : kKorvelNotOpen;
}

// The file is tested before the selection, so a closed reader says so instead of reporting a
// missing sweep. selectedSweep_ is the offset of the sweep's record in the directory, not the
// sweep's index.
int KorvelNominalReader::NeedSweep() const {
  if (!directory_.Exists()) return kKorvelNotOpen;
  return selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : kKorvelNoError;
}

// Builds on NeedSweep, so the first missing step is the one reported: the file, then the sweep,
// then the segment.
int KorvelNominalReader::NeedSegment() const {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

// Does not ask whether a file is open; callers test that first, through NeedFile or NeedSegment.
int KorvelNominalReader::CheckChannel(std::int32_t channel) const {
  return KorvelIndexValid(channel, static_cast<std::uint64_t>(channelCount_))
             ? kKorvelNoError
             : kKorvelInvalidChannel;
}

int KorvelNominalReader::NeedFileChannel(std::int32_t channel) const {
  const int status = NeedFile();
  return status != kKorvelNoError ? status : CheckChannel(channel);
}

// Reads the channel's record without a check of its own, so callers must have checked the channel.
// The list must follow the member order of KorvelCalibration. The counts are read as signed
// numbers, since the lowest one may be negative.
KorvelCalibration KorvelNominalReader::ChannelCalibration(std::int32_t channel) const {
  const KorvelFieldCoding& c = layout_.coding;
  const std::uint8_t* r = directory_.At(ChannelRecordAt(channel));
  return {c.real(r + layout_.channelMaxValue), c.real(r + layout_.channelMinValue),
          static_cast<double>(c.signedCount(r + layout_.channelMaxCount)),
          static_cast<double>(c.signedCount(r + layout_.channelMinCount)),
          c.real(r + layout_.channelGain)};
}

// ---------------------------------------------------------------- file

int KorvelNominalReader::GetChannelCount(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(channelCount_);
  return kKorvelNoError;
}

// Reads the header held by the reader, not the directory, and so depends on no selection.
int KorvelNominalReader::GetFileAuxValue(std::int64_t* value) {
  *value = layout_.coding.value(header_ + layout_.fileValue);
  return kKorvelNoError;
}

int KorvelNominalReader::GetSampleRate(double* samplesPerSecond) {
  // The rate is stored as a clock value and a divisor: 100000 and 4 give 25000 samples per second.
  // A zero divisor is refused before the division, and the output stays unwritten.
  const std::int64_t divisor = layout_.coding.signedCount(header_ + layout_.clockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond =
      layout_.coding.real(header_ + layout_.clockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelNominalReader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = layout_.coding.ticks(header_ + layout_.fileStart);
  return kKorvelNoError;
}

// Gives the results of GetFileAuxValue and GetFileStartTime in one call, from the same two header
// fields.
int KorvelNominalReader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = layout_.coding.value(header_ + layout_.fileValue);
  *startTicks = layout_.coding.ticks(header_ + layout_.fileStart);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- channels

int KorvelNominalReader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  const int status = NeedFileChannel(channel);
  if (status != kKorvelNoError) return status;
  // Both ends of the range are levels themselves, hence the added 1: counts from 0 to 4095 make
  // 4096 levels.
  const std::uint8_t* r = directory_.At(ChannelRecordAt(channel));
  *count = layout_.coding.count(r + layout_.channelMaxCount) -
           layout_.coding.count(r + layout_.channelMinCount) + 1;
  return kKorvelNoError;
}

// The limits are the calibration's values divided by the gain. A zero gain or equal counts come
// back as kKorvelCorrupted.
int KorvelNominalReader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  const int status = NeedFileChannel(channel);
  if (status != kKorvelNoError) return status;
  return ComputeKorvelRange(ChannelCalibration(channel), minimum, maximum);
}

// These layouts store no units: their values are volts.
int KorvelNominalReader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                        std::int32_t unitsLength, std::uint32_t* attribute) {
  const int status = NeedFileChannel(channel);
  if (status != kKorvelNoError) return status;
  *gain = ChannelCalibration(channel).gain;
  *attribute = 0;
  // The letter and its terminator need two units; a smaller buffer is left as it was, while the
  // gain is still returned.
  if (units != nullptr && unitsLength >= 2) CopyKorvelLiteral(u"V", units, unitsLength);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelNominalReader::GetSweepCount(std::uint32_t* count) {
  *count = layout_.coding.count(header_ + layout_.sweepCount);
  return kKorvelNoError;
}

// One series: the series index is ignored.
int KorvelNominalReader::SelectSeriesSweepSegment(std::int32_t, std::int32_t sweep,
                                                  std::int32_t segment) {
  // The sweep goes first because segments are looked up in the selected sweep. If the segment is
  // then refused, this method does not bring the earlier sweep back.
  const int status = SelectSweep(sweep);
  if (status != kKorvelNoError) return status;
  return SelectSegment(segment);
}

int KorvelNominalReader::SelectSeriesSweep(std::int32_t, std::int32_t sweep) {
  return SelectSweep(sweep);
}

int KorvelNominalReader::GetSweepAuxValue(std::int64_t* value) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = layout_.coding.value(directory_.At(selectedSweep_ + layout_.sweepValue));
  return kKorvelNoError;
}

int KorvelNominalReader::GetSweepStartTime(std::int64_t* ticks) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *ticks = layout_.coding.ticks(directory_.At(selectedSweep_ + layout_.sweepStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelNominalReader::GetSegmentCount(std::uint32_t* count) {
  // Needs a sweep but no segment, so a caller can learn the count before choosing one.
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = layout_.coding.count(directory_.At(selectedSweep_ + layout_.sweepSegmentCount));
  return kKorvelNoError;
}

// One count serves the whole segment: ReadSamples holds each channel to it, whatever the channel's
// block length.
int KorvelNominalReader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = layout_.coding.count(directory_.At(selectedSegment_ + layout_.segmentSampleCount));
  return kKorvelNoError;
}

int KorvelNominalReader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = layout_.coding.value(directory_.At(selectedSegment_ + layout_.segmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

std::uint32_t KorvelNominalReader::BlockSamples(std::int32_t channel, std::uint32_t block) const {
  // Only the nominal block length depends on the channel; the sample count is the segment's. The
  // directory is read here without a test, so callers must have made sure of the selected segment
  // and the channel.
  return KorvelNominalBlockSamples(
      SamplesPerBlock(channel),
      layout_.coding.count(directory_.At(selectedSegment_ + layout_.segmentSampleCount)), block);
}

// The number comes from the channel's block table, not from dividing the samples by the block
// length. The offset of the entries matters to ReadSamples alone and is dropped here.
int KorvelNominalReader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t entries = 0;
  return ChannelBlocks(channel, &entries, count);
}

int KorvelNominalReader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                             std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t entries = 0;
  std::uint32_t blocks = 0;
  status = ChannelBlocks(channel, &entries, &blocks);
  if (status != kKorvelNoError) return status;
  // The index is held against the block table, not against the samples. A block that the table
  // lists but that would start after the segment's last sample is valid and answers 0.
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  *count = BlockSamples(channel, static_cast<std::uint32_t>(block));
  return kKorvelNoError;
}

int KorvelNominalReader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
                                     double* samples) {
  const KorvelNominalLayout& l = layout_;
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::int64_t segmentSamples =
      l.coding.count(directory_.At(selectedSegment_ + l.segmentSampleCount));
  // An empty request is refused, not answered with nothing. The sum is made in 64 bits so it
  // cannot overflow. In a segment of 2500 samples, first 2300 passes with count 200 but not with
  // 201.
  if (count < 1 || first < 0 || std::int64_t(first) + count > segmentSamples)
    return kKorvelInvalidSection;
  std::uint64_t entries = 0;
  std::uint32_t blocks = 0;
  status = ChannelBlocks(channel, &entries, &blocks);
  if (status != kKorvelNoError) return status;

  // Every block but the last holds the nominal count, so the first block
  // is found by division (the count was checked to be positive at open or
  // at the sweep's selection).
  const std::int64_t perBlock = std::min<std::int64_t>(SamplesPerBlock(channel), segmentSamples);
  const KorvelCalibration calibration = ChannelCalibration(channel);
  // The blocks share the one blockBuffer_, and each read overwrites the last, so a block must be
  // decoded before the next is read.
  const KorvelBlockSource source{fileHandle,       fileSize_,   &lastOsError,     &blockBuffer_,
                                 blockBufferSize_, l.blockHead, KorvelEscape::Add};
  // With 1000 samples per block and first 2300, the run starts in block 2 at its sample 300.
  return ReadKorvelBlockRun(
      blocks, static_cast<std::uint32_t>(first / perBlock), first % perBlock, count, samples,
      [&](std::uint32_t b) -> std::int64_t { return BlockSamples(channel, b); },
      [&](std::uint32_t b, std::int64_t from, std::int64_t n, double* out) {
        // The entries are addressed by offset into the directory: if an entry takes 32 bytes, that
        // of block 2 stands 64 bytes after the first.
        const std::uint8_t* entry = directory_.At(entries + l.blockEntrySize * b);
        // The part before from is still decoded, though not written, because each code builds on
        // the one before. One calibration serves all blocks, so channelScale_ and channelOffset_
        // end up the same whichever block comes last.
        return DecodeKorvelBlock(source, l.coding.position(entry + l.blockPosition),
                                 l.coding.count(entry + l.blockStoredSize), calibration,
                                 static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(n),
                                 &channelScale_, &channelOffset_, out);
      });
}
