// A frame with a recording WindowTypeTable, on the headless back-end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/menus.h"
#include "framework/window.h"
#include "platform/core/menu.h"
#include "platform/res/res.h"
#include "platform/testing/harness.h"

namespace fwtest {

extern std::vector<std::string> g_calls;
// Result OnKeyDown gives for F4 (0: not handled).
extern int g_keyDownHandlesF4;
// OnFilterMessage consumes key messages while set.
extern bool g_filterKeys;
// OnFrameClose destroys the frame while set.
extern bool g_frameCloseDestroys;
// OnClose destroys the child while set.
extern bool g_childCloseDestroys;

WindowTypeTable* RecordingTable();
const plat::res::ResourceSet* TestResources();

std::string NameOf(WindowRecord* r);

// The values record of a test dialog that edits nothing of its own: its
// callbacks keep what they see in the test's variables.
struct NoValues {};

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  WindowRecord* MakeChild(const char* title, int x, int y, int w, int h, bool hbar = false, bool vbar = false);
  bool Called(const std::string& call) const;
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  // Runs the program's loop until the script and the queue are done.
  int RunLoop() { return RunMessageLoop(TestResources(), frame); }

  plat::testing::Harness h;
  WindowRecord* frame = nullptr;
};

}  // namespace fwtest
