// The end-point check of a likelihood fit: whether any search from the point
// where the tolerance held still gains more than kFitEndPointGain, and a
// fresh direction set for the iterations that follow.
//
// Powell's method on a curved valley (correlated means, widths and weights
// of overlapping Gaussians) can gain almost nothing in an iteration far from
// the optimum, so a small gain alone does not show that the fit got there.
// The check looks at the objective itself, in the fit's free coordinates:
// every parameter that is not held at one of its limits, and the weights as
// differences against the largest weight, so that they keep summing to 1.
#pragma once

#include "numerics/fit/shared/fit_engine.h"

// Checks the job's parameters, which are normalised and shown (a parameter
// the progress step held at a limit is there). From a finite-difference
// gradient and Hessian: a search along the Newton step, and along every
// direction whose curvature is negative or too small for a quadratic model.
// A local model sees less of a curved valley than a search along it gains,
// so the check moves on from any point where these searches gain a tenth of
// kFitEndPointGain, by up to three Newton steps, each from a Hessian of its
// own. Returns true when the first look found less than that and no
// direction of negative curvature (a ridge or saddle is no optimum, however
// little a straight search along it gains), or when the objective is not a
// finite number there, so that nothing can be told. Otherwise the
// parameters have moved to the best point found, normalised.
// *value receives the objective at the parameters as they are on return.
// Either way job->directions receives the fresh set of the last look: each
// eigenvector of the Hessian, one standard error long, then the caller's
// direction (callerDirections, laid out as the job's) of every parameter
// that is no free coordinate.
bool CheckFitEndPoint(FitJob* job, const double (*callerDirections)[kFitParameterCapacity], double* value);
