#include "analysis/detection.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/step_fit.h"
#include "analysis_commands/detection_commands.h"
#include "tests/analysis/detect_support.h"

namespace {

constexpr double kDt = 1e-4;
constexpr double kSigma = 0.1e-12;
constexpr double kOpen = 2e-12;

// A two-level trace with known transitions: closed first, dwells of 40 to
// 150 samples, Gaussian noise; no transition in the last 200 samples.
struct Trace {
  std::vector<float> samples;
  std::vector<std::int32_t> transitions;  // first sample of each new level
};

Trace SimulateTrace(std::uint32_t seed, std::int32_t n, double sigma = kSigma) {
  std::mt19937 rng(seed);
  auto uniform = [&rng]() { return (rng() + 0.5) / 4294967296.0; };
  Trace t;
  t.samples.resize(n);
  bool open = false;
  std::int32_t next = 40 + static_cast<std::int32_t>(uniform() * 110);
  for (std::int32_t i = 0; i < n; ++i) {
    if (i == next && i < n - 200) {
      open = !open;
      t.transitions.push_back(i);
      next = i + 40 + static_cast<std::int32_t>(uniform() * 110);
    }
    // Box-Muller, so that the trace is the same with any standard library.
    double noise = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
    t.samples[i] = static_cast<float>((open ? kOpen : 0.0) + sigma * noise);
  }
  return t;
}

class DetectionTest : public DetectTest {
 protected:
  // One file of the given traces, one sweep record each, 100 us apart in
  // time by a second.
  void LoadTraces(std::vector<Trace> traces, const char* path = "sim.abf") {
    traces_ = std::move(traces);
    FakeFile file;
    for (std::size_t s = 0; s < traces_.size(); ++s) {
      file.sweeps.push_back(
          FakeSweep{static_cast<double>(s), static_cast<std::int32_t>(traces_[s].samples.size()), kDt, false, {}});
    }
    file.sample = [this](std::int32_t r, std::int32_t i) { return traces_[r].samples[i]; };
    FakeFiles()[path] = file;
    ASSERT_GE(OpenFake(path), 0);
    DataSettings& s = document->dataSettings;
    s.riseTime = 5e-4;  // W = 5
    s.amplitudeMode = 1;
    s.amplitude = kOpen;
    s.thresholdMode = 1;
    s.search = 3;
    s.noiseEstimate = kSigma;
    s.noiseLimit = 3;
    s.sweepStartingLevel = 0;
  }
  // Checks the events of sweep record r (1-based among the file's records)
  // against the trace's transitions.
  void ExpectTransitionsFound(std::int32_t file, std::int32_t record, const Trace& trace, double start) {
    const EventList& list = Events(file, record);
    ASSERT_EQ(list.count, static_cast<std::int32_t>(trace.transitions.size()));
    const double tolerance = 4 * kSigma / std::sqrt(5.0);
    for (std::int32_t e = 0; e < list.count; ++e) {
      SCOPED_TRACE(e);
      const EventRecord& event = list.records[e];
      const bool up = e % 2 == 0;
      const double crossing = start + (trace.transitions[e] - 0.5) * kDt;
      EXPECT_NEAR(event.time, crossing, kDt);
      EXPECT_NEAR(event.amplitudeBefore, up ? 0 : kOpen, tolerance);
      EXPECT_NEAR(event.amplitudeAfter, up ? kOpen : 0, tolerance);
      EXPECT_EQ(event.level, up ? 1 : 0);
      EXPECT_EQ(event.type, EventTypeEvent);
    }
  }
  void AddEventAt(double time) {
    EventList& list = Events(0, 1);
    std::int32_t e = AppendEvent(frame, &list, time);
    list.records[e] = EventRecord{time, 0, 0, 0, 0, 0, EventTypeEvent};
  }
  StepProposal& Proposal() { return document->dataWindow.proposal; }
  plat::testing::DialogDriver Dialog() {
    return plat::testing::DialogDriver(&harness, document->dataWindow.detectionDialog->hwnd);
  }
  std::vector<Trace> traces_;
};

TEST_F(DetectionTest, SimulatedTransitionsAreFoundOnceOverAllSweeps) {
  LoadTraces({SimulateTrace(1, 6000), SimulateTrace(2, 6000), SimulateTrace(3, 6000)});
  DetectAllEvents(frame);
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts()[0];
  for (std::int32_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    ExpectTransitionsFound(0, s + 1, traces_[s], s);
  }
  EXPECT_GT(traces_[0].transitions.size(), 40u);
  // The run ends on the sweep it started from, with the table changed.
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
  EXPECT_EQ(document->dataWindow.detectionDialog, nullptr);
}

TEST_F(DetectionTest, RunsContinueAfterExistingEventsAndSkipWhatHasNoData) {
  LoadTraces({SimulateTrace(4, 3000), SimulateTrace(5, 3000)});
  DetectSweepEvents(frame);
  ASSERT_EQ(Events(0, 1).count, static_cast<std::int32_t>(traces_[0].transitions.size()));
  EXPECT_EQ(Events(0, 2).count, 0) << "Sweep detects in the current sweep only";
  // Again: nothing new.
  DetectSweepEvents(frame);
  EXPECT_EQ(Events(0, 1).count, static_cast<std::int32_t>(traces_[0].transitions.size()));
  // All Remaining from the last sweep runs that sweep only and reloads it.
  LoadSweep(document, 0, 2);
  DetectRemainingEvents(frame);
  ExpectTransitionsFound(0, 2, traces_[1], 1.0);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DetectionTest, ASweepWithoutSegmentsFinishesAtOnce) {
  LoadTraces({SimulateTrace(6, 2000)});
  Record(0, 1).boundaryCount = 0;
  document->fileTable.eventsSaved = 1;
  EXPECT_TRUE(DetectEventsInSweep(frame, -1));
  DetectSweepEvents(frame);
  EXPECT_EQ(Events(0, 1).count, 0);
  EXPECT_EQ(document->fileTable.eventsSaved, 0) << "every run marks the table changed";
  EXPECT_TRUE(messages.shown.empty());
}

// A segment with fewer samples than the fitting window stops a run and the
// Detection dialog's proposing alike, with the step fit's message shown
// once; the segment after it is not searched.
TEST_F(DetectionTest, ASegmentTooShortForAWindowStopsWithItsMessage) {
  const std::vector<std::string> tooFew = {
      "Insufficient data points! Try to increase the duration of relavent segment."};
  for (bool stepwise : {false, true}) {
    SCOPED_TRACE(stepwise ? "Detection dialog" : "Analysis > Sweep");
    LoadTraces({SimulateTrace(7, 3000)}, stepwise ? "short2.abf" : "short1.abf");
    SweepRecord& r = Record(document->fileTable.currentFile, 1);
    // A segment of 3 samples, then one over the rest of the sweep.
    r.boundaries[0] = 0.5 * kDt;
    r.boundaries[1] = 3.5 * kDt;
    ASSERT_TRUE(GrowSegmentBoundaries(frame, &r, 8));
    InsertSegmentBoundary(&r, 5.5 * kDt);
    InsertSegmentBoundary(&r, 2999.5 * kDt);
    messages.Clear();
    if (stepwise) {
      StartDetection(frame);
      ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
      EXPECT_EQ(Proposal().proposalShown, 0);
      EXPECT_FALSE(Dialog().Enabled(kDetectionAccept));
      CloseDetectionDialog(document);
    } else {
      EXPECT_FALSE(DetectEventsInSweep(frame, -1));
    }
    EXPECT_EQ(r.events.count, 0);
    EXPECT_EQ(messages.Texts(), tooFew);
  }
}

TEST_F(DetectionTest, ASegmentOutsideTheLoadedDataStopsTheRun) {
  LoadTraces({SimulateTrace(8, 2000), SimulateTrace(9, 2000)});
  SweepRecord& r = Record(0, 1);
  r.boundaries[0] = 0.3;
  r.boundaries[1] = 0.4;
  DetectAllEvents(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{436});
  EXPECT_EQ(Events(0, 2).count, 0) << "the run stopped in sweep 1";
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
}

TEST_F(DetectionTest, AnUnresolvedStepStopsTheRunInTheDetectionDialog) {
  Trace t = SimulateTrace(10, 3000);
  // Noise of 0.4 pA after the third transition: the post-amplitude cannot
  // be measured there.
  const std::int32_t noisyFrom = t.transitions[2];
  for (std::int32_t i = noisyFrom + 1; i < noisyFrom + 30; ++i) t.samples[i] += (i % 2 ? 0.4e-12f : -0.4e-12f);
  LoadTraces({t, SimulateTrace(11, 2000)});
  DetectAllEvents(frame);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Too much noise to determine the post-amplitude"});
  EXPECT_EQ(Events(0, 1).count, 2);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  EXPECT_NEAR(Proposal().proposalTime, (noisyFrom - 0.5) * kDt, kDt);
  EXPECT_EQ(Proposal().proposalShown, 1);
  plat::testing::DialogDriver dialog = Dialog();
  EXPECT_TRUE(dialog.Enabled(kDetectionAccept));
  EXPECT_TRUE(dialog.Enabled(kDetectionSkip));
  EXPECT_TRUE(dialog.Enabled(kDetectionJump));
  EXPECT_TRUE(dialog.Enabled(kDetectionUndo));
  EXPECT_TRUE(dialog.Enabled(kDetectionNext));
  // The user accepts it; the step-wise search goes on.
  dialog.Click(kDetectionAccept);
  EXPECT_EQ(Events(0, 1).count, 3);
  EXPECT_EQ(Events(0, 1).records[2].type, EventTypeEvent);
}

TEST_F(DetectionTest, StepwiseActionsThroughTheDialog) {
  LoadTraces({SimulateTrace(12, 3000), SimulateTrace(13, 3000)});
  const std::vector<std::int32_t>& k = traces_[0].transitions;
  auto near = [&](std::int32_t transition) { return (k[transition] - 0.5) * kDt; };
  StartDetection(frame);
  ASSERT_NE(document->dataWindow.detectionDialog, nullptr);
  // Opened at the default offset, saved rectangle empty before.
  EXPECT_EQ(document->dataWindow.detectionDialogRect.left, document->cascadeStep);
  plat::testing::DialogDriver dialog = Dialog();
  EXPECT_EQ(dialog.TemplateId(), kDetectionDialogId);
  EXPECT_NEAR(Proposal().proposalTime, near(0), kDt);

  dialog.Click(kDetectionAccept);
  ASSERT_EQ(Events(0, 1).count, 1);
  EXPECT_NEAR(Proposal().proposalTime, near(1), kDt);
  // Skip passes the shown step and the return into the level's band.
  dialog.Click(kDetectionSkip);
  EXPECT_NEAR(Proposal().proposalTime, near(3), kDt);
  EXPECT_EQ(Proposal().skip, 0);
  // Jump keeps the level number from before the step.
  dialog.Click(kDetectionJump);
  ASSERT_EQ(Events(0, 1).count, 2);
  EXPECT_EQ(Events(0, 1).records[1].type, EventTypeJump);
  EXPECT_EQ(Events(0, 1).records[1].level, 1);
  dialog.Click(kDetectionUndo);
  EXPECT_EQ(Events(0, 1).count, 1);
  EXPECT_NEAR(Proposal().proposalTime, near(1), kDt);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);

  // Data > Detection with the dialog open makes no new proposal.
  const double shown = Proposal().proposalTime;
  StartDetection(frame);
  EXPECT_EQ(Proposal().proposalTime, shown);

  // Next: the second sweep, which is the last.
  EXPECT_TRUE(dialog.Enabled(kDetectionNext));
  dialog.Click(kDetectionNext);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  EXPECT_NEAR(Proposal().proposalTime, 1.0 + (traces_[1].transitions[0] - 0.5) * kDt, kDt);
  EXPECT_FALSE(dialog.Enabled(kDetectionNext));
  EXPECT_EQ(Proposal().onLastSweep, 1);
  DoDetectionAction(frame, kDetectionNext);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2) << "no sweep after the last";

  // Undo on an empty list removes nothing and proposes from the start.
  dialog.Click(kDetectionUndo);
  EXPECT_EQ(Events(0, 2).count, 0);
  EXPECT_NEAR(Proposal().proposalTime, 1.0 + (traces_[1].transitions[0] - 0.5) * kDt, kDt);
  EXPECT_TRUE(messages.shown.empty());

  // The close box closes it for good.
  dialog.CloseBox();
  EXPECT_EQ(document->dataWindow.detectionDialog, nullptr);
  EXPECT_EQ(document->dataWindow.detectionMode, 0);
}

TEST_F(DetectionTest, MnemonicsPressTheButtons) {
  LoadTraces({SimulateTrace(16, 3000), SimulateTrace(17, 2000)});
  StartDetection(frame);
  plat::testing::DialogDriver dialog = Dialog();
  dialog.Key('F');
  EXPECT_EQ(Events(0, 1).count, 1);
  dialog.Key('J');
  ASSERT_EQ(Events(0, 1).count, 2);
  EXPECT_EQ(Events(0, 1).records[1].type, EventTypeJump);
  dialog.Key('D');
  EXPECT_EQ(Events(0, 1).count, 1);
  // Escape presses nothing: no button is the cancel one (Undo is button 2).
  dialog.Key(plat::kVkEscape);
  EXPECT_EQ(Events(0, 1).count, 1);
  EXPECT_NE(document->dataWindow.detectionDialog, nullptr);
  dialog.Key('K');
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DetectionTest, WithoutAProposalOnlyUndoAndNextWork) {
  // A flat sweep: nothing to propose.
  Trace flat = SimulateTrace(14, 1000);
  for (float& y : flat.samples) y = 0;
  flat.transitions.clear();
  LoadTraces({flat, SimulateTrace(15, 2000)});
  AddEventAt(0.05);
  StartDetection(frame);
  plat::testing::DialogDriver dialog = Dialog();
  EXPECT_EQ(Proposal().proposalShown, 0);
  for (int id : {kDetectionAccept, kDetectionSkip, kDetectionJump}) EXPECT_FALSE(dialog.Enabled(id)) << id;
  EXPECT_TRUE(dialog.Enabled(kDetectionUndo));
  EXPECT_TRUE(dialog.Enabled(kDetectionNext));
  // The keys of the Data window reach the same actions; without a proposal
  // Accept stores nothing.
  DoDetectionAction(frame, kDetectionAccept);
  EXPECT_EQ(Events(0, 1).count, 1);
  DoDetectionAction(frame, kDetectionUndo);
  EXPECT_EQ(Events(0, 1).count, 0);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
