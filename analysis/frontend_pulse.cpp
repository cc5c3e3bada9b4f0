// HEKA Pulse file sets. Every answer of the reader is checked: a failed
// query shows the reader's text and fails the open (or the read). The one
// answer that is expected to fail is a stimulus segment number that the
// protocol does not have (a sweep with no marked segment): that segment has
// no voltage or duration, and the values taken from it are 0.
#include "analysis/frontend_pulse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/frontend_common.h"
#include "analysis/loaded_events.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/cursor_shape.h"
#include "framework/base/text.h"
#include "framework/base/wide_text.h"
#include "readers/pulse/pulse_reader.h"

namespace {

// Intervals below this cannot come from an amplifier: the file is damaged.
constexpr double kSmallestPulseInterval = 1e-6;

// A Pulse sweep has one or two channels.
constexpr std::int32_t kPulseChannels = 2;

// The record holds its reader as an untyped pointer, so this cast is valid only for a record whose
// reader was set by OpenPulseDataFile. The result is null before that and again after
// ClosePulseDataFile.
PulseFileSet* ReaderOf(const DataFileRecord* record) { return static_cast<PulseFileSet*>(record->reader); }

// Turns a reader status into a bool and shows the message itself on failure, so callers just
// return false and the user sees one message for one failure. The set may be null, as it is while
// the set is still being created.
bool Succeeded(WindowRecord* window, const PulseFileSet* set, PulseStatus status) {
  if (status == kPulseOk) return true;
  char16_t text[kReaderStatusTextLength] = {};
  GetPulseStatusText(set, status, text, kReaderStatusTextLength);
  ShowReaderStatusText(window, text, "Pulse", status);
  return false;
}

// A set whose member could not be opened or read is refused by that file's
// name and what it is in the set: the system's reason alone cannot say
// which of the set's files it was about. False where the reader names none.
bool RefusedMember(WindowRecord* window, const PulseFileSet* set) {
  PulseMember member = kPulseNoMember;
  std::uint32_t error = 0;
  char16_t name[kPulseMaxNameLength] = {};
  // A failed query counts the same as no named member: the caller then goes on to its other
  // explanations of the failure, and nothing has been shown yet.
  if (GetPulseOpenFailure(set, &member, &error, name, kPulseMaxNameLength) != kPulseOk ||
      member == kPulseNoMember) {
    return false;
  }
  // Each UTF-16 unit of the name takes at most three bytes of UTF-8.
  char narrow[kPulseMaxNameLength * 3] = {};
  ConvertToNarrowText(name, narrow, sizeof narrow);
  ShowCannotOpenPulseMember(window, narrow, member, static_cast<int>(error));
  return true;
}

// Names longer than the record's field are cut to kSweepNameSize - 1 bytes, which leaves room for
// the terminating zero.
void SetRecordName(SweepRecord* r, const std::string& name) {
  std::size_t n = std::min<std::size_t>(name.size(), kSweepNameSize - 1);
  std::memcpy(r->name, name.data(), n);
  r->name[n] = '\0';
}

// One stimulus segment of the selected sweep; *found is false when the
// protocol has no segment of that number.
bool ReadStimulusSegment(WindowRecord* window, const PulseFileSet* set, std::int32_t number, bool* found,
                         double* voltage, std::int32_t* duration) {
  std::int32_t segmentClass = 0;
  *voltage = 0;
  *duration = 0;
  PulseStatus status = GetPulseStimulusSegment(set, number, &segmentClass, voltage, duration);
  *found = status == kPulseOk;
  // A missing segment is a valid answer here: the result is true with *found false. The outputs
  // are cleared again so that nothing the reader may have stored in them gets through, and callers
  // can add the duration without testing *found.
  if (status == kPulseInvalidSegment) {
    *voltage = 0;
    *duration = 0;
    return true;
  }
  return Succeeded(window, set, status);
}

// Tests just the upper end of each setting, so it relies on the three constants named here being
// the last values of their modes. The segment numbers are not checked; ComputePulseRelevantWindow
// handles numbers that the protocol lacks.
bool SettingsUsable(const PulseFileFields& f) {
  return f.ySegmentMode <= kPulseWindowSelectedSegment && f.xSegmentMode <= kPulseValueFromSelectedSegment &&
         f.relevantValueMode <= kPulseValueNone;
}

}  // namespace

// Creates and opens the set, then takes the settings from the event table line when a cursor is
// given and from the dialog otherwise, checks the channel, and builds the sweep table. The set
// must be open before the settings are taken, and the settings must be complete before the table
// is built, because the table depends on them.
bool OpenPulseDataFile(WindowRecord* window, std::int32_t index, std::int32_t, const char** cursor,
                       const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  PulseFileSet* set = nullptr;
  if (!Succeeded(window, nullptr, CreatePulseFileSet(&set))) return false;
  // The record gets the set before it is opened. None of the failures below deletes it, so it has
  // to be reachable for ClosePulseDataFile to release it.
  record->reader = set;
  char16_t widePath[kPathBufferSize] = {};
  ConvertToWideText(record->path, widePath, kPathBufferSize);
  if (const PulseStatus opened = OpenPulseFileSet(set, widePath); opened != kPulseOk) {
    // The most specific explanation comes first: the member the reader names, then the chosen path
    // when it is no regular file, then the reader's own text. Each branch returns at once, so one
    // message is shown.
    if (opened == kPulseSystemError && RefusedMember(window, set)) return false;
    // Where the reader named no file, and the one the user chose is no
    // regular file (a member the reader did not reach, or a name that is no
    // member at all), that file is refused by name, as one of every other
    // type is.
    if (const int refusal = RefusalOfNoRegularFile(record); refusal != 0) {
      ShowCannotOpenFile(window, record->path, refusal);
      return false;
    }
    // The status is known to be a failure here, so this call shows the reader's text and returns
    // false.
    return Succeeded(window, set, opened);
  }

  if (cursor != nullptr && *cursor != nullptr) {
    // Pulse lines have the same fields in every table version.
    if (record->descriptorParser == nullptr || !record->descriptorParser(window, record, 1, cursor, end) ||
        !SettingsUsable(record->pulse)) {
      ShowEventImportError(window, "has the wrong format.");
      return false;
    }
  } else if (!UiRunPulseFileDialog(window, index)) {
    return false;
  }
  if (!CheckFrontEndChannel(window, record->pulse.channel, kPulseChannels)) return false;

  ShowWaitCursor();
  // The result is kept rather than returned directly, so that the arrow cursor comes back after a
  // failure too.
  bool built = BuildPulseSweepTable(window, index);
  ShowArrowCursor();
  return built;
}

// Walks the tree from groups to series to sweeps. The reader keeps a current selection, and its
// queries answer for that selection, so each level is selected before the function for the level
// below is called. Numbers start at 1.
bool BuildPulseSweepTable(WindowRecord* window, std::int32_t index) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  PulseFileSet* set = ReaderOf(record);
  std::uint32_t groups = 0;
  if (!Succeeded(window, set, GetPulseGroupCount(set, &groups))) return false;
  // The running time and the longest length are carried through all groups: the first keeps record
  // times from going backwards, the second ends up as the file's longest sweep.
  double t = 0;
  std::int32_t longest = 0;
  for (std::uint32_t g = 1; g <= groups; ++g) {
    const auto group = static_cast<std::int32_t>(g);
    if (!Succeeded(window, set, SelectPulseGroup(set, group))) return false;
    if (!AddPulseGroupRecords(window, record, group, &t, &longest)) return false;
  }
  // Zero means that no sweep with samples has the chosen channel. Header records may have been
  // added by then, but they hold no samples, so the open still fails.
  if (longest == 0) {
    ShowNoChannelDataMessage(window);
    return false;
  }
  record->longestSweep = longest;
  return true;
}

// Adds the group's header record and then the records of its series. A group without series adds
// nothing.
bool AddPulseGroupRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group, double* runningTime,
                          std::int32_t* longest) {
  PulseFileSet* set = ReaderOf(record);
  std::uint32_t seriesCount = 0;
  if (!Succeeded(window, set, GetPulseSeriesCount(set, &seriesCount))) return false;
  if (seriesCount > 0) {
    double start = 0;
    // The first series is selected here just for its start time, which dates the group header; the
    // loop below selects it again. If the running time is already 12.5 and the series starts at
    // 10, the header gets 12.5.
    if (!Succeeded(window, set, SelectPulseSeries(set, 1)) ||
        !Succeeded(window, set, GetPulseSeriesStartTime(set, &start))) {
      return false;
    }
    *runningTime = std::max(*runningTime, start);
    if (!AddPulseGroupRecord(window, record, group, *runningTime)) return false;
  }
  for (std::uint32_t s = 1; s <= seriesCount; ++s) {
    const auto series = static_cast<std::int32_t>(s);
    if (!Succeeded(window, set, SelectPulseSeries(set, series))) return false;
    if (!AddPulseSeriesRecords(window, record, group, series, runningTime, longest)) return false;
  }
  return true;
}

bool AddPulseGroupRecord(WindowRecord* window, DataFileRecord* record, std::int32_t group, double time) {
  return AddHeaderSweepRecord(window, record, std::to_string(group).c_str(), time, 0.0, 0.0,
                              SweepKindGroupHeader);
}

bool AddPulseSeriesRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group, std::int32_t series,
                           double* runningTime, std::int32_t* longest) {
  PulseFileSet* set = ReaderOf(record);
  std::uint32_t sweeps = 0;
  if (!Succeeded(window, set, GetPulseSweepCount(set, &sweeps))) return false;
  // A series without sweeps gets no header record and leaves the running time as it was.
  if (sweeps == 0) return true;
  double start = 0;
  if (!Succeeded(window, set, GetPulseSeriesStartTime(set, &start))) return false;
  *runningTime = std::max(*runningTime, start);
  if (!AddPulseSeriesRecord(window, record, group, series, *runningTime)) return false;
  for (std::uint32_t w = 1; w <= sweeps; ++w) {
    const auto sweep = static_cast<std::int32_t>(w);
    if (!Succeeded(window, set, SelectPulseSweep(set, sweep))) return false;
    if (!AddPulseSweepRecords(window, record, group, series, sweep, runningTime, longest)) return false;
  }
  return true;
}

// The header of group 2, series 3 is named "2/3", and its sweeps are "2/3/1", "2/3/2" and so on.
bool AddPulseSeriesRecord(WindowRecord* window, DataFileRecord* record, std::int32_t group, std::int32_t series,
                          double time) {
  PulseFileSet* set = ReaderOf(record);
  double bandwidth = 0, holding = 0;
  if (!Succeeded(window, set, GetPulseSeriesBandwidth(set, &bandwidth)) ||
      !Succeeded(window, set, GetPulseSeriesHoldingLevel(set, &holding))) {
    return false;
  }
  std::string name = std::to_string(group) + "/" + std::to_string(series);
  return AddHeaderSweepRecord(window, record, name.c_str(), time, holding, bandwidth);
}

// Works on the sweep that the caller has selected in the reader; the three numbers serve for the
// record's name and for finding the sweep again in ReadPulseSweep. A sweep may become several
// records when the document's settings split it.
bool AddPulseSweepRecords(WindowRecord* window, DataFileRecord* record, std::int32_t group, std::int32_t series,
                          std::int32_t sweep, double* runningTime, std::int32_t* longest) {
  PulseFileSet* set = ReaderOf(record);
  const PulseFileFields& f = record->pulse;
  std::uint32_t channels = 0;
  double interval = 0;
  if (!Succeeded(window, set, GetPulseChannelCount(set, &channels)) ||
      !Succeeded(window, set, GetPulseSampleInterval(set, &interval))) {
    return false;
  }
  // The interval multiplies every sample count below, so it is checked before use. The second test
  // is needed for NaN, which passes the first comparison.
  if (interval < kSmallestPulseInterval || !std::isfinite(interval)) {
    ShowPulseFileCorrupted(window);
    return false;
  }
  std::int32_t first = 0, second = 0;
  if (!Succeeded(window, set, GetPulseStimulusSegmentIndexes(set, &first, &second))) return false;
  bool found = false;
  double stimulusLevel = 0;
  std::int32_t unusedDuration = 0;
  if (!ReadStimulusSegment(window, set, first, &found, &stimulusLevel, &unusedDuration)) return false;
  std::uint32_t count = 0;
  if (!Succeeded(window, set, GetPulseSweepSampleCount(set, &count))) return false;
  // Records count samples in signed 32 bits, so a larger count would turn negative in the cast
  // below. The call to Succeeded is there just to show the reader's text for a damaged file.
  if (count > static_cast<std::uint32_t>(INT32_MAX)) {
    Succeeded(window, set, kPulseCorrupted);
    return false;
  }
  const auto n = static_cast<std::int32_t>(count);

  // A sweep without the chosen channel adds no record but still takes its time.
  if (static_cast<std::uint32_t>(f.channel) >= channels) {
    *runningTime += n * interval;
    return true;
  }

  DocumentState* document = DocumentOf(window);
  std::int32_t base = 0, remainder = 0;
  // The first remainder pieces take base + 1 samples and the others base. Ten samples in three
  // pieces give base 3 and remainder 1, so lengths 4, 3 and 3, and a longest length of 4.
  const std::int32_t pieces = SplitLengthIntoSweeps(&document->dataSettings, n, &base, &remainder);
  *longest = std::max(*longest, remainder > 0 ? base + 1 : base);

  double seriesStart = 0, sweepStart = 0, dataStart = 0;
  if (!Succeeded(window, set, GetPulseSeriesStartTime(set, &seriesStart)) ||
      !Succeeded(window, set, GetPulseSweepTimes(set, &sweepStart, &dataStart))) {
    return false;
  }
  // The sweep time counts from the start of its series, and the samples begin offset after the
  // sweep. With a series start of 100, a sweep start of 2 and a data start of 2.5, the record
  // starts at 102 and its samples at 102.5; 1000 samples at 0.001 move the running time to 103.5.
  double offset = dataStart - sweepStart;
  double start = std::max(*runningTime, sweepStart + seriesStart);

  double a = 0, b = 0, value = 0;
  if (!ComputePulseRelevantWindow(window, record, &a, &b, &value)) return false;
  // A segment measured over the whole sweep fits no single piece, so a split sweep drops the
  // protocol's window and sweep value and takes a range from the piece length. An end of 0 means
  // that there is no window, and that stays so.
  if (pieces > 1 && b != 0) {
    a = 0;
    b = base * interval;
    value = 0;
  }
  *runningTime = start + offset + n * interval;
  // Times that leave the doubles place the samples nowhere.
  if (!std::isfinite(*runningTime)) {
    ShowPulseFileCorrupted(window);
    return false;
  }

  const std::string name =
      std::to_string(group) + "/" + std::to_string(series) + "/" + std::to_string(sweep);
  std::int32_t firstSample = 0;
  for (std::int32_t p = 0; p < pieces; ++p) {
    const bool longPiece = p < remainder;
    const std::int32_t length = longPiece ? base + 1 : base;
    std::int32_t i = AddSweepRecord(window, &record->sweeps, start, SweepKindSweep);
    if (i < 0) return false;
    SweepRecord& r = record->sweeps.records[i];
    SetRecordName(&r, p > 0 ? name + " Continuation" : name);
    // Marks the pieces after the first, which ShiftPulseEventTimes uses to leave their boundaries
    // and ranges alone.
    r.continuation = p > 0 ? 1 : 0;
    r.sampleCount = length;
    r.samplingInterval = interval;
    r.scaleFactor = 1.0;
    r.sampleOffset = 0;
    r.stimulusLevel = stimulusLevel;
    r.timeOffset = offset;
    r.tagValue = 0;
    double segmentStart = longPiece ? offset : a;
    double segmentEnd = longPiece ? offset + (base + 1) * interval : b;
    r.relevantValue = longPiece ? 0.0 : value;
    if (b != 0) {
      // Boundaries lie on the file's time axis, so the record's start is added, while the relevant
      // range below stays relative to that start.
      InsertSegmentBoundary(&r, start + segmentStart);
      InsertSegmentBoundary(&r, start + segmentEnd);
      r.relevantStart = segmentStart;
      r.relevantEnd = segmentEnd;
    }
    // Both channels get the same position because the reader is given the channel separately and
    // counts samples within it.
    r.channelFirstSample[0] = firstSample;
    r.channelFirstSample[1] = firstSample;
    r.readIndex[0] = group;
    r.readIndex[1] = series;
    r.readIndex[2] = sweep;
    // The next piece starts where this one's samples end. The offset belongs to the first piece
    // alone, so it is cleared after being counted once.
    start += offset + length * interval;
    offset = 0;
    firstSample += length;
  }
  return true;
}

// Sums segment durations, which are in samples, times the interval. With durations 100, 200 and 50
// at 0.001, segment 3 gives the window 0.3 to 0.35, and the mode for all segments gives 0 to 0.35.
// The outputs stay 0 where the protocol has no such segment.
bool ComputePulseRelevantWindow(WindowRecord* window, DataFileRecord* record, double* windowStart,
                                double* windowEnd, double* sweepValue) {
  PulseFileSet* set = ReaderOf(record);
  const PulseFileFields& f = record->pulse;
  *windowStart = 0;
  *windowEnd = 0;
  *sweepValue = 0;
  std::int32_t first = 0, second = 0;
  std::uint32_t segments = 0;
  double interval = 0;
  if (!Succeeded(window, set, GetPulseStimulusSegmentIndexes(set, &first, &second)) ||
      !Succeeded(window, set, GetPulseStimulusSegmentCount(set, &segments)) ||
      !Succeeded(window, set, GetPulseSampleInterval(set, &interval))) {
    return false;
  }
  // The window uses the second of the two indexes from the reader, the sweep value further down
  // the first. In the mode for all segments k is 0, so the sum starts at segment 1.
  std::int32_t k = f.ySegmentMode == kPulseWindowRelevantSegment   ? second
                   : f.ySegmentMode == kPulseWindowSelectedSegment ? f.ySegmentNumber
                                                              : 0;
  // The comparison is made in 64 bits because the count is unsigned: a negative k would otherwise
  // become a huge number. Returning here also leaves the sweep value at 0.
  if (k > static_cast<std::int64_t>(segments)) return true;

  bool found = false;
  double voltage = 0;
  std::int32_t duration = 0;
  double a = 0;
  for (std::int32_t i = 1; i < k; ++i) {
    if (!ReadStimulusSegment(window, set, i, &found, &voltage, &duration)) return false;
    a += duration * interval;
  }
  if (!ReadStimulusSegment(window, set, std::max(k, 1), &found, &voltage, &duration)) return false;
  if (!found) return true;  // a protocol without segments has no window
  double b = a + duration * interval;
  if (f.ySegmentMode == kPulseWindowAllSegments) {
    // The first segment is already in b, so the loop starts with the one after it.
    for (std::int64_t i = std::max(k, 1) + 1; i <= static_cast<std::int64_t>(segments); ++i) {
      if (!ReadStimulusSegment(window, set, static_cast<std::int32_t>(i), &found, &voltage, &duration)) return false;
      b += duration * interval;
    }
  }
  if (!std::isfinite(b)) {
    ShowPulseFileCorrupted(window);
    return false;
  }
  *windowStart = a;
  *windowEnd = b;

  std::int32_t x = f.xSegmentMode == kPulseValueFromRelevantSegment   ? first
                   : f.xSegmentMode == kPulseValueFromSelectedSegment ? f.xSegmentNumber
                                                                 : 0;
  // Without a segment to take the value from, x is just a placeholder and must not be read.
  if (f.xSegmentMode == kPulseValueFromNoSegment) return true;
  if (!ReadStimulusSegment(window, set, x, &found, &voltage, &duration)) return false;
  if (!found) return true;
  if (f.relevantValueMode == kPulseValueAmplitude) {
    *sweepValue = voltage;
  } else if (f.relevantValueMode == kPulseValueDuration) {
    *sweepValue = duration * interval;
    if (!std::isfinite(*sweepValue)) {
      ShowPulseFileCorrupted(window);
      return false;
    }
  }
  return true;
}

// Selects group, series and sweep again for each read, since the reader may have been left on
// another sweep. Returns 0, or -1 after the failure has been shown.
int ReadPulseSweep(WindowRecord* window, DataFileRecord* record, std::int32_t channel, std::int32_t firstSample,
                   std::int32_t count, const std::int32_t readIndex[3], double* buffer, double** samples) {
  PulseFileSet* set = ReaderOf(record);
  if (!Succeeded(window, set, SelectPulseGroup(set, readIndex[0])) ||
      !Succeeded(window, set, SelectPulseSeries(set, readIndex[1])) ||
      !Succeeded(window, set, SelectPulseSweep(set, readIndex[2]))) {
    return -1;
  }
  // An empty read skips the reader and still succeeds, with *samples pointing to the caller's
  // buffer.
  if (count > 0 && !Succeeded(window, set, ReadPulseSamples(set, channel, firstSample, count, buffer))) {
    return -1;
  }
  *samples = buffer;
  return 0;
}

int PreparePulseDataFile(DataFileRecord*) { return 0; }

// Does nothing when no set was created. Clearing the pointer afterwards makes a second call
// harmless and stops ReaderOf from handing out a deleted set.
void ClosePulseDataFile(WindowRecord*, DataFileRecord* record) {
  PulseFileSet* set = ReaderOf(record);
  if (set == nullptr) return;
  ClosePulseFileSet(set);
  DeletePulseFileSet(set);
  record->reader = nullptr;
}

// The tables run in parallel: index i must mean the same record in the file's table, in read and
// in restored. Each call subtracts again, so it must run once for a loaded table.
bool ShiftPulseEventTimes(WindowRecord* window, const DataFileRecord* record, LoadedFile* read, SweepTable* restored) {
  PulseFileSet* set = ReaderOf(record);
  if (set == nullptr) return false;
  const SweepTable& table = record->sweeps;
  for (std::int32_t i = 0; i < table.count; ++i) {
    const SweepRecord& r = table.records[i];
    // Header records stand for no single sweep, so they have no data start to ask for.
    if (r.kind != SweepKindSweep) continue;
    // All pieces of a split sweep carry the same readIndex and so get the same shift for their
    // events.
    double dataStart = 0;
    if (!Succeeded(window, set, SelectPulseGroup(set, r.readIndex[0])) ||
        !Succeeded(window, set, SelectPulseSeries(set, r.readIndex[1])) ||
        !Succeeded(window, set, SelectPulseSweep(set, r.readIndex[2])) ||
        !Succeeded(window, set, GetPulseDataStartTime(set, &dataStart))) {
      return false;
    }
    // Events and boundaries move together, and only when the data start
    // late: both were measured from it.
    if (dataStart <= 0) continue;
    if (restored != nullptr && !r.continuation) {
      SweepRecord& segments = restored->records[i];
      for (std::int32_t k = 0; k < segments.boundaryCount; ++k) segments.boundaries[k] -= dataStart;
      // The sweep's relevant range came from the same table and moves with
      // its segments; what lay before the data start was never recorded.
      segments.relevantStart = std::max(0.0, segments.relevantStart - dataStart);
      // With a data start of 0.5, a range of 0.3 to 1.2 becomes 0 to 0.7, and one of 0.1 to 0.4
      // becomes empty at 0 instead of ending before it starts.
      segments.relevantEnd = std::max(segments.relevantStart, segments.relevantEnd - dataStart);
    }
    EventList& events = read->sweeps[i].events;
    for (std::int32_t e = 0; e < events.count; ++e) events.records[e].time -= dataStart;
  }
  return true;
}

// Later calls return at once, so other code may call it without checking whether the modules it
// needs are already set up.
void InitPulseFrontEndModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextScanModule();
  InitDataFileTableModule();
  InitMessageModule();
}
