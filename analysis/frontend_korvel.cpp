// Korvel sample files. Every answer of the reader is checked; a failed one
// shows the reader's text and fails the open (or the read).
#include "analysis/frontend_korvel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/cursor_shape.h"
#include "framework/base/text.h"
#include "framework/base/wide_text.h"
#include "readers/korvel/korvel.h"

namespace {

KorvelFile* ReaderOf(const DataFileRecord* record) { return static_cast<KorvelFile*>(record->reader); }

// Turns a reader status into a bool and shows the message on failure. Calls chained with || stop
// at the first refusal, so one failure gives one message. It also reports statuses chosen in this
// code, and `file` is null when no reader could be created.
bool Succeeded(WindowRecord* window, KorvelFile* file, int status) {
  if (status == kKorvelNoError) return true;
  // Zeroed so that a reader that writes no text leaves it empty, and the message then names the
  // status number.
  char16_t text[kReaderStatusTextLength] = {};
  GetKorvelStatusText(file, status, text, kReaderStatusTextLength);
  ShowReaderStatusText(window, text, "Korvel", status);
  return false;
}

}  // namespace

bool OpenKorvelDataFile(WindowRecord* window, std::int32_t index, std::int32_t tableVersion, const char** cursor,
                        const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  KorvelFile* file = nullptr;
  CreateKorvelFile(&file);
  if (file == nullptr) return Succeeded(window, nullptr, kKorvelOutOfMemory);
  // Stored before the open is tried: the failure returns below leave the reader in the record,
  // where CloseKorvelDataFile finds it to close and delete.
  record->reader = file;
  char16_t widePath[kPathBufferSize] = {};
  ConvertToWideText(record->path, widePath, kPathBufferSize);
  if (!Succeeded(window, file, OpenKorvelFile(file, widePath))) return false;
  if (!ReadFrontEndSettings(window, record, tableVersion, cursor, end, UiRunKorvelChannelDialog, index)) return false;
  std::uint32_t channels = 0;
  if (!Succeeded(window, file, GetKorvelChannelCount(file, &channels))) return false;
  // The channel may come from an event-table line, so it is checked against the file before the
  // table is built.
  if (!CheckFrontEndChannel(window, record->korvel.channel, channels)) return false;

  ShowWaitCursor();
  // The result is kept rather than returned at once, so that the arrow cursor comes back after a
  // failure too.
  bool built = BuildKorvelSweepTable(window, record);
  ShowArrowCursor();
  // A channel chosen in the dialog becomes the next default only now that
  // the file has opened with it (an event table's line is no choice).
  const bool fromDialog = cursor == nullptr || *cursor == nullptr;
  if (built && fromDialog) DocumentOf(window)->fileTable.korvelChannel = record->korvel.channel;
  return built;
}

// Walks series, sweeps and segments through the reader's current selection: each level is selected
// before the counts below it are asked for. A failure at any level ends the build, with the
// records added so far left in the table.
bool BuildKorvelSweepTable(WindowRecord* window, DataFileRecord* record) {
  KorvelFile* file = ReaderOf(record);
  std::uint32_t seriesCount = 0;
  if (!Succeeded(window, file, GetKorvelSeriesCount(file, &seriesCount))) return false;
  std::int32_t longest = 0;
  for (std::uint32_t s = 0; s < seriesCount && s <= INT32_MAX; ++s) {
    const auto series = static_cast<std::int32_t>(s);
    // This call also selects the series, so it must stay ahead of the sweep count.
    if (!AddKorvelSeriesRecord(window, record, series)) return false;
    std::uint32_t sweeps = 0;
    if (!Succeeded(window, file, GetKorvelSweepCount(file, &sweeps))) return false;
    for (std::uint32_t w = 0; w < sweeps && w <= INT32_MAX; ++w) {
      const auto sweep = static_cast<std::int32_t>(w);
      std::uint32_t segments = 0;
      if (!Succeeded(window, file, SelectKorvelSweep(file, sweep)) ||
          !Succeeded(window, file, GetKorvelSegmentCount(file, &segments))) {
        return false;
      }
      for (std::uint32_t g = 0; g < segments && g <= INT32_MAX; ++g) {
        const auto segment = static_cast<std::int32_t>(g);
        if (!Succeeded(window, file, SelectKorvelSegment(file, segment))) return false;
        if (!AddKorvelSegmentRecords(window, record, series, sweep, segment, &longest)) return false;
      }
    }
  }
  // Empty segments add no records and leave `longest` alone, so 0 means that no segment of any
  // series held a sample.
  if (longest == 0) {
    ShowNoChannelDataMessage(window);
    return false;
  }
  record->longestSweep = longest;
  return true;
}

bool AddKorvelSeriesRecord(WindowRecord* window, DataFileRecord* record, std::int32_t series) {
  KorvelFile* file = ReaderOf(record);
  double start = 0, rate = 0;
  if (!Succeeded(window, file, SelectKorvelSeries(file, series)) ||
      !Succeeded(window, file, GetKorvelSeriesStartTime(file, &start)) ||
      !Succeeded(window, file, GetKorvelSampleRate(file, &rate))) {
    return false;
  }
  // The bandwidth is half the sampling rate: a rate of 20000 gives 10000.
  return AddHeaderSweepRecord(window, record, "", start, 0.0, rate / 2);
}

// Works on the segment the caller has selected; the three indices only go into the name and the
// read index.
bool AddKorvelSegmentRecords(WindowRecord* window, DataFileRecord* record, std::int32_t series, std::int32_t sweep,
                             std::int32_t segment, std::int32_t* longest) {
  KorvelFile* file = ReaderOf(record);
  std::uint32_t channels = 0;
  std::int64_t count = 0, segmentStart = 0;
  double rate = 0, sweepStart = 0;
  if (!Succeeded(window, file, GetKorvelChannelCount(file, &channels)) ||
      !Succeeded(window, file, GetKorvelSegmentSampleCount(file, &count)) ||
      !Succeeded(window, file, GetKorvelSampleRate(file, &rate)) ||
      !Succeeded(window, file, GetKorvelSweepStartTime(file, &sweepStart)) ||
      !Succeeded(window, file, GetKorvelSegmentStart(file, &segmentStart))) {
    return false;
  }
  // A segment the sweep records cannot count, or a rate that gives no
  // interval or times beyond the doubles, describes no readable samples.
  const double interval = 1.0 / rate;
  // The segment start counts in samples, the sweep start in seconds. With rate 10000, segment
  // start 5000, count 20000 and sweep start 2, the end is 25000 * 0.0001 + 2 = 4.5 s.
  const double end = (static_cast<double>(segmentStart) + static_cast<double>(count)) * interval + sweepStart;
  // `!(rate > 0)` also catches NaN. An infinite rate needs its own test, since its interval of 0
  // would give a finite end.
  if (count < 0 || count > INT32_MAX || !(rate > 0) || !std::isfinite(rate) || !std::isfinite(end)) {
    return Succeeded(window, file, kKorvelCorrupted);
  }
  // Numbered from 1 for display: sweep 0, segment 1 reads "Sweep: 1; Segment: 2". The string must
  // outlive the AddSplitSweepRecords call, because the layout only points into it.
  const std::string name = "Sweep: " + std::to_string(sweep + 1) + "; Segment: " + std::to_string(segment + 1);
  SweepPieceLayout layout{};
  layout.name = name.c_str();
  layout.markContinuations = true;
  // Segments after the first are marked as continuations from their first piece on.
  layout.firstIsContinuation = segment > 0;
  layout.samplingInterval = interval;
  layout.startTime = static_cast<double>(segmentStart) * layout.samplingInterval + sweepStart;
  layout.scaleFactor = 1.0;
  // Every channel of a segment starts at the segment's sample 0.
  layout.channelCount = static_cast<std::int32_t>(std::min<std::uint32_t>(channels, kMaxSweepChannels));
  // First samples are sample indices within the segment here, not byte offsets, so the stride is
  // 1.
  layout.sampleStride = 1;
  // ReadKorvelSweep takes the indices in this same order: sweep, segment, series.
  layout.readIndex[0] = sweep;
  layout.readIndex[1] = segment;
  layout.readIndex[2] = series;
  return AddSplitSweepRecords(window, record, static_cast<std::int32_t>(count), layout, longest, nullptr);
}

int ReadKorvelSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel, std::int32_t firstSample,
                    std::int32_t count, const std::int32_t readIndex[3], double* buffer, double** samples) {
  KorvelFile* file = ReaderOf(record);
  // The series first: the table was built last for another one.
  if (!Succeeded(window, file, SelectKorvelSeries(file, readIndex[2])) ||
      !Succeeded(window, file, SelectKorvelSweep(file, readIndex[0])) ||
      !Succeeded(window, file, SelectKorvelSegment(file, readIndex[1]))) {
    return -1;
  }
  // An empty request skips the reader and still succeeds.
  if (count > 0 && !Succeeded(window, file, ReadKorvelSamples(file, channel, firstSample, count, buffer))) return -1;
  *samples = buffer;
  return 0;
}

int PrepareKorvelDataFile(DataFileRecord* record) { return RefusalOfUnreadableFile(record); }

// The reader opened the file itself, so it is closed here instead of a handle of the record.
// Clearing the pointer makes a second call return early.
void CloseKorvelDataFile(WindowRecord*, DataFileRecord* record) {
  KorvelFile* file = ReaderOf(record);
  if (file == nullptr) return;
  CloseKorvelFile(file);
  DeleteKorvelFile(file);
  record->reader = nullptr;
}

void InitKorvelFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitMessageModule();
}
