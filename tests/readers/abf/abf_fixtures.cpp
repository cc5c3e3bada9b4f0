/*
 * Builds complete ABF images in memory from a small description and puts them into scratch files
 * for a reader to open. Both makers write their fields through Bytes, which grows with zeros as
 * needed, and fill the data through WriteData with values from RawInt and RawFloat, so a test can
 * work out what it should read. A version 1 image stays in three pieces until Build joins them,
 * which lets a test change header fields or append sections first. A version 2 image comes back
 * finished, and Abf2Block finds its sections again.
 */
#include "tests/readers/abf/abf_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace abftest {

// Keeps the low 16 bits, low byte first, whatever the host's byte order: -1 becomes FF FF.
void Bytes::I16(std::size_t at, std::int32_t v) {
  Grow(at + 2);
  auto u = static_cast<std::uint16_t>(v);
  data[at] = std::uint8_t(u);
  data[at + 1] = std::uint8_t(u >> 8);
}
// Takes 64 bits so that signed and unsigned 32-bit values both fit the parameter; the low 32 bits
// are stored.
void Bytes::I32(std::size_t at, std::int64_t v) {
  Grow(at + 4);
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) data[at + i] = std::uint8_t(u >> (8 * i));
}
void Bytes::I64(std::size_t at, std::int64_t v) {
  Grow(at + 8);
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) data[at + i] = std::uint8_t(u >> (8 * i));
}
void Bytes::F32(std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  I32(at, u);
}
void Bytes::Text(std::size_t at, std::size_t size, const std::string& text, char pad) {
  Grow(at + size);
  for (std::size_t i = 0; i < size; ++i) data[at + i] = i < text.size() ? std::uint8_t(text[i]) : std::uint8_t(pad);
}
void Bytes::Raw(std::size_t at, const std::string& text) {
  Grow(at + text.size());
  std::memcpy(data.data() + at, text.data(), text.size());
}

// For arguments that are not negative the result lies in -16000 to 15999 and fits 16 bits.
// RawInt(1, 0, 0) is 7919 - 16000 = -8081, and each further sample adds 13 until the remainder
// wraps.
std::int16_t RawInt(int sweep, int slot, std::int64_t i) {
  return static_cast<std::int16_t>((sweep * 7919 + slot * 3001 + i * 13) % 32000 - 16000);
}
// Quarter steps are exact in binary: RawFloat(2, 1, 4) is 21 + 1 = 22.
float RawFloat(int sweep, int slot, std::int64_t i) {
  return static_cast<float>(sweep * 10 + slot) + static_cast<float>(i) * 0.25f;
}

namespace {

// Values are multiplexed: sample 0 of each channel, then sample 1 of each. *at moves on with each
// value, so the next call places its sweep right behind this one.
void WriteData(Bytes* data, int channels, int sweep, int samples, bool floatData, std::size_t* at) {
  for (int i = 0; i < samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      if (floatData) {
        data->F32(*at, RawFloat(sweep, c, i));
        *at += 4;
      } else {
        data->I16(*at, RawInt(sweep, c, i));
        *at += 2;
      }
    }
  }
}

}  // namespace

Abf1Image MakeAbf1(const Abf1File& spec) {
  using namespace v1;
  Abf1Image im;
  Bytes& h = im.header;
  // Versions below this bound get the 2048-byte header and data at block 4; the default 1.83 gets
  // 6144 bytes and block 12.
  bool old = spec.version < 1.5005f;
  std::size_t headerSize = old ? 2048 : 6144;
  h.Grow(headerSize);
  h.Raw(lFileSignature, "ABF ");
  h.F32(fFileVersionNumber, spec.version);
  h.I16(nOperationMode, spec.mode);
  h.I16(nDataFormat, spec.floatData ? 1 : 0);
  h.I16(nADCNumChannels, spec.channels);
  h.F32(fADCSampleInterval, 50.0f);
  h.F32(fADCRange, 10.0f);
  h.I32(lADCResolution, 32768);
  h.I32(lDataSectionPtr, static_cast<std::int64_t>(headerSize / 512));
  for (int p = 0; p < 16; ++p) {
    h.I16(nADCPtoLChannelMap + 2 * p, p);
    h.I16(nADCSamplingSeq + 2 * p, p < spec.channels ? p : -1);
    h.Text(sADCChannelName + 10 * p, 10, "IN " + std::to_string(p));
    h.Text(sADCUnits + 8 * p, 8, "pA");
    h.F32(fADCProgrammableGain + 4 * p, 1);
    h.F32(fInstrumentScaleFactor + 4 * p, 1);
    h.F32(fSignalGain + 4 * p, 1);
    // Offset 4576 lies past a 2048-byte header: writing it there would grow the header and push
    // the data off the block stored in lDataSectionPtr.
    if (!old) h.F32(fTelegraphAdditGain + 4 * p, 1);
  }
  for (int d = 0; d < 4; ++d) h.Text(sDACChannelUnits + 8 * d, 8, "mV");
  h.I16(nAutosampleADCNum, -1);

  std::size_t at = 0;
  if (spec.mode == 1) {
    Bytes synch;
    std::int64_t total = 0;
    int k = 0;
    for (int samples : spec.variableSamples) {
      ++k;
      // Lengths count multiplexed values, while total counts samples per channel. With 2 channels
      // and {300, 200} the entries are (0, 600) and (3000, 400).
      synch.I32(8 * (k - 1), total * 10);  // start
      synch.I32(8 * (k - 1) + 4, std::int64_t(samples) * spec.channels);
      WriteData(&im.data, spec.channels, k, samples, spec.floatData, &at);
      total += samples;
    }
    h.I32(lActualEpisodes, k);
    h.I32(lActualAcqLength, total * spec.channels);
    h.I32(lNumSamplesPerEpisode, 0);
    h.I32(lSynchArraySize, k);
    // Must follow the WriteData calls, since the section's block depends on the size of the data.
    h.I32(lSynchArrayPtr, AppendAbf1Section(&im, synch.data));
  } else if (spec.mode == 3) {
    // One unbroken run: spec.sweeps is not used and lActualEpisodes stays 0.
    WriteData(&im.data, spec.channels, 1, spec.samples, spec.floatData, &at);
    h.I32(lActualAcqLength, std::int64_t(spec.samples) * spec.channels);
  } else {
    for (int k = 1; k <= spec.sweeps; ++k) WriteData(&im.data, spec.channels, k, spec.samples, spec.floatData, &at);
    h.I32(lActualEpisodes, spec.sweeps);
    h.I32(lNumSamplesPerEpisode, std::int64_t(spec.samples) * spec.channels);
    h.I32(lActualAcqLength, std::int64_t(spec.samples) * spec.channels * spec.sweeps);
  }
  return im;
}

// Rounds the end of the image up to a 512-byte block. With a 6144-byte header and 2400 bytes of
// data the end is 8544, so the section starts at 8704, 160 bytes into the trailer, and 17 is
// returned. Header and data must keep their sizes from then on, or the returned blocks point
// elsewhere.
std::int32_t AppendAbf1Section(Abf1Image* image, const std::vector<std::uint8_t>& bytes) {
  std::size_t dataEnd = image->header.data.size() + image->data.data.size();
  std::size_t start = (dataEnd + image->trailer.data.size() + 511) / 512 * 512;
  std::size_t at = start - dataEnd;
  image->trailer.Grow(at + bytes.size());
  if (!bytes.empty()) std::memcpy(image->trailer.data.data() + at, bytes.data(), bytes.size());
  return static_cast<std::int32_t>(start / 512);
}

std::vector<std::uint8_t> Abf1Image::Build() const {
  std::vector<std::uint8_t> out = header.data;
  out.insert(out.end(), data.data.begin(), data.data.end());
  out.insert(out.end(), trailer.data.begin(), trailer.data.end());
  return out;
}

std::vector<std::uint8_t> MakeAbf2(const Abf2File& spec) {
  Bytes f;
  f.Grow(512);
  f.Raw(0, "ABF2");
  for (int i = 0; i < 4; ++i) f.U8(4 + i, spec.version[i]);
  f.I16(30, spec.floatData ? 1 : 0);
  std::size_t nextBlock = 1;
  // Puts a section at the next free block and fills its 16-byte descriptor: block, record size,
  // count. An empty section still takes up a block, so no two share one. With the default
  // description Protocol, Adc, Dac, Strings and Data land in blocks 1 to 5.
  auto place = [&](std::size_t descriptor, const Bytes& section, std::size_t recordSize, std::int64_t count) {
    std::size_t block = nextBlock;
    f.Grow(block * 512 + section.data.size());
    if (!section.data.empty()) std::memcpy(f.data.data() + block * 512, section.data.data(), section.data.size());
    f.I32(descriptor, static_cast<std::int64_t>(block));
    f.I32(descriptor + 4, static_cast<std::int64_t>(recordSize));
    f.I64(descriptor + 8, count);
    nextBlock = block + (section.data.size() + 511) / 512;
    if (section.data.empty()) ++nextBlock;
  };

  Bytes proto;
  proto.Grow(512);
  proto.I16(0, spec.mode);
  proto.F32(2, spec.sequenceInterval);
  proto.I32(22, spec.mode == 3 ? 0 : std::int64_t(spec.samples) * std::int64_t(spec.adcs.size()));
  proto.F32(110, spec.adcRange);
  proto.I32(118, spec.adcResolution);
  proto.I16(138, spec.signalType);
  place(v2::Protocol, proto, 512, 1);

  Bytes adc;
  for (std::size_t n = 0; n < spec.adcs.size(); ++n) {
    const Abf2Adc& a = spec.adcs[n];
    std::size_t r = 128 * n;
    adc.Grow(r + 128);
    adc.I16(r + 0, static_cast<std::int32_t>(n));
    adc.I16(r + 2, a.telegraphEnable);
    adc.F32(r + 6, a.telegraphGain);
    adc.I16(r + 24, a.logical);
    adc.F32(r + 28, a.programmableGain);
    adc.F32(r + 40, a.instrumentScale);
    adc.F32(r + 44, a.instrumentOffset);
    adc.F32(r + 48, a.signalGain);
    adc.F32(r + 52, a.signalOffset);
    // Indexes count from 1: the default 3 and 4 pick "IN 0" and "pA" from spec.strings.
    adc.I32(r + 74, a.nameIndex);
    adc.I32(r + 78, a.unitsIndex);
  }
  place(v2::Adc, adc, 128, static_cast<std::int64_t>(spec.adcs.size()));

  Bytes dac;
  for (std::size_t d = 0; d < spec.dacs.size(); ++d) {
    const Abf2Dac& a = spec.dacs[d];
    std::size_t r = 256 * d;
    dac.Grow(r + 256);
    dac.I16(r + 0, static_cast<std::int32_t>(d));
    dac.F32(r + 12, a.holding);
    dac.I32(r + 28, a.unitsIndex);
    dac.I16(r + 42, a.waveformSource);
    dac.I16(r + 44, a.interEpisode);
  }
  place(v2::Dac, dac, 256, static_cast<std::int64_t>(spec.dacs.size()));

  // Without records the descriptor keeps its zeros, block 0 and count 0.
  if (!spec.epochsPerDac.empty()) {
    Bytes epd;
    for (std::size_t i = 0; i < spec.epochsPerDac.size(); ++i) {
      const Abf2EpochPerDac& e = spec.epochsPerDac[i];
      std::size_t r = 48 * i;
      epd.Grow(r + 48);
      epd.I16(r + 0, e.epoch);
      epd.I16(r + 2, e.dac);
      epd.I16(r + 4, e.type);
      epd.F32(r + 6, e.initLevel);
      epd.F32(r + 10, e.levelInc);
      epd.I32(r + 14, e.initDuration);
      epd.I32(r + 18, e.durationInc);
    }
    place(v2::EpochPerDac, epd, 48, static_cast<std::int64_t>(spec.epochsPerDac.size()));
  }
  if (!spec.epochDigital.empty()) {
    Bytes ep;
    for (std::size_t i = 0; i < spec.epochDigital.size(); ++i) {
      ep.Grow(32 * i + 32);
      ep.I16(32 * i, static_cast<std::int32_t>(i));
      ep.I16(32 * i + 2, spec.epochDigital[i]);
    }
    place(v2::Epoch, ep, 32, static_cast<std::int64_t>(spec.epochDigital.size()));
  }

  Bytes strings;
  std::string text;
  for (const std::string& s : spec.strings) text += s + '\0';
  strings.Raw(0, "SSCH");
  strings.I32(4, 1);
  strings.I32(8, static_cast<std::int64_t>(spec.strings.size()));
  strings.I32(16, static_cast<std::int64_t>(text.size()));
  strings.Grow(44);
  strings.Raw(44, text);
  place(v2::Strings, strings, 44 + text.size(), 1);

  Bytes data;
  std::size_t at = 0;
  int channels = static_cast<int>(spec.adcs.size());
  std::int64_t values = 0;
  if (spec.mode == 1) {
    int k = 0;
    // length counts multiplexed values, so 200 with 2 channels is 100 samples each; adcs must not
    // be empty here, as its size is the divisor. start goes only into the synch section.
    for (auto [start, length] : spec.synch) {
      ++k;
      WriteData(&data, channels, k, length / channels, spec.floatData, &at);
      values += length;
    }
  } else {
    int sweeps = spec.mode == 3 ? 1 : spec.sweeps;
    for (int k = 1; k <= sweeps; ++k) WriteData(&data, channels, k, spec.samples, spec.floatData, &at);
    values = std::int64_t(sweeps) * spec.samples * channels;
  }
  place(v2::Data, data, spec.floatData ? 4 : 2, values);
  f.I32(12, spec.mode == 3 ? 0 : (spec.mode == 1 ? static_cast<std::int64_t>(spec.synch.size()) : spec.sweeps));

  if (!spec.synch.empty()) {
    Bytes synch;
    for (std::size_t i = 0; i < spec.synch.size(); ++i) {
      synch.I32(8 * i, spec.synch[i].first);
      synch.I32(8 * i + 4, spec.synch[i].second);
    }
    place(v2::Synch, synch, 8, static_cast<std::int64_t>(spec.synch.size()));
  }
  return f.data;
}

// Reads four bytes, low byte first, without a bounds check, so descriptor + 3 must lie inside the
// file. Times 512 the result is the section's byte offset.
std::uint32_t Abf2Block(const std::vector<std::uint8_t>& file, std::size_t descriptor) {
  return std::uint32_t(file[descriptor]) | std::uint32_t(file[descriptor + 1]) << 8 |
         std::uint32_t(file[descriptor + 2]) << 16 | std::uint32_t(file[descriptor + 3]) << 24;
}

TempFile::TempFile(const std::vector<std::uint8_t>& bytes, const char* suffix) {
  // mkstemp replaces the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/abf_test_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd >= 0) ::close(fd);
  std::remove(tmpl);
  path_ = std::string(tmpl) + suffix;
  // The stream closes when the constructor ends, so the bytes are written out before a reader
  // opens the path.
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

std::u16string TempFile::widePath() const { return Widen(path_); }

std::u16string Widen(const std::string& utf8) {
  std::u16string s;
  for (unsigned char c : utf8) s.push_back(c);  // test paths are ASCII
  return s;
}

std::vector<std::uint8_t> RichAbf1(int mode) {
  Abf1File spec;
  spec.mode = mode;
  spec.channels = 2;
  spec.sweeps = 2;
  spec.samples = 300;
  if (mode == 1) spec.variableSamples = {300, 200};
  Abf1Image im = MakeAbf1(spec);
  Bytes& h = im.header;
  h.I16(v1::nWaveformSource, 1);
  for (int e = 0; e < 3; ++e) {
    h.I16(v1::nEpochType + 2 * e, 1 + e);
    h.I32(v1::lEpochInitDuration + 4 * e, 50);
  }
  h.I16(v1::nULEnable, 1);
  h.I16(v1::nULParamToVary, 21);
  h.Text(v1::sULParamValueList, 256, "1,2,3", '\0');
  // MakeAbf1 has already written a synch array for mode 1. Here 600 is 300 samples of 2 channels.
  if (mode != 1) {
    Bytes synch;
    synch.I32(0, 0);
    synch.I32(4, 600);
    synch.I32(8, 1000);
    synch.I32(12, 600);
    h.I32(v1::lSynchArraySize, 2);
    h.I32(v1::lSynchArrayPtr, AppendAbf1Section(&im, synch.data));
  }
  h.I32(v1::lNumTagEntries, 2);
  // 128 bytes for 2 tags is 64 each, and the 36 below are 12 for each of 3 deltas.
  h.I32(v1::lTagSectionPtr, AppendAbf1Section(&im, std::vector<std::uint8_t>(128, 'T')));
  h.I32(v1::lNumDeltas, 3);
  h.I32(v1::lDeltaArrayPtr, AppendAbf1Section(&im, std::vector<std::uint8_t>(36, 'D')));
  Bytes notes;
  notes.I32(8, 2);
  notes.I32(16, 12);
  // The length is spelled out because the literal would otherwise end at its inner NUL. The 12
  // bytes fill offsets 44 to 55; the next line turns the last one, the d, into the closing NUL,
  // leaving "first" and "secon".
  notes.Raw(44, std::string("first\0second", 12));
  notes.U8(55, 0);
  h.I32(v1::lNumAnnotations, 2);
  h.I32(v1::lAnnotationSectionPtr, AppendAbf1Section(&im, notes.data));
  return im.Build();
}

}  // namespace abftest
