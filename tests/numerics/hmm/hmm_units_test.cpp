// Building blocks of the engine: random numbers, kernel, classes and
// meta-states, parameter checks, AR helpers, baseline geometry.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include "hmm_test_support.h"
#include "numerics/hmm/hmm_internal.h"
#include "numerics/hmm/hmm_kernel.h"
#include "numerics/hmm/hmm_random.h"
#include "numerics/linalg/vector.h"

namespace {

// ------------------------------------------------------------ random numbers

TEST(RandomStream, FirstUniformsAfterSeedingWithMinusOne) {
  SeedRandomGenerators(-1);
  const double expected[] = {0.6084968907396475, 0.90342026007861, 0.19587319281381618};
  // Doubles between 0.5 and 1 are about 1.1e-16 apart, so for the first two values this tolerance
  // demands exact equality.
  for (double e : expected) EXPECT_NEAR(DrawUniformRandom(), e, 1e-16);
  // Three values are already drawn; dropping 996 more makes the next one the 1000th of the stream.
  for (int i = 3; i < 999; ++i) DrawUniformRandom();
  EXPECT_NEAR(DrawUniformRandom(), 0.7882939679571368, 1e-16);
}

TEST(RandomStream, KnownValuesForOtherSeeds) {
  SeedRandomGenerators(-2147483647);
  EXPECT_NEAR(DrawUniformRandom(), 0.6344135463820544, 1e-16);
  SeedRandomGenerators(-12345);
  EXPECT_NEAR(DrawGaussianRandom(), 1.5813561803246172, 1e-13);
  EXPECT_NEAR(DrawGaussianRandom(), 1.5416194365563756, 1e-13);
  EXPECT_NEAR(DrawGaussianRandom(), -0.44009072650549796, 1e-13);
}

TEST(RandomStream, SeedsZeroMinusOneAndMostNegativeGiveOneStream) {
  std::vector<double> streams[3];
  // INT_MIN has no positive counterpart in 32 bits, so it cannot be handled by plain negation.
  const std::int32_t seeds[] = {0, -1, INT_MIN};
  for (int s = 0; s < 3; ++s) {
    SeedRandomGenerators(seeds[s]);
    for (int i = 0; i < 200; ++i) {
      streams[s].push_back(DrawUniformRandom());
      streams[s].push_back(DrawGaussianRandom());
    }
  }
  EXPECT_EQ(streams[0], streams[1]);
  EXPECT_EQ(streams[0], streams[2]);
}

TEST(RandomStream, NegativeSeedRestartsButPositiveSeedContinues) {
  auto after = [](int warmup, std::int32_t seed) {
    // Both runs start from one known state and differ only in how many values they draw before the
    // second seeding, so any difference in the result comes from state that seeding left in place.
    SeedRandomGenerators(-99);
    for (int i = 0; i < warmup; ++i) DrawUniformRandom();
    SeedRandomGenerators(seed);
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(DrawUniformRandom());
    return v;
  };
  EXPECT_EQ(after(3, -7), after(50, -7));
  EXPECT_NE(after(3, 7), after(50, 7));
}

TEST(RandomStream, UniformRangeAndGaussianMoments) {
  SeedRandomGenerators(-3);
  double lo = 1.0, hi = 0.0, sum = 0.0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double u = DrawUniformRandom();
    lo = std::min(lo, u);
    hi = std::max(hi, u);
    sum += u;
  }
  EXPECT_GT(lo, 0.0);
  EXPECT_LE(hi, 0.99999988);
  // The mean of 200000 uniform draws has a standard error of 0.289 / 447, about 0.00065, so the
  // limit is more than four of them wide.
  EXPECT_NEAR(sum / n, 0.5, 0.003);
  double m = 0.0, v = 0.0;
  for (int i = 0; i < n; ++i) {
    const double g = DrawGaussianRandom();
    m += g;
    v += g * g;
  }
  EXPECT_NEAR(m / n, 0.0, 0.01);
  EXPECT_NEAR(v / n, 1.0, 0.01);
}

// ------------------------------------------------------------ kernel

TEST(StepKernel, HalfLengthCases) {
  // The first three rows follow 8 * scale / cutoff: 8 * 256 / 0.4 is 5120 and 8 * 0.1 * 8 / 0.1 is
  // 64. The same rule would give 20000 and 24000 for the next two, which are held at 10000, and a
  // cutoff that is not a number gets that limit as well.
  struct Case {
    double cutoff, scale;
    std::int32_t expected;
  } cases[] = {
      {0.4 / 256, 1.0, 5120},
      {0.1 / 8, 0.1, 64},
      {0.1 / 1, 0.1, 8},
      {1.0 / 2500, 1.0, 10000},
      {1.0 / 3000, 1.0, 10000},
      {std::nan(""), 1.0, 10000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeKernelHalfLength(c.cutoff, c.scale), c.expected) << c.cutoff << " " << c.scale;
}

TEST(StepKernel, SincUsesSeriesOnlyNearZero) {
  EXPECT_DOUBLE_EQ(EvaluateSinc(0.0005), 1.0 - 0.0005 * 0.0005 / 6.0);
  // The two-term series would be off by x^4 / 120, about 1.3e-13 here, far more than the four
  // units in the last place that EXPECT_DOUBLE_EQ allows, so this value needs the real quotient.
  EXPECT_DOUBLE_EQ(EvaluateSinc(0.002), std::sin(0.002) / 0.002);
  EXPECT_DOUBLE_EQ(EvaluateSinc(-0.001), 1.0 - 0.001 * 0.001 / 6.0);
}

TEST(StepKernel, EngineKernelHasUnitSumAndRisingStep) {
  HmmStepKernel* k = BuildStepKernel(false, 3, 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->length, 10240);
  EXPECT_EQ(k->oversampling, 256);
  // Normalised with a single-precision factor: unit sum to about 1e-7.
  EXPECT_NEAR(SumVector(k->kernel, k->length), 1.0, 1e-6);
  EXPECT_NEAR(k->stepTable[k->length - 1], 1.0, 1e-6);
  EXPECT_NEAR(k->stepTable[k->length / 2 - 1], 0.5, 0.01);
  EXPECT_LT(std::fabs(k->stepTable[0]), 1e-3);
  FreeStepKernel(k);
}

TEST(StepKernel, SubStepResponseIsPaddedWithTheEndValues) {
  HmmStepKernel* k = BuildStepKernel(false, 12, 1);
  ASSERT_NE(k, nullptr);
  const int P = 12;
  // For P = 12 this is 12288 entries: 1024 copies of the first table value, the 10240 of the
  // table, and 1024 copies of the last.
  std::vector<double> a(4 * P * 256);
  BuildSubStepResponse(k, P, a.data());
  // (2P - 20) * 256 = 1024 leading copies of the first value.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(a[i], k->stepTable[0]) << i;
  for (int i = 0; i < k->length; ++i) ASSERT_EQ(a[1024 + i], k->stepTable[i]) << i;
  for (std::size_t i = 1024 + k->length; i < a.size(); ++i)
    ASSERT_EQ(a[i], k->stepTable[k->length - 1]) << i;
  // For small windows the response starts inside the table.
  std::vector<double> b(4 * 3 * 256);
  // Three gives 3072 entries; starting at table index 14 * 256 = 3584 puts their middle at 5120,
  // the middle of the table.
  BuildSubStepResponse(k, 3, b.data());
  EXPECT_EQ(b[0], k->stepTable[(20 - 6) * 256]);
  FreeStepKernel(k);
}

TEST(StepKernel, StepWeightRowsSumToOneForEveryWindow) {
  HmmStepKernel* k = BuildStepKernel(false, 2, 1);
  ASSERT_NE(k, nullptr);
  for (int P = 2; P <= 16; ++P) {
    // One meta-state per window is enough to build the tables.
    std::vector<std::int32_t> row(P, 0);
    std::vector<double> levels = {0.0};
    std::vector<std::int32_t> cls = {0};
    HmmContinuousTables* t = nullptr;
    ASSERT_EQ(BuildContinuousTimeTables(k, &t, P, 1, levels.data(), row.data(), cls.data(), 1), 0);
    for (int r = 0; r < P; ++r) {
      double sum = 0.0;
      for (int j = 0; j < P; ++j) sum += t->stepWeights[r * P + j];
      EXPECT_NEAR(sum, 1.0, 1e-12) << "P=" << P << " row " << r;
    }
    FreeContinuousTables(t);
  }
  FreeStepKernel(k);
}

TEST(StepKernel, JumpCovarianceVanishesWithoutLevelSteps) {
  HmmStepKernel* k = BuildStepKernel(false, 3, 1);
  ASSERT_NE(k, nullptr);
  const int P = 3;
  // Two states, three meta-states: (0,0,0), (1,1,1) and (1,0,0) (current first).
  std::vector<std::int32_t> rows = {0, 0, 0, 1, 1, 1, 1, 0, 0};
  std::vector<double> levels = {0.0, -2e-12};
  std::vector<std::int32_t> cls = {0, 1};
  HmmContinuousTables* t = nullptr;
  ASSERT_EQ(BuildContinuousTimeTables(k, &t, P, 3, levels.data(), rows.data(), cls.data(), 2), 0);
  BuildJumpCovariance(t, levels.data(), rows.data());
  // Each meta-state owns a block of P * P = 9 entries: 0 to 8 and 9 to 17 belong to the two
  // constant paths, 18 to 26 to the path with a step. Absolute values keep entries of opposite
  // sign from cancelling in the sums.
  double flat = 0.0, jump = 0.0;
  for (int i = 0; i < P * P; ++i) {
    flat += std::fabs(t->jumpCovariance[i]) + std::fabs(t->jumpCovariance[P * P + i]);
    jump += std::fabs(t->jumpCovariance[2 * P * P + i]);
  }
  EXPECT_EQ(flat, 0.0);
  EXPECT_GT(jump, 0.0);
  // The first two meta-states sit at different levels but neither contains a step, so they share a
  // class.
  EXPECT_EQ(t->jumpClass[0], t->jumpClass[1]);
  EXPECT_NE(t->jumpClass[0], t->jumpClass[2]);
  FreeContinuousTables(t);
  FreeStepKernel(k);
}

TEST(StepKernel, KernelNoiseMatricesAreSymmetricWithPositiveDiagonal) {
  const int P = 3;
  HmmStepKernel* k = BuildStepKernel(true, P, 1);
  ASSERT_NE(k, nullptr);
  ASSERT_NE(k->noiseMatrices, nullptr);
  double total = 0.0;
  for (int r = 0; r < P; ++r) {
    const double* m = k->noiseMatrices + r * P * P;
    for (int i = 0; i < P; ++i) {
      EXPECT_GT(m[i * P + i], 0.0);
      for (int j = 0; j < P; ++j) EXPECT_DOUBLE_EQ(m[i * P + j], m[j * P + i]);
    }
    total += m[0];
  }
  // White noise through a unit-energy view: the variance seen by one sample
  // is of the order of one interval's share.
  EXPECT_GT(total, 0.0);
  FreeStepKernel(k);
}

TEST(StepKernel, FirFilterStridesAndAccumulates) {
  std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8};
  const double taps[] = {0.5, 0.25, 0.25};
  std::vector<float> out(3);
  // Each output takes the taps in order against three inputs and moves on by two: the last one
  // reads 5, 6 and 7, giving 2.5 + 1.5 + 1.75. The input must therefore hold at least 2 * 2 + 3 =
  // 7 values.
  FilterFloatsFir(out.data(), in.data(), 3, 2, taps, 3);
  EXPECT_FLOAT_EQ(out[0], 0.5f + 0.5f + 0.75f);
  EXPECT_FLOAT_EQ(out[1], 1.5f + 1.0f + 1.25f);
  EXPECT_FLOAT_EQ(out[2], 2.5f + 1.5f + 1.75f);
}

// ------------------------------------------------------------ classes

TEST(Classes, EqualValuesJoinTheFirstEqualItem) {
  const double v[] = {1e-12, 2e-12, 1e-12 + 5e-19, 0.0, 2e-12};
  std::int32_t c[5];
  // Classes are numbered by first appearance. The third value differs from the first by 5e-19,
  // which counts as equal, so it opens no class and 0.0 becomes class 2.
  EXPECT_EQ(ClassifyEqualValues(v, 5, c), 3);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 1);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[3], 2);
  EXPECT_EQ(c[4], 1);
}

TEST(Classes, NonzeroValuesNumberFromOne) {
  const double v[] = {3e-12, 0.0, 1e-19, 3e-12, 5e-12};
  std::int32_t c[5];
  // Values as small as 1e-19 count as zero and go to class 0, which is kept for zero even when a
  // nonzero value comes first.
  EXPECT_EQ(ClassifyNonzeroValues(v, 5, c), 3);  // class 0 included
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[3], 1);
  EXPECT_EQ(c[4], 2);
}

TEST(Classes, MetaStateCountSaturatesInsteadOfOverflowing) {
  Matrix a = AllocMatrix(50, 50);
  ASSERT_NE(a, nullptr);
  FillMatrix(a, 50, 50, 0.02);
  EXPECT_EQ(CountMetaStates(a, 50, 1, 1000000), 2500);
  // This is about 1.5e27, beyond 64 bits, so the count has to stop at the limit rather than
  // multiply to the end.
  EXPECT_EQ(CountMetaStates(a, 50, 15, INT64_C(1) << 26), -1);  // 50^16
  EXPECT_EQ(CountMetaStates(a, 50, 50, INT64_C(1) << 40), -1);
  FreeMatrix(a);
}

// ------------------------------------------------------------ prepared estimator

class Prepared : public ::testing::Test {
 protected:
  // The rates have to be filled in, because GenerateChain indexes them, while excess and pi may
  // stay empty.
  void Prepare(const hmmtest::ModelSpec& m, int samples = 400) {
    run.SetModel(m);
    run.SetSettings(1e-4, false, 100);
    hmmtest::Generated g = hmmtest::GenerateChain(m, 1e-4, samples, 11);
    run.AddSegment(g.y);
    ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
  }
  HmmWorkspace* ws() { return run.record()->estimator->workspace; }
  hmmtest::Run run;
};

hmmtest::ModelSpec TwoStates(double rate01, double rate10, std::vector<double> phi = {0.3}) {
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12};
  m.excess = {0.0, 0.0};
  m.pi = {0.5, 0.5};
  m.rates = {{0, rate01}, {rate10, 0}};
  m.sigma = 0.4e-12;
  m.phi = phi;
  return m;
}

TEST_F(Prepared, TwoStatesOrderOneGiveFourMetaStatesInOrder) {
  Prepare(TwoStates(100, 200));
  ASSERT_EQ(ws()->metaStateCount, 4);
  // (current, previous) per meta-state: ordered by (oldest, .., current).
  const int expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(ws()->metaStates[m * 2], expected[m][0]);
    EXPECT_EQ(ws()->metaStates[m * 2 + 1], expected[m][1]);
  }
}

TEST_F(Prepared, ZeroRateRemovesEveryMetaStateWithThatTransition) {
  hmmtest::ModelSpec m;
  m.levels = {0.0, 0.0, -2e-12};
  m.pi = {1, 0, 0};
  // The zeros between states 0 and 2 forbid those jumps, while the zeros on the diagonal do not
  // forbid staying.
  m.rates = {{0, 100, 0}, {100, 0, 300}, {0, 200, 0}};
  m.sigma = 0.4e-12;
  m.phi = {0.2, 0.1};
  Prepare(m);
  const int P = ws()->window;
  // Counting paths by end state: one state gives 1, 1, 1; two give 2, 3, 2; three give 5, 7, 5,
  // which is 17. States 0 and 2 can each be entered from two states and state 1 from three.
  const int M = ws()->metaStateCount;
  // Paths of 3 states along 0-1-2 with self loops: 3 * ... = 17 tuples.
  EXPECT_EQ(M, 17);
  for (int i = 0; i < M; ++i) {
    const std::int32_t* s = ws()->metaStates + i * P;
    for (int k = 0; k + 1 < P; ++k) {
      EXPECT_FALSE((s[k] == 0 && s[k + 1] == 2) || (s[k] == 2 && s[k + 1] == 0));
    }
  }
  // Two closed states of one level share their level class, so their
  // meta-states share emission columns: level rows over {0, -2e-12}.
  EXPECT_EQ(ws()->levelClassCount, 2);
  // Three positions with two level classes each allow at most 2^3 = 8 different level rows.
  EXPECT_LE(ws()->meanClassCount, 8);
  EXPECT_LT(ws()->meanClassCount, M);
}

// ------------------------------------------------------------ parameter checks

struct CheckCase {
  const char* name;
  std::vector<double> pi;
  std::vector<std::vector<double>> rates;
  std::vector<double> levels;
  std::vector<double> phi;
  double sigma;
  HmmStatus expected;
};

TEST(ParameterChecks, StatusTable) {
  const CheckCase cases[] = {
      {"fine", {0.5, 0.5}, {{0, 100}, {100, 0}}, {0, -2e-12}, {0.3}, 1e-12, 0},
      {"negative rate", {0.5, 0.5}, {{0, -1}, {100, 0}}, {0, -2e-12}, {0.3}, 1e-12, 9},
      {"rate not a number", {0.5, 0.5}, {{0, std::nan("")}, {100, 0}}, {0, -2e-12}, {0.3}, 1e-12, 9},
      {"stay probability negative", {0.5, 0.5}, {{0, 6000}, {5000, 0}}, {0, -2e-12}, {0.3}, 1e-12, 10},
      {"no noise", {0.5, 0.5}, {{0, 100}, {100, 0}}, {0, -2e-12}, {0.3}, 1e-18, 11},
      {"no closed state", {0.5, 0.5}, {{0, 100}, {100, 0}}, {1e-12, -2e-12}, {0.3}, 1e-12, 13},
  };
  for (const CheckCase& c : cases) {
    hmmtest::Run run;
    hmmtest::ModelSpec m;
    m.levels = c.levels;
    m.pi = c.pi;
    m.rates = c.rates;
    m.phi = c.phi;
    m.sigma = c.sigma;
    run.SetModel(m);
    // With dt 2e-4 the rate 6000 gives a jump probability of 1.2 and so a stay probability of
    // -0.2, the case expected to return 10; the rate 100 gives only 0.02.
    run.SetSettings(2e-4, false, 50);
    run.AddSegment(std::vector<float>(300, 0.0f));
    ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0) << c.name;
    EXPECT_EQ(ValidateHmmParameters(run.record()), c.expected) << c.name;
  }
}

TEST(ParameterChecks, InitialProbabilitiesAreClampedAndNormalised) {
  hmmtest::Run run;
  hmmtest::ModelSpec m;
  m.levels = {0, -1e-12, -2e-12};
  // These sum to 1 as they stand, so the result shows that clamping comes first: -0.2 becomes 0,
  // the sum becomes 1.2 and each 0.6 is scaled to about 0.5.
  m.pi = {-0.2, 0.6, 0.6};
  m.rates = {{0, 10, 10}, {10, 0, 10}, {10, 10, 0}};
  m.phi = {0.1};
  run.SetModel(m);
  run.SetSettings(1e-4, false, 50);
  run.AddSegment(std::vector<float>(200, 0.0f));
  ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
  ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
  // The factor 1/1.2 is applied in single precision.
  const double f = static_cast<float>(1.0 / 1.2);
  EXPECT_EQ(run.record()->stateValues[0].initialProbability, 0.0);
  EXPECT_DOUBLE_EQ(run.record()->stateValues[1].initialProbability, 0.6 * f);
  EXPECT_DOUBLE_EQ(run.record()->stateValues[2].initialProbability, 0.6 * f);
  // The diagonal of the rates is set to minus the off-diagonal row sum.
  EXPECT_NEAR(run.record()->rates[1][1], -20.0, 1e-9);
}

TEST(ParameterChecks, UnstableArCoefficientsBecomeWhiteNoise) {
  // The limit is tighter than stationarity asks: an AR(1) process with 0.6 is stationary but is
  // still replaced, while 0.5 is kept.
  struct Case {
    double phi;
    double kept;
  } cases[] = {{0.6, 0.0}, {0.5, 0.5}, {-0.6, 0.0}, {1.5, 0.0}};
  for (const Case& c : cases) {
    hmmtest::Run run;
    hmmtest::ModelSpec m = TwoStates(100, 100, {c.phi});
    run.SetModel(m);
    run.SetSettings(1e-4, false, 50);
    run.AddSegment(std::vector<float>(200, 0.0f));
    ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
    ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
    EXPECT_NEAR(run.record()->arCoefficients[0], c.kept, 1e-15) << c.phi;
  }
}

TEST(ParameterChecks, ExcessNoiseOfDistinctLevelsIsMadeDistinct) {
  hmmtest::Run run;
  hmmtest::ModelSpec m;
  m.levels = {0.0, -2e-12, -4e-12, 0.0};
  m.excess = {1e-12, 2e-12, 2e-12, 0.5e-12};
  m.pi = {1, 0, 0, 0};
  m.rates = {{0, 10, 0, 10}, {10, 0, 10, 0}, {0, 10, 0, 0}, {10, 0, 0, 0}};
  m.phi = {0.1};
  run.SetModel(m);
  run.SetSettings(1e-4, false, 50);
  run.AddSegment(std::vector<float>(200, 0.0f));
  ASSERT_EQ(PrepareHmmEstimator(run.record(), 0), 0);
  ASSERT_EQ(ValidateHmmParameters(run.record()), 0);
  const HmmStateValues* v = run.record()->stateValues;
  EXPECT_EQ(v[0].excessNoiseStd, 0.0);  // at the closed level
  EXPECT_EQ(v[3].excessNoiseStd, 0.0);
  // States 1 and 2 start with the same excess noise at different levels; the first is raised by a
  // factor of 1.2 and the second keeps its value.
  EXPECT_NEAR(v[1].excessNoiseStd, 2.4e-12, 1e-27);
  EXPECT_NEAR(v[2].excessNoiseStd, 2e-12, 1e-27);
}

// ------------------------------------------------------------ AR helpers

TEST(ArNoise, LevinsonDurbinOfAnAr1Autocovariance) {
  const double r[] = {1.0, 0.5};
  double a[2], sigma = 0.0;
  // The coefficient is -0.5 / 1.0 and the remaining variance 1 - 0.5^2 = 0.75. The array a holds
  // the prediction error filter with its leading 1, so phi below has the opposite sign of a[1].
  ASSERT_TRUE(SolveLevinsonDurbin(a, &sigma, 2, r));
  EXPECT_DOUBLE_EQ(a[0], 1.0);
  EXPECT_DOUBLE_EQ(a[1], -0.5);
  EXPECT_DOUBLE_EQ(sigma, std::sqrt(0.75));
  double phi[1];
  ASSERT_EQ(ArFromAutocovariance(r, 2, 1, phi, &sigma), 0);
  EXPECT_DOUBLE_EQ(phi[0], 0.5);
}

TEST(ArNoise, LevinsonDurbinRefusesWhatIsNoAutocovariance) {
  // In the last row the first stage passes with coefficient 0.9 and leaves a variance of 0.19; the
  // second would need (-0.9 - 0.81) / 0.19 = -9.
  const double cases[][3] = {
      {1.0, 1.0, 0.0},    // reflection coefficient of magnitude 1
      {1.0, 2.0, 0.0},    // beyond 1
      {0.0, 0.0, 0.0},    // no variance
      {-1.0, 0.2, 0.0},   // negative variance
      {1.0, 0.9, -0.9},   // not positive definite at the second stage
  };
  for (const auto& r : cases) {
    double a[3], sigma = 0.0;
    EXPECT_FALSE(SolveLevinsonDurbin(a, &sigma, 3, r)) << r[0] << " " << r[1] << " " << r[2];
    double phi[2] = {7, 7};
    EXPECT_EQ(ArFromAutocovariance(r, 3, 2, phi, &sigma), 5);
    EXPECT_EQ(phi[0], 7);  // untouched
  }
}

TEST(ArNoise, AutocovarianceOfWhiteAndAr1Noise) {
  double r[3];
  const double white[] = {0.0, 0.0};
  ASSERT_EQ(ComputeArAutocovariance(white, 2, 3, r, 2.0), 0);
  EXPECT_DOUBLE_EQ(r[0], 4.0);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[2], 0.0);
  const double phi[] = {0.5};
  // For AR(1) the variance is 1 / (1 - 0.25) = 4/3, and each further lag multiplies it by 0.5.
  ASSERT_EQ(ComputeArAutocovariance(phi, 1, 2, r, 1.0), 0);
  EXPECT_NEAR(r[0], 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(r[1], 2.0 / 3.0, 1e-12);
}

TEST(ArNoise, ArmaFilterRunsForwardAndRecursive) {
  const float in[] = {1, 0, 0, 0};
  float out[4];
  const double b[] = {1.0, 0.5};
  const double a[] = {0.5};
  // Each output is b[0] x[t] + b[1] x[t-1] + a[0] out[t-1], with zeros before the start. The
  // impulse gives 1, then 0.5 + 0.5, after which only the recursion is left and halves each value.
  ASSERT_EQ(FilterArma(out, in, 4, b, 2, a, 1), 0);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  EXPECT_FLOAT_EQ(out[3], 0.25f);
}

TEST(ArNoise, LaggedProducts) {
  const double x[] = {1, 2, 3};
  double out[4];
  ComputeLaggedProducts(out, x, 3, 4, false);
  EXPECT_EQ(out[0], 14.0);
  EXPECT_EQ(out[1], 8.0);
  EXPECT_EQ(out[2], 3.0);
  EXPECT_EQ(out[3], 0.0);
  // With true each sum is divided by its number of pairs, so lag 1 becomes 8 / 2.
  ComputeLaggedProducts(out, x, 3, 2, true);
  EXPECT_DOUBLE_EQ(out[0], 14.0 / 3);
  EXPECT_DOUBLE_EQ(out[1], 4.0);
}

// ------------------------------------------------------------ baseline geometry

TEST(BaselineBlocks, BlockLengthCases) {
  // In each row n = block * blocks + remainder, and there is one node more than blocks, plus
  // another if a remainder is left. For 1003 that is 501 * 2 + 1 and 2 + 1 + 1 = 4 nodes. A
  // segment shorter than the block has no full block and is all remainder.
  struct Case {
    std::int32_t n, requested, block, blocks, remainder, nodes;
  } cases[] = {
      {1000, 300, 250, 4, 0, 5},
      {1000, 4, 4, 250, 0, 251},
      {1003, 500, 501, 2, 1, 4},
      {1000, 1000, 1000, 1, 0, 2},
      {100, 500, 500, 0, 100, 2},
      {7, 1, 1, 7, 0, 8},
      {2147483647, 4, 4, 536870911, 3, 536870913},
      {5, 10, 10, 0, 5, 2},
  };
  for (const Case& c : cases) {
    std::int32_t b, blocks, rem, nodes;
    ChooseBaselineBlockLength(c.n, c.requested, &b, &blocks, &rem, &nodes);
    EXPECT_EQ(b, c.block) << c.n << "/" << c.requested;
    EXPECT_EQ(blocks, c.blocks) << c.n << "/" << c.requested;
    EXPECT_EQ(rem, c.remainder) << c.n << "/" << c.requested;
    EXPECT_EQ(nodes, c.nodes) << c.n << "/" << c.requested;
  }
}

TEST(BaselineBlocks, CurveInterpolatesNodesAndTheRemainder) {
  SelectedSegment seg{};
  double nodes[] = {1.0, 3.0, 2.0, 6.0};
  seg.baselineNodes = nodes;
  seg.blockLength = 4;
  seg.blockCount = 2;
  // The remainder is interpolated over its own length: from 2 towards 6 in two samples, which
  // gives 2.0 and 4.0. The last node lies one sample past the end.
  seg.remainder = 2;
  seg.nodeCount = 4;
  std::vector<float> y(10, 10.0f);
  SubtractBaselineDrift(y.data(), &seg);
  const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 2.75f, 2.5f, 2.25f, 2.0f, 4.0f};
  for (int t = 0; t < 10; ++t) EXPECT_FLOAT_EQ(10.0f - y[t], expected[t]) << t;
}

}  // namespace
