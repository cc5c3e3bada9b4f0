/*
 * Turns a described Set into the byte images of its .pul, .pgf, .dat and optional .sol files, and
 * writes them to disk for tests. Build lays out the samples first, because each sweep record
 * stores the offset of its data, and then emits one tree per remaining file, each with its own
 * byte order and record sizes. It also notes where records begin, so that a test can find them in
 * the finished bytes. SimpleSet and RampValues supply ready input, while TempFolder provides a
 * directory that lasts as long as the object.
 */
#include "tests/readers/pulse/pulse_fixture.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace pulsefx {

namespace {

// Writes the low bytes of v at a position, growing the buffer with zeros if needed, so that
// writing at its current size appends. For v = 0x0102 and width 2, little order stores 02 01 and
// big order stores 01 02.
void PutBytes(std::vector<std::uint8_t>* b, std::size_t at, std::uint64_t v, int width, Order o) {
  if (b->size() < at + width) b->resize(at + width, 0);
  for (int i = 0; i < width; ++i) {
    int shift = o == Order::Little ? 8 * i : 8 * (width - 1 - i);
    (*b)[at + i] = std::uint8_t(v >> shift);
  }
}

void PutI8(std::vector<std::uint8_t>* b, std::size_t at, std::int8_t v) {
  // The order has no effect on a single byte.
  PutBytes(b, at, std::uint8_t(v), 1, Order::Little);
}

// Longer text is cut at the field size and then has no terminator. Shorter text leaves the rest of
// the field as it was, which is zero in newly grown space.
void PutText(std::vector<std::uint8_t>* b, std::size_t at, const std::string& text, std::size_t field) {
  if (b->size() < at + field) b->resize(at + field, 0);
  std::memcpy(b->data() + at, text.data(), std::min(text.size(), field));
}

// A tree under construction: records are appended depth-first, each
// followed by its child count. A record's fields are filled in a scratch
// buffer first and only the level's size of it is kept, so a small level
// size simply drops the fields it cannot hold.
class TreeWriter {
 public:
  TreeWriter(Order order, const std::int32_t* sizes, int levels) : order_(order) {
    // The magic doubles as the byte order mark: the same four characters appear reversed in little
    // order.
    const char* magic = order == Order::Little ? "eerT" : "Tree";
    bytes_.assign(magic, magic + 4);
    // The level count and one record size per level follow the magic, so with four levels the root
    // record starts at byte 8 + 4 * 4 = 24.
    PutI32(&bytes_, 4, levels, order);
    for (int i = 0; i < levels; ++i) PutI32(&bytes_, 8 + 4 * i, sizes[i], order);
  }
  // Appends the record of `size` bytes from `fields`; returns its position.
  std::size_t Record(std::int32_t size, std::int32_t children, std::vector<std::uint8_t> fields) {
    std::size_t at = bytes_.size();
    // The fields arrive by value, so cutting or padding them here leaves the caller's scratch
    // buffer alone.
    fields.resize(std::size_t(size), 0);
    bytes_.insert(bytes_.end(), fields.begin(), fields.end());
    // The count is not checked against what follows. The caller must append exactly that many
    // children next, each with its own descendants, or the tree cannot be walked.
    PutI32(&bytes_, bytes_.size(), children, order_);
    return at;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  Order order_;
  std::vector<std::uint8_t> bytes_;
};

// Integer formats drop the fraction, and the value must fit the target type. Any format other than
// 0, 1 and 2 is written as float64.
void PutSample(std::vector<std::uint8_t>* b, std::size_t at, double v, int format, Order o) {
  switch (format) {
    case 0: PutI16(b, at, std::int16_t(v), o); break;
    case 1: PutI32(b, at, std::int32_t(v), o); break;
    case 2: PutF32(b, at, float(v), o); break;
    default: PutF64(b, at, v, o); break;
  }
}

}  // namespace

void PutI16(std::vector<std::uint8_t>* b, std::size_t at, std::int16_t v, Order o) {
  PutBytes(b, at, std::uint16_t(v), 2, o);
}
void PutI32(std::vector<std::uint8_t>* b, std::size_t at, std::int32_t v, Order o) {
  PutBytes(b, at, std::uint32_t(v), 4, o);
}
void PutF32(std::vector<std::uint8_t>* b, std::size_t at, float v, Order o) {
  // The bit pattern is kept as it is. A plain cast would convert the number to an integer.
  PutBytes(b, at, std::bit_cast<std::uint32_t>(v), 4, o);
}
void PutF64(std::vector<std::uint8_t>* b, std::size_t at, double v, Order o) {
  PutBytes(b, at, std::bit_cast<std::uint64_t>(v), 8, o);
}

Files Build(Set* set) {
  Files files;

  // The samples first, so that the sweeps know their offsets.
  files.dat.assign(set->datHeaderBytes, 0x5A);
  for (Group& group : set->groups) {
    for (Series& series : group.series) {
      for (Sweep& sweep : series.sweeps) {
        // An offset of zero or more was set by the test and is stored as given, and no samples are
        // written for that sweep.
        if (sweep.dataOffset >= 0) continue;
        // The offset is stored back into the caller's Set, where the sweep records below pick it
        // up.
        sweep.dataOffset = std::int64_t(files.dat.size());
        // Sample order belongs to each sweep and is independent of the order of the tree files.
        Order o = sweep.littleSamples ? Order::Little : Order::Big;
        // Traces are stored whole, one after another, not interleaved.
        for (const std::vector<double>& trace : sweep.traces) {
          for (double v : trace) PutSample(&files.dat, files.dat.size(), v, sweep.format, o);
        }
      }
    }
  }

  TreeWriter pul(set->pulOrder, set->pulSizes, 4);
  Order po = set->pulOrder;
  std::vector<std::uint8_t> r;
  PutI16(&r, pul::kRootVersion, set->pulVersion, po);
  PutF64(&r, pul::kRootStartTime, set->startTime, po);
  pul.Record(set->pulSizes[0], std::int32_t(set->groups.size()), r);
  for (const Group& group : set->groups) {
    pul.Record(set->pulSizes[1], std::int32_t(group.series.size()), {});
    for (const Series& series : group.series) {
      // Clearing matters because the Put functions touch only their own bytes. Without it, gaps
      // between fields would keep bytes of the previous record.
      r.clear();
      PutF64(&r, pul::kSeriesTime, series.time, po);
      PutF64(&r, pul::kSeriesBandwidth, series.bandwidth, po);
      PutF64(&r, pul::kSeriesHolding, series.holding, po);
      PutF64(&r, pul::kSeriesReference, series.reference, po);
      PutI8(&r, pul::kSeriesHoldingMode, series.holdingMode);
      // Positions are collected in depth-first order across all groups, so index 0 is the first
      // series of the first group that has one.
      files.seriesAt.push_back(pul.Record(set->pulSizes[2], std::int32_t(series.sweeps.size()), r));
      for (const Sweep& sweep : series.sweeps) {
        // A negative count means "take it from the first trace". An explicit one may disagree with
        // the samples actually written.
        std::int32_t points =
            sweep.points >= 0 ? sweep.points
                              : (sweep.traces.empty() ? 0 : std::int32_t(sweep.traces[0].size()));
        std::int16_t kind = sweep.kind;
        // A negative kind is replaced by flags that match how the samples were written, while a
        // test can give other flags outright.
        if (kind < 0) {
          kind = std::int16_t(kKindFormatValid | (sweep.littleSamples ? kKindLittleSamples : 0));
        }
        r.clear();
        PutF64(&r, pul::kSweepTime, sweep.time, po);
        PutI32(&r, pul::kSweepStimulus, sweep.stimulus, po);
        PutI32(&r, pul::kSweepNumber, sweep.number, po);
        PutI8(&r, pul::kSweepLeak, sweep.leak ? 1 : 0);
        PutI8(&r, pul::kSweepSecond, sweep.second ? 1 : 0);
        PutI32(&r, pul::kSweepPoints, points, po);
        // The record holds the offset in 32 bits, so the sample data must stay below 2 GiB.
        PutI32(&r, pul::kSweepData, std::int32_t(sweep.dataOffset), po);
        PutF64(&r, pul::kSweepScale1, sweep.scale1, po);
        PutF64(&r, pul::kSweepScale2, sweep.scale2, po);
        PutI32(&r, pul::kSweepTotal, sweep.total, po);
        PutI16(&r, pul::kSweepKind, kind, po);
        PutI8(&r, pul::kSweepFormat, std::int8_t(sweep.format));
        files.sweepAt.push_back(pul.Record(set->pulSizes[3], 0, r));
      }
    }
  }
  files.pul = std::move(pul.bytes());

  TreeWriter pgfw(set->pgfOrder, set->pgfSizes, 3);
  Order go = set->pgfOrder;
  r.clear();
  PutI16(&r, pgf::kRootVersion, set->pgfVersion, go);
  pgfw.Record(set->pgfSizes[0], std::int32_t(set->stimuli.size()), r);
  for (const Stimulus& s : set->stimuli) {
    r.clear();
    PutF64(&r, pgf::kStimInterval, s.interval, go);
    PutI32(&r, pgf::kStimSweeps, s.sweeps, go);
    PutI16(&r, pgf::kStimDataStartSegment, s.dataStartSegment, go);
    PutF64(&r, pgf::kStimDataStartTime, s.dataStartTime, go);
    PutI16(&r, pgf::kStimDataStartFlag, s.dataStartFlag, go);
    PutI16(&r, pgf::kStimFirstIndex, s.firstIndex, go);
    PutI16(&r, pgf::kStimSecondIndex, s.secondIndex, go);
    PutI8(&r, pgf::kStimIncrementMode, s.incrementMode);
    PutI8(&r, pgf::kStimHoldingRelation, s.holdingRelation);
    PutI8(&r, pgf::kStimLogIncrement, s.logIncrement);
    PutF32(&r, pgf::kStimVoltageStep, s.voltageStep, go);
    PutI16(&r, pgf::kStimFlags, s.flags, go);
    PutI8(&r, pgf::kStimNoVoltageStep, s.noVoltageStep);
    files.stimulusAt.push_back(pgfw.Record(set->pgfSizes[1], std::int32_t(s.segments.size()), r));
    for (const Segment& g : s.segments) {
      r.clear();
      PutI8(&r, pgf::kSegClass, g.segmentClass);
      PutI8(&r, pgf::kSegHolding, g.holding);
      PutF64(&r, pgf::kSegVoltage, g.voltage, go);
      PutF64(&r, pgf::kSegDuration, g.duration, go);
      PutF64(&r, pgf::kSegVoltageFactor, g.voltageFactor, go);
      PutF64(&r, pgf::kSegVoltageIncrement, g.voltageIncrement, go);
      PutF64(&r, pgf::kSegDurationFactor, g.durationFactor, go);
      PutF64(&r, pgf::kSegDurationIncrement, g.durationIncrement, go);
      files.segmentAt.push_back(pgfw.Record(set->pgfSizes[2], 0, r));
    }
  }
  files.pgf = std::move(pgfw.bytes());

  // Without solutions the image stays empty, and WriteSet then creates no .sol file.
  if (set->withSolutions) {
    TreeWriter solw(set->solOrder, set->solSizes, 3);
    Order so = set->solOrder;
    r.clear();
    PutI16(&r, sol::kRootVersion, set->solVersion, so);
    PutText(&r, sol::kRootText, "solutions", 80);
    solw.Record(set->solSizes[0], std::int32_t(set->solutions.size()), r);
    for (const Solution& s : set->solutions) {
      r.clear();
      PutI32(&r, sol::kSolutionNumber, s.number, so);
      PutText(&r, sol::kSolutionName, s.name, 80);
      // These values are fixed at 7, 8 and 9 and do not come from the Solution.
      for (int i = 0; i < 3; ++i) PutF32(&r, sol::kSolutionValues[i], 7.0f + float(i), so);
      for (int i = 0; i < 2; ++i) PutText(&r, sol::kSolutionTexts[i], "mM", 30);
      solw.Record(set->solSizes[1], std::int32_t(s.chemicals.size()), r);
      for (const Chemical& c : s.chemicals) {
        r.clear();
        PutF32(&r, sol::kChemicalConcentration, c.concentration, so);
        PutText(&r, sol::kChemicalName, c.name, 30);
        solw.Record(set->solSizes[2], 0, r);
      }
    }
    files.sol = std::move(solw.bytes());
  }
  return files;
}

std::vector<double> RampValues(int points, int format, int seed) {
  std::vector<double> v;
  for (int i = 0; i < points; ++i) {
    // For non-negative input x stays within -1000 to 1000. Steps of 37 modulo 2001 visit all 2001
    // values before repeating, since the two share no factor. The largest int32 value is 1000 *
    // 2000003 = 2000003000, still below the limit of 2147483647.
    double x = double((i * 37 + seed * 101) % 2001 - 1000);
    switch (format) {
      case 0: v.push_back(x * 31.0); break;               // spans most of int16
      case 1: v.push_back(x * 2000003.0); break;          // needs all 32 bits
      case 2: v.push_back(x * 0.15625 + 0.5); break;      // exact in float32
      default: v.push_back(x * 1.0000000001e-3); break;   // needs float64
    }
  }
  return v;
}

Set SimpleSet(int sweeps, int points) {
  Set set;
  set.startTime = 1000.0;
  Series series;
  series.time = 1010.0;
  for (int w = 0; w < sweeps; ++w) {
    Sweep sweep;
    sweep.time = 1010.0 + 0.5 * w;
    sweep.number = w + 1;
    std::vector<double> trace;
    // The 100 per sweep tells sweeps apart: the first starts at -7, the second at 93.
    for (int i = 0; i < points; ++i) trace.push_back(double(i * 3 - 7 + 100 * w));
    sweep.traces.push_back(trace);
    series.sweeps.push_back(sweep);
  }
  Group group;
  group.series.push_back(series);
  set.groups.push_back(group);
  Stimulus stimulus;
  stimulus.sweeps = sweeps;
  Segment a;
  a.voltage = -0.08;
  a.duration = 0.002;
  Segment b;
  b.voltage = 0.02;
  b.duration = 0.005;
  stimulus.segments = {a, b};
  set.stimuli.push_back(stimulus);
  return set;
}

TempFolder::TempFolder() {
  static std::atomic<int> serial{0};
  // The process id separates parallel test runs and the counter separates folders within one run.
  // A folder left by an earlier process with the same id is emptied first.
  path_ = std::filesystem::temp_directory_path() /
          ("pulse_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteSet(const std::filesystem::path& stem, const Files& files) {
  // Extensions are appended to the text, so a stem that contains a dot stays whole: "a.b" becomes
  // "a.b.pul".
  std::string s = stem.string();
  WriteBytes(s + ".pul", files.pul);
  WriteBytes(s + ".pgf", files.pgf);
  WriteBytes(s + ".dat", files.dat);
  if (!files.sol.empty()) WriteBytes(s + ".sol", files.sol);
}

std::u16string Wide(const std::string& text) {
  std::u16string out;
  // Each byte becomes one character without decoding. Going through unsigned char keeps bytes from
  // 0x80 up from being sign-extended, so 0xE9 becomes 0x00E9.
  for (unsigned char c : text) out.push_back(char16_t(c));
  return out;
}

std::u16string Wide(const std::filesystem::path& path) { return Wide(path.string()); }

}  // namespace pulsefx
