/*
 * Checks the table of functions through which analysis code calls the user interface: installing
 * fills it, calls reach the filled slots, and empty ones do nothing or answer false. The table
 * outlives a single test. Both tests therefore save the previous hooks and put them back at the
 * end.
 */
#include "analysis/ui_hooks.h"

#include <cstring>

#include "analysis_commands/document_ui.h"
#include "tests/analysis/test_support.h"

namespace {

using UiHooksTest = DocumentTest;

TEST_F(UiHooksTest, TheProgramFillsEverySlot) {
  // The fixture's SetUp has already installed the hooks; emptying the table first makes the check
  // depend on the call below.
  const DocumentUiHooks previous = SetDocumentUiHooks(DocumentUiHooks{});
  InstallDocumentUiHooks();
  const DocumentUiHooks& hooks = GetDocumentUiHooks();
  void (*slots[kDocumentUiHookCount])();
  // Reads the structure as an array of function pointers, which holds only while it consists of
  // exactly kDocumentUiHookCount of them.
  std::memcpy(slots, &hooks, sizeof slots);
  for (int i = 0; i < kDocumentUiHookCount; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  SetDocumentUiHooks(previous);
}

struct Calls {
  int redraws = 0;
  WindowRecord* refreshed = nullptr;
  std::int32_t fileIndex = -1;
  std::int32_t channelCount = -1;
};
// Global because lambdas that convert to plain function pointers cannot capture.
Calls gCalls;

TEST_F(UiHooksTest, CallsReachTheInstalledSlotsAndEmptySlotsAreSafe) {
  const DocumentUiHooks previous = SetDocumentUiHooks(DocumentUiHooks{});
  // Without an interface notifications are skipped and every dialog counts as cancelled.
  UiRedrawPendingWindows(document);
  UiRefreshDataWindow(frame);
  UiUpdateEventsScrollRange(frame);
  EXPECT_FALSE(UiRunAbfFileDialog(frame, 0));
  EXPECT_FALSE(UiRunPlenixChannelDialog(frame, 0, 4));
  EXPECT_FALSE(UiRunRawContinuousDialog(frame, 0));

  DocumentUiHooks hooks{};
  hooks.redrawPendingWindows = [](DocumentState*) { ++gCalls.redraws; };
  hooks.refreshDatasetWindow = [](WindowRecord* window) { gCalls.refreshed = window; };
  hooks.runPlenixChannelDialog = [](WindowRecord*, std::int32_t index, std::int32_t channels) {
    gCalls.fileIndex = index;
    gCalls.channelCount = channels;
    return true;
  };
  SetDocumentUiHooks(hooks);
  gCalls = Calls{};
  UiRedrawPendingWindows(document);
  UiRefreshDatasetWindow(frame);
  EXPECT_TRUE(UiRunPlenixChannelDialog(frame, 3, 7));
  EXPECT_FALSE(UiRunPulseFileDialog(frame, 3)) << "an empty slot beside filled ones";
  EXPECT_EQ(gCalls.redraws, 1);
  EXPECT_EQ(gCalls.refreshed, frame);
  EXPECT_EQ(gCalls.fileIndex, 3);
  EXPECT_EQ(gCalls.channelCount, 7);
  SetDocumentUiHooks(previous);
}

}  // namespace
