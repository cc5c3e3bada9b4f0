// The fit engine: Powell's direction-set minimisation without derivatives,
// with a line search made of golden-section bracketing and Brent's method,
// and for likelihood fits a finish of Newton steps on the objective's score
// (fit_scoring.h). How a fit ends is said once, above RunPowellFit in
// fit_engine.cpp. Used by both programs; it knows neither program's document.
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

#include "numerics/fit/shared/fit_terms.h"

// Room of every parameter array: the most terms a fit has, Gaussian ones of
// 3 parameters.
inline constexpr std::int32_t kFitParameterCapacity = 3 * kMaxFitTerms;

// Slot 0: direction[i] *= t, p[i] += direction[i] for i < n, then the kind's floors.
using FitStepFn = void (*)(double* p, std::int32_t pCapacity, double* direction,
                           std::int32_t directionCapacity, std::int32_t n, double t);
// Slot 1: the parameters in their normal form (mixtures: weights summing to 1).
using FitNormaliseFn = void (*)(double* p, std::int32_t capacity, std::int32_t n);
// Slot 2: out = p + t * direction; true when an entry that must stay positive is negative.
using FitLinePointFn = bool (*)(double t, std::int32_t n, const double* p, std::int32_t pCapacity,
                                const double* direction, std::int32_t directionCapacity, double* out,
                                std::int32_t outCapacity);
// Slot 3: the value to minimise.
using FitObjectiveFn = double (*)(void* frame, const double* p, std::int32_t capacity);
// Slot 4: ptt = 2p - pt + 1e-30, xit = p - pt, pt = p (i < n); true when ptt
// leaves the allowed region.
using FitExtrapolateFn = bool (*)(double* ptt, std::int32_t pttCapacity, std::int32_t n, double* pt,
                                  std::int32_t ptCapacity, const double* p, std::int32_t pCapacity,
                                  double* xit, std::int32_t xitCapacity);
// Slot 5: marks the windows that show the fit for a full repaint.
using FitRedrawFn = void (*)(void* frame);
// Slot 6: stores and shows the current parameters (it may clamp them);
// negative stops the fit. iteration counts from 0.
using FitProgressFn = std::int32_t (*)(void* frame, double* p, std::int32_t capacity,
                                       std::int32_t iteration);

struct FitMethodTable {
  FitStepFn step;
  FitNormaliseFn normalise;
  FitLinePointFn linePoint;
  FitObjectiveFn objective;
  FitExtrapolateFn extrapolate;
  FitRedrawFn redraw;
  FitProgressFn progress;
};

// Why a run stopped; also the argument of the report hook.
inline constexpr std::int32_t kFitConverged = 0;
inline constexpr std::int32_t kFitNotConverged = 1;  // "Exceeded the maximum iteration. ..."
inline constexpr std::int32_t kFitOutOfRange = 2;    // the progress callback refused the parameters
inline constexpr std::int32_t kFitAborted = 3;       // Ctrl+Break
inline constexpr std::int32_t kFitCollapsed = 4;     // converged with a width at its floor: a term on one bin
inline constexpr std::int32_t kFitRefused = -1;      // job unusable (no table, n outside 1..30); nothing ran

struct FitJob;

// The virtual key that Ctrl+Break produces.
inline constexpr std::int32_t kFitBreakKey = 3;

struct FitRunHooks {
  // Before the first iteration: show the wait cursor; keep the limit where
  // the program's line search reads it.
  void (*begin)(void* document, std::int32_t maxIterations);
  // One waiting key-down message for the window the break check watches
  // (the analysis program: the Sweep Histogram window, only while it is the
  // frame's top child), removed from the queue: returns 1 and its virtual key,
  // or 0 when none waits. The analysis program wraps PeekKeyDown here.
  std::int32_t (*peekKey)(void* document, std::int32_t* virtualKey);
  // Shows the message of a stop other than convergence (kFitNotConverged,
  // kFitOutOfRange, kFitAborted, kFitCollapsed); the job tells which
  // parameters a collapsed fit found collapsed.
  void (*report)(void* document, std::int32_t reason, const FitJob* job);
  // After every stop, before the redraw: show the arrow cursor.
  void (*end)(void* document);
};

// Where a likelihood fit holds its parameters: the limits of each, and which
// are weights that sum to 1. The mixture kinds fill it
// (HoldGaussianMixtureParameters, HoldExponentialMixtureParameters).
struct FitParameterLimits {
  double lower[kFitParameterCapacity];  // -HUGE_VAL: none
  double upper[kFitParameterCapacity];  // HUGE_VAL: none
  // Non-zero where the progress step holds the parameter within its limits
  // (a standard deviation raised to a tenth of a bin): the line searches
  // take a point beyond them as the point at them, so that a fit whose
  // optimum lies beyond still ends, at the limit; and a fit that ends with
  // one less than a standard error above its lower limit has collapsed
  // (kFitCollapsed, RunPowellFit). Zero where a
  // parameter beyond its limits stops the fit (a mean off the axis): the
  // line searches take it as it is.
  std::uint8_t held[kFitParameterCapacity];
  // The weights: parameters weightFirst, weightFirst + weightStride, ...
  // below n; a stride of 0 means none. They never fall below 0.
  std::int32_t weightFirst;
  std::int32_t weightStride;
};

// The gradient (n entries) and the Fisher information (n x n) of a
// likelihood objective at p: what lets the engine tell whether the fit has
// reached its optimum (fit_scoring.h).
using FitScoreFn = void (*)(void* frame, const double* p, std::int32_t n, double* gradient,
                            double (*information)[kFitParameterCapacity]);

// The Newton decrement at which a likelihood fit has arrived at its
// optimum: it lies within 0.03 standard errors of where the objective's
// local model puts the optimum, and a step there would gain 0.0005
// log-likelihood units, at any number of events.
inline constexpr double kFitScoreLimit = 1e-3;

struct FitJob {
  void* document;
  const FitMethodTable* methods;
  double parameters[kFitParameterCapacity];  // in: start values; out: the result
  double directions[kFitParameterCapacity][kFitParameterCapacity];
  std::int32_t parameterCount;
  double tolerance;
  std::int32_t maxIterations;
  void* frame;
  const FitRunHooks* hooks;
  // A likelihood fit (every histogram fit of both programs) gives its score
  // and its limits; a least-squares fit leaves both zero.
  FitScoreFn score;
  FitParameterLimits limits;
  // Out: non-zero for each held parameter that a fit ending kFitCollapsed
  // found collapsed, all of them; zero everywhere after any other end.
  std::uint8_t collapsed[kFitParameterCapacity];
};

// Runs the fit. *result receives the last objective value. The parameters
// in the job are the final ones, and the progress callback has been shown
// them (also after the last iteration; when it refuses them there, the stop
// reason is kFitOutOfRange). Returns the stop reason.
std::int32_t RunPowellFit(FitJob* job, double* result);
