// Records of an open Pulse file set, shared by the opening code and the
// queries. Not part of the reader's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_reader.h"

// Decoders for the values of one tree file, chosen by that file's magic.
struct PulseFieldReaders {
  std::int32_t (*readInt16)(const std::uint8_t* at);
  std::int32_t (*readInt32)(const std::uint8_t* at);
  double (*readFloat32)(const std::uint8_t* at);
  double (*readFloat64)(const std::uint8_t* at);
};

struct PulseSweepRecord {
  double time;
  std::int32_t stimulusIndex;
  std::int32_t sweepNumber;
  std::int32_t leakFlag;
  std::int32_t secondTraceFlag;
  std::int32_t sampleCount;
  std::int32_t dataOffset;
  double scale1;
  double scale2;
  std::int32_t nativeByteOrder;  // non-zero: samples stored little-endian
  std::int32_t dataFormat;       // PulseDataFormat, or an unknown value
  // Set at opening when every trace that a read can reach lies inside the
  // .dat file; a sweep without it refuses sample queries.
  std::int32_t dataInsideFile;
};

struct PulseSeriesRecord {
  PulseSweepRecord* sweeps;
  std::int32_t sweepCount;
  double time;
  double holdingPotential;
  double referencePotential;
  double bandwidth;
  std::int32_t holdingMode;
};

struct PulseGroupRecord {
  PulseSeriesRecord* series;
  std::int32_t seriesCount;
};

struct PulseSegmentRecord {
  std::int32_t segmentClass;
  std::int32_t holdingFlag;
  double voltage;
  double duration;
  double voltageFactor;
  double voltageIncrement;
  double durationFactor;
  double durationIncrement;
};

struct PulseStimulusRecord {
  PulseSegmentRecord* segments;
  std::int32_t segmentCount;
  double sampleInterval;
  std::int32_t sweepCount;
  std::int32_t dataStartSegment;
  double dataStartTime;
  std::int32_t dataStartFlag;
  std::int32_t firstSegmentIndex;
  std::int32_t secondSegmentIndex;
  std::int32_t incrementMode;
  std::int32_t holdingRelation;
  std::int32_t logIncrementFlag;
  double voltageStep;
  std::int32_t stimulusFlags;
  std::int32_t noVoltageStepFlag;
};

struct PulseChemicalRecord {
  char name[31];
  double concentration;
};

struct PulseSolutionRecord {
  PulseChemicalRecord* chemicals;
  std::int32_t chemicalCount;
  std::int32_t solutionNumber;
  char name[81];
  double value1;
  double value2;
  char text2[31];
  double value3;
  char text3[31];
};

struct PulseFileSet {
  PulseGroupRecord* groups;  // null while no set is open
  std::int32_t groupCount;
  std::int32_t rootVersion;
  double startTime;
  PulseStimulusRecord* stimuli;
  std::int32_t stimulusCount;
  PulseSolutionRecord* solutions;
  std::int32_t solutionCount;
  SampleFileHandle treeFile;
  SampleFileHandle stimulusFile;
  SampleFileHandle dataFile;
  std::int32_t treeLevelSizes[4];
  std::int32_t stimulusLevelSizes[3];
  std::int32_t solutionLevelSizes[3];
  PulseGroupRecord* selectedGroup;
  PulseSeriesRecord* selectedSeries;
  PulseSweepRecord* selectedSweep;
  std::uint32_t lastOsError;
  PulseFieldReaders fieldReaders;  // those of the .pul tree
  std::uint64_t dataFileSize;
};

// Zero-filled blocks for the reader's records and buffers. Every one counts
// as a reader allocation, so the library's failure injection reaches it.
void* AllocPulseBlock(std::size_t size);
void FreePulseBlock(void* block);

// Internal operations of the queries, exposed for the opening code.
bool PulseSweepDataInside(const PulseSweepRecord& sweep, std::uint64_t dataFileSize);
