// The reader of the newest Korvel layout (version word 6): a version header
// near the end of the file, a directory of series, sweep and segment records
// read whole at open, and delta-coded sample blocks read on demand.
#include <algorithm>
#include <cstring>

#include "readers/korvel/korvel_reader.h"

namespace {

// Version header: 1392 bytes; the trailer that holds it is a 48-byte
// signature copy and the header, each padded to whole kilobytes.
constexpr std::uint64_t kHeaderSize = 1392;
constexpr std::uint64_t HeaderDistanceFromEnd() {
  return 2048 + 1024 - 48;  // RoundUp(48 + 1392, 1024) + RoundUp(48, 1024) - 48
}
constexpr std::uint64_t kFileStart = 0;
constexpr std::uint64_t kFileText1 = 16;
constexpr std::uint64_t kFileText2 = 528;
constexpr std::uint64_t kClockValue = 1040;
constexpr std::uint64_t kClockDivisor = 1048;
constexpr std::uint64_t kChannelCount = 1056;
constexpr std::uint64_t kBlockBufferSize = 1064;
constexpr std::uint64_t kBlockValue = 1072;
constexpr std::uint64_t kParameterCount = 1080;
constexpr std::uint64_t kMarkerBufferSize = 1088;
constexpr std::uint64_t kSeriesCount = 1096;
constexpr std::uint64_t kFileValue = 1104;
constexpr std::uint64_t kDirectorySize = 1112;
constexpr std::uint64_t kDirectoryPosition = 1120;
constexpr std::uint64_t kSeriesTable = 1128;

// Directory records.
constexpr std::uint64_t kChannelTableStart = 64;
constexpr std::uint64_t kChannelRecord = 136;
constexpr std::uint64_t kChannelName = 0;
constexpr std::uint64_t kChannelText2 = 32;
constexpr std::uint64_t kChannelUnits = 96;
constexpr std::uint64_t kChannelAttribute = 128;
constexpr std::uint64_t kDescriptor = 496;
constexpr std::uint64_t kDescriptorText1 = 8;
constexpr std::uint64_t kDescriptorText2 = 168;
constexpr std::uint64_t kDescriptorText4 = 328;
constexpr std::uint64_t kDescriptorText3 = 392;
constexpr std::uint64_t kDescriptorValue = 424;
constexpr std::uint64_t kSeriesName = 0;
constexpr std::uint64_t kSeriesProtocol = 160;
constexpr std::uint64_t kSeriesStart = 320;
constexpr std::uint64_t kSeriesSweepCount = 328;
constexpr std::uint64_t kSeriesSweepTable = 336;
constexpr std::uint64_t kCalibration = 48;
constexpr std::uint64_t kCalMaxValue = 0;
constexpr std::uint64_t kCalMinValue = 8;
constexpr std::uint64_t kCalMaxCount = 16;
constexpr std::uint64_t kCalMinCount = 24;
constexpr std::uint64_t kCalGain = 32;
constexpr std::uint64_t kParameterValue = 40;
constexpr std::uint64_t kSweepName = 0;
constexpr std::uint64_t kSweepText2 = 160;
constexpr std::uint64_t kSweepText3 = 320;
constexpr std::uint64_t kSweepStart = 480;
constexpr std::uint64_t kSweepSegmentCount = 488;
constexpr std::uint64_t kSweepValue = 496;
constexpr std::uint64_t kSweepAttachmentTable = 504;
constexpr std::uint64_t kSweepSegmentTable = 512;
constexpr std::uint64_t kSweepMarkerBlockCount = 520;
constexpr std::uint64_t kSweepMarkerBlocks = 528;
constexpr std::uint64_t kSegmentStart = 0;
constexpr std::uint64_t kSegmentSampleCount = 8;
constexpr std::uint64_t kSegmentBlockTables = 16;
constexpr std::uint64_t kBlockEntry = 32;
constexpr std::uint64_t kBlockStoredSize = 0;
constexpr std::uint64_t kBlockSampleCount = 8;
constexpr std::uint64_t kBlockPosition = 24;
constexpr std::uint64_t kBlockHead = 64;

// Directory offsets and counts are stored in 8-byte words.
constexpr std::uint64_t kWord = 8;

// Marker record.
constexpr std::uint64_t kMarkerFixed = 64;

int DecodeMarker(const void*, const std::uint8_t* r, std::uint64_t room, KorvelMarkerEntry* e,
                 std::uint64_t* length) {
  *length = KorvelLow32(r + 0);
  e->code = KorvelLow32(r + 8);
  e->position = LoadI64LE(r + 16);
  e->value = LoadF64LE(r + 24);
  e->textLength = KorvelLow32(r + 32);
  e->dataSize = KorvelLow32(r + 40);
  e->attachmentSize = LoadI64LE(r + 48);
  e->attachmentIndex = KorvelLow32(r + 56);
  e->textOffset = kMarkerFixed;
  e->dataOffset = kMarkerFixed + 2 * std::uint64_t(e->textLength);
  e->isText = 1;
  e->hasAttachment = e->attachmentSize > 0 ? 1 : 0;
  if (e->dataOffset + e->dataSize > room) return kKorvelMarkersCorrupted;
  return kKorvelNoError;
}

}  // namespace

KorvelV5Reader::KorvelV5Reader(std::uint32_t subVersion)
    : subVersion_(subVersion),
      channelScale_(0.0),
      channelOffset_(0.0),
      seriesTable_(kKorvelNone),
      sweepTable_(kKorvelNone),
      segmentTable_(kKorvelNone),
      blockTableOffsets_(kKorvelNone),
      header_{},
      selectedSeries_(kKorvelNone),
      selectedSweep_(kKorvelNone),
      selectedSegment_(kKorvelNone),
      channelTable_(kKorvelNone),
      descriptorTable_(kKorvelNone),
      calibration_(kKorvelNone),
      parameterValues_(kKorvelNone),
      fileSize_(0) {}

KorvelV5Reader::~KorvelV5Reader() { KorvelV5Reader::Close(); }

// ---------------------------------------------------------------- open, close

void KorvelV5Reader::Forget() {
  fileHandle = kNullSampleFile;
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  std::memset(header_, 0, sizeof header_);
}

int KorvelV5Reader::Open(SampleFileHandle file) {
  if (blockBuffer_.Exists() || markers_.readBuffer.Exists() || directory_.Exists())
    return kKorvelAlreadyOpen;
  fileHandle = file;
  int status = GetKorvelFileSize(file, &fileSize_, &lastOsError);
  if (status == kKorvelNoError && fileSize_ < HeaderDistanceFromEnd()) status = kKorvelCorrupted;
  if (status == kKorvelNoError)
    status = ReadKorvelFileAt(file, fileSize_, fileSize_ - HeaderDistanceFromEnd(), header_,
                              kHeaderSize, &lastOsError);
  if (status != kKorvelNoError) {
    Forget();
    return status;
  }
  const std::uint64_t seriesCount = KorvelLow32(header_ + kSeriesCount);
  if (seriesCount == 0) {
    Forget();
    return kKorvelNoData;
  }

  // The directory and its fixed tables must lie where the header says.
  const std::uint64_t dirSize = KorvelLow32(header_ + kDirectorySize);
  const std::uint64_t dirPosition = LoadU64LE(header_ + kDirectoryPosition);
  const std::uint64_t channels = KorvelLow32(header_ + kChannelCount);
  const std::uint64_t parameters = KorvelLow32(header_ + kParameterCount);
  const std::uint64_t seriesTable = KorvelLow32(header_ + kSeriesTable);
  const std::uint64_t descriptors = kChannelTableStart + kChannelRecord * channels;
  if (!RangeInside(dirPosition, dirSize, fileSize_) ||
      !RangeInside(kChannelTableStart, kChannelRecord * channels, dirSize) ||
      !RangeInside(descriptors, kDescriptor * parameters, dirSize) ||
      !RangeInside(seriesTable, kWord * seriesCount, dirSize)) {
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
  seriesTable_ = seriesTable;
  markers_.readBufferSize = KorvelLow32(header_ + kMarkerBufferSize);
  if (!blockBuffer_.Allocate(
          KorvelBufferAllocation(KorvelLow32(header_ + kBlockBufferSize), fileSize_)) ||
      !markers_.readBuffer.Allocate(KorvelBufferAllocation(markers_.readBufferSize, fileSize_))) {
    Forget();
    return kKorvelOutOfMemory;
  }
  return kKorvelNoError;
}

void KorvelV5Reader::Close() {
  directory_.Free();
  blockBuffer_.Free();
  markers_.readBuffer.Free();
  markers_.Clear();
  selectedSeries_ = selectedSweep_ = selectedSegment_ = kKorvelNone;
  sweepTable_ = segmentTable_ = blockTableOffsets_ = kKorvelNone;
  calibration_ = parameterValues_ = kKorvelNone;
  // The counts of the header describe the directory that is gone.
  std::memset(header_, 0, sizeof header_);
  if (fileHandle != kNullSampleFile) CloseSampleFile(fileHandle);
  fileHandle = kNullSampleFile;
}

// ---------------------------------------------------------------- checks

int KorvelV5Reader::NeedSweep() const {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  if (selectedSweep_ == kKorvelNone) return kKorvelNoSweepSelected;
  return kKorvelNoError;
}

int KorvelV5Reader::NeedSegment() const {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return selectedSegment_ == kKorvelNone ? kKorvelNoSegmentSelected : kKorvelNoError;
}

int KorvelV5Reader::CheckChannel(std::int32_t channel) const {
  return KorvelIndexValid(channel, KorvelLow32(header_ + kChannelCount)) ? kKorvelNoError
                                                                         : kKorvelInvalidChannel;
}

// ---------------------------------------------------------------- file

int KorvelV5Reader::GetBlockAuxValue(std::uint32_t* value) {
  *value = KorvelLow32(header_ + kBlockValue);
  return kKorvelNoError;
}

int KorvelV5Reader::GetChannelCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kChannelCount);
  return kKorvelNoError;
}

int KorvelV5Reader::GetParameterCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kParameterCount);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFileAuxValue(std::int64_t* value) {
  *value = LoadI64LE(header_ + kFileValue);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSampleRate(double* samplesPerSecond) {
  const std::int64_t divisor = LoadI64LE(header_ + kClockDivisor);
  if (divisor == 0) return kKorvelCorrupted;
  *samplesPerSecond = ReadDoubleField(header_ + kClockValue) / static_cast<double>(divisor);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFileText1(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText1, 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFileText2(char16_t* text, std::int32_t length) {
  CopyKorvelFieldText(header_ + kFileText2, 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFileStartTime(std::int64_t* ticks) {
  *ticks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFileAuxPair(std::int64_t* value, std::int64_t* startTicks) {
  *value = LoadI64LE(header_ + kFileValue);
  *startTicks = LoadI64LE(header_ + kFileStart);
  return kKorvelNoError;
}

int KorvelV5Reader::GetFormatVersion() { return 5; }

int KorvelV5Reader::GetFormatSubVersion() { return static_cast<int>(subVersion_); }

// ---------------------------------------------------------------- channels

int KorvelV5Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* record = directory_.At(channelTable_ + kChannelRecord * channel);
  CopyKorvelFieldText(record + kChannelName, 16, name, nameLength);
  CopyKorvelFieldText(record + kChannelText2, 32, text2, text2Length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetChannelLevelCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSweep();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  *count =
      static_cast<std::uint32_t>(LoadU64LE(cal + kCalMaxCount) - LoadU64LE(cal + kCalMinCount) + 1);
  return kKorvelNoError;
}

int KorvelV5Reader::GetChannelRange(std::int32_t channel, double* minimum, double* maximum) {
  int status = NeedSweep();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  return ComputeKorvelRange(LoadF64LE(cal + kCalMaxValue), LoadF64LE(cal + kCalMinValue),
                            static_cast<double>(LoadI64LE(cal + kCalMaxCount)),
                            static_cast<double>(LoadI64LE(cal + kCalMinCount)),
                            LoadF64LE(cal + kCalGain), minimum, maximum);
}

int KorvelV5Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  int status = NeedSweep();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  const std::uint8_t* record = directory_.At(channelTable_ + kChannelRecord * channel);
  *gain = LoadF64LE(cal + kCalGain);
  *attribute = KorvelLow32(record + kChannelAttribute);
  CopyKorvelFieldText(record + kChannelUnits, 16, units, unitsLength);
  return kKorvelNoError;
}

int KorvelV5Reader::ComputeChannelScale(std::int32_t channel) {
  const std::uint8_t* cal = directory_.At(calibration_ + kCalibration * channel);
  return ComputeKorvelScale(LoadF64LE(cal + kCalMaxValue), LoadF64LE(cal + kCalMinValue),
                            static_cast<double>(LoadI64LE(cal + kCalMaxCount)),
                            static_cast<double>(LoadI64LE(cal + kCalMinCount)),
                            LoadF64LE(cal + kCalGain), &channelScale_, &channelOffset_);
}

// ---------------------------------------------------------------- parameters

int KorvelV5Reader::GetParameterInfo(std::int32_t parameter, char16_t* text1, std::int32_t length1,
                                     char16_t* text2, std::int32_t length2, char16_t* text3,
                                     std::int32_t length3, std::uint32_t* value, char16_t* text4,
                                     std::int32_t length4) {
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + kParameterCount)))
    return kKorvelInvalidChannel;
  const std::uint8_t* d = directory_.At(descriptorTable_ + kDescriptor * parameter);
  CopyKorvelFieldText(d + kDescriptorText1, 80, text1, length1);
  CopyKorvelFieldText(d + kDescriptorText2, 80, text2, length2);
  CopyKorvelFieldText(d + kDescriptorText3, 16, text3, length3);
  CopyKorvelFieldText(d + kDescriptorText4, 32, text4, length4);
  if (value) *value = KorvelLow32(d + kDescriptorValue);
  return kKorvelNoError;
}

int KorvelV5Reader::GetParameterValue(std::int32_t parameter, double* value) {
  if (!KorvelIndexValid(parameter, KorvelLow32(header_ + kParameterCount)))
    return kKorvelInvalidChannel;
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadF64LE(directory_.At(parameterValues_ + kParameterValue * parameter));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- series

int KorvelV5Reader::GetSeriesCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kSeriesCount);
  return kKorvelNoError;
}

int KorvelV5Reader::SelectSeries(std::int32_t series) {
  if (!KorvelIndexValid(series, KorvelLow32(header_ + kSeriesCount))) return kKorvelInvalidSeries;
  const std::uint64_t record = KorvelLow32(directory_.At(seriesTable_ + kWord * series));
  if (!directory_.Has(record, kSeriesSweepTable)) return kKorvelCorrupted;
  const std::uint64_t sweeps = KorvelLow32(directory_.At(record + kSeriesSweepCount));
  if (!directory_.Has(record + kSeriesSweepTable, kWord * sweeps)) return kKorvelCorrupted;
  selectedSeries_ = record;
  sweepTable_ = record + kSeriesSweepTable;
  selectedSweep_ = selectedSegment_ = kKorvelNone;
  segmentTable_ = blockTableOffsets_ = calibration_ = parameterValues_ = kKorvelNone;
  return kKorvelNoError;
}

int KorvelV5Reader::GetSeriesName(char16_t* text, std::int32_t length) {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  CopyKorvelFieldText(directory_.At(selectedSeries_ + kSeriesName), 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSeriesProtocolName(char16_t* text, std::int32_t length) {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  CopyKorvelFieldText(directory_.At(selectedSeries_ + kSeriesProtocol), 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSeriesStartTime(std::int64_t* ticks) {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  *ticks = LoadI64LE(directory_.At(selectedSeries_ + kSeriesStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- sweeps

int KorvelV5Reader::GetSweepCount(std::uint32_t* count) {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  *count = KorvelLow32(directory_.At(selectedSeries_ + kSeriesSweepCount));
  return kKorvelNoError;
}

// Selects sweep n of the selected series (checked: series, index, record);
// *changed tells whether the sweep header differs from the one selected
// before, i.e. whether the markers must be loaded.
int KorvelV5Reader::SelectSweepRecord(std::int32_t sweep, bool* changed) {
  if (selectedSeries_ == kKorvelNone) return kKorvelNoSeriesSelected;
  if (!KorvelIndexValid(sweep, KorvelLow32(directory_.At(selectedSeries_ + kSeriesSweepCount))))
    return kKorvelInvalidSweep;
  const std::uint64_t channels = KorvelLow32(header_ + kChannelCount);
  const std::uint64_t parameters = KorvelLow32(header_ + kParameterCount);
  const std::uint64_t calibration = KorvelLow32(directory_.At(sweepTable_ + kWord * sweep));
  const std::uint64_t values = calibration + kCalibration * channels;
  const std::uint64_t header = values + kParameterValue * parameters;
  if (!directory_.Has(calibration,
                      kCalibration * channels + kParameterValue * parameters + kSweepMarkerBlocks))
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

int KorvelV5Reader::SelectSweep(std::int32_t sweep) {
  bool changed = false;
  const int status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  return changed ? LoadMarkers() : kKorvelNoError;
}

int KorvelV5Reader::GetSweepName(char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(selectedSweep_ + kSweepName), 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSweepText2(char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(selectedSweep_ + kSweepText2), 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSweepText3(char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(directory_.At(selectedSweep_ + kSweepText3), 80, text, length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetSweepAuxValue(std::int64_t* value) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *value = LoadI64LE(directory_.At(selectedSweep_ + kSweepValue));
  return kKorvelNoError;
}

int KorvelV5Reader::GetSweepStartTime(std::int64_t* ticks) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *ticks = LoadI64LE(directory_.At(selectedSweep_ + kSweepStart));
  return kKorvelNoError;
}

int KorvelV5Reader::SelectSeriesSweepSegment(std::int32_t series, std::int32_t sweep,
                                             std::int32_t segment) {
  const std::uint64_t remembered = selectedSweep_;
  int status = SelectSeries(series);
  if (status != kKorvelNoError) return status;
  bool changed = false;
  status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  if (selectedSweep_ != remembered) {
    status = LoadMarkers();
    if (status != kKorvelNoError) return status;
  }
  return SelectSegment(segment);
}

int KorvelV5Reader::SelectSeriesSweep(std::int32_t series, std::int32_t sweep) {
  const std::uint64_t remembered = selectedSweep_;
  int status = SelectSeries(series);
  if (status != kKorvelNoError) return status;
  bool changed = false;
  status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  return selectedSweep_ != remembered ? LoadMarkers() : kKorvelNoError;
}

// ---------------------------------------------------------------- segments

int KorvelV5Reader::GetSegmentCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount));
  return kKorvelNoError;
}

int KorvelV5Reader::SelectSegment(std::int32_t segment) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(segment, KorvelLow32(directory_.At(selectedSweep_ + kSweepSegmentCount))))
    return kKorvelInvalidSegment;
  const std::uint64_t record = KorvelLow32(directory_.At(segmentTable_ + kWord * segment));
  const std::uint64_t channels = KorvelLow32(header_ + kChannelCount);
  if (!directory_.Has(record, kSegmentBlockTables + kWord * channels)) return kKorvelCorrupted;
  selectedSegment_ = record;
  blockTableOffsets_ = record + kSegmentBlockTables;
  return kKorvelNoError;
}

int KorvelV5Reader::GetSegmentSampleCount(std::int64_t* count) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *count = KorvelLow32(directory_.At(selectedSegment_ + kSegmentSampleCount));
  return kKorvelNoError;
}

int KorvelV5Reader::GetSegmentStart(std::int64_t* start) {
  const int status = NeedSegment();
  if (status != kKorvelNoError) return status;
  *start = LoadI64LE(directory_.At(selectedSegment_ + kSegmentStart));
  return kKorvelNoError;
}

// ---------------------------------------------------------------- blocks

int KorvelV5Reader::LocateBlocks(std::int32_t channel, std::uint64_t* table,
                                 std::uint32_t* count) const {
  const std::uint64_t t = KorvelLow32(directory_.At(blockTableOffsets_ + kWord * channel));
  if (!directory_.Has(t, 8)) return kKorvelCorrupted;
  const std::uint32_t n = KorvelLow32(directory_.At(t));
  if (!directory_.Has(t + 8, kBlockEntry * n)) return kKorvelCorrupted;
  *table = t;
  *count = n;
  return kKorvelNoError;
}

int KorvelV5Reader::GetBlockCount(std::int32_t channel, std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  return LocateBlocks(channel, &table, count);
}

int KorvelV5Reader::GetBlockSampleCount(std::int32_t channel, std::int32_t block,
                                        std::uint32_t* count) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  *count = KorvelLow32(directory_.At(table + 8 + kBlockEntry * block + kBlockSampleCount));
  return kKorvelNoError;
}

int KorvelV5Reader::DecodeBlock(std::int32_t channel, std::int32_t block, std::int32_t first,
                                std::int32_t count, double* samples) {
  int status = NeedSegment();
  if (status == kKorvelNoError) status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  std::uint64_t table = 0;
  std::uint32_t blocks = 0;
  status = LocateBlocks(channel, &table, &blocks);
  if (status != kKorvelNoError) return status;
  if (!KorvelIndexValid(block, blocks)) return kKorvelInvalidBlock;
  const std::uint8_t* entry = directory_.At(table + 8 + kBlockEntry * block);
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

int KorvelV5Reader::ReadSamples(std::int32_t channel, std::int32_t first, std::int32_t count,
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
    return KorvelLow32(directory_.At(table + 8 + kBlockEntry * b + kBlockSampleCount));
  };

  std::uint32_t block = 0;
  std::int64_t offset = first;
  while (block < blocks && blockSamples(block) <= offset) offset -= blockSamples(block++);
  std::int64_t wanted = count;
  while (wanted > 0) {
    // The segment claims more samples than its blocks hold.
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

int KorvelV5Reader::LoadMarkers() {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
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
  sweep.context = nullptr;
  return LoadKorvelMarkers(&markers_, sweep);
}

int KorvelV5Reader::GetMarkerInfo(std::int32_t marker, std::uint32_t* code, std::int64_t* position,
                                  double* value, std::uint32_t* textLength, std::uint32_t* dataSize,
                                  std::int64_t* attachmentSize) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerInfo(markers_, marker, code, position, value, textLength, dataSize,
                             attachmentSize);
}

int KorvelV5Reader::GetMarkerCodes(std::int32_t first, std::int32_t count, std::uint32_t* codes) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerCodes(markers_, first, count, codes);
}

int KorvelV5Reader::GetMarkerCount(std::uint32_t* count) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  *count = static_cast<std::uint32_t>(markers_.count);
  return kKorvelNoError;
}

int KorvelV5Reader::GetMarkerData(std::int32_t marker, void* buffer, std::uint32_t size) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerData(markers_, marker, buffer, size);
}

int KorvelV5Reader::ReadMarkerAttachment(std::int32_t marker, void* buffer, std::uint32_t size) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return ReadKorvelMarkerAttachment(markers_, directory_, fileHandle, fileSize_, &lastOsError,
                                    marker, buffer, size);
}

int KorvelV5Reader::GetMarkerText(std::int32_t marker, char16_t* text, std::int32_t length) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerText(markers_, marker, text, length);
}

int KorvelV5Reader::GetMarkerTimes(std::int32_t first, std::int32_t count, double* seconds) {
  int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  double rate = 0.0;
  status = GetSampleRate(&rate);
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerTimes(markers_, rate, first, count, seconds);
}

int KorvelV5Reader::GetMarkerValues(std::int32_t first, std::int32_t count, double* values) {
  const int status = NeedSweep();
  if (status != kKorvelNoError) return status;
  return GetKorvelMarkerValues(markers_, first, count, values);
}
