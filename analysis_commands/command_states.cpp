// What the commands that cannot always run need of the program's state.
#include "analysis_commands/command_states.h"

#include "analysis/document.h"

bool RecordingIsOpen(DocumentState* document) { return CurrentFileRecord(document) != nullptr; }

bool SweepIsLoaded(DocumentState* document) { return CurrentSweepRecord(document) != nullptr; }

bool SelectionIsLoaded(DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  // A table that has records but a count of zero is treated as not loaded, so a true result means
  // there is at least one segment to work on.
  return table.records != nullptr && table.count > 0;
}

bool SweepHistogramIsFitting(DocumentState* document) {
  return document->sweepHistogramWindow.fitWindow != nullptr;
}

bool SelectionHistogramIsFitting(DocumentState* document) {
  return document->selectionHistogramWindow.fitWindow != nullptr;
}
