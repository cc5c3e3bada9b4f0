// Memory of the platform layer: zero-filled blocks from the heap, or mapped
// for huge pages when large (huge_page_blocks.cpp), the injected allocation
// failures that let tests reach every "Insufficient memory" path, and the
// reserve kept for telling the user that memory ran out.
#include "platform/sys/sys.h"

#include <sys/mman.h>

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

// The reserve is a mapping of its own, never touched: it costs the process
// address space and commit charge (what a limit on either counts), not
// pages, and unmapping it gives exactly that back to whatever asks next,
// the heap's small blocks included.
enum class ReserveState { NeverTaken, Held, LetGo };
ReserveState g_reserveState = ReserveState::NeverTaken;
void* g_reserve = nullptr;

bool MapReserve() {
  void* block = mmap(nullptr, kMemoryReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  g_reserve = block;
  g_reserveState = ReserveState::Held;
  return true;
}

// A block that cannot be had is followed by a message saying so: the
// reserve goes, so that the message can be drawn.
void* Refused() {
  LetGoOfMemoryReserve();
  return nullptr;
}

}  // namespace

void* AllocZeroed(std::size_t size) {
  if (!CountAllocation()) return Refused();
  // calloc(0) may return null on success; callers treat null as failure.
  void* block = TakesHugePages(size) ? MapHugePageBlock(size) : std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) return Refused();
  g_allocBytes += size;
  return block;
}

void* GrowZeroed(void* block, std::size_t oldSize, std::size_t newSize) {
  if (block == nullptr) return AllocZeroed(newSize);
  const bool mapped = kHugePageBlocks && IsHugePageBlock(block);
  // A mapped block moves its pages to a larger mapping instead of copying
  // them: a list grown by doubling is then filled once, not twice.
  if (mapped && newSize >= oldSize) {
    if (!CountAllocation()) return Refused();
    void* grown = GrowHugePageBlock(block, newSize);
    if (grown == nullptr) return Refused();
    g_allocBytes += newSize;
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
  if (!CountAllocation()) return Refused();
  auto* grown = static_cast<unsigned char*>(std::realloc(block, newSize == 0 ? 1 : newSize));
  if (grown == nullptr) return Refused();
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

bool TakeMemoryReserve() { return g_reserveState == ReserveState::Held || MapReserve(); }

void LetGoOfMemoryReserve() {
  if (g_reserveState != ReserveState::Held) return;
  munmap(g_reserve, kMemoryReserveBytes);
  g_reserve = nullptr;
  g_reserveState = ReserveState::LetGo;
}

bool TakeBackMemoryReserve() { return g_reserveState != ReserveState::LetGo || MapReserve(); }

bool HoldsMemoryReserve() { return g_reserveState == ReserveState::Held; }

}  // namespace plat
