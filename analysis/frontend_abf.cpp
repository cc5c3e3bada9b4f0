// Axon ABF files: the reader reports the sweeps, their timing and the
// stimulus epochs; this front end turns them into the file's sweep table and
// reads one channel of one sweep when the sweep loader asks.
#include "analysis/frontend_abf.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/cursor_shape.h"
#include "framework/base/wide_text.h"
#include "readers/abf/abf_reader.h"

namespace {

// The stimulus is read from the first DAC.
constexpr std::int32_t kStimulusDac = 0;

AbfFile* ReaderOf(const DataFileRecord* record) { return static_cast<AbfFile*>(record->reader); }

void ShowAbfStatus(WindowRecord* window, AbfFile* reader, AbfStatus status) {
  char16_t text[kReaderStatusTextLength] = {};
  GetAbfStatusText(reader, status, text, kReaderStatusTextLength);
  ShowReaderStatusText(window, text, "ABF", status);
}

// Every answer of the reader is checked: a failed one is shown with its text.
bool Succeeded(WindowRecord* window, AbfFile* reader, AbfStatus status) {
  if (status == kAbfNoError) return true;
  ShowAbfStatus(window, reader, status);
  return false;
}

// Epoch k (1-based) of the selected sweep: its duration and level.
struct EpochValues {
  double duration;  // s
  double level;
};

AbfStatus ReadEpoch(AbfFile* reader, std::int32_t k, double interval, EpochValues* out) {
  std::int32_t type = 0, duration = 0, digital = 0;
  double level = 0;
  AbfStatus status = GetAbfEpoch(reader, kStimulusDac, k - 1, &type, &duration, &level, &digital);
  if (status != kAbfNoError) return status;
  out->duration = duration * interval;
  out->level = level;
  return kAbfNoError;
}

// The window of epoch k (1-based) in the selected sweep, in seconds from the
// sweep's first sample. The acquisition program holds the sweep at its
// holding level for 1/64 of its samples before the epoch table starts; the
// reader places the epochs after that hold. An epoch the file does not
// describe (an event table may name one) has no place the reader can give;
// so that the file still opens, its window is summed from the sweep's first
// sample out of the durations the reader does report.
AbfStatus ReadEpochWindow(AbfFile* reader, std::int32_t k, double interval, double* start, double* end) {
  std::int64_t first = 0, last = 0;
  if (k >= 1 && GetAbfEpochWindow(reader, kStimulusDac, k - 1, &first, &last) == kAbfNoError) {
    *start = static_cast<double>(first) * interval;
    *end = static_cast<double>(last) * interval;
    return kAbfNoError;
  }
  double before = 0;
  for (std::int32_t e = 0; e < k; ++e) {
    std::int32_t type = 0, duration = 0, digital = 0;
    double level = 0;
    AbfStatus status = GetAbfEpoch(reader, kStimulusDac, e, &type, &duration, &level, &digital);
    if (status != kAbfNoError && status != kAbfBadEpoch) return status;
    if (e == k - 1) {
      *start = before * interval;
      *end = (before + duration) * interval;
    }
    before += duration;
  }
  return k >= 1 ? kAbfNoError : kAbfBadEpoch;
}

}  // namespace

bool OpenPClampDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion,
                        const char** cursor, const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  AbfFile* reader = nullptr;
  if (!Succeeded(window, nullptr, CreateAbfFile(&reader))) return false;
  record->reader = reader;
  char16_t widePath[kPathBufferSize] = {};
  ConvertToWideText(record->path, widePath, kPathBufferSize);
  if (!Succeeded(window, reader, OpenAbfFile(reader, widePath))) return false;
  // A protocol file is a recording's header without sweeps: there is nothing
  // to show, so it is refused before its settings are asked for, and the file
  // that was current stays so.
  std::uint32_t sweeps = 0;
  if (!Succeeded(window, reader, GetAbfSweepCount(reader, &sweeps))) return false;
  if (sweeps == 0) {
    ShowAbfStatus(window, reader, kAbfNoData);
    return false;
  }

  if (cursor != nullptr && *cursor != nullptr) {
    if (record->descriptorParser == nullptr ||
        !record->descriptorParser(window, record, tableVersion, cursor, end)) {
      ShowEventImportError(window, "has the wrong format.");
      return false;
    }
  } else if (!UiRunAbfFileDialog(window, index)) {
    return false;
  }

  std::uint32_t channels = 0;
  if (!Succeeded(window, reader, GetAbfChannelCount(reader, &channels))) return false;
  if (record->pclamp.channel < 0 || static_cast<std::uint32_t>(record->pclamp.channel) >= channels ||
      record->pclamp.channel >= kMaxSweepChannels) {
    ShowNoChannelDataMessage(window);
    return false;
  }

  ShowWaitCursor();
  bool built = BuildPClampSweepTable(window, index);
  ShowArrowCursor();
  return built;
}

bool BuildPClampSweepTable(WindowRecord* window, std::int32_t index) {
  return AddPClampFileHeaderRecord(window, index) && AddPClampSweepRecords(window, index);
}

bool AddPClampFileHeaderRecord(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  AbfFile* reader = ReaderOf(record);
  std::int32_t i = AddSweepRecord(window, &record->sweeps, 0.0, SweepKindFileHeader);
  if (i < 0) return false;
  double interval = 0;
  if (!Succeeded(window, reader, GetAbfSampleInterval(reader, &interval))) return false;
  // The holding level belongs to a sweep: ask with the first one selected. A
  // file without a stimulus has none to tell.
  double holding = 0;
  std::uint32_t sweeps = 0;
  if (!Succeeded(window, reader, GetAbfSweepCount(reader, &sweeps))) return false;
  if (sweeps > 0) {
    if (!Succeeded(window, reader, SelectAbfSweep(reader, 1))) return false;
    AbfStatus status = GetAbfHoldingLevel(reader, kStimulusDac, &holding);
    if (status == kAbfStimulusDisabled || status == kAbfNoEpochTable) {
      holding = 0;
    } else if (!Succeeded(window, reader, status)) {
      return false;
    }
  }
  SweepRecord& header = record->sweeps.records[i];
  header.holdingLevel = holding;
  header.bandwidth = 1.0 / (2.0 * interval);
  std::strcpy(header.name, "Trail");
  return true;
}

bool AddPClampSweepRecords(WindowRecord* window, std::int32_t index) {
  DocumentState* document = DocumentOf(window);
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  AbfFile* reader = ReaderOf(record);
  const PClampFileFields& fields = record->pclamp;
  std::uint32_t sweepCount = 0, channelCount = 0;
  double interval = 0;
  if (!Succeeded(window, reader, GetAbfSweepCount(reader, &sweepCount)) ||
      !Succeeded(window, reader, GetAbfChannelCount(reader, &channelCount)) ||
      !Succeeded(window, reader, GetAbfSampleInterval(reader, &interval))) {
    return false;
  }
  std::int32_t channels = static_cast<std::int32_t>(std::min<std::uint32_t>(channelCount, kMaxSweepChannels));
  std::int32_t longest = 0;

  for (std::uint32_t s = 1; s <= sweepCount; ++s) {
    std::int32_t sweep = static_cast<std::int32_t>(s);
    std::uint32_t samples = 0, mode = 0;
    double start = 0;
    if (!Succeeded(window, reader, SelectAbfSweep(reader, sweep)) ||
        !Succeeded(window, reader, GetAbfSweepSampleCount(reader, &samples)) ||
        !Succeeded(window, reader, GetAbfOperationMode(reader, &mode))) {
      return false;
    }
    if (samples > static_cast<std::uint32_t>(INT32_MAX)) {
      ShowAbfStatus(window, reader, kAbfCorrupted);
      return false;
    }
    std::int32_t base = 0, remainder = 0;
    std::int32_t pieces =
        SplitLengthIntoSweeps(&document->dataSettings, static_cast<std::int32_t>(samples), &base, &remainder);
    if (mode == kAbfModeEpisodic && pieces > 1) {
      ShowSweepTooLongMessage(window);
      return false;
    }
    if (!Succeeded(window, reader, GetAbfSweepStartTime(reader, &start))) return false;

    // The epoch values belong to this sweep (an I-V family steps them from
    // sweep to sweep), so they are asked with the sweep selected.
    EpochValues valueEpoch{};
    if (fields.sweepValueMode != kPClampSweepValueNone) {
      if (!Succeeded(window, reader, ReadEpoch(reader, fields.sweepValueEpoch, interval, &valueEpoch))) return false;
    } else if (ReadEpoch(reader, fields.sweepValueEpoch, interval, &valueEpoch) != kAbfNoError) {
      valueEpoch = EpochValues{};  // no epoch: the stimulus level is 0
    }
    double sweepValue = fields.sweepValueMode == kPClampSweepValueDuration ? valueEpoch.duration
                        : fields.sweepValueMode == kPClampSweepValueLevel  ? valueEpoch.level
                                                                     : 0.0;
    double detectionStart = 0, detectionEnd = 0;
    bool selected = fields.detectionMode == kPClampDetectionSelected && pieces == 1;
    if (selected && !Succeeded(window, reader,
                               ReadEpochWindow(reader, fields.detectionEpoch, interval, &detectionStart,
                                               &detectionEnd))) {
      return false;
    }
    longest = std::max(longest, base + 1);

    double pieceStart = start;
    std::int32_t firstSample = 0;
    for (std::int32_t p = 0; p < pieces; ++p) {
      std::int32_t length = p < remainder ? base + 1 : base;
      std::int32_t i = AddSweepRecord(window, &record->sweeps, pieceStart, SweepKindSweep);
      if (i < 0) return false;
      SweepRecord& r = record->sweeps.records[i];
      std::string name = "Episode " + std::to_string(s);
      if (p > 0) name += " Continuation";
      std::strncpy(r.name, name.c_str(), kSweepNameSize - 1);
      r.continuation = p > 0;
      r.sampleCount = length;
      r.samplingInterval = interval;
      r.scaleFactor = fields.scaling;
      r.sampleOffset = 0;
      r.stimulusLevel = valueEpoch.level;
      double segmentStart = 0, segmentEnd = length * interval;
      if (selected && p >= remainder) {
        segmentStart = detectionStart;
        segmentEnd = detectionEnd;
      }
      InsertSegmentBoundary(&r, pieceStart + segmentStart);
      InsertSegmentBoundary(&r, pieceStart + segmentEnd);
      r.relevantStart = segmentStart;
      r.relevantEnd = segmentEnd;
      r.relevantValue = sweepValue;
      r.timeOffset = 0;
      r.tagValue = 0;
      for (std::int32_t c = 0; c < channels; ++c) r.channelFirstSample[c] = firstSample;
      r.readIndex[0] = sweep;
      pieceStart += length * interval;
      firstSample += length;
    }
  }
  record->longestSweep = longest;
  return true;
}

int PreparePClampDataFile(DataFileRecord* record) { return RefusalOfUnreadableFile(record); }

void ClosePClampDataFile(WindowRecord*, DataFileRecord* record) {
  AbfFile* reader = ReaderOf(record);
  if (reader == nullptr) return;
  CloseAbfFile(reader);
  DeleteAbfFile(reader);
  record->reader = nullptr;
}

int ReadPClampSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel,
                    std::int32_t firstSample, std::int32_t count, const std::int32_t readIndex[3],
                    double* buffer, double** samples) {
  AbfFile* reader = ReaderOf(record);
  if (!Succeeded(window, reader, SelectAbfSweep(reader, readIndex[0]))) return -1;
  if (count > 0 && !Succeeded(window, reader, ReadAbfSamples(reader, channel, firstSample, count, buffer))) {
    return -1;
  }
  *samples = buffer;
  return 0;
}

void InitPClampFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitMessageModule();
  InitDataFileTableModule();
}
