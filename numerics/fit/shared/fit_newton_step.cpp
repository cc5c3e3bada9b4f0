// The free coordinates, the Fisher information's eigenvectors as units,
// the curvature from differences of the score, and the Newton step in
// those units.
#include "numerics/fit/shared/fit_newton_step.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/fit_end.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/linalg/symmetric_eigen.h"

namespace {

constexpr std::int32_t kCap = kFitParameterCapacity;
using Square = double[kCap][kCap];

bool IsWeight(const FitParameterLimits& limits, std::int32_t i) {
  return limits.weightStride > 0 && i >= limits.weightFirst && (i - limits.weightFirst) % limits.weightStride == 0;
}

// Where parameter i cannot go below: a weight at 0, a held parameter at its
// lower limit; -HUGE_VAL for the others.
double Floor(const FitParameterLimits& limits, std::int32_t i) {
  if (IsWeight(limits, i)) return std::max(0.0, limits.lower[i]);
  return limits.held[i] != 0 ? limits.lower[i] : -HUGE_VAL;
}

double Ceiling(const FitParameterLimits& limits, std::int32_t i) {
  return IsWeight(limits, i) || limits.held[i] != 0 ? limits.upper[i] : HUGE_VAL;
}

// Whether parameter i sits at a limit that the descent -g would cross.
bool HeldBack(const FitJob* job, const double* scale, std::int32_t i, double g) {
  const double near = kAtLimitShare * scale[i];
  const double p = job->parameters[i];
  return (g > 0.0 && p - Floor(job->limits, i) <= near) || (g < 0.0 && Ceiling(job->limits, i) - p <= near);
}

bool Finite(const double* v, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The curvature H (k x k over the free coordinates) from differences of the
// score's gradient, each coordinate stepped by `step` (central, or forward
// where the step would cross its floor). False when a score is no number.
bool Curvature(const FitJob* job, const std::int32_t* free, std::int32_t k, const double* step, const double* g0,
               Square& h) {
  const std::int32_t n = job->parameterCount;
  double q[kCap], up[kCap], down[kCap];
  for (std::int32_t a = 0; a < k; ++a) {
    const std::int32_t i = free[a];
    for (std::int32_t j = 0; j < n; ++j) q[j] = job->parameters[j];
    q[i] = job->parameters[i] + step[a];
    job->score(job->frame, q, n, up, nullptr);
    double width = step[a];
    if (job->parameters[i] - step[a] > Floor(job->limits, i)) {
      q[i] = job->parameters[i] - step[a];
      job->score(job->frame, q, n, down, nullptr);
      width = 2.0 * step[a];
    } else {
      for (std::int32_t j = 0; j < n; ++j) down[j] = g0[j];
    }
    if (!Finite(up, n) || !Finite(down, n)) return false;
    for (std::int32_t b = 0; b < k; ++b) h[b][a] = (up[free[b]] - down[free[b]]) / width;
  }
  for (std::int32_t a = 0; a < k; ++a)
    for (std::int32_t b = a + 1; b < k; ++b) h[a][b] = h[b][a] = (h[a][b] + h[b][a]) / 2.0;
  return true;
}

}  // namespace

bool ComputeFitNewtonStep(const FitJob* job, const double* scale, FitNewtonStep* out) {
  *out = FitNewtonStep{};
  const std::int32_t n = job->parameterCount;
  double gradient[kCap] = {};
  Square information = {};
  job->score(job->frame, job->parameters, n, gradient, information);
  if (!Finite(gradient, n)) return false;
  for (std::int32_t i = 0; i < n; ++i)
    if (!std::isfinite(information[i][i])) return false;

  const FitParameterLimits& limits = job->limits;
  for (std::int32_t i = 0; i < n; ++i) {
    if (limits.held[i] == 0) continue;
    const double above = job->parameters[i] - limits.lower[i];
    out->nearFloor[i] =
        IsAtFitFloor(job->parameters[i], limits.lower[i]) || above * above * information[i][i] < 1.0 ? 1 : 0;
  }
  std::int32_t reference = -1;
  for (std::int32_t i = 0; i < n; ++i)
    if (IsWeight(limits, i) && (reference < 0 || job->parameters[i] > job->parameters[reference])) reference = i;
  std::int32_t free[kCap] = {};
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (i != reference && information[i][i] > 0.0 && !HeldBack(job, scale, i, gradient[i])) free[k++] = i;
  out->freeCount = k;
  if (k == 0) return true;

  // The information scaled to a unit diagonal (one unit: one standard error
  // of the coordinate alone), and its eigenvectors: units in which the
  // information is the identity, over the directions the bins tell apart.
  double unit[kCap] = {};
  Square scaled = {}, vectors = {};
  for (std::int32_t a = 0; a < k; ++a) unit[a] = 1.0 / std::sqrt(information[free[a]][free[a]]);
  for (std::int32_t a = 0; a < k; ++a)
    for (std::int32_t b = 0; b < k; ++b) scaled[a][b] = unit[a] * information[free[a]][free[b]] * unit[b];
  DecomposeSymmetricMatrix(k, &scaled[0][0], kCap, &vectors[0][0]);
  double largest = 0.0;
  for (std::int32_t l = 0; l < k; ++l) largest = std::max(largest, scaled[l][l]);
  // whiten[a][l]: coordinate a's share of seen direction l, one standard error long.
  Square whiten = {};
  std::int32_t r = 0;
  for (std::int32_t l = 0; l < k; ++l) {
    if (!(scaled[l][l] > kUnseenEigenvalue * largest)) continue;
    for (std::int32_t a = 0; a < k; ++a) whiten[a][r] = unit[a] * vectors[a][l] / std::sqrt(scaled[l][l]);
    ++r;
  }
  double slope[kCap] = {};
  for (std::int32_t l = 0; l < r; ++l)
    for (std::int32_t a = 0; a < k; ++a) slope[l] += whiten[a][l] * gradient[free[a]];

  // The objective's curvature in those units: the identity where the
  // mixture describes the bins, less where it does not.
  double step[kCap] = {};
  for (std::int32_t a = 0; a < k; ++a) step[a] = kCurvatureStep * unit[a];
  Square h = {}, curvature = {}, directions = {};
  bool curved = Curvature(job, free, k, step, gradient, h);
  for (std::int32_t l = 0; l < r; ++l)
    for (std::int32_t m = 0; m < r; ++m) {
      double sum = 0.0;
      for (std::int32_t a = 0; a < k; ++a)
        for (std::int32_t b = 0; b < k; ++b) sum += whiten[a][l] * h[a][b] * whiten[b][m];
      curvature[l][m] = curved ? sum : (l == m ? 1.0 : 0.0);
    }
  DecomposeSymmetricMatrix(r, &curvature[0][0], kCap, &directions[0][0]);
  for (std::int32_t u = 0; u < r; ++u) {
    const double c = curvature[u][u];
    out->saddle = out->saddle || c < kSaddleCurvature;
    double along = 0.0;
    for (std::int32_t l = 0; l < r; ++l) along += directions[l][u] * slope[l];
    // The three clips of c, and why, are stated in fit_end.h.
    const double bend = std::max(c, kFitLeastCurvature);
    const double counted = along * along / std::min(std::max(c, kFlattestCurvature), 1.0);
    out->decrement += counted;
    if (c < kFitLeastCurvature) out->flat += counted;
    out->promise += along * along / std::min(bend, 1.0) / 2.0;
    // Along a direction that bends down the step goes at least one standard
    // error downhill, even where the slope is none (the top of a saddle).
    double move = -along / bend;
    if (c < kSaddleCurvature && std::fabs(move) < 1.0) move = along > 0.0 ? -1.0 : 1.0;
    for (std::int32_t l = 0; l < r; ++l)
      for (std::int32_t a = 0; a < k; ++a) out->step[free[a]] += whiten[a][l] * directions[l][u] * move;
  }
  return std::isfinite(out->decrement);
}
