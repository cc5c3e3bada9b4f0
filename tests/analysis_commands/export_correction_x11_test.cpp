// Graph export and the Correction dialog on a real X server: the program is
// started on Xvfb and a real recording is opened with the keyboard alone;
// File > Export Graph writes an EPS file that Ghostscript reads whole with
// the Data window's text, and the Correction dialog, opened with Ctrl+L
// beside the Data window, makes the leak template appear in its colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "platform/dialogs/dialogs.h"
#include "tests/analysis_windows/x11_open_recording.h"
#include "tests/platform/x11_session/x11_session.h"
#include "tests/support/output/ghostscript.h"

namespace {

using namespace x11test;

const std::string kRecording = std::string(HOLMIRA_DATA_DIR) + "/single_channel/outfinaltest985sined.abf";

TEST(RealDataGraphExportOnX11, ExportGraphThroughTheMenusWritesAnEpsThatGhostscriptReads) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_export_x11"), "");
  // The reader does not know the recording's units; its currents are pA.
  const std::string failure = run.Open(kRecording, "1e-12");
  ASSERT_TRUE(failure.empty()) << failure;

  Xdo(run.display, "key alt+f");
  Xdo(run.display, "key g");
  Shown dialog;
  ASSERT_TRUE(FindViewable(run.d, "File Export Graph", &dialog)) << "File > Export Graph showed no dialog";
  // From the height field to the file type, then Illustrator -> Clipboard -> EPS.
  Xdo(run.display, "key Tab Tab Down Down");
  Xdo(run.display, "key Return");
  Shown chooser;
  ASSERT_TRUE(FindViewable(run.d, "Export EPS as:", &chooser)) << "the EPS export asked for no file";
  const std::string eps = run.scratch->path + "/data.eps";
  Xdo(run.display, "type --delay 5 '" + eps + "'");
  Xdo(run.display, "key Return");
  ASSERT_TRUE(Gone(run.d, "Export EPS as:"));
  // The file gets its name only once it was written whole.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(eps); }, 15)) << "no EPS file came";

  EXPECT_EQ(GhostscriptNullpageExit(eps, PictureFormat::Eps), 0);
  const std::string text = GhostscriptText(eps, PictureFormat::Eps);
  EXPECT_NE(text.find("Display start"), std::string::npos) << text;
  EXPECT_NE(text.find("pA/div"), std::string::npos) << text;
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(eps, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(eps, PictureFormat::Eps, &marks));
  // The window's size at the screen's resolution, in points.
  EXPECT_GT(declared.right - declared.left, 300);
  EXPECT_GT(declared.top - declared.bottom, 200);
  // Text may reach past the box by a quarter of the 10-point font (it is
  // laid out in pixels and drawn in points); the trace stays inside.
  EXPECT_GE(marks.left, declared.left - 2.5);
  EXPECT_GE(marks.bottom, declared.bottom - 2.5);
  EXPECT_LE(marks.right, declared.right + 2.5);
  EXPECT_LE(marks.top, declared.top + 2.5);
}

TEST(RealDataCorrectionOnX11, AddAndFitLevelDrawTheTemplateInItsColour) {
  RecordingOnX11 run;
  ASSERT_EQ(run.Start("vyr_correction_x11"), "");
  // The reader does not know the recording's units; its currents are pA.
  const std::string failure = run.Open(kRecording, "1e-12");
  ASSERT_TRUE(failure.empty()) << failure;
  constexpr std::uint32_t kTemplateColour = 0xFFFF00;  // yellow
  ASSERT_TRUE(WaitFor([&] { return run.CountInFrame(0x000000) > 400; }, 30)) << "the sweep was never drawn";
  EXPECT_EQ(run.CountInFrame(kTemplateColour), 0);

  Xdo(run.display, "key ctrl+l");
  Shown dialog;
  ASSERT_TRUE(FindViewable(run.d, "Correction", &dialog)) << "Ctrl+L showed no Correction dialog";
  // A button's centre on the screen from its place in dialog units: the
  // buttons are 50 x 14 units, Add at (6, 45) and Fit Level at (62, 45).
  const int clientX = dialog.x + plat::BorderSize(), clientY = dialog.y + plat::BorderSize() + plat::CaptionHeight();
  auto press = [&](int x, int y) {
    Xdo(run.display, "mousemove " + Pt(clientX + plat::DialogUnitsX(x + 25), clientY + plat::DialogUnitsY(y + 7)) +
                         " click 1");
  };

  // The template equals the sweep over its segment: the sweep, drawn over
  // it, hides most of it, but not all.
  press(6, 45);
  int template_ = 0;
  EXPECT_TRUE(WaitFor([&] { return (template_ = run.CountInFrame(kTemplateColour)) > 0; }, 15))
      << "after Add no pixel has the template's colour";
  // Fit Level makes it the segment's mean: a line across the plot.
  press(62, 45);
  EXPECT_TRUE(WaitFor([&] { return (template_ = run.CountInFrame(kTemplateColour)) > 600; }, 15))
      << "after Fit Level " << template_ << " pixels have the template's colour";
  // The dialog is still on the screen beside the Data window.
  Shown still;
  EXPECT_TRUE(FindViewable(run.d, "Correction", &still, 5));
}

}  // namespace
