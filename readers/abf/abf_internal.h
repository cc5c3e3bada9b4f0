// Internals of the ABF reader shared by its two sources (the ABF 1.x reader
// and operations, and the ABF2 header reader). Not for callers.
#pragma once

#include "readers/abf/abf_reader.h"
#include "readers/common/reader_common.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------- image layout
// Byte offsets of the ABF 1.x header fields the reader uses (little-endian).
// An ABF2 file is translated into the same image.
namespace abf1 {
inline constexpr std::size_t kHeaderSize = 6144;
inline constexpr std::size_t kOldHeaderSize = 2048;
inline constexpr std::size_t kExtendedSize = kHeaderSize - kOldHeaderSize;
inline constexpr std::uint64_t kBlockSize = 512;

inline constexpr std::size_t kFileSignature = 0;          // 4 bytes
inline constexpr std::size_t kFileVersionNumber = 4;      // f32
inline constexpr std::size_t kOperationMode = 8;          // i16
inline constexpr std::size_t kActualAcqLength = 10;       // i32
inline constexpr std::size_t kActualEpisodes = 16;        // i32
inline constexpr std::size_t kDataSectionPtr = 40;        // i32
inline constexpr std::size_t kTagSectionPtr = 44;         // i32
inline constexpr std::size_t kNumTagEntries = 48;         // i32
inline constexpr std::size_t kDeltaArrayPtr = 72;         // i32
inline constexpr std::size_t kNumDeltas = 76;             // i32
inline constexpr std::size_t kSynchArrayPtr = 92;         // i32
inline constexpr std::size_t kSynchArraySize = 96;        // i32
inline constexpr std::size_t kDataFormat = 100;           // i16
inline constexpr std::size_t kAnnotationSectionPtr = 108; // i32
inline constexpr std::size_t kNumAnnotations = 112;       // i32
inline constexpr std::size_t kADCNumChannels = 120;       // i16
inline constexpr std::size_t kADCSampleInterval = 122;    // f32, µs
inline constexpr std::size_t kADCSecondSampleInterval = 126;  // f32, µs
inline constexpr std::size_t kSynchTimeUnit = 130;        // f32, µs
inline constexpr std::size_t kNumSamplesPerEpisode = 138; // i32
inline constexpr std::size_t kTriggerAction = 170;        // i16
inline constexpr std::size_t kEpisodeStartToStart = 178;  // f32, s
inline constexpr std::size_t kClockChange = 194;          // i32
inline constexpr std::size_t kADCRange = 244;             // f32, V
inline constexpr std::size_t kADCResolution = 252;       // i32
inline constexpr std::size_t kOldAutosampleEnable = 262;  // i16
inline constexpr std::size_t kOldAutosampleADCNum = 264;  // i16
inline constexpr std::size_t kOldAutosampleAdditGain = 268;  // f32
inline constexpr std::size_t kADCPtoLChannelMap = 378;    // i16[16]
inline constexpr std::size_t kADCSamplingSeq = 410;       // i16[16]
inline constexpr std::size_t kADCChannelName = 442;       // 16 x 10 bytes
inline constexpr std::size_t kADCChannelNameSize = 10;
inline constexpr std::size_t kADCUnits = 602;             // 16 x 8 bytes
inline constexpr std::size_t kUnitsSize = 8;
inline constexpr unsigned char kMicroSign = 0xB5;  // the unit texts' 8-bit code page
inline constexpr std::size_t kADCProgrammableGain = 730;  // f32[16]
inline constexpr std::size_t kInstrumentScaleFactor = 922;  // f32[16]
inline constexpr std::size_t kInstrumentOffset = 986;     // f32[16]
inline constexpr std::size_t kSignalGain = 1050;          // f32[16]
inline constexpr std::size_t kSignalOffset = 1114;        // f32[16]
inline constexpr std::size_t kDACChannelUnits = 1346;     // 4 x 8 bytes
inline constexpr std::size_t kDACHoldingLevel = 1394;     // f32[4]
inline constexpr std::size_t kSignalType = 1410;          // i16
inline constexpr std::size_t kOldWaveformSource = 1438;   // i16
inline constexpr std::size_t kActiveDACChannel = 1440;    // i16
inline constexpr std::size_t kOldInterEpisodeLevel = 1442;  // i16
inline constexpr std::size_t kOldEpochType = 1444;        // i16[10]
inline constexpr std::size_t kOldEpochInitLevel = 1464;   // f32[10]
inline constexpr std::size_t kOldEpochLevelInc = 1504;    // f32[10]
inline constexpr std::size_t kOldEpochInitDuration = 1544;  // i16[10]
inline constexpr std::size_t kOldEpochDurationInc = 1564;   // i16[10]
inline constexpr std::size_t kDigitalValue = 1588;        // i16[10]
inline constexpr std::size_t kOldParamToVary = 1762;      // i16
inline constexpr std::size_t kOldParamValueList = 1764;   // 80 bytes
inline constexpr std::size_t kOldParamValueListSize = 80;
inline constexpr std::size_t kOldListEnable = 1966;       // i16
inline constexpr std::size_t kWaveformSource = 2300;      // i16[2]
inline constexpr std::size_t kInterEpisodeLevel = 2304;   // i16[2]
inline constexpr std::size_t kEpochType = 2308;           // i16[2][10]
inline constexpr std::size_t kEpochInitLevel = 2348;      // f32[2][10]
inline constexpr std::size_t kEpochLevelInc = 2428;       // f32[2][10]
inline constexpr std::size_t kEpochInitDuration = 2508;   // i32[2][10]
inline constexpr std::size_t kEpochDurationInc = 2588;    // i32[2][10]
inline constexpr std::size_t kULEnable = 3360;            // i16[4]
inline constexpr std::size_t kULParamToVary = 3368;       // i16[4]
inline constexpr std::size_t kULParamValueList = 3376;    // 4 x 256 bytes
inline constexpr std::size_t kULParamValueListSize = 256;
inline constexpr std::size_t kULRepeat = 4400;            // i16[4]
inline constexpr std::size_t kTelegraphEnable = 4512;     // i16[16]
inline constexpr std::size_t kTelegraphAdditGain = 4576;  // f32[16]

inline constexpr int kMaxChannels = 16;
inline constexpr int kMaxDacs = 4;         // DAC units and holding levels
inline constexpr int kWaveformDacs = 2;    // DACs with a waveform, epochs and user list
inline constexpr int kEpochCount = 10;
inline constexpr int kUserListCount = 4;
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::size_t kTagSize = 64;
inline constexpr std::size_t kDeltaSize = 12;

// fFileVersionNumber: the minor version is the fraction in thousandths
// (1.83 is minor 830). Up to 1.5 the header has 2048 bytes and a single
// waveform; from 1.65 each channel has its own telegraph fields.
inline constexpr double kVersionMinorScale = 1000;
inline constexpr int kVersionMajor = 1;
inline constexpr int kLastOldHeaderMinor = 500;
inline constexpr int kFirstTelegraphMinor = 650;

// nDataFormat
inline constexpr std::int16_t kIntegerData = 0;  // int16 samples; any other value: float32
inline constexpr int kIntegerSampleBytes = 2;
inline constexpr int kFloatSampleBytes = 4;

// nWaveformSource (and the old header's _nWaveformSource)
inline constexpr std::int16_t kWaveformFromEpochTable = 1;
inline constexpr std::int16_t kWaveformFromFile = 2;

// nTriggerAction
inline constexpr std::int16_t kTriggerStartsSweep = 0;  // every sweep triggered on its own

// nEpochType. The trains end at no level of their own, and the resistance
// waveform goes back to the holding level.
inline constexpr std::int32_t kEpochOff = 0;
inline constexpr std::int32_t kEpochStep = 1;
inline constexpr std::int32_t kEpochRamp = 2;
inline constexpr std::int32_t kEpochRectangleTrain = 3;
inline constexpr std::int32_t kEpochTriangleTrain = 4;
inline constexpr std::int32_t kEpochCosineTrain = 5;
inline constexpr std::int32_t kEpochResistance = 6;
inline constexpr std::int32_t kEpochBiphasicTrain = 7;

// nULParamToVary: what a user list sets for each sweep. The epoch values
// count from their base: epoch e is base + e.
inline constexpr std::int16_t kListStartToStart = 7;  // fEpisodeStartToStart, s
inline constexpr std::int16_t kListHoldingLevel = 8;  // fDACHoldingLevel
inline constexpr std::int16_t kListEpochLevel = 21;   // fEpochInitLevel of epoch e
inline constexpr std::int16_t kListEpochDuration = 31;  // lEpochInitDuration of epoch e

// Synch entry (8 bytes), in units of fSynchTimeUnit µs, or samples when it is 0.
inline constexpr std::size_t kSynchEntrySize = 8;
inline constexpr std::size_t kSynchStart = 0;   // i32
inline constexpr std::size_t kSynchLength = 4;  // i32, values of all channels together

// Annotation block header (44 bytes); the texts follow it, NUL-terminated.
// Its signature and version words are not checked.
inline constexpr std::size_t kAnnotationHeaderSize = 44;
inline constexpr std::size_t kAnnotationTextCount = 8;   // u32
inline constexpr std::size_t kAnnotationTextBytes = 16;  // u32

// Sample positions: the acquisition program holds the holding level for
// 1/64 of an episodic sweep's samples before the epoch table starts.
inline constexpr std::uint32_t kEpochOffsetDivisor = 64;

inline constexpr double kMicrosecondsPerSecond = 1e6;
}  // namespace abf1

namespace abf2 {
// File information, at offset 0.
inline constexpr std::size_t kFileInfoSize = 512;
inline constexpr std::size_t kFileSignature = 0;      // 4 bytes
inline constexpr std::size_t kFileVersionNumber = 4;  // 4 bytes: build, bugfix, minor, major
inline constexpr std::size_t kVersionMinorByte = 2;
inline constexpr std::size_t kVersionMajorByte = 3;
inline constexpr std::size_t kActualEpisodes = 12;    // u32
inline constexpr std::size_t kDataFormat = 30;        // i16
// Section descriptors in the file information.
inline constexpr std::size_t kProtocolSection = 76;
inline constexpr std::size_t kADCSection = 92;
inline constexpr std::size_t kDACSection = 108;
inline constexpr std::size_t kEpochSection = 124;
inline constexpr std::size_t kEpochPerDACSection = 156;
inline constexpr std::size_t kStringsSection = 220;
inline constexpr std::size_t kDataSection = 236;
inline constexpr std::size_t kTagSection = 252;
inline constexpr std::size_t kDeltaSection = 284;
inline constexpr std::size_t kSynchArraySection = 316;
inline constexpr std::size_t kAnnotationSection = 332;
// Section descriptor (16 bytes); uBytes at offset 4 is not read, the record
// sizes are fixed.
inline constexpr std::size_t kDescriptorBlockIndex = 0;  // u32, 512-byte blocks
inline constexpr std::size_t kDescriptorEntries = 8;     // i64, low 32 bits used

// Protocol section
inline constexpr std::size_t kProtoOperationMode = 0;          // i16
inline constexpr std::size_t kProtoADCSequenceInterval = 2;    // f32, µs for all channels
inline constexpr std::size_t kProtoSynchTimeUnit = 14;         // f32, µs
inline constexpr std::size_t kProtoNumSamplesPerEpisode = 22;  // i32
inline constexpr std::size_t kProtoTriggerAction = 54;         // i16
inline constexpr std::size_t kProtoEpisodeStartToStart = 62;   // f32, s
inline constexpr std::size_t kProtoADCRange = 110;             // f32, V
inline constexpr std::size_t kProtoADCResolution = 118;        // i32
inline constexpr std::size_t kProtoSignalType = 138;           // i16

// Strings section header (44 bytes); the texts follow it, NUL-terminated.
inline constexpr std::size_t kStringsSignature = 0;   // 4 bytes
inline constexpr std::size_t kStringsVersion = 4;     // u32
inline constexpr std::size_t kStringsTextCount = 8;   // u32
inline constexpr std::size_t kStringsTextBytes = 16;  // u32
inline constexpr std::uint32_t kKnownStringsVersion = 1;

inline constexpr std::size_t kProtocolSize = 512;
inline constexpr std::size_t kADCRecordSize = 128;
inline constexpr std::size_t kDACRecordSize = 256;
inline constexpr std::size_t kEpochPerDACRecordSize = 48;
inline constexpr std::size_t kEpochRecordSize = 32;
inline constexpr std::size_t kStringsHeaderSize = 44;

// ADC record
inline constexpr std::size_t kAdcTelegraphEnable = 2;         // i16
inline constexpr std::size_t kAdcTelegraphAdditGain = 6;      // f32
inline constexpr std::size_t kAdcPtoLChannelMap = 24;         // i16
inline constexpr std::size_t kAdcProgrammableGain = 28;       // f32
inline constexpr std::size_t kAdcInstrumentScaleFactor = 40;  // f32
inline constexpr std::size_t kAdcInstrumentOffset = 44;       // f32
inline constexpr std::size_t kAdcSignalGain = 48;             // f32
inline constexpr std::size_t kAdcSignalOffset = 52;           // f32
inline constexpr std::size_t kAdcChannelNameIndex = 74;       // i32, text number
inline constexpr std::size_t kAdcUnitsIndex = 78;             // i32, text number
// DAC record
inline constexpr std::size_t kDacHoldingLevel = 12;       // f32
inline constexpr std::size_t kDacChannelUnitsIndex = 28;  // i32, text number
inline constexpr std::size_t kDacWaveformSource = 42;     // i16
inline constexpr std::size_t kDacInterEpisodeLevel = 44;  // i16
// Epoch-per-DAC record
inline constexpr std::size_t kEpdEpochNum = 0;       // i16
inline constexpr std::size_t kEpdDACNum = 2;         // i16
inline constexpr std::size_t kEpdEpochType = 4;      // i16
inline constexpr std::size_t kEpdInitLevel = 6;      // f32
inline constexpr std::size_t kEpdLevelInc = 10;      // f32
inline constexpr std::size_t kEpdInitDuration = 14;  // i32, samples
inline constexpr std::size_t kEpdDurationInc = 18;   // i32, samples
// Epoch record
inline constexpr std::size_t kEpochDigitalValue = 2;  // i16
}  // namespace abf2

// The signatures in the first four bytes of each version, and of the ABF2
// strings section.
inline constexpr char kAbf1Signature[] = "ABF ";
inline constexpr char kAbf2Signature[] = "ABF2";
inline constexpr char kAbf2StringsSignature[] = "SSCH";

// ---------------------------------------------------------------- records

// The ABF2 sections: raw records (decoded field by field when used) and the
// strings section.
struct Abf2SectionRecord {
  std::vector<std::uint8_t> adcRecords;        // adcCount x 128 bytes
  std::vector<std::uint8_t> dacRecords;        // dacCount x 256 bytes
  std::vector<std::uint8_t> epochPerDacRecords;  // epochPerDacCount x 48 bytes
  std::vector<std::uint8_t> epochRecords;      // epochCount x 32 bytes
  std::vector<char> stringText;                // total bytes + a closing NUL
  std::vector<std::uint32_t> stringOffsets;    // start of text k + 1 in stringText
  std::int32_t adcCount = 0;
  std::int32_t dacCount = 0;
  std::int32_t epochPerDacCount = 0;
  std::int32_t epochCount = 0;
  // Not in the ABF 1.x image: the interval of one whole sampling sequence
  // (µs), which gives the per-channel interval without float rounding, and
  // the format version bytes.
  double sequenceInterval = 0;
  std::uint8_t version[4] = {0, 0, 0, 0};
};

struct AbfSynchEntry {
  std::int32_t start;
  std::int32_t length;
};

struct AbfFile {
  std::uint8_t header[abf1::kHeaderSize] = {};
  SampleFileHandle file = kNullSampleFile;
  std::vector<AbfSynchEntry> synchArray;        // empty: the file has none
  std::vector<std::uint8_t> tagArray;           // 64-byte entries, uninterpreted
  std::vector<std::uint8_t> deltaArray;         // 12-byte entries, uninterpreted
  std::vector<char> annotationText;             // NUL-separated, NUL-closed
  std::vector<std::uint32_t> annotationTable;   // offsets into annotationText
  double scale = 0;
  double offset = 0;
  std::vector<std::uint8_t> dataBuffer;
  std::int32_t dataBufferSize = 0;
  std::int64_t bufferedStart = 0;
  std::int64_t bufferedEnd = 0;
  std::int32_t selectedSweep = 0;
  std::uint32_t lastOsError = 0;
  std::vector<double> userListValues[abf1::kUserListCount];
  std::int32_t userListCounts[abf1::kUserListCount] = {};
  Abf2SectionRecord* abf2 = nullptr;
  // Derived at open from the checked header.
  std::uint64_t fileSize = 0;
  // End of the data section (byte position), checked against the file size;
  // the read-ahead never reads past it.
  std::int64_t dataEnd = 0;
  // Variable-length files: per-channel samples of each sweep and their
  // prefix sums (entry k = samples per channel before sweep k + 1), so that
  // a read never uses a length that was not checked against the file.
  std::vector<std::uint32_t> variableSweepSamples;
  std::vector<std::int64_t> variableSweepStarts;
};

// ---------------------------------------------------------------- image access

inline std::int16_t HeaderI16(const AbfFile* f, std::size_t offset) { return LoadI16LE(f->header + offset); }
inline std::int32_t HeaderI32(const AbfFile* f, std::size_t offset) { return LoadI32LE(f->header + offset); }
inline float HeaderF32(const AbfFile* f, std::size_t offset) { return LoadF32LE(f->header + offset); }
inline void SetHeaderI16(AbfFile* f, std::size_t offset, std::int16_t v) {
  StoreU16LE(f->header + offset, static_cast<std::uint16_t>(v));
}
inline void SetHeaderI32(AbfFile* f, std::size_t offset, std::int32_t v) {
  StoreU32LE(f->header + offset, static_cast<std::uint32_t>(v));
}
inline void SetHeaderF32(AbfFile* f, std::size_t offset, float v) { StoreF32LE(f->header + offset, v); }

// Element i of an array field (i16[16], f32[2][10] ...), whose elements
// follow one another at the width of their type.
inline std::int16_t HeaderI16At(const AbfFile* f, std::size_t field, std::size_t i) {
  return HeaderI16(f, field + sizeof(std::int16_t) * i);
}
inline std::int32_t HeaderI32At(const AbfFile* f, std::size_t field, std::size_t i) {
  return HeaderI32(f, field + sizeof(std::int32_t) * i);
}
inline float HeaderF32At(const AbfFile* f, std::size_t field, std::size_t i) {
  return HeaderF32(f, field + sizeof(float) * i);
}
inline void SetHeaderI16At(AbfFile* f, std::size_t field, std::size_t i, std::int16_t v) {
  SetHeaderI16(f, field + sizeof(std::int16_t) * i, v);
}
inline void SetHeaderI32At(AbfFile* f, std::size_t field, std::size_t i, std::int32_t v) {
  SetHeaderI32(f, field + sizeof(std::int32_t) * i, v);
}
inline void SetHeaderF32At(AbfFile* f, std::size_t field, std::size_t i, float v) {
  SetHeaderF32(f, field + sizeof(float) * i, v);
}

// Records a failed file operation: kAbfOsError with the errno kept, or
// kAbfCorrupted when the file simply ended early.
AbfStatus AbfFileFailure(AbfFile* f, int rc);
// Reads exactly `size` bytes at `position`, checked against the file.
AbfStatus ReadAbfBytesAt(AbfFile* f, std::uint64_t position, void* buffer, std::size_t size);
// True when [position, position + size) lies inside the file.
bool AbfRangeInFile(AbfFile* f, std::uint64_t position, std::uint64_t size);

AbfStatus ReadAbf2Header(AbfFile* f);
