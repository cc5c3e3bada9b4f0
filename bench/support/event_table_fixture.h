// The event-table benchmarks' shared fixture: the synthetic table they read
// and save, the fake sweep it lies in, and fresh documents of both programs
// that open it as their File menus do.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/document.h"
#include "bench/support/scratch_file.h"
#include "fitting/document.h"
#include "tests/analysis/test_front_end.h"

using BenchClock = std::chrono::steady_clock;

// The table's events lie this many samples apart in a sweep sampled at this
// interval, so every event time falls on a sample of the fake sweep.
constexpr double kBenchSamplingInterval = 1e-4;  // s
constexpr std::int32_t kBenchSamplesPerEvent = 3;

inline double SecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Both programs' messages are answered OK at once, so a failed open ends the
// benchmark with its own error instead of waiting for a click.
void AnswerMessagesWithOk();

// Writes a version 5 table of one data file with one sweep, relevant
// throughout, and `events` events in it, alternately opening and closing, in
// the forms the programs write. `descriptor` is the data-file line (type and
// name); the analysis program's fake front end reads no settings from it but
// the file's name, the fitting program takes a file of no known type, and an
// Igor wave's line carries no values in either program.
void WriteBenchEventTable(const std::string& path, std::int32_t events, std::string_view descriptor);

// Has the fake front end serve the one sweep of a table of `events` events,
// long enough to hold every event, so the analysis program's figures are the
// table's own cost.
void ServeBenchTableSweep(ScopedTestFrontEnd& frontEnd, std::int32_t events);

// A fresh analysis document, as the program has it at start-up.
struct VyrTableDocument {
  DocumentState* document = nullptr;
  bool ready = false;

  VyrTableDocument();
  ~VyrTableDocument();
  VyrTableDocument(const VyrTableDocument&) = delete;
  VyrTableDocument& operator=(const VyrTableDocument&) = delete;

  WindowRecord* Frame() { return DocumentFrame(document); }
  // File > Open Events of the table at `path`.
  bool Open(const std::string& path);
  // The events the document holds in all its sweeps.
  std::int32_t EventCount() const;
};

struct FitDocumentDeleter {
  void operator()(FitDocumentState* document) const;
};

// A fresh fitting document whose tables, sized for `events`, the program
// allocated at start-up.
struct PirnelTableDocument {
  std::unique_ptr<FitDocumentState, FitDocumentDeleter> document{new FitDocumentState{}};
  WindowRecord frame{};
  bool ready = false;

  explicit PirnelTableDocument(std::int32_t events);
  PirnelTableDocument(const PirnelTableDocument&) = delete;
  PirnelTableDocument& operator=(const PirnelTableDocument&) = delete;

  // The read of the table at `path` that File > Open makes.
  bool Open(const std::string& path);
  std::int32_t EventCount() const { return document->events.count; }
};
