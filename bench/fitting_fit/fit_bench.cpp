// Cost of the duration fit beyond its objective: a three-component fit to
// the histogram of 1e6 simulated dwell times, against the time of the
// objective evaluations it made, measured in the same run
// (vs_eval = time of the evaluations / time of the fit, so 1.0 means the fit
// costs nothing beyond its evaluations), and the Powell iterations per fit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "fitting/histogram_fit.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Exponential {
  double tau, weight;
};
constexpr Exponential kMixture[3] = {{1e-4, 0.5}, {2e-3, 0.3}, {5e-2, 0.2}};
constexpr int kDwells = 1000000;

// What the fit's hooks count.
long gEvaluations = 0;
std::int32_t gHighestIteration = -1;
FitObjectiveFn gObjective = nullptr;

double CountingObjective(void* frame, const double* p, std::int32_t capacity) {
  ++gEvaluations;
  return gObjective(frame, p, capacity);
}
void CountIteration(FitDocumentState*, FitMethodKind, std::int32_t iteration) {
  gHighestIteration = std::max(gHighestIteration, iteration);
}
const FitDriverHooks kHooks = {CountIteration, nullptr};

// A document whose levels are the simulated dwells (inverse distribution
// functions on a seeded generator), with the duration histogram built.
struct Fixture {
  WindowRecord frame{};
  FitDocumentState document{};
  Fixture() {
    ResetFitDocumentState(&document);
    frame.ownerData = &document;
    document.frameWindow = &frame;
    document.levels.capacity = kDwells;
    document.events.capacity = 1;
    AllocateFitDocumentTables(&frame);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int i = 0; i < kDwells && document.levels.count < document.levels.allocated; ++i) {
      double pick = uniform(rng);
      int j = 0;
      while (j < 2 && pick >= kMixture[j].weight) pick -= kMixture[j++].weight;
      LevelRecord& level = document.levels.records[document.levels.count++];
      level = LevelRecord{};
      level.sweep = 1;
      level.duration = -kMixture[j].tau * std::log(1.0 - uniform(rng));
    }
    BuildFitDurationHistogram(&frame);
  }
  ~Fixture() { FreeFitDocumentTables(&document); }
};

void BM_DurationFit(benchmark::State& state) {
  Fixture f;
  FitMethodTable& table = f.document.fitMethodTables[kDurationFitMethods];
  gObjective = table.objective;
  table.objective = CountingObjective;
  const FitDriverHooks* previous = SetFitDriverHooks(&kHooks);
  FitDurationHistogramView view;
  DescribeFitDurationHistogram(&f.document.durationHistogram, &view);

  double fitSeconds = 0, evaluationSeconds = 0;
  long evaluations = 0, iterations = 0, timedEvaluations = 0;
  for (auto _ : state) {
    FitDurationHistogramData& h = f.document.durationHistogram;
    h.componentCount = 3;
    for (int j = 0; j < 3; ++j) h.components[j] = {1.0 / 3, kMixture[j].tau * 1.5, 0.0};
    h.fractionalTolerance = 1e-8;
    h.maximumIterations = 200;
    HistogramFitRun run{};
    FitJob job{};
    BuildFitHistogramJob(&f.frame, kDurationFitMethods, &run, &job);
    gEvaluations = 0;
    gHighestIteration = -1;
    double value = 0;
    const auto t0 = Clock::now();
    RunHistogramPowellFit(&job, &value);
    fitSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    evaluations += gEvaluations;
    iterations += gHighestIteration + 1;

    state.PauseTiming();
    // The baseline: the same objective on the same bins at the result.
    double p[kFitParameterCapacity] = {};
    GetFitDurationParameters(&h, p, kFitParameterCapacity);
    const auto t1 = Clock::now();
    for (int k = 0; k < 200; ++k)
      benchmark::DoNotOptimize(ComputeExponentialNegLogLikelihood(&view.histogram, p, kFitParameterCapacity));
    evaluationSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
    timedEvaluations += 200;
    state.ResumeTiming();
  }
  SetFitDriverHooks(previous);
  const double oneEvaluation = evaluationSeconds / static_cast<double>(timedEvaluations);
  state.counters["vs_eval"] = oneEvaluation * static_cast<double>(evaluations) / fitSeconds;
  state.counters["iterations"] = static_cast<double>(iterations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DurationFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
