// The two dialogs of the relevant-segment selection: "Selection Apply To",
// which copies the current sweep's relevant segments to later sweeps, and
// "Selection Dispay", which chooses the columns of the Selection window.
#pragma once

#include "platform/res/dialog_template.h"

inline constexpr int kSelectionApplyToDialogId = 134;
inline constexpr int kSelectionDisplayDialogId = 148;

enum SelectionApplyToItem : int {
  kApplyToApply = 1,
  kApplyToCancel = 2,
  kApplyToGroup = 3,
  kApplyToAllRemaining = 4,  // modes 0, 1 and 2 in item order
  kApplyToSeries = 5,
  kApplyToCount = 6,
  kApplyToSweepCount = 7,
};

// Items 4 and 6 to 13 are the check boxes of the nine show flags, in the
// order of the flags.
enum SelectionDisplayItem : int {
  kSelectionDisplayOk = 1,
  kSelectionDisplayCancel = 2,
  kSelectionDisplaySegmentGroup = 3,
  kSelectionDisplayDuration = 4,
  kSelectionDisplayModelGroup = 5,
  kSelectionDisplayHmm = 6,
  kSelectionDisplayLikelihood = 13,
};

extern const plat::res::DialogTemplate kSelectionApplyToDialog;
extern const plat::res::DialogTemplate kSelectionDisplayDialog;
