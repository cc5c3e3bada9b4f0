#include <gtest/gtest.h>

#include "numerics/fit/shared/fit_end.h"

namespace {

// A likelihood fit standing where its score is known, its decrement d, at an
// objective of 1000 with a tolerance of 1e-4 (so the limit is kFitScoreLimit).
FitStanding Likelihood(double d) {
  FitStanding s;
  s.likelihood = true;
  s.known = true;
  s.decrement = d;
  s.objective = 1000.0;
  s.tolerance = 1e-4;
  return s;
}

// Every standing gets the course the rule of fit_end.h gives it, and nothing
// but the standing decides it.
TEST(FitCourse, EveryStandingGetsTheCourseOfTheOneRule) {
  struct Case {
    const char* name;
    FitStanding standing;
    FitCourse course;
  };
  FitStanding leastSquaresWithin;
  leastSquaresWithin.powellWithin = true;
  FitStanding leastSquaresShort;
  leastSquaresShort.promise = 1.0;  // a least-squares fit never takes a Newton step
  // An arrival is confirmed by the iteration after it, which must gain less
  // than the promise and leave at most a tenth of its gain to be gained.
  FitStanding arrived = Likelihood(0.5 * kFitScoreLimit);
  arrived.stepping = true;
  arrived.gained = 0.01;
  FitStanding arrivedFruitlessly = arrived;
  arrivedFruitlessly.gained = 0.0;
  FitStanding confirmed = Likelihood(1e-6);
  confirmed.confirming = true;
  confirmed.stepping = true;
  confirmed.gained = 2e-4;
  confirmed.promise = 1e-6;
  FitStanding atTheLimit = confirmed;
  atTheLimit.decrement = kFitScoreLimit;
  FitStanding gainingTheLimit = confirmed;
  gainingTheLimit.gained = kFitScoreLimit / 2.0;
  FitStanding leavingMuch = confirmed;
  leavingMuch.promise = 3e-5;
  FitStanding leavingATenth = confirmed;
  leavingATenth.promise = 2e-5;
  FitStanding confirmedByNothing = confirmed;
  confirmedByNothing.gained = 0.0;
  confirmedByNothing.promise = 1e-12 * confirmed.objective;
  FitStanding notConfirmedByNothing = confirmedByNothing;
  notConfirmedByNothing.promise = 1e-8;
  FitStanding confirmedByPowell = confirmed;
  confirmedByPowell.stepping = false;
  FitStanding collapsed = Likelihood(0.5 * kFitScoreLimit);
  collapsed.nearFloor = true;
  FitStanding far = Likelihood(2.0 * kFitScoreLimit);
  FitStanding farButWithin = far;
  farButWithin.powellWithin = true;
  FitStanding farAndPromising = far;
  farAndPromising.promise = 0.2;
  farAndPromising.gained = 0.1;
  FitStanding farAndGaining = far;
  farAndGaining.promise = 0.1;
  farAndGaining.gained = 0.2;
  FitStanding stepping = far;
  stepping.stepping = true;
  stepping.gained = 0.01;
  // A Newton step that gained nothing is not taken again from where it
  // left the fit, however much it promises there or Powell's test says.
  FitStanding fruitless = far;
  fruitless.stepping = true;
  fruitless.promise = 0.2;
  FitStanding fruitlessWithin = fruitless;
  fruitlessWithin.powellWithin = true;
  FitStanding lost = fruitless;
  lost.gained = -0.01;
  FitStanding saddle = Likelihood(0.0);
  saddle.saddle = true;
  // A looser tolerance's share of a small objective is tighter than the limit.
  FitStanding tightShare = Likelihood(0.5 * kFitScoreLimit);
  tightShare.confirming = true;
  tightShare.gained = 1e-5;
  tightShare.promise = 1e-7;
  tightShare.objective = 1.0;
  tightShare.tolerance = 1e-4;
  FitStanding unknown = Likelihood(0.0);
  unknown.known = false;
  FitStanding unknownStepping = unknown;
  unknownStepping.stepping = true;
  FitStanding unknownWithin = unknown;
  unknownWithin.powellWithin = true;
  const Case cases[] = {
      {"least squares within Powell's test", leastSquaresWithin, FitCourse::Converged},
      {"least squares short of it", leastSquaresShort, FitCourse::GoOn},
      {"an arrival, confirmed by a Newton step", arrived, FitCourse::NewtonStep},
      {"an arrival by a Newton step that gained nothing, confirmed by Powell", arrivedFruitlessly, FitCourse::GoOn},
      {"an arrival confirmed", confirmed, FitCourse::Converged},
      {"an arrival confirmed by Powell's iteration", confirmedByPowell, FitCourse::Converged},
      {"an arrival confirmed at a decrement at the limit", atTheLimit, FitCourse::Converged},
      {"a confirming step that gained the promise", gainingTheLimit, FitCourse::NewtonStep},
      {"a confirming step that left more than a tenth of its gain", leavingMuch, FitCourse::NewtonStep},
      {"a confirming step that left a tenth of its gain", leavingATenth, FitCourse::Converged},
      {"a confirming step that gained nothing and left nothing", confirmedByNothing, FitCourse::Converged},
      {"a confirming step that gained nothing and left something", notConfirmedByNothing, FitCourse::GoOn},
      {"arrived with a held parameter near its floor", collapsed, FitCourse::Collapsed},
      {"far from the optimum", far, FitCourse::GoOn},
      {"far, though Powell's test holds", farButWithin, FitCourse::NewtonStep},
      {"far, the step promising more than the iteration gained", farAndPromising, FitCourse::NewtonStep},
      {"far, the iteration gaining more than the step promises", farAndGaining, FitCourse::GoOn},
      {"far after a Newton step that gained", stepping, FitCourse::NewtonStep},
      {"far after a Newton step that gained nothing", fruitless, FitCourse::GoOn},
      {"far after a Newton step that gained nothing, Powell's test holding", fruitlessWithin, FitCourse::GoOn},
      {"far after a Newton step that lost", lost, FitCourse::GoOn},
      {"on a saddle", saddle, FitCourse::GoOn},
      {"within the limit but not the tolerance's share", tightShare, FitCourse::GoOn},
      {"a score that is no number", unknown, FitCourse::GoOn},
      {"a score that is no number after a Newton step, which gained nothing", unknownStepping, FitCourse::GoOn},
      {"a score that is no number, Powell's test holding", unknownWithin, FitCourse::NewtonStep},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideFitCourse(c.standing), c.course) << c.name;
}

// Where Newton's steps close in on an optimum by a steady factor of a few
// per iteration, each leaves more than a tenth of what it gained however
// small both are; an arrival there is still confirmed once the step after
// it gains next to nothing. The steps along a bending valley or towards the
// flat top of a saddle, which can gain as little, are not. The standings
// are those measured on fits of simulated tables (a decrement at the limit
// of 1e-3, from an arrival, after a Newton step).
TEST(FitCourse, AnArrivalIsConfirmedWhereItsStepGainsNextToNothingAndClosesInSteadily) {
  struct Case {
    const char* name;
    double gained;
    double promise;
    double decrement;
    double flat;
    FitCourse course;
  };
  const Case cases[] = {
      {"five overlapping levels, the 20th iteration", 8.96e-6, 1.78e-6, 3.57e-6, 0.0, FitCourse::Converged},
      {"five overlapping levels, the 21st iteration", 1.0e-6, 1.69e-7, 3.37e-7, 0.0, FitCourse::Converged},
      {"a step leaving a quarter of its gain", 8.0e-6, 2.0e-6, 4.0e-6, 0.0, FitCourse::Converged},
      {"a crawl along a bending valley, leaving two thirds of its gain", 6.57e-6, 4.24e-6, 8.49e-6, 0.0,
       FitCourse::NewtonStep},
      {"a steady close-in that still gains more than next to nothing", 4.0e-5, 8.0e-6, 1.6e-5, 0.0,
       FitCourse::NewtonStep},
      {"towards the flat top of a saddle, the decrement along flat directions", 5.0e-6, 1.0e-6, 3.1e-6, 1.1e-6,
       FitCourse::NewtonStep},
  };
  for (const Case& c : cases) {
    FitStanding s = Likelihood(c.decrement);
    s.confirming = true;
    s.stepping = true;
    s.gained = c.gained;
    s.promise = c.promise;
    s.flat = c.flat;
    EXPECT_EQ(DecideFitCourse(s), c.course) << c.name;
  }
}

}  // namespace
