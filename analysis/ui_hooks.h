// What the document asks of the program's windows, menus and dialogs, and
// the windows of the commands' dialogs. Neither includes what it asks: the
// commands fill this table at start-up (InstallDocumentUiHooks in
// analysis_commands/document_ui.h), and the document and the windows call
// the wrappers below. The windows reach the menus through hooks of their own
// (AnalysisMenuHooks, analysis_windows/window_kinds.h). A document without
// an interface (a tool, or a test of the document alone) runs with empty
// slots: a notification is then skipped and a dialog counts as cancelled.
#pragma once

#include <cstdint>

struct DocumentState;
struct WindowRecord;

struct DocumentUiHooks {
  // ---- windows
  // Refreshes every window whose redraw-pending flag is set, then clears the flags.
  void (*redrawPendingWindows)(DocumentState* document);
  // Erases a window at once and has it painted anew; null windows are skipped.
  void (*refreshDataWindow)(WindowRecord* window);
  void (*refreshDatasetWindow)(WindowRecord* window);
  // Apply the document's Data window view to its scroll bars (any window of
  // the document may be passed).
  void (*updateDataHorizontalScrollRange)(WindowRecord* window);
  void (*updateDataVerticalScrollRange)(WindowRecord* window);
  // The Events window's scroll range from the events of the current sweep.
  void (*updateEventsScrollRange)(WindowRecord* frame);
  // Makes a sweep of the current file the shown one through the open Dataset
  // window, which redraws only the two rows that change.
  void (*goToSweep)(DocumentState* document, std::int32_t sweep);
  // ---- menus
  // The frame's bar while the Detection dialog is open (the Data window's),
  // and the bar of the bare document (bar 230 alone), each with its items
  // set by what the document holds.
  void (*installDetectionDialogMenus)(WindowRecord* frame);
  void (*installDefaultMenus)(WindowRecord* frame);
  // ---- dialogs
  // The Correction dialog's buttons follow the leak template and the loaded sweep.
  void (*updateCorrectionButtons)(WindowRecord* frame);
  // Closes the Correction dialog (nothing when it is closed).
  void (*closeCorrectionDialog)(DocumentState* document);
  // The reading settings of a data file being opened, asked by its type's
  // dialog: true on OK (the values are then in the file's record), false on
  // Cancel or when the dialog cannot be shown.
  bool (*runAbfFileDialog)(WindowRecord* frame, std::int32_t fileIndex);
  bool (*runKorvelChannelDialog)(WindowRecord* frame, std::int32_t fileIndex);
  bool (*runPlenixChannelDialog)(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
  bool (*runPulseFileDialog)(WindowRecord* frame, std::int32_t fileIndex);
  bool (*runRawContinuousDialog)(WindowRecord* frame, std::int32_t fileIndex);
};
inline constexpr int kDocumentUiHookCount = 16;
static_assert(sizeof(DocumentUiHooks) == kDocumentUiHookCount * sizeof(void (*)()),
              "the hook table holds function pointers only");

// Replaces the whole table and returns the previous one.
DocumentUiHooks SetDocumentUiHooks(const DocumentUiHooks& hooks);
const DocumentUiHooks& GetDocumentUiHooks();

// The document's calls, one per slot.
void UiRedrawPendingWindows(DocumentState* document);
void UiRefreshDataWindow(WindowRecord* window);
void UiRefreshDatasetWindow(WindowRecord* window);
void UiUpdateDataHorizontalScrollRange(WindowRecord* window);
void UiUpdateDataVerticalScrollRange(WindowRecord* window);
void UiUpdateEventsScrollRange(WindowRecord* frame);
// False, with nothing done, when the interface has no such slot.
bool UiGoToSweep(DocumentState* document, std::int32_t sweep);
void UiInstallDetectionDialogMenus(WindowRecord* frame);
void UiInstallDefaultMenus(WindowRecord* frame);
void UiUpdateCorrectionButtons(WindowRecord* frame);
void UiCloseCorrectionDialog(DocumentState* document);
bool UiRunAbfFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
bool UiRunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex);
