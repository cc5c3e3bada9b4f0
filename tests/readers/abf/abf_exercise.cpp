/*
 * Asks an open file a fixed round of questions and keeps the samples with their statuses, so that
 * a caller can compare two readings. SelectAbfSweep comes first for each sweep, as the queries
 * after it work on the selected one. The results of queries given indexes out of range are
 * dropped: those calls only have to stay within bounds.
 */
#include "tests/readers/abf/abf_exercise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace abftest {

Reading Exercise(AbfFile* f) {
  Reading r;
  std::uint32_t channels = 0, sweeps = 0, u = 0;
  double d = 0;
  std::int32_t a, b, c;
  std::int64_t l1, l2;
  char text[32];
  EXPECT_EQ(GetAbfChannelCount(f, &channels), kAbfNoError);
  EXPECT_LE(channels, 16u);
  EXPECT_EQ(GetAbfSweepCount(f, &sweeps), kAbfNoError);
  GetAbfOperationMode(f, &u);
  GetAbfSampleInterval(f, &d);
  GetAbfSplitClock(f, &d, &u);
  GetAbfFileVersion(f, &d);
  // Runs from one below to one past the valid channels: with 2 channels, -1 to 2.
  for (std::int32_t n = -1; n <= static_cast<std::int32_t>(channels); ++n) {
    GetAbfChannelNumber(f, n, &u);
    GetAbfChannelName(f, n, text, sizeof text);
    GetAbfChannelUnits(f, n, text, sizeof text);
    GetAbfChannelUnits(f, n, text, 2);
  }
  std::uint32_t last = std::min<std::uint32_t>(sweeps, 5);
  for (std::uint32_t k = 1; k <= last; ++k) {
    EXPECT_EQ(SelectAbfSweep(f, static_cast<std::int32_t>(k)), kAbfNoError);
    GetAbfSweepStartTime(f, &d);
    GetAbfEpochOffset(f, &u);
    for (std::int32_t dac = -1; dac <= 2; ++dac) {
      GetAbfHoldingLevel(f, dac, &d);
      for (std::int32_t e = -1; e <= 10; ++e) {
        GetAbfEpoch(f, dac, e, &a, &b, &d, &c);
        GetAbfEpochWindow(f, dac, e, &l1, &l2);
      }
    }
    std::uint32_t samples = 0;
    AbfStatus s = GetAbfSweepSampleCount(f, &samples);
    for (std::uint32_t n = 0; n < channels; ++n) {
      std::vector<double> v(std::max<std::uint32_t>(samples, 1));
      AbfStatus rs = s ? s : (samples ? ReadAbfSamples(f, static_cast<std::int32_t>(n), 0, samples, v.data()) : kAbfBadSweepSection);
      // A failed read still adds an entry to both vectors, so the same index means the same sweep
      // and channel in two readings.
      r.statuses.push_back(rs);
      r.samples.push_back(rs == kAbfNoError ? v : std::vector<double>());
      if (rs == kAbfNoError) {
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); })) << "channel " << n;
      }
    }
  }
  return r;
}

}  // namespace abftest
