// Memory of the platform layer: zero-filled blocks from the heap, or mapped
// for huge pages when large (huge_page_blocks.cpp), and the injected
// allocation failures that let tests reach every "Insufficient memory" path.
#include "platform/sys/sys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sys/huge_page_blocks.h"

namespace plat {

namespace {

long g_allocCount = 0;
std::uint64_t g_allocBytes = 0;
long g_failAt = 0;  // absolute allocation number that fails; 0 = none

// Counts an allocation; false when the injected failure fires.
bool CountAllocation() {
  ++g_allocCount;
  if (g_failAt != 0 && g_allocCount == g_failAt) {
    g_failAt = 0;
    return false;
  }
  return true;
}

// Whether a block of `size` bytes is mapped for huge pages.
bool TakesHugePages(std::size_t size) { return kHugePageBlocks && size >= kHugePageBlockMinimum; }

}  // namespace

void* AllocZeroed(std::size_t size) {
  if (!CountAllocation()) return nullptr;
  // calloc(0) may return null on success; callers treat null as failure.
  void* block = TakesHugePages(size) ? MapHugePageBlock(size) : std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) return nullptr;
  g_allocBytes += size;
  return block;
}

void* GrowZeroed(void* block, std::size_t oldSize, std::size_t newSize) {
  if (block == nullptr) return AllocZeroed(newSize);
  const bool mapped = kHugePageBlocks && IsHugePageBlock(block);
  // A mapped block moves its pages to a larger mapping instead of copying
  // them: a list grown by doubling is then filled once, not twice.
  if (mapped && newSize >= oldSize) {
    if (!CountAllocation()) return nullptr;
    void* grown = GrowHugePageBlock(block, newSize);
    if (grown != nullptr) g_allocBytes += newSize;
    return grown;
  }
  // Between the heap and a mapping the bytes are copied.
  if (mapped || TakesHugePages(newSize)) {
    void* grown = AllocZeroed(newSize);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
    FreeBlock(block);
    return grown;
  }
  if (!CountAllocation()) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, newSize == 0 ? 1 : newSize));
  if (grown == nullptr) return nullptr;
  if (newSize > oldSize) std::memset(grown + oldSize, 0, newSize - oldSize);
  g_allocBytes += newSize;
  return grown;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  if (kHugePageBlocks && UnmapHugePageBlock(block)) return;
  std::free(block);
}

bool CountCallerAllocation() { return CountAllocation(); }

void ArmAllocationFailure(long n) { g_failAt = n > 0 ? g_allocCount + n : 0; }

long AllocationCount() { return g_allocCount; }

std::uint64_t AllocatedBytes() { return g_allocBytes; }

}  // namespace plat
