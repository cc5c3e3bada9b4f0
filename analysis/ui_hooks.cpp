/*
 * Keeps one process-wide table of interface callbacks and forwards the document's requests to it.
 * The wrappers read their slot from gHooks at the moment of the call, so a table set by
 * SetDocumentUiHooks counts from the next call on. Notify and Ask decide what an empty slot means;
 * UiGoToSweep tests its slot itself.
 */
#include "analysis/ui_hooks.h"

namespace {

// Value-initialised, so the slots are null until a table is set.
DocumentUiHooks gHooks{};

// Calls a notification slot when it is filled.
template <typename... Args>
void Notify(void (*slot)(Args...), Args... args) {
  // Args is deduced from the slot and from the arguments alike, so a wrapper whose parameter types
  // differ from its slot's does not compile.
  if (slot != nullptr) slot(args...);
}

// Calls a dialog slot when it is filled; an empty one counts as cancelled.
template <typename... Args>
bool Ask(bool (*slot)(Args...), Args... args) {
  return slot != nullptr && slot(args...);
}

}  // namespace

DocumentUiHooks SetDocumentUiHooks(const DocumentUiHooks& hooks) {
  // Copied before the overwrite, so that a caller can restore the old table with a second call.
  DocumentUiHooks previous = gHooks;
  gHooks = hooks;
  return previous;
}

const DocumentUiHooks& GetDocumentUiHooks() { return gHooks; }

void UiRedrawPendingWindows(DocumentState* document) { Notify(gHooks.redrawPendingWindows, document); }
void UiRefreshDataWindow(WindowRecord* window) { Notify(gHooks.refreshDataWindow, window); }
void UiRefreshDatasetWindow(WindowRecord* window) { Notify(gHooks.refreshDatasetWindow, window); }
void UiUpdateDataHorizontalScrollRange(WindowRecord* window) {
  Notify(gHooks.updateDataHorizontalScrollRange, window);
}
void UiUpdateDataVerticalScrollRange(WindowRecord* window) { Notify(gHooks.updateDataVerticalScrollRange, window); }
void UiUpdateEventsScrollRange(WindowRecord* frame) { Notify(gHooks.updateEventsScrollRange, frame); }
bool UiGoToSweep(DocumentState* document, std::int32_t sweep) {
  // The slot returns nothing, so true means only that a handler was called, not that the sweep is
  // shown.
  if (gHooks.goToSweep == nullptr) return false;
  gHooks.goToSweep(document, sweep);
  return true;
}
void UiInstallDetectionDialogMenus(WindowRecord* frame) { Notify(gHooks.installDetectionDialogMenus, frame); }
void UiInstallDefaultMenus(WindowRecord* frame) { Notify(gHooks.installDefaultMenus, frame); }
void UiUpdateCorrectionButtons(WindowRecord* frame) { Notify(gHooks.updateCorrectionButtons, frame); }
void UiCloseCorrectionDialog(DocumentState* document) { Notify(gHooks.closeCorrectionDialog, document); }
bool UiRunAbfFileDialog(WindowRecord* frame, std::int32_t fileIndex) {
  return Ask(gHooks.runAbfFileDialog, frame, fileIndex);
}
bool UiRunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex) {
  return Ask(gHooks.runKorvelChannelDialog, frame, fileIndex);
}
bool UiRunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount) {
  return Ask(gHooks.runPlenixChannelDialog, frame, fileIndex, channelCount);
}
bool UiRunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex) {
  return Ask(gHooks.runPulseFileDialog, frame, fileIndex);
}
bool UiRunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex) {
  return Ask(gHooks.runRawContinuousDialog, frame, fileIndex);
}
