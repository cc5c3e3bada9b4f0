// The file table: a fixed hundred records from the local heap.
#include "fitting/file_table.h"

#include "fitting/messages.h"
#include "fitting/table_blocks.h"

// Drops the pointers without freeing them, so it is meant for a table that holds no blocks yet.
void ResetFitFileTable(FitFileTable* table) {
  table->records = nullptr;
  table->pointers = nullptr;
  table->count = 0;
  table->capacity = kFitFileCapacity;
  table->allocated = 0;
}

// Frees earlier blocks first, so calling it again does not leak them but does lose their records.
// After a failure count and allocated are 0.
int AllocateFitFileTable(WindowRecord* frame, FitFileTable* table) {
  FreeFitFileTable(table);
  if (!AllocateTableBlocks(table->capacity, TableHeap::Local, &table->records, &table->pointers)) {
    ShowFitNoMemory(frame, "File table");
    return -1;
  }
  table->allocated = table->capacity;
  return 0;
}

void FreeFitFileTable(FitFileTable* table) {
  FreeTableBlocks(TableHeap::Local, &table->records, &table->pointers);
  table->count = 0;
  table->allocated = 0;
}

// i is 0-based and is checked against count, so allocated but unused records are not handed out.
FitFileRecord* GetFitFileRecord(const FitFileTable* table, std::int32_t i) {
  if (table->pointers == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->pointers[i];
}

void InitFitFileTableUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitMessagesUnit();
}
