// The table of relevant segments copied out of the open files for kinetic
// analysis. The segment record itself is shared with the HMM engine.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_types.h"

struct WindowRecord;
struct DocumentState;
struct DataFileRecord;
struct SweepRecord;

// The records, their samples and their model copies (states, AR
// coefficients, rates) come from the global heap.
struct SelectedSegmentTable {
  std::int32_t currentSegment;  // -1 none
  SelectedSegment* records;     // global heap
  std::int32_t capacity;
  std::int32_t count;
  std::int32_t longestSweep;  // samples, of the open files
  std::int32_t segmentTotal;  // segments counted before the array is made
  double* sampleBuffer;       // global heap
  float* convertedSamples;    // a buffer of its own, or the sample buffer itself
  double convertedInterval;   // s
  double convertedStart;      // s
  std::int32_t convertedCount;
};

// What ScanRelevantSegments does with each sweep record.
enum SegmentScanMode : std::int32_t {
  SegmentScanCount = 1,
  SegmentScanCopy = 2,
  SegmentScanCheckInterval = 4,
};

void ResetSelectedSegmentTable(SelectedSegmentTable* table);
void FreeSelectedSegmentTable(WindowRecord* window);
// Frees the model copies of every allocated record and the array.
void FreeSelectedSegments(SelectedSegmentTable* table);
SelectedSegment* GetSelectedSegment(WindowRecord* window, std::int32_t index);
bool ScanRelevantSegments(WindowRecord* window, std::int32_t mode);
void CountSweepSegments(SelectedSegmentTable* table, const DataFileRecord* file, const SweepRecord* sweep);
bool CopySweepSegments(WindowRecord* window, std::int32_t file, std::int32_t sweep);
bool LoadSegmentSweep(DocumentState* document, DataFileRecord* file, const SweepRecord* sweep);
bool CheckSweepInterval(WindowRecord* window, const SweepRecord* sweep);
// Selection > Load, on a freed table: true when the table holds the segments.
bool BuildSelectedSegmentTable(WindowRecord* window);
bool AllocateSelectedSegments(WindowRecord* window, std::int32_t n);
// The rows of the Selection window's text export; 0 or the write error (the
// file is then closed and *file 0).
int WriteSelectedSegmentsText(WindowRecord* window, FileHandle* file);
void InitSelectedSegmentTableModule();
