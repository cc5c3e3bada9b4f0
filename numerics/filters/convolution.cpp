#include "numerics/filters/convolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "numerics/filters/fft.h"
#include "numerics/linalg/vector.h"

namespace {

// Explicit vectors: on a plain x86-64 build each is split into SSE halves;
// the same code compiled for AVX2 and FMA (below) uses whole registers and
// fused multiply-adds, so the two differ only in rounding.
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float8U __attribute__((vector_size(32), aligned(4), may_alias));
typedef float Float4U __attribute__((vector_size(16), aligned(4), may_alias));
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double4U __attribute__((vector_size(32), aligned(1), may_alias));

constexpr std::int64_t kLanes = 8;
constexpr std::int64_t kMaxBlock = 4096;
// Cost of the transform per input point and per level of its length, in units
// of one kernel tap of the direct sums (measured by the filter benchmark).
constexpr double kTransformCost = 3.0;

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return has;
}

std::int64_t PaddedLength(std::int64_t length) { return (length + kLanes - 1) / kLanes * kLanes; }

void StoreOutput(float* output, std::int64_t k, float value) {
  std::memcpy(reinterpret_cast<unsigned char*>(output) + k * sizeof(float), &value, sizeof value);
}

// Points of the source as floats into window[0..length), zeros past the end.
// Doubles are read through char-typed vector loads: the caller's output may
// share their memory.
[[gnu::always_inline]] inline void LoadWindow(const ConvolutionSource& src, std::int64_t first,
                                              std::int64_t length, float* window) {
  const std::int64_t avail = std::clamp<std::int64_t>(src.count - first, 0, length);
  if (src.doubles) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(src.doubles) + first * 8;
    std::int64_t i = 0;
    for (; i + 4 <= avail; i += 4) {
      const Double4 d = *reinterpret_cast<const Double4U*>(bytes + i * 8);
      *reinterpret_cast<Float4U*>(window + i) =
          __builtin_convertvector(d, float __attribute__((vector_size(16))));
    }
    for (; i < avail; ++i) {
      double d;
      std::memcpy(&d, bytes + i * 8, sizeof d);
      window[i] = static_cast<float>(d);
    }
  } else {
    std::memcpy(window, src.floats + first, static_cast<std::size_t>(avail) * sizeof(float));
  }
  for (std::int64_t i = avail; i < length; ++i) window[i] = 0.0f;
}

typedef float Float4 __attribute__((vector_size(16)));

// The four lane sums of a0..a3 as one vector: halves added, then a 4 x 4
// transpose-and-add.
[[gnu::always_inline]] inline void SumLanes4(const Float8& a0, const Float8& a1, const Float8& a2,
                                             const Float8& a3, float* out) {
  const Float4 b0 = __builtin_shufflevector(a0, a0, 0, 1, 2, 3) + __builtin_shufflevector(a0, a0, 4, 5, 6, 7);
  const Float4 b1 = __builtin_shufflevector(a1, a1, 0, 1, 2, 3) + __builtin_shufflevector(a1, a1, 4, 5, 6, 7);
  const Float4 b2 = __builtin_shufflevector(a2, a2, 0, 1, 2, 3) + __builtin_shufflevector(a2, a2, 4, 5, 6, 7);
  const Float4 b3 = __builtin_shufflevector(a3, a3, 0, 1, 2, 3) + __builtin_shufflevector(a3, a3, 4, 5, 6, 7);
  const Float4 c0 = __builtin_shufflevector(b0, b1, 0, 4, 1, 5) + __builtin_shufflevector(b0, b1, 2, 6, 3, 7);
  const Float4 c1 = __builtin_shufflevector(b2, b3, 0, 4, 1, 5) + __builtin_shufflevector(b2, b3, 2, 6, 3, 7);
  const Float4 r = __builtin_shufflevector(c0, c1, 0, 1, 4, 5) + __builtin_shufflevector(c0, c1, 2, 3, 6, 7);
  std::memcpy(out, &r, sizeof r);
}

struct DirectArgs {
  const ConvolutionSource* src;
  const float* kernel;  // padded
  std::int64_t padded;
  std::int64_t step;
  std::int64_t outputCount;
  std::int64_t block;
  float* window;
  float* output;
  float gain;
  float offset;
};

// output[k0 + b] = sum_j kernel[j] * window[b*step + j] over the padded
// length, four outputs at a time so that the four sums run independently.
// The window is a copy, and output k0 + b lies below every point a later
// block reads, so storing at once is safe in place.
[[gnu::always_inline]] inline void DotOutputs(const DirectArgs& a, std::int64_t k0, std::int64_t count) {
  const float* window = a.window;
  const float* kernel = a.kernel;
  const std::int64_t step = a.step;
  std::int64_t b = 0;
  float sums[4];
  // While this block computes, the next block's input is fetched (as much
  // input per group of outputs as the group consumes), so that loading the
  // next window finds it in the cache instead of waiting for memory.
  const unsigned char* ahead = nullptr;
  std::int64_t aheadEnd = 0;
  if (a.src->doubles) {
    ahead = reinterpret_cast<const unsigned char*>(a.src->doubles) + (k0 + count) * step * 8;
    aheadEnd = std::max<std::int64_t>(0, a.src->count - (k0 + count) * step) * 8;
  }
  for (; b + 4 <= count; b += 4) {
    if (ahead) {
      const std::int64_t end = std::min(aheadEnd, (b + 4) * step * 8);
      for (std::int64_t off = b * step * 8; off < end; off += 64) __builtin_prefetch(ahead + off);
    }
    const float* x0 = window + b * step;
    const float* x1 = x0 + step;
    const float* x2 = x1 + step;
    const float* x3 = x2 + step;
    Float8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (std::int64_t j = 0; j < a.padded; j += kLanes) {
      const Float8 k = *reinterpret_cast<const Float8U*>(kernel + j);
      a0 += k * *reinterpret_cast<const Float8U*>(x0 + j);
      a1 += k * *reinterpret_cast<const Float8U*>(x1 + j);
      a2 += k * *reinterpret_cast<const Float8U*>(x2 + j);
      a3 += k * *reinterpret_cast<const Float8U*>(x3 + j);
    }
    SumLanes4(a0, a1, a2, a3, sums);
    for (int t = 0; t < 4; ++t) StoreOutput(a.output, k0 + b + t, sums[t] * a.gain + a.offset);
  }
  for (; b < count; ++b) {
    const float* x = window + b * step;
    Float8 a0 = {};
    for (std::int64_t j = 0; j < a.padded; j += kLanes)
      a0 += *reinterpret_cast<const Float8U*>(kernel + j) * *reinterpret_cast<const Float8U*>(x + j);
    const Float8 zero = {};
    SumLanes4(a0, zero, zero, zero, sums);
    StoreOutput(a.output, k0 + b, sums[0] * a.gain + a.offset);
  }
}

[[gnu::always_inline]] inline void DirectPass(const DirectArgs& a) {
  for (std::int64_t k0 = 0; k0 < a.outputCount;) {
    const std::int64_t count = std::min(a.block, a.outputCount - k0);
    LoadWindow(*a.src, k0 * a.step, (count - 1) * a.step + a.padded, a.window);
    DotOutputs(a, k0, count);
    k0 += count;
  }
}

void DirectPassGeneric(const DirectArgs& a) { DirectPass(a); }
__attribute__((target("avx2,fma"))) void DirectPassAvx2(const DirectArgs& a) { DirectPass(a); }

// ---------------------------------------------------------------- transform
// Split-format complex arrays (re[], im[]) of n points. The forward pass is
// decimation in frequency (natural order in, bit-reversed out), the inverse
// decimation in time (bit-reversed in, natural out): a convolution never
// needs the spectrum in natural order, so no reordering pass is made.
// Twiddles per stage: tw[h + k] = exp(-i pi k / h), k < h, for h = 1, 2, 4, ..

struct TransformArgs {
  double* re;
  double* im;
  const double* twr;
  const double* twi;
  std::int64_t n;
};

// 4 x 4 transpose of four vectors (row i = group i) into columns, in place;
// the same shuffle pattern transposes back.
[[gnu::always_inline]] inline void Transpose4(Double4& r0, Double4& r1, Double4& r2, Double4& r3) {
  const Double4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
  const Double4 t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const Double4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
  const Double4 t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The stages of half-width 2 and 1 together, as 4-point transforms without
// multiplications (the twiddles are 1 and -i), on four groups of four points
// at a time. forward: decimation in frequency; otherwise the inverse's first
// two stages of decimation in time (twiddle +i).
[[gnu::always_inline]] inline void Radix4Groups(double* re, double* im, std::int64_t n, bool forward) {
  for (std::int64_t s0 = 0; s0 < n; s0 += 16) {
    Double4 r0 = *reinterpret_cast<Double4U*>(re + s0), r1 = *reinterpret_cast<Double4U*>(re + s0 + 4);
    Double4 r2 = *reinterpret_cast<Double4U*>(re + s0 + 8), r3 = *reinterpret_cast<Double4U*>(re + s0 + 12);
    Double4 i0 = *reinterpret_cast<Double4U*>(im + s0), i1 = *reinterpret_cast<Double4U*>(im + s0 + 4);
    Double4 i2 = *reinterpret_cast<Double4U*>(im + s0 + 8), i3 = *reinterpret_cast<Double4U*>(im + s0 + 12);
    Transpose4(r0, r1, r2, r3);
    Transpose4(i0, i1, i2, i3);
    Double4 o0r, o1r, o2r, o3r, o0i, o1i, o2i, o3i;
    if (forward) {
      // h = 2: u0 = z0 + z2, u1 = z1 + z3, u2 = z0 - z2, u3 = (z1 - z3)(-i)
      const Double4 u0r = r0 + r2, u0i = i0 + i2, u1r = r1 + r3, u1i = i1 + i3;
      const Double4 u2r = r0 - r2, u2i = i0 - i2, u3r = i1 - i3, u3i = r3 - r1;
      // h = 1
      o0r = u0r + u1r, o0i = u0i + u1i, o1r = u0r - u1r, o1i = u0i - u1i;
      o2r = u2r + u3r, o2i = u2i + u3i, o3r = u2r - u3r, o3i = u2i - u3i;
    } else {
      // h = 1
      const Double4 v0r = r0 + r1, v0i = i0 + i1, v1r = r0 - r1, v1i = i0 - i1;
      const Double4 v2r = r2 + r3, v2i = i2 + i3, v3r = r2 - r3, v3i = i2 - i3;
      // h = 2: the second pair's twiddle is +i: i v3 = (-v3i, v3r)
      o0r = v0r + v2r, o0i = v0i + v2i, o2r = v0r - v2r, o2i = v0i - v2i;
      o1r = v1r - v3i, o1i = v1i + v3r, o3r = v1r + v3i, o3i = v1i - v3r;
    }
    Transpose4(o0r, o1r, o2r, o3r);
    Transpose4(o0i, o1i, o2i, o3i);
    *reinterpret_cast<Double4U*>(re + s0) = o0r;
    *reinterpret_cast<Double4U*>(re + s0 + 4) = o1r;
    *reinterpret_cast<Double4U*>(re + s0 + 8) = o2r;
    *reinterpret_cast<Double4U*>(re + s0 + 12) = o3r;
    *reinterpret_cast<Double4U*>(im + s0) = o0i;
    *reinterpret_cast<Double4U*>(im + s0 + 4) = o1i;
    *reinterpret_cast<Double4U*>(im + s0 + 8) = o2i;
    *reinterpret_cast<Double4U*>(im + s0 + 12) = o3i;
  }
}

// n is a power of two of at least 16.
[[gnu::always_inline]] inline void ForwardPass(const TransformArgs& t) {
  double* re = t.re;
  double* im = t.im;
  for (std::int64_t h = t.n / 2; h >= 4; h /= 2) {
    const double* wr = t.twr + h;
    const double* wi = t.twi + h;
    for (std::int64_t s0 = 0; s0 < t.n; s0 += 2 * h) {
      double* ar = re + s0;
      double* ai = im + s0;
      double* br = ar + h;
      double* bi = ai + h;
      for (std::int64_t k = 0; k < h; k += 4) {
        const Double4 xr = *reinterpret_cast<Double4U*>(ar + k), xi = *reinterpret_cast<Double4U*>(ai + k);
        const Double4 yr = *reinterpret_cast<Double4U*>(br + k), yi = *reinterpret_cast<Double4U*>(bi + k);
        const Double4 cr = *reinterpret_cast<const Double4U*>(wr + k);
        const Double4 ci = *reinterpret_cast<const Double4U*>(wi + k);
        *reinterpret_cast<Double4U*>(ar + k) = xr + yr;
        *reinterpret_cast<Double4U*>(ai + k) = xi + yi;
        const Double4 dr = xr - yr, di = xi - yi;
        *reinterpret_cast<Double4U*>(br + k) = dr * cr - di * ci;
        *reinterpret_cast<Double4U*>(bi + k) = dr * ci + di * cr;
      }
    }
  }
  Radix4Groups(re, im, t.n, true);
}

[[gnu::always_inline]] inline void InversePass(const TransformArgs& t) {
  double* re = t.re;
  double* im = t.im;
  Radix4Groups(re, im, t.n, false);
  for (std::int64_t h = 4; h <= t.n / 2; h *= 2) {
    const double* wr = t.twr + h;
    const double* wi = t.twi + h;
    for (std::int64_t s0 = 0; s0 < t.n; s0 += 2 * h) {
      double* ar = re + s0;
      double* ai = im + s0;
      double* br = ar + h;
      double* bi = ai + h;
      for (std::int64_t k = 0; k < h; k += 4) {
        const Double4 xr = *reinterpret_cast<Double4U*>(ar + k), xi = *reinterpret_cast<Double4U*>(ai + k);
        const Double4 yr = *reinterpret_cast<Double4U*>(br + k), yi = *reinterpret_cast<Double4U*>(bi + k);
        const Double4 cr = *reinterpret_cast<const Double4U*>(wr + k);
        const Double4 ci = *reinterpret_cast<const Double4U*>(wi + k);
        // y times the conjugate twiddle
        const Double4 pr = yr * cr + yi * ci, pi = yi * cr - yr * ci;
        *reinterpret_cast<Double4U*>(ar + k) = xr + pr;
        *reinterpret_cast<Double4U*>(ai + k) = xi + pi;
        *reinterpret_cast<Double4U*>(br + k) = xr - pr;
        *reinterpret_cast<Double4U*>(bi + k) = xi - pi;
      }
    }
  }
}

struct SegmentArgs {
  TransformArgs t;
  const double* kr;  // kernel spectrum, bit-reversed, scaled by 1/n
  const double* ki;
};

[[gnu::always_inline]] inline void FilterSegments(const SegmentArgs& s) {
  ForwardPass(s.t);
  double* re = s.t.re;
  double* im = s.t.im;
  for (std::int64_t i = 0; i < s.t.n; i += 4) {
    const Double4 xr = *reinterpret_cast<Double4U*>(re + i), xi = *reinterpret_cast<Double4U*>(im + i);
    const Double4 cr = *reinterpret_cast<const Double4U*>(s.kr + i);
    const Double4 ci = *reinterpret_cast<const Double4U*>(s.ki + i);
    *reinterpret_cast<Double4U*>(re + i) = xr * cr - xi * ci;
    *reinterpret_cast<Double4U*>(im + i) = xr * ci + xi * cr;
  }
  InversePass(s.t);
}

void FilterSegmentsGeneric(const SegmentArgs& s) { FilterSegments(s); }
__attribute__((target("avx2,fma"))) void FilterSegmentsAvx2(const SegmentArgs& s) { FilterSegments(s); }
void ForwardGeneric(const TransformArgs& t) { ForwardPass(t); }

void FillSegment(const ConvolutionSource& src, std::int64_t first, std::int64_t n, double* dst) {
  const std::int64_t avail = std::clamp<std::int64_t>(src.count - first, 0, n);
  if (src.doubles) {
    std::memcpy(dst, reinterpret_cast<const unsigned char*>(src.doubles) + first * 8,
                static_cast<std::size_t>(avail) * sizeof(double));
  } else {
    for (std::int64_t i = 0; i < avail; ++i) dst[i] = src.floats[first + i];
  }
  std::fill(dst + avail, dst + n, 0.0);
}

// Transform length for a kernel: four to eight kernel lengths, so that most
// of each segment yields outputs.
std::int64_t TransformLength(std::int64_t length) {
  return std::max<std::int64_t>(1024, NextPowerOfTwo(4 * length));
}

}  // namespace

int ConvolveDirect(const ConvolutionSource& src, const float* kernel, std::int64_t length,
                   std::int64_t step, std::int64_t outputCount, float* output, float gain,
                   float offset) {
  if (outputCount <= 0) return 0;
  const std::int64_t padded = PaddedLength(length);
  // About 8k points per block keeps the window in the first-level caches.
  const std::int64_t block = std::clamp<std::int64_t>(8192 / step, 4, kMaxBlock);
  const std::int64_t windowLength = (block - 1) * step + padded;
  if (padded > std::numeric_limits<std::int32_t>::max() - 1 ||
      windowLength > std::numeric_limits<std::int32_t>::max() - 1)
    return 4;
  float* taps = AllocFloatVector(static_cast<std::int32_t>(padded));
  float* window = AllocFloatVector(static_cast<std::int32_t>(windowLength));
  if (!taps || !window) {
    FreeFloatVector(taps);
    FreeFloatVector(window);
    return 4;
  }
  std::memcpy(taps, kernel, static_cast<std::size_t>(length) * sizeof(float));
  DirectArgs a{&src, taps, padded, step, outputCount, block, window, output, gain, offset};
  if (HasAvx2()) {
    DirectPassAvx2(a);
  } else {
    DirectPassGeneric(a);
  }
  FreeFloatVector(window);
  FreeFloatVector(taps);
  return 0;
}

int ConvolveByTransform(const ConvolutionSource& src, const float* kernel, std::int64_t length,
                        std::int64_t step, std::int64_t outputCount, float* output, float gain,
                        float offset) {
  if (outputCount <= 0) return 0;
  const std::int64_t n = TransformLength(length);
  if (n == 0 || n > std::numeric_limits<std::int32_t>::max() - 1) return 4;
  const auto size = static_cast<std::int32_t>(n);
  double* arrays[6] = {};
  for (double*& p : arrays) p = AllocVector(size);
  if (std::any_of(std::begin(arrays), std::end(arrays), [](double* p) { return p == nullptr; })) {
    for (double* p : arrays) FreeVector(p);
    return 4;
  }
  double* re = arrays[0];
  double* im = arrays[1];
  double* kr = arrays[2];
  double* ki = arrays[3];
  double* twr = arrays[4];
  double* twi = arrays[5];
  constexpr double kPi = 3.14159265358979323846;
  for (std::int64_t h = 1; h < n; h *= 2)
    for (std::int64_t k = 0; k < h; ++k) {
      twr[h + k] = std::cos(kPi * static_cast<double>(k) / static_cast<double>(h));
      twi[h + k] = -std::sin(kPi * static_cast<double>(k) / static_cast<double>(h));
    }
  // Circular convolution with the reversed kernel puts y[i] at i + length - 1.
  for (std::int64_t j = 0; j < length; ++j) kr[j] = kernel[length - 1 - j] / static_cast<double>(n);
  ForwardGeneric(TransformArgs{kr, ki, twr, twi, n});
  const SegmentArgs seg{TransformArgs{re, im, twr, twi, n}, kr, ki};
  const bool avx2 = HasAvx2();

  const std::int64_t advance = n - length + 1;  // full-rate outputs per segment
  const std::int64_t last = (outputCount - 1) * step;
  for (std::int64_t base = 0; base <= last; base += 2 * advance) {
    FillSegment(src, base, n, re);
    FillSegment(src, base + advance, n, im);
    if (avx2) {
      FilterSegmentsAvx2(seg);
    } else {
      FilterSegmentsGeneric(seg);
    }
    for (int half = 0; half < 2; ++half) {
      const double* y = half == 0 ? re : im;
      const std::int64_t segment = base + half * advance;
      for (std::int64_t k = (segment + step - 1) / step; k < outputCount && k * step < segment + advance; ++k)
        StoreOutput(output, k, static_cast<float>(y[k * step - segment + length - 1]) * gain + offset);
    }
  }
  for (double* p : arrays) FreeVector(p);
  return 0;
}

bool PreferTransform(std::int64_t length, std::int64_t step) {
  if (length < 64) return false;
  const double n = static_cast<double>(TransformLength(length));
  const double perInputTransform = kTransformCost * std::log2(n) * n / (n - static_cast<double>(length) + 1.0);
  const double perInputDirect = static_cast<double>(PaddedLength(length)) / static_cast<double>(step);
  return perInputDirect > perInputTransform;
}

int Convolve(const ConvolutionSource& src, const float* kernel, std::int64_t length,
             std::int64_t step, std::int64_t outputCount, float* output, float gain, float offset) {
  if (outputCount <= 0) return 0;
  if (PreferTransform(length, step) &&
      ConvolveByTransform(src, kernel, length, step, outputCount, output, gain, offset) == 0)
    return 0;
  return ConvolveDirect(src, kernel, length, step, outputCount, output, gain, offset);
}
