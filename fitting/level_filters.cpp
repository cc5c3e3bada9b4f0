// The level filters: range criteria, position kinds, and the neighbour rules
// that let the Preceding and Following sets drop a level.
#include "fitting/level_filters.h"

namespace {

// ORs bit into word k of every level the test marks.
template <typename Test>
void MarkLevels(LevelTable* table, int k, std::uint32_t bit, Test marks) {
  // The bit is only ever added, so marks from several criteria gather in one word and a level that
  // passes the test keeps the marks it already has. Stale marks go only through
  // ClearLevelFilterFlags.
  for (std::int32_t i = 0; i < table->count; ++i) {
    LevelRecord* level = table->pointers[i];
    if (marks(*level)) *LevelFlagWord(level, k) |= bit;
  }
}

void SetPositionBit(LevelTable* table, std::int32_t i, int k) {
  *LevelFlagWord(table->pointers[i], k) |= LevelFlagPosition;
}
// Takes away the position bit alone; range marks in the same word survive.
void ClearPositionBit(LevelTable* table, std::int32_t i, int k) {
  *LevelFlagWord(table->pointers[i], k) &= ~static_cast<std::uint32_t>(LevelFlagPosition);
}
// Both indexes must lie inside the table. The position routines compare neighbours only, so for
// them a sweep is an unbroken run of levels with the same sweep number.
bool SameSweep(const LevelTable* table, std::int32_t a, std::int32_t b) {
  return table->pointers[a]->sweep == table->pointers[b]->sweep;
}

// The kind names the levels that stay, while a set bit marks a level to drop: PositionAllButFirst
// therefore marks the first level of each sweep. A kind without a case marks nothing.
void ApplyPosition(LevelTable* table, std::uint8_t kind, int k) {
  switch (kind) {
    case PositionAllButFirst: MarkPositionAllButFirst(table, k); break;
    case PositionAllButFirstAndLast: MarkPositionAllButFirstAndLast(table, k); break;
    case PositionAllButLast: MarkPositionAllButLast(table, k); break;
    case PositionFirst: MarkPositionFirst(table, k); break;
    case PositionFirstAndLast: MarkPositionFirstAndLast(table, k); break;
    case PositionLast: MarkPositionLast(table, k); break;
    default: break;
  }
}

// Runs the Outside routine in Include mode and the Inside routine in Exclude mode.
using RangeRoutine = void (*)(LevelTable*, const LevelFilterCriteria*, int);
// Including a range means dropping what lies outside it, hence the crossed pairing. In another
// mode neither routine runs and the word stays as it was.
void ApplyMode(LevelTable* table, const LevelFilterCriteria* set, int k, std::uint8_t mode, RangeRoutine outside,
               RangeRoutine inside) {
  if (mode == FilterInclude) outside(table, set, k);
  if (mode == FilterExclude) inside(table, set, k);
}

}  // namespace

// ApplyLevelFilters does not call this, and its marks pile up on those of an earlier pass, so the
// words have to be cleared before changed criteria are applied again.
void ClearLevelFilterFlags(LevelTable* table) {
  for (std::int32_t i = 0; i < table->count; ++i) {
    LevelRecord* level = table->pointers[i];
    level->levelFlags = 0;
    level->precedingFlags = 0;
    level->followingFlags = 0;
  }
}

bool IsLevelCriteriaSetActive(const LevelFilterCriteria* set) {
  return set->amplitudeMode != 0 || set->durationMode != 0 || set->levelMode != 0 || set->tagMode != 0 ||
         set->positionKind != 0;
}

// Criteria combine as a union of marks: one failed criterion is enough to leave the word nonzero.
// Each has its own bit, so their order does not affect the result.
void ApplyLevelCriteria(LevelTable* table, const LevelFilterCriteria* set, int k) {
  ApplyPosition(table, set->positionKind, k);
  ApplyMode(table, set, k, set->amplitudeMode, ExcludeLevelsOutsideAmplitudeRange, ExcludeLevelsInsideAmplitudeRange);
  ApplyMode(table, set, k, set->durationMode, ExcludeLevelsOutsideDurationRange, ExcludeLevelsInsideDurationRange);
  ApplyMode(table, set, k, set->levelMode, ExcludeLevelsOutsideLevelRange, ExcludeLevelsInsideLevelRange);
  ApplyMode(table, set, k, set->tagMode, ExcludeLevelsOutsideTagRange, ExcludeLevelsInsideTagRange);
}

void ApplyLevelFilters(LevelTable* table) {
  const std::int32_t n = table->count;
  // An empty table has to leave here, since the code below reads the first and the last record
  // unconditionally.
  if (n <= 0) return;
  // All sets are applied before the neighbour pass, because that pass reads the following flags of
  // a level's successor as well as its own preceding flags.
  for (int k = 0; k < kLevelCriteriaSetCount; ++k) ApplyLevelCriteria(table, &table->criteria[k], k);
  const bool preceding = IsLevelCriteriaSetActive(&table->criteria[LevelSetPreceding]);
  const bool following = IsLevelCriteriaSetActive(&table->criteria[LevelSetFollowing]);
  // A level with no neighbour on the side of an active set cannot show that
  // its neighbour passes, so it is dropped: the first level of each sweep
  // under an active Preceding set, the last under an active Following set.
  if (preceding) table->pointers[0]->levelFlags |= LevelFlagPreceding;
  // Only levelFlags is written here, and only the other two words are tested, so a drop does not
  // spread along the sweep. With sweeps 1, 1, 2 and both sets active, the change after index 1
  // gives that level the Following bit and index 2 the Preceding bit; the line after the loop adds
  // Following to index 2, which is alone in its sweep and so carries both.
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    LevelRecord* level = table->pointers[i];
    LevelRecord* next = table->pointers[i + 1];
    if (level->sweep == next->sweep) {
      if (next->followingFlags != 0) level->levelFlags |= LevelFlagFollowing;
      if (level->precedingFlags != 0) next->levelFlags |= LevelFlagPreceding;
    } else {
      if (following) level->levelFlags |= LevelFlagFollowing;
      if (preceding) next->levelFlags |= LevelFlagPreceding;
    }
  }
  if (following) table->pointers[n - 1]->levelFlags |= LevelFlagFollowing;
}

// ---------------------------------------------------------------- ranges

void ExcludeLevelsOutsideAmplitudeRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  // The amplitude compared is the one the level builder stored: absolute, signed difference or its
  // magnitude, depending on the event table's amplitude mode.
  MarkLevels(table, k, LevelFlagAmplitude,
             [set](const LevelRecord& l) { return IsOutsideRange(l.amplitude, set->amplitudeLow, set->amplitudeHigh); });
}
void ExcludeLevelsInsideAmplitudeRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagAmplitude,
             [set](const LevelRecord& l) { return IsInsideRange(l.amplitude, set->amplitudeLow, set->amplitudeHigh); });
}
void ExcludeLevelsOutsideDurationRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagDuration,
             [set](const LevelRecord& l) { return IsOutsideRange(l.duration, set->durationLow, set->durationHigh); });
}
void ExcludeLevelsInsideDurationRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagDuration,
             [set](const LevelRecord& l) { return IsInsideRange(l.duration, set->durationLow, set->durationHigh); });
}
void ExcludeLevelsOutsideLevelRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagLevel,
             [set](const LevelRecord& l) { return IsOutsideRange(l.level, set->levelLow, set->levelHigh); });
}
void ExcludeLevelsInsideLevelRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagLevel,
             [set](const LevelRecord& l) { return IsInsideRange(l.level, set->levelLow, set->levelHigh); });
}
void ExcludeLevelsOutsideTagRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  // The tag value is either the opening event's tag or a count of skipped closings, as
  // tagValueSource chose when the levels were built.
  MarkLevels(table, k, LevelFlagTag,
             [set](const LevelRecord& l) { return IsOutsideRange(l.tagValue, set->tagLow, set->tagHigh); });
}
void ExcludeLevelsInsideTagRange(LevelTable* table, const LevelFilterCriteria* set, int k) {
  MarkLevels(table, k, LevelFlagTag,
             [set](const LevelRecord& l) { return IsInsideRange(l.tagValue, set->tagLow, set->tagHigh); });
}

// ---------------------------------------------------------------- positions

void MarkPositionAllButFirst(LevelTable* table, int k) {
  // For sweeps 1, 1, 1, 2, 2 this marks indexes 0 and 3.
  for (std::int32_t i = 0; i < table->count; ++i) {
    if (i == 0 || !SameSweep(table, i - 1, i)) SetPositionBit(table, i, k);
  }
}

// For sweeps 1, 1, 1, 2, 2 this marks 0, 2, 3 and 4, leaving only index 1. A sweep of one or two
// levels is marked entirely.
void MarkPositionAllButFirstAndLast(LevelTable* table, int k) {
  if (table->count <= 0) return;
  SetPositionBit(table, 0, k);
  for (std::int32_t i = 1; i < table->count; ++i) {
    if (!SameSweep(table, i - 1, i)) {
      SetPositionBit(table, i - 1, k);
      SetPositionBit(table, i, k);
    }
  }
  SetPositionBit(table, table->count - 1, k);
}

// A sweep's last level shows only when the next sweep begins, so the table's final level is marked
// after the loop; the guard keeps that index from being -1.
void MarkPositionAllButLast(LevelTable* table, int k) {
  if (table->count <= 0) return;
  for (std::int32_t i = 1; i < table->count; ++i) {
    if (!SameSweep(table, i - 1, i)) SetPositionBit(table, i - 1, k);
  }
  SetPositionBit(table, table->count - 1, k);
}

// Index 0 always opens a sweep and is never marked, so the loop starts at 1 and an empty table
// needs no guard.
void MarkPositionFirst(LevelTable* table, int k) {
  for (std::int32_t i = 1; i < table->count; ++i) {
    if (SameSweep(table, i - 1, i)) SetPositionBit(table, i, k);
  }
}

// For sweeps 1, 1, 1, 2, 2 the loop marks 1, 2 and 4, then 2 and 4 are freed, leaving index 1
// marked. In a sweep of one level the clearing finds no bit from this pass.
void MarkPositionFirstAndLast(LevelTable* table, int k) {
  if (table->count <= 0) return;
  // Every level after the first of its run is marked, and the last of each
  // run is freed again when the sweep changes (and at the end).
  for (std::int32_t i = 1; i < table->count; ++i) {
    if (SameSweep(table, i - 1, i)) {
      SetPositionBit(table, i, k);
    } else {
      ClearPositionBit(table, i - 1, k);
    }
  }
  ClearPositionBit(table, table->count - 1, k);
}

// A level is marked once its successor proves to be in the same sweep: for sweeps 1, 1, 1, 2, 2
// that is 0, 1 and 3.
void MarkPositionLast(LevelTable* table, int k) {
  for (std::int32_t i = 1; i < table->count; ++i) {
    if (SameSweep(table, i - 1, i)) SetPositionBit(table, i - 1, k);
  }
}

// ---------------------------------------------------------------- setters

bool SetLevelAmplitudeCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode) {
  return StoreRangeCriterion(&set->amplitudeLow, &set->amplitudeHigh, &set->amplitudeMode, low, high, mode);
}
bool SetLevelDurationCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode) {
  return StoreRangeCriterion(&set->durationLow, &set->durationHigh, &set->durationMode, low, high, mode);
}
bool SetLevelNumberCriterion(LevelFilterCriteria* set, std::int32_t low, std::int32_t high, std::uint8_t mode) {
  return StoreRangeCriterion(&set->levelLow, &set->levelHigh, &set->levelMode, low, high, mode);
}
bool SetLevelTagCriterion(LevelFilterCriteria* set, double low, double high, std::uint8_t mode) {
  return StoreRangeCriterion(&set->tagLow, &set->tagHigh, &set->tagMode, low, high, mode);
}
// True means the kind changed. Only the criterion is stored; the levels keep their old flags until
// the filters are applied again.
bool SetLevelPositionCriterion(LevelFilterCriteria* set, std::uint8_t kind) {
  if (set->positionKind == kind) return false;
  set->positionKind = kind;
  return true;
}
