// The data simulator and the writer of the program's own sample-file layout
// (little-endian: u16 magic 0xA5D0, u16 version 1, then records of an 80-byte
// name, f32 sampling interval, i32 point count, i32 channel count and the f32
// samples channel after channel). The segment export writes the same layout.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_types.h"

inline constexpr std::uint16_t kZulFileMagic = 0xA5D0;
inline constexpr std::uint16_t kZulFileVersion = 1;
inline constexpr std::int32_t kZulNameBytes = 80;
inline constexpr std::int32_t kZulHeaderBytes = 4;
inline constexpr std::int32_t kZulRecordHeaderBytes = 92;

// The 4-byte file header: 0, or the system error of the failed write (EIO
// when fewer bytes went out without one), as the other file writers report.
int WriteZulFileHeader(FileHandle file);
// One record of one channel with an empty name: 0, or the error as above.
int WriteZulFileRecord(FileHandle file, float interval, const float* samples, std::int32_t count);

// The simulator's low-pass filter: kernel and its running sum.
struct StepResponse {
  double* steps;
  double* kernel;
  std::int32_t length;
};

// The simulated sweeps: every sweep holds pointCount output samples.
struct SimulatedSweepSet {
  std::int32_t pointCount;
  float** sweeps;
};

// Filter with cut-off 0.1 / oversampling; 0 or 4.
HmmStatus BuildStepResponse(StepResponse* response, std::int32_t oversampling);
void FreeStepResponse(StepResponse* response);
// Every sweep gets fineSamples / oversampling points; all or nothing: 0 or 4.
HmmStatus AllocSimulatedSweeps(std::int32_t sweepCount, std::int32_t fineSamples,
                               std::int32_t oversampling, SimulatedSweepSet* set);
void FreeSimulatedSweeps(SimulatedSweepSet* set, std::int32_t sweepCount);
HmmStatus WriteStepResponseFile(FileHandle file, const StepResponse* response, float interval);
HmmStatus WriteSimulatedSweeps(FileHandle file, const SimulatedSweepSet* set, float interval,
                               std::int32_t sweepCount);
