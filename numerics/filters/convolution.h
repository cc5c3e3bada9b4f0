// The two evaluations of a (decimating) FIR convolution that the data filter
// chooses between:
//
//   y[k] = sum_{j < length} kernel[j] * x[k*step + j],   k = 0 .. outputCount-1
//
// written as y[k] * gain + offset in single precision. Direct sums serve
// short kernels and strong decimation; overlap-save with a transform serves
// long kernels, whose cost per point then grows only with the logarithm of
// the length.
//
// Both passes read every point of a block before storing any output of it,
// and store output k only below the first point a later block reads
// (k <= k*step), so the output may be the memory the points come from
// (floats in place, or the doubles of the caller's input).
#pragma once

#include <cstdint>

struct ConvolutionSource {
  const double* doubles;  // the points as doubles (read through char-typed copies) ...
  const float* floats;    // ... or as floats; exactly one is set
  std::int64_t count;     // points beyond count read as 0
};

// Status codes as the data filter's: 0 done, 4 no memory for the work arrays.
int ConvolveDirect(const ConvolutionSource& src, const float* kernel, std::int64_t length,
                   std::int64_t step, std::int64_t outputCount, float* output, float gain,
                   float offset);
int ConvolveByTransform(const ConvolutionSource& src, const float* kernel, std::int64_t length,
                        std::int64_t step, std::int64_t outputCount, float* output, float gain,
                        float offset);

// The cheaper of the two for this kernel length and step.
bool PreferTransform(std::int64_t length, std::int64_t step);

// Either pass, by PreferTransform; falls back on the direct sums when the
// transform's arrays cannot be had.
int Convolve(const ConvolutionSource& src, const float* kernel, std::int64_t length,
             std::int64_t step, std::int64_t outputCount, float* output, float gain, float offset);
