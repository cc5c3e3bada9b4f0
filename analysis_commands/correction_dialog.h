// The modeless "Correction" dialog: builds the leak template from the
// relevant segments of sweeps (Add, Undo, Clear), replaces it over the
// relevant segment by a fitted exponential, straight line or constant, and
// switches its subtraction from every sweep that is read ("Correct"). It
// lives beside the Data window: the frame routes its keyboard messages and
// its enabled state, it shows the Data window's bar while active, and it
// closes with the Data window.
#pragma once

#include <cstdint>

struct DocumentState;
struct ExponentialFitTarget;
struct WindowRecord;

// Data > Leak Correction: an open dialog comes to the front, otherwise it opens.
void OpenLeakCorrection(WindowRecord* frame);
void OpenCorrectionDialog(WindowRecord* window);
// Closes the dialog (nothing when it is closed); the template, its backup,
// "Correct" and the dialog's last position stay.
void CloseCorrectionDialog(DocumentState* document);

// ---------------------------------------------------------------- the dialog's slots
void AttachCorrectionDialog(WindowRecord* dialog);
void CloseCorrectionDialogWindow(WindowRecord* dialog);
void SaveCorrectionDialogPosition(WindowRecord* dialog, int sizeState);
void EnableCorrectionDialog(WindowRecord* dialog, int enabled);
void ActivateCorrectionDialog(WindowRecord* dialog, int active);
void HandleCorrectionAction(WindowRecord* dialog, int item);

// While the dialog is open its buttons follow the leak template and the
// loaded sweep; a closed dialog has nothing to update.
void UpdateCorrectionButtons(WindowRecord* window);
// The current sweep read again (and corrected when the template's
// correctionEnabled is on and the template fits it).
void ApplyBaselineCorrection(DocumentState* document);

// ---------------------------------------------------------------- the actions
// Each works on the current sweep's only relevant segment; a sweep without
// exactly one (or one empty in the loaded data) is refused with the
// improper-template message. Every change first keeps the template for Undo.
void AddCorrectionPoint(WindowRecord* window);
void UndoCorrectionPoint(WindowRecord* window);
void ClearCorrectionPoints(WindowRecord* window);
void FitBaselineExponential(WindowRecord* window);
void FitBaselineRamp(WindowRecord* window);
void FitBaselineLevel(WindowRecord* window);
// The loaded sample range [first, last] of the relevant segment; false
// (after the message) when it is unusable.
bool GetCorrectionFitRange(WindowRecord* window, std::int32_t* first, std::int32_t* last);

// ---------------------------------------------------------------- the baseline fit's drawing
// The program's fit host draws the exponential fit's progress with this:
// the parameters and the live curve that the progress step has written into
// the fit's target become the template's, and the Data window shows them.
void PaintBaselineFitProgress(const ExponentialFitTarget* target);

void InitCorrectionDialogModule();
