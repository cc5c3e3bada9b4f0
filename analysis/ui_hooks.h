// What the document asks of the program's windows, menus and dialogs, and
// the windows of the commands' menus and dialogs. Neither includes what it
// asks: the commands fill this table at start-up (InstallDocumentUiHooks in
// analysis_commands/document_ui.h), and the document and the windows call
// the wrappers below. A document without an interface (a tool, or a test of
// the document alone) runs with empty slots: a notification is then skipped
// and a dialog counts as cancelled.
#pragma once

#include <cstdint>

struct DocumentState;
struct WindowRecord;

// The frame's menu bars: the bare document's, the Detection dialog's, and
// the one each window kind shows while its window is active. The windows
// name a bar; the commands know how each is built.
enum class MenuBar : int {
  Default,
  Data,
  DetectionDialog,
  Events,
  SweepHistogram,
  SelectionHistogram,
  Dataset,
  Selection,
  Filelist,
  Model,
};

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
  // Makes the bar the frame's, its items set by what is active and what the
  // document holds (the default bar: bar 230 alone).
  void (*installMenuBar)(WindowRecord* frame, MenuBar bar);
  // The fit items of a histogram's menu in the current bar (the Sweep or
  // Selection Histogram bar) follow whether its Fit Parameters window is open.
  void (*enableHistogramFitItems)(DocumentState* document, MenuBar bar);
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
void UiInstallMenuBar(WindowRecord* frame, MenuBar bar);
void UiInstallDefaultMenus(WindowRecord* frame);
void UiInstallDetectionDialogMenus(WindowRecord* frame);
void UiEnableHistogramFitItems(DocumentState* document, MenuBar bar);
void UiUpdateCorrectionButtons(WindowRecord* frame);
void UiCloseCorrectionDialog(DocumentState* document);
bool UiRunAbfFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
bool UiRunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool UiRunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex);
