// Xvfb, programs on it, windows by name, xdotool and screen pixels for the
// tests that run on a real X server.
#include "tests/platform/x11_session/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <set>
#include <sstream>

namespace x11test {

// Asks the shell to look the tool up on PATH; the exit status is 0 only when it is found. The name
// goes into the command as written, so it must be a plain program name.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Asks the process to end, allows about 5 seconds (50 waits of 100 ms), then kills it. The pid > 0
// test matters because kill with 0 or -1 would signal a whole group of processes. Setting pid to
// -1 at the end makes a second call do nothing.
void Child::Stop() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    int status;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // waitpid gives 0 only while the child still runs. If the loop already collected it, this call
    // gives -1 and no signal goes to a pid that may have been reused.
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  pid = -1;
}

namespace {

// Starts Xvfb on a free display and returns its number (-1 on failure).
int StartXvfb(Child* x) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  x->pid = fork();
  if (x->pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // The write end stays open across exec, and -displayfd tells the server to pick a free display
    // and write its number there. If exec fails, the child's exit closes the pipe and the parent
    // reads end of file.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its own write end, or the read below would never see end of file when the
  // server dies.
  close(fds[1]);
  // The server writes the number and its newline in two writes and stops
  // if the second one fails, so the pipe stays open until the newline came.
  std::string text;
  char c;
  for (;;) {
    ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    text += c;
  }
  close(fds[0]);
  return text.empty() ? -1 : std::atoi(text.c_str());
}

// Windows come and go while the test looks at the screen: a window that
// vanished between listing and querying is simply skipped (the default
// handler would end the whole test binary).
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Several servers may be starting on the machine at once and one may lose
// the race for a display number: then another is started.
Display* OpenServer(Child* xvfb, std::string* display) {
  // The handler applies to the whole process and is set before the first connection, so the window
  // queries below can report failure by their return value.
  XSetErrorHandler(IgnoreXErrors);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int number = StartXvfb(xvfb);
    if (number >= 0) {
      *display = ":" + std::to_string(number);
      Display* d = nullptr;
      if (WaitFor([&] { return (d = XOpenDisplay(display->c_str())) != nullptr; }, 10)) return d;
    }
    // The server of a failed attempt is ended before the next one starts, because xvfb holds only
    // one pid.
    xvfb->Stop();
  }
  return nullptr;
}

// Returns an empty string on success and otherwise the reason. Tools are checked before any
// process starts, and the window manager comes last because it needs a running display to connect
// to.
std::string StartSession(Session* s, unsigned needs) {
  if (!Have("Xvfb")) return "Xvfb (package xvfb) is not installed";
  if ((needs & kNeedsXdotool) && !Have("xdotool")) return "xdotool (package xdotool) is not installed";
  if ((needs & kNeedsXclip) && !Have("xclip")) return "xclip (package xclip) is not installed";
  s->d = OpenServer(&s->xvfb, &s->display);
  if (s->d == nullptr) return "Xvfb did not start";
  s->connection.reset(s->d);
  if ((needs & kNeedsWindowManager) && !StartFocusingWindowManager(&s->wm, s->d, s->display))
    return "the window manager did not start";
  return {};
}

// Lists the mapped direct children of the root window, bottom of the stack first. Their x and y
// are relative to the root and so are screen positions, which holds as long as no window manager
// puts them inside frames; the one below does not.
std::vector<Shown> Viewable(Display* d) {
  std::vector<Shown> out;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
      out.push_back({kids[i], a.x, a.y, a.width, a.height, a.override_redirect != 0});
  }
  if (kids) XFree(kids);
  return out;
}

std::string Name(Display* d, Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(d, w, &name) && name) s = name;
  if (name) XFree(name);
  return s;
}

// Joins the two halves of the class hint with a space, as in "xterm XTerm". A missing half leaves
// its side empty, but the space stays.
std::string ProgramClass(Display* d, Window w) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return {};
  std::string s = std::string(hint.res_name ? hint.res_name : "") + " " + (hint.res_class ? hint.res_class : "");
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return s;
}

// Polls until a normal window has exactly this title. With several matches the lowest in the stack
// is taken, and out is written only on success.
bool FindViewable(Display* d, const std::string& name, Shown* out, int seconds) {
  return WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (!s.overrideRedirect && Name(d, s.win) == name) {
            *out = s;
            return true;
          }
        return false;
      },
      seconds);
}

// For windows whose title is not known in advance. Windows 50 pixels wide or less are passed over,
// as are popups.
bool FindOtherTopLevel(Display* d, Window except, Shown* out, int seconds) {
  return WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (!s.overrideRedirect && s.win != except && s.w > 50) {
            *out = s;
            return true;
          }
        return false;
      },
      seconds);
}

bool FindPopup(Display* d, Shown* out, int seconds) {
  return WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (s.overrideRedirect) {
            *out = s;
            return true;
          }
        return false;
      },
      seconds);
}

// A window that is merely unmapped counts as gone, and so does one that never appeared. Callers
// should therefore have found the window first.
bool Gone(Display* d, const std::string& name, int seconds) {
  return WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (Name(d, s.win) == name) return false;
        return true;
      },
      seconds);
}

bool CaptureScreen(Display* d, int x, int y, int w, int h, Capture* out) {
  if (w <= 0 || h <= 0) return false;
  // Reading from the root gives what is visible on the screen, including whatever overlaps the
  // window of interest. A rectangle reaching off the screen makes the request fail, and out is
  // then left unchanged.
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return false;
  out->w = w;
  out->h = h;
  out->pixels.assign(static_cast<std::size_t>(w) * h, 0);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      out->pixels[static_cast<std::size_t>(yy) * w + xx] =
          static_cast<std::uint32_t>(XGetPixel(img, xx, yy) & 0xFFFFFF);
  XDestroyImage(img);
  return true;
}

// Counts the different colours in the window's area and, in dark, the pure black pixels. A return
// of 0 means the capture failed, since a captured area has at least one colour.
std::size_t Colours(Display* d, const Shown& s, int* dark) {
  Capture c;
  *dark = 0;
  if (!CaptureScreen(d, s.x, s.y, s.w, s.h, &c)) return 0;
  std::set<std::uint32_t> seen(c.pixels.begin(), c.pixels.end());
  for (std::uint32_t p : c.pixels) *dark += p == 0;
  return seen.size();
}

Program::~Program() {
  if (out >= 0) close(out);
}

// Runs the program with its standard output going into a pipe that Expect reads. True means only
// that the fork worked: if path cannot be run, the child exits with 127 and Expect meets end of
// file.
bool Program::Start(const char* path, const std::string& display, const std::vector<std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  child.pid = fork();
  if (child.pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    setenv("DISPLAY", display.c_str(), 1);
    // putenv keeps the pointer it is given, so each string gets its own copy that lives until
    // exec.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  out = fds[0];
  return child.pid > 0;
}

// Returns the next line that starts with prefix, or an empty string on timeout or end of output. A
// match moves next past it, so earlier lines that did not match are not looked at again: after
// finding b in a, b, c only c is left. A timeout leaves next where it was.
std::string Program::Expect(const std::string& prefix, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    for (std::size_t i = next; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) {
        next = i + 1;
        return lines[i];
      }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{out, POLLIN, 0};
    // A timeout and an interrupted poll both go back to the top, where the time left is worked out
    // again.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[512];
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) return "";
    pending.append(buf, static_cast<std::size_t>(n));
    // Only complete lines are moved to lines; a partial one waits in pending for the next read.
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      lines.push_back(pending.substr(0, nl));
  }
}

// Reads two numbers after the prefix: with prefix "size", the line "size 640 480" gives 640 and
// 480.
bool Program::Numbers(const std::string& prefix, int* a, int* b, int seconds) {
  std::string line = Expect(prefix, seconds);
  if (line.empty()) return false;
  std::istringstream in(line.substr(prefix.size()));
  return static_cast<bool>(in >> *a >> *b);
}

int Xdo(const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " xdotool " + args).c_str());
}

std::string Pt(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

void Drag(const std::string& display, int x, int y, int dx, int dy) {
  std::string cmd = "mousemove --sync " + Pt(x, y) + " mousedown 1";
  // Four steps give the program motion between press and release. Multiplying before dividing
  // makes the last step land exactly on the target: dx = 10 gives 2, 5, 7, 10.
  for (int i = 1; i <= 4; ++i) cmd += " mousemove --sync " + Pt(x + dx * i / 4, y + dy * i / 4);
  cmd += " mouseup 1";
  Xdo(display, cmd);
}

ScratchFolder::ScratchFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
  // buffer. If it fails, path stays empty and the destructor removes nothing.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
}

bool StartAnalysisProgram(Program* program, const char* path, const std::string& display,
                          const std::string& configHome) {
  std::string folder = configHome + "/Holmira";
  // A file of another version is read silently and set aside at start-up
  // (a damaged one of this version would be announced).
  if (std::system(("mkdir -p '" + folder + "' && printf '9\\r\\n' > '" + folder + "/Vyr.set'").c_str()) != 0)
    return false;
  return program->Start(path, display, {"XDG_CONFIG_HOME=" + configHome});
}

bool StartAnalysisProgramToFrame(Program* program, const char* path, Display* d, const std::string& display,
                                 const std::string& configHome, const std::vector<std::string>& settingsKeys,
                                 Shown* frame, std::string* failure) {
  if (!StartAnalysisProgram(program, path, display, configHome)) {
    *failure = "the program did not start";
    return false;
  }
  Shown settings;
  if (!FindViewable(d, "File Settings", &settings, 30)) {
    *failure = "the File Settings dialog never appeared";
    return false;
  }
  // Keys go to whichever window has the keyboard focus, so the dialog must have it by now. Key
  // results are not checked here; keys that had no effect show up as the dialog staying open.
  for (const std::string& key : settingsKeys) Xdo(display, "key " + key);
  if (!Gone(d, "File Settings")) {
    *failure = "the File Settings dialog stayed";
    return false;
  }
  if (!FindViewable(d, "Vyr", frame, 30)) {
    *failure = "the frame never appeared";
    return false;
  }
  return true;
}

namespace {

// The window manager's own loop, in its child process: it never returns.
[[noreturn]] void RunFocusingWindowManager(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) _exit(1);
  XSetErrorHandler(IgnoreXErrors);
  // The server going away ends the window manager at once: the test's own
  // exit handlers are not this process's to run.
  XSetIOErrorHandler([](Display*) -> int { _exit(0); });
  const Window root = DefaultRootWindow(d);
  // A window manager announces itself by a window named on the root
  // window and on itself.
  const Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(d, check, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XChangeProperty(d, root, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  // Only notifications are requested, not redirection: windows map themselves at the place they
  // chose, and this process hears of it afterwards.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  std::vector<Window> shown;  // in the order they were mapped
  auto focus = [&](Window w) {
    // If the focused window disappears, the server sets the focus to PointerRoot, which the unmap
    // branch below recognises as nobody having it.
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  };
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify && !ev.xmap.override_redirect && ev.xmap.window != check) {
      const Window w = ev.xmap.window;
      // Removing first keeps each window in the list once and moves a window that is mapped again
      // to the end.
      shown.erase(std::remove(shown.begin(), shown.end(), w), shown.end());
      shown.push_back(w);
      // A click on a window gives it the keyboard; the click itself goes
      // on to the window.
      XGrabButton(d, AnyButton, AnyModifier, w, False, ButtonPressMask, GrabModeSync, GrabModeAsync, None, None);
      focus(w);
    } else if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
      const Window w = ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
      const auto at = std::find(shown.begin(), shown.end(), w);
      // A closing window can send both an unmap and a destroy event; the second no longer finds it
      // and is ignored.
      if (at == shown.end()) continue;
      shown.erase(at);
      Window had = 0;
      int revert = 0;
      XGetInputFocus(d, &had, &revert);
      // The focus moves to the most recently mapped window left, but only if the closed one had it
      // or no window has it. With A, B and C mapped in that order, closing a focused C gives it to
      // B.
      if (!shown.empty() && (had == w || had == PointerRoot || had == None || had == root)) focus(shown.back());
    } else if (ev.type == ButtonPress) {
      focus(ev.xbutton.window);
      // The synchronous grab froze the pointer at the press. Replaying releases it and delivers
      // the click to the window, which by then already has the focus; without this call the
      // pointer would stay frozen.
      XAllowEvents(d, ReplayPointer, ev.xbutton.time);
      XSync(d, False);
    }
  }
}

}  // namespace

bool StartFocusingWindowManager(Child* wm, Display* d, const std::string& display) {
  wm->pid = fork();
  // The child opens its own connection and never returns from this call, so everything below runs
  // only in the parent.
  if (wm->pid == 0) RunFocusingWindowManager(display);
  if (wm->pid < 0) return false;
  const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  return WaitFor(
      [&] {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // The property on the root window appears once the child has connected and announced
        // itself, so one value there means it is running.
        const bool there = XGetWindowProperty(d, DefaultRootWindow(d), supporting, 0, 1, False, XA_WINDOW, &type,
                                              &format, &n, &after, &data) == Success &&
                           n == 1;
        if (data) XFree(data);
        return there;
      },
      10);
}

}  // namespace x11test
