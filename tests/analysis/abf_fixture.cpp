/*
 * Builds a small ABF file in memory and writes it to disk in one go. The buffer starts as a zeroed
 * header, the Put helpers fill in fields at the offsets of the layout table, and the samples are
 * then appended as 32-bit floats. Fields that are not filled in stay zero. The helpers overwrite
 * bytes in place and do not grow the buffer, so it must already reach past the field being
 * written.
 */
#include "tests/analysis/abf_fixture.h"

#include <cstring>
#include <fstream>
#include <random>

namespace {

// Offsets of the ABF 1.x header (little-endian), as the format describes them.
namespace layout {
// Must stay a multiple of 512, because the header states the start of the data in blocks: 6144 /
// 512 = 12.
constexpr std::size_t kHeaderBytes = 6144;
constexpr std::size_t kSignature = 0;             // "ABF "
constexpr std::size_t kVersion = 4;               // f32
constexpr std::size_t kOperationMode = 8;         // i16
constexpr std::size_t kActualAcqLength = 10;      // i32, samples of all channels
constexpr std::size_t kActualEpisodes = 16;       // i32
constexpr std::size_t kDataSectionBlock = 40;     // i32, in 512-byte blocks
constexpr std::size_t kDataFormat = 100;          // i16, 1 = float
constexpr std::size_t kChannelCount = 120;        // i16
constexpr std::size_t kSampleIntervalUs = 122;    // f32
constexpr std::size_t kSamplesPerEpisode = 138;   // i32, all channels
constexpr std::size_t kEpisodeStartToStart = 178; // f32, s
constexpr std::size_t kAdcRange = 244;            // f32
constexpr std::size_t kAdcResolution = 252;       // i32
constexpr std::size_t kPhysicalToLogical = 378;   // i16[16]
constexpr std::size_t kSamplingSequence = 410;    // i16[16]
constexpr std::size_t kChannelNames = 442;        // 16 x 10
constexpr std::size_t kAdcUnits = 602;            // 16 x 8
constexpr std::size_t kProgrammableGain = 730;    // f32[16]
constexpr std::size_t kInstrumentScale = 922;     // f32[16]
constexpr std::size_t kSignalGain = 1050;         // f32[16]
constexpr std::size_t kDacUnits = 1346;           // 4 x 8
constexpr std::size_t kDacHolding = 1394;         // f32[4]
constexpr std::size_t kWaveformSource = 2300;     // i16[2], 1 = epochs
constexpr std::size_t kEpochType = 2308;          // i16[2][10]
constexpr std::size_t kEpochInitLevel = 2348;     // f32[2][10]
constexpr std::size_t kEpochLevelInc = 2428;      // f32[2][10]
constexpr std::size_t kEpochInitDuration = 2508;  // i32[2][10]
constexpr std::size_t kEpochDurationInc = 2588;   // i32[2][10]
constexpr std::size_t kTelegraphAdditGain = 4576; // f32[16]
}  // namespace layout

// Writes the low byte first whatever the host's byte order; -1 becomes FF FF.
void PutI16(std::vector<char>& b, std::size_t at, std::int16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Shifting the unsigned value keeps negative numbers well defined. 6400, or 0x1900, is stored as
// 00 19 00 00.
void PutI32(std::vector<char>& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
// Copies the bit pattern instead of converting the value, so the file holds the float itself.
void PutF32(std::vector<char>& b, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutI32(b, at, static_cast<std::int32_t>(bits));
}
// Pads with spaces and writes no terminating zero: "IN 0" in a field of 10 is four letters and six
// spaces. The text must not be longer than size, or it runs into the next field.
void PutText(std::vector<char>& b, std::size_t at, const char* text, std::size_t size) {
  std::memset(&b[at], ' ', size);
  std::memcpy(&b[at], text, std::strlen(text));
}

}  // namespace

void WriteAbfFixture(const std::string& path, const AbfFixture& f) {
  using namespace layout;
  std::vector<char> b(kHeaderBytes, 0);
  std::memcpy(&b[kSignature], "ABF ", 4);
  PutF32(b, kVersion, 1.83f);
  PutI16(b, kOperationMode, f.operationMode);
  PutI32(b, kActualAcqLength, static_cast<std::int32_t>(f.samples.size()));
  // A gap-free recording counts as one episode whatever f.sweeps says, and its samples per episode
  // are written as 0 below, so its sample count stands in kActualAcqLength.
  PutI32(b, kActualEpisodes, f.operationMode == 3 ? 1 : f.sweeps);
  PutI32(b, kDataSectionBlock, static_cast<std::int32_t>(kHeaderBytes / 512));
  PutI16(b, kDataFormat, 1);
  PutI16(b, kChannelCount, 1);
  PutF32(b, kSampleIntervalUs, static_cast<float>(f.sampleInterval * 1e6));
  PutI32(b, kSamplesPerEpisode, f.operationMode == 3 ? 0 : f.samplesPerSweep);
  // Sweeps follow one another without a pause: 6400 samples of 50 us start 0.32 s apart.
  PutF32(b, kEpisodeStartToStart, static_cast<float>(f.samplesPerSweep * f.sampleInterval));
  PutF32(b, kAdcRange, 10.0f);
  PutI32(b, kAdcResolution, 32768);
  // Fills all 16 channel slots although one is recorded; -1 in the sampling sequence marks the
  // unused ones. The gains are set to 1 so that they leave the sample values as they are.
  for (int i = 0; i < 16; ++i) {
    PutI16(b, kPhysicalToLogical + 2 * i, static_cast<std::int16_t>(i));
    PutI16(b, kSamplingSequence + 2 * i, static_cast<std::int16_t>(i == 0 ? 0 : -1));
    PutText(b, kChannelNames + 10 * i, "IN 0", 10);
    PutText(b, kAdcUnits + 8 * i, "pA", 8);
    PutF32(b, kProgrammableGain + 4 * i, 1.0f);
    PutF32(b, kInstrumentScale + 4 * i, 1.0f);
    PutF32(b, kSignalGain + 4 * i, 1.0f);
    PutF32(b, kTelegraphAdditGain + 4 * i, 1.0f);
  }
  for (int d = 0; d < 4; ++d) {
    PutText(b, kDacUnits + 8 * d, "mV", 8);
    PutF32(b, kDacHolding + 4 * d, f.holdingLevel);
  }
  if (!f.epochs.empty()) {
    PutI16(b, kWaveformSource, 1);
    // The tables hold ten epochs for each of two DACs. Without a row offset the writes land in the
    // first DAC's row, and the bound of 10 keeps a longer list from spilling into the second.
    for (std::size_t e = 0; e < f.epochs.size() && e < 10; ++e) {
      const AbfEpochFixture& x = f.epochs[e];
      PutI16(b, kEpochType + 2 * e, x.type);
      PutF32(b, kEpochInitLevel + 4 * e, x.initLevel);
      PutF32(b, kEpochLevelInc + 4 * e, x.levelIncrement);
      PutI32(b, kEpochInitDuration + 4 * e, x.initDuration);
      PutI32(b, kEpochDurationInc + 4 * e, x.durationIncrement);
    }
  }
  for (float sample : f.samples) {
    // The old size is taken before the resize, since it is where the new sample goes.
    std::size_t at = b.size();
    b.resize(at + 4);
    PutF32(b, at, sample);
  }
  // The temporary stream is closed at the end of this statement, so the file can be opened as soon
  // as the function returns.
  std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

AbfFixture ThreeNoisySweeps() {
  AbfFixture f;
  f.operationMode = 5;
  f.sampleInterval = 1e-4;
  f.sweeps = 3;
  f.samplesPerSweep = 6400;
  f.epochs = {{1, -80, 0, 4000, 0}};
  // The fixed seed repeats the same 3 * 6400 = 19200 samples on each run with a given standard
  // library; normal_distribution may give other values with another one.
  std::mt19937 random(74);
  std::normal_distribution<double> noise(2.0, 0.2);
  for (int i = 0; i < f.sweeps * f.samplesPerSweep; ++i) f.samples.push_back(static_cast<float>(noise(random)));
  return f;
}
