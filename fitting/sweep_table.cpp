// The sweep table: defaults with the sweep criteria, allocation, access, and
// the segment arrays that each sweep owns.
#include "fitting/sweep_table.h"

#include <algorithm>

#include "fitting/messages.h"
#include "fitting/table_blocks.h"

// Overwrites the pointers without freeing them, so it is meant for a table that owns no memory
// yet; one in use goes through FreeFitSweepTable first.
void ResetFitSweepTable(FitSweepTable* table) {
  table->records = nullptr;
  table->pointers = nullptr;
  table->count = 0;
  table->capacity = kDefaultFitSweepCapacity;
  table->allocated = 0;
  table->selectedCount = 0;
  ResetSweepFilterCriteria(&table->criteria);
}

// With all modes at FilterSelectAll the ranges have no effect; they are only the values a
// criterion starts from once its mode is changed.
void ResetSweepFilterCriteria(SweepFilterCriteria* criteria) {
  *criteria = {};
  criteria->fileMode = FilterSelectAll;
  criteria->fileLow = 1;
  criteria->fileHigh = 3;
  criteria->relevantMode = FilterSelectAll;
  criteria->relevantLow = 0.0;
  criteria->relevantHigh = 1000.0;
  criteria->tagMode = FilterSelectAll;
  criteria->tagLow = 0.0;
  criteria->tagHigh = 1000.0;
  criteria->indexMode = FilterSelectAll;
  criteria->indexLow = 1;
  criteria->indexHigh = 1000;
}

// Any former contents are lost, even when the allocation fails. The configured capacity survives
// the free and sets the new size, while count starts at 0.
int AllocateFitSweepTable(WindowRecord* frame, FitSweepTable* table) {
  FreeFitSweepTable(table);
  if (!AllocateTableBlocks(table->capacity, TableHeap::Global, &table->records, &table->pointers)) {
    ShowFitTableNoMemory(frame, "Sweep table");
    return -1;
  }
  table->allocated = table->capacity;
  return 0;
}

// Each slot in the range must hold null or an array it owns. Nulling the pointer makes a second
// call over the same records harmless; segmentCount is not changed.
void FreeSweepSegmentArrays(FitSweepTable* table, std::int32_t first, std::int32_t n) {
  if (table->records == nullptr || n <= 0) return;
  // The range is clamped to the slots: first -2 with n 5 covers records 0 to 2. The sum is formed
  // in 64 bits so that a large first plus n cannot overflow.
  const std::int64_t begin = std::max<std::int64_t>(first, 0);
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(first) + n, table->allocated);
  for (std::int64_t i = begin; i < end; ++i) {
    FitSweepRecord& sweep = table->records[i];
    FreeTableMemory(sweep.segments, TableHeap::Global);
    sweep.segments = nullptr;
  }
}

void FreeFitSweepTable(FitSweepTable* table) {
  // Every allocated slot, not only those in use: undo paths free the arrays of
  // the records they drop, and an array left behind a lowered count is freed
  // here rather than lost.
  if (table->pointers != nullptr) FreeSweepSegmentArrays(table, 0, table->allocated);
  // The blocks go last, since the segment pointers are stored in the records.
  FreeTableBlocks(TableHeap::Global, &table->records, &table->pointers);
  table->count = 0;
  table->allocated = 0;
  table->selectedCount = 0;
}

// Takes a 0-based index, so callers with a 1-based sweep number subtract 1. The limit is count,
// not allocated: slots beyond the records in use give null.
FitSweepRecord* GetFitSweepRecord(const FitSweepTable* table, std::int32_t i) {
  if (table->pointers == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->pointers[i];
}

// The old array is freed before the new one is requested, so after a failure the sweep has no
// segments and a count of 0. On success the pairs are not filled in here; the caller has to write
// them.
bool SetFitSweepSegments(FitSweepRecord* sweep, std::int32_t n) {
  FreeTableMemory(sweep->segments, TableHeap::Global);
  sweep->segments = nullptr;
  sweep->segmentCount = 0;
  if (n < 0) return false;
  if (n > 0) {
    auto* segments = static_cast<FitSegment*>(
        AllocTableMemory(static_cast<std::uint64_t>(n) * sizeof(FitSegment), TableHeap::Global));
    if (segments == nullptr) return false;
    sweep->segments = segments;
  }
  // Set only once the array is in hand, so the count never promises pairs that do not exist.
  sweep->segmentCount = n;
  return true;
}

void InitFitSweepTableUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}
