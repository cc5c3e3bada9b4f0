// Real windows on an X server (Xvfb), driven by synthetic input (xdotool):
// the analysis program's frame appears, a menu opens on a click, and what is
// on the screen is not blank; a small framework program's dialog and message
// box are used with the keyboard alone, and its child window is moved,
// sized and closed with the mouse on the frame.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

struct Child {
  pid_t pid = -1;
  ~Child() { Stop(); }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
    pid = -1;
  }
};

template <typename Pred>
bool WaitFor(Pred pred, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Starts Xvfb on a free display and returns its number (-1 on failure).
int StartXvfb(Child* x) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  x->pid = fork();
  if (x->pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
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

struct Shown {
  Window win = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool overrideRedirect = false;
};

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

// Distinct colours in a rectangle of the screen, and how many pixels are dark.
std::size_t Colours(Display* d, const Shown& s, int* dark) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), s.x, s.y, static_cast<unsigned>(s.w),
                          static_cast<unsigned>(s.h), AllPlanes, ZPixmap);
  if (!img) return 0;
  std::set<unsigned long> seen;
  *dark = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      seen.insert(p);
      *dark += (p & 0xFFFFFF) == 0;
    }
  XDestroyImage(img);
  return seen.size();
}

struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;


// Windows come and go while the test looks at the screen: a window that
// vanished between listing and querying is simply skipped (the default
// handler would end the whole test binary).
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// An X server of our own and a connection to it. Several servers may be
// starting on the machine at once and one may lose the race for a display
// number: then another is started.
Display* OpenServer(Child* xvfb, std::string* display) {
  XSetErrorHandler(IgnoreXErrors);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int number = StartXvfb(xvfb);
    if (number >= 0) {
      *display = ":" + std::to_string(number);
      Display* d = nullptr;
      if (WaitFor([&] { return (d = XOpenDisplay(display->c_str())) != nullptr; }, 10)) return d;
    }
    xvfb->Stop();
  }
  return nullptr;
}

// A program whose standard output is read line by line.
struct Program {
  Child child;
  int out = -1;
  std::string pending;
  std::vector<std::string> lines;
  std::size_t next = 0;
  ~Program() {
    if (out >= 0) close(out);
  }
  bool Start(const char* path, const std::string& display, bool noShm, const std::string& home = "") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    child.pid = fork();
    if (child.pid == 0) {
      close(fds[0]);
      dup2(fds[1], 1);
      setenv("DISPLAY", display.c_str(), 1);
      if (noShm) setenv("HOLMIRA_NO_SHM", "1", 1);
      if (!home.empty()) setenv("HOME", home.c_str(), 1);  // where the PDF file printer writes
      execl(path, path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    return child.pid > 0;
  }
  // The next line that starts with `prefix` (earlier other lines are
  // passed over); empty when none came in time.
  std::string Expect(const std::string& prefix, int seconds = 10) {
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
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return "";
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        lines.push_back(pending.substr(0, nl));
    }
  }
  // Two numbers after the prefix of a line.
  bool Numbers(const std::string& prefix, int* a, int* b, int seconds = 10) {
    std::string line = Expect(prefix, seconds);
    if (line.empty()) return false;
    std::istringstream in(line.substr(prefix.size()));
    return static_cast<bool>(in >> *a >> *b);
  }
};

int Xdo(const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " xdotool " + args).c_str());
}

bool FindViewable(Display* d, const std::string& name, Shown* out, int seconds = 10) {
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

bool Gone(Display* d, const std::string& name, int seconds = 10) {
  return WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (Name(d, s.win) == name) return false;
        return true;
      },
      seconds);
}

std::string Pt(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A mouse drag in small steps, as a hand makes it.
void Drag(const std::string& display, int x, int y, int dx, int dy) {
  std::string cmd = "mousemove --sync " + Pt(x, y) + " mousedown 1";
  for (int i = 1; i <= 4; ++i) cmd += " mousemove --sync " + Pt(x + dx * i / 4, y + dy * i / 4);
  cmd += " mouseup 1";
  Xdo(display, cmd);
}

TEST(X11Smoke, AnalysisProgramShowsItsFrameAndOpensAMenu) {
  if (!Have("Xvfb")) FAIL() << "Xvfb (package xvfb) is not installed";
  if (!Have("xdotool")) FAIL() << "xdotool (package xdotool) is not installed";
  Child xvfb, vyr;
  std::string display;
  Display* d = OpenServer(&xvfb, &display);
  ASSERT_NE(d, nullptr) << "Xvfb did not start";
  DisplayPtr keep(d);
  // A preferences file is present so the program does not greet first; it
  // still offers File Settings at start-up, which is cancelled with Escape.
  std::string config = "/tmp/vyr_x11_smoke_" + std::to_string(getpid());
  std::system(("mkdir -p " + config + "/Holmira && printf '10\\r\\n' > " + config + "/Holmira/Vyr.set").c_str());
  vyr.pid = fork();
  if (vyr.pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    execl(VYR_PROGRAM, "vyr", static_cast<char*>(nullptr));
    _exit(127);
  }
  Shown settings;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (!s.overrideRedirect && Name(d, s.win) == "File Settings") {
            settings = s;
            return true;
          }
        return false;
      },
      30))
      << "the File Settings dialog never appeared";
  // The keyboard alone: the dialog has it as soon as it shows.
  ASSERT_EQ(Xdo(display, "key Escape"), 0);
  EXPECT_TRUE(Gone(d, "File Settings")) << "Escape did not close File Settings";
  Shown frame;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (!s.overrideRedirect && Name(d, s.win) == "Vyr") {
            frame = s;
            return true;
          }
        return false;
      },
      30))
      << "the frame window never appeared";
  int dark = 0;
  ASSERT_TRUE(WaitFor([&] { return Colours(d, frame, &dark) >= 4; }, 10))
      << "the frame is blank";
  // The first title of the menu bar, just below the caption.
  std::string click = "DISPLAY=" + display + " xdotool mousemove --sync " +
                      std::to_string(frame.x + 20) + " " + std::to_string(frame.y + 31) +
                      " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  Shown popup;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (s.overrideRedirect) {
            popup = s;
            return true;
          }
        return false;
      },
      10))
      << "no menu opened";
  EXPECT_GT(popup.h, 40);
  ASSERT_TRUE(WaitFor([&] { return Colours(d, popup, &dark) >= 3 && dark > 20; }, 10))
      << "the open menu shows no items";
  keep.reset();
  vyr.Stop();
  xvfb.Stop();
  std::system(("rm -rf " + config).c_str());
}

// Run once with shared-memory images and once with plain ones: both ways
// of showing pixels must work.
class X11Probe : public ::testing::TestWithParam<bool> {};

TEST_P(X11Probe, DialogsByKeyboardAndChildWindowsByMouse) {
  if (!Have("Xvfb")) FAIL() << "Xvfb (package xvfb) is not installed";
  if (!Have("xdotool")) FAIL() << "xdotool (package xdotool) is not installed";
  Child xvfb;
  std::string display;
  Display* d = OpenServer(&xvfb, &display);
  ASSERT_NE(d, nullptr) << "Xvfb did not start";
  DisplayPtr keep(d);
  char home[] = "/tmp/x11_probe_XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  struct RemoveHome {
    const char* path;
    ~RemoveHome() { std::system((std::string("rm -rf '") + path + "'").c_str()); }
  } removeHome{home};
  Program probe;
  ASSERT_TRUE(probe.Start(PROBE_PROGRAM, display, GetParam(), home));
  int capX = 0, capY = 0, closeX = 0, closeY = 0, cornerX = 0, cornerY = 0;
  ASSERT_TRUE(probe.Numbers("child caption ", &capX, &capY, 30)) << "the probe did not start";
  ASSERT_TRUE(probe.Numbers("child closebox ", &closeX, &closeY));
  ASSERT_TRUE(probe.Numbers("child corner ", &cornerX, &cornerY));
  ASSERT_NE(probe.Expect("ready"), "");
  Shown frame;
  ASSERT_TRUE(FindViewable(d, "X11 Probe", &frame));
  int dark = 0;
  ASSERT_TRUE(WaitFor([&] { return Colours(d, frame, &dark) >= 4; }, 10)) << "the frame is blank";

  // The dialog, by keyboard only: Alt+F opens the File menu, D its item.
  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  Shown dialog;
  ASSERT_TRUE(FindViewable(d, "Probe Dialog", &dialog)) << "the dialog did not open";
  EXPECT_TRUE(WaitFor([&] { return Colours(d, dialog, &dark) >= 4 && dark > 20; }, 10))
      << "the dialog shows no controls";
  Xdo(display, "type 42");          // the first field has the focus
  Xdo(display, "key Tab space");    // on to the check box, and check it
  Xdo(display, "key alt+b");        // the second radio button by its letter
  Xdo(display, "key Return");       // the default button
  EXPECT_EQ(probe.Expect("dialog "), "dialog 1 value=42 check=1 radio=13");
  EXPECT_TRUE(Gone(d, "Probe Dialog"));
  // Again, left with Escape: Cancel.
  Xdo(display, "key alt+f");
  Xdo(display, "key d");
  ASSERT_TRUE(FindViewable(d, "Probe Dialog", &dialog));
  Xdo(display, "type 7");
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("dialog "), "dialog 2 value= check=0 radio=13");

  // The message box: its No button by letter, then Escape (Cancel).
  Xdo(display, "key alt+f");
  Xdo(display, "key m");
  Shown box;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Shown& s : Viewable(d))
          if (!s.overrideRedirect && s.win != frame.win && s.w > 50) {
            box = s;
            return true;
          }
        return false;
      },
      10))
      << "the message box did not open";
  EXPECT_TRUE(WaitFor([&] { return Colours(d, box, &dark) >= 4 && dark > 20; }, 10));
  Xdo(display, "key n");
  EXPECT_EQ(probe.Expect("message "), "message 3");
  Xdo(display, "key alt+f");
  Xdo(display, "key m");
  ASSERT_TRUE(WaitFor([&] { return Viewable(d).size() >= 2; }, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("message "), "message 2");

  // Printing (to the PDF file printer: no CUPS destination here) through
  // the print dialogs, confirmed with Enter.
  Xdo(display, "key alt+f");
  Xdo(display, "key p");
  Shown printDialog;
  ASSERT_TRUE(FindViewable(d, "Print Setup", &printDialog)) << "no print setup dialog";
  Xdo(display, "key Return");
  ASSERT_TRUE(FindViewable(d, "Print", &printDialog)) << "no print dialog";
  Xdo(display, "key Return");
  EXPECT_EQ(probe.Expect("print "), "print 0 pages=1");
  EXPECT_EQ(FilesIn(home), std::vector<std::string>{"Vyr Window.pdf"});
  // A long job stopped with Escape in the Printing dialog leaves nothing.
  Xdo(display, "key alt+f");
  Xdo(display, "key l");
  ASSERT_TRUE(FindViewable(d, "Print Setup", &printDialog));
  Xdo(display, "key Return");
  ASSERT_TRUE(FindViewable(d, "Print", &printDialog));
  Xdo(display, "key Return");
  Shown printing;
  ASSERT_TRUE(FindViewable(d, "Printing", &printing)) << "no Printing dialog";
  Xdo(display, "key Escape");
  EXPECT_EQ(probe.Expect("print ", 30).rfind("print 128 ", 0), 0u);
  EXPECT_TRUE(Gone(d, "Printing"));
  EXPECT_EQ(FilesIn(home), std::vector<std::string>{"Vyr Window.pdf"});

  // The child window: moved by its caption, sized by its corner, closed by
  // its close box, all on the frame's own drawing.
  int left = 0, top = 0, w = 0, h = 0;
  Drag(display, capX, capY, 60, 40);
  ASSERT_TRUE(probe.Numbers("child moved ", &left, &top));
  while (probe.Numbers("child moved ", &left, &top, 1)) {
  }
  EXPECT_EQ(left, 40 + 60);
  EXPECT_EQ(top, 40 + 40);
  Drag(display, cornerX + 60, cornerY + 40, 50, 30);
  ASSERT_TRUE(probe.Numbers("child resized ", &w, &h));
  while (probe.Numbers("child resized ", &w, &h, 1)) {
  }
  EXPECT_EQ(w, 320 + 50);
  EXPECT_EQ(h, 200 + 30);
  Xdo(display, "mousemove --sync " + Pt(closeX + 60 + 50, closeY + 40) + " click 1");
  EXPECT_EQ(probe.Expect("child closed"), "child closed");
  // A new one by the menu, with the mouse this time.
  Xdo(display, "mousemove --sync " + Pt(frame.x + 20, frame.y + 31) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdo(display, "key w");
  EXPECT_NE(probe.Expect("child caption "), "");
  // Exit through the menu ends the program.
  Xdo(display, "key alt+f");
  Xdo(display, "key x");
  EXPECT_EQ(probe.Expect("quit"), "quit");
  keep.reset();
  probe.child.Stop();
  xvfb.Stop();
}

INSTANTIATE_TEST_SUITE_P(Images, X11Probe, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("PlainImages") : std::string("SharedMemory");
                         });

}  // namespace
