#include "analysis_commands/selection_apply_to_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/vyr/dialog_selection.h"

namespace {

constexpr int kCountBit = 1;

// One run of the dialog: its context record first, so the callbacks reach
// the values through the context they are given.
struct ApplyToDialog {
  WindowRecord context;
  std::uint8_t mode;
  std::int32_t count;
  FieldErrorMask errors;
  bool applied;
};

ApplyToDialog* DialogOf(WindowRecord* context) { return reinterpret_cast<ApplyToDialog*>(context); }

}  // namespace

int InitSelectionApplyToDialog(WindowRecord* context) {
  ApplyToDialog* dialog = DialogOf(context);
  const LeakTemplate& settings = DocumentOf(context)->leakTemplate;
  dialog->mode = settings.applyToMode <= 2 ? settings.applyToMode : 1;
  dialog->count = settings.applyToSweepCount;
  SetDialogFieldRadio(&context, kApplyToAllRemaining, kApplyToCount, kApplyToAllRemaining + dialog->mode);
  SetDialogFieldInteger(&context, kApplyToSweepCount, dialog->count);
  return 0;
}

int HandleSelectionApplyToItem(WindowRecord* context, int item) {
  ApplyToDialog* dialog = DialogOf(context);
  switch (item) {
    case kApplyToApply: {
      if (dialog->errors != 0) return 0;
      LeakTemplate& settings = DocumentOf(context)->leakTemplate;
      settings.applyToMode = dialog->mode;
      settings.applyToSweepCount = dialog->count;
      dialog->applied = true;
      return 1;
    }
    case kApplyToCancel:
      return 1;
    case kApplyToAllRemaining:
    case kApplyToSeries:
    case kApplyToCount:
      SelectDialogFieldRadio(&context, item, kApplyToAllRemaining, kApplyToCount);
      dialog->mode = static_cast<std::uint8_t>(item - kApplyToAllRemaining);
      return 0;
    case kApplyToSweepCount: {
      // Only a valid count replaces the one the dialog holds.
      std::int32_t count = 0;
      ValidateDialogFieldIntegerRange(&context, item, &dialog->errors, &count, 1, INT32_MAX, kCountBit);
      if ((dialog->errors & (1u << kCountBit)) == 0) dialog->count = count;
      return 0;
    }
    default:
      return 0;
  }
}

int ShowSelectionApplyToDialogBox(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, kSelectionApplyToDialogId,
                        InitSelectionApplyToDialog, HandleSelectionApplyToItem);
}

bool RunSelectionApplyToDialog(WindowRecord* frame) {
  auto* dialog = static_cast<ApplyToDialog*>(AllocLocalMemory(sizeof(ApplyToDialog)));
  if (dialog == nullptr) return false;
  dialog->context.ownerData = DocumentOf(frame);
  dialog->errors = 0;
  RunDialog(&dialog->context, ShowSelectionApplyToDialogBox, InitSelectionApplyToDialog,
            HandleSelectionApplyToItem);
  const bool applied = dialog->applied;
  FreeLocalMemory(dialog);
  return applied;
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
