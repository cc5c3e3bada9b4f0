// Opening an event table with many events in one sweep (File > Open Events).
//
// BM_OpenEventTable/N: a table of N events in one sweep (10^5 and 10^6)
// read as the program reads it (OpenEventTable, which opens the sweep's data
// file and stores every event), against reading the same file's lines in the
// same run (std::getline over the whole file): vs_lines = the line reading's
// time / the open's time (higher is better; 1.0 = as fast as reading the
// lines; the goal is at least 1/3). Events per second that stay the same from
// 10^5 to 10^6 events show an open in time proportional to the table. The
// sweep is served by the document tests' fake front end, so the figure is the
// table's own cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/event_table_fixture.h"

namespace {

// A fresh document that has opened the table, or the reason it could not.
struct OpenedTable {
  VyrTableDocument document;
  bool opened = false;
  std::int32_t events = 0;

  explicit OpenedTable(const std::string& path) {
    opened = document.Open(path);
    if (opened) events = document.EventCount();
  }
};

void BM_OpenEventTable(benchmark::State& state) {
  AnswerMessagesWithOk();
  ScopedTestFrontEnd frontEnd;
  const auto wanted = static_cast<std::int32_t>(state.range(0));
  ServeBenchTableSweep(frontEnd, wanted);
  const std::string path = BenchScratchPath("holmira_bench_events.evt").string();
  // The fake front end reads no settings from the data-file line: it ends
  // with the file's name.
  WriteBenchEventTable(path, wanted, "pClamp6\tbench.abf");
  double openSeconds = 0, lineSeconds = 0;
  std::int32_t events = 0;
  std::int64_t lines = 0;
  for (auto _ : state) {
    const auto t0 = BenchClock::now();
    auto table = std::make_unique<OpenedTable>(path);
    const auto t1 = BenchClock::now();
    state.PauseTiming();
    if (!table->opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    events = table->events;
    table.reset();
    // The baseline: every line of the same file read once.
    const auto t2 = BenchClock::now();
    std::ifstream in(path, std::ios::binary);
    lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    benchmark::DoNotOptimize(lines);
    const auto t3 = BenchClock::now();
    state.ResumeTiming();
    openSeconds += std::chrono::duration<double>(t1 - t0).count();
    lineSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * wanted);
  state.counters["vs_lines"] = openSeconds > 0 ? lineSeconds / openSeconds : 0;
  state.counters["events"] = events;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_OpenEventTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
