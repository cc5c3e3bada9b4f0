/*
 * Checks the amplitude histograms of a sweep and of the selected segments, from raw samples to
 * written text. Most counting tests put samples into a fake or test data file, set origin, tick
 * count, tick step and bins per tick, build, and then read the bins back. Bin 0 and the last bin
 * collect what falls outside the range, so the regular bins run from 1 to allocatedBins - 2. The
 * scale has to be set before a build, because the number and width of the bins follow from it.
 * Later tests fill in fit terms by hand and check mass, curve, handles and rows against closed
 * formulas.
 */
#include "analysis/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/analysis/detect_support.h"
#include "tests/analysis/test_front_end.h"

namespace {

// The histogram lives in the fixture's document, so the helpers and the library calls, which take
// the frame, work on the same bins. The usual order is Load, Scale, BuildSweepHistogram, then
// Counts or Excluded.
class HistogramTest : public DetectTest {
 protected:
  // One sweep holding the samples (amperes); its relevant segment covers
  // samples [first, last] (all of them by default).
  void Load(std::vector<float> samples, std::int32_t first = -1, std::int32_t last = -1) {
    // The samples go into a member because the fake file's callback reads them after Load has
    // returned.
    samples_ = std::move(samples);
    FakeSweep sweep{0, static_cast<std::int32_t>(samples_.size()), 1e-4, false, {}};
    // Each boundary lies half an interval away from a sample, so rounding cannot move a sample
    // across it. For first 2 and last 5 the segment runs from 1.5e-4 to 5.5e-4 s and holds the
    // samples at 2e-4 to 5e-4 s.
    if (first >= 0) sweep.boundaries = {(first - 0.5) * 1e-4, (last + 0.5) * 1e-4};
    FakeFiles()["h.abf"] = FakeFile{{sweep}, [this](std::int32_t, std::int32_t i) { return samples_[i]; }};
    ASSERT_EQ(OpenFake("h.abf"), 0);
  }
  AmplitudeHistogram& H() { return document->sweepHistogram; }
  // Sets the layout fields and nothing else; the bins change at the next build. One bin is step /
  // binsPerTick wide, and a build makes ticks * binsPerTick + 2 bins, so 5 ticks of 10 bins give
  // 52.
  void Scale(double origin, int ticks, double step, int binsPerTick) {
    H().origin = origin;
    H().tickCount = ticks;
    H().tickStep = step;
    H().binsPerTick = binsPerTick;
  }
  // Includes both end bins, so index i of the result is bin i of the histogram.
  std::vector<int> Counts() {
    std::vector<int> c;
    for (int i = 0; i < H().allocatedBins; ++i) c.push_back(H().bins[i].count);
    return c;
  }
  // Looks at the regular bins and skips the two end bins. The flags must equal kBinExcluded
  // exactly, so a bin that carried another flag as well would not be listed.
  std::vector<int> Excluded() {
    std::vector<int> e;
    for (int i = 1; i + 1 < H().allocatedBins; ++i) {
      if (H().bins[i].flags == kBinExcluded) e.push_back(i);
    }
    return e;
  }
  // Must stay alive and unchanged while the fake file may still be read, since its callback
  // indexes this vector.
  std::vector<float> samples_;
};

TEST_F(HistogramTest, SamplesFallInBinsByFloor) {
  // Origin -5 pA, 5 ticks of 1 pA, 10 bins per tick: w = 0.1 pA, bins 1..50.
  const std::vector<float> values = {-5.05e-12f, -5.2e-12f, -4.95e-12f, -0.05e-12f, 1e-12f, 0.3e-12f};
  // Two samples fall below the range, two inside and two above it. For -4.95 pA the distance to
  // the origin is 0.5 bins, whose floor 0 gives bin 1; for -5.05 pA it is -0.5, whose floor -1
  // gives bin 0. Cutting toward zero would put both into bin 1.
  Load(values);
  Scale(-5e-12, 5, 1e-12, 10);
  BuildSweepHistogram(frame);
  ASSERT_EQ(H().allocatedBins, 52);
  struct Case {
    float sample;
    int bin;
  };
  // A sample a fraction of a bin below the origin is below the range.
  for (Case c : {Case{-5.05e-12f, 0}, Case{-5.2e-12f, 0}, Case{-4.95e-12f, 1}, Case{-0.05e-12f, 50},
                 Case{1e-12f, 51}, Case{0.3e-12f, 51}}) {
    EXPECT_EQ(HistogramBinOf(&H(), c.sample), c.bin) << c.sample;
  }
  std::vector<int> counts = Counts();
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[50], 1);
  EXPECT_EQ(counts[51], 2);
  EXPECT_EQ(H().includedCount, 2) << "under- and overflow do not count";
  // The end bins hold two samples each, yet the maximum is 1, because it is taken over the regular
  // bins.
  EXPECT_EQ(H().maxCount, 1.0);
}

// Asks HistogramBinOf directly, with double samples and without opening a file or building, so the
// answer must follow from the four layout fields set here.
TEST_F(HistogramTest, BinsUseFloorAtTheOrigin) {
  AmplitudeHistogram& h = document->sweepHistogram;
  h.origin = -5e-12;
  h.tickCount = 5;
  h.tickStep = 1e-12;
  h.binsPerTick = 10;
  struct Case {
    double sample;
    int bin;
  };
  // A sample a fraction of a bin below the origin lies below the range.
  for (Case c : {Case{-5.05e-12, 0}, Case{-5.2e-12, 0}, Case{-4.95e-12, 1}, Case{-5e-12 + 0.5e-13, 1},
                 Case{-0.05e-12, 50}, Case{1e-12, 51}, Case{3e-12, 51}}) {
    EXPECT_EQ(HistogramBinOf(&h, c.sample), c.bin) << c.sample;
  }
}

TEST_F(HistogramTest, OnlyTheRelevantSegmentsAreCounted) {
  std::vector<float> v(20);
  // Sample i is (i + 0.5) pA and so sits in the middle of bin i + 1 of the 1 pA bins, away from
  // the edges.
  for (int i = 0; i < 20; ++i) v[i] = (i + 0.5f) * 1e-12f;
  Load(v, 2, 5);
  Scale(0, 10, 1e-12, 1);
  BuildSweepHistogram(frame);
  // Samples 2 to 5 land in bins 3 to 6. Samples 10 to 19 would overflow, so the 0 in the last bin
  // shows that samples outside the segment are skipped altogether and not sent to an end bin.
  EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(H().includedCount, 4);
}

TEST_F(HistogramTest, FiltersFlagBinsOutsideOrOverlappingTheRange) {
  Load({0.0f});
  // Bin 41 is [-1.05, -0.95] pA.
  Scale(-5.05e-12, 5, 1e-12, 10);
  struct Case {
    int mode;
    double low, high;
    std::vector<int> excluded;
  };
  std::vector<int> outside;
  // Mode 1 keeps the range -1 to 1 pA. Bin 41 straddles -1 pA and goes out with the 40 bins below
  // it; the last regular bin ends at -0.05 pA, so nothing is cut at the upper side.
  for (int i = 1; i <= 41; ++i) outside.push_back(i);
  std::vector<int> inside;
  // Mode 2 removes the range instead, and the straddling bin 41 goes out here too. A bin that is
  // partly affected is thus excluded in both modes.
  for (int i = 41; i <= 50; ++i) inside.push_back(i);
  for (const Case& c : {Case{1, -1e-12, 1e-12, outside}, Case{2, -1e-12, 1e-12, inside},
                        // A narrow range inside one bin still takes that bin out.
                        Case{2, -1.0e-12, -0.99e-12, {41}},
                        // Touching a bin's edge is no overlap.
                        Case{2, -0.95e-12 + 1e-16, -0.9e-12, {42}}, Case{0, -1e-12, 1e-12, {}}}) {
    SCOPED_TRACE(c.mode);
    H().filterMode = static_cast<std::uint8_t>(c.mode);
    H().filterLow = c.low;
    H().filterHigh = c.high;
    // The layout values are those of a histogram no window has drawn.
    H().binWidth = 0;
    H().xScale = 0;
    // The scale is the same in each pass, so the build has to clear the flags of the pass before.
    // The third case expects bin 41 alone right after bins 41 to 50 were flagged, and the mode 0
    // case expects none.
    BuildSweepHistogram(frame);
    EXPECT_EQ(Excluded(), c.excluded);
  }
  // Marking directly with the per-histogram entry points.
  std::memset(H().bins, 0, H().allocatedBins * sizeof(HistogramBin));
  // The last case of the loop left the mode at 0, so it is set again before marking.
  H().filterMode = 2;
  // The upper bound comes before the lower one, the reverse of the low and high order in the cases
  // above.
  MarkSweepHistogramBins(&H(), -0.99e-12, -1.0e-12);
  EXPECT_EQ(Excluded(), std::vector<int>{41});
}

TEST_F(HistogramTest, FiltersFlagOverlappingBins) {
  AmplitudeHistogram& h = document->sweepHistogram;
  h.origin = -5.05e-12;
  h.tickCount = 5;
  h.tickStep = 1e-12;
  h.binsPerTick = 10;
  // The 52 bins are 5 ticks of 10 plus the two end bins. This count has to agree with the layout
  // fields, since no build sets it here.
  h.bins = static_cast<HistogramBin*>(AllocLocalMemory(52 * sizeof(HistogramBin)));
  h.allocatedBins = 52;
  // Collects the flagged bins and clears them in the same pass, so each exclusion below is judged
  // without the flags of the one before.
  auto excluded = [&]() {
    std::vector<int> bins;
    for (int i = 1; i <= 50; ++i) {
      if (h.bins[i].flags) bins.push_back(i);
      h.bins[i].flags = 0;
    }
    return bins;
  };
  // Bin 41 is [-1.05e-12, -0.95e-12].
  ExcludeBinsOutsideRange(&h, 1e-12, -1e-12);
  std::vector<int> outside = excluded();
  EXPECT_NE(std::find(outside.begin(), outside.end(), 41), outside.end());
  EXPECT_EQ(std::find(outside.begin(), outside.end(), 42), outside.end());
  EXPECT_EQ(outside.size(), 41u) << "bins 42 to 50 lie wholly inside";

  ExcludeBinsInRange(&h, 1e-12, -1e-12);
  std::vector<int> inside = excluded();
  EXPECT_EQ(inside.front(), 41);
  EXPECT_EQ(inside.back(), 50);
  EXPECT_EQ(inside.size(), 10u);

  // A narrow range inside one bin still removes that bin.
  ExcludeBinsInRange(&h, -0.99e-12, -1.0e-12);
  EXPECT_EQ(excluded(), std::vector<int>{41});
  // The bins were allocated by hand, and the histogram's own free function gives them back.
  FreeSweepHistogram(&h);
}

TEST_F(HistogramTest, ExcludedBinsCountNothing) {
  std::vector<float> v = {0.5e-12f, 1.5e-12f, 1.5e-12f, 1.5e-12f, 2.5e-12f, 2.5e-12f};
  Load(v);
  Scale(0, 3, 1e-12, 1);
  // The range 1.2 to 1.8 pA lies inside bin 2, which holds three of the six samples. The whole bin
  // counts nothing, which leaves 1 + 2 = 3 included samples and a maximum of 2 instead of 3.
  H().filterMode = 2;
  H().filterLow = 1.2e-12;
  H().filterHigh = 1.8e-12;
  BuildSweepHistogram(frame);
  EXPECT_EQ(Counts(), (std::vector<int>{0, 1, 0, 2, 0}));
  EXPECT_EQ(H().includedCount, 3);
  EXPECT_EQ(H().maxCount, 2.0);
}

TEST_F(HistogramTest, TheSweepHistogramCountsTheRelevantSegments) {
  ScopedTestFrontEnd frontEnd;
  // 10 samples 1 ms apart, values 0.5..9.5 pA; the segment covers samples 2..5.
  frontEnd.source().sweeps = {TestSweep{0, 10, 1e-3, 1e-12, 0, false, {0.0015, 0.0055}}};
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return i + 0.5; };
  ASSERT_TRUE(AllocateFileTable(frame));
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, "h.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
  // The buffer settings come before AllocateSweepBuffers and the load after it, so the ten samples
  // of the sweep meet a buffer made for ten points.
  document->dataSettings.bufferPoints = 10;
  document->dataSettings.filterKind = 4;
  AllocateSweepBuffers(frame);
  LoadSweep(document, 0, 1);
  AmplitudeHistogram& h = document->sweepHistogram;
  h.origin = 0;
  h.tickCount = 5;
  h.tickStep = 1e-12;
  h.binsPerTick = 1;
  h.filterMode = 2;
  // The range 3.2 to 3.4 pA does not contain the 3.5 pA sample, but it overlaps bin 4, and so that
  // sample is left out with its bin.
  h.filterLow = 3.2e-12;
  h.filterHigh = 3.4e-12;
  BuildSweepHistogram(frame);
  ASSERT_EQ(h.allocatedBins, 7);
  std::vector<int> counts;
  for (int i = 0; i < 7; ++i) counts.push_back(h.bins[i].count);
  // Samples 2 to 5: bin 3 (2.5 pA), bin 4 excluded (3.5 pA), bin 5 (4.5 pA), overflow (5.5 pA).
  EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 0, 1, 1}));
  EXPECT_EQ(h.includedCount, 2);
  EXPECT_EQ(h.maxCount, 1.0);
  EXPECT_EQ(h.bins[4].flags, kBinExcluded);
}

TEST_F(HistogramTest, AutoScaleTable) {
  struct Case {
    float lo, hi;
    double step;
    double origin;
    int ticks;
  };
  // The origin is the minimum rounded down to a multiple of the step, and the ticks reach past the
  // maximum: -1.3 to 2.7 pA with a step of 0.5 pA starts at -1.5 pA and needs 9 ticks to reach 3
  // pA. When both limits are equal, the value gets one tick on either side, so 3 pA with a step of
  // 10 pA starts at -7 pA.
  for (Case c : {Case{0.0f, 4e-12f, 5e-13, 0, 8}, Case{-1.3e-12f, 2.7e-12f, 5e-13, -1.5e-12, 9},
                 Case{0.0f, 1.2e-12f, 2e-13, 0, 6}, Case{1e-12f, 1.6e-12f, 1e-13, 1e-12, 6},
                 Case{3e-12f, 3e-12f, 1e-11, -7e-12, 2}, Case{-3e-12f, -3e-12f, 1e-11, -1.3e-11, 2},
                 // All samples zero: no decade, the default tick step.
                 Case{0.0f, 0.0f, 1e-12, -1e-12, 2}}) {
    SCOPED_TRACE(c.hi);
    double step = 0, origin = 0;
    std::int32_t ticks = 0;
    ASSERT_TRUE(ComputeAutoScale(c.lo, c.hi, &step, &origin, &ticks));
    EXPECT_NEAR(step, c.step, c.step * 1e-9);
    // The tolerance is a fraction of the step, because an origin of 0 gives no scale of its own.
    EXPECT_NEAR(origin, c.origin, c.step * 1e-6);
    EXPECT_EQ(ticks, c.ticks);
  }
  struct Counts {
    double maximum;
    int perTick;
  };
  // No counts: the default division. A bin of 1.8 million samples would
  // give 500,000, more than "Counts/tick:" and the preferences file take.
  for (Counts c : {Counts{1000, 200}, Counts{2, 1}, Counts{30, 10}, Counts{1800, 500}, Counts{0, 1000},
                   Counts{1.8e6, kMaxCountsPerTick}, Counts{1e15, kMaxCountsPerTick}}) {
    EXPECT_EQ(ComputeCountsPerTick(c.maximum), c.perTick) << c.maximum;
  }
}

TEST_F(HistogramTest, AutoScaleRebuildsFromTheLoadedSamples) {
  std::vector<float> v(1000);
  // Two levels, 0 and 2 pA, each spread over seven values up to 0.06 pA higher. The range of 0 to
  // 2.06 pA leads to a step of 0.5 pA and 5 ticks.
  for (int i = 0; i < 1000; ++i) v[i] = (i % 2 ? 2e-12f : 0.0f) + (i % 7) * 1e-14f;
  Load(v);
  AutoScaleSweepHistogram(frame);
  EXPECT_NEAR(H().tickStep, 5e-13, 1e-24);
  EXPECT_NEAR(H().origin, 0, 1e-24);
  EXPECT_EQ(H().tickCount, 5);
  EXPECT_EQ(H().allocatedBins, 5 * 20 + 2);
  EXPECT_EQ(H().includedCount, 1000);
  // The statistics describe the new bins.
  std::vector<int> recount(H().allocatedBins, 0);
  // Counts the samples again through HistogramBinOf, so the statistics are compared with a result
  // that does not come from the build.
  for (float y : v) ++recount[HistogramBinOf(&H(), y)];
  double largest = 0;
  for (int i = 1; i + 1 < H().allocatedBins; ++i) largest = std::max<double>(largest, recount[i]);
  EXPECT_EQ(H().maxCount, largest);
  // Bins are 0.025 pA wide, so the lowest one takes three of the seven values of the 500 samples
  // near 0, a little over 200. This guards against a comparison of two empty histograms.
  EXPECT_GT(largest, 100);
  EXPECT_EQ(H().countsPerTick, ComputeCountsPerTick(largest));
}

TEST_F(HistogramTest, SelectionAutoScaleWithoutSegmentsOnlyHints) {
  // Kept to show that a refused auto scale leaves the tick step as it was.
  AmplitudeHistogram before = document->selectionHistogram;
  AutoScaleSelectionHistogram(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{489});
  EXPECT_EQ(document->selectionHistogram.tickStep, before.tickStep);
  EXPECT_EQ(document->selectionHistogram.bins, nullptr);
}

TEST_F(HistogramTest, TheSelectionHistogramCountsEverySelectedSample) {
  SelectedSegmentTable& table = document->selectedSegments;
  table.records = static_cast<SelectedSegment*>(AllocGlobalMemory(2 * sizeof(SelectedSegment)));
  table.capacity = 2;
  table.count = 2;
  const std::vector<std::vector<float>> samples = {{0.1e-12f, 0.2e-12f, 2.1e-12f}, {2.2e-12f, 3.9e-12f}};
  // The segments are filled by hand, so no file or sweep takes part; the build needs just each
  // segment's sample count and samples.
  for (int k = 0; k < 2; ++k) {
    SelectedSegment& segment = table.records[k];
    segment.sampleCount = static_cast<std::int32_t>(samples[k].size());
    segment.samples = static_cast<float*>(AllocGlobalMemory(samples[k].size() * sizeof(float)));
    std::copy(samples[k].begin(), samples[k].end(), segment.samples);
  }
  AmplitudeHistogram& h = document->selectionHistogram;
  h.origin = 0;
  h.tickCount = 4;
  h.tickStep = 1e-12;
  h.binsPerTick = 1;
  BuildSelectionHistogram(frame);
  std::vector<int> counts;
  for (int i = 0; i < h.allocatedBins; ++i) counts.push_back(h.bins[i].count);
  // The samples of both segments share one histogram: 0.1 and 0.2 pA are in bin 1, 2.1 and 2.2 pA
  // in bin 3, and 3.9 pA in bin 4.
  EXPECT_EQ(counts, (std::vector<int>{0, 2, 0, 2, 1, 0}));
  EXPECT_EQ(h.includedCount, 5);
  // AutoScale takes the selected samples' range: 0.1 to 3.9 pA.
  AutoScaleSelectionHistogram(frame);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_NEAR(h.tickStep, 5e-13, 1e-24);
  EXPECT_NEAR(h.origin, 0, 1e-24);
  EXPECT_EQ(h.tickCount, 8);
  EXPECT_EQ(h.includedCount, 5);
  // No memory for new bins: the selection's own buffer name.
  h.binsPerTick = 3;
  plat::ArmAllocationFailure(1);
  BuildSelectionHistogram(frame);
  EXPECT_TRUE(messages.Saw("cumulative histogram"));
}

TEST_F(HistogramTest, NoMemoryForTheBinsKeepsTheStatistics) {
  Load({1e-13f, 2e-13f});
  BuildSweepHistogram(frame);
  // Taken from the first, successful build; the failed one must leave this count standing although
  // the bins are gone.
  const std::int32_t total = H().includedCount;
  Scale(0, 3, 1e-12, 2);  // another bin count: new bins
  // Armed directly before the build, so that the failure strikes the bins and not an earlier
  // allocation.
  plat::ArmAllocationFailure(1);
  BuildSweepHistogram(frame);
  EXPECT_EQ(H().bins, nullptr);
  EXPECT_EQ(H().includedCount, total);
  EXPECT_TRUE(messages.Saw("raw data histogram"));
}

TEST_F(HistogramTest, MixtureMassCoversTheIncludedRuns) {
  Load({0.0f});
  // 40 bins of 0.25 pA from -5 pA; one term at 0 with sd 1 pA.
  Scale(-5e-12, 10, 1e-12, 4);
  BuildSweepHistogram(frame);
  H().termCount = 1;
  H().terms[0] = {1.0, 0.0, 1e-12, 0};
  // The normal distribution function for a mean of 0 and a deviation of 1 pA, the values of the
  // term above; it has to change along with them.
  auto phi = [](double x) { return 0.5 * (1 + std::erf(x / std::sqrt(2.0) / 1e-12)); };
  EXPECT_NEAR(ComputeSweepFitMass(&H()), phi(5e-12) - phi(-5e-12), 5e-5);
  // Exclude (-0.9, 0.9) pA: the bins of [-1, 1] pA go, two runs remain.
  ExcludeSweepBinsInRange(&H(), 0.9e-12, -0.9e-12);
  EXPECT_NEAR(ComputeSweepFitMass(&H()), phi(-1e-12) - phi(-5e-12) + phi(5e-12) - phi(1e-12), 5e-5);
  EXPECT_NEAR(ComputeSweepFitCdf(&H(), 0), 0.5, 1e-12);
  // Every bin excluded: a mass of 0 becomes 1e-30.
  ExcludeSweepBinsInRange(&H(), 1, -1);
  EXPECT_EQ(ComputeSweepFitMass(&H()), 1e-30);
  // A deviation of 0 is replaced in the term itself.
  H().terms[0].stdDev = 0;
  // The point lies 1e-15 A above the mean, which is an enormous number of deviations once 1e-30
  // stands in, so the result is 1. The function changes the term it is given.
  EXPECT_NEAR(ComputeSelectionFitCdf(&H(), 1e-15), 1.0, 1e-9);
  EXPECT_EQ(H().terms[0].stdDev, 1e-30);
}

TEST_F(HistogramTest, CurveIsInCountsPerBin) {
  AmplitudeHistogram& h = H();
  Scale(0, 5, 1e-12, 10);  // w = 1e-13
  h.termCount = 2;
  h.terms[0] = {0.5, 1e-12, 1e-13, 1000};
  h.terms[1] = {0.5, 3e-12, 2e-13, 500};
  // The peak of a term is bin width times count weight over sqrt(2 pi) times the deviation, here
  // about 398.9 counts. The first field of the term, 0.5, does not enter.
  const double peak0 = 1e-13 * 1000 / (std::sqrt(2 * M_PI) * 1e-13);
  EXPECT_NEAR(EvaluateSweepFitCurve(&h, 1e-12, 0, 1), peak0, 1e-6);
  // The last two arguments are a first term and an end that is not included. Term 1 lies ten of
  // its deviations away from 1 pA, so taking it in changes nothing within the tolerance.
  EXPECT_NEAR(EvaluateSelectionFitCurve(&h, 1e-12, 0, 2), peak0, 1e-6) << "the far term adds nothing";
  EXPECT_NEAR(EvaluateSweepFitCurve(&h, 3e-12, 1, 2), 1e-13 * 500 / (std::sqrt(2 * M_PI) * 2e-13), 1e-6);
  // Plot y runs downward from the base line: 300 - 0.5 * 398.9 is about 100.5.
  EXPECT_NEAR(GetSweepCurvePlotY(&h, 1e-12, 300, 0.5, 0, 1), 300 - 0.5 * peak0, 1e-6);
  EXPECT_EQ(ComputeSweepFitResidual(&h, 1e-12, 300, 12345, 0.5, 0, 1), GetSweepCurvePlotY(&h, 1e-12, 300, 0.5, 0, 1));
}

TEST_F(HistogramTest, RemovingTermsAndTheirHandles) {
  AmplitudeHistogram& h = H();
  h.termCount = 3;
  for (int j = 0; j < 3; ++j) h.terms[j] = {0.1 * (j + 1), j * 1e-12, 1e-13, 0};
  // The later terms move down one place, so an index kept from before the removal no longer points
  // to the same term.
  RemoveSweepFitTerm(&h, 0);
  ASSERT_EQ(h.termCount, 2);
  EXPECT_EQ(h.terms[0].current, 1e-12);
  EXPECT_EQ(h.terms[1].current, 2e-12);
  RemoveSelectionFitTerm(&h, 7);  // no such term
  EXPECT_EQ(h.termCount, 2);

  // One count serves both handle arrays, and entry k of each belongs together, so a removal has to
  // shift them in step.
  h.handleCount = 3;
  for (int k = 0; k < 3; ++k) {
    h.peakHandles[k] = {k, 0, k + 1, 1, k};
    h.widthHandles[k] = {k, 5, k + 1, 6, k};
  }
  // Entry 1 belongs to term 1 and is dropped. Entry 2 moves into its place, and its term number
  // falls from 2 to 1, to match the terms after such a removal.
  RemoveSweepTermMarkers(&h, 1);
  ASSERT_EQ(h.handleCount, 2);
  EXPECT_EQ(h.peakHandles[1].left, 2);
  EXPECT_EQ(h.peakHandles[1].term, 1) << "lowered past the removed term";
  EXPECT_EQ(h.widthHandles[1].term, 1);
  EXPECT_EQ(h.peakHandles[0].term, 0);
}

TEST_F(HistogramTest, TextRowsOfBinsAndTerms) {
  Load({0.2e-12f, 0.3e-12f, 0.4e-12f, 0.7e-12f});
  // The two bins are 0.5 pA wide with centres at 0.25 and 0.75 pA, and these centres are the first
  // column of the rows. The end bins get no row.
  Scale(0, 1, 1e-12, 2);
  BuildSweepHistogram(frame);
  H().termCount = 1;
  H().terms[0] = {1.0, 0.5e-12, 0.25e-12, 4};
  HistogramWindowState window{};
  // Creates the file anew for each call and closes it before reading it back, so the text returned
  // is what this one writer produced.
  auto write = [&](auto writer) {
    std::filesystem::path path = Scratch() / "rows.txt";
    CreateEmptyFile(path.c_str(), "", "");
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
    EXPECT_EQ(writer(&file), 0);
    CloseFileHandle(file);
    return ReadWhole(path);
  };
  EXPECT_EQ(write([&](FileHandle* f) { return WriteSweepHistogramText(&H(), &window, f); }),
            "2.50E-13\t3\r\n7.50E-13\t1\r\n");
  // With the Fit Parameters window open: the sum, then each term, with the
  // digits that read back to the curve's value.
  WindowRecord fitWindow{};
  window.fitWindow = &fitWindow;
  H().fitDisplay = 2;
  // The centre of bin 1, 0.25 pA, is one deviation below the mean of 0.5 pA, which gives the
  // factor exp(-0.5). With a width of 0.5 pA and a count weight of 4 the curve is about 1.94.
  const double curve = 0.5e-12 * 4 * std::exp(-0.5) / (std::sqrt(2 * M_PI) * 0.25e-12);
  const std::string rows = write([&](FileHandle* f) { return WriteSelectionHistogramText(&H(), &window, f); });
  const std::string first = rows.substr(0, rows.find("\r\n"));
  ASSERT_EQ(first.substr(0, 11), "2.50E-13\t3\t");
  char* end = nullptr;
  // Eleven characters hold the centre, the count and their tabs. The sum starts after them and
  // ends at a tab, and the term then has to fill the rest of the line.
  const double sum = std::strtod(first.c_str() + 11, &end);
  ASSERT_EQ(*end, '\t');
  const double term = std::strtod(end + 1, &end);
  EXPECT_EQ(*end, '\0');
  EXPECT_NEAR(sum, curve, curve * 1e-14);
  // With a single term the sum has to be the very same number, so no tolerance is given.
  EXPECT_EQ(sum, term);
  EXPECT_EQ(write([&](FileHandle* f) { return WriteSweepFitTermsText(&H(), f); }), "1.00E+00\t5.00E-13\t2.50E-13\r\n");
  // A term whose curve is no number is written as 0, never as INF or NAN.
  for (double count : {HUGE_VAL, static_cast<double>(NAN)}) {
    H().terms[0].countWeight = count;
    EXPECT_EQ(write([&](FileHandle* f) { return WriteSweepHistogramText(&H(), &window, f); }),
              "2.50E-13\t3\t0.00E+00\t0.00E+00\r\n7.50E-13\t1\t0.00E+00\t0.00E+00\r\n")
        << count;
  }
}

}  // namespace
