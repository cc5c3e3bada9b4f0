/*
 * Recognises an ABF file by its first four bytes and fills a ProbeResult through the ABF reader.
 * The sweep calls take no sweep number but work on the sweep selected last, so DescribeAbf opens
 * the file, lists the channels and then selects each sweep before asking for its count, start and
 * samples. A nonzero status from a checked call ends the work through Fail, which can leave the
 * result partly filled.
 */
#include "readers/abf/abf_reader.h"
#include "readers/common/reader_common.h"
#include "tools/readerprobe/probe.h"

#include <cstring>
#include <memory>
#include <vector>

bool RecogniseAbf(const std::uint8_t* head, std::size_t size, const char*) {
  return size >= 4 && (std::memcmp(head, "ABF ", 4) == 0 || std::memcmp(head, "ABF2", 4) == 0);
}

namespace {

struct AbfCloser {
  void operator()(AbfFile* f) const { DeleteAbfFile(f); }
};

// The file is null when creating it failed. Callers return this value directly, and the text is
// copied out before their file owner is destroyed.
bool Fail(AbfFile* f, AbfStatus status, ProbeFailure* failure) {
  char16_t wide[64];
  GetAbfStatusText(f, status, wide, 64);
  char narrow[256];
  ConvertWideToAnsi(wide, narrow, sizeof narrow);
  failure->status = status;
  failure->text = narrow;
  return false;
}

}  // namespace

bool DescribeAbf(const char* path, ProbeResult* result, ProbeFailure* failure) {
  AbfFile* raw = nullptr;
  if (AbfStatus s = CreateAbfFile(&raw)) return Fail(nullptr, s, failure);
  std::unique_ptr<AbfFile, AbfCloser> file(raw);
  AbfFile* f = file.get();
  // No UTF-8 sequence gives more UTF-16 units than it has bytes, so the byte length plus a
  // terminator is enough room.
  std::vector<char16_t> name(std::strlen(path) + 1);
  ConvertAnsiToWide(path, name.data(), static_cast<std::int32_t>(name.size()));
  if (AbfStatus s = OpenAbfFile(f, name.data())) return Fail(f, s, failure);

  result->format = "ABF";
  double version = 0;
  GetAbfFileVersion(f, &version);
  result->version = JsonNumber(version);
  if (AbfStatus s = GetAbfSampleInterval(f, &result->interval)) return Fail(f, s, failure);
  std::uint32_t channels = 0;
  if (AbfStatus s = GetAbfChannelCount(f, &channels)) return Fail(f, s, failure);
  for (std::uint32_t c = 0; c < channels; ++c) {
    char name8[16] = {}, units8[16] = {};
    if (AbfStatus s = GetAbfChannelName(f, static_cast<std::int32_t>(c), name8, sizeof name8)) return Fail(f, s, failure);
    if (AbfStatus s = GetAbfChannelUnits(f, static_cast<std::int32_t>(c), units8, sizeof units8))
      return Fail(f, s, failure);
    result->channels.push_back({Cp1252ToUtf8Text(name8), Cp1252ToUtf8Text(units8)});
  }
  std::uint32_t sweeps = 0;
  if (AbfStatus s = GetAbfSweepCount(f, &sweeps)) return Fail(f, s, failure);
  std::vector<double> buffer;
  // Sweeps are numbered from 1 here, while channels are numbered from 0.
  for (std::uint32_t k = 1; k <= sweeps; ++k) {
    if (AbfStatus s = SelectAbfSweep(f, static_cast<std::int32_t>(k))) return Fail(f, s, failure);
    ProbeSweep sweep;
    std::uint32_t samples = 0;
    if (AbfStatus s = GetAbfSweepSampleCount(f, &samples)) return Fail(f, s, failure);
    if (AbfStatus s = GetAbfSweepStartTime(f, &sweep.start)) return Fail(f, s, failure);
    sweep.samples = samples;
    buffer.resize(samples);
    // An empty sweep skips the loop, since front() and back() need an element and the mean would
    // divide by zero. It is still recorded, with no values per channel.
    for (std::uint32_t c = 0; c < channels && samples > 0; ++c) {
      if (AbfStatus s = ReadAbfSamples(f, static_cast<std::int32_t>(c), 0, samples, buffer.data()))
        return Fail(f, s, failure);
      double sum = 0;
      for (double v : buffer) sum += v;
      sweep.first.push_back(buffer.front());
      sweep.last.push_back(buffer.back());
      sweep.mean.push_back(sum / samples);
    }
    result->sweeps.push_back(std::move(sweep));
  }
  return true;
}
