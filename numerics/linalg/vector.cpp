/*
 * Backs plain numeric arrays with the global pool and runs element-wise arithmetic, sums and
 * statistics over them. The typed allocators share one size-checked helper, while untyped blocks
 * do their own checks on a 64-bit count and size. No length is kept, so the caller must pass the
 * right count each time; loops given zero or a negative count do nothing. The statistics build on
 * one another: covariance uses the means, and the moments first normalise their input through the
 * absolute sum and the single-precision scaling.
 */
#include "numerics/linalg/vector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/base/files.h"

namespace {

// n + 1 elements of the given size, or null for sizes that cannot be had.
void* AllocElements(std::int32_t n, std::size_t elementSize) {
  // Zero is accepted and still asks for one element.
  if (n < 0) return nullptr;
  // Widened before adding one: n = 2147483647 gives 2147483648 instead of overflowing 32 bits.
  const std::int64_t count = static_cast<std::int64_t>(n) + 1;
  // Dividing the limit keeps the test itself from wrapping, as the product could. With a 32-bit
  // size_t and 8-byte elements, at most 536870911 elements pass.
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / elementSize)
    return nullptr;
  return AllocGlobalMemory(static_cast<std::size_t>(count) * elementSize);
}

}  // namespace

double* AllocVector(std::int32_t n) { return static_cast<double*>(AllocElements(n, sizeof(double))); }
double* ReallocVector(double* v, std::int32_t n) {
  // The old array goes before the new one is requested, so a null result leaves the caller with
  // neither.
  FreeVector(v);
  return AllocVector(n);
}
void FreeVector(double* v) {
  if (v) FreeGlobalMemory(v);
}

float* AllocFloatVector(std::int32_t n) { return static_cast<float*>(AllocElements(n, sizeof(float))); }
float* ReallocFloatVector(float* v, std::int32_t n) {
  FreeFloatVector(v);
  return AllocFloatVector(n);
}
void FreeFloatVector(float* v) {
  if (v) FreeGlobalMemory(v);
}

std::int32_t* AllocIntVector(std::int32_t n) {
  return static_cast<std::int32_t*>(AllocElements(n, sizeof(std::int32_t)));
}
std::int32_t* ReallocIntVector(std::int32_t* v, std::int32_t n) {
  FreeIntVector(v);
  return AllocIntVector(n);
}
void FreeIntVector(std::int32_t* v) {
  if (v) FreeGlobalMemory(v);
}

void* AllocBlock(std::int64_t count, std::int64_t size) {
  if (count < 0 || size < 0) return nullptr;
  // The zero test guards the division. For size 8 the largest accepted count is
  // 1152921504606846975, so the product below cannot overflow.
  if (size != 0 && count > std::numeric_limits<std::int64_t>::max() / size) return nullptr;
  const std::int64_t bytes = count * size;
  // Matters where size_t is narrower than 64 bits; the cast below would otherwise cut the byte
  // count short.
  if (static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max()) return nullptr;
  return AllocGlobalMemory(static_cast<std::size_t>(bytes));
}
void* ReallocBlock(void* block, std::int64_t count, std::int64_t size) {
  FreeBlock(block);
  return AllocBlock(count, size);
}
void FreeBlock(void* block) {
  if (block) FreeGlobalMemory(block);
}

// A negative n is clamped because std::fill needs an end that does not precede its start.
void FillVector(double* v, std::int32_t n, double value) { std::fill(v, v + std::max(n, 0), value); }
void FillFloatVector(float* v, std::int32_t n, float value) { std::fill(v, v + std::max(n, 0), value); }
void FillIntVector(std::int32_t* v, std::int32_t n, std::int32_t value) {
  std::fill(v, v + std::max(n, 0), value);
}
// Copies upwards, so overlapping ranges work when dst lies below src. With dst one above src, {1,
// 2, 3} and n = 2 become {1, 1, 1}.
void CopyVector(double* dst, const double* src, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i];
}
void CopyFloatVector(float* dst, const float* src, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i];
}
void CopyIntVector(std::int32_t* dst, const std::int32_t* src, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i];
}

double DotProduct(const double* a, const double* b, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}
double DotProductFloat(const float* a, const float* b, std::int32_t n) {
  double s = 0.0;
  // The cast makes the product f64; without it the product could be rounded to f32 before being
  // added.
  for (std::int32_t i = 0; i < n; ++i) s += static_cast<double>(a[i]) * b[i];
  return s;
}
double DotProductMixed(const double* a, const float* b, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

void ScaleShiftVector(double* dst, const double* src, std::int32_t n, double a, double b) {
  // Only the factors lose precision: 0.1 becomes about 0.10000000149, but the product and sum stay
  // f64.
  const double fa = static_cast<float>(a);
  const double fb = static_cast<float>(b);
  for (std::int32_t i = 0; i < n; ++i) dst[i] = fa * src[i] + fb;
}
void ScaleShiftFloatVector(float* dst, const float* src, std::int32_t n, double a, double b) {
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i] * fa + fb;
}
void AddScaledVector(double* dst, double a, const double* x, const double* y, std::int32_t n) {
  const double fa = static_cast<float>(a);
  for (std::int32_t i = 0; i < n; ++i) dst[i] = fa * x[i] + y[i];
}
void AddScaledFloatVector(float* dst, double a, const float* x, const float* y, std::int32_t n) {
  const float fa = static_cast<float>(a);
  for (std::int32_t i = 0; i < n; ++i) dst[i] = fa * x[i] + y[i];
}
// Each element is read before the same index is written, so dst may be a or b itself.
void MultiplyVectors(double* dst, const double* a, const double* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = a[i] * b[i];
}
void AddVectors(double* dst, const double* a, const double* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}
void AddFloatVectors(float* dst, const float* a, const float* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}
void SubtractVectors(double* dst, const double* a, const double* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = a[i] - b[i];
}
void SubtractFloatVectors(float* dst, const float* a, const float* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dst[i] = a[i] - b[i];
}
void SubtractFromFloatVector(float* v, std::int32_t n, double value) {
  const float f = static_cast<float>(value);
  for (std::int32_t i = 0; i < n; ++i) v[i] -= f;
}

double SumVector(const double* v, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += v[i];
  return s;
}
double SumFloatVector(const float* v, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += v[i];
  return s;
}
std::int64_t SumIntVector(const std::int32_t* v, std::int32_t n) {
  // A 64-bit total is needed even for short inputs: two elements of 2147483647 add up to
  // 4294967294.
  std::int64_t s = 0;
  for (std::int32_t i = 0; i < n; ++i) s += v[i];
  return s;
}
double SumAbsVector(const double* v, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += std::fabs(v[i]);
  return s;
}
// With n = 0 this is zero divided by zero, which gives NaN.
double MeanOfVector(const double* v, std::int32_t n) { return SumVector(v, n) / n; }
double MaxOfVector(const double* v, std::int32_t n) {
  // Starting from the first element, not zero, gives -1 for {-3, -1, -2}.
  double m = v[0];
  for (std::int32_t i = 1; i < n; ++i)
    if (v[i] > m) m = v[i];
  return m;
}
std::int32_t MaxOfIntVector(const std::int32_t* v, std::int32_t n) {
  std::int32_t m = v[0];
  for (std::int32_t i = 1; i < n; ++i)
    if (v[i] > m) m = v[i];
  return m;
}
// Divides by n, not n - 1: {1, 3} and {2, 6} have means 2 and 4, products summing to 4, and
// covariance 2. Passing one array twice gives its variance.
double ComputeCovariance(const double* a, const double* b, std::int32_t n) {
  const double ma = MeanOfVector(a, n);
  const double mb = MeanOfVector(b, n);
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += (a[i] - ma) * (b[i] - mb);
  return s / n;
}
double ComputeDistance(const double* a, const double* b, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}
double ComputeRelativeDistance(const double* a, const double* b, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double sum = a[i] + b[i];
    // The negated test also skips a NaN sum. The pair 3 and 1 adds (2/4)^2 = 0.25; the pair 1 and
    // -1 is left out.
    if (!(std::fabs(sum) > 1e-18)) continue;
    const double r = (a[i] - b[i]) / sum;
    s += r * r;
  }
  return std::sqrt(s);
}
void DifferenceFloatVector(double* out, const float* in, std::int32_t n) {
  if (n <= 0) return;
  out[0] = 0.0;
  // The cast keeps the subtraction in f64; {2, 5, 4} gives {0, 3, -1}.
  for (std::int32_t i = 1; i < n; ++i) out[i] = static_cast<double>(in[i]) - in[i - 1];
}
// The sum is taken before any element is overwritten, and must not be zero. {-1, 3} becomes {-0.5,
// 1.5}.
void NormaliseToSum(double* v, std::int32_t n) { ScaleShiftVector(v, v, n, 1.0 / SumVector(v, n), 0.0); }
// Signs survive: {-1, 3} becomes {-0.25, 0.75}.
void NormaliseToAbsSum(double* v, std::int32_t n) {
  ScaleShiftVector(v, v, n, 1.0 / SumAbsVector(v, n), 0.0);
}
void ComputeAbsMoments(double* v, std::int32_t n, double* centre, double* spread) {
  // Weights that now add up to about 1 let the sums below serve as moments without a division. For
  // {1, 2, 1} they are 0.25, 0.5, 0.25, so m1 = 1, m2 = 1.5 and the spread is sqrt(0.5).
  NormaliseToAbsSum(v, n);
  double m1 = 0.0, m2 = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double w = std::fabs(v[i]);
    m1 += i * w;
    // The cast comes first because i * i overflows 32 bits from i = 46341.
    m2 += static_cast<double>(i) * i * w;
  }
  *centre = m1;
  // Rounding can make the variance a hair below zero for a single spike.
  *spread = std::sqrt(std::max(0.0, m2 - m1 * m1));
}
