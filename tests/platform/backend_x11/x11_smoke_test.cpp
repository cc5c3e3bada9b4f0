// The analysis program on a real X server (Xvfb): its frame appears, a menu
// opens on a synthetic click, and what is on the screen is not blank.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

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
  char buf[32] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  return n > 0 ? std::atoi(buf) : -1;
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

template <typename Pred>
bool WaitFor(Pred pred, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(X11Smoke, AnalysisProgramShowsItsFrameAndOpensAMenu) {
  if (!Have("Xvfb")) FAIL() << "Xvfb (package xvfb) is not installed";
  if (!Have("xdotool")) FAIL() << "xdotool (package xdotool) is not installed";
  Child xvfb, vyr;
  int number = StartXvfb(&xvfb);
  ASSERT_GE(number, 0) << "Xvfb did not start";
  std::string display = ":" + std::to_string(number);
  Display* d = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (d = XOpenDisplay(display.c_str())) != nullptr; }, 10));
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
  std::string escape = "DISPLAY=" + display + " xdotool mousemove --sync " + std::to_string(settings.x + 20) +
                       " " + std::to_string(settings.y + 40) + " click 1 key Escape";
  ASSERT_EQ(std::system(escape.c_str()), 0);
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
  XCloseDisplay(d);
  vyr.Stop();
  xvfb.Stop();
  std::system(("rm -rf " + config).c_str());
}

}  // namespace
