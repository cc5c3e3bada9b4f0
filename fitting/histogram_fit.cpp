/*
 * Connects the amplitude and duration histograms of a document to the general fit engine.
 * BuildFitHistogramJob fills a run and a job from one histogram; the run then travels through the
 * engine as an untyped pointer and comes back to the callbacks here, which compute the likelihood,
 * its score and the drawing of an iteration. The iteration drawing also writes the current
 * parameters into the document's components and clamps those off the axis. ResetFitMethodTables
 * has to fill the method tables before a job is run, since the job points into them.
 */
#include "fitting/histogram_fit.h"

#include <algorithm>
#include <cmath>

#include "fitting/amplitude_histogram.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/view_hooks.h"
#include "framework/base/cursor_shape.h"
#include "numerics/fit/shared/binned_likelihood.h"
#include "numerics/fit/shared/exponential_mixture.h"
#include "numerics/fit/shared/fit_line_search.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/gaussian_mixture.h"

namespace {

bool gHistogramFitUnitReady = false;
bool gFitParameterUnitReady = false;
// Null until hooks are set; both places that use it check the pointer and the single hook, so a
// fit also runs without them.
const FitDriverHooks* gHooks = nullptr;

// Valid because BuildFitHistogramJob stores the run as both the frame and the document of the job.
HistogramFitRun* RunOf(void* frame) { return static_cast<HistogramFitRun*>(frame); }

// Uses the histogram view that was described once when the job was built, so the engine's many
// evaluations do not describe it again.
double AmplitudeRunObjective(void* frame, const double* p, std::int32_t capacity) {
  return ComputeMixtureNegLogLikelihood(&RunOf(frame)->amplitude.histogram, p, capacity);
}

double DurationRunObjective(void* frame, const double* p, std::int32_t capacity) {
  return ComputeExponentialNegLogLikelihood(&RunOf(frame)->duration.histogram, p, capacity);
}

void AmplitudeRunScore(void* frame, const double* p, std::int32_t n, double* gradient,
                       double (*information)[kFitParameterCapacity]) {
  ComputeMixtureScore(&RunOf(frame)->amplitude.histogram, p, n, gradient, information);
}

void DurationRunScore(void* frame, const double* p, std::int32_t n, double* gradient,
                      double (*information)[kFitParameterCapacity]) {
  ComputeExponentialScore(&RunOf(frame)->duration.histogram, p, n, gradient, information);
}

// p stays writable down to the drawing, which may clamp a mean in the engine's own array; the -1
// it then returns goes back to the engine.
std::int32_t AmplitudeRunProgress(void* frame, double* p, std::int32_t capacity, std::int32_t iteration) {
  return DrawFitAmplitudeIteration(RunOf(frame)->document, p, capacity, iteration);
}

std::int32_t DurationRunProgress(void* frame, double* p, std::int32_t capacity, std::int32_t iteration) {
  return DrawFitDurationIteration(RunOf(frame)->document, p, capacity, iteration);
}

// The final drawing is the windows' own paint.
void AmplitudeRunRedraw(void* frame) {
  RedrawFitWindows(RunOf(frame)->frame, FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters);
}

void DurationRunRedraw(void* frame) {
  RedrawFitWindows(RunOf(frame)->frame, FitWindowDurationHistogram | FitWindowDurationFitParameters);
}

// ---- the program's side of the engine's run hooks (document = the run)
void BeginRun(void* document, std::int32_t maxIterations) {
  ShowWaitCursor();
  // Keeps the iteration limit in the document, where code outside the engine can read it.
  RunOf(document)->document->lineSearchIterationLimit = maxIterations;
}

std::int32_t PeekRunKey(void* document, std::int32_t* virtualKey) {
  HistogramFitRun* run = RunOf(document);
  // Without a key hook the answer is 0, no key.
  if (gHooks == nullptr || gHooks->peekKey == nullptr) return 0;
  return gHooks->peekKey(run->document, run->kind, virtualKey);
}

// A collapsed fit (only the amplitude fit holds a width) names every
// component the end found collapsed, or, where that is every component,
// asks for narrower bins.
void ReportCollapse(WindowRecord* frame, const FitJob* job) {
  std::int32_t components[kMaxFitTerms] = {};
  if (AllGaussianTermsCollapsed(job))
    ShowFitAllComponentsCollapsed(frame);
  else
    ShowFitComponentsCollapsed(frame, components, ListCollapsedGaussianTerms(job, components));
}

// One message for each way a fit can stop short. Reasons not listed, such as convergence or a
// refused job, show nothing.
void ReportRunStop(void* document, std::int32_t reason, const FitJob* job) {
  WindowRecord* frame = RunOf(document)->frame;
  switch (reason) {
    case kFitNotConverged: ShowFitNoConvergence(frame); break;
    case kFitOutOfRange: ShowFitEstimateOutOfRange(frame); break;
    case kFitAborted: ShowFitAborted(frame); break;
    case kFitCollapsed: ReportCollapse(frame, job); break;
    default: break;
  }
}

// Takes back the wait cursor that BeginRun set.
void EndRun(void*) { ShowArrowCursor(); }

const FitRunHooks kRunHooks = {BeginRun, PeekRunKey, ReportRunStop, EndRun};

// A term that the included bins cannot see leaves the likelihood flat, so
// the engine's last iterations gained nothing there: a fit that ends with
// one has not fitted the data, however well it converged.
bool DurationTermsUnseen(const FitDocumentState* document, const FitDurationHistogramView* view) {
  // The parameters are read back from the document's components, where the iteration drawing
  // stored them, not from the engine's job.
  double p[kFitParameterCapacity] = {};
  GetFitDurationParameters(&document->durationHistogram, p, kFitParameterCapacity);
  return ExponentialTermsUnseen(&view->histogram, p, kFitParameterCapacity);
}

// A mean or time constant beyond the axis stops the fit; one that the noise
// of the data carries a hair past an end (less than a tenth of a bin, as
// drawn) still lies on the axis: a fit whose optimum lies on an end ends a
// hair to either side of it, and would otherwise stop half of the time.
bool OutsideAxis(double x, double lo, double hi, double margin) { return x < lo - margin || x > hi + margin; }

// Areas in counts: the weights scaled so that the mixture over the included
// bins (of the given mass) holds their n counts; 0 for a mixture that puts
// next to nothing there (ScaleMassToIncludedCounts).
template <typename Component>
void ScaleFitComponentAreas(Component* components, std::int32_t count, double mass, double n) {
  // With a mass of 0.5 and 1000 included counts, a scale of 2000 makes a component of weight 0.4
  // cover 800 counts over its full range.
  const double scale = ScaleMassToIncludedCounts(n, mass);
  for (std::int32_t j = 0; j < count; ++j) {
    const double area = scale * components[j].weight;
    // A weight that overflowed or is not a number would otherwise carry into the displayed areas.
    components[j].area = std::isfinite(area) ? area : 0.0;
  }
}

void DrawIteration(FitDocumentState* document, FitMethodKind kind, std::int32_t iteration) {
  if (gHooks != nullptr && gHooks->drawIteration != nullptr) gHooks->drawIteration(document, kind, iteration);
}

}  // namespace

// The pointer is stored, not the hooks themselves, so they must outlive their use. The previous
// pointer is returned so that a caller can put it back.
const FitDriverHooks* SetFitDriverHooks(const FitDriverHooks* hooks) {
  const FitDriverHooks* previous = gHooks;
  gHooks = hooks;
  return previous;
}

// The entries are matched to the table's fields by position, so their order must follow the
// declaration. Both tables have the same order: step, normalise, trial point, objective,
// extrapolation, redraw, progress.
void ResetFitMethodTables(FitDocumentState* document) {
  document->fitMethodTables[kDurationFitMethods] = {
      StepFitExponentialParameters,       NormaliseFitExponentialWeights, GetFitExponentialTrialPoint,
      DurationRunObjective,               GetFitExponentialExtrapolatedPoint, DurationRunRedraw,
      DurationRunProgress};
  document->fitMethodTables[kAmplitudeFitMethods] = {
      StepSweepHistogramFitParameters,        NormaliseSweepHistogramFitWeights, GetSweepHistogramFitLinePoint,
      AmplitudeRunObjective,                  ExtrapolateSweepHistogramFitParameters, AmplitudeRunRedraw,
      AmplitudeRunProgress};
}

// The job keeps pointers to run and to the document's method table, so both must stay in place
// until the fit has ended. On false the job is only partly filled and must not be run.
bool BuildFitHistogramJob(WindowRecord* frame, FitMethodKind kind, HistogramFitRun* run, FitJob* job) {
  FitDocumentState* document = FitDocumentOf(frame);
  run->document = document;
  run->frame = frame;
  run->kind = kind;
  *job = FitJob{};
  // The hooks receive the job's document and the method table its frame; both lead to the same
  // run, and RunHistogramPowellFit checks this.
  job->document = run;
  job->frame = run;
  job->hooks = &kRunHooks;
  job->methods = &document->fitMethodTables[kind];
  if (kind == kAmplitudeFitMethods) {
    const FitAmplitudeHistogramData& data = document->amplitudeHistogram;
    // The count is checked before anything is indexed by it, as the loop below writes three
    // directions per component.
    if (data.componentCount < 1 || data.componentCount > kMaxFitTerms ||
        !DescribeFitAmplitudeHistogram(&data, &run->amplitude))
      return false;
    // Parameters come in threes per component: weight, mean, standard deviation. Component 1
    // therefore holds indices 3, 4 and 5.
    job->parameterCount = GetFitAmplitudeParameters(&data, job->parameters, kFitParameterCapacity);
    for (std::int32_t j = 0; j < data.componentCount; ++j) {
      job->directions[3 * j][3 * j] = 1.0;
      // The starting directions are the parameter axes; the one for a mean is one tick long, so
      // the first search steps fit the scale of the axis.
      job->directions[3 * j + 1][3 * j + 1] = data.tickWidth;
      job->directions[3 * j + 2][3 * j + 2] = 1.0;
    }
    job->tolerance = data.fractionalTolerance;
    job->maxIterations = data.maximumIterations;
    // The engine holds the standard deviations at a tenth of a bin; the
    // iteration's drawing refuses a mean off the axis.
    const double tenthOfBin = FitAmplitudeTenthOfBin(&data);
    job->score = AmplitudeRunScore;
    // The engine's limits for the means reach as far as the margin that the drawing allows. With
    // an axis from -10 to 10 and a tenth of a bin of 0.05, they are -10.05 and 10.05.
    HoldGaussianMixtureParameters(&job->limits, data.componentCount, data.firstAmplitude - tenthOfBin,
                                  data.firstAmplitude + data.ticks * data.tickWidth + tenthOfBin, tenthOfBin);
    return true;
  }
  const FitDurationHistogramData& data = document->durationHistogram;
  if (data.componentCount < 1 || data.componentCount > kMaxFitTerms ||
      !DescribeFitDurationHistogram(&data, &run->duration))
    return false;
  // Parameters come in pairs per component here: time constant, then weight.
  job->parameterCount = GetFitDurationParameters(&data, job->parameters, kFitParameterCapacity);
  for (std::int32_t j = 0; j < data.componentCount; ++j) {
    // A third of the time constant keeps the first step in proportion, whether the constant lies
    // in microseconds or in seconds.
    job->directions[2 * j][2 * j] = data.components[j].timeConstant / 3.0;
    job->directions[2 * j + 1][2 * j + 1] = 1.0;
  }
  job->tolerance = data.fractionalTolerance;
  job->maxIterations = data.maximumIterations;
  // Where the iteration's drawing holds the time constants (in decades).
  const double tenthOfBin = 0.1 / data.binsPerDecade;
  job->score = DurationRunScore;
  // The limits are widened in decades and then turned into times. First decade -4, 5 decades and
  // 10 bins per decade give a margin of 0.01 and limits of 10^-4.01 and 10^1.01.
  HoldExponentialMixtureParameters(&job->limits, data.componentCount, std::pow(10.0, data.firstDecade - tenthOfBin),
                                   std::pow(10.0, data.firstDecade + data.decades + tenthOfBin));
  return true;
}

std::int32_t RunHistogramPowellFit(FitJob* job, double* result) {
  HistogramFitRun* run = RunOf(job->frame);
  // Refuses a job whose frame and document are not the same run, since the callbacks would cast
  // the wrong pointer.
  if (run == nullptr || job->document != run) return kFitRefused;
  std::int32_t reason = RunPowellFit(job, result);
  // Looked at after convergence alone, because the other reasons already tell that the fit did not
  // succeed. The view must still be the one described for this run.
  if (reason == kFitConverged && run->kind == kDurationFitMethods && DurationTermsUnseen(run->document, &run->duration)) {
    reason = kFitOutOfRange;
    // The engine ended this fit as converged, so the out-of-range message has to be raised from
    // here.
    ReportRunStop(run, reason, job);
  }
  return reason;
}

// Describes the histogram anew on each call, so it works outside a fit, with no run or job. A
// histogram that cannot be described gives 0.
double ComputeFitAmplitudeObjective(const FitAmplitudeHistogramData* data, const double* p, std::int32_t capacity) {
  FitAmplitudeHistogramView view;
  if (!DescribeFitAmplitudeHistogram(data, &view)) return 0.0;
  return ComputeMixtureNegLogLikelihood(&view.histogram, p, capacity);
}

double ComputeFitDurationObjective(const FitDurationHistogramData* data, const double* p, std::int32_t capacity) {
  FitDurationHistogramView view;
  if (!DescribeFitDurationHistogram(data, &view)) return 0.0;
  return ComputeExponentialNegLogLikelihood(&view.histogram, p, capacity);
}

double ComputeFitGaussianNormaliser(const FitAmplitudeHistogramData* data, const double* p, std::int32_t capacity) {
  FitAmplitudeHistogramView view;
  // The result is a logarithm, so a histogram that cannot be described yields the engine's value
  // for the log of nothing rather than 0, which would mean a mass of 1.
  if (!DescribeFitAmplitudeHistogram(data, &view)) return kBinnedLogOfNothing;
  return ComputeSweepIncludedMassLogTerm(&view.histogram, p, capacity);
}

double ComputeFitExponentialNormaliser(const FitDurationHistogramData* data, const double* p,
                                       std::int32_t capacity) {
  FitDurationHistogramView view;
  if (!DescribeFitDurationHistogram(data, &view)) return kBinnedLogOfNothing;
  return ComputeExponentialIncludedMassLogTerm(&view.histogram, p, capacity);
}

// Needs no parameters: it depends on the histogram's counts and bins, not on a fitted mixture.
double ComputeFitAmplitudeSaturatedLogLikelihood(const FitAmplitudeHistogramData* data) {
  FitAmplitudeHistogramView view;
  if (!DescribeFitAmplitudeHistogram(data, &view)) return 0.0;
  return ComputeSweepHistogramSaturatedLikelihood(&view.histogram);
}

double ComputeFitDurationSaturatedLogLikelihood(const FitDurationHistogramData* data) {
  FitDurationHistogramView view;
  if (!DescribeFitDurationHistogram(data, &view)) return 0.0;
  return ComputeExponentialSaturatedLikelihood(&view.histogram);
}

// Copies the engine's parameters into the document's components, computes their areas and has them
// drawn. Returns -1 when a mean had to be brought back to the axis, else 0.
std::int32_t DrawFitAmplitudeIteration(FitDocumentState* document, double* p, std::int32_t capacity,
                                       std::int32_t iteration) {
  FitAmplitudeHistogramData* data = &document->amplitudeHistogram;
  const double tenthOfBin = FitAmplitudeTenthOfBin(data);
  const double lo = data->firstAmplitude;
  const double hi = data->firstAmplitude + data->ticks * data->tickWidth;
  // Three parameters belong to a component, so capacity / 3 keeps the reads of p within the
  // caller's array.
  const std::int32_t count = ClampTermCount(data->componentCount, std::min(kFitComponentCapacity, capacity / 3));
  std::int32_t status = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    FitAmplitudeComponent& c = data->components[j];
    c.weight = p[3 * j];
    // With an axis from -10 to 10 and a margin of 0.05, a mean of -10.03 is kept as it is, while
    // -10.2 becomes -10 and sets the status. The loop goes on, so the remaining components are
    // stored too.
    if (OutsideAxis(p[3 * j + 1], lo, hi, tenthOfBin)) {
      p[3 * j + 1] = std::clamp(p[3 * j + 1], lo, hi);
      status = -1;
    }
    // Taken after the clamp, so that the document and the engine's array hold the same mean.
    c.mean = p[3 * j + 1];
    c.sd = p[3 * j + 2];
  }
  // The areas follow after the loop, because the mass is that of the whole mixture and needs the
  // new values of all components.
  ScaleFitComponentAreas(data->components, count, IntegrateFitGaussianOverIncludedBins(data),
                         CountIncludedRegularBins(data->bins, GetFitAmplitudeRegularBinCount(data)));
  DrawIteration(document, kAmplitudeFitMethods, iteration);
  return status;
}

// The counterpart for time constants. Parameters are times, but the axis is in decades, so the
// comparison is made on log10 and the clamp on powers of ten.
std::int32_t DrawFitDurationIteration(FitDocumentState* document, double* p, std::int32_t capacity,
                                      std::int32_t iteration) {
  FitDurationHistogramData* data = &document->durationHistogram;
  // In decades, where the axis is linear.
  const double tenthOfBin = 0.1 / data->binsPerDecade;
  const double lo = data->firstDecade;
  const double hi = static_cast<double>(data->firstDecade) + data->decades;
  const std::int32_t count = ClampTermCount(data->componentCount, std::min(kFitComponentCapacity, capacity / 2));
  std::int32_t status = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    FitDurationComponent& c = data->components[j];
    // Zero and negative values are caught before log10 is taken. With a first decade of -4, a time
    // constant of 0 becomes 0.0001 and the status -1.
    if (!(p[2 * j] > 0.0) || OutsideAxis(std::log10(p[2 * j]), lo, hi, tenthOfBin)) {
      p[2 * j] = std::clamp(p[2 * j], std::pow(10.0, lo), std::pow(10.0, hi));
      status = -1;
    }
    c.timeConstant = p[2 * j];
    c.weight = p[2 * j + 1];
  }
  ScaleFitComponentAreas(data->components, count, IntegrateFitExponentialOverIncludedBins(data),
                         CountIncludedRegularBins(data->bins, GetFitDurationRegularBinCount(data)));
  DrawIteration(document, kDurationFitMethods, iteration);
  return status;
}

void InitHistogramFitUnit() {
  if (gHistogramFitUnitReady) return;
  // Set before the calls, so that a unit whose set-up leads back here finds the work marked as
  // done.
  gHistogramFitUnitReady = true;
  InitFitAmplitudeHistogramUnit();
  InitFitDurationHistogramUnit();
  InitFitAnalysisUnit();
  InitFitMessagesUnit();
  InitLineSearchUnit();
  // This unit prepares some of the same units again; their own flags are expected to make the
  // repeat harmless, as this one's does.
  InitFitParameterUnit();
}

void InitFitParameterUnit() {
  if (gFitParameterUnitReady) return;
  gFitParameterUnitReady = true;
  InitFitAmplitudeHistogramUnit();
  InitFitDurationHistogramUnit();
  InitFitAnalysisUnit();
}
