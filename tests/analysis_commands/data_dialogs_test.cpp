// The Data menu's settings dialogs: "Data Display", "Data Leak Settings" and
// "Data Status", each run as its menu command runs it.
#include "analysis_commands/data_display_dialog.h"
#include "analysis_commands/data_status_dialog.h"
#include "analysis_commands/leak_settings_dialog.h"
#include "resources/vyr/data_dialog_templates.h"
#include "tests/analysis/test_support.h"

namespace {

using plat::testing::DialogDriver;
using DataDialogsTest = WindowedDocumentTest;

// ---------------------------------------------------------------- "Data Display"
TEST_F(DataDialogsTest, DisplayShowsTheDataWindowsSettingsAndStoresThemOnOk) {
  // The script is queued before the command runs, because the modal dialog holds DoDataDisplay
  // until the script clicks a closing button. In these dialogs button 1 is OK and 2 is Cancel.
  h.OnModal(kDataDisplayDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kDataDisplayGrid), 0);
    EXPECT_EQ(d.Text(kDataDisplayHorizontal), "8");
    EXPECT_EQ(d.Text(kDataDisplayVertical), "8");
    EXPECT_TRUE(d.Checked(kDataDisplayData));
    EXPECT_TRUE(d.Checked(kDataDisplayLeakTemplate));
    EXPECT_TRUE(d.Checked(kDataDisplayLabels));
    d.Choose(kDataDisplayGrid, 1);
    // 3000 and 1 are the two ends of the accepted range, so both must pass and be stored. The
    // three clicks below clear boxes that were just seen checked.
    d.Type(kDataDisplayHorizontal, "3000");
    d.Type(kDataDisplayVertical, "1");
    d.Click(kDataDisplayData);
    d.Click(kDataDisplayLeakTemplate);
    d.Click(kDataDisplayLabels);
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  DoDataDisplay(frame);
  // A reference to the live document, so the checks after the second run read the current state
  // and not a copy taken here.
  const DataWindowState& s = document->dataWindow;
  EXPECT_EQ(s.gridStyle, 1);
  EXPECT_EQ(s.horizontalDivisions, 3000);
  EXPECT_EQ(s.verticalDivisions, 1);
  EXPECT_EQ(s.showData, 0);
  EXPECT_EQ(s.showLeakTemplate, 0);
  EXPECT_EQ(s.showLabels, 0);
  // A script still queued would mean the dialog never opened and the expectations inside it never
  // ran.
  EXPECT_EQ(h.PendingScripts(), 0u);

  // The second run proves that the dialog reads back what OK stored, then edits two settings and
  // leaves by Cancel.
  h.OnModal(kDataDisplayDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kDataDisplayGrid), 1);
    EXPECT_FALSE(d.Checked(kDataDisplayData));
    d.Choose(kDataDisplayGrid, 2);
    d.Click(kDataDisplayData);
    d.Click(2);
  });
  DoDataDisplay(frame);
  EXPECT_EQ(s.gridStyle, 1) << "Cancel changes nothing";
  EXPECT_EQ(s.showData, 0);
}

TEST_F(DataDialogsTest, DisplayDivisionsOutsideOneToThreeThousandGreyOk) {
  struct Case {
    int item;
    const char* text;
    bool valid;
  };
  // Each row types into one field of a fresh dialog, so the state of OK depends on that field
  // alone. Empty text and the fraction 2.5 are refused as well as numbers out of range.
  const Case cases[] = {
      {kDataDisplayHorizontal, "3000", true}, {kDataDisplayHorizontal, "3001", false},
      {kDataDisplayHorizontal, "0", false},   {kDataDisplayVertical, "0", false},
      {kDataDisplayVertical, "3001", false},  {kDataDisplayVertical, "1", true},
      {kDataDisplayVertical, "", false},      {kDataDisplayHorizontal, "2.5", false},
  };
  for (const Case& c : cases) {
    h.OnModal(kDataDisplayDialogId, [&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(1), c.valid) << c.item << " " << c.text;
      d.Click(2);
    });
    DoDataDisplay(frame);
  }
  // Two bad fields: mending one keeps OK greyed.
  h.OnModal(kDataDisplayDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(1)) << "every run starts without field errors";
    d.Type(kDataDisplayHorizontal, "0");
    d.Type(kDataDisplayVertical, "3001");
    // Horizontal is valid again at 12 but Vertical still holds 3001, so OK stays grey until
    // Vertical becomes 6. The validity of each field has to be remembered separately; a single
    // flag updated by the last edit would enable OK too early.
    d.Type(kDataDisplayHorizontal, "12");
    EXPECT_FALSE(d.Enabled(1));
    d.Type(kDataDisplayVertical, "6");
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  DoDataDisplay(frame);
  EXPECT_EQ(document->dataWindow.horizontalDivisions, 12);
  EXPECT_EQ(document->dataWindow.verticalDivisions, 6);
}

// ---------------------------------------------------------------- "Data Leak Settings"
TEST_F(DataDialogsTest, LeakSettingsShowAndStoreTheTemplatesSettings) {
  LeakTemplate& leak = document->leakTemplate;
  leak.templateInterval = 1.0 / 3 * 1e-4;  // not a whole number of µs
  h.OnModal(kLeakSettingsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kLeakDataToTemplate), "1.00");
    EXPECT_EQ(d.Text(kLeakTemplateToData), "1.00");
    // The interval is stored in seconds and shown in microseconds with three decimals, so
    // 3.3333...e-5 s appears as 33.333.
    EXPECT_EQ(d.Text(kLeakInterval), "33.333");
    EXPECT_EQ(d.Text(kLeakMaxIterations), "20");
    d.Type(kLeakDataToTemplate, "-2.5");
    d.Type(kLeakTemplateToData, "0");
    d.Type(kLeakTolerance, "-1e-3");  // a tolerance of 0 or below is the user's choice
    // The largest signed 32-bit value; the next test shows that one more, 2147483648, greys OK.
    d.Type(kLeakMaxIterations, "2147483647");
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  DoDataLeakSettings(frame);
  EXPECT_EQ(leak.dataToTemplate, -2.5);
  EXPECT_EQ(leak.templateToData, 0.0);
  EXPECT_EQ(leak.fitTolerance, -1e-3);
  EXPECT_EQ(leak.fitMaxIterations, 2147483647);
  // Exact equality is intended. Reading the shown text back would store 33.333e-6 and lose the
  // remaining digits, so OK may write the interval only when its field was edited.
  EXPECT_EQ(leak.templateInterval, 1.0 / 3 * 1e-4) << "an interval left alone keeps its exact value";

  h.OnModal(kLeakSettingsDialogId, [](DialogDriver& d) {
    d.Type(kLeakInterval, "250");
    d.Click(1);
  });
  DoDataLeakSettings(frame);
  // 250 µs typed becomes 250e-6 s; the conversion may round in the last bits, hence the tolerant
  // comparison.
  EXPECT_DOUBLE_EQ(leak.templateInterval, 250e-6);
}

TEST_F(DataDialogsTest, LeakSettingsGreyOkForInvalidFieldsAndEachRunStartsClean) {
  struct Case {
    int item;
    const char* text;
    bool valid;
  };
  // The interval must be above zero and the iterations at least 1, while the tolerance may be 0.
  // An empty scaling field is accepted here, unlike an empty division count in "Data Display"; the
  // unfinished exponent "1e" is not.
  const Case cases[] = {
      {kLeakInterval, "0", false},      {kLeakInterval, "-1", false},      {kLeakInterval, "0.001", true},
      {kLeakMaxIterations, "0", false}, {kLeakMaxIterations, "2147483648", false},
      {kLeakTolerance, "x", false},     {kLeakTolerance, "0", true},        {kLeakDataToTemplate, "", true},
      {kLeakTemplateToData, "1e", false},
  };
  for (const Case& c : cases) {
    h.OnModal(kLeakSettingsDialogId, [&](DialogDriver& d) {
      // From the second row on this follows a cancelled run, several of which left a bad field
      // behind.
      EXPECT_TRUE(d.Enabled(1)) << "an invalid field of a cancelled run is forgotten";
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(1), c.valid) << c.item << " " << c.text;
      d.Click(2);
    });
    DoDataLeakSettings(frame);
  }
  // Every row ended in Cancel, so even the accepted interval of 0.001 µs must not have reached the
  // template.
  EXPECT_EQ(document->leakTemplate.templateInterval, 0.0005);
  EXPECT_EQ(document->leakTemplate.fitMaxIterations, 20);
}

// ---------------------------------------------------------------- "Data Status"
class DataStatusTest : public DataDialogsTest {
 protected:
  void SetUp() override {
    DataDialogsTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
    const std::int32_t file = AddDataFileRecord(frame, "f", 2, DataFilePClamp);
    // Sweep() and the tests address the file as records[0], so setup stops if it landed elsewhere.
    ASSERT_EQ(file, 0);
    SweepTable& table = document->fileTable.records[0].sweeps;
    // Allocate only when adding the file left no sweep table, so that an existing one is not
    // replaced.
    if (table.records == nullptr) {
      ASSERT_TRUE(AllocateSweepTable(frame, &table, 4));
    }
    // The order matters: the header takes record 0 and the sweep record 1, the index that
    // currentSweep and Sweep() use.
    AddSweepRecord(frame, &table, 0.0, SweepKindFileHeader);
    AddSweepRecord(frame, &table, 0.0, SweepKindSweep);
    table.records[1].relevantValue = -0.07;
    document->fileTable.currentFile = 0;
    document->leakTemplate.currentSweep = 1;
    // 1e-4 s, which the dialog shows as 0.100 in milliseconds.
    document->dataSettings.loadedInterval = 1e-4;
    // Starts as saved, so a test can tell whether OK marked the document as changed by clearing
    // this to 0.
    document->fileTable.eventsSaved = 1;
  }
  SweepRecord& Sweep() { return document->fileTable.records[0].sweeps.records[1]; }
};

TEST_F(DataStatusTest, ShowsTheSweepAndStoresAChangedRelevantValueAsAnUnsavedChange) {
  h.OnModal(kDataStatusDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kDataStatusValue), "-0.070000");
    EXPECT_EQ(d.Text(kDataStatusSampling), "0.100");
    EXPECT_EQ(d.Text(kDataStatusLevel), "N/A");
    d.Click(1);
  });
  DoDataStatus(frame);
  EXPECT_EQ(Sweep().relevantValue, -0.07);
  EXPECT_EQ(document->fileTable.eventsSaved, 1) << "an unchanged value is no change";

  struct Case {
    const char* text;
    bool valid;
  };
  // The limits of 1000 either way are themselves valid. Each row cancels, so the stored -0.07 must
  // survive the accepted values too.
  const Case cases[] = {{"1000.5", false}, {"-1000.5", false}, {"x", false}, {"1000", true}, {"-1000", true}};
  for (const Case& c : cases) {
    h.OnModal(kDataStatusDialogId, [&](DialogDriver& d) {
      d.Type(kDataStatusValue, c.text);
      EXPECT_EQ(d.Enabled(1), c.valid) << c.text;
      d.Click(2);
    });
    DoDataStatus(frame);
  }
  EXPECT_EQ(Sweep().relevantValue, -0.07);

  h.OnModal(kDataStatusDialogId, [](DialogDriver& d) {
    d.Type(kDataStatusValue, "12.5");
    d.Click(1);
  });
  DoDataStatus(frame);
  EXPECT_EQ(Sweep().relevantValue, 12.5);
  EXPECT_EQ(document->fileTable.eventsSaved, 0);
}

TEST_F(DataStatusTest, TheLabelFollowsThePulseRelevantValueKind) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0, "Relevant value (V):"}, {1, "Relevant value (s):"}, {2, "Relevant value:"}};
  for (const auto& [kind, label] : cases) {
    document->fileTable.pulseRelevantValueMode = kind;
    // The script keeps its own string: a structured binding cannot be captured by plain name
    // before C++20, and comparing strings checks the text, not the pointer.
    h.OnModal(kDataStatusDialogId, [label = std::string(label)](DialogDriver& d) {
      EXPECT_EQ(d.Text(kDataStatusValueLabel), label);
      d.Click(2);
    });
    DoDataStatus(frame);
  }
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(DataStatusTest, TheProposedLevelIsEditedOnlyWhileAProposalIsShown) {
  document->dataWindow.proposal.proposalLevel = 3;
  h.OnModal(kDataStatusDialogId, [](DialogDriver& d) {
    // 99 would be refused while a proposal is shown, yet here OK stays enabled and the stored 3
    // survives.
    d.Type(kDataStatusLevel, "99");
    EXPECT_TRUE(d.Enabled(1)) << "without a proposal the level is not read";
    d.Click(1);
  });
  DoDataStatus(frame);
  EXPECT_EQ(document->dataWindow.proposal.proposalLevel, 3);

  // With detection on, the level field shows the stored level and is validated: 51 is too high,
  // while -50 is accepted.
  document->dataWindow.detectionMode = 1;
  h.OnModal(kDataStatusDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kDataStatusLevel), "3");
    d.Type(kDataStatusLevel, "51");
    EXPECT_FALSE(d.Enabled(1));
    d.Type(kDataStatusLevel, "-50");
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  DoDataStatus(frame);
  EXPECT_EQ(document->dataWindow.proposal.proposalLevel, -50);
  // Unlike the relevant value, a changed proposal level does not count as an unsaved change.
  EXPECT_EQ(document->fileTable.eventsSaved, 1);
}

// Record 0 is the file header: only a sweep record is current.
TEST_F(DataStatusTest, WithoutACurrentSweepTheDialogDoesNotAppear) {
  // In turn: no current file, a file index past the only record, no current sweep, a sweep index
  // past the two records, and the header record.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, 1}, {1, 1}, {0, -1}, {0, 2}, {0, 0}};
  for (const auto& [file, sweep] : cases) {
    document->fileTable.currentFile = file;
    document->leakTemplate.currentSweep = sweep;
    DoDataStatus(frame);  // any dialog would fail the test as unexpected
  }
  // The command must also stay silent, without a message box in place of the dialog.
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
