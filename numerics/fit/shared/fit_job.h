// The fit's shared types: the method table of a fit kind, the hooks of a
// program, the limits of a likelihood fit's parameters, its score, and the
// job that carries them all into the engine (fit_engine.h), its line search
// (fit_line_search.h) and its Newton step (fit_newton_step.h). How a caller
// fills the job is said once, beside FitJob.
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
// Slot 6: stores and shows the current parameters, which the engine has
// already held within the job's held limits; negative (a parameter it
// cannot show, moved back to where it can) stops the fit. iteration counts
// from 0.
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
inline constexpr std::int32_t kFitCollapsed = 4;     // arrived with a held parameter within a standard error of
                                                     // its lower limit (fit_end.h): a term on one bin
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
  // Non-zero where the engine holds the parameter within its limits (a
  // standard deviation raised to a tenth of a bin) before it shows the
  // parameters: the line searches take a point beyond them as the point at
  // them, so that a fit whose optimum lies beyond still ends, at the limit.
  // When such a parameter has collapsed is part of how a fit ends
  // (fit_end.h). Zero where a parameter beyond its limits stops the fit (a
  // mean off the axis, refused by the progress step): the line searches
  // take it as it is.
  std::uint8_t held[kFitParameterCapacity];
  // The weights: parameters weightFirst, weightFirst + weightStride, ...
  // below n; a stride of 0 means none. They never fall below 0.
  std::int32_t weightFirst;
  std::int32_t weightStride;
};

// The gradient (n entries) and the Fisher information (n x n) of a
// likelihood objective at p: what lets the engine tell whether the fit has
// reached its optimum (fit_newton_step.h). A null information asks for the
// gradient alone.
using FitScoreFn = void (*)(void* frame, const double* p, std::int32_t n, double* gradient,
                            double (*information)[kFitParameterCapacity]);

// Everything one run of the engine (fit_engine.h) needs. What depends on the
// kind of fit reaches the engine through the job's FitMethodTable, what
// depends on the program (cursor, the break key, the stop messages, where
// the iteration limit is kept) through its FitRunHooks; both are plain
// function pointers, so a caller (or a test) can supply its own. A caller
// starts from FitJob{} and fills:
//   - document: what the hooks receive (the analysis program: its
//     DocumentState; the fitting program: the fit's HistogramFitRun);
//   - frame: the fit's target, gathered once before the run, which the
//     method table's callbacks and the score receive: the analysis
//     program's histogram fits their MixtureFitTarget and its exponential
//     fits their ExponentialFitTarget (numerics/fit/fit_methods.h); the
//     fitting program's fits their HistogramFitRun (fitting/histogram_fit.h);
//   - methods: the table of the fit kind;
//   - parameterCount n (1 .. kFitParameterCapacity) and the start values in
//     parameters;
//   - directions: the n x n block zero but for directions[i][i], a scale for
//     parameter i (direction d is column d: directions[i][d] is its
//     component i). The scale is also the measure by which a parameter
//     stands at a limit (kAtLimitShare, fit_end.h), and the length of its
//     fresh direction where the set has collapsed. The analysis program's
//     histogram fits use 1, w and w / 2 for weight, mean and standard
//     deviation (w the tick step), its baseline fit the data's own scale,
//     1 / dt and the data's scale again for amplitude, rate and offset; the
//     fitting program 1, the tick width and 1 for weight, mean and standard
//     deviation, and tau / 3 and 1 for time constant and weight;
//   - tolerance (fractional, of the objective: Powell's test) and
//     maxIterations (of Powell's iterations and Newton steps together, and
//     of Brent's in each line search);
//   - hooks, or null for none;
//   - score and limits: a likelihood fit (every histogram fit of both
//     programs) gives its score and where it holds its parameters
//     (HoldGaussianMixtureParameters, HoldExponentialMixtureParameters); a
//     least-squares fit (the analysis program's exponentials) leaves both
//     zero.
// The engine returns the result in parameters and, after a collapse, the
// collapsed parameters in collapsed.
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
  FitScoreFn score;
  FitParameterLimits limits;
  // Out: non-zero for each held parameter that a fit ending kFitCollapsed
  // found collapsed, all of them; zero everywhere after any other end.
  std::uint8_t collapsed[kFitParameterCapacity];
};
