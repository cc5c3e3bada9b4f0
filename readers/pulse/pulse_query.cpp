// Queries on an open Pulse file set: selection, timing, holding level,
// stimulus segments and samples.

#include <cmath>
#include <cstdint>

#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_internal.h"
#include "readers/pulse/pulse_reader.h"

namespace {

using namespace pulse_layout;

// ---------------------------------------------------------------- preconditions

PulseStatus NeedSet(const PulseFileSet* set) {
  return set == nullptr || set->groups == nullptr ? kPulseNotOpen : kPulseOk;
}

// Each of these checks first runs the one before it, so the caller is told the outermost thing
// missing: no open set, then no group, no series, no sweep. The pointer on the next level is read
// only once the level above has passed.
PulseStatus NeedGroup(const PulseFileSet* set) {
  PulseStatus status = NeedSet(set);
  if (status == kPulseOk && set->selectedGroup == nullptr) status = kPulseNoGroupSelected;
  return status;
}

PulseStatus NeedSeries(const PulseFileSet* set) {
  PulseStatus status = NeedGroup(set);
  if (status == kPulseOk && set->selectedSeries == nullptr) status = kPulseNoSeriesSelected;
  return status;
}

PulseStatus NeedSweep(const PulseFileSet* set) {
  PulseStatus status = NeedSeries(set);
  if (status == kPulseOk && set->selectedSweep == nullptr) status = kPulseNoSweepSelected;
  return status;
}

// The stimulus of the selected series: the protocol named by its first sweep.
// An index from the file that names no protocol is refused, never followed.
PulseStatus FindPulseStimulus(const PulseFileSet* set, const PulseStimulusRecord** stimulus) {
  // The selected series is followed without a check, so callers must have passed NeedSeries or
  // NeedSweep first.
  const PulseSeriesRecord* series = set->selectedSeries;
  // The protocol is named by sweep 1, so a series without sweeps has none to name, and sweeps[0]
  // would lie outside the array.
  if (series->sweepCount < 1) return kPulseCorrupted;
  std::int32_t index = series->sweeps[0].stimulusIndex;
  // Indexes in the file count from 1: index 1 is stimuli[0] and index stimulusCount is the last
  // entry, while 0 is refused.
  if (index < 1 || index > set->stimulusCount) return kPulseInvalidStimulusIndex;
  *stimulus = &set->stimuli[index - 1];
  return kPulseOk;
}

PulseStatus NeedStimulus(const PulseFileSet* set, const PulseStimulusRecord** stimulus) {
  PulseStatus status = NeedSeries(set);
  if (status == kPulseOk) status = FindPulseStimulus(set, stimulus);
  return status;
}

// Tests for a finite number as well as a positive one, because infinity passes the comparison with
// zero and would turn every duration into zero samples.
bool ValidSampleInterval(const PulseStimulusRecord& stimulus) {
  return std::isfinite(stimulus.sampleInterval) && stimulus.sampleInterval > 0.0;
}

// ---------------------------------------------------------------- stimulus values

double ApplyPulseHoldingMode(std::int32_t mode, double level, double reference) {
  if (mode == kHoldingNegated) return -level;
  if (mode == kHoldingFromReference) return reference - level;
  return level;
}

// Number of increments sweep n of a protocol of `count` sweeps has taken,
// by the order in which the protocol walks its sweeps.
std::int64_t PulseIncrementSteps(std::int32_t mode, std::int64_t n, std::int64_t count) {
  // m is the place of sweep n when neighbours after the first sweep are swapped. With 6 sweeps, n
  // = 1 to 6 gives m = 1, 3, 2, 5, 4, 6.
  std::int64_t m;
  if (n <= 1) {
    m = 1;
  } else if (n % 2 != 0) {
    m = n - 1;
  } else if (n < count) {
    m = n + 1;
  } else {
    // An even last sweep has no neighbour left to swap with and keeps its own place. Without this
    // case sweep 6 of 6 would get 7, one step past the end.
    m = count;
  }
  // For 6 sweeps the steps are 5 4 3 2 1 0 when decreasing, 0 2 1 4 3 5 when interleaved, 5 3 4 1
  // 2 0 when interleaved decreasing, and 0 5 1 4 2 3 when alternating. An unknown mode counts up
  // from 0.
  switch (mode) {
    case kIncrementDecreasing: return count - n;
    case kIncrementInterleaved: return m - 1;
    case kIncrementInterleavedDecreasing: return count - m;
    case kIncrementAlternating: return n % 2 != 0 ? n / 2 : count - n / 2;
    default: return n - 1;
  }
}

// Powers instead of exp(k ln f): a negative factor is a valid alternating
// increment, for which the logarithm would silently give NaN.
double ApplyPulseSweepIncrement(std::int32_t n, const PulseStimulusRecord& stimulus, double base,
                                double increment, double factor) {
  double k = double(PulseIncrementSteps(stimulus.incrementMode, n, stimulus.sweepCount));
  // A sweep that has taken no step keeps the stored value. The logarithmic formula below needs
  // this exit, since k = 0 would add increment / factor to the base.
  if (k == 0.0) return base;
  if (stimulus.logIncrementFlag != 0) {
    // With a factor of 1 the power below stays 1 and every later sweep would get the same single
    // increment, so the steps are added up linearly instead.
    if (factor == 1.0) return base + k * increment;
    // The distance from the base is what grows: base 10, increment 5 and factor 2 give 15, 20 and
    // 30 for k = 1, 2 and 3.
    return base + increment * std::pow(factor, k - 1.0);
  }
  // Here the base itself is scaled and the increment added linearly: base 10, increment 5, factor
  // 2 and k = 2 give 40 + 10 = 50.
  return base * std::pow(factor, k) + k * increment;
}

// Holding level of the series as seen by sweep n. Unless the protocol turns the step off, each
// sweep after the first moves it by voltageStep: a level of -70 with a step of 10 is -50 in sweep
// 3. The subtraction is done in 64 bits because n comes from the file and may be the lowest 32-bit
// value.
double GetPulseSegmentBaseVoltage(const PulseStimulusRecord& stimulus, std::int32_t n,
                                  const PulseSeriesRecord& series) {
  double base = ApplyPulseHoldingMode(series.holdingMode, series.holdingPotential,
                                      series.referencePotential);
  if (stimulus.noVoltageStepFlag == 0) base += double(std::int64_t(n) - 1) * stimulus.voltageStep;
  return base;
}

// Segments count from 1 and j is not checked here, so the caller must keep it within 1 to
// segmentCount.
double GetPulseSegmentVoltage(const PulseStimulusRecord& stimulus, std::int32_t n,
                              std::int32_t j, const PulseSeriesRecord& series) {
  const PulseSegmentRecord& segment = stimulus.segments[j - 1];
  double base = GetPulseSegmentBaseVoltage(stimulus, n, series);
  double start;
  // This test comes before the holding flag, so in these protocols even a segment marked as
  // holding takes its own stored voltage, and the holding level plays no part.
  if (stimulus.holdingRelation == kVoltagesAbsolute || (stimulus.stimulusFlags & kStimulusRampSpeeds) != 0) {
    start = segment.voltage;
  } else if (segment.holdingFlag != 0) {
    // A holding segment follows the base alone; the voltage increment of the segment is not
    // applied to it.
    return base;
  } else if (stimulus.holdingRelation == kVoltagesRelative) {
    // The stored voltage is an offset from the base: 20 on a base of -70 starts at -50, before the
    // sweep increment.
    start = base + segment.voltage;
  } else {
    start = segment.voltage;
  }
  return ApplyPulseSweepIncrement(n, stimulus, start, segment.voltageIncrement,
                                  segment.voltageFactor);
}

// Seconds to whole samples, rounding half up; anything that is not a finite
// sample count of 32 bits (a zero interval, a NaN or huge duration) is
// refused instead of converted.
PulseStatus RoundPulseSamples(const PulseStimulusRecord& stimulus, double seconds,
                              std::int32_t* samples) {
  if (!ValidSampleInterval(stimulus)) return kPulseCorrupted;
  // The half is added before the cut to a whole number, so 2.4 samples become 2 and 2.5 become 3.
  double value = seconds / stimulus.sampleInterval + 0.5;
  // The bounds are open and one beyond the 32-bit range, since a value such as 2147483647.9 still
  // truncates to a valid count. Both are exact in a double. The check must precede the cast,
  // because converting a double out of range is undefined behaviour.
  if (!std::isfinite(value) || value <= double(INT32_MIN) - 1.0 || value >= double(INT32_MAX) + 1.0) {
    return kPulseCorrupted;
  }
  *samples = std::int32_t(std::trunc(value));
  return kPulseOk;
}

// Length of segment j in whole samples for sweep n. As with the voltage, j counts from 1 and must
// already be checked by the caller. On failure *samples is left as it was.
PulseStatus GetPulseSegmentDuration(const PulseStimulusRecord& stimulus, std::int32_t n,
                                    std::int32_t j, std::int32_t* samples) {
  const PulseSegmentRecord& segment = stimulus.segments[j - 1];
  if ((stimulus.stimulusFlags & kStimulusRampSpeeds) == 0) {
    return RoundPulseSamples(stimulus,
                             ApplyPulseSweepIncrement(n, stimulus, segment.duration,
                                                      segment.durationIncrement,
                                                      segment.durationFactor),
                             samples);
  }
  if (segment.segmentClass != kSegmentRamp) {
    // The factor is passed as 1, so in ramp speed protocols durations grow only linearly, whether
    // or not the logarithmic flag is set, and durationFactor is ignored.
    return RoundPulseSamples(
        stimulus, ApplyPulseSweepIncrement(n, stimulus, segment.duration, segment.durationIncrement, 1.0),
        samples);
  }
  // A ramp stores its speed in place of a duration; the duration follows from
  // the voltage it has to travel from the previous segment.
  if (!ValidSampleInterval(stimulus)) return kPulseCorrupted;
  // The first segment has no predecessor to start from, and segments[j - 2] below would lie before
  // the array.
  if (j == 1) {
    *samples = 0;
    return kPulseOk;
  }
  double speed =
      ApplyPulseSweepIncrement(n, stimulus, segment.duration, segment.durationIncrement, 1.0);
  // A ramp without speed gets no samples, which also keeps the division below from dividing by
  // zero.
  if (speed == 0.0) {
    *samples = 0;
    return kPulseOk;
  }
  const PulseSegmentRecord& previous = stimulus.segments[j - 2];
  // Both ends are taken for the same sweep n, so a voltage that changes from sweep to sweep
  // changes the ramp's length too. The holding level is left out, in line with
  // GetPulseSegmentVoltage, which uses stored voltages for these protocols.
  double v = ApplyPulseSweepIncrement(n, stimulus, segment.voltage, segment.voltageIncrement,
                                      segment.voltageFactor);
  double vPrevious = ApplyPulseSweepIncrement(n, stimulus, previous.voltage,
                                              previous.voltageIncrement, previous.voltageFactor);
  // From -80 to 20 at a speed of 50 is 100 / 50 = 2 seconds, which is 2000 samples at an interval
  // of 0.001.
  return RoundPulseSamples(stimulus, std::fabs(v - vPrevious) / speed, samples);
}

// ---------------------------------------------------------------- samples

std::int32_t PulseSampleSize(std::int32_t format) {
  // Size 0 marks an unknown format. Callers must test for it before they compute a length or an
  // offset.
  switch (format) {
    case kPulseInt16: return 2;
    case kPulseInt32: return 4;
    case kPulseFloat32: return 4;
    case kPulseFloat64: return 8;
    default: return 0;
  }
}

// Highest trace a read can reach: channel 1 is trace 2 behind a leak trace.
std::int32_t PulseHighestTrace(const PulseSweepRecord& sweep) {
  // Without a second trace only trace 0 can be read, so a leak trace that may follow it is not
  // counted.
  if (sweep.secondTraceFlag == 0) return 0;
  return sweep.leakFlag != 0 ? 2 : 1;
}

void ReadPulseInt16Samples(const std::uint8_t* raw, bool little, std::int32_t count, double scale,
                           double* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    // The offset is computed in size_t, since twice a large 32-bit count would overflow an int32.
    const std::uint8_t* p = raw + 2 * std::size_t(i);
    out[i] = double(little ? LoadI16LE(p) : LoadI16BE(p)) * scale;
  }
}

void ReadPulseInt32Samples(const std::uint8_t* raw, bool little, std::int32_t count, double scale,
                           double* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = raw + 4 * std::size_t(i);
    out[i] = double(little ? LoadI32LE(p) : LoadI32BE(p)) * scale;
  }
}

void ReadPulseFloat32Samples(const std::uint8_t* raw, bool little, std::int32_t count,
                             double scale, double* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = raw + 4 * std::size_t(i);
    out[i] = double(little ? LoadF32LE(p) : LoadF32BE(p)) * scale;
  }
}

void ReadPulseFloat64Samples(const std::uint8_t* raw, bool little, std::int32_t count,
                             double scale, double* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = raw + 8 * std::size_t(i);
    out[i] = (little ? LoadF64LE(p) : LoadF64BE(p)) * scale;
  }
}

}  // namespace

// Checks the whole stretch from trace 0 to the highest readable trace, not just one channel. With
// a leak trace and a second trace, 1000 samples of 16 bits need 3 * 1000 * 2 = 6000 bytes from
// dataOffset on.
bool PulseSweepDataInside(const PulseSweepRecord& sweep, std::uint64_t dataFileSize) {
  std::int32_t size = PulseSampleSize(sweep.dataFormat);
  // Negative values must be refused before the casts below, which would turn them into huge
  // unsigned numbers.
  if (size == 0 || sweep.sampleCount < 0 || sweep.dataOffset < 0) return false;
  std::uint64_t traces = std::uint64_t(PulseHighestTrace(sweep)) + 1;
  // At most 3 traces of fewer than 2^31 samples of 8 bytes stay below 2^36, so the product cannot
  // overflow 64 bits.
  std::uint64_t bytes = traces * std::uint64_t(sweep.sampleCount) * std::uint64_t(size);
  return RangeInside(std::uint64_t(sweep.dataOffset), bytes, dataFileSize);
}

// ---------------------------------------------------------------- selection

PulseStatus GetPulseGroupCount(const PulseFileSet* set, std::uint32_t* count) {
  PulseStatus status = NeedSet(set);
  if (status != kPulseOk) return status;
  *count = std::uint32_t(set->groupCount);
  return kPulseOk;
}

PulseStatus SelectPulseGroup(PulseFileSet* set, std::int32_t group) {
  PulseStatus status = NeedSet(set);
  if (status != kPulseOk) return status;
  // Groups count from 1. A refused number returns before anything is changed, so the previous
  // selection stays in force.
  if (group < 1 || group > set->groupCount) return kPulseInvalidGroup;
  set->selectedGroup = &set->groups[group - 1];
  // The old series and sweep belong to the group selected before. Clearing them makes later calls
  // report a missing selection instead of mixing records of two groups.
  set->selectedSeries = nullptr;
  set->selectedSweep = nullptr;
  return kPulseOk;
}

PulseStatus GetPulseSeriesCount(const PulseFileSet* set, std::uint32_t* count) {
  PulseStatus status = NeedGroup(set);
  if (status != kPulseOk) return status;
  *count = std::uint32_t(set->selectedGroup->seriesCount);
  return kPulseOk;
}

PulseStatus SelectPulseSeries(PulseFileSet* set, std::int32_t series) {
  PulseStatus status = NeedGroup(set);
  if (status != kPulseOk) return status;
  if (series < 1 || series > set->selectedGroup->seriesCount) return kPulseInvalidSeries;
  set->selectedSeries = &set->selectedGroup->series[series - 1];
  // The sweep pointer still refers to the previous series, so a sweep must be selected again after
  // each change of series.
  set->selectedSweep = nullptr;
  return kPulseOk;
}

PulseStatus GetPulseSeriesStartTime(const PulseFileSet* set, double* seconds) {
  PulseStatus status = NeedSeries(set);
  if (status != kPulseOk) return status;
  double start = set->selectedSeries->time - set->startTime;
  // Both times come from records; a NaN or infinity in either ends up in the difference and is
  // caught here once.
  if (!std::isfinite(start)) return kPulseCorrupted;
  *seconds = start;
  return kPulseOk;
}

PulseStatus GetPulseSweepCount(const PulseFileSet* set, std::uint32_t* count) {
  PulseStatus status = NeedSeries(set);
  if (status != kPulseOk) return status;
  *count = std::uint32_t(set->selectedSeries->sweepCount);
  return kPulseOk;
}

PulseStatus SelectPulseSweep(PulseFileSet* set, std::int32_t sweep) {
  PulseStatus status = NeedSeries(set);
  if (status != kPulseOk) return status;
  if (sweep < 1 || sweep > set->selectedSeries->sweepCount) return kPulseInvalidSweep;
  set->selectedSweep = &set->selectedSeries->sweeps[sweep - 1];
  return kPulseOk;
}

// ---------------------------------------------------------------- series values

PulseStatus GetPulseSeriesBandwidth(const PulseFileSet* set, double* hertz) {
  PulseStatus status = NeedSeries(set);
  if (status != kPulseOk) return status;
  *hertz = set->selectedSeries->bandwidth;
  return kPulseOk;
}

PulseStatus GetPulseSeriesHoldingLevel(const PulseFileSet* set, double* level) {
  PulseStatus status = NeedSeries(set);
  if (status != kPulseOk) return status;
  const PulseSeriesRecord& series = *set->selectedSeries;
  *level = ApplyPulseHoldingMode(series.holdingMode, series.holdingPotential,
                                 series.referencePotential);
  return kPulseOk;
}

// Needs a selected sweep and not just a series, because the flag for the second trace is kept per
// sweep. The count matches what ReadPulseSamples accepts: channel 1 is refused where this gives 1.
PulseStatus GetPulseChannelCount(const PulseFileSet* set, std::uint32_t* count) {
  PulseStatus status = NeedSweep(set);
  if (status != kPulseOk) return status;
  *count = set->selectedSweep->secondTraceFlag != 0 ? 2 : 1;
  return kPulseOk;
}

// ---------------------------------------------------------------- stimulus

PulseStatus GetPulseSampleInterval(const PulseFileSet* set, double* seconds) {
  const PulseStimulusRecord* stimulus = nullptr;
  PulseStatus status = NeedStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  if (!ValidSampleInterval(*stimulus)) return kPulseCorrupted;
  *seconds = stimulus->sampleInterval;
  return kPulseOk;
}

// Both indexes are handed on as stored, without a check against segmentCount.
// GetPulseStimulusSegment refuses one that is out of range.
PulseStatus GetPulseStimulusSegmentIndexes(const PulseFileSet* set, std::int32_t* first,
                                           std::int32_t* second) {
  const PulseStimulusRecord* stimulus = nullptr;
  PulseStatus status = NeedStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  *first = stimulus->firstSegmentIndex;
  *second = stimulus->secondSegmentIndex;
  return kPulseOk;
}

PulseStatus GetPulseStimulusSegmentCount(const PulseFileSet* set, std::uint32_t* count) {
  const PulseStimulusRecord* stimulus = nullptr;
  PulseStatus status = NeedStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  *count = std::uint32_t(stimulus->segmentCount);
  return kPulseOk;
}

PulseStatus GetPulseStimulusSegment(const PulseFileSet* set, std::int32_t segment,
                                    std::int32_t* segmentClass, double* voltage,
                                    std::int32_t* durationSamples) {
  // A sweep is needed although the segments belong to the series' protocol, since voltage and
  // duration depend on the sweep number.
  PulseStatus status = NeedSweep(set);
  const PulseStimulusRecord* stimulus = nullptr;
  if (status == kPulseOk) status = FindPulseStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  if (segment < 1 || segment > stimulus->segmentCount) return kPulseInvalidSegment;
  // The increments follow the number stored in the sweep record, not the position by which it was
  // selected.
  std::int32_t n = set->selectedSweep->sweepNumber;
  double v = GetPulseSegmentVoltage(*stimulus, n, segment, *set->selectedSeries);
  // Increments and factors from the file can overflow or give NaN. The outputs are written only
  // after voltage and duration have both passed, so a failed call leaves them untouched.
  if (!std::isfinite(v)) return kPulseCorrupted;
  std::int32_t duration = 0;
  status = GetPulseSegmentDuration(*stimulus, n, segment, &duration);
  if (status != kPulseOk) return status;
  *segmentClass = stimulus->segments[segment - 1].segmentClass;
  *voltage = v;
  *durationSamples = duration;
  return kPulseOk;
}

PulseStatus GetPulseSweepTimes(const PulseFileSet* set, double* start, double* dataStart) {
  PulseStatus status = NeedSweep(set);
  const PulseStimulusRecord* stimulus = nullptr;
  if (status == kPulseOk) status = FindPulseStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  double sweepStart = set->selectedSweep->time - set->selectedSeries->time;
  if (!std::isfinite(sweepStart)) return kPulseCorrupted;
  // A sweep stamped earlier than its series is reported as starting with it.
  if (sweepStart < 0.0) sweepStart = 0.0;
  double data = sweepStart;
  // Without the flag the data start with the sweep, and the offset dataStartTime is left to
  // GetPulseDataStartTime.
  if (stimulus->dataStartFlag > 0) {
    // Only segments the protocol holds take part, whatever segment the file names.
    std::int64_t last = std::int64_t(stimulus->dataStartSegment) - 1;
    // The segments before dataStartSegment are added up, at most all the protocol has. A start
    // segment of 1 or less leaves the loop below with nothing to do.
    if (last > stimulus->segmentCount) last = stimulus->segmentCount;
    std::int32_t n = set->selectedSweep->sweepNumber;
    double before = 0.0;
    for (std::int32_t k = 1; k <= last; ++k) {
      std::int32_t duration = 0;
      status = GetPulseSegmentDuration(*stimulus, n, k, &duration);
      if (status != kPulseOk) return status;
      // Durations are summed as whole samples, so each segment is rounded by itself. The interval
      // is known to be valid here, because GetPulseSegmentDuration fails otherwise.
      before += double(duration) * stimulus->sampleInterval;
    }
    // With a sweep start of 5, segments of 100 and 50 samples at 0.001, start segment 3 and a
    // dataStartTime of 0.01, the data start at 5 + 0.15 + 0.01 = 5.16.
    data = sweepStart + before + stimulus->dataStartTime;
    if (!std::isfinite(data)) return kPulseCorrupted;
  }
  *start = sweepStart;
  *dataStart = data;
  return kPulseOk;
}

// Gives the offset only where GetPulseSweepTimes has not already added it. The two conditions must
// stay opposite, or a caller adding both results would count the offset twice or lose it.
PulseStatus GetPulseDataStartTime(const PulseFileSet* set, double* seconds) {
  const PulseStimulusRecord* stimulus = nullptr;
  PulseStatus status = NeedStimulus(set, &stimulus);
  if (status != kPulseOk) return status;
  *seconds = stimulus->dataStartFlag > 0 ? 0.0 : stimulus->dataStartTime;
  return kPulseOk;
}

// ---------------------------------------------------------------- samples

PulseStatus GetPulseSweepSampleCount(const PulseFileSet* set, std::uint32_t* count) {
  PulseStatus status = NeedSweep(set);
  if (status != kPulseOk) return status;
  // A count whose traces do not lie in the data file would promise samples
  // that can never be read.
  if (set->selectedSweep->dataInsideFile == 0) return kPulseCorrupted;
  *count = std::uint32_t(set->selectedSweep->sampleCount);
  return kPulseOk;
}

// Reads count samples of one channel, from sample first (counted from 0), as scaled doubles. The
// buffer must hold count values and is written only once the file read has succeeded.
PulseStatus ReadPulseSamples(PulseFileSet* set, std::int32_t channel, std::int32_t first,
                             std::int32_t count, double* samples) {
  PulseStatus status = NeedSweep(set);
  if (status != kPulseOk) return status;
  const PulseSweepRecord& sweep = *set->selectedSweep;
  if (channel != 0 && channel != 1) return kPulseInvalidChannel;
  if (channel == 1 && sweep.secondTraceFlag == 0) return kPulseChannelDeleted;
  // The sum is formed in 64 bits, as first + count could overflow 32 bits and slip past the limit.
  // The section must lie wholly inside the sweep; it is never shortened.
  if (first < 0 || count < 1 || std::int64_t(first) + count > sweep.sampleCount) {
    return kPulseInvalidSection;
  }
  if (samples == nullptr) return kPulseInvalidSection;
  std::int32_t size = PulseSampleSize(sweep.dataFormat);
  if (size == 0 || sweep.dataInsideFile == 0) return kPulseCorrupted;

  // Traces lie one after another: channel 0, then the leak trace if there is one, then channel 1.
  // So channel 1 is trace 2 behind a leak trace and trace 1 otherwise.
  std::int32_t trace = channel == 1 && sweep.leakFlag != 0 ? 2 : channel;
  double scale = sweep.scale1;
  // Both cases are channel 1, which has its own scale; channel 0 keeps scale1.
  if (trace == 2 || (trace == 1 && sweep.leakFlag == 0)) scale = sweep.scale2;
  // A scale that is no finite number would make every sample one; one that
  // takes the 16-bit codes beyond single precision, infinities where the
  // samples are shown.
  if (!CodeScaleFitsSinglePrecision(scale, 0.0)) return kPulseCorrupted;

  std::size_t bytes = std::size_t(count) * std::size_t(size);
  auto* raw = static_cast<std::uint8_t*>(AllocPulseBlock(bytes));
  if (raw == nullptr) return kPulseOutOfMemory;
  // For dataOffset 1000, trace 2, 500 samples per trace, first 10 and 16-bit samples this is 1000
  // + (2 * 500 + 10) * 2 = 3020.
  std::uint64_t position = std::uint64_t(sweep.dataOffset) +
                           (std::uint64_t(trace) * std::uint64_t(sweep.sampleCount) + std::uint64_t(first)) *
                               std::uint64_t(size);
  int error = ReadSampleFileAt(set->dataFile, position, raw, bytes);
  if (error != 0) {
    // The block is released before either error return, as the release at the end is not reached
    // from here.
    FreePulseBlock(raw);
    if (error == kSampleFileShortRead) return kPulseCorrupted;  // the file shrank since opening
    // Keeps the system's error code for the caller, next to the general status. This is why the
    // set is not const here.
    set->lastOsError = std::uint32_t(error);
    return kPulseSystemError;
  }
  // Any nonzero flag is read as little-endian data, zero as big-endian.
  bool little = sweep.nativeByteOrder != 0;
  switch (sweep.dataFormat) {
    case kPulseInt16: ReadPulseInt16Samples(raw, little, count, scale, samples); break;
    case kPulseInt32: ReadPulseInt32Samples(raw, little, count, scale, samples); break;
    case kPulseFloat32: ReadPulseFloat32Samples(raw, little, count, scale, samples); break;
    // Only 64-bit floats can get here, because unknown formats have size 0 and were refused above.
    // A new format needs a case here as well as in PulseSampleSize.
    default: ReadPulseFloat64Samples(raw, little, count, scale, samples); break;
  }
  FreePulseBlock(raw);
  return kPulseOk;
}
