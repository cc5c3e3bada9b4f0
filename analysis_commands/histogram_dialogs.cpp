// The histogram dialogs, one design on two histograms: each callback is made
// for its histogram from a template; every run keeps its values and field
// errors in its own record.
#include "analysis_commands/histogram_dialogs.h"

#include <utility>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/shown_ranges.h"
#include "analysis_commands/modal_dialog.h"
#include "common/ui/histogram_style_combos.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/histogram_dialog_templates.h"

// One run's values of a histogram's dialogs, in the units they show.
struct HistogramFilterValues {
  // One more than the histogram's filterMode, since the combo box counts its entries from 1: 1 is
  // Select All, 2 Include, 3 Exclude.
  int mode = 1;  // 1-based entry
  // Both limits are in picoamperes. They may be entered in either order, because SetFilterRange
  // sorts them before they are stored.
  double low = -100;
  double high = 100;
  // Filled by the range checks of the two limit fields. HandleFilter applies the values only while
  // it is 0.
  FieldErrorMask errors = 0;
};

// Origin and tick step are in picoamperes here and in units 1e12 times larger in the histogram.
// InitScaling overwrites the defaults below with the histogram's own values.
struct HistogramScalingValues {
  double origin = 0;
  double tickStep = 1;
  std::int32_t tickCount = 5;
  std::int32_t binsPerTick = 20;
  std::int32_t countsPerTick = 1000;
  std::int32_t minYTicks = 2;
  // A plain factor: unlike origin and tickStep it is copied to and from the histogram without the
  // picoampere conversion.
  double deviationMultiplier = 1;
  FieldErrorMask errors = 0;
  int lastItem = 0;  // the id of the last item handled: OK applies the values
};

// The tolerance and the iteration limit carry no unit conversion. They reach the histogram
// together when OK is handled with no field error, or not at all.
struct HistogramFitSettingsValues {
  double tolerance = 1e-4;
  std::int32_t maxIterations = 20;
  FieldErrorMask errors = 0;
};

// There is no error mask here: two combo boxes and two check boxes leave no typed number to
// validate.
struct HistogramStyleValues {
  int bars = 1;  // 1-based entries
  int fit = 1;
  std::uint8_t axes = 1;
  std::uint8_t labels = 1;
};

namespace {

// Factor between a value as the dialogs show it and as the histogram stores it: an entry of 2.5 is
// stored as 2.5e-12, and dividing by the factor brings it back for display.
constexpr double kPicoampere = 1e-12;

// Recomputes the bins of the histogram the template is made for. It is needed when the filter or
// the axis division changes; for a change of looks alone Refresh is enough.
template <HistogramId Id>
void Build(WindowRecord* frame) {
  if (Id == HistogramId::Sweep) {
    BuildSweepHistogram(frame);
  } else {
    BuildSelectionHistogram(frame);
  }
}

// Refreshes the histogram's window without building new bins. HandleStyle uses it, as bars,
// curves, axes and labels do not alter the counts.
template <HistogramId Id>
void Refresh(DocumentState* document) {
  WindowRecord* window = HistogramStateOf(document, Id)->window;
  if (Id == HistogramId::Sweep) {
    RefreshSweepHistogramWindow(window);
  } else {
    RefreshSelectionHistogramWindow(window);
  }
}

// ---------------------------------------------------------------- "Histogram Filter"

int FillFilterCombo(WindowRecord* context) {
  return FillComboBox(context, kHistogramFilterMode, {"Select All", "Include", "Exclude"});
}

// Takes the range in the histogram's own unit, not in picoamperes, and the mode counted from 0.
// The result tells ApplyFilter whether the bins have to be built again.
bool SetFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  if (low == h->filterLow && high == h->filterHigh && mode == h->filterMode) return false;
  // Keeps the rule filterLow <= filterHigh: limits entered as 50 and -50 are stored as -50 and 50.
  if (high < low) std::swap(low, high);
  h->filterLow = low;
  h->filterHigh = high;
  h->filterMode = mode;
  return true;
}

// Turns the dialog's values into the histogram's: picoamperes are scaled down and the 1-based
// entry becomes the 0-based mode, so entry 2 (Include) is stored as 1. When SetFilterRange reports
// no change, neither the build nor the redraw is done.
template <HistogramId Id>
void ApplyFilter(DocumentState* document, const HistogramFilterValues& v) {
  if (!SetFilterRange(HistogramOf(document, Id), v.low * kPicoampere, v.high * kPicoampere,
                      static_cast<std::uint8_t>(v.mode - 1))) {
    return;
  }
  // The build comes before the redraw, so that the windows are drawn from the bins of the new
  // filter.
  Build<Id>(DocumentFrame(document));
  RedrawPendingWindows(document);
}

// Loads the run's record from the histogram and shows it in the fields. The combo box is filled
// first, because an entry can be selected only once it exists. A negative result reports failure:
// the status of the filling as it is, or -1 for the selection.
template <HistogramId Id>
int InitFilter(WindowRecord* context, HistogramFilterValues& v) {
  if (int status = FillFilterCombo(context); status < 0) return status;
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  v.mode = h.filterMode + 1;
  v.low = h.filterLow / kPicoampere;
  v.high = h.filterHigh / kPicoampere;
  // The field functions take the address of a window pointer, so they are given a local copy and
  // context stays as it was passed.
  WindowRecord* dialog = context;
  SetDialogFieldDoubleSci(&dialog, kHistogramFilterLow, v.low);
  SetDialogFieldDoubleSci(&dialog, kHistogramFilterHigh, v.high);
  return SetComboBoxSelection(context, kHistogramFilterMode, v.mode) < 0 ? -1 : 0;
}

// Field items only update the run's record; the histogram is touched by OK alone. OK and Cancel
// both return 1, the mode combo box and unknown items 0, and the limit fields whatever their check
// returns.
template <HistogramId Id>
int HandleFilter(WindowRecord* context, HistogramFilterValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk:
      // With a field error outstanding OK still returns 1, but the histogram keeps the filter it
      // had.
      if (v.errors == 0) ApplyFilter<Id>(DocumentOf(context), v);
      return 1;
    case kHistogramDialogCancel:
      return 1;
    case kHistogramFilterMode: {
      int index = 0;
      // The record takes the new entry only when the selection could be read; otherwise it keeps
      // the previous one.
      if (GetComboBoxSelection(context, kHistogramFilterMode, &index) == 0) v.mode = index;
      return 0;
    }
    case kHistogramFilterLow:
      // The upper limit comes before the lower one in this call. The last argument is the field's
      // own number in the error mask and must differ from that of the other limit, here 2.
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.low, kLargestShownPicoamperes,
                                            -kLargestShownPicoamperes, 1);
    case kHistogramFilterHigh:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.high, kLargestShownPicoamperes,
                                            -kLargestShownPicoamperes, 2);
    default:
      return 0;
  }
}

// Hands the filter's own init and item callbacks to the shared dialog box function. RunFilter
// passes this function on together with the same two callbacks.
template <HistogramId Id>
int ShowFilterBox(WindowRecord* context, HistogramFilterValues& values) {
  return ShowDocumentDialogBox(context, values, kHistogramFilterDialogId, InitFilter<Id>, HandleFilter<Id>);
}

template <HistogramId Id>
void RunFilter(WindowRecord* frame) {
  // The record lives on the stack for the whole run and the callbacks get it by reference, so
  // nothing entered in one run carries over to the next except through the histogram.
  HistogramFilterValues values;
  RunDocumentDialog(frame, values, ShowFilterBox<Id>, InitFilter<Id>, HandleFilter<Id>);
}

// ---------------------------------------------------------------- "Histogram Scaling"

template <HistogramId Id>
void ApplyScaling(DocumentState* document, const HistogramScalingValues& v) {
  // One bad field holds back the whole set: valid entries beside it are not stored either.
  if (v.errors != 0) return;
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  // A new axis or count division needs new bins; the count ticks and the
  // width bars only a new drawing.
  if (v.origin != h.origin / kPicoampere || v.tickStep != h.tickStep / kPicoampere ||
      v.tickCount != h.tickCount || v.binsPerTick != h.binsPerTick || v.countsPerTick != h.countsPerTick) {
    // All five values are stored before the build, which has to see the new division as a whole. A
    // change in just one of them is enough to get here.
    h.origin = v.origin * kPicoampere;
    h.tickStep = v.tickStep * kPicoampere;
    h.tickCount = v.tickCount;
    h.binsPerTick = v.binsPerTick;
    h.countsPerTick = v.countsPerTick;
    Build<Id>(DocumentFrame(document));
  }
  // Checked separately from the axis values: a change here alone sets the redraw flag and leaves
  // the bins as they are.
  if (v.minYTicks != h.minYTicks || v.deviationMultiplier != h.deviationMultiplier) {
    h.minYTicks = v.minYTicks;
    h.deviationMultiplier = v.deviationMultiplier;
    s.redrawPending = 1;
  }
  // Comes last so that a change from either block above is drawn by the one call.
  RedrawPendingWindows(document);
}

template <HistogramId Id>
int InitScaling(WindowRecord* context, HistogramScalingValues& v) {
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  // The division is the same one that ApplyScaling uses in its comparison. A value the user leaves
  // alone therefore compares exactly equal, and rounding cannot cause a needless build.
  v.origin = h.origin / kPicoampere;
  v.tickStep = h.tickStep / kPicoampere;
  v.tickCount = h.tickCount;
  v.binsPerTick = h.binsPerTick;
  v.countsPerTick = h.countsPerTick;
  v.minYTicks = h.minYTicks;
  v.deviationMultiplier = h.deviationMultiplier;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleFixed(&dialog, kHistogramScalingOrigin, 2, v.origin);
  SetDialogFieldDoubleFixed(&dialog, kHistogramScalingTickStep, 2, v.tickStep);
  SetDialogFieldInteger(&dialog, kHistogramScalingTickCount, v.tickCount);
  SetDialogFieldInteger(&dialog, kHistogramScalingBinsPerTick, v.binsPerTick);
  SetDialogFieldInteger(&dialog, kHistogramScalingCountsPerTick, v.countsPerTick);
  SetDialogFieldInteger(&dialog, kHistogramScalingMinYTicks, v.minYTicks);
  SetDialogFieldDoubleFixed(&dialog, kHistogramScalingDeviation, 2, v.deviationMultiplier);
  return 0;
}

template <HistogramId Id>
int HandleScaling(WindowRecord* context, HistogramScalingValues& v, int itemId) {
  // Recorded for each item, Cancel included, before anything else is done. RunScaling reads it
  // after the dialog to learn how the run ended.
  v.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    // OK and Cancel are treated alike here. Unlike the filter dialog, this one stores nothing from
    // its handler; RunScaling applies the values once the dialog has returned.
    case kHistogramDialogOk:
    case kHistogramDialogCancel:
      return 1;
    case kHistogramScalingOrigin:
      // The origin may lie as far below zero as above it. The error numbers of this dialog run
      // from 1 to 7 out of field order; what matters is that no two fields share one.
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.origin, kLargestShownPicoamperes,
                                            -kLargestShownPicoamperes, 1);
    // The step has a smallest value of its own as lower limit, not the negated largest one as the
    // origin has.
    case kHistogramScalingTickStep:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.tickStep, kLargestShownPicoamperes,
                                            kSmallestShownStepPicoamperes, 4);
    case kHistogramScalingTickCount:
      // The integer check takes its limits the other way round from the double check: lower first,
      // then upper, here 1 and 30000. Swapping them by analogy with the cases above would change
      // the accepted range.
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.tickCount, 1, 30000, 2);
    case kHistogramScalingBinsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.binsPerTick, 1, 30000, 3);
    case kHistogramScalingCountsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.countsPerTick, 1, kMaxCountsPerTick, 6);
    // The smallest accepted entry is 2, where the other integer fields of this dialog start at 1.
    case kHistogramScalingMinYTicks:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.minYTicks, 2, 3000, 5);
    // The limits are the ones without picoamperes in their names, as this value is a factor and is
    // never converted.
    case kHistogramScalingDeviation:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.errors, &v.deviationMultiplier, kLargestShownCurrent,
                                            kSmallestShownStep, 7);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowScalingBox(WindowRecord* context, HistogramScalingValues& values) {
  return ShowDocumentDialogBox(context, values, kHistogramScalingDialogId, InitScaling<Id>, HandleScaling<Id>);
}

template <HistogramId Id>
void RunScaling(WindowRecord* frame) {
  // Its lastItem starts at 0 and HandleScaling overwrites it with each item it is given.
  HistogramScalingValues values;
  const int result = RunDocumentDialog(frame, values, ShowScalingBox<Id>, InitScaling<Id>, HandleScaling<Id>);
  // Two conditions must hold: the last item handled was OK, and the run did not report failure
  // with a negative result. After Cancel the record is simply dropped. Field errors are left to
  // ApplyScaling, which checks them itself.
  if (values.lastItem == kHistogramDialogOk && result >= 0) ApplyScaling<Id>(DocumentOf(frame), values);
}

// ---------------------------------------------------------------- "Histogram Fit Settings"

template <HistogramId Id>
int InitFitSettings(WindowRecord* context, HistogramFitSettingsValues& v) {
  // The tolerance and the limit are shown as the histogram holds them, so no scaling is needed
  // here or when OK stores them.
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  v.tolerance = h.fitTolerance;
  v.maxIterations = h.fitMaxIterations;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleSci(&dialog, kHistogramFitTolerance, v.tolerance);
  SetDialogFieldInteger(&dialog, kHistogramFitMaxIterations, v.maxIterations);
  return 0;
}

template <HistogramId Id>
int HandleFitSettings(WindowRecord* context, HistogramFitSettingsValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk:
      // Nothing is redrawn: the next automatic fit uses the values.
      if (v.errors == 0) {
        // Stored straight from the handler, as there is no build or redraw that would have to wait
        // for the dialog to go.
        AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
        h.fitMaxIterations = v.maxIterations;
        h.fitTolerance = v.tolerance;
      }
      return 1;
    case kHistogramDialogCancel:
      return 1;
    // A tolerance of 0 or less could never be met: it must be positive.
    case kHistogramFitTolerance:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.tolerance, 1);
    case kHistogramFitMaxIterations:
      // The upper limit is the largest value a 32-bit signed integer holds, so in effect only
      // entries below 1 are out of range.
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.maxIterations, 1, 2147483647, 2);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowFitSettingsBox(WindowRecord* context, HistogramFitSettingsValues& values) {
  return ShowDocumentDialogBox(context, values, kHistogramFitSettingsDialogId, InitFitSettings<Id>,
                               HandleFitSettings<Id>);
}

template <HistogramId Id>
void RunFitSettings(WindowRecord* frame) {
  // Nothing is left to do after the run: the handler has already stored the values if OK was
  // accepted.
  HistogramFitSettingsValues values;
  RunDocumentDialog(frame, values, ShowFitSettingsBox<Id>, InitFitSettings<Id>, HandleFitSettings<Id>);
}

// ---------------------------------------------------------------- "Histogram Style"

template <HistogramId Id>
int InitStyle(WindowRecord* context, HistogramStyleValues& v) {
  // The two histograms have fill functions of their own for the style combo boxes, unlike the
  // filter's combo box, which they share.
  const int filled = Id == HistogramId::Sweep ? FillSweepHistogramStyleCombos(context)
                                              : FillSelectionHistogramStyleCombos(context);
  if (filled < 0) return filled;
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  // The histogram counts styles from 0 and the combo boxes from 1, so barStyle 0 selects entry 1.
  // HandleStyle takes the 1 off again when it stores the choice.
  v.bars = h.barStyle + 1;
  v.fit = h.fitDisplay + 1;
  v.axes = h.showAxes;
  v.labels = h.showLabels;
  WindowRecord* dialog = context;
  SetDialogFieldCheck(&dialog, kHistogramStyleAxes, v.axes);
  SetDialogFieldCheck(&dialog, kHistogramStyleLabels, v.labels);
  // The bar style is selected first, and a failure there ends the set-up with -1 before the fit
  // combo box is touched.
  if (SetComboBoxSelection(context, kHistogramStyleBars, v.bars) < 0) return -1;
  return SetComboBoxSelection(context, kHistogramStyleFit, v.fit) < 0 ? -1 : 0;
}

template <HistogramId Id>
int HandleStyle(WindowRecord* context, HistogramStyleValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    // OK stores all four values without a check, since the controls offer only choices and no free
    // entry. The -1 undoes the offset added in InitStyle.
    case kHistogramDialogOk: {
      DocumentState* document = DocumentOf(context);
      AmplitudeHistogram& h = *HistogramOf(document, Id);
      h.showLabels = v.labels;
      h.showAxes = v.axes;
      h.fitDisplay = static_cast<std::uint8_t>(v.fit - 1);
      h.barStyle = static_cast<std::uint8_t>(v.bars - 1);
      // Comes after the four assignments so that the window is refreshed with the new style; the
      // bins are not rebuilt.
      Refresh<Id>(document);
      return 1;
    }
    case kHistogramDialogCancel:
      return 1;
    case kHistogramStyleBars:
    case kHistogramStyleFit: {
      int index = 0;
      // One case serves both combo boxes: the item id picks which member receives the entry. If
      // the selection cannot be read, both keep their values.
      if (GetComboBoxSelection(context, itemId, &index) == 0) (itemId == kHistogramStyleBars ? v.bars : v.fit) = index;
      return 0;
    }
    case kHistogramStyleAxes:
      // The check box state is kept in the run's record, whose address is passed here; the
      // histogram gets it only with OK.
      return ToggleDialogFieldCheck(&dialog, itemId, &v.axes);
    case kHistogramStyleLabels:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.labels);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowStyleBox(WindowRecord* context, HistogramStyleValues& values) {
  return ShowDocumentDialogBox(context, values, kHistogramStyleDialogId, InitStyle<Id>, HandleStyle<Id>);
}

template <HistogramId Id>
void RunStyle(WindowRecord* frame) {
  // Only this record changes while the dialog is up, so Cancel has nothing to undo in the
  // histogram.
  HistogramStyleValues values;
  RunDocumentDialog(frame, values, ShowStyleBox<Id>, InitStyle<Id>, HandleStyle<Id>);
}

// The flag belongs to the caller, one for each module init below, so the two inits here can be
// reached up to eight times in all, once per flag. The flag is set before they run, so a nested
// call with the same flag returns at once.
void InitOnce(bool* done) {
  if (*done) return;
  *done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// Short names for the template arguments of the named functions below.
constexpr HistogramId kSweep = HistogramId::Sweep;
constexpr HistogramId kSelection = HistogramId::Selection;

}  // namespace

// ---------------------------------------------------------------- Sweep Histogram

void RunSweepHistogramFilterDialog(WindowRecord* frame) { RunFilter<kSweep>(frame); }
// The templates have internal linkage, so these plain functions are the way in from other files.
// Each only picks the histogram; behaviour is changed in the template and then changes for both
// histograms.
void RunSweepHistogramScalingDialog(WindowRecord* frame) { RunScaling<kSweep>(frame); }
void RunSweepHistogramFitSettingsDialog(WindowRecord* frame) { RunFitSettings<kSweep>(frame); }
void RunSweepHistogramStyleDialog(WindowRecord* frame) { RunStyle<kSweep>(frame); }
// The header only forward-declares the value records. Code that knows just the header can pass a
// reference on, but can neither make a record nor read its members.
int ShowSweepHistogramFilterDialogBox(WindowRecord* c, HistogramFilterValues& v) { return ShowFilterBox<kSweep>(c, v); }
int ShowSweepHistogramScalingDialogBox(WindowRecord* c, HistogramScalingValues& v) {
  return ShowScalingBox<kSweep>(c, v);
}
int ShowSweepHistogramFitSettingsDialogBox(WindowRecord* c, HistogramFitSettingsValues& v) {
  return ShowFitSettingsBox<kSweep>(c, v);
}
int ShowSweepHistogramStyleDialogBox(WindowRecord* c, HistogramStyleValues& v) { return ShowStyleBox<kSweep>(c, v); }
int InitSweepHistogramFilterDialog(WindowRecord* c, HistogramFilterValues& v) { return InitFilter<kSweep>(c, v); }
int InitSweepHistogramScalingDialog(WindowRecord* c, HistogramScalingValues& v) { return InitScaling<kSweep>(c, v); }
int InitSweepHistogramFitSettingsDialog(WindowRecord* c, HistogramFitSettingsValues& v) {
  return InitFitSettings<kSweep>(c, v);
}
int InitSweepHistogramStyleDialog(WindowRecord* c, HistogramStyleValues& v) { return InitStyle<kSweep>(c, v); }
int HandleSweepHistogramFilterItem(WindowRecord* c, HistogramFilterValues& v, int id) {
  return HandleFilter<kSweep>(c, v, id);
}
int HandleSweepHistogramScalingItem(WindowRecord* c, HistogramScalingValues& v, int id) {
  return HandleScaling<kSweep>(c, v, id);
}
int HandleSweepHistogramFitSettingsItem(WindowRecord* c, HistogramFitSettingsValues& v, int id) {
  return HandleFitSettings<kSweep>(c, v, id);
}
int HandleSweepHistogramStyleItem(WindowRecord* c, HistogramStyleValues& v, int id) {
  return HandleStyle<kSweep>(c, v, id);
}
// Needs no histogram argument: the three entries are the same for both histograms.
int FillSweepHistogramFilterCombo(WindowRecord* c) { return FillFilterCombo(c); }
// The limits are in the histogram's unit and the mode counts from 0, so a caller holding dialog
// values must convert them first, as ApplyFilter does.
bool SetSweepHistogramFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  return SetFilterRange(h, low, high, mode);
}
// Takes dialog values, in picoamperes and with the 1-based mode. The error mask is not looked at
// on this path; in the dialog HandleFilter tests it before applying.
void ApplySweepHistogramFilter(DocumentState* document, const HistogramFilterValues& values) {
  ApplyFilter<kSweep>(document, values);
}
// Does nothing when values.errors is not 0, so here the caller need not test the mask.
void ApplySweepHistogramScaling(DocumentState* document, const HistogramScalingValues& values) {
  ApplyScaling<kSweep>(document, values);
}

// ---------------------------------------------------------------- Selection Histogram

void RunSelectionHistogramFilterDialog(WindowRecord* frame) { RunFilter<kSelection>(frame); }
// From here on the same set is repeated for the Selection Histogram. A function added to one half
// needs its counterpart in the other, with kSelection as the only difference.
void RunSelectionHistogramScalingDialog(WindowRecord* frame) { RunScaling<kSelection>(frame); }
void RunSelectionHistogramFitSettingsDialog(WindowRecord* frame) { RunFitSettings<kSelection>(frame); }
void RunSelectionHistogramStyleDialog(WindowRecord* frame) { RunStyle<kSelection>(frame); }
int ShowSelectionHistogramFilterDialogBox(WindowRecord* c, HistogramFilterValues& v) {
  return ShowFilterBox<kSelection>(c, v);
}
int ShowSelectionHistogramScalingDialogBox(WindowRecord* c, HistogramScalingValues& v) {
  return ShowScalingBox<kSelection>(c, v);
}
int ShowSelectionHistogramFitSettingsDialogBox(WindowRecord* c, HistogramFitSettingsValues& v) {
  return ShowFitSettingsBox<kSelection>(c, v);
}
int ShowSelectionHistogramStyleDialogBox(WindowRecord* c, HistogramStyleValues& v) {
  return ShowStyleBox<kSelection>(c, v);
}
int InitSelectionHistogramFilterDialog(WindowRecord* c, HistogramFilterValues& v) {
  return InitFilter<kSelection>(c, v);
}
int InitSelectionHistogramScalingDialog(WindowRecord* c, HistogramScalingValues& v) {
  return InitScaling<kSelection>(c, v);
}
int InitSelectionHistogramFitSettingsDialog(WindowRecord* c, HistogramFitSettingsValues& v) {
  return InitFitSettings<kSelection>(c, v);
}
int InitSelectionHistogramStyleDialog(WindowRecord* c, HistogramStyleValues& v) { return InitStyle<kSelection>(c, v); }
int HandleSelectionHistogramFilterItem(WindowRecord* c, HistogramFilterValues& v, int id) {
  return HandleFilter<kSelection>(c, v, id);
}
int HandleSelectionHistogramScalingItem(WindowRecord* c, HistogramScalingValues& v, int id) {
  return HandleScaling<kSelection>(c, v, id);
}
int HandleSelectionHistogramFitSettingsItem(WindowRecord* c, HistogramFitSettingsValues& v, int id) {
  return HandleFitSettings<kSelection>(c, v, id);
}
int HandleSelectionHistogramStyleItem(WindowRecord* c, HistogramStyleValues& v, int id) {
  return HandleStyle<kSelection>(c, v, id);
}
int FillSelectionHistogramFilterCombo(WindowRecord* c) { return FillFilterCombo(c); }
// Same units as its sweep counterpart: limits as the histogram stores them, mode from 0.
bool SetSelectionHistogramFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  return SetFilterRange(h, low, high, mode);
}
// Builds the selection histogram again only if the range or the mode differs from what it holds.
void ApplySelectionHistogramFilter(DocumentState* document, const HistogramFilterValues& values) {
  ApplyFilter<kSelection>(document, values);
}
void ApplySelectionHistogramScaling(DocumentState* document, const HistogramScalingValues& values) {
  ApplyScaling<kSelection>(document, values);
}

// ---------------------------------------------------------------- module inits

void InitSweepHistogramFilterModule() {
  // Each init has its own static flag, so a repeated call does nothing, while the first call of
  // another init still goes through InitOnce.
  static bool done = false;
  InitOnce(&done);
}
void InitSweepHistogramScalingModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSweepHistogramFitSettingsModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSweepHistogramStyleModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSelectionHistogramFilterModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSelectionHistogramScalingModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSelectionHistogramFitSettingsModule() {
  static bool done = false;
  InitOnce(&done);
}
void InitSelectionHistogramStyleModule() {
  static bool done = false;
  InitOnce(&done);
}

// Can be called more than once, and also after one of the four inits has been run alone, because
// each keeps its own flag.
void InitSweepHistogramDialogModules() {
  InitSweepHistogramFilterModule();
  InitSweepHistogramScalingModule();
  InitSweepHistogramFitSettingsModule();
  InitSweepHistogramStyleModule();
}

// The selection counterpart, with four flags of its own; running the sweep inits does not mark
// these as done.
void InitSelectionHistogramDialogModules() {
  InitSelectionHistogramFilterModule();
  InitSelectionHistogramScalingModule();
  InitSelectionHistogramFitSettingsModule();
  InitSelectionHistogramStyleModule();
}
