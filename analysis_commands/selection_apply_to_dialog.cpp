/*
 * Runs a modal choice of target sweeps and keeps it in the document's leakTemplate. The init step
 * copies the stored mode and count into a SelectionApplyToValues, the item handler edits that
 * working copy, and Apply alone writes it back and sets applied. The caller learns from applied
 * whether to go on, then reads mode and count from the document.
 */
#include "analysis_commands/selection_apply_to_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/modal_dialog.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_selection.h"

// One run's values, and whether Apply stored them.
struct SelectionApplyToValues {
  std::uint8_t mode;
  std::int32_t count;
  FieldErrorMask errors;
  bool applied;
};

namespace {

// A bit number, not a mask: a bad count shows in errors as 1u << 1, which is 2.
constexpr int kCountBit = 1;

}  // namespace

int InitSelectionApplyToDialog(WindowRecord* context, SelectionApplyToValues& dialog) {
  const LeakTemplate& settings = DocumentOf(context)->leakTemplate;
  // A stored mode past the last one falls back to the series, so the button computed from it stays
  // inside the radio group.
  dialog.mode = settings.applyToMode <= kApplyToModeCount ? settings.applyToMode : kApplyToModeSeries;
  dialog.count = settings.applyToSweepCount;
  SetDialogFieldRadio(&context, kApplyToAllRemaining, kApplyToCount, kApplyToAllRemaining + dialog.mode);
  SetDialogFieldInteger(&context, kApplyToSweepCount, dialog.count);
  return 0;
}

int HandleSelectionApplyToItem(WindowRecord* context, SelectionApplyToValues& dialog, int item) {
  switch (item) {
    case kApplyToApply: {
      // While a field error stands, Apply stores nothing and returns 0, whichever mode is chosen.
      if (dialog.errors != 0) return 0;
      LeakTemplate& settings = DocumentOf(context)->leakTemplate;
      settings.applyToMode = dialog.mode;
      settings.applyToSweepCount = dialog.count;
      dialog.applied = true;
      return 1;
    }
    case kApplyToCancel:
      return 1;
    case kApplyToAllRemaining:
    case kApplyToSeries:
    case kApplyToCount:
      SelectDialogFieldRadio(&context, item, kApplyToAllRemaining, kApplyToCount);
      // The mode is the button's distance from the first, which gives 0; init adds it back, so the
      // button ids must keep the order of the modes.
      dialog.mode = static_cast<std::uint8_t>(item - kApplyToAllRemaining);
      return 0;
    case kApplyToSweepCount: {
      // Only a valid count replaces the one the dialog holds.
      std::int32_t count = 0;
      ValidateDialogFieldIntegerRange(&context, item, &dialog.errors, &count, 1, INT32_MAX, kCountBit);
      if ((dialog.errors & (1u << kCountBit)) == 0) dialog.count = count;
      return 0;
    }
    default:
      return 0;
  }
}

int ShowSelectionApplyToDialogBox(WindowRecord* context, SelectionApplyToValues& values) {
  return ShowDocumentDialogBox(context, values, kSelectionApplyToDialogId, InitSelectionApplyToDialog,
                               HandleSelectionApplyToItem);
}

bool RunSelectionApplyToDialog(WindowRecord* frame) {
  SelectionApplyToValues values{};
  RunDocumentDialog(frame, values, ShowSelectionApplyToDialogBox, InitSelectionApplyToDialog,
                    HandleSelectionApplyToItem);
  return values.applied;
}

void InitSelectionApplyToModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitSweepTableModule();
  InitEmptyModule();
}
