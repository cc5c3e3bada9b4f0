// A histogram's Fit Parameters window shows the histogram as it is: every
// rebuild of the bins (a new scaling or filter, another or a corrected
// sweep, another selection) paints the window anew with the rebuilt count
// and likelihood.
// Headless through the whole program, on a real recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis_windows/fit_parameters_window.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/export_dialog_templates.h"
#include "resources/vyr/histogram_dialog_templates.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/support/output/recording_backend.h"

namespace {

using plat::testing::DialogDriver;

enum class Rebuild { Scaling, Filter, NextSweep, Corrected, SelectionLoaded, SelectionUnloaded };

struct Case {
  const char* name;
  HistogramId histogram;
  Rebuild rebuild;
  bool empties;  // the rebuilt histogram counts nothing
};

const Case kCases[] = {
    // The axis moved past every sample, as in the report.
    {"SweepScaling", HistogramId::Sweep, Rebuild::Scaling, true},
    {"SweepFilter", HistogramId::Sweep, Rebuild::Filter, false},
    {"NextSweep", HistogramId::Sweep, Rebuild::NextSweep, false},
    // The sweep less a leak template made of itself.
    {"SweepCorrected", HistogramId::Sweep, Rebuild::Corrected, false},
    {"SelectionScaling", HistogramId::Selection, Rebuild::Scaling, true},
    {"SelectionFilter", HistogramId::Selection, Rebuild::Filter, false},
    // Loaded again without the current sweep's segments.
    {"SelectionLoaded", HistogramId::Selection, Rebuild::SelectionLoaded, false},
    {"SelectionUnloaded", HistogramId::Selection, Rebuild::SelectionUnloaded, true},
};

// The two lines above the term table.
struct Shown {
  std::string points;
  std::string likelihood;
};

// The last of each line among the drawn texts.
Shown LastShown(const std::vector<OutputCall>& calls) {
  Shown shown;
  for (const OutputCall& c : calls) {
    if (c.operation != OutputOperation::DrawText) continue;
    if (c.text.starts_with("Data points in histogram: ")) shown.points = c.text;
    if (c.text.starts_with("Log likelihood: ")) shown.likelihood = c.text;
  }
  return shown;
}

// What the window draws for its histogram as the histogram is now.
Shown Drawn(DocumentState* document, HistogramId id) {
  OutputRecorder recorder;
  DrawFitTable(document, id, recorder.table(), 0, 0, 10);
  return LastShown(recorder.calls);
}

class FitWindowAfterRebuild : public ProgramFlowTest, public ::testing::WithParamInterface<Case> {
 protected:
  FitWindowAfterRebuild() : ProgramFlowTest("realdata_fit_rebuild") {}
  void SetUp() override {
    ProgramFlowTest::SetUp();
    plat::InstallWindowDrawing();  // the windows draw their texts only with real fonts
  }

  static const char* MenuOf(HistogramId id) {
    return id == HistogramId::Sweep ? "Sweep Histogram" : "Selection Histogram";
  }

  // The recording opened, the histogram shown and its Fit Parameters window
  // in front; the Selection Histogram counts the segments of every sweep.
  void ShowFitWindow(HistogramId id) {
    const std::string recording = std::string(HOLMIRA_DATA_DIR) + "/abf2/17o05024_vc_steps.abf";
    ASSERT_TRUE(std::filesystem::exists(recording)) << "the shared recording " << recording << " is missing";
    OpenAbfRecordingAtStart(recording, nullptr);
    if (id == HistogramId::Selection) {
      h.Then([this] { Menu({"View", "Selection"}); });
      h.Then([this] { Menu({"Selection", "Load"}); });
    }
    h.Then([this, id] { Menu({"View", MenuOf(id)}); });
    h.Then([this, id] { Menu({MenuOf(id), "Manual Fit"}); });
  }

  // The user's steps that rebuild the histogram.
  void QueueRebuild(const Case& c) {
    switch (c.rebuild) {
      case Rebuild::Scaling:
        h.OnModal(kHistogramScalingDialogId, [](DialogDriver& d) {
          d.Type(kHistogramScalingOrigin, "500");
          d.Click(kHistogramDialogOk);
        });
        h.Then([this, c] { Menu({MenuOf(c.histogram), "Scaling..."}); });
        break;
      case Rebuild::Filter:
        h.OnModal(kHistogramFilterDialogId, [](DialogDriver& d) {
          d.Choose(kHistogramFilterMode, 1);  // "Include"
          d.Type(kHistogramFilterLow, "0");
          d.Type(kHistogramFilterHigh, "2.5");
          d.Click(kHistogramDialogOk);
        });
        h.Then([this, c] { Menu({MenuOf(c.histogram), "Filter..."}); });
        break;
      case Rebuild::NextSweep:
        h.Then([this] { Menu({"View", "Data"}); });
        h.Then([this] { Menu({"Data", "Selection", "Next Sweep"}); });
        break;
      case Rebuild::Corrected:
        h.Then([this] { Menu({"View", "Data"}); });
        h.Then([this] { Menu({"Data", "Leak Correction..."}); });
        h.Then([this] {
          WindowRecord* dialog = Document()->dataWindow.correctionDialog;
          ASSERT_NE(dialog, nullptr);
          DialogDriver d(&h, dialog->hwnd);
          d.Click(kCorrectionAdd);
          d.Click(kCorrectionCorrect);
        });
        break;
      case Rebuild::SelectionLoaded:
        h.Then([this] { Menu({"View", "Data"}); });
        h.Then([this] { Menu({"Data", "Selection", "Deselect Sweep"}); });
        h.Then([this] { Menu({"View", "Selection"}); });
        h.Then([this] { Menu({"Selection", "Load"}); });
        break;
      case Rebuild::SelectionUnloaded:
        h.Then([this] { Menu({"View", "Selection"}); });
        h.Then([this] { Menu({"Selection", "Unload"}); });
        break;
    }
  }
};

TEST_P(FitWindowAfterRebuild, ShowsTheRebuiltHistogram) {
  const Case& c = GetParam();
  ShowFitWindow(c.histogram);
  Shown before;
  OutputBackEnd screen{};
  // Everything the windows paint from the rebuild on.
  std::optional<OutputRecorder> painted;
  h.Then([&] {
    DocumentState* document = Document();
    ASSERT_NE(HistogramStateOf(document, c.histogram)->fitWindow, nullptr);
    before = Drawn(document, c.histogram);
    screen = document->screenBackEnd;
    painted.emplace();
    document->screenBackEnd = *painted->table();
  });
  QueueRebuild(c);
  h.Then([&] {
    DocumentState* document = Document();
    document->screenBackEnd = screen;
    const Shown shown = LastShown(painted->calls);
    painted.reset();
    const Shown now = Drawn(document, c.histogram);
    EXPECT_NE(now.points + now.likelihood, before.points + before.likelihood) << "the case rebuilt the same histogram";
    if (c.empties) {
      EXPECT_EQ(now.points, "Data points in histogram: 0");
    }
    EXPECT_EQ(shown.points, now.points) << "the Fit Parameters window was not painted anew";
    EXPECT_EQ(shown.likelihood, now.likelihood);
    Menu({"File", "Exit"});
  });
  // The opened recording counts as a change of the event table.
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });
  RunProgram();
}

// The prefix puts the cases with the tests that read the shared recordings.
INSTANTIATE_TEST_SUITE_P(RealData, FitWindowAfterRebuild, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
