/*
 * Builds a low-pass kernel at 256 sub-steps per sample and derives from it what a continuous-time
 * Markov model needs to predict sampled data: how much a state in the window contributes to a
 * sample, and how much noise it adds. BuildStepKernel comes first, since its running sum, the step
 * response, feeds BuildContinuousTimeTables. That function fills the tables that depend on the
 * window and the level classes. BuildJumpCovariance and ProjectLevelDesign then fill two arrays it
 * only allocates, from the current levels and filters, so they must run again whenever those
 * change. Arrays and records come zero-filled, and the accumulating loops count on that.
 */
#include "numerics/hmm/hmm_kernel.h"

#include <cmath>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"

namespace {

// The cutoff is in cycles per sub-step, 0.4 / 256 = 0.0015625. With scale 1 the half-length
// becomes 8 / 0.0015625 = 5120 sub-steps, so the table has 10240 entries and spans 40 samples.
constexpr double kKernelCutoff = 0.4 / 256.0;
constexpr double kKernelScale = 1.0;
constexpr std::int32_t kSubSteps = 256;
// Position of the table's first entry relative to the kernel centre, in samples. It has to agree
// with the half-length: 5120 sub-steps / 256 = 20 samples. Changing the cutoff or the sub-steps
// alone would shift the step response in time.
constexpr float kKernelStartOffset = -20.0f;

}  // namespace

double EvaluateSinc(double u) {
  // The series avoids 0 / 0 at the centre. At the switch-over the first term left out, u^4 / 120,
  // is about 1e-14, so the two branches join without a visible step.
  if (std::fabs(u) <= 0.001) return 1.0 - u * u / 6.0;
  return std::sin(u) / u;
}

// A Gaussian window times a sinc. At the end of the table, x = 5120 with the engine's cutoff, w is
// 8 and the Gaussian is exp(-32), about 1e-14, so cutting the kernel off there loses practically
// nothing.
double EvaluateKernel(double x, double cutoff, double scale) {
  const double w = x * cutoff / scale;
  return std::exp(-(w * w) / 2.0) * EvaluateSinc(6.2831852 * cutoff * x);
}

std::int32_t ComputeKernelHalfLength(double cutoff, double scale) {
  const double ratio = scale / cutoff;
  // Written as a negated comparison so that a NaN ratio, or the infinite one from a zero cutoff,
  // also takes this fixed length and never reaches the integer conversion below.
  if (!(ratio < 2500.0)) return 10000;
  const double h = 8.0 * scale / cutoff;
  if (!(h > 0.0)) return 0;
  return static_cast<std::int32_t>(h);
}

// Fills 2 * halfLength points for positions -halfLength to halfLength - 1, so the centre sits at
// index halfLength and the table is one point short of symmetric. Dividing by the sum gives unit
// gain at zero frequency, which makes the cumulated step response end at 1.
void FillWindowedSincKernel(double* kernel, double cutoff, double scale, std::int32_t halfLength) {
  const std::int32_t n = 2 * halfLength;
  for (std::int32_t i = 0; i < n; ++i) kernel[i] = EvaluateKernel(i - halfLength, cutoff, scale);
  const double sum = SumVector(kernel, n);
  ScaleShiftVector(kernel, kernel, n, 1.0 / sum, 0.0);
}

// Turns the kernel into its response to a unit step. The input value is read before the output is
// written, so both may be the same array.
void CumulateVector(double* out, const double* in, std::int32_t n) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    sum += in[i];
    out[i] = sum;
  }
}

// The coefficients run forward over the input, not reversed, and output i starts at input i *
// stride. The input must therefore hold (count - 1) * stride + taps values. Sums are kept in
// single precision.
void FilterFloatsFir(float* out, const float* in, std::int32_t count, std::int32_t stride,
                     const double* coefficients, std::int32_t taps) {
  for (std::int32_t i = 0; i < count; ++i) {
    const float* x = in + static_cast<std::int64_t>(i) * stride;
    float sum = 0.0f;
    for (std::int32_t j = 0; j < taps; ++j) sum += x[j] * static_cast<float>(coefficients[j]);
    out[i] = sum;
  }
}

// Returns null when memory runs out, after giving back what was already built. The noise matrices
// cost far more than the rest, so they are optional here and can be added later with
// EnsureKernelNoiseMatrices.
HmmStepKernel* BuildStepKernel(bool withNoiseMatrices, std::int32_t window, std::int32_t delay) {
  auto* k = static_cast<HmmStepKernel*>(HmmAllocRecord(sizeof(HmmStepKernel)));
  if (!k) return nullptr;
  const std::int32_t h = ComputeKernelHalfLength(kKernelCutoff, kKernelScale);
  k->length = 2 * h;
  k->oversampling = kSubSteps;
  k->startOffset = kKernelStartOffset;
  k->delay = delay;
  k->window = window;
  k->kernel = HmmAllocDoubles(k->length);
  k->stepTable = HmmAllocDoubles(k->length);
  if (!k->kernel || !k->stepTable) {
    FreeStepKernel(k);
    return nullptr;
  }
  FillWindowedSincKernel(k->kernel, kKernelCutoff, kKernelScale, h);
  CumulateVector(k->stepTable, k->kernel, k->length);
  if (withNoiseMatrices && EnsureKernelNoiseMatrices(k) != 0) {
    FreeStepKernel(k);
    return nullptr;
  }
  return k;
}

// Does nothing when the matrices exist already. The pointer is set only after the computation
// succeeds, so a failed call leaves the kernel as it was and can be repeated.
std::int32_t EnsureKernelNoiseMatrices(HmmStepKernel* k) {
  if (k->noiseMatrices) return 0;
  const std::int32_t P = k->window;
  double* matrices = HmmAllocDoubles(static_cast<std::int64_t>(P) * P * P);
  if (!matrices ||
      ComputeKernelNoiseMatrices(matrices, P, k->kernel, k->length, k->oversampling, k->delay) != 0) {
    HmmFreeArray(matrices);
    return kHmmNoMemory;
  }
  k->noiseMatrices = matrices;
  return 0;
}

void FreeStepKernel(HmmStepKernel* kernel) {
  if (!kernel) return;
  HmmFreeArray(kernel->stepTable);
  HmmFreeArray(kernel->kernel);
  HmmFreeArray(kernel->noiseMatrices);
  HmmFreeRecord(kernel);
}

// Fills P matrices of P x P: entry (k, l) of matrix r is the noise covariance that the state r
// samples back contributes between samples k and l of the window. The entry and exit moments are
// averaged over the sub-steps. The caller owns the matrices; on failure their content is
// incomplete and must not be used.
std::int32_t ComputeKernelNoiseMatrices(double* matrices, std::int32_t window, const double* kernel,
                                        std::int32_t length, std::int32_t oversampling,
                                        std::int32_t delay) {
  const std::int32_t P = window;
  // The contribution depends only on how far a sample lies from the state, not on both positions.
  // One table over the 2P - 1 possible distances therefore serves all P matrices, which are cut
  // out of it below.
  const std::int32_t Q = 2 * P - 1;
  const std::int32_t os = oversampling;
  double* x = HmmAllocDoubles(static_cast<std::int64_t>(Q) * Q);
  if (!x) return kHmmNoMemory;
  const std::int64_t centre = static_cast<std::int64_t>(P - 1) * os + length / 2;
  double energy = 0.0;
  for (std::int32_t i = 0; i < length; ++i) energy += kernel[i] * kernel[i];
  // Products that would leave the kernel count as zero; with the engine's
  // window sizes every index stays inside.
  auto product = [&](std::int64_t a, std::int64_t b) -> double {
    if (a < 0 || b < 0 || a >= length || b >= length) return 0.0;
    return kernel[a] * kernel[b];
  };
  for (std::int32_t i = 0; i < Q; ++i) {
    for (std::int32_t j = i; j < Q; ++j) {
      double total = 0.0;
      for (std::int32_t t = 0; t < os; ++t) {
        const std::int64_t a = centre - static_cast<std::int64_t>(i) * os + t -
                               static_cast<std::int64_t>(delay) * os - os;
        const std::int64_t b = centre - static_cast<std::int64_t>(j) * os + t -
                               static_cast<std::int64_t>(delay) * os - os;
        const std::int64_t n = os - t;
        // Because j is never below i, b is never above a. Testing b at the low end and a at the
        // high end is enough to drop interval pairs outside the kernel.
        if (b + n - 1 <= 0 || a + n - 1 >= length - os) continue;
        double s = 0.0;
        if (n == 1) {
          s = product(a, b);
        } else {
          s = 0.5 * product(a, b) + 0.5 * product(a + n - 1, b + n - 1);
          for (std::int64_t u = 1; u < n - 1; ++u) s += product(a + u, b + u);
        }
        total += s;
        // Moves the far boundary on by one sub-step at a time, adding one trapezoid to the running
        // integral instead of summing again. After the loop, total holds the sum over all os far
        // boundaries for this t.
        for (std::int32_t v = 1; v < os; ++v) {
          const std::int64_t last = n - 2 + v;
          const std::int64_t next = n - 1 + v;
          // An interval of a single point was counted with its full product. Once it grows to two
          // points that product becomes a trapezoid end and must be halved.
          if (n == 1 && v == 1) {
            s = s / 2.0 + 0.5 * product(a + next, b + next);
          } else {
            s += 0.5 * product(a + last, b + last) + 0.5 * product(a + next, b + next);
          }
          total += s;
        }
      }
      x[static_cast<std::int64_t>(i) * Q + j] = total;
    }
  }
  // Averages over the os * os pairs of boundary moments and divides by the kernel's energy, so
  // that white noise passed through the whole kernel has variance 1.
  const double factor = 1.0 / (static_cast<double>(os) * os * energy);
  for (std::int32_t i = 0; i < Q; ++i) {
    for (std::int32_t j = 0; j < i; ++j) x[static_cast<std::int64_t>(i) * Q + j] = x[j * Q + i];
  }
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(Q) * Q; ++i) x[i] *= factor;
  for (std::int32_t r = 0; r < P; ++r) {
    double* kr = matrices + static_cast<std::int64_t>(r) * P * P;
    // Matrix r is the P x P block starting at (o, o) on the diagonal. For P = 2, matrix 0 takes
    // rows 1 to 2 and matrix 1 takes rows 0 to 1.
    const std::int32_t o = P - 1 - r;
    for (std::int32_t k = 0; k < P; ++k)
      for (std::int32_t l = 0; l < P; ++l) kr[k * P + l] = x[(o + k) * Q + (o + l)];
  }
  HmmFreeArray(x);

  // The window's newest state is taken to last after the window and its
  // oldest to have lasted since before it, as the step weights take them.
  // Their noise must then run on to the ends of the kernel: with the noise of
  // one interval pair each, a state held over the whole window would show
  // only part of the variance of white noise through the kernel (0.81 of it
  // for two samples) and the wrong correlation between samples, which the
  // excess noise and the AR coefficients then absorb. The newest state's
  // noise runs from its entry (the same sub-steps as above) to the kernel's
  // low end, the oldest state's from the kernel's high end to its exit;
  // lower kernel indices are later moments.
  double* prefix = HmmAllocDoubles(static_cast<std::int64_t>(length) + 1);
  if (!prefix) return kHmmNoMemory;
  auto endIntegral = [&](std::int32_t i, std::int32_t j, bool newest) -> double {
    const std::int64_t a = centre - static_cast<std::int64_t>(i) * os - static_cast<std::int64_t>(delay) * os - os;
    const std::int64_t b = centre - static_cast<std::int64_t>(j) * os - static_cast<std::int64_t>(delay) * os - os;
    // Offsets u with both a + u and b + u inside the kernel; prefix[u - lo]
    // holds the sum of the products before offset u.
    const std::int64_t lo = -(a < b ? a : b);
    const std::int64_t hi = length - 1 - (a > b ? a : b);
    if (hi < lo) return 0.0;
    prefix[0] = 0.0;
    for (std::int64_t u = lo; u <= hi; ++u) prefix[u - lo + 1] = prefix[u - lo] + kernel[a + u] * kernel[b + u];
    auto before = [&](std::int64_t u) {  // sum over offsets below u
      if (u <= lo) return 0.0;
      return prefix[(u > hi + 1 ? hi + 1 : u) - lo];
    };
    double total = 0.0;
    for (std::int32_t s = 0; s < os; ++s) {
      // Trapezoid between the kernel's end and the boundary sub-step.
      const std::int64_t edge = newest ? os - 1 + s : s;
      const double sum = newest ? before(edge + 1) : before(hi + 1) - before(edge);
      total += sum - 0.5 * product(a + edge, b + edge);
    }
    // Only one boundary varies here, giving os terms. Multiplying by os puts the result on the
    // scale of the os * os pairs that factor divides by.
    return total * os;
  };
  double* newest = matrices;
  double* oldest = matrices + static_cast<std::int64_t>(P - 1) * P * P;
  for (std::int32_t k = 0; k < P; ++k) {
    for (std::int32_t l = k; l < P; ++l) {
      newest[k * P + l] = newest[l * P + k] = endIntegral(P - 1 + k, P - 1 + l, true) * factor;
      oldest[k * P + l] = oldest[l * P + k] = endIntegral(k, l, false) * factor;
    }
  }
  HmmFreeArray(prefix);
  return 0;
}

// Resamples the step table onto 4 * window samples. For a window of 2 the offset is (-20 + 4) *
// 256 = -4096, so out[0] is table entry 4096 and the kernel centre, entry 5120, lands at
// out[1024], four samples in.
void BuildSubStepResponse(const HmmStepKernel* kernel, std::int32_t window, double* out) {
  // Index 0 lies 2P samples before the kernel centre; before and after the
  // kernel's table the response stays at its end values.
  const std::int32_t os = kernel->oversampling;
  const std::int32_t t0 = -2 * window;
  const std::int64_t count = static_cast<std::int64_t>(4) * window * os;
  const std::int64_t offset =
      static_cast<std::int64_t>((static_cast<double>(kernel->startOffset) - t0) * os);
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t src = i - offset;
    if (src < 0) src = 0;
    if (src >= kernel->length) src = kernel->length - 1;
    out[i] = kernel->stepTable[src];
  }
}

void FreeContinuousTables(HmmContinuousTables* tables) {
  if (!tables) return;
  HmmFreeArray(tables->stepWeights);
  HmmFreeArray(tables->jumpNoise);
  HmmFreeArray(tables->jumpClass);
  HmmFreeArray(tables->jumpCovariance);
  HmmFreeArray(tables->levelDesign);
  HmmFreeArray(tables->filteredDesign);
  HmmFreeRecord(tables);
}

// On success the caller owns the tables in *out and frees them with FreeContinuousTables; on
// failure *out stays null.
std::int32_t BuildContinuousTimeTables(const HmmStepKernel* kernel, HmmContinuousTables** out,
                                       std::int32_t window, std::int32_t metaStateCount,
                                       const double* levels, const std::int32_t* metaStates,
                                       const std::int32_t* levelClass,
                                       std::int32_t levelClassCount) {
  *out = nullptr;
  const std::int32_t P = window;
  const std::int32_t p = P - 1;
  const std::int64_t M = metaStateCount;
  const std::int32_t Nc = levelClassCount;
  const std::int32_t os = kernel->oversampling;
  const std::int32_t d = kernel->delay;
  const std::int32_t t0 = -2 * P;
  const std::int32_t intervals = 4 * P;
  const std::int64_t subSteps = static_cast<std::int64_t>(intervals) * os;

  auto* t = static_cast<HmmContinuousTables*>(HmmAllocRecord(sizeof(HmmContinuousTables)));
  if (!t) return kHmmNoMemory;
  t->window = P;
  t->metaStateCount = metaStateCount;
  t->levelClassCount = Nc;
  t->stepWeights = HmmAllocDoubles(static_cast<std::int64_t>(P) * P);
  t->jumpNoise = HmmAllocDoubles(static_cast<std::int64_t>(p) * P * P);
  t->jumpClass = HmmAllocInts(M);
  t->jumpCovariance = HmmAllocDoubles(M * P * P);
  t->levelDesign = HmmAllocDoubles(M * P * Nc);
  t->filteredDesign = HmmAllocDoubles(M * Nc);
  double* a = HmmAllocDoubles(subSteps);
  double* b = HmmAllocDoubles(intervals);
  const std::int32_t Qj = 2 * P - 2;
  double* xj = HmmAllocDoubles(static_cast<std::int64_t>(Qj) * Qj);
  auto release = [&]() {
    HmmFreeArray(a);
    HmmFreeArray(b);
    HmmFreeArray(xj);
  };
  if (!t->stepWeights || !t->jumpNoise || !t->jumpClass || !t->jumpCovariance || !t->levelDesign ||
      !t->filteredDesign || !a || !b || !xj) {
    release();
    FreeContinuousTables(t);
    return kHmmNoMemory;
  }

  BuildSubStepResponse(kernel, P, a);
  // Averaging the response over a sample interval gives its expected value for a transition
  // equally likely at any sub-step of it.
  for (std::int32_t i = 0; i < intervals; ++i) b[i] = MeanOfVector(a + static_cast<std::int64_t>(i) * os, os);

  // Step weights: each row sums to 1.
  const std::int32_t q = 2 * P - d;
  for (std::int32_t k = 0; k < P; ++k) {
    double* row = t->stepWeights + static_cast<std::int64_t>(k) * P;
    row[0] = b[q - k];
    for (std::int32_t j = 1; j <= P - 2; ++j) row[j] = b[q + j - k] - b[q + j - k - 1];
    row[P - 1] = 1.0 - b[q + P - 2 - k];
  }

  // Jump noise: covariance of the step response of two intervals over a
  // transition moment spread evenly over the sub-steps.
  const std::int64_t s0 = static_cast<std::int64_t>(static_cast<double>(P - 2 - t0 - d) * os);
  for (std::int32_t i = 0; i < Qj; ++i) {
    for (std::int32_t j = i; j < Qj; ++j) {
      const double c = ComputeCovariance(a + s0 - static_cast<std::int64_t>(i) * os,
                                         a + s0 - static_cast<std::int64_t>(j) * os, os);
      xj[i * Qj + j] = c;
      xj[j * Qj + i] = c;
    }
  }
  for (std::int32_t r = 0; r < p; ++r) {
    double* g = t->jumpNoise + static_cast<std::int64_t>(r) * P * P;
    // Jump r lies between the states r and r + 1 samples back. For sample k this block selects
    // interval q + r - k, the same one the step weights use for that transition, so mean and noise
    // stay aligned.
    const std::int32_t o = P - 2 - r;
    for (std::int32_t k = 0; k < P; ++k)
      for (std::int32_t l = 0; l < P; ++l) g[k * P + l] = xj[(o + k) * Qj + (o + l)];
  }

  // Jump classes from the pattern of level steps inside each window.
  if (ClassifyJumpPatterns(t, levels, metaStates) != 0) {
    release();
    FreeContinuousTables(t);
    return kHmmNoMemory;
  }

  // Level design: D_m[k][class of m_j] += W[k][j].
  for (std::int64_t m = 0; m < M; ++m) {
    // States of equal level class add into one column, so weights 0.7 and 0.3 of two such states
    // become 1.0. Multiplying a row by the class levels gives the expected sample.
    const std::int32_t* row = metaStates + m * P;
    double* dm = t->levelDesign + m * P * Nc;
    for (std::int32_t k = 0; k < P; ++k)
      for (std::int32_t j = 0; j < P; ++j)
        dm[k * Nc + levelClass[row[j]]] += t->stepWeights[k * P + j];
  }
  release();
  *out = t;
  return 0;
}

// Groups meta-states whose windows have the same step sizes in the same order. Jump noise grows
// with the square of a step, so its sign is dropped: 0 to 1 and 1 to 0 fall into one class.
std::int32_t ClassifyJumpPatterns(HmmContinuousTables* t, const double* levels,
                                  const std::int32_t* metaStates) {
  const std::int32_t P = t->window;
  const std::int32_t p = P - 1;
  const std::int64_t M = t->metaStateCount;
  double* jumps = HmmAllocDoubles(M * (p > 0 ? p : 1));
  if (!jumps) return kHmmNoMemory;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* row = metaStates + m * P;
    for (std::int32_t k = 0; k < p; ++k) jumps[m * p + k] = std::fabs(levels[row[k]] - levels[row[k + 1]]);
  }
  const std::int32_t count = ClassifyEqualRows(jumps, t->metaStateCount, p, t->jumpClass);
  HmmFreeArray(jumps);
  if (count < 0) return kHmmNoMemory;
  t->jumpClassCount = count;
  return 0;
}

// Adds up the noise of a window's transitions, treating their moments as independent. A step of 2
// contributes four times its jump noise matrix.
void BuildJumpCovariance(HmmContinuousTables* t, const double* levels,
                         const std::int32_t* metaStates) {
  const std::int32_t P = t->window;
  const std::int32_t p = P - 1;
  const std::int64_t M = t->metaStateCount;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* row = metaStates + m * P;
    double* j = t->jumpCovariance + m * P * P;
    for (std::int32_t i = 0; i < P * P; ++i) j[i] = 0.0;
    for (std::int32_t k = 0; k < p; ++k) {
      const double step = levels[row[k]] - levels[row[k + 1]];
      const double sq = step * step;
      // The limit is the engine's zero magnitude, 1e-18, squared; equal neighbouring levels add no
      // noise.
      if (!(sq > 1e-36)) continue;
      const double* g = t->jumpNoise + static_cast<std::int64_t>(k) * P * P;
      for (std::int32_t i = 0; i < P * P; ++i) j[i] += sq * g[i];
    }
  }
}

// Applies a meta-state's noise filter to its level design. The product of the result with the
// class levels is the filtered mean, which makes these rows the regressors for fitting levels to
// filtered data.
void ProjectLevelDesign(HmmContinuousTables* t, const double* filters) {
  const std::int32_t P = t->window;
  const std::int32_t Nc = t->levelClassCount;
  const std::int64_t M = t->metaStateCount;
  for (std::int64_t m = 0; m < M; ++m) {
    const double* x = filters + m * P;
    const double* dm = t->levelDesign + m * P * Nc;
    double* out = t->filteredDesign + m * Nc;
    for (std::int32_t c = 0; c < Nc; ++c) {
      double s = 0.0;
      for (std::int32_t k = 0; k < P; ++k) s += x[k] * dm[k * Nc + c];
      out[c] = s;
    }
  }
}
