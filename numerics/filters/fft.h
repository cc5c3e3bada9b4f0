// In-place radix-2 complex FFT on interleaved (re, im) doubles and the small
// copies between real and complex arrays.
#pragma once

#include <cstdint>

// X_k = sum_j x_j exp(sign * 2 pi i j k / nn), unnormalised; nn must be a
// power of two. sign +1 is the forward transform of the inverse-filter design,
// -1 the inverse (the caller divides by nn).
void TransformFourierRadix2(double* data, std::int64_t nn, int sign);

// complex[2k] = real[k], complex[2k+1] = 0
void CopyRealToComplex(double* complexOut, const double* realIn, std::int64_t n);
// real[k] = complex[2k]
void CopyComplexRealParts(double* realOut, const double* complexIn, std::int64_t n);

// The smallest power of two >= n (1 for n <= 1); 0 when it would exceed 2^62.
std::int64_t NextPowerOfTwo(std::int64_t n);
