#include "analysis/histogram.h"

#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

namespace {

using HistogramTest = DocumentTest;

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

TEST_F(HistogramTest, FiltersFlagOverlappingBins) {
  AmplitudeHistogram& h = document->sweepHistogram;
  h.origin = -5.05e-12;
  h.tickCount = 5;
  h.tickStep = 1e-12;
  h.binsPerTick = 10;
  h.bins = static_cast<HistogramBin*>(AllocLocalMemory(52 * sizeof(HistogramBin)));
  h.allocatedBins = 52;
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
  FreeSweepHistogram(&h);
}

TEST_F(HistogramTest, TheSweepHistogramCountsTheRelevantSegments) {
  ScopedTestFrontEnd frontEnd;
  // 10 samples 1 ms apart, values 0.5..9.5 pA; the segment covers samples 2..5.
  frontEnd.source().sweeps = {TestSweep{0, 10, 1e-3, 1e-12, 0, false, {0.0015, 0.0055}}};
  frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return i + 0.5; };
  ASSERT_TRUE(AllocateFileTable(frame));
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, "h.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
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

}  // namespace
