// The level table: the dwells derived from the events, with the settings of
// their derivation and the three criteria sets that select them.
#pragma once

#include <cstdint>

#include "fitting/filter_criteria.h"

struct WindowRecord;

// One level (dwell). Times in s from the sweep start, amplitudes in A.
struct LevelRecord {
  std::uint32_t levelFlags;      // LevelFlag bits of the Level set; 0 = selected
  std::uint32_t precedingFlags;  // of the Preceding set
  std::uint32_t followingFlags;  // of the Following set
  std::int32_t sweep;            // global sweep number (1-based)
  std::int32_t firstEvent;       // index of the event that starts the level
  std::int32_t lastEvent;        // index of the event that ends it
  double preAmplitude;   // the other side of the transition that opens the level
  double postAmplitude;  // the level's own amplitude
  double amplitude;      // by LevelAmplitudeMode: what histograms and filters use
  double startTime;
  double duration;
  std::int32_t level;
  double tagValue;
};

enum MultipleOpeningsMode : std::uint8_t { MultipleOpeningsFragments = 0, MultipleOpeningsHighest = 1 };
enum LevelRange : std::uint8_t { LevelRangeRelevantSegment = 0, LevelRangeSweep = 1 };
enum TagValueSource : std::uint8_t { TagValueClosingCount = 0, TagValueEvent = 1 };

struct LevelTable {
  LevelRecord* records;
  LevelRecord** pointers;
  std::int32_t count;
  std::int32_t capacity;   // configured (the "Event (entries):" value)
  std::int32_t allocated;  // slots in hand
  // Derivation settings (the "Events" dialog).
  std::uint8_t multipleOpenings;  // MultipleOpeningsMode
  std::int32_t baseLevel;
  std::uint8_t levelRange;        // LevelRange
  double instrumentDelay;         // s
  std::uint8_t tagValueSource;    // TagValueSource
  // Level, Preceding, Following (LevelCriteriaSet order).
  LevelFilterCriteria criteria[kLevelCriteriaSetCount];
};

inline constexpr std::int32_t kDefaultLevelCapacity = 8000;

void ResetLevelTable(LevelTable* table);
int AllocateLevelTable(WindowRecord* frame, LevelTable* table);
void FreeLevelTable(LevelTable* table);
LevelRecord* GetLevelRecord(const LevelTable* table, std::int32_t i);

// The flag word k (LevelCriteriaSet) of a level.
inline std::uint32_t* LevelFlagWord(LevelRecord* level, int k) {
  return k == LevelSetLevel ? &level->levelFlags : k == LevelSetPreceding ? &level->precedingFlags
                                                                           : &level->followingFlags;
}

void InitFitLevelTableUnit();
