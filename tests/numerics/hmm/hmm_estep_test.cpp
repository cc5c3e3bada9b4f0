// The E-step: the engine's checkpointed, fused passes against a literal
// reference, and both against brute-force enumeration of all state paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hmm_reference.h"
#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

using hmmtest::ModelSpec;

// Only the innermost vector is sized by the callback. The two outer levels must be resized before
// a pass runs, because the observer indexes them without a bounds check.
struct PosteriorLog {
  // gamma[segment][t] = posteriors of sample t
  std::vector<std::vector<std::vector<double>>> gamma;
};

// Matches the workspace's observer hook, with arg being the PosteriorLog registered beside it. The
// m values are copied, and a repeated call for the same sample replaces the earlier values.
void Observe(void* arg, std::int32_t segment, std::int32_t t, const double* gamma, std::int32_t m) {
  auto* log = static_cast<PosteriorLog*>(arg);
  log->gamma[segment][t].assign(gamma, gamma + m);
}

// One segment's pass in the engine's first buffer set, its statistics added
// to the iteration's totals.
HmmStatus RunPass(HmmEstimator* est, int segment, const float* y, bool drift) {
  HmmWorkspace* ws = est->workspace;
  const HmmStatus status = RunForwardBackward(est, &ws->passes[0], &ws->segmentSums[0], segment, y, drift, nullptr);
  // Totals are touched only when the pass succeeds, so a failed segment adds nothing to them.
  if (status == 0) AddSegmentSums(est, &ws->segmentSums[0], &est->segments[segment]);
  return status;
}

// Magnitude for relative tolerances. The 1e-300 floor keeps the tolerance above zero when both
// arguments are zero.
double Scale(double a, double b) { return std::max({std::fabs(a), std::fabs(b), 1e-300}); }

// The model the engine's iteration starts from, in the reference's form.
hmmref::Model ReferenceModel(const HmmRunRecord* r) {
  hmmref::Model md;
  md.n = r->stateCount;
  md.p = r->arOrder;
  md.a.assign(md.n, std::vector<double>(md.n, 0.0));
  for (int i = 0; i < md.n; ++i) {
    double out = 0.0;
    for (int j = 0; j < md.n; ++j) {
      if (j == i) continue;
      // First-order transition probability: an interval of 1e-4 and a rate of 300 give 0.03. The
      // diagonal takes what is left of the row, here 0.97 with two states, so each row sums to
      // one.
      md.a[i][j] = r->samplingInterval * r->rates[i][j];
      out += md.a[i][j];
    }
    md.a[i][i] = 1.0 - out;
    md.pi.push_back(r->stateValues[i].initialProbability);
    md.levels.push_back(r->stateValues[i].level);
    md.excess.push_back(r->stateValues[i].excessNoiseStd);
  }
  std::vector<double> phi(r->arCoefficients, r->arCoefficients + r->arOrder);
  md.r = hmmref::Autocovariance(phi, r->backgroundNoiseStd, md.p + 1);
  return md;
}

// One generated segment; the baseline is both added to the generated signal and handed to the
// engine as the segment's baseline.
struct SegmentSpec {
  int length;
  std::uint64_t seed;
  double baseline;
};

struct EStepCase {
  const char* name;
  ModelSpec model;
  std::vector<SegmentSpec> segments;
  bool drift;
  int pointsPerVertex;
};

// The default excess noise has one zero per state, so a caller that passes its own list needs two
// entries.
ModelSpec TwoStateModel(std::vector<double> phi, std::vector<double> excess = {0.0, 0.0}) {
  ModelSpec m;
  m.levels = {0.0, -1.5e-12};
  m.excess = excess;
  m.pi = {0.7, 0.3};
  m.rates = {{0, 300}, {500, 0}};
  m.sigma = 0.5e-12;
  m.phi = phi;
  return m;
}

// The first two states share level 0.0, and both chain cases give them equal excess noise, so only
// the transitions tell them apart. States 0 and 2 have no direct rate between them, which puts
// zeros in the transition matrix.
ModelSpec ChainModel(std::vector<double> phi, std::vector<double> excess) {
  ModelSpec m;
  m.levels = {0.0, 0.0, -2e-12};
  m.excess = excess;
  m.pi = {0.5, 0.3, 0.2};
  m.rates = {{0, 400, 0}, {300, 0, 600}, {0, 900, 0}};
  m.sigma = 0.6e-12;
  m.phi = phi;
  return m;
}

// The number of entries must agree with the Range in the suite instantiation, since the tests pick
// a case by index. In the fourth case order 2 needs a window of three samples, so the two-sample
// segment never fills one. In the last, 1000 = 10 * 96 + 40 leaves a remainder.
std::vector<EStepCase> Cases() {
  return {
      {"two states, order 1", TwoStateModel({0.3}), {{200, 1, 0.0}}, false, 50},
      {"chain, order 2, excess noise, drift", ChainModel({0.25, -0.1}, {0.0, 0.0, 0.4e-12}),
       {{300, 2, 0.1e-12}}, true, 50},
      {"two segments, order 3, drift", ChainModel({0.2, 0.1, -0.05}, {0.0, 0.0, 0.0}),
       {{257, 3, 0.0}, {130, 4, -0.2e-12}}, true, 40},
      {"segment shorter than the window", TwoStateModel({0.3, 0.1}), {{2, 5, 0.0}, {100, 6, 0.0}},
       false, 50},
      {"long segment with remainder, drift", TwoStateModel({0.4}, {0.0, 0.3e-12}), {{1000, 7, 0.3e-12}},
       true, 96},
  };
}

class EStepAgainstReference : public ::testing::TestWithParam<int> {};

// Both sides start from the same record. The model tables are compared first, then each segment's
// posteriors, states and baseline system, and finally the statistics summed over all segments.
TEST_P(EStepAgainstReference, FastPassesEqualTheLiteralOnes) {
  const EStepCase c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  const double dt = 1e-4;
  hmmtest::Run run;
  run.SetModel(c.model);
  run.SetSettings(dt, c.drift, c.pointsPerVertex);
  for (const SegmentSpec& s : c.segments) {
    // Constant at the baseline value for every sample, despite the name.
    std::vector<double> ramp(s.length, s.baseline);
    run.AddSegment(hmmtest::GenerateChain(c.model, dt, s.length, s.seed, ramp).y, s.baseline);
  }
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  HmmEstimator* est = r->estimator;
  HmmWorkspace* ws = est->workspace;

  // Built from the record after validation rather than from the case, so both sides work from the
  // same stored values.
  const hmmref::Model md = ReferenceModel(r);
  const hmmref::MetaStates ms = hmmref::BuildMetaStates(md);
  const hmmref::Emission em = hmmref::BuildEmission(md, ms);
  const int M = static_cast<int>(ms.rows.size());
  const int P = ms.P;
  const int p = P - 1;
  // Everything below compares the two sides at the same index m, so the meta-states must agree in
  // order as well as in number.
  ASSERT_EQ(ws->metaStateCount, M);
  for (int m = 0; m < M; ++m)
    for (int k = 0; k < P; ++k) ASSERT_EQ(ws->metaStates[m * P + k], ms.rows[m][k]);

  ASSERT_EQ(PrepareEmIteration(est), 0);
  for (int m = 0; m < M; ++m) {
    for (int k = 0; k < P; ++k) EXPECT_NEAR(ws->filters[m * P + k], em.x[m][k], 1e-12);
    EXPECT_NEAR(ws->sigmas[m], em.sigma[m], 1e-12 * em.sigma[m]);
    // A filtered mean can be zero, so sigma also enters the scale and keeps the tolerance usable.
    EXPECT_NEAR(ws->filteredMeans[m], em.mu[m], 1e-12 * Scale(em.mu[m], em.sigma[m]));
  }

  PosteriorLog log;
  log.gamma.resize(c.segments.size());
  ws->posteriorObserver = Observe;
  ws->posteriorObserverArgument = &log;
  // Reference totals over the segments: EStep returns one segment at a time, while the engine's
  // statistics are read once after the last pass.
  std::vector<double> w(M, 0.0), se(M, 0.0), sq(M, 0.0);
  std::vector<std::vector<double>> zz(M, std::vector<double>(p * p, 0.0)), zr(M, std::vector<double>(p, 0.0));
  double logLikelihood = 0.0;
  for (std::size_t s = 0; s < c.segments.size(); ++s) {
    SelectedSegment& seg = run.segment(static_cast<int>(s));
    const int T = seg.sampleCount;
    log.gamma[s].assign(T, {});
    // A private copy, because the drift is subtracted in place and the reference below starts
    // again from the raw samples.
    std::vector<float> input(seg.samples, seg.samples + T);
    if (c.drift) SubtractBaselineDrift(input.data(), &seg);
    ASSERT_EQ(RunPass(est, static_cast<int>(s), input.data(), c.drift), 0);
    const HmmPassBuffers* pass = &ws->passes[0];

    // The reference gets the samples with only the constant initial baseline removed; the fitted
    // part of the drift reaches it through the hat weights.
    std::vector<float> y(seg.samples, seg.samples + T);
    if (c.drift)
      for (float& v : y) v -= static_cast<float>(seg.initialBaseline);
    hmmref::Baseline bl;
    const bool fitted = c.drift && seg.blockCount >= 1;
    // A segment can have drift requested and still hold no complete block; the reference then runs
    // without a baseline fit.
    if (fitted) {
      bl.b = seg.blockLength;
      bl.blocks = seg.blockCount;
      bl.hat.assign(seg.hatWeights, seg.hatWeights + 2 * seg.blockLength);
      // The weights form a triangle over two blocks, stored with an offset of b. For b = 4, k = -4
      // gives 0, k = 0 gives 1 and k = 2 gives 0.5.
      for (int k = -bl.b; k < bl.b; ++k) ASSERT_DOUBLE_EQ(bl.hat[k + bl.b], 1.0 - std::abs(k) / double(bl.b));
    }
    const hmmref::Result ref = hmmref::EStep(md, ms, em, y, fitted ? &bl : nullptr);
    ASSERT_FALSE(ref.vanished);
    logLikelihood += ref.logLikelihood;

    for (int t = 0; t < T; ++t) {
      ASSERT_EQ(static_cast<int>(log.gamma[s][t].size()), M) << "sample " << t;
      double sum = 0.0;
      for (int m = 0; m < M; ++m) {
        EXPECT_NEAR(log.gamma[s][t][m], ref.gamma[t][m], 1e-12) << "t=" << t << " m=" << m;
        sum += log.gamma[s][t][m];
      }
      EXPECT_NEAR(sum, 1.0, 1e-12) << "t=" << t;
      EXPECT_EQ(run.states(static_cast<int>(s))[t], ref.states[t]) << "t=" << t;
    }
    for (int i = 0; i < md.n; ++i)
      EXPECT_NEAR(ws->passStates[s].firstPosterior[i], ref.firstPosterior[i], 1e-12);
    if (fitted) {
      // There is one more node than there are blocks, hence the inclusive bound. These values must
      // be checked inside the segment loop, because the next RunPass uses the same buffer set.
      for (int j = 0; j <= bl.blocks; ++j) {
        EXPECT_NEAR(pass->nodeDiagonal[j], ref.gDiag[j], 1e-9 * Scale(ref.gDiag[j], 0)) << j;
        EXPECT_NEAR(pass->nodeUpper[j], ref.gUpper[j], 1e-9 * Scale(ref.gUpper[j], ref.gDiag[j])) << j;
        // The right-hand side is formed from single-precision products.
        EXPECT_NEAR(pass->nodeRight[j], ref.rhs[j], 2e-6 * Scale(ref.rhs[j], 0) + 1e-30) << j;
      }
    }
    for (int m = 0; m < M; ++m) {
      w[m] += ref.w[m];
      se[m] += ref.se[m];
      sq[m] += ref.sq[m];
      for (int i = 0; i < p * p; ++i) zz[m][i] += ref.zz[m][i];
      for (int i = 0; i < p; ++i) zr[m][i] += ref.zr[m][i];
    }
  }
  EXPECT_NEAR(est->markov->logLikelihood, logLikelihood, 1e-12 * std::fabs(logLikelihood));

  // Per-meta-state statistics, and the lag statistics summed per group.
  for (int m = 0; m < M; ++m) {
    EXPECT_NEAR(ws->weightSum[m], w[m], 1e-10 * Scale(w[m], 1e-3)) << m;
    // Signed errors can cancel to almost nothing, so the tolerance also scales with the weight
    // times sigma.
    EXPECT_NEAR(ws->errorSum[m], se[m], 1e-10 * Scale(se[m], w[m] * em.sigma[m])) << m;
    EXPECT_NEAR(ws->squareSum[m], sq[m], 1e-10 * Scale(sq[m], w[m] * em.sigma[m] * em.sigma[m])) << m;
  }
  // The engine keeps lag statistics per group of meta-states, so the reference's per-meta-state
  // sums are folded through the group table before comparing.
  for (int g = 0; g < ws->groupCount; ++g) {
    std::vector<double> zzSum(p * p, 0.0), zrSum(p, 0.0);
    double scale = 0.0;
    for (int m = 0; m < M; ++m) {
      if (ws->group[m] != g) continue;
      for (int i = 0; i < p * p; ++i) zzSum[i] += zz[m][i];
      for (int i = 0; i < p; ++i) zrSum[i] += zr[m][i];
      scale += w[m] * md.r[0];
    }
    for (int i = 0; i < p; ++i) {
      // Only the upper triangle, diagonal included, is compared. With p = 2, group 1, i = 0 and j
      // = 1, the engine's index is (1 * 2 + 0) * 2 + 1 = 5.
      for (int j = i; j < p; ++j)
        EXPECT_NEAR(ws->lagProducts[(g * p + i) * p + j], zzSum[i * p + j], 1e-10 * scale + 1e-300);
      EXPECT_NEAR(ws->lagCross[g * p + i], zrSum[i], 1e-6 * scale + 1e-300);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EStepAgainstReference, ::testing::Range(0, 5));

// Every path of a 2-state, order-1 model over 8 samples, with the state
// before the first sample spread evenly over the meta-states as the engine
// does: the log-likelihood and every state marginal.
TEST(EStepBruteForce, TwoStatesOrderOneEightSamples) {
  const ModelSpec model = TwoStateModel({0.35}, {0.0, 0.2e-12});
  const double dt = 2e-4;
  hmmtest::Run run;
  run.SetModel(model);
  run.SetSettings(dt, false, 4);
  const std::vector<float> y = {0.1e-12f, -0.3e-12f, -1.2e-12f, -1.9e-12f, -1.4e-12f, 0.2e-12f, -0.1e-12f, 0.4e-12f};
  run.AddSegment(y);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  // Taken before RunHmmIteration, so the enumeration uses the starting parameters.
  const hmmref::Model md = ReferenceModel(r);
  const hmmref::MetaStates ms = hmmref::BuildMetaStates(md);
  const hmmref::Emission em = hmmref::BuildEmission(md, ms);
  ASSERT_EQ(ms.rows.size(), 4u);
  auto metaIndex = [&](int current, int previous) {
    for (int m = 0; m < 4; ++m)
      if (ms.rows[m][0] == current && ms.rows[m][1] == previous) return m;
    return -1;
  };
  // The Gaussian without its constant 1/sqrt(2 pi), which would otherwise shift the
  // log-likelihood. The window is summed in float on purpose: a double sum would differ by
  // single-precision rounding, far above the 1e-12 tolerance.
  auto density = [&](int t, int m) {
    if (t < 1) return 1.0 / em.sigma[m];
    float e = 0.0f;
    for (int k = 0; k <= 1; ++k) e += y[t - k] * static_cast<float>(em.x[m][k]);
    const double z = (e - em.mu[m]) / em.sigma[m];
    return std::exp(-z * z / 2.0) / em.sigma[m];
  };
  double total = 0.0;
  double marginal[8][2] = {};
  for (int path = 0; path < (1 << 9); ++path) {
    int s[9];  // s[0] is the state before the first sample
    // Bit k of the path is s[k], so sample t is in state s[t + 1]. Path 5 sets s[0] and s[2]:
    // sample 0 is in state 0 and sample 1 in state 1.
    for (int k = 0; k < 9; ++k) s[k] = (path >> k) & 1;
    // Halving the prior spreads it over the two possible states before the first sample.
    double weight = md.pi[s[1]] / 2.0 * density(0, metaIndex(s[1], s[0]));
    for (int t = 1; t < 8; ++t) weight *= md.a[s[t]][s[t + 1]] * density(t, metaIndex(s[t + 1], s[t]));
    total += weight;
    for (int t = 0; t < 8; ++t) marginal[t][s[t + 1]] += weight;
  }

  PosteriorLog log;
  log.gamma.resize(1);
  log.gamma[0].resize(8);
  HmmWorkspace* ws = r->estimator->workspace;
  ws->posteriorObserver = Observe;
  ws->posteriorObserverArgument = &log;
  // Statuses 0 and 1 both count as a completed iteration here.
  const HmmStatus status = RunHmmIteration(r);
  ASSERT_TRUE(status == 0 || status == 1) << status;
  EXPECT_NEAR(r->logLikelihood, std::log(total), 1e-12 * std::fabs(std::log(total)));
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 2; ++i) {
      // A state's marginal is the sum over the meta-states whose newest entry, column 0, is that
      // state.
      double engine = 0.0;
      for (int m = 0; m < 4; ++m)
        if (ms.rows[m][0] == i) engine += log.gamma[0][t][m];
      EXPECT_NEAR(engine, marginal[t][i] / total, 1e-12) << "t=" << t << " state " << i;
    }
  }
}

// Before the first full window every density is 1/sigma whatever the data,
// so a segment no longer than the AR order is seen through the prior alone.
TEST(EStepBruteForce, SamplesBeforeTheFirstFullWindowIgnoreTheData) {
  // Order 3 needs a window of four samples, one more than either segment has.
  const ModelSpec model = TwoStateModel({0.2, 0.1, 0.05});
  std::vector<std::vector<double>> seen;
  double logLikelihood[2] = {};
  const std::vector<float> data[2] = {{0.0f, 0.0f, 0.0f}, {-5e-12f, 3e-12f, 9e-12f}};
  for (int d = 0; d < 2; ++d) {
    hmmtest::Run run;
    run.SetModel(model);
    run.SetSettings(1e-4, false, 50);
    run.AddSegment(data[d]);
    ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
    ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
    PosteriorLog log;
    log.gamma.assign(1, std::vector<std::vector<double>>(3));
    run.record()->estimator->workspace->posteriorObserver = Observe;
    run.record()->estimator->workspace->posteriorObserverArgument = &log;
    HmmEstimator* est = run.record()->estimator;
    ASSERT_EQ(PrepareEmIteration(est), 0);
    ASSERT_EQ(RunPass(est, 0, data[d].data(), false), 0);
    logLikelihood[d] = est->markov->logLikelihood;
    // Both runs append to one list: entries 0 to 2 come from the first data set and 3 to 5 from
    // the second, hence the t + 3 below.
    for (const auto& g : log.gamma[0]) seen.push_back(g);
    // No sample has a full window: no statistics at all.
    for (int m = 0; m < est->workspace->metaStateCount; ++m) EXPECT_EQ(est->workspace->weightSum[m], 0.0);
  }
  EXPECT_DOUBLE_EQ(logLikelihood[0], logLikelihood[1]);
  for (int t = 0; t < 3; ++t)
    for (std::size_t m = 0; m < seen[t].size(); ++m) EXPECT_DOUBLE_EQ(seen[t][m], seen[t + 3][m]);
}

}  // namespace
