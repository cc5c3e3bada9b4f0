// Detection and filter settings, the two buffers of the loaded sweep and what
// is known of it, and loading a sweep.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct WindowRecord;
struct DocumentState;
struct SweepRecord;
struct FilterJob;

struct DataSettings {
  std::uint8_t amplitudeMode;  // kAmplitudeFixed or kAmplitudeTrackEvents
  double amplitude;            // A
  std::uint8_t thresholdMode;  // kThresholdFixed or kThresholdHalfAmplitude
  double threshold;            // A
  std::int32_t sweepStartingLevel;
  double riseTime;  // s
  std::int32_t search;
  double noiseEstimate;  // A
  std::int32_t noiseLimit;
  double* sweepBuffer;  // the "sweep buffer": bufferPoints doubles, global heap
  std::uint8_t filterKind;  // FilterKind
  double gaussianFrequency;   // Hz
  double recordingBandwidth;  // Hz
  float* inverseCoefficients;  // at most 1024 taps, global heap
  std::int32_t inverseCoefficientCount;
  std::int32_t decimation;
  double analysisInterval;  // s; kept across resets
  std::int32_t pointsPerWave;
  float* filteredBuffer;  // the "filtered data buffer": 2 x bufferPoints floats
  double loadedStart;     // s: time of the first filtered point of the loaded sweep
  double loadedInterval;  // s
  std::int32_t sweepPoints;  // "Sweep (points):"
  std::int32_t loadedPoints;
  double mean;     // A
  double maximum;  // A
  double minimum;  // A
  double multiplier;
  std::int32_t bufferPoints;
  float* hmmTrace;  // the model trace shown over the sweep during an HMM run (not owned)
  double hmmTraceStart;
  std::int32_t hmmTraceCount;
  double hmmTraceInterval;
};

inline constexpr std::int32_t kMaxInverseCoefficients = 1024;

// amplitudeMode: "Fixed" keeps the amplitude as entered; "Track events"
// measures the levels on both sides of each step and takes their distance
// as the next amplitude.
inline constexpr std::uint8_t kAmplitudeFixed = 0;
inline constexpr std::uint8_t kAmplitudeTrackEvents = 1;
// thresholdMode: "Fixed" uses the threshold as entered; "0.5 * Amplitude"
// half the amplitude.
inline constexpr std::uint8_t kThresholdFixed = 0;
inline constexpr std::uint8_t kThresholdHalfAmplitude = 1;

void ResetDataSettings(DataSettings* settings);
void AllocateSweepBuffers(WindowRecord* frame);
void FreeSweepBuffers(DataSettings* settings);
void FreeInverseFilterCoefficients(DataSettings* settings);
void FreeDataBuffers(DataSettings* settings);
void LoadSweep(DocumentState* document, std::int32_t file, std::int32_t sweep);
// 1 when the sweep was loaded, 0 when not; makes nothing current.
int ReadSweepSamples(DocumentState* document, std::int32_t file, std::int32_t sweep);
void SubtractLeakTemplate(DocumentState* document, float* samples, std::int32_t count);
// Filters and scales the raw samples of `sweep` into `output` with the
// document's filter settings; `job` receives the output count, interval and
// delay. False when the filter failed (its message shown). A raw sample that
// single precision cannot hold, as read or scaled, is set to 0 in place, and
// so is an output point the filter takes beyond it.
bool FilterSweepSamples(DocumentState* document, const SweepRecord* sweep, double* samples, float* output,
                        FilterJob* job);
// Subtracts the leak template from a filtered trace when correction is on and
// the template covers the trace at a matching interval; a point taken beyond
// single precision becomes 0.
void SubtractMatchingLeakTemplate(DocumentState* document, float* samples, std::int32_t count, double interval);
// Splits a sweep longer than the "Sweep (points)" setting into the fewest
// pieces not longer than it: returns the piece count; the first *remainder
// pieces get one sample more than *baseLength.
std::int32_t SplitLengthIntoSweeps(const DataSettings* settings, std::int32_t length,
                                   std::int32_t* baseLength, std::int32_t* remainder);
int WriteDataWindowText(WindowRecord* frame, FileHandle* file);
void InitSweepBufferModule();
