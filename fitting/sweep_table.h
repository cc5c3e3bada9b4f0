// The fitting program's sweep table: one record per sweep named by an event
// table, with its relevant segments, and the criteria that select sweeps.
#pragma once

#include <cstdint>

#include "fitting/filter_criteria.h"

struct WindowRecord;

// A relevant segment, s from the sweep start.
struct FitSegment {
  double start;
  double end;
};

struct FitSweepRecord {
  std::uint32_t flags;       // SweepFlag bits; 0 = selected
  std::int32_t file;         // 1-based number of its data file
  std::int32_t sweepNumber;  // within its data file, 1-based
  double startTime;          // s; only tables of versions 1 and 2 carry it
  double duration;           // s
  double relevantStart;      // s from the sweep start
  double relevantEnd;
  double relevantValue;
  double tagValue;
  std::int32_t segmentCount;
  FitSegment* segments;  // owned array of segmentCount pairs (global heap), or null
};

struct FitSweepTable {
  FitSweepRecord* records;
  FitSweepRecord** pointers;
  std::int32_t count;
  std::int32_t capacity;   // configured ("Sweep (entries):")
  std::int32_t allocated;  // slots in hand
  std::int32_t selectedCount;  // sweeps whose flag word is 0
  SweepFilterCriteria criteria;
};

inline constexpr std::int32_t kDefaultFitSweepCapacity = 1000;

void ResetFitSweepTable(FitSweepTable* table);
int AllocateFitSweepTable(WindowRecord* frame, FitSweepTable* table);
// Frees the segment arrays of records first .. first + n - 1 (within the
// allocated slots) and nulls them.
void FreeSweepSegmentArrays(FitSweepTable* table, std::int32_t first, std::int32_t n);
void FreeFitSweepTable(FitSweepTable* table);
FitSweepRecord* GetFitSweepRecord(const FitSweepTable* table, std::int32_t i);
// Gives the sweep a segment array of n pairs (none for n = 0), freeing any it
// had. False when it cannot be allocated.
bool SetFitSweepSegments(FitSweepRecord* sweep, std::int32_t n);

void InitFitSweepTableUnit();
