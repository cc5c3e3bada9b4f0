// Allocation of the tables' blocks from the local or the global heap.
#include "fitting/table_blocks.h"

#include <cstddef>

#include "framework/base/files.h"

void* AllocTableMemory(std::uint64_t bytes, TableHeap heap) {
  if (bytes > kLargestTableBlock) return nullptr;
  const auto size = static_cast<std::size_t>(bytes);
  return heap == TableHeap::Local ? AllocLocalMemory(size) : AllocGlobalMemory(size);
}

void FreeTableMemory(void* block, TableHeap heap) {
  if (block == nullptr) return;
  if (heap == TableHeap::Local) {
    FreeLocalMemory(block);
  } else {
    FreeGlobalMemory(block);
  }
}
