#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "numerics/fit/shared/binned_likelihood.h"
#include "numerics/fit/shared/exponential_mixture.h"
#include "numerics/fit/shared/fit_engine.h"

namespace {

constexpr std::int32_t kCap = kFitParameterCapacity;

// A duration histogram with its own storage.
struct TestHistogram {
  std::vector<double> counts;
  std::vector<std::uint8_t> excluded;
  ExponentialHistogram view{};

  TestHistogram(double firstDecade, int binsPerDecade, int bins, int terms) : counts(bins, 0.0), excluded(bins, 0) {
    view.firstDecade = firstDecade;
    view.decadesPerBin = 1.0 / binsPerDecade;
    view.binCount = bins;
    view.termCount = terms;
    Sync();
  }
  void Sync() {
    view.counts = counts.data();
    view.excluded = excluded.data();
    double n = 0;
    for (int i = 0; i < view.binCount; ++i)
      if (!excluded[i]) n += counts[i];
    view.includedCount = n;
  }
};

// Mixture mass of (lo, hi) in long double: the reference for the bin probability.
long double ExactMass(const std::vector<double>& p, double lo, double hi) {
  long double sum = 0;
  for (std::size_t j = 0; j + 1 < p.size(); j += 2)
    sum += p[j + 1] * std::exp(-static_cast<long double>(lo) / p[j]) *
           -std::expm1(-static_cast<long double>(hi - lo) / p[j]);
  return sum;
}

TEST(ExponentialBins, ProbabilityAgreesWithTheExactMassOnBothSidesOfTheSeries) {
  TestHistogram h(-3, 10, 1, 2);
  const std::vector<double> p = {2e-3, 0.25, 0.5, 0.75};
  double q[kCap] = {};
  std::copy(p.begin(), p.end(), q);
  // (lo, x) with x = (hi - lo) / the first time constant; the second term's x
  // is 250 times smaller, so it takes the series for every row.
  struct Case {
    double lo, x, relative;
  } cases[] = {{1e-3, 1e-9, 1e-12}, {1e-3, 1e-4, 1e-12}, {1e-3, 0.05, 1e-10}, {1e-3, 0.1, 1e-7},
               {1e-3, 0.1000001, 1e-13}, {1e-3, 1.0, 1e-13}, {0.02, 30.0, 1e-12}};
  for (const Case& c : cases) {
    const double hi = c.lo + c.x * p[0];
    const long double exact = ExactMass(p, c.lo, hi);
    EXPECT_NEAR(GetFitExponentialBinProbability(&h.view, q, kCap, c.lo, hi), static_cast<double>(exact),
                c.relative * static_cast<double>(exact))
        << c.lo << " " << c.x;
  }
  // One term at x = 0.1 (series) and just above it (exact form): the two
  // forms meet to about 1e-7.
  TestHistogram one(-3, 10, 1, 1);
  const double q1[kCap] = {1.0, 1.0};
  const double series = GetFitExponentialBinProbability(&one.view, q1, kCap, 0.0, 0.1);
  const double exact = GetFitExponentialBinProbability(&one.view, q1, kCap, 0.0, 0.1000001);
  EXPECT_NEAR(series, -std::expm1(-0.1), 1e-7 * series);
  EXPECT_NEAR(exact, -std::expm1(-0.1000001), 1e-15);
  // A time constant of 0 counts as 1e-30: no mass, no division by zero.
  const double q0[kCap] = {0.0, 1.0};
  EXPECT_EQ(GetFitExponentialBinProbability(&one.view, q0, kCap, 1e-3, 2e-3), 0.0);
}

TEST(ExponentialBins, IncludedMassIsTakenOverRunsOfIncludedBins) {
  // 3 decades from 1 ms, 5 bins per decade; bins 0-2, 7 and the last 3 excluded.
  TestHistogram h(-3, 5, 15, 2);
  for (int i : {0, 1, 2, 7, 12, 13, 14}) h.excluded[i] = 1;
  const std::vector<double> p = {4e-3, 0.3, 0.2, 0.7};
  double q[kCap] = {};
  std::copy(p.begin(), p.end(), q);
  const auto edge = [](int i) { return std::pow(10.0, -3 + i / 5.0); };
  const long double expected = ExactMass(p, edge(3), edge(7)) + ExactMass(p, edge(8), edge(12));
  EXPECT_NEAR(ComputeExponentialIncludedMass(&h.view, q, kCap), static_cast<double>(expected), 1e-14);
  for (int i = 0; i <= 15; ++i) EXPECT_NEAR(GetExponentialBinEdge(&h.view, i), edge(i), 4e-15 * edge(i)) << i;
  // Everything excluded: no mass, but no count either, so nothing to
  // normalise and no penalty. Counts without mass get the fixed penalty.
  std::fill(h.excluded.begin(), h.excluded.end(), 1);
  h.Sync();
  EXPECT_EQ(ComputeExponentialIncludedMass(&h.view, q, kCap), 0.0);
  EXPECT_EQ(ComputeExponentialIncludedMassLogTerm(&h.view, q, kCap), 0.0);
  std::fill(h.excluded.begin(), h.excluded.end(), 0);
  h.counts[5] = 3;
  h.Sync();
  const double none[kCap] = {4e-3, 0.0};
  EXPECT_EQ(ComputeExponentialIncludedMassLogTerm(&h.view, none, kCap), kBinnedLogOfNothing);
}

TEST(ExponentialLikelihood, ReachesTheSaturatedValueOnlyForTheTrueMixture) {
  TestHistogram h(-4, 10, 40, 2);
  const std::vector<double> p = {3e-4, 0.6, 5e-3, 0.4};
  double q[kCap] = {};
  std::copy(p.begin(), p.end(), q);
  for (int i = 0; i < 40; ++i)
    h.counts[i] = 1e6 * static_cast<double>(ExactMass(p, std::pow(10.0, -4 + i / 10.0), std::pow(10.0, -4 + (i + 1) / 10.0)));
  h.excluded[0] = h.excluded[1] = 1;
  h.Sync();
  const double saturated = ComputeExponentialSaturatedLikelihood(&h.view);
  EXPECT_NEAR(ComputeExponentialNegLogLikelihood(&h.view, q, kCap), saturated, 1e-6 * std::fabs(saturated));
  for (double factor : {0.9, 1.1}) {
    double r[kCap] = {};
    std::copy(p.begin(), p.end(), r);
    r[2] *= factor;
    EXPECT_GT(ComputeExponentialNegLogLikelihood(&h.view, r, kCap), saturated + 1.0) << factor;
  }
  // A bin with counts and no probability costs n x 12000; the weights need
  // not sum to one, since the included mass divides them out.
  double scaled[kCap] = {p[0], 3 * p[1], p[2], 3 * p[3]};
  EXPECT_NEAR(ComputeExponentialNegLogLikelihood(&h.view, scaled, kCap),
              ComputeExponentialNegLogLikelihood(&h.view, q, kCap), 1e-12 * std::fabs(saturated));
  const double none[kCap] = {1e-9, 1.0};
  TestHistogram single(-4, 10, 40, 1);
  single.counts[39] = 2;
  single.Sync();
  // The mass of every bin underflows: the normaliser gives -12000 once, the
  // two counts 12000 each.
  EXPECT_EQ(ComputeExponentialNegLogLikelihood(&single.view, none, kCap), -12000.0 + 2 * 12000.0);
  // Bins that hold nothing: no count to fit, nothing to normalise, 0 even
  // where the mixture puts no mass on them.
  TestHistogram empty(-4, 10, 40, 1);
  empty.Sync();
  EXPECT_EQ(ComputeExponentialNegLogLikelihood(&empty.view, none, kCap), 0.0);
  EXPECT_EQ(ComputeExponentialNegLogLikelihood(&empty.view, q, kCap), 0.0);
}

// Terms the included bins cannot see leave the likelihood flat in their
// parameters; a fit that ends with one has not fitted the data. Bins from
// 1 us to 1 s, 10 per decade; those below 100 us excluded; counts from
// 200 us to 200 ms.
TEST(ExponentialLikelihood, TermsTheIncludedBinsCannotSee) {
  TestHistogram h(-6, 10, 60, 2);
  for (int i = 0; i < 20; ++i) h.excluded[i] = 1;
  for (int i = 23; i < 54; ++i) h.counts[i] = 100.0 - 2.0 * (i - 23);
  h.Sync();
  struct Case {
    const char* name;
    std::vector<double> p;  // tau, weight per term
    bool unseen;
  } cases[] = {
      {"terms over the counts", {1e-3, 0.6, 2e-2, 0.4}, false},
      {"a term of weight 0 anywhere", {1e-3, 1.0, 1e-9, 0.0}, false},
      // e^(-27) of its weight reaches the included bins: still seen.
      {"a term at the edge of sight", {1e-3, 0.5, 1e-4 / 27.0, 0.5}, false},
      {"a term far below the included bins", {1e-3, 0.5, 1e-6, 0.5}, true},
      {"a term's mass below 1e-12 of its weight", {1e-3, 0.5, 1e-4 / 28.0, 0.5}, true},
      // The term reaches the first included bins (e^(-10) of its weight),
      // but the longest counted dwells lie beyond it: their bins' probability
      // underflows to 0.
      {"counts beyond every term", {1e-5, 1.0}, true},
  };
  for (const Case& c : cases) {
    double q[kCap] = {};
    std::copy(c.p.begin(), c.p.end(), q);
    h.view.termCount = static_cast<std::int32_t>(c.p.size() / 2);
    EXPECT_EQ(ExponentialTermsUnseen(&h.view, q, kCap), c.unseen) << c.name;
  }
}

TEST(ExponentialCallbacks, StepNormaliseTrialPointExtrapolate) {
  // Step: every entry floored at 1e-30, the direction scaled to the move.
  double p[kCap] = {1e-3, 0.5, 2e-3, 0.5};
  double d[kCap] = {-2e-3, 0.25, 1e-3, -1.0};
  StepFitExponentialParameters(p, kCap, d, kCap, 4, 1.0);
  EXPECT_EQ(p[0], 1e-30);
  EXPECT_EQ(p[1], 0.75);
  EXPECT_EQ(p[2], 3e-3);
  EXPECT_EQ(p[3], 1e-30);
  EXPECT_EQ(d[0], -2e-3);
  // Normalise: only the odd entries (the weights).
  double w[kCap] = {2.0, 1.0, 4.0, 3.0};
  NormaliseFitExponentialWeights(w, kCap, 4);
  EXPECT_EQ(w[0], 2.0);
  EXPECT_EQ(w[2], 4.0);
  EXPECT_DOUBLE_EQ(w[1], 0.25);
  EXPECT_DOUBLE_EQ(w[3], 0.75);
  double zero[kCap] = {1.0, 0.0};
  NormaliseFitExponentialWeights(zero, kCap, 2);
  EXPECT_EQ(zero[1], 0.0);
  // Trial point: flagged by any negative entry, time constant or weight.
  struct Trial {
    double t;
    bool flagged;
  } trials[] = {{0.0, false}, {1.5, false}, {2.5, true}, {-3.0, true}};
  const double base[kCap] = {1.0, 0.5};
  const double dir[kCap] = {-0.5, 0.2};
  for (const Trial& c : trials) {
    double out[kCap] = {};
    EXPECT_EQ(GetFitExponentialTrialPoint(c.t, 2, base, kCap, dir, kCap, out, kCap), c.flagged) << c.t;
    EXPECT_DOUBLE_EQ(out[0], 1.0 - 0.5 * c.t);
  }
  // Extrapolation: 2p - pt + 1e-30; flagged when an entry falls below 1e-30.
  double ptt[kCap] = {}, pt[kCap] = {1.0, 0.5}, xit[kCap] = {};
  const double now[kCap] = {2.0, 0.25};
  // The weight lands exactly on 1e-30: not below, so not flagged.
  EXPECT_FALSE(GetFitExponentialExtrapolatedPoint(ptt, kCap, 2, pt, kCap, now, kCap, xit, kCap));
  EXPECT_DOUBLE_EQ(ptt[0], 3.0);
  EXPECT_EQ(ptt[1], 1e-30);
  EXPECT_EQ(pt[0], 2.0);
  EXPECT_EQ(xit[1], -0.25);
  double pt2[kCap] = {1.0, 0.5};
  const double lower[kCap] = {2.0, 0.2};
  EXPECT_TRUE(GetFitExponentialExtrapolatedPoint(ptt, kCap, 2, pt2, kCap, lower, kCap, xit, kCap));
}

// ---------------------------------------------------------------- a published reference
// 125 dwell times analysed by an independent published program: two
// exponentials with the density truncated to [min, max] of the data.
struct Dwells {
  std::vector<double> t;
  double lo = 0, hi = 0;
};

double TruncatedNegLogLikelihood(void* frame, const double* p, std::int32_t) {
  const auto* d = static_cast<const Dwells*>(frame);
  double mass = 0;
  for (int j = 0; j < 2; ++j) mass += p[2 * j + 1] * (std::exp(-d->lo / p[2 * j]) - std::exp(-d->hi / p[2 * j]));
  double sum = 0;
  for (double t : d->t) {
    double f = 0;
    for (int j = 0; j < 2; ++j) f += p[2 * j + 1] / p[2 * j] * std::exp(-t / p[2 * j]);
    sum += std::log(f / mass);
  }
  return -sum;
}

TEST(RealDataExponentialReference, UnbinnedLikelihoodAndPowellFitReproduceThePublishedValues) {
  const std::string path = std::string(HOLMIRA_DATA_DIR) + "/event_tables/intervals.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "the shared dwell list " << path << " is missing (HOLMIRA_DATA_DIR)";
  Dwells d;
  for (double v; in >> v;) d.t.push_back(v);
  ASSERT_EQ(d.t.size(), 125u);
  d.lo = *std::min_element(d.t.begin(), d.t.end());
  d.hi = *std::max_element(d.t.begin(), d.t.end());

  const double start[kCap] = {0.036, 0.2, 1.1, 0.8};
  EXPECT_NEAR(TruncatedNegLogLikelihood(&d, start, kCap), 87.31806715582867, 1e-9);

  const FitMethodTable table = {StepFitExponentialParameters, NormaliseFitExponentialWeights,
                                GetFitExponentialTrialPoint,  TruncatedNegLogLikelihood,
                                GetFitExponentialExtrapolatedPoint, nullptr, nullptr};
  FitJob job{};
  job.frame = &d;
  job.methods = &table;
  job.parameterCount = 4;
  std::copy(start, start + 4, job.parameters);
  for (int j = 0; j < 2; ++j) {
    job.directions[2 * j][2 * j] = start[2 * j] / 3;
    job.directions[2 * j + 1][2 * j + 1] = 1.0;
  }
  job.tolerance = 1e-10;
  job.maxIterations = 200;
  double value = 0;
  EXPECT_EQ(RunPowellFit(&job, &value), kFitConverged);
  EXPECT_NEAR(job.parameters[0], 0.03701, 1e-3 * 0.03701);
  EXPECT_NEAR(job.parameters[2], 1.0730, 1e-3 * 1.0730);
  EXPECT_NEAR(value, 87.2883, 1e-4);
}

}  // namespace
