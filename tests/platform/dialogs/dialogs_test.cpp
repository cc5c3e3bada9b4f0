// The dialog manager driven by keys and clicks through the harness.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/gfx/gfx.h"
#include "platform/testing/harness.h"
#include "platform/windraw/composition_for_tests.h"
#include "platform/windraw/windraw.h"
#include "tests/platform/dialogs/box_ink.h"

using namespace plat;
using plat::res::ControlKind;
using plat::testing::DialogDriver;
using plat::testing::Harness;

namespace {

// Every control kind, with a default OK, a Cancel, a radio group, an edit
// limited to 5 characters and a second button that starts greyed.
enum : std::int32_t {
  kOk = 1, kCancel = 2, kEdit = 10, kCheck = 11, kRadioA = 12, kRadioB = 13, kRadioC = 14, kCombo = 15,
  kGreyed = 16, kLabel = 17, kGroup = 18, kList = 19, kApply = 20,
};
constexpr res::ControlTemplate kControls[] = {
    {ControlKind::StaticText, kLabel, "&Value:", 6, 8, 30, 8, 0, 0},
    {ControlKind::Edit, kEdit, "", 40, 6, 60, 12, res::kCtlTabStop | res::kCtlGroup, 5},
    {ControlKind::CheckBox, kCheck, "&Check", 6, 24, 60, 10, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::GroupBox, kGroup, "Mode", 4, 38, 100, 46, 0, 0},
    {ControlKind::RadioButton, kRadioA, "&Alpha", 10, 48, 60, 10, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::RadioButton, kRadioB, "&Beta", 10, 60, 60, 10, 0, 0},
    {ControlKind::RadioButton, kRadioC, "Gamm&a", 10, 72, 60, 10, res::kCtlDisabled, 0},
    {ControlKind::DropDownList, kCombo, "", 110, 6, 60, 12, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::ListBox, kList, "", 110, 24, 60, 40, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::PushButton, kGreyed, "&Greyed", 110, 70, 50, 14, res::kCtlTabStop | res::kCtlGroup | res::kCtlDisabled, 0},
    {ControlKind::PushButton, kApply, "A&pply", 6, 90, 50, 14, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::PushButton, kOk, "OK", 60, 90, 50, 14, res::kCtlTabStop | res::kCtlGroup | res::kCtlDefault, 0},
    {ControlKind::PushButton, kCancel, "Cancel", 114, 90, 50, 14, res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kAll{500, "Everything", 180, 110, kControls};

// Buttons 1 and 2 without default or cancel flags, like a dialog whose
// first buttons are not OK and Cancel.
constexpr res::ControlTemplate kPlainControls[] = {
    {ControlKind::Edit, kEdit, "", 6, 6, 60, 12, res::kCtlTabStop, 0},
    {ControlKind::PushButton, 1, "Acc&ept", 6, 24, 50, 14, res::kCtlTabStop, 0},
    {ControlKind::PushButton, 3, "&Undo", 60, 24, 50, 14, res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kPlain{501, "Plain", 120, 44, kPlainControls};

std::vector<std::string> g_commands;

MsgParam RecordingDialogProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam) {
  if (msg == kMsgDialogInit) {
    ListAddItem(dlg, kCombo, "one");
    ListAddItem(dlg, kCombo, "two");
    ListAddItem(dlg, kCombo, "three");
    for (int i = 0; i < 10; ++i) ListAddItem(dlg, kList, ("item " + std::to_string(i)).c_str());
    return 1;
  }
  if (msg == kMsgCommand) {
    const int id = static_cast<int>(wp & 0xFFFF), code = static_cast<int>((wp >> 16) & 0xFFFF);
    g_commands.push_back(std::to_string(id) + ":" + std::to_string(code));
    if (id == kOk || id == kCancel) EndDialog(dlg, id);
    if (id == kCheck) SetItemCheck(dlg, kCheck, !GetItemCheck(dlg, kCheck));
    return 1;
  }
  return 0;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  }
  std::vector<std::string> Commands(int id) const {
    std::vector<std::string> out;
    for (auto& c : g_commands)
      if (c.rfind(std::to_string(id) + ":", 0) == 0) out.push_back(c);
    return out;
  }
  // A plain top-level window, shown, to own the dialogs under test.
  static WinId ShowOwnerWindow() {
    WindowClass c;
    c.name = "Owner";
    c.proc = DefaultProc;
    RegisterWindowClass(c);
    CreateInfo ci;
    ci.className = "Owner";
    ci.style = kStyleOverlapped;
    const WinId owner = CreateWindowFrom(ci);
    ShowWindow(owner, kShowNormal);
    return owner;
  }
  MsgParam Run(const res::DialogTemplate& t, std::function<void(DialogDriver&)> script) {
    h.OnModal(t.id, std::move(script));
    return RunDialogBox(&t, kNoWindow, RecordingDialogProc, nullptr);
  }
  Harness h;
};

// Where the display system draws captions and borders (a window manager),
// a dialog's window is its client area, of the template's size: no strip
// is left for a caption or border it does not have.
TEST(DialogSizeTest, ClientAreaHasTheTemplatesSizeWithOwnOrOutsideDecorations) {
  Harness h;
  for (bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "decorations drawn outside" : "own decorations");
    Backend b = *GetBackend();
    b.externalDecorations = outside;
    const Backend* old = SetBackend(&b);
    const WinId dlg = CreateDialogFromTemplate(&kPlain, kNoWindow, RecordingDialogProc, nullptr);
    ASSERT_NE(dlg, kNoWindow);
    const Rect client = GetClientRect(dlg), window = GetWindowRect(dlg);
    EXPECT_EQ(client.width(), DialogUnitsX(kPlain.width));
    EXPECT_EQ(client.height(), DialogUnitsY(kPlain.height));
    if (outside) {
      EXPECT_EQ(window.width(), client.width());
      EXPECT_EQ(window.height(), client.height());
    } else {
      EXPECT_GT(window.height() - client.height(), CaptionHeight());
    }
    DestroyWindow(dlg);
    SetBackend(old);
  }
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
  EXPECT_EQ(Run(kAll, [](DialogDriver& d) { d.Key(kVkReturn); }), kOk);
  EXPECT_EQ(Run(kAll, [](DialogDriver& d) { d.Key(kVkEscape); }), kCancel);
  EXPECT_EQ(Run(kAll, [](DialogDriver& d) { d.CloseBox(); }), kCancel);
}

TEST_F(DialogTest, KeysOnDisabledDefaultOrCancelDoNothing) {
  MsgParam r = Run(kAll, [](DialogDriver& d) {
    EnableItem(d.Dialog(), kOk, false);
    EnableItem(d.Dialog(), kCancel, false);
    d.Key(kVkReturn);
    d.Key(kVkEscape);
    d.CloseBox();
    EXPECT_TRUE(d.Open());
    EnableItem(d.Dialog(), kCancel, true);
    d.Key(kVkEscape);
  });
  EXPECT_EQ(r, kCancel);
  EXPECT_TRUE(Commands(kOk).empty());
}

TEST_F(DialogTest, WithoutDefaultOrCancelButtonsEnterAndEscapeAreIgnored) {
  MsgParam r = Run(kPlain, [](DialogDriver& d) {
    d.Key(kVkReturn);
    d.Key(kVkEscape);
    EXPECT_TRUE(d.Open());
    EndDialog(d.Dialog(), 9);
  });
  EXPECT_EQ(r, 9);
  EXPECT_TRUE(g_commands.empty()) << g_commands.front();
}

// A template that names its own Cancel button keeps control 2 an ordinary
// button: Escape and the close box press the named one.
constexpr res::ControlTemplate kOwnCancelControls[] = {
    {ControlKind::PushButton, 1, "O&pen...", 6, 6, 50, 14, res::kCtlTabStop | res::kCtlGroup | res::kCtlDefault, 0},
    {ControlKind::PushButton, 2, "&OK", 60, 6, 50, 14, res::kCtlTabStop, 0},
    {ControlKind::PushButton, 3, "&Cancel", 114, 6, 50, 14, res::kCtlTabStop | res::kCtlCancel, 0},
};
constexpr res::DialogTemplate kOwnCancel{502, "Own Cancel", 170, 26, kOwnCancelControls};

MsgParam EndingDialogProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam) {
  if (msg == kMsgDialogInit) return 1;
  if (msg != kMsgCommand) return 0;
  EndDialog(dlg, static_cast<int>(wp & 0xFFFF));
  return 1;
}

TEST_F(DialogTest, ATemplatesOwnCancelButtonTakesEscapeAndTheCloseBox) {
  h.OnModal(kOwnCancel.id, [](DialogDriver& d) { d.Key(kVkEscape); });
  EXPECT_EQ(RunDialogBox(&kOwnCancel, kNoWindow, EndingDialogProc, nullptr), 3);
  h.OnModal(kOwnCancel.id, [](DialogDriver& d) { d.CloseBox(); });
  EXPECT_EQ(RunDialogBox(&kOwnCancel, kNoWindow, EndingDialogProc, nullptr), 3);
  h.OnModal(kOwnCancel.id, [](DialogDriver& d) { d.Key(kVkReturn); });
  EXPECT_EQ(RunDialogBox(&kOwnCancel, kNoWindow, EndingDialogProc, nullptr), 1);
}

// An init that proposes a value and leaves the focus to the manager.
MsgParam ProposingDialogProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam) {
  if (msg == kMsgDialogInit) {
    SetItemText(dlg, kEdit, "8000");
    return 1;
  }
  if (msg == kMsgCommand && (wp & 0xFFFF) == 1) EndDialog(dlg, 1);
  return msg == kMsgCommand ? 1 : 0;
}

TEST_F(DialogTest, TypingIntoTheEditWithTheFirstFocusReplacesTheProposedValue) {
  h.OnModal(kPlain.id, [](DialogDriver& d) {
    EXPECT_TRUE(d.HasFocus(kEdit));
    std::int32_t start = -1, end = -1;
    EXPECT_TRUE(GetEditSelection(d.Dialog(), kEdit, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    d.TypeKeys("100000");
    EXPECT_EQ(d.Text(kEdit), "100000");
    d.Click(1);
  });
  EXPECT_EQ(RunDialogBox(&kPlain, kNoWindow, ProposingDialogProc, nullptr), 1);
}

TEST_F(DialogTest, NoPathDeliversACommandFromADisabledControl) {
  Run(kAll, [](DialogDriver& d) {
    d.Click(kGreyed);                     // mouse
    d.Key('G', kModAlt);                  // mnemonic with Alt
    d.Click(kRadioA);
    d.Key(kVkDown);                       // arrows: Beta, then past the greyed Gamma
    d.Key(kVkDown);
    d.Key('A', kModAlt);                  // Alpha's letter
    d.Key(kVkEscape);
  });
  EXPECT_TRUE(Commands(kGreyed).empty());
  EXPECT_TRUE(Commands(kRadioC).empty());
  EXPECT_EQ(Commands(kRadioB).size(), 1u);
}

TEST_F(DialogTest, OneClickedPerCheckBoxClickAndSpace) {
  Run(kAll, [](DialogDriver& d) {
    d.Click(kCheck);
    EXPECT_TRUE(d.Checked(kCheck));
    d.Key(kVkSpace);
    EXPECT_FALSE(d.Checked(kCheck));
    d.Key('C', kModAlt);
    EXPECT_TRUE(d.Checked(kCheck));
    d.Key(kVkEscape);
  });
  EXPECT_EQ(Commands(kCheck), (std::vector<std::string>{"11:0", "11:0", "11:0"}));
}

TEST_F(DialogTest, PressOutsideTheButtonIsNoClick) {
  Run(kAll, [this](DialogDriver& d) {
    const Rect r = GetWindowScreenRect(GetDialogItem(d.Dialog(), kApply));
    h.Press({r.left + 3, r.top + 3});
    h.Release({r.right + 40, r.bottom + 40});
    d.Key(kVkEscape);
  });
  EXPECT_TRUE(Commands(kApply).empty());
}

TEST_F(DialogTest, TypingEditsWithinTheLimitAndEveryChangeNotifies) {
  Run(kAll, [](DialogDriver& d) {
    d.Type(kEdit, "12a");
    EXPECT_EQ(d.Text(kEdit), "12a");
    d.Key(kVkBack);
    EXPECT_EQ(d.Text(kEdit), "12");
    d.TypeKeys("3456");  // the limit is 5 characters
    EXPECT_EQ(d.Text(kEdit), "12345");
    d.Key(kVkHome);
    d.Key(kVkDelete);
    EXPECT_EQ(d.Text(kEdit), "2345");
    d.Key(kVkEscape);
  });
  // Each change: 1, 2, a, backspace, 3, 4, 5, delete (the refused 6 changes nothing).
  EXPECT_EQ(Commands(kEdit).size(), 8u);
  for (auto& c : Commands(kEdit)) EXPECT_EQ(c, "10:768");
}

TEST_F(DialogTest, SettingAnEditsTextNotifiesLikeTyping) {
  Run(kAll, [](DialogDriver& d) {
    SetItemText(d.Dialog(), kEdit, "7");
    d.Key(kVkEscape);
  });
  EXPECT_EQ(Commands(kEdit), std::vector<std::string>{"10:768"});
}

TEST_F(DialogTest, TabWalksTheTabStopsAndSkipsDisabledControls) {
  Run(kAll, [](DialogDriver& d) {
    EXPECT_TRUE(d.HasFocus(kEdit));  // the first tab stop
    std::vector<std::int32_t> order;
    for (int i = 0; i < 8; ++i) {
      d.Key(kVkTab);
      order.push_back(GetControlId(GetFocus()));
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{kCheck, kRadioA, kCombo, kList, kApply, kOk, kCancel, kEdit}));
    d.Key(kVkTab, kModShift);
    EXPECT_TRUE(d.HasFocus(kCancel));
    d.Key(kVkEscape);
  });
}

TEST_F(DialogTest, MnemonicOfALabelFocusesTheNextControl) {
  Run(kAll, [](DialogDriver& d) {
    d.Key(kVkTab);
    d.Key('V', kModAlt);
    EXPECT_TRUE(d.HasFocus(kEdit));
    d.Key('P', kModAlt);  // Apply's letter presses it
    d.Key(kVkEscape);
  });
  EXPECT_EQ(Commands(kApply).size(), 1u);
}

// Only labels have letters: '&' in what an edit holds or a list shows
// marks none, and Alt with that letter reaches the label that has it.
TEST_F(DialogTest, TextsOfEditsAndListsMarkNoLetter) {
  struct Case {
    const char* what;
    std::function<void(DialogDriver&)> hold;  // puts "&p" into the control
  };
  const Case cases[] = {
      {"typed into the edit", [](DialogDriver& d) { d.Type(kEdit, "x&p"); }},
      {"chosen in the drop-down list",
       [](DialogDriver& d) {
         ListAddItem(d.Dialog(), kCombo, "x&p");
         d.Choose(kCombo, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_commands.clear();
    Run(kAll, [&](DialogDriver& d) {
      c.hold(d);
      d.Key('P', kModAlt);  // Apply's letter presses it
      d.Key(kVkEscape);
    });
    EXPECT_EQ(Commands(kApply).size(), 1u);
  }
}

TEST_F(DialogTest, DropDownListByMouseAndKeys) {
  Run(kAll, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kCombo), -1);
    d.Choose(kCombo, 1);
    EXPECT_EQ(d.Selection(kCombo), 1);
    EXPECT_EQ(d.Text(kCombo), "two");
    d.Key(kVkDown);
    EXPECT_EQ(d.Selection(kCombo), 2);
    d.Key(kVkDown);  // already at the end: no change
    d.TypeKeys("o");
    EXPECT_EQ(d.Selection(kCombo), 0);
    d.Key(kVkEscape);
  });
  EXPECT_EQ(Commands(kCombo), (std::vector<std::string>{"15:1", "15:1", "15:1"}));
}

// The open list is a popup of its own: what the window system shows of it
// must be what it painted (its items), not an empty menu frame.
TEST_F(DialogTest, OpenDropDownListShowsItsItems) {
  plat::InstallWindowDrawing();
  Run(kAll, [](DialogDriver& d) {
    d.Click(kCombo);
    PumpMessages();
    const WinId list = GetDropDownWindow(d.Dialog(), kCombo);
    ASSERT_NE(list, kNoWindow);
    const Image* painted = GetBackingImage(list);
    ASSERT_NE(painted, nullptr);
    Image shown;
    ComposeTopLevel(list, &shown);
    const Point offset = ClientToScreen(list, {0, 0});
    const Rect outer = GetWindowScreenRect(list);
    const std::int32_t dx = offset.x - outer.left, dy = offset.y - outer.top;
    const Rect client = GetClientRect(list);
    int differ = 0, ink = 0;
    for (std::int32_t y = 0; y < client.height(); ++y)
      for (std::int32_t x = 0; x < client.width(); ++x) {
        const Color p = painted->at(x, y);
        differ += p != shown.at(x + dx, y + dy);
        ink += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 0x180;
      }
    EXPECT_GT(ink, 30);  // the three items' texts
    EXPECT_EQ(differ, 0);
    d.Key(kVkEscape);
    d.Key(kVkEscape);
  });
}

TEST_F(DialogTest, ListBoxSelectsScrollsAndReportsDoubleClicks) {
  Run(kAll, [this](DialogDriver& d) {
    d.ClickListItem(kList, 1);
    EXPECT_EQ(d.Selection(kList), 1);
    h.AdvanceClock(1000);
    d.ClickListItem(kList, 2, true);
    EXPECT_EQ(d.Selection(kList), 2);
    d.Key(kVkEnd);
    EXPECT_EQ(d.Selection(kList), 9);
    EXPECT_FALSE(GetListBoxItemRect(d.Dialog(), kList, 9).empty());
    EXPECT_TRUE(GetListBoxItemRect(d.Dialog(), kList, 0).empty());
    d.Key(kVkEscape);
  });
  EXPECT_EQ(Commands(kList), (std::vector<std::string>{"19:1", "19:1", "19:2", "19:1"}));
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerWhileItRuns) {
  const WinId owner = ShowOwnerWindow();
  bool enabledDuring = true;
  h.OnModal(kAll.id, [&](DialogDriver& d) {
    enabledDuring = IsEnabled(owner);
    EXPECT_EQ(GetActiveWindow(), d.Dialog());
    d.Key(kVkReturn);
  });
  EXPECT_EQ(RunDialogBox(&kAll, owner, RecordingDialogProc, nullptr), kOk);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

// A message box asked from a dialog gives the input back to that dialog.
// A script that ends a dialog runs while the dialog's loop waits for input;
// the loop must see the end before any later step runs, or that step would
// find the dialog still up and its owner still disabled.
TEST_F(DialogTest, AQuestionFromADialogReturnsToItAndItsEndIsSeenAtOnce) {
  static WinId owner = kNoWindow;
  owner = ShowOwnerWindow();
  // OK asks first, in a message box of the same owner, as the programs'
  // dialogs do; the click and the answer leave nothing queued behind them.
  const DialogProc asking = [](WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam) -> MsgParam {
    if (msg != kMsgCommand || (wp & 0xFFFF) != kOk) return msg == kMsgDialogInit;
    ShowMessageBoxWindow(owner, "Sure?", "", 0, kIconExclamation, 1);
    EXPECT_EQ(GetActiveWindow(), dlg) << "the dialog, not its disabled owner, has the input again";
    EndDialog(dlg, kOk);
    return 1;
  };
  bool returned = false;
  bool returnedBeforeNextStep = false;
  bool ownerEnabledAtNextStep = false;
  h.OnModal(kAll.id, [](DialogDriver& d) { d.Click(kOk); });
  h.OnMessageBox([](DialogDriver& d) { d.Click(kAnswerOk); });
  h.Then([&] {
    EXPECT_EQ(RunDialogBox(&kAll, owner, asking, nullptr), kOk);
    returned = true;
  });
  h.Then([&] {
    returnedBeforeNextStep = returned;
    ownerEnabledAtNextStep = IsEnabled(owner);
  });
  h.Pump();
  EXPECT_EQ(h.PendingSteps(), 0u);
  EXPECT_TRUE(returnedBeforeNextStep);
  EXPECT_TRUE(ownerEnabledAtNextStep);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
  EXPECT_EQ(RunDialogBox(nullptr, kNoWindow, RecordingDialogProc, nullptr), -1);
}

TEST(UnexpectedDialogTest, IsReportedAndCancelled) {
  Harness h;
  std::vector<std::string> failures;
  h.ReportFailuresWith([&](const std::string& s) { failures.push_back(s); });
  g_commands.clear();
  EXPECT_EQ(RunDialogBox(&kAll, kNoWindow, RecordingDialogProc, nullptr), kCancel);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("template 500"), std::string::npos);
  EXPECT_EQ(ShowMessageBoxWindow(kNoWindow, "Really?", "", 2, kIconExclamation, 1), kAnswerNo);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[1].find("Really?"), std::string::npos);
}

// ---------------------------------------------------------------- message box
struct BoxCase {
  const char* name;
  int buttons;
  int defaultButton;
  int key;  // pressed in the box; 0: the close box
  int answer;
};
class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};
TEST_P(MessageBoxTest, KeysAndCloseBoxAnswer) {
  Harness h;
  const BoxCase& c = GetParam();
  h.OnMessageBox([&](DialogDriver& d) {
    if (c.key) d.Key(c.key);
    else d.CloseBox();
  });
  EXPECT_EQ(ShowMessageBoxWindow(kNoWindow, "Question", "", c.buttons, kIconExclamation, c.defaultButton), c.answer);
  ASSERT_EQ(MessageBoxLog().size(), 1u);
  EXPECT_EQ(MessageBoxLog()[0].answer, c.answer);
  EXPECT_EQ(MessageBoxLog()[0].text, "Question");
  EXPECT_EQ(h.PendingScripts(), 0u);
}
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxTest,
    ::testing::Values(BoxCase{"OkEnter", 0, 1, kVkReturn, kAnswerOk}, BoxCase{"OkEscape", 0, 1, kVkEscape, kAnswerOk},
                      BoxCase{"OkCancelEscape", 1, 1, kVkEscape, kAnswerCancel},
                      BoxCase{"OkCancelEnterOnSecond", 1, 2, kVkReturn, kAnswerCancel},
                      BoxCase{"YesNoEnterDefaultsNo", 2, 2, kVkReturn, kAnswerNo},
                      BoxCase{"YesNoEnterOnFirst", 2, 1, kVkReturn, kAnswerYes},
                      BoxCase{"YesNoEscapeIsNo", 2, 1, kVkEscape, kAnswerNo},
                      BoxCase{"YesNoCloseBoxIsNo", 2, 1, 0, kAnswerNo},
                      BoxCase{"YesNoCancelCloseBox", 3, 1, 0, kAnswerCancel},
                      BoxCase{"YesNoCancelThirdDefault", 3, 3, kVkReturn, kAnswerCancel},
                      BoxCase{"YesNoLetterN", 2, 1, 'N', kAnswerNo},
                      BoxCase{"DefaultOutOfRangeIsFirst", 2, 7, kVkReturn, kAnswerYes}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

TEST(MessageBoxRangeTest, ButtonsOutsideTheRangeShowNothing) {
  Harness h;
  EXPECT_EQ(ShowMessageBoxWindow(kNoWindow, "x", "", 5, 0, 1), 0);
  EXPECT_EQ(ShowMessageBoxWindow(kNoWindow, "x", "", -1, 0, 1), 0);
  EXPECT_TRUE(MessageBoxLog().empty());
}

// ---------------------------------------------------------------- colour chooser
TEST(ColorChooserTest, ShowsTheInitialColourAndReturnsTheTypedOne) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  h.OnColorDialog([](DialogDriver& d) {
    EXPECT_EQ(d.Text(kColorRedId), "255");
    EXPECT_EQ(d.Text(kColorGreenId), "128");
    EXPECT_EQ(d.Text(kColorBlueId), "0");
    d.Type(kColorBlueId, "300");  // out of range: OK greys
    EXPECT_FALSE(d.Enabled(1));
    d.Type(kColorBlueId, "7");
    EXPECT_TRUE(d.Enabled(1));
    d.Key(kVkReturn);
  });
  ColorChoice chosen;
  ASSERT_TRUE(RunColorChooser(kNoWindow, {255, 128, 0}, &chosen, nullptr));
  EXPECT_EQ(chosen.red, 255);
  EXPECT_EQ(chosen.green, 128);
  EXPECT_EQ(chosen.blue, 7);
  h.OnColorDialog([](DialogDriver& d) { d.Key(kVkEscape); });
  EXPECT_FALSE(RunColorChooser(kNoWindow, {1, 2, 3}, &chosen, nullptr));
}

TEST(ColorChooserTest, SwatchesSetTheFieldsAndThePreviewFollowsThem) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  plat::InstallWindowDrawing();
  ColorChoice custom[16];
  custom[3] = {10, 20, 30};
  h.OnColorDialog([](DialogDriver& d) {
    EXPECT_TRUE(d.HasFocus(kColorRedId));  // typing starts in Red
    auto swatchPixel = [&](std::int32_t id) {
      PumpMessages();
      const Image* img = GetBackingImage(GetDialogItem(d.Dialog(), id));
      return img ? img->at(img->width / 2, img->height / 2) : 0xDEADBEEFu;
    };
    EXPECT_EQ(swatchPixel(kColorPreviewId), 0xFF8000u);        // the initial colour
    EXPECT_EQ(swatchPixel(kColorBasicFirstId + 9), 0xFF0000u);  // a basic swatch shows its colour
    EXPECT_EQ(swatchPixel(kColorCustomFirstId + 3), 0x0A141Eu);
    d.Click(kColorBasicFirstId + 12);  // blue
    EXPECT_EQ(d.Text(kColorRedId), "0");
    EXPECT_EQ(d.Text(kColorGreenId), "0");
    EXPECT_EQ(d.Text(kColorBlueId), "255");
    EXPECT_EQ(swatchPixel(kColorPreviewId), 0x0000FFu);
    d.Type(kColorGreenId, "x");  // invalid: the preview keeps the last valid colour
    EXPECT_EQ(swatchPixel(kColorPreviewId), 0x0000FFu);
    d.Click(kColorCustomFirstId + 3);
    EXPECT_EQ(d.Text(kColorGreenId), "20");
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  ColorChoice chosen;
  ASSERT_TRUE(RunColorChooser(kNoWindow, {255, 128, 0}, &chosen, custom));
  EXPECT_EQ(chosen.red, 10);
  EXPECT_EQ(chosen.green, 20);
  EXPECT_EQ(chosen.blue, 30);
  // Enter right away keeps the initial colour.
  h.OnColorDialog([](DialogDriver& d) { d.Key(kVkReturn); });
  ASSERT_TRUE(RunColorChooser(kNoWindow, {1, 2, 3}, &chosen, nullptr));
  EXPECT_EQ(chosen.red, 1);
  EXPECT_EQ(chosen.blue, 3);
}

// ---------------------------------------------------------------- file dialogs
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    dir = std::filesystem::temp_directory_path() /
          ("filedlg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "old.evt") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  Harness h;
  std::filesystem::path dir;
};

TEST_F(FileDialogTest, OpenStartsInTheFolderWithTheProposedName) {
  h.OnFileDialog([&](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFileFolderTextId), std::filesystem::weakly_canonical(dir).string());
    EXPECT_EQ(d.Text(kFileNameId), "old.evt");
    EXPECT_EQ(ListItemText(d.Dialog(), kFileListId, 0), "[..]");
    EXPECT_EQ(ListItemText(d.Dialog(), kFileListId, 1), "[sub]");
    EXPECT_EQ(ListItemText(d.Dialog(), kFileListId, 2), "old.evt");
    d.Key(kVkReturn);
  });
  std::string chosen;
  ASSERT_TRUE(RunFileChooser(kNoWindow, {FileDialogKind::Open, "Event file:", (dir / "old.evt").string()}, &chosen));
  EXPECT_EQ(chosen, std::filesystem::weakly_canonical(dir).string() + "/old.evt");
}

TEST_F(FileDialogTest, OpenInsistsOnAnExistingFile) {
  h.OnFileDialog([&](DialogDriver& d) {
    d.Type(kFileNameId, "missing.evt");
    d.Key(kVkReturn);  // a message box, answered below, and the dialog stays
    EXPECT_TRUE(d.Open());
    d.Key(kVkEscape);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Key(kVkReturn); });
  std::string chosen;
  EXPECT_FALSE(RunFileChooser(kNoWindow, {FileDialogKind::Open, "Event file:", (dir / "x").string()}, &chosen));
  ASSERT_EQ(MessageBoxLog().size(), 1u);
  EXPECT_NE(MessageBoxLog()[0].text.find("missing.evt"), std::string::npos);
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndNoKeepsTheDialog) {
  h.OnFileDialog([&](DialogDriver& d) {
    d.Type(kFileNameId, "old.evt");
    d.Key(kVkReturn);
    EXPECT_TRUE(d.Open());
    d.Key(kVkReturn);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Key(kVkReturn); });  // default is No
  h.OnMessageBox([](DialogDriver& d) { d.Key('Y'); });
  std::string chosen;
  ASSERT_TRUE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (dir / "new.evt").string()}, &chosen));
  EXPECT_EQ(chosen.substr(chosen.size() - 7), "old.evt");
  ASSERT_EQ(MessageBoxLog().size(), 2u);
  EXPECT_EQ(MessageBoxLog()[0].answer, kAnswerNo);
  EXPECT_EQ(MessageBoxLog()[1].answer, kAnswerYes);
}

TEST_F(FileDialogTest, SaveNeedsAnExistingFolderAndFoldersAreEntered) {
  h.OnFileDialog([&](DialogDriver& d) {
    d.Type(kFileNameId, "nowhere/new.evt");
    d.Key(kVkReturn);
    EXPECT_TRUE(d.Open());
    d.ClickListItem(kFileListId, 1, true);  // into [sub]
    EXPECT_EQ(d.Text(kFileFolderTextId), std::filesystem::weakly_canonical(dir / "sub").string());
    d.Type(kFileNameId, "new.evt");
    d.Key(kVkReturn);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Key(kVkReturn); });
  std::string chosen;
  ASSERT_TRUE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (dir / "a.evt").string()}, &chosen));
  EXPECT_EQ(chosen, std::filesystem::weakly_canonical(dir / "sub").string() + "/new.evt");
}

// A name shows its control characters escaped wherever the dialog shows it
// (its questions, the folder line, the list), so that a newline cannot break
// a question into lines of its own making nor two names look alike; the name
// field holds the name itself, and the name chosen is the file's own.
TEST_F(FileDialogTest, NamesShowTheirControlCharactersEscapedAndAreChosenAsTheyAre) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"a\nb", "a\\nb"},
      {"a\tb", "a\\tb"},
      {"a\rb", "a\\rb"},
      {"a\x7f" "b", "a\\x7fb"},
      {"a\xc2\x85" "b", "a\\u0085b"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xce\xa9", "caf\xc3\xa9 \xe2\x80\x94 \xce\xa9"},
  };
  const std::string top = std::filesystem::weakly_canonical(dir).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ClearMessageBoxLog();
    // A folder and a file, both of the case's name.
    const std::filesystem::path folder = dir / c.name;
    const std::string file = c.name + ".evt";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file) << "x";
    const std::string shownFolder = top + "/" + c.shown;

    h.OnFileDialog([&](DialogDriver& d) {
      EXPECT_EQ(d.Text(kFileFolderTextId), shownFolder);
      EXPECT_EQ(ListItemText(d.Dialog(), kFileListId, 1), c.shown + ".evt");
      d.Type(kFileNameId, "other.evt");
      d.ClickListItem(kFileListId, 1);
      EXPECT_EQ(d.Text(kFileNameId), file);
      d.Key(kVkReturn);
    });
    h.OnMessageBox([](DialogDriver& d) { d.Key('Y'); });
    std::string chosen;
    ASSERT_TRUE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (folder / "new.evt").string()}, &chosen));
    EXPECT_EQ(chosen, top + "/" + c.name + "/" + file);

    // Typed into a dialog that starts in that folder: a file to open that
    // is not there, a file to save into a folder that is not there.
    const std::pair<FileDialogKind, const char*> typed[] = {{FileDialogKind::Open, "missing.evt"},
                                                            {FileDialogKind::Save, "nowhere/new.evt"}};
    for (const auto& [kind, name] : typed) {
      h.OnFileDialog([&](DialogDriver& d) {
        d.Type(kFileNameId, name);
        d.Key(kVkReturn);
        d.Key(kVkEscape);
      });
      h.OnMessageBox([](DialogDriver& d) { d.Key(kVkReturn); });
      EXPECT_FALSE(RunFileChooser(kNoWindow, {kind, "Event file:", (folder / "x").string()}, &chosen));
    }

    const std::vector<std::string> questions = {
        shownFolder + "/" + c.shown + ".evt already exists.\nDo you want to replace it?",
        shownFolder + "/missing.evt\nFile not found.\nCheck the file name and try again.",
        shownFolder + "/nowhere/new.evt\nThe folder does not exist.\nCheck the path and try again.",
    };
    ASSERT_EQ(MessageBoxLog().size(), questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i) EXPECT_EQ(MessageBoxLog()[i].text, questions[i]);
  }
}

// '&' is a character of a name like any other: the folder line and the
// list draw it as it is, and it marks no letter.
TEST_F(FileDialogTest, AmpersandsInNamesAreDrawnAsTheyAre) {
  InstallWindowDrawing();
  std::filesystem::create_directories(dir / "R&D");
  std::ofstream(dir / "R&D" / "x&y.evt") << "x";
  const std::string top = std::filesystem::weakly_canonical(dir).string();
  struct Case {
    std::filesystem::path folder;  // where the dialog starts
    std::string line;              // its folder line
    std::string item;              // the list's item after [..]
  };
  const Case cases[] = {
      {dir, top, "[R&D]"},
      {dir / "R&D", top + "/R&D", "x&y.evt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    h.OnFileDialog([&](DialogDriver& d) {
      PumpMessages();
      EXPECT_EQ(d.Text(kFileFolderTextId), c.line);
      EXPECT_EQ(ListItemText(d.Dialog(), kFileListId, 1), c.item);
      const WinId line = GetDialogItem(d.Dialog(), kFileFolderTextId);
      const Rect lr = GetClientRect(line);
      ASSERT_LT(DialogTextWidth(c.line), lr.width());  // the whole line is drawn
      EXPECT_TRUE(DrawnAsGiven(line, c.line, 0, lr.height(), lr.width()));
      const Rect item = GetListBoxItemRect(d.Dialog(), kFileListId, 1);
      EXPECT_TRUE(DrawnAsGiven(GetDialogItem(d.Dialog(), kFileListId), c.item, item.top, item.bottom, item.right));
      d.Key(kVkEscape);
    });
    std::string chosen;
    EXPECT_FALSE(
        RunFileChooser(kNoWindow, {FileDialogKind::Open, "Event file:", (c.folder / "a.evt").string()}, &chosen));
  }
}

// A name typed with '&' gives the name field no letter: Alt and the letter
// act on the label or button that has it, or on nothing.
TEST_F(FileDialogTest, AnAmpersandTypedIntoTheNameMarksNoLetter) {
  struct Case {
    const char* name;
    char letter;
    bool saved;          // the letter pressed Save
    std::int32_t focus;  // else the control that has the focus then
  };
  const Case cases[] = {
      {"x&s.evt", 'S', true, 0},             // Save's letter
      {"x&n.evt", 'N', false, kFileNameId},  // the label "File name:" leads into the field
      {"x&q.evt", 'Q', false, 1},            // no control's letter: the focus stays on Save
  };
  const std::string top = std::filesystem::weakly_canonical(dir).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.OnFileDialog([&](DialogDriver& d) {
      d.Type(kFileNameId, c.name);
      d.Key(kVkTab);
      ASSERT_TRUE(d.HasFocus(1));
      d.Key(c.letter, kModAlt);
      if (c.saved) return;
      EXPECT_TRUE(d.HasFocus(c.focus));
      EXPECT_EQ(d.Text(kFileNameId), c.name);
      d.Key(kVkEscape);
    });
    std::string chosen;
    EXPECT_EQ(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (dir / "a.evt").string()}, &chosen),
              c.saved);
    if (c.saved) {
      EXPECT_EQ(chosen, top + "/" + c.name);
    }
  }
}

// The question about a name with '&' in it answers to its buttons' letters:
// the name, though a part of the question, marks none.
TEST_F(FileDialogTest, TheQuestionAboutANameWithAnAmpersandAnswersToItsButtonsLetters) {
  std::ofstream(dir / "x&y.evt") << "x";
  h.OnFileDialog([&](DialogDriver& d) {
    d.Type(kFileNameId, "x&y.evt");
    d.Key(kVkReturn);
    if (d.Open()) d.Key(kVkEscape);
  });
  h.OnMessageBox([](DialogDriver& d) {
    d.Key('Y');
    if (d.Open()) d.Key(kVkEscape);
  });
  std::string chosen;
  EXPECT_TRUE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (dir / "a.evt").string()}, &chosen));
  ASSERT_EQ(MessageBoxLog().size(), 1u);
  EXPECT_EQ(MessageBoxLog()[0].answer, kAnswerYes);
}

// What the folder line shows, pixel by pixel, in the dialog's image.
std::vector<std::uint32_t> FolderLinePixels(const DialogDriver& d) {
  PumpMessages();
  Image img;
  ComposeTopLevel(d.Dialog(), &img);
  const Rect wr = GetWindowScreenRect(d.Dialog());
  const Rect line = GetWindowScreenRect(GetDialogItem(d.Dialog(), kFileFolderTextId));
  std::vector<std::uint32_t> pixels;
  for (int y = line.top; y < line.bottom; ++y)
    for (int x = line.left; x < line.right; ++x) pixels.push_back(img.at(x - wr.left, y - wr.top));
  return pixels;
}

// Whichever way a folder is entered, the folder line is drawn as in a dialog
// that started there, since a name typed next is saved into that folder.
TEST_F(FileDialogTest, FolderLineFollowsTheFolder) {
  InstallWindowDrawing();
  struct Case {
    const char* how;
    std::function<void(DialogDriver&)> enter;
    std::filesystem::path folder;
  };
  const Case cases[] = {
      {"a folder's name typed", [](DialogDriver& d) { d.Type(kFileNameId, "sub"); d.Key(kVkReturn); }, dir / "sub"},
      {"a path typed", [](DialogDriver& d) { d.Type(kFileNameId, "/"); d.Key(kVkReturn); }, "/"},
      {"the parent typed", [](DialogDriver& d) { d.Type(kFileNameId, ".."); d.Key(kVkReturn); }, dir.parent_path()},
      {"a folder double-clicked", [](DialogDriver& d) { d.ClickListItem(kFileListId, 1, true); }, dir / "sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(c.folder);
    std::vector<std::uint32_t> before, after, started;
    h.OnFileDialog([&](DialogDriver& d) {
      before = FolderLinePixels(d);
      c.enter(d);
      ASSERT_TRUE(d.Open());
      EXPECT_EQ(d.Text(kFileFolderTextId), folder.string());
      after = FolderLinePixels(d);
      d.Key(kVkEscape);
    });
    std::string chosen;
    EXPECT_FALSE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (dir / "a.evt").string()}, &chosen));
    h.OnFileDialog([&](DialogDriver& d) {
      started = FolderLinePixels(d);
      d.Key(kVkEscape);
    });
    EXPECT_FALSE(RunFileChooser(kNoWindow, {FileDialogKind::Save, "Save as:", (folder / "a.evt").string()}, &chosen));
    EXPECT_NE(after, before);
    EXPECT_EQ(after, started);
  }
}

}  // namespace

// ---------------------------------------------------------------- appearance
namespace {

TEST(DialogAppearanceTest, DefaultButtonHasADarkFrameAndCheckedBoxesAMark) {
  Harness h;
  plat::InstallWindowDrawing();
  h.OnModal(kAll.id, [](DialogDriver& d) {
    PumpMessages();
    Image img;
    plat::ComposeTopLevel(d.Dialog(), &img);
    auto at = [&](std::int32_t id, int dx, int dy) {
      const Rect wr = GetWindowScreenRect(d.Dialog());
      const Rect cr = GetWindowScreenRect(GetDialogItem(d.Dialog(), id));
      return img.at(cr.left - wr.left + dx, cr.top - wr.top + dy);
    };
    EXPECT_EQ(at(kOk, 0, 0), 0x000000u);      // the default button's outer frame
    EXPECT_EQ(at(kCancel, 0, 0), 0xFFFFFFu);  // a plain button's light edge
    const Rect box = GetWindowRect(GetDialogItem(d.Dialog(), kCheck));
    const int top = std::max(0, (box.height() - 12) / 2);
    EXPECT_EQ(at(kCheck, 5, top + 9), 0xFFFFFFu);  // unchecked: the box is white
    SetItemCheck(d.Dialog(), kCheck, 1);
    PumpMessages();
    plat::ComposeTopLevel(d.Dialog(), &img);
    EXPECT_EQ(at(kCheck, 5, top + 9), 0x000000u);  // the check mark
    // Radio buttons are round: the corner of their box is the face colour,
    // the middle of the chosen one holds its dot.
    const int rtop = std::max(0, (GetWindowRect(GetDialogItem(d.Dialog(), kRadioA)).height() - 12) / 2);
    EXPECT_EQ(at(kCheck, 0, top), 0x808080u);
    EXPECT_EQ(at(kRadioA, 0, rtop), 0xC0C0C0u);
    SetItemCheck(d.Dialog(), kRadioA, 1);
    PumpMessages();
    plat::ComposeTopLevel(d.Dialog(), &img);
    EXPECT_EQ(at(kRadioA, 5, rtop + 5), 0x000000u);
    EXPECT_EQ(at(kRadioB, 5, rtop + 5), 0xFFFFFFu);
    d.Key(kVkEscape);
  });
  RunDialogBox(&kAll, kNoWindow, RecordingDialogProc, nullptr);
}

}  // namespace
