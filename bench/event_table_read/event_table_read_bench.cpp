// Opening one event table in both programs, and reading its numbers, against
// reading its lines.
//
// BM_VyrOpenEvents/N: the analysis program's File > Open Events
// (OpenEventTable, which opens the table's data file and stores every event)
// of a table of N events in one sweep. BM_PirnelOpenEvents/N: the fitting
// program's File > Open of the same table (ReadFitEventTableFile, which
// also derives the levels and the selection). vs_lines = the time of reading
// the same file's lines (std::getline over the whole file, in the same run)
// / the open's time: higher is better, 1.0 is an open as fast as reading the
// lines, and the goal is at least 1/3. open_ms and lines_ms are the mean
// times of one open and one reading of the lines. The data file is the
// document tests' fake front end for the analysis program and a type
// without values for the fitting program, so the figures are the table's own.
// Each open starts from a fresh document whose tables the program would
// have allocated at start-up, outside the time measured.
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/document.h"
#include "analysis/event_table_reader.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_windows/window_services.h"
#include "common/formats/data_file_types.h"
#include "common/formats/event_table_tokens.h"
#include "fitting/document.h"
#include "fitting/event_table_file.h"
#include "framework/base/text.h"
#include "tests/analysis/test_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInterval = 1e-4;
constexpr std::int32_t kSamplesPerEvent = 3;
constexpr std::int32_t kEvents = 1000000;

int IgnoreMessage(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::filesystem::path Scratch(const char* name) { return std::filesystem::temp_directory_path() / name; }

// A version 5 table of one Igor wave (whose data-file line carries no values
// in either program) with one sweep, relevant throughout, and `events`
// events in it, alternately opening and closing, in the forms the programs
// write. The analysis program opens the wave's file, which is empty: the
// fake front end serves its sweep.
const std::string& TablePath(std::int32_t events) {
  static std::string path;
  static std::int32_t written = -1;
  if (written == events) return path;
  path = Scratch("holmira_bench_read.evt").string();
  const std::string wave = Scratch("holmira_bench_read.ibw").string();
  std::ofstream{wave, std::ios::binary};
  std::ofstream out(path, std::ios::binary);
  const double end = static_cast<double>(events + 1) * kSamplesPerEvent * kInterval;
  char line[160];
  out << "5\r\nFile\r\nIgorWave\t" << wave << "\r\nSweeps\r\n";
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
  written = events;
  return path;
}

// The baseline: every line of the file read once.
double ReadLines(const std::string& path) {
  const auto t0 = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::int64_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  benchmark::DoNotOptimize(lines);
  return Seconds(t0, Clock::now());
}

// Opens the table of `events` events into a fresh document from `make`
// (a pointer to a record with Open(path)) at each iteration, and reads the
// table's lines once behind each open.
template <typename Make>
void MeasureOpens(benchmark::State& state, std::int32_t events, Make make) {
  const std::string& path = TablePath(events);
  double openSeconds = 0, lineSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = make();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const bool opened = table->Open(path);
    const auto t1 = Clock::now();
    state.PauseTiming();
    if (!opened) {
      state.SkipWithError("the table could not be opened");
      break;
    }
    table.reset();
    openSeconds += Seconds(t0, t1);
    lineSeconds += ReadLines(path);
    state.ResumeTiming();
  }
  state.counters["vs_lines"] = openSeconds > 0 ? lineSeconds / openSeconds : 0;
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["open_ms"] = 1e3 * openSeconds / runs;
  state.counters["lines_ms"] = 1e3 * lineSeconds / runs;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * events);
}

// ---------------------------------------------------------------- the analysis program

// A fresh analysis document, as the program has it at start-up.
struct VyrTable {
  DocumentState* document = nullptr;
  bool ready = false;

  VyrTable() {
    document = new DocumentState{};
    ResetDocumentState(document);
    InitWindowStates(document);
    InstallDocumentUiHooks();
    ready = AllocateFileTable(DocumentFrame(document));
  }
  bool Open(const std::string& path) {
    FileHandle file = kNoFileHandle;
    if (!ready || OpenExistingFile(path.c_str(), &file, 1) != 0) return false;
    std::int32_t longest = 0;
    // The reader closes the file.
    return OpenEventTable(DocumentFrame(document), file, &longest);
  }
  ~VyrTable() {
    FreeDocumentBuffers(document);
    delete document;
  }
};

void BM_VyrOpenEvents(benchmark::State& state) {
  SetMessageBoxPresenter(IgnoreMessage);
  ScopedTestFrontEnd frontEnd(DataFileIgorWave);
  const auto events = static_cast<std::int32_t>(state.range(0));
  TestSweep sweep;
  sweep.sampleCount = (events + 1) * kSamplesPerEvent + 1;
  sweep.samplingInterval = kInterval;
  frontEnd.source().sweeps = {sweep};
  MeasureOpens(state, events, [] { return std::make_unique<VyrTable>(); });
}
BENCHMARK(BM_VyrOpenEvents)->Arg(kEvents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- the fitting program

struct FitDocumentDeleter {
  void operator()(FitDocumentState* document) const {
    FreeFitDocumentTables(document);
    delete document;
  }
};

// A fresh fitting document whose tables, sized for `events`, the program
// allocated at start-up.
struct PirnelTable {
  std::unique_ptr<FitDocumentState, FitDocumentDeleter> document{new FitDocumentState{}};
  WindowRecord frame{};
  bool ready = false;

  explicit PirnelTable(std::int32_t events) {
    ResetFitDocumentState(document.get());
    frame.ownerData = document.get();
    document->frameWindow = &frame;
    document->events.capacity = std::max(document->events.capacity, events + 16);
    document->levels.capacity = std::max(document->levels.capacity, 2 * events + 16);
    ready = AllocateFitDocumentTables(&frame) == 0;
  }
  bool Open(const std::string& path) { return ready && ReadFitEventTableFile(&frame, path.c_str()) == 0; }
};

void BM_PirnelOpenEvents(benchmark::State& state) {
  SetMessageBoxPresenter(IgnoreMessage);
  const auto events = static_cast<std::int32_t>(state.range(0));
  MeasureOpens(state, events, [events] { return std::make_unique<PirnelTable>(events); });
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
    const auto t0 = Clock::now();
    for (std::string_view token : tokens) {
      double value = 0;
      ParseDouble(&value, token);
      sum += value;
    }
    const auto t1 = Clock::now();
    for (std::string_view token : tokens) {
      double value = 0;
      std::from_chars(token.data(), token.data() + token.size(), value);
      sum += value;
    }
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(sum);
    parseSeconds += Seconds(t0, t1);
    fromCharsSeconds += Seconds(t1, t2);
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
  std::filesystem::remove(Scratch("holmira_bench_read.evt"));
  std::filesystem::remove(Scratch("holmira_bench_read.ibw"));
  return 0;
}
