// View > Duration Histogram of a loaded table with every allocation of its
// opening failing in turn: the window opens in front with the histogram's
// menu bar, or the program says what it lacks memory for and the bar names
// what stays open; either way the screen shows the frame as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/messages/message_presenter.h"
#include "fitting/document.h"
#include "fitting_ui/menus.h"
#include "platform/backend/headless/headless.h"
#include "platform/sys/sys.h"
#include "platform/windraw/composition_for_tests.h"
#include "resources/pirnel/pirnel_menus.h"
#include "tests/fitting_ui/fit_windows_fixture.h"

namespace {

std::vector<std::string> gMessages;

int RecordMessage(const MessageBoxRequest& request) {
  gMessages.push_back(request.text);
  return MessageBoxAnswerOk;
}

class WindowShortageTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    gMessages.clear();
    previous_ = SetMessageBoxPresenter(RecordMessage);
  }
  void TearDown() override {
    plat::ArmAllocationFailure(0);
    SetMessageBoxPresenter(previous_);
    FitWindowsTest::TearDown();
  }
  std::vector<std::string> BarTitles() const {
    std::vector<std::string> titles;
    for (const auto& e : h.MenuStates(frame->hwnd))
      if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
    return titles;
  }
  // Whether every pixel of the frame on the headless screen is the frame
  // composed as it stands now.
  bool ScreenShowsTheFrame() const {
    plat::Image now;
    plat::ComposeTopLevel(frame->hwnd, &now);
    const plat::Rect r = plat::GetWindowScreenRect(frame->hwnd);
    for (int y = 0; y < now.height; ++y)
      for (int x = 0; x < now.width; ++x)
        if ((plat::headless::ScreenPixel(r.left + x, r.top + y) & 0xFFFFFF) != now.at(x, y)) return false;
    return now.width > 0;
  }

 private:
  MessageBoxPresenter previous_ = nullptr;
};

TEST_F(WindowShortageTest, TheDurationHistogramOpensInFrontOrIsToldAndTheScreenShowsWhatIsOpen) {
  ASSERT_TRUE(Load(SeededTableText(SeededTable{})));
  InstallFitFileMenu(frame);
  h.Pump();
  const std::vector<std::string> before = BarTitles();
  const std::string noWindow =
      "Insufficient memory for creating <Duration> window. You can increase the amount of memory by quiting some "
      "other programs.";
  const std::string noBins =
      "Insufficient memory for duration histogram. You can increase the amount of memory by quiting some other "
      "programs.";
  long n = 1;
  for (; n < 64; ++n) {
    gMessages.clear();
    plat::ArmAllocationFailure(n);
    plat::PostMessage(frame->hwnd, plat::kMsgCommand, MenuCommandId(kFitViewMenu, kFitViewDurationHistogram));
    h.Pump();
    plat::ArmAllocationFailure(0);
    h.Pump();
    EXPECT_TRUE(ScreenShowsTheFrame()) << n;
    WindowRecord* window = document->durationHistogramWindow.window;
    if (window == nullptr) {
      EXPECT_EQ(gMessages, std::vector<std::string>{noWindow}) << n;
      EXPECT_EQ(BarTitles(), before) << n;
      continue;
    }
    EXPECT_EQ(GetTopChildRecord(frame), window) << n;
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"File", "Settings", "View", "Duration", "Help"})) << n;
    if (gMessages.empty()) break;
    // Without its bins the window stays open and empty, as the message says.
    EXPECT_EQ(gMessages, std::vector<std::string>{noBins}) << n;
    h.Key(plat::kVkF4, plat::kModCtrl);
    h.Pump();
    ASSERT_EQ(document->durationHistogramWindow.window, nullptr) << n;
    EXPECT_EQ(BarTitles(), before) << n;
  }
  EXPECT_GT(n, 2) << "the window's table and its window ask for memory";
  EXPECT_LT(n, 64);
}

}  // namespace
