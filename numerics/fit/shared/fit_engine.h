// The fit engine: Powell's direction-set minimisation without derivatives,
// with a line search made of golden-section bracketing and Brent's method,
// and for likelihood fits a finish of Newton steps on the objective's score
// (fit_newton_step.h). How a fit ends is said once, in fit_end.h. The
// fit's types are in fit_job.h. Used by both programs; it knows neither program's document.
//
// Everything that depends on the kind of fit reaches the engine through a
// FitMethodTable; everything that depends on the program (cursor, the break
// key, the stop messages, where the iteration limit is kept) through the
// FitRunHooks of the job. Both are plain function pointers, so a caller (or
// a test) can supply its own.
//
// How a caller fills a FitJob:
//   - document: passed to the hooks (the analysis program: its DocumentState;
//     the fitting program: its FitDocumentState);
//   - frame: passed to the method table's objective, redraw and progress
//     callbacks (the analysis program: the frame WindowRecord, through whose
//     owner data its callbacks reach the document; the fitting program may
//     pass its document here as well);
//   - methods: the table of the fit kind;
//   - parameterCount n (1 .. kFitParameterCapacity) and the start values;
//   - directions: zero the n x n block, then set directions[i][i] to a scale
//     for parameter i (direction d is column d: directions[i][d] is its
//     component i). The histogram fits of the analysis program use 1.0, w and
//     w/2 for weight, current and standard deviation (w the tick step); the
//     baseline fit 1.0, 1/dt and 1.0;
//   - tolerance (fractional, of the objective) and maxIterations (of Powell,
//     and of Brent in each line search);
//   - score and limits: a likelihood fit (every histogram fit of both
//     programs) gives its score and describes where it holds its
//     parameters; a least-squares fit leaves both zero;
//   - hooks, or null for none.
//
// The fitting program's own driver (its Automatic Fit) runs the same
// RunPowellFit with its tables and hooks: its "progress kind" and "redraw
// kind" slots become the progress and redraw callbacks below, its objective
// an adapter taking its document as the frame, and `begin` stores the limit
// in its lineSearchIterationLimit. MinimiseAlongLine takes the limit as an
// argument for callers that run their own loop.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// Runs the fit. *result receives the last objective value. The parameters
// in the job are the final ones, and the progress callback has been shown
// them (also after the last iteration; when it refuses them there, the stop
// reason is kFitOutOfRange). Returns the stop reason.
std::int32_t RunPowellFit(FitJob* job, double* result);
