// Dialogs without the memory for their windows: a modal dialog, the file
// and colour choosers, a drop-down list and a message box are either shown
// whole or not at all, with the frame told and its memory message on
// screen; only a message box with no frame to tell of it says its text on
// standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "tests/platform/dialogs/box_ink.h"

using namespace plat;
using plat::res::ControlKind;
using plat::testing::DialogDriver;
using plat::testing::Harness;

namespace {

enum : std::int32_t { kOk = 1, kCancel = 2, kEdit = 10, kCombo = 11 };
constexpr res::ControlTemplate kControls[] = {
    {ControlKind::Edit, kEdit, "", 6, 6, 60, 12, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::DropDownList, kCombo, "", 70, 6, 60, 12, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::PushButton, kOk, "OK", 6, 24, 50, 14, res::kCtlTabStop | res::kCtlGroup | res::kCtlDefault, 0},
    {ControlKind::PushButton, kCancel, "Cancel", 60, 24, 50, 14, res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kAsk{600, "Ask", 140, 44, kControls};

MsgParam AskProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam) {
  if (msg == kMsgDialogInit) {
    ListAddItem(dlg, kCombo, "one");
    ListAddItem(dlg, kCombo, "two");
    return 1;
  }
  if (msg != kMsgCommand) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  if (id == kOk || id == kCancel) EndDialog(dlg, id);
  return 1;
}

std::vector<ShortageKind> gTold;

// What the frame does when told of a shortage, besides noting it.
enum class MemoryMessage {
  None,       // nothing: the test looks only at what it was told
  Shown,      // its memory message box, which a script answers
  ShortOnce,  // that box, the first of whose allocations fails
};
MemoryMessage gMemoryMessage = MemoryMessage::None;
constexpr const char* kMemoryText = "Out of memory.\nClose something.";
constexpr const char* kDiskFullText = "Disk full.\nNothing was saved.";

MsgParam FrameProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id != kMsgMemoryShortage) return DefaultProc(win, id, wp, lp);
  gTold.push_back(static_cast<ShortageKind>(wp));
  if (gMemoryMessage == MemoryMessage::None) return 0;
  if (gMemoryMessage == MemoryMessage::ShortOnce) ArmAllocationFailure(1);
  ShowMessageBoxWindow(win, kMemoryText, "", 0, kIconStop, 1);
  ArmAllocationFailure(0);
  return 0;
}

// One try with the n-th allocation failing, on a window system of its own
// with a frame shown (or none): the harness's failures (an unused script is
// one), the shortages the frame was told, and whatever the try returns.
struct Attempt {
  std::vector<std::string> failures;
  std::vector<ShortageKind> told;
  long result = 0;
  bool shown = false;
  int dialogsLeft = 0;
};

template <class Try>
Attempt AttemptWithFailure(long n, Try attempt, bool withFrame = true) {
  Attempt out;
  gTold.clear();
  {
    Harness h;
    h.ReportFailuresWith([&](const std::string& s) { out.failures.push_back(s); });
    InstallWindowDrawing();
    WindowClass c;
    c.name = "Told";
    c.proc = FrameProc;
    RegisterWindowClass(c);
    CreateInfo ci;
    ci.className = "Told";
    ci.style = kStyleOverlapped;
    const WinId frame = withFrame ? CreateWindowFrom(ci) : kNoWindow;
    if (withFrame) ShowWindow(frame, kShowNormal);
    ArmAllocationFailure(n);
    out.result = attempt(h, frame, &out.shown);
    ArmAllocationFailure(0);
    h.Pump();
    for (WinId w : GetChildren(kNoWindow)) out.dialogsLeft += w != frame;
    out.told = gTold;
  }
  return out;
}

// What a script saw of the frame's memory message.
struct MemoryMessageSeen {
  bool shown = false;
  bool whole = false;  // its text, with its words and its button's label drawn
};

// Answers the frame's memory message, noting whether it showed its words.
void AnswerMemoryMessage(Harness& h, MemoryMessageSeen* seen) {
  h.OnMessageBox([seen](DialogDriver& d) {
    PumpMessages();
    seen->shown = true;
    seen->whole = d.Text(kMessageBoxTextId) == kMemoryText && WordsInkOf(d.Dialog()) > 0;
    d.Click(kAnswerOk);
  });
}

// Every allocation of a modal dialog failing in turn: the dialog runs whole
// (its script answers it) or not at all (-1, no window of it left, the
// frame told of a dialog).
TEST(DialogShortageTest, AModalDialogRunsWholeOrNotAtAllWithTheFrameTold) {
  long n = 1;
  for (; n < 64; ++n) {
    const Attempt a = AttemptWithFailure(n, [](Harness& h, WinId frame, bool* shown) {
      h.OnModal(kAsk.id, [shown](DialogDriver& d) {
        *shown = d.Enabled(kOk) && d.Enabled(kCancel) && GetDialogItem(d.Dialog(), kEdit) != kNoWindow;
        d.Click(kOk);
      });
      return static_cast<long>(RunDialogBox(&kAsk, frame, AskProc, nullptr));
    });
    EXPECT_EQ(a.dialogsLeft, 0) << n;
    if (a.result == kOk) {
      EXPECT_TRUE(a.shown) << n;
      EXPECT_TRUE(a.told.empty()) << n;
      EXPECT_TRUE(a.failures.empty()) << n;
      break;
    }
    EXPECT_EQ(a.result, -1) << n;
    EXPECT_EQ(a.told, std::vector<ShortageKind>{ShortageKind::Dialog}) << n;
    EXPECT_EQ(a.failures, std::vector<std::string>{"a dialog script was never used (template 600)"}) << n;
  }
  EXPECT_GT(n, 4) << "the dialog and each of its controls ask for memory";
  EXPECT_LT(n, 64);
}

// The choosers, a template dialog and a message box, when their first
// window cannot be made, show nothing and tell the frame of a dialog: the
// one that owns them, or the program's frame where they have no owner.
TEST(DialogShortageTest, AWindowThatCannotBeMadeTellsTheFrameWithOrWithoutAnOwner) {
  struct Case {
    const char* name;
    long (*request)(WinId owner);
  };
  const Case cases[] = {
      {"file chooser",
       [](WinId owner) {
         std::string chosen;
         return static_cast<long>(RunFileChooser(owner, FileDialogRequest{}, &chosen));
       }},
      {"colour chooser",
       [](WinId owner) {
         ColorChoice chosen;
         return static_cast<long>(RunColorChooser(owner, {1, 2, 3}, &chosen, nullptr));
       }},
      {"template dialog",
       [](WinId owner) { return static_cast<long>(RunDialogBox(&kAsk, owner, AskProc, nullptr) == -1 ? 0 : 1); }},
      {"message box",
       [](WinId owner) { return static_cast<long>(ShowMessageBoxWindow(owner, "Disk full.", "", 0, 1, 1)); }},
  };
  SetProgramName("Probe");
  for (const Case& c : cases) {
    for (const bool owned : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (owned ? ", owned by the frame" : ", without an owner"));
      ::testing::internal::CaptureStderr();
      const Attempt a = AttemptWithFailure(
          1, [&](Harness&, WinId frame, bool*) { return c.request(owned ? frame : kNoWindow); });
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(a.told, std::vector<ShortageKind>{ShortageKind::Dialog});
      EXPECT_EQ(a.dialogsLeft, 0);
    }
  }
  SetProgramName("");
}

// Every allocation of the file dialog failing in turn, the frame showing
// its memory message when told: either the dialog runs whole (its folder
// and its list filled) or the memory message is on screen with its words,
// and nothing goes to standard error.
TEST(DialogShortageTest, TheFileDialogRunsWholeOrTheMemoryMessageIsShown) {
  SetProgramName("Probe");
  gMemoryMessage = MemoryMessage::Shown;
  long n = 1;
  for (; n < 64; ++n) {
    MemoryMessageSeen seen;
    bool whole = false;
    ::testing::internal::CaptureStderr();
    const Attempt a = AttemptWithFailure(n, [&](Harness& h, WinId frame, bool* shown) {
      h.OnFileDialog([&whole, shown](DialogDriver& d) {
        *shown = true;
        whole = !d.Text(kFileFolderTextId).empty() && GetListBoxItemRect(d.Dialog(), kFileListId, 0).width() > 0;
        d.Click(2);
      });
      AnswerMemoryMessage(h, &seen);
      FileDialogRequest request;
      request.title = "Event file:";
      std::string chosen;
      return static_cast<long>(RunFileChooser(frame, request, &chosen));
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << n;
    EXPECT_EQ(a.result, 0) << n;
    EXPECT_EQ(a.dialogsLeft, 0) << n;
    // The script of what did not come was never used.
    EXPECT_EQ(a.failures.size(), 1u) << n;
    if (a.shown) {
      EXPECT_TRUE(whole) << n;
      EXPECT_FALSE(seen.shown) << n;
      EXPECT_TRUE(a.told.empty()) << n;
      break;
    }
    EXPECT_EQ(a.told, std::vector<ShortageKind>{ShortageKind::Dialog}) << n;
    EXPECT_TRUE(seen.shown) << n;
    EXPECT_TRUE(seen.whole) << n;
  }
  gMemoryMessage = MemoryMessage::None;
  SetProgramName("");
  EXPECT_GT(n, 4) << "the dialog and each of its controls ask for memory";
  EXPECT_LT(n, 64);
}

// A drop-down list that cannot open leaves its dialog as it was and tells
// the frame; the dialog goes on.
TEST(DialogShortageTest, ADropDownListThatCannotOpenTellsTheFrameAndTheDialogGoesOn) {
  const Attempt a = AttemptWithFailure(0, [](Harness& h, WinId frame, bool* shown) {
    h.OnModal(kAsk.id, [shown](DialogDriver& d) {
      ArmAllocationFailure(1);
      d.Click(kCombo);
      ArmAllocationFailure(0);
      bool listOpen = false;
      for (WinId w : GetChildren(kNoWindow)) listOpen |= GetSurfaceKind(w) == SurfaceKind::PopupMenu;
      *shown = d.Open() && !listOpen;
      d.Click(kOk);
    });
    return static_cast<long>(RunDialogBox(&kAsk, frame, AskProc, nullptr));
  });
  EXPECT_EQ(a.result, kOk);
  EXPECT_TRUE(a.shown);
  EXPECT_EQ(a.told, std::vector<ShortageKind>{ShortageKind::Window});
  EXPECT_TRUE(a.failures.empty());
}

// Every allocation of a message box failing in turn: the box is shown with
// its words drawn (its text and its button's label), or not at all, with
// the frame told of a dialog at once, so that the program's memory message
// stands in for it, and nothing on standard error.
TEST(DialogShortageTest, AMessageBoxShowsItsWordsOrTheFrameIsTold) {
  SetProgramName("Probe");
  long n = 1;
  for (; n < 64; ++n) {
    std::string text;
    int textInk = 0;
    int buttonInk = 0;
    std::size_t toldAtOnce = 0;
    ::testing::internal::CaptureStderr();
    const Attempt a = AttemptWithFailure(n, [&](Harness& h, WinId frame, bool* shown) {
      h.OnMessageBox([&, shown](DialogDriver& d) {
        PumpMessages();
        *shown = true;
        text = d.Text(kMessageBoxTextId);
        textInk = InkOf(d.Dialog(), kMessageBoxTextId);
        buttonInk = InkOf(d.Dialog(), kAnswerOk);
        d.Click(kAnswerOk);
      });
      const long answer = ShowMessageBoxWindow(frame, "Disk full.\nNothing was saved.", "", 0, 1, 1);
      toldAtOnce = gTold.size();
      return answer;
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << n;
    EXPECT_EQ(a.dialogsLeft, 0) << n;
    if (a.shown) {
      EXPECT_EQ(a.result, kAnswerOk) << n;
      EXPECT_EQ(text, "Disk full.\nNothing was saved.") << n;
      EXPECT_GT(textInk, 0) << n;
      EXPECT_GT(buttonInk, 0) << n;
      EXPECT_TRUE(a.told.empty()) << n;
      EXPECT_TRUE(a.failures.empty()) << n;
      break;
    }
    EXPECT_EQ(a.result, 0) << n;
    EXPECT_EQ(a.told, std::vector<ShortageKind>{ShortageKind::Dialog}) << n;
    // Before the box's call returns, while the reserve's memory is there
    // for the memory message and nothing else has taken it.
    EXPECT_EQ(toldAtOnce, 1u) << n;
  }
  SetProgramName("");
  EXPECT_GT(n, 3) << "the words, the box and each of its controls ask for memory";
  EXPECT_LT(n, 64);
}

// A message box that cannot be made while a frame is there is told by the
// frame, also where it has no owner; the frame's memory message itself,
// short of memory once, gets the reserve's last part and is shown with its
// words; so is a box that no frame can tell. Nothing goes to standard error
// (only a box that cannot be made even then, which a real limit shows, see
// memory_message_limit_test.cpp).
TEST(DialogShortageTest, AMessageBoxThatCannotBeMadeIsOnScreenWhileAWindowCanShowIt) {
  struct Case {
    const char* name;
    bool frame;
    bool owned;
    MemoryMessage memoryMessage;
    std::vector<ShortageKind> told;
    const char* shown;  // the text of the box on screen
  };
  const Case cases[] = {
      {"no owner, a frame shown", true, false, MemoryMessage::Shown, {ShortageKind::Dialog}, kMemoryText},
      {"the memory message short once", true, true, MemoryMessage::ShortOnce, {ShortageKind::Dialog}, kMemoryText},
      {"no frame", false, false, MemoryMessage::Shown, {}, kDiskFullText},
  };
  SetProgramName("Probe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMemoryMessage = c.memoryMessage;
    std::string text;
    int ink = 0;
    ::testing::internal::CaptureStderr();
    const Attempt a = AttemptWithFailure(
        1,
        [&](Harness& h, WinId frame, bool* shown) {
          h.OnMessageBox([&, shown](DialogDriver& d) {
            PumpMessages();
            *shown = true;
            text = d.Text(kMessageBoxTextId);
            ink = WordsInkOf(d.Dialog());
            d.Click(kAnswerOk);
          });
          return static_cast<long>(ShowMessageBoxWindow(c.owned ? frame : kNoWindow, kDiskFullText, "", 0, 1, 1));
        },
        c.frame);
    gMemoryMessage = MemoryMessage::None;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(a.shown);
    EXPECT_EQ(text, c.shown);
    EXPECT_GT(ink, 0);
    // The caller's box answers OK only where it was shown itself.
    EXPECT_EQ(a.result, c.told.empty() ? kAnswerOk : 0);
    EXPECT_EQ(a.told, c.told);
    EXPECT_TRUE(a.failures.empty());
    EXPECT_EQ(a.dialogsLeft, 0);
  }
  SetProgramName("");
}

}  // namespace
