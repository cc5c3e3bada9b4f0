// Behaviour of the ABF reader on synthetic files.
#include "readers/common/reader_common.h"
#include "tests/readers/abf/abf_test_util.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

namespace abftest {
namespace {

// Builds ABF 1 and ABF 2 images in memory, opens them through the reader's C-style functions and
// compares statuses, texts, sample values and times with worked-out expectations. A typical test
// fills an Abf1File or Abf2File, patches header fields or sections of the image, opens the bytes
// through OpenedAbf, selects a sweep and then queries. That order matters: patches must land
// before Build, and sweep-dependent queries answer kAbfNoSweep until SelectAbfSweep has succeeded.
// Sweeps count from 1; channels, DACs, epochs and samples count from 0. Expected samples are
// rebuilt from RawInt or RawFloat, scaled by this constant, the gains and the unit prefix.
constexpr double kCount = 10.0 / 32768;  // volts per ADC count of the fixtures

// ---------------------------------------------------------------- status texts

TEST(AbfStatusText, KnownCodesCopyTheirTextCutToTheBuffer) {
  // The table runs from code 0 to 21 without code 1.
  struct Case {
    AbfStatus code;
    const char16_t* text;
  } cases[] = {
      {0, u"ABF: No error."},
      {2, u"ABF: Out of memory."},
      {3, u"ABF: String parameter expected."},
      {4, u"ABF: The file is corrupted."},
      {5, u"ABF: A file is already open."},
      {6, u"ABF: No file is open."},
      {7, u"ABF: The file contains no data."},
      {8, u"ABF: No sweep is selected."},
      {9, u"ABF: Invalid annotation number."},
      {10, u"ABF: Invalid channel number."},
      {11, u"ABF: Invalid delta number."},
      {12, u"ABF: Invalid sweep number."},
      {13, u"ABF: Invalid epoch number."},
      {14, u"ABF: Invalid identifier number."},
      {15, u"ABF: Invalid user parameter number."},
      {16, u"ABF: Invalid sweep section."},
      {17, u"ABF: Invalid file type."},
      {18, u"ABF: Invalid file version."},
      {19, u"ABF: Invalid tag number."},
      {20, u"ABF: There is no epoch table in the file."},
      {21, u"ABF: Stimulus was disabled."},
  };
  AbfPtr f = NewAbf();
  for (const Case& c : cases) {
    char16_t buf[64];
    EXPECT_EQ(GetAbfStatusText(f.get(), c.code, buf, 64), 1) << c.code;
    EXPECT_EQ(std::u16string(buf), c.text) << c.code;
    // Ten units hold nine characters and the terminator, so "ABF: No error." becomes "ABF: No e".
    // A cut text still counts as success and returns 1.
    char16_t cut[10];
    EXPECT_EQ(GetAbfStatusText(f.get(), c.code, cut, 10), 1);
    EXPECT_EQ(std::u16string(cut), std::u16string(c.text).substr(0, 9));
    // With room for one unit the terminator alone fits. The '#' put there beforehand shows that
    // the zero was really written.
    char16_t one[1] = {u'#'};
    EXPECT_EQ(GetAbfStatusText(f.get(), c.code, one, 1), 1);
    EXPECT_EQ(one[0], 0);
  }
}

// An unknown code returns 0 yet still fills the buffer with a fallback text, whereas an unusable
// buffer returns 0 and is left alone. Callers therefore can't take 0 to mean that nothing was
// written.
TEST(AbfStatusText, UnknownCodesAndBadBuffers) {
  AbfPtr f = NewAbf();
  // 22 is the first value past the known codes; -1 and 1000 cover a negative and a distant one.
  for (AbfStatus code : {22, -1, 1000}) {
    char16_t buf[64];
    EXPECT_EQ(GetAbfStatusText(f.get(), code, buf, 64), 0);
    EXPECT_EQ(std::u16string(buf), u"ABF: Unknown status.");
    // Eight units leave seven characters of the fallback, "ABF: Un", so the cut works the same way
    // as for known codes.
    char16_t cut[8];
    EXPECT_EQ(GetAbfStatusText(f.get(), code, cut, 8), 0);
    EXPECT_EQ(std::u16string(cut), u"ABF: Un");
  }
  // Code 0 is a known one, so the 0 returned below comes from the null pointer or the zero size
  // and not from the code.
  char16_t buf[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetAbfStatusText(f.get(), 0, nullptr, 10), 0);
  EXPECT_EQ(GetAbfStatusText(f.get(), 0, buf, 0), 0);
  EXPECT_EQ(buf[0], u'#');
}

// The object has to keep the system's error from the failed open, because the text is asked for in
// a later call. The expected strings are the Linux wording, and the second case relies on /tmp
// being a directory.
TEST(AbfStatusText, SystemErrorOfAFailedOpenSurvivesForTheText) {
  struct Case {
    std::string path;
    const char16_t* text;
  } cases[] = {
      {"/nonexistent-folder/x.abf", u"No such file or directory"},
      {"/tmp", u"Is a directory"},
  };
  for (const Case& c : cases) {
    // A new object for each path keeps the error of the first case from passing for that of the
    // second.
    AbfPtr f = NewAbf();
    std::u16string name = Widen(c.path);
    ASSERT_EQ(OpenAbfFile(f.get(), name.c_str()), kAbfOsError);
    char16_t buf[64];
    EXPECT_EQ(GetAbfStatusText(f.get(), kAbfOsError, buf, 64), 1);
    EXPECT_EQ(std::u16string(buf), c.text);
    // Having an error text to report doesn't make the object open: queries still answer
    // kAbfNotOpen.
    std::uint32_t count;
    EXPECT_EQ(GetAbfChannelCount(f.get(), &count), kAbfNotOpen);
  }
}

// ---------------------------------------------------------------- opening

TEST(AbfOpen, RefusesWhatIsNotAnAbfFileWithItsStatus) {
  // Builds an otherwise default ABF 1 file, so that the version number is the one thing that
  // differs between these cases.
  auto abf1 = [](float version) {
    Abf1File spec;
    spec.version = version;
    return MakeAbf1(spec).Build();
  };
  // Damages the strings section of a valid ABF 2 file. The section starts at its block number
  // times 512; the first four bytes are the signature, and the byte after them is the low byte of
  // the section's version.
  auto abf2Strings = [](const char* signature, int version) {
    std::vector<std::uint8_t> f = MakeAbf2({});
    std::size_t at = Abf2Block(f, v2::Strings) * 512;
    std::memcpy(f.data() + at, signature, 4);
    f[at + 4] = static_cast<std::uint8_t>(version);
    return f;
  };
  // Starting from a valid 1.83 file means that nothing but the four signature bytes can cause the
  // refusal.
  std::vector<std::uint8_t> notAbf = abf1(1.83f);
  std::memcpy(notAbf.data(), "ABF1", 4);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    AbfStatus expected;
  } cases[] = {
      {"other signature", notAbf, kAbfBadFileType},
      {"empty file", {}, kAbfBadFileType},
      {"three bytes", {'A', 'B', 'F'}, kAbfBadFileType},
      {"version 2.0 in an ABF 1 file", abf1(2.0f), kAbfBadFileVersion},
      {"version 0.9", abf1(0.9f), kAbfBadFileVersion},
      {"strings signature", abf2Strings("SSCX", 1), kAbfBadFileVersion},
      {"strings version", abf2Strings("SSCH", 2), kAbfBadFileVersion},
      {"valid 1.83", abf1(1.83f), kAbfNoError},
      {"valid ABF2", MakeAbf2({}), kAbfNoError},
  };
  // A refused file must leave the object without an open file, and an accepted one must answer
  // queries. The conditional below works because kAbfNoError is 0.
  for (const Case& c : cases) {
    OpenedAbf o(c.bytes);
    EXPECT_EQ(o.status, c.expected) << c.what;
    std::uint32_t n;
    EXPECT_EQ(GetAbfChannelCount(o.get(), &n), c.expected ? kAbfNotOpen : kAbfNoError) << c.what;
  }
}

// Follows one object through a refused null name, a first file, a refused second open, a close and
// a reopen. The object must be closed before it takes another file.
TEST(AbfOpen, NameAlreadyOpenAndReopen) {
  AbfPtr f = NewAbf();
  EXPECT_EQ(OpenAbfFile(f.get(), nullptr), kAbfNoFileName);
  TempFile a(MakeAbf1({}).Build());
  Abf2File spec2;
  // Five sweeps tell the second file from the first, so the count read after the reopen shows
  // which file the object really holds.
  spec2.sweeps = 5;
  TempFile b(MakeAbf2(spec2));
  std::u16string na = a.widePath(), nb = b.widePath();
  ASSERT_EQ(OpenAbfFile(f.get(), na.c_str()), kAbfNoError);
  // Selecting a sweep in the first file prepares the kAbfNoSweep check below: if the selection
  // outlived the close, the sample count would succeed there.
  ASSERT_EQ(SelectAbfSweep(f.get(), 2), kAbfNoError);
  // The refused open must not replace the first file, even though the name given is a good one.
  EXPECT_EQ(OpenAbfFile(f.get(), nb.c_str()), kAbfAlreadyOpen);
  CloseAbfFile(f.get());
  ASSERT_EQ(OpenAbfFile(f.get(), nb.c_str()), kAbfNoError);
  std::uint32_t count = 0, samples = 0;
  EXPECT_EQ(GetAbfSweepCount(f.get(), &count), kAbfNoError);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(GetAbfSweepSampleCount(f.get(), &samples), kAbfNoSweep) << "a new file starts without a sweep";
  // A null object is reported as not open, although the file name is valid. Deleting and closing a
  // null object, below, must simply return.
  EXPECT_EQ(OpenAbfFile(nullptr, na.c_str()), kAbfNotOpen);
  DeleteAbfFile(nullptr);
  CloseAbfFile(nullptr);
}

// The open check has to come before anything else in these functions. The outputs are left
// uninitialised, since the test looks at the status alone.
TEST(AbfOpen, EveryQueryAnswersNotOpenWithoutAFile) {
  AbfPtr owner = NewAbf();
  AbfFile* f = owner.get();
  std::uint32_t u;
  double d;
  std::int32_t i1, i2, i3;
  std::int64_t l1, l2;
  char text[16];
  // Wrapping the calls in functions of one type lets a single loop check them; a failure is
  // reported by its position in this list, counted from 0.
  std::vector<std::function<AbfStatus()>> queries = {
      [&] { return GetAbfChannelCount(f, &u); },
      [&] { return GetAbfChannelNumber(f, 0, &u); },
      [&] { return GetAbfChannelName(f, 0, text, 16); },
      [&] { return GetAbfChannelUnits(f, 0, text, 16); },
      [&] { return GetAbfSweepCount(f, &u); },
      [&] { return SelectAbfSweep(f, 1); },
      [&] { return GetAbfSweepSampleCount(f, &u); },
      [&] { return GetAbfSweepStartTime(f, &d); },
      [&] { return GetAbfOperationMode(f, &u); },
      [&] { return GetAbfSampleInterval(f, &d); },
      [&] { return GetAbfSplitClock(f, &d, &u); },
      [&] { return GetAbfEpoch(f, 0, 0, &i1, &i2, &d, &i3); },
      [&] { return GetAbfEpochOffset(f, &u); },
      [&] { return GetAbfEpochWindow(f, 0, 0, &l1, &l2); },
      [&] { return GetAbfHoldingLevel(f, 0, &d); },
      [&] { return ReadAbfSamples(f, 0, 0, 1, &d); },
      [&] { return GetAbfFileVersion(f, &d); },
  };
  for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(queries[i](), kAbfNotOpen) << "query " << i;
}

// Lets the n-th allocation of an open fail, for n = 1, 2, 3 and so on, until n lies beyond the
// allocations the open makes and it succeeds. Each failure must give kAbfOutOfMemory and leave an
// object that can open the same file afterwards.
TEST(AbfOpen, EveryFailedAllocationGivesOutOfMemoryAndLeavesTheObjectEmpty) {
  Abf2File spec2;
  spec2.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}};
  spec2.epochDigital = {0};
  Abf1File list;
  list.sweeps = 3;
  std::vector<std::vector<std::uint8_t>> files = {MakeAbf2(spec2), MakeAbf1(list).Build()};
  {
    // The third file has a user list switched on, so whatever allocations the list adds to an open
    // get their turn to fail as well.
    Abf1Image im = MakeAbf1(list);
    im.header.I16(v1::nULEnable, 1);
    im.header.I16(v1::nULParamToVary, 7);
    im.header.Text(v1::sULParamValueList, 256, "1,2,3", '\0');
    files.push_back(im.Build());
  }
  for (const auto& bytes : files) {
    TempFile file(bytes);
    std::u16string name = file.widePath();
    bool sawSuccess = false;
    // The bound of 40 keeps the loop finite. An open that needs 39 or more allocations would run
    // out of tries and trip the sawSuccess check, in which case the bound has to grow.
    for (long n = 1; n < 40 && !sawSuccess; ++n) {
      AbfPtr f = NewAbf();
      // Armed after NewAbf, so that the count starts with the allocations of the open and not with
      // that of the object.
      ArmReaderAllocationFailure(n);
      AbfStatus s = OpenAbfFile(f.get(), name.c_str());
      // Disarmed before any check, since the reopen below has to be able to allocate.
      ArmReaderAllocationFailure(0);
      if (s == kAbfNoError) {
        sawSuccess = true;
        continue;
      }
      EXPECT_EQ(s, kAbfOutOfMemory) << "allocation " << n;
      std::uint32_t count;
      EXPECT_EQ(GetAbfChannelCount(f.get(), &count), kAbfNotOpen);
      // Reopening on the same object, not a new one, is what shows that the failed attempt left no
      // half-open state behind.
      EXPECT_EQ(OpenAbfFile(f.get(), name.c_str()), kAbfNoError) << "reopen after failure " << n;
    }
    // Without this check a reader that failed for every n tried would pass unnoticed.
    EXPECT_TRUE(sawSuccess);
  }
  // A non-null start value makes the check below meaningful: CreateAbfFile has to overwrite it
  // with null when it fails. The pointer is not dereferenced.
  AbfFile* f = reinterpret_cast<AbfFile*>(1);
  ArmReaderAllocationFailure(1);
  EXPECT_EQ(CreateAbfFile(&f), kAbfOutOfMemory);
  EXPECT_EQ(f, nullptr);
}

// ---------------------------------------------------------------- versions

// The telegraph gain of an old header (autosample fields) replaces the
// extended header's below 1.65; a header up to 1.5 has no extended part at
// all, whatever bytes follow it in the file.
TEST(AbfVersion, OldHeadersAreConvertedAndTelegraphsUpgraded) {
  // The autosample gain of 2 is expected up to 1.649 and the telegraph gain of 5 from 1.65 on. The
  // pairs 1.5 and 1.501, and 1.649 and 1.65, sit on both sides of the two borders.
  struct Case {
    float version;
    double expectedGain;
  } cases[] = {
      {1.3f, 2}, {1.5f, 2}, {1.501f, 2}, {1.649f, 2}, {1.65f, 5}, {1.83f, 5},
  };
  for (const Case& c : cases) {
    Abf1File spec;
    spec.version = c.version;
    spec.samples = 3000;  // from byte 2048 on, far past where an extended header would end
    Abf1Image im = MakeAbf1(spec);
    // Gain 2 for ADC 0, the input that the test reads.
    im.header.I16(v1::nAutosampleEnable, 1);
    im.header.I16(v1::nAutosampleADCNum, 0);
    im.header.F32(v1::fAutosampleAdditGain, 2);
    // 1.5005 lies between 1.5 and 1.501, so float rounding can't put a case on the wrong side. Up
    // to 1.5 the extended fields are left unwritten, as such a header doesn't have them.
    if (c.version > 1.5005f) {
      im.header.I16(v1::nTelegraphEnable, 1);
      im.header.F32(v1::fTelegraphAdditGain, 5);
    }
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError) << c.version;
    AbfStatus s;
    std::vector<double> v = ReadAll(o.get(), 1, 0, &s);
    ASSERT_EQ(s, kAbfNoError);
    // The gain divides the value, and 1e-12 turns pA into A. A raw count of 1000 is about 0.305
    // before the gain, so gain 2 gives about 0.153 pA and gain 5 about 0.061 pA.
    EXPECT_NEAR(v[0], RawInt(1, 0, 0) * kCount / c.expectedGain * 1e-12, 1e-20) << c.version;
    double version;
    EXPECT_EQ(GetAbfFileVersion(o.get(), &version), kAbfNoError);
    EXPECT_NEAR(version, c.version, 1e-6);
  }
}

// An old header has one waveform and names the DAC it belongs to. With 0 or 1 both waveform and
// user list go to that DAC; with a number out of range, here 5 and -1, the waveform lands on DAC 0
// and the list is not applied.
TEST(AbfVersion, OldHeaderWaveformMovesToTheActiveDac) {
  struct Case {
    std::int32_t activeDac;
    int targetDac;
    bool listMoved;
  } cases[] = {{0, 0, true}, {1, 1, true}, {5, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    Abf1File spec;
    spec.version = 1.5f;
    spec.sweeps = 3;
    Abf1Image im = MakeAbf1(spec);
    Bytes& h = im.header;
    h.I16(v1::nActiveDACChannel, c.activeDac);
    h.I16(v1::nWaveformSourceOld, 1);
    // The old epoch arrays hold 16-bit types and durations and 32-bit float levels, so epoch 1
    // sits at byte offset 2 in the former and 4 in the latter.
    h.I16(v1::nEpochTypeOld + 2, 1);  // epoch 1: step
    h.F32(v1::fEpochInitLevelOld + 4, -70);
    h.F32(v1::fEpochLevelIncOld + 4, 10);
    h.I16(v1::nEpochInitDurationOld + 2, -3);  // sign kept on widening
    h.I16(v1::nEpochDurationIncOld + 2, 20);
    h.I16(v1::nListEnableOld, 1);
    // Parameter 21 + e varies the level of epoch e, so this list addresses epoch 1.
    h.I16(v1::nParamToVaryOld, 21 + 1);
    h.Text(v1::sParamValueListOld, 80, "5,6,7", '\0');
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    ASSERT_EQ(SelectAbfSweep(o.get(), 2), kAbfNoError);
    std::int32_t type = -1, duration = -1, digital = -1;
    double level = 0;
    ASSERT_EQ(GetAbfEpoch(o.get(), c.targetDac, 1, &type, &duration, &level, &digital), kAbfNoError);
    EXPECT_EQ(type, 1);
    // Sweep 2 adds the increment once: -3 + 20 = 17. A start value widened without its sign would
    // give 65533 + 20 instead.
    EXPECT_EQ(duration, -3 + 20);
    // With the list, sweep 2 takes its second value, 6 mV or 0.006 V. Without it the header
    // applies: -70 + 10 = -60 mV.
    EXPECT_NEAR(level, c.listMoved ? 0.006 : -0.060, 1e-12) << c.activeDac;
    // The other DAC has no waveform of its own.
    EXPECT_EQ(GetAbfEpoch(o.get(), 1 - c.targetDac, 1, &type, &duration, &level, &digital), kAbfNoEpochTable);
  }
}

// ---------------------------------------------------------------- scale and units

TEST(AbfScale, UnitsGainsAndFormatGiveSiValues) {
  // A row gives the header fields and the scaling they must lead to. With a signal type of 1 and
  // the telegraph enabled, 0.5 * 4 * 2 * 3 = 12; without the signal conditioner the factor 2 drops
  // out and 6 remains, without the telegraph the 3 drops out and 4 remains, and without both the
  // gain is 2.
  struct Case {
    // A leading letter counts as a prefix depending on its case and on what follows: "pA" loses
    // its p, "Pa" stays whole, and "kV" and "uA" keep their letter with factor 1. "mmHg" loses one
    // m and becomes "mHg".
    const char* units;
    bool floatData;
    float instrumentScale, programmableGain, signalGain, telegraphGain;
    std::int16_t signalType, telegraphEnable;
    // The signal offset is subtracted when there is a signal conditioner: 7 - 3 = 4. Otherwise the
    // instrument offset of 7 stands alone.
    float instrumentOffset, signalOffset;
    double gain;         // expected product of the gains that apply
    double offset;       // expected offset in the file's units
    const char* text;    // expected units text
    double factor;       // expected unit factor
  } cases[] = {
      {"pA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "A", 1e-12},
      {"mV", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "V", 1e-3},
      {"Pa", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "Pa", 1},
      {"FA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "A", 1e15},
      {"m", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "m", 1},
      {"nA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "A", 1e-9},
      {"\xB5V", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "V", 1e-6},
      {"GOhm", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "Ohm", 1e9},
      {"kV", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "kV", 1},
      {"uA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "uA", 1},
      {"PA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "PA", 1},
      {"dB", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "dB", 1},
      {"mmHg", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "mHg", 1e-3},
      {"", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "", 1},
      {"  pA", false, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, "A", 1e-12},  // leading blanks: text and factor agree
      // Gains: signal gain only with a signal conditioner, telegraph only when enabled.
      {"pA", false, 0.5f, 4, 2, 3, 1, 1, 0, 0, 12, 0, "A", 1e-12},
      {"pA", false, 0.5f, 4, 2, 3, 0, 1, 0, 0, 6, 0, "A", 1e-12},
      {"pA", false, 0.5f, 4, 2, 3, 1, 0, 0, 0, 4, 0, "A", 1e-12},
      {"pA", false, 0.5f, 4, 2, 3, 0, 0, 0, 0, 2, 0, "A", 1e-12},
      {"pA", false, 0, 4, 1, 1, 0, 0, 0, 0, 1, 0, "A", 1e-12},  // product 0 counts as 1
      {"mV", false, 1, 1, 1, 1, 1, 0, 7, 3, 1, 4, "V", 1e-3},
      {"mV", false, 1, 1, 1, 1, 0, 0, 7, 3, 1, 7, "V", 1e-3},
      // Float samples are already in the channel's units.
      {"pA", true, 0.5f, 4, 2, 3, 1, 1, 7, 3, 0, 0, "A", 1e-12},
  };
  for (const Case& c : cases) {
    Abf1File spec;
    spec.floatData = c.floatData;
    Abf1Image im = MakeAbf1(spec);
    Bytes& h = im.header;
    h.Text(v1::sADCUnits, 8, c.units);
    h.F32(v1::fInstrumentScaleFactor, c.instrumentScale);
    h.F32(v1::fADCProgrammableGain, c.programmableGain);
    h.F32(v1::fSignalGain, c.signalGain);
    h.F32(v1::fTelegraphAdditGain, c.telegraphGain);
    h.I16(v1::nSignalType, c.signalType);
    h.I16(v1::nTelegraphEnable, c.telegraphEnable);
    h.F32(v1::fInstrumentOffset, c.instrumentOffset);
    h.F32(v1::fSignalOffset, c.signalOffset);
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError) << c.units;
    char text[16];
    ASSERT_EQ(GetAbfChannelUnits(o.get(), 0, text, 16), kAbfNoError);
    EXPECT_STREQ(text, c.text) << c.units;
    AbfStatus s;
    std::vector<double> v = ReadAll(o.get(), 2, 0, &s);
    ASSERT_EQ(s, kAbfNoError);
    for (int i : {0, 1, 99}) {
      // The order matters: the count is divided by the gain, the offset is added in the file's
      // units, and the prefix factor scales the sum. An offset of 4 in an mV channel thus adds
      // 0.004 V. Float samples skip gain and offset and take the prefix factor alone.
      double expected = c.floatData ? RawFloat(2, 0, i) * c.factor
                                    : (RawInt(2, 0, i) * kCount / c.gain + c.offset) * c.factor;
      // The tolerance is relative because the factors span from 1e-12 to 1e15; a fixed one would
      // be far too loose at one end or too strict at the other. An expected 0 has to be met
      // exactly.
      EXPECT_NEAR(v[static_cast<std::size_t>(i)], expected, std::fabs(expected) * 1e-12) << c.units << " " << i;
    }
  }
}

// Checks the two prefix helpers on their own, without a file. They have to agree with each other:
// the factor is 1000 raised to the exponent.
TEST(AbfScale, UnitPrefixHelpers) {
  struct Case {
    const char* units;
    double factor;
    // Counts steps of 1000, so p is -4 and T is 4. "M " is 0, as a prefix needs a unit after it,
    // and so are an empty and a null text.
    std::int32_t exponent;
  } cases[] = {
      {"pA", 1e-12, -4}, {"mV", 1e-3, -1}, {"Pa", 1, 0},  {"FA", 1e15, 5},  {"m", 1, 0},   {"", 1, 0},
      {"TV", 1e12, 4},   {"fA", 1e-15, -5}, {"M ", 1, 0}, {"KV", 1e3, 1},   {"\xB5s", 1e-6, -2},
      {nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so the helper has to return the same double as the literal; a
    // factor multiplied together from rounded steps could miss it in the last bit.
    EXPECT_EQ(GetUnitPrefixFactor(c.units), c.factor) << (c.units ? c.units : "null");
    EXPECT_EQ(GetUnitPrefixExponent(c.units), c.exponent);
  }
}

// The expected texts follow from cutting the field to size - 1 bytes first and dropping leading
// blanks and the prefix afterwards. "pA" with size 2 is cut to "p", which then goes as a prefix
// and leaves "". "   pA" with size 3 is cut to two blanks and also ends empty, although "A" alone
// would have fitted.
TEST(AbfChannelText, UnitsRespectTheBufferAndNeverUnderflow) {
  struct Case {
    const char* field;  // 8-byte units field, blank-padded
    std::int32_t size;
    const char* expected;
  } cases[] = {
      {"pA", 3, "A"},          {"pA", 2, ""},           {"Pa", 2, "P"},         {"mV", 9, "V"},
      {"abcdefgh", 9, "abcdefgh"}, {"abcdefgh", 4, "abc"}, {"abcdefgh", 100, "abcdefgh"},
      {"  abcdef", 9, "abcdef"}, {"   pA", 3, ""},        {"      pA", 2, ""},   {"        ", 9, ""},
      {" m V", 9, "m V"},
  };
  for (const Case& c : cases) {
    Abf1Image im = MakeAbf1({});
    im.header.Text(v1::sADCUnits, 8, c.field);
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    char buf[128];
    // The '#' filling shows any byte written at or beyond the given size; the loop below checks
    // the whole rest of the array.
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(GetAbfChannelUnits(o.get(), 0, buf, c.size), kAbfNoError);
    EXPECT_STREQ(buf, c.expected) << "'" << c.field << "' size " << c.size;
    for (std::int32_t i = c.size; i < 128; ++i) ASSERT_EQ(buf[i], '#') << "wrote past the buffer";
  }
  OpenedAbf o(MakeAbf1({}).Build());
  char buf[2] = {'#', '#'};
  // Size 1 succeeds without writing even a terminator, so a caller must not read the buffer as a
  // string then. Names and status texts differ: they do write the terminator at size 1.
  EXPECT_EQ(GetAbfChannelUnits(o.get(), 0, buf, 1), kAbfNoError);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(GetAbfChannelUnits(o.get(), 0, nullptr, 8), kAbfNoError);
  // The default file has one channel, so index 1 is the first one out of range.
  EXPECT_EQ(GetAbfChannelUnits(o.get(), 1, buf, 2), kAbfBadChannel);
  EXPECT_EQ(GetAbfChannelUnits(o.get(), -1, buf, 2), kAbfBadChannel);
}

// A name fills its ten bytes without a terminator, so the reader has to stop by count. Size 5
// leaves four characters and the NUL, "0123", and size 1 leaves an empty string.
TEST(AbfChannelText, NamesAreCutToTenBytesAndTheBuffer) {
  struct Case {
    const char* field;
    std::int32_t size;
    const char* expected;
  } cases[] = {
      {"0123456789", 32, "0123456789"}, {"0123456789", 5, "0123"}, {"ab", 32, "ab"},
      {"ab", 1, ""},                    {"a b", 32, "a b"},
  };
  for (const Case& c : cases) {
    Abf1Image im = MakeAbf1({});
    im.header.Text(v1::sADCChannelName, 10, c.field);
    im.header.Text(v1::sADCChannelName + 10, 10, "NEXTNEXTNE");  // no NUL between the names
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(GetAbfChannelName(o.get(), 0, buf, c.size), kAbfNoError);
    EXPECT_STREQ(buf, c.expected);
    // The byte just past the given size must still hold the filling.
    EXPECT_EQ(buf[c.size], '#');
  }
}

// ---------------------------------------------------------------- sampling sequence

TEST(AbfSampling, ReorderedSequenceMapsChannelsToTheirPhysicalSettings) {
  // The sampling sequence maps a channel index n to a physical input p. Numbers, names, units and
  // scales are stored by p, while the samples lie interleaved by n; mixing the two up would give
  // plausible but wrong values.
  Abf1File spec;
  spec.channels = 3;
  Abf1Image im = MakeAbf1(spec);
  Bytes& h = im.header;
  // Channel 0 samples input 2, so it must report number 12, name "IN 2", unit nA and scale 4. No
  // entry maps to its own index, which makes a reader that ignores the sequence fail on every
  // channel.
  const int seq[3] = {2, 0, 1};
  const char* units[3] = {"pA", "mV", "nA"};
  const double factors[3] = {1e-12, 1e-3, 1e-9};
  const float scales[3] = {1, 2, 4};
  for (int n = 0; n < 3; ++n) h.I16(v1::nADCSamplingSeq + 2 * n, seq[n]);
  for (int p = 0; p < 3; ++p) {
    // Numbers 10, 11 and 12 differ from both the channel index and the input index, so neither can
    // pass for the logical number.
    h.I16(v1::nADCPtoLChannelMap + 2 * p, 10 + p);
    h.Text(v1::sADCUnits + 8 * p, 8, units[p]);
    h.F32(v1::fInstrumentScaleFactor + 4 * p, scales[p]);
  }
  OpenedAbf o(im.Build());
  ASSERT_EQ(o.status, kAbfNoError);
  for (int n = 0; n < 3; ++n) {
    int p = seq[n];
    std::uint32_t number = 0;
    EXPECT_EQ(GetAbfChannelNumber(o.get(), n, &number), kAbfNoError);
    EXPECT_EQ(number, 10u + static_cast<unsigned>(p));
    char name[16];
    GetAbfChannelName(o.get(), n, name, 16);
    EXPECT_EQ(std::string(name), "IN " + std::to_string(p));
    AbfStatus s;
    std::vector<double> v = ReadAll(o.get(), 2, n, &s);
    ASSERT_EQ(s, kAbfNoError);
    for (int i : {0, 57}) {
      // RawInt takes the channel index n, scale and factor the input p. On channel 0 a count of
      // 1000 gives about 0.305 / 4 * 1e-9, or 7.6e-11 A.
      double expected = RawInt(2, n, i) * kCount / scales[p] * factors[p];
      EXPECT_NEAR(v[static_cast<std::size_t>(i)], expected, std::fabs(expected) * 1e-12) << n;
    }
  }
  std::uint32_t number;
  EXPECT_EQ(GetAbfChannelNumber(o.get(), 3, &number), kAbfBadChannel);
}

// ---------------------------------------------------------------- reading windows

TEST(AbfRead, WindowsAcrossTheBufferBoundaryReadExactValues) {
  // Three channels: the read-ahead buffer holds 43690 int16 frames or 21845
  // float frames, so these windows straddle its boundary.
  for (bool floatData : {false, true}) {
    Abf1File spec;
    spec.channels = 3;
    spec.sweeps = 2;
    // 50000 samples per channel exceed the buffer in both data formats, so a whole sweep can't be
    // served from one filling.
    spec.samples = 50000;
    spec.floatData = floatData;
    OpenedAbf o(MakeAbf1(spec).Build());
    ASSERT_EQ(o.status, kAbfNoError);
    // The windows run in this order on one open file, and a read depends on the buffer the one
    // before it left. Sorting or splitting them would lose the boundary cases: in a float file the
    // first read buffers frames 0 to 21844, and the second asks for 21840 to 21859.
    struct Window {
      int sweep, channel;
      std::int64_t first, count;
    } windows[] = {
        // A read fills the buffer ahead from its start: the next ones start
        // inside the buffered range and end past it.
        {1, 0, 0, 10},    {1, 0, 21840, 20}, {1, 1, 43680, 20},   {1, 2, 49990, 10},
        {1, 0, 43689, 2}, {1, 2, 21844, 2},  {2, 1, 43000, 5000}, {1, 1, 0, 50000},
        {2, 0, 49999, 1}, {1, 2, 21845, 28155}, {2, 2, 0, 1},     {2, 2, 43690, 6310},
    };
    for (const Window& w : windows) {
      // The list goes back and forth between sweeps, so samples buffered for one sweep must not be
      // handed out for the other.
      ASSERT_EQ(SelectAbfSweep(o.get(), w.sweep), kAbfNoError);
      std::vector<double> v(static_cast<std::size_t>(w.count));
      ASSERT_EQ(ReadAbfSamples(o.get(), w.channel, w.first, w.count, v.data()), kAbfNoError);
      for (std::int64_t i = 0; i < w.count; ++i) {
        std::int64_t at = w.first + i;
        double expected = floatData ? RawFloat(w.sweep, w.channel, at) * 1e-12
                                    : RawInt(w.sweep, w.channel, at) * kCount * 1e-12;
        // The check is an ASSERT so that one bad window doesn't report thousands of samples. The
        // extra 1e-30 leaves a little room where the expected value is 0.
        ASSERT_NEAR(v[static_cast<std::size_t>(i)], expected, std::fabs(expected) * 1e-12 + 1e-30)
            << "float " << floatData << " sweep " << w.sweep << " channel " << w.channel << " sample " << at;
      }
    }
  }
}

TEST(AbfRead, SectionAndArgumentChecks) {
  Abf1File spec;
  spec.channels = 2;
  spec.samples = 1000;
  OpenedAbf o(MakeAbf1(spec).Build());
  ASSERT_EQ(o.status, kAbfNoError);
  // Slightly more room than the sweep has samples, so that a request for 1001 values would still
  // fit if it were let through.
  std::vector<double> v(1002);
  // The arguments are valid here, so the status can come from nothing but the missing sweep
  // selection.
  EXPECT_EQ(ReadAbfSamples(o.get(), 0, 0, 1, v.data()), kAbfNoSweep);
  ASSERT_EQ(SelectAbfSweep(o.get(), 1), kAbfNoError);
  // A section must have at least one sample and end within the 1000 of the sweep. The INT64_MAX
  // rows need a check that doesn't add first and count, as 1 + INT64_MAX overflows.
  struct Case {
    std::int32_t channel;
    std::int64_t first, count;
    AbfStatus expected;
  } cases[] = {
      {0, 0, 1000, kAbfNoError},     {1, 999, 1, kAbfNoError},        {0, 0, 1001, kAbfBadSweepSection},
      {0, 999, 2, kAbfBadSweepSection}, {0, 0, 0, kAbfBadSweepSection}, {0, -1, 2, kAbfBadSweepSection},
      {0, 1000, 1, kAbfBadSweepSection}, {0, 1, INT64_MAX, kAbfBadSweepSection},
      {0, INT64_MAX, 1, kAbfBadSweepSection}, {2, 0, 1, kAbfBadChannel}, {-1, 0, 1, kAbfBadChannel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAbfSamples(o.get(), c.channel, c.first, c.count, v.data()), c.expected)
        << c.channel << " " << c.first << " " << c.count;
  // Sweep numbers run from 1 to the sweep count, here 2, so 0 and 3 are the nearest values
  // outside.
  EXPECT_EQ(SelectAbfSweep(o.get(), 0), kAbfBadSweep);
  EXPECT_EQ(SelectAbfSweep(o.get(), 3), kAbfBadSweep);
  EXPECT_EQ(SelectAbfSweep(o.get(), -1), kAbfBadSweep);
}

// ---------------------------------------------------------------- timing

struct TimingCase {
  const char* what;
  // Patches the image after it has been built from spec and before it is opened; an empty function
  // leaves the image as it is.
  std::function<void(Abf1Image*)> setup;
  Abf1File spec;
  std::uint32_t sweeps;
  // An empty list means that the sample count itself is expected to fail with kAbfCorrupted, while
  // the sweep count still works.
  std::vector<std::uint32_t> samples;  // per sweep
  std::vector<double> starts;          // per sweep; NaN: expect kAbfCorrupted
  // Seconds between two samples of the same channel. Two channels at 50 us per value therefore
  // give 100 us.
  double interval;
};

// Shorthand for the timing tables. The variable-length cases pass 0 for sweeps and samples and
// give the length of each sweep in the last argument instead.
Abf1File Spec(int mode, int channels, int sweeps, int samples, std::vector<int> variable = {}) {
  Abf1File s;
  s.mode = mode;
  s.channels = channels;
  s.sweeps = sweeps;
  s.samples = samples;
  s.variableSamples = std::move(variable);
  return s;
}

// Replaces the synch array of an image with the given pairs of start and length. The length counts
// values over all channels, so a sweep of 100 samples on two channels has length 200.
void SetSynch(Abf1Image* im, std::vector<std::pair<int, int>> entries) {
  Bytes synch;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    synch.I32(8 * i, entries[i].first);
    synch.I32(8 * i + 4, entries[i].second);
  }
  // The header field counts entries, not bytes: three pairs are stored as 3 although they take 24
  // bytes.
  im->header.I32(v1::lSynchArraySize, static_cast<std::int64_t>(entries.size()));
  im->header.I32(v1::lSynchArrayPtr, AppendAbf1Section(im, synch.data));
}

// Episodic starts come from the synch array if its length matches the sweep count, else from the
// start-to-start time, else from sweeps laid end to end. Without a time unit, synch starts count
// single values and not frames: with two channels at 50 us, entry 4000 is 0.2 s. Where a mode
// depends on the synch array and has none, the start is kAbfCorrupted while the sweep count still
// works.
TEST(AbfTiming, SweepsSamplesAndStartsInEveryOperationMode) {
  // Marks a start that must not be available. It has to be tested with isnan, because NaN compares
  // unequal to itself.
  const double kNaN = std::nan("");
  // Returns a setup that writes one float. It captures by value because the function is run long
  // after this call has returned.
  auto f32 = [](std::size_t at, float v) { return [=](Abf1Image* im) { im->header.F32(at, v); }; };
  std::vector<TimingCase> cases = {
      {"episodic, start-to-start 0.5 s", f32(v1::fEpisodeStartToStart, 0.5f), Spec(5, 1, 3, 500), 3,
       {500, 500, 500}, {0, 0.5, 1.0}, 50e-6},
      {"episodic, back to back: 1000 values at 100 us",
       [](Abf1Image* im) { im->header.F32(v1::fADCSampleInterval, 100); }, Spec(5, 1, 3, 1000), 3,
       {1000, 1000, 1000}, {0, 0.1, 0.2}, 100e-6},
      {"episodic, two channels back to back", nullptr, Spec(5, 2, 3, 1000), 3, {1000, 1000, 1000},
       {0, 0.1, 0.2}, 100e-6},
      {"episodic, split clock at half the sweep",
       [](Abf1Image* im) {
         // With no clock change given, the second clock takes over at half the sweep: 500 * 100 us
         // + 500 * 200 us = 0.15 s per sweep.
         im->header.F32(v1::fADCSampleInterval, 100);
         im->header.F32(v1::fADCSecondSampleInterval, 200);
       },
       Spec(5, 1, 3, 1000), 3, {1000, 1000, 1000}, {0, 0.15, 0.30}, 100e-6},
      {"episodic, split clock at 300",
       [](Abf1Image* im) {
         // 300 values at 100 us and 700 at 200 us make 0.03 + 0.14 = 0.17 s, the start of sweep 2.
         im->header.F32(v1::fADCSampleInterval, 100);
         im->header.F32(v1::fADCSecondSampleInterval, 200);
         im->header.I32(v1::lClockChange, 300);
       },
       Spec(5, 1, 2, 1000), 2, {1000, 1000}, {0, 0.17}, 100e-6},
      {"episodic, clock change past the sweep is capped",
       [](Abf1Image* im) {
         // A change at 5000 is taken as 1000, the end of the sweep, so no value uses the second
         // clock and the sweep lasts 0.1 s.
         im->header.F32(v1::fADCSampleInterval, 100);
         im->header.F32(v1::fADCSecondSampleInterval, 200);
         im->header.I32(v1::lClockChange, 5000);
       },
       Spec(5, 1, 2, 1000), 2, {1000, 1000}, {0, 0.1}, 100e-6},
      {"episodic, negative clock change",
       [](Abf1Image* im) {
         // A negative change makes the duration, and with it the starts, unusable; sample counts
         // and samples can still be read.
         im->header.F32(v1::fADCSecondSampleInterval, 200);
         im->header.I32(v1::lClockChange, -4);
       },
       Spec(5, 1, 2, 100), 2, {100, 100}, {kNaN, kNaN}, 50e-6},
      {"episodic with synch array, own triggers",
       [](Abf1Image* im) {
         // With a time unit of 10 us, the entry 1000 stands for 0.01 s and 90000 for 0.9 s.
         im->header.F32(v1::fSynchTimeUnit, 10);
         SetSynch(im, {{1000, 100}, {50000, 100}, {90000, 100}});
       },
       Spec(5, 1, 3, 100), 3, {100, 100, 100}, {0.01, 0.5, 0.9}, 50e-6},
      {"episodic with synch array, one trigger, start-to-start 2 s",
       [](Abf1Image* im) {
         // With this trigger setting the first entry alone counts: 1000 values at 50 us are 0.05
         // s, and each further sweep adds the 2 s of the start-to-start time. Entries two and
         // three are passed over.
         im->header.I16(v1::nTriggerAction, 1);
         im->header.F32(v1::fEpisodeStartToStart, 2);
         SetSynch(im, {{1000, 100}, {50000, 100}, {90000, 100}});
       },
       Spec(5, 1, 3, 100), 3, {100, 100, 100}, {0.05, 2.05, 4.05}, 50e-6},
      {"episodic, synch array of another length is ignored",
       [](Abf1Image* im) {
         // One entry for two sweeps can't be matched up, so the start-to-start time of 1 s
         // decides.
         im->header.F32(v1::fEpisodeStartToStart, 1);
         SetSynch(im, {{1000, 100}});
       },
       Spec(5, 1, 2, 100), 2, {100, 100}, {0, 1}, 50e-6},
      {"gap-free", nullptr, Spec(3, 2, 1, 700), 1, {700}, {0}, 100e-6},
      {"gap-free without data", [](Abf1Image* im) { im->header.I32(v1::lActualAcqLength, 0); }, Spec(3, 1, 1, 0),
       0, {}, {}, 50e-6},
      {"fixed-length events with synch array",
       [](Abf1Image* im) { SetSynch(im, {{100, 200}, {4000, 200}}); }, Spec(2, 2, 2, 100), 2, {100, 100},
       {0.005, 0.2}, 100e-6},
      {"fixed-length events without synch array", nullptr, Spec(2, 1, 2, 100), 2, {100, 100}, {kNaN, kNaN},
       50e-6},
      {"high-speed oscilloscope with synch array", [](Abf1Image* im) { SetSynch(im, {{20, 100}, {40, 100}}); },
       Spec(4, 1, 2, 100), 2, {100, 100}, {0.001, 0.002}, 50e-6},
      {"variable length, synch in samples", nullptr, Spec(1, 2, 0, 0, {300, 50, 1000}), 3, {300, 50, 1000},
       {0, 3000 * 50e-6, 3500 * 50e-6}, 100e-6},
      // Synch lengths count values even when starts are in time units.
      {"variable length, synch starts in 10 us units", [](Abf1Image* im) { im->header.F32(v1::fSynchTimeUnit, 10); },
       Spec(1, 1, 0, 0, {500, 1000}), 2, {500, 1000}, {0, 0.05}, 50e-6},
      {"variable length without synch array", [](Abf1Image* im) { im->header.I32(v1::lSynchArraySize, 0); },
       Spec(1, 1, 0, 0, {100, 100}), 2, {}, {kNaN, kNaN}, 50e-6},
  };
  for (const TimingCase& c : cases) {
    Abf1Image im = MakeAbf1(c.spec);
    // The setup has to run before Build, which turns the image into the bytes of the file.
    if (c.setup) c.setup(&im);
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError) << c.what;
    std::uint32_t sweeps = 99;
    ASSERT_EQ(GetAbfSweepCount(o.get(), &sweeps), kAbfNoError);
    EXPECT_EQ(sweeps, c.sweeps) << c.what;
    double interval = 0;
    EXPECT_EQ(GetAbfSampleInterval(o.get(), &interval), kAbfNoError);
    EXPECT_NEAR(interval, c.interval, 1e-15) << c.what;
    // A file without data has no sweeps and skips this loop, so its empty lists are not indexed.
    for (std::uint32_t k = 1; k <= sweeps; ++k) {
      ASSERT_EQ(SelectAbfSweep(o.get(), static_cast<std::int32_t>(k)), kAbfNoError);
      std::uint32_t samples = 0;
      AbfStatus s = GetAbfSweepSampleCount(o.get(), &samples);
      if (c.samples.empty()) {
        EXPECT_EQ(s, kAbfCorrupted) << c.what;
      } else {
        EXPECT_EQ(s, kAbfNoError) << c.what;
        EXPECT_EQ(samples, c.samples[k - 1]) << c.what << " sweep " << k;
        AbfStatus rs;
        std::vector<double> v = ReadAll(o.get(), static_cast<int>(k), 0, &rs);
        EXPECT_EQ(rs, kAbfNoError) << c.what;
        if (!v.empty()) {
          // The last sample depends on both where the sweep begins in the data and how long it is,
          // so an error in either shows up here.
          EXPECT_NEAR(v.back(), RawInt(static_cast<int>(k), 0, samples - 1) * kCount * 1e-12, 1e-20);
        }
      }
      double start = -1;
      s = GetAbfSweepStartTime(o.get(), &start);
      if (std::isnan(c.starts[k - 1])) {
        EXPECT_EQ(s, kAbfCorrupted) << c.what << " sweep " << k;
      } else {
        EXPECT_EQ(s, kAbfNoError) << c.what;
        EXPECT_NEAR(start, c.starts[k - 1], 1e-9) << c.what << " sweep " << k;
      }
    }
  }
}

// Interval and start are given per channel, the header fields per value. With two channels, 200 us
// becomes 400 us and a change at value 300 becomes sample 150. A change of 0 means half the sweep:
// 500 of 1000 values, or sample 250 with two channels.
TEST(AbfTiming, SplitClock) {
  struct Case {
    // A second interval of 0 means that there is no split clock; both outputs are then 0, even
    // with a clock change of 500.
    float second;
    std::int32_t clockChange;
    int channels;
    double interval;
    std::uint32_t start;
    AbfStatus status;
  } cases[] = {
      {0, 0, 1, 0, 0, kAbfNoError},        {0, 500, 1, 0, 0, kAbfNoError},
      {200, 0, 1, 200e-6, 500, kAbfNoError}, {200, 0, 2, 400e-6, 250, kAbfNoError},
      {200, 300, 2, 400e-6, 150, kAbfNoError}, {200, -10, 1, 0, 0, kAbfCorrupted},
  };
  for (const Case& c : cases) {
    // Dividing by the channel count keeps a sweep at 1000 values, so the expected starts differ
    // through the conversion alone.
    Abf1Image im = MakeAbf1(Spec(5, c.channels, 1, 1000 / c.channels));
    im.header.F32(v1::fADCSecondSampleInterval, c.second);
    im.header.I32(v1::lClockChange, c.clockChange);
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    double interval = -1;
    std::uint32_t start = 99;
    ASSERT_EQ(GetAbfSplitClock(o.get(), &interval, &start), c.status);
    // On failure the outputs carry no promise, so they aren't compared.
    if (c.status) continue;
    EXPECT_NEAR(interval, c.interval, 1e-15);
    EXPECT_EQ(start, c.start);
  }
}

// The list holds the time from one sweep to the next, so starts are running sums: 0, 1, 1 + 2 = 3,
// 3 + 3 = 6. After the last value, repeat off keeps adding 3 (9, 12), while repeat on begins again
// with 1 and 2 (7, 9).
TEST(AbfTiming, UserListOfStartToStartTimes) {
  struct Case {
    int list;
    bool repeat;
    std::vector<double> starts;
  } cases[] = {
      {0, false, {0, 1, 3, 6, 9, 12}},
      {0, true, {0, 1, 3, 6, 7, 9}},
      {1, false, {0, 1, 3, 6, 9, 12}},
  };
  for (const Case& c : cases) {
    Abf1Image im = MakeAbf1(Spec(5, 1, 6, 10));
    // Far from the values in the list, so a reader that used the header's time instead would be
    // off at sweep 2 already.
    im.header.F32(v1::fEpisodeStartToStart, 100);
    // Selects which of the two user lists is used; flags lie 2 bytes apart and the value texts
    // 256. Either list may carry the start-to-start times.
    std::size_t d = static_cast<std::size_t>(c.list);
    im.header.I16(v1::nULEnable + 2 * d, 1);
    im.header.I16(v1::nULParamToVary + 2 * d, 7);
    im.header.I16(v1::nULRepeat + 2 * d, c.repeat ? 1 : 0);
    // The blanks around the first value and the comma must not disturb the parsing.
    im.header.Text(v1::sULParamValueList + 256 * d, 256, " 1 ,2,3", '\0');
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    for (int k = 1; k <= 6; ++k) {
      ASSERT_EQ(SelectAbfSweep(o.get(), k), kAbfNoError);
      double start = -1;
      ASSERT_EQ(GetAbfSweepStartTime(o.get(), &start), kAbfNoError);
      EXPECT_NEAR(start, c.starts[static_cast<std::size_t>(k - 1)], 1e-12) << "list " << c.list << " sweep " << k;
    }
  }
}

// A mode outside 1 to 5 fails the open itself, so no later query has to deal with one.
TEST(AbfTiming, ModesOutsideTheFormatAreRefused) {
  for (int mode : {0, 6, -1}) {
    OpenedAbf o(MakeAbf1(Spec(mode, 1, 2, 10)).Build());
    EXPECT_EQ(o.status, kAbfCorrupted) << mode;
  }
}

// ---------------------------------------------------------------- epochs (ABF 1.x)

// A waveform on DAC 0: step, ramp, off, step, type 6 (held), pulse train.
Abf1Image EpochFile(int sweeps = 3, int samples = 640) {
  Abf1Image im = MakeAbf1(Spec(5, 1, sweeps, samples));
  Bytes& h = im.header;
  // Source 1 gives DAC 0 an epoch table; with source 2 the same file reports kAbfNoEpochTable.
  h.I16(v1::nWaveformSource, 1);
  h.F32(v1::fDACHoldingLevel, -70);
  // Levels are in mV. Sweep k uses the start value plus k - 1 increments, for level and duration
  // alike. The off epoch has non-zero fields on purpose: they must show up neither in its
  // description nor in the windows of later epochs.
  struct Epoch {
    int type;
    float level, levelInc;
    int duration, durationInc, digital;
  } const epochs[] = {
      {1, -70, 0, 100, 0, 1}, {2, -80, 10, 200, 20, 2}, {0, 33, 1, 999, 9, 3},
      {1, -50, -5, 50, 0, 4}, {6, -20, 0, 10, 0, 5},    {3, 40, 0, 30, 0, 6},
  };
  for (int e = 0; e < 6; ++e) {
    const Epoch& x = epochs[e];
    h.I16(v1::nEpochType + 2 * e, x.type);
    h.F32(v1::fEpochInitLevel + 4 * e, x.level);
    h.F32(v1::fEpochLevelInc + 4 * e, x.levelInc);
    h.I32(v1::lEpochInitDuration + 4 * e, x.duration);
    h.I32(v1::lEpochDurationInc + 4 * e, x.durationInc);
    h.I16(v1::nDigitalValue + 2 * e, x.digital);
  }
  return im;
}

TEST(AbfEpoch, DescriptionsPerSweep) {
  OpenedAbf o(EpochFile().Build());
  ASSERT_EQ(o.status, kAbfNoError);
  // In sweep 3 two increments have been added: the ramp has -80 + 2 * 10 = -60 mV and 200 + 2 * 20
  // = 240 samples, and epoch 3 has -50 - 2 * 5 = -60 mV. Epoch 9 is unused but valid and answers
  // with zeros.
  struct Case {
    int sweep, epoch;
    std::int32_t type, duration;
    double level;
    std::int32_t digital;
  } cases[] = {
      {1, 0, 1, 100, -0.070, 1}, {1, 1, 2, 200, -0.080, 2}, {3, 1, 2, 240, -0.060, 2},
      {2, 2, 0, 0, 0, 0},        // off: everything 0
      {3, 3, 1, 50, -0.060, 4},  {1, 4, 6, 10, -0.020, 5},  {1, 9, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    // Start values that no case expects show that the call really wrote its outputs, the zeros of
    // an off epoch included.
    std::int32_t type = -1, duration = -1, digital = -1;
    double level = 99;
    ASSERT_EQ(GetAbfEpoch(o.get(), 0, c.epoch, &type, &duration, &level, &digital), kAbfNoError);
    EXPECT_EQ(type, c.type) << c.epoch;
    EXPECT_EQ(duration, c.duration) << c.epoch;
    EXPECT_NEAR(level, c.level, 1e-12) << c.epoch;
    EXPECT_EQ(digital, c.digital) << c.epoch;
  }
}

// A sweep begins with a 64th of its samples at the holding level, 640 / 64 = 10, and the epochs
// follow one after another. In sweep 2 epoch 1 covers 110 to 330, as 200 + 20 = 220. The end is
// exclusive.
TEST(AbfEpoch, WindowsStartAfterTheHoldingSixtyFourth) {
  OpenedAbf o(EpochFile(3, 640).Build());
  ASSERT_EQ(o.status, kAbfNoError);
  std::uint32_t offset = 0;
  EXPECT_EQ(GetAbfEpochOffset(o.get(), &offset), kAbfNoSweep);
  // Windows depend on the durations of the epochs before them, so epoch 3 begins at 330 in sweep 2
  // and at 350 in sweep 3. An off epoch is empty, with first equal to end; epoch 9 lies at the end
  // of the waveform, 10 + 100 + 200 + 50 + 10 + 30 = 400.
  struct Case {
    int sweep, epoch;
    std::int64_t first, end;
  } cases[] = {
      {1, 0, 10, 110}, {1, 1, 110, 310}, {2, 1, 110, 330}, {2, 2, 330, 330},
      {2, 3, 330, 380}, {3, 3, 350, 400}, {3, 5, 410, 440}, {1, 9, 400, 400},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    ASSERT_EQ(GetAbfEpochOffset(o.get(), &offset), kAbfNoError);
    EXPECT_EQ(offset, 10u);
    std::int64_t first = -1, end = -1;
    ASSERT_EQ(GetAbfEpochWindow(o.get(), 0, c.epoch, &first, &end), kAbfNoError);
    EXPECT_EQ(first, c.first) << "sweep " << c.sweep << " epoch " << c.epoch;
    EXPECT_EQ(end, c.end) << "sweep " << c.sweep << " epoch " << c.epoch;
  }
  // The offset rounds down: 70000 samples hold for 1093.
  OpenedAbf big(EpochFile(1, 70000).Build());
  ASSERT_EQ(SelectAbfSweep(big.get(), 1), kAbfNoError);
  ASSERT_EQ(GetAbfEpochOffset(big.get(), &offset), kAbfNoError);
  // 70000 / 64 is 1093.75.
  EXPECT_EQ(offset, 1093u);
}

// Several rows break more than one rule, which fixes the order of the checks: a bad DAC is
// reported before a missing sweep, a missing epoch table before a missing sweep, and a missing
// sweep before a bad epoch. The holding level needs no epoch table, so its status can differ in
// the same row.
TEST(AbfEpoch, StatusesInTheirOrder) {
  // Changes the mode and leaves the epoch table in place, so the refusal has to come from the
  // mode.
  auto gapFree = [] {
    Abf1Image im = EpochFile();
    im.header.I16(v1::nOperationMode, 3);
    return im.Build();
  };
  auto noTable = [] {
    Abf1Image im = EpochFile();
    im.header.I16(v1::nWaveformSource, 2);
    return im.Build();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // 0 means that no sweep gets selected.
    int sweep;
    std::int32_t dac, epoch;
    AbfStatus epochStatus, holdingStatus;
  } cases[] = {
      {"DAC 2", EpochFile().Build(), 0, 2, 0, kAbfBadChannel, kAbfBadChannel},
      {"DAC -1", EpochFile().Build(), 1, -1, 0, kAbfBadChannel, kAbfBadChannel},
      {"not episodic", gapFree(), 1, 0, 99, kAbfStimulusDisabled, kAbfStimulusDisabled},
      {"no epoch table", noTable(), 0, 0, 99, kAbfNoEpochTable, kAbfNoSweep},
      {"no sweep", EpochFile().Build(), 0, 0, 99, kAbfNoSweep, kAbfNoSweep},
      {"epoch 10", EpochFile().Build(), 1, 0, 10, kAbfBadEpoch, kAbfNoError},
      {"epoch -1", EpochFile().Build(), 1, 0, -1, kAbfBadEpoch, kAbfNoError},
      {"DAC 1 without waveform", EpochFile().Build(), 1, 1, 0, kAbfNoEpochTable, kAbfNoError},
  };
  for (const Case& c : cases) {
    OpenedAbf o(c.bytes);
    ASSERT_EQ(o.status, kAbfNoError) << c.what;
    if (c.sweep) {
      ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    }
    // The value 7 is a marker; after a refused call the type and the window start must still hold
    // it.
    std::int32_t type = 7, duration = 7, digital = 7;
    double level = 7;
    EXPECT_EQ(GetAbfEpoch(o.get(), c.dac, c.epoch, &type, &duration, &level, &digital), c.epochStatus) << c.what;
    EXPECT_EQ(type, 7) << "nothing written on failure: " << c.what;
    std::int64_t first = 7, end = 7;
    EXPECT_EQ(GetAbfEpochWindow(o.get(), c.dac, c.epoch, &first, &end), c.epochStatus) << c.what;
    EXPECT_EQ(first, 7);
    EXPECT_EQ(GetAbfHoldingLevel(o.get(), c.dac, &level), c.holdingStatus) << c.what;
  }
}

// A value from a user list replaces the computed one, increment included. With "5,6,7" for epoch
// 1, sweep 3 gets 7 mV instead of -60 mV, while its duration stays at 200 + 2 * 20 = 240.
TEST(AbfEpoch, UserListsReplaceLevelsDurationsAndHolding) {
  struct Case {
    const char* what;
    // 21 + e is the level of epoch e, 31 + e its duration and 8 the holding level. 0 stands for a
    // list that is switched off.
    int parameter;
    const char* list;
    // Values may be separated by commas or blanks. Durations are cut toward zero, 250.5 to 250 and
    // -3.7 to -3, and 1e300 has to be limited before the conversion, as an out-of-range double to
    // int conversion is undefined in C++.
    bool repeat;
    int sweep;
    int epoch;               // epoch queried (-1: holding level)
    double level;            // expected level (V), or holding
    std::int32_t duration;   // expected duration (epoch queries)
  } cases[] = {
      {"level of epoch 1, third value", 21 + 1, "5,6,7", false, 3, 1, 0.007, 240},
      {"level of epoch 1, repeat off keeps the last", 21 + 1, "5,6", false, 3, 1, 0.006, 240},
      {"level of epoch 1, repeat on wraps", 21 + 1, "5,6", true, 3, 1, 0.005, 240},
      {"level list for another epoch", 21 + 3, "5,6,7", false, 2, 1, -0.070, 220},
      {"duration of epoch 0, truncated", 31 + 0, "100.9, 250.5", false, 2, 0, -0.070, 250},
      {"duration of epoch 0, negative truncates toward zero", 31 + 0, "-3.7", false, 1, 0, -0.070, -3},
      {"duration beyond the integer range saturates", 31 + 0, "1e300", false, 1, 0, -0.070, INT32_MAX},
      {"holding level", 8, "-60 -50", false, 2, -1, -0.050, 0},
      {"holding level, list off", 0, "-60 -50", false, 2, -1, -0.070, 0},
  };
  for (const Case& c : cases) {
    Abf1Image im = EpochFile(3);
    im.header.I16(v1::nULEnable, c.parameter ? 1 : 0);
    // The switched-off case still names the holding level as its target, so the expected -70 mV
    // shows that the enable flag decides.
    im.header.I16(v1::nULParamToVary, c.parameter ? c.parameter : 8);
    im.header.I16(v1::nULRepeat, c.repeat ? 1 : 0);
    im.header.Text(v1::sULParamValueList, 256, c.list, '\0');
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError) << c.what;
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    double level = 99;
    if (c.epoch < 0) {
      ASSERT_EQ(GetAbfHoldingLevel(o.get(), 0, &level), kAbfNoError);
    } else {
      std::int32_t type, duration, digital;
      ASSERT_EQ(GetAbfEpoch(o.get(), 0, c.epoch, &type, &duration, &level, &digital), kAbfNoError);
      EXPECT_EQ(duration, c.duration) << c.what;
    }
    EXPECT_NEAR(level, c.level, 1e-12) << c.what;
  }
}

// With the inter-episode level on, a sweep holds at the level its predecessor ended on. That is
// the last epoch that counts: off epochs, pulse trains and type 7 are passed over, type 6 stands
// for the holding level, and a step or ramp gives its level for the sweep before.
TEST(AbfEpoch, HoldingBetweenSweepsFollowsTheLastEpoch) {
  struct Case {
    const char* what;
    std::function<void(Bytes*)> change;
    int sweep;
    double holding;
  } cases[] = {
      {"first sweep holds at the holding level", [](Bytes*) {}, 1, -0.070},
      // Epoch 5 is a pulse train and epoch 4 has type 6: held.
      {"last counting epoch of type 6 gives the holding level", [](Bytes*) {}, 2, -0.070},
      {"last counting epoch is a step", [](Bytes* h) { h->I16(v1::nEpochType + 2 * 4, 1); }, 3, -0.020},
      {"ramp level of the sweep before", [](Bytes* h) {
         // With epochs 3 and 4 off, the search goes back past the off epoch 2 to the ramp in epoch
         // 1.
         h->I16(v1::nEpochType + 2 * 3, 0);
         h->I16(v1::nEpochType + 2 * 4, 0);
       }, 3, -0.070},
      {"no counting epoch", [](Bytes* h) {
         // Type 7 remains in epoch 5 and the rest is off, so nothing counts and the holding level
         // applies.
         for (int e = 0; e < 10; ++e) h->I16(v1::nEpochType + 2 * e, e == 5 ? 7 : 0);
       }, 2, -0.070},
  };
  for (const Case& c : cases) {
    Abf1Image im = EpochFile(3);
    im.header.I16(v1::nInterEpisodeLevel, 1);
    c.change(&im.header);
    OpenedAbf o(im.Build());
    ASSERT_EQ(o.status, kAbfNoError);
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    double level = 99;
    ASSERT_EQ(GetAbfHoldingLevel(o.get(), 0, &level), kAbfNoError);
    EXPECT_NEAR(level, c.holding, 1e-12) << c.what;
  }
  // Ramp of epoch 1 as the last counting epoch: its level for the sweep before.
  Abf1Image im = EpochFile(3);
  im.header.I16(v1::nInterEpisodeLevel, 1);
  // Switches off everything after epoch 1, so the ramp is the last epoch left and no pulse train
  // has to be passed over.
  for (int e = 2; e < 10; ++e) im.header.I16(v1::nEpochType + 2 * e, 0);
  OpenedAbf o(im.Build());
  ASSERT_EQ(SelectAbfSweep(o.get(), 3), kAbfNoError);
  double level = 99;
  ASSERT_EQ(GetAbfHoldingLevel(o.get(), 0, &level), kAbfNoError);
  EXPECT_NEAR(level, -0.070, 1e-12);  // -80 + (2 - 1) * 10 mV
}

// ---------------------------------------------------------------- ABF2

TEST(Abf2, ChannelsComeFromTheirRecordsAndStrings) {
  // Unlike ABF 1, the ADC records come in channel order and refer to names and units by their
  // position in the strings section, counted from 1: the pair 3, 4 is "IN 0" and "pA". Position 0
  // means no text.
  Abf2File spec;
  spec.strings = {"Clampex", "p.pro", "IN 0", "pA", "mV", "ABCDEFGHIJKL", "nA", "Cmd 0"};
  spec.adcs = {Abf2Adc{3, 4}, Abf2Adc{0, 5}, Abf2Adc{6, 7}};
  spec.adcs[0].logical = 4;
  spec.adcs[1].logical = 9;
  spec.adcs[2].logical = 2;
  // Scale 0.5 and an enabled telegraph gain of 10 multiply to the expected gain of 5.
  spec.adcs[2].instrumentScale = 0.5f;
  spec.adcs[2].telegraphEnable = 1;
  spec.adcs[2].telegraphGain = 10;
  spec.adcs[1].instrumentOffset = 3;
  spec.sequenceInterval = 300;
  OpenedAbf o(MakeAbf2(spec));
  ASSERT_EQ(o.status, kAbfNoError);
  std::uint32_t count = 0;
  ASSERT_EQ(GetAbfChannelCount(o.get(), &count), kAbfNoError);
  EXPECT_EQ(count, 3u);
  // The twelve-letter name comes back with nine characters although the buffer has 32, so the
  // limit is the reader's and not the caller's.
  struct Expect {
    const char* name;
    const char* units;
    std::uint32_t logical;
    double gain, offset, factor;
  } expect[] = {{"IN 0", "A", 4, 1, 0, 1e-12}, {"", "V", 9, 1, 3, 1e-3}, {"ABCDEFGHI", "A", 2, 5, 0, 1e-9}};
  for (int n = 0; n < 3; ++n) {
    char name[32], units[32];
    std::uint32_t logical = 0;
    ASSERT_EQ(GetAbfChannelName(o.get(), n, name, 32), kAbfNoError);
    ASSERT_EQ(GetAbfChannelUnits(o.get(), n, units, 32), kAbfNoError);
    ASSERT_EQ(GetAbfChannelNumber(o.get(), n, &logical), kAbfNoError);
    EXPECT_STREQ(name, expect[n].name);
    EXPECT_STREQ(units, expect[n].units);
    EXPECT_EQ(logical, expect[n].logical);
    AbfStatus s;
    std::vector<double> v = ReadAll(o.get(), 2, n, &s);
    ASSERT_EQ(s, kAbfNoError);
    // The offset of 3 on channel 1 is in mV and is added before the factor, which makes it 0.003
    // V.
    double expected = (RawInt(2, n, 5) * kCount / expect[n].gain + expect[n].offset) * expect[n].factor;
    EXPECT_NEAR(v[5], expected, std::fabs(expected) * 1e-12) << n;
  }
  double interval = 0;
  ASSERT_EQ(GetAbfSampleInterval(o.get(), &interval), kAbfNoError);
  // The interval is already per channel, so three channels must not multiply it. The exact
  // comparison also rules out dividing by the channel count and multiplying back if that rounds.
  EXPECT_EQ(interval, 300 / 1e6) << "the sequence interval, exactly";
}

TEST(Abf2, StringIndexesOutsideTheSectionGiveEmptyTexts) {
  // Includes 0, negative values and both ends of the 32-bit range, where computing index - 1
  // without a prior check would overflow for INT32_MIN.
  for (std::int32_t index : {0, -1, 7, 1000000, INT32_MAX, INT32_MIN}) {
    Abf2File spec;
    spec.adcs = {Abf2Adc{index, index}};
    OpenedAbf o(MakeAbf2(spec));
    ASSERT_EQ(o.status, kAbfNoError) << index;
    char name[16], units[16];
    ASSERT_EQ(GetAbfChannelName(o.get(), 0, name, 16), kAbfNoError);
    ASSERT_EQ(GetAbfChannelUnits(o.get(), 0, units, 16), kAbfNoError);
    EXPECT_STREQ(name, "") << index;
    EXPECT_STREQ(units, "") << index;
  }
  // A text count larger than the texts present, and a last text without its NUL.
  Abf2File spec;
  std::vector<std::uint8_t> f = MakeAbf2(spec);
  // The section starts at its block number times 512. Byte 8 onwards holds the number of texts and
  // byte 16 onwards their total size, both low byte first.
  std::size_t at = Abf2Block(f, v2::Strings) * 512;
  f[at + 8] = 0xFF;
  f[at + 9] = 0xFF;
  f[at + 10] = 0xFF;  // about 16 million texts claimed
  std::uint32_t total = f[at + 16] | f[at + 17] << 8;
  // This writes the low byte alone, so it lowers the size by one as long as that byte isn't 0.
  // With a fixture whose size is a multiple of 256, the high byte would have to change too.
  f[at + 16] = static_cast<std::uint8_t>(total - 1);  // drop the final NUL of "mV"
  OpenedAbf o(f);
  ASSERT_EQ(o.status, kAbfNoError);
  char units[16];
  ASSERT_EQ(GetAbfChannelUnits(o.get(), 0, units, 16), kAbfNoError);
  // The unit of channel 0 comes from a text before the damaged end, so it must still be found: the
  // search has to be bounded by the bytes present and not by the claimed count.
  EXPECT_STREQ(units, "A");
}

// Fixture with epochs on two DACs. An epoch-per-DAC record reads: epoch, DAC, type, level, level
// increment, duration, duration increment. The first one is therefore epoch 1 on DAC 0, a type 2
// from -80 with steps of 10, lasting 2000 samples and 100 more per sweep.
Abf2File EpochAbf2() {
  Abf2File spec;
  spec.sweeps = 3;
  spec.samples = 6400;
  spec.strings = {"Clampex", "p.pro", "IN 0", "pA", "Cmd 0", "mV", "nA"};
  // The second number is the position of the unit text: DAC 0 is in mV and DAC 1 in nA, so the
  // same stored level scales differently.
  spec.dacs = {Abf2Dac{-70, 6}, Abf2Dac{0.5f, 7}};
  for (int d = 2; d < 8; ++d) spec.dacs.push_back(Abf2Dac{0, 6, 0});
  // Records in no particular order.
  spec.epochsPerDac = {
      {1, 0, 2, -80, 10, 2000, 100}, {0, 0, 1, -70, 0, 1000, 0}, {0, 1, 1, 2, 1, 300, 0},
      {2, 0, 0, 5, 0, 777, 0},       {3, 0, 1, -40, 0, 500, 0},
  };
  // Three epoch records, for epochs 0 to 2. Epoch 3 is thus described for DAC 0 but has no digital
  // value, which gives the half-known epoch that the tests ask for.
  spec.epochDigital = {1, 2, 3};
  return spec;
}

// An epoch needs both its epoch-per-DAC record and its epoch record. When one is missing the
// status is kAbfBadEpoch, but the outputs are partly written, unlike in ABF 1, so callers must
// check the status before using them. An epoch number out of range writes nothing.
TEST(Abf2, EpochsComeFromTheEpochPerDacRecords) {
  OpenedAbf o(MakeAbf2(EpochAbf2()));
  ASSERT_EQ(o.status, kAbfNoError);
  struct Case {
    int sweep;
    std::int32_t dac, epoch;
    AbfStatus status;
    std::int32_t type, duration;
    double level;
    std::int32_t digital;
  } cases[] = {
      {1, 0, 0, kAbfNoError, 1, 1000, -0.070, 1},
      {3, 0, 1, kAbfNoError, 2, 2200, -0.060, 2},
      {1, 1, 0, kAbfNoError, 1, 300, 2e-9, 1},  // DAC 1 in nA
      {2, 1, 0, kAbfNoError, 1, 300, 3e-9, 1},
      {1, 0, 2, kAbfNoError, 0, 0, 0.005, 3},   // type 0: duration 0, level as recorded
      // No epoch record 3: duration and level written, then 13.
      {1, 0, 3, kAbfBadEpoch, 99, 500, -0.040, 99},
      // Epoch record but no epoch-per-DAC record: digital written too.
      {1, 1, 1, kAbfBadEpoch, 99, 0, 0, 2},
      {1, 0, 9, kAbfBadEpoch, 99, 0, 0, 99},
      {1, 0, 10, kAbfBadEpoch, 99, 99, 99, 99},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectAbfSweep(o.get(), c.sweep), kAbfNoError);
    // 99 marks outputs that were left untouched; the table expects it back for the fields a
    // refused call doesn't reach.
    std::int32_t type = 99, duration = 99, digital = 99;
    double level = 99;
    EXPECT_EQ(GetAbfEpoch(o.get(), c.dac, c.epoch, &type, &duration, &level, &digital), c.status)
        << c.dac << "/" << c.epoch;
    EXPECT_EQ(type, c.type) << c.dac << "/" << c.epoch;
    EXPECT_EQ(duration, c.duration) << c.dac << "/" << c.epoch;
    EXPECT_NEAR(level, c.level, 1e-12) << c.dac << "/" << c.epoch;
    EXPECT_EQ(digital, c.digital) << c.dac << "/" << c.epoch;
  }
  ASSERT_EQ(SelectAbfSweep(o.get(), 2), kAbfNoError);
  std::int64_t first = 0, end = 0;
  ASSERT_EQ(GetAbfEpochWindow(o.get(), 0, 1, &first, &end), kAbfNoError);
  // The holding part is 6400 / 64 = 100 samples, and epoch 0 takes 1000. In sweep 2 epoch 1 lasts
  // 2000 + 100 samples, so its window is 1100 to 3200.
  EXPECT_EQ(first, 100 + 1000);
  EXPECT_EQ(end, first + 2100);
  // The epochs GetAbfEpoch refuses have no window either; nothing is written.
  for (auto [dac, epoch] : {std::pair{0, 3}, std::pair{1, 1}, std::pair{0, 9}}) {
    std::int64_t unset = -1, unsetEnd = -1;
    EXPECT_EQ(GetAbfEpochWindow(o.get(), dac, epoch, &unset, &unsetEnd), kAbfBadEpoch) << dac << "/" << epoch;
    EXPECT_EQ(unset, -1) << dac << "/" << epoch;
    EXPECT_EQ(unsetEnd, -1) << dac << "/" << epoch;
  }
  double holding = 0;
  ASSERT_EQ(GetAbfHoldingLevel(o.get(), 0, &holding), kAbfNoError);
  EXPECT_NEAR(holding, -0.070, 1e-12);
  ASSERT_EQ(GetAbfHoldingLevel(o.get(), 1, &holding), kAbfNoError);
  // 0.5 nA needs a far smaller tolerance than the mV levels: 1e-12 would accept an error of 0.2
  // percent here.
  EXPECT_NEAR(holding, 0.5e-9, 1e-18);
}

TEST(Abf2, DacQueriesStopAtTheDacCount) {
  Abf2File spec = EpochAbf2();
  // Drops the DAC records and keeps the epoch records for DAC 1. Those must not make DAC 1 valid,
  // because the number of DAC records sets the limit.
  spec.dacs.resize(1);
  OpenedAbf o(MakeAbf2(spec));
  ASSERT_EQ(o.status, kAbfNoError);
  ASSERT_EQ(SelectAbfSweep(o.get(), 1), kAbfNoError);
  std::int32_t type, duration, digital;
  double level;
  EXPECT_EQ(GetAbfEpoch(o.get(), 0, 0, &type, &duration, &level, &digital), kAbfNoError);
  EXPECT_EQ(GetAbfEpoch(o.get(), 1, 0, &type, &duration, &level, &digital), kAbfBadChannel);
  EXPECT_EQ(GetAbfHoldingLevel(o.get(), 1, &level), kAbfBadChannel);
  // A file without DAC records still opens and its sweeps can be selected; DAC 0 is then out of
  // range as well.
  spec.dacs.clear();
  OpenedAbf none(MakeAbf2(spec));
  ASSERT_EQ(none.status, kAbfNoError);
  ASSERT_EQ(SelectAbfSweep(none.get(), 1), kAbfNoError);
  EXPECT_EQ(GetAbfHoldingLevel(none.get(), 0, &level), kAbfBadChannel);
}

// Missing epoch sections give kAbfBadEpoch for epochs 0 to 9, not kAbfNoEpochTable as for an ABF 1
// DAC without a waveform. The duration is set to 0 even though the call fails.
TEST(Abf2, WithoutEpochSectionsEveryEpochIsUnknown) {
  Abf2File spec = EpochAbf2();
  spec.epochsPerDac.clear();
  spec.epochDigital.clear();
  OpenedAbf o(MakeAbf2(spec));
  ASSERT_EQ(o.status, kAbfNoError);
  ASSERT_EQ(SelectAbfSweep(o.get(), 1), kAbfNoError);
  for (std::int32_t e = 0; e < 10; ++e) {
    std::int32_t type = 99, duration = 99, digital = 99;
    double level = 99;
    EXPECT_EQ(GetAbfEpoch(o.get(), 0, e, &type, &duration, &level, &digital), kAbfBadEpoch);
    EXPECT_EQ(duration, 0);
  }
}

TEST(Abf2, GapFreeVariableLengthAndFloatFiles) {
  Abf2File gap;
  gap.mode = 3;
  gap.samples = 1234;
  gap.adcs = {Abf2Adc{3, 4}, Abf2Adc{3, 4}};
  Abf2File variable;
  variable.mode = 1;
  // Pairs of start and length: the sweeps have 300 and 40 samples and start at 10 and 900
  // intervals of 100 us, or 0.001 s and 0.09 s.
  variable.synch = {{10, 300}, {900, 40}};
  Abf2File floats;
  floats.floatData = true;
  struct Case {
    const char* what;
    Abf2File spec;
    std::vector<std::uint32_t> samples;
    std::vector<double> starts;
  } cases[] = {
      {"gap-free", gap, {1234}, {0}},
      {"variable length", variable, {300, 40}, {10 * 100e-6, 900 * 100e-6}},
      {"float samples", floats, {100, 100}, {0, 0.01}},
  };
  for (const Case& c : cases) {
    OpenedAbf o(MakeAbf2(c.spec));
    ASSERT_EQ(o.status, kAbfNoError) << c.what;
    std::uint32_t sweeps = 0;
    ASSERT_EQ(GetAbfSweepCount(o.get(), &sweeps), kAbfNoError);
    // An ASSERT, because the loop below uses the sweep number to index both expectation lists.
    ASSERT_EQ(sweeps, c.samples.size()) << c.what;
    for (std::uint32_t k = 1; k <= sweeps; ++k) {
      AbfStatus s;
      std::vector<double> v = ReadAll(o.get(), static_cast<int>(k), 0, &s);
      ASSERT_EQ(s, kAbfNoError) << c.what;
      EXPECT_EQ(v.size(), c.samples[k - 1]) << c.what;
      // Sample 7 exists in each of these sweeps, the shortest having 40 samples. The 1e-12 stands
      // for the pA of the channel.
      double expected = c.spec.floatData ? RawFloat(static_cast<int>(k), 0, 7) * 1e-12
                                         : RawInt(static_cast<int>(k), 0, 7) * kCount * 1e-12;
      EXPECT_NEAR(v[7], expected, std::fabs(expected) * 1e-12) << c.what;
      double start = -1;
      ASSERT_EQ(GetAbfSweepStartTime(o.get(), &start), kAbfNoError);
      EXPECT_NEAR(start, c.starts[k - 1], 1e-12) << c.what;
    }
  }
}

}  // namespace
}  // namespace abftest
