// Selection passes and the recompute orders of the fitting program's data.
#include "fitting/selection.h"

#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/histogram_fit.h"
#include "fitting/level_derivation.h"
#include "fitting/level_filters.h"
#include "fitting/scatter.h"
#include "fitting/stationarity.h"
#include "fitting/statistics.h"
#include "fitting/sweep_filters.h"
#include "fitting/view_hooks.h"

// Levels name their sweep by a 1-based number, so sweep 1 is record 0. The pass only sets bits and
// never clears one; bits from an earlier pass have to be gone before it runs.
void ExcludeLevelsOfDeselectedSweeps(const FitSweepTable* sweeps, LevelTable* levels) {
  for (std::int32_t i = 0; i < levels->count; ++i) {
    LevelRecord* level = levels->pointers[i];
    const FitSweepRecord* sweep = GetFitSweepRecord(sweeps, level->sweep - 1);
    if (level->sweep < 1 || sweep == nullptr) return;
    if (sweep->flags != 0) {
      // The same bit goes into all three words, so a test of any one of them finds the level
      // excluded. The statistics and the stationarity curve look at levelFlags alone.
      level->levelFlags |= LevelFlagSweep;
      level->precedingFlags |= LevelFlagSweep;
      level->followingFlags |= LevelFlagSweep;
    }
  }
}

// Reads the sweep flags, so the sweep filters must have run. The stationarity curve takes only
// levels that start before this value; at 0, no level starting at 0 or later gets in.
void FindLongestSweep(FitDocumentState* document) {
  double longest = 0.0;
  for (std::int32_t i = 0; i < document->sweeps.count; ++i) {
    const FitSweepRecord* sweep = document->sweeps.pointers[i];
    if (sweep->flags == 0 && sweep->duration > longest) longest = sweep->duration;
  }
  document->stationarity.longestSweep = longest;
}

// The order matters: the sweep filters set the flags that both the longest sweep and the exclusion
// of levels read, and the exclusion needs the level records just built.
void RebuildFitLevelsAfterRead(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  BuildLevelTable(&document->sweeps, &document->events, &document->levels);
  UpdateFitLevelScrollRange(frame);
  ClearSweepFilterFlags(&document->sweeps);
  ApplySweepFilters(&document->sweeps);
  FindLongestSweep(document);
  ExcludeLevelsOfDeselectedSweeps(&document->sweeps, &document->levels);
  ApplyLevelFilters(&document->levels);
}

void RecomputeFitSelection(WindowRecord* frame, bool sweepCriteria) {
  FitDocumentState* document = FitDocumentOf(frame);
  // Without new sweep criteria, the sweep flags, the selected count and the longest sweep of the
  // previous pass still hold and are reused.
  if (sweepCriteria) {
    ClearSweepFilterFlags(&document->sweeps);
    ApplySweepFilters(&document->sweeps);
    FindLongestSweep(document);
  }
  // Exclusion only adds bits, so levels of a sweep that has been selected again would stay out if
  // the flags were not cleared first.
  ClearLevelFilterFlags(&document->levels);
  ExcludeLevelsOfDeselectedSweeps(&document->sweeps, &document->levels);
  ApplyLevelFilters(&document->levels);
  RebuildFitLevelViews(frame);
}

void ResetLevelAndSweepFilters(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  SweepFilterCriteria& sweeps = document->sweeps.criteria;
  sweeps.fileMode = sweeps.indexMode = sweeps.relevantMode = sweeps.tagMode = FilterSelectAll;
  for (int k = 0; k < kLevelCriteriaSetCount; ++k) {
    LevelFilterCriteria& set = document->levels.criteria[k];
    set.amplitudeMode = set.durationMode = set.levelMode = set.tagMode = FilterSelectAll;
    set.positionKind = k == LevelSetLevel ? PositionAllButFirstAndLast : PositionAll;
  }
  // The sweep modes changed as well, hence true: the sweep flags must be redone before the levels
  // take them over.
  RecomputeFitSelection(frame, true);
  RedrawFitWindows(frame, FitWindowLevel | FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters |
                              FitWindowDurationHistogram | FitWindowDurationFitParameters |
                              FitWindowAmplitudeScatter | FitWindowDurationScatter | FitWindowAmplitudeDuration |
                              FitWindowStationarity | FitWindowStatistics | FitWindowSweep);
}

void InitFitAnalysisUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below because InitStationarityUnit calls back into this function; the
  // second entry then returns at once instead of recursing.
  done = true;
  InitFitEventTableUnit();
  InitFitLevelTableUnit();
  InitFitSweepTableUnit();
  InitFitFileTableUnit();
  InitFitAmplitudeHistogramUnit();
  InitFitDurationHistogramUnit();
  InitFitHistogramCountUnit();
  InitAmplitudeScatterUnit();
  InitDurationScatterUnit();
  InitScatterPlotUnit();
  InitStationarityUnit();
  InitStatisticsUnit();
  InitHistogramFitUnit();
  InitFitParameterUnit();
}
