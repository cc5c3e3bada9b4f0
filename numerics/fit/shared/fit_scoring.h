// The look at a likelihood fit's parameters that decides whether it has
// reached its optimum, and the Newton step that leads there when it has not.
//
// The look works in the fit's free coordinates: every parameter but the
// largest weight (the objective does not change when all weights grow
// alike, so the others carry what they share), less those held at a limit
// that the gradient pushes against, and less those the bins do not see (no
// information: the mean and width of a term of no weight). The Fisher
// information I of the bins then gives every coordinate its standard error
// and the directions that the bins tell apart; in units of those (where I is
// the identity) the score g and the objective's own curvature H, from
// differences of the score, give the Newton decrement g' H^-1 g: twice the
// gain that a Newton step predicts, and the squared distance to the optimum
// in standard errors, whatever the units of the parameters. The step takes
// a curvature that is small against the information's, or negative (a
// ridge or a saddle), as kFitLeastCurvature, so it still goes downhill; the
// decrement that decides whether the fit has arrived never counts less than
// the scoring step -I^-1 g would, nor a direction as flatter than a
// thousandth of the information's.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_engine.h"

// The least curvature of a direction the step takes, as a share of the
// information's.
inline constexpr double kFitLeastCurvature = 0.1;

struct FitScoring {
  double statistic = 0.0;                    // the Newton decrement over the free coordinates
  double step[kFitParameterCapacity] = {};   // the Newton step, as a change of every parameter
  double promise = 0.0;                      // the gain the step predicts, at no curvature beyond the information's
  std::int32_t freeCount = 0;                // the free coordinates
  bool saddle = false;                       // a direction of clearly negative curvature
};

// Looks at the job's parameters (normalised, as the progress step holds
// them). scale[i] is the caller's scale of parameter i (the length of its
// first direction): within a billionth of it, a parameter is at its limit.
// False when the objective's score is not a finite number there, so that
// nothing can be told.
bool ScoreFitParameters(const FitJob* job, const double* scale, FitScoring* out);
