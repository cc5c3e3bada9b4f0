#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "numerics/filters/fft.h"
#include "numerics/filters/inverse_filter.h"
#include "platform/sys/sys.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- FFT

TEST(Fft, MatchesNaiveDftForBothSigns) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (std::int64_t n : {1, 2, 4, 8, 32, 256, 1024}) {
    for (int sign : {1, -1}) {
      std::vector<double> data(2 * n);
      for (auto& v : data) v = u(rng);
      std::vector<std::complex<double>> expected(n);
      for (std::int64_t k = 0; k < n; ++k)
        for (std::int64_t j = 0; j < n; ++j)
          expected[k] += std::complex<double>(data[2 * j], data[2 * j + 1]) *
                         std::polar(1.0, sign * 2.0 * kPi * static_cast<double>(j * k % n) / static_cast<double>(n));
      TransformFourierRadix2(data.data(), n, sign);
      for (std::int64_t k = 0; k < n; ++k) {
        ASSERT_NEAR(data[2 * k], expected[k].real(), 1e-12 * n) << "n=" << n << " k=" << k;
        ASSERT_NEAR(data[2 * k + 1], expected[k].imag(), 1e-12 * n) << "n=" << n << " k=" << k;
      }
    }
  }
}

TEST(Fft, ForwardThenInverseOverNReturnsInput) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-1, 1);
  const std::int64_t n = 1 << 14;
  std::vector<double> data(2 * n);
  for (auto& v : data) v = u(rng);
  const std::vector<double> original = data;
  TransformFourierRadix2(data.data(), n, 1);
  TransformFourierRadix2(data.data(), n, -1);
  for (std::int64_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(data[i] / n, original[i], 1e-13);
}

TEST(Fft, RealComplexCopiesAndPowersOfTwo) {
  const double real[3] = {1, 2, 3};
  double cplx[6];
  CopyRealToComplex(cplx, real, 3);
  EXPECT_EQ(cplx[2], 2.0);
  EXPECT_EQ(cplx[3], 0.0);
  double back[3];
  CopyComplexRealParts(back, cplx, 3);
  EXPECT_EQ(back[2], 3.0);
  EXPECT_EQ(NextPowerOfTwo(0), 1);
  EXPECT_EQ(NextPowerOfTwo(1), 1);
  EXPECT_EQ(NextPowerOfTwo(5), 8);
  EXPECT_EQ(NextPowerOfTwo(1024), 1024);
  EXPECT_EQ(NextPowerOfTwo((std::int64_t{1} << 62) + 1), 0);
}

// ---------------------------------------------------------------- steps

TEST(DesignSteps, CentroidOfAbsoluteValues) {
  std::vector<double> x = {0, -1, 0, 3};  // |x| mass 1/4 at 1, 3/4 at 3
  double mu = 0, sigma = 0;
  ASSERT_TRUE(ComputeCentroid(x.data(), 4, &mu, &sigma));
  EXPECT_NEAR(mu, 2.5, 1e-6);
  EXPECT_NEAR(sigma, std::sqrt(0.25 * 1 + 0.75 * 9 - 6.25), 1e-6);
  EXPECT_NEAR(x[3], 0.75, 1e-7);  // normalised in place
  std::vector<double> flat(8, 0.0);
  EXPECT_FALSE(ComputeCentroid(flat.data(), 8, &mu, &sigma));
}

TEST(DesignSteps, RotateRight) {
  struct Case {
    std::int64_t shift;
    std::vector<double> expected;
  } cases[] = {{1, {4, 1, 2, 3}}, {2, {3, 4, 1, 2}}, {6, {3, 4, 1, 2}}, {0, {1, 2, 3, 4}},
               {4, {1, 2, 3, 4}}, {-1, {1, 2, 3, 4}}};
  for (const Case& c : cases) {
    std::vector<double> x = {1, 2, 3, 4};
    ASSERT_EQ(RotateVectorRight(x.data(), c.shift, 4), 0);
    EXPECT_EQ(x, c.expected) << c.shift;
  }
}

TEST(DesignSteps, TaperWindowShape) {
  std::vector<double> w(21);
  BuildTaperWindow(w.data(), 8, 12, 4, 20);
  for (int j = 8; j <= 12; ++j) EXPECT_EQ(w[j], 1.0);
  EXPECT_NEAR(w[7], (1 + std::cos(1 * 3.1415926 / 4)) / 2, 1e-12);
  EXPECT_NEAR(w[5], (1 + std::cos(3 * 3.1415926 / 4)) / 2, 1e-12);
  EXPECT_EQ(w[4], 0.0);
  EXPECT_NEAR(w[13], w[7], 1e-15);
  EXPECT_EQ(w[16], 0.0);
  EXPECT_EQ(w[0], 0.0);
  // A half-width that rounds to 0 keeps the centre instead of wiping everything.
  std::vector<double> x(10, 1.0);
  ASSERT_EQ(TaperAroundCentre(x.data(), 10, 5.0, 0.2), 0);
  EXPECT_EQ(x[5], 1.0);
  EXPECT_EQ(x[4], 1.0);  // floor(4.8)
  EXPECT_EQ(x[3], 0.0);
  EXPECT_EQ(x[7], 0.0);
}

TEST(DesignSteps, ZeroPadMovesUpperBinsAndDropsMiddle) {
  const std::int64_t n = 4;
  std::vector<double> in(2 * n);
  for (std::int64_t i = 0; i < 2 * n; ++i) in[i] = static_cast<double>(i + 1);
  std::vector<double> out(2 * 4 * n, -1.0);
  ZeroPadSpectrum(out.data(), in.data(), 4, 2 * n);
  EXPECT_EQ(out[0], 1.0);  // bin 0
  EXPECT_EQ(out[3], 4.0);  // bin 1 imaginary
  EXPECT_EQ(out[2 * 15], 7.0);  // bin 3 -> 16 - 4 + 3 = 15
  EXPECT_EQ(out[2 * 14], 0.0);  // bin 2 (the middle) dropped, real part
  EXPECT_EQ(out[2 * 14 + 1], 6.0);  // its imaginary part carried
  EXPECT_EQ(out[2 * 5], 0.0);
}

TEST(DesignSteps, ResampleLinearAndSincCorrection) {
  const double in[4] = {0, 10, 20, 40};
  double out[6];
  ResampleLinear(out, in, 4, 6, 0.75);
  EXPECT_DOUBLE_EQ(out[1], 7.5);
  EXPECT_DOUBLE_EQ(out[3], 25.0);
  EXPECT_DOUBLE_EQ(out[4], 40.0);  // at/after the last point: its value, never past the array
  EXPECT_DOUBLE_EQ(out[5], 40.0);
  std::vector<double> c(8);
  ComputeSincCorrection(c.data(), 8);
  EXPECT_NEAR(c[0], std::sin(0.001) / 0.001, 1e-15);
  EXPECT_NEAR(c[2], std::sin(2 * 3.1415926 / 8) / (2 * 3.1415926 / 8), 1e-15);
  EXPECT_NEAR(c[6], c[2], 1e-15);  // k' = -2
}

TEST(DesignSteps, TargetIsUnitSumWithLagZeroFirst) {
  std::vector<double> t(256);
  FillInverseFilterTarget(t.data(), 256, 0.1);
  double sum = 0;
  for (double v : t) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-6);
  EXPECT_EQ(std::max_element(t.begin(), t.end()) - t.begin(), 0);
  EXPECT_NEAR(t[3], t[253], 1e-12);  // symmetric lags +3 and -3
}

TEST(DesignSteps, BesselResponses) {
  double re = 0, im = 0;
  EvaluateBessel4Response(0.0, &re, &im);
  EXPECT_DOUBLE_EQ(re, 1.0);
  EXPECT_DOUBLE_EQ(im, 0.0);
  EvaluateBessel4Response(1.0, &re, &im);
  EXPECT_NEAR(std::hypot(re, im), 1 / std::sqrt(2.0), 0.002);
  EvaluateBessel8Response(0.0, &re, &im);
  EXPECT_DOUBLE_EQ(re, 1.0);
  EvaluateBessel8Response(1.0, &re, &im);
  EXPECT_NEAR(std::hypot(re, im), 1 / std::sqrt(2.0), 0.01);
  // The design grid for m = 1, s = 10, 4 poles: 512 points, bin k at Omega = 40 k / 512,
  // conjugate-mirrored above the middle.
  std::vector<double> h(2 * 512);
  FillBesselResponse(h.data(), 512, 40.0, 4);
  EvaluateBessel4Response(5 * 40.0 / 512, &re, &im);
  // Stored in the transforms' exp(+i...) convention: the conjugate of H.
  EXPECT_DOUBLE_EQ(h[10], re);
  EXPECT_DOUBLE_EQ(h[11], -im);
  EXPECT_DOUBLE_EQ(h[2 * 507], re);
  EXPECT_DOUBLE_EQ(h[2 * 507 + 1], im);
}

// ---------------------------------------------------------------- designs

// The target's response to a unit step at time 0, at any time x in samples:
// the integral of the windowed sinc of cut-off f up to x, over its total.
// Both designs restore the recording of a continuous step (the step design
// corrects the one-sample averaging of its differences, the Bessel design
// starts from the continuous model), so this is the step to match.
class TargetStep {
 public:
  explicit TargetStep(double f) : f_(f), reach_(40.0 / f) {
    const int steps = static_cast<int>(2 * reach_ / kH);
    cumulative_.resize(steps + 1);
    double acc = 0;
    cumulative_[0] = 0;
    for (int i = 1; i <= steps; ++i) {
      const double a = -reach_ + (i - 1) * kH, b = a + kH;
      acc += kH / 6 * (Kernel(a) + 4 * Kernel((a + b) / 2) + Kernel(b));
      cumulative_[i] = acc;
    }
    for (double& v : cumulative_) v /= acc;
  }
  double At(double x) const {
    if (x <= -reach_) return 0.0;
    if (x >= reach_) return 1.0;
    const double p = (x + reach_) / kH;
    const auto i = static_cast<std::size_t>(p);
    if (i + 1 >= cumulative_.size()) return 1.0;
    return cumulative_[i] + (p - i) * (cumulative_[i + 1] - cumulative_[i]);
  }

 private:
  static constexpr double kH = 0.002;
  double Kernel(double d) const {
    const double u = 6.2831852 * f_ * d;
    const double sinc = std::fabs(u) <= 0.001 ? 1.0 - u * u / 6.0 : std::sin(u) / u;
    return sinc * std::exp(-(f_ * d) * (f_ * d) / 2.0);
  }
  double f_, reach_;
  std::vector<double> cumulative_;
};

// y[k] = sum_j x[k + j] h[m - 1 - j], as the FIR kinds of the data filter apply taps.
std::vector<double> ApplyTaps(const std::vector<double>& x, const float* taps, int m) {
  std::vector<double> y;
  for (std::size_t k = 0; k + m <= x.size(); ++k) {
    double s = 0;
    for (int j = 0; j < m; ++j) s += x[k + j] * taps[m - 1 - j];
    y.push_back(s);
  }
  return y;
}

// Largest difference over the transition between the restored step and the
// target's step response, with the target placed at the best sub-sample
// time (the kernel's delay is not a whole number of samples).
double StepMismatch(const std::vector<double>& restored, double f) {
  const TargetStep target(f);
  std::size_t cross = 1;
  while (cross < restored.size() && !(restored[cross - 1] < 0.5 && restored[cross] >= 0.5)) ++cross;
  EXPECT_LT(cross, restored.size());
  const int from = std::max(0, static_cast<int>(cross) - 20);
  const int to = std::min(static_cast<int>(restored.size()), static_cast<int>(cross) + 20);
  double best = 1e9;
  for (double x0 = cross - 2.0; x0 <= cross + 1.0; x0 += 0.005) {
    double worst = 0;
    for (int j = from; j < to; ++j) worst = std::max(worst, std::fabs(restored[j] - target.At(j - x0)));
    best = std::min(best, worst);
  }
  return best;
}

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// A step response from the Bessel model by integrating its sections:
// each 1/(1 + a p + b p^2), p = s / (2 pi B), bandwidth B = 1/samplesPerPeriod.
std::vector<double> BesselStep(int poles, double samplesPerPeriod, int points, double stepAt) {
  static const double k4[2][2] = {{1.3397, 0.4889}, {0.7743, 0.3890}};
  static const double k8[4][2] = {{1.1112, 0.3162}, {0.9754, 0.2979}, {0.7202, 0.2621}, {0.3728, 0.2087}};
  const double(*f)[2] = poles == 4 ? k4 : k8;
  const int sections = poles / 2;
  const double w = 2 * kPi / samplesPerPeriod;
  const int sub = 200;
  const double h = 1.0 / sub;
  std::vector<double> y(2 * sections, 0.0);  // per section: value, derivative
  auto deriv = [&](const std::vector<double>& s, double u, std::vector<double>& d) {
    double in = u;
    for (int q = 0; q < sections; ++q) {
      const double a = f[q][0] / w, b = f[q][1] / (w * w);
      d[2 * q] = s[2 * q + 1];
      d[2 * q + 1] = (in - s[2 * q] - a * s[2 * q + 1]) / b;
      in = s[2 * q];
    }
  };
  std::vector<double> out(points), k1(2 * sections), k2(2 * sections), k3(2 * sections), k4v(2 * sections),
      tmp(2 * sections);
  for (int i = 0; i < points; ++i) {
    out[i] = y[2 * (sections - 1)];
    for (int s = 0; s < sub; ++s) {
      const double t = i + s * h;
      const double u0 = t >= stepAt ? 1.0 : 0.0, u1 = t + h / 2 >= stepAt ? 1.0 : 0.0, u2 = t + h >= stepAt ? 1.0 : 0.0;
      deriv(y, u0, k1);
      for (int j = 0; j < 2 * sections; ++j) tmp[j] = y[j] + h / 2 * k1[j];
      deriv(tmp, u1, k2);
      for (int j = 0; j < 2 * sections; ++j) tmp[j] = y[j] + h / 2 * k2[j];
      deriv(tmp, u1, k3);
      for (int j = 0; j < 2 * sections; ++j) tmp[j] = y[j] + h * k3[j];
      deriv(tmp, u2, k4v);
      for (int j = 0; j < 2 * sections; ++j) y[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4v[j]);
    }
  }
  return out;
}

// A measured step response: the Bessel-filtered recording of a unit step,
// sampled r times finer than the data, deconvolved at the data rate.
TEST(InverseFromStep, RestoresTargetStepWithinTwoPercent) {
  struct Case {
    int poles;
    double s;  // data samples per bandwidth period
    double r;
    int m;
    int points;
  } cases[] = {{4, 10.0, 1.0, 1, 256}, {8, 10.0, 1.0, 1, 256}, {4, 10.0, 2.0, 1, 512},
               {4, 8.0, 4.0, 1, 1024}, {4, 20.0, 1.0, 2, 256}};
  for (const Case& c : cases) {
    const std::vector<double> fine = BesselStep(c.poles, c.s * c.r, c.points, c.points / 4 + 0.5);
    const std::vector<float> step(fine.begin(), fine.end());
    std::vector<float> taps(kInverseFilterTapCapacity, -1.0f);
    std::int32_t count = -1;
    DesignInverseFilterFromStep(step.data(), c.points, c.r, c.m, taps.data(), &count);
    ASSERT_GT(count, 0) << c.poles << " poles, r " << c.r;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += taps[i];
    EXPECT_NEAR(sum, 1.0, 1e-5);
    const std::vector<double> data = BesselStep(c.poles, c.s, 400, 200.5);
    const std::vector<double> restored = ApplyTaps(data, taps.data(), count);
    EXPECT_LT(StepMismatch(restored, 0.4 / c.m), 0.02) << c.poles << " poles, s " << c.s << ", r " << c.r << ", m " << c.m;
  }
}

TEST(InverseFromBessel, RestoresTargetStepWithinTwoPercent) {
  struct Case {
    int poles;
    double s;
    int m;
  } cases[] = {{4, 10.0, 1}, {8, 10.0, 1}, {4, 6.0, 2}, {8, 16.0, 2}};
  for (const Case& c : cases) {
    std::vector<float> taps(kInverseFilterTapCapacity);
    std::int32_t count = -1;
    ASSERT_EQ(DesignInverseFilterFromBessel(c.poles, c.s, c.m, taps.data(), &count), kInverseFilterOk);
    ASSERT_GT(count, 0);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += taps[i];
    EXPECT_NEAR(sum, 1.0, 1e-5);
    const std::vector<double> recorded = BesselStep(c.poles, c.s, 500, 250.5);
    const std::vector<double> restored = ApplyTaps(recorded, taps.data(), count);
    EXPECT_LT(StepMismatch(restored, 0.4 / c.m), 0.02) << c.poles << " poles, s " << c.s << ", m " << c.m;
  }
}

TEST(InverseFromBessel, DesignLengthAndCut) {
  // m = 1, s = 10, 4 poles: 512-point design, at most 64 taps (fewer after the 12-sigma cut).
  std::vector<float> taps(kInverseFilterTapCapacity);
  std::int32_t count = 0;
  ASSERT_EQ(DesignInverseFilterFromBessel(4, 10.0, 1, taps.data(), &count), kInverseFilterOk);
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 64);
  // A decimation that is not a power of two is designed on the next power of two.
  ASSERT_EQ(DesignInverseFilterFromBessel(4, 10.0, 3, taps.data(), &count), kInverseFilterOk);
  EXPECT_GT(count, 0);
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += taps[i];
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(InverseDesigns, RefuseBadInputAndLeaveNoTaps) {
  std::vector<float> taps(kInverseFilterTapCapacity, -3.0f);
  std::int32_t count = 99;
  // A flat step response has no centroid: no NaN taps, status 7.
  std::vector<float> flat(128, 0.5f);
  count = 99;
  DesignInverseFilterFromStep(flat.data(), 128, 1.0, 1, taps.data(), &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(BuildInverseFilterFromStep(flat.data(), 128, 1.0, 1, &count, taps.data()), kInverseFilterFailed);
  std::vector<float> step(128);
  for (int i = 0; i < 128; ++i) step[i] = i < 40 ? 0.0f : 1.0f;
  struct Bad {
    int n;
    double r;
    int m;
  } bad[] = {{1, 1.0, 1}, {0, 1.0, 1}, {-5, 1.0, 1}, {128, 0.5, 1}, {128, NAN, 1}, {128, INFINITY, 1},
             {128, 1.0, 0}, {128, 1.0, -1}, {128, 1e9, 1}, {128, 1.0, 2147483647}};
  for (const Bad& b : bad) {
    count = 99;
    DesignInverseFilterFromStep(step.data(), b.n, b.r, b.m, taps.data(), &count);
    EXPECT_EQ(count, 0) << b.n << " " << b.r << " " << b.m;
  }
  // Bessel: bad ratio or decimation, or a design beyond the size limit.
  struct BadBessel {
    int poles;
    double s;
    int m;
  } badB[] = {{4, 0.0, 1}, {4, -1.0, 1}, {8, NAN, 1}, {4, 10.0, 0}, {8, 10.0, 1 << 20}, {8, 10.0, 2147483647}};
  for (const BadBessel& b : badB) {
    count = 99;
    EXPECT_EQ(DesignInverseFilterFromBessel(b.poles, b.s, b.m, taps.data(), &count), kInverseFilterFailed);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(taps[0], -3.0f);
}

TEST(InverseDesigns, MoreTapsThanTheBufferAreRefused) {
  // A very slow response: floor(n / 2r) taps would exceed 1024.
  const int n = 8192;
  std::vector<float> step(n);
  for (int i = 0; i < n; ++i) step[i] = static_cast<float>(NormalCdf((i - 4096.0) / 500.0));
  std::vector<float> taps(kInverseFilterTapCapacity + 16, -3.0f);
  std::int32_t count = 99;
  DesignInverseFilterFromStep(step.data(), n, 1.0, 1, taps.data(), &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(taps[kInverseFilterTapCapacity], -3.0f);  // nothing written past the buffer
}

TEST(InverseDesigns, MemoryShortageGivesStatusSeven) {
  std::vector<float> step(256);
  for (int i = 0; i < 256; ++i) step[i] = static_cast<float>(NormalCdf((i - 100.0) / 2.0));
  std::vector<float> taps(kInverseFilterTapCapacity);
  std::int32_t count = 0;
  // Every allocation that a successful design makes fails once in turn.
  long before = plat::AllocationCount();
  DesignInverseFilterFromStep(step.data(), 256, 1.0, 1, taps.data(), &count);
  const long stepAllocations = plat::AllocationCount() - before;
  ASSERT_GT(count, 0);
  before = plat::AllocationCount();
  ASSERT_EQ(DesignInverseFilterFromBessel(4, 10.0, 1, taps.data(), &count), kInverseFilterOk);
  const long besselAllocations = plat::AllocationCount() - before;
  for (long fail = 1; fail <= stepAllocations; ++fail) {
    count = 99;
    plat::ArmAllocationFailure(fail);
    DesignInverseFilterFromStep(step.data(), 256, 1.0, 1, taps.data(), &count);
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(count, 0) << "allocation " << fail;
  }
  for (long fail = 1; fail <= besselAllocations; ++fail) {
    count = 99;
    plat::ArmAllocationFailure(fail);
    EXPECT_EQ(DesignInverseFilterFromBessel(4, 10.0, 1, taps.data(), &count), kInverseFilterFailed) << fail;
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(count, 0);
  }
}

}  // namespace
