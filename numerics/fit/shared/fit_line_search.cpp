// The line search: bracketing, Brent's method, and a minimisation along one
// direction that moves the parameters there.
#include "numerics/fit/shared/fit_line_search.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kGolden = 1.618034;
constexpr double kGrowthLimit = 100.0;
constexpr double kTiny = 1e-20;
// The share of the larger part of the interval that a golden step enters; it equals 2 - 1.618034.
constexpr double kGoldenSection = 0.381966;
constexpr double kAbsoluteFloor = 1e-10;
// So small that the stopping width rests in effect on kAbsoluteFloor alone, which also keeps it
// above zero when x is 0.
constexpr double kLineTolerance = 1e-40;
constexpr double kFlaggedLinePoint = 1e12;
// The bracketing expands geometrically; an objective that keeps falling
// along the line forever would otherwise never let it stop.
constexpr int kMaxBracketSteps = 5000;

constexpr std::int32_t kCap = kFitParameterCapacity;

// A sign of zero counts as positive, so the result is zero only for a zero magnitude.
double SignOf(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

}  // namespace

double EvaluateAlongLine(const FitLine* line, double t) {
  double q[kCap];
  bool flagged = line->methods->linePoint(t, line->n, line->p, kCap, line->direction, kCap, q, kCap);
  if (line->limits != nullptr) {
    const FitParameterLimits& limits = *line->limits;
    for (std::int32_t i = 0; i < line->n; ++i)
      if (limits.held[i] != 0) q[i] = std::max(limits.lower[i], std::min(q[i], limits.upper[i]));
    // Whether the held point is allowed: the kind's own test, on the point itself.
    const double none[kCap] = {};
    double held[kCap];
    // With t = 0 and a zero direction the test sees q itself, and its answer replaces the flag of
    // the point before holding.
    flagged = line->methods->linePoint(0.0, line->n, q, kCap, none, kCap, held, kCap);
  }
  // The objective is never called at a flagged point; the high value acts as a wall only against
  // objective values below it.
  if (flagged) return kFlaggedLinePoint;
  // Works on the local copy, so trial points leave the line's parameters as they were.
  line->methods->normalise(q, kCap, line->n);
  return line->methods->objective(line->frame, q, kCap);
}

void ShiftTriple(double* a, double* b, double* c, double d) {
  *a = *b;
  *b = *c;
  *c = d;
}

void BracketMinimum(const FitLine* line, double* a, double* b, double* c, double* fa, double* fb,
                    double* fc) {
  *fa = EvaluateAlongLine(line, *a);
  *fb = EvaluateAlongLine(line, *b);
  // Makes a to b run downhill, so the search may go to negative t: with F(0) = 1 and F(1) = 3, a =
  // 1, b = 0 and c = -1.618034.
  if (*fb > *fa) {
    std::swap(*a, *b);
    std::swap(*fa, *fb);
  }
  *c = *b + kGolden * (*b - *a);
  *fc = EvaluateAlongLine(line, *c);
  for (int steps = 0; *fb > *fc && steps < kMaxBracketSteps; ++steps) {
    const double r = (*b - *a) * (*fb - *fc);
    const double q = (*b - *c) * (*fb - *fa);
    double s = q - r;
    // Keeps the divisor of the parabola's vertex from zero when the three points lie on a straight
    // line.
    if (std::fabs(s) < kTiny) s = SignOf(kTiny, s);
    double u = *b - ((*b - *c) * q - (*b - *a) * r) / (2.0 * s);
    // Farthest a parabola may jump: with b = 1 and c = 2.618034 it is about 162.8.
    const double ulim = *b + kGrowthLimit * (*c - *b);
    double fu = 0.0;
    if ((*b - u) * (u - *c) > 0.0) {
      fu = EvaluateAlongLine(line, u);
      // Lower than both b and c, so the minimum lies between them and u becomes the middle point.
      if (fu < *fc) {
        *a = *b;
        *b = u;
        *fa = *fb;
        *fb = fu;
        return;
      }
      // Higher than b, so a, b, u already enclose a minimum.
      if (fu > *fb) {
        *c = u;
        *fc = fu;
        return;
      }
      u = *c + kGolden * (*c - *b);
      fu = EvaluateAlongLine(line, u);
    } else if ((*c - u) * (u - ulim) > 0.0) {
      fu = EvaluateAlongLine(line, u);
      if (fu < *fc) {
        // The new u is computed from the old c before the shift happens; the next line then
        // evaluates F at that new u.
        ShiftTriple(b, c, &u, u + kGolden * (u - *c));
        ShiftTriple(fb, fc, &fu, EvaluateAlongLine(line, u));
      }
    } else if ((u - ulim) * (ulim - *c) >= 0.0) {
      u = ulim;
      fu = EvaluateAlongLine(line, u);
    } else {
      u = *c + kGolden * (*c - *b);
      fu = EvaluateAlongLine(line, u);
    }
    // Drops the oldest point. If the step limit ends the loop, c may still be lower than b.
    ShiftTriple(a, b, c, u);
    ShiftTriple(fa, fb, fc, fu);
  }
}

double MinimiseBrent(const FitLine* line, double ax, double bx, double cx, double tolerance,
                     std::int32_t iterationLimit, double* xmin) {
  // The bracket can arrive in descending order, while the code below needs a <= b.
  double a = ax < cx ? ax : cx;
  double b = ax > cx ? ax : cx;
  // x is the best point so far, w the second best and v the earlier w; the parabola goes through
  // these three.
  double x = bx, w = bx, v = bx;
  double fx = EvaluateAlongLine(line, x);
  double fw = fx, fv = fx;
  // d is the latest step and e the one before it; e = 0 makes the first iteration a golden step.
  double d = 0.0, e = 0.0;
  for (std::int32_t iter = 1; iter <= iterationLimit; ++iter) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tolerance * std::fabs(x) + kAbsoluteFloor;
    const double tol2 = 2.0 * tol1;
    // True once the farther end of the interval is within tol2 of x.
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      *xmin = x;
      return fx;
    }
    bool golden = true;
    if (std::fabs(e) > tol1) {
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // A parabolic step must be shorter than half the step before last and land strictly inside
      // (a, b); q = 0 fails too, which prevents the division by zero.
      if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
        golden = false;
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = std::fabs(xm - x) < tol1 ? SignOf(tol1, xm - x) : xm - x;
      }
    }
    if (golden) {
      // Steps into the larger part: a = 0, b = 1, x = 0.5 gives e = -0.5, d = -0.190983 and u =
      // 0.309017.
      e = x >= xm ? a - x : b - x;
      d = kGoldenSection * e;
    }
    // Points closer than tol1 to x are not tried.
    const double u = std::fabs(d) >= tol1 ? x + d : x + SignOf(tol1, d);
    const double fu = EvaluateAlongLine(line, u);
    if (fu <= fx) {
      if (u >= x) {
        a = x;
      } else {
        b = x;
      }
      ShiftTriple(&v, &w, &x, u);
      ShiftTriple(&fv, &fw, &fx, fu);
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      // The equality tests let u in while w or v still repeats another point, as at the start.
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  *xmin = x;
  // At the iteration limit the best point found is returned like a converged one.
  return fx;
}

void MinimiseAlongHeldLine(void* frame, const FitMethodTable* methods, double* p, std::int32_t pCapacity,
                           double* direction, std::int32_t directionCapacity, std::int32_t n,
                           std::int32_t iterationLimit, const FitParameterLimits* limits, double* result) {
  const FitLine line{frame, methods, p, direction, n, limits};
  double a = 0.0, b = 1.0, c = 0.0, fa = 0.0, fb = 0.0, fc = 0.0;
  BracketMinimum(&line, &a, &b, &c, &fa, &fb, &fc);
  double tMin = 0.0;
  *result = MinimiseBrent(&line, a, b, c, kLineTolerance, iterationLimit, &tMin);
  // Must follow the search, since line points at p and direction, and both change here. The limits
  // are not passed on, so a held entry can end beyond them while *result belongs to the held
  // point.
  methods->step(p, pCapacity, direction, directionCapacity, n, tMin);
  methods->normalise(p, pCapacity, n);
}


void MinimiseAlongLine(void* frame, const FitMethodTable* methods, double* p, std::int32_t pCapacity,
                       double* direction, std::int32_t directionCapacity, std::int32_t n,
                       std::int32_t iterationLimit, double* result) {
  MinimiseAlongHeldLine(frame, methods, p, pCapacity, direction, directionCapacity, n, iterationLimit, nullptr,
                        result);
}

// The line search keeps no state to prepare; start-up still calls this.
void InitLineSearchUnit() {}
