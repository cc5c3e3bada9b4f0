// File > Open Data of a recording typed into the running analysis program on
// a real X server, by keyboard alone, as the window tests on X11 begin.
#pragma once

#include <string>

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
