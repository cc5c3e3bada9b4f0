#include "platform/sys/sys.h"

#include <chrono>
#include <cstdlib>

namespace plat {

namespace {
long g_allocCount = 0;
std::uint64_t g_allocBytes = 0;
long g_failAt = 0;  // absolute allocation number that fails; 0 = none

bool g_clockDriven = false;
std::uint32_t g_drivenTicks = 0;
}  // namespace

void* AllocZeroed(std::size_t size) {
  ++g_allocCount;
  if (g_failAt != 0 && g_allocCount == g_failAt) {
    g_failAt = 0;
    return nullptr;
  }
  // calloc(0) may return null on success; callers treat null as failure.
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block != nullptr) g_allocBytes += size;
  return block;
}

void FreeBlock(void* block) { std::free(block); }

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
