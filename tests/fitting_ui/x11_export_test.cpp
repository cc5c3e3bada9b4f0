// The real fitting program on an X server (Xvfb) of 120 dots per inch, by
// keyboard only: a table opened, the Amplitude/Duration window and the
// Amplitude Histogram exported as EPS at the screen's resolution through
// File > Export Graph, read back by Ghostscript; "Do not show this dialog on
// startup" checked in File Settings, Exit, and at the next start File
// Settings stays away: the preferences file kept it, with the resolution
// the first export took from the screen.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fitting_ui/export_readback.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/platform/x11_session/x11_session.h"
#include "tests/support/read_whole.h"

namespace {

using namespace x11test;

// Red pixels in a part of the screen: a scatter plot's markers.
int RedPixels(Display* d, const Shown& s) {
  Capture c;
  if (!CaptureScreen(d, s.x, s.y, s.w, s.h, &c)) return 0;
  int n = 0;
  for (std::uint32_t p : c.pixels) {
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    n += r > 215 && g < 40 && b < 40;
  }
  return n;
}

// The screen's resolution as programs read it from the server's resources.
void SetScreenDpi(Display* d, int dpi) {
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(d, False);
}

// Line `number` (1-based) of a CR LF text.
std::string LineOf(const std::string& text, int number) {
  std::size_t at = 0;
  for (int n = 1; n < number && at != std::string::npos; ++n) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos) return "";
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST(X11PirnelExport, AnEpsExportReadsBackAndASettingOutlivesExit) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXdotool), "");
  Display* d = x11.d;
  const std::string& display = x11.display;
  SetScreenDpi(d, 120);
  ScratchFolder scratch("pirnel_export_x11");
  ASSERT_FALSE(scratch.path.empty());
  const std::string table = scratch.path + "/seed.evt";
  { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{4, 30, 10.0, 0.5, 0.25}); }
  const std::string eps = scratch.path + "/scatter.eps";
  const std::string histogram = scratch.path + "/histogram.eps";
  const std::string settings = scratch.path + "/Holmira/Pirnel.set";

  {
    Program pirnel;
    ASSERT_TRUE(pirnel.Start(PIRNEL_PROGRAM, display, {"XDG_CONFIG_HOME=" + scratch.path}));
    ASSERT_TRUE(WaitFor([&] { return !Viewable(d).empty(); }, 30)) << "the welcome never appeared";
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    Shown shown;
    ASSERT_TRUE(FindViewable(d, "File Settings", &shown, 30)) << "File Settings never appeared";
    ASSERT_EQ(Xdo(display, "key alt+d"), 0);     // "&Do not show this dialog on startup"
    ASSERT_EQ(Xdo(display, "key Return"), 0);    // "O&pen..."
    ASSERT_TRUE(FindViewable(d, "Data file:", &shown, 30)) << "File > Open's file dialog never appeared";
    ASSERT_EQ(Xdo(display, "type --delay 5 '" + table + "'"), 0);
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    ASSERT_TRUE(Gone(d, "Data file:"));
    Shown frame;
    ASSERT_TRUE(FindViewable(d, "Pirnel", &frame, 30));

    ASSERT_EQ(Xdo(display, "key alt+v"), 0);
    ASSERT_EQ(Xdo(display, "key p"), 0);  // "Am&plitude/Duration"
    // The seeded levels' markers lie on one another: one square of 2 x 2.
    ASSERT_TRUE(WaitFor([&] { return RedPixels(d, frame) >= 4; }, 30))
        << "the Amplitude/Duration window never showed its markers";
    ASSERT_EQ(Xdo(display, "key alt+f"), 0);
    ASSERT_EQ(Xdo(display, "key g"), 0);  // "Export &Graph.."
    ASSERT_TRUE(FindViewable(d, "Export Graph", &shown, 30)) << "Export Graph never appeared";
    // From the height field to the file type, then Illustrator, Clipboard, EPS.
    ASSERT_EQ(Xdo(display, "key Tab Tab Down Down"), 0);
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    ASSERT_TRUE(FindViewable(d, "Export EPS as:", &shown, 30)) << "the EPS file dialog never appeared";
    ASSERT_EQ(Xdo(display, "type --delay 5 '" + eps + "'"), 0);
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(eps); }, 30)) << "no EPS was written";
    ASSERT_TRUE(Gone(d, "Export EPS as:"));
    ExpectEpsReadsBack(eps, "Duration");

    // The Amplitude Histogram (a window inside the frame, in front once the
    // menu command has run); the dialog offers EPS again.
    ASSERT_EQ(Xdo(display, "key alt+v"), 0);
    ASSERT_EQ(Xdo(display, "key a"), 0);  // "&Amplitude Histogram"
    ASSERT_EQ(Xdo(display, "key alt+f"), 0);
    ASSERT_EQ(Xdo(display, "key g"), 0);
    ASSERT_TRUE(FindViewable(d, "Export Graph", &shown, 30)) << "Export Graph never appeared";
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    ASSERT_TRUE(FindViewable(d, "Export EPS as:", &shown, 30)) << "the EPS file dialog never appeared";
    ASSERT_EQ(Xdo(display, "type --delay 5 '" + histogram + "'"), 0);
    ASSERT_EQ(Xdo(display, "key Return"), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(histogram); }, 30)) << "no histogram EPS was written";
    ASSERT_TRUE(Gone(d, "Export EPS as:"));
    ExpectEpsReadsBack(histogram, "Counts");

    ASSERT_EQ(Xdo(display, "key alt+f"), 0);
    ASSERT_EQ(Xdo(display, "key x"), 0);  // "E&xit" writes the preferences
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(settings); }, 30)) << "Exit wrote no preferences";
    ASSERT_TRUE(Gone(d, "Pirnel", 30));
  }
  const std::string kept = ReadWhole(settings);
  EXPECT_EQ(kept.substr(0, 6), "8\r\n1\r\n");
  EXPECT_EQ(LineOf(kept, 161), "2") << "EPS";
  EXPECT_EQ(std::atof(LineOf(kept, 162).c_str()), 120.0) << "the export took the screen's resolution";

  Program again;
  ASSERT_TRUE(again.Start(PIRNEL_PROGRAM, display, {"XDG_CONFIG_HOME=" + scratch.path}));
  // No welcome and no File Settings: File > Open comes at once.
  Shown files;
  ASSERT_TRUE(FindViewable(d, "Data file:", &files, 30)) << "the start did not go straight to File > Open";
  Shown settingsDialog;
  EXPECT_FALSE(FindViewable(d, "File Settings", &settingsDialog, 1));
  again.child.Stop();
}

}  // namespace
