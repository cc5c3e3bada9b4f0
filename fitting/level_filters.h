// Selecting levels: the Level, Preceding and Following criteria sets turned
// into the flag words of the level records, and the setters the "Filter
// Levels" dialog stores through.
#pragma once

#include <cstdint>

#include "fitting/level_table.h"

// The three flag words of every level to 0.
void ClearLevelFilterFlags(LevelTable* table);
// Evaluates the three sets and the neighbour rules. Callers run, in this
// order: ClearLevelFilterFlags, ExcludeLevelsOfDeselectedSweeps, ApplyLevelFilters.
void ApplyLevelFilters(LevelTable* table);
// One set into flag word k: position, then amplitude, duration, level number
// and tag value, each by its mode (Include marks what lies outside its
// range, Exclude what lies inside).
void ApplyLevelCriteria(LevelTable* table, const LevelFilterCriteria* set, int k);
// True when any mode or the position of the set is on.
bool IsLevelCriteriaSetActive(const LevelFilterCriteria* set);

// Each ORs its bit into word k of the levels it marks: Outside marks
// value < low or value > high, Inside marks low <= value <= high.
void ExcludeLevelsOutsideAmplitudeRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsInsideAmplitudeRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsOutsideDurationRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsInsideDurationRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsOutsideLevelRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsInsideLevelRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsOutsideTagRange(LevelTable* table, const LevelFilterCriteria* set, int k);
void ExcludeLevelsInsideTagRange(LevelTable* table, const LevelFilterCriteria* set, int k);

// The position kinds (LevelPositionKind 1 .. 6); first and last within each
// run of levels of one sweep. Each works on word k.
void MarkPositionAllButFirst(LevelTable* table, int k);
void MarkPositionAllButFirstAndLast(LevelTable* table, int k);
void MarkPositionAllButLast(LevelTable* table, int k);
void MarkPositionFirst(LevelTable* table, int k);
void MarkPositionFirstAndLast(LevelTable* table, int k);
void MarkPositionLast(LevelTable* table, int k);

// The setters of OK in "Filter Levels": each returns false when low, high and
// mode equal the stored ones exactly; otherwise it stores them with the pair
// ordered (a swapped range is stored low to high) and returns true.
bool SetLevelAmplitudeCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode);
bool SetLevelDurationCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode);
bool SetLevelNumberCriterion(LevelFilterCriteria* set, std::int32_t low, std::int32_t high, std::uint8_t mode);
bool SetLevelTagCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode);
// Stores the kind; true when it differs from the stored one.
bool SetLevelPositionCriterion(LevelFilterCriteria* set, std::uint8_t kind);
