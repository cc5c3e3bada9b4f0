// Powell's direction-set iterations and the Newton steps that finish a
// likelihood fit, run until the rule of fit_end.h ends them.
#include "numerics/fit/shared/fit_engine.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/fit_end.h"
#include "numerics/fit/shared/fit_line_search.h"
#include "numerics/fit/shared/fit_newton_step.h"

namespace {

// An extrapolated point that leaves the allowed region costs this much.
constexpr double kFlaggedExtrapolation = 1e6;

constexpr std::int32_t kCap = kFitParameterCapacity;

void Report(const FitJob* job, std::int32_t reason) {
  if (job->hooks && job->hooks->report) job->hooks->report(job->document, reason, job);
}

// Powell's own test: an iteration that gained less than the tolerance's
// share of the objective.
bool WithinTolerance(const FitJob* job, double fp, double f) {
  return 2.0 * std::fabs(fp - f) <= job->tolerance * (std::fabs(fp) + std::fabs(f));
}

// Reads waiting key-downs of the watched window: the break key stops the
// fit, any other key is discarded.
bool BreakRequested(const FitJob* job) {
  if (!job->hooks || !job->hooks->peekKey) return false;
  std::int32_t key = 0;
  while (job->hooks->peekKey(job->document, &key) != 0)
    if (key == kFitBreakKey) return true;
  return false;
}

// Holds every held parameter within its limits (a standard deviation raised
// to a tenth of a bin), as the job describes them, before it is shown.
void HoldParameters(FitJob* job) {
  const FitParameterLimits& limits = job->limits;
  for (std::int32_t i = 0; i < job->parameterCount; ++i)
    if (limits.held[i] != 0) {
      double& v = job->parameters[i];
      if (v < limits.lower[i])
        v = limits.lower[i];
      else if (v > limits.upper[i])
        v = limits.upper[i];
    }
}

// Every weight and every held parameter within its limits: where the
// Newton steps search. A mean is not held: one that the fit carries off
// the axis stops it in the progress step, as in Powell's iterations.
FitParameterLimits ScoringBounds(const FitJob* job) {
  FitParameterLimits bounds = job->limits;
  if (bounds.weightStride > 0)
    for (std::int32_t i = bounds.weightFirst; i < job->parameterCount; i += bounds.weightStride) bounds.held[i] = 1;
  return bounds;
}

}  // namespace

// Powell's iterations run as they always have. After each (and after each
// Newton step) a likelihood fit's parameters are held and shown, and then
// DecideFitCourse (fit_end.h) tells from where the fit stands whether it goes
// on, takes Newton steps instead, or has ended; a least-squares fit asks
// first and shows its parameters when it ends. The iteration limit
// (kFitNotConverged), a refusal of the progress step (kFitOutOfRange) and the
// break key (kFitAborted) end a fit at any point.
std::int32_t RunPowellFit(FitJob* job, double* result) {
  const FitMethodTable* m = job->methods;
  const std::int32_t n = job->parameterCount;
  if (!m || !m->step || !m->normalise || !m->linePoint || !m->objective || !m->extrapolate || n < 1 ||
      n > kFitParameterCapacity)
    return kFitRefused;
  double* p = job->parameters;
  double pt[kCap] = {}, ptt[kCap] = {}, xit[kCap] = {};
  for (std::uint8_t& c : job->collapsed) c = 0;

  m->normalise(p, kCap, n);
  for (std::int32_t i = 0; i < n; ++i) pt[i] = p[i];
  if (job->hooks && job->hooks->begin) job->hooks->begin(job->document, job->maxIterations);

  // What the progress callback was last shown: a stop after line searches
  // shows the parameters they reached, so the document holds the result
  // rather than the start of the last iteration. When that showing refuses
  // them (it had to move a term back into the visible range), the document
  // no longer holds what the fit reached, so the fit ends out of range.
  double shown[kCap] = {};
  auto progress = [&](std::int32_t iteration) -> std::int32_t {
    HoldParameters(job);
    const std::int32_t r = m->progress(job->frame, p, kCap, iteration);
    for (std::int32_t i = 0; i < n; ++i) shown[i] = p[i];
    return r;
  };
  auto showFinal = [&](std::int32_t lastIteration, std::int32_t outcome) -> std::int32_t {
    if (!m->progress) return outcome;
    bool changed = false;
    for (std::int32_t i = 0; i < n; ++i) changed = changed || shown[i] != p[i];
    return changed && progress(lastIteration) < 0 ? kFitOutOfRange : outcome;
  };

  const bool likelihood = job->score != nullptr;
  const FitParameterLimits bounds = ScoringBounds(job);
  const FitParameterLimits* held = likelihood ? &job->limits : nullptr;
  bool scoring = false;
  FitNewtonStep look;
  double scale[kCap] = {};
  for (std::int32_t i = 0; i < n; ++i) {
    const double s = std::fabs(job->directions[i][i]);
    scale[i] = s > 0.0 && std::isfinite(s) ? s : 1.0;
  }

  std::int32_t reason = kFitConverged;
  double f = 0.0;
  // Where a likelihood fit stands after an iteration whose parameters have
  // been held and shown; gained is what the iteration gained.
  auto standing = [&](bool powellWithin, double gained) -> FitStanding {
    FitStanding s;
    s.likelihood = true;
    s.stepping = scoring;
    s.powellWithin = powellWithin;
    s.gained = gained;
    s.tolerance = job->tolerance;
    s.known = ComputeFitNewtonStep(job, scale, &look);
    s.decrement = look.decrement;
    s.promise = look.promise;
    s.saddle = look.saddle;
    for (std::int32_t i = 0; i < n; ++i) s.nearFloor = s.nearFloor || look.nearFloor[i] != 0;
    if (s.known) s.objective = m->objective(job->frame, p, kCap);
    return s;
  };
  // Shows a likelihood fit's parameters after an iteration and asks the
  // rule where it goes; true when the fit has ended there (refused by its
  // showing, converged or collapsed), with the reason set. A collapsed fit
  // names every parameter near its floor.
  auto ended = [&](std::int32_t iteration, bool powellWithin, double gained, FitCourse* course) -> bool {
    reason = showFinal(iteration, kFitConverged);
    if (reason != kFitConverged) return true;
    *course = DecideFitCourse(standing(powellWithin, gained));
    if (*course != FitCourse::Converged && *course != FitCourse::Collapsed) return false;
    if (*course == FitCourse::Collapsed) {
      reason = kFitCollapsed;
      for (std::int32_t i = 0; i < n; ++i) job->collapsed[i] = look.nearFloor[i];
    }
    return true;
  };
  for (std::int32_t iteration = 0;; ++iteration) {
    if (iteration >= job->maxIterations) {
      reason = iteration > 0 ? showFinal(iteration - 1, kFitNotConverged) : kFitNotConverged;
      break;
    }
    if (m->progress && progress(iteration) < 0) {
      reason = kFitOutOfRange;
      break;
    }
    if (BreakRequested(job)) {
      reason = kFitAborted;
      break;
    }
    if (scoring) {
      for (std::int32_t i = 0; i < n; ++i) xit[i] = look.step[i];
      MinimiseAlongHeldLine(job->frame, m, p, kCap, xit, kCap, n, job->maxIterations, &bounds, &f);
      f = m->objective(job->frame, p, kCap);
      FitCourse course = FitCourse::GoOn;
      if (ended(iteration, false, 0.0, &course)) break;
      continue;
    }
    const double fp = m->objective(job->frame, p, kCap);
    f = fp;
    double biggest = 0.0;
    std::int32_t ibig = 0;
    for (std::int32_t d = 0; d < n; ++d) {
      for (std::int32_t i = 0; i < n; ++i) xit[i] = job->directions[i][d];
      // Evaluated afresh: the previous line search ended with a normalisation.
      const double before = m->objective(job->frame, p, kCap);
      MinimiseAlongHeldLine(job->frame, m, p, kCap, xit, kCap, n, job->maxIterations, held, &f);
      if (std::fabs(before - f) > biggest) {
        biggest = std::fabs(before - f);
        ibig = d;
      }
    }
    const bool within = WithinTolerance(job, fp, f);
    if (!likelihood) {
      // A least-squares fit shows its parameters only when it ends here;
      // otherwise the next iteration shows them.
      FitStanding s;
      s.powellWithin = within;
      if (DecideFitCourse(s) == FitCourse::Converged) {
        reason = showFinal(iteration, kFitConverged);
        break;
      }
    } else {
      FitCourse course = FitCourse::GoOn;
      if (ended(iteration, within, fp - f, &course)) {
        f = m->objective(job->frame, p, kCap);
        break;
      }
      if (course == FitCourse::NewtonStep) {
        scoring = true;
        continue;
      }
    }
    const bool flagged = m->extrapolate(ptt, kCap, n, pt, kCap, p, kCap, xit, kCap);
    double fe = kFlaggedExtrapolation;
    if (!flagged) {
      m->normalise(ptt, kCap, n);
      fe = m->objective(job->frame, ptt, kCap);
    }
    if (fe < fp) {
      const double f1 = m->objective(job->frame, p, kCap);
      const double a = fp - f1 - biggest;
      const double t = 2.0 * (fp - 2.0 * f1 + fe) * a * a - biggest * (fp - fe) * (fp - fe);
      if (t < 0.0) {
        MinimiseAlongHeldLine(job->frame, m, p, kCap, xit, kCap, n, job->maxIterations, held, &f);
        for (std::int32_t i = 0; i < n; ++i) {
          job->directions[i][ibig] = job->directions[i][n - 1];
          job->directions[i][n - 1] = xit[i];
        }
      }
    }
  }
  if (reason != kFitConverged) Report(job, reason);
  if (job->hooks && job->hooks->end) job->hooks->end(job->document);
  if (m->redraw) m->redraw(job->frame);
  *result = f;
  return reason;
}

