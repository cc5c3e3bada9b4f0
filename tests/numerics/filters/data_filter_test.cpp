#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/filters/data_filter.h"
#include "platform/sys/sys.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 1e-5;  // 100 kHz sampling in every case below

struct Result {
  FilterJob job;
  FilterCoefficients coefficients;
  std::vector<float> out;
  int status;
};

FilterJob MakeJob(std::uint8_t kind, const std::vector<double>& in, double fcdt, int ppw) {
  FilterJob job{};
  job.input = in.data();
  job.pointCount = static_cast<std::int32_t>(in.size());
  job.kind = kind;
  job.samplingInterval = kDt;
  job.cutoffFrequency = fcdt / kDt;
  job.pointsPerWave = ppw;
  job.gain = 1.0;
  job.offset = 0.0;
  return job;
}

Result RunGaussian(const std::vector<double>& in, double fcdt, int ppw, double gain = 1.0,
                   double offset = 0.0) {
  Result r{};
  r.out.assign(2 * in.size() + 1, -999.0f);
  r.job = MakeJob(kFilterGaussian, in, fcdt, ppw);
  r.job.output = r.out.data();
  r.job.gain = gain;
  r.job.offset = offset;
  r.status = RunFilterJob(&r.job, &r.coefficients);
  return r;
}

// Time of output point k relative to input point 0.
double OutputTime(const FilterJob& job, std::int64_t k) { return job.delay + k * job.outputInterval; }

// Least-squares fit of y = a sin(w t) + b cos(w t) + c over the output points.
void FitSine(const Result& r, double w, double* amplitude, double* cosinePart) {
  double s[3][4] = {};
  for (std::int32_t k = 0; k < r.job.outputCount; ++k) {
    const double t = OutputTime(r.job, k);
    const double basis[3] = {std::sin(w * t), std::cos(w * t), 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) s[i][j] += basis[i] * basis[j];
      s[i][3] += basis[i] * r.out[k];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 3; ++i) {
      if (i == p) continue;
      const double f = s[i][p] / s[p][p];
      for (int j = 0; j < 4; ++j) s[i][j] -= f * s[p][j];
    }
  const double a = s[0][3] / s[0][0], b = s[1][3] / s[1][1];
  *amplitude = std::hypot(a, b);
  *cosinePart = b;
}

double InverseNormal(double p) {
  double z = 0.0;
  for (int it = 0; it < 60; ++it) {
    const double cdf = 0.5 * std::erfc(-z / std::sqrt(2.0));
    const double pdf = std::exp(-0.5 * z * z) / std::sqrt(2.0 * kPi);
    z -= (cdf - p) / pdf;
  }
  return z;
}

struct GaussCase {
  double fcdt;
  int ppw;
  double responseTolerance;  // relative, of |H(fc)| = 1/sqrt(2)
  const char* what;
};

// fc*dt and points per wave across the decimating, plain, upsampling,
// long-kernel and transform paths, and the coarse grids next to Nyquist.
const GaussCase kGaussCases[] = {
    {0.001, 5, 0.005, "decimate by 200, 1061 taps"},
    {0.01, 5, 0.005, "decimate by 20"},
    {0.05, 5, 0.005, "decimate by 4"},
    {0.1, 3, 0.005, "decimate by 3"},
    {0.02, 3, 0.005, "three points per wave"},
    {0.11, 2, 0.005, "two points per wave"},
    {0.15, 5, 0.005, "no decimation, seven taps"},
    {0.06, 20, 0.005, "upsampled, 35 taps on the half grid"},
    // The spline's midpoints lose a few percent of a wave at 0.3 cycles per
    // sample before the filter sees it.
    {0.3, 5, 0.04, "upsampled, seven taps on the half grid"},
    {0.0004, 5, 0.005, "half-width 1325, beyond the record's 1024"},
    {0.001, 500, 0.005, "decimate by 2 through the transform"},
    {0.0002, 4000, 0.005, "no decimation, 5301 taps through the transform"},
    {0.2, 2, 0.005, "coarse grid, five taps"},
    {0.4, 2, 0.005, "coarse grid, three taps"},
};

void PrintTo(const GaussCase& c, std::ostream* os) { *os << c.fcdt << "/" << c.ppw << " (" << c.what << ")"; }

class GaussianResponse : public ::testing::TestWithParam<GaussCase> {};

TEST_P(GaussianResponse, HalfPowerAtCutoffWithZeroPhase) {
  const GaussCase c = GetParam();
  const double w = 2.0 * kPi * c.fcdt / kDt;  // rad/s at fc
  const std::int64_t periods = 60;
  const std::int64_t points = static_cast<std::int64_t>(periods / c.fcdt) + 12 * static_cast<std::int64_t>(0.14 / c.fcdt) + 64;
  std::vector<double> in(points);
  for (std::int64_t i = 0; i < points; ++i) in[i] = std::sin(w * i * kDt);
  const Result r = RunGaussian(in, c.fcdt, c.ppw);
  ASSERT_EQ(r.status, kFilterOk);
  ASSERT_GT(r.job.outputCount, 20) << c.what;
  double amplitude = 0, cosinePart = 0;
  FitSine(r, w, &amplitude, &cosinePart);
  EXPECT_NEAR(amplitude, 1.0 / std::sqrt(2.0), c.responseTolerance / std::sqrt(2.0)) << c.what;
  // A wrong delay shows as a phase shift, i.e. a cosine component.
  EXPECT_LT(std::fabs(cosinePart), 0.01) << c.what;
}

TEST_P(GaussianResponse, StepRiseTimeAndHalfCrossing) {
  const GaussCase c = GetParam();
  const double fc = c.fcdt / kDt;
  const std::int64_t margin = static_cast<std::int64_t>(1.0 / c.fcdt) + 16;
  const std::int64_t points = 4 * margin;
  // Steps at several positions within one output interval: the output grid
  // meets each at a different phase.
  std::vector<double> probit_t, probit_z;
  const std::int64_t positions = 7;
  for (std::int64_t p = 0; p < positions; ++p) {
    std::vector<double> in(points, 0.0);
    const std::int64_t i0 = 2 * margin + p * static_cast<std::int64_t>(std::ceil(1.0 / (c.ppw * c.fcdt))) / positions;
    for (std::int64_t i = i0; i < points; ++i) in[i] = 1.0;
    const double stepTime = (i0 - 0.5) * kDt;  // midway between the last low and first high sample
    const Result r = RunGaussian(in, c.fcdt, c.ppw);
    ASSERT_EQ(r.status, kFilterOk);
    // 50 % crossing by linear interpolation between the bracketing outputs.
    bool found = false;
    for (std::int32_t k = 1; k < r.job.outputCount; ++k) {
      if (r.out[k - 1] < 0.5f && r.out[k] >= 0.5f) {
        const double t0 = OutputTime(r.job, k - 1), t1 = OutputTime(r.job, k);
        const double t = t0 + (0.5 - r.out[k - 1]) / (r.out[k] - r.out[k - 1]) * (t1 - t0);
        EXPECT_NEAR(t, stepTime, 0.5 * r.job.outputInterval) << c.what << " position " << p;
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << c.what;
    for (std::int32_t k = 0; k < r.job.outputCount; ++k) {
      const double y = r.out[k];
      if (y > 0.03 && y < 0.97) {
        probit_t.push_back(OutputTime(r.job, k) - stepTime);
        probit_z.push_back(InverseNormal(y));
      }
    }
  }
  // A Gaussian step response is linear on the probit scale: slope 1/sigma_t.
  ASSERT_GE(probit_t.size(), 3u) << c.what;
  double st = 0, sz = 0, stt = 0, stz = 0;
  const double m = static_cast<double>(probit_t.size());
  for (std::size_t i = 0; i < probit_t.size(); ++i) {
    st += probit_t[i];
    sz += probit_z[i];
    stt += probit_t[i] * probit_t[i];
    stz += probit_t[i] * probit_z[i];
  }
  const double slope = (m * stz - st * sz) / (m * stt - st * st);
  const double rise = 2.0 * 1.2815515655 / slope;  // 10 % to 90 %
  // On a coarse grid the sampled step response is only defined to a fraction
  // of the grid interval.
  const double grid = c.fcdt * c.ppw > 1.0 ? kDt / 2 : kDt;
  EXPECT_NEAR(rise, 0.3396 / fc, std::max(0.01 * 0.3396 / fc, 0.2 * grid)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, GaussianResponse, ::testing::ValuesIn(kGaussCases));

// The output equals the plain convolution with the designed kernel, whichever
// evaluation (direct sums or transform) the run picked.
TEST(GaussianFilter, MatchesNaiveConvolutionOnEveryPath) {
  std::mt19937 rng(4);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (const GaussCase& c : kGaussCases) {
    if (c.fcdt * c.ppw > 1.0) continue;  // upsampled cases: the spline is checked on its own
    const GaussianDesign d = PlanGaussianFilter(c.fcdt);
    const std::int64_t n = d.halfWidth;
    std::vector<float> half(n + 1);
    FillGaussianTaps(d, half.data());
    const std::int64_t points = 2 * n + 1 + 300 * static_cast<std::int64_t>(std::max(1.0, 1.0 / (c.ppw * c.fcdt)));
    std::vector<double> in(points);
    for (auto& v : in) v = noise(rng);
    const Result r = RunGaussian(in, c.fcdt, c.ppw, 2.0, 0.25);
    ASSERT_EQ(r.status, kFilterOk);
    const std::int64_t s = r.coefficients.decimationStep;
    ASSERT_EQ(r.job.outputCount, (points - 2 * n) / s) << c.what;
    for (std::int32_t k = 0; k < r.job.outputCount; k += std::max<std::int32_t>(1, r.job.outputCount / 50)) {
      const std::int64_t centre = n + k * s;
      double y = half[0] * in[centre];
      for (std::int64_t j = 1; j <= n; ++j) y += half[j] * (in[centre - j] + in[centre + j]);
      EXPECT_NEAR(r.out[k], y * 2.0 + 0.25, 2e-5 * (1.0 + std::sqrt(static_cast<double>(n)))) << c.what << " k=" << k;
    }
  }
}

TEST(GaussianFilter, WorkedExampleOfDecimation) {
  std::vector<double> in(10000, 1.0);
  const Result r = RunGaussian(in, 0.11, 2, 3.0, -1.0);
  ASSERT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.coefficients.tapCount, 4);
  EXPECT_EQ(r.coefficients.decimationStep, 4);
  EXPECT_NEAR(r.coefficients.cutoffTimesInterval, 0.11, 1e-15);
  EXPECT_EQ(r.job.outputCount, 2498);
  EXPECT_DOUBLE_EQ(r.job.outputInterval, 4 * kDt);
  EXPECT_DOUBLE_EQ(r.job.delay, 4 * kDt);
  EXPECT_NEAR(r.out[0], 2.0f, 1e-5);  // taps sum to 1: constant 1 * 3 - 1
  EXPECT_NEAR(r.out[2497], 2.0f, 1e-5);
  EXPECT_EQ(r.out[2498], -999.0f);  // nothing written past the result
  // sigma = 0.1325.../0.11, the Gaussian taps in single precision.
  const double sigma = 0.13250518176 / 0.11;
  double sum = 1.0;
  for (int i = 1; i <= 4; ++i) sum += 2.0 * std::exp(-i * i / (2 * sigma * sigma));
  EXPECT_NEAR(r.coefficients.taps[0], 1.0 / sum, 1e-6);
  EXPECT_NEAR(r.coefficients.taps[2], std::exp(-4 / (2 * sigma * sigma)) / sum, 1e-6);
}

TEST(GaussianFilter, TapFormsAroundTheThreeTapLimit) {
  // sigma just below 0.62: three taps summing to 1, response 1/sqrt(2) at fc.
  const double justAbove = 0.13250518176 / 0.6199;
  GaussianDesign d = PlanGaussianFilter(justAbove);
  EXPECT_EQ(d.halfWidth, 1);
  float t[3];
  FillGaussianTaps(d, t);
  EXPECT_NEAR(t[0] + 2 * t[1], 1.0, 1e-7);
  EXPECT_NEAR(t[1], (1.0 - t[0]) / 2, 1e-7);
  EXPECT_NEAR(GaussianKernelResponse(t, 1, justAbove), 1 / std::sqrt(2.0), 1e-4);
  // sigma = 0.62: the Gaussian form with n = 2.
  d = PlanGaussianFilter(0.13250518176 / 0.62);
  EXPECT_EQ(d.halfWidth, 2);
  // Very low cut-off: the half-width follows sigma beyond 1024.
  d = PlanGaussianFilter(0.0004);
  EXPECT_EQ(d.halfWidth, static_cast<std::int64_t>(4 * 0.13250518176 / 0.0004));
  std::vector<float> taps(d.halfWidth + 1);
  FillGaussianTaps(d, taps.data());
  EXPECT_NEAR(GaussianKernelResponse(taps.data(), d.halfWidth, 0.0004), 1 / std::sqrt(2.0), 2e-4);
}

TEST(GaussianFilter, LongKernelKeepsRecordWithinItsRoom) {
  std::vector<double> in(20000, 0.5);
  Result r = RunGaussian(in, 0.0004, 5);
  ASSERT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.coefficients.tapCount, 1325);
  EXPECT_DOUBLE_EQ(r.job.delay, 1325 * kDt);
  EXPECT_GT(r.job.outputCount, 0);
  EXPECT_NEAR(r.out[0], 0.5f, 1e-5);
  FilterCoefficients rec{};
  FilterJob job = MakeJob(kFilterGaussian, in, 0.0004, 5);
  EXPECT_EQ(ComputeGaussianFilterCoefficients(&rec, &job, kDt), 1325);
  EXPECT_EQ(rec.taps[0], r.coefficients.taps[0]);
  // A kernel longer than any sweep: its width is reported, nothing allocated for it.
  FilterCoefficients huge{};
  huge.taps[0] = -1.0f;
  job.cutoffFrequency = 1e-12 / kDt;
  EXPECT_GT(ComputeGaussianFilterCoefficients(&huge, &job, kDt), std::int64_t{1} << 24);
  EXPECT_EQ(huge.taps[0], -1.0f);
}

TEST(GaussianFilter, UpsamplingReportsTheHalfGridDelay) {
  // fc*dt*ppw > 1: 2n - 1 points at dt/2, taps for the half grid.
  std::vector<double> in(2000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01 * i);
  const Result r = RunGaussian(in, 0.3, 5);
  ASSERT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.job.pointCount, 3999);
  EXPECT_DOUBLE_EQ(r.job.outputInterval, kDt / 2);
  EXPECT_NEAR(r.coefficients.cutoffTimesInterval, 0.15, 1e-15);
  const std::int64_t n = r.coefficients.tapCount;
  EXPECT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(r.job.delay, n * kDt / 2);
  EXPECT_EQ(r.job.outputCount, 3999 - 2 * n);
}

TEST(GaussianFilter, NoSmoothingWhenOutputNyquistIsBelowCutoff) {
  // One point per wave: the data are returned unthinned at dt, scaled.
  std::vector<double> in(500);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<double>(i % 7);
  const Result r = RunGaussian(in, 0.01, 1, 2.0, 1.0);
  ASSERT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.job.outputCount, 500);
  EXPECT_DOUBLE_EQ(r.job.outputInterval, kDt);
  EXPECT_EQ(r.job.delay, 0.0);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(r.out[i], static_cast<float>(in[i]) * 2.0f + 1.0f);
}

TEST(GaussianFilter, ShortSweepsGiveNoPoints) {
  // n = 4 at fc*dt = 0.11: 8 points are too few, 9 give one.
  for (const auto& [count, expected] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {8, 0}, {9, 1}}) {
    std::vector<double> in(count, 1.0);
    const Result r = RunGaussian(in, 0.11, 5);  // no decimation
    EXPECT_EQ(r.status, kFilterOk);
    EXPECT_EQ(r.job.outputCount, expected) << count;
  }
  // A cut-off so low that the kernel would dwarf the sweep: nothing is designed or written.
  std::vector<double> in(100, 1.0);
  const Result r = RunGaussian(in, 1e-12, 5);
  EXPECT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.job.outputCount, 0);
}

TEST(GaussianFilter, RefusesBadJobs) {
  std::vector<double> in(100, 1.0);
  struct Bad {
    double fcdt;
    int ppw;
    double dt;
  } bad[] = {{0.0, 5, kDt}, {-0.1, 5, kDt}, {NAN, 5, kDt}, {0.1, 0, kDt}, {0.1, 5, 0.0}, {0.1, 5, -kDt}, {0.1, 5, INFINITY}};
  for (const Bad& b : bad) {
    Result r{};
    r.out.assign(200, -1.0f);
    r.job = MakeJob(kFilterGaussian, in, 0.1, b.ppw);
    r.job.cutoffFrequency = b.fcdt / kDt;
    r.job.samplingInterval = b.dt;
    r.job.output = r.out.data();
    r.job.outputCount = 77;
    EXPECT_EQ(RunFilterJob(&r.job, &r.coefficients), kFilterInvalidJob);
    EXPECT_EQ(r.job.outputCount, 0);
    EXPECT_EQ(r.out[0], -1.0f);
  }
  // The Gaussian kind needs a separate output buffer.
  std::vector<double> shared(400, 1.0);
  FilterJob job = MakeJob(kFilterGaussian, shared, 0.05, 5);
  job.pointCount = 100;
  job.output = reinterpret_cast<float*>(shared.data());
  FilterCoefficients co{};
  EXPECT_EQ(RunFilterJob(&job, &co), kFilterInvalidJob);
  EXPECT_EQ(shared[0], 1.0);
  // An unknown kind writes no points.
  std::vector<float> out(100, -1.0f);
  job = MakeJob(5, in, 0.05, 5);
  job.output = out.data();
  EXPECT_EQ(RunFilterJob(&job, &co), kFilterInvalidJob);
  EXPECT_EQ(job.outputCount, 0);
  EXPECT_EQ(out[0], -1.0f);
}

TEST(GaussianFilter, MemoryShortageOfLongKernelIsReported) {
  std::vector<double> in(30000, 1.0);
  // The transform's arrays fail first; the run then falls back on the direct sums.
  plat::ArmAllocationFailure(2);
  Result r = RunGaussian(in, 0.0002, 4000);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(r.status, kFilterOk);
  EXPECT_NEAR(r.out[10], 1.0f, 1e-4);
  // No room for the kernel itself.
  plat::ArmAllocationFailure(1);
  r = RunGaussian(in, 0.0004, 5);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(r.status, kFilterNoMemory);
  EXPECT_EQ(r.job.outputCount, 0);
}

TEST(SplineUpsampling, LinearDataAndSmoothData) {
  std::vector<double> line = {1, 3, 5, 7, 9};
  std::vector<float> out(10, -5.0f);
  FilterJob job = MakeJob(kFilterGaussian, line, 0.1, 5);
  job.output = out.data();
  ASSERT_TRUE(UpsampleSweepSpline(&job));
  EXPECT_EQ(job.pointCount, 9);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], 1.0 + i, 1e-6);

  // A smooth signal: midpoints within the spline's error, best in the interior.
  const int n = 200;
  std::vector<double> s(n);
  for (int i = 0; i < n; ++i) s[i] = std::sin(0.2 * i);
  std::vector<float> o(2 * n);
  job = MakeJob(kFilterGaussian, s, 0.1, 5);
  job.output = o.data();
  ASSERT_TRUE(UpsampleSweepSpline(&job));
  for (int i = 10; i < 2 * n - 20; ++i) EXPECT_NEAR(o[i], std::sin(0.1 * i), 2e-5) << i;

  // Two points: the single midpoint is their mean.
  std::vector<double> two = {2, 4};
  std::vector<float> o2(4);
  job = MakeJob(kFilterGaussian, two, 0.1, 5);
  job.output = o2.data();
  ASSERT_TRUE(UpsampleSweepSpline(&job));
  EXPECT_EQ(job.pointCount, 3);
  EXPECT_EQ(o2[1], 3.0f);
}

// ---------------------------------------------------------------- FIR kinds

Result RunFir(std::uint8_t kind, const std::vector<double>& in, const std::vector<float>& taps, int step,
              double gain = 1.0, double offset = 0.0) {
  Result r{};
  r.out.assign(in.size() + 1, -999.0f);
  r.job = MakeJob(kind, in, 0.1, 5);
  r.job.output = r.out.data();
  r.job.gain = gain;
  r.job.offset = offset;
  r.coefficients.tapCount = static_cast<std::int32_t>(taps.size());
  r.coefficients.decimationStep = step;
  for (std::size_t i = 0; i < taps.size(); ++i) r.coefficients.taps[i] = taps[i];
  r.status = RunFilterJob(&r.job, &r.coefficients);
  return r;
}

TEST(FirFilter, MatchesDefinitionWithDecimationAndDelay) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> in(1000);
  for (auto& v : in) v = u(rng);
  const std::vector<float> taps = {0.1f, -0.2f, 0.5f, 0.4f, 0.2f};  // sum i*h = 2.6: delay 2 samples
  for (int step : {1, 3}) {
    const Result r = RunFir(kFilterInverseBessel4, in, taps, step, 1.5, 0.5);
    ASSERT_EQ(r.status, kFilterOk);
    EXPECT_EQ(r.job.outputCount, (1000 - 5 + 1) / step);
    EXPECT_DOUBLE_EQ(r.job.outputInterval, step * kDt);
    EXPECT_DOUBLE_EQ(r.job.delay, 2 * kDt);
    for (int k = 0; k < r.job.outputCount; ++k) {
      double y = 0;
      for (int j = 0; j < 5; ++j) y += in[k * step + j] * taps[4 - j];
      ASSERT_NEAR(r.out[k], y * 1.5 + 0.5, 2e-6) << k;
    }
    EXPECT_EQ(r.out[r.job.outputCount], -999.0f);
  }
}

TEST(FirFilter, SingleUnitTapAndNoTapsCopyScaled) {
  std::vector<double> in = {1, 2, 3, 4};
  for (const std::vector<float>& taps : {std::vector<float>{1.0f}, std::vector<float>{}}) {
    const Result r = RunFir(kFilterInverseUser, in, taps, 1, 2.0, -1.0);
    ASSERT_EQ(r.status, kFilterOk);
    EXPECT_EQ(r.job.outputCount, 4);
    EXPECT_EQ(r.job.delay, 0.0);
    EXPECT_DOUBLE_EQ(r.job.outputInterval, kDt);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.out[i], static_cast<float>(2 * in[i] - 1));
  }
  // Fewer points than taps.
  const Result r = RunFir(kFilterInverseUser, in, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 1);
  EXPECT_EQ(r.status, kFilterOk);
  EXPECT_EQ(r.job.outputCount, 0);
}

TEST(FirFilter, RefusesBadCoefficientRecords) {
  std::vector<double> in(50, 1.0);
  struct Bad {
    int tapCount, step;
  } bad[] = {{-1, 1}, {kFilterTapCapacity + 1, 1}, {3, 0}, {3, -2}};
  for (const Bad& b : bad) {
    Result r{};
    r.out.assign(60, -7.0f);
    r.job = MakeJob(kFilterInverseUser, in, 0.1, 5);
    r.job.output = r.out.data();
    r.coefficients.tapCount = b.tapCount;
    r.coefficients.decimationStep = b.step;
    EXPECT_EQ(RunFilterJob(&r.job, &r.coefficients), kFilterInvalidJob);
    EXPECT_EQ(r.job.outputCount, 0);
    EXPECT_EQ(r.out[0], -7.0f);
  }
}

TEST(NoneFilter, ReturnsEveryPointScaled) {
  std::vector<double> in = {0.5, -1.0, 2.0};
  Result r{};
  r.out.assign(3, 0.0f);
  r.job = MakeJob(kFilterNone, in, 0.1, 5);
  r.job.output = r.out.data();
  r.job.gain = 4.0;
  r.job.offset = 1.0;
  ASSERT_EQ(RunFilterJob(&r.job, &r.coefficients), kFilterOk);
  EXPECT_EQ(r.job.outputCount, 3);
  EXPECT_EQ(r.job.delay, 0.0);
  EXPECT_EQ(r.out[0], 3.0f);
  EXPECT_EQ(r.out[1], -3.0f);
  EXPECT_EQ(r.out[2], 9.0f);
}

// The selected-segment copy filters in the input's own memory: the result
// must equal a run into a separate buffer, for every kind that allows it.
TEST(InPlace, EqualsOutOfPlaceForTheSharedBufferKinds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<double> base(5000);
  for (auto& v : base) v = u(rng);
  struct Case {
    std::uint8_t kind;
    int taps;
    int step;
  } cases[] = {{kFilterInverseUser, 7, 1}, {kFilterInverseBessel4, 64, 2}, {kFilterInverseBessel8, 1024, 5},
               {kFilterInverseUser, 0, 1}, {kFilterNone, 0, 1}, {kFilterInverseUser, 1, 1}};
  for (const Case& c : cases) {
    std::vector<float> taps(c.taps);
    for (int i = 0; i < c.taps; ++i) taps[i] = static_cast<float>(std::exp(-0.01 * i) * (i % 3 == 0 ? -0.3 : 1.0));
    const Result separate = RunFir(c.kind, base, taps, c.step, 1.25, 0.125);
    ASSERT_EQ(separate.status, kFilterOk);

    std::vector<double> shared = base;
    FilterJob job = MakeJob(c.kind, shared, 0.1, 5);
    job.output = reinterpret_cast<float*>(shared.data());
    job.gain = 1.25;
    job.offset = 0.125;
    FilterCoefficients co{};
    co.tapCount = c.taps;
    co.decimationStep = c.step;
    for (int i = 0; i < c.taps; ++i) co.taps[i] = taps[i];
    ASSERT_EQ(RunFilterJob(&job, &co), kFilterOk);
    ASSERT_EQ(job.outputCount, separate.job.outputCount);
    EXPECT_EQ(job.delay, separate.job.delay);
    const float* inPlace = reinterpret_cast<const float*>(shared.data());
    for (int k = 0; k < job.outputCount; ++k)
      ASSERT_EQ(inPlace[k], separate.out[k]) << "kind " << int(c.kind) << " taps " << c.taps << " k " << k;
  }
}

}  // namespace
