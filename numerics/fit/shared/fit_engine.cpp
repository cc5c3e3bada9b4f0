// Powell's direction-set iterations and the Newton steps that finish a
// likelihood fit, each a function of the run that returns what it gained,
// and the loop that runs them until the rule of fit_end.h ends the fit.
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

// Where a fit stands after an iteration, as StandingOf finds it: what the
// rule reads, and for a likelihood fit the Newton step from there and the
// objective where that step starts, which is taken also where the score is
// no number and the rule's standing holds none.
struct FitPosition {
  FitStanding standing;
  FitNewtonStep newton;
  double objective = 0.0;
};

// One run of the engine: the job, what the progress step was last shown,
// Powell's point, and what the loop itself (RunIterations) writes for the
// next iteration: that iteration's kind and where the last one left the fit.
struct FitRun {
  FitJob* job;
  const FitMethodTable* methods;
  std::int32_t n;
  bool likelihood;  // the job has a score
  // Where Powell's line searches hold the parameters (a likelihood fit's
  // held limits, none for least squares), and where the Newton steps search.
  const FitParameterLimits* held;
  FitParameterLimits newtonBounds;
  double scale[kCap];  // each parameter's scale: the length of its first direction
  double shown[kCap];  // what the progress step was last shown
  // Powell's point, from which an iteration's displacement is measured:
  // where the last one's line searches ended (ReplacePowellDirection
  // advances it), or where the fit started or took Powell's iterations up
  // again (ResumePowell).
  double pt[kCap];
  bool stepping;     // the next iteration is a Newton step
  FitPosition last;  // where the last iteration left the fit; had it arrived, the next confirms it
  double f;          // the last objective value
};

// What an iteration gained: its kind, and the objective before and after
// it; after one of Powell's iterations also whether Powell's test holds
// between the two, and the largest decrease of its line searches and that
// line's direction in the set, which ReplacePowellDirection needs.
struct FitGain {
  bool newtonStep;  // the iteration was a Newton step
  double before;
  double after;
  bool powellWithin;
  double biggest;
  std::int32_t ibig;
};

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
FitParameterLimits NewtonStepBounds(const FitJob* job) {
  FitParameterLimits bounds = job->limits;
  if (bounds.weightStride > 0)
    for (std::int32_t i = bounds.weightFirst; i < job->parameterCount; i += bounds.weightStride) bounds.held[i] = 1;
  return bounds;
}

void StartRun(FitRun* run, FitJob* job) {
  run->job = job;
  run->methods = job->methods;
  run->n = job->parameterCount;
  run->likelihood = job->score != nullptr;
  run->held = run->likelihood ? &job->limits : nullptr;
  run->newtonBounds = NewtonStepBounds(job);
  for (std::int32_t i = 0; i < run->n; ++i) {
    const double s = std::fabs(job->directions[i][i]);
    run->scale[i] = s > 0.0 && std::isfinite(s) ? s : 1.0;
  }
  for (std::uint8_t& c : job->collapsed) c = 0;
  run->methods->normalise(job->parameters, kCap, run->n);
  for (std::int32_t i = 0; i < run->n; ++i) run->pt[i] = job->parameters[i];
  run->stepping = false;
  run->last = FitPosition{};
  run->f = 0.0;
}

// ---------------------------------------------------------------- showing
// The index an iteration is shown under: the one iteration that confirms an
// arrival at the limit's last iteration is shown under that iteration's
// index, since it checks that iteration's end rather than searching on, and
// a fit never shows more iterations than its limit allows.
std::int32_t ShownIteration(const FitRun* run, std::int32_t iteration) {
  return std::max(0, std::min(iteration, run->job->maxIterations - 1));
}

// Holds the parameters within their limits and shows them under the
// iteration's index; false when the progress step refuses them.
bool Show(FitRun* run, std::int32_t iteration) {
  FitJob* job = run->job;
  HoldParameters(job);
  const std::int32_t r = run->methods->progress(job->frame, job->parameters, kCap, ShownIteration(run, iteration));
  for (std::int32_t i = 0; i < run->n; ++i) run->shown[i] = job->parameters[i];
  return r >= 0;
}

// Shows what an iteration reached, unless it is on display already: a stop
// after line searches shows the parameters they reached, so the document
// holds the result rather than the start of the last iteration. False when
// that showing refuses them (it had to move a term back into the visible
// range): the document no longer holds what the fit reached.
bool ShowReached(FitRun* run, std::int32_t iteration) {
  if (!run->methods->progress) return true;
  bool changed = false;
  for (std::int32_t i = 0; i < run->n; ++i) changed = changed || run->shown[i] != run->job->parameters[i];
  return !changed || Show(run, iteration);
}

// ---------------------------------------------------------------- iterations
// One of Powell's iterations: a line search along each direction of the
// set, noting the direction of largest decrease.
FitGain IteratePowell(FitRun* run) {
  FitJob* job = run->job;
  const FitMethodTable* m = run->methods;
  double* p = job->parameters;
  double xit[kCap] = {};
  FitGain gain{};
  gain.before = m->objective(job->frame, p, kCap);
  run->f = gain.before;
  for (std::int32_t d = 0; d < run->n; ++d) {
    for (std::int32_t i = 0; i < run->n; ++i) xit[i] = job->directions[i][d];
    // Evaluated afresh: the previous line search ended with a normalisation.
    const double before = m->objective(job->frame, p, kCap);
    MinimiseAlongHeldLine(job->frame, m, p, kCap, xit, kCap, run->n, job->maxIterations, run->held, &run->f);
    if (std::fabs(before - run->f) > gain.biggest) {
      gain.biggest = std::fabs(before - run->f);
      gain.ibig = d;
    }
  }
  gain.after = run->f;
  gain.powellWithin = WithinTolerance(job, gain.before, gain.after);
  return gain;
}

// The end of one of Powell's iterations that the fit goes on from: where
// the point extrapolated along the iteration's whole displacement promises
// well, a line search along that displacement, which replaces the direction
// of largest decrease in the set. The extrapolation also advances Powell's
// point to where this iteration's line searches ended (the method table's
// extrapolate sets pt = p), so that the next iteration's displacement is
// measured from there, whether or not the set changes.
void ReplacePowellDirection(FitRun* run, const FitGain& gain) {
  FitJob* job = run->job;
  const FitMethodTable* m = run->methods;
  double* p = job->parameters;
  const std::int32_t n = run->n;
  double ptt[kCap] = {}, xit[kCap] = {};
  const bool flagged = m->extrapolate(ptt, kCap, n, run->pt, kCap, p, kCap, xit, kCap);
  double fe = kFlaggedExtrapolation;
  if (!flagged) {
    m->normalise(ptt, kCap, n);
    fe = m->objective(job->frame, ptt, kCap);
  }
  const double fp = gain.before;
  if (!(fe < fp)) return;
  const double f1 = m->objective(job->frame, p, kCap);
  const double a = fp - f1 - gain.biggest;
  const double t = 2.0 * (fp - 2.0 * f1 + fe) * a * a - gain.biggest * (fp - fe) * (fp - fe);
  if (!(t < 0.0)) return;
  MinimiseAlongHeldLine(job->frame, m, p, kCap, xit, kCap, n, job->maxIterations, run->held, &run->f);
  for (std::int32_t i = 0; i < n; ++i) {
    job->directions[i][gain.ibig] = job->directions[i][n - 1];
    job->directions[i][n - 1] = xit[i];
  }
}

// A line search along the Newton step of the last standing, with every
// weight and held parameter within its limits.
FitGain IterateNewton(FitRun* run) {
  FitJob* job = run->job;
  double* p = job->parameters;
  double xit[kCap] = {};
  for (std::int32_t i = 0; i < run->n; ++i) xit[i] = run->last.newton.step[i];
  MinimiseAlongHeldLine(job->frame, run->methods, p, kCap, xit, kCap, run->n, job->maxIterations,
                        &run->newtonBounds, &run->f);
  run->f = run->methods->objective(job->frame, p, kCap);
  FitGain gain{};
  gain.newtonStep = true;
  gain.before = run->last.objective;
  gain.after = run->f;
  return gain;
}

// Powell's iterations taken up again after Newton steps: from where those
// left the parameters, and where a direction of the set has collapsed (it
// moves no parameter by a measurable share of its scale, or is no number),
// with fresh directions, each parameter alone at its scale, since a line
// search along a collapsed one gains nothing however far the fit is from
// its optimum.
void ResumePowell(FitRun* run) {
  FitJob* job = run->job;
  for (std::int32_t i = 0; i < run->n; ++i) run->pt[i] = job->parameters[i];
  bool collapsed = false;
  for (std::int32_t d = 0; d < run->n; ++d) {
    bool moves = false, number = true;
    for (std::int32_t i = 0; i < run->n; ++i) {
      const double share = std::fabs(job->directions[i][d]) / run->scale[i];
      moves = moves || share > kAtLimitShare;
      number = number && std::isfinite(share);
    }
    collapsed = collapsed || !moves || !number;
  }
  if (!collapsed) return;
  for (std::int32_t i = 0; i < run->n; ++i)
    for (std::int32_t d = 0; d < run->n; ++d) job->directions[i][d] = i == d ? run->scale[i] : 0.0;
}

// ---------------------------------------------------------------- standing
// Where the fit stands after an iteration, from what it gained and where
// the iteration before left it: for a likelihood fit, whose parameters have
// been held and shown, the Newton step there and what it measures; for a
// least-squares fit Powell's test alone. It only computes, so that what one
// iteration hands the next is written in the loop alone.
FitPosition StandingOf(const FitRun* run, const FitGain& gain) {
  FitPosition here;
  FitStanding& s = here.standing;
  s.powellWithin = gain.powellWithin;
  if (!run->likelihood) return here;
  const FitJob* job = run->job;
  s.likelihood = true;
  s.stepping = gain.newtonStep;
  s.confirming = HasFitArrived(run->last.standing);
  s.gained = gain.before - gain.after;
  s.tolerance = job->tolerance;
  s.known = ComputeFitNewtonStep(job, run->scale, &here.newton);
  s.decrement = here.newton.decrement;
  s.promise = here.newton.promise;
  s.flat = here.newton.flat;
  s.saddle = here.newton.saddle;
  for (std::int32_t i = 0; i < run->n; ++i) s.nearFloor = s.nearFloor || here.newton.nearFloor[i] != 0;
  // The objective here is also where a Newton step from here starts, which
  // gains nothing where its score is no number (its step is none).
  here.objective = run->methods->objective(job->frame, job->parameters, kCap);
  if (s.known) s.objective = here.objective;
  return here;
}

// A fit the rule has ended where it stands: a least-squares fit shows only
// now where it ended; a collapsed fit names every parameter near its floor.
std::int32_t Arrive(FitRun* run, std::int32_t iteration, const FitPosition& here, FitCourse course) {
  if (!run->likelihood) return ShowReached(run, iteration) ? kFitConverged : kFitOutOfRange;
  run->f = here.standing.objective;
  if (course == FitCourse::Converged) return kFitConverged;
  for (std::int32_t i = 0; i < run->n; ++i) run->job->collapsed[i] = here.newton.nearFloor[i];
  return kFitCollapsed;
}

// Whether the iteration limit ends the fit before this iteration. The limit
// bounds the search, not the check of where it ended: an arrival at the
// limit's last iteration is still confirmed by the one iteration after it
// (shown under the last one's index, ShownIteration).
bool BeyondLimit(const FitRun* run, std::int32_t iteration) {
  const std::int32_t limit = run->job->maxIterations;
  return iteration > limit || (iteration == limit && !HasFitArrived(run->last.standing));
}

// The loop: the iteration limit, a refusal of the progress step and the
// break key end a fit at any point; otherwise it iterates, and the rule
// (fit_end.h) decides from where the fit stands whether it goes on, takes
// a Newton step, or has ended. A likelihood fit shows what each iteration
// reached before its standing is computed; a least-squares fit shows it at
// the next iteration, or when it ends. What the next iteration reads of
// this one, its kind and where this one left the fit, the loop writes last.
std::int32_t RunIterations(FitRun* run) {
  for (std::int32_t iteration = 0;; ++iteration) {
    if (BeyondLimit(run, iteration))
      return iteration > 0 && !ShowReached(run, iteration - 1) ? kFitOutOfRange : kFitNotConverged;
    if (run->methods->progress && !Show(run, iteration)) return kFitOutOfRange;
    if (BreakRequested(run->job)) return kFitAborted;
    const FitGain gain = run->stepping ? IterateNewton(run) : IteratePowell(run);
    if (run->likelihood && !ShowReached(run, iteration)) return kFitOutOfRange;
    const FitPosition here = StandingOf(run, gain);
    const FitCourse course = DecideFitCourse(here.standing);
    if (course == FitCourse::Converged || course == FitCourse::Collapsed)
      return Arrive(run, iteration, here, course);
    if (course == FitCourse::GoOn && !gain.newtonStep) ReplacePowellDirection(run, gain);
    if (course == FitCourse::GoOn && gain.newtonStep) ResumePowell(run);
    run->stepping = course == FitCourse::NewtonStep;
    run->last = here;
  }
}

}  // namespace

std::int32_t RunPowellFit(FitJob* job, double* result) {
  const FitMethodTable* m = job->methods;
  const std::int32_t n = job->parameterCount;
  if (!m || !m->step || !m->normalise || !m->linePoint || !m->objective || !m->extrapolate || n < 1 ||
      n > kFitParameterCapacity)
    return kFitRefused;
  FitRun run{};
  StartRun(&run, job);
  if (job->hooks && job->hooks->begin) job->hooks->begin(job->document, job->maxIterations);
  const std::int32_t reason = RunIterations(&run);
  if (reason != kFitConverged) Report(job, reason);
  if (job->hooks && job->hooks->end) job->hooks->end(job->document);
  if (m->redraw) m->redraw(job->frame);
  *result = run.f;
  return reason;
}
