// Painting the Data window on the headless screen.
//
// BM_DataWindowPaintWholeSweep: one paint of the window (an 800-unit plot)
// showing all of a 1e7-sample sweep, about 20000 samples per column, against
// one plain pass over the same samples in the same run: vs_pass = the pass's
// time / the paint's time (higher is better; 1.0 = as fast as reading every
// sample once). Beyond the scan for each column's extremes a column costs
// the same however many samples it holds, so the figure does not fall as
// more samples share a column.
//
// BM_DataWindowPaintHundredPerColumn: the same window and sweep at 1 s per
// division, 100 samples per column: the paint reads the 80000 samples in
// view; vs_pass compares it with a pass over those samples, so here the
// fixed cost of drawing 800 columns, the grid and the texts shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_commands/file_commands.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/window_services.h"
#include "platform/testing/harness.h"
#include "resources/vyr/vyr_resources.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kPoints = 10000000;
constexpr double kInterval = 1e-4;
constexpr int kPlotWidth = 800;
constexpr std::int32_t kTwoHundredSeconds = 28;  // s/div: 1600 s in view, the sweep is 1000 s
constexpr std::int32_t kOneSecond = 21;         // s/div: 100 samples per column

int IgnoreMessage(const MessageBoxRequest&) { return MessageAnswerOk; }

std::vector<double> gSamples;

bool OpenBenchFile(WindowRecord* window, std::int32_t index, std::int32_t, const char**, const char*) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr || AddSweepRecord(window, &record->sweeps, 0.0, SweepKindFileHeader) < 0) return false;
  const std::int32_t i = AddSweepRecord(window, &record->sweeps, 0.0, SweepKindSweep);
  if (i < 0) return false;
  SweepRecord& r = record->sweeps.records[i];
  r.sampleCount = static_cast<std::int32_t>(gSamples.size());
  r.samplingInterval = kInterval;
  r.scaleFactor = 1.0;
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

// Two levels 2 pA apart with dwells of 50 to 250 samples and 0.2 pA noise.
std::vector<double> SimulateTwoLevels(std::size_t n) {
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0.0, 0.2e-12);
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

// A frame on the headless screen with the Data window showing the sweep,
// its client area kPlotWidth wide.
struct BenchWindow {
  plat::testing::Harness harness;
  DocumentState* document = nullptr;
  WindowTypeTable* frameTable = nullptr;
  DataFileTypeOps previous{};

  BenchWindow() {
    SetMessageBoxPresenter(IgnoreMessage);
    DataFileTypeOps ops = *GetDataFileTypeOps(DataFilePClamp);
    ops.open = OpenBenchFile;
    ops.prepare = nullptr;
    ops.close = CloseBenchFile;
    ops.read = ReadBenchSweep;
    previous = ReplaceDataFileTypeOps(DataFilePClamp, ops);
    RegisterWindowClasses(&VyrResources());
    document = new DocumentState{};
    ResetDocumentState(document);
    InitWindowStates(document);
    InstallDocumentUiHooks();
    document->instance = &VyrResources();
    frameTable = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
    document->mainWindow = CreateFrameWindow(&VyrResources(), "Vyr", 0, 0, 1100, 800, document, frameTable);
    ShowAndUpdateWindow(document->mainWindow);
    harness.Pump();
    WindowRecord* frame = document->mainWindow;
    document->dataSettings.filterKind = 4;  // the samples as they are
    document->dataSettings.sweepPoints = kPoints;
    AllocateFileTable(frame);
    const char* noCursor = nullptr;
    if (OpenDataFileOfType(frame, "bench", 0, DataFilePClamp, &noCursor, nullptr) != 0) return;
    LoadOpenedDataFile(frame, 0, document->fileTable.records[0].longestSweep);
    // Reopened wider or narrower by what its client area lacks.
    const int width = ClientWidth();
    if (width <= 0) return;
    WindowRect& saved = document->dataWindow.savedRect;
    saved.right += kPlotWidth - width;
    DestroyDataWindow(document->dataWindow.window);
    OpenDataWindow(frame);
    harness.Pump();
  }
  ~BenchWindow() {
    CloseAllAnalysisWindows(document);
    FreeDocumentBuffers(document);
    DestroyWindowRecord(document->mainWindow);
    FreeLocalMemory(frameTable);
    delete document;
    ReplaceDataFileTypeOps(DataFilePClamp, previous);
  }
  int ClientWidth() const {
    if (document->dataWindow.window == nullptr) return 0;
    WindowRect client;
    GetClientBounds(document->dataWindow.window, &client);
    return client.right - client.left;
  }
  bool Ready() const {
    return document->dataSettings.loadedPoints == kPoints && ClientWidth() == kPlotWidth;
  }
  void Paint() {
    WindowRecord* window = document->dataWindow.window;
    DrawingRecord drawing{};
    BeginWindowDrawing(window, &drawing);
    PaintDataWindow(window, &drawing);
    EndWindowDrawing(window, &drawing);
  }
};

void PaintAgainstPass(benchmark::State& state, std::int32_t timeZoomIndex) {
  if (gSamples.empty()) gSamples = SimulateTwoLevels(kPoints);
  BenchWindow bench;
  if (!bench.Ready()) {
    state.SkipWithError("the Data window could not show the sweep");
    return;
  }
  DataWindowState& view = bench.document->dataWindow;
  view.timeZoomIndex = timeZoomIndex;
  view.displayStart = 0;
  const double secondsPerColumn = GetDataTimePerDivision(bench.document) * view.horizontalDivisions / kPlotWidth;
  const double samplesPerColumn = secondsPerColumn / kInterval;
  const std::int32_t shown =
      static_cast<std::int32_t>(std::min<double>(kPoints, std::ceil(samplesPerColumn * kPlotWidth)));
  const float* data = bench.document->dataSettings.filteredBuffer;
  double paintSeconds = 0, passSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bench.Paint();
    const auto t1 = Clock::now();
    state.PauseTiming();
    // The baseline: every sample in view read once.
    const auto t2 = Clock::now();
    double sum = 0;
    for (std::int32_t i = 0; i < shown; ++i) sum += data[i];
    benchmark::DoNotOptimize(sum);
    const auto t3 = Clock::now();
    state.ResumeTiming();
    paintSeconds += std::chrono::duration<double>(t1 - t0).count();
    passSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * shown);
  state.counters["vs_pass"] = passSeconds / paintSeconds;
  state.counters["samples_per_column"] = samplesPerColumn;
  state.counters["ns_per_sample"] = 1e9 * paintSeconds / (static_cast<double>(state.iterations()) * shown);
}

void BM_DataWindowPaintWholeSweep(benchmark::State& state) { PaintAgainstPass(state, kTwoHundredSeconds); }
BENCHMARK(BM_DataWindowPaintWholeSweep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DataWindowPaintHundredPerColumn(benchmark::State& state) { PaintAgainstPass(state, kOneSecond); }
BENCHMARK(BM_DataWindowPaintHundredPerColumn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
