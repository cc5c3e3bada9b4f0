// Every reader's files cut short, from one table: each cut file is refused
// with a status of the reader's own, or reads exactly what the whole file
// reads (and never anything outside it: the tests run under
// AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/readers/abf/abf_exercise.h"
#include "tests/readers/abf/abf_fixtures.h"
#include "tests/readers/abf/abf_test_util.h"
#include "tests/readers/korvel/korvel_fixture.h"
#include "tests/readers/pulse/pulse_fixture.h"
#include "tests/readers/pulse/pulse_snapshot.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The lengths a file is cut to: every one below `head`, every `stride`-th
// from `head` on, and every one within `tail` bytes of the end.
struct CutPlan {
  std::size_t head, stride, tail;
};

bool IsCut(const CutPlan& plan, std::size_t cut, std::size_t size) {
  return cut < plan.head || (cut - plan.head) % plan.stride == 0 || size - cut < plan.tail;
}

// What the cuts of one file show together.
enum class Expect {
  NoCutOpens,    // every part of the file is needed
  SomeCutFails,  // some cut loses what the reader needs
  NoCutFails,    // an optional file: no cut matters
};

// Gives the file cut to `cut` bytes to the reader and returns whether the
// reader refused it; checks that a refusal has the reader's own kind of
// status and that a file taken reads what the whole file reads.
using ReadCut = std::function<bool(const Bytes& part, std::size_t cut)>;

struct TruncationCase {
  std::string what;
  Bytes whole;
  CutPlan plan;
  ReadCut read;
  Expect expect;
};

// ---------------------------------------------------------------- ABF

// A cut file is corrupted or no ABF file at all. One that opened anyway
// would have to answer every query and read each sample as the whole file
// does, or report that read as corrupted.
TruncationCase AbfCase(std::string what, Bytes whole, std::size_t stride) {
  auto reference = std::make_shared<abftest::Reading>();
  {
    abftest::OpenedAbf o(whole);
    EXPECT_EQ(o.status, kAbfNoError) << what;
    if (o.status == kAbfNoError) *reference = abftest::Exercise(o.get());
    for (AbfStatus s : reference->statuses) EXPECT_EQ(s, kAbfNoError) << what;
  }
  ReadCut read = [reference](const Bytes& part, std::size_t cut) {
    abftest::OpenedAbf o(part);
    if (o.status != kAbfNoError) {
      EXPECT_TRUE(o.status == kAbfCorrupted || o.status == kAbfBadFileType) << "cut " << cut << " status " << o.status;
      return true;
    }
    const abftest::Reading r = abftest::Exercise(o.get());
    EXPECT_EQ(r.samples.size(), reference->samples.size()) << "cut " << cut;
    if (r.samples.size() != reference->samples.size()) return false;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
      if (r.statuses[i] != kAbfNoError) {
        EXPECT_EQ(r.statuses[i], kAbfCorrupted) << "cut " << cut;
        continue;
      }
      EXPECT_EQ(r.samples[i], reference->samples[i]) << "cut " << cut << " read " << i;
    }
    return false;
  };
  return {std::move(what), std::move(whole), CutPlan{700, stride, 0}, std::move(read), Expect::NoCutOpens};
}

// ---------------------------------------------------------------- Korvel

// A cut file fails at some step of the walk through every series, sweep,
// segment and channel, or gives exactly the whole file's samples.
TruncationCase KorvelCase(std::string what, Bytes whole) {
  auto reference = std::make_shared<korvel_test::Walk>(korvel_test::WalkKorvelFile(whole));
  EXPECT_EQ(reference->status, 0) << what << ": " << reference->step;
  EXPECT_FALSE(reference->samples.empty()) << what;
  ReadCut read = [reference, size = whole.size()](const Bytes& part, std::size_t cut) {
    const korvel_test::Walk walk = korvel_test::WalkKorvelFile(part);
    if (walk.status != 0) return true;
    EXPECT_EQ(walk.samples, reference->samples) << "file cut at " << cut << " of " << size;
    return false;
  };
  return {std::move(what), std::move(whole), CutPlan{64, 3, 64}, std::move(read), Expect::SomeCutFails};
}

// ---------------------------------------------------------------- Pulse

// A set of tree, stimulus, data and solutions files on disk, and what the
// whole set reads.
struct PulseSetOnDisk {
  pulsefx::TempFolder folder;
  fs::path stem;
  pulsefx::Files files;
  pulsefx::SetValues original;
};

// Opens the set and walks it as the front end does: ok with the values, or
// the first status that is not, with its text.
PulseStatus ReadPulseSet(const fs::path& stem, pulsefx::SetValues* values, std::string* text) {
  PulseStatus status = -1;
  pulsefx::SetPtr set = pulsefx::OpenNamed(pulsefx::Wide(stem), &status);
  if (status == kPulseOk) status = pulsefx::Snapshot(set.get(), values);
  if (status != kPulseOk) *text = pulsefx::StatusText(set.get(), status);
  return status;
}

// Three sweeps, one with a second trace, solutions, and a stimulus whose
// data start at its second segment.
std::shared_ptr<PulseSetOnDisk> WritePulseSet() {
  auto set = std::make_shared<PulseSetOnDisk>();
  set->stem = set->folder.path() / "cell";
  pulsefx::Set fixture = pulsefx::SimpleSet(3, 5);
  fixture.groups[0].series[0].sweeps[1].second = true;
  fixture.groups[0].series[0].sweeps[1].traces.push_back(pulsefx::RampValues(5, 0, 4));
  fixture.withSolutions = true;
  fixture.solutions.push_back(
      pulsefx::Solution{2, "Pipette", {pulsefx::Chemical{10.0f, "KCl"}, pulsefx::Chemical{1.0f, "EGTA"}}});
  fixture.stimuli[0].dataStartFlag = 1;
  fixture.stimuli[0].dataStartSegment = 2;
  set->files = pulsefx::Build(&fixture);
  pulsefx::WriteSet(set->stem, set->files);
  std::string text;
  EXPECT_EQ(ReadPulseSet(set->stem, &set->original, &text), kPulseOk) << text;
  EXPECT_EQ(set->original.groups.at(0).at(0).sweeps.size(), 3u);
  return set;
}

// One member of the set is cut (the others stay whole): the set is refused
// with a status text of the reader, or reads as the whole set does.
TruncationCase PulseCase(const std::shared_ptr<PulseSetOnDisk>& set, const std::string& extension, const Bytes& whole,
                         Expect expect) {
  ReadCut read = [set, extension, whole](const Bytes& part, std::size_t cut) {
    const fs::path member = set->stem.string() + extension;
    pulsefx::WriteBytes(member, part);
    pulsefx::SetValues values;
    std::string text;
    const PulseStatus status = ReadPulseSet(set->stem, &values, &text);
    pulsefx::WriteBytes(member, whole);
    if (status != kPulseOk) {
      EXPECT_NE(text.find("Pulse: "), std::string::npos) << extension << " cut at " << cut << ": " << text;
      return true;
    }
    EXPECT_EQ(values, set->original) << extension << " cut at " << cut;
    return false;
  };
  // Every cut in the headers and at the end, and a stride through the rest
  // that meets every field alignment.
  return {"Pulse " + extension, whole, CutPlan{63, 7, 16}, std::move(read), expect};
}

// ---------------------------------------------------------------- the table

TEST(ReaderTruncation, EveryCutIsRefusedWithAStatusOrReadsWhatTheWholeFileReads) {
  abftest::Abf2File abf2;
  abf2.adcs = {abftest::Abf2Adc{3, 4}, abftest::Abf2Adc{3, 4}};
  abf2.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}};
  abf2.epochDigital = {1};
  abf2.synch = {{0, 200}, {1000, 200}};
  const std::shared_ptr<PulseSetOnDisk> pulse = WritePulseSet();
  const std::vector<TruncationCase> cases = {
      AbfCase("ABF 1, episodic", abftest::RichAbf1(), 3),
      AbfCase("ABF 1, variable-length sweeps", abftest::RichAbf1(1), 5),
      AbfCase("ABF 2", abftest::MakeAbf2(abf2), 3),
      KorvelCase("Korvel version 5", korvel_test::WriteV5(korvel_test::RichV5()).bytes),
      KorvelCase("Korvel version 4", korvel_test::WriteV4(korvel_test::RichV4()).bytes),
      KorvelCase("Korvel version 2", korvel_test::WriteV2(korvel_test::RichV2()).bytes),
      KorvelCase("Korvel version 1", korvel_test::WriteV1(korvel_test::RichV1()).bytes),
      PulseCase(pulse, ".pul", pulse->files.pul, Expect::SomeCutFails),
      PulseCase(pulse, ".pgf", pulse->files.pgf, Expect::SomeCutFails),
      PulseCase(pulse, ".dat", pulse->files.dat, Expect::SomeCutFails),
      // The solutions are optional: the set reads without them.
      PulseCase(pulse, ".sol", pulse->files.sol, Expect::NoCutFails),
  };
  for (const TruncationCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t refused = 0, taken = 0;
    for (std::size_t cut = 0; cut < c.whole.size(); ++cut) {
      if (!IsCut(c.plan, cut, c.whole.size())) continue;
      const Bytes part(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(cut));
      ++(c.read(part, cut) ? refused : taken);
    }
    switch (c.expect) {
      case Expect::NoCutOpens: EXPECT_EQ(taken, 0u); break;
      case Expect::SomeCutFails: EXPECT_GT(refused, 0u); break;
      case Expect::NoCutFails: EXPECT_EQ(refused, 0u); break;
    }
  }
}

}  // namespace
