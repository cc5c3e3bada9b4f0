// The model in per-sample form: conversion from and to rates, the parameter
// checks, the M-step for initial probabilities, transitions, innovation
// standard deviations and levels, and the convergence test.
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"

namespace {

// Serves both as the smallest probability that is kept, with smaller ones becoming exactly 0, and
// as the least total weight that counts as evidence.
constexpr double kSmallProbability = 1e-6;

// Overwrites whatever the diagonal held, so that each row sums to zero; off-diagonal rates 30 and
// 70 give -100.
void FillRateDiagonal(Matrix q, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
      if (j != i) sum += q[i][j];
    q[i][i] = -sum;
  }
}

// Puts the remainder on the diagonal so that each row sums to 1. It does not check the sign:
// off-diagonal entries that add up to more than 1 leave it negative.
void FillTransitionDiagonal(Matrix a, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
      if (j != i) sum += a[i][j];
    a[i][i] = 1.0 - sum;
  }
}

void ClampInitialProbabilities(HmmMarkovParameters* mk) {
  const std::int32_t n = mk->stateCount;
  double* pi = mk->initialProbabilities;
  for (std::int32_t i = 0; i < n; ++i) {
    // The negated test also turns NaN into 0. For example {-0.2, 0.5, 1.5} is clamped to {0, 0.5,
    // 1} and then scaled to {0, 1/3, 2/3}.
    if (!(pi[i] >= 0.0)) pi[i] = 0.0;
    if (pi[i] > 1.0) pi[i] = 1.0;
  }
  const double sum = SumVector(pi, n);
  if (sum > kHmmZero) {
    ScaleShiftVector(pi, pi, n, 1.0 / sum, 0.0);
  } else {
    // Probabilities that are all zero cannot be normalised: start evenly.
    for (std::int32_t i = 0; i < n; ++i) pi[i] = 1.0 / n;
  }
}

void CheckArStability(HmmMarkovParameters* mk) {
  constexpr int kLength = 25;
  const std::int32_t p = mk->arOrder;
  float y[kLength];
  for (int t = 0; t < kLength; ++t) {
    float v = t == 0 ? 1.0f : 0.0f;
    // The bound k <= t keeps the recursion from reading before the start of y.
    for (std::int32_t k = 1; k <= p && k <= t; ++k) v += static_cast<float>(mk->arCoefficients[k - 1]) * y[t - k];
    y[t] = v;
  }
  // Written as a negation so that a response that has become NaN is rejected as well.
  if (!(std::fabs(y[kLength - 1]) <= 1e-6)) {
    for (std::int32_t k = 0; k < p; ++k) mk->arCoefficients[k] = 0.0;
  }
}

// Finds the closed state, then gives states of equal level one common excess noise, and finally
// separates classes whose values coincide. Levels {0, 1, 1} with noise {0.3, 0.2, 0.4} become {0,
// 0.3, 0.3}. Needs at least one level within kHmmZero of 0; the first such state is taken.
HmmStatus PrepareExcessNoise(HmmEstimator* est) {
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  std::int32_t closed = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (std::fabs(mk->levels[i]) < kHmmZero) {
      closed = i;
      break;
    }
  }
  if (closed < 0) return kHmmNoClosedState;
  // The workspace may be null here, in which case the closed state is found but not recorded.
  if (est->workspace) est->workspace->closedState = closed;
  double* sx = mk->excessStd;
  for (std::int32_t i = 0; i < n; ++i) {
    // Excess noise is counted relative to the closed level, so states at that level have none.
    if (std::fabs(mk->levels[i] - mk->levels[closed]) < kHmmZero) sx[i] = 0.0;
  }
  std::int32_t cls[kHmmMaxStates];
  const std::int32_t classes = ClassifyEqualValues(mk->levels, n, cls);
  double value[kHmmMaxStates];
  for (std::int32_t c = 0; c < classes; ++c) {
    double sum = 0.0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      if (cls[i] == c) {
        sum += sx[i];
        ++count;
      }
    }
    value[c] = sum / count;
    // NaN and negative means also end up as 0.
    if (!(value[c] > kHmmZero)) value[c] = 0.0;
  }
  // Distinct classes must keep distinct excess noise, or the classes of
  // equal noise would tie parameters that belong to different levels.
  for (std::int32_t c = 0; c < classes; ++c) {
    // Raises the value by a fifth until it is clear of the others; 0.5 against 0.5 becomes 0.6.
    // Changes are made in place, so later classes are compared with values already moved. The
    // guard bounds the search.
    for (int guard = 0; guard < 2000; ++guard) {
      bool clash = false;
      for (std::int32_t o = 0; o < classes; ++o) {
        if (o == c) continue;
        // Zeros may be shared: multiplying 0 by 1.2 could not separate them anyway.
        const bool bothSmall = value[c] < kHmmZero && value[o] < kHmmZero;
        if (std::fabs(value[c] - value[o]) < kHmmZero && !bothSmall) {
          clash = true;
          break;
        }
      }
      if (!clash) break;
      value[c] *= 1.2;
    }
  }
  for (std::int32_t i = 0; i < n; ++i) sx[i] = value[cls[i]];
  return kHmmOk;
}

// The new estimate is the mean over segments of the posterior at the first sample. Entries below
// kSmallProbability are dropped and the rest rescaled to unit sum.
HmmStatus ReestimateInitialProbabilities(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  double pi[kHmmMaxStates] = {};
  for (std::int32_t s = 0; s < est->segmentCount; ++s)
    for (std::int32_t i = 0; i < n; ++i) pi[i] += ws->passStates[s].firstPosterior[i];
  ScaleShiftVector(pi, pi, n, 1.0 / est->segmentCount, 0.0);
  for (std::int32_t i = 0; i < n; ++i)
    if (pi[i] < kSmallProbability) pi[i] = 0.0;
  const double sum = SumVector(pi, n);
  if (!(sum > kHmmZero)) return kHmmOk;  // no first sample was seen: keep the previous ones
  ScaleShiftVector(pi, pi, n, 1.0 / sum, 0.0);
  std::memcpy(mk->initialProbabilities, pi, sizeof(double) * n);
  return kHmmOk;
}

// Counts transitions from the two newest states of each meta-state, weighted by its occupancy.
// s[0] is the current state and s[1] the one before, so a row {2, 0, 0} adds its weight to the
// step from 0 to 2. The window must therefore hold at least two states.
void ReestimateTransitions(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  double count[kHmmMaxStates][kHmmMaxStates] = {};
  double total[kHmmMaxStates] = {};
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* s = ws->metaStates + m * P;
    count[s[1]][s[0]] += ws->weightSum[m];
    total[s[1]] += ws->weightSum[m];
  }
  Matrix a = mk->transitions;
  for (std::int32_t i = 0; i < n; ++i) {
    // A state with almost no weight keeps its previous row rather than dividing by a tiny total.
    // The cut-off and rescaling below still apply to that row.
    if (total[i] > kSmallProbability) ScaleShiftVector(a[i], count[i], n, 1.0 / total[i], 0.0);
    for (std::int32_t j = 0; j < n; ++j)
      if (a[i][j] < kSmallProbability) a[i][j] = 0.0;
    const double sum = SumVector(a[i], n);
    if (sum > 0.0) ScaleShiftVector(a[i], a[i], n, 1.0 / sum, 0.0);
  }
}

// Pools squared residuals and weights over each full noise class and takes the root of their
// ratio. Two meta-states with squares 6 and 2 and weights 1.5 and 0.5 both get sqrt(8 / 2) = 2.
HmmStatus ReestimateInnovationStd(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t classes = ws->fullNoiseClassCount;
  const bool ct = est->continuousTime != 0;
  double* sq = HmmAllocDoubles(classes);
  double* w = HmmAllocDoubles(classes);
  if (!sq || !w) {
    HmmFreeArray(sq);
    HmmFreeArray(w);
    return kHmmNoMemory;
  }
  for (std::int64_t m = 0; m < M; ++m) {
    if (!(ws->weightSum[m] > kHmmZero)) continue;
    sq[ws->fullNoiseClass[m]] += ws->squareSum[m];
    w[ws->fullNoiseClass[m]] += ws->weightSum[m];
  }
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t c = ws->fullNoiseClass[m];
    // A class that was never occupied, or whose residuals vanish, keeps the
    // standard deviation it had.
    if (!(w[c] > 0.0) || !(sq[c] > 0.0)) continue;
    // In continuous time a rarely visited meta-state keeps its own value even when its class has
    // enough data.
    if (ct && !(ws->weightSum[m] > kSmallProbability)) continue;
    ws->sigmas[m] = std::sqrt(sq[c] / w[c]);
  }
  HmmFreeArray(sq);
  HmmFreeArray(w);
  return kHmmOk;
}

// Solves weighted normal equations with one unknown per level class. Each meta-state contributes
// through d, the factor by which each class level enters its filtered prediction, divided by its
// innovation variance. The levels in mk change only if the solution succeeds.
HmmStatus ReestimateLevels(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t nc = ws->levelClassCount;
  const bool ct = est->continuousTime != 0;
  Matrix g = AllocMatrix(nc, nc);
  double* b = HmmAllocDoubles(nc);
  double* level = HmmAllocDoubles(nc);
  double* d = HmmAllocDoubles(nc);
  HmmStatus status = kHmmOk;
  if (!g || !b || !level || !d) status = kHmmNoMemory;
  for (std::int64_t m = 0; m < M && status == kHmmOk; ++m) {
    const double w = ws->weightSum[m];
    if (!(w > 1e-5)) continue;
    if (ct) {
      std::memcpy(d, ws->continuous->filteredDesign + m * nc, sizeof(double) * nc);
    } else {
      std::memset(d, 0, sizeof(double) * nc);
      const std::int32_t* s = ws->metaStates + m * P;
      // Adds up filter weights by class: filter {1, -0.5} over states of classes 1 and 0 gives
      // d[1] = 1 and d[0] = -0.5, while two states of one class give 0.5.
      for (std::int32_t k = 0; k < P; ++k) d[ws->levelClass[s[k]]] += ws->filters[m * P + k];
    }
    const double variance = ws->sigmas[m] * ws->sigmas[m];
    for (std::int32_t c = 0; c < nc; ++c) {
      // errorSum is used without w because it is already a sum over the samples; w is needed only
      // for the matrix. Just the upper triangle is filled here and mirrored before solving.
      b[c] += ws->errorSum[m] * d[c] / variance;
      for (std::int32_t c2 = c; c2 < nc; ++c2) g[c][c2] += w * d[c] * d[c2] / variance;
    }
  }
  // Residuals relative to the baseline as the node updates of this
  // iteration left it (nothing changes without drift).
  for (std::int32_t grp = 0; grp < ws->groupCount && status == kHmmOk; ++grp) {
    const double correction = ws->levelCorrection[grp];
    if (correction == 0.0) continue;
    // The first meta-state of the group supplies the design row and variance for the whole group's
    // correction.
    const std::int64_t m = ws->groupFirst[grp];
    if (ct) {
      std::memcpy(d, ws->continuous->filteredDesign + m * nc, sizeof(double) * nc);
    } else {
      std::memset(d, 0, sizeof(double) * nc);
      const std::int32_t* s = ws->metaStates + m * P;
      for (std::int32_t k = 0; k < P; ++k) d[ws->levelClass[s[k]]] += ws->filters[m * P + k];
    }
    const double variance = ws->sigmas[m] * ws->sigmas[m];
    for (std::int32_t c = 0; c < nc; ++c) b[c] -= correction * d[c] / variance;
  }
  if (status == kHmmOk) {
    for (std::int32_t c = 0; c < nc; ++c)
      for (std::int32_t c2 = 0; c2 < c; ++c2) g[c][c2] = g[c2][c];
    const int solved = SolveLinearSystem(level, g, b, nc);
    if (solved == kLinalgNoMemory) status = kHmmNoMemory;
    else if (solved != kLinalgOk) status = kHmmSingular;
  }
  if (status == kHmmOk) {
    // States of one class receive the same level, so levels that were tied stay tied.
    for (std::int32_t i = 0; i < mk->stateCount; ++i) mk->levels[i] = level[ws->levelClass[i]];
  }
  // Failures arrive here too, since the loops above test status instead of returning, and the
  // buffers are released on each path.
  FreeMatrix(g);
  HmmFreeArray(b);
  HmmFreeArray(level);
  HmmFreeArray(d);
  return status;
}

}  // namespace

// First-order step A = I + dt Q, not the matrix exponential. A rate of 100 at dt = 1e-4 gives
// 0.01. The diagonal of q is rewritten on the way, so the caller's matrix changes.
void ConvertRateToTransitionMatrix(Matrix a, Matrix q, double dt, std::int32_t n) {
  FillRateDiagonal(q, n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) a[i][j] = (i == j ? 1.0 : 0.0) + dt * q[i][j];
}

// Inverts the first-order step: a diagonal entry of 0.99 at dt = 1e-4 becomes -100. dt must not be
// zero.
void ConvertTransitionToRateMatrix(Matrix q, const Matrix a, double dt, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) q[i][j] = (a[i][j] - (i == j ? 1.0 : 0.0)) / dt;
}

HmmStatus LoadMarkovParameters(HmmMarkovParameters* mk, HmmModelParameters* model, double dt) {
  const std::int32_t n = model->stateCount;
  mk->stateCount = n;
  ConvertRateToTransitionMatrix(mk->transitions, model->rates, dt, n);
  // Recomputes the diagonal from the stored off-diagonal entries, so rounding in the conversion
  // does not disturb the unit row sums.
  FillTransitionDiagonal(mk->transitions, n);
  std::memcpy(mk->levels, model->levels, sizeof(double) * n);
  std::memcpy(mk->initialProbabilities, model->initialProbabilities, sizeof(double) * n);
  std::memcpy(mk->excessStd, model->excessStd, sizeof(double) * n);
  mk->backgroundStd = model->backgroundStd;
  mk->arOrder = model->arOrder;
  std::memcpy(mk->arCoefficients, model->arCoefficients, sizeof(double) * model->arOrder);
  // Derives arOrder + 1 autocovariances from the coefficients and background deviation just
  // copied, so it has to follow them. Its status is the result of the whole load.
  const HmmStatus status = ComputeArAutocovariance(mk->arCoefficients, mk->arOrder, mk->arOrder + 1,
                                                   mk->autocovariance, mk->backgroundStd);
  mk->logLikelihood = 0.0;
  return status;
}

// Counterpart of LoadMarkovParameters. The autocovariance and the log-likelihood are not written
// to the model.
HmmStatus StoreMarkovParameters(const HmmMarkovParameters* mk, HmmModelParameters* model, double dt) {
  const std::int32_t n = mk->stateCount;
  ConvertTransitionToRateMatrix(model->rates, mk->transitions, dt, n);
  std::memcpy(model->levels, mk->levels, sizeof(double) * n);
  std::memcpy(model->initialProbabilities, mk->initialProbabilities, sizeof(double) * n);
  std::memcpy(model->excessStd, mk->excessStd, sizeof(double) * n);
  model->backgroundStd = mk->backgroundStd;
  model->arOrder = mk->arOrder;
  std::memcpy(model->arCoefficients, mk->arCoefficients, sizeof(double) * mk->arOrder);
  return kHmmOk;
}

// Besides checking, it rebuilds mk->transitions from the model's rates, so any transitions held
// there before are replaced.
HmmStatus CheckTransitionRates(HmmMarkovParameters* mk, HmmModelParameters* model, double dt) {
  const std::int32_t n = model->stateCount;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j)
      if (i != j && !(model->rates[i][j] >= 0.0)) return kHmmNegativeRate;
  ConvertRateToTransitionMatrix(mk->transitions, model->rates, dt, n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      const double a = mk->transitions[i][j];
      // The diagonal is tested too, which limits the total rate out of a state. At dt = 1e-3 two
      // rates of 600 pass singly as 0.6, but leave -0.2 on the diagonal and are refused.
      if (!(a >= 0.0 && a <= 1.0)) return kHmmPoorRates;
    }
  return kHmmOk;
}

HmmStatus CheckBackgroundNoise(const HmmMarkovParameters* mk) {
  return mk->backgroundStd > kHmmZero ? kHmmOk : kHmmPoorNoise;
}

// Checks and repairs in one pass: probabilities, unstable coefficients and excess noise are
// adjusted in place, while bad rates or background noise stop it with a status. Changes made
// before a failure remain.
HmmStatus CheckMarkovParameters(HmmEstimator* est) {
  HmmMarkovParameters* mk = est->markov;
  ClampInitialProbabilities(mk);
  HmmStatus status = CheckTransitionRates(mk, est->model, est->samplingInterval);
  if (status != kHmmOk) return status;
  CheckArStability(mk);
  if ((status = CheckBackgroundNoise(mk)) != kHmmOk) return status;
  return PrepareExcessNoise(est);
}

// The order matters: the level step divides by the innovation deviations that the step before has
// just updated, and the noise model comes last, after the new levels. On failure the earlier steps
// are not undone.
HmmStatus ReestimateHmmParameters(HmmEstimator* est) {
  HmmStatus status = ReestimateInitialProbabilities(est);
  if (status != kHmmOk) return status;
  ReestimateTransitions(est);
  if ((status = ReestimateInnovationStd(est)) != kHmmOk) return status;
  if ((status = ReestimateLevels(est)) != kHmmOk) return status;
  return ReestimateNoiseModel(est);
}

// Compares with the previous call and then stores the current values, so it should run once per
// iteration; a second call without a new M-step would see no change.
std::int32_t TestHmmConvergence(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  if (n >= 2) {
    const double d = ComputeMatrixDistance(ws->previousTransitions, mk->transitions, n, n);
    CopyMatrix(ws->previousTransitions, mk->transitions, n, n);
    // The limit grows with the number of states: 3 states at a tolerance of 1e-4 allow 3e-4. A NaN
    // distance counts as not converged.
    return d < n * est->tolerance ? 1 : 0;
  }
  // A single state has no transitions to watch, so the autoregressive coefficients decide instead.
  const std::int32_t p = mk->arOrder;
  const double d = ComputeRelativeDistance(ws->previousArCoefficients, mk->arCoefficients, p);
  std::memcpy(ws->previousArCoefficients, mk->arCoefficients, sizeof(double) * p);
  return d < est->tolerance ? 1 : 0;
}

bool MarkovParametersFinite(const HmmMarkovParameters* mk) {
  const std::int32_t n = mk->stateCount;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j)
      if (!std::isfinite(mk->transitions[i][j])) return false;
    if (!std::isfinite(mk->levels[i]) || !std::isfinite(mk->initialProbabilities[i]) ||
        !std::isfinite(mk->excessStd[i])) {
      return false;
    }
  }
  for (std::int32_t k = 0; k < mk->arOrder; ++k)
    if (!std::isfinite(mk->arCoefficients[k])) return false;
  // One more value than there are coefficients, because lag 0 is included.
  for (std::int32_t k = 0; k <= mk->arOrder; ++k)
    if (!std::isfinite(mk->autocovariance[k])) return false;
  return std::isfinite(mk->backgroundStd) && std::isfinite(mk->logLikelihood);
}
