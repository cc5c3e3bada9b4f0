// The histogram dialogs, one design on two histograms: each callback is made
// for its histogram from a template, so the Sweep and Selection modules keep
// their own values and field errors.
#include "analysis_commands/histogram_dialogs.h"

#include <utility>

#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis_commands/modal_dialog.h"
#include "common/ui/histogram_style_combos.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/histogram_dialog_templates.h"

namespace {

constexpr double kPicoampere = 1e-12;

// The values of one histogram's dialogs, in the units they show, kept
// between runs.
struct FilterValues {
  int mode = 1;  // 1-based entry
  double low = -100;
  double high = 100;
  FieldErrorMask errors = 0;
};

struct ScalingValues {
  double origin = 0;
  double tickStep = 1;
  std::int32_t tickCount = 5;
  std::int32_t binsPerTick = 20;
  std::int32_t countsPerTick = 1000;
  std::int32_t minYTicks = 2;
  double deviationMultiplier = 1;
  FieldErrorMask errors = 0;
  int lastItem = 0;  // the id of the last item handled: OK applies the values
};

struct FitSettingsValues {
  double tolerance = 1e-4;
  std::int32_t maxIterations = 20;
  FieldErrorMask errors = 0;
};

struct StyleValues {
  int bars = 1;  // 1-based entries
  int fit = 1;
  std::uint8_t axes = 1;
  std::uint8_t labels = 1;
};

struct HistogramDialogValues {
  FilterValues filter;
  ScalingValues scaling;
  FitSettingsValues fitSettings;
  StyleValues style;
};
HistogramDialogValues gValues[2];

template <HistogramId Id>
HistogramDialogValues& ValuesOf() {
  return gValues[static_cast<int>(Id)];
}

template <HistogramId Id>
void Build(WindowRecord* frame) {
  if (Id == HistogramId::Sweep) {
    BuildSweepHistogram(frame);
  } else {
    BuildSelectionHistogram(frame);
  }
}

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

bool SetFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  if (low == h->filterLow && high == h->filterHigh && mode == h->filterMode) return false;
  if (high < low) std::swap(low, high);
  h->filterLow = low;
  h->filterHigh = high;
  h->filterMode = mode;
  return true;
}

template <HistogramId Id>
void ApplyFilter(DocumentState* document) {
  const FilterValues& v = ValuesOf<Id>().filter;
  if (!SetFilterRange(HistogramOf(document, Id), v.low * kPicoampere, v.high * kPicoampere,
                      static_cast<std::uint8_t>(v.mode - 1))) {
    return;
  }
  Build<Id>(DocumentFrame(document));
  HistogramStateOf(document, Id)->redrawPending = 1;
  RedrawPendingWindows(document);
}

template <HistogramId Id>
int InitFilter(WindowRecord* context) {
  if (int status = FillFilterCombo(context); status < 0) return status;
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  FilterValues& v = ValuesOf<Id>().filter;
  v.mode = h.filterMode + 1;
  v.low = h.filterLow / kPicoampere;
  v.high = h.filterHigh / kPicoampere;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleSci(&dialog, kHistogramFilterLow, v.low);
  SetDialogFieldDoubleSci(&dialog, kHistogramFilterHigh, v.high);
  return SetComboBoxSelection(context, kHistogramFilterMode, v.mode) < 0 ? -1 : 0;
}

template <HistogramId Id>
int HandleFilter(WindowRecord* context, int itemId) {
  FilterValues& v = ValuesOf<Id>().filter;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk:
      if (v.errors == 0) ApplyFilter<Id>(DocumentOf(context));
      return 1;
    case kHistogramDialogCancel:
      return 1;
    case kHistogramFilterMode: {
      int index = 0;
      if (GetComboBoxSelection(context, kHistogramFilterMode, &index) == 0) v.mode = index;
      return 0;
    }
    case kHistogramFilterLow:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.errors, &v.low, 1);
    case kHistogramFilterHigh:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.errors, &v.high, 2);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowFilterBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kHistogramFilterDialogId, InitFilter<Id>, HandleFilter<Id>);
}

template <HistogramId Id>
void RunFilter(WindowRecord* frame) {
  ValuesOf<Id>().filter.errors = 0;
  RunDocumentDialog(frame, ShowFilterBox<Id>, InitFilter<Id>, HandleFilter<Id>);
}

// ---------------------------------------------------------------- "Histogram Scaling"

template <HistogramId Id>
void ApplyScaling(DocumentState* document) {
  const ScalingValues& v = ValuesOf<Id>().scaling;
  if (v.errors != 0) return;
  AmplitudeHistogram& h = *HistogramOf(document, Id);
  HistogramWindowState& s = *HistogramStateOf(document, Id);
  // A new axis or count division needs new bins; the count ticks and the
  // width bars only a new drawing.
  if (v.origin != h.origin / kPicoampere || v.tickStep != h.tickStep / kPicoampere ||
      v.tickCount != h.tickCount || v.binsPerTick != h.binsPerTick || v.countsPerTick != h.countsPerTick) {
    h.origin = v.origin * kPicoampere;
    h.tickStep = v.tickStep * kPicoampere;
    h.tickCount = v.tickCount;
    h.binsPerTick = v.binsPerTick;
    h.countsPerTick = v.countsPerTick;
    Build<Id>(DocumentFrame(document));
    s.redrawPending = 1;
  }
  if (v.minYTicks != h.minYTicks || v.deviationMultiplier != h.deviationMultiplier) {
    h.minYTicks = v.minYTicks;
    h.deviationMultiplier = v.deviationMultiplier;
    s.redrawPending = 1;
  }
  RedrawPendingWindows(document);
}

template <HistogramId Id>
int InitScaling(WindowRecord* context) {
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  ScalingValues& v = ValuesOf<Id>().scaling;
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
int HandleScaling(WindowRecord* context, int itemId) {
  ScalingValues& v = ValuesOf<Id>().scaling;
  v.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk:
    case kHistogramDialogCancel:
      return 1;
    case kHistogramScalingOrigin:
      return ValidateDialogFieldDouble(&dialog, itemId, &v.errors, &v.origin, 1);
    case kHistogramScalingTickStep:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.tickStep, 4);
    case kHistogramScalingTickCount:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.tickCount, 1, 30000, 2);
    case kHistogramScalingBinsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.binsPerTick, 1, 30000, 3);
    case kHistogramScalingCountsPerTick:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.countsPerTick, 1, kMaxCountsPerTick, 6);
    case kHistogramScalingMinYTicks:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.minYTicks, 2, 3000, 5);
    case kHistogramScalingDeviation:
      return ValidateDialogFieldPositive(&dialog, itemId, &v.errors, &v.deviationMultiplier, 7);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowScalingBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kHistogramScalingDialogId, InitScaling<Id>, HandleScaling<Id>);
}

template <HistogramId Id>
void RunScaling(WindowRecord* frame) {
  ScalingValues& v = ValuesOf<Id>().scaling;
  v.errors = 0;
  v.lastItem = 0;
  const int result = RunDocumentDialog(frame, ShowScalingBox<Id>, InitScaling<Id>, HandleScaling<Id>);
  if (v.lastItem == kHistogramDialogOk && result >= 0) ApplyScaling<Id>(DocumentOf(frame));
}

// ---------------------------------------------------------------- "Histogram Fit Settings"

template <HistogramId Id>
int InitFitSettings(WindowRecord* context) {
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  FitSettingsValues& v = ValuesOf<Id>().fitSettings;
  v.tolerance = h.fitTolerance;
  v.maxIterations = h.fitMaxIterations;
  WindowRecord* dialog = context;
  SetDialogFieldDoubleSci(&dialog, kHistogramFitTolerance, v.tolerance);
  SetDialogFieldInteger(&dialog, kHistogramFitMaxIterations, v.maxIterations);
  return 0;
}

template <HistogramId Id>
int HandleFitSettings(WindowRecord* context, int itemId) {
  FitSettingsValues& v = ValuesOf<Id>().fitSettings;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk:
      // Nothing is redrawn: the next automatic fit uses the values.
      if (v.errors == 0) {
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
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.errors, &v.maxIterations, 1, 2147483647, 2);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowFitSettingsBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kHistogramFitSettingsDialogId, InitFitSettings<Id>, HandleFitSettings<Id>);
}

template <HistogramId Id>
void RunFitSettings(WindowRecord* frame) {
  ValuesOf<Id>().fitSettings.errors = 0;
  RunDocumentDialog(frame, ShowFitSettingsBox<Id>, InitFitSettings<Id>, HandleFitSettings<Id>);
}

// ---------------------------------------------------------------- "Histogram Style"

template <HistogramId Id>
int InitStyle(WindowRecord* context) {
  const int filled = Id == HistogramId::Sweep ? FillSweepHistogramStyleCombos(context)
                                              : FillSelectionHistogramStyleCombos(context);
  if (filled < 0) return filled;
  const AmplitudeHistogram& h = *HistogramOf(DocumentOf(context), Id);
  StyleValues& v = ValuesOf<Id>().style;
  v.bars = h.barStyle + 1;
  v.fit = h.fitDisplay + 1;
  v.axes = h.showAxes;
  v.labels = h.showLabels;
  WindowRecord* dialog = context;
  SetDialogFieldCheck(&dialog, kHistogramStyleAxes, v.axes);
  SetDialogFieldCheck(&dialog, kHistogramStyleLabels, v.labels);
  if (SetComboBoxSelection(context, kHistogramStyleBars, v.bars) < 0) return -1;
  return SetComboBoxSelection(context, kHistogramStyleFit, v.fit) < 0 ? -1 : 0;
}

template <HistogramId Id>
int HandleStyle(WindowRecord* context, int itemId) {
  StyleValues& v = ValuesOf<Id>().style;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kHistogramDialogOk: {
      DocumentState* document = DocumentOf(context);
      AmplitudeHistogram& h = *HistogramOf(document, Id);
      h.showLabels = v.labels;
      h.showAxes = v.axes;
      h.fitDisplay = static_cast<std::uint8_t>(v.fit - 1);
      h.barStyle = static_cast<std::uint8_t>(v.bars - 1);
      Refresh<Id>(document);
      return 1;
    }
    case kHistogramDialogCancel:
      return 1;
    case kHistogramStyleBars:
    case kHistogramStyleFit: {
      int index = 0;
      if (GetComboBoxSelection(context, itemId, &index) == 0) (itemId == kHistogramStyleBars ? v.bars : v.fit) = index;
      return 0;
    }
    case kHistogramStyleAxes:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.axes);
    case kHistogramStyleLabels:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.labels);
    default:
      return 0;
  }
}

template <HistogramId Id>
int ShowStyleBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kHistogramStyleDialogId, InitStyle<Id>, HandleStyle<Id>);
}

template <HistogramId Id>
void RunStyle(WindowRecord* frame) {
  RunDocumentDialog(frame, ShowStyleBox<Id>, InitStyle<Id>, HandleStyle<Id>);
}

void InitOnce(bool* done) {
  if (*done) return;
  *done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

constexpr HistogramId kSweep = HistogramId::Sweep;
constexpr HistogramId kSelection = HistogramId::Selection;

}  // namespace

// ---------------------------------------------------------------- Sweep Histogram

void RunSweepHistogramFilterDialog(WindowRecord* frame) { RunFilter<kSweep>(frame); }
void RunSweepHistogramScalingDialog(WindowRecord* frame) { RunScaling<kSweep>(frame); }
void RunSweepHistogramFitSettingsDialog(WindowRecord* frame) { RunFitSettings<kSweep>(frame); }
void RunSweepHistogramStyleDialog(WindowRecord* frame) { RunStyle<kSweep>(frame); }
int ShowSweepHistogramFilterDialogBox(WindowRecord* c) { return ShowFilterBox<kSweep>(c); }
int ShowSweepHistogramScalingDialogBox(WindowRecord* c) { return ShowScalingBox<kSweep>(c); }
int ShowSweepHistogramFitSettingsDialogBox(WindowRecord* c) { return ShowFitSettingsBox<kSweep>(c); }
int ShowSweepHistogramStyleDialogBox(WindowRecord* c) { return ShowStyleBox<kSweep>(c); }
int InitSweepHistogramFilterDialog(WindowRecord* c) { return InitFilter<kSweep>(c); }
int InitSweepHistogramScalingDialog(WindowRecord* c) { return InitScaling<kSweep>(c); }
int InitSweepHistogramFitSettingsDialog(WindowRecord* c) { return InitFitSettings<kSweep>(c); }
int InitSweepHistogramStyleDialog(WindowRecord* c) { return InitStyle<kSweep>(c); }
int HandleSweepHistogramFilterItem(WindowRecord* c, int id) { return HandleFilter<kSweep>(c, id); }
int HandleSweepHistogramScalingItem(WindowRecord* c, int id) { return HandleScaling<kSweep>(c, id); }
int HandleSweepHistogramFitSettingsItem(WindowRecord* c, int id) { return HandleFitSettings<kSweep>(c, id); }
int HandleSweepHistogramStyleItem(WindowRecord* c, int id) { return HandleStyle<kSweep>(c, id); }
int FillSweepHistogramFilterCombo(WindowRecord* c) { return FillFilterCombo(c); }
bool SetSweepHistogramFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  return SetFilterRange(h, low, high, mode);
}
void ApplySweepHistogramFilter(DocumentState* document) { ApplyFilter<kSweep>(document); }
void ApplySweepHistogramScaling(DocumentState* document) { ApplyScaling<kSweep>(document); }

// ---------------------------------------------------------------- Selection Histogram

void RunSelectionHistogramFilterDialog(WindowRecord* frame) { RunFilter<kSelection>(frame); }
void RunSelectionHistogramScalingDialog(WindowRecord* frame) { RunScaling<kSelection>(frame); }
void RunSelectionHistogramFitSettingsDialog(WindowRecord* frame) { RunFitSettings<kSelection>(frame); }
void RunSelectionHistogramStyleDialog(WindowRecord* frame) { RunStyle<kSelection>(frame); }
int ShowSelectionHistogramFilterDialogBox(WindowRecord* c) { return ShowFilterBox<kSelection>(c); }
int ShowSelectionHistogramScalingDialogBox(WindowRecord* c) { return ShowScalingBox<kSelection>(c); }
int ShowSelectionHistogramFitSettingsDialogBox(WindowRecord* c) { return ShowFitSettingsBox<kSelection>(c); }
int ShowSelectionHistogramStyleDialogBox(WindowRecord* c) { return ShowStyleBox<kSelection>(c); }
int InitSelectionHistogramFilterDialog(WindowRecord* c) { return InitFilter<kSelection>(c); }
int InitSelectionHistogramScalingDialog(WindowRecord* c) { return InitScaling<kSelection>(c); }
int InitSelectionHistogramFitSettingsDialog(WindowRecord* c) { return InitFitSettings<kSelection>(c); }
int InitSelectionHistogramStyleDialog(WindowRecord* c) { return InitStyle<kSelection>(c); }
int HandleSelectionHistogramFilterItem(WindowRecord* c, int id) { return HandleFilter<kSelection>(c, id); }
int HandleSelectionHistogramScalingItem(WindowRecord* c, int id) { return HandleScaling<kSelection>(c, id); }
int HandleSelectionHistogramFitSettingsItem(WindowRecord* c, int id) { return HandleFitSettings<kSelection>(c, id); }
int HandleSelectionHistogramStyleItem(WindowRecord* c, int id) { return HandleStyle<kSelection>(c, id); }
int FillSelectionHistogramFilterCombo(WindowRecord* c) { return FillFilterCombo(c); }
bool SetSelectionHistogramFilterRange(AmplitudeHistogram* h, double low, double high, std::uint8_t mode) {
  return SetFilterRange(h, low, high, mode);
}
void ApplySelectionHistogramFilter(DocumentState* document) { ApplyFilter<kSelection>(document); }
void ApplySelectionHistogramScaling(DocumentState* document) { ApplyScaling<kSelection>(document); }

// ---------------------------------------------------------------- module inits

void InitSweepHistogramFilterModule() {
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

void InitSweepHistogramDialogModules() {
  InitSweepHistogramFilterModule();
  InitSweepHistogramScalingModule();
  InitSweepHistogramFitSettingsModule();
  InitSweepHistogramStyleModule();
}

void InitSelectionHistogramDialogModules() {
  InitSelectionHistogramFilterModule();
  InitSelectionHistogramScalingModule();
  InitSelectionHistogramFitSettingsModule();
  InitSelectionHistogramStyleModule();
}
