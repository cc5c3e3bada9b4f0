// Dialogs without the memory for their windows: a modal dialog, the file
// and colour choosers, a drop-down list and a message box are either shown
// whole or not at all, with the frame told; a message box with no window
// left to tell of it says its text on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"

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
// Whether the frame's memory message finds no memory for its box either.
bool gMemoryMessageFails = false;

MsgParam FrameProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id != kMsgMemoryShortage) return DefaultProc(win, id, wp, lp);
  gTold.push_back(static_cast<ShortageKind>(wp));
  if (gMemoryMessageFails) {
    ArmAllocationFailure(1);
    ShowMessageBoxWindow(win, "Out of memory.\nClose something.", "", 0, 1, 1);
    ArmAllocationFailure(0);
  }
  return 0;
}

// One try with the n-th allocation failing, on a window system of its own:
// the harness's failures (an unused script is one), the shortages the frame
// was told, and whatever the try returns.
struct Attempt {
  std::vector<std::string> failures;
  std::vector<ShortageKind> told;
  long result = 0;
  bool shown = false;
  int dialogsLeft = 0;
};

template <class Try>
Attempt AttemptWithFailure(long n, Try attempt) {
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
    const WinId frame = CreateWindowFrom(ci);
    ShowWindow(frame, kShowNormal);
    ArmAllocationFailure(n);
    out.result = attempt(h, frame, &out.shown);
    ArmAllocationFailure(0);
    h.Pump();
    for (WinId w : GetChildren(kNoWindow)) out.dialogsLeft += w != frame;
    out.told = gTold;
  }
  return out;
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

// The file and colour choosers, when their first window cannot be made,
// choose nothing and tell the frame of a dialog.
TEST(DialogShortageTest, TheChoosersChooseNothingAndTellTheFrame) {
  const Attempt file = AttemptWithFailure(1, [](Harness&, WinId frame, bool*) {
    FileDialogRequest request;
    std::string chosen;
    return static_cast<long>(RunFileChooser(frame, request, &chosen));
  });
  EXPECT_EQ(file.result, 0);
  EXPECT_EQ(file.told, std::vector<ShortageKind>{ShortageKind::Dialog});
  EXPECT_EQ(file.dialogsLeft, 0);
  const Attempt colour = AttemptWithFailure(1, [](Harness&, WinId frame, bool*) {
    ColorChoice chosen;
    return static_cast<long>(RunColorChooser(frame, {1, 2, 3}, &chosen, nullptr));
  });
  EXPECT_EQ(colour.result, 0);
  EXPECT_EQ(colour.told, std::vector<ShortageKind>{ShortageKind::Dialog});
  EXPECT_EQ(colour.dialogsLeft, 0);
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

// Dark pixels in the backing image of a box's control: its words drawn.
int InkOf(WinId box, std::int32_t id) {
  const Image* img = GetBackingImage(GetDialogItem(box, id));
  int ink = 0;
  if (img)
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) ink += img->at(x, y) == 0;
  return ink;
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

// Where no window is left to tell of it, a message box that cannot be made
// puts its text, on one line, after the program's name on standard error:
// one without an owner, and the frame's memory message itself (which is
// not told again, so the telling ends).
TEST(DialogShortageTest, AMessageBoxWithNoWindowLeftToTellItSaysItsTextOnStandardError) {
  struct Case {
    const char* name;
    bool owned;
    std::string said;
    std::vector<ShortageKind> told;
  };
  const Case cases[] = {
      {"no owner", false, "Probe: Disk full. Nothing was saved.\n", {}},
      {"the memory message", true, "Probe: Out of memory. Close something.\n", {ShortageKind::Dialog}},
  };
  SetProgramName("Probe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMemoryMessageFails = true;
    ::testing::internal::CaptureStderr();
    const Attempt a = AttemptWithFailure(1, [&](Harness&, WinId frame, bool*) {
      return static_cast<long>(
          ShowMessageBoxWindow(c.owned ? frame : kNoWindow, "Disk full.\nNothing was saved.", "", 0, 1, 1));
    });
    gMemoryMessageFails = false;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.told, c.told);
    EXPECT_EQ(a.dialogsLeft, 0);
  }
  SetProgramName("");
}

}  // namespace
