/*
 * Opens sets for the reader tests and copies what the queries report into plain values that
 * compare with ==. The walk goes down from groups to series to sweeps and selects each item on the
 * set before querying it, so the order of calls matters and the set's selection moves as it runs.
 * The first status other than kPulseOk ends the walk and leaves partly filled values behind.
 */
#include "tests/readers/pulse/pulse_snapshot.h"

#include <cctype>

#include "platform/sys/sys.h"

namespace pulsefx {

SetPtr NewSet() {
  PulseFileSet* set = nullptr;
  if (CreatePulseFileSet(&set) != kPulseOk) return nullptr;
  return SetPtr(set);
}

// The set comes back even when the open fails, so a caller can still pass it to StatusText; it is
// null only when NewSet gave nothing.
SetPtr OpenNamed(const std::u16string& name, PulseStatus* status) {
  SetPtr set = NewSet();
  *status = set ? OpenPulseFileSet(set.get(), name.c_str()) : kPulseOutOfMemory;
  return set;
}

std::string StatusText(const PulseFileSet* set, PulseStatus status) {
  char16_t buffer[64];
  GetPulseStatusText(set, status, buffer, 64);
  return plat::Utf16ToUtf8(buffer);
}

std::string TestName(const char* label) {
  std::string s = label;
  for (char& ch : s) {
    // The cast matters because isalnum is undefined for negative char values. "a-b 2" becomes
    // "a_b_2".
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return s;
}

namespace {

PulseStatus SnapshotSweep(PulseFileSet* set, std::uint32_t segmentCount, SweepValues* v) {
  PulseStatus s = GetPulseChannelCount(set, &v->channels);
  if (s == kPulseOk) s = GetPulseSweepSampleCount(set, &v->samples);
  if (s == kPulseOk) s = GetPulseSweepTimes(set, &v->start, &v->dataStart);
  for (std::uint32_t j = 1; s == kPulseOk && j <= segmentCount; ++j) {
    SegmentValues g{};
    s = GetPulseStimulusSegment(set, std::int32_t(j), &g.segmentClass, &g.voltage, &g.duration);
    // Appended even when the query failed, so the last segment of a failed snapshot may hold
    // zeros.
    v->segments.push_back(g);
  }
  // A sweep without samples is a success with both channel vectors empty.
  if (s != kPulseOk || v->samples == 0) return s;
  v->channel0.resize(v->samples);
  s = ReadPulseSamples(set, 0, 0, std::int32_t(v->samples), v->channel0.data());
  // channel1 stays empty unless the count is exactly 2.
  if (s == kPulseOk && v->channels == 2) {
    v->channel1.resize(v->samples);
    s = ReadPulseSamples(set, 1, 0, std::int32_t(v->samples), v->channel1.data());
  }
  return s;
}

PulseStatus SnapshotSeries(PulseFileSet* set, SeriesValues* v) {
  std::uint32_t sweeps = 0;
  PulseStatus s = GetPulseSeriesStartTime(set, &v->start);
  if (s == kPulseOk) s = GetPulseSeriesBandwidth(set, &v->bandwidth);
  if (s == kPulseOk) s = GetPulseSeriesHoldingLevel(set, &v->holding);
  if (s == kPulseOk) s = GetPulseSweepCount(set, &sweeps);
  // With no sweeps the remaining fields keep their defaults, and the status is still kPulseOk.
  if (s != kPulseOk || sweeps == 0) return s;
  std::uint32_t segments = 0;
  s = GetPulseSampleInterval(set, &v->interval);
  if (s == kPulseOk) s = GetPulseStimulusSegmentIndexes(set, &v->first, &v->second);
  if (s == kPulseOk) s = GetPulseStimulusSegmentCount(set, &segments);
  if (s == kPulseOk) s = GetPulseDataStartTime(set, &v->dataStartTime);
  for (std::uint32_t w = 1; s == kPulseOk && w <= sweeps; ++w) {
    s = SelectPulseSweep(set, std::int32_t(w));
    // Added before the status is checked, so back() below is this sweep's own entry.
    v->sweeps.emplace_back();
    if (s == kPulseOk) s = SnapshotSweep(set, segments, &v->sweeps.back());
  }
  return s;
}

}  // namespace

PulseStatus Snapshot(PulseFileSet* set, SetValues* values) {
  std::uint32_t groups = 0;
  PulseStatus s = GetPulseGroupCount(set, &groups);
  for (std::uint32_t g = 1; s == kPulseOk && g <= groups; ++g) {
    std::uint32_t series = 0;
    s = SelectPulseGroup(set, std::int32_t(g));
    if (s == kPulseOk) s = GetPulseSeriesCount(set, &series);
    values->groups.emplace_back();
    for (std::uint32_t r = 1; s == kPulseOk && r <= series; ++r) {
      s = SelectPulseSeries(set, std::int32_t(r));
      values->groups.back().emplace_back();
      if (s == kPulseOk) s = SnapshotSeries(set, &values->groups.back().back());
    }
  }
  return s;
}

}  // namespace pulsefx
