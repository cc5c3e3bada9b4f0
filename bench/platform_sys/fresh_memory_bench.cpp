// What filling fresh memory costs: the figure behind mapping every block of a
// megabyte or more for huge pages.
//
// BM_FillFreshMemory/<kind>/<MiB>: a block taken from the system, filled once
// byte by byte (as the reader fills a table's text or an event list) and
// given back, against filling a block of the same size that is already in
// use, in the same run. The kinds: 0 ordinary 4 KiB pages (mapped with huge
// pages declined), 1 huge pages (mapped on a huge-page boundary and advised
// for them), 2 the programs' own allocator (plat::AllocZeroed, which maps
// large blocks for huge pages except under the sanitizers), 3 calloc.
// vs_touched = the touched fill's time / the fresh block's time (higher is
// better; 1.0 = fresh memory as cheap as memory in use). ns_per_page = what
// each 4 KiB of fresh memory costs beyond filling memory in use.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "platform/sys/sys.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * kMiB;

enum FreshKind : int { OrdinaryPages = 0, HugePages = 1, OwnAllocator = 2, Calloc = 3 };

// A fresh block of the given kind, and where it was mapped (Release gives
// it back).
struct FreshBlock {
  unsigned char* bytes = nullptr;
  void* mapped = nullptr;
  std::size_t mappedLength = 0;
};

FreshBlock Take(FreshKind kind, std::size_t bytes) {
  FreshBlock block;
  switch (kind) {
    case OrdinaryPages:
    case HugePages: {
      block.mappedLength = bytes + kHugePage;
      block.mapped = mmap(nullptr, block.mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block.mapped == MAP_FAILED) return FreshBlock{};
      madvise(block.mapped, block.mappedLength, kind == HugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
      const auto base = reinterpret_cast<std::uintptr_t>(block.mapped);
      block.bytes = reinterpret_cast<unsigned char*>((base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1));
      break;
    }
    case OwnAllocator: block.bytes = static_cast<unsigned char*>(plat::AllocZeroed(bytes)); break;
    case Calloc: block.bytes = static_cast<unsigned char*>(std::calloc(bytes, 1)); break;
  }
  return block;
}

void Release(FreshKind kind, const FreshBlock& block) {
  switch (kind) {
    case OrdinaryPages:
    case HugePages: munmap(block.mapped, block.mappedLength); break;
    case OwnAllocator: plat::FreeBlock(block.bytes); break;
    case Calloc: std::free(block.bytes); break;
  }
}

void BM_FillFreshMemory(benchmark::State& state) {
  const auto kind = static_cast<FreshKind>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) * kMiB;
  auto* touched = static_cast<unsigned char*>(std::malloc(bytes));
  if (touched == nullptr) {
    state.SkipWithError("no memory for the touched block");
    return;
  }
  std::memset(touched, 1, bytes);
  double freshSeconds = 0.0, touchedSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const FreshBlock block = Take(kind, bytes);
    if (block.bytes == nullptr) {
      state.SkipWithError("no fresh memory");
      break;
    }
    std::memset(block.bytes, 0x5A, bytes);
    benchmark::DoNotOptimize(block.bytes);
    benchmark::ClobberMemory();
    Release(kind, block);
    const auto t1 = Clock::now();
    std::memset(touched, 0x5A, bytes);
    benchmark::DoNotOptimize(touched);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    freshSeconds += std::chrono::duration<double>(t1 - t0).count();
    touchedSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  std::free(touched);
  const double runs = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["vs_touched"] = freshSeconds > 0 ? touchedSeconds / freshSeconds : 0;
  state.counters["ns_per_page"] = runs > 0 ? 1e9 * (freshSeconds - touchedSeconds) / (runs * (bytes / kPage)) : 0;
}
BENCHMARK(BM_FillFreshMemory)
    ->ArgsProduct({{OrdinaryPages, HugePages, OwnAllocator, Calloc}, {4, 64}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
