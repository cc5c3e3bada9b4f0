// Blocks of a megabyte or more mapped for huge pages, for the allocator of
// this folder (memory.cpp); nothing outside platform/sys includes this.
#pragma once

#include <cstddef>

namespace plat {

// Under AddressSanitizer every block comes from the heap: LeakSanitizer finds
// a block nobody freed only there, and the heap's redzones catch a write past
// a block's end. Mapped blocks would hide both.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHugePageBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kHugePageBlocks = false;
#else
inline constexpr bool kHugePageBlocks = true;
#endif
#else
inline constexpr bool kHugePageBlocks = true;
#endif

// The smallest block that is mapped for huge pages.
inline constexpr std::size_t kHugePageBlockMinimum = std::size_t{1} << 20;

// A fresh zero-filled block of `size` bytes, or null.
void* MapHugePageBlock(std::size_t size);
// Whether `block` came from MapHugePageBlock (or GrowHugePageBlock).
bool IsHugePageBlock(void* block);
// The block, mapped by this file, as one of at least `newSize` bytes, its
// pages moved rather than copied and the bytes past its old size zero; null
// on failure, the block then as it was.
void* GrowHugePageBlock(void* block, std::size_t newSize);
// Gives the block back to the system; false (and nothing done) when it was
// not mapped by this file.
bool UnmapHugePageBlock(void* block);

}  // namespace plat
