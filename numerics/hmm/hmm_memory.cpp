// Allocation for the engine: every array comes from the framework's global
// pool behind a small size header, so the engine can tell how much memory a
// run holds (the benchmarks report it per sample).
#include <cstring>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

// Keeps the payload 16-byte aligned like the pool's own blocks.
constexpr std::int64_t kHeaderBytes = 16;
constexpr std::int64_t kMaxArrayBytes = INT64_C(1) << 46;

std::int64_t g_bytesInUse = 0;
std::int64_t g_bytesPeak = 0;

}  // namespace

void* HmmAllocArray(std::int64_t count, std::int64_t elementSize) {
  if (count < 0 || elementSize <= 0) return nullptr;
  if (count > (kMaxArrayBytes - kHeaderBytes) / elementSize) return nullptr;
  const std::int64_t bytes = count * elementSize;
  auto* block = static_cast<unsigned char*>(
      AllocGlobalMemory(static_cast<std::size_t>(bytes + kHeaderBytes)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  g_bytesInUse += bytes;
  if (g_bytesInUse > g_bytesPeak) g_bytesPeak = g_bytesInUse;
  return block + kHeaderBytes;
}

void HmmFreeArray(void* block) {
  if (!block) return;
  unsigned char* start = static_cast<unsigned char*>(block) - kHeaderBytes;
  std::int64_t bytes = 0;
  std::memcpy(&bytes, start, sizeof bytes);
  g_bytesInUse -= bytes;
  FreeGlobalMemory(start);
}

double* HmmAllocDoubles(std::int64_t count) {
  return static_cast<double*>(HmmAllocArray(count, sizeof(double)));
}

float* HmmAllocFloats(std::int64_t count) {
  return static_cast<float*>(HmmAllocArray(count, sizeof(float)));
}

std::int32_t* HmmAllocInts(std::int64_t count) {
  return static_cast<std::int32_t*>(HmmAllocArray(count, sizeof(std::int32_t)));
}

void* HmmAllocRecord(std::size_t size) { return AllocLocalMemory(size); }

void HmmFreeRecord(void* block) {
  if (block) FreeLocalMemory(block);
}

std::int64_t HmmArrayBytesInUse() { return g_bytesInUse; }
std::int64_t HmmArrayBytesPeak() { return g_bytesPeak; }
void HmmResetArrayBytesPeak() { g_bytesPeak = g_bytesInUse; }
