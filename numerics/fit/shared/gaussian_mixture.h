// Gaussian mixtures on binned amplitude histograms: the complementary error
// function, densities, bin masses, the binned likelihood and the mixture
// kind's method-table callbacks (slots 0, 1, 2 and 4). Shared by both
// programs; they pass their histograms as a MixtureHistogram.
//
// A mixture of m terms uses 3m parameters: term j at 3j (weight), 3j + 1
// (mean, amperes) and 3j + 2 (standard deviation). Weights and standard
// deviations must stay positive; means are free.
#pragma once

#include <cstdint>

#include "numerics/fit/shared/fit_job.h"

// What the mixture functions read of a histogram. The caller fills it from
// its own block before a fit or a likelihood display:
//   - the analysis program from an AmplitudeHistogram: origin; binWidth = bin
//     width on the device / device units per ampere (= tick step / bins per
//     tick); binCount = tick count x bins per tick; counts[i - 1] and
//     excluded[i - 1] from its bin i (flags non-zero = excluded); the total
//     count as includedCount; the term count;
//   - the fitting program from its amplitude histogram data the same way,
//     with its totalCount (which also holds the under- and overflow bins).
// counts and excluded hold binCount entries for the regular bins 1..binCount
// (bin i spans [origin + (i-1) w, origin + i w]); excluded may be null (none).
struct MixtureHistogram {
  double origin;
  double binWidth;
  std::int32_t binCount;
  const double* counts;
  const std::uint8_t* excluded;
  double includedCount;   // N
  std::int32_t termCount; // m: the histogram's terms, not the fit's parameter count
};

// erfc(x) by a rational approximation: exp(-a^2) P(a) / Q(a), a = |x|; 2 - erfc(a) below 0.
double ComputeErfcApprox(double x);
// w / (sqrt(2 pi) sd) * exp(-(x - mean)^2 / (2 sd^2))
double EvaluateGaussianDensity(double x, double weight, double mean, double sd);

// Mass of the mixture between two edges: sum_j w_j (Phi_j(x1) - Phi_j(x0)),
// each from the erfc approximation (scale 1.4142 sd; an sd of 0 or less
// counts as 1e-30). Edges on the far side of a mean are taken on its near
// side, so masses deep in either tail keep their precision.
double ComputeSweepGaussianMixtureBinMass(const MixtureHistogram* histogram, const double* p,
                                          std::int32_t capacity, double x0, double x1);
// Probability of one bin: the same exact mass. (A Simpson rule over the
// bin overstates narrow terms several times over and can take the
// likelihood beyond what a perfect fit reaches.)
double IntegrateSweepGaussianMixture(const MixtureHistogram* histogram, const double* p,
                                     std::int32_t capacity, double x0, double x1);
// Mass over the included bins (each maximal run of included bins once).
double ComputeMixtureIncludedMass(const MixtureHistogram* histogram, const double* p,
                                  std::int32_t capacity);
// N ln M with M the included mass, or -12000 (not times N) when M <= 0.
double ComputeSweepIncludedMassLogTerm(const MixtureHistogram* histogram, const double* p,
                                       std::int32_t capacity);
// The objective of the mixture fits: the included-mass term minus
// sum over included bins of n_i ln P_i (ln P_i = -12000 where P_i <= 0;
// bins with no counts add nothing).
double ComputeMixtureNegLogLikelihood(const MixtureHistogram* histogram, const double* p,
                                      std::int32_t capacity);
// The objective's value for a perfect fit: N ln N - sum n ln n over the
// included bins (n <= 0 taken as 1e-128), or -sum when N < 1.
double ComputeSweepHistogramSaturatedLikelihood(const MixtureHistogram* histogram);
double ComputeSelectionHistogramSaturatedLikelihood(const MixtureHistogram* histogram);

// The gradient (n entries) and Fisher information (n x n) of
// ComputeMixtureNegLogLikelihood at p, in closed form: the slopes of each
// term's mass in a bin are differences of the normal density at the bin's
// edges. n is the fit's parameter count (3 per term).
void ComputeMixtureScore(const MixtureHistogram* histogram, const double* p, std::int32_t n, double* gradient,
                         double (*information)[kFitParameterCapacity]);

// Method-table slots of the mixture kind (the same for every histogram).
void StepSweepHistogramFitParameters(double* p, std::int32_t pCapacity, double* direction,
                                     std::int32_t directionCapacity, std::int32_t n, double t);
void NormaliseSweepHistogramFitWeights(double* p, std::int32_t capacity, std::int32_t n);
bool GetSweepHistogramFitLinePoint(double t, std::int32_t n, const double* p, std::int32_t pCapacity,
                                   const double* direction, std::int32_t directionCapacity, double* out,
                                   std::int32_t outCapacity);
bool ExtrapolateSweepHistogramFitParameters(double* ptt, std::int32_t pttCapacity, std::int32_t n,
                                            double* pt, std::int32_t ptCapacity, const double* p,
                                            std::int32_t pCapacity, double* xit, std::int32_t xitCapacity);

// The terms (from 1, in order) whose standard deviation the job's end found
// collapsed: their number, written to terms (room for kMaxFitTerms).
std::int32_t ListCollapsedGaussianTerms(const FitJob* job, std::int32_t* terms);
// Whether the job's end found every term collapsed: then no term is to be
// removed, for the current levels are narrower than the bins can show.
bool AllGaussianTermsCollapsed(const FitJob* job);
// The limits of a fit of `terms` Gaussian terms: weights at 0 and above
// (they sum to 1), means on the range beyond which the progress step stops
// the fit, standard deviations at or above the least one, to which the
// engine raises them before it shows them (held).
void HoldGaussianMixtureParameters(FitParameterLimits* limits, std::int32_t terms, double lowestMean,
                                   double highestMean, double leastDeviation);
