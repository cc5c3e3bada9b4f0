// The sweep filters: four range criteria over the sweep records and the
// count of the sweeps they leave selected.
#include "fitting/sweep_filters.h"

namespace {

// Only ever adds the bit, so the passes of several criteria pile up and a sweep stays selected
// only if none of them marks it.
template <typename Test>
void MarkSweeps(FitSweepTable* table, std::uint32_t bit, Test marks) {
  for (std::int32_t i = 0; i < table->count; ++i) {
    FitSweepRecord* sweep = table->pointers[i];
    if (marks(*sweep)) sweep->flags |= bit;
  }
}

// Including a range means marking what lies outside it, excluding a range means marking what lies
// inside. With the range 2 to 4, FilterInclude marks files 1 and 5, FilterExclude marks 2, 3 and
// 4. FilterSelectAll runs neither pass.
void ApplyMode(FitSweepTable* table, std::uint8_t mode, void (*outside)(FitSweepTable*),
               void (*inside)(FitSweepTable*)) {
  if (mode == FilterInclude) outside(table);
  if (mode == FilterExclude) inside(table);
}

}  // namespace

// Leaves selectedCount as it was; the count is right again only after ApplySweepFilters.
void ClearSweepFilterFlags(FitSweepTable* table) {
  for (std::int32_t i = 0; i < table->count; ++i) table->pointers[i]->flags = 0;
}

// Does not clear the flags itself, so marks from former criteria would survive without
// ClearSweepFilterFlags before it. The order of the four criteria does not matter, since each only
// adds bits.
void ApplySweepFilters(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  ApplyMode(table, c.fileMode, ExcludeSweepsOutsideFileRange, ExcludeSweepsInsideFileRange);
  ApplyMode(table, c.indexMode, ExcludeSweepsOutsideIndexRange, ExcludeSweepsInsideIndexRange);
  ApplyMode(table, c.relevantMode, ExcludeSweepsOutsideRelevantRange, ExcludeSweepsInsideRelevantRange);
  ApplyMode(table, c.tagMode, ExcludeSweepsOutsideTagRange, ExcludeSweepsInsideTagRange);
  // Counted after all four passes, because a sweep may be marked by several of them and must be
  // left out once. The stationarity curve divides by this count.
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < table->count; ++i) {
    if (table->pointers[i]->flags == 0) ++selected;
  }
  table->selectedCount = selected;
}

// This and the passes below ignore the criterion's mode; choosing the right one of each pair is up
// to ApplyMode.
void ExcludeSweepsOutsideFileRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagFileOrIndex, [&c](const FitSweepRecord& s) { return IsOutsideRange(s.file, c.fileLow, c.fileHigh); });
}
void ExcludeSweepsInsideFileRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagFileOrIndex, [&c](const FitSweepRecord& s) { return IsInsideRange(s.file, c.fileLow, c.fileHigh); });
}
// sweepNumber counts within a data file, so a range of 1 to 10 marks sweep 11 of each file,
// whatever its place in the table. As the bit is shared with the file criterion, the flag word
// cannot tell which of the two excluded a sweep.
void ExcludeSweepsOutsideIndexRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagFileOrIndex,
             [&c](const FitSweepRecord& s) { return IsOutsideRange(s.sweepNumber, c.indexLow, c.indexHigh); });
}
void ExcludeSweepsInsideIndexRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagFileOrIndex,
             [&c](const FitSweepRecord& s) { return IsInsideRange(s.sweepNumber, c.indexLow, c.indexHigh); });
}
// Has a bit of its own, so this exclusion can be told apart from those by file, index or tag.
void ExcludeSweepsOutsideRelevantRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagRelevant,
             [&c](const FitSweepRecord& s) { return IsOutsideRange(s.relevantValue, c.relevantLow, c.relevantHigh); });
}
void ExcludeSweepsInsideRelevantRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagRelevant,
             [&c](const FitSweepRecord& s) { return IsInsideRange(s.relevantValue, c.relevantLow, c.relevantHigh); });
}
// A sweep of file 2 with tag 5, under files 1 to 3 and tags 10 to 20 both included, gets
// SweepFlagTag alone and is still deselected.
void ExcludeSweepsOutsideTagRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagTag, [&c](const FitSweepRecord& s) { return IsOutsideRange(s.tagValue, c.tagLow, c.tagHigh); });
}
void ExcludeSweepsInsideTagRange(FitSweepTable* table) {
  const SweepFilterCriteria& c = table->criteria;
  MarkSweeps(table, SweepFlagTag, [&c](const FitSweepRecord& s) { return IsInsideRange(s.tagValue, c.tagLow, c.tagHigh); });
}

// The setters store the criterion only. The flags and the selected count follow when
// RecomputeFitSelection is called with sweepCriteria set; a false result means there is nothing to
// recompute.
bool SetSweepFileCriterion(FitSweepTable* table, std::int32_t low, std::int32_t high, std::uint8_t mode) {
  SweepFilterCriteria& c = table->criteria;
  return StoreRangeCriterion(&c.fileLow, &c.fileHigh, &c.fileMode, low, high, mode);
}
bool SetSweepIndexCriterion(FitSweepTable* table, std::int32_t low, std::int32_t high, std::uint8_t mode) {
  SweepFilterCriteria& c = table->criteria;
  return StoreRangeCriterion(&c.indexLow, &c.indexHigh, &c.indexMode, low, high, mode);
}
bool SetSweepRelevantValueCriterion(FitSweepTable* table, double low, double high, std::uint8_t mode) {
  SweepFilterCriteria& c = table->criteria;
  return StoreRangeCriterion(&c.relevantLow, &c.relevantHigh, &c.relevantMode, low, high, mode);
}
bool SetSweepTagCriterion(FitSweepTable* table, double low, double high, std::uint8_t mode) {
  SweepFilterCriteria& c = table->criteria;
  return StoreRangeCriterion(&c.tagLow, &c.tagHigh, &c.tagMode, low, high, mode);
}
