// The commands of the Amplitude and Duration menus and their dispatch.
#include "fitting_ui/histogram_commands.h"

#include <cstdint>

#include "fitting/amplitude_histogram.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_counts.h"
#include "fitting/histogram_fit.h"
#include "fitting/messages.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/command_states.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_dialogs.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/window_kinds.h"
#include "resources/pirnel/pirnel_menus.h"

namespace {

// The events a fit of the histogram of the kind is made of: the counts of
// its included regular bins (none without bins).
double IncludedEvents(const FitDocumentState* d, FitMethodKind kind) {
  if (kind == kAmplitudeFitMethods) {
    const FitAmplitudeHistogramData& a = d->amplitudeHistogram;
    return CountIncludedRegularBins(a.bins, GetFitAmplitudeRegularBinCount(&a));
  }
  const FitDurationHistogramData& a = d->durationHistogram;
  return CountIncludedRegularBins(a.bins, GetFitDurationRegularBinCount(&a));
}

// Automatic Fit runs while the histogram is in fit mode. Bins that hold no
// event give no likelihood to maximise: the engine would only carry the
// components off the axis, so the user is told instead and the components
// stay as they were.
void RunAutomaticFit(WindowRecord* frame, FitMethodKind kind, bool (*isFitting)(FitDocumentState*)) {
  FitDocumentState* d = FitDocumentOf(frame);
  if (!isFitting(d)) return;
  if (IncludedEvents(d, kind) <= 0) {
    ShowFitNoHistogramData(frame);
    return;
  }
  HistogramFitRun run{};
  FitJob job{};
  if (!BuildFitHistogramJob(frame, kind, &run, &job)) return;
  double result = 0;
  RunHistogramPowellFit(&job, &result);
}

void Autoscale(WindowRecord* frame, void (*autoscale)(WindowRecord*), std::uint32_t windows) {
  autoscale(frame);
  FitDocumentState* d = FitDocumentOf(frame);
  MarkFitWindows(d, windows);
  RedrawPendingFitWindows(d);
}

// Manual Fit is chosen from the histogram's window or its fit window, so the
// fit is always shown over its histogram; a shortcut from another window
// brings the histogram along (opened where it is closed; without a table
// there is no histogram to show). `ready`, where given, makes the histogram
// that the fit window shows at once.
void ShowFitOverItsHistogram(WindowRecord* frame, const FitHistogramWindowState& w,
                             void (*openHistogram)(WindowRecord*), void (*ready)(WindowRecord*),
                             void (*openFit)(WindowRecord*)) {
  if (!TableIsLoaded(FitDocumentOf(frame))) return;
  openHistogram(frame);
  if (w.window == nullptr) return;  // its opening has said why
  if (ready != nullptr) ready(frame);
  openFit(frame);
}

}  // namespace

void DispatchAmplitudeHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFitAmplitudeAutoscale: DoAmplitudeAutoscale(frame); break;
    case kFitAmplitudeScaling: RunAmplitudeHistogramScalingDialog(frame); break;
    case kFitAmplitudeStyle: RunAmplitudeHistogramStyleDialog(frame); break;
    case kFitAmplitudeSettings: RunAmplitudeFitSettingsDialog(frame); break;
    case kFitAmplitudeManualFit: OpenAmplitudeFitParameters(frame); break;
    case kFitAmplitudeAutomaticFit: DoAmplitudeAutomaticFit(frame); break;
    default: break;
  }
}

void DispatchDurationHistogramMenu(WindowRecord* frame, int item) {
  switch (item) {
    case kFitDurationAutoscale: DoDurationAutoscale(frame); break;
    case kFitDurationScaling: RunDurationHistogramScalingDialog(frame); break;
    case kFitDurationStyle: RunDurationHistogramStyleDialog(frame); break;
    case kFitDurationCorrection: RunDurationCorrectionDialog(frame); break;
    case kFitDurationSettings: RunDurationFitSettingsDialog(frame); break;
    case kFitDurationManualFit: OpenDurationFitParameters(frame); break;
    case kFitDurationAutomaticFit: DoDurationAutomaticFit(frame); break;
    default: break;
  }
}

void DoAmplitudeAutoscale(WindowRecord* frame) {
  Autoscale(frame, AutoscaleFitAmplitudeHistogram, FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters);
}
void DoDurationAutoscale(WindowRecord* frame) {
  Autoscale(frame, AutoscaleFitDurationHistogram, FitWindowDurationHistogram | FitWindowDurationFitParameters);
}
void OpenAmplitudeFitParameters(WindowRecord* frame) {
  ShowFitOverItsHistogram(frame, FitDocumentOf(frame)->amplitudeHistogramWindow, OpenAmplitudeHistogramWindow, nullptr,
                          OpenAmplitudeFitParametersWindow);
}

void OpenDurationFitParameters(WindowRecord* frame) {
  // A duration histogram is built when its window is first drawn, which a
  // window just opened has not been yet; the fit window counts its events
  // and places its first term among its bins at once.
  ShowFitOverItsHistogram(frame, FitDocumentOf(frame)->durationHistogramWindow, OpenDurationHistogramWindow,
                          BuildDurationHistogramOnce, OpenDurationFitParametersWindow);
}

void DoAmplitudeAutomaticFit(WindowRecord* frame) {
  RunAutomaticFit(frame, kAmplitudeFitMethods, AmplitudeHistogramIsFitting);
}
void DoDurationAutomaticFit(WindowRecord* frame) {
  RunAutomaticFit(frame, kDurationFitMethods, DurationHistogramIsFitting);
}
