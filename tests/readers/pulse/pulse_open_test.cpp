// Opening Pulse file sets: member names, failures of each file, hostile and
// truncated trees, out-of-memory paths, status texts and the object's life.
// Files cut at every length are swept with the other readers' in
// tests/readers/common/truncation_test.cpp.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/sys.h"
#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_reader.h"
#include "tests/readers/pulse/pulse_fixture.h"
#include "tests/readers/pulse/pulse_snapshot.h"

namespace pulsefx {
namespace {

namespace fs = std::filesystem;

// Counts the entries of /proc/self/fd, which exists on Linux. The directory iterator holds a
// descriptor of its own that is counted as well, in each call alike, so only the difference
// between two results means anything.
int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Reads the value that the tests use as a mark to tell one written set from another. It selects
// group 1 and series 1 (both counted from 1), because the getter answers for the selected series,
// and it leaves that selection behind in the object.
double Bandwidth(PulseFileSet* set) {
  double hz = 0.0;
  EXPECT_EQ(SelectPulseGroup(set, 1), kPulseOk);
  EXPECT_EQ(SelectPulseSeries(set, 1), kPulseOk);
  EXPECT_EQ(GetPulseSeriesBandwidth(set, &hz), kPulseOk);
  return hz;
}

// The bandwidth is the only field changed, so it identifies a set without affecting how it opens.
// An unmarked set keeps the default of 3000.0 from Series, so a mark should differ from that.
Set MarkedSet(double bandwidth) {
  Set set = SimpleSet();
  set.groups[0].series[0].bandwidth = bandwidth;
  return set;
}

// Build takes a pointer because it fills in the data offsets of the set it is given, so the set
// needs a name here and cannot be passed as a temporary.
void WriteMarkedSet(const fs::path& stem, double bandwidth) {
  Set set = MarkedSet(bandwidth);
  WriteSet(stem, Build(&set));
}

// Every query of an object without a set answers "not open".
void ExpectEmpty(PulseFileSet* set) {
  // The arguments below are otherwise valid (numbers from 1, real out-pointers, a buffer larger
  // than the one sample asked for), so only the absence of a set can cause the refusal. No group,
  // series or sweep is selected either, which means "not open" has to win over the statuses for a
  // missing selection.
  std::uint32_t u = 0;
  double d = 0.0;
  std::int32_t a = 0, b = 0;
  double buffer[4];
  EXPECT_EQ(GetPulseGroupCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(SelectPulseGroup(set, 1), kPulseNotOpen);
  EXPECT_EQ(GetPulseSeriesCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(SelectPulseSeries(set, 1), kPulseNotOpen);
  EXPECT_EQ(GetPulseSeriesStartTime(set, &d), kPulseNotOpen);
  EXPECT_EQ(GetPulseSweepCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(SelectPulseSweep(set, 1), kPulseNotOpen);
  EXPECT_EQ(GetPulseSeriesBandwidth(set, &d), kPulseNotOpen);
  EXPECT_EQ(GetPulseSeriesHoldingLevel(set, &d), kPulseNotOpen);
  EXPECT_EQ(GetPulseChannelCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(GetPulseSampleInterval(set, &d), kPulseNotOpen);
  EXPECT_EQ(GetPulseStimulusSegmentIndexes(set, &a, &b), kPulseNotOpen);
  EXPECT_EQ(GetPulseStimulusSegmentCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(GetPulseStimulusSegment(set, 1, &a, &d, &b), kPulseNotOpen);
  EXPECT_EQ(GetPulseSweepSampleCount(set, &u), kPulseNotOpen);
  EXPECT_EQ(GetPulseSweepTimes(set, &d, &d), kPulseNotOpen);
  EXPECT_EQ(ReadPulseSamples(set, 0, 0, 1, buffer), kPulseNotOpen);
  EXPECT_EQ(GetPulseDataStartTime(set, &d), kPulseNotOpen);
}

// ---------------------------------------------------------------- names

struct NameCase {
  const char* label;
  const char* stem;     // where the set is written, relative to the folder
  const char* decoy;    // another set, which must not be the one opened (or null)
  const char* name;     // what is passed to the reader
  PulseStatus status;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class PulseNames : public ::testing::TestWithParam<NameCase> {};

// Writes the wanted set with bandwidth 1111 and the decoy with 2222, then opens by the name under
// test. The status alone could not show that a wrong stem was derived, since the decoy would open
// just as well; the bandwidth read back does.
TEST_P(PulseNames, NameOfAnyMemberOpensItsOwnSet) {
  const NameCase& c = GetParam();
  TempFolder folder;
  // Rows such as "data.v1/cell" need their folder made first. For a plain stem the parent is the
  // temporary folder itself, which already exists, and create_directories accepts that.
  fs::create_directories((folder.path() / c.stem).parent_path());
  WriteMarkedSet(folder.path() / c.stem, 1111.0);
  if (c.decoy != nullptr) WriteMarkedSet(folder.path() / c.decoy, 2222.0);
  // -1 is no status of the reader, so a status that was not written cannot pass for a real one.
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / c.name), &status);
  ASSERT_EQ(status, c.status) << StatusText(set.get(), status);
  if (status == kPulseOk) {
    EXPECT_EQ(Bandwidth(set.get()), 1111.0);
  }
}

// The decoys sit where a wrong cut would lead. Cutting "cell.v2.dat" at its first dot gives
// "cell", and cutting "data.v1/cell" at the last dot of the whole path gives "data"; both exist
// with the other bandwidth. The names cell.sol and cell.abc are not written at all, and the set
// must open regardless. The hidden-name row expects a missing tree although a set was stored under
// that very stem.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseNames,
    ::testing::Values(
        NameCase{"data file", "cell", nullptr, "cell.dat", kPulseOk},
        NameCase{"tree file", "cell", nullptr, "cell.pul", kPulseOk},
        NameCase{"stimulus file", "cell", nullptr, "cell.pgf", kPulseOk},
        NameCase{"absent solution file", "cell", nullptr, "cell.sol", kPulseOk},
        NameCase{"stem only", "cell", nullptr, "cell", kPulseOk},
        NameCase{"foreign extension", "cell", nullptr, "cell.abc", kPulseOk},
        NameCase{"two dots", "cell.v2", "cell", "cell.v2.dat", kPulseOk},
        NameCase{"dotted folder, stem only", "data.v1/cell", "data", "data.v1/cell", kPulseOk},
        NameCase{"dotted folder, member", "data.v1/cell", "data", "data.v1/cell.pul", kPulseOk},
        NameCase{"dotted folder, hidden name", "data.v1/.cell", "data", "data.v1/.cell",
                 kPulseTreeFileMissing},
        NameCase{"missing folder", "cell", nullptr, "nowhere/cell.dat", kPulseTreeFileMissing}),
    LabelName());

struct LongNameCase {
  int length;  // characters of the whole name
  bool extension;
  PulseStatus status;
};

// No file is needed: the folder does not exist, so a name that fits gets as far as looking for the
// tree and ends with "tree file missing", while one that does not fit is refused for its length.
// The two statuses mark the limit to the exact character, on both sides of it.
TEST(PulseNameLength, NamesBeyondTheBuffersAreRefusedNotCut) {
  // 259 characters and a NUL fill the 260-character buffers; the derived
  // names replace the extension (or add one) and must fit too.
  const LongNameCase cases[] = {
      {259, true, kPulseTreeFileMissing},  // stem 255 + ".pul" = 259
      {260, true, kPulseNameTooLong},
      {255, false, kPulseTreeFileMissing},  // 255 + ".pul" = 259
      {256, false, kPulseNameTooLong},
      {5000, true, kPulseNameTooLong},
  };
  for (const LongNameCase& c : cases) {
    std::u16string name = u"/nonexistent-folder/";
    std::u16string tail = c.extension ? u".dat" : u"";
    // The folder prefix has 20 characters, so length 259 with an extension takes 259 - 20 - 4 =
    // 235 fill characters. The subtraction is unsigned: a case shorter than prefix and extension
    // together would wrap to a huge count.
    name.append(std::size_t(c.length) - name.size() - tail.size(), u'x');
    name += tail;
    ASSERT_EQ(int(name.size()), c.length);
    PulseStatus status = -1;
    SetPtr set = OpenNamed(name, &status);
    EXPECT_EQ(status, c.status) << c.length << (c.extension ? " with" : " without") << " extension";
  }
}

// The text is asked for without an object, because it depends on the code alone.
TEST(PulseNameLength, TooLongNameHasItsOwnText) {
  EXPECT_EQ(StatusText(nullptr, kPulseNameTooLong), "Pulse: The file name is too long.");
}

// A null pointer and an empty string are both refused with the same status, and the refusal must
// leave the object as it was created. As a plain TEST this can share the suite's name, since the
// parameterised rows are registered under the prefix "Rows/".
TEST(PulseNames, MissingOrEmptyNameAsksForAString) {
  SetPtr set = NewSet();
  EXPECT_EQ(OpenPulseFileSet(set.get(), nullptr), kPulseNoFileName);
  EXPECT_EQ(OpenPulseFileSet(set.get(), u""), kPulseNoFileName);
  ExpectEmpty(set.get());
}

// ---------------------------------------------------------------- open failures

struct FailureCase {
  const char* label;
  // Either function may be null when a row has no use for it. The test checks before calling,
  // because calling an empty std::function throws.
  std::function<void(Files*)> edit;            // on the bytes before writing
  std::function<void(const fs::path&)> after;  // on the written files (stem given)
  PulseStatus status;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

// resize would pad with zeros if the size were larger than the file, so a row has to pass a size
// below the current one to cut anything.
void Truncate(std::vector<std::uint8_t>* b, std::size_t size) { b->resize(size); }

// Appends the extension to the stem instead of replacing one, so a stem that contains a dot would
// keep all its parts. Removing a file that is absent is no error for fs::remove.
void Remove(const fs::path& stem, const char* extension) {
  fs::remove(stem.string() + extension);
}

class PulseOpenFailure : public ::testing::TestWithParam<FailureCase> {};

// Each row damages the bytes before they are written, the files afterwards, or both, and then
// opens the set. A row that expects failure checks that the object is empty and holds no file; a
// row that expects success must also answer every query made by Snapshot.
TEST_P(PulseOpenFailure, FailsWithItsStatusAndLeavesTheObjectEmpty) {
  const FailureCase& c = GetParam();
  TempFolder folder;
  Set fixture = SimpleSet();
  // The optional solutions are included so that the rows on the .sol file have real content to
  // remove or damage.
  fixture.withSolutions = true;
  fixture.solutions.push_back(Solution{3, "Ringer", {Chemical{140.0f, "NaCl"}}});
  Files files = Build(&fixture);
  if (c.edit) c.edit(&files);
  fs::path stem = folder.path() / "cell";
  WriteSet(stem, files);
  if (c.after) c.after(stem);

  // Taken after all edits and before the object exists, so that both later comparisons measure the
  // reader's descriptors alone.
  int descriptors = OpenDescriptorCount();
  SetPtr set = NewSet();
  PulseStatus status = OpenPulseFileSet(set.get(), Wide(stem.string() + ".dat").c_str());
  EXPECT_EQ(status, c.status) << StatusText(set.get(), status);
  if (status != kPulseOk) {
    ExpectEmpty(set.get());
    // Checked while the object is still alive. An open that fails on a later member may already
    // hold earlier ones, and these must be closed by the failing open itself, not only when the
    // object is deleted.
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a failed open left a file open";
  } else {
    SetValues values;
    EXPECT_EQ(Snapshot(set.get(), &values), kPulseOk);
  }
  set.reset();
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// A tree file starts with 4 magic bytes, an int32 level count at 4 and one int32 record size per
// level from 8. The root record therefore begins at 8 + 4 * 4 = 24 in the .pul and at 8 + 3 * 4 =
// 20 in the other two trees, so 23 and 19 bytes end just before it. The version is the first field
// of the root, hence the edits at 24 and 20. Damage to the .sol file leaves the open successful.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseOpenFailure,
    ::testing::Values(
        FailureCase{"tree 23 bytes", [](Files* f) { Truncate(&f->pul, 23); }, nullptr,
                    kPulseNotPulseFile},
        FailureCase{"tree empty", [](Files* f) { Truncate(&f->pul, 0); }, nullptr,
                    kPulseNotPulseFile},
        FailureCase{"tree magic", [](Files* f) { std::memcpy(f->pul.data(), "TREE", 4); }, nullptr,
                    kPulseNotPulseFile},
        FailureCase{"tree 3 levels", [](Files* f) { PutI32(&f->pul, 4, 3, Order::Little); },
                    nullptr, kPulseCorrupted},
        FailureCase{"tree 0 levels", [](Files* f) { PutI32(&f->pul, 4, 0, Order::Little); },
                    nullptr, kPulseCorrupted},
        FailureCase{"tree 5 levels", [](Files* f) { PutI32(&f->pul, 4, 5, Order::Little); },
                    nullptr, kPulsePatchMasterFile},
        FailureCase{"tree version 6", [](Files* f) { PutI16(&f->pul, 24, 6, Order::Little); },
                    nullptr, kPulseVersionUnsupported},
        FailureCase{"tree without groups",
                    [](Files* f) {
                      // Each record is followed by the int32 count of its children. The group
                      // count thus lies at 24 + 544 = 568, and cutting the file at 572 ends it
                      // right behind the zero, so the tree is well formed and merely empty.
                      PutI32(&f->pul, 24 + 544, 0, Order::Little);
                      Truncate(&f->pul, 24 + 544 + 4);
                    },
                    nullptr, kPulseNoData},
        FailureCase{"tree missing", nullptr, [](const fs::path& s) { Remove(s, ".pul"); },
                    kPulseTreeFileMissing},
        FailureCase{"tree is a folder", nullptr,
                    [](const fs::path& s) {
                      // A folder in place of the file exists, so it must not be reported as
                      // missing; reading it fails with a system error instead.
                      Remove(s, ".pul");
                      fs::create_directory(s.string() + ".pul");
                    },
                    kPulseSystemError},
        FailureCase{"data missing", nullptr, [](const fs::path& s) { Remove(s, ".dat"); },
                    kPulseDataFileMissing},
        FailureCase{"data is a bundle",
                    [](Files* f) { std::memcpy(f->dat.data(), "DAT2", 4); }, nullptr,
                    kPulsePatchMasterFile},
        FailureCase{"only a bundle",
                    [](Files* f) { std::memcpy(f->dat.data(), "DAT2", 4); },
                    [](const fs::path& s) {
                      // With both trees gone, the content of the .dat decides the answer: a bundle
                      // is named as such, although the tree is missing too. The next row is the
                      // counterpart, where an ordinary .dat leaves the missing tree as the reason.
                      Remove(s, ".pul");
                      Remove(s, ".pgf");
                    },
                    kPulsePatchMasterFile},
        FailureCase{"only a data file", nullptr,
                    [](const fs::path& s) {
                      Remove(s, ".pul");
                      Remove(s, ".pgf");
                    },
                    kPulseTreeFileMissing},
        FailureCase{"stimulus missing", nullptr, [](const fs::path& s) { Remove(s, ".pgf"); },
                    kPulseStimulusFileMissing},
        FailureCase{"stimulus 19 bytes", [](Files* f) { Truncate(&f->pgf, 19); }, nullptr,
                    kPulseNotPulseFile},
        FailureCase{"stimulus magic", [](Files* f) { std::memcpy(f->pgf.data(), "eert", 4); },
                    nullptr, kPulseNotPulseFile},
        FailureCase{"stimulus 4 levels", [](Files* f) { PutI32(&f->pgf, 4, 4, Order::Little); },
                    nullptr, kPulseCorrupted},
        FailureCase{"stimulus version 6", [](Files* f) { PutI16(&f->pgf, 20, 6, Order::Little); },
                    nullptr, kPulseVersionUnsupported},
        FailureCase{"solutions missing", nullptr, [](const fs::path& s) { Remove(s, ".sol"); },
                    kPulseOk},
        FailureCase{"solutions 19 bytes", [](Files* f) { Truncate(&f->sol, 19); }, nullptr,
                    kPulseOk},
        FailureCase{"solutions 4 levels", [](Files* f) { PutI32(&f->sol, 4, 4, Order::Little); },
                    nullptr, kPulseOk},
        FailureCase{"solutions version 0", [](Files* f) { PutI16(&f->sol, 20, 0, Order::Little); },
                    nullptr, kPulseOk},
        FailureCase{"solutions count huge",
                    [](Files* f) { PutI32(&f->sol, 20 + 96, 0x7fffffff, Order::Little); }, nullptr,
                    kPulseOk},
        FailureCase{"solutions chemicals cut", [](Files* f) { Truncate(&f->sol, f->sol.size() - 3); },
                    nullptr, kPulseOk}),
    LabelName());

TEST(PulseOpenFailure, SystemErrorKeepsTheSystemText) {
  TempFolder folder;
  fs::path stem = folder.path() / "cell";
  Set fixture = SimpleSet();
  WriteSet(stem, Build(&fixture));
  Remove(stem, ".pul");
  fs::create_directory(stem.string() + ".pul");
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(stem), &status);
  ASSERT_EQ(status, kPulseSystemError);
  char16_t expected[64];
  // The expected text is produced by the platform's own formatter for EISDIR instead of being
  // spelled out, so the test does not depend on the wording of the system's message.
  ASSERT_EQ(FormatSystemErrorText(EISDIR, expected, 64), 1);
  EXPECT_EQ(StatusText(set.get(), status), plat::Utf16ToUtf8(expected));
}

// A failed open says which member of the set it could not open or read,
// with that file's name and the system's code, so that the caller can name
// it; an open that did not fail for a system's reason names none.
TEST(PulseOpenFailure, ASystemErrorNamesTheMemberItCameFrom) {
  struct Case {
    const char* extension;
    PulseMember member;
  };
  // These are the three members an open cannot do without. Each in turn is replaced by a folder,
  // which makes the open fail for a system reason at exactly that member.
  const Case cases[] = {{".pul", kPulseTreeFile}, {".dat", kPulseDataFile}, {".pgf", kPulseStimulusFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    TempFolder folder;
    const fs::path stem = folder.path() / "cell";
    Set fixture = SimpleSet();
    WriteSet(stem, Build(&fixture));
    Remove(stem, c.extension);
    fs::create_directory(stem.string() + c.extension);
    SetPtr set = NewSet();
    ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseSystemError);
    // Starts with the value that means "none", so the check further down can pass only if the
    // query really wrote the member.
    PulseMember member = kPulseNoMember;
    std::uint32_t code = 0;
    char16_t name[kPulseMaxNameLength] = {};
    ASSERT_EQ(GetPulseOpenFailure(set.get(), &member, &code, name, kPulseMaxNameLength), kPulseOk);
    EXPECT_EQ(member, c.member);
    EXPECT_EQ(code, std::uint32_t(EISDIR));
    // The set was opened by its stem, so the name reported has to be the one derived for the
    // member, with its extension, and not the name the caller passed.
    EXPECT_EQ(std::u16string(name), Wide(stem.string() + c.extension));
    // Cut to the buffer as every text of the reader is.
    char16_t small[5];
    // A buffer of 5 holds four characters and the closing NUL, hence the comparison with the first
    // four characters of the path.
    ASSERT_EQ(GetPulseOpenFailure(set.get(), &member, &code, small, 5), kPulseOk);
    EXPECT_EQ(std::u16string(small), Wide(stem.string()).substr(0, 4));

    // A member that is missing has a status of its own, and the open after
    // it names no file; so does one that succeeds.
    fs::remove(stem.string() + c.extension);
    // The status for a missing file differs between the three members, so the test asks only that
    // it is not the system error. The same object is used again to show that the details of the
    // earlier failure are cleared by the next open.
    EXPECT_NE(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseSystemError);
    ASSERT_EQ(GetPulseOpenFailure(set.get(), &member, &code, name, kPulseMaxNameLength), kPulseOk);
    EXPECT_EQ(member, kPulseNoMember);
    // Writes all the files anew, which restores the member removed above. Its path is free again
    // because the empty folder was deleted first.
    WriteSet(stem, Build(&fixture));
    ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseOk);
    ASSERT_EQ(GetPulseOpenFailure(set.get(), &member, &code, name, kPulseMaxNameLength), kPulseOk);
    EXPECT_EQ(member, kPulseNoMember);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(name[0], u'\0');
  }
  // The optional solutions never fail an open, and are never named.
  TempFolder folder;
  const fs::path stem = folder.path() / "cell";
  Set fixture = SimpleSet();
  WriteSet(stem, Build(&fixture));
  // The fixture has no solutions, so no cell.sol was written and the name is free for a folder.
  fs::create_directory(stem.string() + ".sol");
  SetPtr set = NewSet();
  ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseOk);
  // The out-values start with something other than the expected result, so a query that wrote
  // nothing would leave kPulseTreeFile behind and fail the check.
  PulseMember member = kPulseTreeFile;
  std::uint32_t code = 1;
  char16_t name[8] = {u'x'};
  ASSERT_EQ(GetPulseOpenFailure(set.get(), &member, &code, name, 8), kPulseOk);
  EXPECT_EQ(member, kPulseNoMember);
  EXPECT_EQ(GetPulseOpenFailure(nullptr, &member, &code, name, 8), kPulseNotOpen);
  // A buffer of length 0 cannot even take the closing NUL, and is refused with the same status as
  // a missing name.
  EXPECT_EQ(GetPulseOpenFailure(set.get(), &member, &code, name, 0), kPulseNoFileName);
}

TEST(PulseOpenFailure, PatchMasterRefusalHasItsOwnText) {
  EXPECT_EQ(StatusText(nullptr, kPulsePatchMasterFile),
            "Pulse: The file is a PatchMaster file, not a Pulse file set.");
}

// ---------------------------------------------------------------- byte order of each tree

TEST(PulseTreeOrder, EachTreeIsDecodedInItsOwnOrder) {
  // The solutions are read between the two other trees; their order must not
  // leak into the stimulus tree.
  const Order orders[] = {Order::Little, Order::Big};
  // Runs through all 2 * 2 * 2 = 8 combinations of byte order, so each tree meets both orders of
  // the other two.
  for (Order pulOrder : orders) {
    for (Order pgfOrder : orders) {
      for (Order solOrder : orders) {
        TempFolder folder;
        Set fixture = SimpleSet();
        fixture.pulOrder = pulOrder;
        fixture.pgfOrder = pgfOrder;
        fixture.solOrder = solOrder;
        fixture.withSolutions = true;
        fixture.solutions.push_back(Solution{1, "Bath", {Chemical{2.0f, "CaCl2"}}});
        // Differs from the default of 1e-4, so the value read back below must have come from the
        // stimulus tree of this file.
        fixture.stimuli[0].interval = 5e-5;
        WriteSet(folder.path() / "cell", Build(&fixture));
        PulseStatus status = -1;
        SetPtr set = OpenNamed(Wide(folder.path() / "cell.pul"), &status);
        ASSERT_EQ(status, kPulseOk);
        SetValues v;
        ASSERT_EQ(Snapshot(set.get(), &v), kPulseOk);
        const SeriesValues& s = v.groups.at(0).at(0);
        EXPECT_EQ(s.interval, 5e-5);
        EXPECT_EQ(s.start, 10.0);
        ASSERT_EQ(s.sweeps.size(), 2u);
        EXPECT_EQ(s.sweeps[1].segments.at(1).voltage, 0.02);
        EXPECT_EQ(s.sweeps[1].segments.at(1).duration, 100);
        // Sample 3 of the sweep with index 1 has the raw value 3 * 3 - 7 + 100 = 102, and the
        // first scale is 1e-12. It is spelled as a product so that it is rounded as a
        // multiplication by the scale is, since the comparison is exact.
        EXPECT_EQ(s.sweeps[1].channel0.at(3), (3 * 3 - 7 + 100) * 1e-12);
      }
    }
  }
}

// ---------------------------------------------------------------- hostile files

struct HostileCase {
  const char* label;
  // Must be set in every row, because the test calls it without a check. Where the open itself
  // fails, the status for the queries is given as 0 and is not looked at.
  std::function<void(Files*)> edit;
  PulseStatus open;      // status of the open
  PulseStatus queries;   // first non-zero status of the queries (when the open succeeds)
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class PulseHostile : public ::testing::TestWithParam<HostileCase> {};

// Position of the root record: 8 bytes of magic and level count, then four record sizes of 4
// bytes.
constexpr std::size_t kPulRoot = 24;
// The same with three record sizes, 8 + 3 * 4.
constexpr std::size_t kPgfRoot = 20;

// Damage shows up at one of two stages. Impossible record sizes and child counts must stop the
// open, while bad values inside a well-formed record let the set open and must come out as a
// status from the queries.
TEST_P(PulseHostile, RefusedWithAStatusAndNothingElse) {
  const HostileCase& c = GetParam();
  TempFolder folder;
  Set fixture = SimpleSet();
  Files files = Build(&fixture);
  c.edit(&files);
  WriteSet(folder.path() / "cell", files);
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / "cell.dat"), &status);
  ASSERT_EQ(status, c.open) << StatusText(set.get(), status);
  if (status != kPulseOk) return;
  SetValues values;
  // The row with a scale of -1e35 is refused although its stored codes, 93 to 114, would still fit
  // single precision. The limit is therefore set by the range of a 16-bit code: 32768 * 1e35 is
  // about 3.3e39, above the largest float of about 3.4e38.
  EXPECT_EQ(Snapshot(set.get(), &values), c.queries);
}

// Offsets into the SimpleSet files (record sizes 544/64/1120/192 and 512/272/64).
std::size_t Sweep(const Files& f, int i) { return f.sweepAt.at(std::size_t(i)); }
// The positions were recorded by Build, and at() throws for an index that is absent, so a mistaken
// row cannot write outside the records.
std::size_t Stim(const Files& f) { return f.stimulusAt.at(0); }
std::size_t Seg(const Files& f, int i) { return f.segmentAt.at(std::size_t(i)); }
// NaN compares false with everything, so a test such as "interval <= 0" lets it through, and
// infinity passes it as well. That is why both have rows of their own beside zero and negative
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr Order L = Order::Little;

// In the .pul the record sizes lie at 8, 12, 16 and 20, and the group count at 24 + 544. The first
// group starts 4 bytes later, at 24 + 548, so its series count lies a further 64 bytes on. The
// sweep count becomes 3 where two sweeps are stored, the smallest excess possible. Format 0xFF is
// -1 when read as the int8 it is.
INSTANTIATE_TEST_SUITE_P(
    Rows, PulseHostile,
    ::testing::Values(
        HostileCase{"root size negative", [](Files* f) { PutI32(&f->pul, 8, -4, L); },
                    kPulseCorrupted, 0},
        HostileCase{"root size huge", [](Files* f) { PutI32(&f->pul, 8, 0x7fffffff, L); },
                    kPulseCorrupted, 0},
        HostileCase{"sweep size negative", [](Files* f) { PutI32(&f->pul, 20, -1, L); },
                    kPulseCorrupted, 0},
        HostileCase{"group count negative", [](Files* f) { PutI32(&f->pul, kPulRoot + 544, -1, L); },
                    kPulseCorrupted, 0},
        HostileCase{"group count huge",
                    [](Files* f) { PutI32(&f->pul, kPulRoot + 544, 0x7fffffff, L); },
                    kPulseCorrupted, 0},
        HostileCase{"series count huge",
                    [](Files* f) { PutI32(&f->pul, kPulRoot + 548 + 64, 0x40000000, L); },
                    kPulseCorrupted, 0},
        HostileCase{"sweep count one too many",
                    [](Files* f) { PutI32(&f->pul, f->seriesAt[0] + 1120, 3, L); }, kPulseCorrupted,
                    0},
        HostileCase{"segment count huge",
                    [](Files* f) { PutI32(&f->pgf, Stim(*f) + 272, 0x7ffffff0, L); },
                    kPulseCorrupted, 0},
        HostileCase{"stimulus count negative",
                    [](Files* f) { PutI32(&f->pgf, kPgfRoot + 512, -7, L); }, kPulseCorrupted, 0},
        HostileCase{"segment size huge", [](Files* f) { PutI32(&f->pgf, 16, 0x7fffffff, L); },
                    kPulseCorrupted, 0},
        HostileCase{"sample count negative",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 1) + pul::kSweepPoints, -8, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sample count huge",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 1) + pul::kSweepPoints, 1 << 30, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"total count past the file",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 0) + pul::kSweepTotal, 0x7fffffff, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"data offset negative",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 0) + pul::kSweepData, -2, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"data offset past the end",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 1) + pul::kSweepData, 0x7fffff00, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"last trace one byte short",
                    [](Files* f) { f->dat.pop_back(); }, kPulseOk, kPulseCorrupted},
        HostileCase{"unknown data format",
                    [](Files* f) { f->pul[Sweep(*f, 0) + pul::kSweepFormat] = 9; }, kPulseOk,
                    kPulseCorrupted},
        HostileCase{"negative data format",
                    [](Files* f) { f->pul[Sweep(*f, 0) + pul::kSweepFormat] = 0xFF; }, kPulseOk,
                    kPulseCorrupted},
        HostileCase{"stimulus index 0",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 0) + pul::kSweepStimulus, 0, L); },
                    kPulseOk, kPulseInvalidStimulusIndex},
        HostileCase{"stimulus index past the protocols",
                    [](Files* f) { PutI32(&f->pul, Sweep(*f, 0) + pul::kSweepStimulus, 2, L); },
                    kPulseOk, kPulseInvalidStimulusIndex},
        HostileCase{"stimulus index huge",
                    [](Files* f) {
                      // The indexes count from 1 and the fixture has one stimulus, so 0 and 2 are
                      // the nearest wrong values. This one is the largest int32, where adding even
                      // 1 would overflow. A similar limit applies to the duration of 214748.4
                      // further down: at an interval of 1e-4 it makes 2147484000 samples, just
                      // above the int32 maximum of 2147483647.
                      PutI32(&f->pul, Sweep(*f, 0) + pul::kSweepStimulus, 0x7fffffff, L);
                    },
                    kPulseOk, kPulseInvalidStimulusIndex},
        HostileCase{"sample interval zero",
                    [](Files* f) { PutF64(&f->pgf, Stim(*f) + pgf::kStimInterval, 0.0, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sample interval negative",
                    [](Files* f) { PutF64(&f->pgf, Stim(*f) + pgf::kStimInterval, -1e-4, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sample interval NaN",
                    [](Files* f) { PutF64(&f->pgf, Stim(*f) + pgf::kStimInterval, kNaN, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sample interval infinite",
                    [](Files* f) { PutF64(&f->pgf, Stim(*f) + pgf::kStimInterval, kInf, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"segment duration NaN",
                    [](Files* f) { PutF64(&f->pgf, Seg(*f, 1) + pgf::kSegDuration, kNaN, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"segment duration huge",
                    [](Files* f) { PutF64(&f->pgf, Seg(*f, 0) + pgf::kSegDuration, 1e300, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"segment duration beyond 32 bits",
                    [](Files* f) { PutF64(&f->pgf, Seg(*f, 0) + pgf::kSegDuration, 214748.4, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"segment voltage infinite",
                    [](Files* f) { PutF64(&f->pgf, Seg(*f, 0) + pgf::kSegVoltage, kInf, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"series time NaN",
                    [](Files* f) { PutF64(&f->pul, f->seriesAt[0] + pul::kSeriesTime, kNaN, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sweep time NaN",
                    [](Files* f) { PutF64(&f->pul, Sweep(*f, 1) + pul::kSweepTime, kNaN, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"file start infinite",
                    [](Files* f) { PutF64(&f->pul, kPulRoot + pul::kRootStartTime, kInf, L); },
                    kPulseOk, kPulseCorrupted},
        // Scales that make the 16-bit codes no finite number in single
        // precision: the sweep cannot be read.
        HostileCase{"sweep scale NaN",
                    [](Files* f) { PutF64(&f->pul, Sweep(*f, 1) + pul::kSweepScale1, kNaN, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sweep scale of 1e40",
                    [](Files* f) { PutF64(&f->pul, Sweep(*f, 1) + pul::kSweepScale1, 1e40, L); },
                    kPulseOk, kPulseCorrupted},
        HostileCase{"sweep scale of -1e35",
                    [](Files* f) { PutF64(&f->pul, Sweep(*f, 1) + pul::kSweepScale1, -1e35, L); },
                    kPulseOk, kPulseCorrupted}),
    LabelName());

TEST(PulseHostile, ShortRecordLevelsReadAbsentFieldsAsZero) {
  // A sweep level of 40 bytes holds neither the scales nor the kind: the
  // samples are then raw big-endian 16-bit values with scale 0, and nothing
  // reads past a record.
  TempFolder folder;
  Set fixture = SimpleSet(1, 4);
  // A record of 44 bytes ends right behind the data offset at 40. The sample count at 36 and the
  // offset are still present, while the scales at 48 and 56, the total at 120, the kind at 128 and
  // the format at 174 are cut off and read as zero.
  fixture.pulSizes[3] = 44;
  // With the kind read as zero, its bit for little-endian samples is clear, so the trace has to be
  // stored big-endian to match.
  fixture.groups[0].series[0].sweeps[0].littleSamples = false;
  WriteSet(folder.path() / "cell", Build(&fixture));
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / "cell"), &status);
  ASSERT_EQ(status, kPulseOk);
  SetValues v;
  ASSERT_EQ(Snapshot(set.get(), &v), kPulseOk);
  const SweepValues& w = v.groups.at(0).at(0).sweeps.at(0);
  EXPECT_EQ(w.samples, 4u);
  // The raw values are -7, -4, -1 and 2, so this shows that the scale was taken as 0 and not
  // replaced by a default. Some products are -0.0, which compares equal to 0.0.
  EXPECT_EQ(w.channel0, std::vector<double>(4, 0.0));
}

// ---------------------------------------------------------------- memory

SetValues OriginalValues(const fs::path& stem) {
  // Reads the set once with no failure armed, as the reference for later opens. It uses EXPECT
  // because the ASSERT macros return without a value and so cannot stand in a function that
  // returns one.
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(stem), &status);
  EXPECT_EQ(status, kPulseOk);
  SetValues values;
  EXPECT_EQ(Snapshot(set.get(), &values), kPulseOk);
  return values;
}

// Measures how many allocations one open takes, then repeats the open once per allocation with
// that one made to fail. Each run must end either with the status for exhausted memory and an
// empty object, or with a set that reads the same as the undisturbed one.
TEST(PulseMemory, EveryFailedAllocationGivesOutOfMemoryOrTheWholeSet) {
  TempFolder folder;
  fs::path stem = folder.path() / "cell";
  Set fixture = SimpleSet(3, 4);
  fixture.withSolutions = true;
  fixture.solutions.push_back(Solution{2, "Pipette", {Chemical{10.0f, "KCl"}}});
  WriteSet(stem, Build(&fixture));
  const SetValues original = OriginalValues(stem);

  SetPtr set = NewSet();
  // Each of the reader's blocks is one system allocation, so the system count
  // tells how many reader allocations a whole open takes.
  long before = plat::AllocationCount();
  ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseOk);
  long needed = plat::AllocationCount() - before;
  // Guards the method itself: if the count did not move, the loop below would run zero times and
  // prove nothing.
  ASSERT_GT(needed, 3);
  ClosePulseFileSet(set.get());

  int outOfMemory = 0;
  // One object serves all the rounds, so every round also shows that the previous failure left it
  // fit to be opened again.
  for (long n = 1; n <= needed; ++n) {
    ArmReaderAllocationFailure(n);
    PulseStatus status = OpenPulseFileSet(set.get(), Wide(stem).c_str());
    // Disarmed before anything else runs, because reading samples allocates too and an unused
    // failure would strike there instead of in the open.
    ArmReaderAllocationFailure(0);
    if (status == kPulseOk) {
      // Only the optional solutions may be lost to a failed allocation.
      SetValues values;
      EXPECT_EQ(Snapshot(set.get(), &values), kPulseOk);
      EXPECT_EQ(values, original) << "allocation " << n;
    } else {
      EXPECT_EQ(status, kPulseOutOfMemory) << "allocation " << n;
      ExpectEmpty(set.get());
      ++outOfMemory;
    }
    // Needed after a successful round, since a second open would be refused as already open. After
    // a failed one the object is empty and closing it does nothing.
    ClosePulseFileSet(set.get());
  }
  // If the armed failures had no effect, every round would succeed and match; this requires that
  // at least one of them reached the open.
  EXPECT_GT(outOfMemory, 0);
}

// A little-endian tree file whose records of `level` hang, `children` of
// them, below a chain of single records from the root; every record has the
// size its level is given, the root holds the version, and the counts after
// the lowest records are 0.
std::vector<std::uint8_t> ChainTree(const std::vector<std::int32_t>& sizes, std::int16_t version,
                                    std::size_t level, std::int32_t children) {
  // Only the head is sized here: magic, level count and one size per level. The records are
  // appended behind it.
  std::vector<std::uint8_t> b(8 + 4 * sizes.size());
  std::memcpy(b.data(), "eerT", 4);
  PutI32(&b, 4, std::int32_t(sizes.size()), Order::Little);
  for (std::size_t i = 0; i < sizes.size(); ++i) PutI32(&b, 8 + 4 * i, sizes[i], Order::Little);
  // Appends one record of level `at` with its child count behind it and returns its offset. It
  // works with offsets because resize may move the bytes; the new bytes are zero, so all the
  // fields start as zero.
  auto record = [&b, &sizes](std::size_t at, std::int32_t count) {
    const std::size_t start = b.size();
    b.resize(start + std::size_t(sizes[at]) + 4);
    PutI32(&b, start + std::size_t(sizes[at]), count, Order::Little);
    return start;
  };
  // The root must be at least two bytes long to hold the version. Passing &b beside the call that
  // grows it is fine, since this is the address of the vector and not of its storage.
  PutI16(&b, record(0, level == 1 ? children : 1), version, Order::Little);
  // The chain stores parents before their children. For sizes {544, 0, 0, 0}, level 3 and 3
  // children it writes the root with count 1, a group with count 1, a series with count 3 and
  // three sweeps of 4 bytes each: 24 + 548 + 4 + 4 + 12 = 592 bytes.
  for (std::size_t i = 1; i < level; ++i) record(i, i + 1 == level ? children : 1);
  for (std::int32_t k = 0; k < children; ++k) record(level, 0);
  return b;
}

// Records of a few bytes are valid (their absent fields read as zero), yet
// each costs the reader a whole record of its own while the file pays only a
// child count: whichever level holds them, an open takes memory in proportion
// to the files. A tree beyond that is refused as corrupted; the optional
// solutions are dropped and the set opens. Short records in proportion, few
// or many, still open.
TEST(PulseMemory, RecordsOfFewBytesCostInProportionToTheFiles) {
  struct Case {
    const char* label;
    const char* member;  // the tree replaced
    std::vector<std::int32_t> sizes;
    std::size_t level;
    std::int32_t children;
    PulseStatus status;
  };
  // An empty record takes only its 4-byte child count in the file, so this many add 400000 bytes.
  // At four times the file size, the bound checked below leaves about 16 bytes of memory for each.
  // The short sweeps of 44 bytes take 48 in the file and so may cost 192.
  constexpr std::int32_t kMany = 100000;
  const Case cases[] = {
      {"empty groups", "pul", {544, 0, 0, 0}, 1, kMany, kPulseCorrupted},
      {"empty series", "pul", {544, 0, 0, 0}, 2, kMany, kPulseCorrupted},
      {"empty sweeps", "pul", {544, 0, 0, 0}, 3, kMany, kPulseCorrupted},
      {"empty stimuli", "pgf", {512, 0, 0}, 1, kMany, kPulseCorrupted},
      {"empty segments", "pgf", {512, 0, 0}, 2, kMany, kPulseCorrupted},
      {"empty solutions", "sol", {96, 0, 0}, 1, kMany, kPulseOk},
      {"empty chemicals", "sol", {96, 0, 0}, 2, kMany, kPulseOk},
      {"a few empty sweeps", "pul", {544, 0, 0, 0}, 3, 3, kPulseOk},
      {"many short sweeps", "pul", {544, 0, 0, 44}, 3, kMany / 5, kPulseOk},
      {"many short segments", "pgf", {512, 0, 28}, 2, kMany / 5, kPulseOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    Set fixture = SimpleSet();
    // Makes Build produce a .sol file even though the list of solutions is empty, so the sum of
    // file sizes below has all four parts.
    fixture.withSolutions = true;
    Files files = Build(&fixture);
    // A reference, so that the assignment after it replaces the chosen tree inside `files` before
    // they are written.
    std::vector<std::uint8_t>& member = std::string(c.member) == "pul"   ? files.pul
                                        : std::string(c.member) == "pgf" ? files.pgf
                                                                         : files.sol;
    member = ChainTree(c.sizes, 9, c.level, c.children);
    WriteSet(folder.path() / "cell", files);
    const std::uint64_t fileBytes = files.pul.size() + files.pgf.size() + files.dat.size() + files.sol.size();
    SetPtr set = NewSet();
    // Taken after the object was created, so its own allocation is not charged to the open.
    const std::uint64_t before = plat::AllocatedBytes();
    EXPECT_EQ(OpenPulseFileSet(set.get(), Wide(folder.path() / "cell.dat").c_str()), c.status);
    // The difference is unsigned: if the counter fell below its earlier value, it would wrap to a
    // huge number and fail the check.
    EXPECT_LE(plat::AllocatedBytes() - before, 4 * fileBytes);
  }
}

TEST(PulseMemory, CreateAndSampleReadReportOutOfMemory) {
  // Any pointer that is not null will do here, and its own address is at hand. The check below
  // then proves that a failed creation writes null instead of leaving the old value.
  PulseFileSet* raw = reinterpret_cast<PulseFileSet*>(&raw);
  ArmReaderAllocationFailure(1);
  EXPECT_EQ(CreatePulseFileSet(&raw), kPulseOutOfMemory);
  ArmReaderAllocationFailure(0);
  EXPECT_EQ(raw, nullptr);

  TempFolder folder;
  Set fixture = SimpleSet(1, 4);
  WriteSet(folder.path() / "cell", Build(&fixture));
  PulseStatus status = -1;
  SetPtr set = OpenNamed(Wide(folder.path() / "cell"), &status);
  ASSERT_EQ(status, kPulseOk);
  // Selection goes from the outside in, group, then series, then sweep, each counted from 1; the
  // samples are read from the sweep selected last.
  ASSERT_EQ(SelectPulseGroup(set.get(), 1), kPulseOk);
  ASSERT_EQ(SelectPulseSeries(set.get(), 1), kPulseOk);
  ASSERT_EQ(SelectPulseSweep(set.get(), 1), kPulseOk);
  // The nines cannot come from the file, whose scaled values are around 1e-12, so they show
  // whether the failed read touched the buffer.
  double samples[4] = {9, 9, 9, 9};
  ArmReaderAllocationFailure(1);
  EXPECT_EQ(ReadPulseSamples(set.get(), 0, 0, 4, samples), kPulseOutOfMemory);
  ArmReaderAllocationFailure(0);
  EXPECT_EQ(samples[0], 9.0) << "out-values are written only on success";
  EXPECT_EQ(ReadPulseSamples(set.get(), 0, 0, 4, samples), kPulseOk);
  // The first raw value of the first sweep is 0 * 3 - 7 = -7, times the scale of 1e-12. The same
  // call succeeds once memory is available again, so the failure did not disturb the selection.
  EXPECT_EQ(samples[0], -7e-12);
}

// ---------------------------------------------------------------- life of an object

TEST(PulseLifecycle, CloseEmptiesAndTheObjectOpensAgain) {
  TempFolder folder;
  fs::path stem = folder.path() / "cell";
  Set fixture = SimpleSet();
  WriteSet(stem, Build(&fixture));
  WriteMarkedSet(folder.path() / "other", 3333.0);
  // Taken before the object is created; every later count in this test is compared with it.
  int descriptors = OpenDescriptorCount();

  SetPtr set = NewSet();
  ExpectEmpty(set.get());
  ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(stem).c_str()), kPulseOk);
  EXPECT_EQ(OpenDescriptorCount(), descriptors + 3) << ".pul, .pgf and .dat stay open";
  // A second open keeps the first set untouched.
  EXPECT_EQ(OpenPulseFileSet(set.get(), Wide(folder.path() / "other").c_str()), kPulseAlreadyOpen);
  // 3000 is the default bandwidth of the first set, where 3333 would mean that the refused open
  // had replaced it.
  EXPECT_EQ(Bandwidth(set.get()), 3000.0);

  ClosePulseFileSet(set.get());
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  ExpectEmpty(set.get());
  ClosePulseFileSet(set.get());  // closing twice is harmless

  ASSERT_EQ(OpenPulseFileSet(set.get(), Wide(folder.path() / "other").c_str()), kPulseOk);
  EXPECT_EQ(Bandwidth(set.get()), 3333.0);
  // Deletes the object while a set is open, without closing it first, so the deletion has to
  // release the three files itself.
  set.reset();
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  // Has no result to check: the test passes if deleting null simply returns.
  DeletePulseFileSet(nullptr);
}

// ---------------------------------------------------------------- status texts

TEST(PulseStatusText, EveryCodeHasItsText) {
  // The index in this list is the status code, 0 to 32. A text inserted in the middle would shift
  // all those after it, so the order has to follow the codes exactly.
  const std::vector<std::string> texts = {
      "Pulse: No error.",
      "",  // code 1: the system's text
      "Pulse: Out of memory.",
      "Pulse: String parameter expected.",
      "Pulse: Tree file (pul) not found.",
      "Pulse: Stimulus file (pgf) not found.",
      "Pulse: Data file (dat) not found.",
      "Pulse: The file is corrupted.",
      "Pulse: A file is already open.",
      "Pulse: A file is not open.",
      "Pulse: The file is not an Pulse data file.",
      "Pulse: The Pulse file format version is not supported.",
      "Pulse: The file set contains no data.",
      "Pulse: No group is selected.",
      "Pulse: No series is selected.",
      "Pulse: No sweep is selected.",
      "Pulse: Invalid group number.",
      "Pulse: Invalid series number.",
      "Pulse: Invalid sweep number.",
      "Pulse: Invalid segment number.",
      "Pulse: Invalid channel number.",
      "Pulse: Invalid sweep section.",
      "Pulse: Invalid file comment index.",
      "Pulse: Invalid online result number.",
      "Pulse: Invalid solution index.",
      "Pulse: Invalid chemical index.",
      "Pulse: Invalid trigger index.",
      "Pulse: The solution was not found.",
      "Pulse: The sweep contains no leak subtraction data.",
      "Pulse: The channel has been deleted.",
      "Pulse: Invalid stimulus index.",
      "Pulse: The file is a PatchMaster file, not a Pulse file set.",
      "Pulse: The file name is too long.",
  };
  for (std::size_t code = 0; code < texts.size(); ++code) {
    if (code == 1) continue;
    // The longest text, the one on PatchMaster files, has 60 characters, so with its NUL it fits.
    // A longer one would be cut and no longer match.
    char16_t buffer[64];
    EXPECT_EQ(GetPulseStatusText(nullptr, PulseStatus(code), buffer, 64), 1) << code;
    EXPECT_EQ(plat::Utf16ToUtf8(buffer), texts[code]) << code;
  }
  // One value below the range, the first one past the list and one far beyond. When a code is
  // added to the list, 33 becomes valid and has to be moved on here.
  for (PulseStatus unknown : {-1, 33, 1000}) {
    char16_t buffer[64];
    // The result is 0 for an unknown code, yet the buffer still receives a text that can be shown.
    EXPECT_EQ(GetPulseStatusText(nullptr, unknown, buffer, 64), 0);
    EXPECT_EQ(plat::Utf16ToUtf8(buffer), "Pulse: Unknown status.");
  }
}

TEST(PulseStatusText, BufferBoundsAreKept) {
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  // A length of 1 has room for the NUL alone. The call still counts as successful, and the next
  // element must keep its filler.
  EXPECT_EQ(GetPulseStatusText(nullptr, kPulseCorrupted, buffer, 1), 1);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[1], u'x');
  // Length 7 gives six characters, "Pulse:", and the NUL at index 6; index 7 lies outside the
  // stated length and must stay as it was.
  EXPECT_EQ(GetPulseStatusText(nullptr, kPulseCorrupted, buffer, 7), 1);
  EXPECT_EQ(plat::Utf16ToUtf8(buffer), "Pulse:");
  EXPECT_EQ(buffer[7], u'x');
  // A null buffer and a zero length both return 0. The "P" checked last is left over from the call
  // with length 7, which shows that the zero-length call wrote nothing.
  EXPECT_EQ(GetPulseStatusText(nullptr, kPulseCorrupted, nullptr, 64), 0);
  EXPECT_EQ(GetPulseStatusText(nullptr, kPulseCorrupted, buffer, 0), 0);
  EXPECT_EQ(buffer[0], u'P');
}

// ---------------------------------------------------------------- real files

TEST(RealDataPulse, BundledRecordingsAreRefusedByName) {
  // The folder comes from a macro that the build has to define as a string.
  fs::path data = fs::path(HOLMIRA_DATA_DIR) / "heka";
  // Missing data fails the test instead of skipping it, so an incomplete checkout cannot pass
  // unnoticed.
  ASSERT_TRUE(fs::is_directory(data)) << "real data folder missing: " << data;
  for (const char* recording : {"test2.dat", "test_singleFP.dat", "190604s1c7r1.dat"}) {
    fs::path file = data / recording;
    ASSERT_TRUE(fs::is_regular_file(file)) << "real data file missing: " << file;
    int descriptors = OpenDescriptorCount();
    // Named by the file itself, by its stem, and by a member that does not exist.
    for (const std::string& name :
         {file.string(), (data / file.stem()).string(), (data / file.stem()).string() + ".pul"}) {
      PulseStatus status = -1;
      SetPtr set = OpenNamed(Wide(name), &status);
      // The answer must be the same for the name ending in .pul, which does not exist: the data
      // file beside it identifies the recording, so a missing tree is not the status expected.
      EXPECT_EQ(status, kPulsePatchMasterFile) << name << ": " << StatusText(set.get(), status);
      ExpectEmpty(set.get());
    }
    // Compared after the three objects of the inner loop have been destroyed, so a descriptor lost
    // by any of the refused opens would show.
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << recording;
  }
}

}  // namespace
}  // namespace pulsefx
