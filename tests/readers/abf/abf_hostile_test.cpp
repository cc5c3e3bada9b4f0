// Hostile files and a file that shrinks while open: every one is refused
// with a status or read safely (the tests run under AddressSanitizer and
// UndefinedBehaviorSanitizer). Files cut short are swept with the other
// readers' in tests/readers/common/truncation_test.cpp.
#include "tests/readers/abf/abf_exercise.h"
#include "tests/readers/abf/abf_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace abftest {
namespace {

// ---------------------------------------------------------------- mutation tables

struct Mutation {
  const char* what;
  // Gets its own copy of the base image, so rows do not affect one another.
  std::function<void(std::vector<std::uint8_t>*)> apply;
  AbfStatus expected;  // open status; kAbfNoError: opens, and every query stays safe
};

// Unlike the writers of Bytes this one never grows the file, so at + 1 must lie inside it; the
// wider versions below likewise need their whole field inside.
void Put16(std::vector<std::uint8_t>* f, std::size_t at, std::int32_t v) {
  (*f)[at] = std::uint8_t(v);
  (*f)[at + 1] = std::uint8_t(v >> 8);
}
// The 64-bit parameter lets a row pass INT32_MIN as well as 0xFFFFFFFF; the low 32 bits are
// stored.
void Put32(std::vector<std::uint8_t>* f, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) (*f)[at + i] = std::uint8_t(static_cast<std::uint64_t>(v) >> (8 * i));
}
void Put64(std::vector<std::uint8_t>* f, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 8; ++i) (*f)[at + i] = std::uint8_t(static_cast<std::uint64_t>(v) >> (8 * i));
}
void PutF32(std::vector<std::uint8_t>* f, std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  Put32(f, at, u);
}

// Returns a closure holding copies of both arguments, since it runs after this call has ended,
// from the table in RunMutations.
auto I16At(std::size_t at, std::int32_t v) {
  return [=](std::vector<std::uint8_t>* f) { Put16(f, at, v); };
}
auto I32At(std::size_t at, std::int64_t v) {
  return [=](std::vector<std::uint8_t>* f) { Put32(f, at, v); };
}
auto F32At(std::size_t at, float v) {
  return [=](std::vector<std::uint8_t>* f) { PutF32(f, at, v); };
}

// Combines just the low two bytes of the block number, enough while it stays under 65536.
// RichAbf1() puts the annotations in block 20, so this gives 10240.
std::size_t AnnotationAt(const std::vector<std::uint8_t>& f) {
  return static_cast<std::size_t>(f[v1::lAnnotationSectionPtr] | f[v1::lAnnotationSectionPtr + 1] << 8) * 512;
}

// A file that opens is put through Exercise, so that an odd value let in by the open still has to
// be handled by the queries; a refused one must answer the channel count query with kAbfNotOpen.
// EXPECT keeps the table going after a failing row.
void RunMutations(const std::vector<std::uint8_t>& base, const std::vector<Mutation>& mutations) {
  for (const Mutation& m : mutations) {
    std::vector<std::uint8_t> bytes = base;
    m.apply(&bytes);
    OpenedAbf o(bytes);
    EXPECT_EQ(o.status, m.expected) << m.what;
    if (o.status == kAbfNoError) {
      Exercise(o.get());
    } else {
      std::uint32_t n;
      EXPECT_EQ(GetAbfChannelCount(o.get(), &n), kAbfNotOpen) << m.what;
    }
  }
}

TEST(AbfHostile, Abf1MutationsAreRefusedOrReadSafely) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // The base has 2 channels and 2 sweeps of 300 samples: lNumSamplesPerEpisode is 600 and the data
  // takes 2400 bytes. A new row should break one rule only, as the status does not tell which
  // check refused the file.
  std::vector<std::uint8_t> base = RichAbf1();
  const std::size_t notes = AnnotationAt(base);
  // Offsets step by the width of the field: nADCSamplingSeq + 2 is the second entry of the
  // sequence. INT32_MAX as a block stands for a byte offset of about 1.1e12, which needs 64-bit
  // arithmetic. Rows that expect kAbfNoError hold values the open accepts and the queries must
  // cope with.
  std::vector<Mutation> mutations = {
      {"unchanged", [](auto*) {}, kAbfNoError},
      {"no channels", I16At(v1::nADCNumChannels, 0), kAbfCorrupted},
      {"17 channels", I16At(v1::nADCNumChannels, 17), kAbfCorrupted},
      {"negative channel count", I16At(v1::nADCNumChannels, -1), kAbfCorrupted},
      {"sequence entry 16", I16At(v1::nADCSamplingSeq + 2, 16), kAbfCorrupted},
      {"sequence entry -1", I16At(v1::nADCSamplingSeq, -1), kAbfCorrupted},
      {"sequence entry 30000", I16At(v1::nADCSamplingSeq + 2, 30000), kAbfCorrupted},
      {"data beyond the file", I32At(v1::lDataSectionPtr, 1000), kAbfCorrupted},
      {"negative data block", I32At(v1::lDataSectionPtr, -1), kAbfCorrupted},
      {"largest data block", I32At(v1::lDataSectionPtr, INT32_MAX), kAbfCorrupted},
      {"a billion sweeps", I32At(v1::lActualEpisodes, 1000000000), kAbfCorrupted},
      {"negative sweep count", I32At(v1::lActualEpisodes, -2), kAbfCorrupted},
      {"huge sweeps", I32At(v1::lNumSamplesPerEpisode, INT32_MAX), kAbfCorrupted},
      {"negative sweep length", I32At(v1::lNumSamplesPerEpisode, -600), kAbfCorrupted},
      {"sweeps shorter than one sample of each channel", I32At(v1::lNumSamplesPerEpisode, 1), kAbfCorrupted},
      {"synch array beyond the file", I32At(v1::lSynchArrayPtr, 100000), kAbfCorrupted},
      {"negative synch block", I32At(v1::lSynchArrayPtr, -5), kAbfCorrupted},
      {"synch array of the sweep count, too long for the file",
       [](auto* f) {
         // Both counts change together, so a mismatch between them is not what refuses the file.
         // At 8 bytes an entry the array would take 2 GiB, one byte more than INT32_MAX.
         Put32(f, v1::lSynchArraySize, 1 << 28);
         Put32(f, v1::lActualEpisodes, 1 << 28);
       },
       kAbfCorrupted},
      {"tags beyond the file", I32At(v1::lNumTagEntries, 1 << 26), kAbfCorrupted},
      {"negative tag count", I32At(v1::lNumTagEntries, -1), kAbfCorrupted},
      {"tag block beyond the file", I32At(v1::lTagSectionPtr, 1 << 24), kAbfCorrupted},
      {"deltas beyond the file", I32At(v1::lNumDeltas, 1 << 27), kAbfCorrupted},
      {"negative delta block", I32At(v1::lDeltaArrayPtr, -100), kAbfCorrupted},
      {"annotation count differs", I32At(v1::lNumAnnotations, 3), kAbfCorrupted},
      {"annotation bytes beyond the file", [=](auto* f) { Put32(f, notes + 16, 1 << 30); }, kAbfCorrupted},
      {"more annotations than bytes",
       [=](auto* f) {
         // The section's own count and the header's agree here, but 100 annotations need at least
         // 100 NULs and the text has 12 bytes.
         Put32(f, notes + 8, 100);
         Put32(f, v1::lNumAnnotations, 100);
       },
       kAbfCorrupted},
      {"annotation without its NUL", [=](auto* f) { (*f)[notes + 44 + 11] = 'x'; }, kAbfCorrupted},
      {"annotation block beyond the file", I32At(v1::lAnnotationSectionPtr, 99999), kAbfCorrupted},
      {"zero ADC resolution", I32At(v1::lADCResolution, 0), kAbfCorrupted},
      {"negative ADC resolution", I32At(v1::lADCResolution, -32768), kAbfCorrupted},
      {"zero sample interval", F32At(v1::fADCSampleInterval, 0), kAbfCorrupted},
      {"negative sample interval", F32At(v1::fADCSampleInterval, -50), kAbfCorrupted},
      {"NaN sample interval", F32At(v1::fADCSampleInterval, kNaN), kAbfCorrupted},
      {"infinite sample interval", F32At(v1::fADCSampleInterval, kInf), kAbfCorrupted},
      {"NaN version", F32At(v1::fFileVersionNumber, kNaN), kAbfBadFileVersion},
      {"infinite version", F32At(v1::fFileVersionNumber, kInf), kAbfBadFileVersion},
      {"huge version", F32At(v1::fFileVersionNumber, 1e30f), kAbfBadFileVersion},
      {"operation mode 0", I16At(v1::nOperationMode, 0), kAbfCorrupted},
      {"operation mode 7", I16At(v1::nOperationMode, 7), kAbfCorrupted},
      {"list text without terminator",
       [](auto* f) { std::memset(f->data() + v1::sULParamValueList, '7', 256); }, kAbfNoError},
      {"list of overflowing numbers",
       [](auto* f) { std::memcpy(f->data() + v1::sULParamValueList, "1e999,-1e999,1e-999", 20); }, kAbfNoError},
      {"list of garbage", [](auto* f) { std::memcpy(f->data() + v1::sULParamValueList, "+-,,e5", 7); }, kAbfNoError},
      {"extreme epoch durations",
       [](auto* f) {
         // All ten epochs get a type, as the base sets only the first three. Ten durations of
         // INT32_MAX add up to about 2.1e10, so a signed 32-bit sum would overflow, which
         // UndefinedBehaviorSanitizer reports.
         for (int e = 0; e < 10; ++e) {
           Put16(f, v1::nEpochType + 2 * e, 1);
           Put32(f, v1::lEpochInitDuration + 4 * e, INT32_MAX);
           Put32(f, v1::lEpochDurationInc + 4 * e, INT32_MAX);
         }
       },
       kAbfNoError},
      {"most negative epoch durations",
       [](auto* f) {
         // The negative counterpart: INT32_MIN plus one increment of INT32_MIN already leaves the
         // 32-bit range.
         for (int e = 0; e < 10; ++e) {
           Put32(f, v1::lEpochInitDuration + 4 * e, INT32_MIN);
           Put32(f, v1::lEpochDurationInc + 4 * e, INT32_MIN);
         }
       },
       kAbfNoError},
      {"NaN levels and start-to-start time",
       [=](auto* f) {
         PutF32(f, v1::fEpochInitLevel, kNaN);
         PutF32(f, v1::fDACHoldingLevel, kNaN);
         PutF32(f, v1::fEpisodeStartToStart, kNaN);
       },
       kAbfNoError},
      // Whatever makes a channel's scale or offset no finite number.
      {"NaN instrument scale of the second channel", F32At(v1::fInstrumentScaleFactor + 4, kNaN), kAbfCorrupted},
      {"infinite instrument scale", F32At(v1::fInstrumentScaleFactor, kInf), kAbfCorrupted},
      {"infinite ADC range", F32At(v1::fADCRange, kInf), kAbfCorrupted},
      {"NaN ADC range", F32At(v1::fADCRange, kNaN), kAbfCorrupted},
      {"infinite signal gain", [=](auto* f) {
         Put16(f, v1::nSignalType, 1);
         PutF32(f, v1::fSignalGain, kInf);
       }, kAbfCorrupted},
      {"NaN instrument offset", F32At(v1::fInstrumentOffset, kNaN), kAbfCorrupted},
      // Finite, yet taking the 16-bit codes beyond single precision.
      {"instrument scale and programmable gain of 1e-30",
       [](auto* f) {
         // Their product, 1e-60, divides the scale: 10 / 32768 / 1e-60 is about 3e56, far above
         // the largest float of about 3.4e38.
         PutF32(f, v1::fInstrumentScaleFactor, 1e-30f);
         PutF32(f, v1::fADCProgrammableGain, 1e-30f);
       },
       kAbfCorrupted},
      {"the largest ADC range and instrument offset, codes within single precision",
       [](auto* f) {
         PutF32(f, v1::fADCRange, 3.4e38f);
         PutF32(f, v1::fInstrumentOffset, -3.4e38f);
       },
       kAbfNoError},
      {"most negative clock change",
       [](auto* f) {
         // INT32_MIN has no positive counterpart in 32 bits, so taking its magnitude there would
         // overflow.
         Put32(f, v1::lClockChange, INT32_MIN);
         PutF32(f, v1::fADCSecondSampleInterval, 100);
       },
       kAbfNoError},
      {"old telegraph channel out of range",
       [](auto* f) {
         // 300 is far outside the 16 channel entries. Version 1.6 is older than the base's 1.83
         // but above the 1.5005 under which MakeAbf1 writes the short header, so the 6144-byte
         // layout still fits.
         Put16(f, v1::nAutosampleADCNum, 300);
         PutF32(f, v1::fFileVersionNumber, 1.6f);
       },
       kAbfNoError},
      {"names and units without any NUL",
       [](auto* f) { std::memset(f->data() + v1::sADCChannelName, 'x', 160 + 128); }, kAbfNoError},
      {"user list on every list and parameter",
       [](auto* f) {
         // The copy of 6 bytes takes the NUL along, which ends the list after "1e9,2". The value
         // lists lie 256 bytes apart, their other fields 2; the parameters are 7, 8, 31 and 31.
         for (int d = 0; d < 4; ++d) {
           Put16(f, v1::nULEnable + 2 * d, 1);
           Put16(f, v1::nULParamToVary + 2 * d, d == 0 ? 7 : d == 1 ? 8 : 31);
           Put16(f, v1::nULRepeat + 2 * d, 1);
           std::memcpy(f->data() + v1::sULParamValueList + 256 * d, "1e9,2", 6);
         }
       },
       kAbfNoError},
  };
  RunMutations(base, mutations);

  std::vector<std::uint8_t> variable = RichAbf1(1);
  // An entry is a start and a length of 4 bytes each, here (0, 600) and (3000, 400). So synchAt +
  // 4 is the first length, + 8 the second start and + 12 the second length.
  std::size_t synchAt = static_cast<std::size_t>(variable[v1::lSynchArrayPtr] | variable[v1::lSynchArrayPtr + 1] << 8) * 512;
  RunMutations(variable, {
      {"variable length unchanged", [](auto*) {}, kAbfNoError},
      {"negative synch length", [=](auto* f) { Put32(f, synchAt + 4, -2); }, kAbfCorrupted},
      {"synch length beyond the data", [=](auto* f) { Put32(f, synchAt + 12, INT32_MAX); }, kAbfCorrupted},
      {"synch starts at the limits",
       [=](auto* f) {
         // The lengths stay valid, so the samples can still be found. The distance between these
         // starts is 4294967295, which a signed 32-bit difference cannot hold.
         Put32(f, synchAt, INT32_MIN);
         Put32(f, synchAt + 8, INT32_MAX);
         PutF32(f, v1::fSynchTimeUnit, 1e30f);
       },
       kAbfNoError},
      {"synch size differs from the sweep count", I32At(v1::lSynchArraySize, 1), kAbfNoError},
  });
}

// An episodic header alone (about 6 KB) claims up to two billion sweeps;
// sweeps of no samples take no bytes, so only the rule that an episode holds
// a sample of every channel keeps the count within what the file holds
// (readers and front ends loop over every sweep).
TEST(AbfHostile, TheSweepCountNeverExceedsWhatTheFileHolds) {
  struct Case {
    const char* what;
    int mode, channels;
    std::int64_t samplesPerEpisode, episodes;
    AbfStatus expected;
  };
  // Each file really holds one sample per channel, 2 bytes times the channels, whatever its header
  // claims. With 16 channels, 15 values per episode are one short of a full sample; with 2
  // channels, 2 values and 1 episode match the data exactly.
  const Case cases[] = {
      {"two billion sweeps of fewer values than channels", 5, 2, 1, INT32_MAX, kAbfCorrupted},
      {"two billion empty sweeps", 5, 1, 0, INT32_MAX, kAbfCorrupted},
      {"fixed-length events, empty", 2, 3, 2, 1 << 20, kAbfCorrupted},
      {"fixed-length events, fewer values than channels", 4, 16, 15, 1000, kAbfCorrupted},
      {"a billion one-sample sweeps", 5, 1, 1, 1 << 30, kAbfCorrupted},
      {"no sweeps at all", 5, 2, 0, 0, kAbfNoError},
      {"the one sweep the file holds", 5, 2, 2, 1, kAbfNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Abf1File spec;
    spec.mode = c.mode;
    spec.channels = c.channels;
    spec.sweeps = 1;
    spec.samples = 1;
    Abf1Image image = MakeAbf1(spec);
    // Set after MakeAbf1 has laid out the data, so only the claims change and not the contents.
    image.header.I32(v1::lNumSamplesPerEpisode, c.samplesPerEpisode);
    image.header.I32(v1::lActualEpisodes, c.episodes);
    const std::vector<std::uint8_t> bytes = image.Build();
    ASSERT_LT(bytes.size(), 6144u + 64u);
    OpenedAbf o(bytes);
    ASSERT_EQ(o.status, c.expected);
    if (o.status != kAbfNoError) continue;
    std::uint32_t sweeps = 0;
    ASSERT_EQ(GetAbfSweepCount(o.get(), &sweeps), kAbfNoError);
    // Widened to 64 bits before multiplying, so a huge count cannot wrap into a passing one. For
    // the last case it is 1 * 2 * 2 = 4 against 4 bytes of data.
    EXPECT_LE(std::uint64_t{sweeps} * c.channels * 2, bytes.size() - 6144);
  }
}

TEST(AbfHostile, Abf2MutationsAreRefusedOrReadSafely) {
  Abf2File spec;
  spec.adcs = {Abf2Adc{3, 4}, Abf2Adc{3, 4}};
  spec.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}, {1, 0, 2, 0, 0, 50, 0}};
  spec.epochDigital = {1, 2};
  spec.synch = {{0, 200}, {1000, 200}};
  // Blocks in this file: Protocol 1, Adc 2, Dac 3, EpochPerDac 4, Epoch 5, Strings 6, Data 7 and
  // 8, Synch 9. They shift when the spec changes, so the offsets below are read back from the
  // descriptors.
  std::vector<std::uint8_t> base = MakeAbf2(spec);
  auto block = [&](std::size_t d) { return static_cast<std::size_t>(Abf2Block(base, d)) * 512; };
  const std::size_t strings = block(v2::Strings), protocol = block(v2::Protocol), adc = block(v2::Adc),
                    epd = block(v2::EpochPerDac);
  // The count sits 8 bytes into a descriptor, after block and record size, and is 64 bits wide.
  auto entries = [](std::size_t descriptor, std::int64_t v) {
    return [=](std::vector<std::uint8_t>* f) { Put64(f, descriptor + 8, v); };
  };
  auto blockAt = [](std::size_t descriptor, std::int64_t v) {
    return [=](std::vector<std::uint8_t>* f) { Put32(f, descriptor, v); };
  };
  // The ADC count (1 << 32) + 2 has 2 in its low 32 bits, the true number of ADCs, and the file
  // opens. Block numbers such as 0x80000000 are past INT32_MAX and would turn negative in a signed
  // 32-bit variable.
  std::vector<Mutation> mutations = {
      {"unchanged", [](auto*) {}, kAbfNoError},
      {"strings beyond the file", blockAt(v2::Strings, 5000), kAbfCorrupted},
      {"string bytes beyond the file", [=](auto* f) { Put32(f, strings + 16, 1 << 30); }, kAbfCorrupted},
      {"four billion strings", [=](auto* f) { Put32(f, strings + 8, 0xFFFFFFFF); }, kAbfNoError},
      {"no string bytes", [=](auto* f) { Put32(f, strings + 16, 0); }, kAbfNoError},
      {"protocol beyond the file", blockAt(v2::Protocol, 0xFFFFFFFF), kAbfCorrupted},
      {"no ADC", entries(v2::Adc, 0), kAbfCorrupted},
      {"17 ADCs", entries(v2::Adc, 17), kAbfCorrupted},
      {"negative ADC count", entries(v2::Adc, -1), kAbfCorrupted},
      {"ADC count above 32 bits", entries(v2::Adc, (std::int64_t(1) << 32) + 2), kAbfNoError},
      {"ADC records beyond the file", blockAt(v2::Adc, 4000), kAbfCorrupted},
      {"DAC count beyond the file", entries(v2::Dac, 1 << 30), kAbfCorrupted},
      {"negative DAC count", entries(v2::Dac, -3), kAbfCorrupted},
      {"no DAC", entries(v2::Dac, 0), kAbfNoError},
      {"epoch-per-DAC count beyond the file", entries(v2::EpochPerDac, 1 << 29), kAbfCorrupted},
      {"epoch count beyond the file", entries(v2::Epoch, 1 << 29), kAbfCorrupted},
      {"negative epoch count", entries(v2::Epoch, -1), kAbfCorrupted},
      // Episodic files locate their sweeps from the sweep count and length.
      {"acquisition length beyond the file", entries(v2::Data, 1 << 30), kAbfNoError},
      {"data block beyond the file", blockAt(v2::Data, 1 << 20), kAbfCorrupted},
      {"data block past 31 bits", blockAt(v2::Data, 0x80000000), kAbfCorrupted},
      {"too many sweeps", [](auto* f) { Put32(f, 12, 0x80000001); }, kAbfCorrupted},
      {"synch beyond the file", blockAt(v2::Synch, 70000), kAbfCorrupted},
      {"zero sequence interval", [=](auto* f) { PutF32(f, protocol + 2, 0); }, kAbfCorrupted},
      {"zero resolution", [=](auto* f) { Put32(f, protocol + 118, 0); }, kAbfCorrupted},
      {"NaN instrument scale of the second ADC",
       [=](auto* f) { PutF32(f, adc + 128 + 40, std::numeric_limits<float>::quiet_NaN()); }, kAbfCorrupted},
      {"instrument scale and programmable gain of the second ADC of 1e-38",
       [=](auto* f) {
         // ADC records are 128 bytes: adc + 128 is the second one, + 40 its instrument scale and +
         // 28 its programmable gain. Each is a finite float, but dividing by both gives a scale of
         // about 3e72.
         PutF32(f, adc + 128 + 40, 1e-38f);
         PutF32(f, adc + 128 + 28, 1e-38f);
       },
       kAbfCorrupted},
      {"mode 9", [=](auto* f) { Put16(f, protocol, 9); }, kAbfCorrupted},
      {"string indexes at the limits",
       [=](auto* f) {
         // Indexes count from 1, so turning INT32_MIN into a position by subtracting 1 overflows
         // in 32 bits. The file opens, and the name and units queries have to cope with all three.
         Put32(f, adc + 74, INT32_MIN);
         Put32(f, adc + 78, INT32_MAX);
         Put32(f, adc + 128 + 74, -1);
       },
       kAbfNoError},
      {"epoch-per-DAC records naming absent epochs and DACs",
       [=](auto* f) {
         // Records are 48 bytes apart: the first now names epoch -1 of DAC 32767, the second epoch
         // 10 with the longest durations. Exercise asks for epochs -1 to 10, so both numbers come
         // up.
         Put16(f, epd, -1);
         Put16(f, epd + 2, 32767);
         Put16(f, epd + 48, 10);
         Put16(f, epd + 48 + 4, 6);
         Put32(f, epd + 48 + 14, INT32_MAX);
         Put32(f, epd + 48 + 18, INT32_MAX);
       },
       kAbfNoError},
  };
  RunMutations(base, mutations);

  // Gap-free files take their length from the count in the Data descriptor, so the 1 << 30 that
  // opens in the episodic table above is refused here. The entries helper can be reused because
  // descriptor offsets are fixed.
  Abf2File gap;
  gap.mode = 3;
  gap.samples = 500;
  RunMutations(MakeAbf2(gap), {
      {"gap-free unchanged", [](auto*) {}, kAbfNoError},
      {"gap-free data beyond the file", entries(v2::Data, 1 << 30), kAbfCorrupted},
      {"gap-free data count above 31 bits", entries(v2::Data, 0x80000000), kAbfCorrupted},
  });
}

// Float samples that are no finite number read as 0, in both versions and
// whether a channel's samples lie side by side or interleaved with another
// channel's; the samples around them keep their values.
TEST(AbfHostile, FloatSamplesThatAreNotFiniteReadAsZero) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  // Samples 3 to 5 are replaced; 2 and 6 are checked as their neighbours.
  constexpr int kFirstBad = 3;
  for (bool abf2 : {false, true}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::string(abf2 ? "ABF2, " : "ABF1, ") + std::to_string(channels) + " channel(s)");
      std::vector<std::uint8_t> bytes;
      std::size_t data = 0;
      if (abf2) {
        Abf2File spec;
        spec.floatData = true;
        spec.adcs.assign(static_cast<std::size_t>(channels), Abf2Adc{3, 4});
        bytes = MakeAbf2(spec);
        data = static_cast<std::size_t>(Abf2Block(bytes, v2::Data)) * 512;
      } else {
        Abf1File spec;
        spec.floatData = true;
        spec.channels = channels;
        bytes = MakeAbf1(spec).Build();
        std::int32_t block;
        std::memcpy(&block, bytes.data() + v1::lDataSectionPtr, 4);
        data = static_cast<std::size_t>(block) * 512;
      }
      // Sweep 1 starts the data; its values are multiplexed over the channels.
      for (int c = 0; c < channels; ++c) {
        for (int j = 0; j < 3; ++j) {
          // Value j of channel c sits at index (3 + j) * channels + c, 4 bytes each: with 2
          // channels, j = 1 and c = 1 give index 9, byte 36.
          PutF32(&bytes, data + static_cast<std::size_t>(((kFirstBad + j) * channels + c) * 4), bad[j]);
        }
      }
      OpenedAbf o(bytes);
      ASSERT_EQ(o.status, kAbfNoError);
      for (int c = 0; c < channels; ++c) {
        AbfStatus s;
        const std::vector<double> v = ReadAll(o.get(), 1, c, &s);
        ASSERT_EQ(s, kAbfNoError);
        ASSERT_GT(v.size(), static_cast<std::size_t>(kFirstBad + 4));
        for (int i = kFirstBad - 1; i <= kFirstBad + 3; ++i) {
          const bool replaced = i >= kFirstBad && i < kFirstBad + 3;
          // Float data needs no ADC scaling; the 1e-12 takes pA to A. Sample 2 of channel 0 is
          // 10.5 pA, so 1.05e-11, and neighbours differ by 2.5e-13, far above the tolerance.
          const double expected = replaced ? 0.0 : RawFloat(1, c, i) * 1e-12;
          EXPECT_NEAR(v[static_cast<std::size_t>(i)], expected, 1e-20) << "channel " << c << " sample " << i;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- a file shrinking

// A file that shrinks after it was opened: reads of the missing bytes report
// a corrupted file instead of returning whatever the buffer held, and what
// is still there still reads exactly.
TEST(AbfTruncation, FileShrinkingAfterOpenGivesCorruptedNotStaleValues) {
  Abf1File spec;
  spec.samples = 200000;  // more than one read-ahead buffer per sweep
  std::vector<std::uint8_t> bytes = MakeAbf1(spec).Build();
  OpenedAbf o(bytes);
  ASSERT_EQ(o.status, kAbfNoError);
  // Leaves the header and the first 150000 samples of sweep 1, at 2 bytes each; sweep 2 is gone
  // completely.
  ASSERT_EQ(truncate(o.file.path().c_str(), 6144 + 2 * 150000), 0);
  std::vector<double> v(200000);
  // 10 V over 32768 counts, then pA to A: sample 0 of sweep 1 is -8081 counts, about -2.47e-12.
  auto expect = [&](int sweep, std::int64_t i) { return RawInt(sweep, 0, i) * 10.0 / 32768 * 1e-12; };
  // Sample 150000 is the first missing one: 149000 + 1000 ends right before it and reads, 140000 +
  // 20000 runs past it. Good reads placed after refused ones show that a failure does not spoil
  // the next read.
  struct Case {
    int sweep;
    std::int64_t first, count;
    AbfStatus status;
  } cases[] = {
      {1, 0, 1000, kAbfNoError},           {1, 140000, 20000, kAbfCorrupted}, {2, 0, 10, kAbfCorrupted},
      {1, 149000, 1000, kAbfNoError},      {1, 0, 200000, kAbfCorrupted},     {1, 100, 10, kAbfNoError},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    // Clears what an earlier read left, so that old values cannot satisfy the comparison below.
    std::fill(v.begin(), v.end(), 0.0);
    EXPECT_EQ(ReadAbfSamples(o.get(), 0, c.first, c.count, v.data()), c.status) << c.first;
    if (c.status) continue;
    for (std::int64_t i = 0; i < c.count; ++i)
      ASSERT_NEAR(v[static_cast<std::size_t>(i)], expect(c.sweep, c.first + i), 1e-20) << c.first + i;
  }
}

}  // namespace
}  // namespace abftest
