// Step-wise detection: the modeless "Detection" dialog beside the Data
// window, the proposal of the next transition, and the five actions that
// accept, undo, skip, jump and move on to the next sweep.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DocumentState;

inline constexpr int kDetectionDialogId = 123;

// The actions, also the ids of the dialog's buttons.
enum DetectionAction : int {
  kDetectionAccept = 1,
  kDetectionUndo = 2,
  kDetectionSkip = 3,
  kDetectionJump = 4,
  kDetectionNext = 5,
};

// Opens the dialog at its saved position (or at the default offset inside
// the main window); message 422 when it cannot be created.
void OpenDetectionDialog(WindowRecord* window);
void CloseDetectionDialog(DocumentState* document);
// Proposes the next transition after event startEvent of the current sweep
// (-1: from the start of the sweep) and updates the dialog.
void ProposeNextEvent(DocumentState* document, std::int32_t startEvent);
// Actions 1 to 5 (other values do nothing). Accept, Skip and Jump need a
// shown proposal, Next a sweep after the current one.
void DoDetectionAction(WindowRecord* window, int action);
// Stores the proposal in that sweep's event list, in time order; the index of
// the new event, or -1 when the list cannot grow.
std::int32_t StoreProposedEvent(WindowRecord* window, std::int32_t file, std::int32_t sweep);
void ScrollDataWindowToProposal(DocumentState* document);
// Enables Accept, Skip and Jump with a proposal, Next unless the current
// sweep is the file's last; dialog may be null (closed).
void UpdateDetectionButtons(WindowRecord* dialog, bool proposal);
// The same, reaching the dialog through the document: the proposal-shown and
// on-last-sweep bytes follow even while the dialog is closed.
void UpdateDetectionState(DocumentState* document, bool proposal);

void AcceptProposedEvent(DocumentState* document, int action);
void UndoLastEvent(DocumentState* document);
void SkipProposal(DocumentState* document);
void AdvanceDetectionSweep(DocumentState* document);

// The dialog's handlers.
void AttachDetectionDialog(WindowRecord* dialog);
void DoDetectionDialogCommand(WindowRecord* dialog, int controlId);
void CloseDetectionDialogWindow(WindowRecord* dialog);
void SaveDetectionDialogPosition(WindowRecord* dialog, int sizeState);
void EnableDetectionDialog(WindowRecord* dialog, int enabled);

void InitDetectionModule();
