// The event-table benchmarks' table writer and the fresh documents that open
// it.
#include "bench/support/event_table_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "analysis/event_table_reader.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "analysis_commands/document_ui.h"
#include "analysis_windows/window_services.h"
#include "fitting/event_table_file.h"
#include "framework/base/files.h"

namespace {

int AnswerOk(const MessageBoxRequest&) { return MessageBoxAnswerOk; }

}  // namespace

void AnswerMessagesWithOk() { SetMessageBoxPresenter(AnswerOk); }

// The sweep runs one event spacing past the last event: with 1000 events the last lies at 1000 * 3
// * 1e-4 = 0.3 s and the end is 0.3003 s.
void WriteBenchEventTable(const std::string& path, std::int32_t events, std::string_view descriptor) {
  // Binary mode keeps the explicit \r\n line ends as written on every platform.
  std::ofstream out(path, std::ios::binary);
  const double end = static_cast<double>(events + 1) * kBenchSamplesPerEvent * kBenchSamplingInterval;
  char line[160];
  out << "5\r\nFile\r\n" << descriptor << "\r\nSweeps\r\n";
  std::snprintf(line, sizeof line, "1\t%.6f\t0.000000\t%.6f\t0.0000000E+00\t0.0000000E+00\t\r\n", end, end);
  out << line << "Segments\r\n";
  std::snprintf(line, sizeof line, "1\t1\t0.000000\t%.6f\t\r\n", end);
  out << line << "Events\r\n";
  // Counting from i + 1 puts the first event at sample 3, not at the sweep's start.
  for (std::int32_t i = 0; i < events; ++i) {
    // Even events go from 0 to -2e-12 with level 1, odd ones back to 0 with level 0, so each event
    // starts at the amplitude where the one before it ended.
    const bool opening = i % 2 == 0;
    std::snprintf(line, sizeof line, "1\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n",
                  (i + 1) * kBenchSamplesPerEvent * kBenchSamplingInterval, opening ? 0.0 : -2e-12,
                  opening ? -2e-12 : 0.0, opening ? 1 : 0);
    out << line;
  }
}

void ServeBenchTableSweep(ScopedTestFrontEnd& frontEnd, std::int32_t events) {
  TestSweep sweep;
  // The extra sample is the one at time 0: 1000 events give 3004 samples, whose last, index 3003,
  // falls on the table's end of 0.3003 s.
  sweep.sampleCount = (events + 1) * kBenchSamplesPerEvent + 1;
  sweep.samplingInterval = kBenchSamplingInterval;
  frontEnd.source().sweeps = {sweep};
}

// ---------------------------------------------------------------- the analysis program

VyrTableDocument::VyrTableDocument() {
  document = new DocumentState{};
  ResetDocumentState(document);
  InitWindowStates(document);
  InstallDocumentUiHooks();
  ready = AllocateFileTable(DocumentFrame(document));
}

VyrTableDocument::~VyrTableDocument() {
  // The buffers go first, since they are reached through the document.
  FreeDocumentBuffers(document);
  delete document;
}

bool VyrTableDocument::Open(const std::string& path) {
  FileHandle file = kNoFileHandle;
  // A failed allocation in the constructor stops here, before any file is opened.
  if (!ready || OpenExistingFile(path.c_str(), &file, 1) != 0) return false;
  std::int32_t longest = 0;
  // The reader closes the file.
  return OpenEventTable(DocumentFrame(document), path.c_str(), file, &longest);
}

std::int32_t VyrTableDocument::EventCount() const {
  std::int32_t events = 0;
  const FileTable& files = document->fileTable;
  // Sums over every sweep of every file, so a document without files gives 0.
  for (std::int32_t f = 0; f < files.count; ++f) {
    const SweepTable& sweeps = files.records[f].sweeps;
    for (std::int32_t s = 0; s < sweeps.count; ++s) events += sweeps.records[s].events.count;
  }
  return events;
}

// ---------------------------------------------------------------- the fitting program

void FitDocumentDeleter::operator()(FitDocumentState* document) const {
  FreeFitDocumentTables(document);
  delete document;
}

PirnelTableDocument::PirnelTableDocument(std::int32_t events) {
  ResetFitDocumentState(document.get());
  // Frame and document point at each other, and the calls below get only the frame, so the link
  // must stand before the tables are allocated.
  frame.ownerData = document.get();
  document->frameWindow = &frame;
  // Capacities are only ever raised, after the reset and before the allocation that they size:
  // 1000 events need at least 1016 event and 2016 level entries.
  document->events.capacity = std::max(document->events.capacity, events + 16);
  document->levels.capacity = std::max(document->levels.capacity, 2 * events + 16);
  ready = AllocateFitDocumentTables(&frame) == 0;
}

bool PirnelTableDocument::Open(const std::string& path) {
  return ready && ReadFitEventTableFile(&frame, path.c_str()) == 0;
}
