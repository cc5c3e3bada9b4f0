// The Detection dialog on a real X server: a real recording is opened with
// the keyboard, Ctrl+D opens the dialog beside the Data window, and while
// the dialog has the keys its letters and a click on its Accept button step
// through the proposals; F10 then opens the frame's menus from the dialog,
// File > Save Events As writes the event table, and the file holds exactly
// the events the keys and the click left.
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

TEST(RealDataDetectionDialogOnX11, ItsLettersAndButtonsStepThroughProposalsAndTheFramesMenusServeIt) {
  ASSERT_TRUE(std::filesystem::exists(kRecording)) << "the shared recording " << kRecording << " is missing";
  if (!Have("Xvfb")) FAIL() << "Xvfb (package xvfb) is not installed";
  if (!Have("xdotool")) FAIL() << "xdotool (package xdotool) is not installed";
  Child xvfb;
  std::string display;
  Display* d = OpenServer(&xvfb, &display);
  ASSERT_NE(d, nullptr) << "Xvfb did not start";
  DisplayPtr keep(d);
  ScratchFolder scratch("vyr_detection_x11");
  ASSERT_FALSE(scratch.path.empty());

  Program vyr;
  Shown frame;
  std::string failure;
  ASSERT_TRUE(StartAnalysisProgramToFrame(&vyr, VYR_PROGRAM, d, display, scratch.path + "/config",
                                          {"Home", "Return"}, &frame, &failure))
      << failure;
  const std::string opened = OpenRecordingByKeyboard(d, display, kRecording, "1e-12");
  ASSERT_TRUE(opened.empty()) << opened;

  Xdo(display, "key ctrl+d");
  Shown dialog;
  ASSERT_TRUE(FindViewable(d, "Detection", &dialog)) << "Ctrl+D showed no Detection dialog";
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

  // The dialog still has the keys: F10 opens the frame's menu bar on File,
  // Down opens it and A is Save Events As.
  Xdo(display, "key F10");
  Xdo(display, "key Down");
  Xdo(display, "key a");
  Shown chooser;
  ASSERT_TRUE(FindViewable(d, "Save event list as:", &chooser)) << "F10 in the Detection dialog opened no menu";
  const std::string table = scratch.path + "/stepped.evt";
  Xdo(display, "type --delay 5 '" + table + "'");
  Xdo(display, "key Return");
  ASSERT_TRUE(Gone(d, "Save event list as:"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(table); }, 15)) << "no event table was written";

  const std::vector<double> times = EventTimes(table);
  ASSERT_EQ(times.size(), 3u) << "the keys and the click left another number of events";
  EXPECT_LT(times[0], times[1]);
  EXPECT_LT(times[1], times[2]);
  // The dialog is still on the screen beside the Data window.
  Shown still;
  EXPECT_TRUE(FindViewable(d, "Detection", &still, 5));
  keep.reset();
  vyr.child.Stop();
  xvfb.Stop();
}

}  // namespace
