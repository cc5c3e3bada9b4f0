// How often the histogram fits of the fitting program end converged at the
// default settings (tolerance 1e-4, 20 iterations), and what that costs.
//
// A fixed set of simulated tables: 2 to 5 overlapping current levels (0.6 pA
// apart under 0.3 pA of noise) whose open dwells come from as many
// exponentials (time constants a factor 6 apart, dwells shorter than the
// dead time of the default filter unseen), 300 to 1,000,000 openings, two
// seeds each. Both fits start where fitprobe --fit N starts them, with as
// many terms as the table has levels. The baseline, in the same run, is the
// budget that the iteration limit gives: the same fits run for all their 20
// iterations of Powell's method alone.
//   converged_share: fits that end converged, of all (amplitude and duration);
//   amplitude_share, duration_share: the same per kind;
//   iterations: the iterations a fit takes, on average;
//   fit_seconds: the time of all fits;
//   vs_powell: fits per second / fits per second of the baseline (above 1:
//     the fits cost less than 20 of Powell's iterations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "common/messages/message_presenter.h"
#include "fitting/histogram_fit.h"
#include "tools/fitprobe/probe_fit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDeadTime = 1.0 / (6.0 * 5000.0);

struct Table {
  int levels;
  int openings;
  std::uint64_t seed;
};

std::vector<Table> Tables() {
  std::vector<Table> tables;
  for (int levels = 2; levels <= 5; ++levels)
    for (int openings : {300, 3000, 30000, 300000, 1000000})
      for (std::uint64_t seed = 1; seed <= 2; ++seed) tables.push_back({levels, openings, 1000 * levels + seed});
  return tables;
}

// A document holding the table's openings as levels: weights falling
// 4:3:2:1 from the lowest level and the shortest dwell.
struct Document {
  WindowRecord frame{};
  FitDocumentState document{};
  explicit Document(const Table& t) {
    ResetFitDocumentState(&document);
    frame.ownerData = &document;
    document.frameWindow = &frame;
    document.levels.capacity = t.openings + 2;
    document.events.capacity = 1;
    AllocateFitDocumentTables(&frame);
    std::mt19937_64 rng(t.seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    double total = 0.0;
    for (int j = 0; j < t.levels; ++j) total += t.levels - j;
    const auto pick = [&] {
      double u = uniform(rng) * total;
      int j = 0;
      while (j + 1 < t.levels && u >= t.levels - j) u -= t.levels - j++;
      return j;
    };
    for (int i = 0; i < t.openings + 2 && document.levels.count < document.levels.allocated; ++i) {
      LevelRecord& level = document.levels.records[document.levels.count++];
      level = LevelRecord{};
      level.sweep = 1;
      level.level = 1;
      level.amplitude = level.postAmplitude = (1.0 + 0.6 * pick() + 0.3 * normal(rng)) * 1e-12;
      // Dwells shorter than the dead time of the default 5 kHz filter go undetected.
      do {
        level.duration = -2e-4 * std::pow(6.0, pick()) * std::log(1.0 - uniform(rng));
      } while (level.duration < kDeadTime);
      level.startTime = i;
    }
  }
  ~Document() { FreeFitDocumentTables(&document); }
};

struct Tally {
  int fits = 0, converged = 0, amplitudeFits = 0, amplitudeConverged = 0, durationFits = 0, durationConverged = 0;
  long iterations = 0;
  double seconds = 0.0;
};

// The iterations a fit drew (the driver's drawing hook counts them).
std::int32_t gIterations = 0;
void CountIteration(FitDocumentState*, FitMethodKind, std::int32_t iteration) {
  gIterations = std::max(gIterations, iteration + 1);
}
const FitDriverHooks kHooks = {CountIteration, nullptr};

// Runs one fit from the probe's start; as the baseline, Powell's iterations
// alone to the iteration limit (no score, no tolerance).
std::int32_t RunOne(Document* d, FitMethodKind kind, int components, bool baseline, Tally* tally) {
  PrepareProbeFits(&d->frame, components);
  HistogramFitRun run{};
  FitJob job{};
  if (!BuildFitHistogramJob(&d->frame, kind, &run, &job)) return kFitRefused;
  if (baseline) {
    job.score = nullptr;
    job.tolerance = 0.0;
  }
  double value = 0.0;
  gIterations = 0;
  const FitDriverHooks* hooks = SetFitDriverHooks(&kHooks);
  const auto t0 = Clock::now();
  const std::int32_t reason = RunHistogramPowellFit(&job, &value);
  tally->seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  SetFitDriverHooks(hooks);
  const bool converged = reason == kFitConverged;
  tally->iterations += gIterations;
  ++tally->fits;
  tally->converged += converged;
  if (kind == kAmplitudeFitMethods) {
    ++tally->amplitudeFits;
    tally->amplitudeConverged += converged;
  } else {
    ++tally->durationFits;
    tally->durationConverged += converged;
  }
  return reason;
}

int AcknowledgeMessage(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

void BM_DefaultSettingsConverge(benchmark::State& state) {
  const MessageBoxPresenter previous = SetMessageBoxPresenter(AcknowledgeMessage);
  const std::vector<Table> tables = Tables();
  Tally fits, budget;
  for (auto _ : state) {
    for (const Table& t : tables) {
      state.PauseTiming();
      Document d(t);
      state.ResumeTiming();
      for (FitMethodKind kind : {kAmplitudeFitMethods, kDurationFitMethods}) {
        RunOne(&d, kind, t.levels, false, &fits);
        RunOne(&d, kind, t.levels, true, &budget);
      }
    }
  }
  SetMessageBoxPresenter(previous);
  const auto share = [](int part, int all) { return all > 0 ? static_cast<double>(part) / all : 0.0; };
  state.counters["converged_share"] = share(fits.converged, fits.fits);
  state.counters["amplitude_share"] = share(fits.amplitudeConverged, fits.amplitudeFits);
  state.counters["duration_share"] = share(fits.durationConverged, fits.durationFits);
  state.counters["iterations"] = fits.fits > 0 ? static_cast<double>(fits.iterations) / fits.fits : 0.0;
  state.counters["fit_seconds"] = fits.seconds;
  state.counters["vs_powell"] = fits.seconds > 0.0 ? budget.seconds / fits.seconds : 0.0;
}
BENCHMARK(BM_DefaultSettingsConverge)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
