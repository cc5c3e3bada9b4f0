// Reading every sample of a 100 MB ABF2 file into SI units, against reading
// the same bytes with plain read() in the same run. vs_read is our
// throughput over read()'s (1.0: as fast as read()).
#include "readers/abf/abf_reader.h"
#include "readers/common/reader_common.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSweeps = 10;
constexpr std::int64_t kSamples = 5 * 1024 * 1024;  // per sweep; int16, one channel: 100 MB
// Samples per read call: a sweep piece of the size the analysis program
// loads at a time.
constexpr std::int64_t kBlock = 1 << 16;
// The baseline reads in pieces of the reader's own read-ahead buffer.
constexpr std::size_t kReadPiece = 262144;
constexpr std::uint32_t kDataBlock = 8;             // the data section starts at block 8

// A minimal episodic ABF2 file: file information, protocol, one ADC record,
// one DAC record, the strings, then the data.
std::string WriteFile() {
  std::string path = "/tmp/bench_readers_abf_" + std::to_string(getpid()) + ".abf";
  std::vector<std::uint8_t> head(kDataBlock * 512, 0);
  std::uint8_t* f = head.data();
  std::memcpy(f, "ABF2", 4);
  f[6] = 6;
  f[7] = 2;
  StoreU32LE(f + 12, kSweeps);
  auto descriptor = [&](std::size_t at, std::uint32_t block, std::uint32_t bytes, std::int64_t entries) {
    StoreU32LE(f + at, block);
    StoreU32LE(f + at + 4, bytes);
    StoreU64LE(f + at + 8, static_cast<std::uint64_t>(entries));
  };
  descriptor(76, 1, 512, 1);                    // protocol
  descriptor(92, 2, 128, 1);                    // ADC
  descriptor(108, 3, 256, 1);                   // DAC
  descriptor(220, 4, 44 + 12, 1);               // strings
  descriptor(236, kDataBlock, 2, kSweeps * kSamples);
  std::uint8_t* proto = f + 512;
  StoreU16LE(proto, 5);
  StoreF32LE(proto + 2, 50.0f);
  StoreU32LE(proto + 22, static_cast<std::uint32_t>(kSamples));
  StoreF32LE(proto + 110, 10.0f);
  StoreU32LE(proto + 118, 32768);
  std::uint8_t* adc = f + 2 * 512;
  for (std::size_t at : {28u, 40u, 48u}) StoreF32LE(adc + at, 1.0f);
  StoreU32LE(adc + 74, 1);
  StoreU32LE(adc + 78, 2);
  std::uint8_t* strings = f + 4 * 512;
  std::memcpy(strings, "SSCH", 4);
  StoreU32LE(strings + 4, 1);
  StoreU32LE(strings + 8, 2);
  StoreU32LE(strings + 16, 8);
  std::memcpy(strings + 44, "IN 0\0pA\0", 8);

  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return {};
  std::fwrite(head.data(), 1, head.size(), out);
  std::vector<std::uint8_t> chunk(2 * kBlock);
  for (std::int64_t i = 0; i < kSweeps * kSamples; i += kBlock) {
    for (std::int64_t j = 0; j < kBlock; ++j) StoreU16LE(chunk.data() + 2 * j, static_cast<std::uint16_t>((i + j) * 7));
    std::fwrite(chunk.data(), 1, chunk.size(), out);
  }
  std::fclose(out);
  return path;
}

const std::string& FilePath() {
  static const std::string path = WriteFile();
  return path;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Every byte of the data section with read() in buffer-sized pieces.
double PlainRead(const std::string& path, std::vector<std::uint8_t>* buffer) {
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  ::lseek(fd, kDataBlock * 512, SEEK_SET);
  std::int64_t left = kSweeps * kSamples * 2;
  std::uint64_t check = 0;
  while (left > 0) {
    ssize_t n = ::read(fd, buffer->data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kReadPiece)));
    if (n <= 0) break;
    check += (*buffer)[0];
    left -= n;
  }
  ::close(fd);
  benchmark::DoNotOptimize(check);
  return Seconds(start, std::chrono::steady_clock::now());
}

void BM_AbfReadAllSamples(benchmark::State& state) {
  const std::string& path = FilePath();
  if (path.empty()) {
    state.SkipWithError("cannot write the benchmark file");
    return;
  }
  std::vector<std::uint8_t> raw(kReadPiece);
  std::vector<double> samples(kBlock);
  std::u16string name(path.begin(), path.end());
  PlainRead(path, &raw);  // warm the page cache for both
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    AbfFile* f = nullptr;
    CreateAbfFile(&f);
    if (OpenAbfFile(f, name.c_str()) != kAbfNoError) {
      state.SkipWithError("the reader refused the benchmark file");
      DeleteAbfFile(f);
      return;
    }
    double sum = 0;
    for (int k = 1; k <= kSweeps; ++k) {
      SelectAbfSweep(f, k);
      for (std::int64_t first = 0; first < kSamples; first += kBlock) {
        ReadAbfSamples(f, 0, first, kBlock, samples.data());
        sum += samples[0];
      }
    }
    DeleteAbfFile(f);
    benchmark::DoNotOptimize(sum);
    double t = Seconds(start, std::chrono::steady_clock::now());
    state.SetIterationTime(t);
    ours += t;
    baseline += PlainRead(path, &raw);
  }
  state.SetBytesProcessed(state.iterations() * kSweeps * kSamples * 2);
  state.counters["vs_read"] = baseline / ours;
}

BENCHMARK(BM_AbfReadAllSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!FilePath().empty()) std::remove(FilePath().c_str());
  return 0;
}
