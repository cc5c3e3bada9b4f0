// Saving an event table against opening it, in both programs.
//
// BM_VyrSaveEvents/N: the analysis program's File > Save Events
// (SaveEventTable) of a table of N events in one sweep, against File > Open
// Events (OpenEventTable) of the same table in the same run.
// BM_PirnelSaveEvents/N and BM_PirnelSaveLevels/N: the fitting program's Save
// Events and Save Levels (as an event table, one line per level) of the
// same table, against its File > Open's read of it (ReadFitEventTableFile).
// vs_open = the open's time / the save's time: the save's throughput over
// the open's on the same events (higher is better; 1.0 = a save as fast as
// the open; the goal is at least 0.5). The saves write to a real file and
// include its flush to the disk. open_ms and save_ms are the mean times of
// one open and one save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/event_table_reader.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_windows/window_services.h"
#include "fitting/document.h"
#include "fitting/event_table_file.h"
#include "fitting/event_writers.h"
#include "fitting/table_blocks.h"
#include "tests/analysis/test_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInterval = 1e-4;
constexpr std::int32_t kSamplesPerEvent = 3;

int IgnoreMessage(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

std::filesystem::path Scratch(const char* name) { return std::filesystem::temp_directory_path() / name; }

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A version 5 table of one data file with one sweep, relevant throughout,
// and `events` events in it, alternately opening and closing. The data file
// is described by `descriptor`: the analysis program's fake front end reads
// no settings from a pClamp line but the file's name, the fitting program
// takes a file of no known type.
std::string WriteTable(std::int32_t events, const char* descriptor) {
  const std::string path = Scratch("holmira_bench_save_source.evt").string();
  std::ofstream out(path, std::ios::binary);
  const double end = static_cast<double>(events + 1) * kSamplesPerEvent * kInterval;
  char line[160];
  out << "5\r\nFile\r\n" << descriptor << "\r\nSweeps\r\n";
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

// The counters of a save benchmark, from the summed open and save times of
// its runs, and the removal of its two files.
void ReportOpenAndSave(benchmark::State& state, double openSeconds, double saveSeconds, std::int32_t events,
                       const std::string& source, const std::string& saved) {
  state.counters["vs_open"] = saveSeconds > 0 ? openSeconds / saveSeconds : 0;
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["open_ms"] = 1e3 * openSeconds / runs;
  state.counters["save_ms"] = 1e3 * saveSeconds / runs;
  state.counters["saved_MB"] = static_cast<double>(std::filesystem::file_size(saved)) / 1e6;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * events);
  std::filesystem::remove(source);
  std::filesystem::remove(saved);
}

// ---------------------------------------------------------------- the analysis program

// A fresh analysis document that has opened the table.
struct VyrTable {
  DocumentState* document = nullptr;
  bool opened = false;

  explicit VyrTable(const std::string& path) {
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
  }
  ~VyrTable() {
    FreeDocumentBuffers(document);
    delete document;
  }
};

void BM_VyrSaveEvents(benchmark::State& state) {
  SetMessageBoxPresenter(IgnoreMessage);
  ScopedTestFrontEnd frontEnd;
  const auto events = static_cast<std::int32_t>(state.range(0));
  TestSweep sweep;
  sweep.sampleCount = (events + 1) * kSamplesPerEvent + 1;
  sweep.samplingInterval = kInterval;
  frontEnd.source().sweeps = {sweep};
  const std::string source = WriteTable(events, "pClamp6\tbench.abf");
  const std::string saved = Scratch("holmira_bench_save_vyr.evt").string();
  double openSeconds = 0, saveSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto table = std::make_unique<VyrTable>(source);
    const auto t1 = Clock::now();
    if (!table->opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    FileTable& files = table->document->fileTable;
    CopyPathString(files.eventFileName, saved.c_str());
    files.eventsUntitled = 0;
    const auto t2 = Clock::now();
    const int error = SaveEventTable(DocumentFrame(table->document), false);
    const auto t3 = Clock::now();
    if (error != 0) {
      state.SkipWithError("the table could not be saved");
      break;
    }
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
    openSeconds += Seconds(t0, t1);
    saveSeconds += Seconds(t2, t3);
  }
  ReportOpenAndSave(state, openSeconds, saveSeconds, events, source, saved);
}
BENCHMARK(BM_VyrSaveEvents)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- the fitting program

struct FitDocumentDeleter {
  void operator()(FitDocumentState* document) const {
    FreeFitDocumentTables(document);
    delete document;
  }
};

// A fresh fitting document, its tables sized for `events`, that has read the
// table as File > Open does.
struct PirnelTable {
  std::unique_ptr<FitDocumentState, FitDocumentDeleter> document{new FitDocumentState{}};
  WindowRecord frame{};
  bool opened = false;

  PirnelTable(const std::string& path, std::int32_t events) {
    ResetFitDocumentState(document.get());
    frame.ownerData = document.get();
    document->frameWindow = &frame;
    document->events.capacity = std::max(document->events.capacity, events + 16);
    document->levels.capacity = std::max(document->levels.capacity, 2 * events + 16);
    if (AllocateFitDocumentTables(&frame) != 0) return;
    opened = ReadFitEventTableFile(&frame, path.c_str()) == 0;
  }
};

// Save Events (levels false) or Save Levels in the event-table form.
void PirnelSave(benchmark::State& state, bool levels) {
  SetMessageBoxPresenter(IgnoreMessage);
  const auto events = static_cast<std::int32_t>(state.range(0));
  const std::string source = WriteTable(events, "Undefined");
  const std::string saved = Scratch("holmira_bench_save_pirnel.evt").string();
  double openSeconds = 0, saveSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto table = std::make_unique<PirnelTable>(source, events);
    const auto t1 = Clock::now();
    if (!table->opened) {
      state.SkipWithError("the table could not be read");
      break;
    }
    table->document->saveLevelsType = 1;
    const auto t2 = Clock::now();
    const int error =
        levels ? SaveFitLevels(&table->frame, saved.c_str()) : SaveFitEventTable(&table->frame, saved.c_str());
    const auto t3 = Clock::now();
    if (error != 0) {
      state.SkipWithError("the table could not be saved");
      break;
    }
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
    openSeconds += Seconds(t0, t1);
    saveSeconds += Seconds(t2, t3);
  }
  ReportOpenAndSave(state, openSeconds, saveSeconds, events, source, saved);
}

void BM_PirnelSaveEvents(benchmark::State& state) { PirnelSave(state, false); }
void BM_PirnelSaveLevels(benchmark::State& state) { PirnelSave(state, true); }
BENCHMARK(BM_PirnelSaveEvents)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PirnelSaveLevels)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
