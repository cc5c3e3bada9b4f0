// The Newton step of a likelihood fit and its decrement: from the score and
// the Fisher information at the job's parameters, the step that leads to
// the objective's optimum and how far away, in standard errors, that lies.
// Whether that distance ends the fit is decided in fit_end.h, where every
// constant used here is stated.
//
// The look works in the fit's free coordinates: every parameter but the
// largest weight (the objective does not change when all weights grow
// alike, so the others carry what they share), less those held at a limit
// that the gradient pushes against, and less those the bins do not see (no
// information: the mean and width of a term of no weight). The Fisher
// information I of the bins then gives every coordinate its standard error
// and the directions that the bins tell apart; in units of those (where I is
// the identity) the score g and the objective's own curvature H, from
// differences of the score, give the Newton decrement g' H^-1 g.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

struct FitNewtonStep {
  double decrement = 0.0;                    // the Newton decrement over the free coordinates
  double step[kFitParameterCapacity] = {};   // the Newton step, as a change of every parameter
  double promise = 0.0;                      // the gain the step predicts, at no curvature beyond the information's
  double flat = 0.0;                         // the decrement's part along directions flatter than kFitLeastCurvature
  std::int32_t freeCount = 0;                // the free coordinates
  bool saddle = false;                       // a direction of clearly negative curvature
  // Non-zero for each held parameter less than one standard error above its
  // lower limit (or at it), by the information of that parameter alone.
  std::uint8_t nearFloor[kFitParameterCapacity] = {};
};

// Computes the step at the job's parameters (normalised and held, as the
// engine shows them). scale[i] is the caller's scale of parameter i (the
// length of its first direction): within kAtLimitShare of it, a parameter
// is at its limit. False when the objective's score is not a finite number
// there, so that nothing can be told.
bool ComputeFitNewtonStep(const FitJob* job, const double* scale, FitNewtonStep* out);
