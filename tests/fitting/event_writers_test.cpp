// Saving events and levels: the event table reads back to the same records
// and saves to the same bytes; the QUB dwell text follows its layout.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fitting/event_writers.h"
#include "framework/dialogs.h"
#include "platform/sys/sys.h"
#include "resources/pirnel/pirnel_resources.h"
#include "tests/fitting/fit_document_fixture.h"
#include "tests/fitting/qub_dwell_reader.h"
#include "tests/support/held_file.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

class EventWritersTest : public FitScratchFolderTest {};

// Two data files: a pClamp6 file with a sweep without segments, and a raw
// continuous file whose settings need more than three digits.
const std::string kTwoFiles = Lines({
    "5",
    "File",
    "pClamp6\t/data/cell 1.abf\t1\t2\t3\t1\t0\t1.000000E-12",
    "Sweeps",
    "1\t0.500000\t0.100000\t0.400000\t1.0000000E+00\t2.0000000E+00",
    "2\t0.500000\t0.000000\t0.500000\t0.0000000E+00\t0.0000000E+00",
    "Segments",
    "1\t1\t0.100000\t0.400000\t",
    "2\t0\t",
    "Events",
    "1\t0.20000000\t0.0000000E+00\t2.0000000E-12\t1\t5.0000000E-01",
    "1\t0.30000000\t2.0000000E-12\t0.0000000E+00\t0\t0.0000000E+00",
    "File",
    "RawContinuous\t/data/raw.dat\t5.00E+08\t1.2345E-05\t512\t2.50E-01\t2\t1\t",
    "Sweeps",
    "1\t1.000000\t0.000000\t1.000000\t0.0000000E+00\t0.0000000E+00",
    "Segments",
    "1\t1\t0.000000\t1.000000\t",
    "Events",
    "1\t0.12345678\t0.0000000E+00\t-1.5000000E-12\t1\t0.0000000E+00",
});

TEST_F(EventWritersTest, SavedEventsReadBackAndSaveToTheSameBytes) {
  struct Case {
    const char* claim;
    std::string table;
  };
  const std::vector<Case> cases = {
      {"two data files", kTwoFiles},
      {"an unversioned list", Lines({"1 0.01 0 5 2e-12 5 1", "1 0.02 2e-12 6 0 6 0", "3 0.03 0 7 2e-12 7 1"})},
      {"a version 2 multi-file table", Lines({"2", "Files", "1", "1", "Sweeps", "1 0 1 0 1 0 0", "2 1 1 0 1 0 0",
                                              "Events", "1 0.5 0 1e-12 1 0", "2 0.25 1e-12 0 0 0"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    std::string first;
    {
      FitDocumentFixture f;
      ASSERT_TRUE(f.Read(c.table));
      ASSERT_EQ(SaveFitEventTable(f.frame(), Path("first.evt").c_str()), 0);
      first = ReadWhole(dir_ / "first.evt");
    }
    FitDocumentFixture f;
    ASSERT_TRUE(f.Read(first));
    ASSERT_EQ(SaveFitEventTable(f.frame(), Path("second.evt").c_str()), 0);
    EXPECT_EQ(ReadWhole(dir_ / "second.evt"), first);
    EXPECT_TRUE(f.messages().empty());
  }
}

TEST_F(EventWritersTest, TheEventTableFormRestartsSweepNumbersPerDataFileAndWritesEmptySegmentLines) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  ASSERT_EQ(SaveFitEventTable(f.frame(), Path("saved.evt").c_str()), 0);
  const std::string saved = ReadWhole(dir_ / "saved.evt");
  EXPECT_EQ(saved, kTwoFiles);
}

TEST_F(EventWritersTest, LevelsInTheEventTableFormIncludeUnselectedLevels) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  const std::int32_t levels = f.document()->levels.count;
  ASSERT_GT(levels, 0);
  f.document()->saveLevelsType = 1;
  ASSERT_EQ(SaveFitLevels(f.frame(), Path("levels.evt").c_str()), 0);
  FitDocumentFixture back;
  ASSERT_TRUE(back.Read(ReadWhole(dir_ / "levels.evt")));
  EXPECT_EQ(back.document()->events.count, levels);
  EXPECT_EQ(back.document()->files.count, 2);
}

// A save that fails is reported once, with the system's reason, and leaves
// the file that was there before as it was: a full disk fails the write, and
// a folder that is a file, a folder where the file should be or a device
// refuse the file, which the message names.
TEST_F(EventWritersTest, AFailedSaveSaysWhyOnceAndKeepsThePreviousFile) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  const std::string path = Path("kept.evt");
  std::ofstream(path, std::ios::binary) << "old";
  std::filesystem::create_directory(Path("folder.evt"));
  std::filesystem::create_symlink("/dev/null", Path("null.evt"));
  char written[1024];
  ASSERT_GT(LoadResourceString(&PirnelResources(), 304, written, sizeof written), 0);
  struct Case {
    const char* what;
    std::string path;
    rlim_t sizeLimit;  // 0: none
    int error;
    int stringId;
    std::string words;  // what comes before the reason
  };
  const std::string notDirectory = path + "/table.evt";
  const Case cases[] = {
      {"the disk fills up", path, 100, EFBIG, 304, written},
      {"the folder is a file", notDirectory, 0, ENOTDIR, 350,
       "Could not save file " + notDirectory + ". Error code 20."},
      {"a folder has the name", Path("folder.evt"), 0, EISDIR, 350,
       "Could not save file " + Path("folder.evt") + ". Error code 21."},
      {"the name links to a device", Path("null.evt"), 0, plat::kErrorNotRegularFile, 350,
       "Could not save file " + Path("null.evt") + "."},
  };
  for (const Case& c : cases) {
    for (int (*save)(WindowRecord*, const char*) : {SaveFitEventTable, SaveFitLevels}) {
      SCOPED_TRACE(c.what);
      f.ClearMessages();
      if (c.sizeLimit != 0) {
        FileSizeLimit full(c.sizeLimit);
        EXPECT_EQ(save(f.frame(), c.path.c_str()), c.error);
      } else {
        EXPECT_EQ(save(f.frame(), c.path.c_str()), c.error);
      }
      EXPECT_EQ(ReadWhole(path), "old");
      EXPECT_TRUE(std::filesystem::is_empty(Path("folder.evt")));
      ASSERT_EQ(f.messages().size(), 1u);
      EXPECT_EQ(f.messages()[0].stringId, c.stringId);
      std::string reason;
      ASSERT_TRUE(plat::GetErrorText(c.error, &reason));
      EXPECT_EQ(f.messages()[0].text, c.words + "\n" + reason + ".");
    }
  }
}

// A save of a table that another save is writing in place waits a moment,
// then says that another program is saving the file, as a reader of the
// table is told, and leaves the table as it was.
TEST_F(EventWritersTest, ASaveOfATableAnotherSaveIsWritingSaysSo) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  const std::string path = Path("held.evt");
  std::ofstream(path, std::ios::binary) << "old";
  std::filesystem::create_hard_link(path, Path("held-link.evt"));
  const HeldFile held(path);
  ASSERT_TRUE(held.held());
  for (int (*save)(WindowRecord*, const char*) : {SaveFitEventTable, SaveFitLevels}) {
    f.ClearMessages();
    EXPECT_EQ(save(f.frame(), path.c_str()), plat::kErrorFileBeingSaved);
    EXPECT_EQ(ReadWhole(path), "old");
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].stringId, 350);
    EXPECT_EQ(f.messages()[0].text,
              "Could not save file " + path + ".\nAnother program is saving the file; try again once it is done.");
  }
}

// A save that finds no memory for a segment line stops with the memory
// message, once, and leaves the file it was to replace as it was.
TEST_F(EventWritersTest, ASaveWithoutMemoryForALineKeepsThePreviousFile) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  f.document()->saveLevelsType = 1;
  const std::string path = Path("kept.evt");
  for (int (*save)(WindowRecord*, const char*) : {SaveFitEventTable, SaveFitLevels}) {
    std::ofstream(path, std::ios::binary) << "old";
    f.ClearMessages();
    plat::ArmAllocationFailure(1);
    EXPECT_NE(save(f.frame(), path.c_str()), 0);
    plat::ArmAllocationFailure(0);
    EXPECT_EQ(ReadWhole(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].stringId, 305);
    EXPECT_NE(f.messages()[0].text.find("temperary string"), std::string::npos) << f.messages()[0].text;
  }
}

// Both saves write through a link to the file it names, which stays as
// private as it was.
TEST_F(EventWritersTest, SavesGoThroughALinkAndKeepThePermissionsOfTheFile) {
  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  for (int (*save)(WindowRecord*, const char*) : {SaveFitEventTable, SaveFitLevels}) {
    std::ofstream(Path("private.evt"), std::ios::binary) << "old";
    std::filesystem::permissions(Path("private.evt"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
    std::filesystem::remove(Path("link.evt"));
    std::filesystem::create_symlink("private.evt", Path("link.evt"));
    ASSERT_EQ(save(f.frame(), Path("link.evt").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.evt")));
    EXPECT_NE(ReadWhole(Path("private.evt")), "old");
    EXPECT_EQ(std::filesystem::status(Path("private.evt")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_TRUE(f.messages().empty());
}

// Levels of one sweep (base level 0) with their numbers and selection.
struct QubCase {
  const char* claim;
  std::vector<std::int32_t> levels;
  std::vector<bool> selected;
  std::vector<std::string> lines;  // the file's lines; none when the export stops
  int messageId;
};

// Puts the levels of the case into the document, each selected or not,
// lasting 1, 2, 3 ... ms.
void PutLevels(FitDocumentState* d, const std::vector<std::int32_t>& levels, const std::vector<bool>& selected) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    LevelRecord* l = d->levels.pointers[d->levels.count++];
    *l = LevelRecord{};
    l->sweep = 1;
    l->level = levels[i];
    l->duration = (i + 1) * 1e-3;
    l->levelFlags = selected[i] ? 0u : static_cast<std::uint32_t>(LevelFlagAmplitude);
  }
}

// A jump of more than one class stops the export with its message, and the
// save then leaves the file it was to replace as it was: a file cut short
// after its first dwells would announce more dwells than it holds.
TEST_F(EventWritersTest, QubDwellTextHasOneSegmentPerSelectedRunAndStopsAtAJump) {
  const std::vector<QubCase> cases = {
      {"runs of one sweep", {0, 1, 0, 1}, {true, true, true, true},
       {"Segment: 1\tDwells: 4", "\t0\t1.000000", "\t1\t2.000000", "\t0\t3.000000", "\t1\t4.000000"}, 0},
      {"steps of one level pass", {0, 1, 2, 1, 0}, {true, true, true, true, true},
       {"Segment: 1\tDwells: 5", "\t0\t1.000000", "\t1\t2.000000", "\t2\t3.000000", "\t1\t4.000000",
        "\t0\t5.000000"},
       0},
      {"a jump stops the export", {0, 1, 0, 2, 1}, {true, true, true, true, true}, {}, 335},
      {"an unselected level splits a run", {0, 1, 0, 1}, {true, true, false, true},
       {"Segment: 1\tDwells: 2", "\t0\t1.000000", "\t1\t2.000000", "Segment: 2\tDwells: 1", "\t1\t4.000000"}, 0},
      {"classes count from the base level either way", {0, -1, 0}, {true, true, true},
       {"Segment: 1\tDwells: 3", "\t0\t1.000000", "\t1\t2.000000", "\t0\t3.000000"}, 0},
  };
  const std::string previous = "Segment: 1\tDwells: 1\r\n\t0\t9.000000\r\n";
  for (const QubCase& c : cases) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(c.claim) + (existing ? ", over an earlier file" : ", a new file"));
      std::filesystem::remove(Path("levels.dwt"));
      if (existing) std::ofstream(Path("levels.dwt"), std::ios::binary) << previous;
      FitDocumentFixture f;
      FitDocumentState* d = f.document();
      PutLevels(d, c.levels, c.selected);
      d->saveLevelsType = 0;
      EXPECT_EQ(SaveFitLevels(f.frame(), Path("levels.dwt").c_str()), c.messageId == 0 ? 0 : kFitExportStopped);
      if (c.messageId != 0) {
        ASSERT_EQ(f.messages().size(), 1u);
        EXPECT_EQ(f.messages()[0].text, "Jump in level numbers. Unable to export levels as QUB event table.");
        EXPECT_EQ(std::filesystem::exists(Path("levels.dwt")), existing);
        if (existing) {
          EXPECT_EQ(ReadWhole(dir_ / "levels.dwt"), previous);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), existing ? 1 : 0);
        continue;
      }
      std::string expected;
      for (const std::string& line : c.lines) expected += line + "\r\n";
      EXPECT_EQ(ReadWhole(dir_ / "levels.dwt"), expected);
      EXPECT_TRUE(f.messages().empty());
      std::vector<QubSegment> segments;
      std::string reason;
      EXPECT_TRUE(ReadQubDwellText(expected, &segments, &reason)) << reason;
    }
  }
}

// Written into an open file, the dwell text stops at the jump after the
// segment's header and the dwells before it, with its message.
TEST_F(EventWritersTest, TheDwellTextStopsAtTheJumpAfterTheDwellsBeforeIt) {
  FitDocumentFixture f;
  PutLevels(f.document(), {0, 2}, {true, true});
  FileHandle file = kNoFileHandle;
  ASSERT_EQ(CreateEmptyFile(Path("open.dwt").c_str(), "", ""), 0);
  ASSERT_EQ(OpenExistingFile(Path("open.dwt").c_str(), &file, 0), 0);
  EXPECT_EQ(WriteFitQubDwellFile(f.frame(), &file), kFitExportStopped);
  ASSERT_NE(file, kNoFileHandle);
  EXPECT_EQ(CloseFileHandle(file), 0);
  EXPECT_EQ(ReadWhole(dir_ / "open.dwt"), "Segment: 1\tDwells: 2\r\n\t0\t1.000000\r\n");
  ASSERT_EQ(f.messages().size(), 1u);
  EXPECT_EQ(f.messages()[0].stringId, 335);
}

// Reads the recordings folder, so it runs with the other real-data suites.
class RealDataEventWriters : public EventWritersTest {};

TEST_F(RealDataEventWriters, QubReaderReadsTheDocumentationExampleAndOurLevels) {
  std::vector<QubSegment> segments;
  std::string reason;
  ASSERT_TRUE(ReadQubDwellText(ReadWhole(std::filesystem::path(HOLMIRA_DATA_DIR) / "qub/qubdoc_example.dwt"),
                               &segments, &reason))
      << reason;
  ASSERT_EQ(segments.size(), 1u);
  ASSERT_EQ(segments[0].dwells.size(), 17u);
  double total = 0;
  for (const QubDwell& d : segments[0].dwells) total += d.milliseconds;
  EXPECT_DOUBLE_EQ(total, 400.0);

  FitDocumentFixture f;
  ASSERT_TRUE(f.Read(kTwoFiles));
  f.document()->saveLevelsType = 0;
  for (LevelFilterCriteria& set : f.document()->levels.criteria) set.positionKind = PositionAll;
  // Every level selected: the runs are the sweeps.
  for (std::int32_t i = 0; i < f.document()->levels.count; ++i) f.document()->levels.pointers[i]->levelFlags = 0;
  ASSERT_EQ(SaveFitLevels(f.frame(), Path("ours.dwt").c_str()), 0);
  ASSERT_TRUE(ReadQubDwellText(ReadWhole(dir_ / "ours.dwt"), &segments, &reason)) << reason;
  std::size_t dwells = 0;
  double ours = 0;
  for (const QubSegment& s : segments) {
    dwells += s.dwells.size();
    for (const QubDwell& d : s.dwells) ours += d.milliseconds;
  }
  EXPECT_EQ(dwells, static_cast<std::size_t>(f.document()->levels.count));
  double levels = 0;
  for (std::int32_t i = 0; i < f.document()->levels.count; ++i) levels += f.document()->levels.pointers[i]->duration;
  EXPECT_NEAR(ours, levels * 1000.0, 1e-5);
}

}  // namespace
