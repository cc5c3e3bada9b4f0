// Real recordings written by Clampex, AxoScope, FETCHEX and third-party
// writers, checked against the vendor library's first values, per-sweep
// reference statistics, the vendor's header dumps (epoch tables) and the
// epoch windows of an independent reader.
#include "tests/readers/abf/abf_test_util.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace abftest {
namespace {

namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(HOLMIRA_DATA_DIR); }

// Fails the calling test unless the folder of real files is there.
#define REQUIRE_DATA_DIR()                                                                              \
  ASSERT_TRUE(fs::is_directory(DataDir() / "abf1") && fs::is_directory(DataDir() / "abf2"))           \
      << "The real recordings are missing: expected them under " << DataDir()                         \
      << " (HOLMIRA_DATA_DIR); the realdata tests cannot run without them."

// Binary mode keeps every byte, carriage returns included; ParseAbfinfo strips those itself. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reader returns SI values, so a test divides them by factor before comparing with a
// reference. A pA channel has units "A" and factor 1e-12: a read of -1.3629149e-10 becomes
// -136.29149.
struct Channel {
  const char* units;  // as the reader reports them
  double factor;      // SI per unit of the file (references are in file units)
  double first;       // the vendor library's value of sample 0 of sweep 1 (NaN: none)
};

// One row of expectations. The position of an entry in channels is the channel number passed to
// the reader, so the order must be that of the file.
struct RealFile {
  const char* path;
  double interval;
  std::uint32_t sweeps;
  // With several entries, entry k - 1 belongs to sweep k, so there must be one for each sweep. It
  // is empty only for the file without sweeps, where it is never indexed.
  std::vector<std::uint32_t> samples;  // per sweep; one entry: every sweep
  std::vector<Channel> channels;
  double startSpacing;                 // expected start-to-start of sweeps (NaN: not checked)
  // Feeds the rounding part of VendorTolerance. Only the last row overrides it, with 4, because
  // its first value is given as 3.0928.
  int firstDecimals = 5;               // decimals of the first values given
};

// NaN compares unequal to everything, itself included, so code that meets this marker has to test
// it with std::isnan.
const double kNone = std::nan("");

// Builds a new table on each call, so pointers into it are valid only as long as the caller keeps
// its own copy.
std::vector<RealFile> RealFiles() {
  const Channel pA{"A", 1e-12, kNone}, mV{"V", 1e-3, kNone}, nA{"A", 1e-9, kNone}, V{"V", 1, kNone};
  // Takes the channel by value, which leaves the shared pA, mV, nA and V templates untouched. A
  // row that lists a bare template, such as {pA}, keeps kNone and so skips the first-value check.
  auto with = [](Channel c, double first) {
    c.first = first;
    return c;
  };
  return {
      {"abf1/05210017_vc_abf1.abf", 5e-5, 6, {60000}, {with(pA, -136.29149), with(pA, 11625.36621)}, kNone},
      {"abf1/130618-1-12.abf", 2e-5, 3, {50000}, {with(pA, -188.33015)}, kNone},
      {"abf1/18425108_abf1.abf", 4e-5, 1, {250000}, {with(nA, 0.07935), with(mV, -71.31958)}, kNone},
      {"abf1/File_axon_2.abf", 1e-3, 1, {1200000}, {with(mV, -55.2887)}, kNone},
      {"abf1/File_axon_3.abf", 5e-5, 5, {20644}, {with(V, -0.155), with(mV, -55.0)}, kNone},
      {"abf1/multichannelAbf1WithTags.abf", 5e-5, 187, {1653}, {with(pA, 0.85449), with(mV, -49.9837)}, kNone},
      {"abf1/pclamp11_4ch_abf1.abf", 5e-5, 10, {4000},
       {with(pA, -0.23987), with(pA, -0.08514), with(pA, -0.00763), with(pA, 0.27313)}, kNone},
      {"abf1/abf-v1.abf", 1e-4, 9, {5000}, {pA}, 0.5},
      {"abf1/abf-protocol.pro", 5e-5, 0, {}, {pA}, kNone},
      {"abf2/14o16001_vc_pair_step.abf", 1e-4, 13, {40000}, {with(pA, -25.8789), with(pA, -31.49414)}, kNone},
      {"abf2/16d22006_kim_gapfree.abf", 1e-4, 1, {483000}, {{"dB", 1, 0.01007}, with(mV, 0.13641)}, kNone},
      {"abf2/17o05024_vc_steps.abf", 5e-5, 7, {70000}, {with(pA, -21.3623)}, 3.5},
      {"abf2/18425108.abf", 4e-5, 1, {250000}, {with(nA, 0.07935), with(mV, -71.3501)}, kNone},
      {"abf2/18702001-step.abf", 5e-5, 3, {20000}, {with(pA, -10.49805), {"A", 1, -1.03546}}, kNone},
      {"abf2/2020_06_16_0000.abf", 1e-4, 3, {3540, 70040, 16040}, {with(pA, 0.91553)}, kNone},
      {"abf2/2020_06_16_0001.abf", 1e-4, 2, {22040, 11040}, {with(pA, 0.61035)}, kNone},
      {"abf2/2020_07_29_0062.abf", 1e-4, 1, {184320}, {with(mV, -42.11426), with(pA, -4.27246)}, kNone},
      {"abf2/DM1_0001.abf", 5e-5, 7, {21000}, {with(pA, -2.13623), {"mHg", 1e-3, -1.19019}}, kNone},
      {"abf2/File_axon_7.abf", 2.48e-3, 12, {1615}, {with(pA, -1.48067)}, kNone},
      {"abf2/model_vc_step.abf", 5e-5, 20, {10000}, {with(pA, -140.1367)}, kNone},
      {"abf2/pclamp11_4ch.abf", 5e-5, 10, {4000},
       {with(pA, -0.24017), with(pA, -0.08545), with(pA, -0.00793), with(pA, 0.27313)}, kNone},
      {"abf2/test_0001.abf", 1e-4, 1, {12896},
       {with(mV, -0.24414062), with(mV, -0.36621094), with(mV, 0.18310547), with(nA, -0.18310547),
        with(mV, -0.15258789), with(nA, -0.0061035156), with(mV, -0.061035156), with(V, -0.002746582),
        with(V, -0.002746582), with(V, -0.0021362305), with(V, -0.0030517578), with(V, 0.0021362305),
        with(V, -0.0012207031), with(V, 0.0015258789), with(nA, -0.21362305), {"C", 1, 0.0}},
       kNone},
      {"abf2/abf-v2.abf", 5e-5, 37, {516}, {pA}, 5.0},
      {"single_channel/outfinaltest985sined.abf", 100.136e-6, 1, {99999}, {{"??", 1, 3.0928}}, kNone, 4},
  };
}

// Values written as float computations by the vendor library: allow the
// printed decimals and two float steps of the value.
double VendorTolerance(double reference, double decimals) {
  // For 11625.36621 with 5 decimals this gives 0.000005 + 0.00279, so the float part dominates;
  // for 0.07935 nearly all of the allowance is the rounding of the printed decimals.
  return 0.5 * std::pow(10.0, -decimals) + std::fabs(reference) * 2.4e-7;
}

// The outcome is kept in status because gtest's fatal assertions cannot be used in a constructor;
// each test checks it before going on. The handle exists even after a failed open, which lets
// StatusText ask it for the message.
struct Opened {
  explicit Opened(const fs::path& path) : abf(NewAbf()) {
    std::u16string name = Widen(path.string());
    status = OpenAbfFile(abf.get(), name.c_str());
  }
  AbfPtr abf;
  AbfStatus status;
};

// Goes through every sweep of a file for sample counts and start times, then returns to sweep 1
// for the first sample of each channel.
TEST(RealDataAbf, HeadersSweepsAndFirstValues) {
  REQUIRE_DATA_DIR();
  for (const RealFile& r : RealFiles()) {
    SCOPED_TRACE(r.path);
    Opened o(DataDir() / r.path);
    // A fatal assertion leaves the whole test, so the files after a failing one are not looked at.
    // EXPECT is used where the following steps can go on without the value.
    ASSERT_EQ(o.status, kAbfNoError) << StatusText(o.abf.get(), o.status);
    AbfFile* f = o.abf.get();
    std::uint32_t channels = 0, sweeps = 0;
    ASSERT_EQ(GetAbfChannelCount(f, &channels), kAbfNoError);
    // Has to be fatal, since the loops below use the reader's channel count to index r.channels.
    ASSERT_EQ(channels, r.channels.size());
    double interval = 0;
    ASSERT_EQ(GetAbfSampleInterval(f, &interval), kAbfNoError);
    // The limit is one millionth of the interval, so 5e-5 may be off by 5e-11.
    EXPECT_NEAR(interval, r.interval, r.interval * 1e-6);
    ASSERT_EQ(GetAbfSweepCount(f, &sweeps), kAbfNoError);
    ASSERT_EQ(sweeps, r.sweeps);
    for (std::uint32_t n = 0; n < channels; ++n) {
      char units[16];
      ASSERT_EQ(GetAbfChannelUnits(f, static_cast<std::int32_t>(n), units, sizeof units), kAbfNoError);
      EXPECT_STREQ(units, r.channels[n].units) << "channel " << n;
    }
    double previousStart = 0;
    for (std::uint32_t k = 1; k <= sweeps; ++k) {
      // Sweeps count from 1, channels and samples from 0. The selection is state held by the
      // handle: the sample count, the start time and the sample reads that follow all refer to the
      // sweep selected last.
      ASSERT_EQ(SelectAbfSweep(f, static_cast<std::int32_t>(k)), kAbfNoError);
      std::uint32_t samples = 0;
      ASSERT_EQ(GetAbfSweepSampleCount(f, &samples), kAbfNoError);
      EXPECT_EQ(samples, r.samples.size() == 1 ? r.samples[0] : r.samples[k - 1]) << "sweep " << k;
      double start = 0;
      ASSERT_EQ(GetAbfSweepStartTime(f, &start), kAbfNoError);
      // Sweep 1 has no predecessor, so the spacing is checked from sweep 2 on.
      if (!std::isnan(r.startSpacing) && k > 1) {
        EXPECT_NEAR(start - previousStart, r.startSpacing, 1e-9);
      }
      previousStart = start;
    }
    // The protocol file has nothing to select or read, so its checks end with the header.
    if (sweeps == 0) continue;
    // The loop above left the last sweep selected, while the first values belong to sweep 1.
    ASSERT_EQ(SelectAbfSweep(f, 1), kAbfNoError);
    for (std::uint32_t n = 0; n < channels; ++n) {
      const Channel& c = r.channels[n];
      if (std::isnan(c.first)) continue;
      double v = 0;
      ASSERT_EQ(ReadAbfSamples(f, static_cast<std::int32_t>(n), 0, 1, &v), kAbfNoError);
      EXPECT_NEAR(v / c.factor, c.first, VendorTolerance(c.first, r.firstDecimals)) << "channel " << n;
    }
  }
}

// pyABF's per-sweep point counts, first and last values and population
// standard deviations (file units, 8 decimals).
TEST(RealDataAbf, EverySweepMatchesTheReferenceStatistics) {
  REQUIRE_DATA_DIR();
  // The tables give bare file names without a folder, so names must be unique over all rows; a
  // later duplicate would replace the earlier one here.
  std::map<std::string, const RealFile*> byName;
  // byName points into this vector, which therefore must not change or go away while the map is in
  // use.
  std::vector<RealFile> files = RealFiles();
  for (const RealFile& r : files) byName[fs::path(r.path).filename().string()] = &r;
  std::size_t checked = 0;
  for (const char* folder : {"abf1", "abf2"}) {
    std::ifstream table(DataDir() / folder / "reference" / "sweep_stats_from_pyABF_tests.tsv");
    ASSERT_TRUE(table) << "missing reference table in " << folder;
    std::string line;
    std::string openName;
    std::unique_ptr<Opened> o;
    while (std::getline(table, line)) {
      // Searching backwards from position 0 can match only at the start of the line, so this rfind
      // is a prefix test; it drops the column heading.
      if (line.empty() || line[0] == '#' || line.rfind("file\t", 0) == 0) continue;
      std::istringstream fields(line);
      std::string name;
      int sweep, channel;
      std::uint32_t points;
      double first, last, stdev;
      // Extraction splits at white space, so a file name must contain none. A column that is
      // absent or not a number sets the fail state, which the next line checks.
      fields >> name >> sweep >> channel >> points >> first >> last >> stdev;
      ASSERT_TRUE(fields) << line;
      // Must come before byName[name], which would insert a null pointer for an unknown name.
      ASSERT_TRUE(byName.count(name)) << "no expectations for " << name;
      const RealFile& r = *byName[name];
      // Consecutive lines of one file share the open handle. Lines in another order would still
      // work, only with more opening.
      if (name != openName) {
        o = std::make_unique<Opened>(DataDir() / r.path);
        ASSERT_EQ(o->status, kAbfNoError) << name;
        openName = name;
      }
      SCOPED_TRACE(name + " sweep " + std::to_string(sweep) + " channel " + std::to_string(channel));
      AbfStatus s;
      // The table counts sweeps from 0 and the reader from 1, hence the + 1; channels count from 0
      // in both.
      std::vector<double> v = ReadAll(o->abf.get(), sweep + 1, channel, &s);
      ASSERT_EQ(s, kAbfNoError);
      ASSERT_EQ(v.size(), points);
      double factor = r.channels[static_cast<std::size_t>(channel)].factor;
      double sum = 0;
      for (double& x : v) {
        // Converts in place, so the mean, the deviation and the first and last values below are
        // all in file units.
        x /= factor;
        sum += x;
      }
      double mean = sum / static_cast<double>(v.size());
      double squares = 0;
      for (double x : v) squares += (x - mean) * (x - mean);
      // Dividing by the count, not the count minus one, gives the population figure that the table
      // holds.
      double sd = std::sqrt(squares / static_cast<double>(v.size()));
      EXPECT_NEAR(v.front(), first, VendorTolerance(first, 8));
      EXPECT_NEAR(v.back(), last, VendorTolerance(last, 8));
      // Half a step of the eighth decimal plus a millionth of the value: a deviation of 100 may be
      // off by about 0.0001.
      EXPECT_NEAR(sd, stdev, 0.5e-8 + stdev * 1e-6);
      ++checked;
    }
  }
  // Tables holding nothing but comments and headings would otherwise pass without a single
  // comparison.
  EXPECT_GT(checked, 0u);
}

// The third-party ABF 1.5 file (WinEDR): every sample against the CSV that
// came with it. The CSV holds the current before digitisation (4 decimals),
// so each value agrees with ours within half an ADC step (0.000175 / 2) plus
// the rounding of the last decimal, and the differences average out.
TEST(RealDataAbf, WinEdrFileMatchesItsCsvEverywhere) {
  REQUIRE_DATA_DIR();
  fs::path dir = DataDir() / "single_channel";
  Opened o(dir / "outfinaltest985sined.abf");
  ASSERT_EQ(o.status, kAbfNoError);
  AbfStatus s;
  std::vector<double> v = ReadAll(o.abf.get(), 1, 0, &s);
  ASSERT_EQ(s, kAbfNoError);
  std::ifstream csv(dir / "outfinaltest985sined.csv");
  ASSERT_TRUE(csv);
  std::string line;
  std::size_t i = 0;
  double sumDifference = 0;
  // Ends with the shorter of the two. The check of i after the loop catches a CSV with fewer lines
  // than samples; lines beyond the last sample are not compared.
  while (std::getline(csv, line) && i < v.size()) {
    std::size_t a = line.find(','), b = line.find(',', a + 1);
    // The value is the second column; without a second comma, substr takes the rest of the line.
    // No heading is skipped, and std::stod throws on text that is no number, so the CSV has to
    // begin with data.
    double expected = std::stod(line.substr(a + 1, b - a - 1));
    // The limit is 0.0000875 + 0.00005 = 0.0001375. This channel's factor is 1, so the values need
    // no scaling.
    ASSERT_NEAR(v[i], expected, 0.000175 / 2 + 0.5e-4) << "sample " << i;
    sumDifference += v[i] - expected;
    ++i;
  }
  EXPECT_EQ(i, v.size());
  EXPECT_EQ(v.size(), 99999u);
  // The mean difference is held about 14 times tighter than a single sample, so a small constant
  // offset that passes every line above still fails here.
  EXPECT_NEAR(sumDifference / static_cast<double>(i), 0, 1e-5);
}

TEST(RealDataAbf, ProtocolFileOpensAsAHeaderWithoutData) {
  REQUIRE_DATA_DIR();
  Opened o(DataDir() / "abf1" / "abf-protocol.pro");
  ASSERT_EQ(o.status, kAbfNoError);
  // The count starts at 9 so that a call which left it alone could not pass for 0.
  std::uint32_t sweeps = 9, mode = 0;
  EXPECT_EQ(GetAbfSweepCount(o.abf.get(), &sweeps), kAbfNoError);
  EXPECT_EQ(sweeps, 0u);
  EXPECT_EQ(GetAbfOperationMode(o.abf.get(), &mode), kAbfNoError);
  // Mode 5 is the only one in which the epoch tests below expect the reader to report epochs.
  EXPECT_EQ(mode, 5u);
  // The two refusals differ: selecting a sweep that does not exist gives kAbfBadSweep, while
  // asking for a level with no sweep selected gives kAbfNoSweep.
  EXPECT_EQ(SelectAbfSweep(o.abf.get(), 1), kAbfBadSweep);
  double level;
  EXPECT_EQ(GetAbfHoldingLevel(o.abf.get(), 0, &level), kAbfNoSweep);
}

// ---------------------------------------------------------------- epochs

struct DumpEpoch {
  std::string type;
  // In file units and as of sweep 1; the increment is added once for each further sweep, so level
  // 10 with increment 5 gives 15 in sweep 2.
  double level, levelInc;
  std::int32_t duration, durationInc;
  // Parsed from a text of zeros and ones as a binary number: "0101" gives 5.
  std::int32_t digital;
};
// Filled from three separate places of a dump. Whichever comes first creates the entry, and fields
// that no line sets keep these defaults.
struct DumpDac {
  // Set only by an epoch table heading, so a DAC known just from the settings is passed over by
  // the test.
  bool present = false;
  std::int32_t waveformSource = 0;
  // Stays empty when the settings table has no row for this DAC; its levels then cannot be scaled
  // to SI.
  std::string units;
  double holding = 0;
  std::vector<DumpEpoch> epochs;
};

// Splits at any run of white space, so column widths do not matter, but a name with blanks becomes
// several tokens.
std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream t(line);
  std::vector<std::string> tokens;
  for (std::string w; t >> w;) tokens.push_back(w);
  return tokens;
}

// Wants an optional minus and at least one digit: "-12" passes, "-", "+3" and "1.5" do not. For an
// empty string s[0] is the terminating null, so the answer is false.
bool IsInteger(const std::string& s) {
  std::size_t i = s[0] == '-' ? 1 : 0;
  return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
}

// The epoch tables and DAC settings of an abfinfo dump.
std::map<int, DumpDac> ParseAbfinfo(const std::string& text) {
  // One pass with two pieces of state: inDacTable while settings rows are being read, and current,
  // the DAC whose epoch heading came last. operator[] creates an entry at the first mention of a
  // DAC, so the parts may come in either order.
  std::map<int, DumpDac> dacs;
  std::istringstream in(text);
  std::string line;
  int current = -1;
  bool inDacTable = false;
  const std::string header = "Epoch Output Waveform - Channel ";
  const std::string source = "nWaveformSource[";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> tokens = Tokens(line);
    if (line.rfind("No. sDACChannelName", 0) == 0) {
      inDacTable = true;
      continue;
    }
    if (inDacTable) {
      if (tokens.size() >= 4 && IsInteger(tokens[0])) {
        DumpDac& d = dacs[std::stoi(tokens[0])];
        // Columns are counted from the end, because a channel name with blanks would shift a count
        // from the front. Units are third from last and the holding level is last.
        d.units = tokens[tokens.size() - 3];
        d.holding = std::stod(tokens.back());
        continue;
      }
      // The first line that is no settings row ends the table and falls through to the tests
      // below, as it may itself be an epoch heading or a waveform source.
      inDacTable = false;
    }
    if (line.rfind(header, 0) == 0) {
      current = std::stoi(line.substr(header.size()));
      dacs[current].present = true;
      continue;
    }
    if (line.rfind(source, 0) == 0 && tokens.size() >= 3) {
      // std::stoi stops at the closing bracket, so the number inside the brackets picks the DAC;
      // the value is the last token of the line.
      dacs[std::stoi(line.substr(source.size()))].waveformSource = std::stoi(tokens.back());
      continue;
    }
    // "No. Type InitLevel LevelInc InitDuration DurationInc DigitalBits ..."
    if (current >= 0 && tokens.size() >= 7 && IsInteger(tokens[0]) && IsInteger(tokens[4]) &&
        IsInteger(tokens[5]) && tokens[6].find_first_not_of("01") == std::string::npos) {
      DumpDac& d = dacs[current];
      // Takes a row only if its number is the next one due, starting at 0. This keeps epochs[e]
      // equal to row e and drops repeats and other numeric lines of the same shape.
      if (static_cast<int>(d.epochs.size()) == std::stoi(tokens[0]))
        d.epochs.push_back({tokens[1], std::stod(tokens[2]), std::stod(tokens[3]), std::stoi(tokens[4]),
                            std::stoi(tokens[5]), std::stoi(tokens[6], nullptr, 2)});
    }
  }
  return dacs;
}

// Train and Pulse share number 3, so either word in a dump stands for the same reader type. An
// unknown word gives -1, which the caller reports as a failure.
int EpochTypeNumber(const std::string& name) {
  static const std::map<std::string, int> kTypes = {
      {"Off", 0}, {"Step", 1}, {"Ramp", 2}, {"Train", 3}, {"Pulse", 3}, {"Triangle", 4}, {"Cosine", 5}, {"Biphasic", 7}};
  auto it = kTypes.find(name);
  return it == kTypes.end() ? -1 : it->second;
}

// Takes each dump through two DACs, up to two sweeps and the parsed epochs. The expectation is
// picked in a fixed order: stimulus disabled, no epoch table, epoch not in use, and only then the
// values, because each earlier case decides the status the reader must give.
TEST(RealDataAbf, EpochTablesMatchTheVendorDumps) {
  REQUIRE_DATA_DIR();
  std::size_t compared = 0;
  for (const char* folder : {"abf1", "abf2"}) {
    for (const auto& entry : fs::directory_iterator(DataDir() / folder / "reference")) {
      if (entry.path().extension() != ".abfinfo") continue;
      std::string stem = entry.path().stem().string();
      SCOPED_TRACE(stem);
      std::map<int, DumpDac> dump = ParseAbfinfo(ReadText(entry.path()));
      Opened o(DataDir() / folder / (stem + ".abf"));
      ASSERT_EQ(o.status, kAbfNoError);
      AbfFile* f = o.abf.get();
      std::uint32_t mode = 0, sweeps = 0;
      GetAbfOperationMode(f, &mode);
      GetAbfSweepCount(f, &sweeps);
      bool abf2 = std::string(folder) == "abf2";
      for (int dac = 0; dac < 2; ++dac) {
        // For a DAC that the dump does not mention, operator[] adds a default entry whose present
        // is false, so the next line skips it.
        const DumpDac& d = dump[dac];
        if (!d.present) continue;
        // NaN marks an unknown scale. Levels are then compared only where zero is expected, which
        // needs no scale, and the holding level is not compared.
        double factor = d.units.empty() ? kNone : GetUnitPrefixFactor(d.units.c_str());
        bool allOff = true;
        for (const DumpEpoch& x : d.epochs) allOff = allOff && x.type == "Off";
        // Two sweeps are enough to see each increment applied once.
        for (std::uint32_t sweep = 1; sweep <= std::min<std::uint32_t>(sweeps, 2); ++sweep) {
          ASSERT_EQ(SelectAbfSweep(f, static_cast<std::int32_t>(sweep)), kAbfNoError);
          for (int e = 0; e < 10 && e < static_cast<int>(d.epochs.size()); ++e) {
            SCOPED_TRACE("DAC " + std::to_string(dac) + " sweep " + std::to_string(sweep) + " epoch " +
                         std::to_string(e));
            const DumpEpoch& x = d.epochs[static_cast<std::size_t>(e)];
            // Preset to -9 so that an output the reader leaves alone does not look like a result.
            std::int32_t type = -9, duration = -9, digital = -9;
            double level = -9;
            AbfStatus s = GetAbfEpoch(f, dac, e, &type, &duration, &level, &digital);
            if (mode != 5) {
              EXPECT_EQ(s, kAbfStimulusDisabled);
              continue;
            }
            if (d.waveformSource != 1) {
              EXPECT_EQ(s, kAbfNoEpochTable);
              continue;
            }
            // The dump shows a DAC without any epoch in use as an epoch
            // table even when the file's waveform source says otherwise.
            if (s == kAbfNoEpochTable && allOff) continue;
            int expectedType = EpochTypeNumber(x.type);
            ASSERT_GE(expectedType, 0) << "unknown epoch type " << x.type;
            if (expectedType == 0) {
              // ABF2 files describe only the epochs in use.
              if (abf2) {
                EXPECT_TRUE(s == kAbfBadEpoch || (s == kAbfNoError && type == 0));
              } else {
                EXPECT_EQ(s, kAbfNoError);
                EXPECT_EQ(type, 0);
              }
              // This covers kAbfBadEpoch too: as duration was preset to -9, the reader must write
              // 0 even when it refuses the epoch.
              EXPECT_EQ(duration, 0);
              continue;
            }
            ASSERT_EQ(s, kAbfNoError);
            EXPECT_EQ(type, expectedType);
            // Sweep 1 has the row's own duration and sweep 2 one increment more: 500 with
            // increment 100 gives 500, then 600.
            EXPECT_EQ(duration, x.duration + static_cast<std::int32_t>(sweep - 1) * x.durationInc);
            double expectedLevel = x.level + (sweep - 1) * x.levelInc;
            if (!std::isnan(factor)) {
              // Allows a millionth of a file unit, which for mV is 1e-9 V.
              EXPECT_NEAR(level, expectedLevel * factor, 1e-6 * std::fabs(factor));
            } else if (expectedLevel == 0) {
              EXPECT_EQ(level, 0);
            }
            // The dump's digital column is a per-DAC pattern of later header
            // revisions, not the epoch word reported here; not compared.
            ++compared;
          }
          double holding = 0;
          // The holding level is compared once per DAC, while sweep 1 is selected.
          if (sweep == 1 && mode == 5 && !std::isnan(factor) && !d.units.empty()) {
            ASSERT_EQ(GetAbfHoldingLevel(f, dac, &holding), kAbfNoError);
            EXPECT_NEAR(holding, d.holding * factor, 1e-6 * std::fabs(factor));
          }
        }
      }
    }
  }
  // Only epochs compared value by value are counted, so the test fails if nearly all files end in
  // the skipping branches above.
  EXPECT_GT(compared, 20u);
}

// The epoch windows an independent reader lists for sweep 1 of DAC 0: the
// holding 1/64 of the sweep, then the epochs in use one after another.
TEST(RealDataAbf, EpochWindowsFollowTheRecordingsTiming) {
  REQUIRE_DATA_DIR();
  std::size_t compared = 0;
  const std::string key = "* sweepEpochs = `Sweep epoch waveform: ";
  for (const char* folder : {"abf1", "abf2"}) {
    for (const auto& entry : fs::directory_iterator(DataDir() / folder / "reference")) {
      if (entry.path().extension() != ".md") continue;
      fs::path file = DataDir() / folder / (entry.path().stem().string() + ".abf");
      // A report without its recording is skipped here, whereas each dump in the test above must
      // have one.
      if (!fs::exists(file)) continue;
      std::string text = ReadText(entry.path());
      std::size_t at = text.find(key);
      if (at == std::string::npos) continue;
      std::string list = text.substr(at + key.size(), text.find('`', at + key.size()) - at - key.size());
      // "... [a:b], ..." ranges in order.
      std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
      // "[0:156], [156:3644]" becomes the pairs {0, 156} and {156, 3644}. std::stoll accepts a
      // minus sign, so negative bounds parse as well and are left to the plausibility test.
      for (std::size_t open = list.find('['); open != std::string::npos; open = list.find('[', open + 1)) {
        std::size_t colon = list.find(':', open), close = list.find(']', open);
        ranges.push_back({std::stoll(list.substr(open + 1, colon - open - 1)),
                          std::stoll(list.substr(colon + 1, close - colon - 1))});
      }
      SCOPED_TRACE(file.filename().string());
      Opened o(file);
      ASSERT_EQ(o.status, kAbfNoError);
      AbfFile* f = o.abf.get();
      std::uint32_t mode = 0;
      GetAbfOperationMode(f, &mode);
      if (mode != 5) continue;
      ASSERT_EQ(SelectAbfSweep(f, 1), kAbfNoError);
      std::uint32_t offset = 0;
      ASSERT_EQ(GetAbfEpochOffset(f, &offset), kAbfNoError);
      // The first range is the holding part and the last one belongs to no epoch, so n ranges
      // describe n - 2 epochs.
      ASSERT_GE(ranges.size(), 2u);
      EXPECT_EQ(ranges[0].first, 0);
      // The offset at which the first epoch starts must be the end of the holding range. This is
      // checked before the plausibility test, so files with garbage epochs still take part in it.
      EXPECT_EQ(static_cast<std::int64_t>(offset), ranges[0].second);
      ++compared;
      // Files whose epoch values are not plausible list garbage ranges.
      bool plausible = true;
      for (auto [a, b] : ranges) plausible = plausible && a >= 0 && b >= a;
      if (!plausible) continue;
      std::size_t next = 1;
      // e walks the positions of the epoch table, while next advances only for epochs in use,
      // since the list leaves the unused ones out. The bound keeps the closing range from being
      // taken for an epoch.
      for (int e = 0; e < 10 && next + 1 < ranges.size(); ++e) {
        std::int32_t type, duration, digital;
        double level;
        // The status is tested first, so type is read only after a successful call.
        if (GetAbfEpoch(f, 0, e, &type, &duration, &level, &digital) != kAbfNoError || type == 0) continue;
        std::int64_t first = -1, end = -1;
        ASSERT_EQ(GetAbfEpochWindow(f, 0, e, &first, &end), kAbfNoError);
        EXPECT_EQ(first, ranges[next].first) << "epoch " << e;
        EXPECT_EQ(end, ranges[next].second) << "epoch " << e;
        ++next;
        ++compared;
      }
      // With 5 ranges the epochs take numbers 1 to 3 and next ends at 4. A smaller sum means that
      // the reader reported fewer epochs than the list holds.
      EXPECT_EQ(next + 1, ranges.size()) << "every listed epoch was found";
    }
  }
  EXPECT_GT(compared, 30u);
}

}  // namespace
}  // namespace abftest
