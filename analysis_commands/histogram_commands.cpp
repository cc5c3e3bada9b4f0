#include "analysis_commands/histogram_commands.h"

#include <algorithm>
#include <cmath>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/histogram_fit_target.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis_commands/command_states.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/data_settings_dialog.h"
#include "analysis_commands/histogram_dialogs.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_windows/window_services.h"
#include "framework/base/cursor_shape.h"
#include "numerics/fit/fit_methods.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/gaussian_mixture.h"
#include "resources/vyr/vyr_menus.h"

namespace {

AmplitudeHistogram* HistogramOf(DocumentState* document, std::int32_t which) {
  return ::HistogramOf(document, static_cast<HistogramId>(which));
}

HistogramWindowState& WindowOf(DocumentState* document, std::int32_t which) {
  return *HistogramStateOf(document, static_cast<HistogramId>(which));
}

// The progress step has just written the terms of the target: they become
// the histogram's, and both windows show them now, drawn at once (the fit
// runs inside the command, so no paint message is handled until it ends).
void PaintHistogramProgress(const MixtureFitTarget* target, std::int32_t iteration) {
  if (target->which != kSweepHistogramFit && target->which != kSelectionHistogramFit) return;
  DocumentState* document = DocumentOf(static_cast<WindowRecord*>(target->frame));
  TakeHistogramFitTerms(document, target);
  const auto id = static_cast<HistogramId>(target->which);
  DrawHistogramFitIteration(document, id, iteration);
  RedrawFitParameters(document, id);
}

void RefreshHistogram(void* frame, std::int32_t which) {
  if (which != kSweepHistogramFit && which != kSelectionHistogramFit) return;
  DocumentState* document = DocumentOf(static_cast<WindowRecord*>(frame));
  MarkHistogramWindows(document, which == kSelectionHistogramFit);
  RedrawPendingWindows(document);
}

void RefreshData(void* frame) { RefreshDataWindow(DocumentOf(static_cast<WindowRecord*>(frame))->dataWindow.window); }

// Every fit brings its target along; the host only draws its progress.
const FitHost kHost = {PaintHistogramProgress, RefreshHistogram, PaintBaselineFitProgress, RefreshData};

// Program state: the fit engine's method tables, filled once when the host
// is installed at start-up and read by every fit.
FitMethodTable gTables[4];

void BeginFit(void* document, std::int32_t maxIterations) {
  ShowWaitCursor();
  static_cast<DocumentState*>(document)->fitIterationLimit = maxIterations;
}

// Each fit takes the key presses waiting for its own histogram window while
// that window is the frame's top child, so either fit can be stopped.
template <std::int32_t Which>
std::int32_t PeekBreakKey(void* document, std::int32_t* virtualKey) {
  auto* doc = static_cast<DocumentState*>(document);
  int key = 0;
  if (PeekKeyDown(nullptr, doc->mainWindow, WindowOf(doc, Which).window, &key) == 0) return 0;
  *virtualKey = key;
  return 1;
}

// A histogram fit that collapsed names every term the end found collapsed,
// or, where that is every term, asks for narrower bins.
void ReportCollapse(WindowRecord* frame, const FitJob* job) {
  std::int32_t terms[kMaxFitTerms] = {};
  if (AllGaussianTermsCollapsed(job))
    ShowAllTermsCollapsed(frame);
  else
    ShowTermsCollapsed(frame, terms, ListCollapsedGaussianTerms(job, terms));
}

void ReportFitStop(void* document, std::int32_t reason, const FitJob* job) {
  WindowRecord* frame = DocumentFrame(static_cast<DocumentState*>(document));
  switch (reason) {
    case kFitNotConverged: ShowFitNotConverged(frame); break;
    case kFitOutOfRange: ShowTermsOutsideRange(frame); break;
    case kFitAborted: ShowCalculationAborted(frame); break;
    case kFitCollapsed: ReportCollapse(frame, job); break;
    default: break;
  }
}

void EndFit(void*) { ShowArrowCursor(); }

const FitRunHooks kHooks[2] = {
    {BeginFit, PeekBreakKey<kSweepHistogramFit>, ReportFitStop, EndFit},
    {BeginFit, PeekBreakKey<kSelectionHistogramFit>, ReportFitStop, EndFit}};

// The baseline fit of the Correction dialog takes the key presses waiting
// for the Data window, whose template it redraws.
std::int32_t PeekDataBreakKey(void* document, std::int32_t* virtualKey) {
  auto* doc = static_cast<DocumentState*>(document);
  int key = 0;
  if (PeekKeyDown(nullptr, doc->mainWindow, doc->dataWindow.window, &key) == 0) return 0;
  *virtualKey = key;
  return 1;
}
const FitRunHooks kBaselineHooks = {BeginFit, PeekDataBreakKey, ReportFitStop, EndFit};

void Autoscale(WindowRecord* frame, std::int32_t which) {
  DocumentState* document = DocumentOf(frame);
  if (which == kSelectionHistogramFit) {
    AutoScaleSelectionHistogram(frame);
  } else {
    AutoScaleSweepHistogram(frame);
  }
  RedrawPendingWindows(document);
}

// Manual Fit is an item of the histogram's own menu, so the fit it starts is
// seen over its histogram; from another window the histogram comes to the
// front first (opened if it is closed), and the fit window over it.
void ShowFitOverItsHistogram(WindowRecord* frame, void (*openHistogram)(WindowRecord*),
                             const HistogramWindowState& histogram, void (*openFit)(WindowRecord*)) {
  openHistogram(frame);
  if (histogram.window == nullptr) return;  // its opening has said why
  openFit(frame);
}

// Automatic Fit runs while the histogram is in fit mode. A histogram whose
// included bins count nothing has no likelihood to maximise: the engine
// would only shrink the terms onto empty bins, so the user is told instead
// and the terms stay as they were.
void FitIfShown(WindowRecord* frame, bool (*isFitting)(DocumentState*), std::int32_t which) {
  DocumentState* document = DocumentOf(frame);
  if (!isFitting(document)) return;
  if (HistogramOf(document, which)->includedCount <= 0) {
    ShowNoHistogramData(frame);
    return;
  }
  RunHistogramFit(frame, which);
}

}  // namespace

const FitHost* HistogramFitHost() { return &kHost; }

const FitMethodTable* HistogramFitMethods() { return gTables; }
const FitRunHooks* BaselineFitRunHooks() { return &kBaselineHooks; }

void InstallHistogramFitHost() {
  InstallFitMethodTables(gTables);
  SetFitHost(&kHost);
}

void AutoscaleSweepHistogram(WindowRecord* frame) { Autoscale(frame, kSweepHistogramFit); }
void AutoscaleSelectionHistogram(WindowRecord* frame) { Autoscale(frame, kSelectionHistogramFit); }
void FitSweepHistogram(WindowRecord* frame) { FitIfShown(frame, SweepHistogramIsFitting, kSweepHistogramFit); }
void FitSelectionHistogram(WindowRecord* frame) {
  FitIfShown(frame, SelectionHistogramIsFitting, kSelectionHistogramFit);
}

std::int32_t RunHistogramFit(WindowRecord* frame, std::int32_t which) {
  DocumentState* document = DocumentOf(frame);
  AmplitudeHistogram* h = HistogramOf(document, which);
  const std::int32_t terms = h->termCount;
  if ((which != kSweepHistogramFit && which != kSelectionHistogramFit) || terms < 1 || terms > kMaxFitTerms ||
      HistogramRegularBins(h) <= 0) {
    return -1;
  }
  if (gTables[which].objective == nullptr) InstallHistogramFitHost();
  // The bins are gathered once: nothing rebuilds the histogram while its fit runs.
  HistogramFitTarget fit;
  if (!BuildHistogramFitTarget(document, which, &fit)) return -1;
  FitJob job{};
  job.document = document;
  job.frame = &fit.target;
  job.methods = &gTables[which];
  job.parameterCount = 3 * terms;
  for (std::int32_t j = 0; j < terms; ++j) {
    job.parameters[3 * j] = h->terms[j].weight;
    job.parameters[3 * j + 1] = h->terms[j].current;
    job.parameters[3 * j + 2] = h->terms[j].stdDev;
    // One direction per parameter, one tick interval of the histogram long.
    job.directions[3 * j][3 * j] = 1.0;
    job.directions[3 * j + 1][3 * j + 1] = h->tickStep;
    job.directions[3 * j + 2][3 * j + 2] = h->tickStep / 2;
  }
  job.tolerance = h->fitTolerance;
  job.maxIterations = h->fitMaxIterations;
  job.hooks = &kHooks[which];
  // A likelihood fit ends only at its optimum; the engine holds the widths at
  // a tenth of a bin, and the progress step keeps the means on the amplitude
  // range.
  job.score = which == kSweepHistogramFit ? ComputeSweepHistogramScore : ComputeSelectionHistogramScore;
  const MixtureFitTarget& target = fit.target;
  HoldGaussianMixtureParameters(&job.limits, terms, target.rangeLow, target.rangeHigh, target.minimumDeviation);
  double value = 0;
  return RunPowellFit(&job, &value);
}

void SetDetectionFromFit(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (!SweepHistogramIsFitting(document)) return;
  const AmplitudeHistogram& h = document->sweepHistogram;
  const std::int32_t n = TermCountOf(h);
  if (n < 2) {
    ShowDetectionTermsInsufficient(frame);
    return;
  }
  std::int32_t heaviest = 0;
  double widest = h.terms[0].stdDev;
  for (std::int32_t i = 1; i < n; ++i) {
    if (h.terms[i].weight > h.terms[heaviest].weight) heaviest = i;
    widest = std::max(widest, h.terms[i].stdDev);
  }
  double nearest = HUGE_VAL;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i != heaviest) nearest = std::min(nearest, std::fabs(h.terms[i].current - h.terms[heaviest].current));
  }
  DataSettings& data = document->dataSettings;
  const double threshold = nearest / 2;
  const bool changed = threshold != data.threshold || widest != data.noiseEstimate;
  if (changed && !ConfirmDetectionChange(frame)) return;
  data.threshold = threshold;
  data.noiseEstimate = widest;
  if (document->dataWindow.detectionDialog != nullptr) {
    ReproposeAfterDetectionChange(document);
    RedrawPendingWindows(document);
  }
}

void DoSweepHistogramScaling(WindowRecord* frame) { RunSweepHistogramScalingDialog(frame); }
void DoSweepHistogramStyle(WindowRecord* frame) { RunSweepHistogramStyleDialog(frame); }
void DoSweepHistogramFilter(WindowRecord* frame) { RunSweepHistogramFilterDialog(frame); }
void DoSweepHistogramFitSettings(WindowRecord* frame) { RunSweepHistogramFitSettingsDialog(frame); }
void OpenSweepFitParameters(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (!SweepIsLoaded(document)) return;
  ShowFitOverItsHistogram(frame, OpenSweepHistogramWindow, document->sweepHistogramWindow,
                          OpenSweepFitParametersWindow);
}
void DoSelectionHistogramScaling(WindowRecord* frame) { RunSelectionHistogramScalingDialog(frame); }
void DoSelectionHistogramStyle(WindowRecord* frame) { RunSelectionHistogramStyleDialog(frame); }
void DoSelectionHistogramFilter(WindowRecord* frame) { RunSelectionHistogramFilterDialog(frame); }
void DoSelectionHistogramFitSettings(WindowRecord* frame) { RunSelectionHistogramFitSettingsDialog(frame); }
// Without segments the Selection Histogram has nothing to fit; the item's
// AutoScale neighbour says what to do then, and so does Manual Fit where a
// recording is open to load them from.
void OpenSelectionFitParameters(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (!RecordingIsOpen(document)) return;
  if (!SelectionIsLoaded(document)) {
    ShowOpenSelectionHint(frame);
    return;
  }
  ShowFitOverItsHistogram(frame, OpenSelectionHistogramWindow, document->selectionHistogramWindow,
                          OpenSelectionFitParametersWindow);
}

void DispatchSweepHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kSweepHistogramAutoScale: AutoscaleSweepHistogram(frame); break;
    case kSweepHistogramScaling: DoSweepHistogramScaling(frame); break;
    case kSweepHistogramStyle: DoSweepHistogramStyle(frame); break;
    case kSweepHistogramFilter: DoSweepHistogramFilter(frame); break;
    case kSweepHistogramSettings: DoSweepHistogramFitSettings(frame); break;
    case kSweepHistogramManualFit: OpenSweepFitParameters(frame); break;
    case kSweepHistogramAutomaticFit: FitSweepHistogram(frame); break;
    case kSweepHistogramSetDetection: SetDetectionFromFit(frame); break;
    default: break;
  }
}

void DispatchSelectionHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kSelectionHistogramAutoscale: AutoscaleSelectionHistogram(frame); break;
    case kSelectionHistogramScaling: DoSelectionHistogramScaling(frame); break;
    case kSelectionHistogramStyle: DoSelectionHistogramStyle(frame); break;
    case kSelectionHistogramFilter: DoSelectionHistogramFilter(frame); break;
    case kSelectionHistogramSettings: DoSelectionHistogramFitSettings(frame); break;
    case kSelectionHistogramManualFit: OpenSelectionFitParameters(frame); break;
    case kSelectionHistogramAutomaticFit: FitSelectionHistogram(frame); break;
    default: break;
  }
}

void InitSweepHistogramCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSweepHistogramModule();
  InitDetectionModule();
  InitMessageModule();
  InitFitMethodUnit();
  InitFitObjectiveUnit();
  InitSweepHistogramWindowUnit();
  InitSweepFitParametersWindowUnit();
  InitSweepHistogramDialogModules();
}

void InitSelectionHistogramCommandsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSelectionHistogramModule();
  InitMessageModule();
  InitFitMethodUnit();
  InitFitObjectiveUnit();  InitSelectionHistogramWindowUnit();
  InitSelectionFitParametersWindowUnit();
  InitSelectionHistogramDialogModules();
}
