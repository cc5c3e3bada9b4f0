// The Detection dialog on a real X server: a real recording is opened with
// the keyboard, Ctrl+D opens the dialog beside the Data window, and while
// the dialog has the keys its letters and a click on its Accept button step
// through the proposals; F10 then opens the frame's menus from the dialog,
// File > Save Events As writes the event table, and the file holds exactly
// the events the keys and the click left. Under a window manager, the
// window it gives the keyboard to is the one that takes the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "platform/dialogs/dialogs.h"
#include "tests/analysis_windows/x11_open_recording.h"
#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

const std::string kRecording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";

// The times of the event lines of an event table file (the lines after
// "Events": sweep, time, amplitudes, level, value).
std::vector<double> EventTimes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<double> times;
  std::string line;
  bool inEvents = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inEvents) {
      inEvents = line == "Events";
      continue;
    }
    const auto tab = line.find('\t');
    if (tab == std::string::npos) break;
    times.push_back(std::stod(line.substr(tab + 1)));
  }
  return times;
}

// File > Save Events As by keyboard from whichever window has the keys: F10
// opens the frame's menu bar on File, Down opens it and A is Save Events
// As. Empty when the table was written to `path`, otherwise what did not
// happen.
std::string SaveEventsThroughTheMenus(Display* d, const std::string& display, const std::string& path) {
  Xdo(display, "key F10");
  Xdo(display, "key Down");
  Xdo(display, "key a");
  Shown chooser;
  if (!FindViewable(d, "Save event list as:", &chooser)) return "F10 opened no menu";
  Xdo(display, "type --delay 5 '" + path + "'");
  Xdo(display, "key Return");
  if (!Gone(d, "Save event list as:")) return "the file dialog stayed";
  if (!WaitFor([&] { return std::filesystem::exists(path); }, 15)) return "no event table was written";
  return {};
}

// The analysis program on Xvfb (under the given window manager, if any)
// with the shared recording open and the Detection dialog shown.
class RealDataDetectionDialogOnX11 : public ::testing::Test {
 protected:
  RecordingOnX11 run;
  Display* d = nullptr;
  std::string display;
  Shown frame, dialog;

  // Empty when every step came in time, otherwise what did not come.
  std::string Open(bool windowManager) {
    const unsigned needs = kNeedsXdotool | (windowManager ? kNeedsWindowManager : 0u);
    if (std::string started = run.Start("vyr_detection_x11", needs); !started.empty()) return started;
    d = run.d;
    display = run.display;
    // The reader does not know the recording's units; its currents are pA.
    if (std::string opened = run.Open(kRecording, "1e-12"); !opened.empty()) return opened;
    frame = run.frame;
    Xdo(display, "key ctrl+d");
    if (!FindViewable(d, "Detection", &dialog)) return "Ctrl+D showed no Detection dialog";
    return {};
  }
};

TEST_F(RealDataDetectionDialogOnX11, ItsLettersAndButtonsStepThroughProposalsAndTheFramesMenusServeIt) {
  const std::string failure = Open(false);
  ASSERT_TRUE(failure.empty()) << failure;
  // "F: Accept" is the first of the dialog's buttons: 50 x 14 dialog units
  // at (6, 5) of its client area.
  const int clientX = dialog.x + plat::BorderSize(), clientY = dialog.y + plat::BorderSize() + plat::CaptionHeight();
  const std::string accept = Pt(clientX + plat::DialogUnitsX(6 + 25), clientY + plat::DialogUnitsY(5 + 7));

  // Accept by key and by click, accept again and undo it, mark a jump (kept
  // in the list, never written), skip a proposal and accept once more: the
  // file holds three events. The recording has one sweep, so K (Next) is
  // greyed and does nothing.
  Xdo(display, "key f");
  Xdo(display, "mousemove --sync " + accept + " click 1");
  for (const char* key : {"f", "d", "j", "s", "k", "f"}) Xdo(display, std::string("key ") + key);

  // The dialog still has the keys; the frame's menus serve it.
  const std::string table = run.scratch->path + "/stepped.evt";
  const std::string saved = SaveEventsThroughTheMenus(d, display, table);
  ASSERT_TRUE(saved.empty()) << saved;
  const std::vector<double> times = EventTimes(table);
  ASSERT_EQ(times.size(), 3u) << "the keys and the click left another number of events";
  EXPECT_LT(times[0], times[1]);
  EXPECT_LT(times[1], times[2]);
  // The dialog is still on the screen beside the Data window.
  Shown still;
  EXPECT_TRUE(FindViewable(d, "Detection", &still, 5));
}

TEST_F(RealDataDetectionDialogOnX11, UnderAWindowManagerTheWindowGivenTheKeyboardTakesTheKeys) {
  const std::string failure = Open(true);
  ASSERT_TRUE(failure.empty()) << failure;
  auto focused = [&] {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(d, &w, &revert);
    return w;
  };
  // A click on the plot gives the window manager's focus and the program's
  // keys to the frame; then the window manager gives the keyboard back to
  // the dialog (as a click on its title bar does, which the program never
  // sees). Enter then presses the dialog's focused button, Accept.
  Xdo(display, "mousemove --sync " + Pt(frame.x + frame.w / 2, frame.y + frame.h / 2) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return focused() == frame.win; }, 10)) << "the click left the keyboard elsewhere";
  XSetInputFocus(d, dialog.win, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  Xdo(display, "key Return");

  const std::string table = run.scratch->path + "/entered.evt";
  const std::string saved = SaveEventsThroughTheMenus(d, display, table);
  ASSERT_TRUE(saved.empty()) << saved;
  EXPECT_EQ(EventTimes(table).size(), 1u) << "Enter was not taken by the dialog the window manager focused";
}

}  // namespace
