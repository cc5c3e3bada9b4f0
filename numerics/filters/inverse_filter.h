// Design of inverse (deconvolution) filters: FIR taps that turn a recording's
// low-pass response into a target response, a Gaussian-windowed sinc whose
// cut-off is 0.4 of the sampling rate after decimation. The recording's
// response is either measured (a unit step response) or modelled (a 4-pole
// or 8-pole Bessel low-pass). The taps are applied by the FIR kinds of the
// data filter.
//
// Statuses: 0 success, 7 failure (the HMM engine's code for inverse-filter
// problems); no memory, a flat response, sizes beyond the limits below and
// more taps than the caller's buffer all give 7 and a tap count of 0.
#pragma once

#include <cstdint>

inline constexpr int kInverseFilterOk = 0;
inline constexpr int kInverseFilterFailed = 7;
// The caller's tap buffer: 1024 floats. A design needing more is refused.
inline constexpr std::int32_t kInverseFilterTapCapacity = 1024;
// Largest transform length either design may use (points); beyond it the
// design is refused instead of allocating without bound.
inline constexpr std::int64_t kInverseFilterMaxLength = std::int64_t{1} << 20;

// From a measured unit step response of n points. r = data sampling interval
// / step response interval (>= 1); m = decimation (>= 1). On failure the tap
// count is 0.
void DesignInverseFilterFromStep(const float* step, std::int32_t n, double r, std::int32_t m,
                                 float* taps, std::int32_t* tapCount);
// For the Bessel model of `poles` (4; any other value means 8). s = data
// samples per period of the recording bandwidth, 1 / (dt * bandwidth).
// Returns 0 or 7 (tap count 0).
int DesignInverseFilterFromBessel(std::int32_t poles, double s, std::int32_t m, float* taps,
                                  std::int32_t* tapCount);

int BuildInverseFilterFromStep(const float* step, std::int32_t n, double r, std::int32_t m,
                               std::int32_t* tapCount, float* taps);
int BuildInverseFilterFromBessel(std::int32_t m, double s, std::int32_t poles, std::int32_t* tapCount,
                                 float* taps);

// ---------------------------------------------------------------- steps
// Centroid of |x|: x is first divided by sum |x| (in place, factor in single
// precision); mu = sum k |x_k|, sigma = sqrt(sum k^2 |x_k| - mu^2). Returns
// false (x unchanged) when sum |x| is 0 or not finite.
bool ComputeCentroid(double* x, std::int64_t length, double* mu, double* sigma);
// x'[(i + k) mod L] = x[i] with k = shift mod L (sign of shift); nothing when
// k < 1. Returns 0, or 4 when the work copy cannot be had.
int RotateVectorRight(double* x, std::int64_t shift, std::int64_t length);
// window[0..length] (length + 1 values): 1 on [lo, hi], raised-cosine ramps
// of `ramp` points outside, 0 elsewhere.
void BuildTaperWindow(double* window, std::int64_t lo, std::int64_t hi, std::int64_t ramp,
                      std::int64_t length);
// Multiplies x by the window around centre with half-width w. Returns 0 or 4.
int TaperAroundCentre(double* x, std::int64_t length, double centre, double halfWidth);
// c_k = sin(x_k)/x_k, x_k = k' pi / n (k' = k - n above n/2), x_0 = 0.001.
void ComputeSincCorrection(double* c, std::int64_t n);
// Spectrum of n bins (2n doubles in) into factor*n bins (out, zero-filled by
// the caller's allocation is not assumed: every bin is written).
void ZeroPadSpectrum(double* out, const double* in, std::int64_t factor, std::int64_t inDoubles);
// out[i] = in at i*step, linearly interpolated; points at or past the last
// input point take its value.
void ResampleLinear(double* out, const double* in, std::int64_t inLength, std::int64_t count,
                    double step);
// The target: Gaussian-windowed sinc of cut-off f (cycles per sample) over n
// points, normalised to unit sum, with lag 0 at index 0.
void FillInverseFilterTarget(double* t, std::int64_t n, double f);
// Bessel responses H(Omega), Omega = frequency / bandwidth.
void EvaluateBessel4Response(double omega, double* re, double* im);
void EvaluateBessel8Response(double omega, double* re, double* im);
// The model's response on the design grid in the transforms' sign convention:
// bin k (k <= n/2) holds conj(H(Omega)) at Omega = k F / n, the bins above
// the conjugates of their mirrors (complex, 2n doubles).
void FillBesselResponse(double* h, std::int64_t n, double f, std::int32_t poles);
