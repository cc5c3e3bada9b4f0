// The data filter that every loaded sweep passes through: the sweep's double
// samples become single-precision samples, low-pass filtered (Gaussian) or
// deconvolved (FIR taps of an inverse filter), optionally thinned or
// densified, multiplied by a gain and shifted by an offset.
//
// The caller fills a FilterJob and a FilterCoefficients record and calls
// RunFilterJob, then takes outputCount points at outputInterval, the first of
// them `delay` seconds after the first input point.
//
// Buffers: for the Gaussian kind the output needs room for 2 * pointCount
// floats (the spline upsampling doubles the density) and must not overlap the
// input; for the other kinds pointCount floats suffice and the output may be
// the very memory of the input (each pass writes point k only where no input
// still to be read lies).
#pragma once

#include <cstdint>

enum FilterKind : std::uint8_t {
  kFilterGaussian = 0,       // "Gaussian"
  kFilterInverseUser = 1,    // "Inverse, User's"
  kFilterInverseBessel4 = 2, // "Inverse, 4 pole Bessel"
  kFilterInverseBessel8 = 3, // "Inverse, 8 pole Bessel"
  kFilterNone = 4,           // "None"
};

// Room of the coefficient record: the inverse filters hold at most 1024
// taps, the Gaussian design keeps h[0..1024] of its half kernel here.
inline constexpr int kFilterTapCapacity = 1025;
inline constexpr int kGaussianRecordHalfWidth = kFilterTapCapacity - 1;

// Results of RunFilterJob. On any failure outputCount is 0, delay 0 and
// outputInterval the input interval; nothing is written to the output.
inline constexpr int kFilterOk = 0;
inline constexpr int kFilterInvalidJob = 1;  // bad kind, interval, cut-off, counts, taps or overlap
inline constexpr int kFilterNoMemory = 4;    // no room for a long kernel's work arrays

struct FilterJob {
  const double* input;      // the input samples
  float* work;              // set by the run (always to output)
  std::int32_t pointCount;  // input points; the spline upsampling replaces it by 2n - 1
  std::uint8_t kind;        // FilterKind
  double samplingInterval;  // s, of the input
  double cutoffFrequency;   // Hz, Gaussian cut-off ("Frequency (Hz):")
  std::int32_t pointsPerWave;  // wanted output points per period of the cut-off
  float* output;
  std::int32_t outputCount;  // result: points written
  double outputInterval;     // result: s
  double gain;               // every output point is multiplied by it ...
  double offset;             // ... and then this is added
  double delay;              // result: s from the first input point to the first output point
};

struct FilterCoefficients {
  // Inverse kinds: number of taps (0 allowed). Gaussian: half-width n of the
  // symmetric kernel, written by the run (it may exceed the record's room;
  // the record then holds h[0..1024] and the run keeps the rest itself).
  std::int32_t tapCount;
  // Input points per output point: given for the inverse kinds, written by
  // the run for the Gaussian kind.
  std::int32_t decimationStep;
  // fc times the interval of the grid the Gaussian ran on; written by the run.
  double cutoffTimesInterval;
  float taps[kFilterTapCapacity];
};

// Runs the job by its kind. Returns kFilterOk or one of the failures above.
int RunFilterJob(FilterJob* job, FilterCoefficients* coefficients);

// ---------------------------------------------------------------- steps
// Exposed for tests and for callers that need a piece on its own.

// The Gaussian design for cut-off fc on a grid of interval dw, given as the
// product fc * dw. sigma is the standard deviation in grid points and
// halfWidth the n of the kernel h[0..n] (n = 1 for the three-tap form). On
// coarse grids, where the sampled Gaussian's response at fc strays from
// 1/sqrt(2), sigma is adjusted so that the discrete kernel meets it.
struct GaussianDesign {
  double sigma;
  std::int64_t halfWidth;
};
GaussianDesign PlanGaussianFilter(double cutoffTimesInterval);
// Writes h[0..halfWidth] (the mirrored kernel sums to 1, in single precision).
void FillGaussianTaps(const GaussianDesign& design, float* taps);
// The design written into the record (first kGaussianRecordHalfWidth + 1
// taps), for the job's cut-off on a grid of interval workInterval. Returns
// the half-width (taps are written only up to a half-width of 2^24, far
// beyond any sweep's length; no memory for them leaves the record's taps as
// they were).
std::int64_t ComputeGaussianFilterCoefficients(FilterCoefficients* coefficients,
                                               const FilterJob* job, double workInterval);

// Natural cubic spline through the job's pointCount input points, evaluated
// at the midpoints: leaves 2n - 1 points in the output (its scratch) and sets
// pointCount to 2n - 1. Needs room for 2n floats. Returns false (and does
// nothing) when 2n - 1 would not fit the count.
bool UpsampleSweepSpline(FilterJob* job);
// output[k] = float(input[k]) for the job's pointCount points; work = output.
void CopyFilterInput(FilterJob* job);
// Every work point becomes point * gain + offset; outputCount = pointCount.
void ScaleFilterOutput(FilterJob* job);

// The frequency response magnitude at fc of the kernel h[0..n] mirrored, on a
// grid where fc * dw = cutoffTimesInterval (used by the design and the tests).
double GaussianKernelResponse(const float* taps, std::int64_t halfWidth,
                              double cutoffTimesInterval);
