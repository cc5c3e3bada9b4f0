// Records of an open Pulse file set, shared by the opening code and the
// queries. Not part of the reader's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_reader.h"

// ---------------------------------------------------------------- file layout
// Byte offsets of the fields that the reader uses, from the start of their
// file or record, each decoded in the byte order of its tree's magic. A
// record shorter than a field reads it as zero.
namespace pulse_layout {

// Tree file header; the records follow it depth-first, each followed by the
// i32 number of its children.
inline constexpr std::size_t kTreeMagic = 0;  // 4 bytes: "eerT" little-endian, "Tree" big-endian
inline constexpr std::size_t kTreeMagicSize = 4;
inline constexpr std::size_t kTreeLevelCount = 4;  // i32
inline constexpr std::size_t kTreeLevelSizes = 8;  // i32 per level, record bytes, root level first
inline constexpr std::size_t kChildCountSize = 4;  // i32
// Where the records start behind a header of `levels` levels.
inline constexpr std::uint64_t TreeStart(std::int32_t levels) {
  return kTreeLevelSizes + sizeof(std::int32_t) * static_cast<std::uint64_t>(levels);
}

// .pul tree: root, group, series, sweep. The successor of the acquisition
// program writes five levels with another sweep layout.
inline constexpr std::int32_t kPulLevels = 4;
inline constexpr std::int32_t kSuccessorPulLevels = 5;
inline constexpr int kRootLevel = 0;
inline constexpr int kGroupLevel = 1;
inline constexpr int kSeriesLevel = 2;
inline constexpr int kSweepLevel = 3;
// Root record
inline constexpr std::int32_t kPulRootVersion = 0;     // i16
inline constexpr std::int32_t kPulRootStartTime = 430;  // f64, s
inline constexpr std::int32_t kPulMinimumVersion = 7;
// Series record
inline constexpr std::int32_t kSeriesTime = 0;                // f64, s
inline constexpr std::int32_t kSeriesBandwidth = 8;           // f64, Hz
inline constexpr std::int32_t kSeriesHoldingPotential = 16;   // f64
inline constexpr std::int32_t kSeriesReferencePotential = 24; // f64
inline constexpr std::int32_t kSeriesHoldingMode = 120;       // i8
// Sweep record
inline constexpr std::int32_t kSweepTime = 0;              // f64, s
inline constexpr std::int32_t kSweepStimulusIndex = 8;     // i32, 1-based record of the .pgf tree
inline constexpr std::int32_t kSweepNumber = 12;           // i32, within its protocol
inline constexpr std::int32_t kSweepLeakFlag = 20;         // i8
inline constexpr std::int32_t kSweepSecondTraceFlag = 21;  // i8
inline constexpr std::int32_t kSweepSamplesPerTrace = 36;  // i32
inline constexpr std::int32_t kSweepDataOffset = 40;       // i32, bytes into the .dat file
inline constexpr std::int32_t kSweepScale1 = 48;           // f64
inline constexpr std::int32_t kSweepScale2 = 56;           // f64
inline constexpr std::int32_t kSweepTotalSamples = 120;    // i32; replaces the samples per trace when non-zero
inline constexpr std::int32_t kSweepKind = 128;            // i16, flags below
inline constexpr std::int32_t kSweepDataFormat = 174;      // i8, PulseDataFormat
inline constexpr std::int32_t kKindLittleEndian = 0x10;    // samples stored little-endian
inline constexpr std::int32_t kKindHasDataFormat = 0x08;   // the data-format byte is valid; else int16
// Series holding mode: how the holding level follows from the holding and
// reference potentials; any other mode takes the holding potential as it is.
inline constexpr std::int32_t kHoldingNegated = 0;        // -holding
inline constexpr std::int32_t kHoldingFromReference = 1;  // reference - holding

// .pgf tree: root, stimulus, segment.
inline constexpr std::int32_t kPgfLevels = 3;
inline constexpr int kStimulusLevel = 1;
inline constexpr int kSegmentLevel = 2;
// Root record
inline constexpr std::int32_t kPgfRootVersion = 0;  // i16
inline constexpr std::int32_t kPgfMinimumVersion = 7;
// Stimulus record
inline constexpr std::int32_t kStimulusSampleInterval = 28;      // f64, s
inline constexpr std::int32_t kStimulusSweepCount = 52;          // i32
inline constexpr std::int32_t kStimulusDataStartSegment = 120;   // i16, 1-based
inline constexpr std::int32_t kStimulusDataStartTime = 122;      // f64, s
inline constexpr std::int32_t kStimulusDataStartFlag = 204;      // i16; positive: by segment and time
inline constexpr std::int32_t kStimulusFirstSegment = 206;       // i16
inline constexpr std::int32_t kStimulusSecondSegment = 208;      // i16
inline constexpr std::int32_t kStimulusIncrementMode = 211;      // i8, values below
inline constexpr std::int32_t kStimulusHoldingRelation = 223;    // i8, values below
inline constexpr std::int32_t kStimulusLogIncrementFlag = 225;   // i8
inline constexpr std::int32_t kStimulusVoltageStep = 236;        // f32, per sweep
inline constexpr std::int32_t kStimulusFlags = 242;              // i16, flag below
inline constexpr std::int32_t kStimulusNoVoltageStepFlag = 261;  // i8
// Segment record
inline constexpr std::int32_t kSegmentClass = 0;               // i8
inline constexpr std::int32_t kSegmentHoldingFlag = 1;         // i8: the segment sits at the holding level
inline constexpr std::int32_t kSegmentVoltage = 2;             // f64
inline constexpr std::int32_t kSegmentDuration = 10;           // f64, s
inline constexpr std::int32_t kSegmentVoltageFactor = 18;      // f64
inline constexpr std::int32_t kSegmentVoltageIncrement = 26;   // f64
inline constexpr std::int32_t kSegmentDurationFactor = 34;     // f64
inline constexpr std::int32_t kSegmentDurationIncrement = 42;  // f64
// Increment mode: the order in which a protocol walks its sweeps; any other
// value counts up.
inline constexpr std::int32_t kIncrementDecreasing = 1;
inline constexpr std::int32_t kIncrementInterleaved = 2;
inline constexpr std::int32_t kIncrementInterleavedDecreasing = 3;
inline constexpr std::int32_t kIncrementAlternating = 4;
// Holding relation: whether segment voltages are added to the sweep's base
// voltage or stand as they are.
inline constexpr std::int32_t kVoltagesRelative = 1;
inline constexpr std::int32_t kVoltagesAbsolute = 2;
// Stimulus flag: ramp segments store a speed in place of their duration, and
// segment voltages stand as they are.
inline constexpr std::int32_t kStimulusRampSpeeds = 0x8000;
// Segment class
inline constexpr std::int32_t kSegmentRamp = 1;

// .sol tree: root, solution, chemical.
inline constexpr std::int32_t kSolLevels = 3;
inline constexpr int kSolutionLevel = 1;
inline constexpr int kChemicalLevel = 2;
// Root record
inline constexpr std::int32_t kSolRootVersion = 0;  // i16
inline constexpr std::int32_t kSolMinimumVersion = 1;
// Solution record: a number, a name, then three values, the first two each
// followed by a text.
inline constexpr std::int32_t kSolutionNumber = 0;  // i32
inline constexpr std::int32_t kSolutionName = 4;    // 80 bytes
inline constexpr std::int32_t kSolutionNameSize = 80;
inline constexpr std::int32_t kSolutionValue1 = 84;   // f32
inline constexpr std::int32_t kSolutionText2 = 88;    // 30 bytes
inline constexpr std::int32_t kSolutionValue2 = 118;  // f32
inline constexpr std::int32_t kSolutionText3 = 122;   // 30 bytes
inline constexpr std::int32_t kSolutionValue3 = 152;  // f32
inline constexpr std::int32_t kSolutionTextSize = 30;
// Chemical record
inline constexpr std::int32_t kChemicalConcentration = 0;  // f32
inline constexpr std::int32_t kChemicalName = 4;           // 30 bytes
inline constexpr std::int32_t kChemicalNameSize = 30;

}  // namespace pulse_layout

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
  // The member whose file the last open could not open or read, kept with
  // its name and error code past the close of the failed set.
  PulseMember failedMember;
  std::uint32_t failedMemberError;
  char16_t failedMemberName[kPulseMaxNameLength];
};

// Zero-filled blocks for the reader's records and buffers. Every one counts
// as a reader allocation, so the library's failure injection reaches it.
void* AllocPulseBlock(std::size_t size);
void FreePulseBlock(void* block);

// Internal operations of the queries, exposed for the opening code.
bool PulseSweepDataInside(const PulseSweepRecord& sweep, std::uint64_t dataFileSize);
