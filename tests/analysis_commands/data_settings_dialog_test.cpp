// "Data Settings" (Data > Settings): what OK stores, when it asks whether
// events detected from now on may differ from the stored ones, and the
// range of the sweep starting level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "analysis_commands/data_settings_dialog.h"
#include "resources/vyr/data_dialog_templates.h"
#include "tests/analysis_commands/dialog_fixture.h"

namespace {

using plat::testing::DialogDriver;

// Compared with the id of the message shown in the cases that expect to be asked.
constexpr int kDetectionQuestion = 440;

// Each test drives the dialog through Run() and then reads the outcome from the document, so the
// checks see what was stored rather than what the dialog showed.
class DataSettingsTest : public DialogTest {
 protected:
  // The script is queued before the menu command because the dialog runs modally inside the
  // dispatch. A pending count of zero shows that the dialog came; without that check, a dialog
  // that never opened would skip the script's expectations unnoticed.
  void Run(std::function<void(DialogDriver&)> script) {
    h.OnModal(kDataSettingsDialogId, std::move(script));
    DispatchDataMenu(frame, 3);
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  // A live reference into the document: a test that compares before and after has to copy it
  // first.
  DataSettings& Data() { return document->dataSettings; }
};

// The dialog shows the document's values in pA and ms.
TEST_F(DataSettingsTest, ShowsTheSettingsInTheirUnits) {
  Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(kDataSettingsAmplitude), "1.20");
    EXPECT_TRUE(d.Checked(kDataSettingsAmplitudeTracks));
    EXPECT_FALSE(d.Checked(kDataSettingsAmplitudeFixed));
    EXPECT_EQ(d.Text(kDataSettingsRiseTime), "1.00");
    EXPECT_EQ(d.Text(kDataSettingsSearch), "3");
    EXPECT_EQ(d.Text(kDataSettingsNoiseEstimate), "100.00");
    EXPECT_EQ(d.Text(kDataSettingsNoiseLimit), "3");
    EXPECT_EQ(d.Text(kDataSettingsThreshold), "0.60");
    EXPECT_TRUE(d.Checked(kDataSettingsThresholdFixed));
    EXPECT_EQ(d.Text(kDataSettingsStartingLevel), "0");
    d.Click(kDataSettingsCancel);
  });
}

// A change that affects detection asks first while some sweep holds events
// (Cancel keeps everything); the sweep starting level never asks; without
// events nothing asks.
TEST_F(DataSettingsTest, DetectionChangesAskWhileEventsExist) {
  LoadTestSweep();
  struct Case {
    const char* name;
    bool events;
    int item;
    // Null means that the item is clicked instead of typed into.
    const char* text;
    int answer;  // to the question, when asked
    bool asked;
    bool stored;
  };
  // The rows share one document and are not reset between runs, so their order matters and each
  // stored value is the starting point of the next row.
  const Case cases[] = {
      {"level with events", true, kDataSettingsStartingLevel, "2", 0, false, true},
      {"amplitude without events", false, kDataSettingsAmplitude, "3.5", 0, false, true},
      {"amplitude with events, Cancel", true, kDataSettingsAmplitude, "4.5", MessageBoxAnswerCancel, true, false},
      {"rise time with events, OK", true, kDataSettingsRiseTime, "0.25", MessageBoxAnswerOk, true, true},
      {"threshold mode with events", true, kDataSettingsThresholdHalf, nullptr, MessageBoxAnswerOk, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sweep 1 of file 0 is the list that AddEvent() appends to. Events survive from row to row, so
    // one is added only when the list is empty, and a row without events clears it.
    EventList& events = document->fileTable.records[0].sweeps.records[1].events;
    if (c.events && events.count == 0) AddEvent(0.01);
    if (!c.events) RemoveEvents(frame, &events, 0, events.count);
    const DataSettings before = Data();
    messages.Clear();
    if (c.asked) messages.answers.push_back(c.answer);
    Run([&](DialogDriver& d) {
      if (c.text != nullptr) {
        d.Type(c.item, c.text);
      } else {
        d.Click(c.item);
      }
      d.Click(kDataSettingsOk);
    });
    // Asserted, not just expected, because the id is read from element 0 next.
    ASSERT_EQ(messages.Ids().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(messages.Ids()[0], kDetectionQuestion);
    }
    // Compares just the four fields that the rows edit; a row for another field needs its
    // comparison here. A row must also enter a value different from the current one, or a
    // successful store would count as unchanged.
    const bool changed = before.sweepStartingLevel != Data().sweepStartingLevel ||
                         before.amplitude != Data().amplitude || before.riseTime != Data().riseTime ||
                         before.thresholdMode != Data().thresholdMode;
    EXPECT_EQ(changed, c.stored);
  }
  // The sum of all rows: the amplitude is still the 3.5 pA of the second row because the 4.5 of
  // the third was cancelled. Entries are converted to A and s, so 0.25 ms is stored as 0.25e-3.
  EXPECT_EQ(Data().sweepStartingLevel, 2);
  EXPECT_EQ(Data().amplitude, 3.5e-12);
  EXPECT_EQ(Data().riseTime, 0.25e-3);
  EXPECT_EQ(Data().thresholdMode, 1);
}

// OK without a change stores nothing and redraws only the windows already
// marked.
TEST_F(DataSettingsTest, OkWithoutAChangeOnlyRedrawsMarkedWindows) {
  // Open() pumps messages after opening, so a pending update region found after OK comes from the
  // dialog. Only the Events window is marked; the histogram is the control.
  WindowRecord* histogram = Open(WindowKind::SweepHistogram);
  WindowRecord* events = Open(WindowKind::Events);
  document->eventsWindow.redrawPending = 1;
  const DataSettings before = Data();
  Run([](DialogDriver& d) { d.Click(kDataSettingsOk); });
  EXPECT_EQ(std::memcmp(&before, &Data(), sizeof before), 0);
  EXPECT_TRUE(Refreshed(events));
  EXPECT_FALSE(Refreshed(histogram));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DataSettingsTest, FieldsOutsideTheirRangesGreyOk) {
  struct Case {
    int item;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {kDataSettingsStartingLevel, "30", true},  {kDataSettingsStartingLevel, "-30", true},
      {kDataSettingsStartingLevel, "31", false}, {kDataSettingsStartingLevel, "-31", false},
      {kDataSettingsAmplitude, "0", false},      {kDataSettingsRiseTime, "-1", false},
      {kDataSettingsNoiseEstimate, "", false},   {kDataSettingsThreshold, "0.01", true},
      {kDataSettingsSearch, "0", false},         {kDataSettingsSearch, "2147483647", true},
      {kDataSettingsNoiseLimit, "0", false},
      // Levels the windows could not place.
      {kDataSettingsAmplitude, "1e300", false},  {kDataSettingsAmplitude, "1e52", true},
      {kDataSettingsThreshold, "2e52", false},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh dialog with a single edited field and is cancelled, so the state of OK
    // depends on that field alone.
    Run([&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(kDataSettingsOk), c.valid) << c.item << " '" << c.text << "'";
      d.Click(kDataSettingsCancel);
    });
  }
  // The levels 30 and -30 were acceptable when cancelled, so 0 here shows that Cancel drops valid
  // entries too.
  EXPECT_EQ(Data().sweepStartingLevel, 0);
}

}  // namespace
