// The two programs meet in event-table files: the analysis program, driven
// through its menus, detects events in a recording and saves them; the
// fitting program reads that table to the same data files, sweeps, segments
// and events, saves it again, and the analysis program reopens the fitting
// program's table with the same events.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis_commands/application.h"
#include "analysis/document.h"
#include "fitting/event_table_file.h"
#include "fitting/event_writers.h"
#include "fitting/level_table.h"
#include "platform/testing/harness.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/fitting/fit_document_fixture.h"
#include "tests/support/read_whole.h"
#include "tools/fitprobe/fitprobe.h"

namespace {

using plat::testing::DialogDriver;

// What the analysis program holds of one sweep, in the event table's terms.
struct SweepView {
  double duration;
  std::vector<std::pair<double, double>> segments;  // s from the sweep start
  std::vector<EventRecord> events;                   // times from the sweep start
};

// The sweeps of the first data file: each sweep record without continuation
// flag starts one; segments that run on into a continuation are one.
std::vector<SweepView> ViewSweeps(const DataFileRecord& file) {
  std::vector<SweepView> sweeps;
  double start = 0;
  for (std::int32_t i = 0; i < file.sweeps.count; ++i) {
    const SweepRecord& r = file.sweeps.records[i];
    if (r.kind != SweepKindSweep) continue;
    if (!r.continuation) {
      sweeps.push_back({});
      start = r.startTime;
    }
    SweepView& s = sweeps.back();
    const double offset = r.startTime - start;
    s.duration = offset + r.timeOffset + r.sampleCount * r.samplingInterval;
    for (std::int32_t b = 0; b + 1 < r.boundaryCount; b += 2) {
      const double from = offset + r.boundaries[b];
      const double to = offset + r.boundaries[b + 1];
      if (!s.segments.empty() && std::fabs(s.segments.back().second - from) < 1e-9) {
        s.segments.back().second = to;
      } else {
        s.segments.push_back({from, to});
      }
    }
    for (std::int32_t e = 0; e < r.events.count; ++e) {
      EventRecord event = r.events.records[e];
      event.time -= start;
      s.events.push_back(event);
    }
  }
  return sweeps;
}

// The fitting program's reading of the same table against the analysis program's records.
void ExpectSameData(const DataFileRecord& file, const std::vector<SweepView>& sweeps, const FitDocumentState& d) {
  ASSERT_EQ(d.files.count, 1);
  const FitFileRecord& record = *d.files.pointers[0];
  EXPECT_STREQ(record.path, file.path);
  EXPECT_EQ(record.dataFileType, file.type);
  EXPECT_EQ(record.typeFields.pclamp.detectionEpoch, file.pclamp.detectionEpoch);
  EXPECT_EQ(record.typeFields.pclamp.detectionMode, file.pclamp.detectionMode);
  EXPECT_EQ(record.typeFields.pclamp.sweepValueMode, file.pclamp.sweepValueMode);
  EXPECT_EQ(record.typeFields.pclamp.sweepValueEpoch, file.pclamp.sweepValueEpoch);
  EXPECT_EQ(record.typeFields.pclamp.channel, file.pclamp.channel);
  EXPECT_EQ(record.typeFields.pclamp.scaling, file.pclamp.scaling);
  ASSERT_EQ(d.sweeps.count, static_cast<std::int32_t>(sweeps.size()));
  std::int32_t e = 0;
  for (std::size_t s = 0; s < sweeps.size(); ++s) {
    SCOPED_TRACE(s);
    const FitSweepRecord& fit = *d.sweeps.pointers[s];
    EXPECT_NEAR(fit.duration, sweeps[s].duration, 1e-6);
    ASSERT_EQ(fit.segmentCount, static_cast<std::int32_t>(sweeps[s].segments.size()));
    for (std::int32_t k = 0; k < fit.segmentCount; ++k) {
      EXPECT_NEAR(fit.segments[k].start, sweeps[s].segments[k].first, 1e-6);
      EXPECT_NEAR(fit.segments[k].end, sweeps[s].segments[k].second, 1e-6);
    }
    for (const EventRecord& event : sweeps[s].events) {
      ASSERT_LT(e, d.events.count);
      const FitEventRecord& fitEvent = *d.events.pointers[e++];
      EXPECT_EQ(fitEvent.sweep, static_cast<std::int32_t>(s) + 1);
      EXPECT_NEAR(fitEvent.time, event.time, 1e-8);
      EXPECT_NEAR(fitEvent.preAmplitude, event.amplitudeBefore, std::fabs(event.amplitudeBefore) * 1e-6);
      EXPECT_NEAR(fitEvent.postAmplitude, event.amplitudeAfter, std::fabs(event.amplitudeAfter) * 1e-6);
      EXPECT_EQ(fitEvent.level, event.level);
    }
  }
  EXPECT_EQ(e, d.events.count);
}

std::size_t EventCount(const std::vector<SweepView>& sweeps) {
  std::size_t n = 0;
  for (const SweepView& s : sweeps) n += s.events.size();
  return n;
}

// The settings of a detection run over a recording of steps of `step`
// amperes in noise of about `noise`.
struct Detection {
  double riseTime;
  double step;
  double noise;
  std::int32_t eventCapacity;  // of the fitting program's tables
};

class CrossProgramTest : public ProgramFlowTest {
 protected:
  CrossProgramTest() : ProgramFlowTest("fitting_cross_program") {}

  // Opens the recording, detects over all sweeps, saves the table; then the
  // fitting program reads it and saves its own; then the analysis program
  // opens that one. Returns the analysis program's sweeps as first detected.
  void Run(const std::string& recording, const Detection& detection) {
    const std::string vyrTable = Path("vyr.evt");
    const std::string pirnelTable = Path("pirnel.evt");
    std::vector<SweepView> detected;
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
      d.Click(kFileSettingsOk);
    });
    AnswerFileDialog(recording);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
    h.Then([&] { Menu({"File", "Open Data..."}); });
    h.Then([&] {
      DataSettings& s = Document()->dataSettings;
      s.riseTime = detection.riseTime;
      s.amplitudeMode = 1;
      s.amplitude = detection.step;
      s.thresholdMode = 1;
      s.search = 3;
      s.noiseEstimate = detection.noise;
      s.noiseLimit = 3;
      s.sweepStartingLevel = 0;
      h.Accelerator('D');
    });
    h.Then([&] { Menu({"Data", "Analysis", "All"}); });
    AnswerFileDialog(vyrTable);
    h.Then([&] {
      detected = ViewSweeps(Document()->fileTable.records[0]);
      ASSERT_GT(EventCount(detected), 0u) << "the analysis program detected events";
      Menu({"File", "Save Events As..."});
    });
    h.Then([&] {
      const DataFileRecord& file = Document()->fileTable.records[0];
      FitDocumentFixture pirnel({detection.eventCapacity, 1000});
      ASSERT_EQ(ReadFitEventTableFile(pirnel.frame(), vyrTable.c_str()), 0)
          << (pirnel.messages().empty() ? std::string() : pirnel.messages()[0].text);
      ExpectSameData(file, detected, *pirnel.document());
      EXPECT_GT(pirnel.document()->levels.count, 0);
      // The probe sizes its tables for the table and reads it as whole.
      FitProbeRequest probe;
      probe.table = vyrTable;
      bool probed = false;
      const std::string json = RunFitProbe(probe, &probed);
      EXPECT_TRUE(probed) << json;
      EXPECT_EQ(json.rfind("{\"files\":1,\"sweeps\":" + std::to_string(pirnel.document()->sweeps.count) +
                               ",\"events\":" + std::to_string(pirnel.document()->events.count) + ",\"levels\":" +
                               std::to_string(pirnel.document()->levels.count) + ",",
                           0),
                0u)
          << json;
      ASSERT_EQ(SaveFitEventTable(pirnel.frame(), pirnelTable.c_str()), 0);
      EXPECT_TRUE(pirnel.messages().empty());
      Menu({"File", "New"});
    });
    AnswerFileDialog(pirnelTable);
    h.Then([&] { h.Accelerator('E'); });
    h.Then([&] {
      ASSERT_NE(Document(), nullptr);
      ASSERT_EQ(Document()->fileTable.count, 1);
      const std::vector<SweepView> reopened = ViewSweeps(Document()->fileTable.records[0]);
      ASSERT_EQ(reopened.size(), detected.size());
      for (std::size_t s = 0; s < detected.size(); ++s) {
        ASSERT_EQ(reopened[s].events.size(), detected[s].events.size()) << s;
        for (std::size_t e = 0; e < detected[s].events.size(); ++e) {
          EXPECT_NEAR(reopened[s].events[e].time, detected[s].events[e].time, 1e-8);
          EXPECT_EQ(reopened[s].events[e].level, detected[s].events[e].level);
        }
      }
      Menu({"File", "Exit"});
    });
    RunProgram();
  }
};

TEST_F(CrossProgramTest, DetectedEventsTravelFromVyrToPirnelAndBack) {
  constexpr int kSamples = 60000;
  constexpr int kDwell = 5000;
  AbfFixture f;
  f.operationMode = 3;
  f.sampleInterval = 1e-5;
  f.samplesPerSweep = kSamples;
  std::mt19937 random(23);
  std::normal_distribution<double> noise(0.0, 0.2);
  bool open = false;
  for (int i = 0; i < kSamples; ++i) {
    if (i > 0 && i % kDwell == 0 && i < kSamples - 2 * kDwell) open = !open;
    f.samples.push_back(static_cast<float>((open ? 2.0 : 0.0) + noise(random)));  // pA
  }
  const std::string recording = Path("steps.abf");
  WriteAbfFixture(recording, f);
  Run(recording, {5e-4, 2e-12, 0.1e-12, 8000});
}

// Detection on one epoch of an episodic file: each sweep's relevant range in
// the saved table is the epoch's window, after the 1/64 of the sweep that the
// acquisition program holds before the epoch table, and it is the window of
// the fitting program's levels. A table saved with other ranges keeps them.
TEST_F(CrossProgramTest, TheEpochWindowIsTheFittingProgramsLevelWindow) {
  AbfFixture f;
  f.operationMode = 5;
  f.sampleInterval = 50e-6;
  f.sweeps = 2;
  f.samplesPerSweep = 6400;  // a hold of 100 samples
  f.epochs = {{1, -70, 0, 100, 0}, {1, -80, 0, 200, 0}, {1, -70, 0, 300, 0}};
  f.samples.assign(2 * 6400, 0.0f);
  const std::string recording = Path("family.abf");
  const std::string table = Path("family.evt");
  WriteAbfFixture(recording, f);

  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });  // the welcome
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
    d.Click(kFileSettingsOk);
  });
  AnswerFileDialog(recording);
  h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
    d.Choose(kAbfFileDetection, 1);  // "Selected"
    d.Type(kAbfFileDetectionEpoch, "3");
    d.Click(kAbfFileOk);
  });
  h.Then([&] { Menu({"File", "Open Data..."}); });
  AnswerFileDialog(table);
  h.Then([&] { Menu({"File", "Save Events As..."}); });
  h.Then([&] {
    FitDocumentFixture pirnel;
    ASSERT_EQ(ReadFitEventTableFile(pirnel.frame(), table.c_str()), 0);
    const FitDocumentState& d = *pirnel.document();
    ASSERT_EQ(d.sweeps.count, 2);
    for (std::int32_t s = 0; s < 2; ++s) {
      EXPECT_NEAR(d.sweeps.pointers[s]->relevantStart, 0.020, 1e-9) << s;
      EXPECT_NEAR(d.sweeps.pointers[s]->relevantEnd, 0.035, 1e-9) << s;
    }
    EXPECT_EQ(pirnel.document()->levels.levelRange, LevelRangeRelevantSegment);

    // The same table as it was saved with the window counted from the
    // sweep's first sample.
    std::string older = ReadWhole(table);
    for (std::string::size_type at = 0; (at = older.find("0.020000\t0.035000", at)) != std::string::npos;) {
      older.replace(at, 17, "0.015000\t0.030000");
    }
    FitDocumentFixture old;
    ASSERT_TRUE(old.Read(older));
    ASSERT_EQ(old.document()->sweeps.count, 2);
    EXPECT_NEAR(old.document()->sweeps.pointers[0]->relevantStart, 0.015, 1e-9);
    EXPECT_NEAR(old.document()->sweeps.pointers[0]->relevantEnd, 0.030, 1e-9);
    Menu({"File", "Exit"});
  });
  RunProgram();
}

class RealDataCrossProgramTest : public CrossProgramTest {};

TEST_F(RealDataCrossProgramTest, EventsDetectedInARecordedFileReachPirnelWhole) {
  const std::filesystem::path recording =
      std::filesystem::path(HOLMIRA_DATA_DIR) / "single_channel/outfinaltest985sined.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << "missing real data: " << recording;
  // Steps of about 1.2 units in noise of about 0.4, sampled every 100 us;
  // the drift of the recording makes for many more events than steps.
  Run(recording.string(), {1e-3, 1.2, 0.4, 100000});
}

}  // namespace
