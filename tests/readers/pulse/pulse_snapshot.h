// Helpers for the reader tests: an owning handle on an open set, and a
// snapshot of everything the queries report about a set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers/pulse/pulse_reader.h"

namespace pulsefx {

struct SetDeleter {
  void operator()(PulseFileSet* set) const { DeletePulseFileSet(set); }
};
using SetPtr = std::unique_ptr<PulseFileSet, SetDeleter>;

SetPtr NewSet();
// Creates an object and opens `name` in it; *status receives the result.
SetPtr OpenNamed(const std::u16string& name, PulseStatus* status);

std::string StatusText(const PulseFileSet* set, PulseStatus status);

struct SegmentValues {
  std::int32_t segmentClass;
  double voltage;
  std::int32_t duration;
  bool operator==(const SegmentValues&) const = default;
};

struct SweepValues {
  std::uint32_t channels = 0;
  std::uint32_t samples = 0;
  double start = 0.0;
  double dataStart = 0.0;
  std::vector<SegmentValues> segments;
  std::vector<double> channel0;
  std::vector<double> channel1;
  bool operator==(const SweepValues&) const = default;
};

struct SeriesValues {
  double start = 0.0;
  double bandwidth = 0.0;
  double holding = 0.0;
  double interval = 0.0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  double dataStartTime = 0.0;
  std::vector<SweepValues> sweeps;
  bool operator==(const SeriesValues&) const = default;
};

struct SetValues {
  std::vector<std::vector<SeriesValues>> groups;
  bool operator==(const SetValues&) const = default;
};

// Walks every group, series and sweep as the front end does; returns the
// first non-zero status of any query, or 0 with *values filled.
PulseStatus Snapshot(PulseFileSet* set, SetValues* values);

// A test-name form of a row label (letters and digits, '_' for the rest).
std::string TestName(const char* label);
struct LabelName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return TestName(info.param.label);
  }
};

}  // namespace pulsefx
