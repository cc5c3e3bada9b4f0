// The two "File Export Binary" dialogs: what they show, what OK stores and
// that the export follows OK only.
#include "analysis_commands/binary_export_dialogs.h"
#include "resources/vyr/data_dialog_templates.h"
#include "tests/analysis_commands/export_fixture.h"

namespace {

using plat::testing::DialogDriver;
using ExportDialogsTest = ExportTest;

// Two rounds on one document: the first accepts its changes, the second must open with them and
// then cancels different ones.
TEST_F(ExportDialogsTest, DataWindowExportStoresTheTypeAndLimitThenExports) {
  // Both start values are the opposite of what the script picks, so a store that did not happen
  // would show.
  document->binaryFileType = 0;
  document->limitExportToWindow = 1;
  LoadSweep({1e-12f, 2e-12f, 3e-12f}, 0.5, 1e-4);
  // Queued before the dialog runs, since the save dialog comes up inside the same call once OK is
  // clicked.
  const std::string path = Answered("sweep.ibw");
  h.OnModal(kExportBinaryDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kExportBinaryFileType), 0);
    EXPECT_TRUE(d.Checked(kExportBinaryLimit));
    EXPECT_EQ(d.Text(kExportBinaryTypeLabel), "File type:");
    d.Choose(kExportBinaryFileType, 1);
    d.Click(kExportBinaryLimit);
    EXPECT_FALSE(d.Checked(kExportBinaryLimit));
    // Control 1 is OK and control 2 is Cancel, here and in the other scripts.
    d.Click(1);
  });
  RunExportBinaryDialog(frame);
  EXPECT_EQ(h.PendingScripts(), 0u);
  EXPECT_EQ(document->binaryFileType, 1);
  EXPECT_EQ(document->limitExportToWindow, 0);
  // No leak template exists: the data wave alone.
  ASSERT_FALSE(Asked().empty());
  EXPECT_EQ(Asked()[0].title, "Export the sweeep as:");
  EXPECT_EQ(ReadBytes(path).size(), 154u);

  // No file answer is queued for this round: a save dialog would fail the test in the fixture's
  // chooser as well as raise the count checked below.
  h.OnModal(kExportBinaryDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(kExportBinaryFileType), 1);
    EXPECT_FALSE(d.Checked(kExportBinaryLimit));
    d.Choose(kExportBinaryFileType, 0);
    d.Click(kExportBinaryLimit);
    d.Click(2);
  });
  RunExportBinaryDialog(frame);
  EXPECT_EQ(document->binaryFileType, 1) << "Cancel stores nothing";
  EXPECT_EQ(document->limitExportToWindow, 0);
  EXPECT_EQ(Asked().size(), 1u) << "and exports nothing";
}

TEST_F(ExportDialogsTest, SelectionExportShowsTheLeaderAndGreysOkForAnInvalidOne) {
  document->segmentFileType = 1;
  // The document holds seconds and the dialog shows milliseconds, so this reads "2.500".
  document->qubLeader = 2.5e-3;
  SetSegments({{0.0, {1e-12f, -1e-12f}}}, 1e-4);
  struct Case {
    const char* text;
    bool valid;
  };
  // An empty leader and zero are accepted, while negative or non-numeric text is not. 1e400 is
  // beyond the range of a double; 1e300 fits and passes.
  const Case cases[] = {{"-1", false}, {"abc", false}, {"1e400", false}, {"", true}, {"0", true}, {"1e300", true}};
  for (const Case& c : cases) {
    h.OnModal(kExportSegmentsDialogId, [&](DialogDriver& d) {
      // Checked on each pass, so text typed and cancelled in the previous one must not reappear.
      EXPECT_EQ(d.Text(kExportSegmentsLeader), "2.500");
      EXPECT_EQ(d.Selection(kExportSegmentsFileType), 1);
      d.Type(kExportSegmentsLeader, c.text);
      EXPECT_EQ(d.Enabled(1), c.valid) << c.text;
      d.Click(2);
    });
    RunExportSegmentsDialog(frame);
  }
  EXPECT_DOUBLE_EQ(document->qubLeader, 2.5e-3);
  EXPECT_TRUE(Asked().empty());

  // OK without touching the leader keeps it exactly; the chosen type exports.
  const std::string path = Answered("segments.zul");
  h.OnModal(kExportSegmentsDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(1)) << "a cancelled invalid leader is forgotten";
    d.Choose(kExportSegmentsFileType, 0);
    d.Click(1);
  });
  RunExportSegmentsDialog(frame);
  // Compared exactly, because an untouched field must not alter the stored value through its
  // rounded text. The typed leader further down is compared with a tolerance of a few units in the
  // last place.
  EXPECT_EQ(document->qubLeader, 2.5e-3);
  EXPECT_EQ(document->segmentFileType, 0);
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].defaultName, "Untitled.zul");
  EXPECT_EQ(ReadBytes(path).size(), 4u + 92u + 8u);

  h.OnModal(kExportSegmentsDialogId, [](DialogDriver& d) {
    d.Type(kExportSegmentsLeader, "1.3");
    d.Choose(kExportSegmentsFileType, 1);
    d.Click(1);
  });
  // The returned path is not kept; the file is found again by name below. The answer only has to
  // be queued before the dialog runs.
  Answered("segments.ldt");
  RunExportSegmentsDialog(frame);
  EXPECT_DOUBLE_EQ(document->qubLeader, 1.3e-3);
  EXPECT_EQ(document->segmentFileType, 1);
  // A leader of 1.3 ms at the 0.1 ms sampling interval gives 13 pad points. A file that was not
  // written reads as empty and leaves pads at 0, so it fails here too.
  EXPECT_EQ(ReadLdt(ReadBytes((Scratch() / "segments.ldt").string())).pads, 13);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExportDialogsTest, ExportBinaryDoesNothingWithoutTheDataOrSelectionWindowOnTop) {
  DoExportBinary(frame);  // no child window at all: no dialog appears
  EXPECT_TRUE(Asked().empty());
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
