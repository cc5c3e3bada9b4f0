#include "platform/sys/sys.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace plat {

namespace {
long g_allocCount = 0;
std::uint64_t g_allocBytes = 0;
long g_failAt = 0;  // absolute allocation number that fails; 0 = none

bool g_clockDriven = false;
std::uint32_t g_drivenTicks = 0;

// Blocks of this size or more (a whole event table's text, a long event
// list) are mapped on their own, aligned for huge pages and asked to be
// backed by them: filling fresh memory a 4 KB page fault at a time costs more
// than parsing what goes into it. A fresh mapping reads as zeros and is
// untouched until used, so the hint comes before its first page is filled.
constexpr std::size_t kMappedBlock = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The mapped blocks and their lengths, for FreeBlock.
std::mutex g_mappedLock;
std::unordered_map<void*, std::size_t>& MappedBlocks() {
  static auto* blocks = new std::unordered_map<void*, std::size_t>;
  return *blocks;
}

// The length a block of `size` bytes is mapped with: whole huge pages (at
// most one more than the block, and only once touched). 0 when too large.
std::size_t MappedLength(std::size_t size) {
  if (size > SIZE_MAX - 2 * kHugePage) return 0;
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

// A fresh zero-filled mapping of `length` bytes that starts on a huge page
// (only whole huge pages inside a mapping can be huge), or null.
void* MapAligned(std::size_t length) {
  const std::size_t reserved = length + kHugePage;
  void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (start > base) munmap(mapped, start - base);
  const std::size_t tail = reserved - (start - base) - length;
  if (tail > 0) munmap(reinterpret_cast<void*>(start + length), tail);
  return reinterpret_cast<void*>(start);
}

// Under AddressSanitizer the bytes of a mapping past its block's size are
// marked unusable, as the heap's redzones are, so that the tests still see a
// large sweep or event list overrun; before the pages go or move, the marks
// are lifted. Without the sanitizer these do nothing.
void MarkBlockEnd(void* block, std::size_t size, std::size_t length) {
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + size, length - size);
  (void)block;
  (void)size;
  (void)length;
}

void ClearBlockMarks(void* block, std::size_t length) {
  ASAN_UNPOISON_MEMORY_REGION(block, length);
  (void)block;
  (void)length;
}

void AdviseHugePages(void* block, std::size_t length) {
#ifdef MADV_HUGEPAGE
  // A hint only: a kernel that declines leaves ordinary pages.
  madvise(block, length, MADV_HUGEPAGE);
#else
  (void)block;
  (void)length;
#endif
}

void* MapZeroed(std::size_t size) {
  const std::size_t length = MappedLength(size);
  if (length == 0) return nullptr;
  void* block = MapAligned(length);
  if (block == nullptr) return nullptr;
  AdviseHugePages(block, length);
  try {
    std::lock_guard<std::mutex> lock(g_mappedLock);
    MappedBlocks().emplace(block, length);
  } catch (...) {
    munmap(block, length);
    return nullptr;
  }
  MarkBlockEnd(block, size, length);
  return block;
}

// The length of a block mapped by MapZeroed, else 0.
std::size_t MappedBlockLength(void* block) {
  std::lock_guard<std::mutex> lock(g_mappedLock);
  auto& blocks = MappedBlocks();
  if (blocks.empty()) return 0;
  auto found = blocks.find(block);
  return found == blocks.end() ? 0 : found->second;
}

// True when the block was mapped by MapZeroed (and is unmapped now).
bool UnmapBlock(void* block) {
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_mappedLock);
    auto& blocks = MappedBlocks();
    if (blocks.empty()) return false;
    auto found = blocks.find(block);
    if (found == blocks.end()) return false;
    length = found->second;
    blocks.erase(found);
  }
  ClearBlockMarks(block, length);
  munmap(block, length);
  return true;
}

// Counts an allocation; false when the injected failure fires.
bool CountAllocation() {
  ++g_allocCount;
  if (g_failAt != 0 && g_allocCount == g_failAt) {
    g_failAt = 0;
    return false;
  }
  return true;
}
}  // namespace

void* AllocZeroed(std::size_t size) {
  if (!CountAllocation()) return nullptr;
  // calloc(0) may return null on success; callers treat null as failure.
  void* block = size >= kMappedBlock ? MapZeroed(size) : std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) return nullptr;
  g_allocBytes += size;
  return block;
}

void* GrowZeroed(void* block, std::size_t oldSize, std::size_t newSize) {
  if (block == nullptr) return AllocZeroed(newSize);
  const std::size_t oldLength = newSize >= oldSize ? MappedBlockLength(block) : 0;
  if (oldLength == 0) {
    void* grown = AllocZeroed(newSize);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
    FreeBlock(block);
    return grown;
  }
  // A mapped block moves its pages to a larger mapping instead of copying
  // them: a list grown by doubling is then filled once, not twice.
  if (!CountAllocation()) return nullptr;
  const std::size_t length = MappedLength(newSize);
  if (length == 0) return nullptr;
  if (length <= oldLength) {
    MarkBlockEnd(block, newSize, oldLength);
    g_allocBytes += newSize;
    return block;
  }
  void* target = MapAligned(length);
  if (target == nullptr) return nullptr;
  ClearBlockMarks(block, oldLength);
  void* moved = mremap(block, oldLength, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    MarkBlockEnd(block, oldSize, oldLength);
    munmap(target, length);
    return nullptr;
  }
  MarkBlockEnd(moved, newSize, length);
  AdviseHugePages(moved, length);
  {
    std::lock_guard<std::mutex> lock(g_mappedLock);
    // Re-keying the node allocates nothing, so it cannot fail.
    auto node = MappedBlocks().extract(block);
    node.key() = moved;
    node.mapped() = length;
    MappedBlocks().insert(std::move(node));
  }
  g_allocBytes += newSize;
  return moved;
}

void FreeBlock(void* block) {
  if (block == nullptr || UnmapBlock(block)) return;
  std::free(block);
}

void ArmAllocationFailure(long n) { g_failAt = n > 0 ? g_allocCount + n : 0; }

long AllocationCount() { return g_allocCount; }

std::uint64_t AllocatedBytes() { return g_allocBytes; }

std::uint32_t TickCount() {
  if (g_clockDriven) return g_drivenTicks;
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void DriveClock(bool driven, std::uint32_t start) {
  g_clockDriven = driven;
  g_drivenTicks = start;
}

void AdvanceClock(std::uint32_t ms) { g_drivenTicks += ms; }

}  // namespace plat
