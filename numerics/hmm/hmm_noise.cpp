// AR background noise and excess noise: the AR helpers shared with the
// simulator, Levinson-Durbin, and the noise part of the M-step.
#include <climits>
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"

namespace {

constexpr std::int32_t kImpulseLength = 100;

}  // namespace

// Computes out[t] as the sum of b[k] * in[t - k] plus the sum of a[k - 1] * out[t - k], with
// everything before sample 0 taken as zero. The AR terms are added, so a holds prediction
// coefficients, not the negated form kept in the workspace filters. With nb above 1, out must not
// overlap in.
HmmStatus FilterArma(float* out, const float* in, std::int32_t n, const double* b, std::int32_t nb,
                     const double* a, std::int32_t na) {
  if (!a) na = 0;
  float* coefficients = HmmAllocFloats(static_cast<std::int64_t>(nb) + na + 1);
  if (!coefficients) return kHmmNoMemory;
  float* fb = coefficients;
  float* fa = coefficients + nb;
  for (std::int32_t k = 0; k < nb; ++k) fb[k] = static_cast<float>(b[k]);
  for (std::int32_t k = 0; k < na; ++k) fa[k] = static_cast<float>(a[k]);
  for (std::int32_t t = 0; t < n; ++t) {
    float sum = 0.0f;
    for (std::int32_t k = 0; k < nb && k <= t; ++k) sum += in[t - k] * fb[k];
    for (std::int32_t k = 1; k <= na && k <= t; ++k) sum += out[t - k] * fa[k - 1];
    out[t] = sum;
  }
  HmmFreeArray(coefficients);
  return kHmmOk;
}

// Sums x[i] * x[i + k] for each lag k, and with divide set takes the mean over the n - k pairs of
// that lag, not over n. For x = {1, 2, 3} and three lags the sums are 14, 8 and 3, the means 14/3,
// 4 and 3. A lag without pairs gives 0.
void ComputeLaggedProducts(double* out, const double* x, std::int32_t n, std::int32_t lags,
                           bool divide) {
  for (std::int32_t k = 0; k < lags; ++k) {
    const std::int32_t count = n - k;
    if (count < 1) {
      out[k] = 0.0;
      continue;
    }
    double s = 0.0;
    for (std::int32_t i = 0; i < count; ++i) s += x[i] * x[i + k];
    out[k] = divide ? s / count : s;
  }
}

// Gets the autocovariance from the impulse response h of the AR filter, cut after kImpulseLength
// samples. With p = 1, phi = 0.5 and sigma = 1, h is 1, 0.5, 0.25, .., which gives r[0] = 4/3 and
// r[1] = 2/3 up to rounding. r is written only on success.
HmmStatus ComputeArAutocovariance(const double* phi, std::int32_t p, std::int32_t count, double* r,
                                  double sigma) {
  float impulse[kImpulseLength] = {1.0f};
  float response[kImpulseLength];
  const double one = 1.0;
  const HmmStatus status = FilterArma(response, impulse, kImpulseLength, &one, 1, phi, p);
  if (status != kHmmOk) return status;
  double h[kImpulseLength];
  for (std::int32_t i = 0; i < kImpulseLength; ++i) h[i] = response[i];
  if (count > kHmmMaxArOrder + 1) return kHmmNoMemory;
  double products[kHmmMaxArOrder + 1];
  ComputeLaggedProducts(products, h, kImpulseLength, count, false);
  for (std::int32_t k = 0; k < count; ++k) r[k] = sigma * sigma * products[k];
  return kHmmOk;
}

bool SolveLevinsonDurbin(double* a, double* sigma, std::int32_t n, const double* r) {
  constexpr std::int32_t kMax = kHmmMaxArOrder + 1;
  if (n < 1 || n > kMax) return false;
  if (!(r[0] > 0.0) || !std::isfinite(r[0])) return false;
  if (n == 1) {
    a[0] = 1.0;
    *sigma = std::sqrt(r[0]);
    return true;
  }
  double w[kMax][kMax] = {};
  w[1][1] = -r[1] / r[0];
  // With a reflection coefficient of magnitude 1 or more the error variance would not stay
  // positive. The negated test rejects NaN as well.
  if (!(std::fabs(w[1][1]) < 1.0)) return false;
  double e = (1.0 - w[1][1] * w[1][1]) * r[0];
  if (!(e > 0.0) || !std::isfinite(e)) return false;
  for (std::int32_t k = 2; k < n; ++k) {
    double s = 0.0;
    for (std::int32_t j = 1; j < k; ++j) s += w[k - 1][j] * r[k - j];
    w[k][k] = -(r[k] + s) / e;
    if (!(std::fabs(w[k][k]) < 1.0)) return false;
    // Corrects each older coefficient by its mirror image from the previous order. At k = 2 this
    // is w[2][1] = w[2][2] * w[1][1] + w[1][1].
    for (std::int32_t j = 1; j < k; ++j) w[k][j] = w[k][k] * w[k - 1][k - j] + w[k - 1][j];
    e = (1.0 - w[k][k] * w[k][k]) * e;
    if (!(e > 0.0) || !std::isfinite(e)) return false;
  }
  a[0] = 1.0;
  for (std::int32_t j = 1; j < n; ++j) a[j] = w[n - 1][j];
  *sigma = std::sqrt(e);
  return true;
}

// n counts the autocovariances, lags 0 to n - 1, and p the coefficients wanted, so p may be at
// most n - 1. The sign is flipped on the way out to give coefficients that FilterArma can add. phi
// and sigma change only on success.
HmmStatus ArFromAutocovariance(const double* r, std::int32_t n, std::int32_t p, double* phi,
                               double* sigma) {
  if (n > kHmmMaxLevinsonOrder + 1 || p > n - 1) return kHmmNoMemory;
  double a[kHmmMaxArOrder + 1];
  double s = 0.0;
  if (!SolveLevinsonDurbin(a, &s, n, r)) return kHmmSingular;
  for (std::int32_t k = 1; k <= p; ++k) phi[k - 1] = -a[k];
  *sigma = s;
  return kHmmOk;
}

namespace {

// The noise statistics of every accumulation group, scaled by the group's
// innovation variance: ZZ / sigma^2 and -ZR / sigma^2 (both zero for a group
// that was never occupied). Returns the sums per lag noise class.
HmmStatus SumScaledLagStatistics(HmmWorkspace* ws, std::int32_t p, double* zzSum, double* zrSum,
                                 double* weightSum) {
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t G = ws->groupCount;
  // The weights are summed without a first assignment, so HmmAllocDoubles has to return zeroed
  // memory; zzSum, zrSum and weightSum must also arrive as zeros.
  double* groupWeight = HmmAllocDoubles(G);
  double* groupBest = HmmAllocDoubles(G);
  std::int32_t* groupSigmaSource = HmmAllocInts(G);
  if (!groupWeight || !groupBest || !groupSigmaSource) {
    HmmFreeArray(groupWeight);
    HmmFreeArray(groupBest);
    HmmFreeArray(groupSigmaSource);
    return kHmmNoMemory;
  }
  for (std::int32_t g = 0; g < G; ++g) {
    groupBest[g] = -1.0;
    groupSigmaSource[g] = ws->groupFirst[g];
  }
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t g = ws->group[m];
    const double w = ws->weightSum[m];
    groupWeight[g] += w;
    weightSum[ws->lagNoiseClass[m]] += w;
    // The innovation variance of the group's most occupied member (members
    // hardly seen may keep an older one in the continuous time model).
    if (w > groupBest[g]) {
      groupBest[g] = w;
      groupSigmaSource[g] = static_cast<std::int32_t>(m);
    }
  }
  for (std::int32_t g = 0; g < G; ++g) {
    if (!(groupWeight[g] > kHmmZero)) continue;
    const double sigma = ws->sigmas[groupSigmaSource[g]];
    const double inverse = 1.0 / (sigma * sigma);
    // The first member speaks for the whole group, so a group must not mix lag noise classes.
    const std::int32_t lag = ws->lagNoiseClass[ws->groupFirst[g]];
    const double* zz = ws->lagProducts + static_cast<std::int64_t>(g) * p * p;
    const double* zr = ws->lagCross + static_cast<std::int64_t>(g) * p;
    double* zzOut = zzSum + static_cast<std::int64_t>(lag) * p * p;
    double* zrOut = zrSum + static_cast<std::int64_t>(lag) * p;
    for (std::int32_t i = 0; i < p; ++i) {
      for (std::int32_t j = 0; j < p; ++j) {
        // Only the upper triangle of the group's matrix is read and then mirrored: entry (2, 0)
        // comes from zz[0 * p + 2].
        const double v = i <= j ? zz[i * p + j] : zz[j * p + i];
        zzOut[i * p + j] += v * inverse;
      }
      // The minus sign makes the later system ZZ x = -ZR, whose solution goes straight into filter
      // entries 1..p.
      zrOut[i] += zr[i] * -inverse;
    }
  }
  HmmFreeArray(groupWeight);
  HmmFreeArray(groupBest);
  HmmFreeArray(groupSigmaSource);
  return kHmmOk;
}

// New AR parts (entries 1..p) of the filters, one solve per lag noise class.
HmmStatus ReestimateArFilters(HmmEstimator* est) {
  // Needs zeroed allocations: the sums start from them, and solved stays 0 for a class without
  // weight, which keeps its old filters.
  HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const std::int32_t lags = ws->lagNoiseClassCount;
  double* zz = HmmAllocDoubles(static_cast<std::int64_t>(lags) * p * p);
  double* zr = HmmAllocDoubles(static_cast<std::int64_t>(lags) * p);
  double* w = HmmAllocDoubles(lags);
  double* x = HmmAllocDoubles(static_cast<std::int64_t>(lags) * p);
  std::int32_t* solved = HmmAllocInts(lags);
  Matrix a = AllocMatrix(p, p);
  HmmStatus status = kHmmOk;
  if (!zz || !zr || !w || !x || !solved || !a) status = kHmmNoMemory;
  if (status == kHmmOk) status = SumScaledLagStatistics(ws, p, zz, zr, w);
  for (std::int32_t c = 0; c < lags && status == kHmmOk; ++c) {
    if (!(w[c] > kHmmZero)) continue;
    for (std::int32_t i = 0; i < p; ++i)
      for (std::int32_t j = 0; j < p; ++j) a[i][j] = zz[(static_cast<std::int64_t>(c) * p + i) * p + j];
    // A singular system leaves a zero solution (white noise); that is not an error.
    const int r = SolveLinearSystem(x + static_cast<std::int64_t>(c) * p, a,
                                    zr + static_cast<std::int64_t>(c) * p, p);
    if (r == kLinalgNoMemory) status = kHmmNoMemory;
    solved[c] = 1;
  }
  if (status == kHmmOk) {
    // Filters are written only after every class has been dealt with, so a failure leaves the old
    // ones whole.
    for (std::int64_t m = 0; m < M; ++m) {
      const std::int32_t c = ws->lagNoiseClass[m];
      if (!solved[c]) continue;
      for (std::int32_t k = 1; k <= p; ++k)
        ws->filters[m * P + k] = x[static_cast<std::int64_t>(c) * p + k - 1];
    }
  }
  HmmFreeArray(zz);
  HmmFreeArray(zr);
  HmmFreeArray(w);
  HmmFreeArray(x);
  HmmFreeArray(solved);
  FreeMatrix(a);
  return status;
}

}  // namespace

// Fits the autocovariance r0..rp and the excess variances of the classes to
// the identity C_m x_m = sigma_m^2 (1, 0, .., 0) of representative meta-states,
// by weighted least squares, and turns the autocovariance back into AR
// coefficients. On any failure the noise parameters stay as they were.
HmmStatus EstimateConstrainedNoise(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const std::int32_t n = mk->stateCount;
  const bool ct = est->continuousTime != 0;
  if (p > kHmmMaxLevinsonOrder) return kHmmNoMemory;
  const std::int32_t K = ws->excessClassCount;
  // The unknowns are r0..rp in columns 0..p and one excess variance for each class c from 1 in
  // column p + c; class 0 has no excess noise and no column. With p = 2 and K = 3 that makes 5
  // unknowns.
  const std::int32_t U = p + K;

  // Rows each meta-state contributes.
  std::int32_t* rowsOf = HmmAllocInts(M);
  std::int32_t* seenFull = HmmAllocInts(ws->fullNoiseClassCount);
  std::int32_t* seenLag = HmmAllocInts(ws->lagNoiseClassCount);
  double* meanWeight = HmmAllocDoubles(ws->meanClassCount);
  double* lagWeight = HmmAllocDoubles(ws->lagNoiseClassCount);
  double* fullWeight = HmmAllocDoubles(ws->fullNoiseClassCount);
  double* kx = HmmAllocDoubles(P);
  HmmStatus status = kHmmOk;
  Matrix design = nullptr;
  Matrix pseudo = nullptr;
  double* target = nullptr;
  double* weight = nullptr;
  double* solution = nullptr;
  std::int64_t R = 0;
  if (!rowsOf || !seenFull || !seenLag || !meanWeight || !lagWeight || !fullWeight || !kx)
    status = kHmmNoMemory;
  if (status == kHmmOk) {
    double maxWeight = 0.0;
    for (std::int64_t m = 0; m < M; ++m)
      if (ws->weightSum[m] > maxWeight) maxWeight = ws->weightSum[m];
    if (!(maxWeight > 0.0)) status = kHmmSingular;  // nothing was observed
    for (std::int64_t m = 0; m < M && status == kHmmOk; ++m) {
      const double w = ws->weightSum[m];
      meanWeight[ws->meanClass[m]] += w / maxWeight;
      lagWeight[ws->lagNoiseClass[m]] += w / maxWeight;
      fullWeight[ws->fullNoiseClass[m]] += w;
    }
    for (std::int64_t m = 0; m < M && status == kHmmOk; ++m) {
      const std::int32_t f = ws->fullNoiseClass[m];
      const std::int32_t l = ws->lagNoiseClass[m];
      if (ct) {
        double spread = 0.0;
        for (std::int32_t k = 1; k <= p; ++k) spread += std::fabs(ws->filters[m * P + k]);
        // One meta-state stands for each full noise class: the first with noticeable weight and a
        // non-zero AR part. Classes without such a member give no rows.
        if (!seenFull[f] && ws->weightSum[m] > 1e-6 && spread > kHmmZero) {
          seenFull[f] = 1;
          rowsOf[m] = P;
        }
      } else if (m == 0) {
        rowsOf[m] = P;
        seenFull[f] = seenLag[l] = 1;
      } else if (!seenFull[f]) {
        // A known lag class has already supplied rows 1..p, so only row 0 is new. With P = 3, the
        // first meta-state gives 3 rows, one with a new full class but the same lag class 1 row,
        // and one with both new 3 rows: R = 7.
        rowsOf[m] = seenLag[l] ? 1 : P;
        seenFull[f] = seenLag[l] = 1;
      }
      R += rowsOf[m];
    }
  }
  if (status == kHmmOk && R < 1) status = kHmmSingular;
  if (status == kHmmOk && R > INT32_MAX / 2) status = kHmmNoMemory;
  if (status == kHmmOk) {
    design = AllocMatrix(static_cast<std::int32_t>(R), U);
    pseudo = AllocMatrix(U, static_cast<std::int32_t>(R));
    target = HmmAllocDoubles(R);
    weight = HmmAllocDoubles(R);
    solution = HmmAllocDoubles(U);
    if (!design || !pseudo || !target || !weight || !solution) status = kHmmNoMemory;
  }
  if (status == kHmmOk) {
    std::int64_t row = 0;
    for (std::int64_t m = 0; m < M; ++m) {
      const std::int32_t count = rowsOf[m];
      if (count == 0) continue;
      const double* x = ws->filters + m * P;
      const std::int32_t* states = ws->metaStates + m * P;
      const double sigma = ws->sigmas[m];
      for (std::int32_t i = 0; i < count; ++i) {
        double* d = design[row + i];
        // Row i of C_m x_m, sorted by unknown: r_k stands at distance k on both sides of the
        // diagonal and so multiplies x[i - k] + x[i + k], as far as those exist, while r_0 occurs
        // once. For p = 2 and i = 1 the row is x[1], x[0] + x[2], 0.
        d[0] = x[i];
        for (std::int32_t k = 1; k <= p; ++k)
          d[k] = (i >= k ? x[i - k] : 0.0) + (i + k <= p ? x[i + k] : 0.0);
        if (!ct) {
          // In discrete time the excess noise is taken as independent between samples, so it
          // touches only the diagonal element x[i].
          const std::int32_t c = ws->excessClass[states[i]];
          if (c >= 1) d[p + c] += x[i];
        }
        target[row + i] = i == 0 ? sigma * sigma : 0.0;
        if (ct) weight[row + i] = fullWeight[ws->fullNoiseClass[m]];
        else weight[row + i] = i == 0 ? meanWeight[ws->meanClass[m]] : lagWeight[ws->lagNoiseClass[m]];
      }
      if (ct) {
        for (std::int32_t k = 0; k <= p; ++k) {
          // Here the kernel spreads the excess noise of position k over the window, so it adds to
          // all P rows. Positions in the same class share a column, hence the sum.
          const std::int32_t c = ws->excessClass[states[k]];
          if (c < 1) continue;
          const double* kk = ws->kernel->noiseMatrices + static_cast<std::int64_t>(k) * P * P;
          for (std::int32_t i = 0; i < P; ++i) {
            double s = 0.0;
            for (std::int32_t j = 0; j < P; ++j) s += kk[i * P + j] * x[j];
            design[row + i][p + c] += s;
          }
        }
        // The jump covariance holds no unknowns; its product with x therefore moves to the
        // right-hand side.
        const double* jm = ws->continuous->jumpCovariance + m * P * P;
        for (std::int32_t i = 0; i < P; ++i) {
          double s = 0.0;
          for (std::int32_t j = 0; j < P; ++j) s += jm[i * P + j] * x[j];
          target[row + i] -= s;
        }
      }
      row += count;
    }
    for (std::int64_t r = 0; r < R; ++r) {
      // Scaling a row by the root of its weight turns weighted into ordinary least squares: weight
      // 4 doubles the row and counts its squared error four times.
      const double root = std::sqrt(weight[r]);
      for (std::int32_t k = 0; k < U; ++k) design[r][k] *= root;
      target[r] *= root;
    }
    const int solved = PseudoInvertMatrix(design, pseudo, static_cast<std::int32_t>(R), U);
    if (solved == kLinalgNoMemory) status = kHmmNoMemory;
    else if (solved != kLinalgOk) status = kHmmSingular;
  }
  if (status == kHmmOk) {
    MultiplyMatrixVector(solution, pseudo, target, U, static_cast<std::int32_t>(R));
    // Apply: autocovariance, AR coefficients and innovation from it, excess
    // noise per class. Only a fully valid result replaces the old one.
    double phi[kHmmMaxArOrder];
    double sigma = 0.0;
    // Doubles as the validity test: the fit does not force r0..rp to be a proper autocovariance,
    // and a bad one ends here before mk is touched.
    status = ArFromAutocovariance(solution, P, p, phi, &sigma);
    if (status == kHmmOk) {
      for (std::int32_t k = 0; k <= p; ++k) mk->autocovariance[k] = solution[k];
      for (std::int32_t k = 0; k < p; ++k) mk->arCoefficients[k] = phi[k];
      mk->backgroundStd = sigma;
      if (ws->excessFlag) {
        for (std::int32_t i = 0; i < n; ++i) {
          const std::int32_t c = ws->excessClass[i];
          const double eta = c >= 1 ? solution[p + c] : 0.0;
          // The fit can give a negative variance; that and a negligible one become 0, as does
          // class 0.
          mk->excessStd[i] = eta > 1e-36 ? std::sqrt(eta) : 0.0;
        }
      }
    }
  }
  HmmFreeArray(rowsOf);
  HmmFreeArray(seenFull);
  HmmFreeArray(seenLag);
  HmmFreeArray(meanWeight);
  HmmFreeArray(lagWeight);
  HmmFreeArray(fullWeight);
  HmmFreeArray(kx);
  FreeMatrix(design);
  FreeMatrix(pseudo);
  HmmFreeArray(target);
  HmmFreeArray(weight);
  HmmFreeArray(solution);
  return status;
}

// Renews the AR filters first, since both ways on from here read them. Without excess noise in
// discrete time, meta-state 0 gives the noise model directly; otherwise EstimateConstrainedNoise
// fits the classes together. A failure after the first step leaves the noise parameters in mk as
// they were, but the workspace filters are already new.
HmmStatus ReestimateNoiseModel(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  HmmStatus status = ReestimateArFilters(est);
  if (status != kHmmOk) return status;
  if (est->continuousTime == 0 && !ws->excessFlag) {
    double phi[kHmmMaxArOrder];
    for (std::int32_t k = 1; k <= p; ++k) phi[k - 1] = -ws->filters[k];
    const double sigma = ws->sigmas[0];
    double r[kHmmMaxArOrder + 1];
    if ((status = ComputeArAutocovariance(phi, p, P, r, sigma)) != kHmmOk) return status;
    std::memcpy(mk->arCoefficients, phi, sizeof(double) * p);
    mk->backgroundStd = sigma;
    std::memcpy(mk->autocovariance, r, sizeof(double) * P);
    return kHmmOk;
  }
  return EstimateConstrainedNoise(est);
}
