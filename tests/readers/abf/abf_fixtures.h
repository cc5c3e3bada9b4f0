// Synthetic ABF files for the reader's tests, written from this file's own
// table of field offsets (as published for the format), not from the
// reader's constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace abftest {

// ---------------------------------------------------------------- ABF 1.x offsets
namespace v1 {
constexpr std::size_t lFileSignature = 0, fFileVersionNumber = 4, nOperationMode = 8, lActualAcqLength = 10,
                      lActualEpisodes = 16, lDataSectionPtr = 40, lTagSectionPtr = 44, lNumTagEntries = 48,
                      lDeltaArrayPtr = 72, lNumDeltas = 76, lSynchArrayPtr = 92, lSynchArraySize = 96,
                      nDataFormat = 100, lAnnotationSectionPtr = 108, lNumAnnotations = 112,
                      nADCNumChannels = 120, fADCSampleInterval = 122, fADCSecondSampleInterval = 126,
                      fSynchTimeUnit = 130, lNumSamplesPerEpisode = 138, nTriggerAction = 170,
                      fEpisodeStartToStart = 178, lClockChange = 194, fADCRange = 244, lADCResolution = 252,
                      nAutosampleEnable = 262, nAutosampleADCNum = 264, fAutosampleAdditGain = 268,
                      nADCPtoLChannelMap = 378, nADCSamplingSeq = 410, sADCChannelName = 442, sADCUnits = 602,
                      fADCProgrammableGain = 730, fInstrumentScaleFactor = 922, fInstrumentOffset = 986,
                      fSignalGain = 1050, fSignalOffset = 1114, sDACChannelUnits = 1346,
                      fDACHoldingLevel = 1394, nSignalType = 1410, nWaveformSourceOld = 1438,
                      nActiveDACChannel = 1440, nInterEpisodeLevelOld = 1442, nEpochTypeOld = 1444,
                      fEpochInitLevelOld = 1464, fEpochLevelIncOld = 1504, nEpochInitDurationOld = 1544,
                      nEpochDurationIncOld = 1564, nDigitalValue = 1588, nParamToVaryOld = 1762,
                      sParamValueListOld = 1764, nListEnableOld = 1966, nWaveformSource = 2300,
                      nInterEpisodeLevel = 2304, nEpochType = 2308, fEpochInitLevel = 2348,
                      fEpochLevelInc = 2428, lEpochInitDuration = 2508, lEpochDurationInc = 2588,
                      nULEnable = 3360, nULParamToVary = 3368, sULParamValueList = 3376, nULRepeat = 4400,
                      nTelegraphEnable = 4512, fTelegraphAdditGain = 4576;
}  // namespace v1

// A byte image with little-endian field writers.
struct Bytes {
  std::vector<std::uint8_t> data;
  void Grow(std::size_t size) {
    if (data.size() < size) data.resize(size, 0);
  }
  void U8(std::size_t at, std::uint8_t v) { Grow(at + 1); data[at] = v; }
  void I16(std::size_t at, std::int32_t v);
  void I32(std::size_t at, std::int64_t v);
  void I64(std::size_t at, std::int64_t v);
  void F32(std::size_t at, float v);
  // Writes text without a terminator into a field of `size` bytes padded with `pad`.
  void Text(std::size_t at, std::size_t size, const std::string& text, char pad = ' ');
  void Raw(std::size_t at, const std::string& text);
};

// Raw value of sampled channel `slot`, value i of sweep k (1-based): distinct
// for every position so that a read from a wrong place shows.
std::int16_t RawInt(int sweep, int slot, std::int64_t i);
float RawFloat(int sweep, int slot, std::int64_t i);

// A valid ABF 1.x file: episodic (mode 5) unless changed, `channels` sampled
// channels (sequence 0..n-1, names "IN n", units "pA", all gains 1, range 10 V
// over 32768 counts), `sweeps` sweeps of `samples` samples per channel at
// 50 µs per multiplexed value, DAC units "mV", data right after the header.
struct Abf1File {
  float version = 1.83f;
  int mode = 5;
  int channels = 1;
  int sweeps = 2;
  int samples = 100;  // per channel and sweep
  bool floatData = false;
  // Variable-length (mode 1) sweeps: samples per channel of each sweep; a
  // synch array is then written.
  std::vector<int> variableSamples;
};
// The header image and data; `header` fields may be changed before Build().
struct Abf1Image {
  Bytes header;       // 2048 or 6144 bytes
  Bytes data;         // the data section
  Bytes trailer;      // sections after the data (synch array, tags, ...)
  std::vector<std::uint8_t> Build() const;
};
Abf1Image MakeAbf1(const Abf1File& spec);
// Appends a section at the next block after data + trailer; returns its block.
std::int32_t AppendAbf1Section(Abf1Image* image, const std::vector<std::uint8_t>& bytes);

// ---------------------------------------------------------------- ABF2

struct Abf2Adc {
  std::int32_t nameIndex = 0, unitsIndex = 0;
  std::int16_t logical = 0;
  float programmableGain = 1, instrumentScale = 1, instrumentOffset = 0, signalGain = 1, signalOffset = 0;
  std::int16_t telegraphEnable = 0;
  float telegraphGain = 1;
};
struct Abf2Dac {
  float holding = 0;
  std::int32_t unitsIndex = 0;
  std::int16_t waveformSource = 1, interEpisode = 0;
};
struct Abf2EpochPerDac {
  std::int16_t epoch, dac, type;
  float initLevel, levelInc;
  std::int32_t initDuration, durationInc;
};
struct Abf2File {
  int mode = 5;
  float sequenceInterval = 100;  // µs
  int sweeps = 2;
  int samples = 100;  // per channel and sweep
  bool floatData = false;
  std::vector<std::string> strings = {"Clampex", "proto.pro", "IN 0", "pA", "Cmd 0", "mV"};
  std::vector<Abf2Adc> adcs = {Abf2Adc{3, 4}};
  std::vector<Abf2Dac> dacs = {Abf2Dac{0, 6}, Abf2Dac{0, 6}};
  std::vector<Abf2EpochPerDac> epochsPerDac;
  std::vector<std::int16_t> epochDigital;  // one epoch record each
  std::vector<std::pair<std::int32_t, std::int32_t>> synch;  // start, length
  std::uint8_t version[4] = {0, 0, 6, 2};
  float adcRange = 10;
  std::int32_t adcResolution = 32768;
  std::int16_t signalType = 0;
};
// Offsets of the section descriptors in the file information block.
namespace v2 {
constexpr std::size_t Protocol = 76, Adc = 92, Dac = 108, Epoch = 124, EpochPerDac = 156, Strings = 220,
                      Data = 236, Tag = 252, Delta = 284, Synch = 316, Annotation = 332;
}
std::vector<std::uint8_t> MakeAbf2(const Abf2File& spec);
// The block of a section as written in the descriptor at `descriptor`.
std::uint32_t Abf2Block(const std::vector<std::uint8_t>& file, std::size_t descriptor);

// A version 1 file with two channels, two sweeps (mode 1: of 300 and 200
// samples), an epoch table, a user list, a synch array (not in mode 1),
// tags, deltas and annotations.
std::vector<std::uint8_t> RichAbf1(int mode = 5);

// ---------------------------------------------------------------- files

// A scratch file that is removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes, const char* suffix = ".abf");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  std::u16string widePath() const;

 private:
  std::string path_;
};

std::u16string Widen(const std::string& utf8);

}  // namespace abftest
