// The table of relevant segments copied out of the open files for kinetic
// analysis. The segment record itself is shared with the HMM engine.
#pragma once

#include <cstdint>

struct WindowRecord;
struct SelectedSegment;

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
void InitSelectedSegmentTableModule();
