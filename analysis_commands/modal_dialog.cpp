#include "analysis_commands/modal_dialog.h"

#include "analysis/document.h"

int RunDocumentDialog(WindowRecord* frame, void* values, DialogRunner box, DialogInitCallback init,
                      DialogCommandCallback handler) {
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (context == nullptr) return -1;
  context->ownerData = DocumentOf(frame);
  const int result = RunDialog(context, values, box, init, handler);
  FreeLocalMemory(context);
  return result;
}

int ShowDocumentDialogBox(WindowRecord* context, void* values, int dialogId, DialogInitCallback init,
                          DialogCommandCallback handler) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, values, dialogId, init, handler);
}

int RunDocumentDialog(WindowRecord* frame, ModuleDialogRunner box, ModuleDialogInitCallback init,
                      ModuleDialogCommandCallback handler) {
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (context == nullptr) return -1;
  context->ownerData = DocumentOf(frame);
  const int result = RunDialog(context, box, init, handler);
  FreeLocalMemory(context);
  return result;
}

int ShowDocumentDialogBox(WindowRecord* context, int dialogId, ModuleDialogInitCallback init,
                          ModuleDialogCommandCallback handler) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, DocumentFrame(document), context, dialogId, init, handler);
}
