// The analysis program's shortcuts, headless through the whole program. A
// shortcut reaches its command whichever window is active and whichever menu
// the bar shows; only an item greyed in the bar shown takes its shortcut with
// it. The command then runs where its item could be chosen, judged from what
// the program holds (a recording, a loaded selection, a fit window), and
// shows what its item would: a Manual Fit brings its histogram along. Where
// the item could not be chosen, nothing happens.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/support/fit_over_histogram.h"
#include "tests/support/output/printed_page.h"

namespace {

using plat::testing::DialogDriver;

enum class State {
  Nothing,       // the program as it starts, File Settings left with Escape
  Recording,     // a recording of three sweeps, the second current, the first without segments
  SweepFit,      // and the Sweep Histogram with its Fit Parameters window
  Selection,     // and the segments loaded in the Selection window
  SelectionFit,  // and the Selection Histogram with its Fit Parameters window
};

enum class Window {
  None,
  Data,
  Dataset,
  Events,
  Filelist,
  Model,
  Selection,
  SelectionHistogram,
  SweepHistogram,
  SweepFit,      // the Fit Parameters windows are active as their state leaves them
  SelectionFit,
};

// What must follow the shortcut.
enum class Follows {
  Nothing,           // nothing a user sees changes, nor the recording
  Copied,            // the active window's picture is on the clipboard
  FileDialog,        // the file dialog titled as the row says (cancelled)
  Message,           // a message box whose text begins as the row says
  PrintSetup,        // the print-setup dialog (cancelled)
  DetectionDialog,
  CorrectionDialog,
  SweepFitShown,      // the Fit Parameters window active, its histogram right behind it
  SelectionFitShown,
  SweepFitRun,       // the automatic fit moved the terms
  SelectionFitRun,
  NextSweep,
  PreviousSweep,
  SegmentsRemoved,   // the current sweep has no relevant segment left
  Emptied,           // the question about the changed events answered No, and nothing open
};

struct Row {
  State state;
  std::vector<Window> windows;
  char key;
  Follows follows;
  const char* text = "";
};

const std::vector<Window> kMainWindows = {
    Window::Data,      Window::Dataset,   Window::Events,    Window::Filelist,
    Window::Model,     Window::Selection, Window::SelectionHistogram, Window::SweepHistogram};
// Every main window but the Selection Histogram, whose menu holds Ctrl+K.
const std::vector<Window> kAllButSelectionHistogram = {Window::Data,     Window::Dataset, Window::Events,
                                                       Window::Filelist, Window::Model,   Window::Selection,
                                                       Window::SweepHistogram};
const std::vector<Window> kNone = {Window::None};

constexpr const char* kSelectionHint = "Please open the selection window using View: Selection and do Selection: Load.";
constexpr const char* kNoPreviousSelection = "No data has been selected in the previous sweeps.";
constexpr const char* kTwoTermsNeeded = "Insufficient information to set event detection parameters.";
constexpr const char* kSaveQuestion = "The event table has been changed since you last saved it.";

// Every shortcut of the program in every state.
const std::vector<Row> kRows = {
    // Nothing open: only the openers open something; HMM says what it needs.
    {State::Nothing, kNone, 'A', Follows::Nothing},
    {State::Nothing, kNone, 'B', Follows::Nothing},
    {State::Nothing, kNone, 'C', Follows::Nothing},
    {State::Nothing, kNone, 'D', Follows::Nothing},
    {State::Nothing, kNone, 'E', Follows::FileDialog, "Event file:"},
    {State::Nothing, kNone, 'F', Follows::Nothing},
    {State::Nothing, kNone, 'G', Follows::Nothing},
    {State::Nothing, kNone, 'H', Follows::Message, kSelectionHint},
    {State::Nothing, kNone, 'K', Follows::Nothing},
    {State::Nothing, kNone, 'L', Follows::Nothing},
    {State::Nothing, kNone, 'M', Follows::Nothing},
    {State::Nothing, kNone, 'N', Follows::Nothing},
    {State::Nothing, kNone, 'O', Follows::FileDialog, "Data file:"},
    {State::Nothing, kNone, 'P', Follows::Nothing},  // Print greyed
    {State::Nothing, kNone, 'R', Follows::Nothing},
    {State::Nothing, kNone, 'S', Follows::Nothing},  // Save Events greyed
    {State::Nothing, kNone, 'T', Follows::Nothing},
    {State::Nothing, kNone, 'V', Follows::Nothing},
    {State::Nothing, kNone, 'W', Follows::Nothing},
    {State::Nothing, kNone, 'Z', Follows::Nothing},

    // A recording open, whichever window is active.
    {State::Recording, kMainWindows, 'A', Follows::Nothing},  // no fit window
    {State::Recording, kMainWindows, 'B', Follows::SegmentsRemoved},
    {State::Recording, kMainWindows, 'C', Follows::Copied},
    {State::Recording, kMainWindows, 'D', Follows::DetectionDialog},
    {State::Recording, kMainWindows, 'E', Follows::FileDialog, "Event file:"},
    {State::Recording, kMainWindows, 'F', Follows::PreviousSweep},
    {State::Recording, kMainWindows, 'G', Follows::Message, kNoPreviousSelection},
    {State::Recording, kMainWindows, 'H', Follows::Message, kSelectionHint},
    {State::Recording, kAllButSelectionHistogram, 'K', Follows::Nothing},  // no selection to show
    {State::Recording, {Window::SelectionHistogram}, 'K', Follows::SelectionFitShown},
    {State::Recording, kMainWindows, 'L', Follows::CorrectionDialog},
    {State::Recording, kMainWindows, 'M', Follows::SweepFitShown},
    {State::Recording, kMainWindows, 'N', Follows::Emptied, kSaveQuestion},
    {State::Recording, kMainWindows, 'O', Follows::FileDialog, "Data file:"},
    {State::Recording, kMainWindows, 'P', Follows::PrintSetup},
    {State::Recording, kMainWindows, 'R', Follows::NextSweep},
    {State::Recording, kMainWindows, 'S', Follows::FileDialog, "Save event list as:"},
    {State::Recording, kMainWindows, 'T', Follows::Nothing},  // no fit window
    {State::Recording, kMainWindows, 'V', Follows::Nothing},
    {State::Recording, kMainWindows, 'W', Follows::Nothing},
    {State::Recording, kMainWindows, 'Z', Follows::Nothing},  // no fit window

    // The Sweep Histogram's fit window open, it or another window active.
    {State::SweepFit, {Window::SweepFit, Window::SweepHistogram, Window::Data, Window::Events, Window::Dataset},
     'A', Follows::SweepFitRun},
    {State::SweepFit, {Window::SweepFit, Window::Data, Window::Events, Window::Dataset}, 'T', Follows::Message,
     kTwoTermsNeeded},
    {State::SweepFit, {Window::SweepFit, Window::SweepHistogram, Window::Data, Window::Selection}, 'M',
     Follows::SweepFitShown},
    {State::SweepFit, {Window::SweepFit, Window::Data}, 'Z', Follows::Nothing},
    {State::SweepFit, {Window::SweepFit}, 'B', Follows::SegmentsRemoved},
    {State::SweepFit, {Window::SweepFit}, 'R', Follows::NextSweep},
    {State::SweepFit, {Window::SweepFit}, 'D', Follows::DetectionDialog},

    // The segments loaded: Ctrl+K shows their histogram from any window.
    {State::Selection, {Window::Selection, Window::Data, Window::Events, Window::SweepHistogram}, 'K',
     Follows::SelectionFitShown},
    {State::Selection, {Window::Selection, Window::Data}, 'Z', Follows::Nothing},

    // The Selection Histogram's fit window open, it or another window active.
    {State::SelectionFit,
     {Window::SelectionFit, Window::SelectionHistogram, Window::Selection, Window::Data, Window::SweepHistogram}, 'Z',
     Follows::SelectionFitRun},
    {State::SelectionFit, {Window::SelectionFit, Window::Data}, 'K', Follows::SelectionFitShown},
    {State::SelectionFit, {Window::SelectionFit, Window::Data}, 'A', Follows::Nothing},
};

struct Case {
  State state;
  Window window;
  char key;
  Follows follows;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "Ctrl+" << c.key; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Row& r : kRows)
    for (Window w : r.windows) cases.push_back({r.state, w, r.key, r.follows, r.text});
  return cases;
}

const char* StateName(State s) {
  switch (s) {
    case State::Nothing: return "NothingOpen";
    case State::Recording: return "Recording";
    case State::SweepFit: return "SweepFitOpen";
    case State::Selection: return "SelectionLoaded";
    case State::SelectionFit: return "SelectionFitOpen";
  }
  return "";
}

// The View item that brings a main window to the front.
const char* ViewItem(Window w) {
  switch (w) {
    case Window::Data: return "Data";
    case Window::Dataset: return "Dataset";
    case Window::Events: return "Events";
    case Window::Filelist: return "Filelist";
    case Window::Model: return "Model";
    case Window::Selection: return "Selection";
    case Window::SelectionHistogram: return "Selection Histogram";
    case Window::SweepHistogram: return "Sweep Histogram";
    case Window::None: return "None";
    case Window::SweepFit: return "SweepFit";
    case Window::SelectionFit: return "SelectionFit";
  }
  return "";
}

std::string WindowName(Window w) {
  std::string name = ViewItem(w);
  std::erase(name, ' ');
  return name;
}

WindowRecord* RecordOf(DocumentState* d, Window w) {
  switch (w) {
    case Window::Data: return d->dataWindow.window;
    case Window::Dataset: return d->datasetWindow.window;
    case Window::Events: return d->eventsWindow.window;
    case Window::Filelist: return d->filelistWindow.window;
    case Window::Model: return d->modelWindow.window;
    case Window::Selection: return d->selectionWindow.window;
    case Window::SelectionHistogram: return d->selectionHistogramWindow.window;
    case Window::SweepHistogram: return d->sweepHistogramWindow.window;
    case Window::SweepFit: return d->sweepHistogramWindow.fitWindow;
    case Window::SelectionFit: return d->selectionHistogramWindow.fitWindow;
    case Window::None: return nullptr;
  }
  return nullptr;
}

// Three episodic sweeps of noise around 2 pA; the reader gives each the same
// relevant segment.
AbfFixture ThreeSweeps() {
  AbfFixture f;
  f.operationMode = 5;
  f.sampleInterval = 1e-4;
  f.sweeps = 3;
  f.samplesPerSweep = 6400;
  f.epochs = {{1, -80, 0, 4000, 0}};
  std::mt19937 random(74);
  std::normal_distribution<double> noise(2.0, 0.2);
  for (int i = 0; i < f.sweeps * f.samplesPerSweep; ++i) f.samples.push_back(static_cast<float>(noise(random)));
  return f;
}

// What the shortcut may change: the windows and menus as a user sees them,
// the clipboard, and the recording's state.
struct Seen {
  std::string looks;
  std::uint64_t clipboard = 0;
  std::int32_t files = 0;
  std::int32_t sweep = -1;
  std::int32_t boundaries = -1;
  double sweepTermWeight = 0;
  double selectionTermWeight = 0;
};

class VyrShortcuts : public ProgramFlowTest, public ::testing::WithParamInterface<Case> {
 protected:
  VyrShortcuts() : ProgramFlowTest("vyr_shortcuts") {}
  // Print asks for its setup first, with a printer to choose.
  void SetUp() override {
    ProgramFlowTest::SetUp();
    InstallPrintDialogs();
    plat::UseFakePrinters(LabPrinter());
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    ProgramFlowTest::TearDown();
  }

  // The program's document, found while one of its windows is active (a
  // message box just closed may leave none active).
  DocumentState* Doc() {
    if (document_ == nullptr) document_ = Document();
    return document_;
  }

  void Choose(const std::vector<std::string>& path) { ASSERT_TRUE(h.ChooseMenu(Doc()->mainWindow->hwnd, path)); }

  Seen See() {
    DocumentState* d = Doc();
    Seen s;
    s.looks = h.WindowTree();
    for (const auto& e : h.MenuStates(d->mainWindow->hwnd)) s.looks += e.path + (e.greyed ? " (greyed)\n" : "\n");
    s.clipboard = plat::GetClipboardSequence();
    s.files = d->fileTable.count;
    if (const SweepRecord* sweep = CurrentSweepRecord(d)) {
      s.sweep = d->leakTemplate.currentSweep;
      s.boundaries = sweep->boundaryCount;
    }
    s.sweepTermWeight = d->sweepHistogram.terms[0].weight;
    s.selectionTermWeight = d->selectionHistogram.terms[0].weight;
    return s;
  }

  // The program brought to the row's state; the answers to the dialogs of
  // its start are given.
  void Reach(State state) {
    if (state == State::Nothing) {
      h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
      h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
      return;
    }
    WriteAbfFixture(Path("three.abf"), ThreeSweeps());
    OpenAbfRecordingAtStart(Path("three.abf"), nullptr);
    h.Then([this] { Choose({"View", "Data"}); });
    h.Then([this] { Choose({"Data", "Selection", "Deselect Sweep"}); });
    h.Then([this] { Choose({"Data", "Selection", "Next Sweep"}); });
    if (state == State::SweepFit) {
      h.Then([this] { Choose({"View", "Sweep Histogram"}); });
      h.Then([this] { Choose({"Sweep Histogram", "Manual Fit"}); });
    }
    if (state == State::Selection || state == State::SelectionFit) {
      h.Then([this] { Choose({"View", "Selection"}); });
      h.Then([this] { Choose({"Selection", "Load"}); });
    }
    if (state == State::SelectionFit) {
      h.Then([this] { Choose({"View", "Selection Histogram"}); });
      h.Then([this] { Choose({"Selection Histogram", "Manual Fit"}); });
    }
  }

  void Activate(Window w) {
    if (w == Window::None) return;
    if (w != Window::SweepFit && w != Window::SelectionFit) h.Then([this, w] { Choose({"View", ViewItem(w)}); });
    h.Then([this, w] {
      WindowRecord* record = RecordOf(Doc(), w);
      ASSERT_NE(record, nullptr);
      ASSERT_EQ(GetTopChildRecord(Doc()->mainWindow), record);
    });
  }

  // The dialog the shortcut must show, answered as a user leaving it would.
  void ExpectDialog(const Case& c) {
    switch (c.follows) {
      case Follows::FileDialog:
        h.OnFileDialog([this](DialogDriver& d) {
          shown_ = plat::GetWindowText(d.Dialog());
          d.Key(plat::kVkEscape);
        });
        break;
      case Follows::Message:
        h.OnMessageBox([this](DialogDriver& d) {
          shown_ = d.Text(plat::kMessageBoxTextId);
          d.Key(plat::kVkReturn);
        });
        break;
      case Follows::Emptied:
        h.OnMessageBox([this](DialogDriver& d) {
          shown_ = d.Text(plat::kMessageBoxTextId);
          d.Click(plat::kAnswerNo);
        });
        break;
      case Follows::PrintSetup:
        h.OnPrintDialogs([this](DialogDriver& d) {
          shown_ = "print setup";
          d.Click(plat::kAnswerCancel);  // the Cancel button
        });
        break;
      default: break;
    }
  }

  void Check(const Case& c, const Seen& before) {
    DocumentState* d = Doc();
    const Seen after = See();
    WindowRecord* top = GetTopChildRecord(d->mainWindow);
    switch (c.follows) {
      case Follows::Nothing:
        EXPECT_EQ(after.looks, before.looks);
        EXPECT_EQ(after.clipboard, before.clipboard);
        EXPECT_EQ(after.files, before.files);
        EXPECT_EQ(after.sweep, before.sweep);
        EXPECT_EQ(after.boundaries, before.boundaries);
        EXPECT_EQ(after.sweepTermWeight, before.sweepTermWeight);
        EXPECT_EQ(after.selectionTermWeight, before.selectionTermWeight);
        break;
      case Follows::Copied:
        EXPECT_NE(after.clipboard, before.clipboard);
        EXPECT_EQ(after.looks, before.looks);
        break;
      case Follows::FileDialog:
        EXPECT_EQ(shown_, c.text);
        EXPECT_EQ(after.looks, before.looks);
        break;
      case Follows::Message:
      case Follows::PrintSetup:
        EXPECT_EQ(shown_.rfind(c.follows == Follows::Message ? c.text : "print setup", 0), 0u) << shown_;
        EXPECT_EQ(after.files, before.files);
        break;
      case Follows::DetectionDialog: EXPECT_NE(d->dataWindow.detectionDialog, nullptr); break;
      case Follows::CorrectionDialog: EXPECT_NE(d->dataWindow.correctionDialog, nullptr); break;
      case Follows::SweepFitShown:
        ExpectFitOverItsHistogram(d->mainWindow, d->sweepHistogramWindow.window, d->sweepHistogramWindow.fitWindow);
        break;
      case Follows::SelectionFitShown:
        ExpectFitOverItsHistogram(d->mainWindow, d->selectionHistogramWindow.window,
                                  d->selectionHistogramWindow.fitWindow);
        break;
      case Follows::SweepFitRun: EXPECT_NE(after.sweepTermWeight, before.sweepTermWeight); break;
      case Follows::SelectionFitRun: EXPECT_NE(after.selectionTermWeight, before.selectionTermWeight); break;
      case Follows::NextSweep: EXPECT_EQ(after.sweep, before.sweep + 1); break;
      case Follows::PreviousSweep: EXPECT_EQ(after.sweep, before.sweep - 1); break;
      case Follows::SegmentsRemoved:
        EXPECT_GT(before.boundaries, 0);
        EXPECT_EQ(after.boundaries, 0);
        break;
      case Follows::Emptied:
        EXPECT_EQ(shown_.rfind(c.text, 0), 0u) << shown_;
        EXPECT_EQ(after.files, 0);
        EXPECT_EQ(top, nullptr);
        break;
    }
    if (c.follows != Follows::SweepFitShown && c.follows != Follows::SweepFitRun && c.state != State::SweepFit) {
      EXPECT_EQ(d->sweepHistogramWindow.fitWindow, nullptr) << "no Sweep Histogram fit window";
    }
    if (c.follows != Follows::SelectionFitShown && c.follows != Follows::SelectionFitRun &&
        c.state != State::SelectionFit) {
      EXPECT_EQ(d->selectionHistogramWindow.fitWindow, nullptr) << "no Selection Histogram fit window";
    }
  }

  std::string shown_;
  DocumentState* document_ = nullptr;
};

TEST_P(VyrShortcuts, RunWhereTheirItemCouldBeChosen) {
  const Case& c = GetParam();
  Reach(c.state);
  Activate(c.window);
  Seen before;
  h.Then([&] {
    before = See();
    ExpectDialog(c);
    h.Accelerator(c.key);
  });
  h.Then([&] { Check(c, before); });
  // The Detection and Correction dialogs go with the program.
  h.Then([&] {
    // Deselect Sweep changed the table, so the end asks; New has asked already.
    if (c.state != State::Nothing && c.follows != Follows::Emptied)
      h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
    Choose({"File", "Exit"});
  });
  RunProgram();
}

INSTANTIATE_TEST_SUITE_P(EveryShortcut, VyrShortcuts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string name = StateName(i.param.state);
                           if (i.param.window != Window::None) name += "_" + WindowName(i.param.window);
                           return name + "_Ctrl" + i.param.key;
                         });

}  // namespace
