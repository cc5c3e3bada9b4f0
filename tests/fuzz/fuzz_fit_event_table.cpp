// The fitting program's event-table reader: File > Open on a fresh document
// whose tables are small (so that full tables are met as well), then Import
// Events into what was read. After each read the levels, the selection, the
// histograms, statistics and stationarity are derived, and both Automatic
// Fits run a few iterations on the autoscaled histograms, as the probe runs
// them. The input holds two parts (fuzz_input.h): the table opened and the
// event list imported.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/messages/message_presenter.h"
#include "fitting/document.h"
#include "fitting/event_table_file.h"
#include "fitting/selection.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/fitprobe/probe_fit.h"

namespace {

// Every message is answered at once; a question with Yes, so that a read
// goes on where it can.
int Answer(const MessageBoxRequest&) { return MessageBoxAnswerYes; }

void Derive(WindowRecord* frame) {
  FitDocumentState* document = FitDocumentOf(frame);
  RecomputeFitSelection(frame, true);
  document->amplitudeHistogram.maximumIterations = 3;
  document->durationHistogram.maximumIterations = 3;
  ProbeHistogramFits(frame, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string table = fuzz::ScratchPath("table.evt");
  static const std::string list = fuzz::ScratchPath("events.txt");
  const auto parts = fuzz::SplitInput(data, size, 2);
  if (!fuzz::WriteWholeFile(table, parts[0]) || !fuzz::WriteWholeFile(list, parts[1])) return 0;
  const MessageBoxPresenter previous = SetMessageBoxPresenter(Answer);
  auto* document = new FitDocumentState{};
  ResetFitDocumentState(document);
  WindowRecord frame{};
  frame.ownerData = document;
  document->frameWindow = &frame;
  document->events.capacity = 256;
  document->levels.capacity = 512;
  document->sweeps.capacity = 32;
  if (AllocateFitDocumentTables(&frame) == 0 && ReadFitEventTableFile(&frame, table.c_str()) == 0) {
    Derive(&frame);
    if (ImportFitEventTableFile(&frame, list.c_str()) == 0) Derive(&frame);
  }
  FreeFitDocumentTables(document);
  delete document;
  SetMessageBoxPresenter(previous);
  return 0;
}
