#include "analysis/messages.h"

#include <functional>

#include "platform/sys/sys.h"
#include "tests/analysis/test_support.h"

namespace {

using MessagesTest = DocumentTest;

struct Expected {
  const char* name;
  std::function<int(WindowRecord*)> show;
  int id, buttons, icon, defaultButton, alert;
  std::string text;  // whole text; empty: not checked here
};

// Shows the message of one row alone and checks the box it made.
void ExpectShown(MessageRecorder& messages, WindowRecord* frame, const Expected& e) {
  messages.Clear();
  e.show(frame);
  ASSERT_EQ(messages.shown.size(), 1u) << e.name;
  const ShownMessage& m = messages.shown[0];
  EXPECT_EQ(m.stringId, e.id) << e.name;
  EXPECT_EQ(m.buttons, e.buttons) << e.name;
  EXPECT_EQ(m.icon, e.icon) << e.name;
  EXPECT_EQ(m.defaultButton, e.defaultButton) << e.name;
  EXPECT_EQ(m.alertNumber, e.alert) << e.name;
  if (!e.text.empty()) {
    EXPECT_EQ(m.text, e.text) << e.name;
  }
}

TEST_F(MessagesTest, CatalogueTextsButtonsIconsAndDefaults) {
  const Expected table[] = {
      {"FileReadError", [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.evt", 13); }, 445, 0, 1, 1, 264,
       "Error code 13 while reading file. If you are reading a MAC Pulse data file, the data file might "
       "not be terminated properly.\nPermission denied."},
      {"FileReadErrorShort", [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.evt", 0); }, 445, 0, 1, 1, 264,
       "Error code 0 while reading file. If you are reading a MAC Pulse data file, the data file might "
       "not be terminated properly."},
      {"TornFile",
       [](WindowRecord* w) {
         return ShowFileReadError(w, "/d/a.evt", plat::kErrorInterruptedSave, "/d/a.evt.holmira-old-7-abcdef");
       },
       514, 0, 1, 1, 264,
       "Cannot read file /d/a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and it holds neither its content from before that save nor what that save was writing.\nIts content from before that save is in "
       "/d/a.evt.holmira-old-7-abcdef."},
      {"TornFileWithoutItsCopy",
       [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.evt", plat::kErrorInterruptedSave, ""); }, 514, 0, 1,
       1, 264,
       "Cannot read file /d/a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and it holds neither its content from before that save nor what that save was writing."},
      // A path shows its control characters escaped, so that a name cannot
      // write lines of its own making into a message.
      {"TornFileOfNamesWithControlCharacters",
       [](WindowRecord* w) {
         return ShowFileReadError(w, "/d/a\nb.evt", plat::kErrorInterruptedSave,
                                  "/d/a\nb.evt.holmira-old-7-abcdef\x1b[2J\t\r\x7f");
       },
       514, 0, 1, 1, 264,
       "Cannot read file /d/a\\nb.evt.\nThe file carries the mark of a save that was writing it in place and did "
       "not complete, and it holds neither its content from before that save nor what that save was writing.\nIts "
       "content from before that save is in "
       "/d/a\\nb.evt.holmira-old-7-abcdef\\x1b[2J\\t\\r\\x7f."},
      {"CannotOpenANameWithControlCharacters",
       [](WindowRecord* w) { return ShowCannotOpenFile(w, "/d/a\nOK.\x1b.\xc2\x9b" "2J.\xc3\xa9.abf", 2); }, 441, 0,
       1, 1, 264, "Cannot open file /d/a\\nOK.\\x1b.\\u009b2J.\xc3\xa9.abf. Error code 2.\nNo such file or directory."},
      {"FileBeingSaved", [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.evt", plat::kErrorFileBeingSaved); },
       514, 0, 1, 1, 264, "Cannot read file /d/a.evt.\nAnother program is saving the file; try again once it is done."},
      {"PrintError", [](WindowRecord* w) { return ShowPrintError(w, 5); }, 447, 0, 1, 1, 264,
       "Error occurred in printing. Error code 5."},
      {"FileWrite", [](WindowRecord* w) { return ShowFileWriteError(w, ENOSPC); }, 404, 0, 1, 1, 264,
       "The program encountered an error while writing to the file. It will not write any more data to the "
       "file.\nNo space left on device."},
      {"FileWriteWithoutReason", [](WindowRecord* w) { return ShowFileWriteError(w, -1); }, 404, 0, 1, 1, 264,
       "The program encountered an error while writing to the file. It will not write any more data to the "
       "file."},
      {"SaveRefused", [](WindowRecord* w) { return ShowFileSaveError(w, "/d/a.evt", EACCES); }, 519, 0, 1, 1, 264,
       "Cannot save file /d/a.evt. Error code 13.\nPermission denied."},
      {"SaveWriteFailed", [](WindowRecord* w) { return ShowFileSaveError(w, "/d/a.evt", ENOSPC); }, 404, 0, 1, 1, 264,
       "The program encountered an error while writing to the file. It will not write any more data to the "
       "file.\nNo space left on device."},
      {"OutOfMemory", [](WindowRecord* w) { return ShowOutOfMemoryFor(w, "sweep buffer"); }, 409, 0, 1, 1, 264,
       "Insufficient memory for the sweep buffer. You can either select \"Settings\" in the \"File\" menu, and "
       "reduce \"Sweep points\" or close other applications to free memory."},
      {"CannotOpen", [](WindowRecord* w) { return ShowCannotOpenFile(w, "/d/a.abf", 2); }, 441, 0, 1, 1, 264,
       "Cannot open file /d/a.abf. Error code 2.\nNo such file or directory."},
      {"CannotOpenNoRegularFile",
       [](WindowRecord* w) { return ShowCannotOpenFile(w, "/d/pipe.ibw", plat::kErrorNotRegularFile); }, 441, 0, 1,
       1, 264, "Cannot open file /d/pipe.ibw.\nNot a regular file (a device, a FIFO or a socket)."},
      {"PreferencesCorrupted", [](WindowRecord* w) { return ShowPreferencesCorrupted(w, "Vyr.set"); }, 448, 0, 1,
       1, 264, "Preferences file Vyr.set might be corrupted. The program will use the default settings."},
      {"PreferencesSave", [](WindowRecord* w) { return ShowPreferencesSaveError(w, "/c/Vyr.set", EROFS); }, 450, 0, 3,
       1, 264,
       "The program could not save preferences. Error code 30.\nRead-only file system."},
      {"PreferencesSaveWithoutReason",
       [](WindowRecord* w) { return ShowPreferencesSaveError(w, "/c/Vyr.set", -1); }, 450, 0, 3, 1, 264,
       "The program could not save preferences. Error code -1."},
      {"Clipboard", [](WindowRecord* w) { return ShowClipboardError(w, "Data", 7); }, 451, 0, 1, 1, 264,
       "Error occurred while copying Data window to Clipboard. Error code 7."},
      {"IgorVersion", [](WindowRecord* w) { return ShowIgorVersionUnsupported(w, 5); }, 461, 0, 1, 1, 264,
       "Version 5 of Igor wave files are not supported!"},
      {"ImportRecord", [](WindowRecord* w) { return ShowEventImportRecordError(w, "t.evt", 12, "Segment"); }, 463,
       0, 1, 1, 264, "The import event table t.evt. Error occurred at number 12 of Segment record."},
      {"InvalidModel", [](WindowRecord* w) { return ShowInvalidKineticModel(w, " No states defined."); }, 405, 0,
       1, 1, 264, "Invalid kinetic model! No states defined."},
      {"TblDwt", ShowTblDwtMismatch, 500, 0, 1, 1, 264, ".tbl file and .dwt file do not match!"},
      {"ImportCorrupted", [](WindowRecord* w) { return ShowImportFileCorrupted(w, "x.dwt"); }, 499, 0, 1, 1, 264,
       "x.dwt is corrupted. The reading of the file will be aborted."},
      {"HmmResult", [](WindowRecord* w) { return ShowHmmResultError(w, 11); }, 493, 0, 1, 1, 264,
       "Calculation error: poor sigma value!"},
      {"HmmResultOther", [](WindowRecord* w) { return ShowHmmResultError(w, 99); }, 493, 0, 1, 1, 264,
       "Calculation error: undefined."},
      {"HmmResultModelSize", [](WindowRecord* w) { return ShowHmmResultError(w, kHmmBadModelSize); }, 493, 0, 1, 1,
       264, "Calculation error: the number of states or the AR order is out of range!"},
      {"HmmResultPrepared", [](WindowRecord* w) { return ShowHmmResultError(w, kHmmPreparedOtherwise); }, 493, 0, 1,
       1, 264, "Calculation error: the estimator was prepared twice or for a model of another size!"},
      {"HmmResultArOrder", [](WindowRecord* w) { return ShowHmmResultError(w, kHmmArOrderUnsupported); }, 493, 0,
       1, 1, 264,
       "Calculation error: an AR order above 15 cannot be used with excess noise or the continuous time model!"},
      {"HmmResultVertex", [](WindowRecord* w) { return ShowHmmResultError(w, kHmmBadPointsPerVertex); }, 493, 0, 1,
       1, 264, "Calculation error: the points per vertex must be at least 1!"},
      {"SegmentTooShort", [](WindowRecord* w) { return ShowSegmentTooShort(w, 40); }, 497, 0, 1, 1, 264,
       "One of the selected segment is too short. The minimum size of a segment should be at least greater "
       "than 40."},
      {"FileErrorText", [](WindowRecord* w) { return ShowFileErrorText(w, "reader says no"); }, 0, 0, 1, 1, 264,
       "reader says no"},
      {"StringMessage", [](WindowRecord* w) { return ShowStringMessage(w, 412); }, 412, 0, 1, 1, 264, ""},
      {"Welcome", ShowWelcomeMessage, 401, 0, 3, 1, 263, ""},
      {"About", ShowAboutBox, 469, 0, 3, 1, 263, ""},
      {"PreferencesVersion", ShowPreferencesVersionMessage, 402, 0, 1, 1, 263, ""},
      {"MultipleFiles", ShowMultipleFilesOpen, 488, 0, 1, 1, 263, ""},
      {"FitNotConverged", ShowFitNotConverged, 476, 0, 3, 1, 264,
       "Exceeded the maximum iteration. The fit did not converge."},
      {"WindowMemory", ShowWindowMemoryError, 422, 0, 1, 1, 264, ""},
      {"AskSave", AskSaveEventTable, 400, 3, 2, 1, 262, ""},
      {"DataFileOpenAlready", [](WindowRecord* w) { return ShowDataFileOpenAlready(w, "link.abf", "/d/a.abf"); },
       503, 0, 1, 1, 264,
       "The event table names the data file \"link.abf\", which is open already as \"/d/a.abf\". Its entry in "
       "the event table is skipped, so that its events are not read a second time. To read them from the table, "
       "remove the open file from the file list first."},
      {"DataFileOpenAlreadyThere", [](WindowRecord* w) { return ShowDataFileOpenAlready(w, "/d/a.abf", "/d/a.abf"); },
       503, 0, 1, 1, 264,
       "The event table names the data file \"/d/a.abf\", which is open already. Its entry in the event table is "
       "skipped, so that its events are not read a second time. To read them from the table, remove the open file "
       "from the file list first."},
      {"AskSkip", [](WindowRecord* w) { return AskSkipEventTable(w, "/d/a.abf"); }, 482, 3, 2, 1, 262,
       "Cannot open the file \"/d/a.abf\". Do you want to skip the event table? \"Yes\" to skip. \"No\" to "
       "specify the acquired file location. \"Cancel\" to abort reading."},
      {"AskDetection", [](WindowRecord* w) { return int(AskDetectionChange(w)); }, 440, 1, 2, 1, 265, ""},
      {"AskPoints", [](WindowRecord* w) { return int(AskAdjustPointsPerVertex(w, "250")); }, 492, 1, 2, 1, 265,
       "The points per vertex set in KineticModel:Settings dialog is not appropriate. Vyr will set the value "
       "to 250. Do you want to continue?"},
      {"AskErase", [](WindowRecord* w) { return int(AskEraseAllEvents(w)); }, 439, 2, 2, 2, 266, ""},
      {"AskLeak", [](WindowRecord* w) { return int(AskImportLeak(w)); }, 403, 2, 2, 2, 266, ""},
      {"AskSelection", [](WindowRecord* w) { return int(AskChangeSelection(w)); }, 430, 2, 2, 2, 266, ""},
      {"AskRemove", [](WindowRecord* w) { return int(AskRemoveCurrentFile(w)); }, 496, 2, 2, 2, 266, ""},
      {"AskProceed", [](WindowRecord* w) { return int(AskProceedNextSegment(w)); }, 425, 2, 2, 2, 266, ""},
  };
  for (const Expected& e : table) ExpectShown(messages, frame, e);
}

// A code of the platform layer's own has no number a user could look up:
// every message built from an error code names the file instead and gives
// the code's text alone, where a code of the system's keeps its number. A
// folder that refused a save's new file is named after the file.
TEST_F(MessagesTest, APlatformCodeIsStatedByTheFilesNameAndItsTextWithoutANumber) {
  const std::string notRegular = "Not a regular file (a device, a FIFO or a socket).";
  const std::string changed = "The file changed while it was read.";
  const std::string tooLarge = "The file is too large to read.";
  const std::string folder = "The folder cannot be written, and a save writes its new file there first.";
  const Expected table[] = {
      {"OpenNotRegular",
       [](WindowRecord* w) { return ShowCannotOpenFile(w, "/d/pipe.ibw", plat::kErrorNotRegularFile); }, 441, 0, 1, 1,
       264, "Cannot open file /d/pipe.ibw.\n" + notRegular},
      {"ReadNotRegular",
       [](WindowRecord* w) { return ShowFileReadError(w, "/d/pipe.evt", plat::kErrorNotRegularFile); }, 514, 0, 1, 1,
       264, "Cannot read file /d/pipe.evt.\n" + notRegular},
      {"ReadChanged", [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.evt", plat::kErrorFileChanged); }, 514,
       0, 1, 1, 264, "Cannot read file /d/a.evt.\n" + changed},
      {"ReadTooLarge", [](WindowRecord* w) { return ShowFileReadError(w, "/d/a.mdl", plat::kErrorFileTooLarge); }, 514,
       0, 1, 1, 264, "Cannot read file /d/a.mdl.\n" + tooLarge},
      {"PreferencesSaveNotRegular",
       [](WindowRecord* w) { return ShowPreferencesSaveError(w, "/c/Vyr.set", plat::kErrorNotRegularFile); }, 515, 0,
       3, 1, 264, "The program could not save the preferences file /c/Vyr.set.\n" + notRegular},
      {"PreferencesUnreadable", [](WindowRecord* w) { return ShowPreferencesUnreadable(w, "/d/a.set", EISDIR); }, 448,
       0, 1, 1, 264, "Preferences file /d/a.set could not be read. Error code 21.\nIs a directory."},
      {"PreferencesChanged",
       [](WindowRecord* w) { return ShowPreferencesUnreadable(w, "/d/a.set", plat::kErrorFileChanged); }, 448, 0, 1,
       1, 264, "Preferences file /d/a.set could not be read.\n" + changed},
      {"StartupPreferencesUnreadable",
       [](WindowRecord* w) { return ShowStartupPreferencesUnreadable(w, "/c/Vyr.set", EACCES); }, 448, 0, 1, 1, 264,
       "Preferences file /c/Vyr.set could not be read, so the program starts with its default settings. Error code "
       "13.\nPermission denied."},
      {"SaveFolderNotWritable",
       [](WindowRecord* w) { return ShowFileSaveError(w, "/d/locked/a.evt", plat::kErrorFolderNotWritable); }, 519, 0,
       1, 1, 264, "Cannot save file /d/locked/a.evt in the folder /d/locked.\n" + folder},
      {"SaveAtTheRoot", [](WindowRecord* w) { return ShowFileSaveError(w, "/a.evt", plat::kErrorFolderNotWritable); },
       519, 0, 1, 1, 264, "Cannot save file /a.evt in the folder /.\n" + folder},
      {"SaveNotRegular", [](WindowRecord* w) { return ShowFileSaveError(w, "/d/pipe", plat::kErrorNotRegularFile); },
       519, 0, 1, 1, 264, "Cannot save file /d/pipe.\n" + notRegular},
      {"SaveOldCopyUnreadable",
       [](WindowRecord* w) { return ShowFileSaveError(w, "/d/a.evt", plat::kErrorOldCopyUnreadable); }, 519, 0, 1, 1,
       264,
       "Cannot save file /d/a.evt.\nThe file carries the mark of a save that was writing it in place and did not "
       "complete, and the copy of its content from before that save cannot be read."},
      {"PreferencesSaveFolderNotWritable",
       [](WindowRecord* w) { return ShowPreferencesSaveError(w, "/c/H/Vyr.set", plat::kErrorFolderNotWritable); },
       515, 0, 3, 1, 264, "The program could not save the preferences file /c/H/Vyr.set in the folder /c/H.\n" + folder},
      {"StartupPreferencesUnreadableNotRegular",
       [](WindowRecord* w) { return ShowStartupPreferencesUnreadable(w, "/c/Vyr.set", plat::kErrorNotRegularFile); },
       448, 0, 1, 1, 264,
       "Preferences file /c/Vyr.set could not be read, so the program starts with its default settings.\n" +
           notRegular},
  };
  for (const Expected& e : table) ExpectShown(messages, frame, e);
}

TEST_F(MessagesTest, EveryStopMessageShowsItsWholeText) {
  struct Case {
    int (*show)(WindowRecord*);
    int id;
  };
  const Case cases[] = {
      {[](WindowRecord* w) { return ShowFileWriteError(w, 0); }, 404}, {ShowEventPositionError, 414}, {ShowRemoveEventsError, 415},
      {ShowFileMemoryError, 416}, {ShowSweepTooLongMessage, 418}, {ShowWrongFileTypeMessage, 419},
      {ShowNoChannelDataMessage, 420}, {ShowIgorWaveCorrupted, 433}, {ShowNoAnalysisSelection, 436},
      {ShowIgorDataTypeUnsupported, 473}, {ShowPulseFileCorrupted, 474}, {ShowTermsOutsideRange, 467},
      {ShowLeakTemplateCorrupted, 423}, {ShowNoExportData, 406}, {ShowCalculationAborted, 411},
      {ShowDetectionTermsInsufficient, 479}, {ShowImproperFitTemplate, 429}, {ShowUnknownFileType, 484},
      {ShowOldEventTableVersion, 487}, {ShowOperationMemoryError, 453}, {ShowSweepIntervalsDiffer, 454},
      {ShowStepResponseRequired, 458}, {ShowStepResponseTooCoarse, 459}, {ShowHmmMemoryError, 468},
      {ShowIoError, 475}, {ShowOpenSelectionHint, 489}, {ShowInvalidFilterCoefficients, 490},
      {ShowSegmentArrayError, 494}, {ShowSelectEventFirst, 495}, {ShowDwtExtensionRequired, 498},
      {ShowImportMismatch, 501}, {ShowNoPreviousSelection, 413}, {ShowNoSweepSelection, 424},
      {ShowAllTermsCollapsed, 518},
  };
  for (const Case& c : cases) {
    messages.Clear();
    EXPECT_EQ(c.show(frame), 1) << c.id;
    ASSERT_EQ(messages.shown.size(), 1u) << c.id;
    char buffer[1024];
    ASSERT_GT(LoadMessageString(c.id, buffer, sizeof buffer), 0) << c.id;
    EXPECT_EQ(messages.shown[0].text, buffer) << c.id;
    EXPECT_EQ(messages.shown[0].stringId, c.id);
    EXPECT_EQ(messages.shown[0].icon, 1) << c.id;
    EXPECT_EQ(messages.shown[0].buttons, 0) << c.id;
  }
}

TEST_F(MessagesTest, AnswersAreMapped) {
  struct Case {
    std::function<int(WindowRecord*)> ask;
    int answer;
    int result;
  };
  const Case cases[] = {
      {[](WindowRecord* w) { return int(AskEraseAllEvents(w)); }, MessageBoxAnswerYes, 1},
      {[](WindowRecord* w) { return int(AskEraseAllEvents(w)); }, MessageBoxAnswerNo, 0},
      {[](WindowRecord* w) { return int(AskDetectionChange(w)); }, MessageBoxAnswerCancel, 0},
      {[](WindowRecord* w) { return int(AskDetectionChange(w)); }, MessageBoxAnswerOk, 1},
      {AskSaveEventTable, MessageBoxAnswerNo, 3},
      {AskSaveEventTable, MessageBoxAnswerCancel, 2},
  };
  for (const Case& c : cases) {
    messages.answers = {c.answer};
    EXPECT_EQ(c.ask(frame), c.result);
  }
}

int NoText(int, char* buffer, int) {
  buffer[0] = '\0';
  return 0;
}
int NoSecondPiece(int id, char* buffer, int size) { return id == 446 ? 0 : LoadMessageString(id, buffer, size); }

TEST_F(MessagesTest, AMissingTextShowsNothingAndAnswersNegatively) {
  MessageStringLoader previous = SetMessageStringLoader(NoText);
  EXPECT_EQ(ShowFileWriteError(frame, ENOSPC), 0);
  EXPECT_EQ(ShowFitNotConverged(frame), 0);
  EXPECT_FALSE(AskEraseAllEvents(frame));
  EXPECT_FALSE(AskDetectionChange(frame));
  EXPECT_EQ(AskSaveEventTable(frame), MessageBoxAnswerNo);
  EXPECT_EQ(AskSkipEventTable(frame, "x"), -1);
  SetMessageStringLoader(NoSecondPiece);
  EXPECT_EQ(ShowFileReadError(frame, "a.evt", 2), 0) << "a missing second piece suppresses the message too";
  SetMessageStringLoader(previous);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MessagesTest, EveryTextOfTheCatalogueExists) {
  // Texts that end in a blank or begin with punctuation are pieces; the
  // others are whole. None is cut by the loader.
  for (int id = 400; id <= 518; ++id) {
    char buffer[1024];
    int length = LoadMessageString(id, buffer, sizeof buffer);
    if (length == 0) continue;
    EXPECT_LT(length, 1023) << id;
  }
  char small[8];
  EXPECT_EQ(LoadMessageString(404, small, sizeof small), 7);
  EXPECT_STREQ(small, "The pro");
  EXPECT_EQ(LoadMessageString(407, small, sizeof small), 0);
}

}  // namespace
