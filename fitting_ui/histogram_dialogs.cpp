// The settings dialogs of the histogram windows. Each run's working values
// live in a record on the Run function's stack, which the callbacks get as
// values; every Init loads them from the document.
#include "fitting_ui/histogram_dialogs.h"

#include <climits>
#include <cstdint>
#include <limits>

#include "common/ui/histogram_style_combos.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"

namespace {

// Marks the given windows on the document and then redraws what is pending. The marking has to
// come first, because the redraw call gets no window set of its own. Callers combine the
// FitWindow... bits with |, so one call covers a histogram and its fit-parameters window.
void Redraw(FitDocumentState* d, std::uint32_t windows) {
  MarkFitWindows(d, windows);
  RedrawPendingFitWindows(d);
}

// ================================================================ Histogram Style

struct StyleValues {
  bool amplitude;  // which histogram the shared dialog edits
  int bars;        // 1-based entries: code + 1
  int fit;
  // Check box state, copied from the document and back without conversion, unlike the two combo
  // entries above, which are shifted by one.
  std::uint8_t axes;
  std::uint8_t labels;
};

// InitStyle lets a shared helper fill the combos and then selects entries through this dialog's
// own ids, so both sets of ids must name the same controls.
static_assert(kFitHistogramStyleBars == kStyleBarsCombo && kFitHistogramStyleFit == kStyleFitCombo,
              "the shared fill addresses the style combos by these ids");

// A template because the amplitude and duration data are separate types that share these four
// field names. The document stores style codes from 0 and the combos count entries from 1, so code
// 0 selects entry 1 and code 2 selects entry 3. StoreStyle takes the one off again.
template <typename Data>
void LoadStyle(const Data& a, StyleValues* v) {
  v->bars = a.barStyle + 1;
  v->fit = a.fitDisplay + 1;
  v->axes = a.showAxes;
  v->labels = a.showLabels;
}

// Fills the combos, loads the histogram chosen by v.amplitude and shows its values; -1 reports a
// failure, 0 success. The flag is an input that the Run function must have set beforehand, since
// nothing here derives it from the context. The combos are filled before a selection is made
// because an empty combo has no entry to select.
int InitStyle(WindowRecord* context, StyleValues& v) {
  if (FillSelectionHistogramStyleCombos(context) != 0) return -1;
  const FitDocumentState* d = FitDocumentOf(context);
  if (v.amplitude) {
    LoadStyle(d->amplitudeHistogram, &v);
  } else {
    LoadStyle(d->durationHistogram, &v);
  }
  // The field helpers take the address of a window pointer. Handing them a local copy means that
  // context itself cannot be changed by a call. The other Init and Handle functions do the same.
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kFitHistogramStyleBars, v.bars);
  SetComboBoxSelection(context, kFitHistogramStyleFit, v.fit);
  if (SetDialogFieldCheck(&dialog, kFitHistogramStyleAxes, v.axes) < 0) return -1;
  if (SetDialogFieldCheck(&dialog, kFitHistogramStyleLabels, v.labels) < 0) return -1;
  return 0;
}

// Inverse of LoadStyle: entry 1 is stored as code 0. Both entries must be at least 1 here, because
// 0 - 1 cast to an unsigned byte would be stored as 255.
template <typename Data>
void StoreStyle(const StyleValues& v, Data& a) {
  a.barStyle = static_cast<std::uint8_t>(v.bars - 1);
  a.fitDisplay = static_cast<std::uint8_t>(v.fit - 1);
  a.showAxes = v.axes;
  a.showLabels = v.labels;
}

// Reacts to one dialog item. A result of 1 ends the dialog, after OK as well as after Cancel, and
// 0 keeps it open. Edits change the working values alone, so Cancel has nothing to undo. There is
// no error mask, as this dialog has no typed fields to validate.
int HandleStyle(WindowRecord* context, StyleValues& v, int item) {
  switch (item) {
    case kFitHistogramStyleOk: {
      FitDocumentState* d = FitDocumentOf(context);
      if (v.amplitude) {
        StoreStyle(v, d->amplitudeHistogram);
        // The style is written to the document first, so that the refreshed window can draw with
        // it. The axis is not laid out again and the bins are not rebuilt, since no scale or count
        // has changed.
        RefreshAmplitudeHistogramWindow(d->amplitudeHistogramWindow.window);
      } else {
        StoreStyle(v, d->durationHistogram);
        RefreshDurationHistogramWindow(d->durationHistogramWindow.window);
      }
      return 1;
    }
    case kFitHistogramStyleCancel: return 1;
    case kFitHistogramStyleBars: v.bars = FitComboSelection(context, item, v.bars); return 0;
    case kFitHistogramStyleFit: v.fit = FitComboSelection(context, item, v.fit); return 0;
    // The helper gets the address of the working flag, and its result is passed on as the
    // handler's own, so it follows the same convention of 0 to stay open.
    case kFitHistogramStyleAxes: return ToggleDialogCheckFlag(context, item, &v.axes);
    case kFitHistogramStyleLabels: return ToggleDialogCheckFlag(context, item, &v.labels);
    default: return 0;
  }
}

// Ties the callbacks to their dialog id. The Run functions pass this function along together with
// the same Init and Handle pair, so a replaced callback must be changed in both places.
int ShowStyle(WindowRecord* context, StyleValues& values) {
  return ShowFitDialogBox(context, values, kFitHistogramStyleDialogId, InitStyle, HandleStyle);
}

// ================================================================ Fit Settings

struct FitValues {
  bool amplitude;  // which histogram the shared dialog edits
  // Must be greater than 0, which the field's validation demands before OK can store it.
  double tolerance;
  std::int32_t iterations;
  // Collects the fields whose text is currently not acceptable. It starts at 0 through the value
  // initialisation in the Run function, the validators get its address, and OK does nothing while
  // it is non-zero. Init does not reset it.
  FieldErrorMask errors;
};

// Picks the histogram by v.amplitude, which the Run function sets before the dialog starts, and
// copies both settings into the working record before showing them. A field that cannot be set
// makes the result -1.
int InitFit(WindowRecord* context, FitValues& v) {
  const FitDocumentState* d = FitDocumentOf(context);
  v.tolerance = v.amplitude ? d->amplitudeHistogram.fractionalTolerance : d->durationHistogram.fractionalTolerance;
  v.iterations = v.amplitude ? d->amplitudeHistogram.maximumIterations : d->durationHistogram.maximumIterations;
  WindowRecord* dialog = context;
  if (SetDialogItemFixed4(context, kFitSettingsTolerance, v.tolerance) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFitSettingsIterations, v.iterations) < 0) return -1;
  return 0;
}

// Edits are validated one field at a time into v, and the document is touched at OK alone. The
// last argument of the validators differs from field to field within a dialog, so a new field
// needs a number of its own.
int HandleFit(WindowRecord* context, FitValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kFitSettingsOk: {
      // A rejected field keeps the dialog open with the document unchanged; both settings are
      // stored together or not at all.
      if (v.errors != 0) return 0;
      FitDocumentState* d = FitDocumentOf(context);
      if (v.amplitude) {
        // These settings steer the fit and not the histogram, so they are stored without a rebuild
        // or a redraw.
        d->amplitudeHistogram.fractionalTolerance = v.tolerance;
        d->amplitudeHistogram.maximumIterations = v.iterations;
      } else {
        d->durationHistogram.fractionalTolerance = v.tolerance;
        d->durationHistogram.maximumIterations = v.iterations;
      }
      return 1;
    }
    case kFitSettingsCancel: return 1;
    // A tolerance of 0 or less could never be met: it must be positive.
    case kFitSettingsTolerance: return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.tolerance, 1);
    case kFitSettingsIterations:
      // The lower limit of 1 rules out a fit that is allowed no iterations; the upper one is
      // simply the largest value the field's type can hold.
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.iterations, 1, INT32_MAX, 2);
    default: return 0;
  }
}

int ShowFit(WindowRecord* context, FitValues& values) {
  return ShowFitDialogBox(context, values, kFitSettingsDialogId, InitFit, HandleFit);
}

// ================================================================ Amplitude Histogram Scaling

struct AmplitudeScaleValues {
  double minimum;  // pA
  double tickWidth;
  std::int32_t ticks;
  std::int32_t binsPerTick;
  // Exactly 0 for linear or 1 for square root, because it is also used as an offset from the
  // linear button's id.
  std::uint8_t squareRoot;
  std::int32_t countsPerTick;
  std::int32_t minimumTicks;
  FieldErrorMask errors;
};

// Copies the amplitude scaling from the document into v and then shows it, stopping with -1 at the
// first control that cannot be set. The document is left alone, so a failure part-way through
// needs no clean-up of settings.
int InitAmplitudeScale(WindowRecord* context, AmplitudeScaleValues& v) {
  const FitAmplitudeHistogramData& a = FitDocumentOf(context)->amplitudeHistogram;
  v.minimum = a.firstAmplitude;
  v.tickWidth = a.tickWidth;
  v.ticks = a.ticks;
  v.binsPerTick = a.binsPerTick;
  // Reduced to 0 or 1 before it takes part in the button arithmetic below: a stored flag of, say,
  // 2 would otherwise address an id beyond the square root button.
  v.squareRoot = a.squareRootScale ? 1 : 0;
  v.countsPerTick = a.countsPerTick;
  v.minimumTicks = a.minimumTicks;
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kAmplitudeScalingMinimum, 2, v.minimum) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kAmplitudeScalingTickWidth, 2, v.tickWidth) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeScalingTicks, v.ticks) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeScalingBinsPerTick, v.binsPerTick) < 0) return -1;
  // Selects the button by adding the flag to the linear id: 0 gives linear and 1 gives square
  // root. This requires the two ids to be consecutive, with linear first.
  if (SetDialogFieldRadio(&dialog, kAmplitudeScalingLinear, kAmplitudeScalingSquareRoot,
                          kAmplitudeScalingLinear + v.squareRoot) < 0)
    return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeScalingCountsPerTick, v.countsPerTick) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeScalingMinimumTicks, v.minimumTicks) < 0) return -1;
  return 0;
}

// Keeps edits in v until OK, which stores the whole scaling and rebuilds the histogram from it.
// Cancel returns the same closing result without touching the document.
int HandleAmplitudeScale(WindowRecord* context, AmplitudeScaleValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kAmplitudeScalingOk: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = FitDocumentOf(context);
      FitAmplitudeHistogramData& a = d->amplitudeHistogram;
      // All seven values go into the document before anything is recomputed, because the layout
      // and build calls below are given the document or its frame and never see v.
      a.firstAmplitude = v.minimum;
      a.tickWidth = v.tickWidth;
      a.ticks = v.ticks;
      a.binsPerTick = v.binsPerTick;
      a.squareRootScale = v.squareRoot;
      a.countsPerTick = v.countsPerTick;
      a.minimumTicks = v.minimumTicks;
      // The axis is laid out from the new scaling in the window's saved rectangle, then the bins
      // are rebuilt, and the redraw comes last so that it shows the new axis and counts together.
      LayoutAmplitudeHistogramAxis(d, &d->gdiBackEnd, &d->amplitudeHistogramWindow.savedRect);
      BuildFitAmplitudeHistogram(d->frameWindow);
      Redraw(d, FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters);
      return 1;
    }
    case kAmplitudeScalingCancel: return 1;
    case kAmplitudeScalingMinimum:
      // The minimum may lie anywhere from -8000 to 8000 pA. The larger limit is passed first here,
      // whereas the integer range calls pass the smaller one first, so the arguments cannot be
      // copied between the two.
      return ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.minimum, 8000.0, -8000.0, 1);
    case kAmplitudeScalingTickWidth: return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.tickWidth, 4);
    case kAmplitudeScalingTicks:
      // An axis needs at least 2 ticks, while a single bin per tick is enough.
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.ticks, 2, INT32_MAX, 2);
    case kAmplitudeScalingBinsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.binsPerTick, 1, INT32_MAX, 3);
    case kAmplitudeScalingLinear:
    case kAmplitudeScalingSquareRoot:
      // Turns the chosen button back into the flag: the linear id minus itself is 0, the next id
      // gives 1. The flag is set here because the call that moves the mark is not given v.
      v.squareRoot = static_cast<std::uint8_t>(item - kAmplitudeScalingLinear);
      return MoveDialogRadioCheck(context, item, kAmplitudeScalingLinear, kAmplitudeScalingSquareRoot);
    case kAmplitudeScalingCountsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.countsPerTick, 1, INT32_MAX, 6);
    case kAmplitudeScalingMinimumTicks:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.minimumTicks, 2, INT32_MAX, 5);
    default: return 0;
  }
}

int ShowAmplitudeScale(WindowRecord* context, AmplitudeScaleValues& values) {
  return ShowFitDialogBox(context, values, kAmplitudeScalingDialogId, InitAmplitudeScale, HandleAmplitudeScale);
}

// ================================================================ Duration Histogram Scaling

struct DurationScaleValues {
  std::int32_t firstDecade;
  std::int32_t decades;
  std::int32_t ticksPerDecade;
  std::int32_t binsPerDecade;
  // 0 for linear, 1 for square root; added to the linear button's id, as in the amplitude dialog.
  std::uint8_t squareRoot;
  std::uint8_t constrain;
  std::int32_t countsPerTick;
  std::int32_t minimumTicks;
  FieldErrorMask errors;
};

// Loads the duration scaling into v and shows it, with -1 for the first control that fails. The
// square root flag is reduced to 0 or 1 because it selects a button id; the constrain flag is
// merely a check state and is copied as it is.
int InitDurationScale(WindowRecord* context, DurationScaleValues& v) {
  const FitDurationHistogramData& a = FitDocumentOf(context)->durationHistogram;
  v.firstDecade = a.firstDecade;
  v.decades = a.decades;
  v.ticksPerDecade = a.ticksPerDecade;
  v.binsPerDecade = a.binsPerDecade;
  v.squareRoot = a.squareRootScale ? 1 : 0;
  v.constrain = a.constrainToPositive;
  v.countsPerTick = a.countsPerTick;
  v.minimumTicks = a.minimumTicks;
  WindowRecord* dialog = context;
  if (SetDialogFieldInteger(&dialog, kDurationScalingFirstDecade, v.firstDecade) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kDurationScalingDecades, v.decades) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kDurationScalingTicksPerDecade, v.ticksPerDecade) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kDurationScalingBinsPerDecade, v.binsPerDecade) < 0) return -1;
  if (SetDialogFieldRadio(&dialog, kDurationScalingLinear, kDurationScalingSquareRoot,
                          kDurationScalingLinear + v.squareRoot) < 0)
    return -1;
  if (SetDialogFieldCheck(&dialog, kDurationScalingConstrain, v.constrain) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kDurationScalingCountsPerTick, v.countsPerTick) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kDurationScalingMinimumTicks, v.minimumTicks) < 0) return -1;
  return 0;
}

// Works like the amplitude scaling handler: v collects the edits, the error mask blocks OK, and
// the document changes in one go.
int HandleDurationScale(WindowRecord* context, DurationScaleValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kDurationScalingOk: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = FitDocumentOf(context);
      FitDurationHistogramData& a = d->durationHistogram;
      a.firstDecade = v.firstDecade;
      a.decades = v.decades;
      a.ticksPerDecade = v.ticksPerDecade;
      a.binsPerDecade = v.binsPerDecade;
      a.squareRootScale = v.squareRoot;
      a.constrainToPositive = v.constrain;
      a.countsPerTick = v.countsPerTick;
      a.minimumTicks = v.minimumTicks;
      // The stored values must be in place by now, since layout and build read no working values.
      // The build call takes the document's frame window, not the context the dialog was run on.
      LayoutDurationHistogramAxis(d, &d->gdiBackEnd, &d->durationHistogramWindow.savedRect);
      BuildFitDurationHistogram(d->frameWindow);
      std::uint32_t windows = FitWindowDurationHistogram;
      // The fit-parameters window is marked only when it is open; the histogram itself is marked
      // in either case.
      if (d->durationHistogramWindow.fitWindow != nullptr) windows |= FitWindowDurationFitParameters;
      Redraw(d, windows);
      return 1;
    }
    case kDurationScalingCancel: return 1;
    case kDurationScalingFirstDecade:
      // The limits span the whole 32-bit range, so negative first decades and 0 are accepted. The
      // call is still needed to bring the typed number into v and to record text that is refused.
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.firstDecade, INT32_MIN, INT32_MAX, 1);
    case kDurationScalingDecades:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.decades, 1, INT32_MAX, 2);
    case kDurationScalingTicksPerDecade:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.ticksPerDecade, 1, INT32_MAX, 4);
    case kDurationScalingBinsPerDecade:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.binsPerDecade, 1, INT32_MAX, 3);
    case kDurationScalingLinear:
    case kDurationScalingSquareRoot:
      // Same id arithmetic as in HandleAmplitudeScale, so these two button ids must be consecutive
      // as well.
      v.squareRoot = static_cast<std::uint8_t>(item - kDurationScalingLinear);
      return MoveDialogRadioCheck(context, item, kDurationScalingLinear, kDurationScalingSquareRoot);
    case kDurationScalingConstrain: return ToggleDialogCheckFlag(context, item, &v.constrain);
    case kDurationScalingCountsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.countsPerTick, 1, INT32_MAX, 6);
    case kDurationScalingMinimumTicks:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.minimumTicks, 2, INT32_MAX, 5);
    default: return 0;
  }
}

int ShowDurationScale(WindowRecord* context, DurationScaleValues& values) {
  return ShowFitDialogBox(context, values, kDurationScalingDialogId, InitDurationScale, HandleDurationScale);
}

// ================================================================ Correction

struct CorrectionValues {
  double frequency;  // Hz
  FieldErrorMask errors;
};

// Shows the filter frequency with 2 decimals; the working copy is taken from the document, not
// from the shortened text.
int InitCorrection(WindowRecord* context, CorrectionValues& v) {
  v.frequency = FitDocumentOf(context)->durationHistogram.filterFrequency;
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kFitCorrectionFilterFrequency, 2, v.frequency) < 0) return -1;
  return 0;
}

// OK stores the frequency, which must be positive, and rebuilds the duration histogram. Invalid
// text keeps the dialog open and the old frequency in force.
int HandleCorrection(WindowRecord* context, CorrectionValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kFitCorrectionOk: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = FitDocumentOf(context);
      d->durationHistogram.filterFrequency = v.frequency;
      // The bins are rebuilt before the redraw so that the windows show the result of the new
      // frequency. No axis layout is needed, as none of the scaling values changes here.
      BuildFitDurationHistogram(d->frameWindow);
      Redraw(d, FitWindowDurationHistogram | FitWindowDurationFitParameters);
      return 1;
    }
    case kFitCorrectionCancel: return 1;
    case kFitCorrectionFilterFrequency:
      return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.frequency, 1);
    default: return 0;
  }
}

int ShowCorrection(WindowRecord* context, CorrectionValues& values) {
  return ShowFitDialogBox(context, values, kFitCorrectionDialogId, InitCorrection, HandleCorrection);
}

}  // namespace

// The braces zero the record, which is what starts the error mask at 0; the remaining fields are
// filled by Init before they are shown.
void RunAmplitudeHistogramScalingDialog(WindowRecord* frame) {
  AmplitudeScaleValues values{};
  RunFitDialogOnContext(frame, values, ShowAmplitudeScale, InitAmplitudeScale, HandleAmplitudeScale);
}

void RunDurationHistogramScalingDialog(WindowRecord* frame) {
  DurationScaleValues values{};
  RunFitDialogOnContext(frame, values, ShowDurationScale, InitDurationScale, HandleDurationScale);
}

void RunAmplitudeHistogramStyleDialog(WindowRecord* frame) {
  StyleValues values{};
  // Has to be set before the dialog runs: Init reads it to choose the histogram to load, and OK
  // reads it again to choose where to store.
  values.amplitude = true;
  RunFitDialogOnContext(frame, values, ShowStyle, InitStyle, HandleStyle);
}

void RunDurationHistogramStyleDialog(WindowRecord* frame) {
  StyleValues values{};
  values.amplitude = false;
  RunFitDialogOnContext(frame, values, ShowStyle, InitStyle, HandleStyle);
}

void RunAmplitudeFitSettingsDialog(WindowRecord* frame) {
  FitValues values{};
  values.amplitude = true;
  RunFitDialogOnContext(frame, values, ShowFit, InitFit, HandleFit);
}

void RunDurationFitSettingsDialog(WindowRecord* frame) {
  FitValues values{};
  // Already false from the braces; stated so that the choice of the duration histogram is visible
  // beside its amplitude twin.
  values.amplitude = false;
  RunFitDialogOnContext(frame, values, ShowFit, InitFit, HandleFit);
}

// Needs no histogram flag, because the filter frequency belongs to the duration histogram alone in
// this dialog.
void RunDurationCorrectionDialog(WindowRecord* frame) {
  CorrectionValues values{};
  RunFitDialogOnContext(frame, values, ShowCorrection, InitCorrection, HandleCorrection);
}
