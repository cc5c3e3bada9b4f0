// The duration histogram: logarithmic bins, the filter correction of brief
// levels, dead-time and criterion exclusion, Autoscale, the log-binned
// exponential curve and masses, and the Export Text rows.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitting/duration_histogram.h"
#include "tests/fitting/analysis_fixture.h"

namespace {

class DurationHistogramTest : public FitAnalysisTest {
 protected:
  FitDurationHistogramData& h() { return document->durationHistogram; }
  int RegularBins() { return h().decades * h().binsPerDecade; }
  std::vector<int> ExcludedBins() {
    std::vector<int> e;
    for (int k = 1; k <= RegularBins(); ++k)
      if (h().bins[k].excluded & kFitBinExcluded) e.push_back(k);
    return e;
  }
  int CountedBin() {
    for (int k = 0; k <= RegularBins() + 1; ++k)
      if (h().bins[k].count != 0) return k;
    return -1;
  }
};

TEST_F(DurationHistogramTest, BriefLevelsAreLengthenedByTheFilterAndZeroIsNowhere) {
  // Defaults: 10 us .. 1 s, 20 bins per decade, fc 5000 Hz.
  EXPECT_NEAR(CorrectFitFilteredDuration(50e-6, 5000.0), 53.40e-6, 0.01e-6);
  EXPECT_EQ(CorrectFitFilteredDuration(200e-6, 5000.0), 200e-6);
  struct Case {
    double t;
    int bin;  // 1 + floor(20 (log10 t' + 5)), or -1 for no bin at all
  } cases[] = {
      {50e-6, 15},   // counted at 53.40 us, not in bin 14 where 50 us lies
      {200e-6, 27},  // unchanged above half a filter period
      {0.5, 94},
      {1.0, 101},  // the right edge of the axis: overflow
      {0.0, -1},
      {-1e-3, -1},
  };
  for (const Case& c : cases) {
    document->levels.count = 0;
    AddLevel(1e-12, c.t);
    BuildFitDurationHistogram(&frame);
    ASSERT_NE(h().bins, nullptr);
    EXPECT_EQ(CountedBin(), c.bin) << c.t;
    EXPECT_EQ(h().totalCount, c.bin < 0 ? 0 : 1) << c.t;
  }
}

TEST_F(DurationHistogramTest, DeadTimeAndDurationCriterionExcludeBins) {
  // Defaults: dead time 33.3 us; the bin starting at 31.6 us (11) is the last
  // excluded, the one at 35.48 us (12) the first counted.
  BuildFitDurationHistogram(&frame);
  std::vector<int> deadBins;
  for (int k = 1; k <= 11; ++k) deadBins.push_back(k);
  EXPECT_EQ(ExcludedBins(), deadBins);
  EXPECT_NEAR(GetFitDurationBinEdge(&h(), 11), 35.48e-6, 0.01e-6);

  // 1 ms .. 10 ms, 20 bins per decade: bin k spans 10^(-3 + (k-1)/20) ..
  h().firstDecade = -3;
  h().decades = 1;
  LevelFilterCriteria& set = document->levels.criteria[LevelSetLevel];
  struct Case {
    std::uint8_t mode;
    double low, high;
    std::vector<int> excluded;
  } cases[] = {
      // Exclude: a range strictly inside the first bin marks nothing; 1..2 ms
      // marks every bin with an edge inside it.
      {FilterExclude, 1.03e-3, 1.10e-3, {}},
      {FilterExclude, 1.0e-3, 2.0e-3, {1, 2, 3, 4, 5, 6, 7}},
      // Include: only bins wholly inside stay.
      {FilterInclude, 2.0e-3, 5.0e-3, {1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    set.durationMode = c.mode;
    set.durationLow = c.low;
    set.durationHigh = c.high;
    BuildFitDurationHistogram(&frame);
    EXPECT_EQ(ExcludedBins(), c.excluded) << c.low;
  }
  // A level in an excluded bin is not counted anywhere.
  AddLevel(1e-12, 1.5e-3);
  AddLevel(1e-12, 3e-3);
  BuildFitDurationHistogram(&frame);
  EXPECT_EQ(h().totalCount, 1);
  EXPECT_EQ(h().bins[0].count + h().bins[21].count, 0);
  // The dead time excludes in every mode: 1.67 ms at 100 Hz.
  set.durationMode = FilterExclude;
  set.durationLow = 1.03e-3;
  set.durationHigh = 1.10e-3;
  h().filterFrequency = 100.0;
  BuildFitDurationHistogram(&frame);
  EXPECT_EQ(ExcludedBins(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DurationHistogramTest, AutoscaleKeepsTheShortestAndLongestOnTheAxis) {
  struct Case {
    std::vector<double> t;
    int first, decades;
  } cases[] = {
      {{2e-3, 80e-3}, -3, 2},
      {{5e-3, 3.0}, -3, 4},  // 1 ms .. 10 s: the 3 s level inside
      {{2.0}, 0, 1},
      {{1e-3, 5e-3}, -4, 2},
      {{0.2, 0.9}, -1, 1},
  };
  for (const Case& c : cases) {
    document->levels.count = 0;
    for (double t : c.t) AddLevel(1e-12, t);
    AutoscaleFitDurationHistogram(&frame);
    EXPECT_EQ(h().firstDecade, c.first) << c.t.back();
    EXPECT_EQ(h().decades, c.decades) << c.t.back();
    EXPECT_EQ(h().bins[RegularBins() + 1].count, 0) << c.t.back();
  }
  // A non-positive shortest duration, or no selected level, changes nothing.
  for (double t : {0.0, -1.0}) {
    document->levels.count = 0;
    AddLevel(1e-12, t);
    AddLevel(1e-12, 10.0);
    AutoscaleFitDurationHistogram(&frame);
    EXPECT_EQ(h().firstDecade, -1) << t;
  }
  document->levels.records[0].levelFlags = LevelFlagDuration;
  document->levels.records[1].levelFlags = LevelFlagDuration;
  h().decades = 7;
  AutoscaleFitDurationHistogram(&frame);
  EXPECT_EQ(h().decades, 7);
}

TEST_F(DurationHistogramTest, LogBinnedCurvePeaksAtTauAndSumsToTheArea) {
  h().binsPerDecade = 20;
  h().componentCount = 2;
  h().components[0] = {0.6, 3e-4, 6000.0};
  h().components[1] = {0.4, 5e-3, 4000.0};
  // An exponential of mean tau on a log axis peaks at tau with area ln10/(e b).
  const double peak = 4000.0 * std::log(10.0) / (std::exp(1.0) * 20);
  EXPECT_NEAR(GetFitExponentialLogDensity(&h(), std::log10(5e-3), 1, 2), peak, 1e-9 * peak);
  for (double dx : {-0.05, 0.05}) EXPECT_LT(GetFitExponentialLogDensity(&h(), std::log10(5e-3) + dx, 1, 2), peak);
  // Over +-6 decades the bins hold the whole area.
  for (int j = 0; j < 2; ++j) {
    double sum = 0.0;
    const double centre = std::log10(h().components[j].timeConstant);
    for (int k = -120; k < 120; ++k) sum += GetFitExponentialLogDensity(&h(), centre + (k + 0.5) / 20.0, j, j + 1);
    EXPECT_NEAR(sum, h().components[j].area, 1e-5 * h().components[j].area) << j;
  }
  // Square root: the curve scales with the root of the density.
  h().squareRootScale = 1;
  h().maximumValue = 10.0;
  const double d = GetFitExponentialLogDensity(&h(), -3.0, 0, 2);
  EXPECT_NEAR(GetFitDurationCurveY(&h(), -3.0, 400.0, 100.0, 1.0, 0, 2), 400.0 - std::sqrt(d / 100.0) * 300.0, 1e-9);
  h().components[1].area = -4000.0;
  const double negative = GetFitExponentialLogDensity(&h(), std::log10(5e-3), 1, 2);
  EXPECT_GT(GetFitDurationCurveY(&h(), std::log10(5e-3), 400.0, 100.0, 1.0, 1, 2), 400.0);
  EXPECT_LT(negative, 0.0);
}

TEST_F(DurationHistogramTest, CdfAndIncludedMassOfTheComponents) {
  h().firstDecade = -4;
  h().decades = 3;
  h().binsPerDecade = 10;
  BuildFitDurationHistogram(&frame);
  h().componentCount = 2;
  h().components[0] = {0.6, 3e-4, 0.0};
  h().components[1] = {0.4, 5e-3, 0.0};
  const auto cdf = [](double t) { return 1.0 - 0.6 * std::exp(-t / 3e-4) - 0.4 * std::exp(-t / 5e-3); };
  EXPECT_NEAR(GetFitExponentialMixtureCdf(&h(), 1e-3), cdf(1e-3), 1e-15);
  // Dead time 33 us excludes nothing here; bins 11..15 (1 .. 3.16 ms) excluded by hand.
  for (int k = 11; k <= 15; ++k) h().bins[k].excluded = kFitBinExcluded;
  const double expected = (cdf(1e-3) - cdf(1e-4)) + (cdf(1e-1) - cdf(std::pow(10.0, -2.5)));
  EXPECT_NEAR(IntegrateFitExponentialOverIncludedBins(&h()), expected, 1e-14);
  for (int k = 1; k <= 30; ++k) h().bins[k].excluded = kFitBinExcluded;
  EXPECT_EQ(IntegrateFitExponentialOverIncludedBins(&h()), 1e-50);
}

TEST_F(DurationHistogramTest, DeletingAComponentAndItsHandle) {
  h().componentCount = 3;
  for (int j = 0; j < 3; ++j) h().components[j] = {0.1, 1e-3 * (j + 1), 0.0};
  DeleteFitDurationComponent(&h(), 1);
  ASSERT_EQ(h().componentCount, 2);
  EXPECT_EQ(h().components[1].timeConstant, 3e-3);
  h().handleCount = 3;
  for (int i = 0; i < 3; ++i) h().handles[i] = {i, 0, i, 0, i};
  DeleteFitDurationComponentHandles(&h(), 0);
  ASSERT_EQ(h().handleCount, 2);
  EXPECT_EQ(h().handles[0].left, 1);
  EXPECT_EQ(h().handles[0].component, 0);
  EXPECT_EQ(h().handles[1].component, 1);
}

TEST_F(DurationHistogramTest, ExportRows) {
  h().firstDecade = -3;
  h().decades = 1;
  h().binsPerDecade = 1;
  AddLevel(1e-12, 2e-3);
  BuildFitDurationHistogram(&frame);
  h().componentCount = 1;
  h().components[0] = {1.0, 2e-3, 5.0};
  char d[32];
  std::snprintf(d, sizeof d, "%.7E", GetFitExponentialLogDensity(&h(), -2.5, 0, 1));
  h().fitDisplay = FitShowBoth;
  FileHandle file = OpenScratch();
  const std::string centre = "3.1622776601683794E-03";
  ASSERT_EQ(std::strtod(centre.c_str(), nullptr), std::pow(10.0, -2.5));
  EXPECT_EQ(WriteFitDurationHistogramText(&h(), true, &file), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{centre + "\t1.0000000E+00\t" + d + "\t" + d}));
  file = OpenScratch();
  EXPECT_EQ(WriteFitDurationHistogramText(&h(), false, &file), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{centre + "\t1.0000000E+00"}));
  h().componentCount = 2;
  h().components[1] = {0.25, 0.0123456789, 0.0};
  file = OpenScratch();
  EXPECT_EQ(WriteFitDurationParametersText(&h(), &file), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{"1.000\t2.0000000E-03", "0.250\t1.2345679E-02"}));
  FileHandle full = OpenFullDevice();
  EXPECT_NE(WriteFitDurationHistogramText(&h(), true, &full), 0);
  EXPECT_EQ(full, kNoFileHandle);
  // A component whose curve is no number there is written as 0 there,
  // never as INF or NAN.
  for (double area : {HUGE_VAL, static_cast<double>(NAN)}) {
    h().componentCount = 1;
    h().components[0] = {1.0, 2e-3, area};
    file = OpenScratch();
    EXPECT_EQ(WriteFitDurationHistogramText(&h(), true, &file), 0);
    EXPECT_EQ(ReadRows(file), (std::vector<std::string>{centre + "\t1.0000000E+00\t0.0000000E+00\t0.0000000E+00"}))
        << area;
  }
}

// Bin centres keep the digits that read back to the same durations, down
// to nanoseconds: each centre lies one bin's ratio above the one before.
TEST_F(DurationHistogramTest, ExportedBinCentresKeepTheirDigits) {
  h().firstDecade = -8;
  h().decades = 3;
  h().binsPerDecade = 10;
  AddLevel(1e-12, 2e-7);
  BuildFitDurationHistogram(&frame);
  FileHandle file = OpenScratch();
  ASSERT_EQ(WriteFitDurationHistogramText(&h(), false, &file), 0);
  const std::vector<std::string> rows = ReadRows(file);
  ASSERT_EQ(rows.size(), 30u);
  const double ratio = std::pow(10.0, 0.1);
  double previous = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    char* end = nullptr;
    const double centre = std::strtod(rows[k].c_str(), &end);
    ASSERT_EQ(*end, '\t') << rows[k];
    if (k == 0) {
      EXPECT_NEAR(centre, std::pow(10.0, -7.95), 1e-22);
    } else {
      EXPECT_NEAR(centre / previous, ratio, 1e-12) << rows[k];
    }
    previous = centre;
  }
}

}  // namespace
