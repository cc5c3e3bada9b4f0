// The level table: defaults of the table, its derivation settings and its
// three criteria sets; allocation and access.
#include "fitting/level_table.h"

#include "fitting/messages.h"
#include "fitting/table_blocks.h"

// Sets both block pointers to null without freeing them, so it suits a table that holds no blocks
// yet; on one that does, FreeLevelTable has to come first.
void ResetLevelTable(LevelTable* table) {
  table->records = nullptr;
  table->pointers = nullptr;
  table->count = 0;
  table->capacity = kDefaultLevelCapacity;
  table->allocated = 0;
  table->multipleOpenings = MultipleOpeningsHighest;
  table->baseLevel = 0;
  table->levelRange = LevelRangeRelevantSegment;
  table->instrumentDelay = 0.0;
  table->tagValueSource = TagValueEvent;
  // The Level set alone starts with a position rule; the two neighbour sets start at PositionAll.
  ResetLevelFilterCriteria(&table->criteria[LevelSetLevel], PositionAllButFirstAndLast);
  ResetLevelFilterCriteria(&table->criteria[LevelSetPreceding], PositionAll);
  ResetLevelFilterCriteria(&table->criteria[LevelSetFollowing], PositionAll);
}

// Old records are dropped before the new blocks are requested, so a failure returns -1 with count
// and allocated at 0. A changed capacity takes effect only here.
int AllocateLevelTable(WindowRecord* frame, LevelTable* table) {
  FreeLevelTable(table);
  if (!AllocateTableBlocks(table->capacity, TableHeap::Global, &table->records, &table->pointers)) {
    ShowFitTableNoMemory(frame, "level table");
    return -1;
  }
  table->allocated = table->capacity;
  return 0;
}

void FreeLevelTable(LevelTable* table) {
  FreeTableBlocks(TableHeap::Global, &table->records, &table->pointers);
  table->count = 0;
  table->allocated = 0;
}

// The bound is count, not allocated: with count 3, indices 0 to 2 give a record and 3 gives null
// even if its slot exists.
LevelRecord* GetLevelRecord(const LevelTable* table, std::int32_t i) {
  if (table->pointers == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->pointers[i];
}

void ResetLevelFilterCriteria(LevelFilterCriteria* criteria, std::uint8_t positionKind) {
  *criteria = {};
  criteria->amplitudeMode = FilterSelectAll;
  criteria->amplitudeLow = 0.0;
  criteria->amplitudeHigh = 5e-12;
  criteria->durationMode = FilterSelectAll;
  criteria->durationLow = 0.0;
  criteria->durationHigh = 0.005;
  criteria->levelMode = FilterSelectAll;
  criteria->levelLow = 1;
  criteria->levelHigh = 3;
  criteria->tagMode = FilterSelectAll;
  criteria->tagLow = 0.0;
  criteria->tagHigh = 1000.0;
  criteria->positionKind = positionKind;
}

void InitFitLevelTableUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}
