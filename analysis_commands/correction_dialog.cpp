#include "analysis_commands/correction_dialog.h"

#include "analysis/document.h"

void UpdateCorrectionButtons(WindowRecord* frame) {
  if (DocumentOf(frame)->dataWindow.correctionDialog == nullptr) return;
}

void CloseCorrectionDialog(DocumentState* document) {
  if (document->dataWindow.correctionDialog == nullptr) return;
}
