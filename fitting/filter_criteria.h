// The criteria that select levels and sweeps, and the flag bits they leave
// in the level and sweep records. A level or sweep is selected while its
// (first) flag word is 0; filters never remove records.
#pragma once

#include <cstdint>

// One byte per criterion.
enum FilterMode : std::uint8_t {
  FilterSelectAll = 0,  // "Select All": the criterion is off
  FilterInclude = 1,    // "Include": keep what lies in [low, high]
  FilterExclude = 2,    // "Exclude": drop what lies in [low, high]
};

// The "Position:" choices, in the order of the dialog's combo. First and last
// are meant within a sweep.
enum LevelPositionKind : std::uint8_t {
  PositionAll = 0,
  PositionAllButFirst = 1,
  PositionAllButFirstAndLast = 2,
  PositionAllButLast = 3,
  PositionFirst = 4,
  PositionFirstAndLast = 5,
  PositionLast = 6,
};
inline constexpr int kLevelPositionKindCount = 7;

// Bits of a level's three flag words (word 0: the Level set, 1: Preceding,
// 2: Following). The neighbour bits live in word 0 only.
enum LevelFlag : std::uint32_t {
  LevelFlagSweep = 2,         // the level's sweep is not selected (all three words)
  LevelFlagAmplitude = 4,
  LevelFlagDuration = 8,
  LevelFlagLevel = 16,
  LevelFlagTag = 32,
  LevelFlagPosition = 64,
  LevelFlagPreceding = 0x100,  // the preceding level fails the Preceding set, or there is none
  LevelFlagFollowing = 0x200,  // the following level fails the Following set, or there is none
};

// Bits of a sweep's flag word. The file and index criteria share one bit.
enum SweepFlag : std::uint32_t {
  SweepFlagFileOrIndex = 2,
  SweepFlagRelevant = 4,
  SweepFlagTag = 8,
};

// Index of a criteria set in the level table and of the flag word it writes.
enum LevelCriteriaSet : int { LevelSetLevel = 0, LevelSetPreceding = 1, LevelSetFollowing = 2 };
inline constexpr int kLevelCriteriaSetCount = 3;

// One set of level criteria. Amplitudes in A, durations in s.
struct LevelFilterCriteria {
  std::uint8_t amplitudeMode;  // FilterMode
  double amplitudeLow;
  double amplitudeHigh;
  std::uint8_t durationMode;
  double durationLow;
  double durationHigh;
  std::uint8_t levelMode;
  std::int32_t levelLow;
  std::int32_t levelHigh;
  std::uint8_t tagMode;
  double tagLow;
  double tagHigh;
  std::uint8_t positionKind;  // LevelPositionKind
};

// The sweep criteria. File numbers and sweep numbers are 1-based.
struct SweepFilterCriteria {
  std::uint8_t fileMode;  // FilterMode
  std::int32_t fileLow;
  std::int32_t fileHigh;
  std::uint8_t relevantMode;
  double relevantLow;
  double relevantHigh;
  std::uint8_t tagMode;
  double tagLow;
  double tagHigh;
  std::uint8_t indexMode;
  std::int32_t indexLow;
  std::int32_t indexHigh;
};

// Defaults of a fresh document: every criterion off, the Level set dropping
// the first and last level of each sweep (the dwells its ends cut).
void ResetLevelFilterCriteria(LevelFilterCriteria* criteria, std::uint8_t positionKind);
void ResetSweepFilterCriteria(SweepFilterCriteria* criteria);

// Both range ends are inclusive in both modes; values are compared as stored,
// without tolerance.
template <typename T>
bool IsOutsideRange(T value, T low, T high) {
  return value < low || value > high;
}
template <typename T>
bool IsInsideRange(T value, T low, T high) {
  return low <= value && value <= high;
}

// The common rule of every range setter: false when low, high and mode equal
// the stored ones exactly; otherwise the pair is stored ordered with the mode.
template <typename T>
bool StoreRangeCriterion(T* low, T* high, std::uint8_t* mode, T newLow, T newHigh, std::uint8_t newMode) {
  if (newLow == *low && newHigh == *high && newMode == *mode) return false;
  if (newHigh < newLow) {
    T swap = newLow;
    newLow = newHigh;
    newHigh = swap;
  }
  *low = newLow;
  *high = newHigh;
  *mode = newMode;
  return true;
}
