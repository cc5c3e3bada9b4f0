// Small ABF 1.x files written by the tests from their own layout table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AbfEpochFixture {
  std::int16_t type = 1;   // 1 step
  float initLevel = 0;     // in the DAC's unit (mV)
  float levelIncrement = 0;
  std::int32_t initDuration = 0;  // samples
  std::int32_t durationIncrement = 0;
};

struct AbfFixture {
  std::int16_t operationMode = 3;  // 3 gap-free, 5 episodic
  double sampleInterval = 1e-5;    // s per sample of the one channel
  std::int32_t sweeps = 1;         // episodic only
  std::int32_t samplesPerSweep = 0;
  float holdingLevel = -70;        // mV
  std::vector<AbfEpochFixture> epochs;  // DAC 0; episodic only
  std::vector<float> samples;      // pA, all sweeps one after the other
};

// Writes an ABF 1.83 file of 32-bit float samples of one "pA" channel.
void WriteAbfFixture(const std::string& path, const AbfFixture& fixture);

// Three episodic sweeps of 6400 samples of noise around 2 pA, 0.1 ms apart,
// each with one step epoch, so the reader gives each the same relevant
// segment; enough for both histograms and their fits.
AbfFixture ThreeNoisySweeps();
