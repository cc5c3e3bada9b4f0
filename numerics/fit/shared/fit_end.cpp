// The one rule by which a fit ends (stated in fit_end.h).
#include "numerics/fit/shared/fit_end.h"

#include <algorithm>
#include <cmath>

namespace {

// The decrement at which the fit has arrived: kFitScoreLimit, or the
// tolerance's share of the objective where that is tighter.
double ArrivalLimit(const FitStanding& s) {
  return std::min(kFitScoreLimit, 2.0 * s.tolerance * std::fabs(s.objective));
}

// The iteration after an arrival gained next to nothing, closed in on the
// optimum by a steady factor and left no gain hidden along flat directions.
bool ArrivalSettled(const FitStanding& s) {
  return !(s.gained > kFitSettledGainShare * ArrivalLimit(s)) && !(s.promise > kFitSettledShare * s.gained) &&
         !(s.flat > kFitSettledFlatShare * s.decrement);
}

// The iteration after an arrival gained less than the promise and left at
// most kFitConfirmedShare of its gain to be gained, or nothing beyond the
// objective's rounding; or the arrival has settled.
bool ArrivalConfirmed(const FitStanding& s) {
  const double nothing = kFitRoundingShare * std::fabs(s.objective);
  return s.gained < ArrivalLimit(s) / 2.0 &&
         (!(s.promise > std::max(kFitConfirmedShare * s.gained, nothing)) || ArrivalSettled(s));
}

}  // namespace

bool HasFitArrived(const FitStanding& s) {
  return s.likelihood && s.known && !(s.decrement > ArrivalLimit(s)) && !s.saddle;
}

FitCourse DecideFitCourse(const FitStanding& s) {
  if (!s.likelihood) return s.powellWithin ? FitCourse::Converged : FitCourse::GoOn;
  const bool fruitless = s.stepping && !(s.gained > 0.0);
  if (HasFitArrived(s)) {
    if (s.nearFloor) return FitCourse::Collapsed;
    if (s.confirming && ArrivalConfirmed(s)) return FitCourse::Converged;
    return fruitless ? FitCourse::GoOn : FitCourse::NewtonStep;
  }
  if (s.stepping) return fruitless ? FitCourse::GoOn : FitCourse::NewtonStep;
  if (s.powellWithin || s.promise > s.gained) return FitCourse::NewtonStep;
  return FitCourse::GoOn;
}
