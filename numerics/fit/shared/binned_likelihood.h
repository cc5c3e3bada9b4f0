// What the binned likelihoods of both mixture kinds share: the walk over runs
// of included bins, the log term of an empty probability and the saturated
// value that a perfect fit would reach.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// The log of a probability that is 0 (or of an empty normaliser): a large
// finite penalty instead of minus infinity, so the line search can compare.
inline constexpr double kBinnedLogOfNothing = -12000.0;

// Finds the next maximal run of included bins at or after *next (0-based;
// excluded non-zero = not included, excluded null = all included). Returns
// false when none is left; otherwise the run is bins first..last and *next
// moves past it.
bool FindIncludedBinRun(const std::uint8_t* excluded, std::int32_t binCount, std::int32_t* next,
                        std::int32_t* first, std::int32_t* last);

// N ln N - sum over included bins of m ln m (m = the count, or 1e-128 for an
// empty bin), or -sum when N < 1, or 0 when N is 0: the negative
// log-likelihood of a model that gives every bin exactly its share.
double ComputeBinnedSaturatedLikelihood(const double* counts, const std::uint8_t* excluded,
                                        std::int32_t binCount, double includedCount);

// What a unit of weight stands for in counts when a mixture of the given
// mass over the included bins holds their includedCount counts: their
// quotient, or 0 when the mass is none (at or below 1e-30, where the mass
// routines put their stand-ins for none, and a mixture that puts so little
// on the bins it is fitted to would scale its terms beyond any count a plot
// or a file can hold) or the quotient is no finite number. A term scaled by
// 0 lies on the axis, where its handles can be reached.
double ScaleMassToIncludedCounts(double includedCount, double mass);

// The score of a binned mixture likelihood, gathered bin by bin over the
// included bins: the objective N ln M - sum n_i ln P_i (P_i the mixture's mass
// in bin i, M their sum) has the gradient N dM / M - sum n_i dP_i / P_i, and
// the Fisher information of the bin counts under the mixture restricted to
// the included bins is N (sum dP_i dP_i' / P_i / M - dM dM' / M^2). The
// information is the expected curvature of the objective: positive
// semi-definite everywhere, and zero along exactly those directions in which
// no bin probability moves, where the gradient is zero too.
struct BinnedScore {
  std::int32_t n = 0;  // parameters
  bool information = true;  // false: the gradient alone, without the outer sums
  double mass = 0.0;   // M
  double massSlope[kFitParameterCapacity] = {};
  double countSlope[kFitParameterCapacity] = {};  // sum n_i dP_i / P_i
  double outer[kFitParameterCapacity][kFitParameterCapacity] = {};  // sum dP_i dP_i' / P_i (upper triangle)
};

// One included bin of probability P with its count and slope dP (n
// entries). A bin of no probability adds nothing: its log term is the
// constant floor.
void AddBinToScore(BinnedScore* score, double count, double probability, const double* slope);
// The gradient (n entries) and information (n x n) of the objective from the
// gathered bins, with N = includedCount. Both are zero when M is none. A
// null information (the score gathered without it) is left out.
void FinishBinnedScore(const BinnedScore* score, double includedCount, double* gradient,
                       double (*information)[kFitParameterCapacity]);
