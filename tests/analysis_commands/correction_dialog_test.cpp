// The Correction dialog driven by its buttons: the template it builds from
// the relevant segment (Add, Undo, Clear), the three fits, "Correct", the
// buttons that follow the template and the sweep, and its life beside the
// frame (its bar, disabled under a modal dialog, its place kept).
#include <cmath>
#include <memory>

#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/file_settings_dialog.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_windows/filelist_window.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/export_dialog_templates.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis_commands/export_window_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr double kDt = 1e-3;

class CorrectionTest : public WindowExportTest {
 protected:
  void SetUp() override {
    WindowExportTest::SetUp();
    // The fits reach the document through the host the program installs at start-up.
    InstallHistogramFitHost();
    source().sample = [this](std::int32_t sweep, std::int32_t i) { return value_(sweep, i); };
  }
  void TearDown() override {
    CloseCorrectionDialog(document);
    WindowExportTest::TearDown();
  }
  TestSource& source() { return frontEnd_.source(); }

  // One file whose sweeps have ten samples 1 ms apart in pA; the sweep
  // records follow the file header, so sweep s is record s + 1.
  void OpenFile(const std::vector<std::vector<double>>& boundaries,
                std::function<double(std::int32_t, std::int32_t)> value) {
    value_ = std::move(value);
    for (const auto& b : boundaries) source().sweeps.push_back(TestSweep{0, 10, kDt, 1e-12, 0, false, b});
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, "c.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
    document->dataSettings.bufferPoints = 10;
    AllocateSweepBuffers(frame);
    ::LoadSweep(document, 0, 1);
    ASSERT_EQ(document->dataSettings.loadedPoints, 10);
  }
  WindowRecord* OpenDialog() {
    Menu({"Data", "Leak Correction..."});
    return document->dataWindow.correctionDialog;
  }
  void Press(int item) {
    WindowRecord* dialog = document->dataWindow.correctionDialog;
    ASSERT_NE(dialog, nullptr);
    DialogDriver d(&h, dialog->hwnd);
    d.Click(item);
    h.Pump();
  }
  bool Enabled(int item) {
    WindowRecord* dialog = document->dataWindow.correctionDialog;
    return dialog != nullptr && DialogDriver(&h, dialog->hwnd).Enabled(item);
  }
  // (average in pA, count) of every template entry; empty without a template.
  std::vector<std::pair<double, int>> Template() {
    const LeakTemplate& leak = document->leakTemplate;
    std::vector<std::pair<double, int>> entries;
    for (std::int32_t i = 0; leak.entries != nullptr && i < leak.templateEntries; ++i) {
      const LeakTemplateEntry& e = leak.entries[i];
      entries.push_back({e.count != 0 ? std::round(e.sum / e.count * 1e15) / 1e3 : 0.0, e.count});
    }
    return entries;
  }

 private:
  ScopedTestFrontEnd frontEnd_;
  std::function<double(std::int32_t, std::int32_t)> value_ = [](std::int32_t, std::int32_t i) { return i + 0.5; };
};

// The segment 1.5 .. 5.5 ms covers samples 2 to 5.
const std::vector<double> kOneSegment{0.0015, 0.0055};

// A sweep with two relevant segments, or with one that holds no loaded
// sample, cannot give a template: Add and every fit are refused with 429
// and the template stays as it was.
TEST_F(CorrectionTest, AnUnusableSegmentIsRefusedWith429) {
  OpenFile({{0.0015, 0.0035, 0.0055, 0.0075}, {0.0200, 0.0300}}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  for (std::int32_t record : {1, 2}) {
    ::LoadSweep(document, 0, record);
    UpdateCorrectionButtons(frame);
    for (int item : {kCorrectionAdd, kCorrectionFitExp, kCorrectionFitRamp, kCorrectionFitLevel}) {
      messages.Clear();
      // The fits are greyed without a template; a direct call still refuses.
      if (item == kCorrectionAdd) {
        Press(item);
      } else {
        HandleCorrectionAction(document->dataWindow.correctionDialog, item);
      }
      EXPECT_EQ(messages.Ids(), std::vector<int>{429}) << "record " << record << " item " << item;
      EXPECT_TRUE(Template().empty());
    }
  }
}

// Add sums the segment's samples into the template: twice the same sweep
// doubles the counts and keeps the averages. Undo brings back the template
// before the last change, also after Clear and after the Add that made the
// template, and a second Undo changes nothing more.
TEST_F(CorrectionTest, AddUndoAndClearKeepAveragesAndRestore) {
  OpenFile({kOneSegment}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  const std::vector<std::pair<double, int>> once = {{0, 0},   {0, 0},   {2.5, 1}, {3.5, 1}, {4.5, 1},
                                                    {5.5, 1}, {0, 0},   {0, 0},   {0, 0},   {0, 0}};
  std::vector<std::pair<double, int>> twice = once;
  for (auto& e : twice) e.second *= 2;

  Press(kCorrectionAdd);
  EXPECT_EQ(Template(), once);
  EXPECT_NEAR(document->leakTemplate.templateMean, 4e-12, 1e-18);
  EXPECT_EQ(document->leakTemplate.templateInterval, kDt);
  Press(kCorrectionUndo);
  EXPECT_TRUE(Template().empty());  // the Add made the template: Undo takes it away

  Press(kCorrectionAdd);
  Press(kCorrectionAdd);
  EXPECT_EQ(Template(), twice);
  Press(kCorrectionUndo);
  EXPECT_EQ(Template(), once);
  Press(kCorrectionUndo);
  EXPECT_EQ(Template(), once);

  Press(kCorrectionClear);
  EXPECT_TRUE(Template().empty());
  EXPECT_EQ(document->leakTemplate.templateMean, 0.0);
  Press(kCorrectionUndo);
  EXPECT_EQ(Template(), once);
  EXPECT_TRUE(messages.shown.empty());
}

// Each fit replaces the template over the segment by its curve through the
// entries there: a constant (weighted by the counts), a straight line, and
// an exponential found by the fit engine from a start at the 1/e point.
TEST_F(CorrectionTest, FitsReplaceTheSegmentByTheirCurve) {
  // 8 ms of segment: samples 1..8 of y = 2 + 3 exp(-t / 2 ms) pA.
  OpenFile({{0.0005, 0.0085}}, [](std::int32_t, std::int32_t i) {
    return 2.0 + 3.0 * std::exp(-(i - 1) * kDt / 0.002);
  });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  Press(kCorrectionAdd);
  EXPECT_TRUE(Enabled(kCorrectionFitExp));
  Press(kCorrectionFitExp);
  const LeakTemplate& leak = document->leakTemplate;
  EXPECT_NEAR(leak.fitAmplitude, 3e-12, 3e-14);
  EXPECT_NEAR(leak.fitRate, 500.0, 10.0);
  EXPECT_NEAR(leak.fitOffset, 2e-12, 3e-14);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_NEAR(leak.entries[i].sum, (2.0 + 3.0 * std::exp(-(i - 1) * kDt / 0.002)) * 1e-12, 3e-14) << i;
    EXPECT_EQ(leak.entries[i].count, 1);
  }
  // Undo returns the added samples.
  Press(kCorrectionUndo);
  EXPECT_EQ(leak.entries[1].sum, static_cast<double>(static_cast<float>(5e-12)));

  Press(kCorrectionFitRamp);
  // The least-squares line through the exponential's eight samples.
  double st = 0, sy = 0, stt = 0, sty = 0;
  for (int i = 1; i <= 8; ++i) {
    const double t = (i - 1) * kDt, y = static_cast<float>((2.0 + 3.0 * std::exp(-t / 0.002)) * 1e-12);
    st += t, sy += y, stt += t * t, sty += t * y;
  }
  const double slope = (8 * sty - st * sy) / (8 * stt - st * st), intercept = (sy - slope * st) / 8;
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(leak.entries[i].sum, intercept + slope * (i - 1) * kDt, 1e-18);

  Press(kCorrectionUndo);
  Press(kCorrectionAdd);  // counts 2 over the segment
  Press(kCorrectionFitLevel);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_NEAR(leak.entries[i].sum, sy / 8, 1e-18);
    EXPECT_EQ(leak.entries[i].count, 1);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// "Correct" subtracts the template from the sweep as it is read again, and
// is greyed for a template sampled at another interval (off by a whole data
// interval); Add is greyed as soon as the intervals differ at all. Previous
// and Next follow the sweeps of the file.
TEST_F(CorrectionTest, ButtonsFollowTheTemplateAndTheSweep) {
  OpenFile({kOneSegment, kOneSegment}, [](std::int32_t sweep, std::int32_t i) { return sweep == 0 ? i : 2.0 * i; });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  EXPECT_FALSE(Enabled(kCorrectionCorrect));
  EXPECT_FALSE(Enabled(kCorrectionFitLevel));
  EXPECT_FALSE(Enabled(kCorrectionPrevious));
  EXPECT_TRUE(Enabled(kCorrectionNext));
  Press(kCorrectionAdd);
  EXPECT_TRUE(Enabled(kCorrectionCorrect));
  Press(kCorrectionCorrect);
  EXPECT_EQ(document->leakTemplate.correctionEnabled, 1);
  EXPECT_FLOAT_EQ(document->dataSettings.filteredBuffer[3], 0.0f);  // 3 pA less its template of 3 pA
  EXPECT_FLOAT_EQ(document->dataSettings.filteredBuffer[7], 7e-12f);  // outside the template's segment

  Press(kCorrectionNext);
  EXPECT_EQ(document->leakTemplate.currentSweep, 2);
  EXPECT_FLOAT_EQ(document->dataSettings.filteredBuffer[3], 3e-12f);  // 6 pA less 3 pA
  EXPECT_TRUE(Enabled(kCorrectionPrevious));
  EXPECT_FALSE(Enabled(kCorrectionNext));

  struct Case {
    double interval;
    bool add, correct;
  };
  const Case cases[] = {{kDt, true, true}, {kDt + 2e-6, false, true}, {2 * kDt, false, false}, {kDt, true, true}};
  for (const Case& c : cases) {
    document->leakTemplate.templateInterval = c.interval;
    UpdateCorrectionButtons(frame);
    EXPECT_EQ(Enabled(kCorrectionAdd), c.add) << c.interval;
    EXPECT_EQ(Enabled(kCorrectionCorrect), c.correct) << c.interval;
  }
}

// "Correct" is the document's: another document's dialog, opened with it
// off, leaves this document's subtraction on through the next Add.
TEST_F(CorrectionTest, CorrectBelongsToItsDocument) {
  OpenFile({kOneSegment}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  Press(kCorrectionAdd);
  Press(kCorrectionCorrect);
  ASSERT_EQ(document->leakTemplate.correctionEnabled, 1);

  auto other = std::make_unique<DocumentState>();
  ResetDocumentState(other.get());
  WindowRecord otherDialog{};
  otherDialog.ownerData = other.get();
  AttachCorrectionDialog(&otherDialog);
  Press(kCorrectionAdd);
  EXPECT_EQ(document->leakTemplate.correctionEnabled, 1);
  EXPECT_TRUE(DialogDriver(&h, document->dataWindow.correctionDialog->hwnd).Checked(kCorrectionCorrect));
  EXPECT_EQ(other->leakTemplate.correctionEnabled, 0);
}

// When Filelist > Remove leaves a current file without sweeps, nothing is
// loaded: the buttons that need a sweep are greyed and do nothing, and
// Undo and Clear still work on the template without reading any sweep.
TEST_F(CorrectionTest, WithoutACurrentSweepOnlyTheTemplateButtonsWork) {
  OpenFile({kOneSegment, kOneSegment}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  source().sweeps.clear();
  const char* cursor = nullptr;
  ASSERT_EQ(OpenDataFileOfType(frame, "empty.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
  SelectFilelistEntry(frame, 0, -1);
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  Press(kCorrectionAdd);
  ASSERT_FALSE(Template().empty());
  messages.answers.push_back(MessageBoxAnswerYes);
  RemoveCurrentFile(frame);
  ASSERT_EQ(document->leakTemplate.currentSweep, -1);
  messages.Clear();

  for (int item : {kCorrectionPrevious, kCorrectionNext, kCorrectionAdd, kCorrectionFitExp, kCorrectionFitRamp,
                   kCorrectionFitLevel, kCorrectionCorrect}) {
    EXPECT_FALSE(Enabled(item)) << item;
  }
  EXPECT_TRUE(Enabled(kCorrectionUndo));
  EXPECT_TRUE(Enabled(kCorrectionClear));
  Press(kCorrectionClear);
  EXPECT_TRUE(Template().empty());
  Press(kCorrectionUndo);
  EXPECT_FALSE(Template().empty());
  // Greyed buttons send nothing; a direct call does nothing either.
  for (int item : {kCorrectionPrevious, kCorrectionNext, kCorrectionAdd, kCorrectionFitExp, kCorrectionFitRamp,
                   kCorrectionFitLevel, kCorrectionCorrect}) {
    HandleCorrectionAction(document->dataWindow.correctionDialog, item);
  }
  EXPECT_EQ(document->leakTemplate.currentSweep, -1);
  EXPECT_EQ(document->dataSettings.loadedPoints, 0);
  EXPECT_TRUE(messages.shown.empty()) << messages.Ids().front();
}

// Only a sweep record is current: should the current record number name
// the file header, the buttons that need a sweep are greyed and do nothing,
// and Undo and Clear read no sweep.
TEST_F(CorrectionTest, AHeaderRecordIsNoCurrentSweep) {
  OpenFile({kOneSegment}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  ASSERT_NE(OpenDialog(), nullptr);
  Press(kCorrectionAdd);
  ASSERT_FALSE(Template().empty());
  document->leakTemplate.currentSweep = 0;
  ASSERT_EQ(document->fileTable.records[0].sweeps.records[0].kind, SweepKindFileHeader);
  UpdateCorrectionButtons(frame);
  messages.Clear();

  for (int item : {kCorrectionAdd, kCorrectionFitExp, kCorrectionFitRamp, kCorrectionFitLevel, kCorrectionCorrect}) {
    EXPECT_FALSE(Enabled(item)) << item;
    HandleCorrectionAction(document->dataWindow.correctionDialog, item);
  }
  Press(kCorrectionClear);
  EXPECT_TRUE(Template().empty());
  Press(kCorrectionUndo);
  EXPECT_FALSE(Template().empty());
  EXPECT_EQ(document->leakTemplate.correctionEnabled, 0);
  EXPECT_EQ(document->dataSettings.loadedPoints, 10) << "the loaded samples are not read again";
  EXPECT_TRUE(messages.shown.empty()) << messages.Ids().front();
}

// Previous and Next make the sweep current as a click in the Dataset
// window does: an open Dataset window scrolls to keep it in view.
TEST_F(CorrectionTest, PreviousAndNextKeepTheSweepInTheDatasetWindow) {
  OpenFile(std::vector<std::vector<double>>(30, kOneSegment), [](std::int32_t, std::int32_t i) { return i + 0.5; });
  WindowRecord* dataset = Open(WindowKind::Dataset);
  ASSERT_NE(dataset, nullptr);
  SizeClient(dataset, 400, 120);
  const DatasetWindowState& list = document->datasetWindow;
  ASSERT_GT(list.visibleRowCount, 1);
  ASSERT_LT(list.visibleRowCount, 20);
  CtrlKey('L');
  ASSERT_NE(document->dataWindow.correctionDialog, nullptr);
  auto inView = [&] {
    const std::int32_t current = document->leakTemplate.currentSweep;
    return current >= list.firstVisibleRow && current < list.firstVisibleRow + list.visibleRowCount;
  };
  for (int i = 0; i < 25; ++i) {
    Press(kCorrectionNext);
    ASSERT_EQ(document->leakTemplate.currentSweep, i + 2);
    EXPECT_TRUE(inView()) << "next to record " << i + 2 << ", rows from " << list.firstVisibleRow;
  }
  for (int i = 25; i > 0; --i) {
    Press(kCorrectionPrevious);
    ASSERT_EQ(document->leakTemplate.currentSweep, i);
    EXPECT_TRUE(inView()) << "back to record " << i << ", rows from " << list.firstVisibleRow;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The dialog lives beside the frame: while active it brings the Data
// menu's bar, a modal dialog disables it, and it opens again where it was
// left with "Correct" as it was.
TEST_F(CorrectionTest, DialogFollowsTheFrameAndKeepsItsPlace) {
  OpenFile({kOneSegment}, [](std::int32_t, std::int32_t i) { return i + 0.5; });
  CtrlKey('L');  // without a Data window there is no Data menu; Ctrl+L still opens the dialog
  WindowRecord* dialog = document->dataWindow.correctionDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(h.FindMenuEntry(h.MenuStates(frame->hwnd), "Data > Leak Correction..."), nullptr);

  h.OnModal(kFileSettingsDialogId, [&](DialogDriver& d) {
    EXPECT_FALSE(plat::IsEnabled(dialog->hwnd));
    d.Click(2);
  });
  Menu({"File", "Settings..."});
  EXPECT_TRUE(plat::IsEnabled(dialog->hwnd));

  // The modal dialog gone, the dialog is still above the frame and takes
  // clicks; a template over the segment makes "Correct" available.
  Press(kCorrectionAdd);
  ASSERT_FALSE(Template().empty());
  Press(kCorrectionCorrect);
  EXPECT_EQ(document->leakTemplate.correctionEnabled, 1);
  WindowRect before{};
  GetWindowScreenRect(dialog, &before);
  h.DragCaption(dialog->hwnd, 40, 30);
  h.Pump();
  const WindowRect moved = document->dataWindow.correctionDialogRect;
  EXPECT_EQ(moved.left, before.left + 40);
  EXPECT_EQ(moved.top, before.top + 30);
  h.ClickCloseBox(dialog->hwnd);
  h.Pump();
  EXPECT_EQ(document->dataWindow.correctionDialog, nullptr);
  EXPECT_EQ(h.FindMenuEntry(h.MenuStates(frame->hwnd), "Data > Leak Correction..."), nullptr);
  EXPECT_EQ(document->leakTemplate.correctionEnabled, 1);

  CtrlKey('L');
  dialog = document->dataWindow.correctionDialog;
  ASSERT_NE(dialog, nullptr);
  WindowRect again{};
  GetWindowScreenRect(dialog, &again);
  EXPECT_EQ(again.left, moved.left);
  EXPECT_EQ(again.top, moved.top);
  EXPECT_TRUE(DialogDriver(&h, dialog->hwnd).Checked(kCorrectionCorrect));
}

}  // namespace
