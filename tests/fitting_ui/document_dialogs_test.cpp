// The "Events", "Level Tag Value", "File Settings" and "Save Levels"
// dialogs, answered by scripts: what each field accepts, what OK stores and
// rebuilds, which windows it redraws and what follows the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitting/table_blocks.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/document_dialogs.h"
#include "fitting_ui/window_kinds.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gfx/gfx.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"

namespace {

using plat::testing::DialogDriver;

class DocumentDialogsTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    ASSERT_TRUE(Load(SeededTableText(table)));
  }
  bool Invalidated(FitWindowKind kind) {
    WindowRecord* w = *FitWindowFieldsOf(document, kind).window;
    return w != nullptr && !plat::RectIsEmpty(plat::GetUpdateRect(w->hwnd));
  }
  SeededTable table;
};

struct FieldCase {
  int dialog;
  int item;
  const char* text;
  bool accepted;
};

// A refused field greys OK (and in File Settings "O&pen..." with it); the
// next valid text brings them back.
TEST_F(DocumentDialogsTest, FieldsAcceptTheirRangesAndAnyRefusalGreysOk) {
  const FieldCase cases[] = {
      {kEventsSettingsDialogId, kEventsSettingsBurstResolution, "0", true},
      {kEventsSettingsDialogId, kEventsSettingsBurstResolution, "-0.001", false},
      {kEventsSettingsDialogId, kEventsSettingsBurstResolution, "0.25", true},
      {kEventsSettingsDialogId, kEventsSettingsInstrumentDelay, "-0.5", true},
      {kEventsSettingsDialogId, kEventsSettingsInstrumentDelay, "1x", false},
      {kEventsSettingsDialogId, kEventsSettingsBaseLevel, "-2147483648", true},
      {kEventsSettingsDialogId, kEventsSettingsBaseLevel, "2147483648", false},
      {kFitFileSettingsDialogId, kFitFileSettingsEventEntries, "0", false},
      {kFitFileSettingsDialogId, kFitFileSettingsEventEntries, "1", true},
      // A capacity whose table could never be allocated is refused here.
      {kFitFileSettingsDialogId, kFitFileSettingsEventEntries, "2147483647", false},
      {kFitFileSettingsDialogId, kFitFileSettingsSweepEntries, "2147483647", false},
      {kFitFileSettingsDialogId, kFitFileSettingsSweepEntries, "1000000", true},
      {kFitFileSettingsDialogId, kFitFileSettingsFontSize, "0", false},
      // Fonts and pens are scaled by printer and metafile resolutions: at
      // most 1000 points, as in the analysis program.
      {kFitFileSettingsDialogId, kFitFileSettingsFontSize, "1000", true},
      {kFitFileSettingsDialogId, kFitFileSettingsFontSize, "1001", false},
      {kFitFileSettingsDialogId, kFitFileSettingsFontSize, "2147483647", false},
      {kFitFileSettingsDialogId, kFitFileSettingsPenSize, "0", false},
      {kFitFileSettingsDialogId, kFitFileSettingsPenSize, "0.01", true},
      {kFitFileSettingsDialogId, kFitFileSettingsPenSize, "1000", true},
      {kFitFileSettingsDialogId, kFitFileSettingsPenSize, "1000.01", false},
      {kLevelTagValueDialogId, kLevelTagValueManualValue, "-1.5E+03", true},
      {kLevelTagValueDialogId, kLevelTagValueManualValue, "tag", false},
  };
  for (const FieldCase& c : cases) {
    const std::string what = std::to_string(c.dialog) + " item " + std::to_string(c.item) + " \"" + c.text + "\"";
    h.OnModal(c.dialog, [&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(1), c.accepted) << what;
      if (c.dialog == kFitFileSettingsDialogId) { EXPECT_EQ(d.Enabled(kFitFileSettingsOk), c.accepted) << what; }
      d.Key(plat::kVkEscape);
    });
    if (c.dialog == kEventsSettingsDialogId) RunEventsSettingsDialog(frame);
    if (c.dialog == kFitFileSettingsDialogId) RunFitFileSettingsDialog(frame);
    if (c.dialog == kLevelTagValueDialogId) RunLevelTagValueDialog(frame);
  }
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(document->events.capacity, kDefaultFitEventCapacity) << "a dialog left by Escape stored nothing";
}

// OK without a change leaves the levels as they are; a new burst resolution
// derives them again and redraws the windows that show them.
TEST_F(DocumentDialogsTest, EventsRebuildsOnlyWhenAValueChanged) {
  OpenFitWindow(frame, FitWindowKind::Level);
  OpenFitWindow(frame, FitWindowKind::Event);
  h.Pump();
  const std::int32_t levels = document->levels.count;
  document->levels.records[3].tagValue = 777;  // gone when the levels are derived again
  h.OnModal(kEventsSettingsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kEventsSettingsBurstResolution), "0.000");
    EXPECT_EQ(d.Selection(kEventsSettingsAmplitude), 2);
    d.Click(kEventsSettingsOk);
  });
  RunEventsSettingsDialog(frame);
  EXPECT_EQ(document->levels.records[3].tagValue, 777);
  EXPECT_FALSE(Invalidated(FitWindowKind::Level));

  // Closings of 0.25 s are shorter than 0.3 s: each sweep's burst is one level.
  h.OnModal(kEventsSettingsDialogId, [](DialogDriver& d) {
    d.Type(kEventsSettingsBurstResolution, "300");
    d.Click(kEventsSettingsOk);
  });
  RunEventsSettingsDialog(frame);
  EXPECT_DOUBLE_EQ(document->events.burstResolution, 0.3);
  EXPECT_NE(document->levels.count, levels);
  EXPECT_NE(document->levels.records[3].tagValue, 777);
  EXPECT_TRUE(Invalidated(FitWindowKind::Level));
  EXPECT_FALSE(Invalidated(FitWindowKind::Event));
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// "Manual" 3 goes into every selected level's events from its first up to,
// not including, its last: per sweep events 0 to 8 (the levels between the
// first and the last are selected), while event 9 only ends a level.
TEST_F(DocumentDialogsTest, ManualTagValueGoesIntoTheEventsOfTheSelectedLevels) {
  h.OnModal(kLevelTagValueDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kLevelTagValueFromLevel));
    d.Click(kLevelTagValueManual);
    EXPECT_TRUE(d.Checked(kLevelTagValueManual));
    EXPECT_FALSE(d.Checked(kLevelTagValueFromLevel));
    d.Click(kLevelTagValueFromLevel);
    EXPECT_FALSE(d.Checked(kLevelTagValueManual));
    d.Click(kLevelTagValueManual);
    d.Type(kLevelTagValueManualValue, "3");
    d.Click(kLevelTagValueSet);
  });
  RunLevelTagValueDialog(frame);
  EXPECT_EQ(document->events.levelTagMode, 1);
  ASSERT_EQ(document->events.count, table.sweeps * table.eventsPerSweep);
  for (int i = 0; i < document->events.count; ++i) {
    const int k = i % table.eventsPerSweep;
    EXPECT_EQ(document->events.records[i].tagValue, k < table.eventsPerSweep - 1 ? 3.0 : 0.0) << "event " << i;
  }
  // The levels were derived again from the tagged events.
  EXPECT_EQ(document->levels.records[1].tagValue, 3.0);
}

// The field with the focus when the dialog opens has its value selected:
// typed keys replace it rather than extend it.
TEST_F(DocumentDialogsTest, KeysTypedAsFileSettingsOpensReplaceTheFirstFieldsValue) {
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.HasFocus(kFitFileSettingsEventEntries));
    d.TypeKeys("100000");
    EXPECT_EQ(d.Text(kFitFileSettingsEventEntries), "100000");
    EXPECT_TRUE(d.Enabled(kFitFileSettingsOk));
    EXPECT_TRUE(d.Enabled(kFitFileSettingsOpen));
    d.Click(kFitFileSettingsOk);
  });
  RunFitFileSettingsDialog(frame);
  EXPECT_EQ(document->events.capacity, 100000);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

TEST_F(DocumentDialogsTest, ANewFontSizeRedrawsTenWindowsAndNewCapacitiesWaitForTheNextOpen) {
  for (int k = 0; k < kFitWindowKindCount; ++k) OpenFitWindow(frame, static_cast<FitWindowKind>(k));
  h.Pump();
  const std::int32_t allocated = document->events.allocated;
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFitFileSettingsEventEntries, "500");
    d.Type(kFitFileSettingsSweepEntries, "20");
    d.Click(kFitFileSettingsOk);
  });
  RunFitFileSettingsDialog(frame);
  for (int k = 0; k < kFitWindowKindCount; ++k) EXPECT_FALSE(Invalidated(static_cast<FitWindowKind>(k))) << k;
  EXPECT_EQ(document->events.capacity, 500);
  EXPECT_EQ(document->levels.capacity, 500);
  EXPECT_EQ(document->sweeps.capacity, 20);
  EXPECT_EQ(document->events.allocated, allocated);

  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) {
    d.Type(kFitFileSettingsFontSize, "12");
    d.Click(kFitFileSettingsHideAtStartup);
    d.Click(kFitFileSettingsOk);
  });
  RunFitFileSettingsDialog(frame);
  EXPECT_EQ(document->fontSize, 12);
  EXPECT_EQ(document->doNotShowFileSettings, 1);
  int redrawn = 0;
  for (int k = 0; k < kFitWindowKindCount; ++k) redrawn += Invalidated(static_cast<FitWindowKind>(k)) ? 1 : 0;
  EXPECT_EQ(redrawn, 10);
  EXPECT_FALSE(Invalidated(FitWindowKind::AmplitudeFitParameters));
  EXPECT_FALSE(Invalidated(FitWindowKind::DurationFitParameters));
  EXPECT_EQ(h.PendingScripts(), 0u);
}

// "O&pen..." is followed by File > Open's file dialog; OK and Cancel by
// nothing. A cancelled Save Levels shows no file dialog either: the harness
// fails on any dialog no script expects.
TEST_F(DocumentDialogsTest, OnlyOpenAndSaveLevelsOkLeadToAFileDialog) {
  FreeFitDocumentTables(document);
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOk); });
  RunFitFileSettingsDialog(frame);
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsCancel); });
  RunFitFileSettingsDialog(frame);
  std::string title;
  h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Key(plat::kVkReturn); });
  h.OnFileDialog([&](DialogDriver& d) {
    title = plat::GetWindowText(d.Dialog());
    d.Key(plat::kVkEscape);
  });
  RunFitFileSettingsDialog(frame);
  EXPECT_EQ(title, "Data file:");
  EXPECT_EQ(document->events.records, nullptr) << "a cancelled Open frees its tables";

  ASSERT_TRUE(Load(SeededTableText(table)));
  h.OnModal(kSaveLevelsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kSaveLevelsFileType), 1);
    d.Choose(kSaveLevelsFileType, 0);
    d.Click(kSaveLevelsCancel);
  });
  DoFitSaveLevels(frame);
  EXPECT_EQ(document->saveLevelsType, 1);
  EXPECT_EQ(h.PendingScripts(), 0u);
}

}  // namespace
