// File > Export Text through the program's menus: the save dialog each kind
// asks with, the Igor frame and its column names, tab text without a header,
// and exports that write nothing: a Data window view past the data, a
// Selection without segments, a failed write.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

#include "analysis/histogram.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/text_export.h"
#include "common/output/formula_bitmap.h"
#include "resources/vyr/export_dialog_templates.h"
#include "tests/analysis_commands/export_window_fixture.h"
#include "tests/support/full_device.h"
#include "tests/support/output/write_failure.h"

namespace {

using plat::testing::DialogDriver;

constexpr int kExcel = 0;
constexpr int kIgor = 1;

class TextExportTest : public WindowExportTest {
 protected:
  void ExportText(int type, bool limit) {
    h.OnModal(kExportTextDialogId, [type, limit](DialogDriver& d) {
      d.Choose(kExportTextFileType, type);
      if (d.Checked(kExportTextLimit) != limit) d.Click(kExportTextLimit);
      d.Click(1);
    });
    Menu({"File", "Export Text..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  // The model arrays belong to the test, not to the table: they are taken
  // out before the table is freed.
  void DropSegments() {
    SelectedSegmentTable& table = document->selectedSegments;
    for (std::int32_t s = 0; s < table.count && table.records != nullptr; ++s) {
      table.records[s].states = nullptr;
      table.records[s].rates = nullptr;
      table.records[s].arCoefficients = nullptr;
    }
    FreeSelectedSegmentTable(frame);
  }
  // Two selected segments of a two-state model with the given AR order.
  void TwoStateSegments(std::int32_t arOrder) {
    DropSegments();
    SetSegments({{0.0, {1E-12f, 2E-12f}}, {1.0, {3E-12f}}}, 1e-4);
    SelectedSegmentTable& table = document->selectedSegments;
    for (std::int32_t s = 0; s < table.count; ++s) {
      SelectedSegment& seg = table.records[s];
      seg.stateCount = 2;
      states_[s] = {KineticState{0.0, 1e-13, 0.5, 0, 0}, KineticState{-2E-12, 1e-13, 0.5, 0, 0}};
      rates_[s] = {KineticRate{-100.0, 0}, KineticRate{100.0, 0}, KineticRate{300.0, 0}, KineticRate{-300.0, 0}};
      seg.states = states_[s].data();
      seg.rates = rates_[s].data();
      seg.arOrder = arOrder;
      seg.arCoefficients = arOrder > 0 ? ar_.data() : nullptr;
      seg.logLikelihood = -12.5;
    }
  }
  void TearDown() override {
    DropSegments();
    WindowExportTest::TearDown();
  }

 private:
  std::array<std::array<KineticState, 2>, 2> states_{};
  std::array<std::array<KineticRate, 4>, 2> rates_{};
  std::array<double, 2> ar_{0.5, -0.25};
};

// The Data window's Igor text names its time column and one column per
// shown trace; with neither trace shown it is the bare frame. Tab text has
// no header: its first line is the first row.
TEST_F(TextExportTest, DataWindowColumnsFollowTheShownTraces) {
  LoadSweep({1E-12f, 2E-12f, 3E-12f}, 0.5, 0.001);
  SetTemplate({{4E-12, 2}, {4E-12, 2}, {4E-12, 2}});
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  struct Case {
    std::uint8_t data, leak;
    int type;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, 0, kIgor, {"IGOR", "WAVES /D DataTime", "BEGIN", "END"}},
      {1, 1, kIgor,
       {"IGOR", "WAVES /D DataTime,\tCurrent,\tTemplate", "BEGIN", "0.50000000\t1.000000E-12\t2.000000E-12",
        "0.50100000\t2.000000E-12\t2.000000E-12", "0.50200000\t3.000000E-12\t2.000000E-12", "END"}},
      {1, 0, kExcel,
       {"0.50000000\t1.000000E-12", "0.50100000\t2.000000E-12", "0.50200000\t3.000000E-12"}},
  };
  for (const Case& c : cases) {
    document->dataWindow.showData = c.data;
    document->dataWindow.showLeakTemplate = c.leak;
    const std::string path = Answered("data.txt");
    ExportText(c.type, false);
    EXPECT_EQ(Lines(path), c.lines);
  }
  ASSERT_EQ(Asked().size(), 3u);
  EXPECT_EQ(Asked()[0].title, "Export the sweeep as:");
  EXPECT_EQ(Asked()[0].defaultName, "Data");
  EXPECT_EQ(document->textFileType, kExcel);
  EXPECT_EQ(document->limitExportToWindow, 0);
  EXPECT_TRUE(messages.shown.empty());
}

// A Data window whose view lies past the loaded data shows none of its
// samples: the export says there is nothing to export and asks for no file.
TEST_F(TextExportTest, DataViewPastTheDataExportsNothing) {
  LoadSweep({1E-12f, 2E-12f, 3E-12f}, 0.5, 0.001);
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  document->dataWindow.showData = 1;
  document->dataWindow.displayStart = 10.0;
  document->dataWindow.secondsPerPixel = 0.001;
  ExportText(kIgor, true);
  EXPECT_EQ(messages.Ids(), std::vector<int>{406});
  EXPECT_TRUE(Asked().empty());
  EXPECT_TRUE(ScratchNames().empty());
}

// The Selection window's Igor header names one column per shown value of
// the first segment's model, transitions as state pairs; a model without
// AR coefficients has no AR column. Without segments nothing is asked.
TEST_F(TextExportTest, SelectionHeaderNamesTheShownModelValues) {
  ASSERT_NE(Open(WindowKind::Selection), nullptr);
  std::uint8_t* show = document->selectionWindow.showFlags;
  struct Case {
    std::int32_t arOrder;
    std::vector<int> shown;  // indexes of the show flags that are on
    const char* header;
  };
  const Case cases[] = {
      {1, {2, 3}, "WAVES /D Segment, Transition01, Transition10, Current0, Current1"},
      {1, {0, 2}, "WAVES /D Segment, Duration, Transition01, Transition10"},
      {2, {4, 5, 6, 7, 8}, "WAVES /D Segment, ShotNoise0, ShotNoise1, Probability0, Probability1, Deviation, AR0, AR1, "
                           "Likelihood"},
      {0, {6, 7, 8}, "WAVES /D Segment, Deviation, Likelihood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    TwoStateSegments(c.arOrder);
    std::fill(show, show + kSelectionShowFlags, 0);
    for (int i : c.shown) show[i] = 1;
    const std::string path = Answered("selection.txt");
    ExportText(kIgor, false);
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 6u);  // the frame and one row per segment
    EXPECT_EQ(lines[1], c.header);
    // Every row has as many values as the header names columns.
    const auto columns = std::count(lines[1].begin(), lines[1].end(), ',') + 1;
    std::string row = lines[3];
    while (!row.empty() && row.back() == '\t') row.pop_back();
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t') + 1, columns) << row;
  }
  EXPECT_EQ(Asked().back().title, "Export selection as:");
  EXPECT_EQ(Asked().back().defaultName, "Untitled");

  // No segments: no column to name, no file.
  DropSegments();
  Asked().clear();
  ExportText(kIgor, false);
  EXPECT_TRUE(Asked().empty());
  EXPECT_TRUE(messages.shown.empty());
}

// Windows that show no rows export the bare frame (Igor) or an empty file
// (tab text); the histogram names its fit columns only while its Fit
// Parameters window is open.
TEST_F(TextExportTest, WindowsWithoutRowsWriteTheFrame) {
  struct Case {
    WindowKind kind;
    int type;
    const char* title;
    const char* defaultName;
    std::vector<std::string> lines;
  };
  AmplitudeHistogram& histogram = document->sweepHistogram;
  histogram.fitDisplay = 2;
  histogram.termCount = 2;
  // Opening the histogram's windows starts the fit's first term afresh; the
  // terms are set again once a window is open.
  auto setTerms = [&histogram] {
    histogram.terms[0] = {0.25, -1e-12, 2e-13, 0};
    histogram.terms[1] = {0.75, -3e-12, 4e-13, 0};
  };
  const Case cases[] = {
      {WindowKind::Events, kIgor, "Export event window as:", "Events",
       {"IGOR", "WAVES /D SweepNum, Transition, PreAmplitude, PostAmplitude, Level, TagValue", "BEGIN", "END"}},
      {WindowKind::Events, kExcel, "Export event window as:", "Events", {}},
      {WindowKind::SweepHistogram, kIgor, "Export histogram as:", "Histogram",
       {"IGOR", "WAVES /D Amplitude, Count", "BEGIN", "END"}},
      {WindowKind::SweepFitParameters, kIgor, "Export parameters as:", "Untitled",
       {"IGOR", "WAVES /D Weight, Current, StdDev", "BEGIN", "2.50E-01\t-1.00E-12\t2.00E-13",
        "7.50E-01\t-3.00E-12\t4.00E-13", "END"}},
      {WindowKind::SweepHistogram, kExcel, "Export histogram as:", "Untitled", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Asked().clear();
    ASSERT_NE(Open(c.kind), nullptr);
    setTerms();
    const std::string path = Answered("rows.txt");
    ExportText(c.type, true);
    EXPECT_EQ(Lines(path), c.lines);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].title, c.title);
    EXPECT_EQ(Asked()[0].defaultName, c.defaultName);
  }
  // With the Fit Parameters window open the sweep histogram names the sum and each term.
  ASSERT_NE(Open(WindowKind::SweepFitParameters), nullptr);
  ASSERT_NE(Open(WindowKind::SweepHistogram), nullptr);
  const std::string path = Answered("fit.txt");
  ExportText(kIgor, true);
  EXPECT_EQ(Lines(path)[1], "WAVES /D Amplitude, Count,\tFitSum,\tFit0,\tFit1");
  EXPECT_TRUE(messages.shown.empty());
}

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

double Read(const std::string& field) {
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  EXPECT_EQ(*end, '\0') << field;
  return value;
}

struct HistogramTextCase {
  const char* what;
  AmplitudeHistogram DocumentState::*histogram;
  WindowKind histogramKind;
  WindowKind fitKind;
};

// Both histograms write their counts as whole numbers and their bin centres,
// fitted curves and fit parameters with the digits that read back to the
// same numbers: 1021 stays 1021, neighbouring centres stay one bin width
// apart, and each term reads back as it is.
TEST_F(TextExportTest, HistogramsAndFitParametersKeepEveryDigit) {
  InstallHistogramFitHost();
  RegisterFormulaBitmap(document->instance);
  const HistogramTextCase cases[] = {
      {"sweep", &DocumentState::sweepHistogram, WindowKind::SweepHistogram, WindowKind::SweepFitParameters},
      {"selection", &DocumentState::selectionHistogram, WindowKind::SelectionHistogram,
       WindowKind::SelectionFitParameters},
  };
  const HistogramFitTerm terms[] = {{0.123456789012345, -1.2345678901234567e-12, 2.0000000000000004e-13, 0},
                                    {0.876543210987655, -3.0000000000000001e-12, 4.1e-13, 0}};
  for (const HistogramTextCase& c : cases) {
    SCOPED_TRACE(c.what);
    AmplitudeHistogram& h = document->*c.histogram;
    if (c.histogramKind == WindowKind::SweepHistogram) {
      BuildSweepHistogram(frame);
    } else {
      BuildSelectionHistogram(frame);
    }
    ASSERT_NE(h.bins, nullptr);
    const int n = h.tickCount * h.binsPerTick;
    ASSERT_GE(n, 2);
    // Opening a histogram's windows starts its fit afresh: the terms and
    // counts are set once a window is open.
    auto setFit = [&] {
      h.fitDisplay = 2;
      h.termCount = 2;
      h.terms[0] = terms[0];
      h.terms[1] = terms[1];
      for (int i = 1; i <= n; ++i) h.bins[i].count = 1020 + i;
    };
    ASSERT_NE(Open(c.histogramKind), nullptr);
    ASSERT_NE(Open(c.fitKind), nullptr);
    setFit();

    std::string path = Answered((std::string(c.what) + "fit.txt").c_str());
    ExportText(kExcel, true);
    std::vector<std::string> rows = Lines(path);
    ASSERT_EQ(rows.size(), 2u);
    for (int j = 0; j < 2; ++j) {
      const std::vector<std::string> fields = Fields(rows[j]);
      ASSERT_EQ(fields.size(), 3u);
      EXPECT_EQ(Read(fields[0]), terms[j].weight) << fields[0];
      EXPECT_EQ(Read(fields[1]), terms[j].current) << fields[1];
      EXPECT_EQ(Read(fields[2]), terms[j].stdDev) << fields[2];
    }

    ASSERT_NE(Open(c.histogramKind), nullptr);
    setFit();
    path = Answered((std::string(c.what) + "bins.txt").c_str());
    ExportText(kExcel, true);
    rows = Lines(path);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
    const double width = h.tickStep / h.binsPerTick;
    for (int i = 0; i < n; ++i) {
      const std::vector<std::string> fields = Fields(rows[i]);
      ASSERT_EQ(fields.size(), 5u) << rows[i];  // centre, count, sum, two terms
      EXPECT_EQ(fields[1], std::to_string(1021 + i));
      if (i > 0) {
        EXPECT_NEAR(Read(fields[0]) - Read(Fields(rows[i - 1])[0]), width, width * 1e-9) << i;
      }
      for (std::size_t k = 2; k < fields.size(); ++k) Read(fields[k]);
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// On a full device the Igor text of the Data and Events windows fails at its
// first line, before any row: that failure is shown once with its reason,
// as a failed row is, and the device is let go.
TEST_F(TextExportTest, AFullDeviceIsShownWithItsReasonWhereverTheTextFails) {
  LoadSweep(std::vector<float>(50, 1E-12f), 0.0, 0.001);
  document->dataWindow.showData = 1;
  struct Case {
    WindowKind kind;
    bool igor;
  };
  for (const Case& c : {Case{WindowKind::Data, true}, Case{WindowKind::Data, false}, Case{WindowKind::Events, true}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (c.igor ? " Igor" : " tab"));
    ASSERT_NE(Open(c.kind), nullptr);
    messages.Clear();
    FileHandle full = OpenFullDeviceForWriting();
    ASSERT_NE(full, kNoFileHandle);
    EXPECT_EQ(WriteActiveWindowText(frame, &full, c.igor), ENOSPC);
    EXPECT_EQ(full, kNoFileHandle);
    ASSERT_EQ(messages.Ids(), std::vector<int>{404});
    EXPECT_EQ(messages.shown[0].text, FileWriteMessage(ENOSPC));
  }
}

// A write that fails shows the file-write message once, with the system's
// reason, and leaves neither
// a cut file nor a temporary one; Cancel in the dialog changes nothing.
TEST_F(TextExportTest, FailedWriteLeavesNoFileAndCancelChangesNothing) {
  LoadSweep(std::vector<float>(5000, 1E-12f), 0.0, 0.001);
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  document->dataWindow.showData = 1;
  // Past the first rows, and at the very first line (the Igor frame's).
  for (rlim_t bytes : {1000, 0}) {
    for (int type : {kExcel, kIgor}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, type " << type);
      messages.Clear();
      Answered("data.txt");
      {
        FileSizeLimit limit(bytes);
        ExportText(type, false);
      }
      ASSERT_EQ(messages.Ids(), std::vector<int>{404});
      EXPECT_EQ(messages.shown[0].text, FileWriteMessage(EFBIG));
      EXPECT_TRUE(ScratchNames().empty());
    }
  }
  document->textFileType = kExcel;
  document->limitExportToWindow = 1;
  const std::size_t asked = Asked().size();
  h.OnModal(kExportTextDialogId, [](DialogDriver& d) {
    d.Choose(kExportTextFileType, kIgor);
    d.Click(kExportTextLimit);
    d.Click(2);
  });
  Menu({"File", "Export Text..."});
  EXPECT_EQ(document->textFileType, kExcel);
  EXPECT_EQ(document->limitExportToWindow, 1);
  EXPECT_EQ(Asked().size(), asked);
}

}  // namespace
