// Saving an event table against opening it, in both programs.
//
// BM_VyrSaveEvents/N: the analysis program's File > Save Events
// (SaveEventTable) of a table of N events in one sweep, against File > Open
// Events (OpenEventTable) of the same table in the same run.
// BM_PirnelSaveEvents/N and BM_PirnelSaveLevels/N: the fitting program's Save
// Events and Save Levels (as an event table, one line per level) of the
// same table, against its File > Open's read of it (ReadFitEventTableFile).
// BM_PirnelSaveEventsInPlace/N: the same Save Events of a table that has a
// second name, which a save writes in place.
// vs_open = the open's time / the save's time: the save's throughput over
// the open's on the same events (higher is better; 1.0 = a save as fast as
// the open; the goal is at least 0.5). The saves write to a real file and
// include its flush to the disk. open_ms and save_ms are the mean times of
// one open and one save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/event_table_file.h"
#include "analysis/file_table.h"
#include "bench/support/event_table_fixture.h"
#include "fitting/event_writers.h"
#include "fitting/table_blocks.h"
#include "framework/base/files.h"

namespace {

// Writes the table of `events` events with the data-file line `descriptor`,
// then at each iteration opens it into a fresh document from `make` (a
// pointer to a record with Open(path)), the document's set-up counted in the
// open, and saves it with `save` (which returns the save's error code); the
// document is freed outside the time measured. Reports the counters from the
// summed open and save times and removes both files.
template <typename Make, typename Save>
void MeasureSaves(benchmark::State& state, const char* descriptor, const std::string& saved, Make make,
                  Save save) {
  const auto events = static_cast<std::int32_t>(state.range(0));
  const std::string source = NewBenchScratchFile("holmira_bench_save_source", ".evt").string();
  WriteBenchEventTable(source, events, descriptor);
  double openSeconds = 0, saveSeconds = 0;
  for (auto _ : state) {
    const auto t0 = BenchClock::now();
    auto table = make();
    const bool opened = table->Open(source);
    const auto t1 = BenchClock::now();
    if (!opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    const auto t2 = BenchClock::now();
    const int error = save(*table);
    const auto t3 = BenchClock::now();
    if (error != 0) {
      state.SkipWithError("the table could not be saved");
      break;
    }
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
    openSeconds += SecondsBetween(t0, t1);
    saveSeconds += SecondsBetween(t2, t3);
  }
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

void BM_VyrSaveEvents(benchmark::State& state) {
  AnswerMessagesWithOk();
  ScopedTestFrontEnd frontEnd;
  ServeBenchTableSweep(frontEnd, static_cast<std::int32_t>(state.range(0)));
  const std::string saved = NewBenchScratchFile("holmira_bench_save_vyr", ".evt").string();
  // The fake front end reads no settings from the data-file line: it ends
  // with the file's name.
  MeasureSaves(
      state, "pClamp6\tbench.abf", saved, [] { return std::make_unique<VyrTableDocument>(); },
      [&saved](VyrTableDocument& table) {
        // A named table is saved without the name dialog.
        FileTable& files = table.document->fileTable;
        CopyPathString(files.eventFileName, saved.c_str());
        files.eventsUntitled = 0;
        return SaveEventTable(table.Frame(), false);
      });
}
BENCHMARK(BM_VyrSaveEvents)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- the fitting program

// Save Events (levels false) or Save Levels in the event-table form. A
// table with a second name is saved in place: its old content is copied
// aside first and the new content written over it.
void PirnelSave(benchmark::State& state, bool levels, bool inPlace = false) {
  AnswerMessagesWithOk();
  const auto events = static_cast<std::int32_t>(state.range(0));
  const std::string saved = NewBenchScratchFile("holmira_bench_save_pirnel", ".evt").string();
  const std::string secondName = saved + ".second-name";
  if (inPlace) std::filesystem::create_hard_link(saved, secondName);
  MeasureSaves(
      state, "Undefined", saved, [events] { return std::make_unique<PirnelTableDocument>(events); },
      [&saved, levels](PirnelTableDocument& table) {
        table.document->saveLevelsType = 1;
        return levels ? SaveFitLevels(&table.frame, saved.c_str()) : SaveFitEventTable(&table.frame, saved.c_str());
      });
  if (inPlace) std::filesystem::remove(secondName);
}

void BM_PirnelSaveEvents(benchmark::State& state) { PirnelSave(state, false); }
void BM_PirnelSaveLevels(benchmark::State& state) { PirnelSave(state, true); }
BENCHMARK(BM_PirnelSaveEvents)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PirnelSaveLevels)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_PirnelSaveEventsInPlace(benchmark::State& state) { PirnelSave(state, false, true); }
BENCHMARK(BM_PirnelSaveEventsInPlace)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
