/*
 * Evaluates erf for x >= 0 and mirrors the result for negative x.
 */
#include "analysis/error_function.h"

#include <cmath>

double ApproximateErf(double x) {
  if (x < 0) return -ApproximateErf(-x);
  double t = 1 / (1 + 0.47047 * x);
  return 1 - (0.3480242 * t - 0.0958798 * t * t + 0.7478556 * t * t * t) * std::exp(-x * x);
}
