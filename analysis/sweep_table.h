// Sweep tables: the records of one data file (headers, sweeps and the
// continuation pieces of long sweeps) with their relevant segments.
#pragma once

#include <cstdint>

#include "analysis/event_list.h"
#include "framework/base/files.h"

struct WindowRecord;

enum SweepRecordKind : std::uint8_t {
  SweepKindGroupHeader = 0,  // a group of a HEKA Pulse file set
  SweepKindFileHeader = 1,   // the file header or a series header
  SweepKindSweep = 2,        // a sweep or a continuation piece
};

inline constexpr int kSweepNameSize = 80;
inline constexpr int kMaxSweepChannels = 16;

// Header records keep the holding level (V) where a sweep keeps its sample
// count and the bandwidth (Hz) where a sweep keeps its sampling interval; the
// union spells out that overlay.
struct SweepRecord {
  char name[kSweepNameSize];
  double startTime;  // s, on the file's time axis
  std::uint8_t continuation;
  std::uint8_t kind;  // SweepRecordKind
  union {
    std::int32_t sampleCount;
    double holdingLevel;
  };
  union {
    double samplingInterval;
    double bandwidth;
  };
  double scaleFactor;   // raw sample value to amperes
  double sampleOffset;  // A, added after scaling
  double stimulusLevel;
  double relevantStart;  // s, relative to startTime: the segment the front end set
  double relevantEnd;
  std::int32_t boundaryCount;  // the relevant-segment list: boundaries in use
  std::int32_t boundaryCapacity;
  double* boundaries;  // s relative to startTime, ascending, in pairs; local heap
  double relevantValue;
  double timeOffset;  // s: first sample relative to startTime
  double tagValue;
  std::int32_t channelFirstSample[kMaxSweepChannels];
  std::int32_t readIndex[3];
  EventList events;
};

struct SweepTable {
  SweepRecord* records;  // global heap, zero-filled
  std::int32_t capacity;
  std::int32_t count;
};

// ---------------------------------------------------------------- table
bool AllocateSweepTable(WindowRecord* window, SweepTable* table, std::int32_t n);
void FreeSweepTable(WindowRecord* window, SweepTable* table);
SweepRecord* GetSweepRecord(WindowRecord* window, SweepTable* table, std::int32_t index);
std::int32_t AddSweepRecord(WindowRecord* window, SweepTable* table, double startTime,
                            std::uint8_t kind);
std::int32_t FindPreviousSweepOfKind(const SweepTable* table, std::int32_t index, std::uint8_t kind);
std::int32_t FindNextSweepOfKind(const SweepTable* table, std::int32_t index, std::uint8_t kind);

// ---------------------------------------------------------------- relevant segments
bool GrowSegmentBoundaries(WindowRecord* window, SweepRecord* record, std::int32_t n);
// The caller guarantees room (boundaryCount < boundaryCapacity).
void InsertSegmentBoundary(SweepRecord* record, double time);
void DeleteSegmentBoundary(SweepRecord* record, std::int32_t index);
double GetSegmentBoundaryTime(const SweepRecord* record, std::int32_t index);
double GetNextSegmentBoundary(const SweepRecord* record, double time);
double GetPreviousSegmentBoundary(const SweepRecord* record, double time);
// time relative to startTime; the even index of the pair, or -1.
std::int32_t FindRelevantSegment(const SweepRecord* record, double time);
// k is the 1-based pair number.
void MapSegmentToSamples(const SweepRecord* record, double loadedStart, double interval,
                         std::int32_t loadedPoints, std::int32_t k, std::int32_t* first,
                         std::int32_t* last);

// ---------------------------------------------------------------- iteration and writers
// Called with the sweep number pointer, the first record of a sweep and its
// record count; returns 0 to go on.
using SweepCallback = int (*)(WindowRecord* window, void* argument, std::int32_t file,
                              std::int32_t* sweepNumber, std::int32_t first, std::int32_t n);
int ForEachSweep(WindowRecord* window, std::int32_t file, SweepCallback callback, void* argument);
// argument: FileHandle* of the open event table.
int WriteSweepsLine(WindowRecord* window, void* argument, std::int32_t file,
                    std::int32_t* sweepNumber, std::int32_t first, std::int32_t n);
int WriteSegmentsLine(WindowRecord* window, void* argument, std::int32_t file,
                      std::int32_t* sweepNumber, std::int32_t first, std::int32_t n);
char* AppendToLineBuffer(WindowRecord* window, char* buffer, const char* text,
                         const char* separator, std::int32_t* length, std::int32_t* capacity);
int WriteSweepTableText(WindowRecord* window, FileHandle* file, bool igor);
void InitSweepTableModule();
