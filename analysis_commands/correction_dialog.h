// The modeless Correction dialog as the document sees it.
#pragma once

struct WindowRecord;
struct DocumentState;

// While the dialog is open its buttons follow the leak template and the
// loaded sweep; a closed dialog has nothing to update.
void UpdateCorrectionButtons(WindowRecord* frame);
void CloseCorrectionDialog(DocumentState* document);
