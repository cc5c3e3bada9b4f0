// Histogram fitting: sums of Gaussians to the amplitude histogram and sums of
// exponentials to the duration histogram by binned maximum likelihood, with
// the fit engine's Powell minimiser.
//
// The document's two FitMethodTables (duration first) hold the engine's
// seven slots. Slots 0, 1, 2 and 4 are the mixture kinds' own (Gaussian and
// exponential, numerics/fit/shared); the objective, progress and redraw
// slots are this file's and receive the fit's HistogramFitRun as their
// frame, which BuildFitHistogramJob gathers with the job: the kind of
// histogram and its bins.
//
// Parameter vectors: amplitude 3 per component (weight, mean pA, sd pA),
// duration 2 per component (time constant s, weight).
#pragma once

#include <cstdint>

#include "fitting/amplitude_histogram.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "numerics/fit/shared/fit_engine.h"

// What a fit needs of the windows, installed by them at start-up; an empty
// hook is skipped, so fits also run without windows.
struct FitDriverHooks {
  // Draws the fitted histogram's window at once with the current components
  // and "Iteration:  " iteration + 1, and the header of its fit-parameters window.
  void (*drawIteration)(FitDocumentState* document, FitMethodKind kind, std::int32_t iteration);
  // Takes one waiting key-down message aimed at the fitted histogram's
  // window: 1 and its virtual key, or 0 when none waits.
  std::int32_t (*peekKey)(FitDocumentState* document, FitMethodKind kind, std::int32_t* virtualKey);
};
// Installs the hooks (null: none) and returns the previous ones.
const FitDriverHooks* SetFitDriverHooks(const FitDriverHooks* hooks);

// Fills the document's two method tables.
void ResetFitMethodTables(FitDocumentState* document);

// One histogram fit, gathered with its job: what the job's callbacks
// receive as their frame and its run hooks as their document. The bins are
// collected once, as the engine reads them: nothing may rebuild or free the
// histogram between the job's building and the end of its run.
// The views point into storage of their own, so a run is never copied.
struct HistogramFitRun {
  HistogramFitRun() = default;
  HistogramFitRun(const HistogramFitRun&) = delete;
  HistogramFitRun& operator=(const HistogramFitRun&) = delete;

  FitDocumentState* document = nullptr;
  WindowRecord* frame = nullptr;
  FitMethodKind kind = kAmplitudeFitMethods;
  FitAmplitudeHistogramView amplitude{};  // the amplitude fit's bins
  FitDurationHistogramView duration{};    // the duration fit's bins
};

// A FitJob for the histogram of the kind from its components, on the run it
// fills: the parameter vector, a diagonal direction set (amplitude: 1 for
// weights and standard deviations, the tick width for means; duration:
// tau / 3 for time constants, 1 for weights), the tolerance and iteration
// limit of its "Fit Settings", the likelihood's score with the limits where
// the iteration's drawing holds the parameters, and the run hooks. The job
// lives no longer than the run. False when the histogram has no bins or its
// component count lies outside 1 .. 10.
bool BuildFitHistogramJob(WindowRecord* frame, FitMethodKind kind, HistogramFitRun* run, FitJob* job);

// Runs a job that BuildFitHistogramJob made: wait cursor, the iteration
// limit kept for the line search, each iteration drawn (means and time
// constants clamped to the axis, which stops the fit), the cancel key
// watched; the messages of a stop other than convergence (a collapsed
// component named by its number, or the advice of narrower bins where every
// component collapsed); the windows of the kind refreshed at every end. A
// duration fit that converged with a term the included bins cannot see
// (ExponentialTermsUnseen) stops out of range, with that message. The
// components hold the final parameters; *result the last objective value.
// Returns the engine's stop reason (kFitRefused, with nothing run, for a job
// without its run).
std::int32_t RunHistogramPowellFit(FitJob* job, double* result);

// The negative log-likelihood of the included regular bins given the
// mixture restricted to them (the objective of each fit, also shown by the
// fit-parameter windows); 0 without bins.
double ComputeFitAmplitudeObjective(const FitAmplitudeHistogramData* data, const double* p, std::int32_t capacity);
double ComputeFitDurationObjective(const FitDurationHistogramData* data, const double* p, std::int32_t capacity);
// N ln Z: N the counts of the included regular bins, Z the mixture's mass
// over them (-12000 when Z <= 0).
double ComputeFitGaussianNormaliser(const FitAmplitudeHistogramData* data, const double* p, std::int32_t capacity);
double ComputeFitExponentialNormaliser(const FitDurationHistogramData* data, const double* p,
                                       std::int32_t capacity);
// The objective's value for a perfect fit: N ln N - sum m ln m over the
// included regular bins.
double ComputeFitAmplitudeSaturatedLogLikelihood(const FitAmplitudeHistogramData* data);
double ComputeFitDurationSaturatedLogLikelihood(const FitDurationHistogramData* data);

// The progress of one iteration: the parameters copied into the components
// (means and time constants clamped into the axis, written back into p; the
// engine has already held the standard deviations at a tenth of a bin), the areas scaled to the counts of the included regular bins,
// then the drawing hook. -1 when a mean or time constant had to be moved.
std::int32_t DrawFitAmplitudeIteration(FitDocumentState* document, double* p, std::int32_t capacity,
                                       std::int32_t iteration);
std::int32_t DrawFitDurationIteration(FitDocumentState* document, double* p, std::int32_t capacity,
                                      std::int32_t iteration);

void InitHistogramFitUnit();
void InitFitParameterUnit();
