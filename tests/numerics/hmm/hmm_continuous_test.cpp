// Continuous time model: the kernel tables against values computed here from
// their definition, the likelihood and posteriors against enumeration of all
// paths, and estimation on traces made by an independent generator that
// passes a continuous-time channel through the kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "hmm_reference.h"
#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The engine's kernel in continuous time (t in sample intervals): cut-off 0.4
// of the sampling rate, Gaussian window of 2.5 samples, support +-20 samples.
double KernelShape(double t) {
  const double w = 0.4 * t;
  const double u = 2.0 * kPi * 0.4 * t;
  const double sinc = std::fabs(u) < 1e-8 ? 1.0 : std::sin(u) / u;
  return std::exp(-w * w / 2.0) * sinc;
}

// The step response S(t) = integral of the unit-area kernel up to t, tabulated
// by Simpson's rule on a grid fine enough that linear interpolation between
// its points is exact to about 1e-9.
class ContinuousKernel {
 public:
  static constexpr double kHalf = 20.0;
  static constexpr int kPerSample = 4096;

  ContinuousKernel() {
    const int n = static_cast<int>(2 * kHalf * kPerSample);
    const double h = 1.0 / kPerSample;
    step_.assign(n + 1, 0.0);
    for (int i = 0; i < n; ++i) {
      const double a = -kHalf + i * h;
      step_[i + 1] = step_[i] + h / 6.0 * (KernelShape(a) + 4.0 * KernelShape(a + h / 2) + KernelShape(a + h));
    }
    area_ = step_[n];
    for (double& v : step_) v /= area_;
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
      const double a = -kHalf + i * h;
      e += h / 6.0 * (Sq(Unit(a)) + 4.0 * Sq(Unit(a + h / 2)) + Sq(Unit(a + h)));
    }
    energy_ = e;
  }

  // Unit-area kernel.
  double Unit(double t) const { return std::fabs(t) >= kHalf ? 0.0 : KernelShape(t) / area_; }
  double Energy() const { return energy_; }

  double Step(double t) const {
    if (t <= -kHalf) return 0.0;
    if (t >= kHalf) return 1.0;
    const double x = (t + kHalf) * kPerSample;
    const int i = static_cast<int>(x);
    const double f = x - i;
    return step_[i] * (1.0 - f) + step_[i + 1] * f;
  }

  // Mean of S over [a, a + 1], Simpson on 512 panels.
  double StepMean(double a) const {
    const int n = 512;
    const double h = 1.0 / n;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = a + i * h;
      s += h / 6.0 * (Step(x) + 4.0 * Step(x + h / 2) + Step(x + h));
    }
    return s;
  }

 private:
  static double Sq(double v) { return v * v; }
  std::vector<double> step_;
  double area_ = 1.0;
  double energy_ = 1.0;
};

const ContinuousKernel& Kernel() {
  static const ContinuousKernel k;
  return k;
}

// Convention of the model, with d the delay of the data: the channel takes
// the state m_j of a window (j samples back) at a moment spread evenly over
// (d - 1 - j, d - j], in sample intervals from the window's latest sample.
// Sample k back (at time -k) sees a step at moment u through S(-k - u).

// Expected weight of m_j in sample k back.
double StepWeight(int P, int d, int k, int j) {
  const ContinuousKernel& K = Kernel();
  // E S(-k - u) for the step into m_i, u uniform on (d - 1 - i, d - i]:
  // the mean of S over [i - k - d, i - k - d + 1].
  auto seen = [&](int i) { return K.StepMean(i - k - d); };
  if (j == 0) return seen(0);
  if (j == P - 1) return 1.0 - seen(P - 2);
  return seen(j) - seen(j - 1);
}

// Covariance, over the moment of the step into m_j, of what samples k and l
// back see of it.
double JumpNoise(int d, int j, int k, int l) {
  const ContinuousKernel& K = Kernel();
  const int n = 4096;
  double sk = 0.0, sl = 0.0, skl = 0.0;
  for (int i = 0; i < n; ++i) {
    const double u = d - 1 - j + (i + 0.5) / n;
    const double a = K.Step(-k - u), b = K.Step(-l - u);
    sk += a;
    sl += b;
    skl += a * b;
  }
  return skl / n - (sk / n) * (sl / n);
}

// White noise of unit variance per sample (after the kernel) that is present
// while the window holds m_r: from the step into m_r to the step out of it
// (into m_(r-1), moment spread over (d - r, d - r + 1]). The covariance it
// adds to samples k and l back is the expected integral, from start to end,
// of kernel(-k - u) kernel(-l - u) / energy: with F the running integral, the
// mean of F over the end interval minus its mean over the start interval.
class NoiseIntegral {
 public:
  static constexpr int kPerSample = 1024;
  NoiseIntegral(int k, int l) : lo_(-12.0 - std::max(k, l) - 2.0) {
    const ContinuousKernel& K = Kernel();
    const double hi = 14.0 - std::min(k, l);
    const int n = static_cast<int>((hi - lo_) * kPerSample);
    const double h = 1.0 / kPerSample;
    f_.assign(n + 1, 0.0);
    auto g = [&](double u) { return K.Unit(-k - u) * K.Unit(-l - u); };
    double left = g(lo_);
    for (int i = 0; i < n; ++i) {
      const double a = lo_ + i * h;
      const double right = g(a + h);
      f_[i + 1] = f_[i] + h / 6.0 * (left + 4.0 * g(a + h / 2) + right);
      left = right;
    }
    for (double& v : f_) v /= K.Energy();
  }
  double Total() const { return f_.back(); }
  // Mean of F over [a, a + 1] (trapezoid on the grid; F is flat outside it).
  double MeanOver(double a) const {
    const int i0 = static_cast<int>(std::lround((a - lo_) * kPerSample));
    auto at = [&](int i) { return i < 0 ? 0.0 : i >= static_cast<int>(f_.size()) ? Total() : f_[i]; };
    double s = 0.5 * (at(i0) + at(i0 + kPerSample));
    for (int i = 1; i < kPerSample; ++i) s += at(i0 + i);
    return s / kPerSample;
  }
  // Window position r of P: the newest state's noise runs on after the
  // window and the oldest state's before it, as their levels do.
  double Window(int P, int d, int r) const {
    if (r == 0) return Total() - MeanOver(d - 1.0);
    if (r == P - 1) return MeanOver(d - r);
    return MeanOver(d - r) - MeanOver(d - r - 1.0);
  }

 private:
  double lo_;
  std::vector<double> f_;
};

// ------------------------------------------------------------ tables

struct Tables {
  HmmStepKernel* kernel = nullptr;
  HmmContinuousTables* tables = nullptr;
  ~Tables() {
    FreeContinuousTables(tables);
    FreeStepKernel(kernel);
  }
};

// The engine's kernel and tables for a window of P samples (one meta-state of
// one state: the level-independent tables do not depend on it).
void BuildEngineTables(int P, bool noise, Tables* out) {
  out->kernel = BuildStepKernel(noise, P, 1);
  ASSERT_NE(out->kernel, nullptr);
  std::vector<std::int32_t> row(P, 0);
  const double level = 0.0;
  const std::int32_t cls = 0;
  ASSERT_EQ(BuildContinuousTimeTables(out->kernel, &out->tables, P, 1, &level, row.data(), &cls, 1), 0);
}

// The tables average the step response at the middle of each of 256
// sub-steps (a midpoint rule) and the kernel is normalised with a
// single-precision factor: both agree with the integrals to about 1e-6.
TEST(ContinuousTables, StepWeightsAndJumpNoiseEqualTheKernelIntegrals) {
  const int d = 1;
  for (int P : {2, 3, 4, 7, 12, 16}) {
    SCOPED_TRACE(P);
    Tables t;
    BuildEngineTables(P, false, &t);
    if (HasFatalFailure()) return;
    EXPECT_EQ(t.tables->window, P);
    for (int k = 0; k < P; ++k)
      for (int j = 0; j < P; ++j)
        EXPECT_NEAR(t.tables->stepWeights[k * P + j], StepWeight(P, d, k, j), 1e-5) << "W[" << k << "][" << j << "]";
    for (int j = 0; j < P - 1; ++j)
      for (int k = 0; k < P; ++k)
        for (int l = 0; l < P; ++l)
          EXPECT_NEAR(t.tables->jumpNoise[(j * P + k) * P + l], JumpNoise(d, j, k, l), 2e-6)
              << "G" << j << "[" << k << "][" << l << "]";
  }
}

// Autocovariance of unit white noise through the kernel at a lag of k
// samples, relative to its variance.
double FilteredNoiseCorrelation(int k) {
  const ContinuousKernel& K = Kernel();
  const int perSample = 2048;
  double s = 0.0;
  for (int i = -25 * perSample; i < 25 * perSample; ++i) {
    const double u = (i + 0.5) / perSample;
    s += K.Unit(u) * K.Unit(u - k) / perSample;
  }
  return s / K.Energy();
}

// The noise matrices integrate from a start sub-step to an end sub-step on the
// grid of 256 sub-steps per sample (the trapezoid rule between them), so each
// limit may sit up to one sub-step away from where the continuous expectation
// puts it; one sub-step at the kernel's peak is worth peak^2 / energy / 256.
TEST(ContinuousTables, KernelNoiseMatricesEqualTheExpectedIntegrals) {
  const int d = 1;
  const ContinuousKernel& K = Kernel();
  const double perSubStep = K.Unit(0.0) * K.Unit(0.0) / K.Energy() / 256.0;
  for (int P : {2, 3, 5}) {
    SCOPED_TRACE(P);
    Tables t;
    BuildEngineTables(P, true, &t);
    if (HasFatalFailure()) return;
    ASSERT_NE(t.kernel->noiseMatrices, nullptr);
    for (int k = 0; k < P; ++k)
      for (int l = 0; l < P; ++l) {
        const NoiseIntegral f(k, l);
        for (int r = 0; r < P; ++r)
          EXPECT_NEAR(t.kernel->noiseMatrices[(r * P + k) * P + l], f.Window(P, d, r), 2.0 * perSubStep)
              << "K" << r << "[" << k << "][" << l << "]";
      }
  }
  // Without excess noise at preparation the matrices are not made.
  Tables plain;
  BuildEngineTables(3, false, &plain);
  EXPECT_EQ(plain.kernel->noiseMatrices, nullptr);
}

// A state held over the whole window shows its excess noise as white noise
// through the kernel: the matrices of all window positions add up to the
// filtered noise's covariance (short by about one sub-step per junction
// between positions).
TEST(ContinuousTables, KernelNoiseOfAHeldStateIsFilteredWhiteNoise) {
  const ContinuousKernel& K = Kernel();
  const double perSubStep = K.Unit(0.0) * K.Unit(0.0) / K.Energy() / 256.0;
  std::vector<double> correlation;
  for (int k = 0; k < 16; ++k) correlation.push_back(FilteredNoiseCorrelation(k));
  EXPECT_NEAR(correlation[0], 1.0, 1e-9);
  for (int P : {2, 3, 4, 8, 16}) {
    SCOPED_TRACE(P);
    Tables t;
    BuildEngineTables(P, true, &t);
    if (HasFatalFailure()) return;
    for (int k = 0; k < P; ++k)
      for (int l = 0; l < P; ++l) {
        double sum = 0.0;
        for (int r = 0; r < P; ++r) sum += t.kernel->noiseMatrices[(r * P + k) * P + l];
        EXPECT_NEAR(sum, correlation[std::abs(k - l)], P * perSubStep) << k << " " << l;
      }
  }
}

// A toy step response worked through by hand: 4 sub-steps per sample, the
// table covering one sample before and one after the centre, P = 3, delay 1.
TEST(ContinuousTables, HandWorkedToyStepResponse) {
  double step[8] = {0, 0, 0.25, 0.25, 0.5, 0.75, 1, 1};
  double kernel[8] = {};
  HmmStepKernel toy{};
  toy.stepTable = step;
  toy.kernel = kernel;
  toy.length = 8;
  toy.oversampling = 4;
  toy.startOffset = -1.0f;
  toy.delay = 1;
  toy.window = 3;
  const int P = 3;
  // Two states at 0 and -2 (classes 0 and 1); meta-states written current
  // state first: flat, one step one sample back, steps in and out.
  const std::vector<std::int32_t> rows = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
  const double levels[2] = {0.0, -2.0};
  const std::int32_t cls[2] = {0, 1};
  HmmContinuousTables* t = nullptr;
  ASSERT_EQ(BuildContinuousTimeTables(&toy, &t, P, 4, levels, rows.data(), cls, 2), 0);

  // Interval means of the padded response: 1/8 over the sample before the
  // centre, 13/16 over the one after, 0 before and 1 after those.
  const double w[3][3] = {{1.0 / 8, 11.0 / 16, 3.0 / 16}, {0, 1.0 / 8, 7.0 / 8}, {0, 0, 1}};
  for (int k = 0; k < P; ++k)
    for (int j = 0; j < P; ++j) EXPECT_DOUBLE_EQ(t->stepWeights[k * P + j], w[k][j]) << k << " " << j;
  // Step into m_0: only the latest sample sees it move, over (0,0,1/4,1/4);
  // step into m_1: the latest sample over (1/2,3/4,1,1), the one before over
  // (0,0,1/4,1/4).
  const double g[2][3][3] = {{{1.0 / 64, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                             {{11.0 / 256, 3.0 / 128, 0}, {3.0 / 128, 1.0 / 64, 0}, {0, 0, 0}}};
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < P; ++k)
      for (int l = 0; l < P; ++l)
        EXPECT_NEAR(t->jumpNoise[(j * P + k) * P + l], g[j][k][l], 1e-15) << j << " " << k << " " << l;

  // Jump classes from the step sizes (0,0), (2,0), (2,2), (0,0).
  EXPECT_EQ(t->jumpClassCount, 3);
  EXPECT_EQ(t->jumpClass[0], 0);
  EXPECT_EQ(t->jumpClass[1], 1);
  EXPECT_EQ(t->jumpClass[2], 2);
  EXPECT_EQ(t->jumpClass[3], 0);

  // Level design of (1,0,0): class 1 takes column 0 of W, class 0 the rest.
  const double* d1 = t->levelDesign + 1 * P * 2;
  const double design[3][2] = {{7.0 / 8, 1.0 / 8}, {1, 0}, {1, 0}};
  for (int k = 0; k < P; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_DOUBLE_EQ(d1[k * 2 + c], design[k][c]) << k << " " << c;

  // Jump covariances: 4 G_0 for (1,0,0), 4 (G_0 + G_1) for (0,1,0), none when flat.
  BuildJumpCovariance(t, levels, rows.data());
  for (int i = 0; i < P * P; ++i) {
    EXPECT_EQ(t->jumpCovariance[i], 0.0);
    EXPECT_DOUBLE_EQ(t->jumpCovariance[P * P + i], 4.0 * (&g[0][0][0])[i]);
    EXPECT_DOUBLE_EQ(t->jumpCovariance[2 * P * P + i], 4.0 * ((&g[0][0][0])[i] + (&g[1][0][0])[i]));
    EXPECT_EQ(t->jumpCovariance[3 * P * P + i], 0.0);
  }

  // Filtered design: x = (1, -1/2, 1/4) applied down the rows.
  std::vector<double> filters(4 * P);
  for (int m = 0; m < 4; ++m) {
    filters[m * P] = 1.0;
    filters[m * P + 1] = -0.5;
    filters[m * P + 2] = 0.25;
  }
  ProjectLevelDesign(t, filters.data());
  EXPECT_DOUBLE_EQ(t->filteredDesign[1 * 2 + 0], 7.0 / 8 - 0.5 + 0.25);
  EXPECT_DOUBLE_EQ(t->filteredDesign[1 * 2 + 1], 1.0 / 8);
  FreeContinuousTables(t);
}

// Noise matrices of a toy kernel by hand: 2 sub-steps per sample, P = 3,
// delay 1; the kernel 1 2 3 4 3 2 1 sits at indices 4..10 of 16, and lower
// indices are later moments. The noise of the middle state starts on either
// sub-step of one sample and ends on either of the next (the trapezoid sums of
// the four pairs, a single point counting as itself, weigh three consecutive
// products 1, 3, 1); the newest state's noise runs from its start to the
// kernel's low end, the oldest state's from the kernel's high end to its end.
TEST(ContinuousTables, HandWorkedToyNoiseMatrices) {
  const double kernel[16] = {0, 0, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0, 0, 0};
  const int P = 3;
  std::vector<double> m(P * P * P);
  ASSERT_EQ(ComputeKernelNoiseMatrices(m.data(), P, kernel, 16, 2, 1), 0);
  // In units of 2^2 x energy 44: samples 0, 1, 2 back see the middle
  // state's noise at kernel positions (6,7,8), (4,5,6), (2,3,4).
  const double expected[3][3][3] = {
      {{25, 3, 0}, {3, 1, 0}, {0, 0, 0}},
      {{66, 36, 3}, {36, 22, 3}, {3, 3, 1}},
      {{25, 45, 27}, {45, 113, 107}, {27, 107, 169}},
  };
  for (int r = 0; r < P; ++r)
    for (int k = 0; k < P; ++k)
      for (int l = 0; l < P; ++l)
        EXPECT_NEAR(m[(r * P + k) * P + l], expected[r][k][l] / 176.0, 1e-15) << r << " " << k << " " << l;
}

// ------------------------------------------------------------ enumeration

struct PosteriorLog {
  std::vector<std::vector<double>> gamma;  // [t][m]
};

void Observe(void* arg, std::int32_t, std::int32_t t, const double* gamma, std::int32_t m) {
  static_cast<PosteriorLog*>(arg)->gamma[t].assign(gamma, gamma + m);
}

// The emission of one window of states in the continuous time model, from
// its definition: mean W * levels; covariance = AR background + jump noise of
// every level step in the window + excess noise of every state through the
// kernel; conditional density of the latest sample given the others.
struct WindowEmission {
  std::vector<double> x;
  double sigma = 0.0, mu = 0.0;
};

WindowEmission EmitWindow(const std::vector<int>& states, const std::vector<double>& levels,
                          const std::vector<double>& excess, const std::vector<double>& r,
                          const double* w, const double* g, const double* k) {
  const int P = static_cast<int>(states.size());
  std::vector<std::vector<double>> c(P, std::vector<double>(P));
  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j) c[i][j] = r[std::abs(i - j)];
  for (int lag = 0; lag + 1 < P; ++lag) {
    const double step = levels[states[lag]] - levels[states[lag + 1]];
    for (int i = 0; i < P; ++i)
      for (int j = 0; j < P; ++j) c[i][j] += step * step * g[(lag * P + i) * P + j];
  }
  if (k) {
    for (int lag = 0; lag < P; ++lag) {
      const double v = excess[states[lag]] * excess[states[lag]];
      for (int i = 0; i < P; ++i)
        for (int j = 0; j < P; ++j) c[i][j] += v * k[(lag * P + i) * P + j];
    }
  }
  std::vector<double> e0(P, 0.0);
  e0[0] = 1.0;
  const std::vector<double> z = hmmref::Solve(c, e0);
  WindowEmission em;
  em.x.resize(P);
  for (int i = 0; i < P; ++i) em.x[i] = z[i] / z[0];
  double var = 0.0;
  for (int i = 0; i < P; ++i) var += em.x[i] * c[0][i];
  em.sigma = std::sqrt(var);
  for (int i = 0; i < P; ++i) {
    double mean = 0.0;
    for (int j = 0; j < P; ++j) mean += w[i * P + j] * levels[states[j]];
    em.mu += em.x[i] * mean;
  }
  return em;
}

struct BruteCase {
  const char* name;
  std::vector<double> phi;
  std::vector<double> excess;
  std::vector<float> y;
};

// Two states, every transition allowed: the likelihood is the sum over all
// paths of the states before the first sample (p of them, equally likely
// given the first state) and of one state per sample. The kernel tables are
// taken from the engine (they are checked against their integrals above);
// everything built from them is computed here.
class ContinuousEnumeration : public ::testing::TestWithParam<int> {};

std::vector<BruteCase> BruteCases() {
  const std::vector<float> y = {0.1e-12f, -0.3e-12f, -1.2e-12f, -1.9e-12f, -1.4e-12f, 0.2e-12f, -0.1e-12f, 0.4e-12f};
  return {
      {"order 1", {0.3}, {0.0, 0.0}, y},
      {"order 1, excess noise", {0.3}, {0.0, 0.45e-12}, y},
      {"order 2, excess noise", {0.3, -0.15}, {0.0, 0.45e-12}, {y.begin(), y.begin() + 7}},
  };
}

TEST_P(ContinuousEnumeration, LikelihoodAndPosteriorsEqualThePathSums) {
  const BruteCase c = BruteCases()[GetParam()];
  SCOPED_TRACE(c.name);
  const int p = static_cast<int>(c.phi.size());
  const int P = p + 1;
  const int T = static_cast<int>(c.y.size());
  const double dt = 1e-4;
  hmmtest::ModelSpec model;
  model.levels = {0.0, -2e-12};
  model.excess = c.excess;
  model.pi = {0.6, 0.4};
  model.rates = {{0, 800}, {1200, 0}};
  model.sigma = 0.6e-12;
  model.phi = c.phi;
  hmmtest::Run run;
  run.SetModel(model);
  run.SetSettings(dt, false, 100, 1e-6, true);
  run.AddSegment(c.y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmWorkspace* ws = r->estimator->workspace;
  ASSERT_EQ(ws->metaStateCount, 1 << P);

  // The model as the iteration will load it.
  std::vector<double> levels = {r->stateValues[0].level, r->stateValues[1].level};
  std::vector<double> excess = {r->stateValues[0].excessNoiseStd, r->stateValues[1].excessNoiseStd};
  std::vector<double> pi = {r->stateValues[0].initialProbability, r->stateValues[1].initialProbability};
  const double a[2][2] = {{1.0 - dt * r->rates[0][1], dt * r->rates[0][1]},
                          {dt * r->rates[1][0], 1.0 - dt * r->rates[1][0]}};
  const std::vector<double> rc = hmmref::Autocovariance(std::vector<double>(r->arCoefficients, r->arCoefficients + p),
                                                  r->backgroundNoiseStd, P);
  const bool withExcess = excess[0] + excess[1] > 1e-18;
  const double* kernelNoise = withExcess ? ws->kernel->noiseMatrices : nullptr;
  if (withExcess) {
    ASSERT_NE(kernelNoise, nullptr);
  }

  // Emissions of every window, indexed by its states as a binary number with
  // m_0 as the lowest digit.
  std::vector<WindowEmission> emission(1 << P);
  for (int code = 0; code < (1 << P); ++code) {
    std::vector<int> st(P);
    for (int k = 0; k < P; ++k) st[k] = (code >> k) & 1;
    emission[code] = EmitWindow(st, levels, excess, rc, ws->continuous->stepWeights, ws->continuous->jumpNoise,
                                kernelNoise);
  }
  auto density = [&](int t, int code) {
    const WindowEmission& em = emission[code];
    if (t < p) return 1.0 / em.sigma;
    float e = 0.0f;
    for (int k = 0; k <= p; ++k) e += c.y[t - k] * static_cast<float>(em.x[k]);
    const double z = (e - em.mu) / em.sigma;
    return std::exp(-z * z / 2.0) / em.sigma;
  };
  // The engine's index of every window.
  std::vector<int> engineIndex(1 << P, -1);
  for (int m = 0; m < ws->metaStateCount; ++m) {
    int code = 0;
    for (int k = 0; k < P; ++k) code |= ws->metaStates[m * P + k] << k;
    engineIndex[code] = m;
  }

  // s[0 .. p-1] before the first sample, s[p + t] the state of sample t; the
  // window of sample t is (s[p+t], .., s[t]).
  const int length = T + p;
  double total = 0.0;
  std::vector<std::vector<double>> marginal(T, std::vector<double>(1 << P, 0.0));
  for (int path = 0; path < (1 << length); ++path) {
    auto state = [&](int i) { return (path >> i) & 1; };
    auto window = [&](int t) {
      int code = 0;
      for (int k = 0; k < P; ++k) code |= state(p + t - k) << k;
      return code;
    };
    double weight = pi[state(p)] / (1 << p) * density(0, window(0));
    for (int t = 1; t < T; ++t) weight *= a[state(p + t - 1)][state(p + t)] * density(t, window(t));
    total += weight;
    for (int t = 0; t < T; ++t) marginal[t][window(t)] += weight;
  }

  PosteriorLog log;
  log.gamma.resize(T);
  ws->posteriorObserver = Observe;
  ws->posteriorObserverArgument = &log;
  const HmmStatus status = RunHmmIteration(r);
  ASSERT_TRUE(status == 0 || status == 1) << status;
  EXPECT_NEAR(r->logLikelihood, std::log(total), 1e-12 * std::fabs(std::log(total)));
  std::vector<int> best(T, 0);
  for (int t = 0; t < T; ++t) {
    double sums[2] = {};
    for (int code = 0; code < (1 << P); ++code) {
      const double expected = marginal[t][code] / total;
      ASSERT_EQ(log.gamma[t].size(), static_cast<std::size_t>(1 << P));
      EXPECT_NEAR(log.gamma[t][engineIndex[code]], expected, 1e-12) << "t=" << t << " window " << code;
      sums[code & 1] += expected;
    }
    best[t] = sums[1] > sums[0] ? 1 : 0;
  }
  // The most probable states come out one sample later (the kernel's delay).
  const std::vector<std::int32_t>& states = run.states(0);
  for (int t = 1; t < T; ++t) EXPECT_EQ(states[t], best[t - 1]) << t;
  EXPECT_EQ(states[0], best[0]);
  for (int t = 0; t < T; ++t) EXPECT_EQ(run.segment(0).levelSequence[t], static_cast<float>(levels[states[t]])) << t;
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinuousEnumeration, ::testing::Range(0, 3));

// ------------------------------------------------------------ estimation

// A continuous-time chain observed through the kernel: dwell times drawn from
// the exponential distribution of each state's exit rate, the current a step
// function of time passed through the unit-area kernel (each step into a new
// level seen through S), the state's own white noise present while it lasts
// (made on a grid of 16 points per sample and passed through the kernel, so
// that a state held for long shows variance excess^2), plus AR background
// noise at the sampling rate. Time is in sample intervals; sample n is at n.
struct Truth {
  std::vector<double> levels;
  std::vector<double> excess;
  std::vector<std::vector<double>> rates;  // 1/s
  double sigma = 0.0;
  std::vector<double> phi;
};

struct Trace {
  std::vector<float> y;
  std::vector<int> state;  // state at the moment of every sample
  std::vector<std::vector<int>> sampled;  // transitions between successive samples' states
};

Trace GenerateThroughKernel(const Truth& m, double dt, int T, std::uint64_t seed) {
  const ContinuousKernel& K = Kernel();
  std::mt19937_64 rng(seed);
  std::exponential_distribution<double> exponential(1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  const int n = static_cast<int>(m.levels.size());
  const double start = -200.0, end = T + 30.0;
  std::vector<double> times = {start};
  std::vector<int> states = {0};
  double t = start;
  int s = 0;
  while (t < end) {
    double out = 0.0;
    for (int j = 0; j < n; ++j)
      if (j != s) out += m.rates[s][j] * dt;
    t += exponential(rng) / out;
    double u = uniform(rng) * out;
    int next = s;
    for (int j = 0; j < n; ++j) {
      if (j == s) continue;
      next = j;
      u -= m.rates[s][j] * dt;
      if (u < 0.0) break;
    }
    s = next;
    times.push_back(t);
    states.push_back(s);
  }
  auto stateAt = [&](double x) {
    const std::size_t i = std::upper_bound(times.begin(), times.end(), x) - times.begin();
    return states[i - 1];
  };

  Trace out;
  out.y.assign(T, 0.0f);
  out.state.assign(T, 0);
  out.sampled.assign(n, std::vector<int>(n, 0));
  for (int i = 0; i < T; ++i) {
    out.state[i] = stateAt(i);
    if (i > 0) ++out.sampled[out.state[i - 1]][out.state[i]];
  }

  // Channel current through the kernel.
  std::vector<double> y(T, 0.0);
  std::size_t first = 1;
  for (int i = 0; i < T; ++i) {
    while (first < times.size() && times[first] <= i - ContinuousKernel::kHalf) ++first;
    double v = m.levels[states[first - 1]];
    for (std::size_t j = first; j < times.size() && times[j] < i + ContinuousKernel::kHalf; ++j)
      v += (m.levels[states[j]] - m.levels[states[j - 1]]) * K.Step(i - times[j]);
    y[i] = v;
  }

  // Excess noise: points at (j + 1/2) / 16, taps over +-12 samples.
  bool anyExcess = false;
  for (double e : m.excess) anyExcess = anyExcess || e > 0.0;
  if (anyExcess) {
    const int G = 16, reach = 12 * G;
    std::vector<double> taps(2 * reach);
    double energy = 0.0;
    for (int o = -reach; o < reach; ++o) {
      taps[o + reach] = K.Unit((o - 0.5) / G);  // sample n, point n * G - o
      energy += taps[o + reach] * taps[o + reach];
    }
    const double gain = 1.0 / std::sqrt(energy);
    const std::int64_t firstPoint = -static_cast<std::int64_t>(reach), lastPoint = static_cast<std::int64_t>(T) * G + reach;
    std::vector<double> noise(lastPoint - firstPoint);
    for (std::int64_t j = firstPoint; j < lastPoint; ++j)
      noise[j - firstPoint] = m.excess[stateAt((j + 0.5) / G)] * normal(rng);
    for (int i = 0; i < T; ++i) {
      double v = 0.0;
      for (int o = -reach; o < reach; ++o) v += taps[o + reach] * noise[static_cast<std::int64_t>(i) * G - o - firstPoint];
      y[i] += gain * v;
    }
  }

  // AR background, run in first.
  const int p = static_cast<int>(m.phi.size());
  std::vector<double> history(p, 0.0);
  for (int i = -500; i < T; ++i) {
    double v = m.sigma * normal(rng);
    for (int k = 0; k < p; ++k) v += m.phi[k] * history[k];
    for (int k = p - 1; k > 0; --k) history[k] = history[k - 1];
    if (p > 0) history[0] = v;
    if (i >= 0) out.y[i] = static_cast<float>(y[i] + v);
  }
  return out;
}

// Per-sample transition matrix of the chain, exp(Q dt), by its series.
std::vector<std::vector<double>> SampledTransitions(const std::vector<std::vector<double>>& rates, double dt) {
  const int n = static_cast<int>(rates.size());
  std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0)), term(n, std::vector<double>(n, 0.0)),
      sum(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      if (j != i) {
        q[i][j] = rates[i][j] * dt;
        q[i][i] -= q[i][j];
      }
    term[i][i] = sum[i][i] = 1.0;
  }
  for (int k = 1; k < 30; ++k) {
    std::vector<std::vector<double>> next(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l) next[i][j] += term[i][l] * q[l][j] / k;
    term = next;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) sum[i][j] += term[i][j];
  }
  return sum;
}

struct RecoverCase {
  const char* name;
  Truth truth;
  hmmtest::ModelSpec start;
  int samples;
  std::uint64_t seed;
  double drift;  // baseline rising linearly by this much over the trace (estimated when non-zero)
};

std::vector<RecoverCase> RecoverCases() {
  std::vector<RecoverCase> cases;
  {
    RecoverCase c{"two states", {}, {}, 100000, 11, 0.0};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.0};
    c.truth.rates = {{0, 300}, {500, 0}};
    c.truth.sigma = 0.5e-12;
    c.truth.phi = {0.2};
    c.start.levels = {0.0, -1.5e-12};
    c.start.rates = {{0, 200}, {700, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  {
    RecoverCase c{"dwell times of a few samples", {}, {}, 100000, 13, 0.0};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.0};
    c.truth.rates = {{0, 1000}, {1500, 0}};
    c.truth.sigma = 0.4e-12;
    c.truth.phi = {0.2};
    c.start.levels = {0.0, -1.5e-12};
    c.start.rates = {{0, 600}, {1000, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  {
    RecoverCase c{"excess noise, order 2", {}, {}, 100000, 12, 0.0};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.4e-12};
    c.truth.rates = {{0, 300}, {400, 0}};
    c.truth.sigma = 0.5e-12;
    c.truth.phi = {0.3, -0.1};
    c.start.levels = {0.0, -1.6e-12};
    c.start.excess = {0.0, 0.2e-12};
    c.start.rates = {{0, 200}, {600, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0, 0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  {
    RecoverCase c{"two open levels", {}, {}, 100000, 14, 0.0};
    c.truth.levels = {0.0, -1.2e-12, -2.8e-12};
    c.truth.excess = {0.0, 0.0, 0.0};
    c.truth.rates = {{0, 300, 0}, {500, 0, 400}, {0, 600, 0}};
    c.truth.sigma = 0.4e-12;
    c.truth.phi = {0.2};
    c.start.levels = {0.0, -1e-12, -2e-12};
    c.start.rates = {{0, 200, 0}, {400, 0, 300}, {0, 500, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.4, 0.3, 0.3};
    cases.push_back(c);
  }
  {
    RecoverCase c{"baseline drift", {}, {}, 100000, 15, 0.8e-12};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.0};
    c.truth.rates = {{0, 300}, {500, 0}};
    c.truth.sigma = 0.5e-12;
    c.truth.phi = {0.2};
    c.start.levels = {0.0, -1.5e-12};
    c.start.rates = {{0, 200}, {700, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  {
    RecoverCase c{"excess noise, order 1, long dwells", {}, {}, 100000, 12, 0.0};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.5e-12};
    c.truth.rates = {{0, 30}, {40, 0}};
    c.truth.sigma = 0.5e-12;
    c.truth.phi = {0.3};
    c.start.levels = {0.0, -1.6e-12};
    c.start.excess = {0.0, 0.2e-12};
    c.start.rates = {{0, 20}, {60, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  {
    RecoverCase c{"excess noise, order 1, short dwells", {}, {}, 100000, 12, 0.0};
    c.truth.levels = {0.0, -2e-12};
    c.truth.excess = {0.0, 0.5e-12};
    c.truth.rates = {{0, 300}, {400, 0}};
    c.truth.sigma = 0.5e-12;
    c.truth.phi = {0.3};
    c.start.levels = {0.0, -1.6e-12};
    c.start.excess = {0.0, 0.2e-12};
    c.start.rates = {{0, 200}, {600, 0}};
    c.start.sigma = 0.8e-12;
    c.start.phi = {0.0};
    c.start.pi = {0.5, 0.5};
    cases.push_back(c);
  }
  return cases;
}

class ContinuousRecovery : public ::testing::TestWithParam<int> {};

TEST_P(ContinuousRecovery, RatesLevelsAndNoiseOfATraceThroughTheKernel) {
  const RecoverCase c = RecoverCases()[GetParam()];
  SCOPED_TRACE(c.name);
  const double dt = 1e-4;
  const int T = c.samples;
  Trace trace = GenerateThroughKernel(c.truth, dt, T, c.seed);
  const double baseStart = 0.1e-12;
  std::vector<float> y = trace.y;
  if (c.drift != 0.0)
    for (int t = 0; t < T; ++t) y[t] += static_cast<float>(baseStart + c.drift * t / T);
  hmmtest::Run run;
  run.SetModel(c.start);
  run.SetSettings(dt, c.drift != 0.0, 5000, 1e-5, true);
  run.AddSegment(y, c.drift != 0.0 ? baseStart : 0.0);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmStatus status = 0;
  for (int i = 0; i < 100 && status == 0; ++i) status = RunHmmIteration(r);
  ASSERT_EQ(status, 1);

  const int n = r->stateCount;
  const int p = r->arOrder;
  const auto sampled = SampledTransitions(c.truth.rates, dt);
  std::vector<int> occupancy(n, 0);
  for (int s : trace.state) ++occupancy[s];

  // Rates. A per-sample model counts at most one transition per sample: its
  // rates lie between those of the chain seen at the sample moments,
  // (exp(Q dt) - I) / dt, and the continuous rates (it sees part of the
  // sojourns shorter than a sample through the kernel). Around that, three
  // standard errors of a rate estimated from the transitions that occurred.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j || c.truth.rates[i][j] <= 0.0) continue;
      const double se = 1.0 / std::sqrt(static_cast<double>(trace.sampled[i][j]));
      const double lo = sampled[i][j] / dt * (1.0 - 3.0 * se);
      const double hi = c.truth.rates[i][j] * (1.0 + 3.0 * se);
      EXPECT_GE(r->rates[i][j], lo) << i << "->" << j;
      EXPECT_LE(r->rates[i][j], hi) << i << "->" << j;
    }

  // Levels. Three standard errors of a mean over the state's samples, plus
  // what the window cannot see: the step after its newest state (worth up to
  // about 0.07 of the step to the neighbouring samples) and the step into its
  // oldest state (about 0.17 to its oldest sample, through the filter's
  // lagged taps). Samples next to such steps lie a few per cent of the step
  // beyond the level, which moves the levels outward by up to a quarter of
  // the largest step times the chance of leaving the state in a sample.
  double phiSum = 0.0;
  for (double f : c.truth.phi) phiSum += f;
  for (int i = 0; i < n; ++i) {
    double step = 0.0, leave = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i || c.truth.rates[i][j] <= 0.0) continue;
      step = std::max(step, std::fabs(c.truth.levels[i] - c.truth.levels[j]));
      leave += c.truth.rates[i][j] * dt;
    }
    const double noise = std::hypot(c.truth.sigma / std::fabs(1.0 - phiSum), c.truth.excess[i]);
    const double tolerance = 3.0 * noise / std::sqrt(static_cast<double>(occupancy[i])) + 0.25 * step * leave;
    EXPECT_NEAR(r->stateValues[i].level, c.truth.levels[i], tolerance) << "state " << i;
  }

  // Excess noise: three standard errors of a variance estimated from the
  // state's samples (sqrt(2/n) of the total variance there, halved for the
  // standard deviation), plus 1 % for the sub-step grid of the noise
  // matrices.
  for (int i = 0; i < n; ++i) {
    const double e = c.truth.excess[i];
    if (e <= 0.0) {
      EXPECT_EQ(r->stateValues[i].excessNoiseStd, 0.0) << "state " << i;
      continue;
    }
    const double total = c.truth.sigma * c.truth.sigma + e * e;
    const double relative = 0.5 * std::sqrt(2.0 / occupancy[i]) * total / (e * e);
    EXPECT_NEAR(r->stateValues[i].excessNoiseStd, e, e * (3.0 * relative + 0.01)) << "state " << i;
  }

  // Background noise: the samples next to steps that the window does not
  // hold add to the innovation and look like slightly whiter noise; allow 2 %
  // plus a tenth of the largest step times the largest chance of leaving a
  // state per sample, and 0.03 for the AR coefficients.
  double largestStep = 0.0, largestLeave = 0.0;
  for (int i = 0; i < n; ++i) {
    double leave = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i || c.truth.rates[i][j] <= 0.0) continue;
      largestStep = std::max(largestStep, std::fabs(c.truth.levels[i] - c.truth.levels[j]));
      leave += c.truth.rates[i][j] * dt;
    }
    largestLeave = std::max(largestLeave, leave);
  }
  EXPECT_NEAR(r->backgroundNoiseStd, c.truth.sigma, 0.02 * c.truth.sigma + 0.1 * largestStep * largestLeave);
  for (int k = 0; k < p; ++k) EXPECT_NEAR(r->arCoefficients[k], c.truth.phi[k], 0.03) << "phi " << k + 1;

  // The kernel delays the data: the reported state of sample t is the state
  // at the moment of sample t (the data see transitions through the kernel
  // around them, so a sample next to a transition may go either way).
  const std::vector<std::int32_t>& states = run.states(0);
  int transitions = 0;
  for (int t = 1; t < T; ++t) transitions += trace.state[t] != trace.state[t - 1];
  int agree[3] = {};
  for (int t = 1; t + 1 < T; ++t)
    for (int shift = -1; shift <= 1; ++shift) agree[shift + 1] += states[t] == trace.state[t + shift];
  EXPECT_GT(agree[1], T - 2 - 2 * transitions);
  EXPECT_GT(agree[1], agree[0] + transitions / 4);
  EXPECT_GT(agree[1], agree[2] + transitions / 4);

  if (c.drift != 0.0) {
    // The closed level stays at 0 and the nodes follow the ramp.
    EXPECT_EQ(r->stateValues[0].level, 0.0);
    const SelectedSegment& seg = run.segment(0);
    for (int j = 0; j < seg.nodeCount; ++j) {
      const int t = std::min(j * seg.blockLength, T - 1);
      EXPECT_NEAR(seg.baselineNodes[j], baseStart + c.drift * t / T, 0.05e-12) << "node " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinuousRecovery, ::testing::Range(0, static_cast<int>(RecoverCases().size())));

// ------------------------------------------------------------ changing models

// Windows whose level steps were equally large at preparation share one
// filter only while the steps stay equal: once the levels move apart, every
// window's filter and innovation must follow its own jump noise.
TEST(ContinuousModel, FiltersFollowTheCurrentLevelSteps) {
  hmmtest::ModelSpec model;
  model.levels = {0.0, -1e-12, -2e-12};  // steps of 1 pA both ways
  model.excess = {0.0, 0.0, 0.0};
  model.pi = {0.4, 0.3, 0.3};
  model.rates = {{0, 300, 0}, {500, 0, 400}, {0, 600, 0}};
  model.sigma = 0.3e-12;
  model.phi = {0.2};
  hmmtest::Run run;
  run.SetModel(model);
  run.SetSettings(1e-4, false, 100, 1e-6, true);
  std::vector<float> y(200);
  for (int t = 0; t < 200; ++t) y[t] = static_cast<float>((t / 20) % 3) * -1.1e-12f;
  run.AddSegment(y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  // The levels an iteration could have left: steps of 1.2 and 1.6 pA.
  const std::vector<double> levels = {0.0, -1.2e-12, -2.8e-12};
  for (int i = 0; i < 3; ++i) r->stateValues[i].level = levels[i];
  ASSERT_EQ(PrepareHmmSegments(r, 1), 0);
  HmmEstimator* est = r->estimator;
  ASSERT_EQ(PrepareEmIteration(est), 0);
  HmmWorkspace* ws = est->workspace;
  const int P = ws->window;
  const std::vector<double> rc = hmmref::Autocovariance({r->arCoefficients[0]}, r->backgroundNoiseStd, P);
  for (int m = 0; m < ws->metaStateCount; ++m) {
    std::vector<int> st(ws->metaStates + m * P, ws->metaStates + (m + 1) * P);
    const WindowEmission em =
        EmitWindow(st, levels, {0, 0, 0}, rc, ws->continuous->stepWeights, ws->continuous->jumpNoise, nullptr);
    SCOPED_TRACE(::testing::Message() << "window " << st[0] << st[1]);
    EXPECT_NEAR(ws->sigmas[m], em.sigma, 1e-9 * em.sigma);
    EXPECT_NEAR(ws->filteredMeans[m], em.mu, 1e-9 * 1e-12);
    for (int k = 0; k < P; ++k) EXPECT_NEAR(ws->filters[m * P + k], em.x[k], 1e-9);
  }
}

// Excess noise that a caller sets between iterations of a run prepared
// without it takes effect like any other change of the model.
TEST(ContinuousModel, ExcessNoiseSetBetweenIterationsTakesEffect) {
  hmmtest::ModelSpec model;
  model.levels = {0.0, -2e-12};
  model.excess = {0.0, 0.0};
  model.pi = {0.5, 0.5};
  model.rates = {{0, 300}, {500, 0}};
  model.sigma = 0.5e-12;
  model.phi = {0.2};
  Truth truth;
  truth.levels = model.levels;
  truth.excess = {0.0, 0.5e-12};
  truth.rates = model.rates;
  truth.sigma = 0.5e-12;
  truth.phi = {0.2};
  const Trace trace = GenerateThroughKernel(truth, 1e-4, 4000, 21);
  hmmtest::Run run;
  run.SetModel(model);
  run.SetSettings(1e-4, false, 100, 1e-6, true);
  run.AddSegment(trace.y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmStatus status = RunHmmIteration(r);
  ASSERT_TRUE(status == 0 || status == 1) << status;
  EXPECT_EQ(r->stateValues[1].excessNoiseStd, 0.0);
  r->stateValues[1].excessNoiseStd = 0.3e-12;
  for (int i = 0; i < 3; ++i) {
    status = RunHmmIteration(r);
    ASSERT_TRUE(status == 0 || status == 1) << status;
  }
  EXPECT_GT(r->stateValues[1].excessNoiseStd, 0.0);
  EXPECT_TRUE(std::isfinite(r->stateValues[1].excessNoiseStd));
  EXPECT_TRUE(std::isfinite(r->logLikelihood));
}

// @@REST@@

// The noise fit matches C_m x_m = sigma_m^2 (1, 0, ..) with C_m written in the
// autocovariance, the excess variances (through the kernel noise matrices)
// and the jump noise. Given the filters that the model itself implies, the
// fit must return that model, whatever the weights of the windows.
TEST(ContinuousModel, NoiseFitReturnsTheModelItsFiltersCameFrom) {
  hmmtest::ModelSpec model;
  model.levels = {0.0, -1e-12, -2.5e-12};
  model.excess = {0.0, 0.3e-12, 0.5e-12};
  model.pi = {0.4, 0.3, 0.3};
  model.rates = {{0, 300, 100}, {500, 0, 400}, {200, 600, 0}};
  model.sigma = 0.4e-12;
  model.phi = {0.3, -0.1};
  hmmtest::Run run;
  run.SetModel(model);
  run.SetSettings(1e-4, false, 100, 1e-6, true);
  run.AddSegment(std::vector<float>(50, 0.0f));
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmEstimator* est = r->estimator;
  ASSERT_EQ(PrepareEmIteration(est), 0);
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  ASSERT_EQ(ws->excessClassCount, 3);
  std::vector<double> r0(mk->autocovariance, mk->autocovariance + 3);
  for (int m = 0; m < ws->metaStateCount; ++m) ws->weightSum[m] = 1.0 + 0.37 * (m % 7);
  // Start the fit from other values: only its result counts.
  mk->backgroundStd = 0.9e-12;
  for (int i = 0; i < 3; ++i) mk->excessStd[i] = 0.0;
  ASSERT_EQ(EstimateConstrainedNoise(est), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(mk->autocovariance[k], r0[k], 1e-9 * r0[0]) << "r" << k;
  // Back to AR coefficients through the single-precision impulse response.
  EXPECT_NEAR(mk->arCoefficients[0], 0.3, 1e-6);
  EXPECT_NEAR(mk->arCoefficients[1], -0.1, 1e-6);
  EXPECT_NEAR(mk->backgroundStd, 0.4e-12, 1e-6 * 0.4e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(mk->excessStd[i], model.excess[i], 1e-9 * 1e-12) << "state " << i;
}

// ------------------------------------------------------------ EM never goes down

// Each iteration starts from the estimates of the one before, so the
// log-likelihoods the engine records must never fall by more than rounding
// (the samples and the filtered samples are single precision). Each model is
// fitted to data of its own kind: the chain sampled per sample for the
// discrete model, the channel passed through the kernel for the continuous
// one; drift cases add a slow ramp and start the baseline off by 0.1 pA. The
// last case estimates drift on flat data whose openings outlast a baseline
// block, starting from the mean of the first block: there the baseline under
// an opening and the open level trade against each other, and the open level
// climbs to its value over many iterations.
TEST(EmNeverGoesDown, LogLikelihoodRisesEveryIteration) {
  struct Case {
    const char* name;
    bool continuous;
    bool drift;
    bool excess;
    bool longOpenings;
  } cases[] = {
      {"discrete", false, false, false, false},
      {"discrete, excess noise", false, false, true, false},
      {"discrete, drift", false, true, false, false},
      {"discrete, excess noise, drift", false, true, true, false},
      {"continuous time", true, false, false, false},
      {"continuous time, excess noise", true, false, true, false},
      {"continuous time, drift", true, true, false, false},
      {"continuous time, excess noise, drift", true, true, true, false},
      {"discrete, drift estimated on flat data, openings longer than a block", false, true, false, true},
  };
  const double dt = 1e-4;
  const int T = 30000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Truth truth;
    truth.excess = {0.0, 0.0, c.excess ? 0.4e-12 : 0.0};
    // Openings of about 900 samples against blocks of 500 in the last case.
    const double slow = c.longOpenings ? 0.02 : 1.0;
    truth.levels = {0.0, 0.0, c.longOpenings ? 2e-12 : -2e-12};
    truth.rates = {{0, 300 * slow, 0}, {500 * slow, 0, 400 * slow}, {0, 550 * slow, 0}};
    truth.sigma = 0.5e-12;
    truth.phi = {0.3, 0.05};
    std::vector<float> y;
    if (c.continuous) {
      y = GenerateThroughKernel(truth, dt, T, 31).y;
    } else {
      hmmtest::ModelSpec m;
      m.levels = truth.levels;
      m.excess = truth.excess;
      m.pi = {1, 0, 0};
      m.rates = truth.rates;
      m.sigma = truth.sigma;
      m.phi = truth.phi;
      y = hmmtest::GenerateChain(m, dt, T, 31).y;
    }
    const int pointsPerVertex = c.longOpenings ? 500 : 2000;
    double initialBaseline = c.drift ? 0.3e-12 : 0.0;
    if (c.longOpenings) {
      initialBaseline = 0.0;
      for (int t = 0; t < pointsPerVertex; ++t) initialBaseline += y[t];
      initialBaseline /= pointsPerVertex;
    } else if (c.drift) {
      for (int t = 0; t < T; ++t) y[t] += static_cast<float>(0.2e-12 + 0.6e-12 * t / T);
    }
    hmmtest::ModelSpec start;
    start.levels = {0.0, 0.0, 0.75 * truth.levels[2]};
    start.excess = {0.0, 0.0, c.excess ? 0.2e-12 : 0.0};
    start.pi = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    start.rates = {{0, 200 * slow, 0}, {350 * slow, 0, 300 * slow}, {0, 700 * slow, 0}};
    start.sigma = 0.7e-12;
    start.phi = {0.1, 0.0};
    hmmtest::Run run;
    run.SetModel(start);
    run.SetSettings(dt, c.drift, pointsPerVertex, 1e-9, c.continuous);
    run.AddSegment(y, initialBaseline);
    HmmRunRecord* r = run.record();
    ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
    ASSERT_EQ(ValidateHmmParameters(r), 0);
    HmmStatus status = 0;
    for (int i = 0; i < 40 && status == 0; ++i) status = RunHmmIteration(r);
    ASSERT_LE(status, 1);
    const HmmWorkspace* ws = r->estimator->workspace;
    ASSERT_GE(ws->likelihoodTraceCount, 5);
    for (int i = 1; i < ws->likelihoodTraceCount; ++i) {
      const double before = ws->likelihoodTrace[i - 1], now = ws->likelihoodTrace[i];
      EXPECT_GE(now, before - 1e-10 * std::fabs(before)) << "iteration " << i << " lost " << before - now;
    }
  }
}

}  // namespace
