// Plenix sample files made by the tests and the fuzz corpus from their own
// description of the layout, in either byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/byte_fixtures.h"

// The tests' own description of the Plenix layout: magic and version, then
// records of an 80-byte name, f32 interval at 80, i32 count at 84, i32
// channels at 88 and the samples from 92, channel after channel.
constexpr std::int32_t kFromSamples = std::numeric_limits<std::int32_t>::min();

struct ZulRecord {
  std::string name;
  float interval = 1e-4f;
  std::int32_t count = kFromSamples;
  std::int32_t channels = kFromSamples;
  std::vector<std::vector<float>> samples;  // per channel
};

inline std::vector<std::uint8_t> BuildZul(const std::vector<ZulRecord>& records, bool be, std::uint16_t magic = 0xA5D0,
                                   std::uint16_t version = 1) {
  std::vector<std::uint8_t> b;
  PutU16(&b, 0, magic, be);
  PutU16(&b, 2, version, be);
  for (const ZulRecord& r : records) {
    const std::size_t at = b.size();
    b.resize(at + 92, 0);
    std::memcpy(&b[at], r.name.data(), std::min<std::size_t>(r.name.size(), 79));
    PutF32(&b, at + 80, r.interval, be);
    const auto count = r.samples.empty() ? 0 : static_cast<std::int32_t>(r.samples[0].size());
    PutU32(&b, at + 84, static_cast<std::uint32_t>(r.count != kFromSamples ? r.count : count), be);
    PutU32(&b, at + 88, static_cast<std::uint32_t>(r.channels != kFromSamples ? r.channels : static_cast<std::int32_t>(r.samples.size())), be);
    for (const auto& channel : r.samples) {
      for (float v : channel) PutF32(&b, b.size(), v, be);
    }
  }
  return b;
}

