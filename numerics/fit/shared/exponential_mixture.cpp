/*
 * Evaluates mixtures of exponentials on a histogram with logarithmic bins, and supplies the
 * callbacks with which the fit engine moves such a mixture's parameters. The bin probability is
 * the common base: the included mass, the likelihood, the score and the unseen-term test are all
 * built on it. Weights enter it as they stand, so the likelihood corrects for their scale through
 * the included mass. The stepping callbacks pass their work to shared helpers, with a predicate
 * that puts time constants and weights under the same positivity rule.
 */
#include "numerics/fit/shared/exponential_mixture.h"

#include <algorithm>
#include <cmath>

#include "numerics/fit/shared/binned_likelihood.h"
#include "numerics/fit/shared/fit_terms.h"
#include "numerics/fit/shared/parameter_slots.h"

namespace {

constexpr double kFloor = kFitParameterFloor;
// A term whose mass over the included bins is less than this share of its
// weight is out of the data's sight.
constexpr double kUnseenMassShare = 1e-12;
// Up to this x = (hi - lo) / tau the factor 1 - e^(-x) is taken from the
// rational approximation of e^x - 1.
constexpr double kSeriesLimit = 0.1;

// Each term takes two slots, hence half the capacity. Callers rely on this: a two-element array
// passed with capacity 2 is read as one term, whatever termCount says.
std::int32_t TermCount(const ExponentialHistogram* h, std::int32_t capacity) {
  return ClampTermCount(h->termCount, capacity / 2);
}

// Time constants and weights alike must stay positive.
bool EveryParameter(std::int32_t) { return true; }

bool Excluded(const ExponentialHistogram* h, std::int32_t i) { return h->excluded && h->excluded[i] != 0; }

// 1 - e^(-x) for 0 <= x <= 0.1: e^(-x) (e^x - 1) with e^x - 1 = 2xA / (B - xA).
double OneMinusExpSeries(double x) {
  // At x = 0.1, a is about 840.267 and b about 1681.934, so the quotient is 0.105171 and the
  // result 0.095163, which agrees with 1 - e^(-0.1) where the two branches meet.
  const double x2 = x * x;
  const double a = 840.0668525364832 + 20.001114158996458 * x2;
  const double b = 1680.1337050729664 + 180.01337040739003 * x2 + x2 * x2;
  return std::exp(-x) * (2.0 * x * a / (b - x * a));
}

}  // namespace

// The loops here count bins from 0, so bin i lies between edges i and i + 1. With firstDecade -5
// and decadesPerBin 0.1, edge 0 is 1e-5 s and edge 10 is 1e-4 s.
double GetExponentialBinEdge(const ExponentialHistogram* histogram, std::int32_t i) {
  return std::pow(10.0, histogram->firstDecade + i * histogram->decadesPerBin);
}

double GetFitExponentialBinProbability(const ExponentialHistogram* histogram, const double* p,
                                       std::int32_t capacity, double lo, double hi) {
  double sum = 0.0;
  const std::int32_t m = TermCount(histogram, capacity);
  for (std::int32_t j = 0; j < m; ++j) {
    const double tau = p[2 * j] < kFloor ? kFloor : p[2 * j];
    const double w = p[2 * j + 1];
    const double x = (hi - lo) / tau;
    const double share = x > kSeriesLimit ? 1.0 - std::exp(-x) : OneMinusExpSeries(x);
    // The chance of outlasting lo, times the share of those survivors that end before hi. For tau
    // = 1, w = 1, lo = 1 and hi = 2 this is 0.3679 * 0.6321 = 0.2325.
    sum += std::exp(-lo / tau) * w * share;
  }
  return sum;
}

double ComputeExponentialIncludedMass(const ExponentialHistogram* histogram, const double* p,
                                      std::int32_t capacity) {
  double mass = 0.0;
  std::int32_t next = 0, first = 0, last = 0;
  // Neighbouring bins share an edge, so their masses telescope and one evaluation covers a run. Of
  // five bins with bin 2 excluded, the runs 0-1 and 3-4 use edges 0 to 2 and 3 to 5.
  while (FindIncludedBinRun(histogram->excluded, histogram->binCount, &next, &first, &last))
    mass += GetFitExponentialBinProbability(histogram, p, capacity, GetExponentialBinEdge(histogram, first),
                                            GetExponentialBinEdge(histogram, last + 1));
  return mass;
}

double ComputeExponentialIncludedMassLogTerm(const ExponentialHistogram* histogram, const double* p,
                                             std::int32_t capacity) {
  // N ln M: with no count there is nothing to normalise, whatever the
  // mass, so the stand-in for the log of none does not apply.
  if (!(histogram->includedCount > 0)) return 0.0;
  const double mass = ComputeExponentialIncludedMass(histogram, p, capacity);
  if (!(mass > 0.0)) return kBinnedLogOfNothing;
  return histogram->includedCount * std::log(mass);
}

double ComputeExponentialNegLogLikelihood(const ExponentialHistogram* histogram, const double* p,
                                          std::int32_t capacity) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < histogram->binCount; ++i) {
    if (Excluded(histogram, i)) continue;
    const double n = histogram->counts[i];
    if (n == 0.0) continue;
    const double prob = GetFitExponentialBinProbability(histogram, p, capacity, GetExponentialBinEdge(histogram, i),
                                                        GetExponentialBinEdge(histogram, i + 1));
    sum += n * (prob > 0.0 ? std::log(prob) : kBinnedLogOfNothing);
  }
  // Scaling all weights by c adds n ln c per bin to the sum and N ln c to the mass term. These
  // cancel as long as includedCount equals the sum of the included counts.
  return ComputeExponentialIncludedMassLogTerm(histogram, p, capacity) - sum;
}

void ComputeExponentialScore(const ExponentialHistogram* histogram, const double* p, std::int32_t n,
                             double* gradient, double (*information)[kFitParameterCapacity]) {
  BinnedScore score;
  score.information = information != nullptr;
  // Bounded by n as well, so that no slope is written for a term outside the fit's parameters.
  const std::int32_t m = std::min(TermCount(histogram, kFitParameterCapacity), n / 2);
  score.n = n;
  double slope[kFitParameterCapacity] = {};
  for (std::int32_t i = 0; i < histogram->binCount; ++i) {
    if (Excluded(histogram, i)) continue;
    const double lo = GetExponentialBinEdge(histogram, i), hi = GetExponentialBinEdge(histogram, i + 1);
    double probability = 0.0;
    for (std::int32_t j = 0; j < m; ++j) {
      // With weight 1 the bin probability is the term's bare mass, which is also the slope of the
      // mixture's probability by that weight.
      const double unit[2] = {p[2 * j], 1.0};
      const double mass = GetFitExponentialBinProbability(histogram, unit, 2, lo, hi);
      const double tau = p[2 * j], w = p[2 * j + 1];
      double byTau = 0.0;
      // Below the floor the probability is computed with the floor itself and no longer depends on
      // tau, so the slope stays 0; this also keeps a tau of 0 out of the division.
      if (tau >= kFloor) byTau = (lo * std::exp(-lo / tau) - hi * std::exp(-hi / tau)) / (tau * tau);
      probability += w * mass;
      slope[2 * j] = w * byTau;
      slope[2 * j + 1] = mass;
    }
    // Bins without counts are passed on too, unlike in the likelihood's sum, because their
    // probability is still part of the included mass.
    AddBinToScore(&score, histogram->counts[i], probability, slope);
  }
  FinishBinnedScore(&score, histogram->includedCount, gradient, information);
}

bool ExponentialTermsUnseen(const ExponentialHistogram* histogram, const double* p, std::int32_t capacity) {
  const std::int32_t m = TermCount(histogram, capacity);
  // A shallow copy: it shares the counts and exclusion arrays with the caller's histogram and
  // differs in the term count alone.
  ExponentialHistogram single = *histogram;
  single.termCount = 1;
  for (std::int32_t j = 0; j < m; ++j) {
    // A term without weight adds nothing to any bin, so being out of sight does not count against
    // the fit.
    if (!(p[2 * j + 1] > 0.0)) continue;
    const double unit[2] = {p[2 * j], 1.0};
    // At unit weight the mass is itself the share. If the included bins start at 100 time
    // constants, it is at most e^(-100), about 4e-44, and the term is unseen.
    if (ComputeExponentialIncludedMass(&single, unit, 2) < kUnseenMassShare) return true;
  }
  for (std::int32_t i = 0; i < histogram->binCount; ++i) {
    if (Excluded(histogram, i) || histogram->counts[i] == 0.0) continue;
    if (!(GetFitExponentialBinProbability(histogram, p, capacity, GetExponentialBinEdge(histogram, i),
                                          GetExponentialBinEdge(histogram, i + 1)) > 0.0))
      return true;
  }
  return false;
}

double ComputeExponentialSaturatedLikelihood(const ExponentialHistogram* histogram) {
  return ComputeBinnedSaturatedLikelihood(histogram->counts, histogram->excluded, histogram->binCount,
                                          histogram->includedCount);
}

void StepFitExponentialParameters(double* p, std::int32_t, double* direction, std::int32_t, std::int32_t n,
                                  double t) {
  StepFitParametersKeeping(p, direction, n, t, EveryParameter);
}

void NormaliseFitExponentialWeights(double* p, std::int32_t, std::int32_t n) {
  double sum = 0.0;
  for (std::int32_t i = 1; i < n; i += 2) sum += p[i];
  // Keeps weights that are all 0 at 0 instead of turning them into NaN. Otherwise weights 1 and 3
  // become 0.25 and 0.75.
  if (sum == 0.0) sum = kFloor;
  for (std::int32_t i = 1; i < n; i += 2) p[i] /= sum;
}

bool GetFitExponentialTrialPoint(double t, std::int32_t n, const double* p, std::int32_t, const double* direction,
                                 std::int32_t, double* out, std::int32_t) {
  return GetFitLinePointKeeping(t, n, p, direction, out, EveryParameter);
}

bool GetFitExponentialExtrapolatedPoint(double* ptt, std::int32_t, std::int32_t n, double* pt, std::int32_t,
                                        const double* p, std::int32_t, double* xit, std::int32_t) {
  return ExtrapolateFitParametersKeeping(ptt, n, pt, p, xit, EveryParameter);
}

void HoldExponentialMixtureParameters(FitParameterLimits* limits, std::int32_t terms, double shortestTimeConstant,
                                      double longestTimeConstant) {
  const std::int32_t m = ClampTermCount(terms, kFitParameterCapacity / 2);
  for (std::int32_t j = 0; j < m; ++j) {
    limits->lower[2 * j] = shortestTimeConstant;
    limits->upper[2 * j] = longestTimeConstant;
    limits->lower[2 * j + 1] = 0.0;
    limits->upper[2 * j + 1] = HUGE_VAL;
    // Unheld parameters are not clipped by the engine before they are shown; leaving the time
    // constants free lets the progress step see one that has run out of range.
    limits->held[2 * j] = 0;
    limits->held[2 * j + 1] = 0;
  }
  // Marks slots 1, 3, 5 and so on as weights. The engine's Newton bounds use this to hold the
  // weights at 0 or above during that search, although held is 0 here.
  limits->weightFirst = 1;
  limits->weightStride = 2;
}
