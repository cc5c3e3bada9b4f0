// "Filter Levels" (one dialog for the Level, Preceding and Following
// criteria sets) and "Filter Sweeps", the dialogs of the Settings menu that
// choose the levels and sweeps every analysis uses. OK stores the criteria;
// when any changed, the flags are computed afresh, the histograms and the
// statistics rebuilt and the windows that show levels redrawn. A swapped
// range is stored in order.
#pragma once

#include "fitting/filter_criteria.h"

struct WindowRecord;

// set: LevelSetLevel, LevelSetPreceding or LevelSetFollowing.
int RunFilterLevelsDialog(WindowRecord* frame, LevelCriteriaSet set);
int RunFilterSweepsDialog(WindowRecord* frame);
