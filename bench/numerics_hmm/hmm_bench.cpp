// One EM iteration of the hidden-Markov engine, against two baselines over
// the same samples measured in the same run (higher is better):
// - vs_forward = the time of one plain scaled forward pass over the same
//   meta-states and samples (dense M x M transition matrix, emission
//   densities read from a table) / the time of one iteration. An iteration
//   runs a forward, a backward and a statistics pass, so 0.3 means it costs
//   about three plain passes.
// - vs_stream = our samples per second / a STREAM-like triad's.
// The engine's peak array memory is reported per sample (bytes_per_sample).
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

// The plain pass the iteration is measured against, over the meta-states of
// a prepared estimator: A[i*M + j] is the probability of meta-state i being
// followed by j (0 where j cannot follow i), e[t*E + c] the density of
// emission class c at sample t, cls[j] the class of meta-state j.
struct PlainForward {
  std::int64_t M = 0;
  std::int64_t E = 0;
  std::vector<double> A;
  std::vector<double> e;
  std::vector<std::int32_t> cls;
  std::vector<double> alpha;
  std::vector<double> next;
};

void BuildPlainForward(const HmmEstimator* est, const std::vector<float>& y, PlainForward* f) {
  const HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  f->M = M;
  f->E = ws->meanClassCount;
  f->A.assign(M * M, 0.0);
  for (std::int64_t i = 0; i < M; ++i)
    for (std::int64_t j = 0; j < M; ++j)
      if (ws->headTuple[i] >= 0 && ws->headTuple[i] == ws->tailTuple[j]) {
        const std::int32_t* s = ws->metaStates + j * P;
        f->A[i * M + j] = est->markov->transitions[s[1]][s[0]];
      }
  f->cls.assign(ws->meanClass, ws->meanClass + M);
  const std::int64_t T = static_cast<std::int64_t>(y.size());
  f->e.assign(T * f->E, 0.0);
  for (std::int64_t t = 0; t < T; ++t)
    for (std::int64_t c = 0; c < f->E; ++c) {
      const float* x = ws->classFilters + c * P;
      float filtered = 0.0f;
      for (std::int32_t k = 0; k <= p && k <= t; ++k) filtered += y[t - k] * x[k];
      const double z = (filtered - ws->classMeans[c]) / ws->classSigmas[c];
      f->e[t * f->E + c] = t < p ? ws->classInvSigmas[c] : ws->classInvSigmas[c] * std::exp(-(z * z) / 2.0);
    }
  f->alpha.assign(M, 1.0 / static_cast<double>(M));
  f->next.assign(M, 0.0);
}

// Seconds of one plain scaled forward pass.
double PlainForwardSeconds(PlainForward* f) {
  const std::int64_t M = f->M, E = f->E;
  const std::int64_t T = static_cast<std::int64_t>(f->e.size()) / E;
  const double* A = f->A.data();
  double* alpha = f->alpha.data();
  double* next = f->next.data();
  const auto t0 = Clock::now();
  for (std::int64_t t = 0; t < T; ++t) {
    const double* et = f->e.data() + t * E;
    double s = 0.0;
    for (std::int64_t j = 0; j < M; ++j) {
      double a = 0.0;
      for (std::int64_t i = 0; i < M; ++i) a += alpha[i] * A[i * M + j];
      next[j] = a * et[f->cls[j]];
      s += next[j];
    }
    for (std::int64_t j = 0; j < M; ++j) alpha[j] = next[j] / s;
  }
  benchmark::DoNotOptimize(alpha);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The plain pass costs M^2 per sample: it is measured for the reference
// cases only (withForward), not across the sweep.
void RunIterationBench(benchmark::State& state, int states, int p, std::int64_t count, bool drift,
                       bool withForward) {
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
  PlainForward plain;
  double engineSeconds = 0.0, streamSeconds = 0.0, forwardSeconds = 0.0;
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
    // The table of densities is built from the parameters of the iteration
    // just run; its values matter only in keeping the scale sums ordinary.
    if (withForward) {
      if (plain.M == 0) BuildPlainForward(r->estimator, samples, &plain);
      forwardSeconds += PlainForwardSeconds(&plain);
    }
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
  if (withForward) state.counters["vs_forward"] = forwardSeconds / engineSeconds;
  state.counters["bytes_per_sample"] = static_cast<double>(HmmArrayBytesPeak() - base) / count;
  state.counters["meta_states"] = r->estimator->workspace->metaStateCount;
  FreeHmmEstimator(r, 0);
}

// The reference case: closed-closed-open chain, AR order 2, 10^6 samples.
void BM_HmmIteration(benchmark::State& state) { RunIterationBench(state, 3, 2, 1000000, false, true); }
BENCHMARK(BM_HmmIteration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HmmIterationWithDrift(benchmark::State& state) { RunIterationBench(state, 3, 2, 1000000, true, true); }
BENCHMARK(BM_HmmIterationWithDrift)->Unit(benchmark::kMillisecond)->Iterations(3);

// A group of 16 segments of 2.5e5 samples each ("all segments" mode) of the
// reference chain, one iteration on one thread and one on eight in each
// benchmark iteration: vs_one_thread = the one-thread time / the eight-thread
// time. Both runs must reach identical estimates, or the benchmark fails.
struct GroupRun {
  std::vector<SelectedSegment> segments;
  std::vector<std::vector<std::int32_t>> states;
  std::vector<std::vector<float>> levels;
  std::unique_ptr<HmmRunRecord> record = std::make_unique<HmmRunRecord>();
};

bool PrepareGroup(GroupRun* g, std::vector<std::vector<float>>* samples, int threads) {
  const Chain chain = MakeChain(3);
  const int segments = static_cast<int>(samples->size());
  g->segments.assign(segments, SelectedSegment{});
  g->states.assign(segments, {});
  g->levels.assign(segments, {});
  std::int32_t longest = 0;
  for (int s = 0; s < segments; ++s) {
    const auto count = static_cast<std::int32_t>((*samples)[s].size());
    g->states[s].assign(count, 0);
    g->levels[s].assign(count, 0.0f);
    g->segments[s].sampleCount = count;
    g->segments[s].samples = (*samples)[s].data();
    g->segments[s].stateSequence = g->states[s].data();
    g->segments[s].levelSequence = g->levels[s].data();
    if (count > longest) longest = count;
  }
  HmmRunRecord* r = g->record.get();
  r->stateCount = 3;
  for (int i = 0; i < 3; ++i) {
    r->stateValues[i].level = chain.levels[i];
    r->stateValues[i].initialProbability = 1.0 / 3;
    for (int j = 0; j < 3; ++j) r->rates[i][j] = chain.rates[i][j];
  }
  r->backgroundNoiseStd = 0.6e-12;
  r->arOrder = 2;
  r->arCoefficients[0] = r->arCoefficients[1] = 0.1;
  r->samplingInterval = 1e-4;
  r->baselineDriftOff = 1;
  r->pointsPerVertex = 5000;
  r->tolerance = 1e-12;
  r->segments = g->segments.data();
  r->segmentCount = segments;
  r->longestSegmentLength = longest;
  r->workerThreadCount = threads;
  return PrepareHmmEstimator(r, 0) == 0 && ValidateHmmParameters(r) == 0;
}

bool SameEstimates(const HmmRunRecord* a, const HmmRunRecord* b) {
  if (a->logLikelihood != b->logLikelihood || a->backgroundNoiseStd != b->backgroundNoiseStd) return false;
  for (int i = 0; i < a->stateCount; ++i) {
    if (a->stateValues[i].level != b->stateValues[i].level ||
        a->stateValues[i].initialProbability != b->stateValues[i].initialProbability)
      return false;
    for (int j = 0; j < a->stateCount; ++j)
      if (a->rates[i][j] != b->rates[i][j]) return false;
  }
  for (int k = 0; k < a->arOrder; ++k)
    if (a->arCoefficients[k] != b->arCoefficients[k]) return false;
  return true;
}

void BM_HmmGroupThreads(benchmark::State& state) {
  const int segments = 16;
  const std::int64_t count = 250000;
  const int threads = static_cast<int>(state.range(0));
  const Chain chain = MakeChain(3);
  std::vector<std::vector<float>> samples(segments);
  for (int s = 0; s < segments; ++s) {
    samples[s] = Simulate(chain, 2, count + s, 1e-4);
    samples[s].resize(count);
  }
  GroupRun one, many;
  if (!PrepareGroup(&one, &samples, 1) || !PrepareGroup(&many, &samples, threads)) {
    state.SkipWithError("preparation failed");
    return;
  }
  double oneSeconds = 0.0, manySeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const HmmStatus a = RunHmmIteration(many.record.get());
    const auto t1 = Clock::now();
    state.PauseTiming();
    const auto t2 = Clock::now();
    const HmmStatus b = RunHmmIteration(one.record.get());
    const auto t3 = Clock::now();
    state.ResumeTiming();
    manySeconds += std::chrono::duration<double>(t1 - t0).count();
    oneSeconds += std::chrono::duration<double>(t3 - t2).count();
    if (a > 1 || b > 1 || a != b || !SameEstimates(one.record.get(), many.record.get())) {
      state.SkipWithError("the runs differ");
      break;
    }
  }
  const double samplesPerIteration = static_cast<double>(segments) * count;
  state.counters["samples_per_s"] = state.iterations() * samplesPerIteration / manySeconds;
  state.counters["samples_per_s_one_thread"] = state.iterations() * samplesPerIteration / oneSeconds;
  state.counters["vs_one_thread"] = oneSeconds / manySeconds;
  FreeHmmEstimator(one.record.get(), 0);
  FreeHmmEstimator(many.record.get(), 0);
}
BENCHMARK(BM_HmmGroupThreads)->ArgName("threads")->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sweep: states N, AR order p, samples T. Cost and memory per sample should
// follow the meta-state count and stay flat in T.
void BM_HmmIterationSweep(benchmark::State& state) {
  RunIterationBench(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    state.range(2), false, false);
}
BENCHMARK(BM_HmmIterationSweep)
    ->ArgNames({"N", "p", "T"})
    ->ArgsProduct({{2, 3, 5}, {1, 2, 5}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// ------------------------------------------------------------ setup
// What an iteration costs before it sees a sample grows with the meta-state
// count M = N^(p+1): two states in continuous time with excess noise, AR
// order p. The baseline is one copy of the M x P window-level table, the
// least any setup over the windows must touch: vs_rowcopy = our windows per
// second / the copy's windows per second (higher is better). With costs
// linear in M the ratio stays of one order as p grows (the copy itself slows
// once the table leaves the caches); a step quadratic in M loses the factor
// by which M grows, twice per order here.

struct LargeModel {
  std::vector<float> samples;
  std::vector<std::int32_t> stateSequence;
  SelectedSegment segment{};
  std::unique_ptr<HmmRunRecord> record = std::make_unique<HmmRunRecord>();
};

void FillLargeModel(LargeModel* lm, int p) {
  const int count = 4 * (p + 1);
  lm->samples.assign(count, 0.0f);
  for (int t = 0; t < count; ++t) lm->samples[t] = (t / 5) % 2 ? -2e-12f : 0.0f;
  lm->stateSequence.assign(count, 0);
  lm->segment.sampleCount = count;
  lm->segment.samples = lm->samples.data();
  lm->segment.stateSequence = lm->stateSequence.data();
  HmmRunRecord* r = lm->record.get();
  r->stateCount = 2;
  r->stateValues[0].level = 0.0;
  r->stateValues[1].level = -2e-12;
  r->stateValues[1].excessNoiseStd = 0.3e-12;
  r->stateValues[0].initialProbability = r->stateValues[1].initialProbability = 0.5;
  r->rates[0][1] = 300.0;
  r->rates[1][0] = 500.0;
  r->backgroundNoiseStd = 0.5e-12;
  r->arOrder = p;
  r->arCoefficients[0] = 0.3;
  r->samplingInterval = 1e-4;
  r->baselineDriftOff = 1;
  r->continuousTime = -1;
  r->pointsPerVertex = 5000;
  r->tolerance = 1e-12;
  r->segments = &lm->segment;
  r->segmentCount = 1;
  r->longestSegmentLength = count;
}

// Seconds of one copy of the M x P window-level table.
double RowCopySeconds(const HmmWorkspace* ws, const double* levels, std::vector<double>* out) {
  const std::int64_t entries = static_cast<std::int64_t>(ws->metaStateCount) * ws->window;
  out->resize(entries);
  const auto t0 = Clock::now();
  double* o = out->data();
  for (std::int64_t i = 0; i < entries; ++i) o[i] = levels[ws->metaStates[i]];
  benchmark::DoNotOptimize(o);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void ReportSetup(benchmark::State& state, double oursSeconds, double copySeconds, std::int64_t windows) {
  const double iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(iterations * windows));
  const double ours = iterations * windows / oursSeconds;
  state.counters["windows_per_s"] = ours;
  state.counters["vs_rowcopy"] = ours / (iterations * windows / copySeconds);
  state.counters["meta_states"] = static_cast<double>(windows);
}

// The preparation: meta-states, classes, continuous time tables.
void BM_HmmSetupPreparation(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  LargeModel lm;
  FillLargeModel(&lm, p);
  HmmRunRecord* r = lm.record.get();
  double oursSeconds = 0.0, copySeconds = 0.0;
  std::int64_t windows = 0;
  std::vector<double> copy;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const HmmStatus status = PrepareHmmEstimator(r, 0);
    oursSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (status != 0) {
      state.SkipWithError("preparation failed");
      break;
    }
    state.PauseTiming();
    windows = r->estimator->workspace->metaStateCount;
    copySeconds += RowCopySeconds(r->estimator->workspace, r->estimator->markov->levels, &copy);
    FreeHmmEstimator(r, 0);
    state.ResumeTiming();
  }
  if (windows > 0) ReportSetup(state, oursSeconds, copySeconds, windows);
}
BENCHMARK(BM_HmmSetupPreparation)->ArgName("p")->DenseRange(9, 15, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

// The setup every iteration repeats before its passes: mean rows, jump and
// noise classes, groups, filters.
void BM_HmmSetupIteration(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  LargeModel lm;
  FillLargeModel(&lm, p);
  HmmRunRecord* r = lm.record.get();
  if (PrepareHmmEstimator(r, 0) != 0 || ValidateHmmParameters(r) != 0) {
    state.SkipWithError("preparation failed");
    return;
  }
  HmmEstimator* est = r->estimator;
  double oursSeconds = 0.0, copySeconds = 0.0;
  std::vector<double> copy;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const HmmStatus status = PrepareEmIteration(est);
    oursSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (status > kHmmSingular) {
      state.SkipWithError("setup failed");
      break;
    }
    state.PauseTiming();
    copySeconds += RowCopySeconds(est->workspace, est->markov->levels, &copy);
    state.ResumeTiming();
  }
  ReportSetup(state, oursSeconds, copySeconds, est->workspace->metaStateCount);
  FreeHmmEstimator(r, 0);
}
BENCHMARK(BM_HmmSetupIteration)->ArgName("p")->DenseRange(9, 15, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The classification alone, on the noise rows of the windows (excess noise of
// every state in the window, then the jump class).
void BM_HmmSetupClassifyRows(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  LargeModel lm;
  FillLargeModel(&lm, p);
  HmmRunRecord* r = lm.record.get();
  if (PrepareHmmEstimator(r, 0) != 0 || ValidateHmmParameters(r) != 0) {
    state.SkipWithError("preparation failed");
    return;
  }
  const HmmWorkspace* ws = r->estimator->workspace;
  const std::int64_t M = ws->metaStateCount;
  const int P = ws->window;
  std::vector<double> rows(M * (P + 1));
  for (std::int64_t m = 0; m < M; ++m) {
    for (int k = 0; k < P; ++k) rows[m * (P + 1) + k] = r->stateValues[ws->metaStates[m * P + k]].excessNoiseStd;
    rows[m * (P + 1) + P] = ws->continuous->jumpClass[m];
  }
  std::vector<std::int32_t> classes(M);
  double oursSeconds = 0.0, copySeconds = 0.0;
  std::vector<double> copy;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::int32_t count = ClassifyEqualRows(rows.data(), static_cast<std::int32_t>(M), P + 1, classes.data());
    oursSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (count < 0) {
      state.SkipWithError("no memory");
      break;
    }
    state.PauseTiming();
    copySeconds += RowCopySeconds(ws, r->estimator->markov->levels, &copy);
    state.ResumeTiming();
  }
  ReportSetup(state, oursSeconds, copySeconds, M);
  FreeHmmEstimator(r, 0);
}
BENCHMARK(BM_HmmSetupClassifyRows)->ArgName("p")->DenseRange(9, 15, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
