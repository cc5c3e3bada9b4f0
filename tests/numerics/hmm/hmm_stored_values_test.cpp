// The estimates of a few fixed runs, bit for bit: every log-likelihood, every
// parameter after a few iterations, baseline nodes and the most probable
// states. Faster passes must reproduce them exactly; a change of the numbers
// is a change of the results scientists get, never a side effect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hmm_test_support.h"

namespace {

using hmmtest::ModelSpec;

struct StoredCase {
  const char* name;
  ModelSpec truth;
  ModelSpec start;
  int samples;
  std::uint64_t seed;
  bool drift;
  bool continuous;
  int pointsPerVertex;
  int iterations;
  std::vector<double> expected;  // the run's values in the order of Collect
  std::uint64_t statesHash;      // FNV-1a of the most probable states
};

// The reference chain of the benchmark: two closed states and one open,
// neighbouring transitions, AR order 2.
ModelSpec ChainTruth() {
  ModelSpec m;
  m.levels = {0.0, 0.0, -2e-12};
  m.excess = {0.0, 0.0, 0.0};
  m.pi = {1, 0, 0};
  m.rates = {{0, 300, 0}, {500, 0, 400}, {0, 550, 0}};
  m.sigma = 0.5e-12;
  m.phi = {0.3, 0.05};
  return m;
}

ModelSpec ChainStart() {
  ModelSpec m = ChainTruth();
  m.levels = {0.0, 0.0, -1.6e-12};
  m.pi = {1.0 / 3, 1.0 / 3, 1.0 / 3};
  m.rates = {{0, 250, 0}, {400, 0, 300}, {0, 450, 0}};
  m.sigma = 0.6e-12;
  m.phi = {0.1, 0.1};
  return m;
}

ModelSpec ExcessTruth() {
  ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, 0.4e-12};
  m.pi = {1, 0};
  m.rates = {{0, 200}, {400, 0}};
  m.sigma = 0.5e-12;
  m.phi = {0.3};
  return m;
}

ModelSpec ExcessStart() {
  ModelSpec m = ExcessTruth();
  m.levels = {0.0, -1.5e-12};
  m.excess = {0.0, 0.2e-12};
  m.pi = {0.5, 0.5};
  m.rates = {{0, 300}, {300, 0}};
  m.sigma = 0.7e-12;
  m.phi = {0.1};
  return m;
}

ModelSpec ContinuousStart() {
  ModelSpec m = ExcessStart();
  m.phi = {0.1, 0.05};
  return m;
}

// Values in a fixed order: the log-likelihood of every iteration, then the
// rates (off the diagonal), levels, excess noise, initial probabilities,
// background noise, AR coefficients and the baseline nodes.
std::vector<double> Collect(const HmmRunRecord* r, const std::vector<double>& likelihoods,
                            const SelectedSegment& seg) {
  std::vector<double> v = likelihoods;
  const int n = r->stateCount;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j) v.push_back(r->rates[i][j]);
  for (int i = 0; i < n; ++i) v.push_back(r->stateValues[i].level);
  for (int i = 0; i < n; ++i) v.push_back(r->stateValues[i].excessNoiseStd);
  for (int i = 0; i < n; ++i) v.push_back(r->stateValues[i].initialProbability);
  v.push_back(r->backgroundNoiseStd);
  for (int k = 0; k < r->arOrder; ++k) v.push_back(r->arCoefficients[k]);
  for (int j = 0; j < seg.nodeCount; ++j) v.push_back(seg.baselineNodes[j]);
  return v;
}

std::uint64_t HashStates(const std::vector<std::int32_t>& states) {
  std::uint64_t h = UINT64_C(1469598103934665603);
  for (std::int32_t s : states) {
    h ^= static_cast<std::uint32_t>(s);
    h *= UINT64_C(1099511628211);
  }
  return h;
}

std::string HexList(const std::vector<double>& values) {
  std::string out;
  char text[64];
  for (double v : values) {
    std::snprintf(text, sizeof text, "%a, ", v);
    out += text;
  }
  return out;
}

std::vector<StoredCase> Cases() {
  return {
      {"reference chain, AR 2", ChainTruth(), ChainStart(), 20000, 101, false, false, 5000, 4,
       {
        0x1.0e0a39fc04f83p+19, 0x1.0eb559c831cdbp+19, 0x1.0ec8e1aca7c3bp+19, 0x1.0ec9005de87a3p+19,
        0x1.14c51de8b3f01p+8, 0x0p+0, 0x1.7592517bc02fp+8, 0x1.625f14a5a1982p+8, 0x0p+0,
        0x1.db4f13f2035a7p+8, -0x1.f740538fb832bp-50, -0x1.f740538fb832bp-50, -0x1.18c6c7bac62ddp-39,
        0x0p+0, 0x0p+0, 0x0p+0, 0x1.acc9de85c2464p-1, 0x1.4cc273d92a50cp-3, 0x1.6120fcc7141ep-15,
        0x1.1859f702300ap-41, 0x1.370bacf54626fp-2, 0x1.7e9f12a56994ap-5, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0},
       UINT64_C(1129059883691977689)},
      {"reference chain, AR 2, drift", ChainTruth(), ChainStart(), 20000, 102, true, false, 2000, 4,
       {
        0x1.0dbbf7d2d5a38p+19, 0x1.0ea3da2459783p+19, 0x1.0edcbe488e3dcp+19, 0x1.0edd76ed9a01fp+19,
        0x1.f31c5a1e4306ap+7, 0x0p+0, 0x1.7e408e21b0bfcp+8, 0x1.56c1760205c53p+8, 0x0p+0,
        0x1.2579b208c0312p+9, 0x0p+0, 0x0p+0, -0x1.194b20bc33f25p-39, 0x0p+0, 0x0p+0, 0x0p+0,
        0x1.b7728a93407f1p-1, 0x1.2227b621b75cp-3, 0x1.c3f228ce504f8p-16, 0x1.179a79b89c2ccp-41,
        0x1.305cb688b7475p-2, 0x1.b35b26e7e6838p-5, 0x1.37cb92731d16fp-42, 0x1.bf2af1148f3c8p-42,
        0x1.ba57c3f9c2b1bp-42, 0x1.e72801c648c7p-42, 0x1.133c82fba7c5fp-41, 0x1.337fe6aa48a1dp-41,
        0x1.5d544350be65ep-41, 0x1.8f2eb8337c26ap-41, 0x1.86d8ef0140b96p-41, 0x1.b51b7cae8975p-41,
        0x1.c464e01311e6cp-41},
       UINT64_C(109648955892905127)},
      {"two states, excess noise", ExcessTruth(), ExcessStart(), 12000, 103, false, false, 5000, 4,
       {
        0x1.426aaf1c06f06p+18, 0x1.43ae7892f6751p+18, 0x1.43dc84c661016p+18, 0x1.43dd71b1baa51p+18,
        0x1.5a9f592c2058cp+7, 0x1.a06f2be1fe359p+8, -0x1.20282c70fb596p-47, -0x1.1662ac01f96cfp-39,
        0x0p+0, 0x1.be7d5878344cdp-42, 0x1.fffe9c565cde2p-1, 0x1.63a9a31f558d7p-17,
        0x1.1cc10ad4a1723p-41, 0x1.320f64a167de7p-2, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0},
       UINT64_C(17616134318844810297)},
      {"continuous time, excess noise, drift", ExcessTruth(), ContinuousStart(), 3000, 104, true, true, 1000, 3,
       {
        0x1.42241f088e6b5p+16, 0x1.434ba16f8bd92p+16, 0x1.4383eb4093657p+16, 0x1.ca318aaee3f1dp+7,
        0x1.b08783f95e7efp+8, 0x0p+0, -0x1.1b1ee96a9c21ep-39, 0x0p+0, 0x1.c48ab57f1b154p-42,
        0x1.ffebc6bfebe9fp-1, 0x1.43940141c7d42p-13, 0x1.20b07f8b569a3p-41, 0x1.ef4ee4b92c54dp-3,
        0x1.51a0ffd02b47cp-4, 0x1.6965ffae40797p-42, 0x1.0062ede1b871ep-41, 0x1.65ef3df606049p-41,
        0x1.d98db780f447cp-41},
       UINT64_C(15419257073122972400)},
  };
}

class StoredValues : public ::testing::TestWithParam<int> {};

TEST_P(StoredValues, OneSegmentRunGivesTheStoredNumbers) {
  const StoredCase c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  const double dt = 1e-4;
  std::vector<double> baseline;
  if (c.drift) {
    baseline.resize(c.samples);
    for (int t = 0; t < c.samples; ++t) baseline[t] = 0.3e-12 + 0.5e-12 * t / c.samples;
  }
  hmmtest::Run run;
  run.SetModel(c.start);
  run.SetSettings(dt, c.drift, c.pointsPerVertex, 1e-12, c.continuous);
  run.AddSegment(hmmtest::GenerateChain(c.truth, dt, c.samples, c.seed, baseline).y, c.drift ? 0.3e-12 : 0.0);
  HmmRunRecord* r = run.record();
  ASSERT_EQ(PrepareHmmEstimator(r, 0), 0);
  ASSERT_EQ(ValidateHmmParameters(r), 0);
  std::vector<double> likelihoods;
  for (int i = 0; i < c.iterations; ++i) {
    ASSERT_EQ(RunHmmIteration(r), 0) << "iteration " << i;
    likelihoods.push_back(r->logLikelihood);
  }
  const std::vector<double> actual = Collect(r, likelihoods, run.segment(0));
  const std::uint64_t hash = HashStates(run.states(0));
  ASSERT_EQ(actual.size(), c.expected.size()) << HexList(actual) << " states " << hash;
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_EQ(actual[i], c.expected[i]) << "value " << i << "; all values: " << HexList(actual);
  EXPECT_EQ(hash, c.statesHash);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredValues, ::testing::Range(0, static_cast<int>(Cases().size())));

}  // namespace
