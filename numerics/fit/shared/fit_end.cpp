// The one rule by which a fit ends (stated in fit_end.h).
#include "numerics/fit/shared/fit_end.h"

#include <algorithm>
#include <cmath>

FitCourse DecideFitCourse(const FitStanding& s) {
  if (!s.likelihood) return s.powellWithin ? FitCourse::Converged : FitCourse::GoOn;
  if (s.known) {
    const double limit = std::min(kFitScoreLimit, 2.0 * s.tolerance * std::fabs(s.objective));
    if (!(s.decrement > limit) && !s.saddle) return s.nearFloor ? FitCourse::Collapsed : FitCourse::Converged;
  }
  if (s.stepping) return s.gained > 0.0 ? FitCourse::NewtonStep : FitCourse::GoOn;
  if (s.powellWithin || s.promise > s.gained) return FitCourse::NewtonStep;
  return FitCourse::GoOn;
}
