// Blocks of a megabyte or more (a whole event table's text, a long event
// list) are mapped on their own, aligned for huge pages and advised to be
// backed by them, and they grow by moving their pages to a larger mapping
// instead of being copied.
//
// The first write to a fresh page of memory faults it in, and with 4 KiB
// pages that costs far more than the bytes that fill it. Measured by
// bench/platform_sys (BM_FillFreshMemory, blocks of 64 MiB) on a test
// machine (a virtual machine, Linux 6.18, transparent huge pages on
// request): filling memory already in use took about 0.5 us for every
// 4 KiB, a fresh ordinary page 23 to 44 us more, fresh huge pages about
// 0.5 us more for every 4 KiB of them. A block filled once thus costs some
// fifty times its fill in ordinary pages and about twice its fill in huge
// pages.
#include "platform/sys/huge_page_blocks.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>

namespace plat {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The mapped blocks and their lengths.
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

// A fresh mapping reads as zeros and is untouched until used, so the hint
// comes before its first page is filled.
void AdviseHugePages(void* block, std::size_t length) {
#ifdef MADV_HUGEPAGE
  // A hint only: a kernel that declines leaves ordinary pages.
  madvise(block, length, MADV_HUGEPAGE);
#else
  (void)block;
  (void)length;
#endif
}

// The length of a mapped block, else 0.
std::size_t MappedBlockLength(void* block) {
  std::lock_guard<std::mutex> lock(g_mappedLock);
  auto& blocks = MappedBlocks();
  if (blocks.empty()) return 0;
  auto found = blocks.find(block);
  return found == blocks.end() ? 0 : found->second;
}

}  // namespace

void* MapHugePageBlock(std::size_t size) {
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
  return block;
}

bool IsHugePageBlock(void* block) { return MappedBlockLength(block) != 0; }

void* GrowHugePageBlock(void* block, std::size_t newSize) {
  const std::size_t oldLength = MappedBlockLength(block);
  const std::size_t length = MappedLength(newSize);
  if (oldLength == 0 || length == 0) return nullptr;
  // Bytes past a block's size in its last huge page were never written.
  if (length <= oldLength) return block;
  void* target = MapAligned(length);
  if (target == nullptr) return nullptr;
  void* moved = mremap(block, oldLength, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    munmap(target, length);
    return nullptr;
  }
  AdviseHugePages(moved, length);
  {
    std::lock_guard<std::mutex> lock(g_mappedLock);
    // Re-keying the node allocates nothing, so it cannot fail.
    auto node = MappedBlocks().extract(block);
    node.key() = moved;
    node.mapped() = length;
    MappedBlocks().insert(std::move(node));
  }
  return moved;
}

bool UnmapHugePageBlock(void* block) {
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
  munmap(block, length);
  return true;
}

}  // namespace plat
