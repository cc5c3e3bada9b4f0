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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/document.h"
#include "analysis/event_table_reader.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_windows/window_services.h"
#include "tests/analysis/test_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInterval = 1e-4;
constexpr std::int32_t kSamplesPerEvent = 3;

int IgnoreMessage(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

// A version 5 table of one data file with one sweep, relevant throughout,
// and `events` events in it, alternately opening and closing.
std::string WriteTable(std::int32_t events) {
  const std::string path = (std::filesystem::temp_directory_path() / "holmira_bench_events.evt").string();
  std::ofstream out(path, std::ios::binary);
  const double end = static_cast<double>(events + 1) * kSamplesPerEvent * kInterval;
  char line[160];
  // The fake front end reads no settings from the descriptor line: it ends
  // with the file's name.
  out << "5\r\nFile\r\npClamp6\tbench.abf\r\nSweeps\r\n";
  std::snprintf(line, sizeof line, "1\t%.6f\t0.000000\t%.6f\t0.0000000E+00\t0.0000000E+00\t\r\n", end, end);
  out << line << "Segments\r\n";
  std::snprintf(line, sizeof line, "1\t1\t0.000000\t%.6f\t\r\n", end);
  out << line << "Events\r\n";
  for (std::int32_t i = 0; i < events; ++i) {
    const bool opening = i % 2 == 0;
    std::snprintf(line, sizeof line, "1\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n",
                  (i + 1) * kSamplesPerEvent * kInterval, opening ? 0.0 : -2e-12, opening ? -2e-12 : 0.0,
                  opening ? 1 : 0);
    out << line;
  }
  return path;
}

// A fresh document that has opened the table, or the reason it could not.
struct OpenedTable {
  DocumentState* document = nullptr;
  bool opened = false;
  std::int32_t events = 0;

  explicit OpenedTable(const std::string& path) {
    document = new DocumentState{};
    ResetDocumentState(document);
    InitWindowStates(document);
    InstallDocumentUiHooks();
    WindowRecord* frame = DocumentFrame(document);
    if (!AllocateFileTable(frame)) return;
    FileHandle file = kNoFileHandle;
    if (OpenExistingFile(path.c_str(), &file, 1) != 0) return;
    std::int32_t longest = 0;
    // The reader closes the file.
    opened = OpenEventTable(frame, file, &longest);
    const FileTable& files = document->fileTable;
    for (std::int32_t f = 0; opened && f < files.count; ++f) {
      const SweepTable& sweeps = files.records[f].sweeps;
      for (std::int32_t s = 0; s < sweeps.count; ++s) events += sweeps.records[s].events.count;
    }
  }
  ~OpenedTable() {
    FreeDocumentBuffers(document);
    delete document;
  }
};

void BM_OpenEventTable(benchmark::State& state) {
  SetMessageBoxPresenter(IgnoreMessage);
  ScopedTestFrontEnd frontEnd;
  const auto wanted = static_cast<std::int32_t>(state.range(0));
  TestSweep sweep;
  sweep.sampleCount = (wanted + 1) * kSamplesPerEvent + 1;
  sweep.samplingInterval = kInterval;
  frontEnd.source().sweeps = {sweep};
  const std::string path = WriteTable(wanted);
  double openSeconds = 0, lineSeconds = 0;
  std::int32_t events = 0;
  std::int64_t lines = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto table = std::make_unique<OpenedTable>(path);
    const auto t1 = Clock::now();
    state.PauseTiming();
    if (!table->opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    events = table->events;
    table.reset();
    // The baseline: every line of the same file read once.
    const auto t2 = Clock::now();
    std::ifstream in(path, std::ios::binary);
    lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    benchmark::DoNotOptimize(lines);
    const auto t3 = Clock::now();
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
