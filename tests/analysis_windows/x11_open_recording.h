// The analysis program on a real X server with a recording opened by
// keyboard alone (File > Open Data, the file's name, the ABF dialog), as the
// window tests on X11 begin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The window system's headers before X11's macros.
#include "platform/core/core.h"
#include "tests/platform/x11_session/x11_session.h"

// Empty when the recording was opened; otherwise what went wrong. The ABF
// dialog takes `scaling` in its scaling field when given (the shared
// recording's units name no prefix: "1e-12" makes its values picoamperes).
inline std::string OpenRecordingByKeyboard(Display* d, const std::string& display, const std::string& recording,
                                           const char* scaling) {
  using namespace x11test;
  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  Shown chooser;
  if (!FindViewable(d, "Data file:", &chooser)) return "File > Open Data asked for no file";
  Xdo(display, "type --delay 5 '" + recording + "'");
  Xdo(display, "key Return");
  if (!Gone(d, "Data file:")) return "the file dialog stayed";
  Shown abf;
  if (!FindViewable(d, "Axon ABF (pClamp)", &abf)) return "the ABF dialog never appeared";
  if (scaling != nullptr) {
    Xdo(display, "key Tab End");
    for (int i = 0; i < 4; ++i) Xdo(display, "key BackSpace BackSpace BackSpace BackSpace BackSpace");
    Xdo(display, std::string("type ") + scaling);
  }
  Xdo(display, "key Return");
  if (!Gone(d, "Axon ABF (pClamp)")) return "the ABF dialog stayed";
  return {};
}

// A session in two steps: Start gives the X server and a scratch folder (a
// test may write its own data file there), Open starts the program with its
// preferences in the scratch folder and opens the recording. Members end in
// reverse order: the program before its scratch folder, the server last.
struct RecordingOnX11 {
  x11test::Session x11;
  Display* d = nullptr;
  std::string display;
  std::unique_ptr<x11test::ScratchFolder> scratch;
  x11test::Program vyr;
  x11test::Shown frame;

  // Empty when the server runs with what `needs` names; otherwise why not.
  std::string Start(const char* scratchPrefix, unsigned needs = x11test::kNeedsXdotool) {
    if (std::string started = StartSession(&x11, needs); !started.empty()) return started;
    d = x11.d;
    display = x11.display;
    scratch = std::make_unique<x11test::ScratchFolder>(scratchPrefix);
    if (scratch->path.empty()) return "no scratch folder";
    return {};
  }

  // Empty when every step came in time, otherwise what did not come. File
  // Settings at start-up takes the first entry of the data-file types:
  // "Axon ABF (pClamp)".
  std::string Open(const std::string& recording, const char* scaling) {
    if (!std::filesystem::exists(recording)) return "the recording " + recording + " is missing";
    std::string failure;
    if (!x11test::StartAnalysisProgramToFrame(&vyr, VYR_PROGRAM, d, display, scratch->path + "/config",
                                              {"Home", "Return"}, &frame, &failure)) {
      return failure;
    }
    return OpenRecordingByKeyboard(d, display, recording, scaling);
  }

  // Pixels of one colour in the frame; -1 when the screen could not be read.
  int CountInFrame(std::uint32_t colour) const {
    x11test::Capture c;
    if (!x11test::CaptureScreen(d, frame.x, frame.y, frame.w, frame.h, &c)) return -1;
    int n = 0;
    for (std::uint32_t p : c.pixels) n += p == colour;
    return n;
  }
};
