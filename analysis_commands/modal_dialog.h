// The steps that every modal dialog of the program shares: a context record
// for one run, whose owner data is the document, and the dialog box owned by
// the frame. The dialog's values record belongs to the caller, which passes
// it through to the dialog's callbacks.
#pragma once

#include "common/ui/combo_fills.h"
#include "framework/dialogs.h"

// Runs one dialog on a fresh context: the id of the control that ended it,
// the init's non-zero value, or -1 when no context could be had (the dialog
// is then not shown).
int RunDocumentDialog(WindowRecord* frame, void* values, UntypedDialogRunner box, UntypedDialogInitCallback init,
                      UntypedDialogCommandCallback handler);
// The dialog-box function's one call: the dialog of template dialogId.
int ShowDocumentDialogBox(WindowRecord* context, void* values, int dialogId, UntypedDialogInitCallback init,
                          UntypedDialogCommandCallback handler);
