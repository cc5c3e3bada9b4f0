/*
 * Runs the file settings dialog on a headless window and checks which of its values reach the
 * document. A test registers a script with OnModal first and then calls RunFileSettingsDialog,
 * which plays the script while the dialog is up; the script has to end the dialog itself with OK,
 * Cancel or Return. Fields are filled from the document, a bad entry greys OK at once, and values
 * are stored only when the dialog is accepted. The last two tests carry on into the file table,
 * where a new capacity counts only for a table allocated later.
 */
#include "analysis_commands/file_settings_dialog.h"

#include "platform/testing/harness.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/vyr_resources.h"
#include "tests/analysis/test_support.h"

namespace {

using plat::testing::DialogDriver;

using FileSettingsDialogTest = WindowedDocumentTest;

TEST_F(FileSettingsDialogTest, ShowsTheDocumentsValuesAndStoresThemOnOk) {
  document->fileTable.dataFileType = DataFileKorvel;
  document->penSize = 0.5;
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    // The list position is not a type code to rely on: position 1 is checked against
    // DataFileKorvel here, and position 0 is stored as DataFilePClamp below.
    EXPECT_EQ(d.Selection(kFileSettingsDataFileType), 1);
    EXPECT_EQ(d.Text(kFileSettingsDatasetEntries), "3000");
    EXPECT_EQ(d.Text(kFileSettingsFileEntries), "20");
    EXPECT_EQ(d.Text(kFileSettingsSweepPoints), "100000");
    EXPECT_EQ(d.Text(kFileSettingsFontSize), "10");
    EXPECT_EQ(d.Text(kFileSettingsPenSize), "0.50");
    EXPECT_FALSE(d.Checked(kFileSettingsHideAtStartup));
    d.Choose(kFileSettingsDataFileType, 0);
    // This and the next two entries are the largest values accepted; one more in each field greys
    // OK, as the next test shows.
    d.Type(kFileSettingsDatasetEntries, "15339168");
    d.Type(kFileSettingsFileEntries, "9418787");
    d.Type(kFileSettingsSweepPoints, "536870911");
    d.Type(kFileSettingsFontSize, "12");
    d.Type(kFileSettingsPenSize, "1.5");
    d.Click(kFileSettingsHideAtStartup);
    EXPECT_TRUE(d.Enabled(kFileSettingsOk));
    d.Click(kFileSettingsOk);
  });
  EXPECT_EQ(RunFileSettingsDialog(frame), 0);
  EXPECT_EQ(document->fileTable.dataFileType, DataFilePClamp);
  EXPECT_EQ(document->leakTemplate.sweepTableCapacity, 15339168);
  EXPECT_EQ(document->fileTable.capacity, 9418787);
  EXPECT_EQ(document->dataSettings.sweepPoints, 536870911);
  EXPECT_EQ(document->fontSize, 12);
  EXPECT_DOUBLE_EQ(document->penSize, 1.5);
  EXPECT_EQ(document->hideFileSettingsAtStartup, 1);
  // Shows that the script was really played. Had the dialog not come up, the checks inside the
  // lambda would have been skipped without a failure.
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(FileSettingsDialogTest, OutOfRangeFieldsGreyOk) {
  struct Case {
    int item;
    const char* bad;
    const char* good;
  };
  // Besides numbers just outside a limit, the bad entries cover an empty field, a negative number
  // and trailing letters such as "12a".
  const Case cases[] = {
      {kFileSettingsSweepPoints, "536870912", "536870911"}, {kFileSettingsDatasetEntries, "15339169", "1"},
      {kFileSettingsFileEntries, "9418788", "9418787"},     {kFileSettingsFontSize, "0", "1000"},
      {kFileSettingsPenSize, "0", "0.01"},                  {kFileSettingsSweepPoints, "", "1"},
      {kFileSettingsPenSize, "-1", "3"},                    {kFileSettingsFileEntries, "12a", "12"},
      // Fonts and pens are scaled by printer and metafile resolutions: at
      // most 1000 points, as in the fitting program.
      {kFileSettingsFontSize, "1001", "1"},
      {kFileSettingsPenSize, "1000.01", "1000"},
  };
  for (const Case& c : cases) {
    h.OnModal(kFileSettingsDialogId, [&](DialogDriver& d) {
      d.Type(c.item, c.bad);
      EXPECT_FALSE(d.Enabled(kFileSettingsOk)) << c.item << " " << c.bad;
      // Typing replaces the field's text, so the good value alone must clear the error that the
      // bad one left.
      d.Type(c.item, c.good);
      EXPECT_TRUE(d.Enabled(kFileSettingsOk)) << c.item << " " << c.good;
      // Leaving by Cancel keeps the document as it was, so each case starts from the same values.
      d.Click(kFileSettingsCancel);
    });
    RunFileSettingsDialog(frame);
  }
  EXPECT_EQ(document->dataSettings.sweepPoints, 100000);
}

TEST_F(FileSettingsDialogTest, CancelChangesNothingAndTheNextRunStartsClean) {
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFileSettingsSweepPoints, "7");
    d.Type(kFileSettingsFontSize, "x");  // leaves OK greyed
    d.Click(kFileSettingsHideAtStartup);
    d.Click(kFileSettingsCancel);
  });
  RunFileSettingsDialog(frame);
  EXPECT_EQ(document->dataSettings.sweepPoints, 100000);
  EXPECT_EQ(document->fontSize, 10);
  EXPECT_EQ(document->hideFileSettingsAtStartup, 0);
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kFileSettingsSweepPoints), "100000");
    EXPECT_FALSE(d.Checked(kFileSettingsHideAtStartup));
    EXPECT_TRUE(d.Enabled(kFileSettingsOk)) << "every run starts without field errors";
    d.Type(kFileSettingsSweepPoints, "5000");
    // Return acts as OK, which the stored 5000 proves.
    d.Key(plat::kVkReturn);
  });
  RunFileSettingsDialog(frame);
  EXPECT_EQ(document->dataSettings.sweepPoints, 5000);
}

TEST_F(FileSettingsDialogTest, ALowerFileTableCapacityWaitsForTheNextTable) {
  // Made before the dialog runs, so this table has room for the default 20 records.
  ASSERT_TRUE(AllocateFileTable(frame));
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFileSettingsFileEntries, "2");
    d.Click(kFileSettingsOk);
  });
  RunFileSettingsDialog(frame);
  EXPECT_EQ(document->fileTable.capacity, 2) << "the setting";
  // The open table keeps its 20 records until it is made anew.
  for (int i = 0; i < 3; ++i) ASSERT_GE(AddDataFileRecord(frame, "f", 2, DataFilePClamp), 0);
  // Only freeing and allocating again brings the capacity of 2 into force: two records fit and the
  // third is refused with 481.
  FreeFileTable(frame);
  ASSERT_TRUE(AllocateFileTable(frame));
  EXPECT_GE(AddDataFileRecord(frame, "f", 2, DataFilePClamp), 0);
  EXPECT_GE(AddDataFileRecord(frame, "f", 2, DataFilePClamp), 0);
  EXPECT_EQ(AddDataFileRecord(frame, "f", 2, DataFilePClamp), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{481});
}

// The setting rises to 100 while the open table still has 20 records. Adding must be checked
// against the size the table was allocated with; a check against the setting would let the 21st
// record be written past its end.
TEST_F(FileSettingsDialogTest, AHigherFileTableCapacityNeverWritesPastTheOpenTable) {
  ASSERT_TRUE(AllocateFileTable(frame));
  h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFileSettingsFileEntries, "100");
    d.Click(kFileSettingsOk);
  });
  RunFileSettingsDialog(frame);
  for (int i = 0; i < 20; ++i) ASSERT_GE(AddDataFileRecord(frame, "f", 2, DataFilePClamp), 0);
  EXPECT_EQ(AddDataFileRecord(frame, "f", 2, DataFilePClamp), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{481});
}

}  // namespace
