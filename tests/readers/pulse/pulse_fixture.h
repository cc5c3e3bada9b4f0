// Writes synthetic Pulse file sets for the reader's tests, from this file's
// own description of the layout (offsets below), in either byte order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pulsefx {

enum class Order { Little, Big };

// Record offsets as the acquisition program writes them.
namespace pul {
inline constexpr int kRootVersion = 0;        // int16
inline constexpr int kRootStartTime = 430;    // float64
inline constexpr int kSeriesTime = 0;         // float64
inline constexpr int kSeriesBandwidth = 8;    // float64
inline constexpr int kSeriesHolding = 16;     // float64
inline constexpr int kSeriesReference = 24;   // float64
inline constexpr int kSeriesHoldingMode = 120;  // int8
inline constexpr int kSweepTime = 0;          // float64
inline constexpr int kSweepStimulus = 8;      // int32
inline constexpr int kSweepNumber = 12;       // int32
inline constexpr int kSweepLeak = 20;         // int8
inline constexpr int kSweepSecond = 21;       // int8
inline constexpr int kSweepPoints = 36;       // int32
inline constexpr int kSweepData = 40;         // int32
inline constexpr int kSweepScale1 = 48;       // float64
inline constexpr int kSweepScale2 = 56;       // float64
inline constexpr int kSweepTotal = 120;       // int32
inline constexpr int kSweepKind = 128;        // int16
inline constexpr int kSweepFormat = 174;      // int8
}  // namespace pul

namespace pgf {
inline constexpr int kRootVersion = 0;        // int16
inline constexpr int kStimInterval = 28;      // float64
inline constexpr int kStimSweeps = 52;        // int32
inline constexpr int kStimDataStartSegment = 120;  // int16
inline constexpr int kStimDataStartTime = 122;     // float64
inline constexpr int kStimDataStartFlag = 204;     // int16
inline constexpr int kStimFirstIndex = 206;   // int16
inline constexpr int kStimSecondIndex = 208;  // int16
inline constexpr int kStimIncrementMode = 211;  // int8
inline constexpr int kStimHoldingRelation = 223;  // int8
inline constexpr int kStimLogIncrement = 225;  // int8
inline constexpr int kStimVoltageStep = 236;  // float32
inline constexpr int kStimFlags = 242;        // int16
inline constexpr int kStimNoVoltageStep = 261;  // int8
inline constexpr int kSegClass = 0;           // int8
inline constexpr int kSegHolding = 1;         // int8
inline constexpr int kSegVoltage = 2;         // float64
inline constexpr int kSegDuration = 10;       // float64
inline constexpr int kSegVoltageFactor = 18;  // float64
inline constexpr int kSegVoltageIncrement = 26;  // float64
inline constexpr int kSegDurationFactor = 34;  // float64
inline constexpr int kSegDurationIncrement = 42;  // float64
}  // namespace pgf

namespace sol {
inline constexpr int kRootVersion = 0;        // int16
inline constexpr int kRootText = 2;           // 80 bytes
inline constexpr int kSolutionNumber = 0;     // int32
inline constexpr int kSolutionName = 4;       // 80 bytes
inline constexpr int kSolutionValues[3] = {84, 118, 152};  // float32
inline constexpr int kSolutionTexts[2] = {88, 122};        // 30 bytes
inline constexpr int kChemicalConcentration = 0;  // float32
inline constexpr int kChemicalName = 4;       // 30 bytes
}  // namespace sol

// Sweep kind bits.
inline constexpr std::int16_t kKindLittleSamples = 0x10;
inline constexpr std::int16_t kKindFormatValid = 0x08;

struct Sweep {
  double time = 0.0;
  std::int32_t stimulus = 1;
  std::int32_t number = 1;
  bool leak = false;
  bool second = false;
  std::int32_t format = 0;  // 0 int16, 1 int32, 2 float32, 3 float64
  bool littleSamples = true;
  std::int16_t kind = -1;   // -1: from format and littleSamples
  std::int32_t total = 0;   // written at the "total" field when non-zero
  std::int32_t points = -1;  // -1: length of the first trace
  std::int64_t dataOffset = -1;  // -1: placed by the writer
  double scale1 = 1e-12;
  double scale2 = 1e-3;
  // Raw values of each stored trace (0, then leak or second, then second).
  std::vector<std::vector<double>> traces;
};

struct Series {
  double time = 0.0;
  double bandwidth = 3000.0;
  double holding = 0.0;
  double reference = 0.0;
  std::int8_t holdingMode = 2;
  std::vector<Sweep> sweeps;
};

struct Group {
  std::vector<Series> series;
};

struct Segment {
  std::int8_t segmentClass = 0;
  std::int8_t holding = 0;
  double voltage = 0.0;
  double duration = 0.01;
  double voltageFactor = 1.0;
  double voltageIncrement = 0.0;
  double durationFactor = 1.0;
  double durationIncrement = 0.0;
};

struct Stimulus {
  double interval = 1e-4;
  std::int32_t sweeps = 1;
  std::int16_t dataStartSegment = 0;
  double dataStartTime = 0.0;
  std::int16_t dataStartFlag = 0;
  std::int16_t firstIndex = 1;
  std::int16_t secondIndex = 1;
  std::int8_t incrementMode = 0;
  std::int8_t holdingRelation = 2;
  std::int8_t logIncrement = 0;
  float voltageStep = 0.0f;
  std::int16_t flags = 0;
  std::int8_t noVoltageStep = 0;
  std::vector<Segment> segments;
};

struct Chemical {
  float concentration = 0.0f;
  std::string name;
};

struct Solution {
  std::int32_t number = 1;
  std::string name;
  std::vector<Chemical> chemicals;
};

struct Set {
  Order pulOrder = Order::Little;
  Order pgfOrder = Order::Little;
  Order solOrder = Order::Little;
  std::int16_t pulVersion = 9;
  std::int16_t pgfVersion = 9;
  std::int16_t solVersion = 1;
  double startTime = 0.0;
  std::int32_t pulSizes[4] = {544, 64, 1120, 192};
  std::int32_t pgfSizes[3] = {512, 272, 64};
  std::int32_t solSizes[3] = {96, 160, 40};
  std::uint32_t datHeaderBytes = 16;  // leading bytes of the .dat before the first trace
  std::vector<Group> groups;
  std::vector<Stimulus> stimuli;
  bool withSolutions = false;
  std::vector<Solution> solutions;
};

struct Files {
  std::vector<std::uint8_t> pul;
  std::vector<std::uint8_t> pgf;
  std::vector<std::uint8_t> dat;
  std::vector<std::uint8_t> sol;  // empty: no .sol file
  // Byte positions of records in the tree files, for hostile edits.
  std::vector<std::size_t> seriesAt;   // in pul, in tree order
  std::vector<std::size_t> sweepAt;    // in pul, in tree order
  std::vector<std::size_t> stimulusAt;  // in pgf
  std::vector<std::size_t> segmentAt;   // in pgf, in tree order
};

// Builds the four files; data offsets left at -1 are filled in `set`.
Files Build(Set* set);

// A set of one group, one series of `sweeps` sweeps of `points` int16
// samples (raw value i * 3 - 7 + 100 * sweep index), one stimulus.
Set SimpleSet(int sweeps = 2, int points = 8);

// Raw trace values for tests of the sample formats.
std::vector<double> RampValues(int points, int format, int seed);

// Stores multi-byte values in the given order (for hostile edits).
void PutI16(std::vector<std::uint8_t>* b, std::size_t at, std::int16_t v, Order o);
void PutI32(std::vector<std::uint8_t>* b, std::size_t at, std::int32_t v, Order o);
void PutF32(std::vector<std::uint8_t>* b, std::size_t at, float v, Order o);
void PutF64(std::vector<std::uint8_t>* b, std::size_t at, double v, Order o);

// A fresh folder for one test, removed by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// Writes stem.pul, stem.pgf, stem.dat and (when present) stem.sol.
void WriteSet(const std::filesystem::path& stem, const Files& files);

std::u16string Wide(const std::string& text);
std::u16string Wide(const std::filesystem::path& path);

}  // namespace pulsefx
