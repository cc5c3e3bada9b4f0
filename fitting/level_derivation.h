// Level derivation: the events of each sweep's analysis window turned into
// the levels (dwells) between its transitions, with brief closings inside a
// burst skipped and, in "Highest" mode, the multiple openings of one
// excursion merged into one level.
#pragma once

#include "fitting/event_table.h"
#include "fitting/level_table.h"
#include "fitting/sweep_table.h"

// Rebuilds the whole level table from the events (every flag word 0). A full
// table ends the build quietly. Events whose sweep has no record count as
// lying outside every window.
void BuildLevelTable(const FitSweepTable* sweeps, const FitEventTable* events, LevelTable* levels);
