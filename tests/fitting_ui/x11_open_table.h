// The fitting program started on a real X server with an event table opened
// by keyboard alone, as its window tests on X11 begin.
#pragma once

#include <string>

#include "tests/platform/x11_session/x11_session.h"

// Starts the program with its preferences under configHome, where none are
// yet: Enter answers the welcome, Enter takes File Settings' default button
// "O&pen...", and the table's name goes into File > Open's dialog. Empty when
// the frame came, with its place in *frame; otherwise what did not happen.
inline std::string StartFittingProgramWithTable(x11test::Program* pirnel, Display* d, const std::string& display,
                                                const std::string& configHome, const std::string& table,
                                                x11test::Shown* frame) {
  using namespace x11test;
  if (!pirnel->Start(PIRNEL_PROGRAM, display, {"XDG_CONFIG_HOME=" + configHome})) return "the program did not start";
  // Without preferences the program greets first: the box has the keyboard.
  if (!WaitFor([&] { return !Viewable(d).empty(); }, 30)) return "the welcome never appeared";
  if (Xdo(display, "key Return") != 0) return "xdotool failed";
  Shown shown;
  if (!FindViewable(d, "File Settings", &shown, 30)) return "File Settings never appeared";
  if (Xdo(display, "key Return") != 0) return "xdotool failed";
  if (!FindViewable(d, "Data file:", &shown, 30)) return "File > Open's file dialog never appeared";
  if (Xdo(display, "type --delay 5 '" + table + "'") != 0) return "xdotool failed";
  if (Xdo(display, "key Return") != 0) return "xdotool failed";
  if (!Gone(d, "Data file:")) return "the file dialog stayed";
  if (!FindViewable(d, "Pirnel", frame, 30)) return "the frame never appeared";
  return {};
}
