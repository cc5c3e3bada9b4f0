// The table of relevant segments copied out of the open files for kinetic
// analysis. The segment record itself is shared with the HMM engine.
#pragma once

#include <cstdint>

#include "numerics/hmm/hmm_types.h"

struct WindowRecord;

// The records, their samples and their model copies (states, AR
// coefficients, rates) come from the global heap.
struct SelectedSegmentTable {
  std::int32_t currentSegment;  // -1 none
  SelectedSegment* records;     // global heap
  std::int32_t capacity;
  std::int32_t count;
  std::int32_t longestSweep;
  std::int32_t segmentTotal;
  double* sampleBuffer;       // global heap
  float* convertedSamples;    // a buffer of its own, or the sample buffer itself
  double convertedInterval;   // s
  double convertedStart;      // s
};

void ResetSelectedSegmentTable(SelectedSegmentTable* table);
void FreeSelectedSegmentTable(WindowRecord* window);
// Frees the model copies of every allocated record and the array.
void FreeSelectedSegments(SelectedSegmentTable* table);
void InitSelectedSegmentTableModule();
