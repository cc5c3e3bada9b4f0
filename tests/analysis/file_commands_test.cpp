/*
 * Drives the open, new, save and close commands of a document without showing a real dialog. A
 * test puts a path in gChoice, or leaves it empty to cancel, and queues answers for the message
 * boxes; the commands then reach ChooseTestPath through the chooser that SetUp installs. The
 * outcome is read back from the document's file table, sweep index and buffers, and from the ids
 * of the messages shown. The two globals outlive a test, so SetUp has to clear them.
 */
#include "analysis_commands/file_commands.h"

#include <signal.h>
#include <sys/resource.h>

#include "analysis/file_choice.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"

namespace {

std::string gChoice;
std::vector<std::string> gTitles;
// Stands in for the file dialog. The title is recorded even when the answer is a cancel; a cancel
// returns 0 and leaves the path buffer untouched.
int ChooseTestPath(WindowRecord*, char* path, const char* title, const char*, int) {
  gTitles.push_back(title);
  if (gChoice.empty()) return 0;
  CopyPathString(path, gChoice.c_str());
  return 1;
}

class FileCommandsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    previous_ = SetFileChooser(ChooseTestPath);
    gChoice.clear();
    gTitles.clear();
    document->fileTable.dataFileType = DataFilePClamp;
    // Kind 4 is the filter "None", as in the front-end fixture.
    document->dataSettings.filterKind = 4;
    // The first sweep is shorter than the second, so that the buffer size (800, the longest) and
    // the loaded count (500, the first) can be told apart.
    frontEnd.source().sweeps = {TestSweep{0, 500, 1e-4, 1, 0, false, {}}, TestSweep{1, 800, 1e-4, 1, 0, false, {}}};
  }
  void TearDown() override {
    SetFileChooser(previous_);
    DocumentTest::TearDown();
  }
  // Clears the choice again afterwards, so a later name dialog counts as cancelled unless the test
  // sets a new path.
  void OpenOne(const char* path = "one.abf") {
    gChoice = path;
    OpenDataFile(frame);
    gChoice.clear();
  }
  ScopedTestFrontEnd frontEnd;

 private:
  FileChooser previous_;
};

TEST_F(FileCommandsTest, OpenDataMakesTheFirstSweepCurrent) {
  OpenOne();
  EXPECT_EQ(gTitles, std::vector<std::string>{"Data file:"});
  ASSERT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(document->fileTable.eventsUntitled, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0) << "the table now covers one more file";
  EXPECT_EQ(document->fileTable.currentFile, 0);
  // Sweep indices count the file's records, and record 0 is the file header, so the first sweep is
  // 1.
  EXPECT_EQ(document->leakTemplate.currentSweep, 1);
  EXPECT_EQ(document->dataSettings.bufferPoints, 800) << "sized by the longest sweep";
  EXPECT_EQ(document->dataSettings.loadedPoints, 500);
  EXPECT_GT(document->sweepHistogram.includedCount, 0) << "the sweep histogram was built";
  // A longer file grows the buffers before its sweep is loaded.
  frontEnd.source().sweeps = {TestSweep{0, 2000, 1e-4, 1, 0, false, {}}};
  OpenOne("two.abf");
  EXPECT_EQ(document->dataSettings.bufferPoints, 2000);
  EXPECT_EQ(document->dataSettings.loadedPoints, 2000);
  EXPECT_EQ(document->fileTable.currentFile, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileCommandsTest, CancelledOrFailedOpensChangeNothing) {
  OpenDataFile(frame);  // cancelled dialog
  // A cancel comes back before the file table is even allocated.
  EXPECT_EQ(document->fileTable.records, nullptr);
  frontEnd.source().failOpen = true;
  OpenOne();
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
}

TEST_F(FileCommandsTest, NewAsksOnlyAboutAChangedTableWithData) {
  NewDocument(frame);
  EXPECT_TRUE(messages.shown.empty());
  // Marks the table as changed. With no data file open New still asks nothing, whereas closing the
  // document does ask.
  document->fileTable.eventsSaved = 0;
  NewDocument(frame);  // no data file: nothing to ask
  EXPECT_TRUE(messages.shown.empty());

  OpenOne();
  messages.answers = {MessageBoxAnswerNo};
  NewDocument(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{400});
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(document->fileTable.records, nullptr);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
  EXPECT_EQ(document->fileTable.eventsUntitled, 1);
  EXPECT_EQ(document->dataSettings.filteredBuffer, nullptr);
  EXPECT_EQ(document->leakTemplate.currentSweep, -1);
}

TEST_F(FileCommandsTest, NewStopsWhenTheSaveDoesNotHappen) {
  OpenOne();
  // Cancel, then Yes with the name dialog cancelled: the document stays.
  messages.answers = {MessageBoxAnswerCancel, MessageBoxAnswerYes};
  // The two answers are used up in order, one by each call. The second call says Yes, but gChoice
  // was emptied by OpenOne, so the name dialog is cancelled.
  NewDocument(frame);
  NewDocument(frame);
  EXPECT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);

  // Yes, and the write fails: the document stays too.
  gChoice = (Scratch() / "t.evt").string();
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process when a write passes the size limit; ignored, it lets the
  // write fail with an error instead.
  auto handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit none = old;
  // Only the soft limit drops to 0. The hard limit stays, so the old value can be put back without
  // privileges.
  none.rlim_cur = 0;
  setrlimit(RLIMIT_FSIZE, &none);
  messages.answers = {MessageBoxAnswerYes};
  NewDocument(frame);
  // Restored before the checks, because the limit holds for every file the process writes.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(document->fileTable.count, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
  // The save question of the same call comes before the write error, so only the last id is
  // compared.
  EXPECT_EQ(messages.Ids().back(), 404);

  // Yes and a good save: the document closes.
  messages.answers = {MessageBoxAnswerYes};
  // gChoice still names t.evt, so this is the same save as before, now without the limit.
  NewDocument(frame);
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_TRUE(std::filesystem::exists(gChoice));
}

TEST_F(FileCommandsTest, ExitAsksAboutAChangedTableEvenWithoutData) {
  document->fileTable.eventsSaved = 0;
  messages.answers = {MessageBoxAnswerCancel};
  CloseDocument(frame);
  EXPECT_EQ(messages.Ids(), std::vector<int>{400});
  EXPECT_EQ(document->closeConfirmed, 0);
  messages.answers = {MessageBoxAnswerNo};
  CloseDocument(frame);
  EXPECT_EQ(document->closeConfirmed, 1);
}

TEST_F(FileCommandsTest, ExitStopsWhenTheSaveIsCancelled) {
  OpenOne();
  messages.answers = {MessageBoxAnswerYes};
  CloseDocument(frame);
  EXPECT_EQ(document->closeConfirmed, 0);
  EXPECT_EQ(document->fileTable.count, 1);
  EXPECT_NE(document->dataSettings.filteredBuffer, nullptr);
}

TEST_F(FileCommandsTest, SaveAsCancelledKeepsTheTitle) {
  OpenOne();
  EXPECT_EQ(SaveEventsAs(frame), -1);
  EXPECT_EQ(document->fileTable.eventsUntitled, 1);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
  gChoice = (Scratch() / "a.evt").string();
  EXPECT_EQ(SaveEventsAs(frame), 0);
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
  EXPECT_EQ(document->fileTable.eventsUntitled, 0);
  gChoice.clear();
  EXPECT_EQ(SaveEventsAs(frame), -1);
  EXPECT_EQ(document->fileTable.eventsUntitled, 0) << "the table keeps its name";
  EXPECT_EQ(SaveEvents(frame), 0) << "saved already: nothing to do";
}

TEST_F(FileCommandsTest, NoMemoryForTheBuffersEndsTheDocument) {
  OpenOne();
  frontEnd.source().sweeps = {TestSweep{0, 5000, 1e-4, 1, 0, false, {}}};
  gChoice = "big.abf";
  document->fileTable.eventsSaved = 1;
  // The file opens; the larger filtered buffer cannot be had.
  std::int32_t n = document->fileTable.count;
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, "big.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
  plat::ArmAllocationFailure(1);
  // Loading is called directly, so that the failure can be armed after the open has succeeded. The
  // 5000 points exceed the 800 already allocated, which forces a new allocation. n was taken
  // before the open and is therefore the new file's index, 1.
  LoadOpenedDataFile(frame, n, 5000);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(messages.Ids().front(), 409);
  EXPECT_EQ(document->closeConfirmed, 1);
  EXPECT_EQ(document->fileTable.count, 0);
}

}  // namespace
