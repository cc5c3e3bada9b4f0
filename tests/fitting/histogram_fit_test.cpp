// Histogram fitting: the Gaussian and exponential fits recover the
// mixtures behind noise-free and simulated histograms, the published dwell
// list gives the published time constants, and the driver stops with its
// messages.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/messages/message_presenter.h"
#include "fitting/histogram_fit.h"
#include "fitting/selection.h"
#include "fitting/view_hooks.h"
#include "tests/fitting/analysis_fixture.h"
#include "tests/support/fit_reference/fit_reference.h"

namespace {

// What the drawing, key and redraw hooks saw.
struct HookLog {
  int drawings = 0;
  std::vector<std::int32_t> keys;  // waiting key-downs, taken in order
  std::vector<std::uint32_t> redraws;
};
HookLog* gLog = nullptr;

void DrawIteration(FitDocumentState*, FitMethodKind, std::int32_t) { ++gLog->drawings; }
std::int32_t PeekKey(FitDocumentState*, FitMethodKind, std::int32_t* key) {
  if (gLog->keys.empty()) return 0;
  *key = gLog->keys.front();
  gLog->keys.erase(gLog->keys.begin());
  return 1;
}
void Redraw(WindowRecord*, std::uint32_t windows) { gLog->redraws.push_back(windows); }

const FitDriverHooks kDriverHooks = {DrawIteration, PeekKey};
const FitViewHooks kViewHooks = {nullptr, nullptr, nullptr, Redraw};

struct Exponential {
  double tau, weight;
};
struct Gaussian {
  double weight, mean, sd;  // pA
};

class HistogramFitTest : public FitAnalysisTest {
 protected:
  void SetUp() override {
    FitAnalysisTest::SetUp();
    gLog = &log;
    previousDriver = SetFitDriverHooks(&kDriverHooks);
    previousView = SetFitViewHooks(&kViewHooks);
  }
  void TearDown() override {
    SetFitDriverHooks(previousDriver);
    SetFitViewHooks(previousView);
    gLog = nullptr;
    FitAnalysisTest::TearDown();
  }

  FitAmplitudeHistogramData& amplitude() { return document->amplitudeHistogram; }
  FitDurationHistogramData& duration() { return document->durationHistogram; }

  // Every bin of the axis (under- and overflow too) holds round(N P).
  void FillDuration(const std::vector<Exponential>& mixture, double total) {
    BuildFitDurationHistogram(&frame);
    ASSERT_NE(duration().bins, nullptr);
    const int n = duration().decades * duration().binsPerDecade;
    const auto survival = [&](double t) {
      double s = 0;
      for (const Exponential& e : mixture) s += e.weight * std::exp(-t / e.tau);
      return s;
    };
    for (int k = 0; k <= n + 1; ++k) {
      const double lo = k == 0 ? 0.0 : GetFitDurationBinEdge(&duration(), k - 1);
      const double p = survival(lo) - (k == n + 1 ? 0.0 : survival(GetFitDurationBinEdge(&duration(), k)));
      if (!(duration().bins[k].excluded & kFitBinExcluded)) duration().bins[k].count = std::lround(total * p);
    }
    ScaleFitHistogramCountsLinear(n + 2, duration().bins, &duration().maximumValue, &duration().totalCount);
  }
  void FillAmplitude(const std::vector<Gaussian>& mixture, double total) {
    BuildFitAmplitudeHistogram(&frame);
    ASSERT_NE(amplitude().bins, nullptr);
    const int n = amplitude().ticks * amplitude().binsPerTick;
    const double w = amplitude().tickWidth / amplitude().binsPerTick;
    const auto cdf = [&](double x) {
      double s = 0;
      for (const Gaussian& g : mixture) s += g.weight * 0.5 * std::erfc(-(x - g.mean) / (g.sd * std::sqrt(2.0)));
      return s;
    };
    for (int k = 0; k <= n + 1; ++k) {
      const double lo = k == 0 ? -INFINITY : amplitude().firstAmplitude + (k - 1) * w;
      const double hi = k == n + 1 ? INFINITY : amplitude().firstAmplitude + k * w;
      amplitude().bins[k].count = std::lround(total * (cdf(hi) - cdf(lo)));
    }
    ScaleFitHistogramCountsLinear(n + 2, amplitude().bins, &amplitude().maximumValue, &amplitude().totalCount);
  }
  void StartDuration(const std::vector<Exponential>& start) {
    duration().componentCount = static_cast<int>(start.size());
    for (std::size_t j = 0; j < start.size(); ++j) duration().components[j] = {start[j].weight, start[j].tau, 0.0};
  }
  void StartAmplitude(const std::vector<Gaussian>& start) {
    amplitude().componentCount = static_cast<int>(start.size());
    for (std::size_t j = 0; j < start.size(); ++j)
      amplitude().components[j] = {start[j].weight, start[j].mean, start[j].sd, 0.0};
  }
  // Runs Automatic Fit's job with a tight tolerance.
  std::int32_t Fit(FitMethodKind kind, double tolerance = 1e-10, int iterations = 200) {
    if (kind == kAmplitudeFitMethods) {
      amplitude().fractionalTolerance = tolerance;
      amplitude().maximumIterations = iterations;
    } else {
      duration().fractionalTolerance = tolerance;
      duration().maximumIterations = iterations;
    }
    HistogramFitRun run;
    FitJob job{};
    EXPECT_TRUE(BuildFitHistogramJob(&frame, kind, &run, &job));
    double value = 0;
    return RunHistogramPowellFit(&job, &value);
  }
  // The log likelihood the fit-parameter windows show: saturated minus objective.
  double ShownDurationLikelihood() {
    double p[kFitParameterCapacity] = {};
    GetFitDurationParameters(&duration(), p, kFitParameterCapacity);
    return ComputeFitDurationSaturatedLogLikelihood(&duration()) - ComputeFitDurationObjective(&duration(), p, kFitParameterCapacity);
  }
  double ShownAmplitudeLikelihood() {
    double p[kFitParameterCapacity] = {};
    GetFitAmplitudeParameters(&amplitude(), p, kFitParameterCapacity);
    return ComputeFitAmplitudeSaturatedLogLikelihood(&amplitude()) -
           ComputeFitAmplitudeObjective(&amplitude(), p, kFitParameterCapacity);
  }

  HookLog log;
  const FitDriverHooks* previousDriver = nullptr;
  const FitViewHooks* previousView = nullptr;
};

// ---------------------------------------------------------------- noise-free histograms
TEST_F(HistogramFitTest, ExponentialsBehindExpectedCountsAreRecovered) {
  struct Case {
    const char* name;
    std::vector<Exponential> truth, start;
  } cases[] = {
      {"two", {{3e-4, 0.6}, {5e-3, 0.4}}, {{6e-4, 0.5}, {2.5e-3, 0.5}}},
      // 37 % of the mass lies beyond the default axis (1 s): the fit takes
      // only the bins on the axis.
      {"beyond the axis", {{1.0, 1.0}}, {{0.5, 1.0}}},
  };
  for (const Case& c : cases) {
    FreeFitDurationHistogramBins(&duration());
    ResetFitDurationHistogram(&duration());
    FillDuration(c.truth, 1e7);
    StartDuration(c.start);
    EXPECT_EQ(Fit(kDurationFitMethods), kFitConverged) << c.name;
    for (std::size_t j = 0; j < c.truth.size(); ++j) {
      EXPECT_NEAR(duration().components[j].timeConstant, c.truth[j].tau, 1e-3 * c.truth[j].tau) << c.name;
      EXPECT_NEAR(duration().components[j].weight, c.truth[j].weight, 1e-3 * c.truth[j].weight) << c.name;
    }
    EXPECT_NEAR(ShownDurationLikelihood(), 0.0, 1.0) << c.name;
    // The areas give back the counts on the axis.
    double areas = 0;
    for (std::size_t j = 0; j < c.truth.size(); ++j) areas += duration().components[j].area;
    double onAxis = 0;
    for (int k = 1; k <= 100; ++k)
      if (!(duration().bins[k].excluded & kFitBinExcluded)) onAxis += duration().bins[k].count;
    EXPECT_NEAR(areas * IntegrateFitExponentialOverIncludedBins(&duration()), onAxis, 1e-6 * onAxis) << c.name;
  }
}

TEST_F(HistogramFitTest, GaussiansBehindExpectedCountsAreRecovered) {
  struct Case {
    const char* name;
    double first, tickWidth;
    int binsPerTick, ticks;
    std::vector<Gaussian> truth, start;
  } cases[] = {
      {"two", -2.0, 1.0, 20, 6, {{0.3, 0.0, 0.3}, {0.7, 2.0, 0.4}}, {{0.5, 0.3, 0.6}, {0.5, 1.7, 0.8}}},
      // A third of a bin wide: the exact bin masses keep its width.
      {"narrow", 0.0, 1.0, 20, 2, {{1.0, 1.0125, 0.05 / 3}}, {{1.0, 1.02, 0.05 / 1.5}}},
  };
  for (const Case& c : cases) {
    FreeFitAmplitudeHistogramBins(&amplitude());
    ResetFitAmplitudeHistogram(&amplitude());
    amplitude().firstAmplitude = c.first;
    amplitude().tickWidth = c.tickWidth;
    amplitude().binsPerTick = c.binsPerTick;
    amplitude().ticks = c.ticks;
    FillAmplitude(c.truth, 1e7);
    StartAmplitude(c.start);
    EXPECT_EQ(Fit(kAmplitudeFitMethods), kFitConverged) << c.name;
    for (std::size_t j = 0; j < c.truth.size(); ++j) {
      const FitAmplitudeComponent& got = amplitude().components[j];
      EXPECT_NEAR(got.weight, c.truth[j].weight, 1e-3 * c.truth[j].weight) << c.name;
      EXPECT_NEAR(got.mean, c.truth[j].mean, 1e-3 * c.truth[j].sd) << c.name;
      EXPECT_NEAR(got.sd, c.truth[j].sd, 1e-3 * c.truth[j].sd) << c.name;
    }
    EXPECT_NEAR(ShownAmplitudeLikelihood(), 0.0, 1.0) << c.name;
  }
}

// ---------------------------------------------------------------- simulated dwell times
// Dwell times of an exponential mixture by the inverse of its distribution
// functions: pick a component by its weight, then t = -tau ln(1 - u).
std::vector<double> SimulateDwells(const std::vector<Exponential>& mixture, int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> t;
  for (int i = 0; i < count; ++i) {
    double pick = uniform(rng);
    std::size_t j = 0;
    while (j + 1 < mixture.size() && pick >= mixture[j].weight) pick -= mixture[j++].weight;
    t.push_back(-mixture[j].tau * std::log(1.0 - uniform(rng)));
  }
  return t;
}

// Standard errors of (tau1, tau2) from the curvature of the objective in
// (tau1, tau2, w1), with w2 = 1 - w1.
std::vector<double> TimeConstantErrors(const FitDurationHistogramData* data, const double* fitted) {
  const double x0[3] = {fitted[0], fitted[2], fitted[1]};
  const auto f = [&](const double* x) {
    double p[kFitParameterCapacity] = {x[0], x[2], x[1], 1.0 - x[2]};
    return ComputeFitDurationObjective(data, p, kFitParameterCapacity);
  };
  double h[3], hess[3][3];
  for (int i = 0; i < 3; ++i) h[i] = 1e-3 * x0[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int si : {-1, 1})
        for (int sj : {-1, 1}) {
          double x[3] = {x0[0], x0[1], x0[2]};
          x[i] += si * h[i];
          x[j] += sj * h[j];
          sum += si * sj * f(x);
        }
      hess[i][j] = sum / (4 * h[i] * h[j]);
    }
  // The diagonal of the inverse by cofactors.
  const auto cof = [&](int r, int c) {
    const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return hess[r0][c0] * hess[r1][c1] - hess[r0][c1] * hess[r1][c0];
  };
  const double det = hess[0][0] * cof(0, 0) + hess[0][1] * cof(0, 1) + hess[0][2] * cof(0, 2);
  return {std::sqrt(cof(0, 0) / det), std::sqrt(cof(1, 1) / det)};
}

TEST_F(HistogramFitTest, SimulatedDwellsGiveTheMixtureWithinItsErrors) {
  const std::vector<Exponential> truth = {{3e-4, 0.6}, {5e-3, 0.4}};
  const std::vector<double> dwells = SimulateDwells(truth, 20000, 20240601);
  for (double t : dwells) AddLevel(1e-12, t);
  duration().filterFrequency = 1e7;
  duration().firstDecade = -6;
  BuildFitDurationHistogram(&frame);
  StartDuration({{6e-4, 0.5}, {2.5e-3, 0.5}});
  ASSERT_EQ(Fit(kDurationFitMethods), kFitConverged);
  double fitted[kFitParameterCapacity] = {};
  GetFitDurationParameters(&duration(), fitted, kFitParameterCapacity);
  const std::vector<double> errors = TimeConstantErrors(&duration(), fitted);
  for (int j = 0; j < 2; ++j) {
    EXPECT_NEAR(duration().components[j].timeConstant, truth[j].tau, 3 * errors[j]) << j;
    EXPECT_NEAR(duration().components[j].weight, truth[j].weight, 0.02) << j;
    EXPECT_LT(errors[j], 0.05 * truth[j].tau) << j;
  }

  // Durations included from 0.1 ms to 1 s, one exponential: the maximum
  // likelihood time constant of a left-truncated exponential is the mean
  // excess over the truncation point t0, the first included bin edge.
  LevelFilterCriteria& set = document->levels.criteria[LevelSetLevel];
  set.durationMode = FilterInclude;
  set.durationLow = 1e-4;
  set.durationHigh = 1.0;
  BuildFitDurationHistogram(&frame);
  int first = 1;
  while (duration().bins[first].excluded & kFitBinExcluded) ++first;
  const double t0 = GetFitDurationBinEdge(&duration(), first - 1);
  EXPECT_GE(t0, 1e-4);
  double excess = 0;
  int n = 0;
  for (double t : dwells)
    if (t >= t0) {
      excess += t - t0;
      ++n;
    }
  StartDuration({{2e-3, 1.0}});
  ASSERT_EQ(Fit(kDurationFitMethods), kFitConverged);
  EXPECT_NEAR(duration().components[0].timeConstant, excess / n, 0.01 * excess / n);
}

// ---------------------------------------------------------------- the stopping rule
// The texts of the messages shown while a presenter of this file is installed.
std::vector<std::string> gShownMessages;
int KeepMessage(const MessageBoxRequest& request) {
  gShownMessages.push_back(request.text);
  return MessageBoxAnswerOk;
}

// Amplitudes of a Gaussian mixture (A), from a fixed seed.
std::vector<double> SimulateAmplitudes(const std::vector<Gaussian>& mixture, int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> a;
  for (int i = 0; i < count; ++i) {
    double pick = uniform(rng);
    std::size_t j = 0;
    while (j + 1 < mixture.size() && pick >= mixture[j].weight) pick -= mixture[j++].weight;
    a.push_back((mixture[j].mean + mixture[j].sd * normal(rng)) * 1e-12);
  }
  return a;
}

// The start fitprobe --fit N gives N terms on the autoscaled axes: means at
// equal steps across the amplitude axis, a quarter step wide, equal
// weights; time constants at equal steps in decades across the included
// duration bins.
void StartAsTheProbe(FitAmplitudeHistogramData* a, int n) {
  const double step = a->ticks * a->tickWidth / (n + 1);
  a->componentCount = n;
  for (int j = 0; j < n; ++j) a->components[j] = {1.0 / n, a->firstAmplitude + (j + 1) * step, step / 4.0, 0.0};
}
void StartAsTheProbe(FitDurationHistogramData* d, int n) {
  double low = 0.0, high = 0.0;
  GetFitDurationIncludedDecades(d, &low, &high);
  d->componentCount = n;
  for (int j = 0; j < n; ++j) d->components[j] = {1.0 / n, std::pow(10.0, low + (j + 1) * (high - low) / (n + 1)), 0.0};
}

// Every fit that reports success lies at the optimum, as an independent
// optimiser (scipy, from the fit's end point, on the same bins) finds it,
// and has no term on a single bin; every other fit says why. Tables of the
// kinds that ended short of their optimum or on a collapsed term before:
// overlapping levels along a curved valley, a lower level cut by a detection
// threshold (whose term collapses onto the first bin), five overlapping
// levels, and dwell times of two to four exponentials; 300 to 1,000,000
// openings from fixed seeds, fitted at the default settings from fitprobe's
// start. Amplitude histograms are binned directly from their samples, so
// that a million openings cost no more than their bins.
TEST_F(HistogramFitTest, FitsThatReportSuccessLieAtTheOptimumOfAnIndependentOptimiser) {
  struct Case {
    const char* name;
    std::vector<Gaussian> levels;     // amplitude fits
    std::vector<Exponential> dwells;  // duration fits
    int openings;
    std::uint64_t seed;
    double threshold = -HUGE_VAL;     // openings below this amplitude (pA) are not detected
  };
  const std::vector<Gaussian> three = {{0.45, 1.0, 0.3}, {0.35, 1.7, 0.3}, {0.2, 2.3, 0.3}};
  const std::vector<Gaussian> two = {{0.55, 1.0, 0.3}, {0.45, 1.5, 0.3}};
  const std::vector<Gaussian> cut = {{0.45, 0.6, 0.3}, {0.55, 1.6, 0.4}};
  const std::vector<Gaussian> five = {{5 / 15.0, 1.0, 0.3}, {4 / 15.0, 1.6, 0.3}, {3 / 15.0, 2.2, 0.3},
                                      {2 / 15.0, 2.8, 0.3}, {1 / 15.0, 3.4, 0.3}};
  const std::vector<Case> cases = {
      {"two close levels", two, {}, 300, 7101},
      {"two close levels", two, {}, 100000, 7102},
      {"three levels along a curved valley", three, {}, 3000, 7201},
      {"three levels along a curved valley", three, {}, 200000, 7202},
      {"three levels along a curved valley", three, {}, 1000000, 7203},
      {"a level cut by the threshold", cut, {}, 300000, 7301, 0.6},
      {"a level cut by the threshold", cut, {}, 1000000, 7302, 0.6},
      {"one amplitude repeated", {{0.9, 1.0, 0.4}, {0.1, 1.52, 0.0}}, {}, 100000, 7303},
      {"one amplitude repeated", {{0.7, 1.0, 0.4}, {0.3, 2.21, 0.0}}, {}, 10000, 7304},
      {"five levels", five, {}, 3000, 7401},
      {"five levels", five, {}, 100000, 7402},
      {"five levels", five, {}, 1000000, 7403},
      {"two exponentials", {}, {{5e-4, 0.7}, {8e-3, 0.3}}, 50000, 7501},
      {"three exponentials", {}, {{3e-4, 0.5}, {3e-3, 0.3}, {4e-2, 0.2}}, 20000, 7502},
      {"four exponentials", {}, {{2e-4, 0.4}, {1e-3, 0.3}, {5e-3, 0.2}, {2.5e-2, 0.1}}, 50000, 7503},
  };
  int converged = 0;
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ", " + std::to_string(c.openings) + " openings";
    const bool amplitudeFit = !c.levels.empty();
    document->levels.count = 0;
    std::vector<double> p;
    if (amplitudeFit) {
      std::vector<double> amplitudes;
      for (double a : SimulateAmplitudes(c.levels, 2 * c.openings, c.seed))
        if (a >= c.threshold * 1e-12 && static_cast<int>(amplitudes.size()) < c.openings) amplitudes.push_back(a);
      // Autoscale's axis depends only on the smallest and the largest.
      AddLevel(*std::min_element(amplitudes.begin(), amplitudes.end()), 1e-3);
      AddLevel(*std::max_element(amplitudes.begin(), amplitudes.end()), 1e-3);
      FreeFitAmplitudeHistogramBins(&amplitude());
      ResetFitAmplitudeHistogram(&amplitude());
      AutoscaleFitAmplitudeHistogram(&frame);
      ASSERT_NE(amplitude().bins, nullptr) << name;
      const int bins = amplitude().ticks * amplitude().binsPerTick;
      const double w = amplitude().tickWidth / amplitude().binsPerTick;
      for (int k = 0; k <= bins + 1; ++k) amplitude().bins[k].count = 0;
      for (double a : amplitudes) {
        const std::int32_t k = FindFitHistogramBin((a / kPicoampere - amplitude().firstAmplitude) / w, bins);
        if (k >= 0) ++amplitude().bins[k].count;
      }
      ScaleFitHistogramCountsLinear(bins + 2, amplitude().bins, &amplitude().maximumValue, &amplitude().totalCount);
      StartAsTheProbe(&amplitude(), static_cast<int>(c.levels.size()));
    } else {
      for (double t : SimulateDwells(c.dwells, c.openings, c.seed)) AddLevel(1e-12, t);
      AutoscaleFitDurationHistogram(&frame);
      ASSERT_NE(duration().bins, nullptr) << name;
      StartAsTheProbe(&duration(), static_cast<int>(c.dwells.size()));
    }
    const FitMethodKind kind = amplitudeFit ? kAmplitudeFitMethods : kDurationFitMethods;
    gShownMessages.clear();
    const MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    const std::int32_t reason = Fit(kind, 1e-4, 20);
    SetMessageBoxPresenter(previous);
    const std::vector<std::string> said = gShownMessages;

    p.assign(kFitParameterCapacity, 0.0);
    ReferenceFit reference;
    double objective = 0.0;
    if (amplitudeFit) {
      p.resize(GetFitAmplitudeParameters(&amplitude(), p.data(), kFitParameterCapacity));
      FitAmplitudeHistogramView view;
      ASSERT_TRUE(DescribeFitAmplitudeHistogram(&amplitude(), &view));
      objective = ComputeMixtureNegLogLikelihood(&view.histogram, p.data(), kFitParameterCapacity);
      reference = RunGaussianReference(view.histogram, p, view.histogram.binWidth / 10.0);
    } else {
      p.resize(GetFitDurationParameters(&duration(), p.data(), kFitParameterCapacity));
      FitDurationHistogramView view;
      ASSERT_TRUE(DescribeFitDurationHistogram(&duration(), &view));
      objective = ComputeExponentialNegLogLikelihood(&view.histogram, p.data(), kFitParameterCapacity);
      reference = RunExponentialReference(view.histogram, p);
    }
    ASSERT_TRUE(reference.ran) << reference.error;
    // The optimiser computes the same objective from the same bins.
    EXPECT_NEAR(reference.start, objective, 1e-9 * std::fabs(objective) + 1e-6) << name;
    if (reason == kFitConverged) {
      ++converged;
      EXPECT_LT(reference.start - reference.optimum, 0.05)
          << name << ": reported converged " << reference.start - reference.optimum << " short of the optimum";
      EXPECT_TRUE(said.empty()) << name;
      if (amplitudeFit) {
        const double tenthOfBin = amplitude().tickWidth / (amplitude().binsPerTick * 10.0);
        for (int j = 0; j < amplitude().componentCount; ++j)
          EXPECT_GT(amplitude().components[j].sd, tenthOfBin * 1.01) << name << ": term " << j + 1 << " collapsed";
      }
      continue;
    }
    // Any other end says why, with the message of its reason.
    ASSERT_EQ(said.size(), 1u) << name << ": " << reason;
    const char* expected = reason == kFitNotConverged  ? "Exceeded the maximum iteration"
                           : reason == kFitOutOfRange  ? "outside of the visible range"
                           : reason == kFitCollapsed   ? "has shrunk to a tenth of a bin"
                                                       : "?";
    EXPECT_NE(said[0].find(expected), std::string::npos) << name << ": " << said[0];
    if (reason == kFitCollapsed) {
      // The message names a term that sits on one bin (its width at the
      // floor of a tenth of a bin, or a hair above it), and the terms stay
      // where the fit left them.
      const double tenthOfBin = amplitude().tickWidth / (amplitude().binsPerTick * 10.0);
      const std::size_t at = said[0].find("term ");
      ASSERT_NE(at, std::string::npos) << said[0];
      const int named = std::atoi(said[0].c_str() + at + 5);
      ASSERT_GT(named, 0) << said[0];
      ASSERT_LE(named, amplitude().componentCount) << said[0];
      EXPECT_LT(amplitude().components[named - 1].sd, tenthOfBin * 1.5) << name;
    }
  }
  // Most of them get there within the default limit.
  EXPECT_GT(converged, static_cast<int>(cases.size()) / 2);
}

// ---------------------------------------------------------------- terms the data cannot see
// A term that the included bins cannot see leaves the objective flat in its
// parameters, so a fit started there stops at once and would call that
// convergence. It ends with the message that asks for a better start.
// 20,000 dwells of 1 ms and 10 ms on an axis from 10 ns; the bins below the
// dead time of a 5 kHz filter (33 us) take no part.
TEST_F(HistogramFitTest, FitsFromUnseenStartsNeverEndConverged) {
  for (double t : SimulateDwells({{1e-3, 0.6}, {1e-2, 0.4}}, 20000, 20240718)) AddLevel(1e-12, t);
  duration().filterFrequency = 5000;
  AutoscaleFitDurationHistogram(&frame);
  ASSERT_NE(duration().bins, nullptr);
  ASSERT_EQ(duration().firstDecade, -8);
  const std::vector<std::vector<Exponential>> starts = {
      {{2e-8, 1.0}},
      {{2e-8, 0.5}, {3e-8, 0.5}},
      {{2e-3, 0.5}, {2e-8, 0.5}},
  };
  for (const std::vector<Exponential>& start : starts) {
    messages.clear();
    StartDuration(start);
    ExpectMessage();
    EXPECT_EQ(Fit(kDurationFitMethods, 1e-4, 20), kFitOutOfRange) << start.size() << " terms";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("outside of the visible range"), std::string::npos) << messages[0];
  }
}

// ---------------------------------------------------------------- the driver
TEST_F(HistogramFitTest, DriverStopsWithItsMessages) {
  amplitude().firstAmplitude = -2.0;
  amplitude().ticks = 6;
  FillAmplitude({{1.0, 1.0, 0.3}}, 1e4);
  struct Case {
    const char* name;
    int maxIterations;
    double startMean;
    std::vector<std::int32_t> keys;
    std::int32_t reason;
    const char* message;  // none for a converged fit
    int drawings;         // -1: not counted
  } cases[] = {
      {"no iterations", 0, 1.2, {}, kFitNotConverged, "Exceeded the maximum iteration", 0},
      {"mean off the axis", 20, -5.0, {}, kFitOutOfRange, "outside of the visible range", 1},
      {"cancel key", 20, 1.2, {'A', kFitBreakKey}, kFitAborted, "The fit has been aborted!", 1},
      {"other keys are swallowed", 20, 1.2, {'A', 'B'}, kFitConverged, nullptr, -1},
  };
  for (const Case& c : cases) {
    log = HookLog{};
    log.keys = c.keys;
    messages.clear();
    StartAmplitude({{1.0, c.startMean, 0.5}});
    amplitude().maximumIterations = c.maxIterations;
    document->lineSearchIterationLimit = -1;
    HistogramFitRun run;
    FitJob job{};
    ASSERT_TRUE(BuildFitHistogramJob(&frame, kAmplitudeFitMethods, &run, &job));
    if (c.message != nullptr) ExpectMessage();
    double value = 0;
    EXPECT_EQ(RunHistogramPowellFit(&job, &value), c.reason) << c.name;
    ASSERT_EQ(messages.size(), c.message != nullptr ? 1u : 0u) << c.name;
    if (c.message != nullptr) {
      EXPECT_NE(messages[0].find(c.message), std::string::npos) << c.name << ": " << messages[0];
    }
    if (c.drawings >= 0) {
      EXPECT_EQ(log.drawings, c.drawings) << c.name;
    }
    EXPECT_TRUE(log.keys.empty()) << c.name;
    EXPECT_EQ(document->lineSearchIterationLimit, c.maxIterations) << c.name;
    // Every end repaints the histogram and its fit parameters.
    EXPECT_EQ(log.redraws, (std::vector<std::uint32_t>{FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters}))
        << c.name;
  }
  // The clamped mean stays in the component.
  StartAmplitude({{1.0, -5.0, 0.5}});
  amplitude().maximumIterations = 20;
  HistogramFitRun run;
  FitJob job{};
  ASSERT_TRUE(BuildFitHistogramJob(&frame, kAmplitudeFitMethods, &run, &job));
  ExpectMessage();
  double value = 0;
  RunHistogramPowellFit(&job, &value);
  EXPECT_EQ(amplitude().components[0].mean, -2.0);
}

// A fit ends collapsed on the terms whose widths lie less than a standard
// error above their floor of a tenth of a bin, and its message names those
// terms, however narrow the others are. Here a few dozen openings of one
// amplitude (0.3 bin wide) sit on a broad level, whose counts in the bins
// beside them say next to nothing of their width; a million openings of
// another amplitude, alone on the axis and only a hair wider than the
// floor, give their width to a few standard errors. The counts are the
// mixture's expected counts, so the fit ends where it starts.
TEST_F(HistogramFitTest, ACollapsedFitNamesTheTermsItFoundCollapsedNotTheNarrowest) {
  const Gaussian few = {60, 2.05, 0.03}, many = {1e6, 4.55, 0.01085}, broad = {1e5, 2.0, 0.5},
                 fewMore = {60, 1.55, 0.03};
  struct Case {
    std::vector<Gaussian> terms;  // weights in openings
    std::string message;
  };
  const Case cases[] = {
      {{few, many, broad},
       "The standard deviation of term 1 has shrunk to a tenth of a bin: the term fits a single bin, not a current "
       "level. Please remove that term or give Pirnel a better initial estimate."},
      {{few, many, broad, fewMore},
       "The standard deviations of terms 1 and 4 have shrunk to a tenth of a bin: the terms fit single bins, not "
       "current levels. Please remove those terms or give Pirnel a better initial estimate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.size());
    FreeFitAmplitudeHistogramBins(&amplitude());
    ResetFitAmplitudeHistogram(&amplitude());
    amplitude().firstAmplitude = 0.0;
    amplitude().tickWidth = 1.0;
    amplitude().binsPerTick = 10;
    amplitude().ticks = 6;
    double total = 0;
    for (const Gaussian& g : c.terms) total += g.weight;
    std::vector<Gaussian> mixture = c.terms;
    for (Gaussian& g : mixture) g.weight /= total;
    FillAmplitude(mixture, total);
    StartAmplitude(mixture);
    gShownMessages.clear();
    const MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
    const std::int32_t reason = Fit(kAmplitudeFitMethods, 1e-4, 20);
    SetMessageBoxPresenter(previous);
    EXPECT_EQ(reason, kFitCollapsed);
    EXPECT_EQ(gShownMessages, std::vector<std::string>{c.message});
    EXPECT_LT(amplitude().components[1].sd, amplitude().components[0].sd) << "the named term is not the narrowest";
  }
}

// Where every term has collapsed, no term is to be removed: the current
// levels are narrower than the bins can show, and the message asks for
// narrower bins. Here two amplitudes, each a twentieth of a bin wide.
TEST_F(HistogramFitTest, AFitWhoseEveryTermCollapsedAsksForNarrowerBins) {
  FreeFitAmplitudeHistogramBins(&amplitude());
  ResetFitAmplitudeHistogram(&amplitude());
  amplitude().firstAmplitude = 0.0;
  amplitude().tickWidth = 1.0;
  amplitude().binsPerTick = 10;
  amplitude().ticks = 6;
  const std::vector<Gaussian> mixture = {{0.6, 2.04, 0.005}, {0.4, 3.53, 0.005}};
  FillAmplitude(mixture, 10000);
  StartAmplitude({{0.5, 2.0, 0.3}, {0.5, 3.5, 0.3}});
  gShownMessages.clear();
  const MessageBoxPresenter previous = SetMessageBoxPresenter(KeepMessage);
  EXPECT_EQ(Fit(kAmplitudeFitMethods, 1e-4, 20), kFitCollapsed);
  SetMessageBoxPresenter(previous);
  EXPECT_EQ(gShownMessages,
            std::vector<std::string>{"Every term's standard deviation has shrunk to a tenth of a bin: the current levels "
                                     "are narrower than the bins can show. Please make the bins narrower (more "
                                     "\"Bins/tick:\" in Amplitude Histogram Scaling) and fit again."});
}

TEST_F(HistogramFitTest, DriverRefusesJobsItCannotRun) {
  // No bins yet.
  HistogramFitRun run;
  FitJob job{};
  EXPECT_FALSE(BuildFitHistogramJob(&frame, kDurationFitMethods, &run, &job));
  // Component counts outside 1 .. 10.
  BuildFitDurationHistogram(&frame);
  for (int count : {0, 11}) {
    duration().componentCount = count;
    EXPECT_FALSE(BuildFitHistogramJob(&frame, kDurationFitMethods, &run, &job)) << count;
  }
  // A job without the run it was built on.
  duration().componentCount = 1;
  ASSERT_TRUE(BuildFitHistogramJob(&frame, kDurationFitMethods, &run, &job));
  job.frame = nullptr;
  double value = 0;
  EXPECT_EQ(RunHistogramPowellFit(&job, &value), kFitRefused);
  EXPECT_EQ(log.drawings, 0);
  EXPECT_TRUE(log.redraws.empty());
}

// ---------------------------------------------------------------- a published reference
// 125 dwell times analysed by an independent published program: two
// exponentials, density truncated to the range of the data, maximum
// likelihood time constants 0.03701 and 1.0730.
class RealDataHistogramFit : public HistogramFitTest {};

TEST_F(RealDataHistogramFit, PublishedDwellListGivesThePublishedTimeConstants) {
  const std::string path = std::string(HOLMIRA_DATA_DIR) + "/event_tables/intervals.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "the shared dwell list " << path << " is missing (HOLMIRA_DATA_DIR)";
  std::vector<double> dwells;
  for (double v; in >> v;) dwells.push_back(v);
  ASSERT_EQ(dwells.size(), 125u);

  // One sweep whose events lie at the cumulative sums: its levels are the dwells.
  double end = 0;
  for (std::size_t i = 0; i < dwells.size(); ++i) {
    end += dwells[i];
    FitEventRecord& e = document->events.records[document->events.count++];
    const bool opening = i % 2 == 0;
    e = FitEventRecord{1, end, opening ? 0.0 : 1e-12, opening ? 1e-12 : 0.0, opening ? 1 : 0, 0.0};
  }
  AddSweep(end);
  document->levels.criteria[LevelSetLevel].positionKind = PositionAll;
  RebuildFitLevelsAfterRead(&frame);
  ASSERT_EQ(document->levels.count, 125);
  for (int i = 0; i < 125; ++i) ASSERT_NEAR(document->levels.records[i].duration, dwells[i], 1e-12) << i;

  // 1 ms .. 10 s in 4000 bins; included from the shortest value's bin to the longest's.
  duration().firstDecade = -3;
  duration().decades = 4;
  duration().binsPerDecade = 1000;
  const auto edgeBelow = [&](double t) { return std::pow(10.0, -3 + std::floor(1000 * (std::log10(t) + 3)) / 1000.0); };
  const auto edgeAbove = [&](double t) { return std::pow(10.0, -3 + (std::floor(1000 * (std::log10(t) + 3)) + 1) / 1000.0); };
  LevelFilterCriteria& set = document->levels.criteria[LevelSetLevel];
  set.durationMode = FilterInclude;
  set.durationLow = edgeBelow(*std::min_element(dwells.begin(), dwells.end())) * (1 - 1e-9);
  set.durationHigh = edgeAbove(*std::max_element(dwells.begin(), dwells.end())) * (1 + 1e-9);
  RecomputeFitSelection(&frame, false);
  ASSERT_EQ(duration().totalCount, 125);
  StartDuration({{0.036, 0.2}, {1.1, 0.8}});
  EXPECT_EQ(Fit(kDurationFitMethods), kFitConverged);
  EXPECT_NEAR(duration().components[0].timeConstant, 0.03701, 1e-3 * 0.03701);
  EXPECT_NEAR(duration().components[1].timeConstant, 1.0730, 1e-3 * 1.0730);
}

}  // namespace
