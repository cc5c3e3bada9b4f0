// The analysis program's four fit kinds: Gaussian mixtures on the sweep and
// the selection histogram, an exponential through the baseline-correction
// points, and an exponential through all selected segments.
//
// Each fit's callbacks receive as their frame the target that its command
// gathered once before the run: a histogram fit its MixtureFitTarget (the
// bins, the range and the terms), an exponential fit its
// ExponentialFitTarget (the points or segments, and where the curve goes).
// Every fit has its progress drawn through the FitHost table that the
// program installs once with SetFitHost, which only draws. This library does
// not know the DocumentState.
//
// Typical use by a histogram fit command (analysis/histogram_fit_target.h
// gathers the target):
//   HistogramFitTarget fit;  BuildHistogramFitTarget(document, which, &fit);
//   FitJob job{};  job.document = document;  job.frame = &fit.target;
//   job.methods = &tables[which];  (filled once by InstallFitMethodTables)
//   ...; RunPowellFit(&job, &value);
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/gaussian_mixture.h"

// One point of the baseline-correction buffers: the value is sum / count; a
// count of 0 means no value.
struct CorrectionPoint {
  double sum;
  std::int32_t count;
};

// A histogram fit term, laid out as the histogram block's terms.
struct MixtureFitTerm {
  double weight;
  double current;            // mean, amperes
  double standardDeviation;
  double expectedCount;      // weight x N / included mass; scales the drawn curve
};

inline constexpr std::int32_t kSweepHistogramFit = 0;
inline constexpr std::int32_t kSelectionHistogramFit = 1;

// What one histogram fit reads and writes, gathered once before its run.
struct MixtureFitTarget {
  MixtureHistogram histogram;  // bins, origin, bin width, N, term count
  double rangeLow;             // origin: means are kept in [rangeLow, rangeHigh]
  double rangeHigh;            // origin + tick count x tick step
  double minimumDeviation;     // tick step / (10 x bins per tick): a tenth of a bin
  MixtureFitTerm* terms;       // the terms the progress step writes (histogram.termCount of them)
  void* frame;                 // what the host's drawing calls receive (the frame WindowRecord)
  std::int32_t which;          // kSweepHistogramFit or kSelectionHistogramFit
};

// The data of the baseline fit: the copy of the correction points that the
// command made before the fit, and the first relevant segment of the current
// sweep as the sample indexes first..last (inclusive) into it.
struct BaselineFitData {
  const CorrectionPoint* points;
  std::int64_t pointCount;  // entries of points (indexes beyond are not read)
  std::int64_t first;
  std::int64_t last;
  double interval;          // sampling interval of the filtered data, s
};

// A range of sample indexes (inclusive) of one relevant segment.
struct FitSampleRange {
  std::int64_t first;
  std::int64_t last;
};

// Where the baseline progress step writes: the exponential's parameters and
// a live copy of the correction buffer, which the host's drawing makes the
// template's.
struct BaselineFitOutput {
  double* parameters;          // A, k, y0 (3 values)
  CorrectionPoint* live;
  std::int64_t liveCount;      // entries of live (indexes beyond are not written)
  const FitSampleRange* ranges;  // every relevant segment of the current sweep, in order
  std::int32_t rangeCount;
  double interval;
};

// One selected segment for the segments fit.
struct SegmentFitData {
  const float* samples;
  std::int64_t count;
  double interval;        // filtered sampling interval, s
  double stimulusLevel;   // of the segment's sweep record
};

// What one exponential fit reads and writes, gathered once before its run:
// the baseline fit's points or the segments fit's segments, and where the
// progress step writes the parameters and the curve.
struct ExponentialFitTarget {
  BaselineFitData baseline;         // the baseline fit's points
  const SegmentFitData* segments;   // the segments fit's segments
  std::int32_t segmentCount;
  BaselineFitOutput output;
  void* frame;                      // what the host's drawing calls receive (the frame WindowRecord)
};

struct FitHost {
  // Shows the terms the progress step has just written into the target in
  // its histogram, and paints the histogram window and its fit-parameters
  // window at once, with "Iteration:  " and iteration + 1.
  void (*paintHistogramProgress)(const MixtureFitTarget* target, std::int32_t iteration);
  // Marks the histogram window and its fit-parameters window for a repaint.
  void (*refreshHistogram)(void* frame, std::int32_t which);
  // Shows the parameters and the curve the progress step has just written
  // into the target, and paints the Data window at once.
  void (*paintDataWindow)(const ExponentialFitTarget* target);
  // Marks the Data window for a repaint.
  void (*refreshDataWindow)(void* frame);
};

// Installs the host (kept by pointer; the table must outlive the fits).
void SetFitHost(const FitHost* host);

// Fills the four tables: sweep histogram, selection histogram, baseline
// exponential, segments exponential (in this order).
void InstallFitMethodTables(FitMethodTable* tables);

// ---------------------------------------------------------------- mixtures
// The frame of each is the fit's MixtureFitTarget; the sweep and the
// selection members differ only in their names.
// Objectives (slot 3): the negative log-likelihood of the target's bins.
double ComputeSweepHistogramNegLogLikelihood(void* frame, const double* p, std::int32_t capacity);
double ComputeSelectionHistogramNegLogLikelihood(void* frame, const double* p, std::int32_t capacity);
// Their scores (FitJob::score): gradient and Fisher information of the
// objective.
void ComputeSweepHistogramScore(void* frame, const double* p, std::int32_t n, double* gradient,
                                double (*information)[kFitParameterCapacity]);
void ComputeSelectionHistogramScore(void* frame, const double* p, std::int32_t n, double* gradient,
                                    double (*information)[kFitParameterCapacity]);
// Progress (slot 6): copies the parameters into the target's terms (means
// clamped to the visible range, in the parameters too; the engine has
// already held the standard deviations at a tenth of a bin), sets the
// expected counts, has the host draw them; -1 when a mean was clamped.
std::int32_t ShowSweepHistogramFitProgress(void* frame, double* p, std::int32_t capacity,
                                           std::int32_t iteration);
std::int32_t ShowSelectionHistogramFitProgress(void* frame, double* p, std::int32_t capacity,
                                               std::int32_t iteration);
void RedrawSweepHistogramFit(void* frame);
void RedrawSelectionHistogramFit(void* frame);
// The data part of the progress step, for any histogram: returns 0 or -1.
std::int32_t ApplyMixtureFitProgress(MixtureFitTarget* target, double* p, std::int32_t capacity);

// The selection members of slots 0, 1, 2 and 4 are the sweep members.
inline constexpr FitStepFn StepSelectionHistogramFitParameters = StepSweepHistogramFitParameters;
inline constexpr FitNormaliseFn NormaliseSelectionHistogramFitWeights = NormaliseSweepHistogramFitWeights;
inline constexpr FitLinePointFn GetSelectionHistogramFitLinePoint = GetSweepHistogramFitLinePoint;
inline constexpr FitExtrapolateFn ExtrapolateSelectionHistogramFitParameters =
    ExtrapolateSweepHistogramFitParameters;

// ---------------------------------------------------------------- exponentials
// A exp(-k t) + y0 with p = (A, k, y0); only k must stay positive. The
// frame of the objectives, the progress and the redraw is the fit's
// ExponentialFitTarget.
void StepExpFitParameters(double* p, std::int32_t pCapacity, double* direction, std::int32_t directionCapacity,
                          std::int32_t n, double t);
void NormaliseExpFitParameters(double* p, std::int32_t capacity, std::int32_t n);
bool GetExpFitLinePoint(double t, std::int32_t n, const double* p, std::int32_t pCapacity, const double* direction,
                        std::int32_t directionCapacity, double* out, std::int32_t outCapacity);
bool ExtrapolateExpFitParameters(double* ptt, std::int32_t pttCapacity, std::int32_t n, double* pt,
                                 std::int32_t ptCapacity, const double* p, std::int32_t pCapacity, double* xit,
                                 std::int32_t xitCapacity);
// Sum of squares over the first relevant segment's points with a value
// (t = 0 at its first index, points without a value still advance t).
double ComputeBaselineExpFitResidual(void* frame, const double* p, std::int32_t capacity);
// Sum over every sample of every selected segment of (y - A g exp(-k t) - y0)^2,
// g the stimulus level of the segment's sweep.
double ComputeSegmentsExpFitResidual(void* frame, const double* p, std::int32_t capacity);
// Stores (A, k, y0) and writes the curve into the target's live correction
// buffer over every relevant segment (t counted from the first segment's
// first index, so gaps count), then has the host draw it; returns 0.
std::int32_t ShowBaselineExpFitProgress(void* frame, double* p, std::int32_t capacity, std::int32_t iteration);
void RedrawBaselineExpFit(void* frame);
// The data parts of the two steps above, for tests and other callers.
double ComputeExpResidual(const BaselineFitData* data, const double* p);
void WriteBaselineCurve(BaselineFitOutput* out, const double* p);

void InitFitObjectiveUnit();
void InitFitMethodUnit();
