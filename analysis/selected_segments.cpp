#include "analysis/selected_segments.h"

#include "analysis/document.h"

void ResetSelectedSegmentTable(SelectedSegmentTable* table) {
  table->currentSegment = -1;
  table->records = nullptr;
  table->capacity = 0;
  table->count = 0;
  table->longestSweep = 0;
  table->segmentTotal = 0;
  table->sampleBuffer = nullptr;
  table->convertedSamples = nullptr;
  table->convertedInterval = 0;
  table->convertedStart = 0;
}

// Nothing fills the records yet (the selection is built by Selection > Load),
// so freeing the table releases its own arrays.
void FreeSelectedSegmentTable(WindowRecord* window) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  if (table.convertedSamples != nullptr &&
      static_cast<void*>(table.convertedSamples) != static_cast<void*>(table.sampleBuffer)) {
    FreeGlobalMemory(table.convertedSamples);
  }
  if (table.sampleBuffer != nullptr) FreeGlobalMemory(table.sampleBuffer);
  if (table.records != nullptr) FreeGlobalMemory(table.records);
  table.convertedSamples = nullptr;
  table.sampleBuffer = nullptr;
  table.records = nullptr;
  table.capacity = 0;
  table.count = 0;
  table.currentSegment = -1;
}

void InitSelectedSegmentTableModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
