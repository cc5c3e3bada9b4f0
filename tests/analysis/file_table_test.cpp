/*
 * Exercises the table of open data files: adding and removing records, finding the current file
 * and sweep, refusing bad opens and reading blocks. The fixture allocates the table first, because
 * an open adds its record there, and a test source supplies the sweeps and counts opens and
 * closes. Most checks compare the paths left in the table, the current indices and the message
 * ids, so a refused operation must show both its error and an unchanged table.
 */
#include "analysis/file_table.h"

#include <fstream>

#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

namespace {

class FileTableTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
    source().sweeps = {TestSweep{0.0, 100, 1e-4, 1, 0, false, {}}};
  }
  TestSource& source() { return frontEnd_.source(); }
  // Returns 0 on success and -1 on failure. The type defaults to pClamp, whatever type the
  // document's own setting names.
  int Open(const std::string& path, std::uint8_t type = DataFilePClamp) {
    const char* cursor = nullptr;
    return OpenDataFileOfType(frame, path.c_str(), 0, type, &cursor, nullptr);
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (int i = 0; i < document->fileTable.count; ++i) paths.push_back(document->fileTable.records[i].path);
    return paths;
  }

 private:
  ScopedTestFrontEnd frontEnd_;
};

TEST_F(FileTableTest, TheTwentyFirstFileIsRefusedWithMessage481) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Open("f" + std::to_string(i)), 0);
  EXPECT_EQ(Open("f20"), -1);
  EXPECT_EQ(document->fileTable.count, 20);
  ASSERT_EQ(messages.Ids(), std::vector<int>{481});
  EXPECT_EQ(messages.shown[0].text,
            "The file table is full! Select File:Settings dialog, and change the file table size. Close the "
            "existing file list or restart the program to use the new table size.");
  EXPECT_EQ(Paths().back(), "f19");
  // The full table is noticed before the source is asked to open the 21st file, so nothing is left
  // open.
  EXPECT_EQ(source().opens, 20);
}

TEST_F(FileTableTest, RemovingFromTheMiddleKeepsOrderAndTheCurrentFile) {
  for (const char* p : {"a", "b", "c", "d", "e"}) ASSERT_EQ(Open(p), 0);
  struct Case {
    int current;
    int first, n;
    int currentAfter;
  };
  // Removing b and c (first 1, n 2) from a to e: a current file behind the gap moves down by two
  // (4 to 2, 3 to 1), one before it stays (0), and a removed one becomes -1.
  const Case cases[] = {{4, 1, 2, 2}, {1, 1, 2, -1}, {0, 1, 2, 0}, {3, 1, 2, 1}};
  for (const Case& c : cases) {
    // Reopen the five files for every case.
    CloseDataFiles(frame, 0, document->fileTable.count);
    for (const char* p : {"a", "b", "c", "d", "e"}) ASSERT_EQ(Open(p), 0);
    document->fileTable.currentFile = c.current;
    // A valid sweep, so that its reset to -1 can be seen when the current file is removed.
    document->leakTemplate.currentSweep = 1;
    CloseDataFiles(frame, c.first, c.n);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(document->fileTable.currentFile, c.currentAfter) << "current " << c.current;
    if (c.currentAfter < 0) {
      EXPECT_EQ(document->leakTemplate.currentSweep, -1);
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The current sweep is the current file's record at the current record
// number, if that record is a sweep or a continuation piece; anything else
// is none, and the current file stands without a current sweep.
TEST_F(FileTableTest, OnlyASweepRecordOfTheCurrentFileIsCurrent) {
  // Gives each file three records: the header at 0, a sweep at 1 and a continuation piece at 2.
  // Index 3 is therefore the first one past the end.
  source().sweeps = {TestSweep{0.0, 100, 1e-4, 1, 0, false, {}}, TestSweep{0.01, 100, 1e-4, 1, 0, true, {}}};
  for (const char* p : {"a", "b"}) ASSERT_EQ(Open(p), 0);
  FileTable& files = document->fileTable;
  struct Case {
    const char* what;
    std::int32_t file, sweep;
    bool hasFile;
    std::int32_t current;  // the record expected, -1 none
  };
  const Case cases[] = {
      {"a sweep", 1, 1, true, 1},          {"a continuation piece", 1, 2, true, 2},
      {"the file header", 1, 0, true, -1}, {"past the last record", 1, 3, true, -1},
      {"no record", 0, -1, true, -1},      {"no file", -1, 1, false, -1},
      {"past the last file", 2, 1, false, -1},
  };
  for (const Case& c : cases) {
    files.currentFile = c.file;
    document->leakTemplate.currentSweep = c.sweep;
    EXPECT_EQ(CurrentFileRecord(document), c.hasFile ? &files.records[c.file] : nullptr) << c.what;
    EXPECT_EQ(CurrentSweepRecord(document), c.current >= 0 ? &files.records[c.file].sweeps.records[c.current] : nullptr)
        << c.what;
  }
  // A file whose sweep table could not be made has no current sweep.
  files.currentFile = 0;
  document->leakTemplate.currentSweep = 1;
  // The current indices still say file 0, sweep 1, so the lookup must notice the absent table
  // before it indexes into it.
  FreeSweepTable(frame, &files.records[0].sweeps);
  EXPECT_EQ(CurrentFileRecord(document), &files.records[0]);
  EXPECT_EQ(CurrentSweepRecord(document), nullptr);
  // Likewise for the whole file table: with no records, neither lookup may go by the stale
  // indices.
  FreeFileTable(frame);
  EXPECT_EQ(CurrentFileRecord(document), nullptr);
  EXPECT_EQ(CurrentSweepRecord(document), nullptr);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileTableTest, NoMemoryForTheTableNamesIt) {
  // The table made by SetUp has to go first, so that the armed failure meets a fresh allocation.
  FreeFileTable(frame);
  plat::ArmAllocationFailure(1);
  EXPECT_FALSE(AllocateFileTable(frame));
  plat::ArmAllocationFailure(0);
  ASSERT_EQ(messages.Ids(), std::vector<int>{409});
  // A search limited to position 0 tests whether the text starts with this sentence.
  EXPECT_EQ(messages.shown[0].text.rfind("Insufficient memory for the file table. ", 0), 0u);
  EXPECT_EQ(document->fileTable.records, nullptr);
}

TEST_F(FileTableTest, OutOfRangeRemovalsDoNothing) {
  for (const char* p : {"a", "b"}) ASSERT_EQ(Open(p), 0);
  // With two files open these are a negative start, a start at the count, a range that runs one
  // past the end (1 + 2 > 2) and a negative count.
  for (auto [first, n] : {std::pair{-1, 1}, std::pair{2, 1}, std::pair{1, 2}, std::pair{0, -1}}) {
    RemoveDataFileRecords(frame, first, n);
    CloseDataFiles(frame, first, n);
  }
  EXPECT_EQ(Paths(), (std::vector<std::string>{"a", "b"}));
  // The ranges are refused before any file is closed, not merely left out of the table.
  EXPECT_EQ(source().closes, 0);
}

TEST_F(FileTableTest, AFailedOpenLeavesNoRecord) {
  ASSERT_EQ(Open("a"), 0);
  source().failOpen = true;
  EXPECT_EQ(Open("b"), -1);
  EXPECT_EQ(Paths(), std::vector<std::string>{"a"});
  EXPECT_EQ(source().closes, 1) << "the failed file is closed through its type";
  // A type that this build cannot open, and codes past the last type.
  DataFileTypeOps closed = *GetDataFileTypeOps(DataFileKorvel);
  closed.open = nullptr;
  // The replaced operations are kept and put back right after the open, since later opens of this
  // type would otherwise be refused too.
  const DataFileTypeOps previous = ReplaceDataFileTypeOps(DataFileKorvel, closed);
  EXPECT_EQ(Open("c", DataFileKorvel), -1);
  ReplaceDataFileTypeOps(DataFileKorvel, previous);
  EXPECT_EQ(messages.Ids(), std::vector<int>{484});
  EXPECT_EQ(Open("d", DataFileUndefined), -1);
  EXPECT_EQ(document->fileTable.count, 1);
}

TEST_F(FileTableTest, ASelfReadFileThatCannotBeOpenedIsReported) {
  ScopedTestFrontEnd raw(DataFileRawContinuous);
  std::string missing = (Scratch() / "missing.dat").string();
  EXPECT_EQ(Open(missing, DataFileRawContinuous), -1);
  ASSERT_EQ(messages.Ids(), std::vector<int>{441});
  // Code 2 is the system's ENOENT, and the second line is its text.
  EXPECT_EQ(messages.shown[0].text, "Cannot open file " + missing + ". Error code 2.\nNo such file or directory.");
  EXPECT_EQ(document->fileTable.count, 0);
}

TEST_F(FileTableTest, OpeningSetsThePulseRelevantValueModeUnlessPulseIsChosen) {
  struct Case {
    std::uint8_t setting;
    std::uint8_t modeAfter;
  };
  // Open passes pClamp in each case, so the mode follows the type chosen in the document and not
  // the type of the opened file. Setting the mode to 0 beforehand makes the change to 2 visible.
  for (Case c : {Case{DataFileKorvel, 2}, Case{DataFilePClamp, 2}, Case{DataFilePulse, 0}}) {
    document->fileTable.dataFileType = c.setting;
    document->fileTable.pulseRelevantValueMode = 0;
    Open("x");
    EXPECT_EQ(document->fileTable.pulseRelevantValueMode, c.modeAfter) << int(c.setting);
  }
}

TEST_F(FileTableTest, ShortBlocksAreReadFailures) {
  ScopedTestFrontEnd raw(DataFileRawContinuous);
  std::string path = (Scratch() / "ten.dat").string();
  std::ofstream(path, std::ios::binary) << "0123456789";
  ASSERT_EQ(Open(path, DataFileRawContinuous), 0);
  DataFileRecord* record = GetDataFileRecord(frame, 0);
  char buffer[8] = {};
  // The file has ten bytes: eight from offset 2 end exactly at its end and are a full read.
  EXPECT_EQ(ReadFileBlock(frame, record, 2, buffer, 8), 0);
  EXPECT_EQ(std::string(buffer, 8), "23456789");
  EXPECT_TRUE(messages.shown.empty());
  // From offset 6 only four of the eight bytes are there. A short read fails like a read error,
  // but with code 0, as the system reported none.
  EXPECT_EQ(ReadFileBlock(frame, record, 6, buffer, 8), -1);
  ASSERT_EQ(messages.Ids(), std::vector<int>{445});
  EXPECT_EQ(messages.shown[0].text.rfind("Error code 0 while reading file.", 0), 0u);
}

}  // namespace
