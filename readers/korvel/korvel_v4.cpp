// The reader of Korvel layout version 4: one series of sweeps, 40-byte
// calibration entries, 8-byte parameter values, and markers whose kinds come
// from the parameter descriptors. Blocks are coded as in version 5.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

constexpr std::uint64_t kHeaderSize = 448;
constexpr std::uint64_t kHeaderDistanceFromEnd = 976;
constexpr std::uint64_t kFileStart = 0;
constexpr std::uint64_t kFileText1 = 16;
constexpr std::uint64_t kFileText2 = 176;
constexpr std::uint64_t kClockValue = 336;
constexpr std::uint64_t kClockDivisor = 344;
constexpr std::uint64_t kChannelCount = 352;
constexpr std::uint64_t kBlockBufferSize = 360;
constexpr std::uint64_t kBlockValue = 368;
constexpr std::uint64_t kFurtherCalibrations = 376;
constexpr std::uint64_t kParameterCount = 384;
constexpr std::uint64_t kMarkerBufferSize = 392;
constexpr std::uint64_t kSweepCount = 408;
constexpr std::uint64_t kFileValue = 416;
constexpr std::uint64_t kDirectorySize = 424;
constexpr std::uint64_t kDirectoryPosition = 432;
constexpr std::uint64_t kSweepTable = 440;

constexpr std::uint64_t kWord = 8;
constexpr std::uint64_t kChannelTableStart = 64;
constexpr std::uint64_t kChannelRecord = 96;
constexpr std::uint64_t kDescriptor = 312;
constexpr std::uint64_t kDescriptorText1 = 0;
constexpr std::uint64_t kDescriptorText4 = 160;
constexpr std::uint64_t kDescriptorText3 = 224;
constexpr std::uint64_t kDescriptorText2 = 256;
constexpr std::uint64_t kDescriptorKind = 304;
constexpr std::uint64_t kCalibration = 40;
constexpr std::uint64_t kCalMaxValue = 0;
constexpr std::uint64_t kCalMinValue = 8;
constexpr std::uint64_t kCalMaxCount = 16;
constexpr std::uint64_t kCalMinCount = 24;
constexpr std::uint64_t kCalGain = 32;
constexpr std::uint64_t kParameterValue = 8;
constexpr std::uint64_t kSweepName = 0;
constexpr std::uint64_t kSweepStart = 224;
constexpr std::uint64_t kSweepSegmentCount = 232;
constexpr std::uint64_t kSweepValue = 240;
constexpr std::uint64_t kSweepAttachmentTable = 248;
constexpr std::uint64_t kSweepSegmentTable = 256;
constexpr std::uint64_t kSweepMarkerBlockCount = 264;
constexpr std::uint64_t kSweepMarkerBlocks = 272;
constexpr std::uint64_t kSegmentStart = 0;
constexpr std::uint64_t kSegmentSampleCount = 8;
constexpr std::uint64_t kSegmentBlockTables = 16;
constexpr std::uint64_t kBlockEntry = 32;
constexpr std::uint64_t kBlockStoredSize = 0;
constexpr std::uint64_t kBlockSampleCount = 8;
constexpr std::uint64_t kBlockPosition = 24;
constexpr std::uint64_t kBlockHead = 64;

constexpr std::uint64_t kMarkerFixed = 48;
constexpr std::uint32_t kTextMarker = 0;
constexpr std::uint32_t kDataMarker = 4;
constexpr std::uint32_t kNoAttachment = 0xFFFFFFFFu;

struct MarkerKinds {
  const std::uint8_t* descriptors;
  std::uint32_t count;
};

int DecodeMarker(const void* context, const std::uint8_t* r, std::uint64_t room,
                 KorvelMarkerEntry* e, std::uint64_t* length) {
  const auto* kinds = static_cast<const MarkerKinds*>(context);
  *length = KorvelLow32(r + 0);
  const std::uint32_t descriptor = KorvelLow32(r + 8);
  if (descriptor >= kinds->count) return kKorvelMarkersCorrupted;
  const std::uint32_t kind =
      KorvelLow32(kinds->descriptors + kDescriptor * descriptor + kDescriptorKind);
  const std::uint32_t payload = KorvelLow32(r + 32);
  e->code = descriptor;
  e->position = LoadI64LE(r + 16);
  e->value = LoadF64LE(r + 24);
  e->textOffset = e->dataOffset = kMarkerFixed;
  if (kind == kTextMarker) {
    e->textLength = payload;
    e->isText = 1;
    if (kMarkerFixed + 2 * std::uint64_t(payload) > room) return kKorvelMarkersCorrupted;
  } else if (kind == kDataMarker) {
    e->dataSize = payload;
    if (kMarkerFixed + std::uint64_t(payload) > room) return kKorvelMarkersCorrupted;
  } else {
    e->attachmentSize = static_cast<std::int32_t>(payload);
    e->attachmentIndex = KorvelLow32(r + 40);
    e->hasAttachment = e->attachmentIndex != kNoAttachment ? 1 : 0;
  }
  return kKorvelNoError;
}

}  // namespace

KorvelV4Reader::KorvelV4Reader()
    : channelScale_(0.0),
      channelOffset_(0.0),
      sweepTable_(kKorvelNone),
      segmentTable_(kKorvelNone),
      blockTableOffsets_(kKorvelNone),
      header_{},
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      channelTable_(kKorvelNone),
      descriptorTable_(kKorvelNone),
      calibration_(kKorvelNone),
      parameterValues_(kKorvelNone),
      fileSize_(0) {}

KorvelV4Reader::~KorvelV4Reader() { KorvelV4Reader::Close(); }

// ---------------------------------------------------------------- open, close

void KorvelV4Reader::Forget() {
  fileHandle = kNullSampleFile;
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  std::memset(header_, 0, sizeof header_);
}

int KorvelV4Reader::Open(SampleFileHandle file) {
  if (blockBuffer_.Exists() || markers_.readBuffer.Exists() || directory_.Exists())
    return kKorvelAlreadyOpen;
  fileHandle = file;
  int status = GetKorvelFileSize(file, &fileSize_, &lastOsError);
  if (status == kKorvelNoError && fileSize_ < kHeaderDistanceFromEnd) status = kKorvelCorrupted;
  if (status == kKorvelNoError)
    status = ReadKorvelFileAt(file, fileSize_, fileSize_ - kHeaderDistanceFromEnd, header_,
                              kHeaderSize, &lastOsError);
  if (status != kKorvelNoError) {
    Forget();
    return status;
  }
  const std::uint64_t sweepCount = KorvelLow32(header_ + kSweepCount);
  if (sweepCount == 0) {
    Forget();
    return kKorvelNoData;
  }

  const std::uint64_t dirSize = KorvelLow32(header_ + kDirectorySize);
  const std::uint64_t dirPosition = LoadU64LE(header_ + kDirectoryPosition);
  const std::uint64_t channels = KorvelLow32(header_ + kChannelCount);
  const std::uint64_t parameters = KorvelLow32(header_ + kParameterCount);
  const std::uint64_t sweepTable = KorvelLow32(header_ + kSweepTable);
  const std::uint64_t descriptors = kChannelTableStart + kChannelRecord * channels;
  if (!RangeInside(dirPosition, dirSize, fileSize_) ||
      !RangeInside(kChannelTableStart, kChannelRecord * channels, dirSize) ||
      !RangeInside(descriptors, kDescriptor * parameters, dirSize) ||
      !RangeInside(sweepTable, kWord * sweepCount, dirSize)) {
    Forget();
    return kKorvelCorrupted;
  }
  if (!directory_.Allocate(dirSize)) {
    Forget();
    return kKorvelOutOfMemory;
  }
  status = ReadKorvelFileAt(file, fileSize_, dirPosition, directory_.Data(), dirSize, &lastOsError);
  if (status != kKorvelNoError) {
    Forget();
    return status;
  }
  channelTable_ = kChannelTableStart;
  descriptorTable_ = descriptors;
  sweepTable_ = sweepTable;
  markers_.readBufferSize = KorvelLow32(header_ + kMarkerBufferSize);
  if (!blockBuffer_.Allocate(
          KorvelBufferAllocation(KorvelLow32(header_ + kBlockBufferSize), fileSize_)) ||
      !markers_.readBuffer.Allocate(KorvelBufferAllocation(markers_.readBufferSize, fileSize_))) {
    Forget();
    return kKorvelOutOfMemory;
  }
  return kKorvelNoError;
}

void KorvelV4Reader::Close() {
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  markers_.Clear();
  selectedSweep_ = selectedSegment_ = kKorvelNone;
  segmentTable_ = blockTableOffsets_ = calibration_ = parameterValues_ = kKorvelNone;
  std::memset(header_, 0, sizeof header_);
  if (fileHandle != kNullSampleFile) CloseSampleFile(fileHandle);
  fileHandle = kNullSampleFile;
}

// ---------------------------------------------------------------- checks

int KorvelV4Reader::NeedSegment() const {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

int KorvelV4Reader::CheckChannel(std::int32_t channel) const {
  return KorvelIndexValid(channel, KorvelLow32(header_ + kChannelCount)) ? kKorvelNoError
                                                                         : kKorvelInvalidChannel;
}

// ---------------------------------------------------------------- file

int KorvelV4Reader::GetBlockAuxValue(std::uint32_t* value) {
  *value = KorvelLow32(header_ + kBlockValue);
  return kKorvelNoError;
}

int KorvelV4Reader::GetChannelCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kChannelCount);
  return kKorvelNoError;
}

int KorvelV4Reader::GetParameterCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kParameterCount);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFileAuxValue(std::int64_t* value) {
  *value = LoadI64LE(header_ + kFileValue);
  return kKorvelNoError;
}

int KorvelV4Reader::GetSampleRate(double* samplesPerSecond) {
  const std::int64_t divisor = LoadI64LE(header_ + kClockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond = ReadDoubleField(header_ + kClockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFileText1(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText1, 80, text, length);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFileText2(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText2, 80, text, length);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = LoadI64LE(header_ + kFileValue);
  *startTicks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV4Reader::GetFormatVersion() { return 4; }

// ---------------------------------------------------------------- channels

int KorvelV4Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(channelTable_ + kChannelRecord * channel), 16, name,
                      nameLength);
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

int KorvelV4Reader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  int status = selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  *count =
      static_cast<std::uint32_t>(LoadU64LE(cal + kCalMaxCount) - LoadU64LE(cal + kCalMinCount) + 1);
  return kKorvelNoError;
}

int KorvelV4Reader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  int status = selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  return ComputeKorvelRange(LoadF64LE(cal + kCalMaxValue), LoadF64LE(cal + kCalMinValue),
                            static_cast<double>(LoadI64LE(cal + kCalMaxCount)),
                            static_cast<double>(LoadI64LE(cal + kCalMinCount)),
                            LoadF64LE(cal + kCalGain), minimum, maximum);
}

int KorvelV4Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  int status = selectedSweep_ == kKorvelNone ? kKorvelNoSweepSelected : CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  *gain = LoadF64LE(directory_.At(calibration_ + kCalibration * channel + kCalGain));
  *attribute = 0;
  if (units != nullptr && unitsLength >= 2) CopyKorvelLiteral(u"V", units, unitsLength);
  return kKorvelNoError;
}

int KorvelV4Reader::ComputeChannelScale(std::int32_t channel) {
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  return ComputeKorvelScale(LoadF64LE(cal + kCalMaxValue), LoadF64LE(cal + kCalMinValue),
                            static_cast<double>(LoadI64LE(cal + kCalMaxCount)),
                            static_cast<double>(LoadI64LE(cal + kCalMinCount)),
                            LoadF64LE(cal + kCalGain), &channelScale_, &channelOffset_);
}

// ---------------------------------------------------------------- parameters

int KorvelV4Reader::GetParameterInfo(std::int32_t parameter, char16_t* text1, std::int32_t length1,
                                     char16_t* text2, std::int32_t length2, char16_t* text3,
                                     std::int32_t length3, std::uint32_t* value, char16_t* text4,
                                     std::int32_t length4) {
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + kParameterCount)))
    return kKorvelInvalidChannel;
  const std::uint8_t* d = directory_.At(descriptorTable_ + kDescriptor * parameter);
  CopyKorvelFieldText(d + kDescriptorText1, 80, text1, length1);
  CopyKorvelFieldText(d + kDescriptorText2, 16, text2, length2);
  CopyKorvelFieldText(d + kDescriptorText3, 16, text3, length3);
  CopyKorvelFieldText(d + kDescriptorText4, 32, text4, length4);
  if (value) *value = 0;
  return kKorvelNoError;
}

int KorvelV4Reader::GetParameterValue(std::int32_t parameter, double* value) {
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + kParameterCount)))
    return kKorvelInvalidChannel;
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  *value = LoadF64LE(directory_.At(parameterValues_ + kParameterValue * parameter));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelV4Reader::GetSweepCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kSweepCount);
  return kKorvelNoError;
}

int KorvelV4Reader::SelectSweepRecord(std::int32_t sweep, bool* changed) {
  if (!KorvelIndexValid(sweep, KorvelLow32(header_ + kSweepCount))) return kKorvelInvalidSweep;
  const std::uint64_t entries = std::uint64_t(KorvelLow32(header_ + kChannelCount)) +
                                KorvelLow32(header_ + kFurtherCalibrations);
  const std::uint64_t parameters = KorvelLow32(header_ + kParameterCount);
  const std::uint64_t calibration = KorvelLow32(directory_.At(sweepTable_ + kWord * sweep));
  const std::uint64_t values = calibration + kCalibration * entries;
  const std::uint64_t header = values + kParameterValue * parameters;
  if (!directory_.Has(calibration,
                      kCalibration * entries + kParameterValue * parameters + kSweepMarkerBlocks))
    return kKorvelCorrupted;
  const std::uint64_t segments = KorvelLow32(directory_.At(header + kSweepSegmentCount));
  const std::uint64_t segmentTable = KorvelLow32(directory_.At(header + kSweepSegmentTable));
  if (!directory_.Has(segmentTable, kWord * segments)) return kKorvelCorrupted;
  *changed = header != selectedSweep_;
  calibration_ = calibration;
  parameterValues_ = values;
  selectedSweep_ = header;
  segmentTable_ = segmentTable;
  selectedSegment_ = blockTableOffsets_ = kKorvelNone;
  return kKorvelNoError;
}

int KorvelV4Reader::SelectSweep(std::int32_t sweep) {
  bool changed = false;
  const int status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  return changed ? LoadMarkers() : kKorvelNoError;
}

int KorvelV4Reader::SelectSeriesSweepSegment(std::int32_t, std::int32_t sweep,
                                             std::int32_t segment) {
  const int status = SelectSweep(sweep);
  if (status != kKorvelNoError) return status;
  return SelectSegment(segment);
}

int KorvelV4Reader::SelectSeriesSweep(std::int32_t, std::int32_t sweep) {
  return SelectSweep(sweep);
}

int KorvelV4Reader::GetSweepName(char16_t* text, std::int32_t length) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  CopyKorvelFieldText(directory_.At(selectedSweep_ + kSweepName), 80, text, length);
  return kKorvelNoError;
}

int KorvelV4Reader::GetSweepAuxValue(std::int64_t* value) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  *value = LoadI64LE(directory_.At(selectedSweep_ + kSweepValue));
  return kKorvelNoError;
}

int KorvelV4Reader::GetSweepStartTime(std::int64_t* ticks) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  *ticks = LoadI64LE(directory_.At(selectedSweep_ + kSweepStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV4Reader::GetSegmentCount(std::uint32_t* count) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  *count = KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount));
  return kKorvelNoError;
}

int KorvelV4Reader::SelectSegment(std::int32_t segment) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  if (!KorvelIndexValid(segment, KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount))))
    return kKorvelInvalidSegment;
  const std::uint64_t record = KorvelLow32(directory_.At(segmentTable_ + kWord * segment));
  const std::uint64_t channels = KorvelLow32(header_ + kChannelCount);
  if (!directory_.Has(record, kSegmentBlockTables + kWord * channels)) return kKorvelCorrupted;
  selectedSegment_ = record;
  blockTableOffsets_ = record + kSegmentBlockTables;
  return kKorvelNoError;
}

int KorvelV4Reader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  return kKorvelNoError;
}

int KorvelV4Reader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = LoadI64LE(directory_.At(selectedSegment_ + kSegmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

int KorvelV4Reader::LocateBlocks(std::int32_t channel, std::uint64_t* table,
                                 std::uint32_t* count) const {
  const std::uint64_t t = KorvelLow32(directory_.At(blockTableOffsets_ + kWord * channel));
  if (!directory_.Has(t, kWord)) return kKorvelCorrupted;
  const std::uint32_t n = KorvelLow32(directory_.At(t));
  if (!directory_.Has(t + kWord, kBlockEntry * n)) return kKorvelCorrupted;
  *table = t;
  *count = n;
  return kKorvelNoError;
}

int KorvelV4Reader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  return LocateBlocks(channel, &table, count);
}

int KorvelV4Reader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                        std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  *count = KorvelLow32(directory_.At(table + kWord + kBlockEntry * block + kBlockSampleCount));
  return kKorvelNoError;
}

int KorvelV4Reader::DecodeBlock(std::int32_t channel, std::int32_t block, std::int32_t first,
                                std::int32_t count, double* samples) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  const std::uint8_t* entry = directory_.At(table + kWord + kBlockEntry * block);
  const std::int64_t blockSamples = KorvelLow32(entry + kBlockSampleCount);
  if (count < 1 || first < 0 || std::int64_t(first) + count > blockSamples)
    return kKorvelInvalidSection;
  const std::uint64_t stored = KorvelLow32(entry + kBlockStoredSize);
  status =
      ReadKorvelBlock(fileHandle, fileSize_, LoadU64LE(entry + kBlockPosition), stored, kBlockHead,
                      KorvelLow32(header_ + kBlockBufferSize), blockBuffer_, &lastOsError);
  if (status != kKorvelNoError) return status;
  status = ComputeChannelScale(channel);
  if (status != kKorvelNoError) return status;
  return DecodeKorvelCodes(blockBuffer_.Data() + kBlockHead, stored - kBlockHead,
                           KorvelEscape::Replace, static_cast<std::uint64_t>(first),
                           static_cast<std::uint64_t>(count), channelScale_, channelOffset_,
                           samples);
}

int KorvelV4Reader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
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
  auto blockSamples = [&](std::uint32_t b) -> std::int64_t {
    return KorvelLow32(directory_.At(table + kWord + kBlockEntry * b + kBlockSampleCount));
  };

  std::uint32_t block = 0;
  std::int64_t offset = first;
  while (block < blocks && blockSamples(block) <= offset) offset -= blockSamples(block++);
  std::int64_t wanted = count;
  while (wanted > 0) {
    if (block >= blocks) return kKorvelCorrupted;
    const std::int64_t n = std::min(wanted, blockSamples(block) - offset);
    if (n > 0) {
      status =
          DecodeBlock(channel, static_cast<std::int32_t>(block), static_cast<std::int32_t>(offset),
                      static_cast<std::int32_t>(n), samples);
      if (status != kKorvelNoError) return status;
      samples += n;
      wanted -= n;
    }
    ++block;
    offset = 0;
  }
  return kKorvelNoError;
}

// ---------------------------------------------------------------- markers

int KorvelV4Reader::LoadMarkers() {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  const MarkerKinds kinds{directory_.At(descriptorTable_), KorvelLow32(header_ + kParameterCount)};
  KorvelMarkerSweep sweep{};
  sweep.file = fileHandle;
  sweep.fileSize = fileSize_;
  sweep.lastOsError = &lastOsError;
  sweep.directory = &directory_;
  sweep.blockEntries = selectedSweep_ + kSweepMarkerBlocks;
  sweep.blockCount = KorvelLow32(directory_.At(selectedSweep_ + kSweepMarkerBlockCount));
  sweep.attachmentTable = KorvelLow32(directory_.At(selectedSweep_ + kSweepAttachmentTable));
  sweep.fixedPart = kMarkerFixed;
  sweep.decode = DecodeMarker;
  sweep.context = &kinds;
  return LoadKorvelMarkers(&markers_, sweep);
}

int KorvelV4Reader::GetMarkerInfo(std::int32_t marker, std::uint32_t* code, std::int64_t* position,
                                  double* value, std::uint32_t* textLength, std::uint32_t* dataSize,
                                  std::int64_t* attachmentSize) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return GetKorvelMarkerInfo(markers_, marker, code, position, value, textLength, dataSize,
                             attachmentSize);
}

int KorvelV4Reader::GetMarkerCodes(std::int32_t first, std::int32_t count, std::uint32_t* codes) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return GetKorvelMarkerCodes(markers_, first, count, codes);
}

int KorvelV4Reader::GetMarkerCount(std::uint32_t* count) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  *count = static_cast<std::uint32_t>(markers_.count);
  return kKorvelNoError;
}

int KorvelV4Reader::GetMarkerData(std::int32_t marker, void* buffer, std::uint32_t size) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return GetKorvelMarkerData(markers_, marker, buffer, size);
}

int KorvelV4Reader::ReadMarkerAttachment(std::int32_t marker, void* buffer, std::uint32_t size) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return ReadKorvelMarkerAttachment(markers_, directory_, fileHandle, fileSize_, &lastOsError,
                                    marker, buffer, size);
}

int KorvelV4Reader::GetMarkerText(std::int32_t marker, char16_t* text, std::int32_t length) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return GetKorvelMarkerText(markers_, marker, text, length);
}

int KorvelV4Reader::GetMarkerTimes(std::int32_t first, std::int32_t count, double* seconds) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  double rate = 0.0;
  const int status = GetSampleRate(&rate);
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerTimes(markers_, rate, first, count, seconds);
}

int KorvelV4Reader::GetMarkerValues(std::int32_t first, std::int32_t count, double* values) {
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return GetKorvelMarkerValues(markers_, first, count, values);
}
