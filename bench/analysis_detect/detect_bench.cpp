// Event detection: speed and accuracy.
//
// BM_DetectSweepThroughput: detection over one sweep of 1e7 samples (a
// two-level trace), against one plain pass over the same samples in the same
// run: vs_pass = the pass's time / detection's time (higher is better, 1.0 =
// as fast as reading every sample once).
//
// BM_DetectRecordingAccuracy: detection over a recording with per-sample
// ground truth of the number of open channels, with settings chosen from the
// recording's amplitude histogram, every proposal accepted as a user pressing
// Accept would. Reported next to the same figures for an SKM idealisation of
// the same record: per-sample agreement with the ground truth, and
// event-level precision and recall (a transition matched within 2 samples).
// Our per-sample level is the level of the histogram's ladder nearest each
// event's post-amplitude; the detection's own level numbers count one level
// per event and drift on a record with several channels and multi-level
// jumps, so they are reported beside it. The program's output ends with the line
//   agreement ours=A skm=B precision=P recall=R
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/messages.h"
#include "analysis/step_fit.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/document_ui.h"
#include "analysis_commands/file_commands.h"
#include "analysis_windows/window_services.h"
#include "bench/support/scratch_file.h"
#include "readers/abf/abf_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- a document with one sweep

int gMessages = 0;
int CountMessage(const MessageBoxRequest&) {
  ++gMessages;
  return MessageBoxAnswerOk;
}

// The samples of the one sweep the bench front end serves.
std::vector<double> gSamples;
double gInterval = 1e-4;

bool OpenBenchFile(WindowRecord* window, std::int32_t index, std::int32_t, const char**, const char*) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr || AddSweepRecord(window, &record->sweeps, 0.0, SweepKindFileHeader) < 0) return false;
  std::int32_t i = AddSweepRecord(window, &record->sweeps, 0.0, SweepKindSweep);
  if (i < 0) return false;
  SweepRecord& r = record->sweeps.records[i];
  r.sampleCount = static_cast<std::int32_t>(gSamples.size());
  r.samplingInterval = gInterval;
  r.scaleFactor = 1.0;
  // One relevant segment over the whole sweep.
  InsertSegmentBoundary(&r, -0.5 * gInterval);
  InsertSegmentBoundary(&r, (r.sampleCount - 0.5) * gInterval);
  record->longestSweep = r.sampleCount;
  return true;
}

void CloseBenchFile(WindowRecord*, DataFileRecord*) {}

int ReadBenchSweep(WindowRecord*, DataFileRecord*, std::int32_t, std::int32_t first, std::int32_t count,
                   const std::int32_t[3], double* buffer, double** samples) {
  std::copy(gSamples.begin() + first, gSamples.begin() + first + count, buffer);
  *samples = buffer;
  return 0;
}

struct BenchDocument {
  BenchScratchFile dataFile{"holmira_bench_detect", ".abf"};
  DocumentState* document;
  WindowRecord* frame;
  DataFileTypeOps previous;

  BenchDocument() {
    SetMessageBoxPresenter(CountMessage);
    DataFileTypeOps ops = *GetDataFileTypeOps(DataFilePClamp);
    ops.open = OpenBenchFile;
    ops.prepare = nullptr;
    ops.close = CloseBenchFile;
    ops.read = ReadBenchSweep;
    previous = ReplaceDataFileTypeOps(DataFilePClamp, ops);
    document = new DocumentState{};
    ResetDocumentState(document);
    InitWindowStates(document);
    InstallDocumentUiHooks();
    frame = DocumentFrame(document);
    document->dataSettings.filterKind = 4;  // the samples as they are
    document->dataSettings.sweepPoints = static_cast<std::int32_t>(gSamples.size());
    AllocateFileTable(frame);
    const char* noCursor = nullptr;
    if (OpenDataFileOfType(frame, dataFile.path().c_str(), 0, DataFilePClamp, &noCursor, nullptr) == 0) {
      LoadOpenedDataFile(frame, 0, document->fileTable.records[0].longestSweep);
    }
  }
  ~BenchDocument() {
    FreeDocumentBuffers(document);
    delete document;
    ReplaceDataFileTypeOps(DataFilePClamp, previous);
  }
  bool Loaded() const { return document->dataSettings.loadedPoints == static_cast<std::int32_t>(gSamples.size()); }
  EventList& Events() { return document->fileTable.records[0].sweeps.records[1].events; }
};

// ---------------------------------------------------------------- throughput

// A two-level trace: dwells of 50 to 250 samples, 2 pA steps, 0.1 pA noise.
std::vector<double> SimulateTwoLevels(std::size_t n) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 0.1e-12);
  std::uniform_int_distribution<int> dwell(50, 250);
  std::vector<double> v(n);
  bool open = false;
  std::size_t next = dwell(rng);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == next) {
      open = !open;
      next += dwell(rng);
    }
    v[i] = (open ? 2e-12 : 0.0) + noise(rng);
  }
  return v;
}

void BM_DetectSweepThroughput(benchmark::State& state) {
  const std::size_t points = 10000000;
  gSamples = SimulateTwoLevels(points);
  gInterval = 1e-4;
  BenchDocument bench;
  if (!bench.Loaded()) {
    state.SkipWithError("the sweep could not be loaded");
    return;
  }
  DataSettings& s = bench.document->dataSettings;
  s.riseTime = 5e-4;
  s.amplitudeMode = 1;
  s.thresholdMode = 1;
  s.noiseEstimate = 0.1e-12;
  s.noiseLimit = 3;
  const float* data = s.filteredBuffer;
  double detectSeconds = 0, passSeconds = 0;
  std::int32_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Events().count = 0;
    s.amplitude = 2e-12;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    DetectEventsInSweep(bench.frame, -1);
    const auto t1 = Clock::now();
    state.PauseTiming();
    events = bench.Events().count;
    // The baseline: every sample read once.
    const auto t2 = Clock::now();
    double sum = 0;
    for (std::size_t i = 0; i < points; ++i) sum += data[i];
    benchmark::DoNotOptimize(sum);
    const auto t3 = Clock::now();
    state.ResumeTiming();
    detectSeconds += std::chrono::duration<double>(t1 - t0).count();
    passSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(points));
  state.counters["vs_pass"] = passSeconds / detectSeconds;
  state.counters["ns_per_sample"] = 1e9 * detectSeconds / (static_cast<double>(state.iterations()) * points);
  state.counters["events"] = events;
}
BENCHMARK(BM_DetectSweepThroughput)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- accuracy

struct Scores {
  double agreement = 0;
  double precision = 0;
  double recall = 0;
  std::size_t transitions = 0;
};

struct AccuracyReport {
  bool done = false;
  std::string failure;
  Scores ours, oursByNumber, skm;
  double zero = 0, unit = 0, sigma = 0;
  int levels = 0;
  std::size_t groundTruthTransitions = 0;
} gReport;

std::string DataPath(const char* name) { return std::string(HOLMIRA_DATA_DIR) + "/single_channel/" + name; }

bool ReadRecording(std::vector<double>* samples, double* interval, std::string* failure) {
  AbfFile* file = nullptr;
  if (CreateAbfFile(&file) != 0) {
    *failure = "cannot create the ABF reader";
    return false;
  }
  std::string path = DataPath("outfinaltest985sined.abf");
  std::u16string wide(path.begin(), path.end());
  std::uint32_t count = 0;
  bool ok = OpenAbfFile(file, wide.c_str()) == 0 && SelectAbfSweep(file, 1) == 0 &&
            GetAbfSweepSampleCount(file, &count) == 0 && GetAbfSampleInterval(file, interval) == 0;
  if (ok) {
    samples->resize(count);
    ok = ReadAbfSamples(file, 0, 0, count, samples->data()) == 0;
  }
  CloseAbfFile(file);
  DeleteAbfFile(file);
  if (!ok) *failure = "cannot read " + path + " (is the shared data folder there?)";
  return ok;
}

// Column `column` (0-based) of every line of a text file, as integers.
bool ReadColumn(const std::string& path, char separator, int column, std::vector<int>* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::stringstream fields(line);
    std::string field;
    for (int c = 0; c <= column; ++c) {
      if (separator == ' ' ? !(fields >> field) : !std::getline(fields, field, separator)) return false;
    }
    out->push_back(static_cast<int>(std::lround(std::stod(field))));
  }
  return true;
}

std::vector<std::size_t> Transitions(const std::vector<int>& levels) {
  std::vector<std::size_t> t;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    if (levels[i] != levels[i - 1]) t.push_back(i);
  }
  return t;
}

Scores Score(const std::vector<int>& truth, const std::vector<int>& levels,
             const std::vector<std::size_t>& transitions) {
  Scores s;
  std::size_t same = 0;
  const std::size_t n = std::min(truth.size(), levels.size());
  for (std::size_t i = 0; i < n; ++i) same += truth[i] == levels[i];
  s.agreement = n ? static_cast<double>(same) / n : 0;
  // One-to-one matching of transitions within 2 samples, in time order.
  const std::vector<std::size_t> real = Transitions(truth);
  std::vector<bool> used(real.size(), false);
  std::size_t matched = 0;
  for (std::size_t t : transitions) {
    auto it = std::lower_bound(real.begin(), real.end(), t >= 2 ? t - 2 : 0);
    for (; it != real.end() && *it <= t + 2; ++it) {
      std::size_t k = static_cast<std::size_t>(it - real.begin());
      if (!used[k]) {
        used[k] = true;
        ++matched;
        break;
      }
    }
  }
  s.transitions = transitions.size();
  s.precision = transitions.empty() ? 0 : static_cast<double>(matched) / transitions.size();
  s.recall = real.empty() ? 0 : static_cast<double>(matched) / real.size();
  return s;
}

// Equally spaced Gaussian levels z + k a (k = 0 .. K - 1) with one common
// deviation, fitted to the histogram's bins by expectation-maximisation;
// the number of levels by the smallest BIC.
struct LevelModel {
  double zero, unit, sigma;
  int levels;
};

LevelModel FitLevels(const AmplitudeHistogram& h) {
  const double w = HistogramBinWidth(&h);
  const int n = h.tickCount * h.binsPerTick;
  std::vector<double> x(n), c(n);
  double total = 0, lo = 1e300, hi = -1e300;
  for (int i = 0; i < n; ++i) {
    x[i] = h.origin + (i + 0.5) * w;
    c[i] = h.bins[i + 1].count;
    total += c[i];
    if (c[i] > 0) {
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
  }
  LevelModel best{0, 0, 0, 0};
  double bestBic = 1e300;
  for (int K = 2; K <= 8; ++K) {
    double z = lo + (hi - lo) * 0.1, a = (hi - lo) * 0.8 / (K - 1), sigma = a / 3;
    std::vector<double> p(K, 1.0 / K), r(K);
    double logLikelihood = 0;
    for (int iteration = 0; iteration < 300; ++iteration) {
      std::vector<double> nk(K, 0);
      double sxx = 0;
      logLikelihood = 0;
      // Responsibilities and the sufficient sums.
      std::vector<std::vector<double>> resp(n, std::vector<double>(K));
      for (int i = 0; i < n; ++i) {
        if (c[i] == 0) continue;
        double sum = 0;
        for (int k = 0; k < K; ++k) {
          double d = (x[i] - z - k * a) / sigma;
          r[k] = p[k] * std::exp(-0.5 * d * d) / sigma;
          sum += r[k];
        }
        if (sum <= 0) continue;
        logLikelihood += c[i] * std::log(sum / std::sqrt(2 * M_PI) * w);
        for (int k = 0; k < K; ++k) {
          resp[i][k] = c[i] * r[k] / sum;
          nk[k] += resp[i][k];
        }
      }
      // Means on a ladder: least squares of x on k with the weights.
      double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < K; ++k) {
          double q = resp[i][k];
          s0 += q;
          s1 += q * k;
          s2 += q * k * k;
          t0 += q * x[i];
          t1 += q * k * x[i];
        }
      }
      double det = s0 * s2 - s1 * s1;
      if (det <= 0) break;
      z = (t0 * s2 - s1 * t1) / det;
      a = (s0 * t1 - s1 * t0) / det;
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < K; ++k) {
          double d = x[i] - z - k * a;
          sxx += resp[i][k] * d * d;
        }
      }
      sigma = std::sqrt(sxx / s0);
      for (int k = 0; k < K; ++k) p[k] = nk[k] / s0;
    }
    double bic = -2 * logLikelihood + (K + 2) * std::log(total);
    if (bic < bestBic && a > 0) {
      bestBic = bic;
      best = {z, a, sigma, K};
    }
  }
  return best;
}

void BM_DetectRecordingAccuracy(benchmark::State& state) {
  gReport = AccuracyReport{};
  std::vector<double> raw;
  double interval = 0;
  std::vector<int> truth, skm;
  if (!ReadRecording(&raw, &interval, &gReport.failure) ||
      !ReadColumn(DataPath("outfinaltest985sined.csv"), ',', 2, &truth) ||
      !ReadColumn(DataPath("outfinaltest985sined_SKM.txt"), ' ', 0, &skm)) {
    if (gReport.failure.empty()) gReport.failure = "cannot read the ground truth or the SKM idealisation";
    state.SkipWithError(gReport.failure.c_str());
    return;
  }
  // The recording's unit is not stated; its values are picoamperes.
  gSamples.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) gSamples[i] = raw[i] * 1e-12;
  gInterval = interval;

  for (auto _ : state) {
    BenchDocument bench;
    if (!bench.Loaded()) {
      state.SkipWithError("the recording could not be loaded");
      return;
    }
    DocumentState* document = bench.document;
    WindowRecord* frame = bench.frame;
    // Settings from the amplitude histogram: the level ladder and its noise.
    AutoScaleSweepHistogram(frame);
    LevelModel model = FitLevels(document->sweepHistogram);
    DataSettings& s = document->dataSettings;
    s.amplitude = model.unit;
    s.amplitudeMode = 1;
    s.thresholdMode = 1;
    s.riseTime = 2 * interval;  // the shortest window: 3 samples
    s.search = 3;
    s.noiseEstimate = model.sigma;
    s.noiseLimit = 3;
    double first = (s.filteredBuffer[0] + s.filteredBuffer[1] + s.filteredBuffer[2]) / 3.0;
    s.sweepStartingLevel = std::clamp(static_cast<int>(std::lround((first - model.zero) / model.unit)), 0,
                                      model.levels - 1);

    // Every proposal accepted, as a user pressing Accept at each stop.
    SweepRecord& record = document->fileTable.records[0].sweeps.records[1];
    std::int32_t last = -1;
    for (std::int32_t k = 0; k + 1 < record.boundaryCount; k += 2) {
      SampleRange range{};
      if (!LocateRelevantSegment(frame, k, &range)) break;
      for (;;) {
        int result = FitEventStep(frame, &range, last);
        if (!StepFitHasProposal(result)) break;
        if (last >= 0 && !(document->dataWindow.proposal.proposalTime > record.events.records[last].time)) break;
        std::int32_t stored = StoreProposedEvent(frame, 0, 1);
        if (stored < 0) break;
        last = stored;
      }
    }

    // Per-sample levels: the level number, and the level nearest the
    // amplitude after each event.
    const EventList& events = record.events;
    const std::size_t n = gSamples.size();
    std::vector<int> byNumber(n), byAmplitude(n);
    std::vector<std::size_t> transitions;
    int number = s.sweepStartingLevel, nearest = s.sweepStartingLevel;
    std::int32_t e = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = s.loadedStart + i * s.loadedInterval;
      while (e < events.count && events.records[e].time <= t) {
        number = events.records[e].level;
        nearest = std::clamp(
            static_cast<int>(std::lround((events.records[e].amplitudeAfter - model.zero) / model.unit)), 0,
            model.levels - 1);
        if (transitions.empty() || transitions.back() != i) transitions.push_back(i);
        ++e;
      }
      byNumber[i] = number;
      byAmplitude[i] = nearest;
    }
    gReport.ours = Score(truth, byAmplitude, transitions);
    gReport.oursByNumber = Score(truth, byNumber, transitions);
    gReport.zero = model.zero;
    gReport.unit = model.unit;
    gReport.sigma = model.sigma;
    gReport.levels = model.levels;
  }
  // The SKM classes count the open channels.
  gReport.skm = Score(truth, skm, Transitions(skm));
  gReport.groundTruthTransitions = Transitions(truth).size();
  gReport.done = true;
  state.counters["agreement"] = gReport.ours.agreement;
  state.counters["precision"] = gReport.ours.precision;
  state.counters["recall"] = gReport.ours.recall;
  state.counters["skm_agreement"] = gReport.skm.agreement;
}
BENCHMARK(BM_DetectRecordingAccuracy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gReport.done) {
    if (!gReport.failure.empty()) std::printf("accuracy not measured: %s\n", gReport.failure.c_str());
    return gReport.failure.empty() ? 0 : 1;
  }
  const AccuracyReport& r = gReport;
  std::printf("\nlevels from the amplitude histogram: %d, zero %.3g A, unitary step %.3g A, noise %.3g A\n",
              r.levels, r.zero, r.unit, r.sigma);
  std::printf("ground truth: %zu transitions\n", r.groundTruthTransitions);
  std::printf("%-28s %10s %10s %10s %12s\n", "idealisation", "agreement", "precision", "recall", "transitions");
  auto row = [](const char* name, const Scores& s) {
    std::printf("%-28s %10.4f %10.4f %10.4f %12zu\n", name, s.agreement, s.precision, s.recall, s.transitions);
  };
  row("ours", r.ours);
  row("ours, level numbers", r.oursByNumber);
  row("SKM", r.skm);
  std::printf("agreement ours=%.4f skm=%.4f precision=%.4f recall=%.4f\n", r.ours.agreement, r.skm.agreement,
              r.ours.precision, r.ours.recall);
  return 0;
}
