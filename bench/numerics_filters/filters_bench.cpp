// Throughput of the data filter against a plain memcpy of the same input
// samples, measured interleaved in the same run: vs_memcpy = our samples per
// second / memcpy's samples per second (higher is better, 1.0 = as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/filters/data_filter.h"
#include "numerics/filters/fft.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> Noise(std::size_t n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> d(0.0, 1e-12);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// One Gaussian run per iteration, with a memcpy of the same input interleaved.
void RunGaussianBench(benchmark::State& state, double fcdt, int ppw) {
  const std::size_t points = 1 << 20;
  const std::vector<double> in = Noise(points);
  std::vector<double> copy(points);
  std::vector<float> out(2 * points);
  FilterCoefficients coefficients{};
  double filterSeconds = 0.0, copySeconds = 0.0;
  std::int64_t halfWidth = 0, step = 0;
  for (auto _ : state) {
    FilterJob job{};
    job.input = in.data();
    job.pointCount = static_cast<std::int32_t>(points);
    job.kind = kFilterGaussian;
    job.samplingInterval = 1e-5;
    job.cutoffFrequency = fcdt / 1e-5;
    job.pointsPerWave = ppw;
    job.output = out.data();
    job.gain = 1.0;
    const auto t0 = Clock::now();
    RunFilterJob(&job, &coefficients);
    benchmark::DoNotOptimize(out.data());
    const auto t1 = Clock::now();
    state.PauseTiming();
    const auto t2 = Clock::now();
    std::memcpy(copy.data(), in.data(), points * sizeof(double));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    state.ResumeTiming();
    filterSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t3 - t2).count();
    halfWidth = coefficients.tapCount;
    step = coefficients.decimationStep;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(points));
  state.counters["vs_memcpy"] = copySeconds / filterSeconds;
  state.counters["ns_per_sample"] = 1e9 * filterSeconds / (static_cast<double>(state.iterations()) * points);
  state.counters["half_width"] = static_cast<double>(halfWidth);
  state.counters["decimation"] = static_cast<double>(step);
}

// The usual settings: 2 kHz at 100 kHz sampling, 5 points per wave (decimation
// by 10), and other cut-offs at the same points per wave.
void BM_GaussianFilterDecimating(benchmark::State& state) {
  RunGaussianBench(state, static_cast<double>(state.range(0)) * 1e-4, 5);
}
BENCHMARK(BM_GaussianFilterDecimating)->Arg(200)->Arg(50)->Arg(10)->Arg(2)->Unit(benchmark::kMillisecond);

// No decimation (points per wave high enough that every input point is kept):
// the kernel grows as the cut-off falls; beyond the transform crossover the
// cost per sample must stay flat. Argument: fc*dt in units of 1e-4.
void BM_GaussianFilterNoDecimation(benchmark::State& state) {
  const double fcdt = static_cast<double>(state.range(0)) * 1e-4;
  const int ppw = static_cast<int>(std::ceil(0.8 / fcdt));  // fc*dt*ppw just below 1
  RunGaussianBench(state, fcdt, ppw);
}
BENCHMARK(BM_GaussianFilterNoDecimation)
    ->Arg(1000)->Arg(300)->Arg(100)->Arg(50)->Arg(30)->Arg(20)->Arg(10)->Arg(5)->Arg(2)->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_FftRadix2(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::vector<double> data(2 * n);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto& v : data) v = u(rng);
  for (auto _ : state) {
    TransformFourierRadix2(data.data(), n, 1);
    TransformFourierRadix2(data.data(), n, -1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * 2);
}
BENCHMARK(BM_FftRadix2)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18);

}  // namespace

BENCHMARK_MAIN();
