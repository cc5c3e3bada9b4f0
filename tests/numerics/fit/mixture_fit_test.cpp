#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/fit/fit_methods.h"

namespace {

// A histogram with its own storage, as a host would keep it.
struct TestHistogram {
  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  MixtureHistogram view{};
  std::vector<MixtureFitTerm> terms;
  double tickStep = 0, binsPerTick = 0;

  TestHistogram(double origin, double binWidth, int bins, int termCount) : counts(bins, 0.0), excluded(bins, 0) {
    view.origin = origin;
    view.binWidth = binWidth;
    view.binCount = bins;
    view.termCount = termCount;
    terms.resize(termCount);
    Sync();
  }
  void Sync() {
    view.counts = counts.data();
    view.excluded = excluded.data();
    double n = 0;
    for (int i = 0; i < view.binCount; ++i)
      if (!excluded[i]) n += counts[i];
    view.includedCount = n;
  }
};

double NormalCdf(double x, double mean, double sd) { return 0.5 * std::erfc(-(x - mean) / (sd * std::sqrt(2.0))); }

// Phi(x1) - Phi(x0) of a normal term, taken on the near side of the mean so
// that tail masses keep their precision in the reference too.
double NormalMass(double x0, double x1, double mean, double sd) {
  const double s = sd * std::sqrt(2.0);
  if (x0 >= mean) return 0.5 * (std::erfc((x0 - mean) / s) - std::erfc((x1 - mean) / s));
  if (x1 <= mean) return 0.5 * (std::erfc((mean - x1) / s) - std::erfc((mean - x0) / s));
  return NormalCdf(x1, mean, sd) - NormalCdf(x0, mean, sd);
}

// Expected counts of a mixture (continuous values: a noise-free histogram).
void FillExact(TestHistogram* h, const std::vector<double>& p, double total) {
  for (int i = 0; i < h->view.binCount; ++i) {
    const double x0 = h->view.origin + i * h->view.binWidth, x1 = x0 + h->view.binWidth;
    double mass = 0;
    for (std::size_t j = 0; j + 2 < p.size() + 0 && j < p.size(); j += 3)
      mass += p[j] * (NormalCdf(x1, p[j + 1], p[j + 2]) - NormalCdf(x0, p[j + 1], p[j + 2]));
    h->counts[i] = total * mass;
  }
  h->Sync();
}

// The rational approximation is exact to rounding near the centre; its
// relative error grows slowly in the far tail (a few parts per million at 26).
TEST(ErfcApprox, AgreesWithTheLibraryFunction) {
  for (double x = -6.0; x <= 26.0; x += 0.0625) {
    const double expected = std::erfc(x);
    const double relative = std::fabs(x) <= 2.0 ? 1e-14 : 5e-6;
    EXPECT_NEAR(ComputeErfcApprox(x), expected, 1e-15 + relative * expected) << x;
  }
  EXPECT_EQ(ComputeErfcApprox(0.0), 1.0);
  EXPECT_NEAR(ComputeErfcApprox(-30.0), 2.0, 1e-15);
}

TEST(GaussianHelpers, DensityAndBinMassIncludingFarTails) {
  EXPECT_NEAR(EvaluateGaussianDensity(1.0, 2.0, 1.0, 0.5), 2.0 / (std::sqrt(2 * M_PI) * 0.5), 1e-12);
  TestHistogram h(0, 1, 1, 2);
  double p[kFitParameterCapacity] = {0.25, 0.0, 1.0, 0.75, 10.0, 2.0};
  // Mass between two edges against the exact normal distribution (scale 1.4142 for sqrt 2).
  struct Case {
    double x0, x1;
  } cases[] = {{-1, 1}, {0.5, 0.6}, {8, 12}, {-40, -30}, {30, 31}, {-9, -8.9}, {2, -2}};
  for (const Case& c : cases) {
    const double s1 = 1.4142 / std::sqrt(2.0);
    const double sign = c.x1 >= c.x0 ? 1.0 : -1.0;
    const double lo = std::min(c.x0, c.x1), hi = std::max(c.x0, c.x1);
    const double expected = sign * (0.25 * NormalMass(lo, hi, 0, s1) + 0.75 * NormalMass(lo, hi, 10, 2 * s1));
    const double got = ComputeSweepGaussianMixtureBinMass(&h.view, p, kFitParameterCapacity, c.x0, c.x1);
    EXPECT_NEAR(got, expected, 5e-6 * std::fabs(expected)) << c.x0 << ".." << c.x1;
    EXPECT_GT(got * sign, 0.0) << c.x0 << ".." << c.x1;
  }
  // Far in the left tail the mass keeps its precision (no 2 - 2 cancellation).
  EXPECT_GT(ComputeSweepGaussianMixtureBinMass(&h.view, p, kFitParameterCapacity, -9, -8.9), 0.0);
  // A standard deviation of 0 counts as 1e-30: a spike.
  TestHistogram one(0, 1, 1, 1);
  double spike[kFitParameterCapacity] = {1.0, 0.5, 0.0};
  EXPECT_NEAR(ComputeSweepGaussianMixtureBinMass(&one.view, spike, kFitParameterCapacity, 0, 1), 1.0, 1e-15);
  // Only the histogram's terms count, never beyond the array.
  EXPECT_NEAR(IntegrateSweepGaussianMixture(&one.view, p, kFitParameterCapacity, -1e3, 1e3), 0.25, 1e-15);
  TestHistogram tooMany(0, 1, 1, 50);
  double wide[kFitParameterCapacity];
  for (int j = 0; j < 10; ++j) wide[3 * j] = 0.1, wide[3 * j + 1] = 0, wide[3 * j + 2] = 1;
  EXPECT_NEAR(IntegrateSweepGaussianMixture(&tooMany.view, wide, kFitParameterCapacity, -1e3, 1e3), 1.0, 1e-12);
}

// A narrow term (sd a tenth of a bin) has all its mass in its bin: the bin
// probability is at most the term's weight.
TEST(GaussianHelpers, NarrowTermsAreNotOverstated) {
  TestHistogram h(0, 1e-12, 10, 1);
  const double p[3] = {1.0, 4.5e-12, 1e-13};
  const double prob = IntegrateSweepGaussianMixture(&h.view, p, kFitParameterCapacity, 4e-12, 5e-12);
  EXPECT_LE(prob, 1.0 + 1e-12);
  EXPECT_NEAR(prob, 1.0, 1e-6);  // all but the mass beyond 5 sd
}

TEST(MixtureLikelihood, NeverBelowTheSaturatedValue) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(0, 1);
  TestHistogram h(-5e-12, 0.1e-12, 100, 3);
  // A lumpy histogram with some empty and some excluded bins.
  for (int i = 0; i < 100; ++i) h.counts[i] = std::floor(200 * u(rng) * u(rng));
  for (int i = 40; i < 45; ++i) h.excluded[i] = 1;
  h.counts[10] = 0;
  h.Sync();
  const double saturated = ComputeSweepHistogramSaturatedLikelihood(&h.view);
  for (int trial = 0; trial < 300; ++trial) {
    double p[9];
    double wsum = 0;
    for (int j = 0; j < 3; ++j) {
      p[3 * j] = u(rng) + 1e-6;
      wsum += p[3 * j];
      p[3 * j + 1] = -7e-12 + 14e-12 * u(rng);
      // From a hundredth of a bin to many bins wide.
      p[3 * j + 2] = 1e-15 * std::pow(10.0, 3.5 * u(rng));
    }
    for (int j = 0; j < 3; ++j) p[3 * j] /= wsum;
    const double value = ComputeMixtureNegLogLikelihood(&h.view, p, kFitParameterCapacity);
    EXPECT_GE(value, saturated - 1e-9 * std::fabs(saturated)) << "trial " << trial;
  }
}

// Terms a tenth of a bin wide placed on a bin's centre or edge: the shape
// where a bin probability taken from a few density samples goes wrong by
// several times. The likelihood must still stay at or above a perfect fit's.
TEST(MixtureLikelihood, NarrowTermsOnBinCentresAndEdges) {
  TestHistogram h(0, 1.0, 20, 2);
  for (int i = 0; i < 20; ++i) h.counts[i] = 1 + (i % 4);
  h.counts[7] = 60;
  h.counts[12] = 40;
  h.Sync();
  const double saturated = ComputeSweepHistogramSaturatedLikelihood(&h.view);
  struct Case {
    double mean1, sd1, mean2, sd2;
  } cases[] = {{7.5, 0.1, 12.5, 0.1},  {7.5, 0.05, 12.5, 0.2}, {7.0, 0.1, 13.0, 0.1},
               {7.5, 0.3, 12.5, 0.3},  {7.5, 0.01, 12.0, 0.1}, {7.25, 0.1, 12.75, 0.15}};
  for (const Case& c : cases) {
    const double p[6] = {0.6, c.mean1, c.sd1, 0.4, c.mean2, c.sd2};
    EXPECT_GE(ComputeMixtureNegLogLikelihood(&h.view, p, kFitParameterCapacity), saturated)
        << c.mean1 << " " << c.sd1 << " " << c.mean2 << " " << c.sd2;
    // No bin holds more than the whole mixture.
    for (int i = 0; i < 20; ++i)
      EXPECT_LE(IntegrateSweepGaussianMixture(&h.view, p, kFitParameterCapacity, i, i + 1.0), 1.0 + 1e-12);
  }
}

TEST(MixtureLikelihood, EdgeCasesOfTheBins) {
  TestHistogram h(0, 1, 4, 1);
  const double p[3] = {1.0, 2.0, 1.0};
  // All bins excluded: no count, no mass, and nothing to normalise: 0. So
  // for bins that hold nothing, whatever the mass, a weight of 0 among them.
  for (auto& e : h.excluded) e = 1;
  h.Sync();
  EXPECT_EQ(ComputeMixtureNegLogLikelihood(&h.view, p, kFitParameterCapacity), 0.0);
  for (auto& e : h.excluded) e = 0;
  h.Sync();
  const double nothing[3] = {0.0, 2.0, 1.0};
  EXPECT_EQ(ComputeMixtureNegLogLikelihood(&h.view, p, kFitParameterCapacity), 0.0);
  EXPECT_EQ(ComputeMixtureNegLogLikelihood(&h.view, nothing, kFitParameterCapacity), 0.0);
  // A bin without counts adds nothing to the sum but enters the mass.
  for (auto& e : h.excluded) e = 0;
  h.counts = {0, 5, 5, 0};
  h.Sync();
  const double mass = NormalCdf(4, 2, 1.4142 / std::sqrt(2.0)) - NormalCdf(0, 2, 1.4142 / std::sqrt(2.0));
  const double pb = NormalCdf(2, 2, 1.4142 / std::sqrt(2.0)) - NormalCdf(1, 2, 1.4142 / std::sqrt(2.0));
  EXPECT_NEAR(ComputeMixtureIncludedMass(&h.view, p, kFitParameterCapacity), mass, 1e-14);
  EXPECT_NEAR(ComputeMixtureNegLogLikelihood(&h.view, p, kFitParameterCapacity),
              10 * std::log(mass) - 10 * std::log(pb), 1e-11);
  // Runs of included bins: the excluded bin's mass is left out.
  h.excluded = {0, 1, 0, 0};
  h.Sync();
  const double s = 1.4142 / std::sqrt(2.0);
  EXPECT_NEAR(ComputeMixtureIncludedMass(&h.view, p, kFitParameterCapacity),
              NormalCdf(4, 2, s) - NormalCdf(0, 2, s) - (NormalCdf(2, 2, s) - NormalCdf(1, 2, s)), 1e-14);
  // A bin with counts that the model gives no probability costs -12000 per count.
  TestHistogram far(0, 1, 3, 1);
  far.counts = {0, 0, 2};
  far.Sync();
  const double atZero[3] = {1.0, 0.0, 1e-3};
  const double value = ComputeMixtureNegLogLikelihood(&far.view, atZero, kFitParameterCapacity);
  EXPECT_NEAR(value, 2 * std::log(0.5) + 2 * 12000.0, 1e-6);
}

TEST(MixtureLikelihood, SaturatedValue) {
  TestHistogram h(0, 1, 3, 1);
  h.counts = {2, 0, 6};
  h.Sync();
  EXPECT_NEAR(ComputeSweepHistogramSaturatedLikelihood(&h.view),
              8 * std::log(8.0) - 2 * std::log(2.0) - 6 * std::log(6.0) - 1e-128 * std::log(1e-128), 1e-12);
  // No count, in empty bins or in none included: 0, what the objective of
  // any fit of nothing is, never a trace of the empty bins' stand-ins above
  // it nor a negative 0.
  TestHistogram empty(0, 1, 2, 1);
  TestHistogram excluded(0, 1, 2, 1);
  excluded.excluded = {1, 1};
  excluded.Sync();
  for (const TestHistogram* none : {&empty, &excluded}) {
    const double value = ComputeSweepHistogramSaturatedLikelihood(&none->view);
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(MixtureCallbacks, StepNormaliseLinePointExtrapolate) {
  double p[6] = {0.5, -1.0, 0.1, 0.5, 1.0, 0.2};
  double d[6] = {-1.0, 1.0, -1.0, 1.0, 1.0, 1.0};
  StepSweepHistogramFitParameters(p, kFitParameterCapacity, d, kFitParameterCapacity, 6, 1.0);
  EXPECT_EQ(p[0], 1e-30);   // weight floored
  EXPECT_EQ(p[1], 0.0);     // mean free
  EXPECT_EQ(p[2], 1e-30);   // sd floored
  EXPECT_EQ(d[0], -1.0);    // direction scaled by t
  NormaliseSweepHistogramFitWeights(p, kFitParameterCapacity, 6);
  EXPECT_NEAR(p[0] + p[3], 1.0, 1e-15);
  double zero[3] = {0.0, 1.0, 1.0};
  NormaliseSweepHistogramFitWeights(zero, kFitParameterCapacity, 3);
  EXPECT_EQ(zero[0], 0.0);  // a zero sum counts as 1e-30: no NaN
  const double q[3] = {0.5, -3.0, 1.0}, dir[3] = {-1.0, -1.0, 0.0};
  double out[3];
  EXPECT_FALSE(GetSweepHistogramFitLinePoint(0.4, 3, q, 30, dir, 30, out, 30));
  EXPECT_TRUE(GetSweepHistogramFitLinePoint(0.6, 3, q, 30, dir, 30, out, 30));  // weight negative
  double ptt[3], pt[3] = {0.5, 0.0, 1.0}, xit[3];
  const double now[3] = {0.2, 1.0, 1.5};
  EXPECT_TRUE(ExtrapolateSweepHistogramFitParameters(ptt, 30, 3, pt, 30, now, 30, xit, 30));  // weight -0.1
  EXPECT_NEAR(ptt[1], 2.0, 1e-15);
  EXPECT_NEAR(xit[0], -0.3, 1e-15);
  EXPECT_EQ(pt[2], 1.5);
}

// ---------------------------------------------------------------- through the host

struct FakeDocument {
  TestHistogram* sweep = nullptr;
  int paints = 0, refreshes = 0, dataPaints = 0, dataRefreshes = 0;
  std::vector<int> iterations;
  std::vector<double> shownWidths;  // the first term's standard deviation at each paint
  std::vector<CorrectionPoint> backup, live;
  std::vector<FitSampleRange> ranges;
  double expParameters[3] = {};
  double interval = 1e-4;
  std::vector<std::vector<float>> segments;
  std::vector<double> stimulus;
};

// The target of a fit of the document's sweep histogram, as a fit command
// gathers it before the run.
MixtureFitTarget TargetOf(FakeDocument* doc) {
  TestHistogram* h = doc->sweep;
  MixtureFitTarget target{};
  target.histogram = h->view;
  target.rangeLow = h->view.origin;
  target.rangeHigh = h->view.origin + h->view.binCount * h->view.binWidth;
  target.minimumDeviation = h->view.binWidth / 10;
  target.terms = h->terms.data();
  target.frame = doc;
  target.which = kSweepHistogramFit;
  return target;
}
void PaintHistogram(const MixtureFitTarget* target, std::int32_t iteration) {
  auto* doc = static_cast<FakeDocument*>(target->frame);
  ++doc->paints;
  doc->iterations.push_back(iteration);
  if (doc->sweep && !doc->sweep->terms.empty()) doc->shownWidths.push_back(doc->sweep->terms[0].standardDeviation);
}
void RefreshHistogram(void* frame, std::int32_t which) {
  EXPECT_EQ(which, kSweepHistogramFit);
  ++static_cast<FakeDocument*>(frame)->refreshes;
}
// The target of an exponential fit of the document's points and segments,
// as a fit command gathers it before the run.
struct ExponentialTarget {
  std::vector<SegmentFitData> segments;
  ExponentialFitTarget target{};
  explicit ExponentialTarget(FakeDocument* doc) {
    for (std::size_t i = 0; i < doc->segments.size(); ++i)
      segments.push_back({doc->segments[i].data(), static_cast<std::int64_t>(doc->segments[i].size()), doc->interval,
                          doc->stimulus[i]});
    const std::int64_t first = doc->ranges.empty() ? 0 : doc->ranges[0].first;
    const std::int64_t last = doc->ranges.empty() ? -1 : doc->ranges[0].last;
    target.baseline = {doc->backup.data(), static_cast<std::int64_t>(doc->backup.size()), first, last, doc->interval};
    target.segments = segments.data();
    target.segmentCount = static_cast<std::int32_t>(segments.size());
    target.output = {doc->expParameters,
                     doc->live.data(),
                     static_cast<std::int64_t>(doc->live.size()),
                     doc->ranges.data(),
                     static_cast<std::int32_t>(doc->ranges.size()),
                     doc->interval};
    target.frame = doc;
  }
};
void PaintData(const ExponentialFitTarget* target) { ++static_cast<FakeDocument*>(target->frame)->dataPaints; }
void RefreshData(void* frame) { ++static_cast<FakeDocument*>(frame)->dataRefreshes; }

const FitHost kHost = {PaintHistogram, RefreshHistogram, PaintData, RefreshData};

class HostedFit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFitHost(&kHost);
    InstallFitMethodTables(tables);
  }
  void TearDown() override { SetFitHost(nullptr); }

  // A job on the document's sweep histogram; its target lives in the fixture.
  FitJob HistogramJob(FakeDocument* doc, const std::vector<double>& start) {
    target = TargetOf(doc);
    FitJob job{};
    job.frame = &target;
    job.methods = &tables[kSweepHistogramFit];
    job.parameterCount = static_cast<std::int32_t>(start.size());
    const double w = doc->sweep->view.binWidth * 10;  // tick step of 10 bins
    for (std::size_t i = 0; i < start.size(); ++i) {
      job.parameters[i] = start[i];
      job.directions[i][i] = i % 3 == 0 ? 1.0 : i % 3 == 1 ? w : w / 2;
    }
    job.tolerance = 1e-10;
    job.maxIterations = 300;
    // As the histogram command describes them: the widths held at a tenth of a bin.
    const MixtureHistogram& v = doc->sweep->view;
    HoldGaussianMixtureParameters(&job.limits, job.parameterCount / 3, v.origin, v.origin + v.binCount * v.binWidth,
                                  v.binWidth / 10);
    return job;
  }

  FitMethodTable tables[4];
  MixtureFitTarget target{};
};

TEST_F(HostedFit, NoiseFreeTwoGaussianHistogramIsRecovered) {
  // Two overlapping levels, 0.2 bins per pA: 0 and 2 pA, sd 0.4 and 0.5 pA.
  TestHistogram h(-2e-12, 0.05e-12, 120, 2);
  const std::vector<double> truth = {0.35, 0.0, 0.4e-12, 0.65, 2e-12, 0.5e-12};
  FillExact(&h, truth, 1e5);
  FakeDocument doc;
  doc.sweep = &h;
  FitJob job = HistogramJob(&doc, {0.5, -0.3e-12, 0.3e-12, 0.5, 2.4e-12, 0.3e-12});
  double value = 0;
  ASSERT_EQ(RunPowellFit(&job, &value), kFitConverged);
  for (int i = 0; i < 6; ++i) {
    const double scale = i % 3 == 0 ? 1.0 : 1e-12;
    EXPECT_NEAR(job.parameters[i] / scale, truth[i] / scale, 1e-3) << "parameter " << i;
  }
  // The terms in the histogram block hold the result, with expected counts.
  EXPECT_EQ(h.terms[1].current, job.parameters[4]);
  EXPECT_NEAR(h.terms[0].expectedCount + h.terms[1].expectedCount, 1e5, 1e5 * 1e-3);
  EXPECT_NEAR(value, ComputeSweepHistogramSaturatedLikelihood(&h.view), 1e-6 * std::fabs(value) + 1e-3);
  EXPECT_EQ(doc.refreshes, 1);
  EXPECT_EQ(doc.iterations.front(), 0);
}

TEST_F(HostedFit, SimulatedHistogramIsWithinThreeStandardErrors) {
  // 20000 samples from two well separated levels; the standard errors of a
  // well separated mixture: sd/sqrt(N w) for a mean, sd/sqrt(2 N w) for a
  // standard deviation, sqrt(w (1 - w) / N) for a weight.
  const int total = 20000;
  const std::vector<double> truth = {0.3, -1e-12, 0.3e-12, 0.7, 2e-12, 0.4e-12};
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> g(0, 1);
  TestHistogram h(-3e-12, 0.05e-12, 140, 2);
  for (int k = 0; k < total; ++k) {
    const int j = u(rng) < truth[0] ? 0 : 1;
    const double x = truth[3 * j + 1] + truth[3 * j + 2] * g(rng);
    const int bin = static_cast<int>(std::floor((x - h.view.origin) / h.view.binWidth));
    if (bin >= 0 && bin < h.view.binCount) h.counts[bin] += 1;
  }
  h.Sync();
  FakeDocument doc;
  doc.sweep = &h;
  FitJob job = HistogramJob(&doc, {0.5, -0.5e-12, 0.5e-12, 0.5, 1.5e-12, 0.5e-12});
  double value = 0;
  ASSERT_EQ(RunPowellFit(&job, &value), kFitConverged);
  for (int j = 0; j < 2; ++j) {
    const double w = truth[3 * j], sd = truth[3 * j + 2];
    EXPECT_NEAR(job.parameters[3 * j], w, 3 * std::sqrt(w * (1 - w) / total)) << j;
    EXPECT_NEAR(job.parameters[3 * j + 1], truth[3 * j + 1], 3 * sd / std::sqrt(total * w)) << j;
    EXPECT_NEAR(job.parameters[3 * j + 2], sd, 3 * sd / std::sqrt(2.0 * total * w)) << j;
  }
  EXPECT_GE(value, ComputeSweepHistogramSaturatedLikelihood(&h.view));
}

TEST_F(HostedFit, TenTermsFillTheParameterArrays) {
  TestHistogram h(0, 0.1e-12, 200, 10);
  std::vector<double> truth;
  for (int j = 0; j < 10; ++j) truth.insert(truth.end(), {0.1, (1.0 + 2.0 * j) * 1e-12, 0.3e-12});
  FillExact(&h, truth, 1e5);
  FakeDocument doc;
  doc.sweep = &h;
  std::vector<double> start = truth;
  for (int j = 0; j < 10; ++j) start[3 * j + 1] += 0.2e-12;
  FitJob job = HistogramJob(&doc, start);
  job.maxIterations = 40;
  double value = 0;
  const std::int32_t reason = RunPowellFit(&job, &value);
  EXPECT_TRUE(reason == kFitConverged || reason == kFitNotConverged);
  for (int j = 0; j < 10; ++j) EXPECT_NEAR(job.parameters[3 * j + 1], truth[3 * j + 1], 0.02e-12) << j;
}

// The progress step clamps a mean to the visible range and refuses it; the
// engine has held the widths at a tenth of a bin before any showing, so the
// progress step shows a width as it is.
TEST_F(HostedFit, ProgressClampsMeansAndTheEngineHoldsWidths) {
  TestHistogram h(0, 0.1e-12, 50, 2);  // range [0, 5 pA], a tenth of a bin = 0.01 pA
  h.counts.assign(50, 10.0);
  h.Sync();
  FakeDocument doc;
  doc.sweep = &h;
  double p[6] = {0.4, 6e-12, 1e-15, 0.6, 2e-12, 1e-12};
  MixtureFitTarget shown = TargetOf(&doc);
  EXPECT_EQ(ShowSweepHistogramFitProgress(&shown, p, kFitParameterCapacity, 4), -1);
  const double rangeEnd = h.view.origin + 50 * h.view.binWidth;
  EXPECT_EQ(p[1], rangeEnd);  // dragged back to the range end, in the parameters too
  EXPECT_EQ(h.terms[0].current, rangeEnd);
  EXPECT_EQ(p[2], 1e-15);  // shown as it is
  EXPECT_EQ(h.terms[0].standardDeviation, 1e-15);
  EXPECT_EQ(h.terms[1].weight, 0.6);
  const double mass = ComputeMixtureIncludedMass(&h.view, p, kFitParameterCapacity);
  EXPECT_NEAR(h.terms[1].expectedCount, 0.6 * 500 / mass, 1e-9);
  EXPECT_EQ(doc.iterations, std::vector<int>{4});
  double inside[6] = {0.4, 1e-12, 0.5e-12, 0.6, 2e-12, 1e-12};
  EXPECT_EQ(ShowSweepHistogramFitProgress(&shown, inside, kFitParameterCapacity, 5), 0);
  // A mean dragged out by the fit ends it with the out-of-range stop.
  FitJob job = HistogramJob(&doc, {0.5, 5.5e-12, 0.5e-12, 0.5, 2e-12, 0.5e-12});
  double value = 0;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitOutOfRange);
  EXPECT_EQ(job.parameters[1], rangeEnd);
  // A width below a tenth of a bin is raised to it before the first showing,
  // and every showing holds it there or above.
  doc.shownWidths.clear();
  FitJob narrow = HistogramJob(&doc, {0.4, 1e-12, 1e-15, 0.6, 2e-12, 1e-12});
  narrow.maxIterations = 2;
  RunPowellFit(&narrow, &value);
  ASSERT_FALSE(doc.shownWidths.empty());
  EXPECT_EQ(doc.shownWidths.front(), 0.01e-12);
  for (double sd : doc.shownWidths) EXPECT_GE(sd, 0.01e-12);
  EXPECT_GE(narrow.parameters[2], 0.01e-12);
}

TEST_F(HostedFit, BaselineExponentialIsRecovered) {
  FakeDocument doc;
  const double A = 2e-12, k = 300.0, y0 = -1e-12;
  doc.backup.resize(400);
  for (int i = 0; i < 400; ++i) {
    const double t = (i - 50) * doc.interval;
    // A little alternating noise keeps the minimum above zero, where a
    // fractional tolerance can judge convergence.
    const double noise = (i % 2 ? 1.0 : -1.0) * 2e-15;
    doc.backup[i] = CorrectionPoint{3 * (A * std::exp(-k * t) + y0 + noise), 3};
  }
  doc.backup[100].count = 0;  // no value: skipped, but t still advances
  doc.backup[100].sum = 99.0;
  doc.ranges = {{50, 349}, {360, 380}};
  doc.live.resize(400);
  ExponentialTarget fit(&doc);
  FitJob job{};
  job.frame = &fit.target;
  job.methods = &tables[2];
  job.parameterCount = 3;
  job.parameters[0] = 1.5e-12;
  job.parameters[1] = 250.0;
  job.parameters[2] = -0.8e-12;
  // Amplitude and offset directions on the data's scale: a direction of
  // 1 A could not resolve picoamperes within the line search's tolerance.
  job.directions[0][0] = 1e-12;
  job.directions[1][1] = 1.0 / doc.interval;
  job.directions[2][2] = 1e-12;
  job.tolerance = 1e-10;
  job.maxIterations = 200;
  double value = 0;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  EXPECT_NEAR(job.parameters[0], A, 1e-15);
  EXPECT_NEAR(job.parameters[1], k, 0.5);
  EXPECT_NEAR(job.parameters[2], y0, 1e-15);
  EXPECT_EQ(doc.expParameters[1], job.parameters[1]);
  // The live buffer holds the curve over both segments, time running across the gap.
  const double t370 = (370 - 50) * doc.interval;
  EXPECT_NEAR(doc.live[370].sum, job.parameters[0] * std::exp(-job.parameters[1] * t370) + job.parameters[2], 1e-20);
  EXPECT_EQ(doc.live[370].count, 1);
  EXPECT_EQ(doc.live[355].count, 0);  // the gap is not written
  EXPECT_GE(doc.dataPaints, 1);
  EXPECT_EQ(doc.dataRefreshes, 1);
}

TEST_F(HostedFit, ResidualsOfTheExponentialKinds) {
  FakeDocument doc;
  doc.backup = {{0, 0}, {2.0, 1}, {0, 0}, {6.0, 2}, {5.0, 1}};
  doc.ranges = {{1, 3}};
  doc.segments = {{1.0f, 2.0f}, {4.0f}};
  doc.stimulus = {1.0, 2.0};
  ExponentialTarget fit(&doc);
  const double p[3] = {1.0, 0.0, 1.0};  // curve value 2 everywhere
  // Points 1 and 3 have values 2 and 3; point 2 has none.
  EXPECT_NEAR(ComputeBaselineExpFitResidual(&fit.target, p, kFitParameterCapacity), 1.0, 1e-15);
  // Segment 0: (1 - 2)^2 + (2 - 2)^2; segment 1: (4 - (2 + 1))^2.
  EXPECT_NEAR(ComputeSegmentsExpFitResidual(&fit.target, p, kFitParameterCapacity), 2.0, 1e-15);
  double q[3] = {1.0, -1.0, 0.0}, d[3] = {0.0, -1.0, 0.0};
  StepExpFitParameters(q, 30, d, 30, 3, 1.0);
  EXPECT_EQ(q[1], 1e-30);  // only the rate is floored
  EXPECT_EQ(q[0], 1.0);
  double out[3];
  EXPECT_TRUE(GetExpFitLinePoint(2.0, 3, q, 30, d, 30, out, 30));
}

}  // namespace
