// Powell's direction-set iterations and the one rule by which a fit ends
// (above RunPowellFit), with the Newton steps that finish a likelihood fit.
#include "numerics/fit/shared/fit_engine.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/fit_line_search.h"
#include "numerics/fit/shared/fit_scoring.h"
#include "numerics/fit/shared/fit_terms.h"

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

// A held parameter less than one standard error above its lower limit: a
// standard deviation that the bins cannot tell from its floor. A term
// narrower than a bin puts its events into one bin whatever its width, so
// the objective is flat there and the fit stops wherever it was, a hair
// above the floor as often as on it; the width's standard error (the
// information of the width alone, with every other parameter where it is)
// says whether it still tells anything. A width that describes a level lies
// tens of standard errors above the floor. Marks each such parameter in
// the job, so that the message names every term the rule found; true when
// there is one.
bool MarkCollapsed(FitJob* job) {
  const FitParameterLimits& limits = job->limits;
  const std::int32_t n = job->parameterCount;
  double gradient[kCap] = {};
  double information[kCap][kCap] = {};
  job->score(job->frame, job->parameters, n, gradient, information);
  bool any = false;
  for (std::int32_t i = 0; i < n; ++i) {
    if (limits.held[i] == 0) continue;
    const double above = job->parameters[i] - limits.lower[i];
    const bool collapsed = IsAtFitFloor(job->parameters[i], limits.lower[i]) ||
                           (std::isfinite(information[i][i]) && above * above * information[i][i] < 1.0);
    job->collapsed[i] = collapsed ? 1 : 0;
    any = any || collapsed;
  }
  return any;
}

// Every weight and every held parameter within its limits: where the
// scoring steps search. A mean is not held: one that the fit carries off
// the axis stops it in the progress step, as in Powell's iterations.
FitParameterLimits ScoringBounds(const FitJob* job) {
  FitParameterLimits bounds = job->limits;
  if (bounds.weightStride > 0)
    for (std::int32_t i = bounds.weightFirst; i < job->parameterCount; i += bounds.weightStride) bounds.held[i] = 1;
  return bounds;
}

}  // namespace

// How a fit ends.
//
// Powell's iterations run as they always have. A fit without a score (a
// least-squares fit) ends converged at the first iteration that gains no
// more than the tolerance allows. A likelihood fit cannot trust that test:
// Powell's method crawls along the curved valleys of overlapping terms,
// gaining almost nothing in an iteration far from the optimum, and an
// iteration that gains much can end next to it. So after each of its
// iterations the fit looks at where it stands (ScoreFitParameters, in its
// free coordinates): it has arrived where the Newton decrement, its squared
// distance to the optimum in standard errors, is at most kFitScoreLimit (or
// a tighter tolerance's share of the objective) and no direction bends
// down; it has converged there. When it has not arrived and Powell's test holds, or the Newton
// step promises more than the iteration gained, every further iteration is
// a Newton step instead: a line search along it, the weights and the held
// parameters within their limits, counted against the iteration limit and
// shown like Powell's, each followed by a look. A likelihood fit that
// arrives with a held parameter within a standard error of its lower limit
// (a width at a tenth of a bin, as far as the bins tell) has put a term on a
// single bin, which is no fit of a level: it ends as kFitCollapsed, its
// parameters where they are. At any point the
// iteration limit (kFitNotConverged), a refusal of the progress step
// (kFitOutOfRange) or the break key (kFitAborted) end the fit instead.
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
  FitScoring look;
  double scale[kCap] = {};
  for (std::int32_t i = 0; i < n; ++i) {
    const double s = std::fabs(job->directions[i][i]);
    scale[i] = s > 0.0 && std::isfinite(s) ? s : 1.0;
  }

  std::int32_t reason = kFitConverged;
  double f = 0.0;
  // Whether the fit has arrived, once the parameters reached in iteration
  // are shown: the end of a likelihood fit.
  auto arrived = [&](std::int32_t iteration) -> bool {
    reason = showFinal(iteration, kFitConverged);
    if (reason != kFitConverged) return true;
    // A score that is no number tells nothing: the fit goes on (its step is
    // none) until the iteration limit says that it did not converge.
    if (!ScoreFitParameters(job, scale, &look)) return false;
    const double limit = std::min(kFitScoreLimit, 2.0 * job->tolerance * std::fabs(m->objective(job->frame, p, kCap)));
    if (look.statistic > limit || look.saddle) return false;
    if (MarkCollapsed(job)) reason = kFitCollapsed;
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
      if (arrived(iteration)) break;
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
    if (within && !likelihood) {
      reason = showFinal(iteration, kFitConverged);
      break;
    }
    if (likelihood) {
      if (arrived(iteration)) {
        f = m->objective(job->frame, p, kCap);
        break;
      }
      if (within || look.promise > fp - f) {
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

