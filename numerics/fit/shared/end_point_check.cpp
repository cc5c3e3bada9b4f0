// The end-point check of a likelihood fit: finite differences in the free
// coordinates, the Hessian's eigenvectors by Jacobi rotations, and line
// searches along the Newton step and the directions of little curvature.
#include "numerics/fit/shared/end_point_check.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kCap = kFitParameterCapacity;
using Square = double[kCap][kCap];

// A finite-difference step is this share of the caller's scale of its
// parameter (the length of the caller's direction): small against the scale
// on which the likelihood bends, large against its rounding. A parameter
// nearer than that to one of its limits is held there.
constexpr double kStepShare = 1e-3;
// And at most this share of a parameter that is held above 0.
constexpr double kPositiveStepShare = 1e-2;
// Curvatures are taken with the Hessian scaled to a unit diagonal; at or
// below this one, a quadratic model says little and the direction is
// searched on its own.
constexpr double kFlatCurvature = 1e-3;
// Line searches of the check stop at this fractional width of the step: a
// gain of kFitEndPointGain is told well before that.
constexpr double kProbeTolerance = 1e-3;
constexpr std::int32_t kProbeIterations = 30;
constexpr int kJacobiSweeps = 60;
// A local model sees less of a curved valley than a search along it gains,
// so the check asks more of it than of the fit: it moves on from any point
// where it finds a tenth of the yardstick, with up to this many Newton
// steps (each from a Hessian of its own), before the fit's iterations go on.
constexpr double kPolishGain = kFitEndPointGain / 10.0;
constexpr std::int32_t kNewtonRounds = 3;
// Values at or above this are the line search's charge for a forbidden point.
constexpr double kForbidden = 1e11;

// Free coordinate a moves its parameter by `step` and, for a weight, the
// reference weight by -step.
struct Coordinates {
  std::int32_t count = 0;
  std::int32_t parameter[kCap] = {};
  std::int32_t partner[kCap] = {};  // -1: none
  double step[kCap] = {};
};

bool IsWeight(const FitParameterLimits& limits, std::int32_t i) {
  return limits.weightStride > 0 && i >= limits.weightFirst && (i - limits.weightFirst) % limits.weightStride == 0;
}

double CallerScale(const double (*callerDirections)[kCap], std::int32_t i) {
  const double s = std::fabs(callerDirections[i][i]);
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

Coordinates FreeCoordinates(const FitJob* job, const double (*callerDirections)[kCap]) {
  const FitParameterLimits& limits = job->limits;
  const double* p = job->parameters;
  const std::int32_t n = job->parameterCount;
  // The largest weight takes up what the others give and take.
  std::int32_t reference = -1;
  for (std::int32_t i = 0; i < n; ++i)
    if (IsWeight(limits, i) && (reference < 0 || p[i] > p[reference])) reference = i;
  Coordinates c;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i == reference) continue;
    const double scaled = kStepShare * CallerScale(callerDirections, i);
    if (!(p[i] - limits.lower[i] >= scaled) || !(limits.upper[i] - p[i] >= scaled)) continue;
    double step = scaled;
    if (limits.lower[i] >= 0.0) step = std::min(step, kPositiveStepShare * p[i]);
    c.parameter[c.count] = i;
    c.partner[c.count] = IsWeight(limits, i) ? reference : -1;
    c.step[c.count] = step;
    ++c.count;
  }
  return c;
}

// out += amount x coordinate a, as a vector of parameters.
void AddCoordinate(const Coordinates& c, std::int32_t a, double amount, double* out) {
  out[c.parameter[a]] += amount * c.step[a];
  if (c.partner[a] >= 0) out[c.partner[a]] -= amount * c.step[a];
}

// The job's limits, every parameter held within them: the check never
// counts a gain that the fit could not keep.
struct Bounds {
  explicit Bounds(const FitJob* job) : limits(job->limits) {
    for (std::uint8_t& h : limits.held) h = 1;
  }
  FitParameterLimits limits;
};

// The objective at p + t x direction, held within the bounds.
double At(const FitJob* job, const Bounds& bounds, const double* direction, double t) {
  const FitLine line{job->frame, job->methods, job->parameters, direction, job->parameterCount, &bounds.limits};
  return EvaluateAlongLine(&line, t);
}

// Symmetric eigenvalues by cyclic Jacobi rotations: a becomes diagonal (the
// eigenvalues), the columns of v the eigenvectors.
void Eigen(std::int32_t k, Square& a, Square& v) {
  for (std::int32_t i = 0; i < k; ++i)
    for (std::int32_t j = 0; j < k; ++j) v[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
    double off = 0.0, diagonal = 0.0;
    for (std::int32_t i = 0; i < k; ++i) {
      diagonal += a[i][i] * a[i][i];
      for (std::int32_t j = i + 1; j < k; ++j) off += a[i][j] * a[i][j];
    }
    if (off <= 1e-30 * diagonal || off == 0.0) return;
    for (std::int32_t p = 0; p < k; ++p)
      for (std::int32_t q = p + 1; q < k; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (std::int32_t r = 0; r < k; ++r) {
          const double arp = a[r][p], arq = a[r][q];
          a[r][p] = c * arp - s * arq;
          a[r][q] = s * arp + c * arq;
        }
        for (std::int32_t r = 0; r < k; ++r) {
          const double apr = a[p][r], aqr = a[q][r];
          a[p][r] = c * apr - s * aqr;
          a[q][r] = s * apr + c * aqr;
        }
        for (std::int32_t r = 0; r < k; ++r) {
          const double vrp = v[r][p], vrq = v[r][q];
          v[r][p] = c * vrp - s * vrq;
          v[r][q] = s * vrp + c * vrq;
        }
      }
  }
}

// The best point of a line search from the parameters along a direction.
struct Probe {
  double gain = 0.0;
  double t = 0.0;
  double direction[kCap] = {};
};

void SearchLine(const FitJob* job, const Bounds& bounds, double f0, Probe* probe) {
  const FitLine line{job->frame, job->methods, job->parameters, probe->direction, job->parameterCount,
                     &bounds.limits};
  double a = 0.0, b = 1.0, c = 0.0, fa = 0.0, fb = 0.0, fc = 0.0;
  BracketMinimum(&line, &a, &b, &c, &fa, &fb, &fc);
  double t = 0.0;
  const double f = MinimiseBrent(&line, a, b, c, kProbeTolerance, kProbeIterations, &t);
  if (f < f0 - probe->gain) {
    probe->gain = f0 - f;
    probe->t = t;
  }
}

// Columns k .. n - 1 of the fresh set: the caller's direction of every
// parameter that is no free coordinate.
void FillHeldDirections(FitJob* job, const Coordinates& free, const double (*callerDirections)[kCap]) {
  const std::int32_t n = job->parameterCount;
  std::int32_t column = free.count;
  for (std::int32_t i = 0; i < n; ++i) {
    bool isFree = false;
    for (std::int32_t a = 0; a < free.count; ++a) isFree = isFree || free.parameter[a] == i;
    if (isFree) continue;
    for (std::int32_t r = 0; r < n; ++r) job->directions[r][column] = callerDirections[r][i];
    ++column;
  }
}

// One look at the parameters: the best point that a search from them finds,
// whether the Hessian has a direction of negative curvature (beyond its
// rounding), and the fresh direction set. False when the objective is not a
// finite number near them, so that nothing can be told.
bool Analyse(FitJob* job, const Bounds& bounds, const double (*callerDirections)[kCap], double f0, Probe* best,
             bool* saddle) {
  const std::int32_t n = job->parameterCount;
  const Coordinates free = FreeCoordinates(job, callerDirections);
  const std::int32_t k = free.count;

  // Gradient and Hessian per step of each coordinate: central differences
  // on the diagonal, one corner more for each pair.
  double plus[kCap] = {}, gradient[kCap] = {};
  Square hessian = {};
  bool finite = f0 < kForbidden && std::isfinite(f0);
  for (std::int32_t a = 0; a < k && finite; ++a) {
    double d[kCap] = {};
    AddCoordinate(free, a, 1.0, d);
    plus[a] = At(job, bounds, d, 1.0);
    const double minus = At(job, bounds, d, -1.0);
    gradient[a] = (plus[a] - minus) / 2.0;
    hessian[a][a] = plus[a] - 2.0 * f0 + minus;
    finite = std::max(plus[a], minus) < kForbidden && std::isfinite(gradient[a]) && std::isfinite(hessian[a][a]);
  }
  for (std::int32_t a = 0; a < k && finite; ++a)
    for (std::int32_t b = a + 1; b < k && finite; ++b) {
      double d[kCap] = {};
      AddCoordinate(free, a, 1.0, d);
      AddCoordinate(free, b, 1.0, d);
      const double corner = At(job, bounds, d, 1.0);
      hessian[a][b] = hessian[b][a] = corner - plus[a] - plus[b] + f0;
      finite = corner < kForbidden && std::isfinite(hessian[a][b]);
    }
  if (!finite) return false;

  // Scaled to a unit diagonal (one standard error per unit, where the
  // curvature is positive), so that the eigenvalues compare.
  double unit[kCap];
  for (std::int32_t a = 0; a < k; ++a) {
    const double h = std::fabs(hessian[a][a]);
    unit[a] = h > 0.0 ? 1.0 / std::sqrt(h) : 1.0;
  }
  Square scaled = {}, vectors = {};
  for (std::int32_t a = 0; a < k; ++a)
    for (std::int32_t b = 0; b < k; ++b) scaled[a][b] = unit[a] * hessian[a][b] * unit[b];
  Eigen(k, scaled, vectors);

  // The Newton step over the directions a quadratic model can be trusted
  // along; the others are searched one by one.
  Probe newton;
  double predicted = 0.0;
  for (std::int32_t l = 0; l < k; ++l) {
    const double curvature = scaled[l][l];
    double slope = 0.0;
    for (std::int32_t a = 0; a < k; ++a) slope += vectors[a][l] * unit[a] * gradient[a];
    if (curvature > kFlatCurvature) {
      predicted += slope * slope / (2.0 * curvature);
      for (std::int32_t a = 0; a < k; ++a)
        AddCoordinate(free, a, -slope / curvature * vectors[a][l] * unit[a], newton.direction);
      continue;
    }
    *saddle = *saddle || curvature < -kFlatCurvature;
    Probe flat;
    const double length = 1.0 / std::sqrt(std::max(std::fabs(curvature), kFlatCurvature));
    for (std::int32_t a = 0; a < k; ++a) AddCoordinate(free, a, length * vectors[a][l] * unit[a], flat.direction);
    SearchLine(job, bounds, f0, &flat);
    if (flat.gain > best->gain) *best = flat;
  }
  const double atNewton = At(job, bounds, newton.direction, 1.0);
  if (f0 - atNewton > best->gain) {
    *best = newton;
    best->gain = f0 - atNewton;
    best->t = 1.0;
  }
  // The model may mislead either way: the full step may fall short of a
  // gain that lies nearer or further along it.
  if (predicted > kPolishGain || f0 - atNewton > kPolishGain) {
    SearchLine(job, bounds, f0, &newton);
    if (newton.gain > best->gain) *best = newton;
  }

  for (std::int32_t l = 0; l < k; ++l) {
    double column[kCap] = {};
    const double length = 1.0 / std::sqrt(std::max(std::fabs(scaled[l][l]), kFlatCurvature));
    for (std::int32_t a = 0; a < k; ++a) AddCoordinate(free, a, length * vectors[a][l] * unit[a], column);
    for (std::int32_t r = 0; r < n; ++r) job->directions[r][l] = column[r];
  }
  FillHeldDirections(job, free, callerDirections);
  return true;
}

}  // namespace

bool CheckFitEndPoint(FitJob* job, const double (*callerDirections)[kCap], double* value) {
  const std::int32_t n = job->parameterCount;
  double* p = job->parameters;
  const Bounds bounds(job);
  const double none[kCap] = {};
  *value = At(job, bounds, none, 0.0);
  for (std::int32_t round = 0; round < kNewtonRounds; ++round) {
    Probe best;
    bool saddle = false;
    if (!Analyse(job, bounds, callerDirections, *value, &best, &saddle)) {
      for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t d = 0; d < n; ++d) job->directions[i][d] = callerDirections[i][d];
      return round == 0;
    }
    // A ridge or saddle is no optimum, however little a straight search
    // along it gains: the iterations go on along the fresh set.
    if (best.gain <= kPolishGain) return round == 0 && !saddle;
    for (std::int32_t i = 0; i < n; ++i)
      p[i] = std::max(job->limits.lower[i], std::min(p[i] + best.t * best.direction[i], job->limits.upper[i]));
    job->methods->normalise(p, kCap, n);
    *value = job->methods->objective(job->frame, p, kCap);
  }
  return false;
}
