// Where the linear-algebra allocators get their memory: the framework's
// global pool, so that allocation-failure injection reaches every array.
#pragma once

#include <cstddef>

#if __has_include("framework/base/files.h")
#include "framework/base/files.h"
namespace linalg_heap {
inline void* Alloc(std::size_t size) { return AllocGlobalMemory(size); }
inline void Free(void* block) { FreeGlobalMemory(block); }
}  // namespace linalg_heap
#else
#include <cstdlib>
// The framework's pool has not landed in this tree yet: zero-filled blocks
// from the C heap behave the same for everything but failure injection.
namespace linalg_heap {
inline void* Alloc(std::size_t size) { return std::calloc(1, size == 0 ? 1 : size); }
inline void Free(void* block) { std::free(block); }
}  // namespace linalg_heap
#endif
