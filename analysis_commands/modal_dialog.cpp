#include "analysis_commands/modal_dialog.h"

#include "analysis/document.h"

int RunDocumentDialog(WindowRecord* frame, void* values, DialogRunner box, DialogInitCallback init,
                      DialogCommandCallback handler) {
  return RunDialogOnNewContext(DocumentOf(frame), values, box, init, handler);
}

int ShowDocumentDialogBox(WindowRecord* context, void* values, int dialogId, DialogInitCallback init,
                          DialogCommandCallback handler) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, values, dialogId, init, handler);
}
