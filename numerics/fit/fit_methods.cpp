/*
 * Connects a generic minimiser to two families of models, Gaussian-style mixtures fitted to
 * histograms and a single exponential with offset. InstallFitMethodTables fills four tables of
 * functions, and each function receives its fit target as an untyped frame pointer. During a fit
 * the objective is evaluated on trial parameters, while the progress functions copy the current
 * ones into the target and then ask the host to paint. The host pointer set by SetFitHost is the
 * only state kept here; without a host the numerical work still runs and nothing is drawn.
 */
#include "numerics/fit/fit_methods.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/binned_likelihood.h"
#include "numerics/fit/shared/fit_line_search.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/parameter_slots.h"

namespace {

// Borrowed, not owned: nothing here frees it, so the host must stay alive while fits may run.
// Single callbacks may be null as well, which is why each is tested before its call.
const FitHost* gHost = nullptr;

// Of A exp(-k t) + y0, only the rate k must stay positive.
bool IsRate(std::int32_t i) { return i % 3 == 1; }

// The cast is unchecked, so the frame must be of the kind its table expects: a MixtureFitTarget
// for tables 0 and 1, an ExponentialFitTarget for 2 and 3. The target's own frame member is a
// different value, passed on to the host's refresh callbacks.
MixtureFitTarget* TargetOf(void* frame) { return static_cast<MixtureFitTarget*>(frame); }
ExponentialFitTarget* ExponentialTargetOf(void* frame) { return static_cast<ExponentialFitTarget*>(frame); }

double HistogramObjective(void* frame, const double* p, std::int32_t capacity) {
  return ComputeMixtureNegLogLikelihood(&TargetOf(frame)->histogram, p, capacity);
}

void HistogramScore(void* frame, const double* p, std::int32_t n, double* gradient,
                    double (*information)[kFitParameterCapacity]) {
  ComputeMixtureScore(&TargetOf(frame)->histogram, p, n, gradient, information);
}

std::int32_t HistogramProgress(void* frame, double* p, std::int32_t capacity, std::int32_t iteration) {
  MixtureFitTarget* target = TargetOf(frame);
  // The target is updated before painting so that the host sees the new terms. The status is
  // returned whether or not a host is set.
  const std::int32_t status = ApplyMixtureFitProgress(target, p, capacity);
  if (gHost && gHost->paintHistogramProgress) gHost->paintHistogramProgress(target, iteration);
  return status;
}

void HistogramRedraw(void* frame) {
  const MixtureFitTarget* target = TargetOf(frame);
  if (gHost && gHost->refreshHistogram) gHost->refreshHistogram(target->frame, target->which);
}

}  // namespace

void SetFitHost(const FitHost* host) { gHost = host; }

// The caller provides room for four entries. The initialisers are positional, so their order must
// follow the members of FitMethodTable.
void InstallFitMethodTables(FitMethodTable* tables) {
  tables[0] = FitMethodTable{StepSweepHistogramFitParameters, NormaliseSweepHistogramFitWeights,
                             GetSweepHistogramFitLinePoint,   ComputeSweepHistogramNegLogLikelihood,
                             ExtrapolateSweepHistogramFitParameters, RedrawSweepHistogramFit,
                             ShowSweepHistogramFitProgress};
  tables[1] = FitMethodTable{StepSelectionHistogramFitParameters, NormaliseSelectionHistogramFitWeights,
                             GetSelectionHistogramFitLinePoint,   ComputeSelectionHistogramNegLogLikelihood,
                             ExtrapolateSelectionHistogramFitParameters, RedrawSelectionHistogramFit,
                             ShowSelectionHistogramFitProgress};
  tables[2] = FitMethodTable{StepExpFitParameters,        NormaliseExpFitParameters, GetExpFitLinePoint,
                             ComputeBaselineExpFitResidual, ExtrapolateExpFitParameters, RedrawBaselineExpFit,
                             ShowBaselineExpFitProgress};
  // Differs from table 2 only in the residual. Progress and redraw are shared, so a segment fit
  // also needs a valid output in its target.
  tables[3] = FitMethodTable{StepExpFitParameters,        NormaliseExpFitParameters, GetExpFitLinePoint,
                             ComputeSegmentsExpFitResidual, ExtrapolateExpFitParameters, RedrawBaselineExpFit,
                             ShowBaselineExpFitProgress};
}

// The sweep and selection variants run the same code; the frame passed in decides which histogram
// is used.
double ComputeSweepHistogramNegLogLikelihood(void* frame, const double* p, std::int32_t capacity) {
  return HistogramObjective(frame, p, capacity);
}

double ComputeSelectionHistogramNegLogLikelihood(void* frame, const double* p, std::int32_t capacity) {
  return HistogramObjective(frame, p, capacity);
}

void ComputeSweepHistogramScore(void* frame, const double* p, std::int32_t n, double* gradient,
                                double (*information)[kFitParameterCapacity]) {
  HistogramScore(frame, p, n, gradient, information);
}

void ComputeSelectionHistogramScore(void* frame, const double* p, std::int32_t n, double* gradient,
                                    double (*information)[kFitParameterCapacity]) {
  HistogramScore(frame, p, n, gradient, information);
}

std::int32_t ShowSweepHistogramFitProgress(void* frame, double* p, std::int32_t capacity, std::int32_t iteration) {
  return HistogramProgress(frame, p, capacity, iteration);
}

std::int32_t ShowSelectionHistogramFitProgress(void* frame, double* p, std::int32_t capacity,
                                               std::int32_t iteration) {
  return HistogramProgress(frame, p, capacity, iteration);
}

void RedrawSweepHistogramFit(void* frame) { HistogramRedraw(frame); }
void RedrawSelectionHistogramFit(void* frame) { HistogramRedraw(frame); }

std::int32_t ApplyMixtureFitProgress(MixtureFitTarget* target, double* p, std::int32_t capacity) {
  std::int32_t status = 0;
  // Each term takes three parameters, weight, mean and standard deviation, so a capacity of 8
  // covers at most two terms.
  const std::int32_t m = std::min(target->histogram.termCount, capacity / 3);
  for (std::int32_t j = 0; j < m; ++j) {
    MixtureFitTerm& term = target->terms[j];
    term.weight = p[3 * j];
    // A reference, so that clamping also corrects the caller's parameter vector. With a range of 0
    // to 10, a mean of 12.5 becomes 10 in both p and the term, and the status -1 reports the
    // change.
    double& mean = p[3 * j + 1];
    if (mean < target->rangeLow) {
      mean = target->rangeLow;
      status = -1;
    } else if (mean > target->rangeHigh) {
      mean = target->rangeHigh;
      status = -1;
    }
    term.current = mean;
    term.standardDeviation = p[3 * j + 2];
  }
  // Computed after the loop because the included mass depends on the clamped means.
  const double scale =
      ScaleMassToIncludedCounts(target->histogram.includedCount, ComputeMixtureIncludedMass(&target->histogram, p, capacity));
  for (std::int32_t j = 0; j < m; ++j) {
    const double count = target->terms[j].weight * scale;
    // A scale that is infinite or NaN gives an expected count of 0 instead of spreading into the
    // display values.
    target->terms[j].expectedCount = std::isfinite(count) ? count : 0.0;
  }
  return status;
}

// The unnamed arguments are ignored; they are there to fit the table's signature. IsRate tells the
// shared helper which parameter to keep positive.
void StepExpFitParameters(double* p, std::int32_t, double* direction, std::int32_t, std::int32_t n, double t) {
  StepFitParametersKeeping(p, direction, n, t, IsRate);
}

// An amplitude, a rate and an offset have no common sum to restore, unlike mixture weights, so
// this entry does nothing.
void NormaliseExpFitParameters(double*, std::int32_t, std::int32_t) {}

bool GetExpFitLinePoint(double t, std::int32_t n, const double* p, std::int32_t, const double* direction,
                        std::int32_t, double* out, std::int32_t) {
  return GetFitLinePointKeeping(t, n, p, direction, out, IsRate);
}

bool ExtrapolateExpFitParameters(double* ptt, std::int32_t, std::int32_t n, double* pt, std::int32_t,
                                 const double* p, std::int32_t, double* xit, std::int32_t) {
  return ExtrapolateFitParametersKeeping(ptt, n, pt, p, xit, IsRate);
}

double ComputeExpResidual(const BaselineFitData* data, const double* p) {
  double sum = 0.0;
  // The range is clipped to the existing points; an empty one gives a residual of 0.
  const std::int64_t last = std::min(data->last, data->pointCount - 1);
  for (std::int64_t i = std::max<std::int64_t>(data->first, 0); i <= last; ++i) {
    const CorrectionPoint& point = data->points[i];
    // A point without contributions has no mean, and the division below would fail.
    if (point.count == 0) continue;
    // Time runs from data->first even when the loop starts later because of clipping: with first =
    // -2, point 0 lies at two intervals.
    const double t = static_cast<double>(i - data->first) * data->interval;
    const double r = point.sum / point.count - p[0] * std::exp(-p[1] * t) - p[2];
    sum += r * r;
  }
  return sum;
}

double ComputeBaselineExpFitResidual(void* frame, const double* p, std::int32_t) {
  return ComputeExpResidual(&ExponentialTargetOf(frame)->baseline, p);
}

double ComputeSegmentsExpFitResidual(void* frame, const double* p, std::int32_t) {
  const ExponentialFitTarget* target = ExponentialTargetOf(frame);
  double sum = 0.0;
  // All segments share one rate and one offset, and time restarts at 0 in each. The amplitude is
  // scaled by the segment's stimulus level, so p[0] = 2 at level -50 gives a decay starting 100
  // below the offset.
  for (std::int32_t s = 0; s < target->segmentCount; ++s) {
    const SegmentFitData& seg = target->segments[s];
    for (std::int64_t i = 0; i < seg.count; ++i) {
      const double t = static_cast<double>(i) * seg.interval;
      const double r = seg.samples[i] - p[0] * seg.stimulusLevel * std::exp(-p[1] * t) - p[2];
      sum += r * r;
    }
  }
  return sum;
}

void WriteBaselineCurve(BaselineFitOutput* out, const double* p) {
  // Done before the range check, so the parameters are delivered even when there is no range to
  // draw.
  if (out->parameters) {
    out->parameters[0] = p[0];
    out->parameters[1] = p[1];
    out->parameters[2] = p[2];
  }
  if (out->rangeCount < 1) return;
  // All ranges continue one decay from the start of the first. If they begin at points 100 and 400
  // with interval 0.5, the second starts at t = 150.
  const std::int64_t origin = out->ranges[0].first;
  for (std::int32_t r = 0; r < out->rangeCount; ++r) {
    const std::int64_t last = std::min(out->ranges[r].last, out->liveCount - 1);
    for (std::int64_t i = std::max<std::int64_t>(out->ranges[r].first, 0); i <= last; ++i) {
      const double t = static_cast<double>(i - origin) * out->interval;
      out->live[i].sum = p[0] * std::exp(-p[1] * t) + p[2];
      // A count of 1 makes sum / count equal to the curve value, the way ComputeExpResidual reads
      // its points. The earlier contents of the point are lost.
      out->live[i].count = 1;
    }
  }
}

// Unlike the histogram version this leaves p unchanged and reports 0 in every case.
std::int32_t ShowBaselineExpFitProgress(void* frame, double* p, std::int32_t, std::int32_t) {
  ExponentialFitTarget* target = ExponentialTargetOf(frame);
  WriteBaselineCurve(&target->output, p);
  if (gHost && gHost->paintDataWindow) gHost->paintDataWindow(target);
  return 0;
}

void RedrawBaselineExpFit(void* frame) {
  if (gHost && gHost->refreshDataWindow) gHost->refreshDataWindow(ExponentialTargetOf(frame)->frame);
}

// The objectives keep no state to prepare; start-up still calls this.
void InitFitObjectiveUnit() {}

void InitFitMethodUnit() {
  InitFitObjectiveUnit();
  InitLineSearchUnit();
}
