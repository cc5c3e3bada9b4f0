#include "analysis/step_fit.h"

#include <cmath>
#include <vector>

#include "analysis/detection.h"
#include "tests/analysis/detect_support.h"

namespace {

constexpr double kDt = 1e-4;
constexpr float kOnePa = 1e-12f;

// A document with one sweep of the given samples (amperes), loaded, whose
// one relevant segment is given in samples [first, last].
class StepFitTest : public DetectTest {
 protected:
  void Load(std::vector<float> samples, double startTime = 0, std::int32_t segmentFirst = -1,
            std::int32_t segmentLast = -1) {
    samples_ = std::move(samples);
    FakeSweep sweep{startTime, static_cast<std::int32_t>(samples_.size()), kDt, false, {}};
    // Boundaries half a sample outside, so that the sample range is exact.
    if (segmentFirst >= 0) sweep.boundaries = {(segmentFirst - 0.5) * kDt, (segmentLast + 0.5) * kDt};
    FakeFiles()["step.abf"] = FakeFile{{sweep}, [this](std::int32_t, std::int32_t i) { return samples_[i]; }};
    ASSERT_EQ(OpenFake("step.abf"), 0);
    ASSERT_EQ(document->dataSettings.loadedPoints, static_cast<std::int32_t>(samples_.size()));
    DataSettings& s = document->dataSettings;
    s.riseTime = 5e-4;  // W = 5
    s.threshold = kOnePa;
    s.thresholdMode = 0;
    s.amplitudeMode = 1;
    s.search = 3;
    s.sweepStartingLevel = 0;
    s.noiseEstimate = 1e-13;  // limit 0.3 pA
    s.noiseLimit = 3;
  }
  int Fit(std::int32_t startEvent = -1) {
    SampleRange range{};
    EXPECT_TRUE(LocateRelevantSegment(frame, 0, &range));
    return FitEventStep(frame, &range, startEvent);
  }
  // 0 up to sample `at`, then level.
  static std::vector<float> Step(int n, int at, float level) {
    std::vector<float> v(n, 0.0f);
    for (int i = at; i < n; ++i) v[i] = level;
    return v;
  }
  StepProposal& Proposal() { return document->dataWindow.proposal; }
  std::vector<float> samples_;
};

TEST_F(StepFitTest, HandFixtureProposesTheStepAtTheHalfWayCrossing) {
  Load(Step(40, 20, 2 * kOnePa));
  EXPECT_EQ(Fit(), kStepProposed);
  const StepProposal& p = Proposal();
  EXPECT_NEAR(p.proposalTime, 19.5 * kDt, 1e-12);
  EXPECT_NEAR(p.proposalBefore, 0, 1e-18);
  EXPECT_NEAR(p.proposalAfter, 2e-12, 1e-18);
  EXPECT_EQ(p.proposalLevel, 1);
  EXPECT_EQ(p.currentLevelNumber, 0);
  EXPECT_EQ(p.proposalFlags, 0u);
  // Track events: the step size becomes the amplitude; the threshold stays.
  EXPECT_NEAR(document->dataSettings.amplitude, 2e-12, 1e-18);
  EXPECT_NEAR(document->dataSettings.threshold, kOnePa, 1e-24);
  EXPECT_EQ(document->dataWindow.detectionMode, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StepFitTest, RiseTimeSetsAnOddWindow) {
  struct Case {
    double riseTime;
    std::int64_t half;  // W = 2h + 1
  };
  for (Case c : {Case{1e-4, 0}, Case{1.4e-4, 0}, Case{2e-4, 1}, Case{5e-4, 2}, Case{1e-3, 5}, Case{0, 0},
                 Case{-1e-3, 0}}) {
    EXPECT_EQ(StepHalfWidth(c.riseTime, kDt), c.half) << c.riseTime;
  }
  Load(Step(40, 20, 2 * kOnePa));
  document->dataSettings.riseTime = 1e-4;
  EXPECT_EQ(Fit(), kStepRiseTooShort);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                  "The rise time is too small! The rise time has to be greater than the "
                                  "sampling interval."});
}

TEST_F(StepFitTest, ASegmentNeedsOneWholeWindow) {
  // Segment of exactly W = 5 samples (10..14): searched. The step at 12 is
  // seen, though there is no room around it.
  Load(Step(40, 12, 2 * kOnePa), 0, 10, 14);
  int result = Fit();
  EXPECT_NE(result, kStepTooFewPoints);
  // Four samples: too few, and said so.
  messages.Clear();
  SweepRecord& r = Record(0, 1);
  r.boundaries[1] = 13.5 * kDt;
  EXPECT_EQ(Fit(), kStepTooFewPoints);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                  "Insufficient data points! Try to increase the duration of relavent segment."});
}

TEST_F(StepFitTest, ASampleOnTheBandEdgeLeavesItAndAStepOfThresholdSizeIsUnresolved) {
  Load(Step(40, 20, kOnePa));
  EXPECT_EQ(Fit(), kStepProposed);
  const StepProposal& p = Proposal();
  EXPECT_EQ(p.proposalFlags, kProposalUnresolved);
  EXPECT_EQ(p.proposalLevel, 1);
  // No half-way refinement for a flagged step; the post-amplitude is the
  // largest sample between the two windows.
  EXPECT_NEAR(p.proposalTime, 20 * kDt, 1e-12);
  EXPECT_NEAR(p.proposalAfter, kOnePa, 1e-24);
  EXPECT_EQ(p.afterSample, 20);
}

TEST_F(StepFitTest, NoisyLevelWindowsKeepTheProposalAndReportOnce) {
  struct Case {
    bool noisyBefore;
    bool noisyAfter;
    int result;
    std::uint32_t flags;
    std::vector<std::string> texts;
  };
  const std::string pre = "Too much noise to determine the pre-amplitude.";
  const std::string post = "Too much noise to determine the post-amplitude";
  for (const Case& c : {Case{true, true, kStepPreNoisy, kProposalPreNoisy | kProposalPostNoisy, {pre}},
                        Case{true, false, kStepPreNoisy, kProposalPreNoisy, {pre}},
                        Case{false, true, kStepPostNoisy, kProposalPostNoisy, {post}}}) {
    SCOPED_TRACE(c.result);
    TearDown();
    SetUp();
    messages.Clear();
    std::vector<float> v = Step(60, 30, 2 * kOnePa);
    // +-0.4 pA alternating: window deviations far above the 0.3 pA limit, the
    // band of 1 pA still holds them.
    for (int i = 5; i < 60; ++i) {
      bool noisy = i < 30 ? c.noisyBefore : c.noisyAfter;
      if (noisy && i != 29 && i != 30) v[i] += (i % 2 ? 0.4f : -0.4f) * kOnePa;
    }
    Load(v);
    EXPECT_EQ(Fit(), c.result);
    EXPECT_EQ(Proposal().proposalFlags, c.flags);
    EXPECT_EQ(messages.Texts(), c.texts);
    EXPECT_TRUE(StepFitHasProposal(c.result));
    if (c.noisyBefore) {
      EXPECT_NEAR(Proposal().proposalBefore, Proposal().previousLevel, 1e-24);
    }
    if (c.noisyAfter && !c.noisyBefore) {
      EXPECT_NEAR(Proposal().proposalAfter, Proposal().proposalBefore + 1.2e-12, 1e-18);
    }
  }
}

TEST_F(StepFitTest, NoRoomForThePostWindowIsSilent) {
  // The step lies two samples before the segment's last window.
  Load(Step(40, 36, 2 * kOnePa));
  EXPECT_EQ(Fit(), kStepNoPostRoom);
  EXPECT_EQ(Proposal().proposalFlags, kProposalNoPostRoom);
  EXPECT_NEAR(Proposal().proposalAfter, Proposal().proposalBefore + 1.2e-12, 1e-18) << "the amplitude setting";
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StepFitTest, SearchStartAtTheSegmentEndFindsNothing) {
  Load(Step(40, 20, 2 * kOnePa));
  // An event whose post window would start at the last sample.
  EventList& list = Events(0, 1);
  std::int32_t e = AppendEvent(frame, &list, 37 * kDt);
  list.records[e] = EventRecord{37 * kDt, 0, 0, 2e-12, 39, 1, EventTypeEvent};
  EXPECT_EQ(Fit(e), kStepNone);
  // An event index past the list is the list's internal error.
  EXPECT_EQ(Fit(5), kStepStartEventMissing);
  EXPECT_EQ(messages.Ids(), std::vector<int>{414});
}

TEST_F(StepFitTest, AfterAnUnresolvedEventTheSearchStartsOneSampleLater) {
  // A one-sample spike right where the search starts, a real step later.
  std::vector<float> v = Step(60, 35, 2 * kOnePa);
  v[12] = 2 * kOnePa;
  for (int type : {EventTypeEvent, EventTypeUnresolved}) {
    SCOPED_TRACE(type);
    TearDown();
    SetUp();
    Load(v);
    EventList& list = Events(0, 1);
    std::int32_t e = AppendEvent(frame, &list, 10 * kDt);
    list.records[e] = EventRecord{10 * kDt, 0, 0, 0, 13, 0, type};
    Fit(e);
    if (type == EventTypeEvent) {
      EXPECT_LT(Proposal().proposalTime, 12 * kDt);
    } else {
      EXPECT_NEAR(Proposal().proposalTime, 34.5 * kDt, 1e-12);
    }
  }
}

TEST_F(StepFitTest, AfterAnUnresolvedEventTheProposalNeverGoesBackToIt) {
  // The Unresolved event at sample 20 kept the extreme sample 10 as its
  // sample; the half-way search from there would find the old transition.
  std::vector<float> v = Step(60, 20, 2 * kOnePa);
  for (int i = 40; i < 60; ++i) v[i] = 0;
  Load(v);
  EventList& list = Events(0, 1);
  std::int32_t e = AppendEvent(frame, &list, 19.5 * kDt);
  list.records[e] = EventRecord{19.5 * kDt, 0, 0, 2e-12, 10, 1, EventTypeUnresolved};
  EXPECT_EQ(Fit(e), kStepProposed);
  EXPECT_NEAR(Proposal().proposalTime, 39.5 * kDt, 1e-12);
  EXPECT_EQ(Proposal().proposalLevel, 0);
}

TEST_F(StepFitTest, FixedAmplitudeWithHalfThresholdKeepsTheAmplitude) {
  Load(Step(40, 20, 2 * kOnePa));
  DataSettings& s = document->dataSettings;
  s.amplitudeMode = 0;
  s.thresholdMode = 1;
  s.amplitude = 1.6e-12;
  EXPECT_EQ(Fit(), kStepProposed);
  EXPECT_EQ(s.amplitude, 1.6e-12);
  EXPECT_EQ(s.threshold, 0.8e-12);
  EXPECT_NEAR(Proposal().proposalAfter, 1.6e-12, 1e-24) << "level + amplitude, not measured";
}

TEST_F(StepFitTest, QuietWindowWalkStopsBeforeTheNextTransition) {
  // A quiet level at 0 (+-0.05 pA), then a perfectly flat level at 5 pA.
  std::vector<float> v(60, 0.0f);
  for (int i = 0; i < 60; ++i) v[i] = i < 15 ? (i % 2 ? 0.05f : -0.05f) * kOnePa : 5 * kOnePa;
  std::int32_t p = 2;
  double mean = 0, sd = 0;
  FindQuietWindow(v.data(), &p, 40, 5, 0.3e-12, &mean, &sd);
  EXPECT_NEAR(mean, 0, 0.05e-12);
  EXPECT_LE(p, 12);
  EXPECT_LT(sd, 0.3e-12);
  // Without a quiet window the walk goes on to the least variance.
  p = 2;
  FindQuietWindow(v.data(), &p, 40, 5, 0.01e-12, &mean, &sd);
  EXPECT_NEAR(mean, 5e-12, 1e-18);
  // Backward walks mirror it.
  std::vector<float> r(v.rbegin(), v.rend());
  p = 57;
  FindQuietWindow(r.data(), &p, 40, -5, 0.3e-12, &mean, &sd);
  EXPECT_NEAR(mean, 0, 0.05e-12);
  EXPECT_GE(p, 47);
}

TEST_F(StepFitTest, StartingLevelIsMeasuredInsideTheSegment) {
  // Noisy inside the segment (samples 0..29), flat at 5 pA behind it; the
  // limit is so low that no window counts as quiet.
  std::vector<float> v(60, 5 * kOnePa);
  for (int i = 0; i < 30; ++i) v[i] = (i % 2 ? 0.1f : -0.1f) * kOnePa;
  Load(v, 0, 0, 29);
  document->dataSettings.noiseEstimate = 1e-17;
  document->dataSettings.search = 100;
  EXPECT_EQ(Fit(), kStepNone);
  EXPECT_NEAR(Proposal().currentLevel, 0, 0.1e-12);
  EXPECT_LE(Proposal().referenceSample, 27);
}

TEST_F(StepFitTest, ACrossingBeforeTimeZeroIsStillACrossing) {
  Load(Step(40, 20, 2 * kOnePa), -0.01);
  EXPECT_EQ(Fit(), kStepProposed);
  EXPECT_NEAR(Proposal().proposalTime, -0.01 + 19.5 * kDt, 1e-12);
}

TEST_F(StepFitTest, StoredProposalsKeepTheListInTimeOrder) {
  Load(Step(40, 20, 2 * kOnePa));
  EventList& list = Events(0, 1);
  for (double t : {1e-3, 3e-3}) {
    std::int32_t e = AppendEvent(frame, &list, t);
    list.records[e] = EventRecord{t, 0, 0, 0, 0, 0, EventTypeEvent};
  }
  StepProposal& p = Proposal();
  struct Case {
    double time;
    std::uint32_t flags;
    std::int32_t index;
    std::int32_t type;
  };
  // Dragged before the last event: inserted at its place; appended after it.
  for (Case c : {Case{2e-3, kProposalManual, 1, EventTypeManual},
                 Case{4e-3, kProposalManual | kProposalUnresolved, 3, EventTypeUnresolved},
                 Case{0.5e-3, 0, 0, EventTypeEvent}}) {
    p.proposalTime = c.time;
    p.proposalFlags = c.flags;
    p.proposalBefore = 1e-12;
    p.proposalAfter = 3e-12;
    p.afterSample = 17;
    p.proposalLevel = 2;
    std::int32_t i = StoreProposedEvent(frame, 0, 1);
    ASSERT_EQ(i, c.index);
    const EventRecord& e = list.records[i];
    EXPECT_EQ(e.time, c.time);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.sampleIndex, 17);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.amplitudeAfter, 3e-12);
  }
  ASSERT_EQ(list.count, 5);
  for (int i = 1; i < list.count; ++i) EXPECT_LT(list.records[i - 1].time, list.records[i].time);
}

TEST_F(StepFitTest, SegmentsOutsideTheLoadedDataAreRefused) {
  Load(Step(40, 20, 2 * kOnePa));
  SweepRecord& r = Record(0, 1);
  r.boundaries[0] = 50 * kDt;
  r.boundaries[1] = 60 * kDt;
  SampleRange range{};
  EXPECT_FALSE(LocateRelevantSegment(frame, 0, &range));
  EXPECT_FALSE(LocateRelevantSegment(frame, 2, &range));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{436, 436}));
  // A segment starting between two samples begins at the later one.
  r.boundaries[0] = 10.5 * kDt;
  r.boundaries[1] = 30.5 * kDt;
  ASSERT_TRUE(LocateRelevantSegment(frame, 0, &range));
  EXPECT_EQ(range.first, 11);
  EXPECT_EQ(range.last, 30);
  EXPECT_NEAR(range.startTime, 10.5 * kDt, 1e-15);
}

}  // namespace
