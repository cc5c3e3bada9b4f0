// Builds the seed corpus of every fuzz target in a folder of the build:
// files made by the tests' fixture writers and by the program's own writers,
// the inputs that once hung or stalled the program, and the real recordings
// of the shared data folder (read from there, never kept in the sources).
//
//   make_corpus <corpus folder> [<shared data folder>]
//
// Each target gets <corpus folder>/<target>/ with one file per seed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "analysis/event_list.h"
#include "analysis/event_table_file.h"
#include "analysis/kinetic_model.h"
#include "analysis/preferences.h"
#include "fitting/document.h"
#include "fitting/event_table_reader.h"
#include "fitting/event_writers.h"
#include "fitting_ui/fit_preferences.h"
#include "numerics/hmm/hmm.h"
#include "platform/wmf/wmf.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/readers/abf/abf_fixtures.h"
#include "tests/readers/korvel/korvel_fixture.h"
#include "tests/readers/pulse/pulse_fixture.h"
#include "tests/support/plenix_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path gCorpus;
int gSeeds = 0;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gCorpus / target;
  fs::create_directories(folder);
  if (!fuzz::WriteWholeFile((folder / name).string(), bytes)) {
    std::fprintf(stderr, "make_corpus: cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
  ++gSeeds;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian fields into a growing file.
void PutLe(Bytes* b, std::size_t at, std::uint64_t v, int bytes) {
  if (b->size() < at + static_cast<std::size_t>(bytes)) b->resize(at + static_cast<std::size_t>(bytes));
  for (int i = 0; i < bytes; ++i) (*b)[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutF32Le(Bytes* b, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutLe(b, at, bits, 4);
}
void PutF64Le(Bytes* b, std::size_t at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutLe(b, at, bits, 8);
}

// ---------------------------------------------------------------- sample files

// An ABF 1 file whose instrument scale factor and programmable gain are 1e-30.
Bytes GainsOf1e30() {
  abftest::Abf1File file;
  abftest::Abf1Image image = abftest::MakeAbf1(file);
  image.header.F32(abftest::v1::fInstrumentScaleFactor, 1e-30f);
  image.header.F32(abftest::v1::fADCProgrammableGain, 1e-30f);
  return image.Build();
}

void AbfSeeds() {
  using namespace abftest;
  Abf1File episodic;
  episodic.channels = 2;
  Seed("abf", "abf1_episodic", MakeAbf1(episodic).Build());
  Abf1File gapFree;
  gapFree.mode = 3;
  gapFree.sweeps = 1;
  gapFree.samples = 400;
  Seed("abf", "abf1_gap_free", MakeAbf1(gapFree).Build());
  Abf1File variable;
  variable.mode = 1;
  variable.channels = 2;
  variable.variableSamples = {120, 80, 30};
  Seed("abf", "abf1_variable_length", MakeAbf1(variable).Build());
  Abf1File old;
  old.version = 1.3f;
  old.floatData = true;
  Seed("abf", "abf1_old_header_float", MakeAbf1(old).Build());
  Abf2File two;
  two.adcs = {Abf2Adc{3, 4}, Abf2Adc{3, 4}};
  two.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}, {1, 0, 2, 0, 0, 50, 0}};
  two.epochDigital = {1, 2};
  two.synch = {{0, 200}, {1000, 200}};
  Seed("abf", "abf2_episodic", MakeAbf2(two));
  Abf2File twoGapFree;
  twoGapFree.mode = 3;
  twoGapFree.samples = 500;
  Seed("abf", "abf2_gap_free", MakeAbf2(twoGapFree));
  // A 6 KB header whose episodes hold fewer values than channels claimed two
  // billion sweeps and made the readers loop over them.
  Abf1File tiny;
  tiny.channels = 2;
  tiny.sweeps = 1;
  tiny.samples = 1;
  Abf1Image claim = MakeAbf1(tiny);
  claim.header.I32(v1::lNumSamplesPerEpisode, 1);
  claim.header.I32(v1::lActualEpisodes, 0x7FFFFFFF);
  Seed("abf", "finding_two_billion_sweeps", claim.Build());
  // Finite gains that take the 16-bit codes beyond single precision: every
  // sample read as an infinity.
  Seed("abf", "finding_gains_of_1e-30", GainsOf1e30());
  Abf2File onHeader;
  Bytes adcOnHeader = MakeAbf2(onHeader);
  PutLe(&adcOnHeader, v2::Adc, 0, 4);
  Seed("abf", "finding_adc_section_on_the_header", adcOnHeader);
}

void PulseSeeds() {
  using namespace pulsefx;
  auto seed = [](const std::string& name, Set set) {
    Files f = Build(&set);
    Seed("pulse", name, fuzz::JoinParts({f.pul, f.pgf, f.dat, f.sol}));
  };
  seed("simple", SimpleSet(3, 16));
  Set big = SimpleSet(2, 8);
  big.pulOrder = Order::Big;
  big.pgfOrder = Order::Big;
  seed("big_endian", big);
  Set solutions = SimpleSet(1, 8);
  solutions.withSolutions = true;
  solutions.solutions = {Solution{1, "bath", {Chemical{140.0f, "NaCl"}, Chemical{2.0f, "CaCl2"}}}};
  seed("with_solutions", solutions);
}

void KorvelSeeds() {
  using namespace korvel_test;
  const std::vector<Block> blocks = SplitIntoBlocks(RampCodes(3000, 7), 1000);
  V5File v5 = OneSegmentV5(blocks);
  v5.channels.push_back(Channel{u"V", u"", u"V", 0});
  v5.series[0].sweeps[0].segments[0].blocks.push_back(SplitIntoBlocks(RampCodes(3000, 9), 1000));
  Seed("korvel", "v5", WriteV5(v5).bytes);
  Seed("korvel", "v4", WriteV4(OneSegmentV4(blocks)).bytes);
  Seed("korvel", "v2", WriteV2(OneSegmentV2(blocks)).bytes);
  Seed("korvel", "v1", WriteV1(OneSegmentV1(blocks)).bytes);
}

// ---------------------------------------------------------------- the analysis program's openers

// The dialog choices that lead each opener's seeds (see fuzz_opener.h): the
// first entries of every combo, and a second channel or mode where the type
// has one.
const Bytes kFirstChoices = {};
const Bytes kSecondChoices = {1, 1, 1, 1, 1, 1};

// A current that steps between 0 and 2 pA every 150 samples, with a little
// ripple, so that detection finds steps.
double StepCurrent(int i) { return ((i / 150) % 2 ? 2e-12 : 0.0) + ((i * 7919) % 13 - 6) * 1e-14; }

void OpenerSeeds(const std::string& target, const std::string& name, const Bytes& file) {
  Seed(target, name, fuzz::JoinParts({kFirstChoices, file}));
  Seed(target, name + "_second_choices", fuzz::JoinParts({kSecondChoices, file}));
}

// Plenix files, little-endian, of `records` records of `channels` channels
// of `count` samples each.
Bytes PlenixFile(int records, int channels, int count) {
  std::vector<ZulRecord> zul(static_cast<std::size_t>(records));
  for (ZulRecord& r : zul) {
    r.name = "record";
    r.count = count;
    r.channels = channels;
    r.samples.resize(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < count; ++i) r.samples[c].push_back(static_cast<float>(StepCurrent(i + 37 * c)));
    }
  }
  return BuildZul(zul, false);
}

// What the simulator writes (the data and the step response), in the
// program's own Plenix layout.
void SimulatedPlenixSeeds() {
  HmmRunRecord run{};
  run.stateCount = 2;
  run.stateValues[0] = {0.0, 0.0, 0.5};
  run.stateValues[1] = {2e-12, 0.0, 0.5};
  run.rates[0][1] = 300;
  run.rates[1][0] = 500;
  run.backgroundNoiseStd = 2e-13;
  run.arOrder = 1;
  run.arCoefficients[0] = 0.2;
  run.simSweepCount = 2;
  run.simSampleCount = 2000 * 4;
  run.simInterval = 2.5e-5 / 4;
  run.simOversampling = 4;
  run.simSeed = 7;
  const std::string dataPath = fuzz::ScratchPath("Data.dat");
  const std::string stepPath = fuzz::ScratchPath("Step.dat");
  FileHandle data = kNoFileHandle, step = kNoFileHandle;
  if (CreateEmptyFile(dataPath.c_str(), "", "") != 0 || CreateEmptyFile(stepPath.c_str(), "", "") != 0 ||
      OpenExistingFile(dataPath.c_str(), &data, 0) != 0 || OpenExistingFile(stepPath.c_str(), &step, 0) != 0) {
    return;
  }
  const bool simulated = SimulateHmmData(&run, data, step) == kHmmOk;
  CloseFileHandle(data);
  CloseFileHandle(step);
  if (!simulated) return;
  OpenerSeeds("open_plenix", "simulated_data", ReadFile(dataPath));
  OpenerSeeds("open_plenix", "simulated_step_response", ReadFile(stepPath));
}

// An Igor binary wave of version 2, little-endian, of float32 (type 2),
// float64 (type 4) or int16 (type 16) points `interval` s apart, with its
// checksum; the points are StepCurrent unless `value` says otherwise.
Bytes IgorWave(std::int16_t type, int points, double interval = 1e-4, double (*value)(int) = StepCurrent) {
  constexpr std::size_t kBinHeader = 16, kWaveHeader = 126, kData = 110;
  const std::size_t bytesPerPoint = type == 16 ? 2 : type == 4 ? 8 : 4;
  Bytes b(kBinHeader + kData + points * bytesPerPoint + 16, 0);
  PutLe(&b, 0, 2, 2);
  PutLe(&b, 2, kWaveHeader + points * bytesPerPoint, 4);
  PutLe(&b, kBinHeader + 0, static_cast<std::uint16_t>(type), 2);
  std::memcpy(&b[kBinHeader + 6], "wave0", 6);
  PutLe(&b, kBinHeader + 42, static_cast<std::uint32_t>(points), 4);
  PutF64Le(&b, kBinHeader + 48, interval);
  for (int i = 0; i < points; ++i) {
    const std::size_t at = kBinHeader + kData + static_cast<std::size_t>(i) * bytesPerPoint;
    if (type == 16) PutLe(&b, at, static_cast<std::uint16_t>(static_cast<std::int16_t>(value(i) * 1e13)), 2);
    else if (type == 4) PutF64Le(&b, at, value(i));
    else PutF32Le(&b, at, static_cast<float>(value(i)));
  }
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < kBinHeader + kWaveHeader; at += 2) sum = static_cast<std::uint16_t>(sum + (b[at] | b[at + 1] << 8));
  PutLe(&b, 14, static_cast<std::uint16_t>(-sum), 2);
  return b;
}

// Steps, with now and then a value beyond single precision (once the
// largest double) and the largest single-precision values.
double BeyondSingle(int i) {
  if (i % 700 == 5) return i % 1400 == 5 ? 1e39 : -1.7976931348623157e308;
  if (i % 900 == 7) return i % 1800 == 7 ? 3.4028234663852886e38 : -3.4028234663852886e38;
  return StepCurrent(i);
}

// Raw continuous choices: byte order, sample type, data offset (2 bytes),
// then the interval, gain and AD scale as doubles.
Bytes RawChoices(std::uint8_t byteOrder, std::uint8_t dataType, std::uint16_t offset) {
  Bytes b = {byteOrder, dataType};
  PutLe(&b, 2, offset, 2);
  PutF64Le(&b, 4, 1e-4);     // s
  PutF64Le(&b, 12, 5e8);     // V/A
  PutF64Le(&b, 20, 0.3125);  // mV per bit
  return b;
}

void OpenerFixtureSeeds() {
  {
    using namespace abftest;
    Abf1File episodic;
    episodic.channels = 2;
    OpenerSeeds("open_abf", "abf1_episodic", MakeAbf1(episodic).Build());
    Abf1File gapFree;
    gapFree.mode = 3;
    gapFree.sweeps = 1;
    gapFree.samples = 4000;
    OpenerSeeds("open_abf", "abf1_gap_free", MakeAbf1(gapFree).Build());
    Abf1File variable;
    variable.mode = 1;
    variable.channels = 2;
    variable.variableSamples = {120, 80, 30};
    OpenerSeeds("open_abf", "abf1_variable_length", MakeAbf1(variable).Build());
    Abf2File two;
    two.adcs = {Abf2Adc{3, 4}, Abf2Adc{3, 4}};
    two.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}, {1, 0, 2, 0, 0, 50, 0}};
    two.synch = {{0, 200}, {1000, 200}};
    OpenerSeeds("open_abf", "abf2_episodic", MakeAbf2(two));
  }
  {
    using namespace pulsefx;
    for (const auto& [name, set] : {std::pair{"simple", SimpleSet(3, 400)}, std::pair{"two_sweeps", SimpleSet(2, 64)}}) {
      Set copy = set;
      Files f = Build(&copy);
      Seed("open_pulse", name, fuzz::JoinParts({kFirstChoices, f.pul, f.pgf, f.dat, f.sol}));
      Seed("open_pulse", std::string(name) + "_second_choices",
           fuzz::JoinParts({kSecondChoices, f.pul, f.pgf, f.dat, f.sol}));
    }
    // A finite sweep scale that takes every sample beyond single precision.
    Set scaled = SimpleSet(2, 400);
    scaled.groups[0].series[0].sweeps[0].scale1 = 1e40;
    Files f = Build(&scaled);
    Seed("open_pulse", "finding_scale_of_1e40", fuzz::JoinParts({kFirstChoices, f.pul, f.pgf, f.dat, f.sol}));
  }
  {
    using namespace korvel_test;
    const std::vector<Block> blocks = SplitIntoBlocks(RampCodes(3000, 7), 1000);
    V5File v5 = OneSegmentV5(blocks);
    v5.channels.push_back(Channel{u"V", u"", u"V", 0});
    v5.series[0].sweeps[0].segments[0].blocks.push_back(SplitIntoBlocks(RampCodes(3000, 9), 1000));
    OpenerSeeds("open_korvel", "v5", WriteV5(v5).bytes);
    OpenerSeeds("open_korvel", "v4", WriteV4(OneSegmentV4(blocks)).bytes);
    OpenerSeeds("open_korvel", "v2", WriteV2(OneSegmentV2(blocks)).bytes);
    OpenerSeeds("open_korvel", "v1", WriteV1(OneSegmentV1(blocks)).bytes);
  }
  OpenerSeeds("open_plenix", "two_records_two_channels", PlenixFile(2, 2, 1500));
  // A record of no samples claiming 2^31-1 channels once made the channel
  // dialog fill a combo until memory ran out.
  Bytes claim = PlenixFile(1, 1, 0);
  PutLe(&claim, 4 + 88, 0x7FFFFFFF, 4);
  OpenerSeeds("open_plenix", "finding_channels_of_an_empty_record", claim);
  SimulatedPlenixSeeds();
  OpenerSeeds("open_igor", "float_wave", IgorWave(2, 3000));
  OpenerSeeds("open_igor", "int16_wave", IgorWave(16, 3000));
  // Finite values beyond what the single-precision buffer holds once read
  // as infinities, and an interval whose times leave the doubles.
  OpenerSeeds("open_igor", "finding_doubles_beyond_single", IgorWave(4, 3000, 1e-4, BeyondSingle));
  OpenerSeeds("open_igor", "finding_interval_of_1e300", IgorWave(2, 3000, 1e300));
  OpenerSeeds("open_igor", "finding_times_beyond_the_doubles", IgorWave(2, 3000, 1e306));
  OpenerSeeds("open_abf", "finding_gains_of_1e-30", GainsOf1e30());
  {
    std::vector<float> largest;
    for (int i = 0; i < 3000; ++i) largest.push_back(static_cast<float>((i / 150) % 2 ? 3.4028234663852886e38 : -3.4028234663852886e38));
    OpenerSeeds("open_plenix", "finding_largest_floats", BuildZul({{"largest", 1e-4f, kFromSamples, kFromSamples, {largest}}}, false));
    OpenerSeeds("open_plenix", "finding_interval_of_3e38", BuildZul({{"long", 3e38f, kFromSamples, kFromSamples, {largest}}}, false));
  }
  Bytes int16s, floats;
  for (int i = 0; i < 3000; ++i) {
    PutLe(&int16s, int16s.size(), static_cast<std::uint16_t>(static_cast<std::int16_t>(StepCurrent(i) * 1e13)), 2);
    PutF32Le(&floats, floats.size(), static_cast<float>(StepCurrent(i)));
  }
  Seed("open_raw", "int16_little", fuzz::JoinParts({RawChoices(1, 0, 0), int16s}));
  Seed("open_raw", "int16_big_offset", fuzz::JoinParts({RawChoices(0, 0, 6), int16s}));
  Seed("open_raw", "float_little", fuzz::JoinParts({RawChoices(1, 1, 0), floats}));
}

// The fitting program's preferences as it writes them: a fresh start's and
// one with settings changed.
void FitPreferencesSeeds() {
  auto written = [](FitDocumentState* document, const char* name) {
    WindowRecord frame{};
    frame.ownerData = document;
    document->frameWindow = &frame;
    const std::string path = fuzz::ScratchPath(name);
    FileReplacement job{};
    if (BeginFileReplacement(path.c_str(), &job) != 0) return Bytes{};
    FileHandle file = job.handle;
    if (!WriteFitPreferences(&frame, &file) || CommitFileReplacement(&job) != 0) return Bytes{};
    return ReadFile(path);
  };
  auto document = std::make_unique<FitDocumentState>();
  ResetFitDocumentState(document.get());
  const Bytes defaults = written(document.get(), "fit_defaults.set");
  if (defaults.empty()) return;
  Seed("fit_preferences", "defaults", defaults);
  const std::string text(defaults.begin(), defaults.end());
  // Cut in the middle: damaged, changes nothing.
  Seed("fit_preferences", "cut", FromText(text.substr(0, text.size() / 2)));
}

// ---------------------------------------------------------------- the analysis program's files

// Three states, one of them open, with fixed and free values mixed.
const char kModel[] =
    "States\r\n"
    "0.00E+00F\t2.00E-14\t6.00E-01U\r\n"
    "0.00E+00\t2.00E-14\t4.00E-01\r\n"
    "3.50E-12U\t5.00E-14\t0.00E+00F\r\n"
    "Noise\r\n"
    "NoiseControl\t1\r\n"
    "StandardDeviation\t2.50E-13\r\n"
    "ARCoefficients\t2.50E-01\r\n"
    "TransitionRate\r\n"
    "0.00E+00\t5.00E+01F\t0.00E+00\t\r\n"
    "2.00E+01\t0.00E+00\t3.00E+02U\t\r\n"
    "0.00E+00\t1.00E+03\t0.00E+00\t\r\n"
    "Simulator\r\n"
    "NumberOfSweeps\t2\r\n"
    "PointsInSweeps\t1000\r\n"
    "SamplingInterval\t2.00E-05\r\n";

// The text the program writes for the document's current state.
template <typename Writer>
Bytes Written(fuzz::FuzzDocument& doc, const char* name, Writer write) {
  const std::string path = fuzz::ScratchPath(name);
  FileReplacement job{};
  if (BeginFileReplacement(path.c_str(), &job) != 0) return {};
  FileHandle file = job.handle;
  if (!write(doc, &file) || CommitFileReplacement(&job) != 0) return {};
  return ReadFile(path);
}

void EventTableSeeds() {
  fuzz::FuzzDocument doc;
  doc.OpenDataFile("first.abf");
  const char* noTable = nullptr;
  OpenDataFileOfType(doc.frame, "second.dat", 0, DataFileKorvel, &noTable, nullptr);
  OpenDataFileOfType(doc.frame, "third.raw", 0, DataFileRawContinuous, &noTable, nullptr);
  const EventRecord events[] = {{0.02, 0, 0, 2e-12, 200, 1, EventTypeEvent},
                                {0.03, 1.5, 2e-12, 0, 300, 0, EventTypeJump},
                                {0.04, 0, 0, 2e-12, 400, 1, EventTypeUnresolved}};
  for (std::int32_t file = 0; file < doc.document->fileTable.count; ++file) {
    EventList* list = &doc.document->fileTable.records[file].sweeps.records[1].events;
    for (const EventRecord& e : events) {
      const std::int32_t i = AppendEvent(doc.frame, list, e.time);
      if (i >= 0) list->records[i] = e;
    }
  }
  const std::string path = fuzz::ScratchPath("seed.evt");
  CopyPathString(doc.document->fileTable.eventFileName, path.c_str());
  doc.document->fileTable.eventsUntitled = 0;
  if (SaveEventTable(doc.frame, false) == 0) {
    Seed("event_table", "three_files", ReadFile(path));
    // The fitting program reads the analysis program's tables too.
    Seed("fit_event_table", "three_files", fuzz::JoinParts({ReadFile(path), {}}));
  }
}

// The table as the fitting program writes it back after reading it; empty
// when it does not read.
Bytes FitWrittenBack(const std::string& text) {
  auto* document = new FitDocumentState{};
  ResetFitDocumentState(document);
  WindowRecord frame{};
  frame.ownerData = document;
  document->frameWindow = &frame;
  const std::string path = fuzz::ScratchPath("fit_seed.evt");
  Bytes written;
  if (AllocateFitDocumentTables(&frame) == 0 &&
      ParseFitEventTableText(&frame, text.c_str(), static_cast<std::int64_t>(text.size()), "seed.evt") &&
      SaveFitEventTable(&frame, path.c_str()) == 0)
    written = ReadFile(path);
  FreeFitDocumentTables(document);
  delete document;
  return written;
}

// The fitting program's table layouts, each with an event list for Import
// Events (sweep, time, amplitudes before and after, level, tag value).
void FitEventTableSeeds() {
  const std::string version5 =
      "5\r\nFile\r\nKorvel\t/data/run 1.kor\t2\t\r\nSweeps\r\n"
      "1\t0.500000\t0.100000\t0.400000\t1.0000000E+00\t2.0000000E+00\r\n"
      "2\t0.600000\t0.000000\t0.600000\t3.0000000E+00\t4.0000000E+00\r\nSegments\r\n"
      "1\t1\t0.100000\t0.400000\t\r\n2\t2\t0.000000\t0.200000\t0.300000\t0.600000\t\r\nEvents\r\n"
      "1\t0.20000000\t0.0000000E+00\t2.0000000E-12\t1\t5.0000000E-01\r\n"
      "1\t0.30000000\t2.0000000E-12\t0.0000000E+00\t0\t0.0000000E+00\r\n"
      "2\t0.10000000\t0.0000000E+00\t2.0000000E-12\t1\t0.0000000E+00\r\n";
  const std::string imported = "1 0.25 0 2e-12 1 0\r\n1 0.35 2e-12 0 0 0\r\n2 0.5 0 4e-12 2 0\r\n";
  const struct {
    const char* name;
    std::string table;
  } tables[] = {
      {"version5", version5},
      {"version2_files", "2\r\nFiles\r\n1\r\n2\r\nSweeps\r\n1 0 1 0 1 0 0\r\n1 0 1 0 1 0 0\r\n2 1 1 0 1 0 0\r\n"
                         "Events\r\n3 0.5 0 1e-12 1 0\r\n"},
      {"version1", "1\r\nSweeps\r\n1 0 1 0 1 0 0\r\nEvents\r\n1 0.5 0 7 1e-12 8 1 0\r\n"},
      {"unversioned", "1 0.01 0 5 2e-12 5 1\r\n1 0.02 2e-12 6 0 6 0\r\n3 0.03 0 7 2e-12 7 1\r\n"},
  };
  for (const auto& t : tables) Seed("fit_event_table", t.name, fuzz::JoinParts({FromText(t.table), FromText(imported)}));
  // One amplitude of 1e300 A made the amplitude histogram's Autoscale turn
  // a quotient that is no number into an integer.
  Seed("fit_event_table", "finding_amplitude_of_1e300",
       fuzz::JoinParts({FromText("5\r\nFile\r\nUndefined\r\nSweeps\r\n1\t1\t0\t1\t0\t0\r\nSegments\r\n"
                                 "Events\r\n1\t0.5\t0\t1e300\t1\t0\r\n"),
                        FromText("1 0.5 -1.7976931348623157e308 1e300 1 0\r\n")}));
  const Bytes written = FitWrittenBack(version5);
  if (!written.empty()) Seed("fit_event_table", "version5_written_back", fuzz::JoinParts({written, FromText(imported)}));
}

void SkmSeeds() {
  const std::string table =
      "class\tamplitude(pA)\tsd\r\n1\t0.0\t0.1\r\n2\t2.0\t0.1\r\nTransition rates follow\r\n1 2 0.5\r\n";
  const std::string dwell =
      "Segment: 1 Dwells: 3 Sampling(ms): 0.1 Start(ms): 0 ClassCount: 2\r\n0\t10\r\n1\t20.5\r\n0\t5\r\n";
  Seed("skm", "one_segment", fuzz::JoinParts({FromText(table), FromText(dwell)}));
}

void KineticModelSeeds() {
  Seed("kinetic_model", "three_states", FromText(kModel));
  fuzz::FuzzDocument doc;
  const char* cursor = kModel;
  if (ReadKineticModelFile(doc.frame, &cursor, kModel + sizeof kModel - 1) == 0) {
    Seed("kinetic_model", "written_back", Written(doc, "model.txt", [](fuzz::FuzzDocument& d, FileHandle* f) {
           return WriteKineticModelFile(d.frame, f) == 0;
         }));
  }
}

void LeakTemplateSeeds() {
  Seed("leak_template", "three_points", FromText("1e-12 2e-12\r\n3e-12\r\n"));
  std::string ramp;
  for (int i = 0; i < 2000; ++i) ramp += std::to_string(i * 1e-15) + "\r\n";
  Seed("leak_template", "a_sweep_long", FromText(ramp));
}

void PreferencesSeeds() {
  auto write = [](fuzz::FuzzDocument& d, FileHandle* f) { return WritePreferences(d.frame, f); };
  fuzz::FuzzDocument doc;
  const Bytes defaults = Written(doc, "defaults.set", write);
  Seed("preferences", "defaults", defaults);
  doc.document->fontSize = 14;
  doc.document->dataSettings.amplitude = 3.75e-12;
  doc.document->sweepHistogram.countsPerTick = 300000;
  doc.document->fileTable.korvelChannel = 15;
  doc.document->dataWindow.savedRect = {-20, 10, 600, 400};
  Seed("preferences", "changed", Written(doc, "changed.set", write));
  // Counts per tick of 500,000, which an older AutoScale stored: the file was
  // refused at the next start and then overwritten with the defaults.
  std::string text(defaults.begin(), defaults.end());
  std::size_t at = 0;
  for (int line = 1; line < 173 && at != std::string::npos; ++line) at = text.find("\r\n", at) + 2;
  if (at != std::string::npos) {
    text.replace(at, text.find("\r\n", at) - at, "500000");
    Seed("preferences", "finding_counts_per_tick", FromText(text));
  }
  // The largest double as the sweep histogram's origin and tick step.
  text.assign(defaults.begin(), defaults.end());
  at = 0;
  for (int line = 1; line < 168 && at != std::string::npos; ++line) at = text.find("\r\n", at) + 2;
  if (at != std::string::npos) {
    for (int skip = 0; skip < 4; ++skip) {
      if (skip == 0 || skip == 3) text.replace(at, text.find("\r\n", at) - at, "1.7976931348623157E+308");
      at = text.find("\r\n", at) + 2;
    }
    Seed("preferences", "finding_largest_histogram_axis", FromText(text));
  }
}

// ---------------------------------------------------------------- metafiles

Bytes Figure() {
  using namespace plat;
  Dc* dc = CreateMetafileDc();
  SetMetafileWindow(dc, DeviceRect{0, 0, 200, 150});
  PenObj* red = CreatePen(PenStyle::Solid, 2, 0xFF0000);
  BrushObj* green = CreateSolidBrush(0x00FF00);
  SelectPen(dc, red);
  SelectBrush(dc, green);
  Rectangle(dc, 10, 10, 90, 60);
  SetClipRect(dc, DeviceRect{0, 0, 120, 150});
  MoveTo(dc, 5, 100);
  LineTo(dc, 190, 110);
  ResetClip(dc);
  FontSpec spec;
  spec.height = -13;
  FontObj* font = CreateFont(spec);
  SelectFont(dc, font);
  SetTextAlign(dc, kAlignBaseline);
  SetBkMode(dc, BkMode::Opaque);
  TextOut(dc, 30, 90, "Amp 5 pA");
  MonoBitmap bitmap;
  bitmap.width = 9;
  bitmap.height = 3;
  bitmap.stride = 2;
  bitmap.bits = {0xAA, 0x80, 0x55, 0x00, 0xFF, 0x80};
  StretchMonoBitmap(dc, bitmap, DeviceRect{100, 20, 150, 40});
  SelectPen(dc, StockBlackPen());
  SelectBrush(dc, StockWhiteBrush());
  SelectFont(dc, StockSystemFont());
  DeletePen(red);
  DeleteBrush(green);
  DeleteFont(font);
  return CloseMetafileDc(dc);
}

// A hundred-odd bytes asking for a font 8,600 units tall and a pen 30,000
// wide: drawing took seconds and a gigabyte before the player cut both.
Bytes HugeFontAndPen() {
  plat::WmfWriter w;
  w.record(plat::kMetaSetWindowExt, {100, 100});
  w.record(plat::kMetaCreateFontIndirect, {-8600, 0, 0, 0, 400, 0, 0, 0, 0});
  w.selectObject(0);
  const std::string text = "MMMMWWWWmmmmwwww";
  Bytes out = {static_cast<std::uint8_t>(text.size()), 0};
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), {50, 0, 10, 0});
  w.recordBytes(plat::kMetaTextOut, out);
  w.record(plat::kMetaCreatePenIndirect, {0, 30000, 0, 0, 0});
  w.selectObject(1);
  w.record(plat::kMetaMoveTo, {50, 0});
  w.record(plat::kMetaLineTo, {50, 100});
  return w.finish();
}

void MetafileSeeds() {
  const Bytes figure = Figure();
  auto header = plat::MakePlaceableHeader(0, 0, 200, 150, 96);
  Bytes placeable(header.begin(), header.end());
  placeable.insert(placeable.end(), figure.begin(), figure.end());
  Seed("wmf_player", "figure", figure);
  Seed("wmf_player", "figure_placeable", placeable);
  Seed("wmf_player", "finding_huge_font_and_pen", HugeFontAndPen());
  auto picture = [](int w, int h, const Bytes& metafile) {
    Bytes out = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h),
                 static_cast<std::uint8_t>(h >> 8)};
    out.insert(out.end(), metafile.begin(), metafile.end());
    return out;
  };
  Seed("clipboard", "figure", picture(200, 150, figure));
  Seed("clipboard", "finding_huge_font_and_pen", picture(40, 30, HugeFontAndPen()));
}

// ---------------------------------------------------------------- shared data

void DataSeeds(const fs::path& data) {
  if (!fs::is_directory(data)) {
    std::fprintf(stderr, "make_corpus: no shared data at %s; the corpus holds the fixtures only\n", data.c_str());
    return;
  }
  for (const char* folder : {"abf1", "abf2", "single_channel"}) {
    if (!fs::is_directory(data / folder)) continue;
    for (const auto& entry : fs::directory_iterator(data / folder)) {
      if (entry.path().extension() != ".abf") continue;
      const Bytes file = ReadFile(entry.path());
      Seed("abf", entry.path().filename().string(), file);
      Seed("open_abf", entry.path().filename().string(), fuzz::JoinParts({kFirstChoices, file}));
    }
  }
  // A recording read as headerless samples from its start.
  if (fs::is_regular_file(data / "single_channel" / "outfinaltest985sined.abf"))
    Seed("open_raw", "abf_as_raw_int16",
         fuzz::JoinParts({RawChoices(1, 0, 0), ReadFile(data / "single_channel" / "outfinaltest985sined.abf")}));
  if (fs::is_directory(data / "ibw")) {
    for (const auto& entry : fs::directory_iterator(data / "ibw")) {
      if (entry.path().extension() == ".ibw")
        Seed("open_igor", entry.path().filename().string(), fuzz::JoinParts({kFirstChoices, ReadFile(entry.path())}));
    }
  }
  // Bundled Pulse recordings: offered as the tree member of a set.
  if (fs::is_directory(data / "heka")) {
    for (const auto& entry : fs::directory_iterator(data / "heka")) {
      if (entry.path().extension() != ".dat") continue;
      const Bytes file = ReadFile(entry.path());
      Seed("pulse", entry.path().filename().string(), fuzz::JoinParts({file, {}, {}, {}}));
      Seed("open_pulse", entry.path().filename().string(), fuzz::JoinParts({kFirstChoices, {}, {}, file, {}}));
    }
  }
  // Dwell lists and event sheets of other programs: refused, but outside input all the same.
  if (fs::is_directory(data / "event_tables")) {
    for (const auto& entry : fs::directory_iterator(data / "event_tables"))
      Seed("fit_event_table", entry.path().filename().string(), fuzz::JoinParts({ReadFile(entry.path()), {}}));
  }
  if (fs::is_directory(data / "qub")) {
    for (const auto& entry : fs::directory_iterator(data / "qub")) {
      if (entry.path().extension() == ".dwt")
        Seed("skm", entry.path().filename().string(), fuzz::JoinParts({{}, ReadFile(entry.path())}));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_corpus <corpus folder> [<shared data folder>]\n");
    return 2;
  }
  gCorpus = argv[1];
  fs::remove_all(gCorpus);
  AbfSeeds();
  PulseSeeds();
  KorvelSeeds();
  EventTableSeeds();
  FitEventTableSeeds();
  SkmSeeds();
  KineticModelSeeds();
  LeakTemplateSeeds();
  PreferencesSeeds();
  MetafileSeeds();
  OpenerFixtureSeeds();
  FitPreferencesSeeds();
  if (argc > 2) DataSeeds(argv[2]);
  std::printf("make_corpus: %d seeds in %s\n", gSeeds, gCorpus.c_str());
  return 0;
}
