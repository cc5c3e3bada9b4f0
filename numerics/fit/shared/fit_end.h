// How a fit ends: the one rule by which the engine decides, after each of
// its iterations, whether a fit goes on, takes a Newton step, has converged
// or has collapsed, with every constant and clip that the rule depends on.
// The decision is a pure function of where the fit stands; the engine
// computes the standing (fit_newton_step.h) after it has held and shown the
// parameters, and acts on the answer (fit_engine.cpp).
//
// Notation: p the parameters after an iteration, fp and f the objective
// before and after it, tol the job's fractional tolerance, s the score in
// the free coordinates measured in standard errors (where the Fisher
// information I is the identity), and c_u, v_u the eigenvalues and
// eigenvectors of the objective's curvature H in those units (c = 1 where
// the mixture describes the bins as the information expects).
//
// Powell's test:   2 |fp - f| <= tol (|fp| + |f|)
// Decrement:       d = sum_u (v_u . s)^2 / min(max(c_u, kFlattestCurvature), 1)
// Promise:         g = sum_u (v_u . s)^2 / min(max(c_u, kFitLeastCurvature), 1) / 2
// Flat part:       d_flat = the terms of d with c_u < kFitLeastCurvature
// Newton step:     sum_u v_u (-(v_u . s) / max(c_u, kFitLeastCurvature)),
//                  at least one standard error along a v_u with c_u < kSaddleCurvature
// Arrived:         d <= L = min(kFitScoreLimit, 2 tol |F(p)|) and no c_u < kSaddleCurvature
// Confirmed:       arrived, after an iteration from a standing that had arrived,
//                  fp - f < L / 2 and g <= max(kFitConfirmedShare (fp - f), kFitRoundingShare |F(p)|),
//                  or settled
// Settled:         fp - f <= kFitSettledGainShare L, g <= kFitSettledShare (fp - f)
//                  and d_flat <= kFitSettledFlatShare d
// Collapsed:       arrived, and a held parameter i with p_i at its lower limit l_i
//                  (IsAtFitFloor) or (p_i - l_i)^2 I_ii < 1
//
// The rule:
//   - A fit without a score (least squares) has converged when Powell's
//     test holds, and goes on otherwise.
//   - A likelihood fit that has arrived has collapsed when a held parameter
//     is within a standard error of its lower limit: a width the bins cannot
//     tell from its floor of a tenth of a bin has put a term on a single
//     bin, which is no fit of a level. Its parameters stay where they are,
//     and every such parameter is named.
//   - Otherwise an arrival is confirmed by what the fit actually gains, not
//     by the local model alone: the fit takes one more iteration (a Newton
//     step, or one of Powell's where the step that arrived gained nothing),
//     and has converged when that iteration arrived again, gained less than
//     the promise L / 2 and left at most kFitConfirmedShare of its gain to
//     be gained. Where the objective's valley bends (overlapping terms, few
//     events), the local model at a point where the valley flattens puts
//     the optimum within a hundredth of a standard error while the real one
//     lies standard errors further along; the steps there gain about as
//     much as they leave, so the fit goes on along the valley. An arrival
//     that is not confirmed is confirmed again by the next iteration.
//   - Near an optimum where the objective is not quite quadratic (five
//     overlapping levels, say), Newton's steps close in by a steady factor
//     of a few per iteration rather than by the square, so each leaves more
//     than a tenth of what it gained however small both become. Such an
//     arrival has settled, and is confirmed, when the iteration after it
//     gained no more than a hundredth of the limit, left at most a quarter
//     of that gain to be gained, and the directions flatter than
//     kFitLeastCurvature (where the step falls short of the local model's
//     optimum, so its promise says too little) carry next to none of the
//     decrement. The steps along a bending valley, or towards the flat top
//     of a saddle, leave half their gain or more, or leave it along the
//     flat directions; and where the valley is steep they gain more than a
//     hundredth of the limit.
//   - A likelihood fit that has not arrived after one of Powell's
//     iterations takes a Newton step (a line search along it, counted and
//     shown like Powell's iterations) when Powell's test holds, or when the
//     step promises more than the iteration gained (g > fp - f); otherwise
//     it goes on with Powell's iterations. Powell's test alone cannot end
//     it: Powell's method crawls along the curved valleys of overlapping
//     terms, gaining almost nothing in an iteration far from the optimum.
//   - A likelihood fit that has not arrived after a Newton step takes
//     another when that one gained (fp > f). A Newton step that gained
//     nothing is not asked again from where it left the fit, since the same
//     step would gain nothing again (a held weight or width can bend its
//     line away from any descent): the fit goes back to Powell's
//     iterations, which start from there, with fresh directions where
//     their set has collapsed.
//   - A score that is no number tells nothing: the fit goes on (its Newton
//     step is none and gains nothing) until the iteration limit says that
//     it did not converge.
// At any point the iteration limit, a refusal of the progress step and the
// break key end the fit instead; the engine checks those before it asks.
// The limit bounds the search only: a fit that arrived at the limit's last
// iteration takes the one iteration that confirms it, and shows it under the
// last iteration's number, so that it never shows more iterations than the
// limit allows.
// After the engine has returned, a program may still refuse an end the rule
// calls converged, by a check of its own: the fitting program's duration fit
// that converged with a term the included bins cannot see
// (ExponentialTermsUnseen, run by RunHistogramPowellFit in
// fitting/histogram_fit.cpp) ends out of range instead, since the likelihood
// is flat in that term's parameters, so the last iterations gained nothing
// there wherever the term lies.
//
// The three clips of one curvature c_u, each for its own reason:
//   - the step takes max(c, kFitLeastCurvature), so that along a ridge or a
//     saddle (c small or negative) it still goes downhill, a bounded way;
//   - the decrement takes min(c, 1): it trusts no curvature beyond the
//     information's, because a straight line across a curved valley bends
//     up faster than the valley falls and a local model sees less of the
//     gain left than the information does; and max(c, kFlattestCurvature):
//     where the objective is far flatter than the information (an
//     overparameterised mixture of few events) the optimum lies many
//     standard errors away and a small slope hides a large gain, so such a
//     direction counts at its own curvature, though never as flatter than
//     that;
//   - the promise takes min(max(c, kFitLeastCurvature), 1): the gain the
//     step itself predicts, at no curvature beyond the information's.
#pragma once

#include <cstdint>

// The decrement at which a likelihood fit has arrived at its optimum: it
// lies within 0.03 standard errors of where the objective's local model
// puts the optimum, and a step there would gain 0.0005 log-likelihood
// units, at any number of events.
inline constexpr double kFitScoreLimit = 1e-3;
// The least curvature of a direction the Newton step takes, as a share of
// the information's.
inline constexpr double kFitLeastCurvature = 0.1;
// A parameter this near one of its limits (as a share of the caller's scale
// of it, the length of its first direction) is at the limit, and a gradient
// pushing it across leaves it out of the free coordinates.
inline constexpr double kAtLimitShare = 1e-9;
// Eigenvalues of the scaled information (whose diagonal is 1) at or below
// this share of the largest are directions the bins do not tell apart: the
// gradient along them is zero up to rounding, and the step leaves them out.
inline constexpr double kUnseenEigenvalue = 1e-10;
// The difference step of the curvature, in standard errors: the gradient is
// exact to rounding, so a small step costs no precision and keeps the third
// derivatives out.
inline constexpr double kCurvatureStep = 1e-3;
// The decrement counts no direction as flatter than this share of the
// information's curvature.
inline constexpr double kFlattestCurvature = 1e-3;
// A curvature below this share of the information's is a saddle: the fit
// has not arrived there, and the step leaves it by at least a standard error.
inline constexpr double kSaddleCurvature = -0.1;
// The most that the iteration after an arrival may leave to be gained (its
// promise), as a share of what it gained, for the arrival to stand: Newton's
// steps close in on an optimum that their model sees truly by far more than
// that, while along a bending valley they gain about what they leave.
inline constexpr double kFitConfirmedShare = 0.1;
// A promise below this share of the objective is its rounding: nothing is
// left to be gained, whatever the last iteration gained.
inline constexpr double kFitRoundingShare = 1e-12;
// An arrival has settled where the iteration after it gained at most this
// share of the limit L (1e-5 at the usual limit of 1e-3, a fiftieth of the
// promise L / 2 that a converged end keeps)...
inline constexpr double kFitSettledGainShare = 0.01;
// ...left at most this share of that gain to be gained: Newton's steps that
// close in by a steady factor leave a fifth of it or less, the steps along a
// bending valley half of it or more...
inline constexpr double kFitSettledShare = 0.25;
// ...and left at most this share of the decrement along directions flatter
// than kFitLeastCurvature, where a small promise hides a larger gain.
inline constexpr double kFitSettledFlatShare = 0.01;

// Where a fit stands after an iteration (its parameters held and shown).
struct FitStanding {
  bool likelihood = false;    // the job has a score
  bool stepping = false;      // the iteration was a Newton step
  bool confirming = false;    // the standing before the iteration had arrived
  bool powellWithin = false;  // Powell's test held (meaningful after Powell's iterations)
  double gained = 0.0;        // fp - f of the iteration, a Newton step's as well
  bool known = false;         // the Newton step could be computed: the score is a number
  double decrement = 0.0;
  double promise = 0.0;
  double flat = 0.0;          // the decrement's part along directions flatter than kFitLeastCurvature
  bool saddle = false;
  bool nearFloor = false;     // a held parameter within a standard error of its lower limit
  double objective = 0.0;     // F(p), when known
  double tolerance = 0.0;
};

enum class FitCourse {
  GoOn,        // another of Powell's iterations
  NewtonStep,  // a line search along the Newton step
  Converged,
  Collapsed,
};

// Whether a likelihood fit has arrived where it stands (Arrived above).
bool HasFitArrived(const FitStanding& standing);
// The rule above; no side effects.
FitCourse DecideFitCourse(const FitStanding& standing);
