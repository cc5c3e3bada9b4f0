// The frame's menu bars: which window menu each installer inserts, which
// File and View items it enables or greys for what the document holds, the
// window-menu items that follow what their commands need (a recording, a
// loaded sweep, a fit window), and the accelerators that reach (or do not
// reach) the dispatcher.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analysis_commands/menu_commands.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

namespace {

using plat::testing::MenuEntryState;

const std::vector<std::string> kFileItems = {
    "New",           "Open Data...",    "Open Events...",      "Open Model...",  "Simulator...",
    "Load Events...", "Save Events",    "Save Events As...",   "Load Leak...",   "Load Preferences...",
    "Save Preferences...", "Settings...", "Export Binary...", "Export Graph...", "Export Text...",
    "Print...",      "Exit",
};
const std::vector<std::string> kViewItems = {
    "Data", "Dataset", "Events", "Filelist", "Model", "Selection", "Selection Histogram", "Sweep Histogram",
};
const std::vector<std::string> kOtherViews = {
    "View > Data", "View > Dataset", "View > Events", "View > Filelist", "View > Selection",
    "View > Selection Histogram", "View > Sweep Histogram",
};

// What the document holds when the bar is installed.
struct Holding {
  bool recording = false;  // a data file open and current, its first sweep current where it has one
  bool sweeps = true;      // the recording's file holds a sweep
  bool dataFiles = false;
  bool modelStates = false;
  bool modelWindow = false;
  bool sweepFitWindow = false;
  bool selectionFitWindow = false;
};

struct BarCase {
  const char* name;
  void (*install)(WindowRecord* frame);
  Holding holding;
  const char* windowMenu;  // the third title, "" for none
  std::vector<std::string> greyed;  // every other File, View and window-menu item is enabled
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void InstallStartupBar(WindowRecord* frame) { InstallDocumentMenuBar(frame); }

const std::vector<std::string> kWithoutData = {
    "File > Simulator...", "File > Load Events...", "File > Save Events", "File > Save Events As...",
    "File > Load Leak...", "File > Export Binary...", "File > Export Graph...", "File > Export Text...",
    "File > Print...",
};
const std::vector<std::string> kSweepFitItems = {"Sweep Histogram > Automatic Fit",
                                                  "Sweep Histogram > Set Detection"};
// The Data menu's Selection commands, which work on the loaded sweep.
const std::vector<std::string> kSweepSelectionItems = {
    "Data > Selection",
    "Data > Selection > Apply To...",
    "Data > Selection > Deselect Sweep",
    "Data > Selection > Deselect All",
    "Data > Selection > Restore Sweep",
    "Data > Selection > Restore All",
    "Data > Selection > Select Sweep",
    "Data > Selection > Next Sweep",
    "Data > Selection > Previous Sweep",
};
constexpr Holding kSweepLoaded{.recording = true};
constexpr Holding kNoSweepLoaded{.recording = true, .sweeps = false};

const BarCase kBarCases[] = {
    {"DataWindow", InstallDataWindowMenus, kSweepLoaded, "Data", {"File > Load Preferences..."}},
    {"DetectionDialog", InstallDetectionDialogMenus, kSweepLoaded, "Data", {"File > Load Preferences..."}},
    {"CorrectionDialog", InstallCorrectionDialogMenus, kSweepLoaded, "Data", {"File > Load Preferences..."}},
    // A current file without sweeps: the dialogs still open, Status and the
    // Selection commands have no sweep.
    {"DataWindowWithoutASweep", InstallDataWindowMenus, kNoSweepLoaded, "Data",
     Join({"File > Load Preferences...", "Data > Status..."}, kSweepSelectionItems)},
    {"SelectionWindow", InstallSelectionWindowMenus, {}, "Selection", {"File > Load Preferences..."}},
    {"EventsWindow", InstallEventsWindowMenus, {}, "Events",
     {"File > Load Preferences...", "File > Export Binary..."}},
    {"DatasetWindow", InstallDatasetWindowMenus, {}, "Dataset",
     {"File > Load Preferences...", "File > Export Binary..."}},
    {"SweepHistogramWithoutFit", InstallSweepHistogramMenus, kSweepLoaded, "Sweep Histogram",
     Join({"File > Load Preferences...", "File > Export Binary..."}, kSweepFitItems)},
    {"SweepHistogramInFitMode", InstallSweepHistogramMenus, {.recording = true, .sweepFitWindow = true},
     "Sweep Histogram", {"File > Load Preferences...", "File > Export Binary..."}},
    {"SweepHistogramWithoutASweep", InstallSweepHistogramMenus, kNoSweepLoaded, "Sweep Histogram",
     Join({"File > Load Preferences...", "File > Export Binary...", "Sweep Histogram > Manual Fit"},
          kSweepFitItems)},
    {"SelectionHistogramWithoutFit", InstallSelectionHistogramMenus, kSweepLoaded, "Selection Histogram",
     {"File > Load Preferences...", "File > Export Binary...", "Selection Histogram > Automatic Fit"}},
    {"SelectionHistogramInFitMode", InstallSelectionHistogramMenus, {.recording = true, .selectionFitWindow = true},
     "Selection Histogram", {"File > Load Preferences...", "File > Export Binary..."}},
    // No recording to load segments from.
    {"SelectionHistogramWithoutARecording", InstallSelectionHistogramMenus, {}, "Selection Histogram",
     {"File > Load Preferences...", "File > Export Binary...", "Selection Histogram > Manual Fit",
      "Selection Histogram > Automatic Fit"}},
    {"FilelistWindow", InstallFilelistWindowMenus, {}, "Filelist",
     {"File > Load Preferences...", "File > Export Binary...", "File > Export Text..."}},
    {"ModelWindowWithData", InstallModelWindowMenus, {.dataFiles = true}, "Model",
     {"File > Load Preferences...", "File > Export Binary...", "File > Export Text..."}},
    {"ModelWindowWithoutData", InstallModelWindowMenus, {}, "Model",
     Join({"File > Load Events...", "File > Save Events", "File > Save Events As...", "File > Load Leak...",
           "File > Load Preferences...", "File > Export Binary...", "File > Export Text..."},
          kOtherViews)},
    {"Startup", InstallStartupBar, {}, "", Join(kWithoutData, kOtherViews)},
    {"DefaultWithData", InstallDefaultMenus, {.dataFiles = true}, "",
     {"File > Load Preferences...", "File > Export Binary...", "File > Export Graph...",
      "File > Export Text...", "File > Print..."}},
    {"DefaultBareDocument", InstallDefaultMenus, {}, "", Join(kWithoutData, kOtherViews)},
    {"DefaultWithModelStates", InstallDefaultMenus, {.modelStates = true}, "",
     Join(Join(kWithoutData, kOtherViews), {"File > Load Preferences..."})},
    {"DefaultWithModelWindow", InstallDefaultMenus, {.modelWindow = true}, "",
     Join(Join(kWithoutData, kOtherViews), {"File > Load Preferences..."})},
};

// A document with a frame whose recording, where a test opens one, comes
// from a front end with one sweep of ten samples, or none.
class BarDocumentTest : public WindowedDocumentTest {
 protected:
  // The file made current with its first sweep record, where it has one, as
  // the installers find a loaded sweep.
  void OpenRecording(bool sweeps) {
    frontEnd_.source().sweeps.clear();
    if (sweeps) {
      TestSweep sweep;
      sweep.sampleCount = 10;
      frontEnd_.source().sweeps.push_back(sweep);
    }
    if (document->fileTable.records == nullptr) {
      ASSERT_TRUE(AllocateFileTable(frame));
    }
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, "a.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
    document->fileTable.currentFile = 0;
    const SweepTable& table = document->fileTable.records[0].sweeps;
    const std::int32_t sweep = FindNextSweepOfKind(&table, -1, SweepKindSweep);
    document->leakTemplate.currentSweep = sweep < table.count ? sweep : -1;
  }
  void CloseRecording() {
    CloseDataFiles(frame, 0, document->fileTable.count);
    document->fileTable.currentFile = -1;
    document->leakTemplate.currentSweep = -1;
  }

 private:
  ScopedTestFrontEnd frontEnd_;
};

class MenuBarTest : public BarDocumentTest, public ::testing::WithParamInterface<BarCase> {
 protected:
  // The installers read only these fields; they are made to look as the
  // case says for the installation and put back afterwards.
  void Install(const BarCase& c) {
    DocumentState* d = document;
    if (c.holding.recording) OpenRecording(c.holding.sweeps);
    const std::int32_t files = d->fileTable.count;
    const std::int32_t states = d->kineticModel.stateCount;
    if (c.holding.dataFiles) d->fileTable.count = 1;
    if (c.holding.modelStates) d->kineticModel.stateCount = 2;
    if (c.holding.modelWindow) d->modelWindow.window = frame;
    if (c.holding.sweepFitWindow) d->sweepHistogramWindow.fitWindow = frame;
    if (c.holding.selectionFitWindow) d->selectionHistogramWindow.fitWindow = frame;
    c.install(frame);
    d->fileTable.count = files;
    d->kineticModel.stateCount = states;
    d->modelWindow.window = nullptr;
    d->sweepHistogramWindow.fitWindow = nullptr;
    d->selectionHistogramWindow.fitWindow = nullptr;
    if (c.holding.recording) CloseRecording();
  }
};

TEST_P(MenuBarTest, InstallsItsWindowMenuAndEnablesByTheDocument) {
  const BarCase& c = GetParam();
  Install(c);
  const std::vector<MenuEntryState> states = h.MenuStates(frame->hwnd);
  std::vector<std::string> titles;
  for (const MenuEntryState& e : states)
    if (e.path.find(" > ") == std::string::npos) titles.push_back(e.path);
  std::vector<std::string> expectedTitles = {"File", "View"};
  if (*c.windowMenu != '\0') expectedTitles.push_back(c.windowMenu);
  expectedTitles.push_back("Help");
  EXPECT_EQ(titles, expectedTitles);

  const std::set<std::string> greyed(c.greyed.begin(), c.greyed.end());
  std::set<std::string> checked;
  for (const MenuEntryState& e : states) {
    if (e.separator) continue;
    const bool inWindowMenu = *c.windowMenu != '\0' && e.path.rfind(std::string(c.windowMenu) + " > ", 0) == 0;
    if (e.path.rfind("File > ", 0) != 0 && e.path.rfind("View > ", 0) != 0 && !inWindowMenu &&
        e.path != "Help > About Vyr...")
      continue;
    EXPECT_EQ(e.greyed, greyed.count(e.path) == 1) << e.path;
    checked.insert(e.path);
  }
  for (const std::string& item : kFileItems) EXPECT_EQ(checked.count("File > " + item), 1u) << item;
  for (const std::string& item : kViewItems) EXPECT_EQ(checked.count("View > " + item), 1u) << item;
  for (const std::string& g : greyed) EXPECT_EQ(checked.count(g), 1u) << "no item " << g;
}

INSTANTIATE_TEST_SUITE_P(Bars, MenuBarTest, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<BarCase>& i) { return std::string(i.param.name); });

// Destroying a Fit Parameters window greys its histogram's fit items at once.
TEST_F(BarDocumentTest, FitItemsFollowTheFitParametersWindow) {
  OpenRecording(true);
  document->sweepHistogramWindow.fitWindow = frame;
  InstallSweepHistogramMenus(frame);
  auto greyed = [&](const char* path) { return h.FindMenuEntry(h.MenuStates(frame->hwnd), path)->greyed; };
  EXPECT_FALSE(greyed("Sweep Histogram > Automatic Fit"));
  document->sweepHistogramWindow.fitWindow = nullptr;
  UpdateWindowMenuItems(document);
  EXPECT_TRUE(greyed("Sweep Histogram > Automatic Fit"));
  EXPECT_TRUE(greyed("Sweep Histogram > Set Detection"));
  EXPECT_FALSE(greyed("Sweep Histogram > Manual Fit"));
  CloseRecording();
}

// ---------------------------------------------------------------- accelerators

std::vector<std::string> g_delivered;
void RecordCommand(WindowRecord*, int menu, int item) {
  g_delivered.push_back(std::to_string(menu) + "/" + std::to_string(item));
}

struct AcceleratorCase {
  void (*install)(WindowRecord* frame);
  bool dataFiles;
  char letter;
  const char* delivered;  // "" when the command must not arrive
};

// A command arrives unless its item is greyed in the bar shown; one with no
// item in the bar (another window's menu, a separator) arrives as well.
TEST_F(WindowedDocumentTest, AcceleratorsArriveUnlessTheirItemIsGreyed) {
  const AcceleratorCase cases[] = {
      {InstallModelWindowMenus, false, 'S', ""},          // Save Events greyed without data
      {InstallModelWindowMenus, true, 'S', "202/9"},
      {InstallModelWindowMenus, false, 'O', "202/2"},
      {InstallModelWindowMenus, false, 'D', "205/5"},     // Detection: not in this bar
      {InstallModelWindowMenus, false, 'H', "231/2"},     // HMM, in the Model menu
      {InstallDefaultMenus, false, 'P', ""},              // Print greyed in the bare bar
      {InstallDataWindowMenus, false, 'P', "202/21"},
      {InstallSweepHistogramMenus, false, 'A', ""},       // Automatic Fit without fit mode
      {InstallEventsWindowMenus, false, 'A', "207/8"},
      {InstallDefaultMenus, false, 'W', "202/4"},         // the separator's number
      {InstallDefaultMenus, false, 'V', "203/5"},
  };
  frame->typeTable->OnMenuCommand = RecordCommand;
  for (const AcceleratorCase& c : cases) {
    SCOPED_TRACE(std::string("Ctrl+") + c.letter);
    document->fileTable.count = c.dataFiles ? 1 : 0;
    c.install(frame);
    document->fileTable.count = 0;
    g_delivered.clear();
    h.Then([&] { h.Accelerator(c.letter); });
    RunMessageLoop(&VyrResources(), frame);
    const std::vector<std::string> expected =
        *c.delivered == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.delivered};
    EXPECT_EQ(g_delivered, expected);
  }
}

// Ctrl+W (the File menu's first separator) and Ctrl+V (Edit, item 5) reach
// the dispatcher and change nothing: no dialog, no message, no window.
TEST_F(WindowedDocumentTest, CtrlWAndCtrlVDoNothing) {
  frame->typeTable->OnMenuCommand = DispatchMenuCommand;
  InstallDefaultMenus(frame);
  const std::string tree = h.WindowTree();
  const auto bar = h.MenuStates(frame->hwnd);
  for (char letter : {'W', 'V'}) {
    h.Then([&] { h.Accelerator(letter); });
    RunMessageLoop(&VyrResources(), frame);
  }
  EXPECT_EQ(h.WindowTree(), tree);
  EXPECT_TRUE(messages.shown.empty());
  const auto after = h.MenuStates(frame->hwnd);
  ASSERT_EQ(after.size(), bar.size());
  for (std::size_t i = 0; i < bar.size(); ++i) EXPECT_EQ(after[i].greyed, bar[i].greyed) << bar[i].path;
}

}  // namespace
