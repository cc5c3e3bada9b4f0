// The scaling, style and settings dialogs of the scatter, stationarity and
// statistics windows, and the commands of their window menus.
#include "fitting_ui/plot_dialogs.h"

#include <cfloat>
#include <climits>

#include "common/ui/combo_fills.h"
#include "fitting/selection.h"
#include "fitting/statistics.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/scatter_windows.h"
#include "fitting_ui/stationarity_window.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/window_kinds.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/pirnel/pirnel_menus.h"
#include "resources/pirnel/plot_dialogs.h"

// One run's values of each dialog, in the units its fields show.

// Amplitude Scatter Scaling and Duration Scatter Scaling.
struct ScatterScalingValues {
  int value;  // 1-based entry: xValue + 1
  double xMinimum;
  // The lowest count accepted differs: 1 in Amplitude Scatter Scaling, 2 in Duration Scatter
  // Scaling.
  std::int32_t xTicks;
  double xPerTick;
  double yMinimum;  // pA
  // Used by Duration Scatter Scaling only, in the field where the amplitude dialog shows yMinimum.
  std::int32_t yMinimumExponent;
  std::int32_t yTicks;  // tick marks or decades
  double yPerTick;      // pA
  // Used by Duration Scatter Scaling only, in the field where the amplitude dialog shows yPerTick.
  std::int32_t yTicksPerDecade;
  double symbolSize;
  // Handed to every validator together with the field's own bit number. OK stores nothing while it
  // is not zero.
  FieldErrorMask errors;
};

// Amplitude/Duration Scaling.
struct AmplitudeDurationValues {
  std::int32_t xMinimumExponent;
  std::int32_t xDecades;
  std::int32_t xTicksPerDecade;
  double yMinimum;  // pA
  std::int32_t yTicks;
  double yPerTick;
  double symbolSize;
  // Works as in ScatterScalingValues, with bits 1 to 7 given out in the order of the fields above.
  FieldErrorMask errors;
};

// Stationarity Style, and the flags of Scatter Style.
struct PlotStyleValues {
  // The members are set by position, axes before labels, in the style dialogs' init functions;
  // keep this order.
  std::uint8_t showAxes;
  std::uint8_t showLabels;
};

// The window a run of "Scatter Style" is for.
enum class ScatterStyleTarget { AmplitudeScatter, DurationScatter, AmplitudeDuration };

// One run of "Scatter Style": its window and the flags.
struct ScatterStyleValues {
  // Set before the dialog opens and not changed during the run; the init step and OK both use it
  // to find the document's flags.
  ScatterStyleTarget target;
  PlotStyleValues style;
};

// Stationarity Settings.
struct StationaritySettingsValues {
  int type;   // 1-based entry: plotType + 1
  // Kept in the document multiplied by 0.001: a field value of 5 is stored as 0.005.
  double tau;  // ms
  FieldErrorMask errors;
};

// Statistics Settings.
struct StatisticsSettingsValues {
  int reference;  // 1-based entry: reference + 1
};

namespace {

// Scales the y minimum between document and field: 5e-12 is shown as 5.00, and OK multiplies it
// back. The y step per tick is copied unscaled both ways, so the two settings are not kept in the
// same unit.
constexpr double kPicoampere = 1e-12;

FitDocumentState* DocumentOf(WindowRecord* context) { return FitDocumentOf(context); }

// Marks the windows and refreshes every marked window once.
void MarkAndRedraw(FitDocumentState* d, std::uint32_t windows) {
  // Marking comes first, since the redraw works through the pending marks. A mask of 0 adds none,
  // which lets a dialog carry out earlier marks alone.
  MarkFitWindows(d, windows);
  RedrawPendingFitWindows(d);
}

// The order of the texts fixes the meaning of the stored setting: entry 1, "Level Tag", is xValue
// 0 and entry 3, "Sweep Tag", is xValue 2. Reordering them would change what saved choices stand
// for.
int FillScatterValueCombo(WindowRecord* context) {
  return FillComboBox(context, kScatterScalingValue, {"Level Tag", "Sweep Relevant", "Sweep Tag"}) != 0 ? -1 : 0;
}

// A number of any size: the minimum of a linear axis.
int ValidateAny(WindowRecord** dialog, int id, FieldErrorMask* errors, double* value, int bit) {
  // The upper bound comes before the lower one here, unlike in the integer check below. The lower
  // bound is -DBL_MAX because DBL_MIN is the smallest normal positive number, not the most
  // negative one.
  return ValidateDialogFieldDoubleRange(dialog, id, errors, value, DBL_MAX, -DBL_MAX, bit);
}
int ValidateCount(WindowRecord** dialog, int id, FieldErrorMask* errors, std::int32_t* value, std::int32_t lowest,
                  int bit) {
  // Only the lower end is limited; a caller passing INT32_MIN as lowest accepts any 32-bit number,
  // as the exponents need.
  return ValidateDialogFieldIntegerRange(dialog, id, errors, value, lowest, INT32_MAX, bit);
}

// ================================================================ scatter scaling
// The two scatter scalings with a linear x axis share their fields; the y
// fields are amplitudes (pA shown, A kept) or decades.

int SetXFields(WindowRecord* context, const ScatterScalingValues& v) {
  // The field functions take the address of a window pointer, so a local copy is passed and the
  // caller's context stays as it is.
  WindowRecord* dialog = context;
  // The entries must be in the list before one of them can be selected. Any failure ends the
  // set-up with -1, leaving the later fields unset.
  if (FillScatterValueCombo(context) != 0) return -1;
  SetComboBoxSelection(context, kScatterScalingValue, v.value);
  if (SetDialogFieldDoubleFixed(&dialog, kScatterScalingXMinimum, 2, v.xMinimum) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kScatterScalingXTicks, v.xTicks) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kScatterScalingXPerTick, 2, v.xPerTick) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kScatterScalingSymbolSize, 2, v.symbolSize) < 0) return -1;
  return 0;
}

// The items both scatter scalings have; 1 when the item was one of them.
bool HandleXItem(WindowRecord* context, int item, ScatterScalingValues& v, std::int32_t lowestXTicks, int* result) {
  // Writes result only when it returns true; on false the caller goes on to its own y fields, OK
  // and Cancel. The bits used here are 1, 2, 3 and 7, which leaves 4 to 6 for the callers' y
  // fields.
  WindowRecord* dialog = context;
  switch (item) {
    // A choice from the list cannot be out of range as a typed number can, so this item has no
    // error bit.
    case kScatterScalingValue: *result = 0; v.value = FitComboSelection(context, item, v.value); return true;
    case kScatterScalingXMinimum: *result = ValidateAny(&dialog, item, &v.errors, &v.xMinimum, 1); return true;
    case kScatterScalingXTicks:
      *result = ValidateCount(&dialog, item, &v.errors, &v.xTicks, lowestXTicks, 3);
      return true;
    case kScatterScalingXPerTick:
      *result = ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.xPerTick, 2);
      return true;
    case kScatterScalingSymbolSize:
      *result = ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.symbolSize, 7);
      return true;
    default: return false;
  }
}

// ================================================================ styles

struct StyleFields {
  // Points straight at the flags inside the document, so a write through these pointers changes
  // the document at once. The values are for immediate use and must not outlive it.
  std::uint8_t* showAxes;
  std::uint8_t* showLabels;
  void (*refresh)(WindowRecord* window);
  WindowRecord* window;
};
// Maps a target to its settings, window and refresh function; this is the one place where the
// three style dialogs differ in what they edit. A new target needs its own case, or it falls to
// the default.
StyleFields StyleFieldsOf(FitDocumentState* d, ScatterStyleTarget target) {
  switch (target) {
    case ScatterStyleTarget::DurationScatter:
      return {&d->durationScatter.showAxes, &d->durationScatter.showLabels, RefreshDurationScatterWindow,
              d->durationScatterWindow.window};
    case ScatterStyleTarget::AmplitudeDuration:
      return {&d->scatterPlot.showAxes, &d->scatterPlot.showLabels, RefreshAmplitudeDurationWindow,
              d->amplitudeDurationWindow.window};
    // AmplitudeScatter has no case of its own and arrives here.
    default:
      return {&d->amplitudeScatter.showAxes, &d->amplitudeScatter.showLabels, RefreshAmplitudeScatterWindow,
              d->amplitudeScatterWindow.window};
  }
}

int RunScatterStyle(WindowRecord* frame, ScatterStyleTarget target, DialogRunner<ScatterStyleValues> show,
                    DialogInitCallback<ScatterStyleValues> init, DialogCommandCallback<ScatterStyleValues> handle) {
  // Only the target is known at this point; the flags start at zero and are read from the document
  // by InitScatterStyle.
  ScatterStyleValues values{target, {}};
  return RunFitDialogOnContext(frame, values, show, init, handle);
}

int ShowScatterStyle(WindowRecord* context, ScatterStyleValues& values, DialogInitCallback<ScatterStyleValues> init,
                     DialogCommandCallback<ScatterStyleValues> handle) {
  return ShowFitDialogBox(context, values, kScatterStyleDialogId, init, handle);
}

int InitScatterStyle(WindowRecord* context, ScatterStyleValues& v) {
  const StyleFields f = StyleFieldsOf(DocumentOf(context), v.target);
  // The run works on a copy of the flags. Ticking a box changes only this copy, so Cancel has
  // nothing to undo.
  v.style = {*f.showAxes, *f.showLabels};
  WindowRecord* dialog = context;
  if (SetDialogFieldCheck(&dialog, kScatterStyleAxes, v.style.showAxes) < 0) return -1;
  if (SetDialogFieldCheck(&dialog, kScatterStyleLabels, v.style.showLabels) < 0) return -1;
  return 0;
}

// Returns 1 for OK and Cancel, which end the dialog, 0 to go on and -1 when a check box cannot be
// toggled. The other item handlers here follow the same convention.
int HandleScatterStyle(WindowRecord* context, ScatterStyleValues& v, int item) {
  switch (item) {
    case kPlotDialogOk: {
      // Looked up again rather than kept from the init step, so the window is the one the document
      // holds now.
      const StyleFields f = StyleFieldsOf(DocumentOf(context), v.target);
      *f.showAxes = v.style.showAxes;
      *f.showLabels = v.style.showLabels;
      // Comes after both flags are stored, so that the refresh sees the new style. It runs even
      // when nothing was changed, and goes directly to the one window instead of through the
      // pending marks.
      f.refresh(f.window);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kScatterStyleAxes: return ToggleDialogCheckFlag(context, item, &v.style.showAxes) < 0 ? -1 : 0;
    case kScatterStyleLabels: return ToggleDialogCheckFlag(context, item, &v.style.showLabels) < 0 ? -1 : 0;
    default: return 0;
  }
}

// ================================================================ settings

void InitDialogUnit() {
  // Every dialog's init function in this file leads here, so repeated calls are normal and only
  // the first does the work.
  static bool done = false;
  if (done) return;
  // Set before the other units are initialised, so a call that came back here from one of them
  // would return at once.
  done = true;
  InitDialogFieldModule();
  InitFitAnalysisUnit();
  InitAmplitudeScatterWindowUnit();
  InitStationarityWindowUnit();
  InitStatisticsWindowUnit();
}

}  // namespace

// ================================================================ Amplitude Scatter Scaling

int RunAmplitudeScatterScalingDialog(WindowRecord* frame) {
  // Zeroed, so the error mask starts empty and OK works without any edit. The init step fills in
  // the rest from the document.
  ScatterScalingValues values{};
  return RunFitDialogOnContext(frame, values, ShowAmplitudeScatterScalingDialogBox, InitAmplitudeScatterScalingDialog,
                               HandleAmplitudeScatterScalingItem);
}

int ShowAmplitudeScatterScalingDialogBox(WindowRecord* context, ScatterScalingValues& values) {
  // The run above names this same pair of functions; when either is replaced, both places must
  // change together.
  return ShowFitDialogBox(context, values, kAmplitudeScatterScalingDialogId, InitAmplitudeScatterScalingDialog,
                          HandleAmplitudeScatterScalingItem);
}

int FillAmplitudeScatterValueCombo(WindowRecord* context) { return FillScatterValueCombo(context); }

int InitAmplitudeScatterScalingDialog(WindowRecord* context, ScatterScalingValues& v) {
  const AmplitudeScatterSettings& s = DocumentOf(context)->amplitudeScatter;
  // List entries count from 1, the setting from 0: xValue 1 selects entry 2.
  v.value = s.xValue + 1;
  v.xMinimum = s.xMinimum;
  v.xTicks = s.xTickCount;
  v.xPerTick = s.xValuePerTick;
  // A kept minimum of -2e-12 is shown as -2.00. The value in v is not rounded to the two places of
  // the field, so OK does not store the rounded text of a field that was never edited.
  v.yMinimum = s.yMinimum / kPicoampere;
  v.yTicks = s.yTickCount;
  v.yPerTick = s.yPerTick;
  v.symbolSize = s.symbolSize;
  // Needs the x values and the symbol size in v already; the y fields follow here because their
  // meaning differs between the two scatter dialogs.
  if (SetXFields(context, v) != 0) return -1;
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kScatterScalingYMinimum, 2, v.yMinimum) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kScatterScalingYTicks, v.yTicks) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kScatterScalingYPerTick, 2, v.yPerTick) < 0) return -1;
  return 0;
}

int HandleAmplitudeScatterScalingItem(WindowRecord* context, ScatterScalingValues& v, int item) {
  WindowRecord* dialog = context;
  int result = 0;
  // The shared items are tried first; 1 is the lowest number of x ticks accepted in this dialog.
  if (HandleXItem(context, item, v, 1, &result)) return result;
  switch (item) {
    case kPlotDialogOk: {
      // Returning 0 keeps the dialog open with nothing stored, so the settings are never half
      // updated from a run with a bad field.
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOf(context);
      AmplitudeScatterSettings& s = d->amplitudeScatter;
      // Back to counting from 0: entry 3 is stored as 2.
      s.xValue = static_cast<std::uint8_t>(v.value - 1);
      s.xMinimum = v.xMinimum;
      s.xTickCount = v.xTicks;
      s.xValuePerTick = v.xPerTick;
      s.yMinimum = v.yMinimum * kPicoampere;
      s.yTickCount = v.yTicks;
      s.yPerTick = v.yPerTick;
      s.symbolSize = v.symbolSize;
      // Called after all settings are stored, since it redraws the window at once.
      MarkAndRedraw(d, FitWindowAmplitudeScatter);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kScatterScalingYMinimum: return ValidateAny(&dialog, item, &v.errors, &v.yMinimum, 4);
    // At least 2 tick marks on this linear axis; the duration dialog accepts a single decade in
    // the same field.
    case kScatterScalingYTicks: return ValidateCount(&dialog, item, &v.errors, &v.yTicks, 2, 5);
    case kScatterScalingYPerTick: return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.yPerTick, 6);
    default: return 0;
  }
}

void InitAmplitudeScatterScalingDialogUnit() { InitDialogUnit(); }

// ================================================================ Duration Scatter Scaling

int RunDurationScatterScalingDialog(WindowRecord* frame) {
  // Shares the value type with the amplitude dialog; its members yMinimum and yPerTick stay zero
  // in this run and are not stored.
  ScatterScalingValues values{};
  return RunFitDialogOnContext(frame, values, ShowDurationScatterScalingDialogBox, InitDurationScatterScalingDialog,
                               HandleDurationScatterScalingItem);
}

int ShowDurationScatterScalingDialogBox(WindowRecord* context, ScatterScalingValues& values) {
  return ShowFitDialogBox(context, values, kDurationScatterScalingDialogId, InitDurationScatterScalingDialog,
                          HandleDurationScatterScalingItem);
}

int FillDurationScatterValueCombo(WindowRecord* context) { return FillScatterValueCombo(context); }

int InitDurationScatterScalingDialog(WindowRecord* context, ScatterScalingValues& v) {
  const DurationScatterSettings& s = DocumentOf(context)->durationScatter;
  v.value = s.xValue + 1;
  v.xMinimum = s.xMinimum;
  v.xTicks = s.xTickCount;
  v.xPerTick = s.xValuePerTick;
  // The y axis is set in whole decades here, so no scaling to picoamperes takes place and all
  // three y values are integers.
  v.yMinimumExponent = s.yMinimumExponent;
  v.yTicks = s.yDecades;
  v.yTicksPerDecade = s.yTicksPerDecade;
  v.symbolSize = s.symbolSize;
  if (SetXFields(context, v) != 0) return -1;
  WindowRecord* dialog = context;
  // The three y controls have the same numbers as in the amplitude dialog but another meaning:
  // exponent of the minimum, number of decades, and ticks per decade.
  if (SetDialogFieldInteger(&dialog, kScatterScalingYMinimum, v.yMinimumExponent) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kScatterScalingYTicks, v.yTicks) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kScatterScalingYPerTick, v.yTicksPerDecade) < 0) return -1;
  return 0;
}

int HandleDurationScatterScalingItem(WindowRecord* context, ScatterScalingValues& v, int item) {
  WindowRecord* dialog = context;
  int result = 0;
  // Unlike the amplitude dialog, this one asks for at least 2 x ticks.
  if (HandleXItem(context, item, v, 2, &result)) return result;
  switch (item) {
    case kPlotDialogOk: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOf(context);
      DurationScatterSettings& s = d->durationScatter;
      s.xValue = static_cast<std::uint8_t>(v.value - 1);
      s.xMinimum = v.xMinimum;
      s.xTickCount = v.xTicks;
      s.xValuePerTick = v.xPerTick;
      s.yMinimumExponent = v.yMinimumExponent;
      // yTicks carries the number of decades in this dialog, hence the different name of the
      // setting.
      s.yDecades = v.yTicks;
      s.yTicksPerDecade = v.yTicksPerDecade;
      s.symbolSize = v.symbolSize;
      MarkAndRedraw(d, FitWindowDurationScatter);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kScatterScalingYMinimum:
      // An exponent may be negative, so the range starts at INT32_MIN. The bits 4 to 6 continue
      // those of HandleXItem.
      return ValidateCount(&dialog, item, &v.errors, &v.yMinimumExponent, INT32_MIN, 4);
    case kScatterScalingYTicks: return ValidateCount(&dialog, item, &v.errors, &v.yTicks, 1, 5);
    case kScatterScalingYPerTick: return ValidateCount(&dialog, item, &v.errors, &v.yTicksPerDecade, 1, 6);
    default: return 0;
  }
}

void InitDurationScatterScalingDialogUnit() { InitDialogUnit(); }

// ================================================================ Amplitude/Duration Scaling

namespace {
}  // namespace

int RunAmplitudeDurationScalingDialog(WindowRecord* frame) {
  // Has a value type of its own, because here the x axis is the one in decades and the y axis is
  // linear, the reverse of the duration scatter.
  AmplitudeDurationValues values{};
  return RunFitDialogOnContext(frame, values, ShowAmplitudeDurationScalingDialogBox,
                               InitAmplitudeDurationScalingDialog, HandleAmplitudeDurationScalingItem);
}

int ShowAmplitudeDurationScalingDialogBox(WindowRecord* context, AmplitudeDurationValues& values) {
  return ShowFitDialogBox(context, values, kAmplitudeDurationScalingDialogId, InitAmplitudeDurationScalingDialog,
                          HandleAmplitudeDurationScalingItem);
}

int InitAmplitudeDurationScalingDialog(WindowRecord* context, AmplitudeDurationValues& v) {
  const ScatterPlotSettings& s = DocumentOf(context)->scatterPlot;
  v.xMinimumExponent = s.xMinimumExponent;
  v.xDecades = s.xDecades;
  v.xTicksPerDecade = s.xTicksPerDecade;
  // Of the seven values only this one is rescaled, as in the amplitude scatter dialog; OK applies
  // the inverse.
  v.yMinimum = s.yMinimum / kPicoampere;
  v.yTicks = s.yTickCount;
  v.yPerTick = s.yPerTick;
  v.symbolSize = s.symbolSize;
  WindowRecord* dialog = context;
  if (SetDialogFieldInteger(&dialog, kAmplitudeDurationXMinimum, v.xMinimumExponent) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeDurationXDecades, v.xDecades) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeDurationXTicksPerDecade, v.xTicksPerDecade) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kAmplitudeDurationYMinimum, 2, v.yMinimum) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kAmplitudeDurationYTicks, v.yTicks) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kAmplitudeDurationYPerTick, 2, v.yPerTick) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kAmplitudeDurationSymbolSize, 2, v.symbolSize) < 0) return -1;
  return 0;
}

int HandleAmplitudeDurationScalingItem(WindowRecord* context, AmplitudeDurationValues& v, int item) {
  WindowRecord* dialog = context;
  // All items are handled here and not through HandleXItem, whose x fields belong to a linear axis
  // with a choice of value.
  switch (item) {
    case kPlotDialogOk: {
      // As long as one field is in error, OK leaves both the document and the dialog as they are.
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOf(context);
      ScatterPlotSettings& s = d->scatterPlot;
      s.xMinimumExponent = v.xMinimumExponent;
      s.xDecades = v.xDecades;
      s.xTicksPerDecade = v.xTicksPerDecade;
      s.yMinimum = v.yMinimum * kPicoampere;
      s.yTickCount = v.yTicks;
      s.yPerTick = v.yPerTick;
      s.symbolSize = v.symbolSize;
      // Marks the amplitude/duration window alone, the only one whose settings this dialog
      // changes; windows marked earlier are redrawn along with it.
      MarkAndRedraw(d, FitWindowAmplitudeDuration);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kAmplitudeDurationXMinimum:
      return ValidateCount(&dialog, item, &v.errors, &v.xMinimumExponent, INT32_MIN, 1);
    case kAmplitudeDurationXDecades: return ValidateCount(&dialog, item, &v.errors, &v.xDecades, 1, 2);
    case kAmplitudeDurationXTicksPerDecade: return ValidateCount(&dialog, item, &v.errors, &v.xTicksPerDecade, 1, 3);
    case kAmplitudeDurationYMinimum: return ValidateAny(&dialog, item, &v.errors, &v.yMinimum, 4);
    // A single y tick is enough here, while Amplitude Scatter Scaling asks for 2.
    case kAmplitudeDurationYTicks: return ValidateCount(&dialog, item, &v.errors, &v.yTicks, 1, 5);
    case kAmplitudeDurationYPerTick: return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.yPerTick, 6);
    case kAmplitudeDurationSymbolSize:
      return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.symbolSize, 7);
    default: return 0;
  }
}

void InitAmplitudeDurationScalingDialogUnit() { InitDialogUnit(); }

// ================================================================ Scatter Style

int RunAmplitudeScatterStyleDialog(WindowRecord* frame) {
  // The target passed here is what ties the run to its window. The show, init and item functions
  // of the three style dialogs differ only in name and lead to the same shared code.
  return RunScatterStyle(frame, ScatterStyleTarget::AmplitudeScatter, ShowAmplitudeScatterStyleDialogBox,
                         InitAmplitudeScatterStyleDialog, HandleAmplitudeScatterStyleItem);
}
int ShowAmplitudeScatterStyleDialogBox(WindowRecord* context, ScatterStyleValues& values) {
  // All three style dialogs open the same dialog resource, so a change to its controls affects
  // each of them.
  return ShowScatterStyle(context, values, InitAmplitudeScatterStyleDialog, HandleAmplitudeScatterStyleItem);
}
int InitAmplitudeScatterStyleDialog(WindowRecord* context, ScatterStyleValues& values) {
  return InitScatterStyle(context, values);
}
int HandleAmplitudeScatterStyleItem(WindowRecord* context, ScatterStyleValues& values, int item) {
  return HandleScatterStyle(context, values, item);
}
void InitAmplitudeScatterStyleDialogUnit() { InitDialogUnit(); }

int RunDurationScatterStyleDialog(WindowRecord* frame) {
  // Takes the flags of durationScatter through StyleFieldsOf and, on OK, refreshes the duration
  // scatter window only.
  return RunScatterStyle(frame, ScatterStyleTarget::DurationScatter, ShowDurationScatterStyleDialogBox,
                         InitDurationScatterStyleDialog, HandleDurationScatterStyleItem);
}
int ShowDurationScatterStyleDialogBox(WindowRecord* context, ScatterStyleValues& values) {
  return ShowScatterStyle(context, values, InitDurationScatterStyleDialog, HandleDurationScatterStyleItem);
}
int InitDurationScatterStyleDialog(WindowRecord* context, ScatterStyleValues& values) {
  return InitScatterStyle(context, values);
}
int HandleDurationScatterStyleItem(WindowRecord* context, ScatterStyleValues& values, int item) {
  return HandleScatterStyle(context, values, item);
}
void InitDurationScatterStyleDialogUnit() { InitDialogUnit(); }

int RunAmplitudeDurationStyleDialog(WindowRecord* frame) {
  // The flags of this target are in the document's scatterPlot, next to the scaling set by
  // Amplitude/Duration Scaling.
  return RunScatterStyle(frame, ScatterStyleTarget::AmplitudeDuration, ShowAmplitudeDurationStyleDialogBox,
                         InitAmplitudeDurationStyleDialog, HandleAmplitudeDurationStyleItem);
}
int ShowAmplitudeDurationStyleDialogBox(WindowRecord* context, ScatterStyleValues& values) {
  return ShowScatterStyle(context, values, InitAmplitudeDurationStyleDialog, HandleAmplitudeDurationStyleItem);
}
int InitAmplitudeDurationStyleDialog(WindowRecord* context, ScatterStyleValues& values) {
  return InitScatterStyle(context, values);
}
int HandleAmplitudeDurationStyleItem(WindowRecord* context, ScatterStyleValues& values, int item) {
  return HandleScatterStyle(context, values, item);
}
void InitAmplitudeDurationStyleDialogUnit() { InitDialogUnit(); }

// ================================================================ Stationarity Style

int RunStationarityStyleDialog(WindowRecord* frame) {
  // Uses the plain flags without a target, as there is just one stationarity window; the
  // document's data is addressed directly.
  PlotStyleValues values{};
  return RunFitDialogOnContext(frame, values, ShowStationarityStyleDialogBox, InitStationarityStyleDialog,
                               HandleStationarityStyleItem);
}

int ShowStationarityStyleDialogBox(WindowRecord* context, PlotStyleValues& values) {
  return ShowFitDialogBox(context, values, kStationarityStyleDialogId, InitStationarityStyleDialog,
                          HandleStationarityStyleItem);
}

int InitStationarityStyleDialog(WindowRecord* context, PlotStyleValues& v) {
  const StationarityData& s = DocumentOf(context)->stationarity;
  // Copies the flags so that the boxes change only v until OK compares it with the document.
  v = {s.showAxes, s.showLabels};
  WindowRecord* dialog = context;
  if (SetDialogFieldCheck(&dialog, kStationarityStyleAxes, v.showAxes) < 0) return -1;
  if (SetDialogFieldCheck(&dialog, kStationarityStyleLabels, v.showLabels) < 0) return -1;
  return 0;
}

// An unchanged style only carries out the redraws already pending.
int HandleStationarityStyleItem(WindowRecord* context, PlotStyleValues& v, int item) {
  switch (item) {
    case kPlotDialogOk: {
      FitDocumentState* d = DocumentOf(context);
      StationarityData& s = d->stationarity;
      std::uint32_t mark = 0;
      // One changed flag is enough to store both and mark the window. With neither changed, mark
      // stays 0 and MarkAndRedraw adds nothing to the pending windows.
      if (v.showAxes != s.showAxes || v.showLabels != s.showLabels) {
        s.showAxes = v.showAxes;
        s.showLabels = v.showLabels;
        mark = FitWindowStationarity;
      }
      MarkAndRedraw(d, mark);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kStationarityStyleAxes: return ToggleDialogCheckFlag(context, item, &v.showAxes) < 0 ? -1 : 0;
    case kStationarityStyleLabels: return ToggleDialogCheckFlag(context, item, &v.showLabels) < 0 ? -1 : 0;
    default: return 0;
  }
}

void InitStationarityStyleDialogUnit() { InitDialogUnit(); }

// ================================================================ Stationarity Settings

int RunStationaritySettingsDialog(WindowRecord* frame) {
  // The zeroed error mask lets OK through when tau is not touched.
  StationaritySettingsValues values{};
  return RunFitDialogOnContext(frame, values, ShowStationaritySettingsDialogBox, InitStationaritySettingsDialog,
                               HandleStationaritySettingsItem);
}

int ShowStationaritySettingsDialogBox(WindowRecord* context, StationaritySettingsValues& values) {
  return ShowFitDialogBox(context, values, kStationaritySettingsDialogId, InitStationaritySettingsDialog,
                          HandleStationaritySettingsItem);
}

// The position in this list is the stored plot type plus 1: the entry "1" is plotType 0 and
// "Level" is plotType 3. A new entry belongs at the end to keep stored types valid.
int FillStationarityTypeCombo(WindowRecord* context) {
  return FillComboBox(context, kStationaritySettingsType, {"1", "Amplitude", "Duration", "Level"}) != 0 ? -1 : 0;
}

int InitStationaritySettingsDialog(WindowRecord* context, StationaritySettingsValues& v) {
  // Done before anything is read, because the selection below needs the filled list.
  if (FillStationarityTypeCombo(context) != 0) return -1;
  const StationarityData& s = DocumentOf(context)->stationarity;
  v.type = s.plotType + 1;
  // From the kept unit to milliseconds: 0.005 is shown as 5.00.
  v.tau = s.tau / 0.001;
  SetComboBoxSelection(context, kStationaritySettingsType, v.type);
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kStationaritySettingsTau, 2, v.tau) < 0) return -1;
  return 0;
}

// Unchanged settings mark nothing, yet the redraws already pending are
// carried out.
int HandleStationaritySettingsItem(WindowRecord* context, StationaritySettingsValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kPlotDialogOk: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOf(context);
      StationarityData& s = d->stationarity;
      std::uint32_t mark = 0;
      // Compared in the document's own units, so the field value is scaled and the entry number
      // lowered by 1 first. A change of either one stores both.
      if (v.tau * 0.001 != s.tau || v.type - 1 != s.plotType) {
        s.tau = v.tau * 0.001;
        s.plotType = static_cast<std::uint8_t>(v.type - 1);
        // The new tau and type are only stored and the window marked; this dialog computes nothing
        // itself.
        mark = FitWindowStationarity;
      }
      MarkAndRedraw(d, mark);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kStationaritySettingsType: v.type = FitComboSelection(context, item, v.type); return 0;
    // The only field with a validator here, so it alone can hold back OK.
    case kStationaritySettingsTau: return ValidateDialogFieldPositive(&dialog, item, &v.errors, &v.tau, 1);
    default: return 0;
  }
}

void InitStationaritySettingsDialogUnit() { InitDialogUnit(); }

// ================================================================ Statistics Settings

int RunStatisticsSettingsDialog(WindowRecord* frame) {
  // Carries no error mask: the dialog's single choice comes from a list, and OK has nothing to
  // check.
  StatisticsSettingsValues values{};
  return RunFitDialogOnContext(frame, values, ShowStatisticsSettingsDialogBox, InitStatisticsSettingsDialog,
                               HandleStatisticsSettingsItem);
}

int ShowStatisticsSettingsDialogBox(WindowRecord* context, StatisticsSettingsValues& values) {
  return ShowFitDialogBox(context, values, kStatisticsSettingsDialogId, InitStatisticsSettingsDialog,
                          HandleStatisticsSettingsItem);
}

// Entry 1, "Levels", is reference 0 and entry 3, "Sweep", is reference 2; the order must match the
// values ComputeLevelStatistics reads from the document.
int FillStatisticsReferenceCombo(WindowRecord* context) {
  return FillComboBox(context, kStatisticsSettingsReference, {"Levels", "Relevant Segment", "Sweep"}) != 0 ? -1 : 0;
}

int InitStatisticsSettingsDialog(WindowRecord* context, StatisticsSettingsValues& v) {
  if (FillStatisticsReferenceCombo(context) != 0) return -1;
  // The list is already filled at this point, so the current reference, raised by 1, can be
  // selected in it.
  v.reference = DocumentOf(context)->statistics.reference + 1;
  SetComboBoxSelection(context, kStatisticsSettingsReference, v.reference);
  return 0;
}

// The same reference keeps the statistics as they are.
int HandleStatisticsSettingsItem(WindowRecord* context, StatisticsSettingsValues& v, int item) {
  switch (item) {
    case kPlotDialogOk: {
      FitDocumentState* d = DocumentOf(context);
      // Closes without computing or redrawing. Unlike the stationarity dialogs, this path does not
      // carry out redraws that are already pending either.
      if (v.reference - 1 == d->statistics.reference) return 1;
      // The order of these three steps matters: the computation receives only the document, so the
      // new reference must be stored first, and the redraw comes last to show the new results.
      d->statistics.reference = static_cast<std::uint8_t>(v.reference - 1);
      ComputeLevelStatistics(d);
      MarkAndRedraw(d, FitWindowStatistics);
      return 1;
    }
    case kPlotDialogCancel: return 1;
    case kStatisticsSettingsReference:
      // Changes only the run's copy; the statistics are not recomputed until OK, however often the
      // choice is changed.
      v.reference = FitComboSelection(context, item, v.reference);
      return 0;
    default: return 0;
  }
}

void InitStatisticsSettingsDialogUnit() { InitDialogUnit(); }

// ================================================================ window menus

int DoAmplitudeScatterScaling(WindowRecord* frame) { return RunAmplitudeScatterScalingDialog(frame); }
// These commands pass on the result of the dialog's run; the menu dispatchers below ignore it.
int DoAmplitudeScatterStyle(WindowRecord* frame) { return RunAmplitudeScatterStyleDialog(frame); }
int DoDurationScatterScaling(WindowRecord* frame) { return RunDurationScatterScalingDialog(frame); }
int DoDurationScatterStyle(WindowRecord* frame) { return RunDurationScatterStyleDialog(frame); }
int DoAmplitudeDurationScaling(WindowRecord* frame) { return RunAmplitudeDurationScalingDialog(frame); }
int DoAmplitudeDurationStyle(WindowRecord* frame) { return RunAmplitudeDurationStyleDialog(frame); }
int DoStationaritySettings(WindowRecord* frame) { return RunStationaritySettingsDialog(frame); }
int DoStationarityStyle(WindowRecord* frame) { return RunStationarityStyleDialog(frame); }
int DoStatisticsSettings(WindowRecord* frame) { return RunStatisticsSettingsDialog(frame); }

// The colour commands add only the window kind; the item and the place for the chosen colour go
// unchanged to ChooseFitWindowColor, which all five windows share.
int ChooseAmplitudeScatterColor(FitDocumentState* d, std::int32_t item, RgbColor* chosen) {
  return ChooseFitWindowColor(d, FitWindowKind::AmplitudeScatter, item, chosen);
}
int ChooseDurationScatterColor(FitDocumentState* d, std::int32_t item, RgbColor* chosen) {
  return ChooseFitWindowColor(d, FitWindowKind::DurationScatter, item, chosen);
}
int ChooseAmplitudeDurationColor(FitDocumentState* d, std::int32_t item, RgbColor* chosen) {
  return ChooseFitWindowColor(d, FitWindowKind::AmplitudeDuration, item, chosen);
}
int ChooseStationarityColor(FitDocumentState* d, std::int32_t item, RgbColor* chosen) {
  return ChooseFitWindowColor(d, FitWindowKind::Stationarity, item, chosen);
}
int ChooseStatisticsColor(FitDocumentState* d, std::int32_t item, RgbColor* chosen) {
  return ChooseFitWindowColor(d, FitWindowKind::Statistics, item, chosen);
}

// The Colors popups are dispatched by their own numbers.
void DispatchAmplitudeScatterMenu(WindowRecord* frame, int item) {
  // The dispatchers compare the item with each command they know, so an item without a command
  // does nothing and needs no default.
  if (item == kFitAmplitudeScatterScaling) DoAmplitudeScatterScaling(frame);
  if (item == kFitAmplitudeScatterStyle) DoAmplitudeScatterStyle(frame);
}
void DispatchDurationScatterMenu(WindowRecord* frame, int item) {
  if (item == kFitDurationScatterScaling) DoDurationScatterScaling(frame);
  if (item == kFitDurationScatterStyle) DoDurationScatterStyle(frame);
}
void DispatchAmplitudeDurationMenu(WindowRecord* frame, int item) {
  if (item == kFitAmplitudeDurationScaling) DoAmplitudeDurationScaling(frame);
  if (item == kFitAmplitudeDurationStyle) DoAmplitudeDurationStyle(frame);
}
void DispatchStationarityMenu(WindowRecord* frame, int item) {
  // This window has a settings dialog in place of a scaling dialog; both commands act on the
  // document's stationarity data.
  if (item == kFitStationaritySettings) DoStationaritySettings(frame);
  if (item == kFitStationarityStyle) DoStationarityStyle(frame);
}
void DispatchStatisticsMenu(WindowRecord* frame, int item) {
  // The statistics window has no style dialog, so Settings is the one command handled here.
  if (item == kFitStatisticsSettings) DoStatisticsSettings(frame);
}

// Shares the guarded set-up with the dialogs, so it may run before or after any of their init
// functions.
void InitPlotCommandsUnit() { InitDialogUnit(); }
