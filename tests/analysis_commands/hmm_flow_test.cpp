// The HMM run in the whole program with the real engine, headless: a
// two-state model is opened, Model > Settings fixes the simulator's seed and
// chooses a zero baseline, a fit of all data at once and a log file, File >
// Simulator writes a sweep from the model, which is opened as a Plenix file,
// its relevant segment is loaded into the selection, and Ctrl+H fits the
// model: the segment is "Fitted" near the simulated levels and rates, the
// events alternate at the state changes and the log holds one block per
// iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/kinetic_model.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/dialog_model_settings.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

constexpr double kOpenLevel = 2e-12;  // A
constexpr double kOpeningRate = 200;  // 1/s, closed to open
constexpr double kClosingRate = 300;  // 1/s, open to closed
constexpr std::int32_t kSamples = 50000;
constexpr double kInterval = 1e-4;  // s: 10 kHz

// Two states at `closedLevel` and kOpenLevel; a model fits only with a
// closed level of zero current.
void SetModel(KineticModel* m, double closedLevel) {
  m->stateCount = 2;
  m->states[0] = {closedLevel, 0.0, 0.5, 0, 0};
  m->states[1] = {kOpenLevel, 0.0, 0.5, 0, 0};
  m->transitionRates[0][1] = {kOpeningRate, 0};
  m->transitionRates[1][0] = {kClosingRate, 0};
  m->standardDeviation = 0.2e-12;
  m->arOrder = 1;
  m->arCoefficients[0] = 0.0;
  m->numberOfSweeps = 1;
  m->pointsInSweeps = kSamples;
  m->samplingInterval = kInterval;
}

// The model file, with one sweep of the simulator's settings.
bool WriteModel(const std::string& path, double closedLevel = 0.0) {
  DocumentState document{};
  ResetDocumentState(&document);
  SetModel(&document.kineticModel, closedLevel);
  FileHandle file = kNoFileHandle;
  if (CreateEmptyFile(path.c_str(), "", "") != 0 || OpenExistingFile(path.c_str(), &file, 0) != 0) return false;
  const bool written = WriteKineticModelFile(DocumentFrame(&document), &file) == 0;
  if (file != kNoFileHandle) CloseFileHandle(file);
  FreeDocumentBuffers(&document);
  return written;
}

class HmmFlowTest : public ProgramFlowTest {
 protected:
  HmmFlowTest() : ProgramFlowTest("analysis_hmm_flow") {}

  // From the start: the two-state model is opened, Model > Settings takes
  // `settings`, File > Simulator writes one sweep from the model, the sweep is
  // opened as a Plenix file and its relevant segment loaded into the
  // selection; the Kinetic Model window is then on top.
  void SimulateAndLoadSelection(const std::function<void(DialogDriver&)>& settings) {
    const std::string model = Path("two_states.mdl");
    const std::string data = Path("simulated.vez");
    ASSERT_TRUE(WriteModel(model));

    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
    h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, 2);  // "Holmira Plenix"
      d.Click(kFileSettingsOk);
    });
    AnswerFileDialog(model);
    h.Then([this] { Menu({"File", "Open Model..."}); });
    h.Then([this] { Menu({"View", "Model"}); });
    h.OnModal(kModelSettingsDialogId, [settings](DialogDriver& d) {
      d.Type(kModelSettingsSeed, "-4711");
      d.Click(kModelSettingsZero);
      d.Click(kModelSettingsAllData);
      settings(d);
      d.Click(kModelSettingsOk);
    });
    h.Then([this] { Menu({"Model", "Settings..."}); });
    AnswerFileDialog(data);
    AnswerFileDialog(Path("step.vez"));
    h.Then([this] {
      EXPECT_EQ(Document()->kineticModel.simulationSeed, -4711);
      Menu({"File", "Simulator..."});
    });
    AnswerFileDialog(data);
    h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) { d.Click(1); });
    h.Then([this] { Menu({"File", "Open Data..."}); });
    h.Then([this] {
      ASSERT_EQ(Document()->fileTable.count, 1);
      Menu({"View", "Selection"});
    });
    h.Then([this] { Menu({"Selection", "Load"}); });
    h.Then([this] {
      const SelectedSegmentTable& table = Document()->selectedSegments;
      ASSERT_EQ(table.count, 1);
      EXPECT_GT(table.records[0].sampleCount, kSamples - 10);
      Menu({"View", "Model"});
    });
  }
  static std::int32_t EventCount() {
    const DocumentState* document = Document();
    const SweepTable& sweeps = document->fileTable.records[0].sweeps;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < sweeps.count; ++i) count += sweeps.records[i].events.count;
    return count;
  }
};

TEST_F(HmmFlowTest, CtrlHFitsTheSimulatedModelToTheLoadedSegment) {
  const std::string log = Path("HMM.log");
  SimulateAndLoadSelection([](DialogDriver& d) { d.Click(kModelSettingsLogFile); });
  AnswerFileDialog(log);
  h.Then([&] { h.Accelerator('H'); });
  h.Then([&] {
    DocumentState* document = Document();
    const SelectedSegment& s = document->selectedSegments.records[0];
    EXPECT_EQ(s.status, kSegmentFitted);
    ASSERT_EQ(s.stateCount, 2);
    EXPECT_NEAR(s.states[0].level, 0.0, 0.1e-12);
    EXPECT_NEAR(s.states[1].level, kOpenLevel, 0.1e-12);
    EXPECT_NEAR(s.rates[0 * 2 + 1].rate, kOpeningRate, 0.25 * kOpeningRate);
    EXPECT_NEAR(s.rates[1 * 2 + 0].rate, kClosingRate, 0.25 * kClosingRate);
    EXPECT_EQ(s.stateSequence, nullptr) << "the run's buffers are gone";
    EXPECT_EQ(document->dataSettings.hmmTrace, nullptr);

    // Events alternate between the two levels at the state changes.
    const EventList& events = document->fileTable.records[0].sweeps.records[s.sweepIndex].events;
    ASSERT_GT(events.count, 20);
    for (std::int32_t e = 0; e < events.count; ++e) {
      const EventRecord& r = events.records[e];
      EXPECT_EQ(r.type, EventTypeEvent);
      EXPECT_EQ(r.level, r.amplitudeAfter > 1e-12 ? 1 : 0) << e;
      EXPECT_NE(r.amplitudeBefore > 1e-12, r.amplitudeAfter > 1e-12) << e;
      if (e > 0) {
        EXPECT_EQ(r.amplitudeBefore, events.records[e - 1].amplitudeAfter) << e;
        EXPECT_GT(r.time, events.records[e - 1].time) << e;
      }
    }
    EXPECT_EQ(document->fileTable.eventsSaved, 0);

    // One block per iteration, numbered in order.
    const std::string text = ReadWhole(log);
    const std::string mark = "Parameter estimates in iteration # ";
    std::vector<int> numbers;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
      numbers.push_back(std::stoi(text.substr(at + mark.size())));
    }
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_LE(numbers.size(), static_cast<std::size_t>(document->kineticModel.maxIterations));
    EXPECT_LE(numbers[0], 1);
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[0] + static_cast<int>(i));
    Menu({"File", "Exit"});
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerNo); });  // do not save the events
  RunProgram();
}

// A model whose states all carry current cannot be fitted: the engine says
// so before its first iteration, and the run must end there without asking
// to erase the events that an earlier fit left in the table.
TEST_F(HmmFlowTest, AModelWithoutAClosedStateIsRefusedBeforeTheEventsAreErased) {
  const std::string open = Path("no_closed_state.mdl");
  ASSERT_TRUE(WriteModel(open, 1e-12));
  SimulateAndLoadSelection([](DialogDriver& d) { d.Type(kModelSettingsMaxIterations, "2"); });
  h.Then([this] { h.Accelerator('H'); });  // the first fit leaves events
  std::int32_t before = 0;
  AnswerFileDialog(open);
  h.Then([this, &before] {
    before = EventCount();
    ASSERT_GT(before, 0);
    Document()->fileTable.eventsSaved = 1;
    Menu({"File", "Open Model..."});
  });
  h.Then([this] {
    EXPECT_EQ(Document()->kineticModel.states[0].level, 1e-12);
    Menu({"View", "Selection"});
  });
  h.Then([this] { Menu({"Selection", "Load"}); });
  h.Then([this] { Menu({"View", "Model"}); });
  // The one message of the run: no question about the events comes first.
  std::string shown;
  h.OnMessageBox([&shown](DialogDriver& d) {
    shown = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  h.Then([this] { h.Accelerator('H'); });
  h.Then([this, &before, &shown] {
    EXPECT_EQ(shown,
              "Calculation error: no closed state specified. In the model, you should specify at least one state "
              "with current zero.");
    EXPECT_EQ(EventCount(), before) << "the events of the earlier fit are all there";
    EXPECT_EQ(Document()->fileTable.eventsSaved, 1) << "the refused run changed nothing";
    Menu({"File", "Exit"});
  });
  RunProgram();
}

}  // namespace

