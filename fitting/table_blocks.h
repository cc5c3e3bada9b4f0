// The record block and pointer array that every table of the fitting
// program allocates once, at the size it is configured for.
#pragma once

#include <cstdint>
#include <limits>

// The largest block a table may ask for. A configured capacity whose record
// block or pointer array would be larger is refused like a failed allocation:
// the capacity comes from a dialog field that accepts any 32-bit count.
inline constexpr std::uint64_t kLargestTableBlock = std::numeric_limits<std::int32_t>::max();

enum class TableHeap { Local, Global };

// A zero-filled block, or null (also for a size above kLargestTableBlock).
void* AllocTableMemory(std::uint64_t bytes, TableHeap heap);
void FreeTableMemory(void* block, TableHeap heap);

// Allocates both blocks zero-filled for capacity slots and points every
// pointer at its slot. On failure nothing stays allocated and false returns.
template <typename Record>
bool AllocateTableBlocks(std::int32_t capacity, TableHeap heap, Record** records, Record*** pointers) {
  *records = nullptr;
  *pointers = nullptr;
  if (capacity < 0) return false;
  // A table of no slots still gets blocks, so that "allocated" and "null" stay apart.
  const std::uint64_t slots = capacity == 0 ? 1 : static_cast<std::uint64_t>(capacity);
  auto* array = static_cast<Record**>(AllocTableMemory(slots * sizeof(Record*), heap));
  if (array == nullptr) return false;
  auto* block = static_cast<Record*>(AllocTableMemory(slots * sizeof(Record), heap));
  if (block == nullptr) {
    FreeTableMemory(array, heap);
    return false;
  }
  for (std::int32_t i = 0; i < capacity; ++i) array[i] = &block[i];
  *records = block;
  *pointers = array;
  return true;
}

// Frees the pointer array, then the block, and nulls both.
template <typename Record>
void FreeTableBlocks(TableHeap heap, Record** records, Record*** pointers) {
  FreeTableMemory(*pointers, heap);
  *pointers = nullptr;
  FreeTableMemory(*records, heap);
  *records = nullptr;
}
