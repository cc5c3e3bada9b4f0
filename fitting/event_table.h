// The fitting program's event table: the transitions read from event-table
// files, in file order (by sweep, then time), with the level-derivation
// settings that are kept beside it.
#pragma once

#include <cstdint>

struct WindowRecord;

// One transition. Times in s from the start of its sweep, amplitudes in A.
struct FitEventRecord {
  std::int32_t sweep;  // global sweep number: 1-based index into the sweep table
  double time;
  double preAmplitude;
  double postAmplitude;
  std::int32_t level;  // level number after the transition
  double tagValue;
};

// How a level's amplitude is taken from the transition that opens it.
enum LevelAmplitudeMode : std::uint8_t {
  LevelAmplitudeAbsolute = 0,       // "Absolute"
  LevelAmplitudeDelta = 1,          // "Delta"
  LevelAmplitudeDeltaMagnitude = 2  // "Delta Magnitude"
};

struct FitEventTable {
  FitEventRecord* records;    // the block of `allocated` records, or null
  FitEventRecord** pointers;  // entry i points at slot i, for every allocated slot
  std::int32_t count;         // slots 0 .. count - 1 in use
  std::int32_t capacity;      // the configured size ("Event (entries):"), used by the next allocation
  std::int32_t allocated;     // slots of the block in hand
  // Settings of level derivation kept with the events.
  std::uint8_t levelAmplitudeMode;  // LevelAmplitudeMode
  double burstResolution;           // s
  std::uint8_t levelTagMode;        // 0 "Level tag value", 1 "Manual"
  double manualTagValue;
};

inline constexpr std::int32_t kDefaultFitEventCapacity = 8000;

void ResetFitEventTable(FitEventTable* table);
// Allocates `capacity` slots (0 on success, -1 after the memory message).
int AllocateFitEventTable(WindowRecord* frame, FitEventTable* table);
void FreeFitEventTable(FitEventTable* table);
FitEventRecord* GetFitEventRecord(const FitEventTable* table, std::int32_t i);
// Empties the table when [first, first + n) is a non-empty range inside it.
void DiscardFitEventRange(FitEventTable* table, std::int32_t first, std::int32_t n);
// True while another record fits.
inline bool FitEventTableHasRoom(const FitEventTable* table) { return table->count < table->allocated; }

void InitFitEventTableUnit();
