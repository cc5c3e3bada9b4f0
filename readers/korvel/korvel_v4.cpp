// The reader of Korvel layout version 4: one series of sweeps, 40-byte
// calibration entries, 8-byte parameter values, and markers whose kinds come
// from the parameter descriptors. Blocks are coded as in version 5; the table
// reader does the work from this layout's offsets.
#include "readers/korvel/korvel_reader.h"

namespace {

constexpr std::uint64_t kDescriptor = 312;
constexpr std::uint64_t kDescriptorKind = 304;

// Marker record: the fixed part, then the payload of its kind (a text, data,
// or nothing for a marker whose payload is an attachment).
constexpr std::uint64_t kMarkerLength = 0;      // 8-byte word, bytes of the whole record
constexpr std::uint64_t kMarkerDescriptor = 8;  // 8-byte word, parameter descriptor number
constexpr std::uint64_t kMarkerPosition = 16;   // i64, samples
constexpr std::uint64_t kMarkerValue = 24;      // f64
constexpr std::uint64_t kMarkerPayload = 32;    // 8-byte word: text units, data bytes or attachment bytes
constexpr std::uint64_t kMarkerAttachment = 40;  // 8-byte word, attachment block number
constexpr std::uint64_t kMarkerFixed = 48;
constexpr std::uint32_t kTextMarker = 0;
constexpr std::uint32_t kDataMarker = 4;
constexpr std::uint32_t kNoAttachment = 0xFFFFFFFFu;

int DecodeMarker(const void* context, const std::uint8_t* r, std::uint64_t room,
                 KorvelMarkerEntry* e, std::uint64_t* length) {
  const auto* kinds = static_cast<const KorvelDescriptorTable*>(context);
  *length = KorvelLow32(r + kMarkerLength);
  const std::uint32_t descriptor = KorvelLow32(r + kMarkerDescriptor);
  if (descriptor >= kinds->count) return kKorvelMarkersCorrupted;
  const std::uint32_t kind =
      KorvelLow32(kinds->descriptors + kDescriptor * descriptor + kDescriptorKind);
  const std::uint32_t payload = KorvelLow32(r + kMarkerPayload);
  e->code = descriptor;
  e->position = LoadI64LE(r + kMarkerPosition);
  e->value = LoadF64LE(r + kMarkerValue);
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
    e->attachmentIndex = KorvelLow32(r + kMarkerAttachment);
    e->hasAttachment = e->attachmentIndex != kNoAttachment ? 1 : 0;
  }
  return kKorvelNoError;
}

constexpr KorvelTableLayout kLayout{
    .headerSize = 448,
    .headerDistanceFromEnd = 976,
    .fileStart = 0,
    .fileText1 = 16,
    .fileText2 = 176,
    .clockValue = 336,
    .clockDivisor = 344,
    .channelCount = 352,
    .blockBufferSize = 360,
    .blockValue = 368,
    .furtherCalibrations = 376,
    .parameterCount = 384,
    .markerBufferSize = 392,
    .directorySize = 424,
    .directoryPosition = 432,
    .fileValue = 416,
    .hasSeries = false,
    .topCount = 408,  // sweeps
    .topTable = 440,
    .seriesSweepCount = kKorvelNone,
    .seriesSweepTable = kKorvelNone,
    .channelRecordSize = 96,
    .descriptorSize = kDescriptor,
    .descriptorText1 = 0,
    .descriptorText2 = 256,
    .descriptorText2Units = 16,
    .descriptorText3 = 224,
    .descriptorText4 = 160,
    .descriptorValue = kKorvelNone,
    .calibrationSize = 40,
    .parameterValueSize = 8,
    .sweepName = 0,
    .sweepStart = 224,
    .sweepSegmentCount = 232,
    .sweepValue = 240,
    .sweepAttachmentTable = 248,
    .sweepSegmentTable = 256,
    .sweepMarkerBlockCount = 264,
    .sweepMarkerBlocks = 272,
    .markerFixedPart = kMarkerFixed,
    .decodeMarker = DecodeMarker,
};
static_assert(kLayout.headerSize <= kKorvelTableHeaderCapacity);

}  // namespace

KorvelV4Reader::KorvelV4Reader() : KorvelTableReader(kLayout) {}

KorvelV4Reader::~KorvelV4Reader() = default;

int KorvelV4Reader::GetFormatVersion() { return 4; }

int KorvelV4Reader::GetChannelName(std::int32_t channel, char16_t* name, std::int32_t nameLength,
                                   char16_t* text2, std::int32_t text2Length) {
  const int status = CheckChannel(channel);
  if (status != kKorvelNoError) return status;
  CopyKorvelFieldText(ChannelRecordAt(channel), 16, name, nameLength);
  WriteKorvelEmptyText(text2, text2Length);
  return kKorvelNoError;
}

// This layout stores no units: its values are volts.
int KorvelV4Reader::GetChannelGain(std::int32_t channel, double* gain, char16_t* units,
                                   std::int32_t unitsLength, std::uint32_t* attribute) {
  const int status = NeedSweepChannel(channel);
  if (status != kKorvelNoError) return status;
  *gain = CalibrationGain(channel);
  *attribute = 0;
  if (units != nullptr && unitsLength >= 2) CopyKorvelLiteral(u"V", units, unitsLength);
  return kKorvelNoError;
}

// The layout has one series: the series index is ignored.
int KorvelV4Reader::SelectSeriesSweep(std::int32_t, std::int32_t sweep) {
  return SelectSweep(sweep);
}
