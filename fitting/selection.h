// The passes that keep the selection of sweeps and levels up to date, and the
// fixed orders in which the data are recomputed after a read and after a
// change of criteria.
#pragma once

#include "fitting/document.h"

// Sets bit 2 in all three flag words of every level whose sweep is not
// selected; stops at the first level whose sweep has no record.
void ExcludeLevelsOfDeselectedSweeps(const FitSweepTable* sweeps, LevelTable* levels);
// The longest selected sweep (0 without one), kept in the stationarity data.
void FindLongestSweep(FitDocumentState* document);

// After a read (Open, Add, Import Events): the levels from the events, then
// the sweep and level flags from scratch. The views are the caller's.
void RebuildFitLevelsAfterRead(WindowRecord* frame);
// After a change of criteria: the flags from scratch (the sweep steps only
// when sweepCriteria is set), then the histograms and statistics.
void RecomputeFitSelection(WindowRecord* frame, bool sweepCriteria);
// Settings > Reset: every criterion mode off, the Level set's position back
// to "All But First And Last" and the others' to "All" (ranges kept); then
// the selection and views recomputed and their windows redrawn.
void ResetLevelAndSweepFilters(WindowRecord* frame);

void InitFitAnalysisUnit();
