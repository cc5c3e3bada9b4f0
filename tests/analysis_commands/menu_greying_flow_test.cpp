// The analysis program's bar as a user walks it through its states, headless
// through the whole program: at every stop, the window in front, the bar's
// titles and which of its items and titles are greyed (every other one is
// enabled), and that the shortcut of every greyed item does nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "platform/dialogs/dialogs.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis_windows/model_fixture.h"
#include "tests/support/menu_walk.h"

namespace {

using menu_walk::Join;
using menu_walk::Names;
using plat::testing::DialogDriver;

// Declared ahead because the two aliases name it, and the class in turn takes Walk as its test
// parameter.
class VyrMenuWalk;
using Step = menu_walk::Step<VyrMenuWalk>;
using Walk = menu_walk::Walk<VyrMenuWalk>;

// Runs one walk per test. The steps are free functions returning lambdas, so what they need of the
// fixture is made public here. Nothing happens while a walk is being queued; the steps act once
// RunProgram is under way.
class VyrMenuWalk : public ProgramFlowTest, public ::testing::WithParamInterface<Walk> {
 public:
  VyrMenuWalk() : ProgramFlowTest("vyr_menu_walk") {}

  // Looked up on first use, by a step in the running program, and kept from then on.
  DocumentState* Doc() {
    if (document_ == nullptr) document_ = Document();
    return document_;
  }
  // Static so that it can be handed to QueueWalk as a plain function, which gets the fixture as
  // its argument.
  static WindowRecord* Frame(VyrMenuWalk& t) { return t.Doc()->mainWindow; }
  // The last part of the path names the menu item in the failure message.
  void Choose(const Names& path) { ASSERT_TRUE(h.ChooseMenu(Doc()->mainWindow->hwnd, path)) << path.back(); }
  std::string File(const char* name) const { return Path(name); }
  plat::testing::Harness& Harness() { return h; }
  using ProgramFlowTest::AnswerFileDialog;
  using ProgramFlowTest::OpenAbfRecordingAtStart;

  void RunWalk(const Walk& walk) {
    // The accelerator table is passed along so that the walk can find and try the shortcut of each
    // greyed item.
    menu_walk::QueueWalk(*this, h, walk, Frame, plat::res::FindAccelerators(&VyrResources(), 1));
    // Queued after the walk, so it runs when the last stop has been checked and ends the program,
    // letting RunProgram return.
    h.Then([this] {
      // A changed event table asks at the end.
      if (Doc()->fileTable.count > 0) h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
      // The answer to the question has to be in place by now, since choosing Exit is what brings
      // it up.
      Choose({"File", "Exit"});
    });
    RunProgram();
  }

 private:
  DocumentState* document_ = nullptr;
  // Plenix files are read by a front end that finds no sweep in them.
  ScopedTestFrontEnd sweeplessPlenix_{DataFilePlenix};
};

// ---------------------------------------------------------------- steps

constexpr auto Menu = &menu_walk::Menu<VyrMenuWalk>;
// Like its neighbours, a pointer to the shared template for this fixture, so that the tables can
// write `CtrlF4()` without the template argument.
constexpr auto CtrlF4 = &menu_walk::CtrlF4<VyrMenuWalk>;
constexpr auto Shortcut = &menu_walk::Shortcut<VyrMenuWalk>;
// The start's dialogs: the welcome and File Settings, left with Escape.
Step StartEmpty() {
  // Only sets up the answers, in advance of the dialogs. The welcome is a plain message box,
  // whereas File Settings is recognised by its dialog id.
  return [](VyrMenuWalk& t) {
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    t.Harness().OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  };
}
// The start's dialogs with File Settings choosing ABF, and the recording of
// three sweeps opened.
Step StartWithRecording() {
  return [](VyrMenuWalk& t) {
    // The file has to exist before the dialog names it. Its name returns in the walks as the title
    // of the Dataset window.
    WriteAbfFixture(t.File("three.abf"), ThreeNoisySweeps());
    t.OpenAbfRecordingAtStart(t.File("three.abf"), nullptr);
  };
}
Step OpenModel() {
  return [](VyrMenuWalk& t) {
    // The file dialog's answer is prepared before the menu is chosen, because the dialog opens
    // from that command. With its two states this model differs from the one that View > Model
    // shows at first in the same walk.
    ASSERT_TRUE(WriteTwoStateModelFile(t.File("two.mdl")));
    t.AnswerFileDialog(t.File("two.mdl"));
    t.Choose({"File", "Open Model..."});
  };
}
// File Settings choosing Plenix files, in which their reader finds no sweep.
Step PlenixFiles() {
  // Has to come before OpenSweeplessFile, because the file type set here decides which reader the
  // next opened file gets.
  return [](VyrMenuWalk& t) {
    t.Harness().OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, DataFilePlenix);
      d.Click(kFileSettingsOk);
    });
    t.Choose({"File", "Settings..."});
  };
}
// Such a file opened beside the recording; its sweep cannot be loaded,
// which the program says.
Step OpenSweeplessFile() {
  return [](VyrMenuWalk& t) {
    { std::ofstream(t.File("empty.zul"), std::ios::binary) << ""; }
    t.AnswerFileDialog(t.File("empty.zul"));
    // Two answers wait when the menu is chosen: the file's name for the dialog, then OK for the
    // message about the sweep.
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    t.Choose({"File", "Open Data..."});
  };
}
// Filelist > Remove of the current file, confirmed.
Step RemoveCurrentFile() {
  // Needs the Filelist window in front, since its menu is in the bar only then; the walk opens
  // that window in the step before. Once the recording is gone, only the file without sweeps is
  // left, and the Data window's bar greys kNoSweepSelection as well.
  return [](VyrMenuWalk& t) {
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });
    t.Choose({"Filelist", "Remove"});
  };
}
// Takes a pointer to the member rather than the window, because the dialog does not exist yet when
// the tables are built. The window is looked up when the step runs.
Step CloseBoxOf(WindowRecord* DataWindowState::*dialog) {
  return [dialog](VyrMenuWalk& t) {
    WindowRecord* w = t.Doc()->dataWindow.*dialog;
    ASSERT_NE(w, nullptr);
    t.Harness().ClickCloseBox(w->hwnd);
  };
}
// File > New, the question about the changed events answered No.
Step NewAnsweringNo() {
  // For a stop with data loaded. The walk without data uses the plain menu step, since no question
  // comes there.
  return [](VyrMenuWalk& t) {
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
    t.Choose({"File", "New"});
  };
}

// ---------------------------------------------------------------- the walks

// What the bars grey. Without a data file: the commands on data and the
// windows that show it.
const Names kNoData = {
    "File > Simulator...",    "File > Load Events...", "File > Save Events",    "File > Save Events As...",
    "File > Load Leak...",    "File > Export Binary...", "File > Export Graph...", "File > Export Text...",
    "File > Print...",        "View > Data",           "View > Dataset",        "View > Events",
    "View > Filelist",        "View > Selection",      "View > Selection Histogram", "View > Sweep Histogram",
};
const Names kLoadPreferences = {"File > Load Preferences..."};
// Expected after a window was closed without data: Load Preferences is still greyed then, and File
// > New makes it available again, back to kNoData.
const Names kNoDataNoPreferences = Join({kNoData, kLoadPreferences});
// Compared with kNoData, an open model window enables Simulator, Export Graph and Print, and greys
// Load Preferences.
const Names kModelWithoutData = {
    "File > Load Events...", "File > Save Events",  "File > Save Events As...", "File > Load Leak...",
    "File > Load Preferences...", "File > Export Binary...", "File > Export Text...", "View > Data",
    "View > Dataset",        "View > Events",       "View > Filelist",          "View > Selection",
    "View > Selection Histogram", "View > Sweep Histogram",
};
// With a data file: the Data and Selection windows' bars, the other list
// windows' and the Filelist and Model windows', and the bare bar.
const Names& kDataBar = kLoadPreferences;
// Each list here is built from the ones above it. Objects in one file are initialised from top to
// bottom, so a list has to stay below those it joins.
const Names kListBar = Join({kLoadPreferences, {"File > Export Binary..."}});
const Names kFilelistBar = Join({kListBar, {"File > Export Text..."}});
// The bar with data loaded but every window closed: it greys Load Preferences, the three exports
// and Print.
const Names kDefaultWithData = Join({kFilelistBar, {"File > Export Graph...", "File > Print..."}});
// The window menus' items whose commands cannot run.
const Names kNoSweepSelection = {
    "Data > Status...",              "Data > Selection",
    "Data > Selection > Apply To...", "Data > Selection > Deselect Sweep", "Data > Selection > Deselect All",
    "Data > Selection > Restore Sweep", "Data > Selection > Restore All", "Data > Selection > Select Sweep",
    "Data > Selection > Next Sweep", "Data > Selection > Previous Sweep",
};
// These two items are available only while the sweep histogram's fit window is open, even if
// another window is in front of it. An open fit of the selection histogram does not enable them.
const Names kSweepNotFitting = Join({kListBar, {"Sweep Histogram > Automatic Fit", "Sweep Histogram > Set Detection"}});
// The counterpart for the selection histogram, with one item instead of two.
const Names kSelectionNotFitting = Join({kListBar, {"Selection Histogram > Automatic Fit"}});

// Expected when no window is in front, so there is no title between View and Help.
constexpr const char* kBare = "File View Help";
constexpr const char* kDataTitles = "File View Data Help";
constexpr const char* kModelTitles = "File View Model Help";
constexpr const char* kSelectionTitles = "File View Selection Help";
// Also expected while the fit parameter window is in front, which shows its histogram's bar; the
// same goes for the selection histogram.
constexpr const char* kSweepHistogramTitles = "File View Sweep Histogram Help";
constexpr const char* kSelectionHistogramTitles = "File View Selection Histogram Help";
constexpr const char* kFilelistTitles = "File View Filelist Help";
constexpr const char* kEventsTitles = "File View Events Help";
constexpr const char* kDatasetTitles = "File View Dataset Help";

// Each stop gives its name, the steps to reach it, the title of the front window, the bar's titles
// and what is greyed. A stop starts from the state the one before left, so adding, removing or
// moving one changes what the later ones must expect. For example, closing the sweep fit with
// Ctrl+F4 brings the sweep histogram forward with its two fit items greyed again, and towards the
// end of the recording's walk the windows come forward one by one as each is closed.
std::vector<Walk> Walks() {
  return {
      {"NothingOpen", {StartEmpty()}, {
           {"Start", {}, "", kBare, kNoData},
           {"Model", {Menu({"View", "Model"})}, "Kinetic Model", kModelTitles, kModelWithoutData},
           // The bare bar comes while the closing window is still there.
           {"ModelClosed", {CtrlF4()}, "", kBare, kNoDataNoPreferences},
           {"ModelOpened", {OpenModel()}, "Kinetic Model", kModelTitles, kModelWithoutData},
           {"ModelWithStatesClosed", {CtrlF4()}, "", kBare, kNoDataNoPreferences},
           {"New", {Menu({"File", "New"})}, "", kBare, kNoData},
       }},
      {"Recording", {StartWithRecording()}, {
           {"Opened", {}, "Data", kDataTitles, kDataBar},
           {"Dataset", {Menu({"View", "Dataset"})}, "three.abf", kDatasetTitles, kListBar},
           {"Events", {Menu({"View", "Events"})}, "Events", kEventsTitles, kListBar},
           {"Filelist", {Menu({"View", "Filelist"})}, "Untitled", kFilelistTitles, kFilelistBar},
           {"Model", {Menu({"View", "Model"})}, "Kinetic Model", kModelTitles, kFilelistBar},
           {"Selection", {Menu({"View", "Selection"})}, "Selection", kSelectionTitles, kDataBar},
           {"SelectionHistogram", {Menu({"View", "Selection Histogram"})}, "Selection Histogram",
            kSelectionHistogramTitles, kSelectionNotFitting},
           {"SweepHistogram", {Menu({"View", "Sweep Histogram"})}, "Sweep Histogram", kSweepHistogramTitles,
            kSweepNotFitting},
           {"Data", {Menu({"View", "Data"})}, "Data", kDataTitles, kDataBar},
           {"DetectionDialog", {Shortcut('D')}, "Data", kDataTitles, kDataBar},
           {"DetectionDialogClosed", {CloseBoxOf(&DataWindowState::detectionDialog)}, "Data", kDataTitles, kDataBar},
           {"CorrectionDialog", {Shortcut('L')}, "Data", kDataTitles, kDataBar},
           {"CorrectionDialogClosed", {CloseBoxOf(&DataWindowState::correctionDialog)}, "Data", kDataTitles,
            kDataBar},
           {"SweepFit", {Menu({"View", "Sweep Histogram"}), Menu({"Sweep Histogram", "Manual Fit"})},
            "Sweep Histogram Fit Parameters", kSweepHistogramTitles, kListBar},
           {"DataBeforeTheSweepFit", {Menu({"View", "Data"})}, "Data", kDataTitles, kDataBar},
           {"SweepHistogramBeforeItsFit", {Menu({"View", "Sweep Histogram"})}, "Sweep Histogram",
            kSweepHistogramTitles, kListBar},
           {"SweepDeselected", {Shortcut('B')}, "Sweep Histogram", kSweepHistogramTitles, kListBar},
           {"SweepFitAgain", {Shortcut('M')}, "Sweep Histogram Fit Parameters", kSweepHistogramTitles, kListBar},
           {"SweepFitClosed", {CtrlF4()}, "Sweep Histogram", kSweepHistogramTitles, kSweepNotFitting},
           {"SelectionLoaded", {Menu({"View", "Selection"}), Menu({"Selection", "Load"})}, "Selection",
            kSelectionTitles, kDataBar},
           {"SelectionFit", {Menu({"View", "Selection Histogram"}), Menu({"Selection Histogram", "Manual Fit"})},
            "Selection Histogram Fit Parameters", kSelectionHistogramTitles, kListBar},
           {"SelectionBeforeTheSelectionFit", {Menu({"View", "Selection"})}, "Selection", kSelectionTitles,
            kDataBar},
           {"SelectionUnloaded", {Menu({"Selection", "Unload"})}, "Selection", kSelectionTitles, kDataBar},
           {"SelectionHistogramBeforeItsFit", {Menu({"View", "Selection Histogram"})}, "Selection Histogram",
            kSelectionHistogramTitles, kListBar},
           {"SweepHistogramBesideTheSelectionFit", {Menu({"View", "Sweep Histogram"})}, "Sweep Histogram",
            kSweepHistogramTitles, kSweepNotFitting},
           // Each window closed with Ctrl+F4 brings the next one forward.
           {"SweepHistogramClosed", {CtrlF4()}, "Selection Histogram", kSelectionHistogramTitles, kListBar},
           {"SelectionHistogramClosed", {CtrlF4()}, "Selection", kSelectionTitles, kDataBar},
           {"SelectionClosed", {CtrlF4()}, "Data", kDataTitles, kDataBar},
           {"DataClosed", {CtrlF4()}, "Kinetic Model", kModelTitles, kFilelistBar},
           {"ModelClosed", {CtrlF4()}, "Untitled", kFilelistTitles, kFilelistBar},
           {"FilelistClosed", {CtrlF4()}, "Events", kEventsTitles, kListBar},
           {"EventsClosed", {CtrlF4()}, "three.abf", kDatasetTitles, kListBar},
           {"EveryWindowClosed", {CtrlF4()}, "", kBare, kDefaultWithData},
           {"NothingToClose", {CtrlF4()}, "", kBare, kDefaultWithData},
           {"New", {NewAnsweringNo()}, "", kBare, kNoData},
       }},
      {"FileWithoutSweeps", {StartWithRecording()}, {
           {"SweeplessFileOpened", {PlenixFiles(), OpenSweeplessFile()}, "Data", kDataTitles, kDataBar},
           {"RecordingRemoved", {Menu({"View", "Filelist"}), RemoveCurrentFile()}, "Untitled", kFilelistTitles,
            kFilelistBar},
           {"Data", {Menu({"View", "Data"})}, "Data", kDataTitles, Join({kDataBar, kNoSweepSelection})},
           {"DetectionDialog", {Shortcut('D')}, "Data", kDataTitles, Join({kDataBar, kNoSweepSelection})},
           {"CorrectionDialog", {Shortcut('L')}, "Data", kDataTitles, Join({kDataBar, kNoSweepSelection})},
           {"SweepHistogram", {Menu({"View", "Sweep Histogram"})}, "Sweep Histogram", kSweepHistogramTitles,
            Join({kSweepNotFitting, {"Sweep Histogram > Manual Fit"}})},
           {"SelectionHistogram", {Menu({"View", "Selection Histogram"})}, "Selection Histogram",
            kSelectionHistogramTitles, kSelectionNotFitting},
           {"SelectionHistogramClosed", {CtrlF4()}, "Sweep Histogram", kSweepHistogramTitles,
            Join({kSweepNotFitting, {"Sweep Histogram > Manual Fit"}})},
           {"SweepHistogramClosed", {CtrlF4()}, "Data", kDataTitles, Join({kDataBar, kNoSweepSelection})},
           {"DataClosed", {CtrlF4()}, "Untitled", kFilelistTitles, kFilelistBar},
           {"FilelistClosed", {CtrlF4()}, "empty.zul", kDatasetTitles, kListBar},
       }},
  };
}

// One test per walk; its stops share one run of the program.
TEST_P(VyrMenuWalk, EveryItemAndTitleIsGreyedAsBefore) { RunWalk(GetParam()); }

// The walk's name becomes part of the test's name. GoogleTest wants these names unique and free of
// spaces, which is why they are written as single words.
INSTANTIATE_TEST_SUITE_P(Walks, VyrMenuWalk, ::testing::ValuesIn(Walks()),
                         [](const ::testing::TestParamInfo<Walk>& i) { return std::string(i.param.name); });

}  // namespace
