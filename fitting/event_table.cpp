// The event table: defaults, allocation at the configured capacity, access
// by index and emptying.
#include "fitting/event_table.h"

#include "fitting/messages.h"
#include "fitting/table_blocks.h"

// Overwrites the block pointers without freeing them, so a table that holds blocks has to pass
// through FreeFitEventTable first. No memory is taken here; the next allocation reads its size
// from capacity.
void ResetFitEventTable(FitEventTable* table) {
  table->levelAmplitudeMode = LevelAmplitudeDeltaMagnitude;
  table->burstResolution = 0.0;
  table->levelTagMode = 0;
  table->manualTagValue = 0.0;
  table->records = nullptr;
  table->pointers = nullptr;
  table->count = 0;
  table->capacity = kDefaultFitEventCapacity;
  table->allocated = 0;
}

int AllocateFitEventTable(WindowRecord* frame, FitEventTable* table) {
  // The old blocks go first, so a failed allocation leaves count and allocated at 0, with the
  // configured capacity kept.
  FreeFitEventTable(table);
  if (!AllocateTableBlocks(table->capacity, TableHeap::Global, &table->records, &table->pointers)) {
    ShowFitTableNoMemory(frame, "event table");
    return -1;
  }
  table->allocated = table->capacity;
  return 0;
}

void FreeFitEventTable(FitEventTable* table) {
  FreeTableBlocks(TableHeap::Global, &table->records, &table->pointers);
  table->count = 0;
  table->allocated = 0;
}

FitEventRecord* GetFitEventRecord(const FitEventTable* table, std::int32_t i) {
  // The bound is count, not allocated: with 3 events in 8000 slots, index 3 gives null.
  if (table->pointers == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->pointers[i];
}

void DiscardFitEventRange(FitEventTable* table, std::int32_t first, std::int32_t n) {
  if (n <= 0 || table->count <= 0 || first < 0 || first >= table->count) return;
  // Summed in 64 bits, since first + n can overflow 32.
  if (static_cast<std::int64_t>(first) + n > table->count) return;
  table->count = 0;
}

void InitFitEventTableUnit() {
  static bool done = false;
  if (done) return;
  // Set before the call, so a nested call returns at once.
  done = true;
  InitFitMessagesUnit();
}
