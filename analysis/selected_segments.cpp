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

void FreeSelectedSegments(SelectedSegmentTable* table) {
  if (table->records != nullptr) {
    for (std::int32_t i = 0; i < table->capacity; ++i) {
      SelectedSegment& segment = table->records[i];
      if (segment.states != nullptr) FreeGlobalMemory(segment.states);
      if (segment.arCoefficients != nullptr) FreeGlobalMemory(segment.arCoefficients);
      if (segment.rates != nullptr) FreeGlobalMemory(segment.rates);
      segment.states = nullptr;
      segment.arCoefficients = nullptr;
      segment.rates = nullptr;
    }
    FreeGlobalMemory(table->records);
  }
  table->records = nullptr;
  table->capacity = 0;
  table->count = 0;
}

void FreeSelectedSegmentTable(WindowRecord* window) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  for (std::int32_t i = 0; table.records != nullptr && i < table.count; ++i) {
    if (table.records[i].samples != nullptr) FreeGlobalMemory(table.records[i].samples);
    table.records[i].samples = nullptr;
  }
  if (table.convertedSamples != nullptr &&
      static_cast<void*>(table.convertedSamples) != static_cast<void*>(table.sampleBuffer)) {
    FreeGlobalMemory(table.convertedSamples);
  }
  if (table.sampleBuffer != nullptr) FreeGlobalMemory(table.sampleBuffer);
  table.convertedSamples = nullptr;
  table.sampleBuffer = nullptr;
  table.currentSegment = -1;
  table.longestSweep = 0;
  table.segmentTotal = 0;
  FreeSelectedSegments(&table);
}

void InitSelectedSegmentTableModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
