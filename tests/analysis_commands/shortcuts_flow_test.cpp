// The analysis program's shortcuts, headless through the whole program. A
// shortcut reaches its command whichever window is active and whichever menu
// the bar shows; only an item greyed in the bar shown takes its shortcut with
// it. The command then runs where its item could be chosen, judged from what
// the program holds (a recording, a loaded sweep or selection, a fit window),
// and shows what its item would: a Manual Fit brings its histogram along.
// Where the item could not be chosen, nothing happens, and a window menu's
// item is greyed exactly there; an item left enabled where its command has
// nothing to work on says why.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "resources/vyr/vyr_menus.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/analysis/test_front_end.h"
#include "tests/support/fit_over_histogram.h"
#include "tests/support/output/printed_page.h"

namespace {

using plat::testing::DialogDriver;

enum class State {
  Nothing,            // the program as it starts, File Settings left with Escape
  Recording,          // a recording of three sweeps, the second current, the first without segments
  NoSweeps,           // and a file without sweeps made current by removing the recording
  SweepFit,           // the recording and the Sweep Histogram with its Fit Parameters window
  SweepFitWithoutData,  // and then the current sweep deselected, which empties the histogram
  Selection,          // the recording and the segments loaded in the Selection window
  SelectionFit,       // and the Selection Histogram with its Fit Parameters window
  SelectionUnloaded,  // and then the segments unloaded, which empties the histogram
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
const std::vector<Window> kNone = {Window::None};

constexpr const char* kSelectionHint = "Please open the selection window using View: Selection and do Selection: Load.";
constexpr const char* kNoPreviousSelection = "No data has been selected in the previous sweeps.";
constexpr const char* kTwoTermsNeeded = "Insufficient information to set event detection parameters.";
constexpr const char* kSaveQuestion = "The event table has been changed since you last saved it.";
constexpr const char* kNoHistogramData = "None of the histogram's bins holds a data point, so there is nothing to fit.";

// Every shortcut of the program in every state.
const std::vector<Row> kRows = {
    // Nothing open: only the openers open something, and HMM, whose Model
    // window can be opened then, says what it needs.
    {State::Nothing, kNone, 'A', Follows::Nothing},
    {State::Nothing, kNone, 'B', Follows::Nothing},
    {State::Nothing, kNone, 'C', Follows::Nothing},
    {State::Nothing, kNone, 'D', Follows::Nothing},
    {State::Nothing, kNone, 'E', Follows::FileDialog, "Event file:"},
    {State::Nothing, kNone, 'F', Follows::Nothing},
    {State::Nothing, kNone, 'G', Follows::Nothing},
    {State::Nothing, kNone, 'H', Follows::Message, kSelectionHint},
    {State::Nothing, kNone, 'K', Follows::Nothing},  // the Selection Histogram cannot be opened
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
    {State::Recording, kMainWindows, 'K', Follows::Message, kSelectionHint},  // no selection to fit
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

    // The current file without sweeps: the Detection and Correction dialogs
    // open on it; the Data menu's Selection commands and the Sweep
    // Histogram's Manual Fit have no sweep to work on.
    {State::NoSweeps, kMainWindows, 'D', Follows::DetectionDialog},
    {State::NoSweeps, kMainWindows, 'L', Follows::CorrectionDialog},
    {State::NoSweeps, kMainWindows, 'M', Follows::Nothing},
    {State::NoSweeps, kMainWindows, 'K', Follows::Message, kSelectionHint},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'A', Follows::Nothing},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'B', Follows::Nothing},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'F', Follows::Nothing},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'G', Follows::Nothing},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'R', Follows::Nothing},
    {State::NoSweeps, {Window::Data, Window::SweepHistogram, Window::Filelist}, 'T', Follows::Nothing},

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

    // The fit window open over a histogram without data: Automatic Fit says
    // so and leaves the terms; Manual Fit still shows the fit of the sweep.
    {State::SweepFitWithoutData, {Window::SweepFit, Window::SweepHistogram, Window::Data}, 'A', Follows::Message,
     kNoHistogramData},
    {State::SweepFitWithoutData, {Window::SweepFit, Window::Data}, 'M', Follows::SweepFitShown},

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

    // The segments unloaded under an open fit window: Automatic Fit says the
    // histogram is empty, Manual Fit asks for the segments.
    {State::SelectionUnloaded, {Window::SelectionHistogram, Window::Selection, Window::Data}, 'Z', Follows::Message,
     kNoHistogramData},
    {State::SelectionUnloaded, {Window::SelectionHistogram, Window::Data}, 'K', Follows::Message, kSelectionHint},
};

struct Case {
  State state;
  Window window;
  char key;
  Follows follows;
  const char* text;
};

// The item of a window's menu that a shortcut names (menu number x 256 +
// item), or 0. The File items are in every bar, where their greying alone
// decides; Ctrl+C, Ctrl+V and Ctrl+W name no item.
std::uint16_t WindowMenuCommand(char key) {
  auto id = [](int menu, int item) { return static_cast<std::uint16_t>(menu * 256 + item); };
  switch (key) {
    case 'A': return id(kVyrSweepHistogramMenu, kSweepHistogramAutomaticFit);
    case 'B': return id(kVyrSweepSelectionMenu, kSweepSelectionDeselectSweep);
    case 'D': return id(kVyrDataMenu, kDataDetection);
    case 'F': return id(kVyrSweepSelectionMenu, kSweepSelectionPreviousSweep);
    case 'G': return id(kVyrSweepSelectionMenu, kSweepSelectionSelectSweep);
    case 'H': return id(kVyrModelMenu, kModelHmm);
    case 'K': return id(kVyrSelectionHistogramMenu, kSelectionHistogramManualFit);
    case 'L': return id(kVyrDataMenu, kDataLeakCorrection);
    case 'M': return id(kVyrSweepHistogramMenu, kSweepHistogramManualFit);
    case 'R': return id(kVyrSweepSelectionMenu, kSweepSelectionNextSweep);
    case 'T': return id(kVyrSweepHistogramMenu, kSweepHistogramSetDetection);
    case 'Z': return id(kVyrSelectionHistogramMenu, kSelectionHistogramAutomaticFit);
    default: return 0;
  }
}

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
    case State::NoSweeps: return "FileWithoutSweeps";
    case State::SweepFit: return "SweepFitOpen";
    case State::SweepFitWithoutData: return "SweepFitWithoutData";
    case State::Selection: return "SelectionLoaded";
    case State::SelectionFit: return "SelectionFitOpen";
    case State::SelectionUnloaded: return "SelectionUnloadedUnderItsFit";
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

// What the shortcut may change: the windows and menus as a user sees them,
// the clipboard, and the recording's state.
struct Seen {
  std::string looks;
  std::uint64_t clipboard = 0;
  std::int32_t files = 0;
  std::int32_t sweep = -1;
  std::int32_t boundaries = -1;
  double sweepTermWeight = 0;
  double sweepTermCurrent = 0;
  double selectionTermWeight = 0;
  double selectionTermCurrent = 0;
};

// No term of either fit moved.
void ExpectTermsKept(const Seen& after, const Seen& before) {
  EXPECT_EQ(after.sweepTermWeight, before.sweepTermWeight);
  EXPECT_EQ(after.sweepTermCurrent, before.sweepTermCurrent);
  EXPECT_EQ(after.selectionTermWeight, before.selectionTermWeight);
  EXPECT_EQ(after.selectionTermCurrent, before.selectionTermCurrent);
}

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
    s.sweepTermCurrent = d->sweepHistogram.terms[0].current;
    s.selectionTermWeight = d->selectionHistogram.terms[0].weight;
    s.selectionTermCurrent = d->selectionHistogram.terms[0].current;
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
    WriteAbfFixture(Path("three.abf"), ThreeNoisySweeps());
    OpenAbfRecordingAtStart(Path("three.abf"), nullptr);
    h.Then([this] { Choose({"View", "Data"}); });
    h.Then([this] { Choose({"Data", "Selection", "Deselect Sweep"}); });
    h.Then([this] { Choose({"Data", "Selection", "Next Sweep"}); });
    if (state == State::NoSweeps) {
      // A file in which its reader finds no sweep opens beside the recording
      // (its sweep cannot be loaded, which the program says), and removing
      // the recording makes it current.
      { std::ofstream(Path("empty.zul"), std::ios::binary) << ""; }
      h.Then([this] { Choose({"File", "Settings..."}); });
      h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
        d.Choose(kFileSettingsDataFileType, DataFilePlenix);
        d.Click(kFileSettingsOk);
      });
      AnswerFileDialog(Path("empty.zul"));
      h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
      h.Then([this] { Choose({"File", "Open Data..."}); });
      h.Then([this] { Choose({"View", "Filelist"}); });
      h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });
      h.Then([this] { Choose({"Filelist", "Remove"}); });
      h.Then([this] {
        ASSERT_EQ(Doc()->fileTable.count, 1);
        ASSERT_EQ(CurrentSweepRecord(Doc()), nullptr);
      });
    }
    if (state == State::SweepFit || state == State::SweepFitWithoutData) {
      h.Then([this] { Choose({"View", "Sweep Histogram"}); });
      h.Then([this] { Choose({"Sweep Histogram", "Manual Fit"}); });
    }
    if (state == State::SweepFitWithoutData) {
      // Deselect Sweep from the fit window, which stays in front.
      h.Then([this] { h.Accelerator('B'); });
      h.Then([this] { ASSERT_EQ(Doc()->sweepHistogram.includedCount, 0); });
    }
    if (state == State::Selection || state == State::SelectionFit || state == State::SelectionUnloaded) {
      h.Then([this] { Choose({"View", "Selection"}); });
      h.Then([this] { Choose({"Selection", "Load"}); });
    }
    if (state == State::SelectionFit || state == State::SelectionUnloaded) {
      h.Then([this] { Choose({"View", "Selection Histogram"}); });
      h.Then([this] { Choose({"Selection Histogram", "Manual Fit"}); });
    }
    if (state == State::SelectionUnloaded) {
      h.Then([this] { Choose({"View", "Selection"}); });
      h.Then([this] { Choose({"Selection", "Unload"}); });
      h.Then([this] {
        ASSERT_NE(Doc()->selectionHistogramWindow.fitWindow, nullptr);
        ASSERT_EQ(Doc()->selectionHistogram.includedCount, 0);
      });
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
        ExpectTermsKept(after, before);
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
        EXPECT_EQ(shown_.rfind(c.text, 0), 0u) << shown_;
        EXPECT_EQ(after.files, before.files);
        // A message is all: no term of either fit moves.
        ExpectTermsKept(after, before);
        break;
      case Follows::PrintSetup:
        EXPECT_EQ(shown_, "print setup");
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
    const bool sweepFitOpen = c.state == State::SweepFit || c.state == State::SweepFitWithoutData;
    if (c.follows != Follows::SweepFitShown && c.follows != Follows::SweepFitRun && !sweepFitOpen) {
      EXPECT_EQ(d->sweepHistogramWindow.fitWindow, nullptr) << "no Sweep Histogram fit window";
    }
    const bool selectionFitOpen = c.state == State::SelectionFit || c.state == State::SelectionUnloaded;
    if (c.follows != Follows::SelectionFitShown && c.follows != Follows::SelectionFitRun && !selectionFitOpen) {
      EXPECT_EQ(d->selectionHistogramWindow.fitWindow, nullptr) << "no Selection Histogram fit window";
    }
  }

  // Whether the shortcut's item is in the bar shown, and greyed there.
  struct ItemSeen {
    bool inBar = false;
    bool greyed = false;
  };
  ItemSeen SeeItem(char key) {
    ItemSeen seen;
    const std::uint16_t command = WindowMenuCommand(key);
    if (command == 0) return seen;
    for (const auto& e : h.MenuStates(Doc()->mainWindow->hwnd)) {
      if (e.id != command) continue;
      seen.inBar = true;
      seen.greyed = e.greyed;
    }
    return seen;
  }

  std::string shown_;
  DocumentState* document_ = nullptr;
  // Plenix files are read by a front end that finds no sweep in them.
  ScopedTestFrontEnd sweeplessPlenix_{DataFilePlenix};
};

TEST_P(VyrShortcuts, RunWhereTheirItemCouldBeChosen) {
  const Case& c = GetParam();
  Reach(c.state);
  Activate(c.window);
  Seen before;
  ItemSeen item;
  h.Then([&] {
    before = See();
    item = SeeItem(c.key);
    ExpectDialog(c);
    h.Accelerator(c.key);
  });
  h.Then([&] {
    Check(c, before);
    // One rule greys the item and decides whether its command acts.
    if (item.inBar) {
      EXPECT_EQ(item.greyed, c.follows == Follows::Nothing) << "the item's greying";
    }
  });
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

using VyrShortcutsAfterASweepIsLoaded = VyrShortcuts;

// A file with sweeps opened from the Data window, while the current file has
// none, loads its first sweep under the bar that stays: the Selection
// commands come back with it, and their shortcuts with them.
TEST_F(VyrShortcutsAfterASweepIsLoaded, TheDataMenuTakesItBackWithoutAnotherWindow) {
  Reach(State::NoSweeps);
  Activate(Window::Data);
  auto selectionGreyed = [this] {
    const auto states = h.MenuStates(Doc()->mainWindow->hwnd);
    const auto* entry = h.FindMenuEntry(states, "Data > Selection > Next Sweep");
    return entry == nullptr || entry->greyed;
  };
  h.Then([&] {
    EXPECT_TRUE(selectionGreyed());
    TestSweep sweep;
    sweep.sampleCount = 100;
    CurrentTestSource().sweeps = {sweep, sweep};
    { std::ofstream(Path("two.zul"), std::ios::binary) << ""; }
    AnswerFileDialog(Path("two.zul"));
    h.Accelerator('O');
  });
  h.Then([&] {
    ASSERT_NE(CurrentSweepRecord(Doc()), nullptr);
    EXPECT_EQ(GetTopChildRecord(Doc()->mainWindow), Doc()->dataWindow.window);
    EXPECT_FALSE(selectionGreyed());
    h.Accelerator('R');
  });
  h.Then([&] {
    EXPECT_EQ(Doc()->leakTemplate.currentSweep, 2) << "the second sweep record after the file's header";
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
    Choose({"File", "Exit"});
  });
  RunProgram();
}

// A shortcut runs where its item could be chosen, whichever window is active:
// in one state it acts from every window or from none, as its item, greyed
// or not, is one for all of them (the table's rows say so for the windows
// whose bar shows the item, which the run checks).
TEST(VyrShortcutTable, AShortcutActsInAStateFromEveryWindowOrFromNone) {
  for (const Case& c : Cases()) {
    for (const Case& other : Cases()) {
      if (other.state != c.state || other.key != c.key) continue;
      EXPECT_EQ(c.follows == Follows::Nothing, other.follows == Follows::Nothing)
          << StateName(c.state) << " Ctrl+" << c.key << ": " << WindowName(c.window) << " and "
          << WindowName(other.window);
    }
  }
}

}  // namespace
