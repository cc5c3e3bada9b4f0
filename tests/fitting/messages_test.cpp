// The fitting program's messages: each joins its texts and values in its
// order and shows the box of its kind.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "fitting/messages.h"
#include "platform/sys/sys.h"
#include "tests/fitting/fit_document_fixture.h"

namespace {

// One row of the table: a call that shows a box, and what the fixture must have caught from it.
struct MessageCase {
  // Wraps functions of differing parameters in one signature that needs just the frame. The
  // returned answer is not checked here; the yes/no behavior has its own test below.
  std::function<int(WindowRecord*)> show;
  // One function can use several ids, chosen by the error code: a read error is 344 for the plat
  // codes listed here and 302 for the codes 5 and 0, and a save error is 350 but 304 when the disk
  // is full.
  int stringId;
  // Compared character for character, line breaks included, so a change of wording in the program
  // must be made here as well.
  std::string text;
  int buttons;  // 0 OK, 2 Yes/No
};

TEST(FitMessagesTest, EachMessageJoinsItsTextsAndValuesInOrder) {
  // Where a message explains its code, a positive system error adds a line with the system's text,
  // while a plat code adds a sentence of its own and shows no number. The codes 0 and -1 have no
  // such line: the message ends after its first sentences. Rows with named errno constants expect
  // Linux numbers and texts, such as 30 for EROFS, 21 for EISDIR and 13 for EACCES.
  const std::vector<MessageCase> cases = {
      {[](WindowRecord* f) { return ShowFitOpenError(f, "a.evt", 2); }, 300,
       "Could not open file a.evt. Error code 2.\nNo such file or directory.", 0},
      {[](WindowRecord* f) { return ShowFitOpenError(f, "pipe.evt", plat::kErrorNotRegularFile); }, 300,
       "Could not open file pipe.evt.\nNot a regular file (a device, a FIFO or a socket).", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "pipe.evt", plat::kErrorNotRegularFile); }, 344,
       "Could not read file pipe.evt.\nNot a regular file (a device, a FIFO or a socket).", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", plat::kErrorFileChanged); }, 344,
       "Could not read file a.evt.\nThe file changed while it was read.", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", plat::kErrorFileTooLarge); }, 344,
       "Could not read file a.evt.\nThe file is too large to read.", 0},
      {[](WindowRecord* f) {
         // The last argument is the path of the copy that holds the earlier content, and it adds
         // the closing sentence that names that path. The next row passes an empty path and
         // expects the same text without that sentence.
         return ShowFitReadError(f, "a.evt", plat::kErrorInterruptedSave, "/d/a.evt.holmira-old-7-abcdef");
       },
       344,
       "Could not read file a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and it holds neither its content from before that save nor what that save was writing.\nIts content from before that save is in "
       "/d/a.evt.holmira-old-7-abcdef.",
       0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", plat::kErrorInterruptedSave, ""); }, 344,
       "Could not read file a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and it holds neither its content from before that save nor what that save was writing.",
       0},
      // A path shows its control characters escaped, so that a name cannot
      // write lines of its own making into a message.
      {[](WindowRecord* f) {
         // Both paths carry a newline, and the second also ends in an escape character. The
         // expected text shows them as a backslash with n and as a backslash with x1b, so its own
         // line breaks are just those of the message. The hex escape must stay last in its
         // literal, since C++ would take further hex digits into it.
         return ShowFitReadError(f, "a\nb.evt", plat::kErrorInterruptedSave, "/d/a\nb.evt.holmira-old-7-abc\x1b");
       },
       344,
       "Could not read file a\\nb.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and it holds neither its content from before that save nor what that save was writing.\nIts "
       "content from before that save is in "
       "/d/a\\nb.evt.holmira-old-7-abc\\x1b.",
       0},
      {[](WindowRecord* f) { return ShowFitOpenError(f, "a\n\tb.evt", 2); }, 300,
       "Could not open file a\\n\\tb.evt. Error code 2.\nNo such file or directory.", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", plat::kErrorFileBeingSaved); }, 344,
       "Could not read file a.evt.\nAnother program is saving the file; try again once it is done.", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", 5); }, 302,
       "Error code 5 while reading the file.\nInput/output error.", 0},
      {[](WindowRecord* f) { return ShowFitReadError(f, "a.evt", 0); }, 302, "Error code 0 while reading the file.", 0},
      {[](WindowRecord* f) { return ShowFitTableFull(f, "Sweep"); }, 307,
       "Sweep table is full. File reading will be aborted. Select \"Settings\" in \"File\" menu. Change Sweep table "
       "entries.",
       0},
      {[](WindowRecord* f) { return ShowFitLayoutError(f, "x.csv"); }, 310,
       "Pirnel cannot read file x.csv. Pirnel expects a tab-delimited text file with a specific layout. See the "
       "manual for more information.",
       0},
      {[](WindowRecord* f) { return ShowFitDataFileRecordError(f, kFitCorrupted, 12, kFitKindSweep); }, 320,
       "The data file is corrupted. Error occurred at number 12 of Sweep record.", 0},
      {[](WindowRecord* f) { return ShowFitTableNoMemory(f, "level table"); }, 305,
       "Insufficient memory for level table. You can increase the amount of memory available either select "
       "\"Settings\" in \"File\" menu, reduce \"Event entries\" or \"Sweep entries\" or quit some other programs.",
       0},
      {[](WindowRecord* f) { return ShowFitNoMemory(f, "File table"); }, 305,
       "Insufficient memory for File table. You can increase the amount of memory by quiting some other programs.", 0},
      {[](WindowRecord* f) { return ShowFitInconsistentFile(f, "The number of sweep records is ambiguous"); }, 323,
       "The data file is not consistant internally. The number of sweep records is ambiguous.", 0},
      {[](WindowRecord* f) { return ShowFitVersionError(f, "prefs"); }, 309,
       "prefs is from a different version of Pirnel. This version of Pirnel cannot read it.", 0},
      {[](WindowRecord* f) { return ShowFitClipboardError(f, "Level", 7); }, 315,
       "Error occured while copying Level window to Clipboard. Error code 7.", 0},
      {[](WindowRecord* f) { return ShowFitPreferencesSaveError(f, "/c/Pirnel.set", EROFS); }, 312,
       "Pirnel could not save the preferences. Error code 30.\nRead-only file system.", 0},
      {[](WindowRecord* f) { return ShowFitPreferencesSaveError(f, "/c/Pirnel.set", -1); }, 312,
       "Pirnel could not save the preferences. Error code -1.", 0},
      {[](WindowRecord* f) { return ShowFitPreferencesSaveError(f, "/c/Pirnel.set", plat::kErrorNotRegularFile); },
       345,
       "Pirnel could not save the preferences file /c/Pirnel.set.\nNot a regular file (a device, a FIFO or a "
       "socket).",
       0},
      {[](WindowRecord* f) { return ShowFitPreferencesUnreadable(f, "a.set", EISDIR); }, 346,
       "The preferences file a.set could not be read. Error code 21.\nIs a directory.", 0},
      {[](WindowRecord* f) { return ShowFitPreferencesUnreadable(f, "a.set", plat::kErrorFileChanged); }, 346,
       "The preferences file a.set could not be read.\nThe file changed while it was read.", 0},
      {[](WindowRecord* f) { return ShowFitStartupPreferencesUnreadable(f, "/c/Pirnel.set", EACCES); }, 346,
       "The preferences file /c/Pirnel.set could not be read, so Pirnel starts with its default settings. Error code "
       "13.\nPermission denied.",
       0},
      {[](WindowRecord* f) {
         // Shares id 346 with the other unreadable-preferences message but adds that the program
         // starts with its default settings. As the code is a plat code, the number that the
         // EACCES row above shows is left out here.
         return ShowFitStartupPreferencesUnreadable(f, "/c/Pirnel.set", plat::kErrorNotRegularFile);
       },
       346,
       "The preferences file /c/Pirnel.set could not be read, so Pirnel starts with its default settings.\nNot a "
       "regular file (a device, a FIFO or a socket).",
       0},
      {[](WindowRecord* f) { return ShowFitPrintError(f, 4); }, 318, "Error occurred in printing. Error code 4.", 0},
      {[](WindowRecord* f) { return ShowFitWriteError(f, ENOSPC); }, 304,
       "Pirnel encountered an error while writing to the file. Pirnel will not write any more data to the "
       "file.\nNo space left on device.",
       0},
      {[](WindowRecord* f) { return ShowFitWriteError(f, -1); }, 304,
       "Pirnel encountered an error while writing to the file. Pirnel will not write any more data to the file.", 0},
      {[](WindowRecord* f) { return ShowFitSaveError(f, "/d/a.evt", EACCES); }, 350,
       "Could not save file /d/a.evt. Error code 13.\nPermission denied.", 0},
      {[](WindowRecord* f) { return ShowFitSaveError(f, "/d/locked/a.evt", plat::kErrorFolderNotWritable); }, 350,
       "Could not save file /d/locked/a.evt in the folder /d/locked.\nThe folder cannot be written, and a save "
       "writes its new file there first.",
       0},
      {[](WindowRecord* f) { return ShowFitSaveError(f, "/d/pipe", plat::kErrorNotRegularFile); }, 350,
       "Could not save file /d/pipe.\nNot a regular file (a device, a FIFO or a socket).", 0},
      {[](WindowRecord* f) { return ShowFitSaveError(f, "/d/a.evt", plat::kErrorOldCopyUnreadable); }, 350,
       "Could not save file /d/a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and the copy of its content from before that save cannot be read.",
       0},
      {[](WindowRecord* f) { return ShowFitSaveError(f, "/d/a.evt", ENOSPC); }, 304,
       "Pirnel encountered an error while writing to the file. Pirnel will not write any more data to the "
       "file.\nNo space left on device.",
       0},
      {[](WindowRecord* f) { return ShowFitPreferencesSaveError(f, "/c/H/Pirnel.set", plat::kErrorFolderNotWritable); },
       345,
       "Pirnel could not save the preferences file /c/H/Pirnel.set in the folder /c/H.\nThe folder cannot be "
       "written, and a save writes its new file there first.",
       0},
      {[](WindowRecord* f) { return AskFitImportErasesEvents(f) ? 1 : 0; }, 331,
       "There are events in the event table. Import events will erase all the events in the event table. Do you "
       "want to import?",
       2},
      {[](WindowRecord* f) { return ShowFitQubLevelJump(f); }, 335,
       "Jump in level numbers. Unable to export levels as QUB event table.", 0},
      {[](WindowRecord* f) {
         // The numbers are joined as a list with commas and a final "and": 1, 2 and 4. The count
         // passed beside the array must match its length.
         const std::int32_t components[] = {1, 2, 4};
         return ShowFitComponentsCollapsed(f, components, 3);
       },
       342,
       "The standard deviations of terms 1, 2 and 4 have shrunk to a tenth of a bin: the terms fit single bins, not "
       "current levels. Please remove those terms or give Pirnel a better initial estimate.",
       0},
      {[](WindowRecord* f) { return ShowFitAllComponentsCollapsed(f); }, 349,
       "Every term's standard deviation has shrunk to a tenth of a bin: the current levels are narrower than the bins "
       "can show. Please make the bins narrower (more \"Bins/tick:\" in Amplitude Histogram Scaling) and fit again.",
       0},
  };
  // A new fixture for every row starts with no caught messages, so index 0 below is the box of
  // this row and none is left over from the row before.
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    FitDocumentFixture f;
    // The row with a question runs without a prepared answer, so it takes the fixture's default;
    // just the box itself is compared.
    c.show(f.frame());
    // Exactly one box may appear. A mismatch ends the whole test here, before the first message is
    // read, so the rows after it do not run.
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0].stringId, c.stringId);
    EXPECT_EQ(f.messages()[0].text, c.text);
    EXPECT_EQ(f.messages()[0].buttons, c.buttons);
  }
}

// Runs the questions first with the fixture's own answer, which counts as no, and then with Yes.
TEST(FitMessagesTest, QuestionsDefaultToNoAndAreTrueOnlyForYes) {
  FitDocumentFixture f;
  EXPECT_FALSE(AskFitSkipUnsupportedFile(f.frame(), "x"));
  EXPECT_FALSE(AskFitImportErasesEvents(f.frame()));
  // Holds for the questions asked from here on; the two calls above have already been answered.
  f.AnswerQuestionsWith(MessageBoxAnswerYes);
  EXPECT_TRUE(AskFitSkipUnsupportedFile(f.frame(), "x"));
  // Covers the three boxes caught above, whichever way they were answered. Button 2 is the No of a
  // Yes/No box, so pressing Enter at once does not skip a file or erase events.
  for (const CaughtFitMessage& m : f.messages()) EXPECT_EQ(m.defaultButton, 2);
}

// Both texts must name the program's version. The search leaves the rest of the wording free, but
// a new version string has to be entered here for both messages.
TEST(FitMessagesTest, WelcomeAndAboutAreTheProgramsOwnInformationTexts) {
  FitDocumentFixture f;
  ShowFitWelcome(f.frame());
  ShowFitAbout(f.frame());
  // Fatal, because the lines below index both messages; the welcome text was shown first and is
  // therefore at index 0.
  ASSERT_EQ(f.messages().size(), 2u);
  EXPECT_NE(f.messages()[0].text.find("X4.3.3"), std::string::npos);
  EXPECT_NE(f.messages()[1].text.find("X4.3.3"), std::string::npos);
}

}  // namespace
