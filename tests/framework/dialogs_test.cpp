// Modal and modeless dialogs, item wrappers, strings, message box, colour
// chooser and file dialog of the framework, driven through the harness.
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "platform/dialogs/dialogs.h"

namespace fwtest {
namespace {

using plat::testing::DialogDriver;
// The template behind this id holds the controls the tests name by number: edits 10 and 11, check
// box 12, radio buttons 13 to 15 and combo box 16. Controls 1 and 2 end the dialog in the command
// callbacks here.
constexpr int kDialogId = 300;

// Gives each test a context record separate from the frame's own: the frame is the dialog's owner,
// the context is what the callbacks and the item wrappers work through.
class DialogFixture : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // A failure inside a dialog script becomes a failure of the running test.
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  }
  void TearDown() override {
    // The fixture owns the context, so a test may still read it after its dialog has ended.
    FreeLocalMemory(context);
    FrameworkTest::TearDown();
  }
  int Run(DialogInitCallback<NoValues> init, DialogCommandCallback<NoValues> command) {
    return RunModalDialog(TestResources(), frame, context, none, kDialogId, init, command);
  }
  WindowRecord* context = nullptr;
  NoValues none;
};

// Read by InitReturning: 0 lets the dialog open, any other value ends it with that value. It is
// shared by the tests, so whoever changes it must set it back to 0.
int g_initResult = 0;
std::vector<int> g_items;
int InitReturning(WindowRecord*, NoValues&) { return g_initResult; }
// Ends the dialog on 1 and 2 by returning non-zero. The 5 for control 1 differs from the id on
// purpose of comparison: a run that handed back the callback's value would give 5, not 1.
int CommandEndingOnOk(WindowRecord*, NoValues&, int id) {
  g_items.push_back(id);
  return id == 1 ? 5 : (id == 2 ? 1 : 0);
}

TEST_F(DialogFixture, InitReturningNonZeroEndsTheDialogUnseen) {
  g_initResult = 7;
  EXPECT_EQ(Run(InitReturning, CommandEndingOnOk), 7);
  EXPECT_EQ(h.Failures().size(), 0u);  // no script was needed: the dialog never ran
  // The later tests that use InitReturning need a 0 here, or their dialogs would end before the
  // script runs.
  g_initResult = 0;
}

TEST_F(DialogFixture, CommandEndingTheDialogGivesTheControlId) {
  g_items.clear();
  h.OnModal(kDialogId, [](DialogDriver& d) { d.Click(1); });
  // The callback returned 5, yet the run gives 1: a non-zero return only says that the dialog
  // ends, and the result is the id of the control.
  EXPECT_EQ(Run(InitReturning, CommandEndingOnOk), 1);
  EXPECT_EQ(g_items, std::vector<int>{1});
  EXPECT_NE(context->hwnd, plat::kNoWindow);  // set while the dialog existed
  // The owner must accept input again once the modal run is over.
  EXPECT_TRUE(plat::IsEnabled(frame->hwnd));
}

// No template 999 exists, so neither callback runs and no script is set up. The -1 stays distinct
// from the ids that a finished dialog returns.
TEST_F(DialogFixture, MissingTemplateGivesMinusOne) {
  EXPECT_EQ(RunModalDialog(TestResources(), frame, context, none, 999, InitReturning, CommandEndingOnOk), -1);
}

int RunnerCalls = 0;
// The first call gives 1 + 40 = 41 and a second would give 42, so the expected value also shows
// that the runner ran once. It runs even though both callbacks are null.
int Runner(WindowRecord*, NoValues&) { return ++RunnerCalls + 40; }
TEST_F(DialogFixture, RunDialogReturnsWhatTheRunnerReturns) {
  EXPECT_EQ(RunDialog(context, none, Runner, nullptr, nullptr), 41);
}

// ---------------------------------------------------------------- the values record
// What one run of a dialog edits: the caller's record, handed to the runner,
// the init and every command.
struct RunValues {
  int inits = 0;
  std::vector<int> items;
};
int InitCounting(WindowRecord*, RunValues& values) {
  ++values.inits;
  return 0;
}
// The comparison becomes 1 for controls 1 and 2, which ends the dialog, and 0 for others such as
// 12, which leaves it open for the next click.
int CommandRecording(WindowRecord*, RunValues& values, int id) {
  values.items.push_back(id);
  return id == 1 || id == 2;
}
// The runner finds the owner in the context, as the programs' runners find
// their document there.
int ShowWithValues(WindowRecord* context, RunValues& values) {
  // The cast relies on ownerData holding a WindowRecord, so the caller has to set it before the
  // run.
  return RunModalDialog(TestResources(), static_cast<WindowRecord*>(context->ownerData), context, values, kDialogId,
                        InitCounting, CommandRecording);
}

TEST_F(DialogFixture, EachRunEditsTheValuesItsCallerPassed) {
  context->ownerData = frame;
  RunValues first, second;
  // The click on 12 is recorded and leaves the dialog open, the click on 1 is recorded and ends
  // it; that gives the items {12, 1} and the result 1.
  h.OnModal(kDialogId, [](DialogDriver& d) {
    d.Click(12);
    d.Click(1);
  });
  // The init and command go to RunDialog and again from the runner to RunModalDialog; the count of
  // one init below shows that they are not run twice.
  EXPECT_EQ(RunDialog(context, first, ShowWithValues, InitCounting, CommandRecording), 1);
  h.OnModal(kDialogId, [](DialogDriver& d) { d.Click(2); });
  EXPECT_EQ(RunDialog(context, second, ShowWithValues, InitCounting, CommandRecording), 2);
  EXPECT_EQ(first.inits, 1);
  EXPECT_EQ(first.items, (std::vector<int>{12, 1}));
  EXPECT_EQ(second.inits, 1);
  // The second record holds its own single click and nothing of the first run, although both runs
  // share the same context.
  EXPECT_EQ(second.items, std::vector<int>{2});
}

// A runner takes only the callbacks written for the record it is given: the
// compiler refuses another record's init, command or dialog-box function.
template <class Values, class Init, class Command>
concept ModalRunAccepts = requires(Values& values, Init init, Command command) {
  // The expression is checked for its types only and never evaluated, so the null resources, owner
  // and context do no harm.
  RunModalDialog(TestResources(), nullptr, nullptr, values, kDialogId, init, command);
};
template <class Values, class Runner>
concept RunAccepts = requires(Values& values, Runner runner) { RunDialog(nullptr, values, runner, nullptr, nullptr); };
// The accepted case guards the refused ones: if the call in the concept stopped compiling for some
// other reason, the negated asserts would still hold but this one would not. Each refused case
// changes just one argument from it.
static_assert(ModalRunAccepts<RunValues, decltype(&InitCounting), decltype(&CommandRecording)>);
static_assert(!ModalRunAccepts<RunValues, decltype(&InitReturning), decltype(&CommandRecording)>);
static_assert(!ModalRunAccepts<RunValues, decltype(&InitCounting), decltype(&CommandEndingOnOk)>);
static_assert(!ModalRunAccepts<NoValues, decltype(&InitCounting), decltype(&CommandRecording)>);
static_assert(RunAccepts<RunValues, decltype(&ShowWithValues)>);
static_assert(!RunAccepts<NoValues, decltype(&ShowWithValues)>);

// ---------------------------------------------------------------- combo wrappers
int g_selection = -5, g_selResult = -5;
// Fills the list without selecting an entry, so the first run below can end with no selection.
int InitCombo(WindowRecord* c, NoValues&) {
  ClearComboBox(c, 16);
  AddComboBoxItem(c, 16, "first");
  AddComboBoxItem(c, 16, "second");
  AddComboBoxItem(c, 16, "third");
  return 0;
}
// Reads the selection when the combo box reports a change and when control 1 is pressed. Setting
// g_selection to 0 first keeps a value from an earlier call from passing as the new one.
int CommandReadCombo(WindowRecord* c, NoValues&, int id) {
  if (id == 16 || id == 1) {
    g_selection = 0;
    g_selResult = GetComboBoxSelection(c, 16, &g_selection);
  }
  return id == 1 || id == 2;
}

TEST_F(DialogFixture, ComboIndexesAreOneBasedAndNoSelectionReportsOne) {
  h.OnModal(kDialogId, [&](DialogDriver& d) {
    d.Click(1);
  });
  Run(InitCombo, CommandReadCombo);
  EXPECT_EQ(g_selResult, 1);
  EXPECT_EQ(g_selection, 0);
  h.OnModal(kDialogId, [&](DialogDriver& d) {
    // The driver counts entries from 0 and the wrappers from 1, so choosing entry 0 is read back
    // as selection 1.
    d.Choose(16, 0);
    EXPECT_EQ(g_selResult, 0);
    EXPECT_EQ(g_selection, 1);
    // With three entries 3 is the last valid index; 4 and 0 lie just outside the range and return
    // 1. The refused calls leave the third entry selected, which the index read after the deletion
    // depends on.
    EXPECT_EQ(SetComboBoxSelection(context, 16, 3), 0);
    EXPECT_EQ(SetComboBoxSelection(context, 16, 4), 1);
    EXPECT_EQ(SetComboBoxSelection(context, 16, 0), 1);
    EXPECT_EQ(DeleteComboBoxItem(context, 16, 1), 0);
    EXPECT_EQ(DeleteComboBoxItem(context, 16, 9), 1);
    int index = 0;
    EXPECT_EQ(GetComboBoxSelection(context, 16, &index), 0);
    EXPECT_EQ(index, 2);  // "third" moved up
    d.Click(2);
  });
  Run(InitCombo, CommandReadCombo);
}

// ---------------------------------------------------------------- other wrappers
int InitTexts(WindowRecord* c, NoValues&) {
  WriteDialogItemText(c, 10, "abc");
  SetDialogItemCheck(c, 12, 1);
  // Checks 14 within the group 13 to 15; the other two must end up unchecked.
  SetDialogRadioButton(c, 13, 15, 14);
  return 0;
}
TEST_F(DialogFixture, TextCheckAndRadioWrappers) {
  h.OnModal(kDialogId, [&](DialogDriver& d) {
    // Room for two characters and the NUL: "abc" is cut to "ab", and the read still reports
    // success with 0.
    char buf[3];
    EXPECT_EQ(ReadDialogItemText(context, 10, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "ab");
    // Filled beforehand so that the empty string proves the wrapper wrote to the buffer, even
    // though it returns 1 for an empty edit.
    char empty[8] = "junk";
    EXPECT_EQ(ReadDialogItemText(context, 11, empty, sizeof empty), 1);
    EXPECT_STREQ(empty, "");
    int state = -1;
    GetDialogItemCheck(context, 12, &state);
    EXPECT_EQ(state, 1);
    EXPECT_FALSE(d.Checked(13));
    EXPECT_TRUE(d.Checked(14));
    EXPECT_FALSE(d.Checked(15));
    // The template has no control 99, which the wrapper reports as 1.
    EXPECT_EQ(WriteDialogItemText(context, 99, "x"), 1);
    DisableDialogItem(context, 11);
    EXPECT_FALSE(d.Enabled(11));
    EnableDialogItem(context, 11);
    EXPECT_TRUE(d.Enabled(11));
    SelectDialogItemText(context, 10);
    int a = -1, b = -1;
    plat::GetEditSelection(d.Dialog(), 10, &a, &b);
    // The whole text is selected: from 0 to 3, the length of "abc".
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    // Escape arrives as command 2, for which CommandReadCombo returns non-zero, so the run ends
    // with 2.
    d.Key(plat::kVkEscape);
  });
  EXPECT_EQ(Run(InitTexts, CommandReadCombo), 2);
}

// ---------------------------------------------------------------- strings and message box
TEST_F(FrameworkTest, LoadResourceStringCopiesTruncatesAndReportsMissing) {
  char buf[32];
  // The count leaves out the NUL: "Welcome" has 7 characters. In the 5-byte buffer below 4 remain,
  // "A lo".
  EXPECT_EQ(LoadResourceString(TestResources(), 401, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Welcome");
  char small[5];
  EXPECT_EQ(LoadResourceString(TestResources(), 402, small, sizeof small), 4);
  EXPECT_STREQ(small, "A lo");
  // The buffer still holds "Welcome" from the first call, so the check after this one shows that a
  // missing string clears it.
  EXPECT_EQ(LoadResourceString(TestResources(), 999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST(MapMessageBoxResultTest, SystemAnswersBecomeProgramAnswers) {
  EXPECT_EQ(MapMessageBoxResult(plat::kAnswerOk), 1);
  EXPECT_EQ(MapMessageBoxResult(plat::kAnswerYes), 1);
  EXPECT_EQ(MapMessageBoxResult(plat::kAnswerCancel), 2);
  EXPECT_EQ(MapMessageBoxResult(plat::kAnswerNo), 3);
  // Values without a mapping of their own come back unchanged, 0 included.
  EXPECT_EQ(MapMessageBoxResult(4), 4);
  EXPECT_EQ(MapMessageBoxResult(0), 0);
}

TEST_F(FrameworkTest, MessageBoxAnswersAndHasAnEmptyCaption) {
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
  EXPECT_EQ(ShowMessageBox(frame, 262, "Save?", MessageBoxYesNoCancel, MessageBoxIconExclamation, 1), 3);
  ASSERT_EQ(plat::MessageBoxLog().size(), 1u);
  EXPECT_EQ(plat::MessageBoxLog()[0].caption, "");
  EXPECT_EQ(plat::MessageBoxLog()[0].icon, 2);
  // Button set 5 shows no box: the answer is 0, no script is needed, and the log stays at one
  // entry.
  EXPECT_EQ(ShowMessageBox(frame, 263, "Nothing", 5, 1, 1), 0);
  EXPECT_EQ(plat::MessageBoxLog().size(), 1u);
  // Works before any loop runs, and the frame is back in charge afterwards.
  EXPECT_TRUE(plat::IsEnabled(frame->hwnd));
  EXPECT_EQ(plat::GetActiveWindow(), frame->hwnd);
}

// ---------------------------------------------------------------- colour
TEST_F(FrameworkTest, ColourDialogShowsHighBytesAndReturnsTimes256) {
  h.OnColorDialog([](DialogDriver& d) {
    EXPECT_EQ(d.Text(plat::kColorRedId), "255");
    EXPECT_EQ(d.Text(plat::kColorGreenId), "128");
    EXPECT_EQ(d.Text(plat::kColorBlueId), "0");
    d.Click(1);
  });
  // The dialog shows the high byte of each 16-bit part: 65535 / 256 gives 255 and 32768 / 256
  // gives 128.
  const RgbColor initial{65535, 32768, 0};
  RgbColor out{1, 1, 1};
  EXPECT_EQ(RunColorDialog(TestResources(), frame, "Color:", &initial, &out, nullptr), 1);
  // 255 * 256 = 65280, so the low byte of the initial 65535 is lost even when nothing was edited.
  // Callers can't expect an accepted colour to equal the one they passed.
  EXPECT_EQ(out.red, 65280u);
  EXPECT_EQ(out.green, 32768u);
  EXPECT_EQ(out.blue, 0u);
  h.OnColorDialog([](DialogDriver& d) { d.Click(2); });
  // Starts with values the dialog would not produce, to show that cancelling leaves the caller's
  // colour alone.
  RgbColor untouched{7, 8, 9};
  EXPECT_EQ(RunColorDialog(TestResources(), frame, "Color:", &initial, &untouched, nullptr), 0);
  EXPECT_EQ(untouched.red, 7u);
}

// ---------------------------------------------------------------- file dialog
TEST_F(FrameworkTest, FileDialogOpensInTheFolderOfThePreviousPathWithTheDefaultName) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "fw_filedialog_test";
  // Removes what an interrupted earlier run may have left in the folder.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "old.evt") << "x";
  char path[kPathBufferSize];
  // The buffer goes both ways: its folder decides where the dialog opens, and an accepted dialog
  // overwrites it with the chosen path.
  CopyPathString(path, (dir / "old.evt").string().c_str());
  h.OnFileDialog([&](DialogDriver& d) {
    // Compared in canonical form, as the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(d.Text(plat::kFileFolderTextId), fs::weakly_canonical(dir).string());
    EXPECT_EQ(d.Text(plat::kFileNameId), "Untitled.evt");
    d.Key(plat::kVkReturn);
  });
  EXPECT_NE(RunFileDialog(frame, path, "Event file:", "Untitled.evt", FileDialogSave), 0);
  EXPECT_EQ(std::string(path), fs::weakly_canonical(dir).string() + "/Untitled.evt");
  // Another mode shows nothing; a cancelled dialog returns 0.
  EXPECT_EQ(RunFileDialog(frame, path, "x", "y", 3), 0);
  h.OnFileDialog([](DialogDriver& d) { d.Key(plat::kVkEscape); });
  EXPECT_EQ(RunFileDialog(frame, path, "Event file:", "a.evt", FileDialogOpen), 0);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- modeless
void ModelessInit(WindowRecord* r) { g_calls.push_back("dialoginit " + std::to_string(r->hwnd != 0)); }
void ModelessCommand(WindowRecord*, int id) { g_calls.push_back("dialogcommand " + std::to_string(id)); }
void ModelessClose(WindowRecord*) { g_calls.push_back("dialogclose"); }
void ModelessMove(WindowRecord*, int state) { g_calls.push_back("dialogmove " + std::to_string(state)); }

WindowRecord* g_modeless = nullptr;
// While there is no dialog the filter returns 0, which leaves the message to the frame. The global
// has to be null whenever the dialog is gone, or messages would be routed to a destroyed record.
int RouteToModeless(WindowRecord*, WindowMessage* m) { return g_modeless ? RouteDialogMessage(g_modeless, m) : 0; }

TEST_F(FrameworkTest, ModelessDialogRunsThroughItsTableAndTheFramesFilter) {
  WindowTypeTable table{};
  table.OnDialogInit = ModelessInit;
  table.OnDialogCommand = ModelessCommand;
  table.OnClose = ModelessClose;
  table.OnMove = ModelessMove;
  // A copy, so that the added filter does not change the recording table the other tests share.
  WindowTypeTable frameTable = *RecordingTable();
  frameTable.OnFilterMessage = RouteToModeless;
  frame->typeTable = &frameTable;
  g_modeless = CreateModelessDialog(TestResources(), frame, kDialogId, 200, 150, nullptr, &table);
  ASSERT_NE(g_modeless, nullptr);
  // The init is the first callback to run, and the record already has its window by then.
  EXPECT_EQ(g_calls.front(), "dialoginit 1");
  EXPECT_EQ(plat::GetWindowRect(g_modeless->hwnd).left, 200);
  EXPECT_TRUE(Called("dialogmove 0"));
  EXPECT_TRUE(plat::IsVisible(g_modeless->hwnd));
  g_calls.clear();
  // Keys reach the dialog's controls through the frame's filter.
  h.Key(plat::kVkTab);
  // Tab has moved the focus from the first edit to the second, so the text changes control 11 and
  // its command is the one recorded.
  h.Type("x");
  RunLoop();
  EXPECT_TRUE(Called("dialogcommand 11"));  // the second edit got the focus and the text
  h.ClickCloseBox(g_modeless->hwnd);
  RunLoop();
  EXPECT_TRUE(Called("dialogclose"));
  EXPECT_TRUE(plat::IsWindow(g_modeless->hwnd));  // the handler decides
  // The handle is kept aside because the record must not be read after DestroyModelessDialog.
  const plat::WinId w = g_modeless->hwnd;
  DestroyModelessDialog(g_modeless);
  g_modeless = nullptr;
  EXPECT_FALSE(plat::IsWindow(w));
  // The frame points at a table on this function's stack, so it must get the lasting one back
  // before the function returns.
  frame->typeTable = RecordingTable();
}

// The frame's menus serve the modeless dialog beside it: Alt+letter that
// names none of the dialog's controls, Alt alone and F10 open the frame's
// menu bar while the dialog has the keys; the dialog's own letters still
// press its controls.
struct MenuKeyCase {
  const char* what;
  std::vector<std::pair<std::int32_t, std::uint32_t>> keys;  // virtual key, modifiers
  // The full list of commands expected from the frame's menus; an empty list means that none may
  // arrive. The same holds for the dialog's list.
  std::vector<std::string> frameCommands;
  std::vector<std::string> dialogCommands;
};

TEST_F(FrameworkTest, FramesMenusAreReachedByKeyFromItsModelessDialog) {
  constexpr std::uint32_t alt = plat::kModAlt;
  // The first three cases reach the same menu item by different keys. The fourth must press the
  // dialog's control and open no menu, and the last must cause no command on either side.
  const MenuKeyCase cases[] = {
      {"Alt+V, then the item's letter", {{'V', alt}, {'D', 0}}, {"command Frame 204/1"}, {}},
      {"Alt alone, a title's letter, an item's", {{plat::kVkAlt, alt}, {'V', 0}, {'D', 0}}, {"command Frame 204/1"}, {}},
      {"F10, arrows and Enter", {{plat::kVkF10, 0}, {plat::kVkRight, 0}, {plat::kVkDown, 0}, {plat::kVkReturn, 0}},
       {"command Frame 204/1"}, {}},
      {"Alt+A names one of the dialog's radio buttons", {{'A', alt}}, {}, {"dialogcommand 13"}},
      {"a plain letter stays in the dialog", {{'V', 0}, {'D', 0}}, {}, {}},
  };
  WindowTypeTable table{};
  table.OnDialogCommand = ModelessCommand;
  WindowTypeTable frameTable = *RecordingTable();
  frameTable.OnFilterMessage = RouteToModeless;
  frame->typeTable = &frameTable;
  for (const MenuKeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case keeps the focus and checked controls of one case out of the next.
    g_modeless = CreateModelessDialog(TestResources(), frame, kDialogId, 200, 150, nullptr, &table);
    ASSERT_NE(g_modeless, nullptr);
    // The check box has the keys: no edit takes the letters as text.
    plat::SetFocus(plat::GetDialogItem(g_modeless->hwnd, 12));
    ASSERT_EQ(plat::GetActiveWindow(), g_modeless->hwnd);
    // Drops the calls recorded while the dialog was created and focused, so that only those caused
    // by the keys are compared.
    g_calls.clear();
    for (const auto& [vk, mods] : c.keys) h.Key(vk, mods);
    RunLoop();
    // The match is on the start of the entry, so "command" does not pick up the "dialogcommand"
    // entries.
    EXPECT_EQ(CallsStartingWith("command"), c.frameCommands);
    EXPECT_EQ(CallsStartingWith("dialogcommand"), c.dialogCommands);
    // No menu may stay open after the keys, whichever side took them.
    EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
    DestroyModelessDialog(g_modeless);
    g_modeless = nullptr;
  }
  frame->typeTable = RecordingTable();
}

}  // namespace
}  // namespace fwtest
