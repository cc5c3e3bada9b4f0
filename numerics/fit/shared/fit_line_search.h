// The fit engine's line search: golden-section bracketing with parabolic
// extrapolation, then Brent's method, along one direction of a fit's
// parameters through its method table. Powell's iterations and the Newton
// steps of a likelihood fit both search along lines with it; the fitting
// program's driver may call MinimiseAlongLine for a loop of its own.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// One line: F(t) = objective(p + t * direction), through the table.
struct FitLine {
  void* frame;
  const FitMethodTable* methods;
  const double* p;
  const double* direction;
  std::int32_t n;
  // Null, or limits within which the entries marked held of every point of
  // the line are held first.
  const FitParameterLimits* limits;
};

// F(t): linePoint gives q = p + t * direction (its held entries held within
// the line's limits, when it has some); a flagged q costs 1e12; otherwise q
// is normalised and the objective taken.
double EvaluateAlongLine(const FitLine* line, double t);
// Golden-section expansion with parabolic extrapolation from (a, b) to a
// bracket a, b, c with F(b) below F(a) and F(c).
void BracketMinimum(const FitLine* line, double* a, double* b, double* c, double* fa, double* fb,
                    double* fc);
// Brent's method on the bracket (ax, bx, cx); returns the minimum value and
// its abscissa in *xmin. iterationLimit bounds the iterations (no message).
double MinimiseBrent(const FitLine* line, double ax, double bx, double cx, double tolerance,
                     std::int32_t iterationLimit, double* xmin);
// a <- b, b <- c, c <- d
void ShiftTriple(double* a, double* b, double* c, double d);
// Minimises along the direction from p: brackets from 0 and 1, runs Brent
// (tolerance 1e-40), then steps p to the minimum (slot 0, which also scales
// the direction to the displacement made) and normalises. *result receives
// the minimum value.
void MinimiseAlongLine(void* frame, const FitMethodTable* methods, double* p, std::int32_t pCapacity,
                       double* direction, std::int32_t directionCapacity, std::int32_t n,
                       std::int32_t iterationLimit, double* result);

void InitLineSearchUnit();

// MinimiseAlongLine with the held entries of every point of the line held
// within limits first (null: none), as a likelihood fit searches.
void MinimiseAlongHeldLine(void* frame, const FitMethodTable* methods, double* p, std::int32_t pCapacity,
                           double* direction, std::int32_t directionCapacity, std::int32_t n,
                           std::int32_t iterationLimit, const FitParameterLimits* limits, double* result);
