// What the binned likelihoods of both mixture kinds share: the walk over runs
// of included bins, the log term of an empty probability and the saturated
// value that a perfect fit would reach.
#pragma once

#include <cstdint>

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
// empty bin), or -sum when N < 1: the negative log-likelihood of a model that
// gives every bin exactly its share.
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
