// Every dialog of the fitting program as its command opens it on a loaded
// table: each control's text, each entry of its lists and each value the
// dialog starts with fits its control at the dialog font.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fitting_ui/document_dialogs.h"
#include "fitting_ui/export_graph.h"
#include "fitting_ui/export_text.h"
#include "fitting_ui/filter_dialogs.h"
#include "fitting_ui/histogram_dialogs.h"
#include "fitting_ui/plot_dialogs.h"
#include "fitting_ui/table_windows.h"
#include "platform/dialogs/dialogs.h"
#include "platform/res/dialog_template.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"
#include "resources/pirnel/pirnel_resources.h"
#include "resources/pirnel/plot_dialogs.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/dialog_texts/dialog_texts.h"

namespace {

using plat::testing::DialogDriver;

// Opens each dialog of the program once on a loaded table and reports every text that does not fit
// its control. A table pairs each template id with a command that opens it. For each entry a
// script is registered, the command runs the dialog, and the script collects the cut texts and
// closes it. At the end the ids opened are compared with the program's list of templates, so a
// dialog added without an entry here fails the test.
class DialogTextsTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    // Loaded before any dialog opens, because the values a dialog starts with are measured too.
    ASSERT_TRUE(Load(SeededTableText(SeededTable{})));
    OpenFitEventWindow(frame);
    h.Pump();
  }
};

TEST_F(DialogTextsTest, EveryDialogShowsItsTextsWhole) {
  struct Opener {
    int id;
    std::function<void(WindowRecord*)> open;
  };
  // One command for each template is enough. A command that needs a further argument, such as the
  // level set of the level filter, is wrapped in a lambda.
  const std::vector<Opener> openers = {
      {kFitFileSettingsDialogId, [](WindowRecord* f) { RunFitFileSettingsDialog(f); }},
      {kEventsSettingsDialogId, [](WindowRecord* f) { RunEventsSettingsDialog(f); }},
      {kLevelTagValueDialogId, [](WindowRecord* f) { RunLevelTagValueDialog(f); }},
      {kSaveLevelsDialogId, [](WindowRecord* f) { RunSaveLevelsDialog(f); }},
      {kFitExportGraphDialogId, ExportFitGraph},
      {kFitExportTextDialogId, ExportFitText},
      {kFilterLevelsDialogId, [](WindowRecord* f) { RunFilterLevelsDialog(f, LevelSetLevel); }},
      {kFilterSweepsDialogId, [](WindowRecord* f) { RunFilterSweepsDialog(f); }},
      {kAmplitudeScalingDialogId, RunAmplitudeHistogramScalingDialog},
      {kDurationScalingDialogId, RunDurationHistogramScalingDialog},
      {kFitSettingsDialogId, RunAmplitudeFitSettingsDialog},
      {kFitCorrectionDialogId, RunDurationCorrectionDialog},
      {kFitHistogramStyleDialogId, RunAmplitudeHistogramStyleDialog},
      {kAmplitudeScatterScalingDialogId, [](WindowRecord* f) { RunAmplitudeScatterScalingDialog(f); }},
      {kDurationScatterScalingDialogId, [](WindowRecord* f) { RunDurationScatterScalingDialog(f); }},
      {kAmplitudeDurationScalingDialogId, [](WindowRecord* f) { RunAmplitudeDurationScalingDialog(f); }},
      {kScatterStyleDialogId, [](WindowRecord* f) { RunAmplitudeScatterStyleDialog(f); }},
      {kStationarityStyleDialogId, [](WindowRecord* f) { RunStationarityStyleDialog(f); }},
      {kStationaritySettingsDialogId, [](WindowRecord* f) { RunStationaritySettingsDialog(f); }},
      {kStatisticsSettingsDialogId, [](WindowRecord* f) { RunStatisticsSettingsDialog(f); }},
  };
  std::set<int> opened;
  for (const Opener& o : openers) {
    SCOPED_TRACE("dialog " + std::to_string(o.id));
    // The checks sit inside the script, which never runs if the command opens nothing. Without
    // this flag such an entry would pass unnoticed.
    bool shown = false;
    // The script has to be registered before the command runs, since a modal dialog holds up the
    // command until it is closed.
    h.OnModal(o.id, [&](DialogDriver& d) {
      shown = true;
      // A failure is added for each cut text without stopping, so one run lists them all, for this
      // dialog and those after it.
      for (const std::string& cut : CutDialogTexts(d.Dialog())) ADD_FAILURE() << cut;
      // Escape leaves the dialog without storing anything, so the next one opens on the same
      // document.
      d.Key(plat::kVkEscape);
    });
    o.open(frame);
    h.Pump();
    EXPECT_TRUE(shown);
    opened.insert(o.id);
  }
  std::set<int> templates;
  for (const plat::res::DialogTemplate* t : PirnelDialogs()) templates.insert(t->id);
  // Equality works both ways: a template without an entry fails, and so does an entry whose id is
  // not in the program's list.
  EXPECT_EQ(opened, templates) << "every template of the program is opened here";
}

}  // namespace
