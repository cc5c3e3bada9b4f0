// The fit engine: Powell's direction-set minimisation without derivatives,
// with a line search made of golden-section bracketing and Brent's method,
// and for likelihood fits a finish of Newton steps on the objective's score
// (fit_newton_step.h). How a fit ends is said once, in fit_end.h; the fit's
// types, and how a caller fills a FitJob, in fit_job.h. Used by both
// programs; it knows neither program's document.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// Runs the fit. *result receives the last objective value. The parameters
// in the job are the final ones, and the progress callback has been shown
// them (also after the last iteration; when it refuses them there, the stop
// reason is kFitOutOfRange). Returns the stop reason.
std::int32_t RunPowellFit(FitJob* job, double* result);
