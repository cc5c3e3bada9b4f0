// The binary exporters: Igor waves and plain floats of the Data window's
// traces, QUB data and ZUL files of the selected segments.
#include "analysis_commands/binary_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "analysis/document.h"
#include "analysis/file_choice.h"
#include "analysis/frontend_igor.h"
#include "analysis/messages.h"
#include "framework/base/decimal.h"
#include "numerics/hmm/hmm_simulator.h"

namespace {

// Program state, not a dialog's value: the last file a binary export was
// given, for the whole run; the next save dialog of these exports starts in
// its folder.
char gBinaryExportPath[kPathBufferSize] = {};

constexpr std::int32_t kInt32Max = 2147483647;

// ---------------------------------------------------------------- byte order
void PutBig(unsigned char* p, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}
void PutLittle(unsigned char* p, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
std::uint64_t DoubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---------------------------------------------------------------- files
// 0, or the write error (-1 when fewer bytes went out without one).
int WriteBytes(FileHandle file, const unsigned char* bytes, std::int32_t count) {
  std::int32_t written = count;
  const int error = WriteFileBytes(file, bytes, &written);
  if (error != 0) return error;
  return written == count ? 0 : -1;
}

// Zero bytes, a block at a time.
int WriteZeros(FileHandle file, std::int64_t count) {
  static const unsigned char kZeros[4096] = {};
  while (count > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, sizeof kZeros));
    if (int error = WriteBytes(file, kZeros, n)) return error;
    count -= n;
  }
  return 0;
}

// n values of `value`(i) in `bytes`-byte words made by `encode`, a block at a time.
template <typename Encode>
int WriteWords(FileHandle file, std::int64_t n, int bytes, Encode encode) {
  unsigned char block[4096];
  const std::int64_t perBlock = static_cast<std::int64_t>(sizeof block) / bytes;
  for (std::int64_t done = 0; done < n;) {
    const std::int64_t k = std::min(n - done, perBlock);
    for (std::int64_t i = 0; i < k; ++i) encode(block + i * bytes, done + i);
    if (int error = WriteBytes(file, block, static_cast<std::int32_t>(k * bytes))) return error;
    done += k;
  }
  return 0;
}

// Asks for the file and has `body` fill a temporary file beside it, which
// takes the chosen name only when body and the final flush succeeded.
template <typename Body>
int WriteExportFile(WindowRecord* frame, const char* title, const char* defaultName, Body body) {
  if (!ChooseFile(frame, gBinaryExportPath, title, defaultName, FileDialogSave)) return 0;
  FileReplacement job{};
  int error = BeginFileReplacement(gBinaryExportPath, &job);
  if (error == 0) {
    error = body(job.handle);
    if (error != 0) {
      AbandonFileReplacement(&job, false);
    } else {
      error = CommitFileReplacement(&job);
    }
  }
  if (error != 0) ShowFileSaveError(frame, gBinaryExportPath, error);
  return error;
}

bool IsEmpty(const SampleSpan& span) { return span.last <= span.first; }

// ---------------------------------------------------------------- single precision
// Every sample, template value and ZUL interval goes into the files as a
// 32-bit float. A double from 2^128 - 2^103 on rounds to infinity there, and
// one that is no number stays so: a reader would take either for a value.
constexpr double kSingleOverflow = 0x1.ffffffp+127;
constexpr float kLargestSingle = std::numeric_limits<float>::max();
constexpr float kSmallestNormalSingle = std::numeric_limits<float>::min();

bool SingleHolds(double value) { return std::fabs(value) < kSingleOverflow; }

// A ZUL interval must come back as the same positive interval: an infinity,
// 0 or a subnormal float (whose digits are gone) cannot stand for it.
bool SingleHoldsInterval(double seconds) {
  return seconds > 0 && SingleHolds(seconds) && static_cast<float>(seconds) >= kSmallestNormalSingle;
}

// The number as the messages show it: three significant digits.
std::string MessageNumber(double value) {
  char text[32];
  if (FormatDouble(value, 3, "g", text, sizeof text) < 0) return std::string();
  return text;
}

// The refusal of segments sampled at an interval the file cannot hold;
// `interval` states it with its unit, `file` names the file ("a ZUL file")
// and `range` what its intervals can be.
void ShowIntervalBeyondFileError(WindowRecord* frame, const std::string& interval, const char* file,
                                 const std::string& range) {
  ShowFileErrorText(frame, ("The selected segments are sampled " + interval + " apart, an interval " + file +
                            " cannot hold (its intervals are " + range + "). The file was not written.")
                               .c_str());
}

// The first of n values (0-based) that single precision cannot hold, or -1.
template <typename Value>
std::int64_t FirstBeyondSingle(std::int64_t n, Value value) {
  for (std::int64_t i = 0; i < n; ++i) {
    if (!SingleHolds(value(i))) return i;
  }
  return -1;
}

// The refusal of a value the file's floats cannot hold; `what` names it as
// "Sample 3 of the sweep" or "Point 3 of the leak template".
void ShowBeyondSingleError(WindowRecord* frame, const std::string& what) {
  ShowFileErrorText(frame, (what + " holds a current beyond " + MessageNumber(kLargestSingle) +
                            " A (of either sign) or no number, which the file's single-precision points cannot "
                            "hold. The file was not written.")
                               .c_str());
}

// ---------------------------------------------------------------- Igor waves
constexpr std::int16_t kIgorVersion2 = 2;
constexpr std::int16_t kIgorFloat32 = 2;
constexpr std::int32_t kIgorChecksumOffset = 14;
constexpr char kIgorWaveName[] = "Korveld";

// Bin header fields (version 2).
constexpr int kBinVersion = 0;     // i16
constexpr int kBinWaveSize = 2;    // i32: wave header, points and padding
constexpr int kBinNoteSize = 6;    // i32
constexpr int kBinPictureSize = 10;  // i32
// Wave header fields, from the start of the wave header.
constexpr int kWaveType = 0;         // i16
constexpr int kWaveName = 6;         // 20 bytes
constexpr int kWaveDataUnits = 34;   // 4 bytes
constexpr int kWaveTimeUnits = 38;   // 4 bytes
constexpr int kWavePointCount = 42;  // i32
constexpr int kWaveInterval = 48;    // f64, s (hsA)
constexpr int kWaveFirstTime = 56;   // f64, s (hsB)
// Everything else of the wave header (link, versions, full scale, dates,
// note handle) stays zero.

std::int64_t IgorWaveSize(std::int64_t pointCount, std::int32_t bytesPerPoint) {
  return kIgorDataFieldOffset + pointCount * bytesPerPoint + kIgorPaddingBytes;
}

// One wave of p points, point i being value(first + i).
template <typename Value>
int WriteIgorWave(WindowRecord* frame, const char* title, const char* defaultName, const IgorWaveDescription& wave,
                  Value value) {
  // The wave size field must hold the points (a longer wave has no valid file).
  if (IgorWaveSize(wave.pointCount, 4) > kInt32Max) {
    ShowFileWriteError(frame, 0);
    return -1;
  }
  return WriteExportFile(frame, title, defaultName, [&](FileHandle file) {
    unsigned char head[kIgorChecksumBytes] = {};
    EncodeIgorBinHeader(head, wave.pointCount, 4);
    EncodeIgorWaveHeader(head + kIgorBinHeaderBytes, wave);
    // The checksum also covers the first 16 bytes behind the headers: the
    // first points, then the padding's zero bytes.
    for (std::int32_t i = 0; i < std::min(wave.pointCount, kIgorPaddingBytes / 4); ++i) {
      PutBig(head + kIgorPointsOffset + 4 * i, FloatBits(value(i)), 4);
    }
    std::uint16_t sum = 0;
    AddToIgorChecksum(&sum, head, kIgorChecksumBytes, true);
    PutBig(head + kIgorChecksumOffset, static_cast<std::uint16_t>(0x10000 - sum), 2);
    if (int error = WriteBytes(file, head, kIgorPointsOffset)) return error;
    if (int error = WriteWords(file, wave.pointCount, 4,
                               [&](unsigned char* p, std::int64_t i) { PutBig(p, FloatBits(value(i)), 4); })) {
      return error;
    }
    return WriteZeros(file, kIgorPaddingBytes);
  });
}

IgorWaveDescription DescribeWave(const DataSettings& data, const SampleSpan& span) {
  IgorWaveDescription wave{};
  std::memcpy(wave.name, kIgorWaveName, sizeof kIgorWaveName);
  wave.dataType = kIgorFloat32;
  std::memcpy(wave.dataUnits, "A", 1);
  std::memcpy(wave.timeUnits, "Sec", 3);
  wave.pointCount = static_cast<std::int32_t>(span.last - span.first);
  wave.firstTime = data.loadedStart + static_cast<double>(span.first) * data.loadedInterval;
  wave.interval = data.loadedInterval;
  return wave;
}

bool HasLeakTemplate(const DocumentState* document) { return document->leakTemplate.entries != nullptr; }

SampleSpan DataWaveSpan(DocumentState* document, const DataExportView& view) {
  const DataSettings& data = document->dataSettings;
  const std::int64_t n = data.filteredBuffer != nullptr ? data.loadedPoints : 0;
  return GetExportedSampleSpan(data.loadedStart, data.loadedInterval, view, document->limitExportToWindow != 0, true,
                               n);
}

SampleSpan LeakWaveSpan(DocumentState* document, const DataExportView& view) {
  const DataSettings& data = document->dataSettings;
  const std::int64_t n = HasLeakTemplate(document) ? document->leakTemplate.templateEntries : 0;
  return GetExportedSampleSpan(data.loadedStart, data.loadedInterval, view, document->limitExportToWindow != 0, true,
                               n);
}

// ---------------------------------------------------------------- QUB data files
// How the selected segments go into a QUB file.
struct LdtLayout {
  std::int32_t padPoints;   // zero points before and after every segment
  std::uint16_t intervalUs;
  std::uint16_t scale;      // a stored value of scale stands for 100 pA
};

constexpr std::int32_t kLdtFullScale = 32767;
constexpr double kLdtLargestValue = 32767.0;
constexpr float kPicoamperesPerAmpere = 1e12f;
constexpr double kMicrosecondsPerSecond = 1e6;

// What a plan found wrong with the segments.
enum LdtPlanStatus {
  kLdtPlanned = 0,
  kLdtIntervalOutOfRange,  // not a whole number of µs from 1 to 65535
  kLdtLeaderTooLong,       // more zero points than an i32 counts
  kLdtSegmentTooLong,      // a segment's points with its pads beyond an i32
  kLdtCurrentTooLarge,
  kLdtStartTooLate,
};

// The current of a sample in pA, held in single precision as the file's
// values are made from it.
float LdtPicoamperes(float amperes) { return amperes * kPicoamperesPerAmpere; }

// The stored value of a current: its share of 100 pA times the scale, the
// fraction cut off. Not a number and infinities are stored as 0.
double LdtScaledValue(float picoamperes, std::uint16_t scale) {
  if (!std::isfinite(picoamperes)) return 0.0;
  return std::trunc(static_cast<double>(picoamperes) * scale / 100.0);
}

bool LdtValueFits(float picoamperes, std::int32_t scale) {
  return std::fabs(LdtScaledValue(picoamperes, static_cast<std::uint16_t>(scale))) <= kLdtLargestValue;
}

// The largest scale up to full scale under which the largest current still
// fits; 0 when not even scale 1 holds it.
std::int32_t LdtScaleFor(float largest) {
  if (largest == 0.0f) return 1;
  std::int32_t scale = kLdtFullScale;
  if (!LdtValueFits(largest, scale)) {
    // An estimate from the quotient, then a step either way for rounding.
    const double estimate = std::floor((kLdtLargestValue + 1) * 100.0 / largest);
    scale = static_cast<std::int32_t>(std::clamp(estimate, 0.0, kLdtLargestValue));
    while (scale > 0 && !LdtValueFits(largest, scale)) --scale;
    while (scale < kLdtFullScale && LdtValueFits(largest, scale + 1)) ++scale;
  }
  return scale;
}

// A sampling interval as the QUB refusal states it: in µs (UTF-8, as every
// text of the messages), with the decimals that show how it rounds to whole
// µs, so that 65535.6 µs reads as beyond 65535 and 0.4999 µs as below 1
// (where 0.0655 s or 0.5 µs would look in range). A value far beyond the
// range needs no more than three digits.
std::string MicrosecondsText(double seconds) {
  constexpr const char* kMicrosecondUnit = " \xC2\xB5s";
  constexpr double kFarBeyondTheRange = 1e15;  // µs
  constexpr int kMostDecimals = 17;
  const double us = seconds * kMicrosecondsPerSecond;
  char text[64];
  if (!(std::fabs(us) < kFarBeyondTheRange)) {
    if (FormatDouble(us, 3, "g", text, sizeof text) < 0) return std::string();
    return text + std::string(kMicrosecondUnit);
  }
  for (int decimals = 1; decimals <= kMostDecimals; ++decimals) {
    double shown = 0;
    if (FormatDouble(us, decimals, "f", text, sizeof text) >= 0 && ParseDouble(&shown, text) == 0 && shown != 0 &&
        std::round(shown) == std::round(us)) {
      return text + std::string(kMicrosecondUnit);
    }
  }
  FormatDoubleRoundTrip(us, text, sizeof text);
  return text + std::string(kMicrosecondUnit);
}

// A start in µs, or false when an i32 cannot hold it.
bool LdtStart(double seconds, std::int32_t* us) {
  const double value = std::round(seconds * kMicrosecondsPerSecond);
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
  *us = static_cast<std::int32_t>(value);
  return true;
}

// Fills the layout, or names the first segment (0-based) that the file
// cannot hold: its points with the pads overflow, its start lies beyond what
// the start field holds in µs, or one of its currents exceeds what even
// scale 1 stores.
LdtPlanStatus PlanLdtFile(const DocumentState* document, LdtLayout* layout, std::int32_t* badSegment) {
  const SelectedSegmentTable& table = document->selectedSegments;
  *badSegment = -1;
  const double interval = table.convertedInterval;
  const double us = std::round(interval * kMicrosecondsPerSecond);
  if (!(us >= 1 && us <= 65535)) return kLdtIntervalOutOfRange;
  layout->intervalUs = static_cast<std::uint16_t>(us);
  const double pads = std::round(document->qubLeader / interval);
  if (!(pads >= 0 && pads <= kInt32Max)) return kLdtLeaderTooLong;
  layout->padPoints = static_cast<std::int32_t>(pads);
  float largest = 0.0f;
  for (std::int32_t s = 0; s < table.count; ++s) {
    const SelectedSegment& segment = table.records[s];
    *badSegment = s;
    if (segment.sampleCount < 0 ||
        static_cast<std::int64_t>(segment.sampleCount) + 2 * static_cast<std::int64_t>(layout->padPoints) > kInt32Max) {
      return kLdtSegmentTooLong;
    }
    std::int32_t start = 0;
    if (!LdtStart(segment.startTime, &start)) return kLdtStartTooLate;
    float segmentLargest = 0.0f;
    for (std::int32_t i = 0; i < segment.sampleCount; ++i) {
      const float pA = std::fabs(LdtPicoamperes(segment.samples[i]));
      if (std::isfinite(pA)) {
        segmentLargest = std::max(segmentLargest, pA);
      } else if (std::isfinite(segment.samples[i])) {
        // A finite current whose pA overflow single precision is larger
        // still than any scale holds.
        return kLdtCurrentTooLarge;
      }
    }
    if (!LdtValueFits(segmentLargest, 1)) return kLdtCurrentTooLarge;
    largest = std::max(largest, segmentLargest);
  }
  *badSegment = -1;
  layout->scale = static_cast<std::uint16_t>(LdtScaleFor(largest));
  return kLdtPlanned;
}

std::int16_t LdtSampleValue(float amperes, std::uint16_t scale) {
  return static_cast<std::int16_t>(LdtScaledValue(LdtPicoamperes(amperes), scale));
}

// The message of a refused plan, naming what the file cannot hold: the
// interval, the leader, or the segment as the Selection window numbers it.
void ShowLdtPlanError(WindowRecord* frame, const DocumentState* document, LdtPlanStatus status,
                      std::int32_t segment) {
  const std::string number = std::to_string(segment + 1);
  const std::string points = std::to_string(kInt32Max);
  switch (status) {
    case kLdtPlanned:
      return;
    case kLdtIntervalOutOfRange:
      ShowIntervalBeyondFileError(frame, MicrosecondsText(document->selectedSegments.convertedInterval),
                                  "a QUB data file", "whole microseconds from 1 to 65535");
      return;
    case kLdtLeaderTooLong:
      ShowFileErrorText(frame, ("A leader of " + MessageNumber(document->qubLeader) + " s at " +
                                MessageNumber(document->selectedSegments.convertedInterval) +
                                " s per point is longer than a QUB data file can hold (" + points +
                                " points). The file was not written.")
                                   .c_str());
      return;
    case kLdtSegmentTooLong:
      ShowFileErrorText(frame, ("Segment " + number + " with its leader before and after holds more than " + points +
                                " points, more than a QUB data file can hold. The file was not written.")
                                   .c_str());
      return;
    case kLdtStartTooLate:
      ShowFileErrorText(frame, ("Segment " + number +
                                " starts at a time a QUB data file cannot hold (its starts reach 2147.483647 s). "
                                "The file was not written.")
                                   .c_str());
      return;
    case kLdtCurrentTooLarge:
      ShowFileErrorText(frame, ("Segment " + number +
                                " holds a current of more than 3276700 pA (of either sign), more than a QUB data "
                                "file can hold. The file was not written.")
                                   .c_str());
      return;
  }
}

int WriteLdtHeader(FileHandle file, const LdtLayout& layout) {
  unsigned char header[kLdtHeaderBytes];
  PutLittle(header, static_cast<std::uint32_t>(layout.padPoints), 4);
  PutLittle(header + 4, layout.intervalUs, 2);
  PutLittle(header + 6, layout.scale, 2);
  return WriteBytes(file, header, kLdtHeaderBytes);
}

int WriteLdtSegmentHeader(FileHandle file, const SelectedSegment& segment, const LdtLayout& layout) {
  unsigned char header[kLdtSegmentHeaderBytes];
  std::int32_t start = 0;
  LdtStart(segment.startTime, &start);  // the plan made sure it fits
  PutLittle(header, static_cast<std::uint32_t>(start), 4);
  PutLittle(header + 4, static_cast<std::uint32_t>(segment.sampleCount + 2 * layout.padPoints), 4);
  return WriteBytes(file, header, kLdtSegmentHeaderBytes);
}

int WriteLdtSegmentSamples(FileHandle file, const SelectedSegment& segment, const LdtLayout& layout) {
  if (int error = WriteZeros(file, 2 * static_cast<std::int64_t>(layout.padPoints))) return error;
  if (int error = WriteWords(file, segment.sampleCount, 2, [&](unsigned char* p, std::int64_t i) {
        PutLittle(p, static_cast<std::uint16_t>(LdtSampleValue(segment.samples[i], layout.scale)), 2);
      })) {
    return error;
  }
  return WriteZeros(file, 2 * static_cast<std::int64_t>(layout.padPoints));
}

int WriteLdtSegments(const DocumentState* document, FileHandle file, const LdtLayout& layout) {
  if (int error = WriteLdtHeader(file, layout)) return error;
  const SelectedSegmentTable& table = document->selectedSegments;
  for (std::int32_t s = 0; s < table.count; ++s) {
    if (int error = WriteLdtSegmentHeader(file, table.records[s], layout)) return error;
    if (int error = WriteLdtSegmentSamples(file, table.records[s], layout)) return error;
  }
  return 0;
}

bool HasSelectedSegments(WindowRecord* frame) {
  const SelectedSegmentTable& table = DocumentOf(frame)->selectedSegments;
  if (table.records != nullptr && table.count > 0) return true;
  ShowOpenSelectionHint(frame);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- Igor headers
void EncodeIgorBinHeader(unsigned char* out, std::int32_t pointCount, std::int32_t bytesPerPoint) {
  std::memset(out, 0, kIgorBinHeaderBytes);
  PutBig(out + kBinVersion, static_cast<std::uint16_t>(kIgorVersion2), 2);
  PutBig(out + kBinWaveSize, static_cast<std::uint32_t>(IgorWaveSize(pointCount, bytesPerPoint)), 4);
  PutBig(out + kBinNoteSize, 0, 4);
  PutBig(out + kBinPictureSize, 0, 4);
}

void EncodeIgorWaveHeader(unsigned char* out, const IgorWaveDescription& wave) {
  std::memset(out, 0, kIgorDataFieldOffset);
  PutBig(out + kWaveType, static_cast<std::uint16_t>(wave.dataType), 2);
  std::memcpy(out + kWaveName, wave.name, sizeof wave.name);
  std::memcpy(out + kWaveDataUnits, wave.dataUnits, sizeof wave.dataUnits);
  std::memcpy(out + kWaveTimeUnits, wave.timeUnits, sizeof wave.timeUnits);
  PutBig(out + kWavePointCount, static_cast<std::uint32_t>(wave.pointCount), 4);
  PutBig(out + kWaveInterval, DoubleBits(wave.interval), 8);
  PutBig(out + kWaveFirstTime, DoubleBits(wave.firstTime), 8);
}

// ---------------------------------------------------------------- Data window
int ExportBinaryData(WindowRecord* frame) {
  return ExportBinaryDataOfView(frame, GetDataExportView(DocumentOf(frame)));
}

int ExportBinaryDataOfView(WindowRecord* frame, const DataExportView& view) {
  if (!view.showData && !view.showLeakTemplate) {
    ShowNoExportData(frame);
    return -1;
  }
  if (DocumentOf(frame)->binaryFileType == 1) return ExportIgorBinaryWaves(frame, view);
  return WriteGeneralBinary(frame, view);
}

int ExportIgorBinaryWaves(WindowRecord* frame, const DataExportView& view) {
  DocumentState* document = DocumentOf(frame);
  const bool data = view.showData && !IsEmpty(DataWaveSpan(document, view));
  const bool leak = view.showLeakTemplate && !IsEmpty(LeakWaveSpan(document, view));
  if (!data && !leak) {
    ShowNoExportData(frame);
    return -1;
  }
  if (data) {
    if (int error = WriteDataIgorBinaryWave(frame, view)) return error;
  }
  return leak ? WriteLeakIgorBinaryWave(frame, view) : 0;
}

int WriteDataIgorBinaryWave(WindowRecord* frame, const DataExportView& view) {
  DocumentState* document = DocumentOf(frame);
  const SampleSpan span = DataWaveSpan(document, view);
  if (IsEmpty(span)) {
    ShowNoExportData(frame);
    return -1;
  }
  const DataSettings& data = document->dataSettings;
  if (const std::int64_t bad = FirstBeyondSingle(span.last - span.first,
                                                 [&](std::int64_t i) { return data.filteredBuffer[span.first + i]; });
      bad >= 0) {
    ShowBeyondSingleError(frame, "Sample " + std::to_string(span.first + bad + 1) + " of the sweep");
    return -1;
  }
  const bool limited = document->limitExportToWindow != 0;
  return WriteIgorWave(frame, limited ? "Export data window as:" : "Export the sweeep as:", "Data",
                       DescribeWave(data, span),
                       [&](std::int64_t i) { return data.filteredBuffer[span.first + i]; });
}

int WriteLeakIgorBinaryWave(WindowRecord* frame, const DataExportView& view) {
  DocumentState* document = DocumentOf(frame);
  if (!HasLeakTemplate(document)) return 0;
  const SampleSpan span = LeakWaveSpan(document, view);
  if (IsEmpty(span)) {
    ShowNoExportData(frame);
    return -1;
  }
  const LeakTemplate& leak = document->leakTemplate;
  if (const std::int64_t bad = FirstBeyondSingle(
          span.last - span.first, [&](std::int64_t i) { return GetLeakTemplateValue(&leak, span.first + i); });
      bad >= 0) {
    ShowBeyondSingleError(frame, "Point " + std::to_string(span.first + bad + 1) + " of the leak template");
    return -1;
  }
  const bool limited = document->limitExportToWindow != 0;
  return WriteIgorWave(frame, limited ? "Export leak window as:" : "Export the leak template as:", "Template",
                       DescribeWave(document->dataSettings, span), [&](std::int64_t i) {
                         return static_cast<float>(GetLeakTemplateValue(&leak, span.first + i));
                       });
}

int WriteGeneralBinary(WindowRecord* frame, const DataExportView& view) {
  DocumentState* document = DocumentOf(frame);
  const DataSettings& data = document->dataSettings;
  const LeakTemplate& leak = document->leakTemplate;
  const std::int64_t points = data.filteredBuffer != nullptr ? data.loadedPoints : 0;
  std::int64_t n = 0;
  if (view.showData) n = points;
  if (view.showLeakTemplate && HasLeakTemplate(document)) n = std::max<std::int64_t>(n, leak.templateEntries);
  const SampleSpan span = GetExportedSampleSpan(data.loadedStart, data.loadedInterval, view,
                                                document->limitExportToWindow != 0, false, n);
  if (IsEmpty(span)) {
    ShowNoExportData(frame);
    return -1;
  }
  // Past the end of a trace the file holds 0.0, which always fits.
  if (view.showData) {
    const std::int64_t end = std::min(span.last, points);
    if (const std::int64_t bad =
            FirstBeyondSingle(end - span.first, [&](std::int64_t i) { return data.filteredBuffer[span.first + i]; });
        bad >= 0) {
      ShowBeyondSingleError(frame, "Sample " + std::to_string(span.first + bad + 1) + " of the sweep");
      return -1;
    }
  }
  if (view.showLeakTemplate) {
    if (const std::int64_t bad = FirstBeyondSingle(
            span.last - span.first, [&](std::int64_t i) { return GetLeakTemplateValue(&leak, span.first + i); });
        bad >= 0) {
      ShowBeyondSingleError(frame, "Point " + std::to_string(span.first + bad + 1) + " of the leak template");
      return -1;
    }
  }
  const int perSample = (view.showData ? 1 : 0) + (view.showLeakTemplate ? 1 : 0);
  const char* title = document->limitExportToWindow ? "Export data window as:" : "Export the sweep and leak as:";
  return WriteExportFile(frame, title, "Untitled", [&](FileHandle file) {
    // Sample i of the span, then its template value, as little-endian floats;
    // a trace shorter than the other one reads as 0.0 past its end.
    return WriteWords(file, (span.last - span.first) * perSample, 4, [&](unsigned char* p, std::int64_t k) {
      const std::int64_t i = span.first + k / perSample;
      float value = 0.0f;
      if (view.showData && k % perSample == 0) {
        value = i < points ? data.filteredBuffer[i] : 0.0f;
      } else {
        value = static_cast<float>(GetLeakTemplateValue(&leak, i));
      }
      PutLittle(p, FloatBits(value), 4);
    });
  });
}

// ---------------------------------------------------------------- selected segments
int ExportSelectedSegments(WindowRecord* frame) {
  return DocumentOf(frame)->segmentFileType == 1 ? ExportQubSegments(frame) : ExportZulSegments(frame);
}

int ExportQubSegments(WindowRecord* frame) {
  if (!HasSelectedSegments(frame)) return -1;
  const DocumentState* document = DocumentOf(frame);
  LdtLayout layout{};
  std::int32_t badSegment = -1;
  if (const LdtPlanStatus status = PlanLdtFile(document, &layout, &badSegment); status != kLdtPlanned) {
    ShowLdtPlanError(frame, document, status, badSegment);
    return -1;
  }
  return WriteExportFile(frame, nullptr, "Untitled.ldt",
                         [&](FileHandle file) { return WriteLdtSegments(document, file, layout); });
}

int ExportZulSegments(WindowRecord* frame) {
  if (!HasSelectedSegments(frame)) return -1;
  const SelectedSegmentTable& table = DocumentOf(frame)->selectedSegments;
  if (!SingleHoldsInterval(table.convertedInterval)) {
    ShowIntervalBeyondFileError(frame, MessageNumber(table.convertedInterval) + " s", "a ZUL file",
                                "single-precision numbers from " + MessageNumber(kSmallestNormalSingle) + " s to " +
                                    MessageNumber(kLargestSingle) + " s");
    return -1;
  }
  for (std::int32_t s = 0; s < table.count; ++s) {
    const SelectedSegment& segment = table.records[s];
    if (FirstBeyondSingle(segment.sampleCount, [&](std::int64_t i) { return segment.samples[i]; }) >= 0) {
      ShowFileErrorText(frame, ("Segment " + std::to_string(s + 1) +
                                " holds a sample that is no number or infinite, which a ZUL file cannot hold. The "
                                "file was not written.")
                                   .c_str());
      return -1;
    }
  }
  return WriteExportFile(frame, nullptr, "Untitled.zul", [&](FileHandle file) {
    if (int error = WriteZulFileHeader(file)) return error;
    const auto interval = static_cast<float>(table.convertedInterval);
    for (std::int32_t s = 0; s < table.count; ++s) {
      const SelectedSegment& segment = table.records[s];
      if (int error = WriteZulFileRecord(file, interval, segment.samples, segment.sampleCount)) return error;
    }
    return 0;
  });
}

void InitBinaryExportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDocumentStateModule();
  InitSelectedSegmentTableModule();
  InitMessageModule();
}
