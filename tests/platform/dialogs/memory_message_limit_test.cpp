// The frame's memory message under a real limit of the address space, in a
// child process: a file dialog that cannot be made for lack of memory is
// told by the frame's memory message, on screen with its words, also where
// the memory reserve's first part was spent before (on a text drawn with
// it, say) and again after the message was shown once; nothing goes to
// standard error while the frame is there to show it. Only without a frame
// is the shortage said there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "tests/platform/dialogs/box_ink.h"
#include "tests/support/address_space.h"
#include "tests/support/child_result.h"

namespace {

using namespace plat;
using plat::testing::DialogDriver;
using plat::testing::Harness;

// As long as the analysis program's memory message, so that its box is as
// large as the one the programs show.
constexpr const char* kMemoryText =
    "Insufficient memory for the window/dialog. You can either select \"Settings\" in the \"File\" menu, reduce "
    "\"Sweep points\" and \"Event table entries\" or close other applications to free up memory.";

MsgParam FrameProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id != kMsgMemoryShortage) return DefaultProc(win, id, wp, lp);
  ShowMessageBoxWindow(win, kMemoryText, "", 0, kIconStop, 1);
  return 0;
}

// The state of the memory reserve when the limit comes.
enum class ReserveBefore {
  Held,        // the whole reserve is held
  FirstSpent,  // its first part was let go for something else, and that memory is taken
  NeverTaken,  // the program took none
};

struct LimitCase {
  const char* name;
  bool frame;  // a frame is shown and owns the file dialog
  ReserveBefore reserve;
  bool messageShown;      // the frame's memory message comes each time
  const char* said;       // standard error
};

// What one opening of the file dialog under the limit showed.
struct Opening {
  bool dialogShown = false;
  bool messageShown = false;
  bool messageWhole = false;  // its text is the message and its words are drawn
};

struct LimitOutcome {
  bool limited = false;
  Opening openings[2];
  int failures = 0;  // the harness's own: an unexpected dialog, a script never used
  char said[512] = {};
};

// Opens the file dialog over the frame: the dialog or the memory message is
// answered by its script, whichever comes.
[[maybe_unused]] Opening OpenFileDialog(Harness& h, WinId frame) {
  Opening o;
  h.OnFileDialog([&o](DialogDriver& d) {
    o.dialogShown = true;
    d.Click(2);
  });
  h.OnMessageBox([&o](DialogDriver& d) {
    PumpMessages();
    o.messageShown = true;
    o.messageWhole = d.Text(kMessageBoxTextId) == kMemoryText && WordsInkOf(d.Dialog()) > 0;
    d.Click(kAnswerOk);
  });
  FileDialogRequest request;
  request.title = "Event file:";
  std::string chosen;
  RunFileChooser(frame, request, &chosen);
  h.Pump();
  return o;
}

// What the heap is left to grow by: more than the least it grows by at a
// time (glibc's 128 KiB of padding), less than any dialog or box needs.
constexpr rlim_t kHeapRoom = 256 << 10;

// Blocks of the balloon that fills the address space: each holds the one
// made before it, so that the balloon needs no memory of its own.
struct BalloonBlock {
  BalloonBlock* previous;
};

// Limits the address space to what is in use, fills every free block the
// heap kept within it, then allows `room` more: the process has that much
// memory and no more, whatever its heap held before. False when the limit
// cannot be set. The balloon is never freed; the child process ends.
[[maybe_unused]] bool LeaveRoom(rlim_t room) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = AddressSpaceInUse();
  if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
  BalloonBlock* balloon = nullptr;
  if (limit.rlim_cur == 0) return false;
  for (std::size_t size : {std::size_t{4096}, std::size_t{256}, sizeof(BalloonBlock)}) {
    while (void* block = std::malloc(size)) balloon = new (block) BalloonBlock{balloon};
  }
  limit.rlim_cur = AddressSpaceInUse() + room;
  return limit.rlim_cur > room && setrlimit(RLIMIT_AS, &limit) == 0;
}

// In a child process: a frame is shown (or none) and the reserve taken as
// the case says, then the process is left a little room for the heap, and
// the file dialog is opened twice, the program waiting between the two as
// its loop does.
[[maybe_unused]] LimitOutcome OpenUnderLimit(const LimitCase& c) {
  char errors[] = "/tmp/memory_message_limit_XXXXXX";
  const int errorsFd = mkstemp(errors);
  if (errorsFd < 0) return LimitOutcome{};
  LimitOutcome out = ResultOfChild<LimitOutcome>([&c, errorsFd] {
    LimitOutcome r;
    {
      Harness h;
      h.ReportFailuresWith([&r](const std::string&) { ++r.failures; });
      InstallWindowDrawing();
      PrepareFonts();
      SetProgramName("Probe");
      WindowClass cls;
      cls.name = "Frame";
      cls.proc = FrameProc;
      RegisterWindowClass(cls);
      CreateInfo ci;
      ci.className = "Frame";
      ci.title = "Program";
      ci.style = kStyleOverlapped;
      ci.x = 20;
      ci.y = 20;
      ci.width = 800;
      ci.height = 600;
      const WinId frame = c.frame ? CreateWindowFrom(ci) : kNoWindow;
      if (c.frame) ShowWindow(frame, kShowNormal);
      h.Pump();
      if (c.reserve != ReserveBefore::NeverTaken) TakeMemoryReserve();
      if (c.reserve == ReserveBefore::FirstSpent) LetGoOfMemoryReserve();
      dup2(errorsFd, 2);
      rlimit whole{};
      getrlimit(RLIMIT_AS, &whole);
      r.limited = LeaveRoom(kHeapRoom);
      r.openings[0] = OpenFileDialog(h, frame);
      // Between two inputs the program's loop takes back what it can of the
      // reserve.
      TakeBackMemoryReserve();
      r.openings[1] = OpenFileDialog(h, frame);
      setrlimit(RLIMIT_AS, &whole);
    }
    return r;
  });
  std::ifstream said(errors);
  std::stringstream text;
  text << said.rdbuf();
  std::snprintf(out.said, sizeof out.said, "%s", text.str().c_str());
  close(errorsFd);
  std::remove(errors);
  return out;
}

TEST(MemoryMessageLimitTest, AFileDialogWithoutMemoryIsToldOnScreenEveryTime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit that tells anything";
#else
  const LimitCase cases[] = {
      {"the whole reserve held", true, ReserveBefore::Held, true, ""},
      {"the reserve's first part spent before", true, ReserveBefore::FirstSpent, true, ""},
      {"no frame", false, ReserveBefore::NeverTaken, false,
       "Probe: not enough memory to show a dialog.\nProbe: not enough memory to show a dialog.\n"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LimitOutcome r = OpenUnderLimit(c);
    ASSERT_TRUE(r.limited);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "first opening" : "second opening");
      const Opening& o = r.openings[i];
      EXPECT_FALSE(o.dialogShown) << "the limit leaves no room for the file dialog";
      EXPECT_EQ(o.messageShown, c.messageShown);
      EXPECT_EQ(o.messageWhole, c.messageShown);
    }
    // The scripts of what did not come were never used.
    EXPECT_EQ(r.failures, c.messageShown ? 2 : 4);
    EXPECT_STREQ(r.said, c.said);
  }
#endif
}

}  // namespace
