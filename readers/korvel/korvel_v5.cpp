// The reader of the newest Korvel layout (version word 6): series of sweeps,
// each sweep with its own calibration, parameter values, texts and markers.
// The table reader does the work from this layout's offsets; this file adds
// the series and the texts that only this layout stores.
#include "readers/korvel/korvel_reader.h"

namespace {

// Version header: 1392 bytes; the trailer that holds it is a 48-byte
// signature copy and the header, each padded to whole kilobytes.
constexpr std::uint64_t kHeaderDistanceFromEnd =
    2048 + 1024 - 48;  // RoundUp(48 + 1392, 1024) + RoundUp(48, 1024) - 48

// Channel record.
constexpr std::uint64_t kChannelName = 0;
constexpr std::uint64_t kChannelText2 = 32;
constexpr std::uint64_t kChannelUnits = 96;
constexpr std::uint64_t kChannelAttribute = 128;
// Series record.
constexpr std::uint64_t kSeriesName = 0;
constexpr std::uint64_t kSeriesProtocol = 160;
constexpr std::uint64_t kSeriesStart = 320;
constexpr std::uint64_t kSeriesSweepTable = 336;
// Sweep header.
constexpr std::uint64_t kSweepText2 = 160;
constexpr std::uint64_t kSweepText3 = 320;
// Directory offsets and counts are stored in 8-byte words.
constexpr std::uint64_t kWord = 8;

// Marker record: the fixed part, then the text (UTF-16) and the data.
constexpr std::uint64_t kMarkerLength = 0;          // 8-byte word, bytes of the whole record
constexpr std::uint64_t kMarkerCode = 8;            // 8-byte word
constexpr std::uint64_t kMarkerPosition = 16;       // i64, samples
constexpr std::uint64_t kMarkerValue = 24;          // f64
constexpr std::uint64_t kMarkerTextLength = 32;     // 8-byte word, UTF-16 units
constexpr std::uint64_t kMarkerDataSize = 40;       // 8-byte word, bytes
constexpr std::uint64_t kMarkerAttachmentSize = 48;  // i64, bytes
constexpr std::uint64_t kMarkerAttachment = 56;     // 8-byte word, attachment block number
constexpr std::uint64_t kMarkerFixed = 64;

int DecodeMarker(const void*, const std::uint8_t* r, std::uint64_t room, KorvelMarkerEntry* e,
                 std::uint64_t* length) {
  *length = KorvelLow32(r + kMarkerLength);
  e->code = KorvelLow32(r + kMarkerCode);
  e->position = LoadI64LE(r + kMarkerPosition);
  e->value = LoadF64LE(r + kMarkerValue);
  e->textLength = KorvelLow32(r + kMarkerTextLength);
  e->dataSize = KorvelLow32(r + kMarkerDataSize);
  e->attachmentSize = LoadI64LE(r + kMarkerAttachmentSize);
  e->attachmentIndex = KorvelLow32(r + kMarkerAttachment);
  e->textOffset = kMarkerFixed;
  e->dataOffset = kMarkerFixed + 2 * std::uint64_t(e->textLength);
  e->isText = 1;
  e->hasAttachment = e->attachmentSize > 0 ? 1 : 0;
  if (e->dataOffset + e->dataSize > room) return kKorvelMarkersCorrupted;
  return kKorvelNoError;
}

constexpr KorvelTableLayout kLayout{
    .headerSize = 1392,
    .headerDistanceFromEnd = kHeaderDistanceFromEnd,
    .fileStart = 0,
    .fileText1 = 16,
    .fileText2 = 528,
    .clockValue = 1040,
    .clockDivisor = 1048,
    .channelCount = 1056,
    .blockBufferSize = 1064,
    .blockValue = 1072,
    .furtherCalibrations = kKorvelNone,
    .parameterCount = 1080,
    .markerBufferSize = 1088,
    .directorySize = 1112,
    .directoryPosition = 1120,
    .fileValue = 1104,
    .hasSeries = true,
    .topCount = 1096,  // series
    .topTable = 1128,
    .seriesSweepCount = 328,
    .seriesSweepTable = kSeriesSweepTable,
    .channelRecordSize = 136,
    .descriptorSize = 496,
    .descriptorText1 = 8,
    .descriptorText2 = 168,
    .descriptorText2Units = 80,
    .descriptorText3 = 392,
    .descriptorText4 = 328,
    .descriptorValue = 424,
    .calibrationSize = 48,
    .parameterValueSize = 40,
    .sweepName = 0,
    .sweepStart = 480,
    .sweepSegmentCount = 488,
    .sweepValue = 496,
    .sweepAttachmentTable = 504,
    .sweepSegmentTable = 512,
    .sweepMarkerBlockCount = 520,
    .sweepMarkerBlocks = 528,
    .markerFixedPart = kMarkerFixed,
    .decodeMarker = DecodeMarker,
};
static_assert(kLayout.headerSize <= kKorvelTableHeaderCapacity);

}  // namespace

KorvelV5Reader::KorvelV5Reader(std::uint32_t subVersion)
    : KorvelTableReader(kLayout), subVersion_(subVersion) {}

KorvelV5Reader::~KorvelV5Reader() = default;

int KorvelV5Reader::GetFormatVersion() { return 5; }

int KorvelV5Reader::GetFormatSubVersion() { return static_cast<int>(subVersion_); }

// ---------------------------------------------------------------- channels

int KorvelV5Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* record = ChannelRecordAt(channel);
  CopyKorvelFieldText(record + kChannelName, 16, name, nameLength);
  CopyKorvelFieldText(record + kChannelText2, 32, text2, text2Length);
  return kKorvelNoError;
}

int KorvelV5Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  const int status = NeedSweepChannel(channel);
  if (status != kKorvelNoError) return status;
  const std::uint8_t* record = ChannelRecordAt(channel);
  *gain = CalibrationGain(channel);
  *attribute = KorvelLow32(record + kChannelAttribute);
  CopyKorvelFieldText(record + kChannelUnits, 16, units, unitsLength);
  return kKorvelNoError;
}

// ---------------------------------------------------------------- series

int KorvelV5Reader::GetSeriesCount(std::uint32_t* count) {
  *count = KorvelLow32(header_ + kLayout.topCount);
  return kKorvelNoError;
}

int KorvelV5Reader::SelectSeries(std::int32_t series) {
  if (!KorvelIndexValid(series, KorvelLow32(header_ + kLayout.topCount)))
    return kKorvelInvalidSeries;
  const std::uint64_t record = KorvelLow32(directory_.At(seriesTable_ + kWord * series));
  if (!directory_.Has(record, kSeriesSweepTable)) return kKorvelCorrupted;
  const std::uint64_t sweeps = KorvelLow32(directory_.At(record + kLayout.seriesSweepCount));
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

int KorvelV5Reader::GetSweepText2(char16_t* text, std::int32_t length) {
  return GetSweepFieldText(kSweepText2, text, length);
}

int KorvelV5Reader::GetSweepText3(char16_t* text, std::int32_t length) {
  return GetSweepFieldText(kSweepText3, text, length);
}

// Selecting a series forgets the sweep, so the markers are loaded again only
// when the sweep really differs from the one selected before.
int KorvelV5Reader::SelectSeriesSweep(std::int32_t series, std::int32_t sweep) {
  const std::uint64_t remembered = selectedSweep_;
  int status = SelectSeries(series);
  if (status != kKorvelNoError) return status;
  bool changed = false;
  status = SelectSweepRecord(sweep, &changed);
  if (status != kKorvelNoError) return status;
  return selectedSweep_ != remembered ? LoadMarkers() : kKorvelNoError;
}
