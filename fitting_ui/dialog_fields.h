// The fitting program's own dialog-field routines, used by every dialog
// module of the program. Each returns 0 on success; callers treat only
// negative results as failures.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/dialogs.h"
#include "framework/window.h"

// The edit field shows the value in exponent notation with 4 decimals,
// blanks removed; non-zero when the text could not be set.
int SetDialogItemFixed4(WindowRecord* dialog, int id, double value);
// The clicked radio button is checked and every other one of first .. last cleared.
int MoveDialogRadioCheck(WindowRecord* dialog, int clickedId, int firstId, int lastId);
// Inverts the flag (non-zero becomes 0, 0 becomes 1) and sets the box to match.
int ToggleDialogCheckFlag(WindowRecord* dialog, int id, std::uint8_t* flag);

// Runs one dialog on a fresh context whose owner data is the frame's
// document, with the caller's values record; the dialog's end value, or -1
// without memory for the context (no dialog then).
template <class Values>
int RunFitDialogOnContext(WindowRecord* frame, Values& values, DialogRunner<Values> show,
                          DialogInitCallback<Values> init, DialogCommandCallback<Values> handle) {
  return RunDialogOnNewContext(FitDocumentOf(frame), values, show, init, handle);
}
// The modal run of a dialog resource, owned by the document's frame.
template <class Values>
int ShowFitDialogBox(WindowRecord* context, Values& values, int dialogId, DialogInitCallback<Values> init,
                     DialogCommandCallback<Values> handle) {
  FitDocumentState* d = FitDocumentOf(context);
  return RunModalDialog(d->instance, d->frameWindow, context, values, dialogId, init, handle);
}
// The 1-based selection of a combo, or current when none is selected.
int FitComboSelection(WindowRecord* context, int id, int current);
