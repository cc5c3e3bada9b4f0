// The fitting program's bar as a user walks it through its states, headless
// through the whole program: at every stop, the window in front, the bar's
// titles and which of its items and titles are greyed (every other one is
// enabled), and that the shortcut of every greyed item does nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "platform/dialogs/dialogs.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
#include "tests/support/menu_walk.h"

namespace {

using menu_walk::Join;
using menu_walk::Names;
using plat::testing::DialogDriver;

// Declared ahead because the aliases below name the class, and the class itself needs Walk in its
// base list.
class PirnelMenuWalk;
using Step = menu_walk::Step<PirnelMenuWalk>;
using Stop = menu_walk::Stop<PirnelMenuWalk>;
using Walk = menu_walk::Walk<PirnelMenuWalk>;

// Runs one walk per test instance. Steps are functions handed a PirnelMenuWalk&, so the public
// members here open to them what PirnelProgramTest keeps protected: the frame, the menus, the
// scratch folder, the harness and the file dialog's answer.
class PirnelMenuWalk : public PirnelProgramTest, public ::testing::WithParamInterface<Walk> {
 public:
  PirnelMenuWalk() : PirnelProgramTest("pirnel_menu_walk") {}

  // The argument goes unused because Frame() searches the top-level windows itself; the parameter
  // is there for the signature QueueWalk is given. The result is null while no frame window
  // exists.
  static WindowRecord* FrameOf(PirnelMenuWalk&) { return Frame(); }
  void Choose(const Names& path) { Menu(path); }
  std::string File(const char* name) const { return Path(name); }
  plat::testing::Harness& Harness() { return h; }
  using PirnelProgramTest::AnswerFileDialog;

  // Everything is queued before the program starts, because RunProgram returns only when the
  // program has ended. File > Exit is queued last, behind the walk's own steps: without it nothing
  // would tell the program to end, and a step queued after it could still be pending when
  // RunProgram counts the leftovers.
  void RunWalk(const Walk& walk) {
    menu_walk::QueueWalk(*this, h, walk, FrameOf, plat::res::FindAccelerators(&PirnelResources(), 1));
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();
  }
};

// ---------------------------------------------------------------- steps

constexpr auto Menu = &menu_walk::Menu<PirnelMenuWalk>;
// These constants point to one instantiation each, so the walks below can be written without the
// template argument. Menu's parameter type is thereby fixed, which lets it take a braced path.
constexpr auto CtrlF4 = &menu_walk::CtrlF4<PirnelMenuWalk>;
constexpr auto Shortcut = &menu_walk::Shortcut<PirnelMenuWalk>;
// The start's dialogs: the welcome and File Settings, left with Escape.
Step StartEmpty() {
  return [](PirnelMenuWalk& t) {
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    t.Harness().OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkEscape); });
  };
}
// The start's dialogs, File Settings' Open taking an event table.
Step StartWithTable() {
  return [](PirnelMenuWalk& t) {
    // The stream is a temporary destroyed at the end of its statement, so the whole table is on
    // disk before the program is told to open it.
    const std::string table = t.File("seed.evt");
    { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{}); }
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    // Clicking Open raises the file dialog from inside File Settings, so the answer holding the
    // path is registered in the same step.
    t.Harness().OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
    t.AnswerFileDialog(table);
  };
}
// A click on the caption of a histogram's fit window.
Step RaiseFit(FitHistogramWindowState FitDocumentState::*histogram) {
  // The fit window is looked up when the step runs, not when the walks are built, since it exists
  // only after Manual Fit. The member pointer picks which histogram's state is read, and the
  // ASSERT leaves just this step if the window is missing.
  return [histogram](PirnelMenuWalk& t) {
    WindowRecord* fit = (FitDocumentOf(PirnelMenuWalk::FrameOf(t))->*histogram).fitWindow;
    ASSERT_NE(fit, nullptr);
    t.Harness().ClickPart(fit->hwnd, plat::NcPart::Caption);
  };
}
// File > Settings... with room for three events, and Open taking a table of
// more: the read is refused.
Step RefusedRead() {
  return [](PirnelMenuWalk& t) {
    const std::string table = t.File("seed.evt");
    { std::ofstream(table, std::ios::binary) << SeededTableText(SeededTable{}); }
    t.Harness().OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
      d.Type(kFitFileSettingsEventEntries, "3");
      d.Click(kFitFileSettingsOpen);
    });
    t.AnswerFileDialog(table);
    t.Harness().OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    // Chosen last: the menu command runs the dialogs, and they look for their answers while it is
    // running, so every answer has to be registered by now.
    t.Choose({"File", "Settings..."});
  };
}

// ---------------------------------------------------------------- the walks

// What a bar greys: with nothing loaded, with a table loaded and no window,
// and with a window active.
const Names kNothingLoaded = {
    "File > Close",          "File > Add...",          "File > Import Events...", "File > Save Events...",
    "File > Save Levels...", "File > Export Graph..",  "File > Export Text...",   "File > Print...",
    "Settings",              "Settings > Events...",   "Settings > Reset",        "Settings > Sweep...",
    "Settings > Level...",   "Settings > Preceding...", "Settings > Following...",
    "View",                  "View > Amplitude Histogram", "View > Amplitude Scatter", "View > Amplitude/Duration",
    "View > Duration Histogram", "View > Duration Scatter ", "View > Event", "View > Level",
    "View > Stationarity",   "View > Statistics",      "View > Sweep",
};
// Opening a table, loading preferences and changing File Settings are greyed for as long as a
// table is loaded, whatever window is in front; the lists below add to these three.
const Names kWindowActive = {"File > Open...", "File > Load Preferences...", "File > Settings..."};
const Names kNoWindow = Join({kWindowActive, {"File > Export Graph..", "File > Export Text...", "File > Print..."}});
// A histogram without its fit window.
const Names kAmplitudeNotFitting = Join({kWindowActive, {"Amplitude > Automatic Fit"}});
// Automatic Fit depends on the histogram's own fit window: in the Table walk the Duration
// Histogram still has it greyed while only the amplitude fit is open.
const Names kDurationNotFitting = Join({kWindowActive, {"Duration > Automatic Fit"}});

// A bar's titles in order, parted by blanks. The title between View and Help follows the window in
// front and is absent when there is none; a fit window shows the bar of its histogram.
constexpr const char* kBare = "File Settings View Help";
constexpr const char* kAmplitudeBar = "File Settings View Amplitude Help";
constexpr const char* kDurationBar = "File Settings View Duration Help";
constexpr const char* kEventBar = "File Settings View Event Help";
constexpr const char* kLevelBar = "File Settings View Level Help";

// Each window brought forward through the View menu, a histogram's menu
// greying as given.
std::vector<Stop> EachWindowInFront(const Names& amplitudeHistogram, const Names& durationHistogram) {
  struct Shown {
    const char* view;
    const char* front;
    const char* titles;
    const Names& greyed;
  };
  // The view text must match the menu item to the letter, including the blank that ends "Duration
  // Scatter ". The title of the window it opens can differ, as Amplitude Scatter opens "Amplitude
  // Scatter Plot".
  const Shown shown[] = {
      {"Amplitude Histogram", "Amplitude Histogram", kAmplitudeBar, amplitudeHistogram},
      {"Amplitude Scatter", "Amplitude Scatter Plot", "File Settings View AmplitudeScatter Help", kWindowActive},
      {"Amplitude/Duration", "Amplitude/Duration", "File Settings View Scatter Help", kWindowActive},
      {"Duration Histogram", "Duration Histogram", kDurationBar, durationHistogram},
      {"Duration Scatter ", "Duration Scatter Plot", "File Settings View DurationScatter Help", kWindowActive},
      {"Event", "Event", kEventBar, kWindowActive},
      {"Level", "Level", kLevelBar, kWindowActive},
      {"Stationarity", "Stationarity", "File Settings View Stationarity Help", kWindowActive},
      {"Statistics", "Statistics", "File Settings View Statistics Help", kWindowActive},
      {"Sweep", "Sweep", "File Settings View Sweep Help", kWindowActive},
  };
  std::vector<Stop> stops;
  for (const Shown& w : shown) stops.push_back({w.view, {Menu({"View", w.view})}, w.front, w.titles, w.greyed});
  return stops;
}

// Each walk is one run of the program, and its stops depend on their order: a stop begins in the
// state the previous one left. A stop gives its name, the steps that lead to it, the title of the
// window in front (empty for none), the bar's titles and the greyed entries.
std::vector<Walk> Walks() {
  // Ctrl+F4 uncovers the window that was in front before, so the closing stops of Table follow
  // from the order of raising: Event was raised after Sweep and comes back before it. In
  // HistogramClosedWithItsFit a closed histogram takes its fit window along, so closing the
  // Amplitude Histogram leads to Level, not to the fit. Closing an amplitude fit raised by its
  // shortcut leads to the Amplitude Histogram; after a click on its caption, as in
  // FitClosedOverTheOtherHistogram, it leads to the Duration Histogram that was in front.
  return {
      {"NothingOpen", {StartEmpty()}, {
           {"Start", {}, "", kBare, kNothingLoaded},
           {"ReadRefused", {RefusedRead()}, "", kBare, kNothingLoaded},
       }},
      {"Table", {StartWithTable()}, menu_walk::Stops<PirnelMenuWalk>({{
           {"Opened", {}, "Level", kLevelBar, kWindowActive},
       }, EachWindowInFront(kAmplitudeNotFitting, kDurationNotFitting), {
           {"AmplitudeFit", {Menu({"View", "Amplitude Histogram"}), Menu({"Amplitude", "Manual Fit"})},
            "Amplitude Fit Parameters", kAmplitudeBar, kWindowActive},
           {"EventBeforeTheAmplitudeFit", {Menu({"View", "Event"})}, "Event", kEventBar, kWindowActive},
           {"AmplitudeHistogramBeforeItsFit", {Menu({"View", "Amplitude Histogram"})}, "Amplitude Histogram",
            kAmplitudeBar, kWindowActive},
           {"DurationHistogramBesideTheAmplitudeFit", {Menu({"View", "Duration Histogram"})}, "Duration Histogram",
            kDurationBar, kDurationNotFitting},
           {"DurationFit", {Menu({"Duration", "Manual Fit"})}, "Duration Fit Parameters", kDurationBar,
            kWindowActive},
           {"AmplitudeFitAgain", {Shortcut('N')}, "Amplitude Fit Parameters", kAmplitudeBar, kWindowActive},
           {"AmplitudeFitClosed", {CtrlF4()}, "Amplitude Histogram", kAmplitudeBar, kAmplitudeNotFitting},
           {"DurationFitAgain", {Shortcut('M')}, "Duration Fit Parameters", kDurationBar, kWindowActive},
           {"DurationFitClosed", {CtrlF4()}, "Duration Histogram", kDurationBar, kDurationNotFitting},
           // Each window closed with Ctrl+F4 brings the next one forward.
           {"DurationHistogramClosed", {CtrlF4()}, "Amplitude Histogram", kAmplitudeBar, kAmplitudeNotFitting},
           {"AmplitudeHistogramClosed", {CtrlF4()}, "Event", kEventBar, kWindowActive},
           {"EventClosed", {CtrlF4()}, "Sweep", "File Settings View Sweep Help", kWindowActive},
           {"SweepClosed", {CtrlF4()}, "Statistics", "File Settings View Statistics Help", kWindowActive},
           {"StatisticsClosed", {CtrlF4()}, "Stationarity", "File Settings View Stationarity Help", kWindowActive},
           {"StationarityClosed", {CtrlF4()}, "Level", kLevelBar, kWindowActive},
           {"LevelClosed", {CtrlF4()}, "Duration Scatter Plot", "File Settings View DurationScatter Help",
            kWindowActive},
           {"DurationScatterClosed", {CtrlF4()}, "Amplitude/Duration", "File Settings View Scatter Help",
            kWindowActive},
           {"AmplitudeDurationClosed", {CtrlF4()}, "Amplitude Scatter Plot",
            "File Settings View AmplitudeScatter Help", kWindowActive},
           {"EveryWindowClosed", {CtrlF4()}, "", kBare, kNoWindow},
           {"TableClosed", {Menu({"File", "Close"})}, "", kBare, kNothingLoaded},
       }})},
      {"ClosedWithItsWindows", {StartWithTable()}, {
           {"DurationFit", {Menu({"View", "Duration Histogram"}), Menu({"Duration", "Manual Fit"})},
            "Duration Fit Parameters", kDurationBar, kWindowActive},
           {"TableClosed", {Shortcut('W')}, "", kBare, kNothingLoaded},
       }},
      {"HistogramClosedWithItsFit", {StartWithTable()}, {
           {"DurationFit", {Menu({"View", "Amplitude Histogram"}), Menu({"View", "Duration Histogram"}),
                            Menu({"Duration", "Manual Fit"})}, "Duration Fit Parameters", kDurationBar, kWindowActive},
           {"DurationHistogramBeforeItsFit", {Menu({"View", "Duration Histogram"})}, "Duration Histogram",
            kDurationBar, kWindowActive},
           {"DurationHistogramClosed", {CtrlF4()}, "Amplitude Histogram", kAmplitudeBar, kAmplitudeNotFitting},
           {"AmplitudeFit", {Shortcut('N')}, "Amplitude Fit Parameters", kAmplitudeBar, kWindowActive},
           {"AmplitudeHistogramBeforeItsFit", {Menu({"View", "Amplitude Histogram"})}, "Amplitude Histogram",
            kAmplitudeBar, kWindowActive},
           {"AmplitudeHistogramClosed", {CtrlF4()}, "Level", kLevelBar, kWindowActive},
       }},
      // Both fit windows open, each window in front in turn.
      {"BothFitsOpen", {StartWithTable()}, menu_walk::Stops<PirnelMenuWalk>({{
           {"AmplitudeFit", {Shortcut('N')}, "Amplitude Fit Parameters", kAmplitudeBar, kWindowActive},
           {"DurationFit", {Shortcut('M')}, "Duration Fit Parameters", kDurationBar, kWindowActive},
       }, EachWindowInFront(kWindowActive, kWindowActive), {
           {"AmplitudeFitAgain", {Shortcut('N')}, "Amplitude Fit Parameters", kAmplitudeBar, kWindowActive},
           {"AmplitudeFitClosed", {CtrlF4()}, "Amplitude Histogram", kAmplitudeBar, kAmplitudeNotFitting},
           {"DurationHistogramWithItsFit", {Menu({"View", "Duration Histogram"})}, "Duration Histogram",
            kDurationBar, kWindowActive},
       }})},
      {"FitClosedOverTheOtherHistogram", {StartWithTable()}, {
           {"DurationHistogramOverTheAmplitudeFit", {Menu({"View", "Amplitude Histogram"}),
                                                     Menu({"Amplitude", "Manual Fit"}),
                                                     Menu({"View", "Duration Histogram"})},
            "Duration Histogram", kDurationBar, kDurationNotFitting},
           {"AmplitudeFitRaised", {RaiseFit(&FitDocumentState::amplitudeHistogramWindow)}, "Amplitude Fit Parameters",
            kAmplitudeBar, kWindowActive},
           {"AmplitudeFitClosed", {CtrlF4()}, "Duration Histogram", kDurationBar, kDurationNotFitting},
       }},
  };
}

TEST_P(PirnelMenuWalk, EveryItemAndTitleIsGreyedAsBefore) { RunWalk(GetParam()); }

// The walk's name ends the test's name, as in
// Walks/PirnelMenuWalk.EveryItemAndTitleIsGreyedAsBefore/Table. GoogleTest requires such names to
// be unique and made of letters, digits and underscores, so a new walk needs a name without
// blanks.
INSTANTIATE_TEST_SUITE_P(Walks, PirnelMenuWalk, ::testing::ValuesIn(Walks()),
                         [](const ::testing::TestParamInfo<Walk>& i) { return std::string(i.param.name); });

}  // namespace
