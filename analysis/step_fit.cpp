#include "analysis/step_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis/messages.h"

namespace {

constexpr const char* kPostNoisyText = "Too much noise to determine the post-amplitude";
constexpr const char* kPreNoisyText = "Too much noise to determine the pre-amplitude.";
constexpr const char* kTooFewPointsText =
    "Insufficient data points! Try to increase the duration of relavent segment.";
constexpr const char* kRiseTooShortText =
    "The rise time is too small! The rise time has to be greater than the sampling interval.";

// Positions far outside any sweep buffer, kept finite so that no conversion
// can overflow.
constexpr double kFarPosition = 4.0e15;

// A time computed as start + i x dt can come out a hair off sample i; within
// this tolerance (in samples) it still counts as lying on the sample.
double SampleTolerance(double x) { return 1e-9 + 1e-12 * std::fabs(x); }

std::int64_t ToIndex(double k) {
  if (std::isnan(k)) return 0;
  return static_cast<std::int64_t>(std::clamp(k, -kFarPosition, kFarPosition));
}

// The whole number of sampling intervals in a duration.
std::int64_t WholeIntervals(double duration, double dt) {
  double x = duration / dt;
  return ToIndex(std::floor(x + SampleTolerance(x)));
}

// Everything one search works on: the loaded data, the segment, the window
// and the proposal it fills.
struct StepSearch {
  DocumentState* document;
  WindowRecord* window;
  DataSettings* settings;
  StepProposal* p;
  const float* data;
  std::int64_t points;  // loaded points
  double start;         // time of sample 0
  double dt;
  std::int64_t first;   // the segment's first and last sample
  std::int64_t last;
  double rangeStart;    // the segment's start time in the loaded data
  std::int64_t h;
  std::int32_t W;
  double limit;         // the noise limit value, A
  double searchSpan;    // search x rise time, s
};

std::int64_t SampleAtOrAfter(const StepSearch& s, double t) {
  double x = (t - s.start) / s.dt;
  double k = std::floor(x);
  if (x - k > SampleTolerance(x)) k += 1;
  return ToIndex(k);
}

std::int64_t SampleAtOrBefore(const StepSearch& s, double t) {
  double x = (t - s.start) / s.dt;
  double k = std::floor(x);
  if (k + 1 - x <= SampleTolerance(x)) k += 1;
  return ToIndex(k);
}

double TimeOfSample(const StepSearch& s, std::int64_t i) { return s.start + static_cast<double>(i) * s.dt; }

// A quiet-window walk that keeps every window inside [lowest, highest].
void FindQuietWindowWithin(const StepSearch& s, std::int64_t* centre, std::int64_t n, bool forward,
                           std::int64_t lowest, std::int64_t highest, double* mean, double* sd) {
  std::int64_t room = forward ? highest - s.h - *centre : *centre - s.h - lowest;
  n = std::clamp<std::int64_t>(n, 0, std::max<std::int64_t>(room, 0));
  std::int32_t p = static_cast<std::int32_t>(*centre);
  FindQuietWindow(s.data, &p, n, forward ? s.W : -s.W, s.limit, mean, sd);
  *centre = p;
}

// The first sample from time t on that leaves the band v +- d. False when
// the data stay inside it up to the last window of the segment.
bool FindThresholdCrossing(const StepSearch& s, double t, double v, double d, double* time,
                           std::int32_t* levelOut) {
  const double upper = v + d;
  const double lower = v - d;
  const std::int64_t end = std::min(s.last - s.h, s.points - 1);
  std::int64_t i = SampleAtOrBefore(s, t);
  if (s.p->previousEventKind == kPreviousEventUnresolved) ++i;
  if (i < 0) i = 0;
  if (i - 1 >= end) return false;
  for (; i < end; ++i) {
    double y = s.data[i];
    if (y >= upper) {
      *levelOut = s.p->currentLevelNumber + 1;
      break;
    }
    if (y <= lower) {
      *levelOut = s.p->currentLevelNumber - 1;
      break;
    }
  }
  if (i >= end) return false;
  const double y1 = s.data[i];
  const double y0 = i > 0 ? s.data[i - 1] : y1;
  const double ti = TimeOfSample(s, i - 1);
  if (y0 < upper && upper < y1) {
    *time = ti + (upper - y0) * s.dt / (y1 - y0);
  } else if (y1 < upper && upper < y0) {
    *time = ti + (y0 - upper) * s.dt / (y0 - y1);
  } else if (y1 < lower && lower < y0) {
    *time = ti + (y0 - lower) * s.dt / (y0 - y1);
  } else if (y0 < lower && lower < y1) {
    *time = ti + (lower - y0) * s.dt / (y1 - y0);
  } else {
    *time = TimeOfSample(s, i);
  }
  return true;
}

// After the shown proposal: where the data come back into the band of the
// current level, one interval later. False when they do not.
bool FindReturnIntoBand(const StepSearch& s, double t, double v, double d, double* time) {
  const double upper = v + d;
  const double lower = v - d;
  const std::int64_t end = std::min(s.last - s.h, s.points - 1);
  const bool wentUp = s.p->proposalLevel > s.p->currentLevelNumber;
  std::int64_t i = SampleAtOrAfter(s, t);
  if (s.p->previousEventKind == kPreviousEventUnresolved) ++i;
  if (i < 0) i = 0;
  if (i - 1 >= end) return false;
  for (; i < end; ++i) {
    double y = s.data[i];
    if (wentUp ? !(y >= upper) : !(y <= lower)) break;
  }
  if (i >= end) return false;
  const double y1 = s.data[i];
  const double y0 = i > 0 ? s.data[i - 1] : y1;
  const double ti = TimeOfSample(s, i - 1);
  double crossing;
  if (y0 < upper && upper < y1) {
    crossing = ti + (upper - y0) * s.dt / (y1 - y0);
  } else if (y1 < upper && upper < y0) {
    crossing = ti + (y0 - upper) * s.dt / (y0 - y1);
  } else if (y1 < lower && lower < y0) {
    crossing = ti + (y0 - lower) * s.dt / (y0 - y1);
  } else if (y0 < lower && lower < y1) {
    crossing = ti + (lower - y0) * s.dt / (y1 - y0);
  } else {
    crossing = TimeOfSample(s, i);
  }
  *time = crossing + s.dt;
  return true;
}

// The level to search from (the previous event's, or the quietest window at
// the segment start) and the search start time.
int PrepareStepSearch(StepSearch& s, std::int32_t startEvent, double* searchStart) {
  StepProposal& P = *s.p;
  P.startEvent = startEvent;
  const EventRecord* event = nullptr;
  if (startEvent >= 0) {
    SweepRecord* sweep = CurrentSweepRecord(s.document);
    event = GetEventRecord(s.window, sweep != nullptr ? &sweep->events : nullptr, startEvent);
    if (event == nullptr) return kStepStartEventMissing;
  }
  std::int64_t p = 0;
  bool fromEvent = false;
  if (event != nullptr) {
    p = SampleAtOrAfter(s, event->time) + s.h;
    if (p >= s.first) {
      if (p >= s.last) return kStepNone;
      P.currentLevel = event->amplitudeAfter;
      P.previousLevel = event->amplitudeAfter;
      P.referenceSample = event->sampleIndex;
      P.currentLevelNumber = event->level;
      P.referenceTime = event->time;
      P.previousEventKind =
          event->type == EventTypeUnresolved ? kPreviousEventUnresolved : kPreviousEventResolved;
      fromEvent = true;
    }
  }
  if (!fromEvent) {
    p = s.first + s.h;
    double mean = 0, sd = 0;
    // The starting level is measured inside the segment only: the walk never
    // reaches past the segment's last sample or the loaded points.
    FindQuietWindowWithin(s, &p, WholeIntervals(s.searchSpan, s.dt), true, s.first,
                          std::min(s.last, s.points - 1), &mean, &sd);
    P.currentLevel = mean;
    P.previousLevel = mean;
    P.referenceSample = static_cast<std::int32_t>(p);
    P.currentLevelNumber = s.settings->sweepStartingLevel;
    P.referenceTime = s.rangeStart;
    P.previousEventKind = kPreviousEventResolved;
  }
  P.amplitude = s.settings->amplitude;
  P.threshold =
      s.settings->thresholdMode == kThresholdHalfAmplitude ? P.amplitude / 2 : s.settings->threshold;
  if (P.skip) {
    double back = 0;
    if (!FindReturnIntoBand(s, P.proposalTime + static_cast<double>(s.h) * s.dt, P.currentLevel, P.threshold,
                            &back)) {
      return kStepNone;
    }
    P.referenceTime = back;
    p = SampleAtOrAfter(s, back) + s.h;
  }
  *searchStart = TimeOfSample(s, p);
  return kStepProposed;
}

int MeasurePreAmplitude(StepSearch& s) {
  StepProposal& P = *s.p;
  std::int64_t a = SampleAtOrAfter(s, P.referenceTime) + s.h;
  std::int64_t b = SampleAtOrBefore(s, P.proposalTime - s.searchSpan);
  // The backward walk reads h samples below its centre: never before sample 0.
  a = std::max({a, b, s.h});
  std::int64_t e = SampleAtOrBefore(s, P.proposalTime) - s.h;
  int result = kStepProposed;
  if (e < a) {
    e = a;
    result = kStepNoPreRoom;
  }
  P.beforeSample = static_cast<std::int32_t>(e);
  P.proposalBefore = P.previousLevel;
  if (s.settings->amplitudeMode == kAmplitudeFixed) return kStepProposed;
  if (P.previousEventKind == kPreviousEventUnresolved) {
    P.beforeSample = P.referenceSample;
    return kStepProposed;
  }
  if (result == kStepNoPreRoom) return kStepNoPreRoom;
  double mean = 0, sd = 0;
  FindQuietWindowWithin(s, &e, e - a, false, 0, s.points - 1, &mean, &sd);
  P.proposalBefore = mean;
  P.beforeSample = static_cast<std::int32_t>(e);
  if (sd >= s.limit) {
    P.proposalBefore = P.previousLevel;
    P.proposalFlags |= kProposalPreNoisy;
    return kStepPreNoisy;
  }
  return kStepProposed;
}

int MeasurePostAmplitude(StepSearch& s) {
  StepProposal& P = *s.p;
  std::int64_t i = SampleAtOrAfter(s, P.proposalTime) + s.h;
  P.afterSample = static_cast<std::int32_t>(i);
  double fallback = P.proposalBefore;
  if (P.proposalLevel > P.currentLevelNumber) fallback = P.proposalBefore + P.amplitude;
  if (P.proposalLevel < P.currentLevelNumber) fallback = P.proposalBefore - P.amplitude;
  P.proposalAfter = fallback;
  std::int64_t end = std::min(s.last - s.h, SampleAtOrBefore(s, s.searchSpan + P.proposalTime));
  if (s.settings->amplitudeMode == kAmplitudeFixed) return kStepProposed;
  std::int64_t n = end - i;
  if (n < 0) {
    P.proposalFlags |= kProposalNoPostRoom;
    return kStepNoPostRoom;
  }
  double mean = 0, sd = 0;
  FindQuietWindowWithin(s, &i, n, true, 0, std::min(s.last, s.points - 1), &mean, &sd);
  P.proposalAfter = mean;
  P.afterSample = static_cast<std::int32_t>(i);
  if (sd >= s.limit) {
    P.proposalAfter = fallback;
    P.proposalFlags |= kProposalPostNoisy;
    return kStepPostNoisy;
  }
  return kStepProposed;
}

// An inconsistent step takes the extreme sample between the two level
// windows as its post-amplitude.
void TakeExtremeAsPostAmplitude(StepSearch& s) {
  StepProposal& P = *s.p;
  const bool up = P.currentLevelNumber <= P.proposalLevel;
  std::int64_t from = std::max<std::int64_t>(P.beforeSample, 0);
  std::int64_t to = std::min<std::int64_t>(P.afterSample, s.points - 1);
  if (from > to) return;
  std::int64_t best = from;
  for (std::int64_t i = from + 1; i <= to; ++i) {
    if (up ? s.data[i] > s.data[best] : s.data[i] < s.data[best]) best = i;
  }
  P.proposalAfter = s.data[best];
  P.afterSample = static_cast<std::int32_t>(best);
}

void FinishStepProposal(StepSearch& s) {
  StepProposal& P = *s.p;
  if (P.proposalFlags == 0) {
    double half = 0;
    std::int32_t level = 0;
    // The transition sits where the data cross half-way between the two
    // levels. After an Unresolved event the search starts at that event's
    // sample, which can lie before the event: a crossing there is the event
    // itself, and taking it would propose the same transition again.
    if (FindThresholdCrossing(s, TimeOfSample(s, P.beforeSample), P.proposalBefore,
                              std::fabs(P.proposalBefore - P.proposalAfter) / 2, &half, &level) &&
        level == P.proposalLevel && half > P.referenceTime) {
      P.proposalTime = half;
    }
  }
  s.document->dataWindow.detectionMode = kDetectionModeProposal;
  if (s.settings->amplitudeMode == kAmplitudeTrackEvents) {
    s.settings->amplitude = std::fabs(P.proposalBefore - P.proposalAfter);
  }
  s.settings->threshold = P.threshold;
}

}  // namespace

bool StepFitHasProposal(int result) {
  return result >= kStepProposed || result == kStepNoPostRoom || result == kStepPostNoisy ||
         result == kStepPreNoisy;
}

std::int64_t StepHalfWidth(double riseTime, double interval) {
  if (!(interval > 0) || !(riseTime > 0)) return 0;
  double w = std::trunc(riseTime / interval + 0.5);
  if (!(w < kFarPosition)) w = kFarPosition;
  return static_cast<std::int64_t>(w) / 2;
}

void FindQuietWindow(const float* data, std::int32_t* p, std::int64_t n, std::int32_t W, double limit,
                     double* mean, double* sd) {
  const std::int64_t w = W < 0 ? -static_cast<std::int64_t>(W) : W;
  const std::int64_t h = w / 2;
  const double count = static_cast<double>(w);
  std::int64_t lo = *p - h;  // the window holds lo .. lo + w - 1
  // Sums of the values less the first one: the variance stays exact for
  // levels far from zero.
  const double shift = data[lo];
  double sum = 0, squares = 0;
  for (std::int64_t i = 0; i < w; ++i) {
    double y = data[lo + i] - shift;
    sum += y;
    squares += y * y;
  }
  auto variance = [&] {
    double v = squares / count - sum * sum / (count * count);
    return v > 0 ? v : 0.0;
  };
  double best = variance();
  double bestMean = shift + sum / count;
  std::int64_t bestCentre = *p;
  // The limit is a current; the walk compares variances, so it squares it.
  // (Comparing the variance with the limit itself never stops the walk, which
  // then can measure a level across the next transition.)
  const double limitSquared = limit * limit;
  for (std::int64_t step = 0; step < n; ++step) {
    double out, in;
    if (W > 0) {
      out = data[lo] - shift;
      in = data[lo + w] - shift;
      ++lo;
    } else {
      out = data[lo + w - 1] - shift;
      in = data[lo - 1] - shift;
      --lo;
    }
    sum += in - out;
    squares += in * in - out * out;
    double v = variance();
    if (v < best) {
      best = v;
      bestMean = shift + sum / count;
      bestCentre = lo + h;
    } else if (limitSquared > best && limitSquared <= v) {
      break;
    }
  }
  *p = static_cast<std::int32_t>(bestCentre);
  *mean = bestMean;
  *sd = std::sqrt(best);
}

bool LocateRelevantSegment(WindowRecord* window, std::int32_t k, SampleRange* range) {
  DocumentState* document = DocumentOf(window);
  const DataSettings& data = document->dataSettings;
  const SweepRecord* record = CurrentSweepRecord(document);
  if (record != nullptr && k >= 0 && k % 2 == 0 && k + 1 < record->boundaryCount &&
      data.filteredBuffer != nullptr && data.loadedPoints > 0 && data.loadedInterval > 0) {
    double a = GetSegmentBoundaryTime(record, k);
    double b = GetSegmentBoundaryTime(record, k + 1);
    double start = data.loadedStart;
    double end = start + data.loadedPoints * data.loadedInterval;
    if (a < end && b > start) {
      range->startTime = std::max(start, a);
      MapSegmentToSamples(record, start, data.loadedInterval, data.loadedPoints, k / 2 + 1, &range->first,
                          &range->last);
      return true;
    }
  }
  ShowNoAnalysisSelection(window);
  return false;
}

int FitEventStep(WindowRecord* window, const SampleRange* range, std::int32_t startEvent) {
  DocumentState* document = DocumentOf(window);
  DataSettings& settings = document->dataSettings;
  StepProposal& P = document->dataWindow.proposal;
  P.proposalFlags = 0;
  document->dataWindow.detectionMode = kDetectionModeOff;
  if (settings.filteredBuffer == nullptr || settings.loadedPoints <= 0 || !(settings.loadedInterval > 0)) {
    return kStepNone;
  }

  StepSearch s{};
  s.document = document;
  s.window = window;
  s.settings = &settings;
  s.p = &P;
  s.data = settings.filteredBuffer;
  s.points = settings.loadedPoints;
  s.start = settings.loadedStart;
  s.dt = settings.loadedInterval;
  s.first = std::max<std::int64_t>(range->first, 0);
  s.last = std::min<std::int64_t>(range->last, s.points - 1);
  s.rangeStart = range->startTime;
  s.limit = settings.noiseLimit * settings.noiseEstimate;
  s.searchSpan = settings.search * settings.riseTime;

  s.h = StepHalfWidth(settings.riseTime, s.dt);
  if (s.h == 0) {
    ShowFitErrorText(window, kRiseTooShortText);
    return kStepRiseTooShort;
  }
  // A segment needs room for one whole window; one of exactly W samples is searched.
  if (s.last - s.first + 1 < 2 * s.h + 1) {
    ShowFitErrorText(window, kTooFewPointsText);
    return kStepTooFewPoints;
  }
  s.W = static_cast<std::int32_t>(2 * s.h + 1);

  double searchStart = 0;
  int prepared = PrepareStepSearch(s, startEvent, &searchStart);
  if (prepared != kStepProposed) return prepared;

  double crossing = 0;
  std::int32_t level = 0;
  if (!FindThresholdCrossing(s, searchStart, P.currentLevel, P.threshold, &crossing, &level)) return kStepNone;
  P.proposalTime = crossing;
  P.proposalLevel = level;

  int r1 = MeasurePreAmplitude(s);
  int r2 = MeasurePostAmplitude(s);
  if (r1 == kStepPreNoisy) {
    ShowFitErrorText(window, kPreNoisyText);
    FinishStepProposal(s);
    return kStepPreNoisy;
  }
  if (r2 == kStepPostNoisy) {
    ShowFitErrorText(window, kPostNoisyText);
    FinishStepProposal(s);
    return kStepPostNoisy;
  }
  if (r2 == kStepNoPostRoom) {
    FinishStepProposal(s);
    return kStepNoPostRoom;
  }
  int result = r1;
  const double size = std::fabs(P.proposalBefore - P.proposalAfter);
  const bool wentDown = P.proposalLevel < P.currentLevelNumber;
  const bool wentUp = P.proposalLevel > P.currentLevelNumber;
  if (size <= P.threshold || (wentDown && P.proposalAfter > P.proposalBefore) ||
      (wentUp && P.proposalAfter < P.proposalBefore)) {
    P.proposalFlags |= kProposalUnresolved;
    TakeExtremeAsPostAmplitude(s);
    result = kStepProposed;
  }
  FinishStepProposal(s);
  return result;
}

std::int32_t GetLastEventIndex(DocumentState* document) {
  const SweepRecord* sweep = CurrentSweepRecord(document);
  if (sweep == nullptr || sweep->events.count <= 0) return -1;
  return sweep->events.count - 1;
}

void InitStepFitModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitEventListModule();
  InitMessageModule();
}
