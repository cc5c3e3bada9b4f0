// Raw continuous files. Nothing in the file describes it: the byte order,
// sample type, scaling, interval and data offset all come from the dialog
// or the event table, so they are checked before the file is cut into sweeps.
#include "analysis/frontend_raw.h"

#include <cmath>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/text.h"

namespace {

// The bytes of one sample of each sample type.
constexpr std::int32_t kInt16Bytes = 2;
constexpr std::int32_t kFloat32Bytes = 4;

std::int32_t BytesPerSample(const DataFileRecord* record) {
  return record->raw.dataType == kRawFloat32Samples ? kFloat32Bytes : kInt16Bytes;
}

// The most samples a file can hold: a sweep record counts them in 32 bits.
constexpr double kMostSamples = 2147483648.0;

// Settings that an event-table line can carry but that describe no readable
// file: an interval that does not advance (or whose samples would end at no
// finite time), an integer scale that is not a number, a byte order or
// sample type that does not exist.
bool SettingsUsable(const RawContinuousFileFields& f) {
  if (!std::isfinite(f.samplingInterval * kMostSamples) || f.samplingInterval <= 0) return false;
  if (f.byteOrder > kRawLittleEndian || f.dataType > kRawFloat32Samples || f.dataOffset < 0) return false;
  if (f.dataType == kRawInt16Samples) {
    if (!std::isfinite(f.gain) || f.gain == 0 || !std::isfinite(f.adScale) || f.adScale <= 0) return false;
    if (!std::isfinite(f.adScale * 1e-3 / f.gain)) return false;
  }
  return true;
}

}  // namespace

double RawContinuousScaleFactor(const DataFileRecord* record) {
  const RawContinuousFileFields& f = record->raw;
  if (f.dataType == kRawFloat32Samples) return 1.0;
  // The AD scale is entered in mV per bit and the gain is held in V/A: one
  // stored unit is (AD scale / 1000) V, which the gain turns into amperes.
  return f.adScale * 1e-3 / f.gain;
}

bool OpenRawContinuousDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                               const char** cursor, const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  if (!ReadFrontEndSettings(window, record, tableVersion, cursor, end, UiRunRawContinuousDialog, index)) {
    return false;
  }
  if (!SettingsUsable(record->raw)) {
    ShowEventImportError(window, "has the wrong format.");
    return false;
  }
  return BuildRawContinuousSweepTable(window, record);
}

bool BuildRawContinuousSweepTable(WindowRecord* window, DataFileRecord* record) {
  return AddRawContinuousFileHeaderRecord(window, record) >= 0 &&
         AddRawContinuousSweepRecords(window, record) >= 0;
}

std::int32_t AddRawContinuousFileHeaderRecord(WindowRecord* window, DataFileRecord* record) {
  if (!AddHeaderSweepRecord(window, record, "", 0.0, 0.0, 1.0 / (2.0 * record->raw.samplingInterval))) {
    return -1;
  }
  return record->sweeps.count - 1;
}

std::int32_t AddRawContinuousSweepRecords(WindowRecord* window, DataFileRecord* record) {
  RawContinuousFileFields& f = record->raw;
  std::int32_t length = 0;
  int error = GetFileLength(record->fileHandle, &length);
  if (error != 0) {
    ShowFileReadError(window, record->path, error);
    return -1;
  }
  record->rawFileLength = length;
  // A trailing part of a sample is not a sample; an offset at or past the end
  // leaves none.
  const std::int64_t samples = (static_cast<std::int64_t>(length) - f.dataOffset) / BytesPerSample(record);
  if (f.dataOffset > length || samples <= 0) {
    ShowNoChannelDataMessage(window);
    return -1;
  }
  SweepPieceLayout layout{};
  layout.name = "";
  layout.startTime = 0.0;
  layout.samplingInterval = f.samplingInterval;
  layout.scaleFactor = RawContinuousScaleFactor(record);
  layout.channelCount = 1;
  layout.firstSample[0] = f.dataOffset;
  layout.sampleStride = BytesPerSample(record);
  std::int32_t longest = 0;
  if (!AddSplitSweepRecords(window, record, static_cast<std::int32_t>(samples), layout, &longest, nullptr)) {
    return -1;
  }
  record->longestSweep = longest;
  return record->sweeps.count - 1;
}

int ReadRawContinuousSweep(WindowRecord* window, DataFileRecord* record, std::int32_t, std::int32_t firstSample,
                           std::int32_t count, const std::int32_t[3], double* buffer, double** samples) {
  const std::int32_t b = BytesPerSample(record);
  if (ReadStoredSampleBlock(window, record, firstSample, count, b, buffer) != 0) return -1;
  const bool bigEndian = record->raw.byteOrder == kRawBigEndian;
  if (b == kFloat32Bytes) {
    WidenFloatSamples(buffer, count, bigEndian, true);
  } else {
    WidenInt16Samples(buffer, count, bigEndian);
  }
  *samples = buffer;
  return 0;
}

int PrepareRawContinuousDataFile(DataFileRecord*) { return 0; }

void CloseRawContinuousDataFile(WindowRecord*, DataFileRecord* record) {
  CloseFrontEndFileHandle(record);
}

void InitRawContinuousFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitMessageModule();
}
