/*
 * Forwards the untyped forms of the two shared dialog steps: the document, found from the frame or
 * the context, supplies the owner data, the instance and the owning frame, and the values pointer
 * passes through unread.
 */
#include "analysis_commands/modal_dialog.h"

#include "analysis/document.h"

int RunDocumentDialog(WindowRecord* frame, void* values, UntypedDialogRunner box, UntypedDialogInitCallback init,
                      UntypedDialogCommandCallback handler) {
  return RunDialogOnNewContext(DocumentOf(frame), values, box, init, handler);
}

int ShowDocumentDialogBox(WindowRecord* context, void* values, int dialogId, UntypedDialogInitCallback init,
                          UntypedDialogCommandCallback handler) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, values, dialogId, init, handler);
}
