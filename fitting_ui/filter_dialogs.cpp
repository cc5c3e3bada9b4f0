// The level and sweep filter dialogs.
#include "fitting_ui/filter_dialogs.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "common/ui/combo_fills.h"
#include "fitting/amplitude_histogram.h"
#include "fitting/document.h"
#include "fitting/duration_histogram.h"
#include "fitting/level_filters.h"
#include "fitting/selection.h"
#include "fitting/statistics.h"
#include "fitting/sweep_filters.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/window_kinds.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"

namespace {

// The entry order is the stored mode: the dialogs add 1 when they load a criterion and subtract 1
// when they apply it, so "Select All" is stored as 0, "Include" as 1 and "Exclude" as 2.
// Reordering the texts would change what stored criteria mean.
int FillModes(WindowRecord* context, int id) { return FillComboBox(context, id, {"Select All", "Include", "Exclude"}); }

// Any finite number (the tag values): the double validator, then a refusal
// of infinities.
int ValidateFinite(WindowRecord* context, int id, FieldErrorMask* mask, double* value, int bit) {
  // The field routines take the address of a window pointer, so they get a local copy and the
  // caller's pointer stays out of their reach. This validator takes the upper bound before the
  // lower one.
  WindowRecord* dialog = context;
  return ValidateDialogFieldDoubleRange(&dialog, id, mask, value, DBL_MAX, -DBL_MAX, bit);
}

// ================================================================ Filter Levels

// One run's values, and the criteria set it edits.
struct LevelValues {
  // Index into the document's levels.criteria; it must be set before the dialog runs, because both
  // loading and applying go through it.
  int set;  // LevelCriteriaSet
  int amplitudeMode, durationMode, levelMode, tagMode, position;  // 1-based entries
  // Edited in pA and ms but stored in units 1e12 and 1000 times larger: 2.5 in an amplitude field
  // is stored as 2.5e-12, and 4 in a duration field as 0.004.
  double amplitudeLow, amplitudeHigh;  // pA
  double durationLow, durationHigh;    // ms
  std::int32_t levelLow, levelHigh;
  double tagLow, tagHigh;
  // The validated fields have their own numbers, 1 to 8, in this mask. OK is refused while it is
  // not zero, so two fields sharing a number could hide each other's error.
  FieldErrorMask errors;
};

// The windows that show the selected levels.
constexpr std::uint32_t kLevelViews = FitWindowLevel | FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters |
                                      FitWindowDurationHistogram | FitWindowDurationFitParameters |
                                      FitWindowAmplitudeScatter | FitWindowDurationScatter |
                                      FitWindowAmplitudeDuration | FitWindowStatistics | FitWindowStationarity;

// The order matters: old flags are cleared first, then the levels of deselected sweeps are
// excluded, then the level criteria are applied. The histograms and statistics come last because
// they are built from the outcome. The sweep flags must already be up to date, which is why
// ApplySweeps calls this after its own filters.
void RebuildLevelViews(FitDocumentState* d) {
  ClearLevelFilterFlags(&d->levels);
  ExcludeLevelsOfDeselectedSweeps(&d->sweeps, &d->levels);
  ApplyLevelFilters(&d->levels);
  BuildFitAmplitudeHistogram(d->frameWindow);
  BuildFitDurationHistogram(d->frameWindow);
  ComputeLevelStatistics(d);
}

// Declared ahead because ShowLevels hands both routines to the dialog runner before their
// definitions.
int InitLevels(WindowRecord* context, LevelValues& values);
int HandleLevels(WindowRecord* context, LevelValues& values, int item);

int ShowLevels(WindowRecord* context, LevelValues& values) {
  return ShowFitDialogBox(context, values, kFilterLevelsDialogId, InitLevels, HandleLevels);
}

// Loads the working copy from the document on each call, so edits cancelled earlier do not come
// back. The combo boxes are filled before an entry is selected in them, and the first failure ends
// the set-up with -1.
int InitLevels(WindowRecord* context, LevelValues& v) {
  for (int id : {kFilterLevelsAmplitudeMode, kFilterLevelsDurationMode, kFilterLevelsLevelMode, kFilterLevelsTagMode})
    if (FillModes(context, id) != 0) return -1;
  // Position entries follow the same rule as the modes: "All" is positionKind 0 and "Last", the
  // seventh entry, is 6.
  if (FillComboBox(context, kFilterLevelsPosition,
                   {"All", "All But First", "All But First And Last", "All But Last", "First", "First And Last",
                    "Last"}) != 0)
    return -1;
  const LevelFilterCriteria& c = FitDocumentOf(context)->levels.criteria[v.set];
  v.amplitudeMode = c.amplitudeMode + 1;
  v.durationMode = c.durationMode + 1;
  v.levelMode = c.levelMode + 1;
  v.tagMode = c.tagMode + 1;
  v.position = c.positionKind + 1;
  // The reverse of the scaling in ApplyLevels: a stored 2.5e-12 appears as 2.5 and a stored 0.004
  // as 4. A changed factor has to be changed in both places.
  v.amplitudeLow = c.amplitudeLow / 1e-12;
  v.amplitudeHigh = c.amplitudeHigh / 1e-12;
  v.durationLow = c.durationLow / 0.001;
  v.durationHigh = c.durationHigh / 0.001;
  v.levelLow = c.levelLow;
  v.levelHigh = c.levelHigh;
  v.tagLow = c.tagLow;
  v.tagHigh = c.tagHigh;
  SetComboBoxSelection(context, kFilterLevelsAmplitudeMode, v.amplitudeMode);
  SetComboBoxSelection(context, kFilterLevelsDurationMode, v.durationMode);
  SetComboBoxSelection(context, kFilterLevelsLevelMode, v.levelMode);
  SetComboBoxSelection(context, kFilterLevelsTagMode, v.tagMode);
  SetComboBoxSelection(context, kFilterLevelsPosition, v.position);
  WindowRecord* dialog = context;
  // The field setters report failure with a negative result, unlike FillComboBox above, where
  // anything but 0 is a failure.
  if (SetDialogFieldDoubleFixed(&dialog, kFilterLevelsAmplitudeLow, 2, v.amplitudeLow) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kFilterLevelsAmplitudeHigh, 2, v.amplitudeHigh) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kFilterLevelsDurationLow, 3, v.durationLow) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kFilterLevelsDurationHigh, 3, v.durationHigh) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFilterLevelsLevelLow, v.levelLow) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFilterLevelsLevelHigh, v.levelHigh) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterLevelsTagLow, v.tagLow) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterLevelsTagHigh, v.tagHigh) < 0) return -1;
  return 0;
}

// Turns the working copy back into stored units and zero-based modes. The setters report whether
// they changed something, and that decides whether the costly rebuild and redraw take place.
void ApplyLevels(FitDocumentState* d, const LevelValues& v) {
  // Points into the document, so the setters below change the stored set in place; the other
  // criteria sets are left alone.
  LevelFilterCriteria* c = &d->levels.criteria[v.set];
  // Every setter runs: none may be skipped because an earlier one changed.
  bool changed = SetLevelAmplitudeCriterion(c, v.amplitudeLow * 1e-12, v.amplitudeHigh * 1e-12,
                                            static_cast<std::uint8_t>(v.amplitudeMode - 1));
  changed |= SetLevelDurationCriterion(c, v.durationLow * 0.001, v.durationHigh * 0.001,
                                       static_cast<std::uint8_t>(v.durationMode - 1));
  changed |= SetLevelNumberCriterion(c, v.levelLow, v.levelHigh, static_cast<std::uint8_t>(v.levelMode - 1));
  changed |= SetLevelTagCriterion(c, v.tagLow, v.tagHigh, static_cast<std::uint8_t>(v.tagMode - 1));
  changed |= SetLevelPositionCriterion(c, static_cast<std::uint8_t>(v.position - 1));
  // OK without a real change ends here, with flags, histograms and windows as they were.
  if (!changed) return;
  // Rebuild before marking and redrawing: the windows would otherwise be painted from the old
  // histograms and statistics.
  RebuildLevelViews(d);
  MarkFitWindows(d, kLevelViews);
  RedrawPendingFitWindows(d);
}

// Returns 1 to end the dialog and 0 to keep it open; for the edit fields the validator's own
// result is passed on. Edits go into v and reach the document on OK.
int HandleLevels(WindowRecord* context, LevelValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kFilterLevelsOk:
      // With a field still in error the dialog stays open and none of the criteria are stored, not
      // even those from valid fields.
      if (v.errors != 0) return 0;
      ApplyLevels(FitDocumentOf(context), v);
      return 1;
    // Nothing has to be undone, since the document was not touched while editing.
    case kFilterLevelsCancel: return 1;
    case kFilterLevelsAmplitudeMode: v.amplitudeMode = FitComboSelection(context, item, v.amplitudeMode); return 0;
    case kFilterLevelsDurationMode: v.durationMode = FitComboSelection(context, item, v.durationMode); return 0;
    case kFilterLevelsLevelMode: v.levelMode = FitComboSelection(context, item, v.levelMode); return 0;
    case kFilterLevelsTagMode: v.tagMode = FitComboSelection(context, item, v.tagMode); return 0;
    case kFilterLevelsPosition: v.position = FitComboSelection(context, item, v.position); return 0;
    case kFilterLevelsAmplitudeLow: return ValidateDialogFieldDouble(&dialog, item, &v.errors, &v.amplitudeLow, 1);
    case kFilterLevelsAmplitudeHigh: return ValidateDialogFieldDouble(&dialog, item, &v.errors, &v.amplitudeHigh, 2);
    // Durations may not be negative, whereas the amplitudes above have no such bound. The double
    // validator takes maximum then minimum.
    case kFilterLevelsDurationLow:
      return ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.durationLow, DBL_MAX, 0.0, 3);
    case kFilterLevelsDurationHigh:
      return ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.durationHigh, DBL_MAX, 0.0, 4);
    // The integer validator takes minimum then maximum, the opposite of the double one. Level
    // numbers may use the whole 32-bit range, negative ones included.
    case kFilterLevelsLevelLow:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.levelLow, INT32_MIN, INT32_MAX, 5);
    case kFilterLevelsLevelHigh:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.levelHigh, INT32_MIN, INT32_MAX, 6);
    case kFilterLevelsTagLow: return ValidateFinite(context, item, &v.errors, &v.tagLow, 7);
    case kFilterLevelsTagHigh: return ValidateFinite(context, item, &v.errors, &v.tagHigh, 8);
    default: return 0;
  }
}

// ================================================================ Filter Sweeps

struct SweepValues {
  // As in LevelValues, one more than the stored mode, to match the combo box entries.
  int fileMode, indexMode, relevantMode, tagMode;  // 1-based entries
  std::int32_t fileLow, fileHigh, indexLow, indexHigh;
  // These four are shown and stored as they are, without a unit factor.
  double relevantLow, relevantHigh, tagLow, tagHigh;
  FieldErrorMask errors;
};

int InitSweeps(WindowRecord* context, SweepValues& values);
int HandleSweeps(WindowRecord* context, SweepValues& values, int item);

int ShowSweeps(WindowRecord* context, SweepValues& values) {
  return ShowFitDialogBox(context, values, kFilterSweepsDialogId, InitSweeps, HandleSweeps);
}

// Works like InitLevels, but there is a single set of sweep criteria in the document, so no set
// has to be chosen first.
int InitSweeps(WindowRecord* context, SweepValues& v) {
  for (int id : {kFilterSweepsFileMode, kFilterSweepsIndexMode, kFilterSweepsRelevantMode, kFilterSweepsTagMode})
    if (FillModes(context, id) != 0) return -1;
  const SweepFilterCriteria& c = FitDocumentOf(context)->sweeps.criteria;
  v.fileMode = c.fileMode + 1;
  v.indexMode = c.indexMode + 1;
  v.relevantMode = c.relevantMode + 1;
  v.tagMode = c.tagMode + 1;
  v.fileLow = c.fileLow;
  v.fileHigh = c.fileHigh;
  v.indexLow = c.indexLow;
  v.indexHigh = c.indexHigh;
  v.relevantLow = c.relevantLow;
  v.relevantHigh = c.relevantHigh;
  v.tagLow = c.tagLow;
  v.tagHigh = c.tagHigh;
  SetComboBoxSelection(context, kFilterSweepsFileMode, v.fileMode);
  SetComboBoxSelection(context, kFilterSweepsIndexMode, v.indexMode);
  SetComboBoxSelection(context, kFilterSweepsRelevantMode, v.relevantMode);
  SetComboBoxSelection(context, kFilterSweepsTagMode, v.tagMode);
  WindowRecord* dialog = context;
  if (SetDialogFieldInteger(&dialog, kFilterSweepsFileLow, v.fileLow) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFilterSweepsFileHigh, v.fileHigh) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFilterSweepsIndexLow, v.indexLow) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFilterSweepsIndexHigh, v.indexHigh) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterSweepsRelevantLow, v.relevantLow) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterSweepsRelevantHigh, v.relevantHigh) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterSweepsTagLow, v.tagLow) < 0) return -1;
  if (SetDialogItemFixed4(context, kFilterSweepsTagHigh, v.tagHigh) < 0) return -1;
  return 0;
}

// Sweep criteria also decide which levels count, so a change here runs through the sweep flags
// first and then through the whole level rebuild.
void ApplySweeps(FitDocumentState* d, const SweepValues& v) {
  FitSweepTable* t = &d->sweeps;
  bool changed = SetSweepFileCriterion(t, v.fileLow, v.fileHigh, static_cast<std::uint8_t>(v.fileMode - 1));
  // |= evaluates its right side even when changed is already true; with || the remaining criteria
  // would not be stored after the first change.
  changed |= SetSweepIndexCriterion(t, v.indexLow, v.indexHigh, static_cast<std::uint8_t>(v.indexMode - 1));
  changed |= SetSweepRelevantValueCriterion(t, v.relevantLow, v.relevantHigh,
                                            static_cast<std::uint8_t>(v.relevantMode - 1));
  changed |= SetSweepTagCriterion(t, v.tagLow, v.tagHigh, static_cast<std::uint8_t>(v.tagMode - 1));
  if (!changed) return;
  // Cleared before the filters run, so that a sweep excluded by the old criteria can come back
  // under the new ones.
  ClearSweepFilterFlags(t);
  ApplySweepFilters(t);
  FindLongestSweep(d);
  // Has to follow ApplySweepFilters, because the rebuild excludes the levels of sweeps that are
  // deselected at that moment.
  RebuildLevelViews(d);
  // The level views are marked together with the sweep window, since their levels may have changed
  // even though no level criterion did.
  MarkFitWindows(d, FitWindowSweep | kLevelViews);
  RedrawPendingFitWindows(d);
}

// Same protocol as HandleLevels: 1 ends the dialog, 0 keeps it open, and the document changes on
// OK alone.
int HandleSweeps(WindowRecord* context, SweepValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kFilterSweepsOk:
      if (v.errors != 0) return 0;
      ApplySweeps(FitDocumentOf(context), v);
      return 1;
    case kFilterSweepsCancel: return 1;
    case kFilterSweepsFileMode: v.fileMode = FitComboSelection(context, item, v.fileMode); return 0;
    case kFilterSweepsIndexMode: v.indexMode = FitComboSelection(context, item, v.indexMode); return 0;
    case kFilterSweepsRelevantMode: v.relevantMode = FitComboSelection(context, item, v.relevantMode); return 0;
    case kFilterSweepsTagMode: v.tagMode = FitComboSelection(context, item, v.tagMode); return 0;
    // File and sweep index limits start at 1, so 0 is refused here, while the level numbers of the
    // other dialog accept it.
    case kFilterSweepsFileLow:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.fileLow, 1, INT32_MAX, 1);
    case kFilterSweepsFileHigh:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.fileHigh, 1, INT32_MAX, 2);
    case kFilterSweepsIndexLow:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.indexLow, 1, INT32_MAX, 3);
    case kFilterSweepsIndexHigh:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.indexHigh, 1, INT32_MAX, 4);
    // Relevant and tag values may be negative; infinities are refused by ValidateFinite.
    case kFilterSweepsRelevantLow: return ValidateFinite(context, item, &v.errors, &v.relevantLow, 5);
    case kFilterSweepsRelevantHigh: return ValidateFinite(context, item, &v.errors, &v.relevantHigh, 6);
    case kFilterSweepsTagLow: return ValidateFinite(context, item, &v.errors, &v.tagLow, 7);
    case kFilterSweepsTagHigh: return ValidateFinite(context, item, &v.errors, &v.tagHigh, 8);
    default: return 0;
  }
}

}  // namespace

// The braces zero the error mask, so OK is not blocked from the start. The set is stored before
// the run because InitLevels reads the criteria through it; the other values are filled in there.
int RunFilterLevelsDialog(WindowRecord* frame, LevelCriteriaSet set) {
  LevelValues values{};
  values.set = set;
  return RunFitDialogOnContext(frame, values, ShowLevels, InitLevels, HandleLevels);
}

// Needs no set: InitSweeps fills the zeroed values from the document's one group of sweep
// criteria.
int RunFilterSweepsDialog(WindowRecord* frame) {
  SweepValues values{};
  return RunFitDialogOnContext(frame, values, ShowSweeps, InitSweeps, HandleSweeps);
}
