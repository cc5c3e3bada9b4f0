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
#include <vector>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_commands/file_commands.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/window_services.h"
#include "bench/support/scratch_file.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/test_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kPoints = 10000000;
constexpr double kInterval = 1e-4;
constexpr int kPlotWidth = 800;
constexpr std::int32_t kTwoHundredSeconds = 28;  // s/div: 1600 s in view, the sweep is 1000 s
constexpr std::int32_t kOneSecond = 21;         // s/div: 100 samples per column

int IgnoreMessage(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

// Two levels 2 pA apart, 137 samples each, under a ripple of 0.2 pA.
double TwoLevels(std::int32_t i) { return (i / 137) % 2 * 2e-12 + 0.2e-12 * std::sin(i * 0.37); }

// A frame on the headless screen with the Data window showing the sweep,
// its client area kPlotWidth wide.
struct BenchWindow {
  plat::testing::Harness harness;
  BenchScratchFile dataFile{"holmira_bench_paint", ".abf"};
  ScopedTestFrontEnd frontEnd;
  DocumentState* document = nullptr;
  WindowTypeTable* frameTable = nullptr;

  BenchWindow() {
    SetMessageBoxPresenter(IgnoreMessage);
    TestSweep sweep;
    sweep.sampleCount = kPoints;
    sweep.samplingInterval = kInterval;
    frontEnd.source().sweeps = {sweep};
    frontEnd.source().sample = [](std::int32_t, std::int32_t i) { return TwoLevels(i); };
    plat::InstallWindowDrawing();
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
    if (OpenDataFileOfType(frame, dataFile.path().c_str(), 0, DataFilePClamp, &noCursor, nullptr) != 0) return;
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
