/*
 * Transforms interleaved complex data in place by putting the points into bit-reversed order and
 * then merging blocks of doubling length. The two copy helpers move real signals into and out of
 * that layout, and NextPowerOfTwo supplies a length the transform accepts. Running sign +1 and
 * then -1 gives back the input multiplied by nn.
 */
#include "numerics/filters/fft.h"

#include <cmath>
#include <utility>

void TransformFourierRadix2(double* data, std::int64_t nn, int sign) {
  if (nn < 2) return;
  const std::int64_t n = nn * 2;
  // Bit-reversal reordering of the complex points.
  for (std::int64_t i = 1, j = 1; i < n; i += 2) {
    // i and j are 1-based positions of real parts. For nn = 8, i = 3 meets j = 9, so points 1 and
    // 4 trade places; requiring j > i keeps the pair from being swapped back later.
    if (j > i) {
      std::swap(data[j - 1], data[i - 1]);
      std::swap(data[j], data[i]);
    }
    std::int64_t m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Danielson-Lanczos butterflies; the twiddle factor advances by the
  // trigonometric recurrence, which keeps its error at rounding level.
  for (std::int64_t mmax = 2; n > mmax;) {
    const std::int64_t istep = mmax << 1;
    const double theta = sign * (6.28318530717959 / static_cast<double>(mmax));
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (std::int64_t m = 1; m < mmax; m += 2) {
      for (std::int64_t i = m; i <= n; i += istep) {
        const std::int64_t j = i + mmax;
        const double tr = wr * data[j - 1] - wi * data[j];
        const double ti = wr * data[j] + wi * data[j - 1];
        data[j - 1] = data[i - 1] - tr;
        data[j] = data[i] - ti;
        data[i - 1] += tr;
        data[i] += ti;
      }
      // The old wr is kept because the update of wi still needs it.
      const double wtemp = wr;
      wr = wtemp * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

void CopyRealToComplex(double* complexOut, const double* realIn, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) {
    complexOut[2 * k] = realIn[k];
    complexOut[2 * k + 1] = 0.0;
  }
}

void CopyComplexRealParts(double* realOut, const double* complexIn, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) realOut[k] = complexIn[2 * k];
}

std::int64_t NextPowerOfTwo(std::int64_t n) {
  std::int64_t p = 1;
  while (p < n) {
    // Tested before the shift, since doubling 2^62 would overflow the signed type.
    if (p > (std::int64_t{1} << 61)) return 0;
    p <<= 1;
  }
  return p;
}
