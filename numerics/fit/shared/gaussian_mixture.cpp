/*
 * Evaluates a mixture of normal terms against a binned histogram: the negative log likelihood, its
 * score, and the parameter rules a fit needs. Bin masses are differences of ComputeErfcApprox
 * taken in TermMass; the likelihood sums their logs, and the score pairs the same masses with
 * their slopes. Parameters come in triples of weight, mean and deviation, so an index modulo 3
 * decides which rule applies. The histogram is only read, and nothing is kept between calls.
 */
#include "numerics/fit/shared/gaussian_mixture.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/binned_likelihood.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/parameter_slots.h"

namespace {

constexpr double kFloor = kFitParameterFloor;
constexpr double kErfcScale = 1.4142;

// Terms actually present in p: the histogram's count, bounded by the array.
std::int32_t TermCount(const MixtureHistogram* h, std::int32_t capacity) {
  // Integer division drops an incomplete triple: a capacity of 30 allows 10 terms, one of 8 allows
  // 2.
  return ClampTermCount(h->termCount, capacity / 3);
}

bool Excluded(const MixtureHistogram* h, std::int32_t i) { return h->excluded && h->excluded[i] != 0; }

// Phi(x1) - Phi(x0) of one normal term, x0 <= x1.
double TermMass(double mean, double sd, double x0, double x1) {
  // With a deviation of 0 or less the term becomes a step: a bin holding the mean inside it gets
  // the whole mass, and a bin edge exactly on the mean gives each neighbour half.
  const double s = kErfcScale * (sd > 0.0 ? sd : kFloor);
  const double z0 = (x0 - mean) / s;
  const double z1 = (x1 - mean) / s;
  // Below the mean both erfc values lie near 2 and their difference would lose its digits.
  // Mirrored, z0 = -6 and z1 = -5 subtract about 2e-17 from 1.5e-12 instead.
  if (z1 <= 0.0) return (ComputeErfcApprox(-z1) - ComputeErfcApprox(-z0)) / 2.0;
  return (ComputeErfcApprox(z0) - ComputeErfcApprox(z1)) / 2.0;
}

// The slopes of TermMass by the mean and by the standard deviation: with
// z = (x - mean) / s and s = 1.4142 sd, the mass is (erfc(z0) - erfc(z1)) / 2,
// and d erfc(z) = -2 / sqrt(pi) e^(-z^2) dz.
void TermMassSlopes(double mean, double sd, double x0, double x1, double* byMean, double* bySd) {
  // The chain rule gives dz/dmean = -1/s and dz/dsd = -z/sd, hence the division by s in one slope
  // and by sd in the other. For sd <= 0 the floor replaces sd, so the mass no longer depends on it
  // and that slope is 0.
  constexpr double kInverseRootPi = 0.5641895835477563;
  const double s = kErfcScale * (sd > 0.0 ? sd : kFloor);
  const double z0 = (x0 - mean) / s;
  const double z1 = (x1 - mean) / s;
  const double e0 = std::exp(-z0 * z0);
  const double e1 = std::exp(-z1 * z1);
  *byMean = kInverseRootPi * (e0 - e1) / s;
  *bySd = sd > 0.0 ? kInverseRootPi * (e0 * z0 - e1 * z1) / sd : 0.0;
}

// Parameter 7, for example, is the mean of the third term (7 % 3 = 1), so it may go negative; 6
// and 8 may not.
bool IsWeight(std::int32_t i) { return i % 3 == 0; }
bool MustStayPositive(std::int32_t i) { return i % 3 != 1; }

}  // namespace

// Numerator and denominator share their constant term, so the result at 0 is exactly 1, which
// makes the two halves of a term equal.
double ComputeErfcApprox(double x) {
  const double a = std::fabs(x);
  const double p = 440.4137358247522 +
                   a * (625.686535769683 +
                        a * (448.3171659914834 +
                             a * (191.84014058796686 +
                                  a * (50.991697628253206 + a * (7.923929828741545 + a * 0.5641999455982575)))));
  const double q =
      440.4137358247522 +
      a * (1122.6402201770466 +
           a * (1274.6672667576622 +
                a * (838.8103654784064 +
                     a * (347.12292881178433 + a * (90.87271120353704 + a * (14.045337305461139 + a))))));
  const double r = std::exp(-a * a) * p / q;
  return x < 0.0 ? 2.0 - r : r;
}

// Needs sd above 0: unlike TermMass, it puts no floor under the deviation before dividing.
double EvaluateGaussianDensity(double x, double weight, double mean, double sd) {
  const double d = x - mean;
  return weight / (std::sqrt(6.283185307178) * sd) * std::exp(-d * d / (2.0 * sd * sd));
}

double ComputeSweepGaussianMixtureBinMass(const MixtureHistogram* histogram, const double* p,
                                          std::int32_t capacity, double x0, double x1) {
  // TermMass wants its edges in ascending order, so reversed edges are swapped and the sign
  // restored, as for an integral: from 2 to 1 gives minus the mass from 1 to 2.
  const double sign = x1 >= x0 ? 1.0 : -1.0;
  const double lo = std::min(x0, x1), hi = std::max(x0, x1);
  double mass = 0.0;
  const std::int32_t m = TermCount(histogram, capacity);
  for (std::int32_t j = 0; j < m; ++j) mass += p[3 * j] * TermMass(p[3 * j + 1], p[3 * j + 2], lo, hi);
  return sign * mass;
}

double IntegrateSweepGaussianMixture(const MixtureHistogram* histogram, const double* p,
                                     std::int32_t capacity, double x0, double x1) {
  // Sharing this function with the included mass keeps both consistent: the probabilities of a run
  // of bins add up to the run's mass, but for rounding.
  return ComputeSweepGaussianMixtureBinMass(histogram, p, capacity, x0, x1);
}

double ComputeMixtureIncludedMass(const MixtureHistogram* histogram, const double* p,
                                  std::int32_t capacity) {
  const double w = histogram->binWidth;
  double mass = 0.0;
  // next carries the search position from one call to the next. With bin 2 of 0..4 excluded, the
  // runs are 0..1 and 3..4, and inner edges, which would cancel, are never evaluated.
  std::int32_t next = 0, first = 0, last = 0;
  // Bins first..last (0-based) span [origin + first w, origin + (last + 1) w].
  while (FindIncludedBinRun(histogram->excluded, histogram->binCount, &next, &first, &last))
    mass += ComputeSweepGaussianMixtureBinMass(histogram, p, capacity, histogram->origin + first * w,
                                               histogram->origin + (last + 1) * w);
  return mass;
}

double ComputeSweepIncludedMassLogTerm(const MixtureHistogram* histogram, const double* p,
                                       std::int32_t capacity) {
  // N ln M: with no count there is nothing to normalise, whatever the
  // mass, so the stand-in for the log of none does not apply.
  if (!(histogram->includedCount > 0)) return 0.0;
  const double mass = ComputeMixtureIncludedMass(histogram, p, capacity);
  // Written as a negated comparison so that a mass that is not a number also ends here instead of
  // reaching the logarithm.
  if (!(mass > 0.0)) return kBinnedLogOfNothing;
  return histogram->includedCount * std::log(mass);
}

double ComputeMixtureNegLogLikelihood(const MixtureHistogram* histogram, const double* p,
                                      std::int32_t capacity) {
  const double w = histogram->binWidth;
  double sum = 0.0;
  for (std::int32_t i = 0; i < histogram->binCount; ++i) {
    if (Excluded(histogram, i)) continue;
    const double n = histogram->counts[i];
    if (n == 0.0) continue;
    const double prob = IntegrateSweepGaussianMixture(histogram, p, capacity, histogram->origin + i * w,
                                                      histogram->origin + (i + 1) * w);
    sum += n * (prob > 0.0 ? std::log(prob) : kBinnedLogOfNothing);
  }
  // Doubling every weight adds ln 2 per count to both parts, so it cancels as long as
  // includedCount equals the sum of the included counts.
  return ComputeSweepIncludedMassLogTerm(histogram, p, capacity) - sum;
}

void ComputeMixtureScore(const MixtureHistogram* histogram, const double* p, std::int32_t n, double* gradient,
                         double (*information)[kFitParameterCapacity]) {
  BinnedScore score;
  score.information = information != nullptr;
  // Slopes of parameters beyond these terms keep their initial 0.
  const std::int32_t m = std::min(TermCount(histogram, kFitParameterCapacity), n / 3);
  score.n = n;
  double slope[kFitParameterCapacity] = {};
  const double w = histogram->binWidth;
  // Unlike the likelihood, this loop keeps bins without counts, because their mass still belongs
  // to the included mass and so to its slope.
  for (std::int32_t i = 0; i < histogram->binCount; ++i) {
    if (Excluded(histogram, i)) continue;
    const double x0 = histogram->origin + i * w, x1 = histogram->origin + (i + 1) * w;
    double probability = 0.0;
    for (std::int32_t j = 0; j < m; ++j) {
      const double weight = p[3 * j], mean = p[3 * j + 1], sd = p[3 * j + 2];
      const double mass = TermMass(mean, sd, std::min(x0, x1), std::max(x0, x1));
      double byMean = 0.0, bySd = 0.0;
      TermMassSlopes(mean, sd, x0, x1, &byMean, &bySd);
      probability += weight * mass;
      // The bin's probability is linear in the weight, so that slope is the bare mass. A weight of
      // 0 zeroes the other two slopes: the bins then say nothing about that term's mean or
      // deviation.
      slope[3 * j] = mass;
      slope[3 * j + 1] = weight * byMean;
      slope[3 * j + 2] = weight * bySd;
    }
    AddBinToScore(&score, histogram->counts[i], probability, slope);
  }
  // Must follow the last bin: gradient and information are handed over only here.
  FinishBinnedScore(&score, histogram->includedCount, gradient, information);
}

double ComputeSweepHistogramSaturatedLikelihood(const MixtureHistogram* histogram) {
  return ComputeBinnedSaturatedLikelihood(histogram->counts, histogram->excluded, histogram->binCount,
                                          histogram->includedCount);
}

double ComputeSelectionHistogramSaturatedLikelihood(const MixtureHistogram* histogram) {
  return ComputeSweepHistogramSaturatedLikelihood(histogram);
}

void StepSweepHistogramFitParameters(double* p, std::int32_t, double* direction, std::int32_t,
                                     std::int32_t n, double t) {
  // direction is scaled by t in place but not shortened when the floor catches a parameter: 0.2
  // with a step of -0.5 ends at 1e-30, while direction keeps -0.5.
  StepFitParametersKeeping(p, direction, n, t, MustStayPositive);
}

void NormaliseSweepHistogramFitWeights(double* p, std::int32_t, std::int32_t n) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i)
    if (IsWeight(i)) sum += p[i];
  // Avoids 0 / 0 when all weights are 0; they then stay 0. Otherwise weights 2 and 6 become 0.25
  // and 0.75.
  if (sum == 0.0) sum = kFloor;
  for (std::int32_t i = 0; i < n; ++i)
    if (IsWeight(i)) p[i] /= sum;
}

bool GetSweepHistogramFitLinePoint(double t, std::int32_t n, const double* p, std::int32_t,
                                   const double* direction, std::int32_t, double* out, std::int32_t) {
  // The point is flagged, not corrected: from 0.2 along -0.5, t = 0.5 writes -0.05 and returns
  // true.
  return GetFitLinePointKeeping(t, n, p, direction, out, MustStayPositive);
}

bool ExtrapolateSweepHistogramFitParameters(double* ptt, std::int32_t, std::int32_t n, double* pt,
                                            std::int32_t, const double* p, std::int32_t, double* xit,
                                            std::int32_t) {
  // pt is overwritten with p after use, so call this once per step: pt = 1 and p = 3 give ptt = 5,
  // xit = 2 and pt = 3, and a repeat would give xit = 0.
  return ExtrapolateFitParametersKeeping(ptt, n, pt, p, xit, MustStayPositive);
}

std::int32_t ListCollapsedGaussianTerms(const FitJob* job, std::int32_t* terms) {
  const std::int32_t m = ClampTermCount(job->parameterCount / 3, kMaxFitTerms);
  std::int32_t count = 0;
  // The flag is read at the deviation's slot: collapsed[5] reports term 2.
  for (std::int32_t j = 0; j < m; ++j)
    if (job->collapsed[3 * j + 2] != 0) terms[count++] = j + 1;
  return count;
}

bool AllGaussianTermsCollapsed(const FitJob* job) {
  std::int32_t terms[kMaxFitTerms] = {};
  const std::int32_t count = ListCollapsedGaussianTerms(job, terms);
  // Without count > 0, a job of no terms would count as wholly collapsed.
  return count > 0 && count == ClampTermCount(job->parameterCount / 3, kMaxFitTerms);
}

void HoldGaussianMixtureParameters(FitParameterLimits* limits, std::int32_t terms, double lowestMean,
                                   double highestMean, double leastDeviation) {
  const std::int32_t m = ClampTermCount(terms, kFitParameterCapacity / 3);
  for (std::int32_t j = 0; j < m; ++j) {
    limits->lower[3 * j] = 0.0;
    limits->upper[3 * j] = HUGE_VAL;
    limits->lower[3 * j + 1] = lowestMean;
    limits->upper[3 * j + 1] = highestMean;
    limits->lower[3 * j + 2] = leastDeviation;
    limits->upper[3 * j + 2] = HUGE_VAL;
    limits->held[3 * j] = 0;
    limits->held[3 * j + 1] = 0;
    // Only deviations are held, so the Newton step applies their limits through this flag and
    // those of the weights through the stride below; it treats the means as unbounded.
    limits->held[3 * j + 2] = 1;
  }
  limits->weightFirst = 0;
  limits->weightStride = 3;
}
