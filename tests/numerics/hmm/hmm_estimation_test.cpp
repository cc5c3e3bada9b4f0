// Estimation as a whole: what a converged run recovers, and the run's
// behaviour through its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

using hmmtest::ModelSpec;

// Runs iterations until convergence; returns the final status.
HmmStatus Iterate(HmmRunRecord* r, int limit, int* iterations = nullptr) {
  HmmStatus status = 0;
  int i = 0;
  for (; i < limit; ++i) {
    status = RunHmmIteration(r);
    // Status 1 means converged and the other non-zero values report a failure, so both end the
    // loop. A return of 0 means the limit ran out first, which is why callers assert 1 and not 0.
    if (status != 0) break;
  }
  if (iterations) *iterations = i + 1;
  return status;
}

// ------------------------------------------------------------ one state

// With one state the model is y_t - mu = sum phi_k (y_(t-k) - mu) + e_t: its
// fixed point is the conditional least-squares fit, i.e. the ordinary
// regression of y_t on (1, y_(t-1), .., y_(t-p)).
TEST(OneState, ConvergesToTheLeastSquaresArFit) {
  ModelSpec truth;
  truth.levels = {1.5e-12};
  truth.rates = {{0}};
  truth.pi = {1};
  truth.sigma = 0.5e-12;
  truth.phi = {0.5, -0.3};
  const int T = 20000;
  const std::vector<float> y = hmmtest::GenerateChain(truth, 1e-4, T, 21).y;

  hmmtest::Run run;
  ModelSpec start = truth;
  // The data keep their true level of 1.5 pA; only the starting model is moved to zero, so the run
  // has to find the level from the samples.
  start.levels = {0.0};  // the closed state the checks ask for
  start.phi = {0.1, 0.0};
  start.sigma = 1e-12;
  run.SetModel(start);
  run.SetSettings(1e-4, false, 1000, 1e-13);
  run.AddSegment(y);
  HmmRunRecord* r = run.record();
  // The order matters: preparation creates r->estimator, and both validation and iteration answer
  // 5 without one.
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  ASSERT_EQ(Iterate(r, 400), 1);

  // Normal equations of the regression, in units of pA to keep them tame.
  const int p = 2;
  double g[3][3] = {}, b[3] = {};
  // The first p samples have no full history, so they serve only as regressors. This leaves T - p
  // equations, the divisor used for sigma further down.
  for (int t = p; t < T; ++t) {
    const double x[3] = {1.0, y[t - 1] * 1e12, y[t - 2] * 1e12};
    for (int i = 0; i < 3; ++i) {
      // Accumulates X'y here and X'X in the next loop; the factor 1e12 brings the samples to order
      // one, so the determinants are not products of tiny numbers.
      b[i] += x[i] * y[t] * 1e12;
      for (int j = 0; j < 3; ++j) g[i][j] += x[i] * x[j];
    }
  }
  std::vector<std::vector<double>> gm = {{g[0][0], g[0][1], g[0][2]}, {g[1][0], g[1][1], g[1][2]},
                                         {g[2][0], g[2][1], g[2][2]}};
  // Solve by Cramer's rule for three unknowns.
  auto det = [](const std::vector<std::vector<double>>& m) {
    // Expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    auto mk = gm;
    // Cramer's rule: column k of a fresh copy of the matrix is replaced by the right-hand side,
    // and the ratio of determinants is the k-th unknown.
    for (int i = 0; i < 3; ++i) mk[i][k] = b[i];
    coef[k] = det(mk) / det(gm);
  }
  double rss = 0.0;
  for (int t = p; t < T; ++t) {
    const double e = y[t] * 1e12 - coef[0] - coef[1] * y[t - 1] * 1e12 - coef[2] * y[t - 2] * 1e12;
    rss += e * e;
  }
  // The regression intercept is mu (1 - phi1 - phi2), so it is divided back to give the level.
  // With the true values it would be 1.5 * (1 - 0.5 + 0.3) = 1.2 pA, and 1.2 / 0.8 = 1.5 pA. The
  // last factor returns from pA to A.
  const double mean = coef[0] / (1.0 - coef[1] - coef[2]) * 1e-12;
  // The divisor is the number of residuals, with no correction for the three fitted coefficients,
  // as in a maximum-likelihood estimate.
  const double sigma = std::sqrt(rss / (T - p)) * 1e-12;
  // The reference is the regression on the same samples, not the true model. That is why 1e-6 can
  // be asked for, although 20000 samples fix an AR coefficient only to a few thousandths.
  EXPECT_NEAR(r->arCoefficients[0], coef[1], 1e-6);
  EXPECT_NEAR(r->arCoefficients[1], coef[2], 1e-6);
  EXPECT_NEAR(r->stateValues[0].level, mean, 1e-6 * std::fabs(mean));
  EXPECT_NEAR(r->backgroundNoiseStd, sigma, 1e-6 * sigma);
}

// ------------------------------------------------------------ recovery

struct Recovered {
  ModelSpec truth;
  std::vector<int> occupancy;
};

// Standard error of a level averaged over the samples spent in one state, used to scale the
// tolerances. For sigma 0.5 pA, phi 0.3 and about 133000 samples it is 0.714 / 365 = 0.002 pA. The
// occupancy must be above zero, or the tolerance becomes infinite and the check says nothing.
double StandardError(const ModelSpec& m, int state, int occupancy) {
  double phiSum = 0.0;
  for (double f : m.phi) phiSum += f;
  // Correlated noise averages out as if each sample had the standard deviation sigma / |1 - sum
  // phi|: 0.5 / 0.7 = 0.714 pA for phi = 0.3.
  const double b = m.sigma / std::fabs(1.0 - phiSum);
  // Excess noise is a separate source, so its variance is added to the background's; a model with
  // no excess list counts as having none.
  const double e = m.excess.empty() ? 0.0 : m.excess[state];
  return std::sqrt(b * b + e * e) / std::sqrt(static_cast<double>(occupancy));
}

TEST(Recovery, RatesAndLevelsOfATwoStateChain) {
  ModelSpec truth;
  truth.levels = {0.0, -2e-12};
  truth.excess = {0.0, 0.0};
  truth.pi = {1, 0};
  truth.rates = {{0, 200}, {400, 0}};
  truth.sigma = 0.5e-12;
  truth.phi = {0.3};
  const double dt = 1e-4;
  const int T = 200000;
  const hmmtest::Generated g = hmmtest::GenerateChain(truth, dt, T, 31);
  int open = 0;
  // The states are numbered 0 and 1, so their sum is the number of samples spent in state 1, and T
  // - open is the number in state 0.
  for (int s : g.states) open += s;

  ModelSpec start = truth;
  // Levels, rates, noise, filter and initial probabilities all start away from the truth, and the
  // two rates even start in the wrong order of size, so a run that barely moves cannot pass.
  start.levels = {0.0, -1.6e-12};
  start.rates = {{0, 300}, {250, 0}};
  start.sigma = 0.7e-12;
  start.phi = {0.1};
  start.pi = {0.5, 0.5};
  hmmtest::Run run;
  run.SetModel(start);
  run.SetSettings(dt, false, 5000);
  run.AddSegment(g.y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  ASSERT_EQ(Iterate(r, 200), 1);
  // With 200 * 1e-4 = 0.02 exits per sample and about 133000 samples in state 0, some 2700
  // transitions are seen. Their relative scatter is about 2 percent, so 5 percent leaves room for
  // chance.
  EXPECT_NEAR(r->rates[0][1], 200.0, 0.05 * 200.0);
  EXPECT_NEAR(r->rates[1][0], 400.0, 0.05 * 400.0);
  EXPECT_NEAR(r->stateValues[0].level, 0.0, 3 * StandardError(truth, 0, T - open));
  EXPECT_NEAR(r->stateValues[1].level, -2e-12, 3 * StandardError(truth, 1, open));
  EXPECT_NEAR(r->arCoefficients[0], 0.3, 0.02);
  EXPECT_NEAR(r->backgroundNoiseStd, 0.5e-12, 0.02e-12);
  // The most probable states follow the true ones almost everywhere.
  int agree = 0;
  for (int t = 0; t < T; ++t) agree += run.states(0)[t] == g.states[t];
  EXPECT_GT(agree, 0.97 * T);
}

TEST(Recovery, DriftRampAndExcessNoise) {
  ModelSpec truth;
  truth.levels = {0.0, -2e-12};
  truth.excess = {0.0, 0.6e-12};
  truth.pi = {1, 0};
  truth.rates = {{0, 150}, {300, 0}};
  truth.sigma = 0.5e-12;
  truth.phi = {0.3};
  const double dt = 1e-4;
  const int T = 200000;
  std::vector<double> ramp(T);
  // The baseline climbs from 0.2 pA to almost 1.2 pA, half the distance between the two levels, so
  // a constant baseline could not account for it.
  for (int t = 0; t < T; ++t) ramp[t] = 0.2e-12 + 1e-12 * t / T;
  const hmmtest::Generated g = hmmtest::GenerateChain(truth, dt, T, 41, ramp);
  int open = 0;
  for (int s : g.states) open += s;

  ModelSpec start = truth;
  start.levels = {0.0, -1.5e-12};
  start.excess = {0.0, 0.3e-12};
  start.rates = {{0, 250}, {200, 0}};
  start.sigma = 0.7e-12;
  start.phi = {0.1};
  hmmtest::Run run;
  run.SetModel(start);
  run.SetSettings(dt, true, 5000);
  run.AddSegment(g.y, 0.2e-12);  // the baseline the user gives as a start
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  ASSERT_EQ(Iterate(r, 300), 1);
  EXPECT_NEAR(r->rates[0][1], 150.0, 0.05 * 150.0);
  EXPECT_NEAR(r->rates[1][0], 300.0, 0.05 * 300.0);
  EXPECT_NEAR(r->stateValues[1].excessNoiseStd, 0.6e-12, 0.05 * 0.6e-12);
  // Exact equality is meant here and on the next line: state 0 is the reference, keeping its zero
  // excess noise and zero level, while the baseline takes up what all states share.
  EXPECT_EQ(r->stateValues[0].excessNoiseStd, 0.0);
  EXPECT_EQ(r->stateValues[0].level, 0.0);
  // The extra 0.02 pA allows for the baseline, which is itself estimated and against which the
  // level is measured.
  EXPECT_NEAR(r->stateValues[1].level, -2e-12, 3 * StandardError(truth, 1, open) + 0.02e-12);
  const SelectedSegment& seg = run.segment(0);
  ASSERT_EQ(seg.blockLength, 5000);
  // 200000 samples in blocks of 5000 make 40 blocks, and a node at both ends of each makes 41.
  ASSERT_EQ(seg.nodeCount, 41);
  for (int j = 0; j < seg.nodeCount; ++j) {
    // The last node falls on 40 * 5000 = 200000, one past the final sample, so it is compared with
    // the ramp at T - 1.
    const int t = std::min(j * seg.blockLength, T - 1);
    EXPECT_NEAR(seg.baselineNodes[j], ramp[t], 0.05e-12) << "node " << j;
  }
}

// ------------------------------------------------------------ run behaviour

ModelSpec SmallModel() {
  ModelSpec m;
  // The levels lie four sigma apart, so the states are well separated. The tests below use this
  // model both to generate data and as the starting point.
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, 0.0};
  m.pi = {0.5, 0.5};
  m.rates = {{0, 300}, {500, 0}};
  m.sigma = 0.5e-12;
  m.phi = {0.3};
  return m;
}

TEST(RunEntries, ConvergenceFollowsTheTransitionMatrixDistance) {
  hmmtest::Run run;
  const ModelSpec m = SmallModel();
  run.SetModel(m);
  run.SetSettings(1e-4, false, 500, 1e-6);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 20000, 51).y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmEstimator* est = r->estimator;
  for (int i = 0; i < 200; ++i) {
    // Kept before the call because the iteration overwrites the rates. The transition matrix is I
    // + dt * Q, so a rate of 300 gives 0.03 per sample; only the off-diagonal entries are read
    // later.
    double before[2][2];
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) before[a][b] = r->samplingInterval * r->rates[a][b] + (a == b);
    const HmmStatus status = RunHmmIteration(r);
    ASSERT_TRUE(status == 0 || status == 1) << status;
    double d = 0.0;
    for (int a = 0; a < 2; ++a) {
      const int b = 1 - a;
      const double now = est->markov->transitions[a][b];
      // Squared change relative to the size of the entries. A step from 0.03 to 0.031 adds 1e-6 /
      // 0.061 = 1.6e-5, which alone would be a distance of 0.004, far above the limit of 2e-6.
      d += (before[a][b] - now) * (before[a][b] - now) / (before[a][b] + now);
    }
    d = std::sqrt(d);
    // Converged exactly when the distance falls below N x tolerance.
    if (std::fabs(d - 2e-6) > 1e-9) {
      // Comparing two booleans checks both directions: no early stop and no late one. Distances
      // within 1e-9 of the limit are skipped, since rounding could tip them either way.
      EXPECT_EQ(status == 1, d < 2e-6) << "iteration " << i << " d=" << d;
    }
    if (status == 1) {
      // Convergence puts the counter back to zero, so the workspace no longer counts as being in
      // the middle of a run.
      EXPECT_EQ(est->workspace->iteration, 0);
      return;
    }
    // The counter runs one ahead of the completed iterations: it reads 2 after the first one,
    // where i is 0.
    EXPECT_EQ(est->workspace->iteration, i + 2);
  }
  // Without this, a run that never reported convergence would leave the loop and pass.
  FAIL() << "no convergence";
}

TEST(RunEntries, DriftKeepsTheClosedLevelAtZeroAndMovesTheNodes) {
  hmmtest::Run run;
  ModelSpec m = SmallModel();
  run.SetModel(m);
  run.SetSettings(1e-4, true, 500);
  // The samples carry a constant 0.7 pA while the baseline starts at zero, so the whole offset has
  // to be found by the iterations.
  std::vector<double> offset(5000, 0.7e-12);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 5000, 61, offset).y, 0.0);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  // The offset is taken up by the baseline at once and stays there: the
  // node update and the recentring of the levels must not both add it.
  for (int i = 0; i < 5; ++i) {
    const HmmStatus status = RunHmmIteration(r);
    ASSERT_TRUE(status == 0 || status == 1);
    EXPECT_EQ(r->stateValues[0].level, 0.0);
    double mean = 0.0;
    for (int j = 0; j < run.segment(0).nodeCount; ++j) mean += run.segment(0).baselineNodes[j];
    mean /= run.segment(0).nodeCount;
    // If both updates added the offset, the mean would head for 1.4 pA, well beyond this bound.
    EXPECT_LT(mean, 0.75e-12) << "iteration " << i;  // never beyond the offset
    // The first two iterations may still be settling; from the third on, both the baseline and the
    // open level must be in place.
    if (i >= 2) {
      EXPECT_NEAR(mean, 0.7e-12, 0.02e-12) << "iteration " << i;
      EXPECT_NEAR(r->stateValues[1].level, -2e-12, 0.02e-12) << "iteration " << i;
    }
  }
  // With drift off the nodes are made but stay where they started.
  hmmtest::Run off;
  off.SetModel(m);
  off.SetSettings(1e-4, false, 500);
  // The data have no offset but the baseline starts at 0.25 pA, so any node update would pull it
  // away from there and break the exact comparison below.
  off.AddSegment(hmmtest::GenerateChain(m, 1e-4, 5000, 61).y, 0.25e-12);
  ASSERT_EQ(PrepareHmmEstimator(off.record(), 0), 0);
  ASSERT_EQ(ValidateHmmParameters(off.record()), 0);
  ASSERT_LE(RunHmmIteration(off.record()), 1);
  for (int j = 0; j < off.segment(0).nodeCount; ++j) EXPECT_EQ(off.segment(0).baselineNodes[j], 0.25e-12);
}

TEST(RunEntries, BySegmentRunPreparesOnceAndResetsPerSegment) {
  const ModelSpec m = SmallModel();
  hmmtest::Run run;
  run.SetModel(m);
  run.SetSettings(1e-4, true, 300);
  // The segments grow from 3000 to 3500 and 4000 samples, so each one is longer than the one
  // before.
  for (int s = 0; s < 3; ++s) run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 3000 + 500 * s, 70 + s).y);
  HmmRunRecord* r = run.record();
  run.UseSegments(0, 1);
  // Preparation sees only the first segment of 3000 samples, so the longest length is given here;
  // the estimator is kept for all three segments and must fit the last.
  r->longestSegmentLength = 4000;
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  HmmEstimator* est = r->estimator;
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  for (int s = 0; s < 3; ++s) {
    if (s > 0) {
      // Freed while the old segment is still selected; only then does the selection move on and
      // get arrays of its own.
      FreeHmmSegmentBuffers(r);
      EXPECT_EQ(run.segment(s - 1).baselineNodes, nullptr);
      EXPECT_EQ(run.segment(s - 1).hatWeights, nullptr);
      run.UseSegments(s, 1);
      ASSERT_EQ(PrepareHmmSegments(r, 0), 0);
      // The estimator is reused, so it is reset and the parameters are validated again before the
      // new segment's first iteration.
      ASSERT_EQ(ResetHmmEstimator(r), 0);
      ASSERT_EQ(ValidateHmmParameters(r), 0);
    }
    ASSERT_NE(run.segment(s).baselineNodes, nullptr);
    EXPECT_EQ(r->estimator, est);  // the meta-state structures stay
    HmmStatus status = 0;
    for (int i = 0; i < 30 && status == 0; ++i) status = RunHmmIteration(r);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_NE(run.states(s)[0], -1);  // this segment's states were written
  }
  FreeHmmEstimator(r, 0);
  EXPECT_EQ(r->estimator, nullptr);
  EXPECT_EQ(run.segment(2).baselineNodes, nullptr);
  EXPECT_EQ(HmmArrayBytesInUse(), 0);
}

TEST(RunEntries, FreeWithoutEstimatorStillFreesTheBaselineArrays) {
  hmmtest::Run run;
  run.SetModel(SmallModel());
  run.SetSettings(1e-4, true, 100);
  run.AddSegment(std::vector<float>(1000, 0.0f));
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  HmmEstimator* est = r->estimator;
  // The pointer is set aside, not lost: it goes back into the record below so that the estimator
  // itself can be freed.
  r->estimator = nullptr;
  FreeHmmEstimator(r, 0);  // frees the segment arrays only
  EXPECT_EQ(run.segment(0).baselineNodes, nullptr);
  EXPECT_EQ(run.segment(0).hatWeights, nullptr);
  r->estimator = est;
  FreeHmmEstimator(r, 0);
  FreeHmmEstimator(r, 0);  // harmless twice
  EXPECT_EQ(r->estimator, nullptr);
}

TEST(RunEntries, RefusedRecords) {
  struct Case {
    const char* name;
    void (*mutate)(HmmRunRecord*);
    HmmStatus expected;
  } cases[] = {
      {"no states", [](HmmRunRecord* r) { r->stateCount = 0; }, kHmmBadModelSize},
      {"too many states", [](HmmRunRecord* r) { r->stateCount = 51; }, kHmmBadModelSize},
      {"no AR coefficients", [](HmmRunRecord* r) { r->arOrder = 0; }, kHmmBadModelSize},
      {"AR order above the record", [](HmmRunRecord* r) { r->arOrder = 51; }, kHmmBadModelSize},
      {"AR order 16 with excess noise",
       [](HmmRunRecord* r) {
         r->arOrder = 16;
         // The small model has no excess noise, so this line is what brings it into the case; the
         // next case combines the same order with continuous time instead.
         r->stateValues[1].excessNoiseStd = 1e-13;
       },
       kHmmArOrderUnsupported},
      {"AR order 16 in continuous time",
       [](HmmRunRecord* r) {
         r->arOrder = 16;
         r->continuousTime = -1;
       },
       kHmmArOrderUnsupported},
      {"no segments", [](HmmRunRecord* r) { r->segmentCount = 0; }, 5},
      {"segment without samples", [](HmmRunRecord* r) { r->segments[0].samples = nullptr; }, 5},
      {"empty segment", [](HmmRunRecord* r) { r->segments[0].sampleCount = 0; }, 5},
      {"points per vertex 0", [](HmmRunRecord* r) { r->pointsPerVertex = 0; }, kHmmBadPointsPerVertex},
      {"negative points per vertex", [](HmmRunRecord* r) { r->pointsPerVertex = -500; }, kHmmBadPointsPerVertex},
      {"points per vertex beyond memory", [](HmmRunRecord* r) { r->pointsPerVertex = 2000000000; }, 4},
      {"no sampling interval", [](HmmRunRecord* r) { r->samplingInterval = 0.0; }, 5},
      {"too many meta-states",
       [](HmmRunRecord* r) {
         // 50 states pass the size check that refuses 51, so it is the combination with the AR
         // order that is too large. The answer is 4, the status of a failed allocation, and not a
         // bad model size.
         r->stateCount = 50;
         r->arOrder = 6;
         for (int i = 0; i < 50; ++i)
           for (int j = 0; j < 50; ++j) r->rates[i][j] = i == j ? 0.0 : 1.0;
       },
       4},
  };
  for (const Case& c : cases) {
    hmmtest::Run run;
    run.SetModel(SmallModel());
    run.SetSettings(1e-4, true, 100);
    run.AddSegment(std::vector<float>(1000, 0.0f));
    // Each case changes a freshly built record that is otherwise valid, so the status can be put
    // down to that one change.
    c.mutate(run.record());
    EXPECT_EQ(PrepareHmmEstimator(run.record(), 0), c.expected) << c.name;
    EXPECT_EQ(run.record()->estimator, nullptr) << c.name;
    EXPECT_EQ(run.segment(0).baselineNodes, nullptr) << c.name;
  }
  EXPECT_EQ(HmmArrayBytesInUse(), 0);
}

TEST(RunEntries, EntriesRefuseWithoutAnEstimatorTwiceOrForAnotherShape) {
  hmmtest::Run run;
  run.SetModel(SmallModel());
  run.SetSettings(1e-4, false, 100);
  run.AddSegment(std::vector<float>(500, 0.0f));
  HmmRunRecord* r = run.record();
  EXPECT_EQ(RunHmmIteration(r), 5);
  EXPECT_EQ(ValidateHmmParameters(r), 5);
  EXPECT_EQ(ResetHmmEstimator(r), 5);
  EXPECT_EQ(PrepareHmmSegments(r, 0), 5);
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  EXPECT_EQ(PrepareHmmEstimator(r, 0), kHmmPreparedOtherwise);  // already prepared
  EXPECT_NE(r->estimator, nullptr);                             // and still usable
  r->stateCount = 3;  // not the shape it was built for
  // The shape is compared on every entry, because the estimator's arrays were sized for two
  // states; restoring the count makes it match again.
  EXPECT_EQ(RunHmmIteration(r), kHmmPreparedOtherwise);
  EXPECT_EQ(ValidateHmmParameters(r), kHmmPreparedOtherwise);
  EXPECT_EQ(PrepareHmmSegments(r, 0), kHmmPreparedOtherwise);
  r->stateCount = 2;
  r->arOrder += 1;
  EXPECT_EQ(RunHmmIteration(r), kHmmPreparedOtherwise);
  r->arOrder -= 1;
  r->stateCount = 2;
  // Only the count grows while the vector still holds 500 samples, so the refusal has to come
  // before any sample is read.
  run.segment(0).sampleCount = 600;  // longer than the buffers made for it
  EXPECT_EQ(RunHmmIteration(r), 5);
}

TEST(RunEntries, UnusableSamplesEndWithVanishedLikelihoodAndKeepTheModel) {
  // The first value is finite but some 1e42 standard deviations from both levels, so its density
  // underflows to zero in every state; the second makes the density itself undefined.
  const float bad[] = {1e30f, std::nanf("")};
  for (float v : bad) {
    hmmtest::Run run;
    const ModelSpec m = SmallModel();
    run.SetModel(m);
    run.SetSettings(1e-4, false, 500);
    std::vector<float> y = hmmtest::GenerateChain(m, 1e-4, 2000, 81).y;
    // The bad sample sits inside the segment, so the pass has already gone through good samples
    // when it meets it.
    y[700] = v;
    run.AddSegment(y);
    HmmRunRecord* r = run.record();
    ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
    ASSERT_EQ(ValidateHmmParameters(r), 0);
    const double rate = r->rates[0][1];
    EXPECT_EQ(RunHmmIteration(r), 2) << v;
    EXPECT_EQ(r->rates[0][1], rate);
    // The vanished likelihood must not reach the record as minus infinity or NaN.
    EXPECT_TRUE(std::isfinite(r->logLikelihood));
    EXPECT_EQ(r->estimator->workspace->iteration, 0);
  }
}

TEST(RunEntries, FailedNoiseEstimateKeepsTheNoiseParameters) {
  hmmtest::Run run;
  ModelSpec m = SmallModel();
  m.excess = {0.0, 0.4e-12};
  run.SetModel(m);
  run.SetSettings(1e-4, false, 500);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 3000, 91).y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmEstimator* est = r->estimator;
  // The steps of an iteration are called by hand up to the segment sums, so that the filters can
  // be replaced before the noise estimate uses them.
  ASSERT_EQ(PrepareEmIteration(est), 0);
  HmmWorkspace* ws = est->workspace;
  ASSERT_EQ(RunForwardBackward(est, &ws->passes[0], &ws->segmentSums[0], 0, run.samples(0).data(), false, nullptr), 0);
  AddSegmentSums(est, &ws->segmentSums[0], &run.segment(0));
  // Prediction-error filters that no autocovariance has: the fitted one has
  // a negative variance, which Levinson-Durbin refuses.
  for (int i = 0; i < est->workspace->metaStateCount; ++i) {
    // AR order 1 gives two coefficients per meta-state. The filter 1, -2 stands for an AR
    // coefficient of 2, whose variance would be sigma^2 / (1 - 4) = -sigma^2 / 3.
    est->workspace->filters[i * 2] = 1.0;
    est->workspace->filters[i * 2 + 1] = -2.0;
  }
  const HmmMarkovParameters before = *est->markov;
  // The refusal must come before any result is stored: background noise, AR coefficient,
  // autocovariance and excess noise all have to match the values from before the call.
  EXPECT_EQ(EstimateConstrainedNoise(est), 5);
  EXPECT_EQ(est->markov->backgroundStd, before.backgroundStd);
  EXPECT_EQ(est->markov->arCoefficients[0], before.arCoefficients[0]);
  EXPECT_EQ(est->markov->autocovariance[0], before.autocovariance[0]);
  EXPECT_EQ(est->markov->excessStd[1], before.excessStd[1]);
}

TEST(RunEntries, ConstantDataLeaveEveryEstimateDefined) {
  hmmtest::Run run;
  run.SetModel(SmallModel());
  run.SetSettings(1e-4, true, 200);
  // With every sample equal there is no scatter to estimate noise from, so variances may shrink
  // towards zero and turn up as divisors.
  run.AddSegment(std::vector<float>(2000, 0.0f));
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  for (int i = 0; i < 3; ++i) {
    // The status is ignored on purpose: the test asks only that the record holds finite numbers,
    // however the iteration ends.
    RunHmmIteration(r);
    for (int s = 0; s < 2; ++s) {
      EXPECT_TRUE(std::isfinite(r->stateValues[s].level));
      EXPECT_TRUE(std::isfinite(r->stateValues[s].initialProbability));
      EXPECT_TRUE(std::isfinite(r->rates[s][1 - s]));
    }
    EXPECT_TRUE(std::isfinite(r->backgroundNoiseStd));
    EXPECT_TRUE(std::isfinite(r->arCoefficients[0]));
    for (int j = 0; j < run.segment(0).nodeCount; ++j) EXPECT_TRUE(std::isfinite(run.segment(0).baselineNodes[j]));
  }
}

TEST(RunEntries, ContinuousTimeRunDelaysTheStateSequence) {
  hmmtest::Run run;
  ModelSpec m = SmallModel();
  m.excess = {0.0, 0.3e-12};
  run.SetModel(m);
  run.SetSettings(1e-4, false, 500, 1e-6, true);
  run.AddSegment(hmmtest::GenerateChain(m, 1e-4, 3000, 95).y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  for (int i = 0; i < 3; ++i) {
    const HmmStatus status = RunHmmIteration(r);
    ASSERT_TRUE(status == 0 || status == 1) << status;
    // Delaying the sequence by one sample leaves the first position without a predecessor, so it
    // shares the state of the second.
    EXPECT_EQ(run.states(0)[0], run.states(0)[1]);
    // A value differs from itself only when it is NaN, so this is a NaN check.
    EXPECT_EQ(r->stateValues[0].level, r->stateValues[0].level);
    EXPECT_TRUE(std::isfinite(r->backgroundNoiseStd));
    EXPECT_TRUE(std::isfinite(r->stateValues[1].excessNoiseStd));
  }
}

}  // namespace
