// Exponential mixtures on logarithmically binned dwell-time histograms: the
// probability of a bin, the mass over the included bins, the binned
// likelihood and the mixture kind's method-table callbacks (slots 0, 1, 2
// and 4). The fitting program passes its duration histogram as an
// ExponentialHistogram; nothing here knows its document.
//
// A mixture of m terms uses 2m parameters: term j at 2j (time constant, s)
// and 2j + 1 (weight). Both must stay positive; the weights need not sum to
// one for the likelihood, which divides by the included mass.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// What the exponential functions read of a histogram:
//   - firstDecade: log10 of the left edge of bin 1 (seconds);
//   - decadesPerBin: 1 / bins per decade, so bin i spans
//     [10^(firstDecade + (i-1) decadesPerBin), 10^(firstDecade + i decadesPerBin)];
//   - counts[i - 1] and excluded[i - 1] for the regular bins 1..binCount
//     (excluded non-zero = the bin takes no part; excluded may be null);
//   - includedCount: N, the counts of the included regular bins;
//   - termCount: the terms present in the parameter array.
struct ExponentialHistogram {
  double firstDecade;
  double decadesPerBin;
  std::int32_t binCount;
  const double* counts;
  const std::uint8_t* excluded;
  double includedCount;
  std::int32_t termCount;
};

// Edge i (0 .. binCount) of the histogram's bins, in seconds.
double GetExponentialBinEdge(const ExponentialHistogram* histogram, std::int32_t i);

// Probability of (lo, hi) under the mixture: sum_j w_j e^(-lo/tau_j) (1 - e^(-x)),
// x = (hi - lo)/tau_j. For x <= 0.1 the factor 1 - e^(-x) comes from a rational
// approximation of e^x - 1, which keeps its precision where the difference
// would cancel. A time constant below 1e-30 counts as 1e-30.
double GetFitExponentialBinProbability(const ExponentialHistogram* histogram, const double* p,
                                       std::int32_t capacity, double lo, double hi);
// Mass over the included bins (each maximal run of included bins once).
double ComputeExponentialIncludedMass(const ExponentialHistogram* histogram, const double* p,
                                      std::int32_t capacity);
// N ln Z with Z the included mass, or -12000 (not times N) when Z <= 0.
double ComputeExponentialIncludedMassLogTerm(const ExponentialHistogram* histogram, const double* p,
                                             std::int32_t capacity);
// The objective of the duration fit: the included-mass term minus the sum
// over included bins of n_i ln P_i (ln P_i = -12000 where P_i <= 0; bins
// with no counts add nothing).
double ComputeExponentialNegLogLikelihood(const ExponentialHistogram* histogram, const double* p,
                                          std::int32_t capacity);
// True when the included bins cannot see the mixture: an included bin with
// counts gets probability 0 (its log term is the -12000 floor), or a term of
// positive weight has a mass over the included bins below 1e-12 of that
// weight. The likelihood is then flat in such a term's parameters, so a fit
// that ends there has not fitted the data, whatever its last step gained.
bool ExponentialTermsUnseen(const ExponentialHistogram* histogram, const double* p, std::int32_t capacity);
// The objective's value for a perfect fit (see ComputeBinnedSaturatedLikelihood).
double ComputeExponentialSaturatedLikelihood(const ExponentialHistogram* histogram);

// The gradient (n entries) and Fisher information (n x n) of
// ComputeExponentialNegLogLikelihood at p, in closed form: a term's mass in
// (lo, hi) is e^(-lo/tau) - e^(-hi/tau), whose slope by tau is
// (lo e^(-lo/tau) - hi e^(-hi/tau)) / tau^2. n is the fit's parameter count.
void ComputeExponentialScore(const ExponentialHistogram* histogram, const double* p, std::int32_t n,
                             double* gradient, double (*information)[kFitParameterCapacity]);

// Method-table slots of the exponential kind: every parameter must stay
// positive, time constants and weights alike.
// Slot 0: direction *= t; p += direction; entries below 1e-30 become 1e-30.
void StepFitExponentialParameters(double* p, std::int32_t pCapacity, double* direction,
                                  std::int32_t directionCapacity, std::int32_t n, double t);
// Slot 1: the weights p[1], p[3], ... divided by their sum (a sum of 0 counts as 1e-30).
void NormaliseFitExponentialWeights(double* p, std::int32_t capacity, std::int32_t n);
// Slot 2: out = p + t * direction; true when an entry is negative.
bool GetFitExponentialTrialPoint(double t, std::int32_t n, const double* p, std::int32_t pCapacity,
                                 const double* direction, std::int32_t directionCapacity, double* out,
                                 std::int32_t outCapacity);
// Slot 4: ptt = 2p - pt + 1e-30, xit = p - pt, pt = p; true when an entry of
// ptt is below 1e-30.
bool GetFitExponentialExtrapolatedPoint(double* ptt, std::int32_t pttCapacity, std::int32_t n, double* pt,
                                        std::int32_t ptCapacity, const double* p, std::int32_t pCapacity,
                                        double* xit, std::int32_t xitCapacity);

// The limits of a fit of `terms` exponential terms, for the end-point
// check: time constants on the range beyond which the progress step stops
// the fit, weights at 0 and above (they sum to 1).
void HoldExponentialMixtureParameters(FitParameterLimits* limits, std::int32_t terms, double shortestTimeConstant,
                                      double longestTimeConstant);
