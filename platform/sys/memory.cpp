// Memory of the platform layer: zero-filled blocks from the heap, or mapped
// for huge pages when large (huge_page_blocks.cpp), the injected allocation
// failures that let tests reach every "Insufficient memory" path, and the
// reserve kept for telling the user that memory ran out.
#include "platform/sys/sys.h"

#include <malloc.h>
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

// The reserve is two mappings of their own, never touched: they cost the
// process address space and commit charge (what a limit on either counts),
// not pages, and unmapping one gives exactly that back to whatever asks
// next, the heap's small blocks included. The first part goes whenever
// memory runs short; the second is kept for the message about it alone, so
// that neither text nor windows that took the first can leave that message
// without memory.
enum class ReserveState { NeverTaken, Held, LetGo };
struct ReservePart {
  std::size_t bytes;
  ReserveState state = ReserveState::NeverTaken;
  void* block = nullptr;
};
ReservePart g_firstPart{kMemoryReserveBytes - kMessageReserveBytes};
ReservePart g_messagePart{kMessageReserveBytes};

bool MapPart(ReservePart& part) {
  void* block = mmap(nullptr, part.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  part.block = block;
  part.state = ReserveState::Held;
  return true;
}

bool TakePart(ReservePart& part) { return part.state == ReserveState::Held || MapPart(part); }

void LetGoOfPart(ReservePart& part) {
  if (part.state != ReserveState::Held) return;
  munmap(part.block, part.bytes);
  part.block = nullptr;
  part.state = ReserveState::LetGo;
}

// A part let go is taken back once the memory has returned. What the
// program freed since may still lie in the heap (glibc keeps the top of it,
// and keeps blocks of a size it has freed before instead of unmapping them):
// the heap gives its free top back to the system first, so that the part
// finds it.
bool TakeBackPart(ReservePart& part) {
  if (part.state != ReserveState::LetGo) return true;
  malloc_trim(0);
  return MapPart(part);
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

bool CountCallerAllocation() {
  if (CountAllocation()) return true;
  Refused();
  return false;
}

void CallerAllocationRefused() { Refused(); }

void ArmAllocationFailure(long n) { g_failAt = n > 0 ? g_allocCount + n : 0; }

long AllocationCount() { return g_allocCount; }

std::uint64_t AllocatedBytes() { return g_allocBytes; }

bool TakeMemoryReserve() { return TakePart(g_firstPart) && TakePart(g_messagePart); }

void LetGoOfMemoryReserve() { LetGoOfPart(g_firstPart); }

void LetGoOfMessageReserve() { LetGoOfPart(g_messagePart); }

bool TakeBackMemoryReserve() { return TakeBackPart(g_messagePart) && TakeBackPart(g_firstPart); }

bool HasRoomForMemoryReserve() {
  // Mapped as the reserve is, and let go at once.
  ReservePart whole{kMemoryReserveBytes};
  if (!MapPart(whole)) return false;
  LetGoOfPart(whole);
  return true;
}

bool HoldsMemoryReserve() {
  return g_firstPart.state == ReserveState::Held && g_messagePart.state == ReserveState::Held;
}

}  // namespace plat
