// What tests on a real X server share: an Xvfb of their own, the programs
// started on it with their standard output read line by line, the windows
// it shows found by name, synthetic input through xdotool, and pixels read
// back from the screen.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

// Whether a command-line tool is installed.
bool Have(const char* tool);

// A child process, ended with SIGTERM (then SIGKILL) when dropped.
struct Child {
  pid_t pid = -1;
  ~Child() { Stop(); }
  void Stop();
};

// Polls until pred holds or the time is up. A real X server works at its own
// pace, so tests on it can only look again until what they wait for is shown.
template <typename Pred>
bool WaitFor(Pred pred, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

// An X server of our own and a connection to it; null when none started.
// *display gets its name (":N"). X errors of windows that vanish while the
// test looks at them are ignored.
Display* OpenServer(Child* xvfb, std::string* display);

// A window manager of the least kind on that server, in a child process: it
// announces itself (so the programs leave captions and borders to it), and
// gives the keyboard to each window that is mapped, to a window that is
// clicked (the click goes on to the window) and, when the focused window
// goes, to the one shown before it. False when it did not come up in time.
bool StartFocusingWindowManager(Child* wm, Display* d, const std::string& display);

// What a test on a real X server stands on: a server of its own, a
// connection to it and, if asked for, the focusing window manager. Dropped,
// it closes the connection, then ends the window manager and the server;
// programs the test started after it have ended by then.
struct Session {
  Child xvfb;
  Child wm;
  DisplayPtr connection;
  Display* d = nullptr;
  std::string display;  // ":N"
};

// What a session needs besides Xvfb.
enum SessionNeeds : unsigned {
  kNeedsXvfbOnly = 0,
  kNeedsXdotool = 1u << 0,        // synthetic input
  kNeedsXclip = 1u << 1,          // reading the clipboard as another program
  kNeedsWindowManager = 1u << 2,  // StartFocusingWindowManager on the server
};

// Starts the session: empty when it runs, otherwise what is not installed
// or did not start.
std::string StartSession(Session* s, unsigned needs);

// A top-level window that is viewable, with its screen rectangle.
struct Shown {
  Window win = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool overrideRedirect = false;
};
std::vector<Shown> Viewable(Display* d);
std::string Name(Display* d, Window w);
// The window's WM_CLASS as "instance class" ("vyr Vyr"); empty when it has none.
std::string ProgramClass(Display* d, Window w);
// Waits for a viewable, managed window of that name.
bool FindViewable(Display* d, const std::string& name, Shown* out, int seconds = 10);
// Waits for the first viewable override-redirect window (an open menu).
bool FindPopup(Display* d, Shown* out, int seconds = 10);
// Waits for a managed top-level window besides `except` that is wider than
// 50 pixels (a message box, whose name the test does not know).
bool FindOtherTopLevel(Display* d, Window except, Shown* out, int seconds = 10);
// Waits until no viewable window has that name.
bool Gone(Display* d, const std::string& name, int seconds = 10);

// The screen's pixels in a rectangle, 0x00RRGGBB, row by row.
struct Capture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};
bool CaptureScreen(Display* d, int x, int y, int w, int h, Capture* out);
// Distinct colours in a rectangle of the screen, and how many pixels are black.
std::size_t Colours(Display* d, const Shown& s, int* dark);

// A program on the server whose standard output is read line by line.
struct Program {
  Child child;
  int out = -1;
  std::string pending;
  std::vector<std::string> lines;
  std::size_t next = 0;
  ~Program();
  // env: extra "NAME=value" settings.
  bool Start(const char* path, const std::string& display, const std::vector<std::string>& env = {});
  // The next line that starts with `prefix` (earlier other lines are passed
  // over); empty when none came in time.
  std::string Expect(const std::string& prefix, int seconds = 10);
  // Two numbers after the prefix of a line.
  bool Numbers(const std::string& prefix, int* a, int* b, int seconds = 10);
};

// Runs xdotool with the arguments on the display; its exit code.
int Xdo(const std::string& display, const std::string& args);
std::string Pt(int x, int y);
// A mouse drag in small steps, as a hand makes it.
void Drag(const std::string& display, int x, int y, int dx, int dy);

// A scratch folder made for one test and removed with everything in it.
struct ScratchFolder {
  std::string path;
  explicit ScratchFolder(const char* prefix);
  ~ScratchFolder();
};

// Starts the analysis program on the display with its preferences under
// configHome (XDG_CONFIG_HOME): a preferences file of another version is
// written first, so the program neither greets nor reports a damaged file;
// File Settings still opens at start-up.
bool StartAnalysisProgram(Program* program, const char* path, const std::string& display,
                          const std::string& configHome);

// StartAnalysisProgram, then the File Settings dialog of start-up answered
// with the xdotool keys, one press each, and the frame found: false, with
// what did not come in *failure, when a step did not happen in time.
bool StartAnalysisProgramToFrame(Program* program, const char* path, Display* d, const std::string& display,
                                 const std::string& configHome, const std::vector<std::string>& settingsKeys,
                                 Shown* frame, std::string* failure);

}  // namespace x11test
