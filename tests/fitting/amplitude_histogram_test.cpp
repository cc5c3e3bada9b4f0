// The amplitude histogram: bins, exclusion, Autoscale, the Gaussian curve
// and masses, component removal and the Export Text rows.
#include <cmath>
#include <string>
#include <vector>

#include "fitting/amplitude_histogram.h"
#include "tests/fitting/analysis_fixture.h"

namespace {

class AmplitudeHistogramTest : public FitAnalysisTest {
 protected:
  FitAmplitudeHistogramData& h() { return document->amplitudeHistogram; }
  // Axis from 0 pA, bins of 0.5 pA, 10 regular bins.
  void SetAxis(double first = 0.0, double tickWidth = 1.0, int binsPerTick = 2, int ticks = 5) {
    h().firstAmplitude = first;
    h().tickWidth = tickWidth;
    h().binsPerTick = binsPerTick;
    h().ticks = ticks;
  }
  std::vector<int> Counts() {
    std::vector<int> c;
    for (int k = 0; k < h().ticks * h().binsPerTick + 2; ++k) c.push_back(h().bins[k].count);
    return c;
  }
  std::vector<int> Excluded() {
    std::vector<int> e;
    for (int k = 1; k <= h().ticks * h().binsPerTick; ++k) e.push_back((h().bins[k].excluded & kFitBinExcluded) != 0);
    return e;
  }
};

TEST_F(AmplitudeHistogramTest, LevelsFallInTheirBinsWithUnderAndOverflowOffTheAxis) {
  SetAxis();
  // pA -> bin: edges belong to the bin on their right; below the first edge
  // is underflow, from the last edge on overflow.
  struct Case {
    double pA;
    int bin;
  } cases[] = {{0.0, 1}, {0.25, 1}, {0.5, 2}, {2.5, 6}, {4.75, 10}, {5.0, 11}, {7.0, 11}, {9.0, 11}, {-0.25, 0}, {-3.0, 0}};
  for (const Case& c : cases) AddLevel(c.pA * 1e-12, 1e-3);
  AddLevel(1e-12, 1e-3)->levelFlags = LevelFlagAmplitude;  // not selected: nowhere
  BuildFitAmplitudeHistogram(&frame);
  ASSERT_NE(h().bins, nullptr);
  std::vector<int> expected(12, 0);
  for (const Case& c : cases) ++expected[c.bin];
  EXPECT_EQ(Counts(), expected);
  // Under- and overflow count in the total but never set the tallest bin.
  EXPECT_EQ(h().totalCount, 10);
  EXPECT_EQ(h().maximumValue, 2.0);
  // Square-root heights; the total stays the sum of counts.
  for (int i = 0; i < 3; ++i) AddLevel(2.75e-12, 1e-3);
  h().squareRootScale = 1;
  BuildFitAmplitudeHistogram(&frame);
  EXPECT_EQ(h().bins[6].count, 4);
  EXPECT_DOUBLE_EQ(h().bins[6].value, 2.0);
  EXPECT_DOUBLE_EQ(h().maximumValue, 2.0);
  EXPECT_EQ(h().totalCount, 13);
}

TEST_F(AmplitudeHistogramTest, TheAmplitudeCriterionExcludesBinsAndTheirLevels) {
  SetAxis();
  LevelFilterCriteria& set = document->levels.criteria[LevelSetLevel];
  set.amplitudeLow = 0.9e-12;
  set.amplitudeHigh = 2.1e-12;
  for (double pA : {0.75, 1.25, 1.75, 2.25}) AddLevel(pA * 1e-12, 1e-3);
  struct Case {
    std::uint8_t mode;
    std::vector<int> excluded;  // bins 1..10
    int total;
  } cases[] = {
      {FilterSelectAll, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
      // Include keeps only the bins wholly inside 0.9..2.1 pA.
      {FilterInclude, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1}, 2},
      // Exclude marks every bin with an edge inside it.
      {FilterExclude, {0, 1, 1, 1, 1, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    set.amplitudeMode = c.mode;
    BuildFitAmplitudeHistogram(&frame);
    EXPECT_EQ(Excluded(), c.excluded) << int(c.mode);
    EXPECT_EQ(h().totalCount, c.total) << int(c.mode);
  }
  // A range strictly inside one bin marks nothing.
  set.amplitudeMode = FilterExclude;
  set.amplitudeLow = 1.1e-12;
  set.amplitudeHigh = 1.4e-12;
  BuildFitAmplitudeHistogram(&frame);
  EXPECT_EQ(Excluded(), std::vector<int>(10, 0));
}

TEST_F(AmplitudeHistogramTest, AutoscaleChoosesTickWidthAxisAndCountStep) {
  struct Case {
    std::vector<double> pA;
    double tickWidth, first;
    int ticks;
  } cases[] = {
      // Ranges of 4, 39 and 40 pA: steps 1, 5 and 10 pA; the largest level
      // always lies inside the last bin.
      {{0.0, 4.0}, 1.0, 0.0, 5},
      {{0.0, 39.0}, 5.0, 0.0, 8},
      {{0.0, 40.0}, 10.0, 0.0, 5},
      {{-1.5, 2.5}, 1.0, -2.0, 5},
      // One amplitude: a step from its own decade, one step either side.
      {{3.0, 3.0}, 2.0, 1.0, 2},
      {{0.0}, 1.0, -1.0, 2},
  };
  for (const Case& c : cases) {
    document->levels.count = 0;
    for (double a : c.pA) AddLevel(a * 1e-12, 1e-3);
    AutoscaleFitAmplitudeHistogram(&frame);
    EXPECT_NEAR(h().tickWidth, c.tickWidth, 1e-12) << c.pA.back();
    EXPECT_NEAR(h().firstAmplitude, c.first, 1e-12) << c.pA.back();
    EXPECT_EQ(h().ticks, c.ticks) << c.pA.back();
    ASSERT_NE(h().bins, nullptr);
    EXPECT_EQ(h().bins[0].count + h().bins[h().ticks * h().binsPerTick + 1].count, 0) << c.pA.back();
  }
  // The count step: a 1-2-5 value near a third of the tallest bin.
  document->levels.count = 0;
  for (int i = 0; i < 300; ++i) AddLevel(1e-12, 1e-3);
  AddLevel(3e-12, 1e-3);
  AutoscaleFitAmplitudeHistogram(&frame);
  EXPECT_EQ(h().countsPerTick, 100);
  // Nothing selected: nothing changes.
  const double before = h().tickWidth;
  for (int i = 0; i < document->levels.count; ++i) document->levels.records[i].levelFlags = LevelFlagPosition;
  h().tickWidth = 7.0;
  AutoscaleFitAmplitudeHistogram(&frame);
  EXPECT_EQ(h().tickWidth, 7.0);
  EXPECT_NE(before, 7.0);
}

// The largest amplitudes an event table holds (1e100 A), one or several,
// give a finite axis with its bins and no message; amplitudes beyond the
// doubles in pA leave the axis as it was.
TEST_F(AmplitudeHistogramTest, AutoscaleOfTheLargestAmplitudesIsFinite) {
  const std::vector<double> cases[] = {{1e100}, {-1e100}, {-1e100, 1e100}, {1e100, 1e100 * (1 + 1e-15)},
                                       {-1e100, 1e-12, 0.0}};
  for (const std::vector<double>& amperes : cases) {
    SCOPED_TRACE(testing::PrintToString(amperes));
    document->levels.count = 0;
    for (double a : amperes) AddLevel(a, 1e-3);
    AutoscaleFitAmplitudeHistogram(&frame);
    EXPECT_TRUE(std::isfinite(h().tickWidth) && h().tickWidth > 0) << h().tickWidth;
    EXPECT_TRUE(std::isfinite(h().firstAmplitude));
    EXPECT_GE(h().ticks, 1);
    EXPECT_LE(h().ticks, 20);
    ASSERT_NE(h().bins, nullptr);
    std::int32_t counted = 0;
    for (std::int32_t k = 0; k <= h().ticks * h().binsPerTick + 1; ++k) counted += h().bins[k].count;
    EXPECT_EQ(counted, static_cast<std::int32_t>(amperes.size()));
  }
  const double width = h().tickWidth;
  document->levels.count = 0;
  AddLevel(1.7976931348623157e308, 1e-3);
  AddLevel(-1e300, 1e-3);
  AutoscaleFitAmplitudeHistogram(&frame);
  EXPECT_EQ(h().tickWidth, width);
}

TEST_F(AmplitudeHistogramTest, RefusedBinCountReportsAndLeavesNoBins) {
  SetAxis(0.0, 1.0, 1 << 12, 1 << 12);
  ExpectMessage();
  BuildFitAmplitudeHistogram(&frame);
  EXPECT_EQ(h().bins, nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("amplitude histogram"), std::string::npos) << messages[0];
  EXPECT_EQ(IntegrateFitGaussianOverIncludedBins(&h()), 1e-30);
}

TEST_F(AmplitudeHistogramTest, CurveCdfAndIncludedMassOfTheComponents) {
  SetAxis(-2.0, 1.0, 20, 6);  // bins of 0.05 pA over -2 .. 4 pA
  BuildFitAmplitudeHistogram(&frame);
  h().componentCount = 2;
  h().components[0] = {0.3, 0.0, 0.3, 3000.0};
  h().components[1] = {0.7, 2.0, 0.4, 7000.0};
  // Expected count of one bin at a mean: area x bin width x peak density.
  EXPECT_NEAR(GetFitGaussianSumDensity(&h(), 2.0, 1, 2), 7000.0 * 0.05 / (std::sqrt(2 * M_PI) * 0.4), 1e-9);
  // Summed over the bin centres the curve gives back the areas.
  double sum = 0.0;
  for (int k = 1; k <= 120; ++k) sum += GetFitGaussianSumDensity(&h(), -2.0 + (k - 0.5) * 0.05, 0, 2);
  EXPECT_NEAR(sum, 10000.0, 0.01);
  // Linear curve: base minus density times the scale.
  EXPECT_NEAR(GetFitAmplitudeCurveY(&h(), 2.0, 500.0, 0.0, 2.0, 1, 2), 500.0 - 2.0 * GetFitGaussianSumDensity(&h(), 2.0, 1, 2), 1e-9);
  // The distribution function and the mass over runs of included bins.
  const auto cdf = [](double x) {
    return 0.3 * 0.5 * std::erfc(-x / (0.3 * std::sqrt(2.0))) + 0.7 * 0.5 * std::erfc(-(x - 2.0) / (0.4 * std::sqrt(2.0)));
  };
  for (double x : {-1.0, 0.0, 0.7, 2.0, 3.3}) EXPECT_NEAR(GetFitGaussianMixtureCdf(&h(), x), cdf(x), 1e-12) << x;
  for (int k = 1; k <= 30; ++k) h().bins[k].excluded = kFitBinExcluded;    // -2 .. -0.5 pA
  for (int k = 61; k <= 70; ++k) h().bins[k].excluded = kFitBinExcluded;   // 1 .. 1.5 pA
  // The masses take 1.4142 for the square root of 2, as the fit engine does.
  EXPECT_NEAR(IntegrateFitGaussianOverIncludedBins(&h()), (cdf(1.0) - cdf(-0.5)) + (cdf(4.0) - cdf(1.5)), 1e-5);
}

TEST_F(AmplitudeHistogramTest, DeletingAComponentAndItsHandles) {
  h().componentCount = 3;
  for (int j = 0; j < 3; ++j) h().components[j] = {0.1 * (j + 1), double(j), 1.0, 0.0};
  DeleteFitAmplitudeComponent(&h(), 0);
  ASSERT_EQ(h().componentCount, 2);
  EXPECT_EQ(h().components[0].mean, 1.0);
  EXPECT_EQ(h().components[1].mean, 2.0);
  // Handles of components 0, 1, 2; removing the one of component 1
  // renumbers the later handle in both arrays.
  h().handleCount = 3;
  for (int i = 0; i < 3; ++i) {
    h().peakHandles[i] = {i, 0, i + 1, 1, i};
    h().widthHandles[i] = {10 + i, 0, 11 + i, 1, i};
  }
  DeleteFitAmplitudeComponentHandles(&h(), 1);
  ASSERT_EQ(h().handleCount, 2);
  EXPECT_EQ(h().peakHandles[1].left, 2);
  EXPECT_EQ(h().peakHandles[1].component, 1);
  EXPECT_EQ(h().widthHandles[1].left, 12);
  EXPECT_EQ(h().widthHandles[1].component, 1);
  EXPECT_EQ(h().peakHandles[0].component, 0);
}

TEST_F(AmplitudeHistogramTest, ExportRowsFollowTheFitDisplay) {
  SetAxis(0.0, 1.0, 2, 1);  // two bins: 0 .. 0.5 .. 1 pA
  AddLevel(0.25e-12, 1e-3);
  BuildFitAmplitudeHistogram(&frame);
  h().componentCount = 1;
  h().components[0] = {1.0, 0.25, 0.5, 10.0};
  const std::string c1 = "2.5000000E-13\t1.0000000E+00", c2 = "7.5000000E-13\t0.0000000E+00";
  char d1[32], d2[32];
  std::snprintf(d1, sizeof d1, "%.7E", GetFitGaussianSumDensity(&h(), 0.25, 0, 1));
  std::snprintf(d2, sizeof d2, "%.7E", GetFitGaussianSumDensity(&h(), 0.75, 0, 1));
  struct Case {
    bool shown;
    std::uint8_t display;
    std::vector<std::string> rows;
  } cases[] = {
      {false, FitShowBoth, {c1, c2}},
      {true, FitShowSum, {c1 + "\t" + d1, c2 + "\t" + d2}},
      {true, FitShowComponents, {c1 + "\t" + d1, c2 + "\t" + d2}},
      {true, FitShowBoth, {c1 + "\t" + d1 + "\t" + d1, c2 + "\t" + d2 + "\t" + d2}},
  };
  for (const Case& c : cases) {
    h().fitDisplay = c.display;
    FileHandle file = OpenScratch();
    EXPECT_EQ(WriteFitAmplitudeHistogramText(&h(), c.shown, &file), 0);
    EXPECT_EQ(ReadRows(file), c.rows) << c.shown << int(c.display);
  }
  // Without components the component column is still written (zero).
  h().componentCount = 0;
  h().fitDisplay = FitShowComponents;
  FileHandle file = OpenScratch();
  EXPECT_EQ(WriteFitAmplitudeHistogramText(&h(), true, &file), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{c1 + "\t0.0000000E+00", c2 + "\t0.0000000E+00"}));
  // Parameters: weight fixed to 3 decimals, mean and sd in A.
  h().componentCount = 2;
  h().components[0] = {0.25, 1.5, 0.3, 0.0};
  h().components[1] = {0.75, -2.0, 0.4, 0.0};
  file = OpenScratch();
  EXPECT_EQ(WriteFitAmplitudeParametersText(&h(), &file), 0);
  EXPECT_EQ(ReadRows(file), (std::vector<std::string>{"0.250\t1.5000000E-12\t3.0000000E-13",
                                                      "0.750\t-2.0000000E-12\t4.0000000E-13"}));
  // A failing write closes the file and is returned.
  for (int which = 0; which < 2; ++which) {
    FileHandle full = OpenFullDevice();
    const int error = which == 0 ? WriteFitAmplitudeHistogramText(&h(), true, &full)
                                 : WriteFitAmplitudeParametersText(&h(), &full);
    EXPECT_NE(error, 0);
    EXPECT_EQ(full, kNoFileHandle);
  }
}

}  // namespace
