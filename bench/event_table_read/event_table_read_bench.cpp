// Opening one event table in both programs, and reading its numbers, against
// reading its lines.
//
// BM_VyrOpenEvents/N: the analysis program's File > Open Events
// (OpenEventTable, which opens the table's data file and stores every event)
// of a table of N events in one sweep (10^5 and 10^6). BM_PirnelOpenEvents/N:
// the fitting program's File > Open of the same table (ReadFitEventTableFile,
// which also derives the levels and the selection). vs_lines = the time of
// reading the same file's lines (std::getline over the whole file, in the
// same run) / the open's time: higher is better, 1.0 is an open as fast as
// reading the lines, and the goal is at least 1/3. open_ms and lines_ms are
// the mean times of one open and one reading of the lines; events counts the
// events the document holds after an open, lines the lines of the file. Events
// per second that stay the same from 10^5 to 10^6 events show an open in time
// proportional to the table. The data file is the document tests' fake front
// end for the analysis program and a type without values for the fitting
// program, so the figures are the table's own. Each open starts from a fresh
// document whose tables the program would have allocated at start-up,
// outside the time measured.
//
// BM_ParseNumbers: every number of the same table (the fields of its event
// lines) parsed as the readers parse them (ParseDouble over the token where
// it stands), against std::from_chars alone over the same tokens: vs_from_chars
// = from_chars' time / ParseDouble's time (1.0: no cost beyond from_chars).
// With HOLMIRA_EVENT_TABLE naming a table file, BM_ParseNumbersOfGivenTable
// measures the same over that table's numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/event_table_fixture.h"
#include "common/formats/data_file_types.h"
#include "common/formats/event_table_tokens.h"
#include "framework/base/decimal.h"

namespace {

constexpr std::int32_t kEvents = 1000000;

// The scratch files of this run: the table and the wave it names.
std::string& ScratchTable() {
  static std::string path;
  return path;
}
std::string& ScratchWave() {
  static std::string path;
  return path;
}

// The table of `events` events on an Igor wave, whose data-file line carries
// no values in either program. The analysis program opens the wave's file,
// which is empty: the fake front end serves its sweep.
const std::string& TablePath(std::int32_t events) {
  static std::int32_t written = -1;
  std::string& path = ScratchTable();
  if (written == events) return path;
  if (path.empty()) {
    path = NewBenchScratchFile("holmira_bench_read", ".evt").string();
    ScratchWave() = NewBenchScratchFile("holmira_bench_read", ".ibw").string();
  }
  WriteBenchEventTable(path, events, "IgorWave\t" + ScratchWave());
  written = events;
  return path;
}

// The baseline: every line of the file read once. Returns its time and
// counts the lines into `lines`.
double ReadLines(const std::string& path, std::int64_t* lines) {
  const auto t0 = BenchClock::now();
  std::ifstream in(path, std::ios::binary);
  *lines = 0;
  for (std::string line; std::getline(in, line);) ++*lines;
  benchmark::DoNotOptimize(*lines);
  return SecondsBetween(t0, BenchClock::now());
}

// Opens the table of `events` events into a fresh document from `make`
// (a pointer to a record with Open(path)) at each iteration, and reads the
// table's lines once behind each open.
template <typename Make>
void MeasureOpens(benchmark::State& state, std::int32_t events, Make make) {
  const std::string& path = TablePath(events);
  double openSeconds = 0, lineSeconds = 0;
  std::int32_t held = 0;
  std::int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = make();
    state.ResumeTiming();
    const auto t0 = BenchClock::now();
    const bool opened = table->Open(path);
    const auto t1 = BenchClock::now();
    state.PauseTiming();
    if (!opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    held = table->EventCount();
    table.reset();
    openSeconds += SecondsBetween(t0, t1);
    lineSeconds += ReadLines(path, &lines);
    state.ResumeTiming();
  }
  state.counters["vs_lines"] = openSeconds > 0 ? lineSeconds / openSeconds : 0;
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["open_ms"] = 1e3 * openSeconds / runs;
  state.counters["lines_ms"] = 1e3 * lineSeconds / runs;
  state.counters["events"] = held;
  state.counters["lines"] = static_cast<double>(lines);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * events);
}

// ---------------------------------------------------------------- the analysis program

void BM_VyrOpenEvents(benchmark::State& state) {
  AnswerMessagesWithOk();
  ScopedTestFrontEnd frontEnd(DataFileIgorWave);
  const auto events = static_cast<std::int32_t>(state.range(0));
  ServeBenchTableSweep(frontEnd, events);
  MeasureOpens(state, events, [] { return std::make_unique<VyrTableDocument>(); });
}
BENCHMARK(BM_VyrOpenEvents)->Arg(100000)->Arg(kEvents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- the fitting program

void BM_PirnelOpenEvents(benchmark::State& state) {
  AnswerMessagesWithOk();
  const auto events = static_cast<std::int32_t>(state.range(0));
  MeasureOpens(state, events, [events] { return std::make_unique<PirnelTableDocument>(events); });
}
BENCHMARK(BM_PirnelOpenEvents)->Arg(kEvents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- numbers

// The number tokens of a table's text, where they stand: every token that
// starts like a number.
std::vector<std::string_view> NumberTokens(const std::string& text) {
  std::vector<std::string_view> tokens;
  const char* cursor = text.data();
  const char* end = cursor + text.size();
  std::string_view token;
  bool tooLong = false;
  while (ReadEventTableToken(&cursor, end, &token, &tooLong)) {
    if (!token.empty() && (token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9'))) {
      tokens.push_back(token);
    }
  }
  return tokens;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ParseNumbers(benchmark::State& state, const std::string& path) {
  const std::string text = ReadWhole(path);
  const std::vector<std::string_view> tokens = NumberTokens(text);
  if (tokens.empty()) {
    state.SkipWithError("the table holds no numbers");
    return;
  }
  double parseSeconds = 0, fromCharsSeconds = 0;
  for (auto _ : state) {
    double sum = 0;
    const auto t0 = BenchClock::now();
    for (std::string_view token : tokens) {
      double value = 0;
      ParseDouble(&value, token);
      sum += value;
    }
    const auto t1 = BenchClock::now();
    for (std::string_view token : tokens) {
      double value = 0;
      std::from_chars(token.data(), token.data() + token.size(), value);
      sum += value;
    }
    const auto t2 = BenchClock::now();
    benchmark::DoNotOptimize(sum);
    parseSeconds += SecondsBetween(t0, t1);
    fromCharsSeconds += SecondsBetween(t1, t2);
  }
  const double numbers = static_cast<double>(tokens.size());
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["vs_from_chars"] = parseSeconds > 0 ? fromCharsSeconds / parseSeconds : 0;
  state.counters["parse_ns"] = 1e9 * parseSeconds / runs / numbers;
  state.counters["from_chars_ns"] = 1e9 * fromCharsSeconds / runs / numbers;
  state.counters["numbers"] = numbers;
}

void BM_ParseNumbers(benchmark::State& state) { ParseNumbers(state, TablePath(kEvents)); }
BENCHMARK(BM_ParseNumbers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* given = std::getenv("HOLMIRA_EVENT_TABLE"); given != nullptr && *given != '\0') {
    const std::string path = given;
    benchmark::RegisterBenchmark("BM_ParseNumbersOfGivenTable",
                                 [path](benchmark::State& state) { ParseNumbers(state, path); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string* path : {&ScratchTable(), &ScratchWave()}) {
    if (!path->empty()) std::filesystem::remove(*path);
  }
  return 0;
}
