#include "numerics/filters/data_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "numerics/filters/convolution.h"
#include "numerics/linalg/vector.h"

namespace {

constexpr double kSigmaPerCutoff = 0.13250518176;  // sqrt(ln 2) / (2 pi): -3 dB at fc
constexpr double kHalfPower = 0.70710678118654752;
constexpr double kTwoPi = 6.283185307179586;
// The sampled Gaussian is kept as designed unless its response at fc strays
// further than this from 1/sqrt(2).
constexpr double kResponseSlack = 1e-3;
// Beyond this half-width a kernel is longer than any sweep it could filter;
// ComputeGaussianFilterCoefficients then reports the width without taps.
constexpr std::int64_t kMaxRecordedHalfWidth = std::int64_t{1} << 24;

// Input samples are read through memcpy: for the FIR kinds the output floats
// may share the input's memory, and char-typed access keeps the compiler
// from reordering a float store before a double load of the same bytes.
double LoadInput(const double* input, std::int64_t i) {
  double v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(input) + i * sizeof(double), sizeof v);
  return v;
}

void StoreOutput(float* output, std::int64_t k, float value) {
  std::memcpy(reinterpret_cast<unsigned char*>(output) + k * sizeof(float), &value, sizeof value);
}

bool RangesOverlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

void SetFailed(FilterJob* job) {
  job->outputCount = 0;
  job->outputInterval = job->samplingInterval;
  job->delay = 0.0;
}

bool Finite(double v) { return std::isfinite(v); }

void ConvertAndScale(FilterJob* job) {
  const float gain = static_cast<float>(job->gain);
  const float offset = static_cast<float>(job->offset);
  job->work = job->output;
  for (std::int64_t k = 0; k < job->pointCount; ++k)
    StoreOutput(job->output, k, static_cast<float>(LoadInput(job->input, k)) * gain + offset);
  job->outputCount = job->pointCount;
}

int RunGaussian(FilterJob* job, FilterCoefficients* coefficients) {
  const double dt = job->samplingInterval;
  const double fc = job->cutoffFrequency;
  if (!(fc > 0.0) || !Finite(fc) || job->pointsPerWave < 1) return kFilterInvalidJob;
  if (job->pointCount > 0 &&
      RangesOverlap(job->input, static_cast<std::size_t>(job->pointCount) * sizeof(double),
                    job->output, 2 * static_cast<std::size_t>(job->pointCount) * sizeof(float)))
    return kFilterInvalidJob;
  const double target = 1.0 / (job->pointsPerWave * fc);

  double workInterval = dt;
  std::int64_t step = 1;
  bool upsampled = false;
  if (dt > target) {
    if (job->pointCount >= 2) {
      if (!UpsampleSweepSpline(job)) return kFilterInvalidJob;
    } else {
      CopyFilterInput(job);
    }
    workInterval = dt / 2.0;
    upsampled = true;
  } else if (dt < target) {
    const double ratio = target / dt;
    step = ratio >= 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(ratio);
  }
  coefficients->decimationStep = static_cast<std::int32_t>(step);

  // The output's Nyquist frequency does not exceed the cut-off: nothing to
  // smooth. The points are kept at the input grid (not thinned), so that the
  // reported interval is the interval of the data.
  if (0.5 / (static_cast<double>(step) * workInterval) <= fc) {
    if (upsampled) {
      ScaleFilterOutput(job);
    } else {
      ConvertAndScale(job);
    }
    coefficients->decimationStep = 1;
    job->outputInterval = workInterval;
    job->delay = 0.0;
    return kFilterOk;
  }

  // Taps are designed for the grid they run on, so the cut-off and the delay
  // hold also after the upsampling.
  const double fcdw = fc * workInterval;
  const GaussianDesign design = PlanGaussianFilter(fcdw);
  const std::int64_t n = design.halfWidth;
  coefficients->cutoffTimesInterval = fcdw;
  coefficients->tapCount = static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
  job->outputInterval = static_cast<double>(step) * workInterval;
  job->delay = static_cast<double>(n) * workInterval;
  job->work = job->output;

  const std::int64_t points = job->pointCount;
  const std::int64_t available = points - 2 * n;
  const std::int64_t outputCount = available > 0 ? available / step : 0;
  if (outputCount <= 0) {
    // Too short for one output: the taps are not even designed (a kernel
    // longer than the sweep could be arbitrarily large).
    job->outputCount = 0;
    return kFilterOk;
  }

  if (2 * n + 1 > std::numeric_limits<std::int32_t>::max() - 1) {
    SetFailed(job);
    return kFilterNoMemory;
  }
  float* kernel = AllocFloatVector(static_cast<std::int32_t>(2 * n + 1));
  if (!kernel) {
    SetFailed(job);
    return kFilterNoMemory;
  }
  // Half kernel h[0..n] in the upper half, mirrored into the lower one.
  float* half = kernel + n;
  FillGaussianTaps(design, half);
  for (std::int64_t i = 0; i <= std::min<std::int64_t>(n, kGaussianRecordHalfWidth); ++i)
    coefficients->taps[i] = half[i];
  for (std::int64_t i = 1; i <= n; ++i) kernel[n - i] = half[i];

  ConvolutionSource src{};
  if (upsampled) {
    src.floats = job->output;
  } else {
    src.doubles = job->input;
  }
  src.count = points;
  const int status = Convolve(src, kernel, 2 * n + 1, step, outputCount, job->output,
                              static_cast<float>(job->gain), static_cast<float>(job->offset));
  FreeFloatVector(kernel);
  if (status != kFilterOk) {
    SetFailed(job);
    return status;
  }
  job->outputCount = static_cast<std::int32_t>(outputCount);
  return kFilterOk;
}

int RunFir(FilterJob* job, const FilterCoefficients* coefficients) {
  const std::int64_t m = coefficients->tapCount;
  const std::int64_t step = coefficients->decimationStep;
  if (m < 0 || m > kFilterTapCapacity) return kFilterInvalidJob;
  const double dt = job->samplingInterval;
  if (m == 0) {
    ConvertAndScale(job);
    job->outputInterval = dt;
    job->delay = 0.0;
    return kFilterOk;
  }
  if (step < 1) return kFilterInvalidJob;
  double lag = 0.0;
  for (std::int64_t i = 0; i < m; ++i) lag += static_cast<double>(i) * coefficients->taps[i];
  job->delay = std::trunc(lag) * dt;
  job->outputInterval = static_cast<double>(step) * dt;
  job->work = job->output;
  const std::int64_t available = static_cast<std::int64_t>(job->pointCount) - m + 1;
  const std::int64_t outputCount = available > 0 ? available / step : 0;
  job->outputCount = 0;
  if (outputCount <= 0) return kFilterOk;

  float reversed[kFilterTapCapacity];
  for (std::int64_t j = 0; j < m; ++j) reversed[j] = coefficients->taps[m - 1 - j];
  ConvolutionSource src{};
  src.doubles = job->input;
  src.count = job->pointCount;
  // The direct sums only: they read the input as doubles in place, which the
  // shared-memory use of these kinds needs.
  const int status = ConvolveDirect(src, reversed, m, step, outputCount, job->output,
                                    static_cast<float>(job->gain), static_cast<float>(job->offset));
  if (status != kFilterOk) {
    SetFailed(job);
    return status;
  }
  job->outputCount = static_cast<std::int32_t>(outputCount);
  return kFilterOk;
}

}  // namespace

double GaussianKernelResponse(const float* taps, std::int64_t halfWidth, double cutoffTimesInterval) {
  const double w = kTwoPi * cutoffTimesInterval;
  double h = taps[0];
  for (std::int64_t i = 1; i <= halfWidth; ++i) h += 2.0 * taps[i] * std::cos(w * static_cast<double>(i));
  return std::fabs(h);
}

namespace {

// Response at fc of the normalised sampled Gaussian exp(-i^2 / (2 sigma^2)), |i| <= n.
double SampledGaussianResponse(double sigma, std::int64_t n, double w) {
  double num = 1.0, den = 1.0;
  for (std::int64_t i = 1; i <= n; ++i) {
    const double e = std::exp(-static_cast<double>(i) * static_cast<double>(i) / (2.0 * sigma * sigma));
    if (e < 1e-300) break;
    num += 2.0 * e * std::cos(w * static_cast<double>(i));
    den += 2.0 * e;
  }
  return num / den;
}

}  // namespace

GaussianDesign PlanGaussianFilter(double cutoffTimesInterval) {
  GaussianDesign d;
  d.sigma = kSigmaPerCutoff / cutoffTimesInterval;
  const double w = kTwoPi * cutoffTimesInterval;
  if (d.sigma < 0.62) {
    d.halfWidth = 1;
    // Three taps 1 - s^2, s^2/2: response 1 - s^2 (1 - cos w), solved exactly
    // for 1/sqrt(2) when the Gaussian's s misses it.
    const double oneMinusCos = 1.0 - std::cos(w);
    const double response = 1.0 - d.sigma * d.sigma * oneMinusCos;
    if (std::fabs(response / kHalfPower - 1.0) > kResponseSlack && oneMinusCos > 1e-12) {
      const double s2 = (1.0 - kHalfPower) / oneMinusCos;
      if (s2 <= 0.5) d.sigma = std::sqrt(s2);
    }
    return d;
  }
  const double width = 4.0 * d.sigma;
  d.halfWidth = width >= 4.0e18 ? std::int64_t{4000000000000000000} : static_cast<std::int64_t>(width);
  if (d.halfWidth > 64) return d;  // far from the grid's limits: the sampled Gaussian is exact to 1e-4
  if (std::fabs(SampledGaussianResponse(d.sigma, d.halfWidth, w) / kHalfPower - 1.0) <= kResponseSlack)
    return d;
  // Coarse grid: the response falls with sigma, so bisect for 1/sqrt(2) with
  // the kernel length kept.
  double lo = d.sigma * 0.25, hi = d.sigma * 4.0;
  if (SampledGaussianResponse(hi, d.halfWidth, w) > kHalfPower) return d;
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (SampledGaussianResponse(mid, d.halfWidth, w) > kHalfPower) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  d.sigma = 0.5 * (lo + hi);
  return d;
}

void FillGaussianTaps(const GaussianDesign& design, float* taps) {
  const double sigma = design.sigma;
  if (design.halfWidth == 1 && sigma < 0.62) {
    taps[0] = static_cast<float>(1.0 - sigma * sigma);
    taps[1] = static_cast<float>(sigma * sigma / 2.0);
    return;
  }
  const std::int64_t n = design.halfWidth;
  taps[0] = 1.0f;
  float sum = 0.0f;
  for (std::int64_t i = 1; i <= n; ++i) {
    taps[i] = static_cast<float>(std::exp(-static_cast<double>(i) * static_cast<double>(i) / (2.0 * sigma * sigma)));
    sum += taps[i];
  }
  const float scale = 1.0f / (2.0f * sum + 1.0f);
  for (std::int64_t i = 0; i <= n; ++i) taps[i] *= scale;
}

std::int64_t ComputeGaussianFilterCoefficients(FilterCoefficients* coefficients, const FilterJob* job,
                                               double workInterval) {
  const double fcdw = job->cutoffFrequency * workInterval;
  const GaussianDesign design = PlanGaussianFilter(fcdw);
  coefficients->cutoffTimesInterval = fcdw;
  coefficients->tapCount =
      static_cast<std::int32_t>(std::min<std::int64_t>(design.halfWidth, std::numeric_limits<std::int32_t>::max()));
  if (design.halfWidth <= kGaussianRecordHalfWidth) {
    FillGaussianTaps(design, coefficients->taps);
  } else if (design.halfWidth <= kMaxRecordedHalfWidth) {
    float* full = AllocFloatVector(static_cast<std::int32_t>(design.halfWidth));
    if (full) {
      FillGaussianTaps(design, full);
      std::memcpy(coefficients->taps, full, sizeof coefficients->taps);
    }
    FreeFloatVector(full);
  }
  return design.halfWidth;
}

bool UpsampleSweepSpline(FilterJob* job) {
  const std::int64_t n = job->pointCount;
  if (n > (std::int64_t{1} << 30)) return false;
  float* out = job->output;
  job->work = out;
  if (n < 2) {
    CopyFilterInput(job);
    return true;
  }
  // Scratch in the output: e_i and then m_i in out[0..n-1], c_i in out[n..2n-1].
  float* em = out;
  float* c = out + n;
  const double* x = job->input;
  c[0] = 0.0f;
  em[0] = 0.0f;
  double cPrev = 0.0;
  for (std::int64_t i = 1; i <= n - 2; ++i) {
    const double d = x[i + 1] - 2.0 * x[i] + x[i - 1];
    const double ci = -1.0 / (cPrev + 4.0);
    c[i] = static_cast<float>(ci);
    em[i] = static_cast<float>((static_cast<double>(em[i - 1]) - d) * static_cast<double>(c[i]));
    cPrev = ci;
  }
  em[n - 1] = 0.0f;
  for (std::int64_t i = n - 2; i >= 1; --i) em[i] = c[i] * em[i + 1] + em[i];
  em[0] = 0.0f;
  // From the back: points 2i and 2i+1 need m_i and m_{i+1}, which sit at or
  // below index i+1 <= 2i, so nothing still needed is overwritten (the pair
  // for i = 0 reads both before writing).
  out[2 * n - 2] = static_cast<float>(x[n - 1]);
  out[2 * n - 1] = 0.0f;
  for (std::int64_t i = n - 2; i >= 0; --i) {
    const float mi = em[i], mNext = em[i + 1];
    const float mid = static_cast<float>((x[i] + x[i + 1]) / 2.0 - 0.375 * (static_cast<double>(mi) + mNext));
    out[2 * i + 1] = mid;
    out[2 * i] = static_cast<float>(x[i]);
  }
  job->pointCount = static_cast<std::int32_t>(2 * n - 1);
  return true;
}

void CopyFilterInput(FilterJob* job) {
  job->work = job->output;
  for (std::int64_t k = 0; k < job->pointCount; ++k)
    StoreOutput(job->output, k, static_cast<float>(LoadInput(job->input, k)));
}

void ScaleFilterOutput(FilterJob* job) {
  const float gain = static_cast<float>(job->gain);
  const float offset = static_cast<float>(job->offset);
  float* w = job->work ? job->work : job->output;
  for (std::int64_t k = 0; k < job->pointCount; ++k) w[k] = w[k] * gain + offset;
  job->outputCount = job->pointCount;
}

int RunFilterJob(FilterJob* job, FilterCoefficients* coefficients) {
  job->work = job->output;
  const double dt = job->samplingInterval;
  if (!(dt > 0.0) || !Finite(dt) || job->pointCount < 0 || job->kind > kFilterNone ||
      (job->pointCount > 0 && (!job->input || !job->output))) {
    SetFailed(job);
    return kFilterInvalidJob;
  }
  int status = kFilterOk;
  switch (job->kind) {
    case kFilterGaussian:
      status = RunGaussian(job, coefficients);
      break;
    case kFilterInverseUser:
    case kFilterInverseBessel4:
    case kFilterInverseBessel8:
      status = RunFir(job, coefficients);
      break;
    case kFilterNone:
      ConvertAndScale(job);
      job->outputInterval = dt;
      job->delay = 0.0;
      break;
  }
  if (status != kFilterOk) SetFailed(job);
  return status;
}
