// One EM iteration of the hidden-Markov engine, against a STREAM-like triad
// over the same samples measured in the same run: vs_stream = our samples
// per second / the triad's samples per second (higher is better). The
// engine's peak array memory is reported per sample (bytes_per_sample).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "numerics/hmm/hmm.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

// A chain of N states, the first ones closed and the last open (levels 0 and
// -2 pA), with neighbouring transitions only, AR(p) background noise.
struct Chain {
  int states;
  std::vector<double> levels;
  std::vector<std::vector<double>> rates;
};

Chain MakeChain(int n) {
  Chain c;
  c.states = n;
  c.levels.assign(n, 0.0);
  c.levels[n - 1] = -2e-12;
  c.rates.assign(n, std::vector<double>(n, 0.0));
  for (int i = 0; i + 1 < n; ++i) {
    c.rates[i][i + 1] = 300.0 + 100.0 * i;
    c.rates[i + 1][i] = 500.0 + 50.0 * i;
  }
  return c;
}

std::vector<float> Simulate(const Chain& c, int p, std::int64_t count, double dt) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<float> y(count);
  std::vector<double> history(p, 0.0);
  int s = 0;
  for (std::int64_t t = 0; t < count; ++t) {
    double u = uniform(rng), sum = 0.0;
    int next = s;
    for (int j = 0; j < c.states; ++j) {
      if (j == s) continue;
      sum += c.rates[s][j] * dt;
      if (u < sum) {
        next = j;
        break;
      }
    }
    s = next;
    double v = 0.5e-12 * normal(rng);
    for (int k = 0; k < p; ++k) v += (k == 0 ? 0.3 : 0.1 / (k + 1)) * history[k];
    for (int k = p - 1; k > 0; --k) history[k] = history[k - 1];
    if (p > 0) history[0] = v;
    y[t] = static_cast<float>(c.levels[s] + v);
  }
  return y;
}

void RunIterationBench(benchmark::State& state, int states, int p, std::int64_t count, bool drift) {
  const double dt = 1e-4;
  const Chain chain = MakeChain(states);
  std::vector<float> samples = Simulate(chain, p, count, dt);
  std::vector<std::int32_t> stateSequence(count);
  std::vector<float> levelSequence(count);
  SelectedSegment segment{};
  segment.sampleCount = static_cast<std::int32_t>(count);
  segment.samples = samples.data();
  segment.stateSequence = stateSequence.data();
  segment.levelSequence = levelSequence.data();
  auto record = std::make_unique<HmmRunRecord>();
  HmmRunRecord* r = record.get();
  r->stateCount = states;
  for (int i = 0; i < states; ++i) {
    r->stateValues[i].level = chain.levels[i];
    r->stateValues[i].initialProbability = 1.0 / states;
    for (int j = 0; j < states; ++j) r->rates[i][j] = chain.rates[i][j];
  }
  r->backgroundNoiseStd = 0.6e-12;
  r->arOrder = p;
  for (int k = 0; k < p; ++k) r->arCoefficients[k] = 0.1;
  r->samplingInterval = dt;
  r->baselineDriftOff = drift ? 0 : 1;
  r->pointsPerVertex = 5000;
  r->tolerance = 1e-12;
  r->segments = &segment;
  r->segmentCount = 1;
  r->longestSegmentLength = static_cast<std::int32_t>(count);
  HmmResetArrayBytesPeak();
  const std::int64_t base = HmmArrayBytesInUse();
  if (PrepareHmmEstimator(r, 0) != 0 || ValidateHmmParameters(r) != 0) {
    state.SkipWithError("preparation failed");
    return;
  }
  std::vector<float> a(samples), b(count), c(count);
  double engineSeconds = 0.0, streamSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const HmmStatus status = RunHmmIteration(r);
    const auto t1 = Clock::now();
    if (status > 1) {
      state.SkipWithError("iteration failed");
      break;
    }
    state.PauseTiming();
    const auto t2 = Clock::now();
    const float scale = 0.5f;
    for (std::int64_t i = 0; i < count; ++i) c[i] = a[i] + scale * b[i];
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    state.ResumeTiming();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    streamSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(iterations * count));
  const double ours = iterations * count / engineSeconds;
  const double stream = iterations * count / streamSeconds;
  state.counters["samples_per_s"] = ours;
  state.counters["vs_stream"] = ours / stream;
  state.counters["bytes_per_sample"] = static_cast<double>(HmmArrayBytesPeak() - base) / count;
  state.counters["meta_states"] = r->estimator->workspace->metaStateCount;
  FreeHmmEstimator(r, 0);
}

// The reference case: closed-closed-open chain, AR order 2, 10^6 samples.
void BM_HmmIteration(benchmark::State& state) { RunIterationBench(state, 3, 2, 1000000, false); }
BENCHMARK(BM_HmmIteration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HmmIterationWithDrift(benchmark::State& state) { RunIterationBench(state, 3, 2, 1000000, true); }
BENCHMARK(BM_HmmIterationWithDrift)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sweep: states N, AR order p, samples T. Cost and memory per sample should
// follow the meta-state count and stay flat in T.
void BM_HmmIterationSweep(benchmark::State& state) {
  RunIterationBench(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    state.range(2), false);
}
BENCHMARK(BM_HmmIterationSweep)
    ->ArgNames({"N", "p", "T"})
    ->ArgsProduct({{2, 3, 5}, {1, 2, 5}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
