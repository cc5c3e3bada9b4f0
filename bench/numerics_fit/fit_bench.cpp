// Cost of the Gaussian-mixture fit: objective evaluations per Powell
// iteration for 3-term and 10-term fits, and the time of an iteration against
// the time of one objective evaluation measured in the same run
// (vs_objective = iterations per second / evaluations per second); and the
// cost of the look that ends a likelihood fit (its score and curvature)
// against the same fit ended by Powell's tolerance alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/fit/shared/fit_engine.h"
#include "numerics/fit/shared/gaussian_mixture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
  std::vector<double> counts;
  MixtureHistogram view{};
  long evaluations = 0;
  long iterations = 0;     // Powell iterations over all fits
  std::int32_t highest = -1;  // highest iteration index of the running fit
};

double Objective(void* frame, const double* p, std::int32_t capacity) {
  auto* f = static_cast<Fixture*>(frame);
  ++f->evaluations;
  return ComputeMixtureNegLogLikelihood(&f->view, p, capacity);
}
// The progress callback also sees the final parameters once more under the
// last index, so iterations are counted by their highest index.
std::int32_t Progress(void* frame, double*, std::int32_t, std::int32_t iteration) {
  auto* f = static_cast<Fixture*>(frame);
  f->highest = std::max(f->highest, iteration);
  return 0;
}
void Redraw(void*) {}
void Score(void* frame, const double* p, std::int32_t n, double* gradient, double (*information)[kFitParameterCapacity]) {
  ComputeMixtureScore(&static_cast<Fixture*>(frame)->view, p, n, gradient, information);
}

const FitMethodTable kTable = {StepSweepHistogramFitParameters, NormaliseSweepHistogramFitWeights,
                               GetSweepHistogramFitLinePoint,   Objective,
                               ExtrapolateSweepHistogramFitParameters, Redraw, Progress};

// A simulated histogram of `terms` levels 2 pA apart, 400 bins of 0.05 pA.
void Build(Fixture* f, int terms) {
  const int bins = 400;
  f->counts.assign(bins, 0.0);
  std::mt19937 rng(7);
  std::normal_distribution<double> g(0, 1);
  std::uniform_int_distribution<int> pick(0, terms - 1);
  for (int k = 0; k < 200000; ++k) {
    const int j = pick(rng);
    const double x = (1.0 + 2.0 * j) * 1e-12 * (10.0 / terms) + 0.3e-12 * g(rng);
    const int bin = static_cast<int>(std::floor(x / 0.05e-12));
    if (bin >= 0 && bin < bins) f->counts[bin] += 1;
  }
  f->view.origin = 0;
  f->view.binWidth = 0.05e-12;
  f->view.binCount = bins;
  f->view.counts = f->counts.data();
  f->view.excluded = nullptr;
  double n = 0;
  for (double c : f->counts) n += c;
  f->view.includedCount = n;
  f->view.termCount = terms;
}

void BM_MixtureFit(benchmark::State& state) {
  const int terms = static_cast<int>(state.range(0));
  Fixture f;
  Build(&f, terms);
  double fitSeconds = 0, objectiveSeconds = 0;
  long objectiveCalls = 0;
  for (auto _ : state) {
    FitJob job{};
    job.frame = &f;
    job.methods = &kTable;
    job.parameterCount = 3 * terms;
    for (int j = 0; j < terms; ++j) {
      job.parameters[3 * j] = 1.0 / terms;
      job.parameters[3 * j + 1] = ((1.0 + 2.0 * j) * (10.0 / terms) + 0.3) * 1e-12;
      job.parameters[3 * j + 2] = 0.4e-12;
      job.directions[3 * j][3 * j] = 1.0;
      job.directions[3 * j + 1][3 * j + 1] = 0.5e-12;
      job.directions[3 * j + 2][3 * j + 2] = 0.25e-12;
    }
    job.tolerance = 1e-4;
    job.maxIterations = 20;
    double value = 0;
    const auto t0 = Clock::now();
    f.highest = -1;
    RunPowellFit(&job, &value);
    const auto t1 = Clock::now();
    f.iterations += f.highest + 1;
    fitSeconds += std::chrono::duration<double>(t1 - t0).count();
    state.PauseTiming();
    // The baseline: single objective evaluations at the result.
    const auto t2 = Clock::now();
    for (int k = 0; k < 50; ++k) benchmark::DoNotOptimize(ComputeMixtureNegLogLikelihood(&f.view, job.parameters, kFitParameterCapacity));
    const auto t3 = Clock::now();
    objectiveSeconds += std::chrono::duration<double>(t3 - t2).count();
    objectiveCalls += 50;
    state.ResumeTiming();
  }
  const double iterationsPerSecond = static_cast<double>(f.iterations) / fitSeconds;
  const double evaluationsPerSecond = static_cast<double>(objectiveCalls) / objectiveSeconds;
  state.counters["evaluations_per_iteration"] =
      static_cast<double>(f.evaluations) / static_cast<double>(std::max<long>(1, f.iterations));
  state.counters["iterations_per_fit"] =
      static_cast<double>(f.iterations) / static_cast<double>(state.iterations());
  state.counters["vs_objective"] = iterationsPerSecond / evaluationsPerSecond;
}
BENCHMARK(BM_MixtureFit)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

// The cost of the look itself: a 3-Gaussian fit of 1,000,000 openings
// (three close levels, 400 bins) that starts at its optimum, run with its
// score and without it in the same run. vs_unscored = fits per second with
// the score / fits per second without (1.0: the look costs nothing);
// look_cost = the time of a scored fit / that of an unscored one.
void BM_OptimumLook(benchmark::State& state) {
  Fixture f;
  const int bins = 400;
  f.counts.assign(bins, 0.0);
  const double means[3] = {1.0, 1.6, 2.2}, weights[3] = {0.5, 0.3, 0.2};
  std::mt19937 rng(11);
  std::normal_distribution<double> g(0, 1);
  std::uniform_real_distribution<double> u(0, 1);
  for (int k = 0; k < 1000000; ++k) {
    const double pick = u(rng);
    const int j = pick < weights[0] ? 0 : pick < weights[0] + weights[1] ? 1 : 2;
    const int bin = static_cast<int>(std::floor((means[j] + 0.3 * g(rng)) / 0.01));
    if (bin >= 0 && bin < bins) f.counts[bin] += 1;
  }
  f.view.origin = 0;
  f.view.binWidth = 0.01e-12;
  f.view.binCount = bins;
  f.view.counts = f.counts.data();
  f.view.excluded = nullptr;
  for (double c : f.counts) f.view.includedCount += c;
  f.view.termCount = 3;
  const auto makeJob = [&](const double* start, double tolerance, int iterations, bool scored) {
    FitJob job{};
    job.frame = &f;
    job.methods = &kTable;
    job.parameterCount = 9;
    for (int i = 0; i < 9; ++i) job.parameters[i] = start[i];
    for (int j = 0; j < 3; ++j) {
      job.directions[3 * j][3 * j] = 1.0;
      job.directions[3 * j + 1][3 * j + 1] = 0.5e-12;
      job.directions[3 * j + 2][3 * j + 2] = 0.25e-12;
    }
    job.tolerance = tolerance;
    job.maxIterations = iterations;
    job.score = scored ? Score : nullptr;
    HoldGaussianMixtureParameters(&job.limits, 3, 0.0, bins * 0.01e-12, 0.001e-12);
    return job;
  };
  // The optimum, from the true levels.
  double optimum[9] = {};
  for (int j = 0; j < 3; ++j) {
    optimum[3 * j] = weights[j];
    optimum[3 * j + 1] = means[j] * 1e-12;
    optimum[3 * j + 2] = 0.3e-12;
  }
  FitJob tight = makeJob(optimum, 1e-12, 1000, true);
  double value = 0;
  RunPowellFit(&tight, &value);
  for (int i = 0; i < 9; ++i) optimum[i] = tight.parameters[i];

  double scoredSeconds = 0, unscoredSeconds = 0;
  long fits = 0, converged = 0;
  for (auto _ : state) {
    for (bool scored : {false, true}) {
      FitJob job = makeJob(optimum, 1e-4, 20, scored);
      const auto t0 = Clock::now();
      const std::int32_t reason = RunPowellFit(&job, &value);
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      (scored ? scoredSeconds : unscoredSeconds) += seconds;
      if (scored && reason == kFitConverged) ++converged;
    }
    ++fits;
  }
  state.counters["vs_unscored"] = unscoredSeconds / scoredSeconds;
  state.counters["look_cost"] = scoredSeconds / unscoredSeconds;
  // Every scored fit from the optimum ends there, converged.
  state.counters["scored_converged"] = static_cast<double>(converged) / static_cast<double>(std::max(fits, 1L));
}
BENCHMARK(BM_OptimumLook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
