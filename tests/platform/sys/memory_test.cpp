// The platform layer's memory: zero-filled blocks of every size, blocks that
// grow keeping what they hold, and the injected failures that let every
// "Insufficient memory" path be tested.
#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Memory, BlocksAreZeroFilledAndFailuresInjectable) {
  // Small blocks, and large ones (a whole table's text, a long event list)
  // that are mapped for huge pages outside the sanitizer builds, of an odd
  // size and of whole huge pages.
  const std::size_t sizes[] = {1000, (std::size_t{1} << 20) - 1, std::size_t{1} << 20, (std::size_t{9} << 20) + 3,
                               std::size_t{4} << 20};
  std::vector<unsigned char*> blocks;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::uint64_t before = plat::AllocatedBytes();
    auto* p = static_cast<unsigned char*>(plat::AllocZeroed(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(plat::AllocatedBytes() - before, size);
    for (std::size_t i = 0; i < size; i += 997) ASSERT_EQ(p[i], 0);
    ASSERT_EQ(p[size - 1], 0);
    std::memset(p, 0xA5, size);
    blocks.push_back(p);
  }
  // Freed in another order than allocated; each block stays whole until then.
  for (std::size_t k = blocks.size(); k-- > 0;) {
    EXPECT_EQ(blocks[k][sizes[k] - 1], 0xA5);
    plat::FreeBlock(blocks[k]);
  }
  // A block freed gives its memory back: the same large size again is zero.
  auto* again = static_cast<unsigned char*>(plat::AllocZeroed(sizes[3]));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[sizes[3] - 1], 0);
  plat::FreeBlock(again);
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(plat::AllocZeroed(sizes[3]), nullptr);

  plat::ArmAllocationFailure(2);
  void* a = plat::AllocZeroed(8);
  void* b = plat::AllocZeroed(8);
  void* c = plat::AllocZeroed(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);  // fails once only
  plat::FreeBlock(a);
  plat::FreeBlock(c);
}

// Growing keeps what a block holds and zero-fills the rest, whether the heap
// grows it, it is copied into a mapping or its mapped pages move; a failed
// grow leaves the block as it was.
TEST(Memory, GrownBlocksKeepTheirContents) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t steps[] = {0, 48 * 1024, 512 * 1024, kMiB + 16, kMiB + 4096, 3 * kMiB, 8 * kMiB + 5, 20 * kMiB};
  unsigned char* block = nullptr;
  for (std::size_t k = 1; k < sizeof steps / sizeof steps[0]; ++k) {
    const std::size_t oldSize = steps[k - 1];
    const std::size_t newSize = steps[k];
    SCOPED_TRACE(newSize);
    // A failure injected into the grow keeps the old block whole.
    plat::ArmAllocationFailure(1);
    ASSERT_EQ(plat::GrowZeroed(block, oldSize, newSize), nullptr);
    const std::uint64_t before = plat::AllocatedBytes();
    auto* grown = static_cast<unsigned char*>(plat::GrowZeroed(block, oldSize, newSize));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(plat::AllocatedBytes() - before, newSize);
    for (std::size_t i = 0; i < oldSize; i += 331) ASSERT_EQ(grown[i], static_cast<unsigned char>(i % 251 + 1)) << i;
    for (std::size_t i = oldSize; i < newSize; i += 331) ASSERT_EQ(grown[i], 0) << i;
    ASSERT_EQ(grown[newSize - 1], 0);
    for (std::size_t i = oldSize; i < newSize; ++i) grown[i] = static_cast<unsigned char>(i % 251 + 1);
    block = grown;
  }
  plat::FreeBlock(block);
}

}  // namespace
