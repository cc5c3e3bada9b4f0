// The steps that every modal dialog of the program shares: a context record
// for one run, whose owner data is the document, and the dialog box owned by
// the frame. The dialog's values record belongs to the caller, which passes
// it through to the dialog's callbacks; they take it with its own type.
#pragma once

#include "analysis/document.h"
#include "common/ui/combo_fills.h"
#include "framework/dialogs.h"

// Runs one dialog on a fresh context: the id of the control that ended it,
// the init's non-zero value, or -1 when no context could be had (the dialog
// is then not shown).
template <class Values>
int RunDocumentDialog(WindowRecord* frame, Values& values, DialogRunner<Values> box, DialogInitCallback<Values> init,
                      DialogCommandCallback<Values> handler) {
  return RunDialogOnNewContext(DocumentOf(frame), values, box, init, handler);
}

// The dialog-box function's one call: the dialog of template dialogId.
template <class Values>
int ShowDocumentDialogBox(WindowRecord* context, Values& values, int dialogId, DialogInitCallback<Values> init,
                          DialogCommandCallback<Values> handler) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, values, dialogId, init, handler);
}
