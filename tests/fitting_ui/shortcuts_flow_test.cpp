// The fitting program's shortcuts, headless through the whole program. A
// shortcut reaches its command whichever window is active and whichever menu
// the bar shows; only an item greyed in the bar shown takes its shortcut with
// it. The command runs where its item could be chosen, judged from what the
// program holds (a table, a fit window), and shows what its item would: a
// Manual Fit brings its histogram along, built. Where the item could not be
// chosen (no table), nothing happens, and a window menu's item is greyed
// exactly there; a fit of a histogram whose bins hold nothing says so.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/window_kinds.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
#include "tests/support/fit_over_histogram.h"
#include "tests/support/output/printed_page.h"

namespace {

using plat::testing::DialogDriver;

enum class State {
  Nothing,                  // the program as it starts, File Settings left with Escape
  Table,                    // an event table open, its Event and Level windows shown
  AmplitudeFit,             // and the Amplitude Histogram with its Fit Parameters window
  AmplitudeFitWithoutData,  // and then its axis scaled far above every level
  DurationFit,              // the table and the Duration Histogram with its Fit Parameters window
  DurationFitWithoutData,   // and then its axis scaled far beyond every duration
};

// The windows by kind; None while nothing is open.
using Window = FitWindowKind;
constexpr int kNoneActive = -1;

// What must follow the shortcut.
enum class Follows {
  Nothing,             // nothing a user sees changes, nor the fits
  Copied,              // the active window's picture is on the clipboard
  FileDialog,          // the file dialog titled as the row says (cancelled)
  Message,             // a message box whose text begins as the row says, the fits as they were
  PrintSetup,          // the print-setup dialog (cancelled)
  AmplitudeFitShown,   // the Fit Parameters window active, its histogram right behind it
  DurationFitShown,
  AmplitudeFitRun,     // the automatic fit moved the components
  DurationFitRun,
  Closed,              // the table closed with its windows
};

struct Row {
  State state;
  std::vector<int> windows;  // FitWindowKind values, or kNoneActive
  char key;
  Follows follows;
  const char* text = "";
};

constexpr int Kind(Window w) { return static_cast<int>(w); }

const std::vector<int> kAnalysisWindows = {
    Kind(Window::Event),        Kind(Window::Level),          Kind(Window::AmplitudeHistogram),
    Kind(Window::DurationHistogram), Kind(Window::AmplitudeScatter), Kind(Window::DurationScatter),
    Kind(Window::AmplitudeDuration), Kind(Window::Stationarity),     Kind(Window::Statistics),
    Kind(Window::Sweep)};
const std::vector<int> kNone = {kNoneActive};

constexpr const char* kNoHistogramData = "None of the histogram's bins holds an event, so there is nothing to fit.";

// Every shortcut of the program in every state.
const std::vector<Row> kRows = {
    // Nothing open: only Open opens something.
    {State::Nothing, kNone, 'A', Follows::Nothing},
    {State::Nothing, kNone, 'C', Follows::Nothing},
    {State::Nothing, kNone, 'K', Follows::Nothing},
    {State::Nothing, kNone, 'M', Follows::Nothing},
    {State::Nothing, kNone, 'N', Follows::Nothing},
    {State::Nothing, kNone, 'O', Follows::FileDialog, "Data file:"},
    {State::Nothing, kNone, 'P', Follows::Nothing},  // Print greyed
    {State::Nothing, kNone, 'S', Follows::Nothing},
    {State::Nothing, kNone, 'V', Follows::Nothing},
    {State::Nothing, kNone, 'W', Follows::Nothing},  // Close greyed
    {State::Nothing, kNone, 'X', Follows::Nothing},
    {State::Nothing, kNone, 'Z', Follows::Nothing},

    // A table open, whichever window is active.
    {State::Table, kAnalysisWindows, 'A', Follows::Nothing},  // no fit window
    {State::Table, kAnalysisWindows, 'C', Follows::Copied},
    {State::Table, kAnalysisWindows, 'K', Follows::Nothing},  // no fit window
    {State::Table, kAnalysisWindows, 'M', Follows::DurationFitShown},
    {State::Table, kAnalysisWindows, 'N', Follows::AmplitudeFitShown},
    {State::Table, kAnalysisWindows, 'O', Follows::Nothing},  // Open greyed
    {State::Table, kAnalysisWindows, 'P', Follows::PrintSetup},
    {State::Table, kAnalysisWindows, 'S', Follows::Nothing},
    {State::Table, kAnalysisWindows, 'V', Follows::Nothing},
    {State::Table, kAnalysisWindows, 'W', Follows::Closed},
    {State::Table, kAnalysisWindows, 'X', Follows::Nothing},
    {State::Table, kAnalysisWindows, 'Z', Follows::Nothing},

    // The amplitude fit window open, it or another window active.
    {State::AmplitudeFit,
     {Kind(Window::AmplitudeFitParameters), Kind(Window::AmplitudeHistogram), Kind(Window::Statistics),
      Kind(Window::Event), Kind(Window::Level)},
     'K', Follows::AmplitudeFitRun},
    {State::AmplitudeFit, {Kind(Window::AmplitudeFitParameters), Kind(Window::Event), Kind(Window::Level)}, 'N',
     Follows::AmplitudeFitShown},
    {State::AmplitudeFit, {Kind(Window::AmplitudeFitParameters), Kind(Window::Event)}, 'A', Follows::Nothing},
    {State::AmplitudeFit, {Kind(Window::AmplitudeFitParameters)}, 'M', Follows::DurationFitShown},

    // The duration fit window open, it or another window active.
    {State::DurationFit,
     {Kind(Window::DurationFitParameters), Kind(Window::DurationHistogram), Kind(Window::Statistics),
      Kind(Window::Event), Kind(Window::Level)},
     'A', Follows::DurationFitRun},
    {State::DurationFit, {Kind(Window::DurationFitParameters), Kind(Window::Event), Kind(Window::Level)}, 'M',
     Follows::DurationFitShown},
    {State::DurationFit, {Kind(Window::DurationFitParameters), Kind(Window::Level)}, 'K', Follows::Nothing},
    {State::DurationFit, {Kind(Window::DurationFitParameters)}, 'W', Follows::Closed},

    // A fit window open over bins that hold nothing: Automatic Fit says so
    // and leaves the components.
    {State::AmplitudeFitWithoutData,
     {Kind(Window::AmplitudeFitParameters), Kind(Window::AmplitudeHistogram), Kind(Window::Event)}, 'K',
     Follows::Message, kNoHistogramData},
    {State::DurationFitWithoutData,
     {Kind(Window::DurationFitParameters), Kind(Window::DurationHistogram), Kind(Window::Level)}, 'A',
     Follows::Message, kNoHistogramData},
};

struct Case {
  State state;
  int window;
  char key;
  Follows follows;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "Ctrl+" << c.key; }

// The item of a histogram's menu that a shortcut names, or null. The File
// items are in every bar, where their greying alone decides; the Edit
// shortcuts name no item.
const char* WindowMenuItem(char key) {
  switch (key) {
    case 'A': return "Duration > Automatic Fit";
    case 'K': return "Amplitude > Automatic Fit";
    case 'M': return "Duration > Manual Fit";
    case 'N': return "Amplitude > Manual Fit";
    default: return nullptr;
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Row& r : kRows)
    for (int w : r.windows) cases.push_back({r.state, w, r.key, r.follows, r.text});
  return cases;
}

const char* StateName(State s) {
  switch (s) {
    case State::Nothing: return "NothingOpen";
    case State::Table: return "Table";
    case State::AmplitudeFit: return "AmplitudeFitOpen";
    case State::AmplitudeFitWithoutData: return "AmplitudeFitWithoutData";
    case State::DurationFit: return "DurationFitOpen";
    case State::DurationFitWithoutData: return "DurationFitWithoutData";
  }
  return "";
}

// The View item that brings a window to the front; the fit windows are
// active as their state leaves them.
const char* ViewItem(int w) {
  switch (static_cast<Window>(w)) {
    case Window::Event: return "Event";
    case Window::Level: return "Level";
    case Window::AmplitudeHistogram: return "Amplitude Histogram";
    case Window::DurationHistogram: return "Duration Histogram";
    case Window::AmplitudeScatter: return "Amplitude Scatter";
    case Window::DurationScatter: return "Duration Scatter ";
    case Window::AmplitudeDuration: return "Amplitude/Duration";
    case Window::Stationarity: return "Stationarity";
    case Window::Statistics: return "Statistics";
    case Window::Sweep: return "Sweep";
    case Window::AmplitudeFitParameters:
    case Window::DurationFitParameters: return nullptr;
  }
  return nullptr;
}

std::string WindowName(int w) {
  if (w == Kind(Window::AmplitudeFitParameters)) return "AmplitudeFit";
  if (w == Kind(Window::DurationFitParameters)) return "DurationFit";
  std::string name = ViewItem(w);
  std::erase_if(name, [](char c) { return c == ' ' || c == '/'; });
  return name;
}

// An event table whose levels spread around 0 and 2 pA and last a few tens
// of milliseconds, so both histograms have something to fit.
std::string SpreadTableText() {
  constexpr int kSweeps = 4;
  constexpr int kEvents = 60;
  constexpr double kDuration = 10.0;
  std::mt19937 random(74);
  std::normal_distribution<double> closed(0.0, 0.1e-12), open(2e-12, 0.2e-12);
  std::exponential_distribution<double> dwell(1 / 0.05);
  char line[200];
  std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n";
  for (int s = 1; s <= kSweeps; ++s) {
    std::snprintf(line, sizeof line, "%d\t%.6f\t0.000000\t%.6f\t0.0000000E+00\t0.0000000E+00\r\n", s, kDuration,
                  kDuration);
    text += line;
  }
  text += "Segments\r\n";
  for (int s = 1; s <= kSweeps; ++s) {
    std::snprintf(line, sizeof line, "%d\t1\t0.000000\t%.6f\t\r\n", s, kDuration);
    text += line;
  }
  text += "Events\r\n";
  for (int s = 1; s <= kSweeps; ++s) {
    double time = 0.1;
    double before = closed(random);
    for (int k = 0; k < kEvents; ++k) {
      const int level = k % 2 == 0 ? 1 : 0;
      const double after = level == 1 ? open(random) : closed(random);
      time += dwell(random);
      std::snprintf(line, sizeof line, "%d\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n", s, time, before, after,
                    level);
      text += line;
      before = after;
    }
  }
  return text;
}

// What the shortcut may change: the windows and menus as a user sees them,
// the clipboard, the table and the fits.
struct Seen {
  std::string looks;
  std::uint64_t clipboard = 0;
  bool table = false;
  double amplitudeWeight = 0;
  double amplitudeMean = 0;
  double durationWeight = 0;
  double durationTimeConstant = 0;
};

// No component of either fit moved.
void ExpectComponentsKept(const Seen& after, const Seen& before) {
  EXPECT_EQ(after.amplitudeWeight, before.amplitudeWeight);
  EXPECT_EQ(after.amplitudeMean, before.amplitudeMean);
  EXPECT_EQ(after.durationWeight, before.durationWeight);
  EXPECT_EQ(after.durationTimeConstant, before.durationTimeConstant);
}

// The program brought to one of the states and seen as a user sees it.
class PirnelInStates : public PirnelProgramTest {
 protected:
  PirnelInStates() : PirnelProgramTest("pirnel_shortcuts") {}
  // Print asks for its setup first, with a printer to choose.
  void SetUp() override {
    PirnelProgramTest::SetUp();
    InstallPrintDialogs();
    plat::UseFakePrinters(LabPrinter());
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    PirnelProgramTest::TearDown();
  }

  Seen See() {
    FitDocumentState* d = Document();
    Seen s;
    s.looks = h.WindowTree();
    for (const auto& e : h.MenuStates(Frame()->hwnd)) s.looks += e.path + (e.greyed ? " (greyed)\n" : "\n");
    s.clipboard = plat::GetClipboardSequence();
    s.table = d->events.records != nullptr;
    s.amplitudeWeight = d->amplitudeHistogram.components[0].weight;
    s.amplitudeMean = d->amplitudeHistogram.components[0].mean;
    s.durationWeight = d->durationHistogram.components[0].weight;
    s.durationTimeConstant = d->durationHistogram.components[0].timeConstant;
    return s;
  }

  // The program brought to the row's state; the answers to the dialogs of
  // its start are given.
  void Reach(State state) {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
    if (state == State::Nothing) {
      h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
      return;
    }
    const std::string table = Path("seed.evt");
    { std::ofstream(table, std::ios::binary) << SpreadTableText(); }
    h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
    AnswerFileDialog(table);
    if (state == State::AmplitudeFit || state == State::AmplitudeFitWithoutData) {
      h.Then([this] { Menu({"View", "Amplitude Histogram"}); });
      h.Then([this] { Menu({"Amplitude", "Manual Fit"}); });
    }
    if (state == State::AmplitudeFitWithoutData) {
      // The axis from 100 pA on: every level falls below it.
      h.OnModal(kAmplitudeScalingDialogId, [](DialogDriver& d) {
        d.Type(kAmplitudeScalingMinimum, "100");
        d.Click(kAmplitudeScalingOk);
      });
      h.Then([this] { Menu({"Amplitude", "Scaling..."}); });
    }
    if (state == State::DurationFit || state == State::DurationFitWithoutData) {
      h.Then([this] { Menu({"View", "Duration Histogram"}); });
      h.Then([this] { Menu({"Duration", "Manual Fit"}); });
    }
    if (state == State::DurationFitWithoutData) {
      // The axis from 1000 s on: every dwell is shorter.
      h.OnModal(kDurationScalingDialogId, [](DialogDriver& d) {
        d.Type(kDurationScalingFirstDecade, "3");
        d.Click(kDurationScalingOk);
      });
      h.Then([this] { Menu({"Duration", "Scaling..."}); });
    }
  }

};

class PirnelShortcuts : public PirnelInStates, public ::testing::WithParamInterface<Case> {
 protected:
  void Activate(int w) {
    if (w == kNoneActive) return;
    if (const char* item = ViewItem(w)) h.Then([this, item] { Menu({"View", item}); });
    h.Then([w] {
      WindowRecord* record = *FitWindowFieldsOf(Document(), static_cast<Window>(w)).window;
      ASSERT_NE(record, nullptr);
      ASSERT_EQ(GetTopChildRecord(Frame()), record);
    });
  }

  // The dialog the shortcut must show, answered as a user leaving it would.
  void ExpectDialog(const Case& c) {
    if (c.follows == Follows::FileDialog) {
      h.OnFileDialog([this](DialogDriver& d) {
        shown_ = plat::GetWindowText(d.Dialog());
        d.Key(plat::kVkEscape);
      });
    }
    if (c.follows == Follows::Message) {
      h.OnMessageBox([this](DialogDriver& d) {
        shown_ = d.Text(plat::kMessageBoxTextId);
        d.Key(plat::kVkReturn);
      });
    }
    if (c.follows == Follows::PrintSetup) {
      h.OnPrintDialogs([this](DialogDriver& d) {
        shown_ = "print setup";
        d.Click(plat::kAnswerCancel);  // the Cancel button
      });
    }
  }

  void Check(const Case& c, const Seen& before) {
    FitDocumentState* d = Document();
    const Seen after = See();
    WindowRecord* top = GetTopChildRecord(Frame());
    switch (c.follows) {
      case Follows::Nothing:
        EXPECT_EQ(after.looks, before.looks);
        EXPECT_EQ(after.clipboard, before.clipboard);
        EXPECT_EQ(after.table, before.table);
        ExpectComponentsKept(after, before);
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
        EXPECT_EQ(after.table, before.table);
        ExpectComponentsKept(after, before);
        break;
      case Follows::PrintSetup:
        EXPECT_EQ(shown_, "print setup");
        EXPECT_EQ(after.looks, before.looks);
        break;
      case Follows::AmplitudeFitShown:
        ExpectFitOverItsHistogram(Frame(), d->amplitudeHistogramWindow.window,
                                  d->amplitudeHistogramWindow.fitWindow);
        EXPECT_GT(d->amplitudeHistogram.totalCount, 0);
        break;
      case Follows::DurationFitShown:
        ExpectFitOverItsHistogram(Frame(), d->durationHistogramWindow.window,
                                  d->durationHistogramWindow.fitWindow);
        // The fit window counts the events of the histogram built for it.
        EXPECT_GT(d->durationHistogram.totalCount, 0);
        EXPECT_NE(d->durationHistogram.bins, nullptr);
        break;
      case Follows::AmplitudeFitRun: EXPECT_NE(after.amplitudeWeight, before.amplitudeWeight); break;
      case Follows::DurationFitRun: EXPECT_NE(after.durationWeight, before.durationWeight); break;
      case Follows::Closed:
        EXPECT_FALSE(after.table);
        EXPECT_EQ(top, nullptr);
        break;
    }
    const bool amplitudeFitOpen = c.state == State::AmplitudeFit || c.state == State::AmplitudeFitWithoutData;
    if (c.follows != Follows::AmplitudeFitShown && !amplitudeFitOpen) {
      EXPECT_EQ(d->amplitudeHistogramWindow.fitWindow, nullptr) << "no amplitude fit window";
    }
    const bool durationFitOpen = c.state == State::DurationFit || c.state == State::DurationFitWithoutData;
    if (c.follows != Follows::DurationFitShown && !durationFitOpen) {
      EXPECT_EQ(d->durationHistogramWindow.fitWindow, nullptr) << "no duration fit window";
    }
  }

  // Whether the shortcut's item is in the bar shown, and greyed there.
  struct ItemSeen {
    bool inBar = false;
    bool greyed = false;
  };
  ItemSeen SeeItem(char key) {
    ItemSeen seen;
    const char* path = WindowMenuItem(key);
    if (path == nullptr) return seen;
    const auto states = h.MenuStates(Frame()->hwnd);
    if (const auto* e = h.FindMenuEntry(states, path)) {
      seen.inBar = true;
      seen.greyed = e->greyed;
    }
    return seen;
  }

  std::string shown_;
};

TEST_P(PirnelShortcuts, RunWhereTheirItemCouldBeChosen) {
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
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
}

INSTANTIATE_TEST_SUITE_P(EveryShortcut, PirnelShortcuts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string name = StateName(i.param.state);
                           if (i.param.window != kNoneActive) name += "_" + WindowName(i.param.window);
                           return name + "_Ctrl" + i.param.key;
                         });

// A shortcut runs where its item could be chosen, whichever window is active:
// in one state it acts from every window or from none, as its item, greyed
// or not, is one for all of them (the table's rows say so for the windows
// whose bar shows the item, which the run checks).
TEST(PirnelShortcutTable, AShortcutActsInAStateFromEveryWindowOrFromNone) {
  for (const Case& c : Cases()) {
    for (const Case& other : Cases()) {
      if (other.state != c.state || other.key != c.key) continue;
      EXPECT_EQ(c.follows == Follows::Nothing, other.follows == Follows::Nothing)
          << StateName(c.state) << " Ctrl+" << c.key << ": " << c.window << " and " << other.window;
    }
  }
}

using PirnelShortcutsAfterARefusedRead = PirnelShortcuts;

// A read refused because the event table is full leaves no table, as at the
// start: the fit shortcuts open nothing and the menus stay those of the start.
TEST_F(PirnelShortcutsAfterARefusedRead, TheFitShortcutsOpenNothing) {
  const std::string seed = Path("seed.evt");
  { std::ofstream(seed, std::ios::binary) << SeededTableText(SeededTable{}); }
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  Seen start;
  h.Then([&] {
    start = See();
    Menu({"File", "Settings..."});
  });
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFitFileSettingsEventEntries, "3");
    d.Click(kFitFileSettingsOpen);
  });
  AnswerFileDialog(seed);
  std::string refusal;
  h.OnMessageBox([&](DialogDriver& d) {
    refusal = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.Then([&] {
    EXPECT_EQ(See().looks, start.looks);
    for (char key : {'N', 'M', 'K', 'A'}) h.Accelerator(key);
  });
  h.Then([&] {
    const Seen after = See();
    EXPECT_EQ(after.looks, start.looks);
    EXPECT_FALSE(after.table);
    Menu({"File", "Exit"});
  });
  RunProgram();
  EXPECT_EQ(refusal.rfind("Event table is full.", 0), 0u) << refusal;
}

// ---------------------------------------------------------------- the other histogram forward

// A histogram closed with its fit window, or the fit window alone, brings the
// other histogram forward, whose menu takes the bar: its Manual Fit can be
// chosen with a table open and its Automatic Fit only with its own fit
// window open, whatever the closed window's menu holds at the same places.
enum class Way { Shortcut, Menu };

struct ClosingCase {
  const char* name;
  std::vector<std::vector<std::string>> steps;  // menu choices after the table opens
  int raised;  // a fit window brought to the front by a click on its caption, or kNoneActive
  Window forward;  // the histogram in front once Ctrl+F4 closed the active window
  Way way;         // how Manual Fit is asked for afterwards
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

// A histogram's menu title and the shortcuts of its two fit items.
struct HistogramMenu {
  const char* title;
  char manualFit;
  char automaticFit;
};

HistogramMenu MenuOf(Window histogram) {
  return histogram == Window::AmplitudeHistogram ? HistogramMenu{"Amplitude", 'N', 'K'}
                                                 : HistogramMenu{"Duration", 'M', 'A'};
}

const std::vector<std::string> kViewAmplitude = {"View", "Amplitude Histogram"};
const std::vector<std::string> kViewDuration = {"View", "Duration Histogram"};
const std::vector<std::string> kAmplitudeFit = {"Amplitude", "Manual Fit"};
const std::vector<std::string> kDurationFit = {"Duration", "Manual Fit"};

std::vector<ClosingCase> ClosingCases() {
  std::vector<ClosingCase> cases;
  for (Way way : {Way::Shortcut, Way::Menu}) {
    const std::vector<ClosingCase> sequences = {
        {"DurationClosedWithItsFit", {kViewAmplitude, kViewDuration, kDurationFit, kViewDuration}, kNoneActive,
         Window::AmplitudeHistogram, way},
        {"AmplitudeClosedWithItsFit", {kViewDuration, kViewAmplitude, kAmplitudeFit, kViewAmplitude}, kNoneActive,
         Window::DurationHistogram, way},
        {"AmplitudeFitClosedOverTheDurationHistogram", {kViewAmplitude, kAmplitudeFit, kViewDuration},
         Kind(Window::AmplitudeFitParameters), Window::DurationHistogram, way},
        {"DurationFitClosedOverTheAmplitudeHistogram", {kViewDuration, kDurationFit, kViewAmplitude},
         Kind(Window::DurationFitParameters), Window::AmplitudeHistogram, way},
    };
    cases.insert(cases.end(), sequences.begin(), sequences.end());
  }
  return cases;
}

class PirnelFitItemsAfterAClose : public PirnelInStates, public ::testing::WithParamInterface<ClosingCase> {
 protected:
  // A click on the part of the window's caption that no window above it covers.
  void RaiseByClick(plat::WinId win) {
    const plat::Rect caption = plat::GetNcPartRect(win, plat::NcPart::Caption);
    const plat::Rect screen = plat::GetWindowScreenRect(win);
    const std::int32_t y = screen.top + (caption.top + caption.bottom) / 2;
    for (std::int32_t x = screen.left + caption.left; x < screen.left + caption.right; x += 4) {
      bool covered = false;
      for (plat::WinId above : plat::GetChildren(Frame()->hwnd)) {
        if (above == win) break;
        covered = covered || plat::GetWindowScreenRect(above).contains(x, y);
      }
      if (!covered) {
        h.Click({x, y});
        return;
      }
    }
    ADD_FAILURE() << "no part of the caption shows";
  }

  bool Greyed(const std::string& path) {
    const auto states = h.MenuStates(Frame()->hwnd);
    const auto* e = h.FindMenuEntry(states, path);
    EXPECT_NE(e, nullptr) << path;
    return e != nullptr && e->greyed;
  }
};

WindowRecord* FitWindowOf(FitDocumentState* d, Window histogram) {
  return histogram == Window::AmplitudeHistogram ? d->amplitudeHistogramWindow.fitWindow
                                                 : d->durationHistogramWindow.fitWindow;
}

TEST_P(PirnelFitItemsAfterAClose, FollowTheHistogramThatComesForward) {
  const ClosingCase& c = GetParam();
  const HistogramMenu menu = MenuOf(c.forward);
  const std::string manualFit = std::string(menu.title) + " > Manual Fit";
  const std::string automaticFit = std::string(menu.title) + " > Automatic Fit";
  Reach(State::Table);
  for (const auto& path : c.steps) h.Then([this, path] { Menu(path); });
  if (c.raised != kNoneActive) {
    h.Then([this, &c] {
      WindowRecord* fit = *FitWindowFieldsOf(Document(), static_cast<Window>(c.raised)).window;
      ASSERT_NE(fit, nullptr);
      RaiseByClick(fit->hwnd);
    });
    h.Then([this, &c] {
      ASSERT_EQ(GetTopChildRecord(Frame()), *FitWindowFieldsOf(Document(), static_cast<Window>(c.raised)).window);
      const std::vector<plat::WinId> children = plat::GetChildren(Frame()->hwnd);
      ASSERT_GE(children.size(), 2u);
      ASSERT_EQ(children[1], (*FitWindowFieldsOf(Document(), c.forward).window)->hwnd) << "the other histogram behind";
    });
  }
  h.Then([this] { h.Key(plat::kVkF4, plat::kModCtrl); });
  Seen before;
  h.Then([&] {
    FitDocumentState* d = Document();
    ASSERT_EQ(GetTopChildRecord(Frame()), *FitWindowFieldsOf(d, c.forward).window);
    ASSERT_EQ(d->amplitudeHistogramWindow.fitWindow, nullptr);
    ASSERT_EQ(d->durationHistogramWindow.fitWindow, nullptr);
    EXPECT_FALSE(Greyed(manualFit));
    EXPECT_TRUE(Greyed(automaticFit)) << "no fit window is open";
    before = See();
    h.Accelerator(menu.automaticFit);
  });
  h.Then([&] {
    const Seen after = See();
    EXPECT_EQ(after.looks, before.looks);
    ExpectComponentsKept(after, before);
    if (c.way == Way::Shortcut) {
      h.Accelerator(menu.manualFit);
    } else {
      Menu({menu.title, "Manual Fit"});
    }
  });
  h.Then([&] {
    FitDocumentState* d = Document();
    ExpectFitOverItsHistogram(Frame(), *FitWindowFieldsOf(d, c.forward).window, FitWindowOf(d, c.forward));
    EXPECT_FALSE(Greyed(automaticFit)) << "its fit window is open now";
    Menu({"File", "Exit"});
  });
  RunProgram();
}

INSTANTIATE_TEST_SUITE_P(ReportedSequences, PirnelFitItemsAfterAClose, ::testing::ValuesIn(ClosingCases()),
                         [](const ::testing::TestParamInfo<ClosingCase>& i) {
                           return std::string(i.param.name) + (i.param.way == Way::Shortcut ? "_Shortcut" : "_Menu");
                         });

}  // namespace
