/*
 * Saves event tables through SaveEventTable and checks the file's bytes, the messages shown and
 * what is left in the folder. Data starts as sweeps in the test front end, becomes a file record
 * through OpenTestFile, gains events through AddEvent and reaches the disk through SaveTo. The
 * sweeps must be set before the file is opened, and the table needs a name with eventsUntitled
 * cleared before a save, or the save asks for one. The failure tests prepare a previous table
 * first, then show that a save that cannot finish leaves it unchanged.
 */
#include "analysis/event_table_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/file_choice.h"
#include "framework/base/text.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"
#include "tests/support/full_device.h"
#include "tests/support/held_file.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

// Ends every line with CR LF, the last one included, so the result can be compared with a whole
// saved file.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) (text += line) += "\r\n";
  return text;
}

class EventTableFileTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
  }
  // Opens a data file with the sweeps that frontEnd.source() holds at that moment and returns its
  // index. The index is the record count read before the opening, which is where the new record
  // lands.
  std::int32_t OpenTestFile(const char* path) {
    const char* cursor = nullptr;
    std::int32_t index = document->fileTable.count;
    EXPECT_EQ(OpenDataFileOfType(frame, path, 0, DataFilePClamp, &cursor, nullptr), 0);
    DataFileRecord* record = &document->fileTable.records[index];
    // The second and third numbers are zero-based here and written plus one: {1, 0, 2, 1, 0, 1.0}
    // appears in the saved line as 1, 1, 3, 1, 0, 1.000000E+00.
    record->pclamp = {1, 0, 2, 1, 0, 1.0};
    return index;
  }
  // The time is on the recording's clock, not relative to the sweep; the save subtracts the
  // sweep's start. AppendEvent sets only up the slot, and the whole record is then overwritten,
  // with sample index 0.
  void AddEvent(std::int32_t file, std::int32_t record, double time, double before, double after,
                std::int32_t level, double value, std::int32_t type = EventTypeEvent) {
    EventList* list = &document->fileTable.records[file].sweeps.records[record].events;
    EventRecord* e = GetEventRecord(frame, list, AppendEvent(frame, list, time));
    *e = EventRecord{time, value, before, after, 0, level, type};
  }
  // Clearing eventsUntitled makes the save use the name just copied instead of asking the file
  // chooser. Returns the full path so that the caller can read the file back.
  std::string SaveTo(const std::string& name) {
    std::string path = (Scratch() / name).string();
    CopyPathString(document->fileTable.eventFileName, path.c_str());
    document->fileTable.eventsUntitled = 0;
    EXPECT_EQ(SaveEventTable(frame, false), 0);
    return path;
  }
  // One file: a sweep, then a sweep split into three records with one
  // segment running across all three (boundaries one interval apart).
  void BuildTwoSweeps() {
    // Each record holds 1000 samples of 100 us, so it lasts 0.1 s and its last sample lies at
    // 0.0999. The flag true marks a continuation: the last three records form sweep 2, which lasts
    // 0.3 s. Its segment starts at 0.02 and ends at 0.3 + 0.04 - 0.1 = 0.24 from the sweep's
    // start.
    frontEnd.source().sweeps = {
        TestSweep{0.0, 1000, 1e-4, 1, 0, false, {0.01, 0.05}},
        TestSweep{0.1, 1000, 1e-4, 1, 0, false, {0.02, 0.0999}},
        TestSweep{0.2, 1000, 1e-4, 1, 0, true, {0.0, 0.0999}},
        TestSweep{0.3, 1000, 1e-4, 1, 0, true, {0.0, 0.04}},
    };
    OpenTestFile("x.abf");
    // Record 0 is the file header; the sweeps follow.
    AddEvent(0, 1, 0.02, 0, 2e-12, 1, 0);
    // A jump stays in memory only: the expected text has no line for the time 0.03.
    AddEvent(0, 1, 0.03, 2e-12, 0, 0, 0, EventTypeJump);
    AddEvent(0, 1, 0.04, 2e-12, 0, 0, 0.5);
    // Record 3 is the second piece of sweep 2, which starts at 0.1, so the event at 0.25 is
    // written as sweep 2, time 0.15.
    AddEvent(0, 3, 0.25, 0, 2e-12, 1, 0);
  }
  ScopedTestFrontEnd frontEnd;
};

TEST_F(EventTableFileTest, WritesVersion5Text) {
  BuildTwoSweeps();
  std::string path = SaveTo("two.evt");
  // The sweep line of sweep 2 gives the duration of all three pieces, 0.3, but the range of its
  // first record, 0.02 to 0.0999. Only the segments line follows the range across the pieces.
  EXPECT_EQ(ReadWhole(path), Lines({
                                 "5",
                                 "File",
                                 "pClamp6\tx.abf\t1\t1\t3\t1\t0\t1.000000E+00",
                                 "Sweeps",
                                 "1\t0.100000\t0.010000\t0.050000\t0.0000000E+00\t0.0000000E+00\t",
                                 "2\t0.300000\t0.020000\t0.099900\t0.0000000E+00\t0.0000000E+00\t",
                                 "Segments",
                                 "1\t1\t0.010000\t0.050000\t",
                                 "2\t1\t0.020000\t0.240000\t",
                                 "Events",
                                 "1\t0.02000000\t0.000000E+00\t2.000000E-12\t1\t0.000000E+00",
                                 "1\t0.04000000\t2.000000E-12\t0.000000E+00\t0\t5.000000E-01",
                                 "2\t0.15000000\t0.000000E+00\t2.000000E-12\t1\t0.000000E+00",
                             }));
  EXPECT_TRUE(messages.shown.empty());
}

// The number after the sweep number must equal the pairs that follow it. Ends and starts one
// interval apart merge, as 0.999 and 1.000 do at 1 ms; a record without boundaries in between
// prevents the merge, and a boundary without a partner is not written.
TEST_F(EventTableFileTest, SegmentLinesCountWhatTheyWrite) {
  struct Case {
    std::vector<std::vector<double>> records;  // boundaries per record, relative to its start
    const char* line;
  };
  // Records of 1000 samples at 1 ms, starting 1 s apart.
  const Case cases[] = {
      {{{0.1, 0.999}, {0.0, 0.5}}, "1\t1\t0.100000\t1.500000\t"},             // joined across the pieces
      {{{0.1, 0.9}, {0.1, 0.5}}, "1\t2\t0.100000\t0.900000\t1.100000\t1.500000\t"},  // a real gap
      {{{0.1, 0.999}, {}, {0.0, 0.5}}, "1\t2\t0.100000\t0.999000\t2.000000\t2.500000\t"},
      {{{0.1, 0.2, 0.3}}, "1\t1\t0.100000\t0.200000\t"},                      // odd count: the pair only
      {{{}, {}}, "1\t0\t"},
  };
  for (const Case& c : cases) {
    // A new table for each case keeps its data file at index 0; otherwise the files of earlier
    // cases would stay in the table and be saved too.
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    frontEnd.source().sweeps.clear();
    for (std::size_t r = 0; r < c.records.size(); ++r) {
      // Every record after the first is a continuation, so a case is one sweep and yields one
      // segments line.
      TestSweep s{static_cast<double>(r), 1000, 1e-3, 1, 0, r > 0, {}};
      frontEnd.source().sweeps.push_back(s);
    }
    OpenTestFile("s.abf");
    SweepTable& table = document->fileTable.records[0].sweeps;
    for (std::size_t r = 0; r < c.records.size(); ++r) {
      // Skips record 0, the file header.
      SweepRecord& record = table.records[r + 1];
      record.boundaryCount = 0;
      // The boundaries go in one by one below without a check for room, so a record too small for
      // the case has to grow first.
      if (static_cast<int>(c.records[r].size()) > record.boundaryCapacity) {
        ASSERT_TRUE(GrowSegmentBoundaries(frame, &record, 8));
      }
      // The cases give times from the start of the record, while the record keeps them on the
      // recording's clock.
      for (double t : c.records[r]) InsertSegmentBoundary(&record, record.startTime + t);
    }
    std::string text = ReadWhole(SaveTo("segments.evt"));
    std::size_t at = text.find("Segments\r\n");
    ASSERT_NE(at, std::string::npos);
    // 10 is the length of "Segments" plus its CR LF, so the line compared is the first one of the
    // section.
    std::size_t from = at + 10;
    EXPECT_EQ(text.substr(from, text.find("\r\n", from) - from), c.line);
  }
}

// The section keywords are written even when no sweep, segment or event follows them.
TEST_F(EventTableFileTest, AFileWithOnlyHeadersHasEmptySections) {
  frontEnd.source().sweeps = {};
  OpenTestFile("h.abf");
  EXPECT_EQ(ReadWhole(SaveTo("h.evt")),
            Lines({"5", "File", "pClamp6\th.abf\t1\t1\t3\t1\t0\t1.000000E+00", "Sweeps", "Segments", "Events"}));
}

// An empty file table counts as a successful save, yet no file is created.
TEST_F(EventTableFileTest, NoDataFileWritesNothing) {
  std::string path = (Scratch() / "none.evt").string();
  CopyPathString(document->fileTable.eventFileName, path.c_str());
  document->fileTable.eventsUntitled = 0;
  EXPECT_EQ(SaveEventTable(frame, false), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(EventTableFileTest, SavingOverALongerFileLeavesNoTrace) {
  BuildTwoSweeps();
  std::string path = (Scratch() / "old.evt").string();
  // The old content is far longer than the new table, so a save that overwrote it without cutting
  // the rest would leave '#' at the end.
  std::ofstream(path, std::ios::binary) << std::string(20000, '#');
  SaveTo("old.evt");
  std::string text = ReadWhole(path);
  EXPECT_EQ(text.find('#'), std::string::npos);
  EXPECT_EQ(text.rfind("5\r\nFile\r\n", 0), 0u);
  // Only the table is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch()), {}), 1);
}

// A save through a link writes the file it names, which stays as private
// as it was; a link to a device is refused by name with its reason.
TEST_F(EventTableFileTest, ASaveGoesThroughALinkAndKeepsThePermissionsOfTheFile) {
  BuildTwoSweeps();
  namespace fs = std::filesystem;
  std::ofstream(Scratch() / "private.evt", std::ios::binary) << "old";
  fs::permissions(Scratch() / "private.evt", fs::perms::owner_read | fs::perms::owner_write);
  // The link's target is relative and is resolved from the folder of the link, not from the
  // working folder.
  fs::create_symlink("private.evt", Scratch() / "link.evt");
  SaveTo("link.evt");
  EXPECT_TRUE(fs::is_symlink(Scratch() / "link.evt"));
  EXPECT_EQ(ReadWhole(Scratch() / "private.evt").rfind("5\r\nFile\r\n", 0), 0u);
  EXPECT_EQ(fs::status(Scratch() / "private.evt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(messages.shown.empty());

  fs::create_symlink("/dev/null", Scratch() / "null.evt");
  CopyPathString(document->fileTable.eventFileName, (Scratch() / "null.evt").string().c_str());
  EXPECT_EQ(SaveEventTable(frame, false), plat::kErrorNotRegularFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot save file " + (Scratch() / "null.evt").string() +
                                         ".\nNot a regular file (a device, a FIFO or a socket).");
  // The refusal must not swap the link for a regular file.
  EXPECT_TRUE(fs::is_symlink(Scratch() / "null.evt"));
}

// A save of a table that another save is writing in place waits a moment,
// then says that another program is saving the file, as a reader of the
// table is told, and leaves the table as it was.
TEST_F(EventTableFileTest, ASaveOfATableAnotherSaveIsWritingSaysSo) {
  BuildTwoSweeps();
  namespace fs = std::filesystem;
  const std::string path = (Scratch() / "held.evt").string();
  std::ofstream(path, std::ios::binary) << "old";
  // Renaming a new file over the path would part it from this second name, so keeping both names
  // on one content means writing the file in place.
  fs::create_hard_link(path, Scratch() / "held-link.evt");
  const HeldFile held(path);
  // Without the hold the save would simply succeed, so the test stops here if it was not obtained.
  // The hold lasts until the end of the test.
  ASSERT_TRUE(held.held());
  CopyPathString(document->fileTable.eventFileName, path.c_str());
  document->fileTable.eventsUntitled = 0;
  EXPECT_EQ(SaveEventTable(frame, false), plat::kErrorFileBeingSaved);
  EXPECT_EQ(ReadWhole(path), "old");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Cannot save file " + path + ".\nAnother program is saving the file; try again once it is done.");
}

TEST_F(EventTableFileTest, AFailedWriteKeepsThePreviousTable) {
  BuildTwoSweeps();
  // A line for one of these events takes 55 bytes, so 3000 of them make about 165000 bytes, well
  // beyond the 4096 allowed below. The times stay under 0.08, inside the first sweep.
  for (int i = 0; i < 3000; ++i) AddEvent(0, 1, 0.05 + i * 1e-5, 0, 1e-12, 1, 0);
  std::string path = (Scratch() / "keep.evt").string();
  const std::string previous = "5\r\nthe previous table\r\n";
  std::ofstream(path, std::ios::binary) << previous;
  CopyPathString(document->fileTable.eventFileName, path.c_str());
  document->fileTable.eventsUntitled = 0;

  // Writes beyond 4 KiB fail, as on a full disk.
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process; once it is ignored, a write past the limit fails with
  // EFBIG instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered: the hard limit stays, so an ordinary user can raise the soft
  // one again afterwards.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  int result = SaveEventTable(frame, false);
  // The limit holds for the whole process, so it is lifted before any check that might write
  // output.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_NE(result, 0);
  // -1 is the result of a cancelled file dialog, which a failed write must not be mistaken for.
  EXPECT_NE(result, -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{404});
  EXPECT_EQ(ReadWhole(path), previous);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch()), {}), 1);
}

// A save that finds no memory for a segments line stops with the memory
// message and leaves the previous table as it was.
TEST_F(EventTableFileTest, ASaveWithoutMemoryForALineKeepsThePreviousTable) {
  BuildTwoSweeps();
  const std::string path = (Scratch() / "keep.evt").string();
  const std::string previous = "5\r\nthe previous table\r\n";
  std::ofstream(path, std::ios::binary) << previous;
  CopyPathString(document->fileTable.eventFileName, path.c_str());
  document->fileTable.eventsUntitled = 0;
  // Armed right before the save, so that the preparation above uses up no count and the save's
  // first allocation is the one that fails. Passing 0 afterwards disarms it.
  plat::ArmAllocationFailure(1);
  const int result = SaveEventTable(frame, false);
  plat::ArmAllocationFailure(0);
  EXPECT_NE(result, 0);
  ASSERT_EQ(messages.Ids(), std::vector<int>{409});
  EXPECT_NE(messages.shown[0].text.find("temperary string"), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(ReadWhole(path), previous);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch()), {}), 1);
}

// Every file in a folder with its contents, to show that a failed save
// changed nothing there.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  // The map sorts by relative path, so two snapshots compare equal whatever order the folder is
  // listed in. Folders get an entry as well, so that a new or lost empty one shows.
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    contents[name] = entry.is_regular_file() ? ReadWhole(entry.path()) : "(folder)";
  }
  return contents;
}

// Saves that fail for reasons every user, the superuser included, can meet:
// the message says why (and names the file the save refused), and the folder
// keeps what it held, the previous table included.
TEST_F(EventTableFileTest, AFailedSaveSaysWhyAndKeepsThePreviousTable) {
  BuildTwoSweeps();
  for (int i = 0; i < 3000; ++i) AddEvent(0, 1, 0.05 + i * 1e-5, 0, 1e-12, 1, 0);
  std::ofstream(Scratch() / "keep.evt", std::ios::binary) << "5\r\nthe previous table\r\n";
  std::ofstream(Scratch() / "plain", std::ios::binary) << "a file, not a folder";
  std::filesystem::create_directory(Scratch() / "folder.evt");
  std::ofstream(Scratch() / "folder.evt" / "inside", std::ios::binary) << "kept";
  struct Case {
    const char* what;
    std::string path;  // relative to the test's folder
    rlim_t sizeLimit;  // 0: none
    int error;
  };
  // Only the first case gets as far as writing and needs a size limit; in the others the path
  // itself is refused.
  const Case cases[] = {
      {"the disk fills up", "keep.evt", 4096, EFBIG},
      {"the folder is a file", "plain/table.evt", 0, ENOTDIR},
      {"the name is longer than the folder allows", std::string(NAME_MAX + 1, 'n'), 0, ENAMETOOLONG},
      {"a folder has the name", "folder.evt", 0, EISDIR},
  };
  // A name as long as the limit only fits the path buffer without the folder.
  const std::filesystem::path previousFolder = std::filesystem::current_path();
  // The case paths are relative, so the scratch folder has to be the working folder while they are
  // saved.
  std::filesystem::current_path(Scratch());
  for (const Case& c : cases) {
    messages.Clear();
    // Taken anew for each case, right before its save, so a difference can only come from that
    // save.
    const auto before = FolderContents(Scratch());
    CopyPathString(document->fileTable.eventFileName, c.path.c_str());
    document->fileTable.eventsUntitled = 0;
    int result;
    if (c.sizeLimit != 0) {
      // The limit lives only in this block and is gone before the checks below.
      FileSizeLimit limit(c.sizeLimit);
      result = SaveEventTable(frame, false);
    } else {
      result = SaveEventTable(frame, false);
    }
    EXPECT_EQ(result, c.error) << c.what;
    ASSERT_EQ(messages.shown.size(), 1u) << c.what;
    // A failed write is reported by its error alone, while a refused save also names the path.
    EXPECT_EQ(messages.shown[0].text,
              c.sizeLimit != 0 ? FileWriteMessage(c.error) : SaveRefusalMessage(c.path, c.error))
        << c.what;
    EXPECT_EQ(FolderContents(Scratch()), before) << c.what;
  }
  // The working folder belongs to the process, so later tests would otherwise inherit this one.
  std::filesystem::current_path(previousFolder);

  // A line that finds the device full says so.
  messages.Clear();
  FileHandle full = OpenFullDeviceForWriting();
  ASSERT_NE(full, kNoFileHandle);
  char line[16] = "5";
  // The handle goes in by address because a failed write closes the file and resets the caller's
  // handle, which then must not be closed again.
  EXPECT_EQ(WriteEventFileLine(frame, &full, line), ENOSPC);
  EXPECT_EQ(full, kNoFileHandle) << "the failed write closed it";
  ASSERT_EQ(messages.Ids(), std::vector<int>{404});
  EXPECT_EQ(messages.shown[0].text, FileWriteMessage(ENOSPC));
}

// The message names the path with its tab or line break shown escaped.
TEST_F(EventTableFileTest, APathWithATabOrLineBreakIsRefused) {
  struct Case {
    const char* bad;
    const char* shown;
  };
  // Tabs separate the fields of a table line and line breaks end it, so a path holding one could
  // not be read back as a single field.
  for (const auto [bad, shown] : {Case{"a\tb.abf", "a\\tb.abf"}, Case{"a\nb.abf", "a\\nb.abf"},
                                  Case{"a\rb.abf", "a\\rb.abf"}}) {
    // Drops the file of the previous case, whose path would be refused as well and would hide the
    // result of this one.
    FreeFileTable(frame);
    ASSERT_TRUE(AllocateFileTable(frame));
    frontEnd.source().sweeps = {TestSweep{0.0, 10, 1e-4, 1, 0, false, {}}};
    OpenTestFile(bad);
    messages.Clear();
    std::string path = (Scratch() / "refused.evt").string();
    CopyPathString(document->fileTable.eventFileName, path.c_str());
    document->fileTable.eventsUntitled = 0;
    EXPECT_NE(SaveEventTable(frame, false), 0);
    ASSERT_EQ(messages.Ids(), std::vector<int>{502});
    EXPECT_NE(messages.shown[0].text.find(shown), std::string::npos) << messages.shown[0].text;
    // The refusal leaves no file at the target, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// The answer the chooser below gives; empty stands for a cancelled dialog.
std::string gChosenPath;
// Stands in for the save dialog and checks the title, default name and mode it is called with.
// Returns 0 for a cancel and leaves the path alone, or 1 with the path filled in.
int ChoosePath(WindowRecord*, char* path, const char* title, const char* defaultName, int mode) {
  EXPECT_STREQ(title, "Save event list as:");
  EXPECT_STREQ(defaultName, "Untitled.evt");
  EXPECT_EQ(mode, FileDialogSave);
  if (gChosenPath.empty()) return 0;
  CopyPathString(path, gChosenPath.c_str());
  return 1;
}

TEST_F(EventTableFileTest, AnUntitledTableAsksForItsName) {
  BuildTwoSweeps();
  FileChooser previous = SetFileChooser(ChoosePath);
  gChosenPath.clear();
  // The cancelled save has to come first: it leaves the table untitled, so the next save asks
  // again, while a successful one clears the flag.
  EXPECT_EQ(SaveEventTable(frame, false), -1) << "cancelled";
  EXPECT_EQ(document->fileTable.eventsUntitled, 1);
  gChosenPath = (Scratch() / "named.evt").string();
  EXPECT_EQ(SaveEventTable(frame, false), 0);
  EXPECT_EQ(document->fileTable.eventsUntitled, 0);
  EXPECT_EQ(std::string(document->fileTable.eventFileName), gChosenPath);
  EXPECT_TRUE(std::filesystem::exists(gChosenPath));
  // The chooser is shared beyond this test, so the previous one is put back.
  SetFileChooser(previous);
}

TEST_F(EventTableFileTest, DescriptorLinesOfEveryType) {
  struct Case {
    std::uint8_t type;
    // Sets the fields of the case's own type; the lambdas capture nothing, so they convert to
    // plain function pointers.
    void (*fill)(DataFileRecord*);
    const char* line;
  };
  // Some numbers are written plus one, others as they are. The pulse fields {2, 7, 0, 1, 1, 1}
  // become 3, 7, 1, 1, 2, 1, and the last two raw fields {1, 0} become 2 and 1, while the Korvel
  // and Plenix channels stay unchanged.
  const Case cases[] = {
      {DataFilePClamp, [](DataFileRecord* r) { r->pclamp = {3, 1, 0, 2, 1, 1e-3}; },
       "pClamp6\tp\t3\t2\t1\t2\t1\t1.000000E-03"},
      {DataFileKorvel, [](DataFileRecord* r) { r->korvel.channel = 2; }, "Korvel\tp\t2\t"},
      {DataFilePlenix, [](DataFileRecord* r) { r->plenix.channel = 1; }, "Plenix\tp\t1"},
      {DataFilePulse, [](DataFileRecord* r) { r->pulse = {2, 7, 0, 1, 1, 1}; }, "Pulse\tp\t3\t7\t1\t1\t2\t1"},
      {DataFileIgorWave, [](DataFileRecord*) {}, "IgorWave\tp"},
      {DataFileRawContinuous, [](DataFileRecord* r) { r->raw = {1.0, 1e-4, 200, 0.3125, 1, 0}; },
       "RawContinuous\tp\t1.00E+00\t1.00E-04\t200\t3.125E-01\t2\t1\t"},
  };
  std::string path = (Scratch() / "lines.txt").string();
  std::string expected;
  ASSERT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
  FileHandle file = kNoFileHandle;
  ASSERT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
  for (const Case& c : cases) {
    // Adds the record directly, without opening a data file, so no front end is needed for these
    // types.
    std::int32_t index = AddDataFileRecord(frame, "p", 2, c.type);
    ASSERT_GE(index, 0);
    c.fill(&document->fileTable.records[index]);
    EXPECT_EQ(WriteDataFileDescriptor(frame, index, &file), 0);
    (expected += c.line) += "\r\n";
  }
  // Closed before the file is read back, so that the comparison sees everything written.
  CloseFileHandle(file);
  EXPECT_EQ(ReadWhole(path), expected);
}

}  // namespace
