// File > Export Text of the fitting program's windows: the dialog, the rows
// "Limit to window" selects, the Igor frame and the Excel rows read back by
// a parser that did not write them, the names the save dialog proposes, and
// what a failure or a cancel leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/export_kinds.h"
#include "fitting_ui/export_text.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/table_windows.h"
#include "platform/dialogs/dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "tests/fitting_ui/export_readback.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/output/write_failure.h"

namespace {

using plat::testing::DialogDriver;

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = s.str();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class ExportTextTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("pirnel_text_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(Load(SeededTableText(table)));
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    FitWindowsTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // File > Export Text as the combo entry (0 Excel, 1 Igor), the limit box
  // clicked when asked; the file dialog's proposed name is kept and the
  // dialog answered with the path.
  void ExportAs(int entry, const std::string& path, bool toggleLimit = false) {
    h.OnModal(kFitExportTextDialogId, [entry, toggleLimit](DialogDriver& d) {
      d.Choose(kFitExportTextFileType, entry);
      if (toggleLimit) d.Click(kFitExportTextLimit);
      d.Click(kFitExportTextOk);
    });
    h.OnFileDialog([this, path](DialogDriver& d) {
      proposed = d.Text(plat::kFileNameId);
      d.Type(plat::kFileNameId, path);
      d.Key(plat::kVkReturn);
    });
    ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Export Text..."}));
    h.Pump();
  }

  // 25 events in one sweep, so a window of 20 rows scrolled to row 10 runs
  // past the table's end.
  SeededTable table{1, 25, 10.0, 0.5, 0.25};
  std::string proposed;

 private:
  std::filesystem::path dir_;
};

TEST(FitTextExportRows, LimitedRowsStopAtTheTablesEnd) {
  struct Case {
    bool limit;
    int firstVisible, visibleRows, count;
    int first, last;
  };
  const Case cases[] = {
      {true, 10, 20, 25, 10, 24},  // rows 10-29 shown of 25
      {false, 10, 20, 25, 0, 24},  // the whole table
      {true, 0, 20, 5, 0, 4},
      {true, 3, 4, 25, 3, 6},
      {true, 0, 20, 0, 0, -1},  // an empty table writes nothing
      {false, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    std::int32_t first = -7, last = -7;
    FitTextExportRows(c.limit, c.firstVisible, c.visibleRows, c.count, &first, &last);
    EXPECT_EQ(first, c.first) << c.firstVisible << " " << c.visibleRows << " " << c.count << " " << c.limit;
    EXPECT_EQ(last, c.last) << c.firstVisible << " " << c.visibleRows << " " << c.count << " " << c.limit;
  }
}

TEST_F(ExportTextTest, ANewDocumentProposesExcelLimitedToTheWindow) {
  OpenFitEventWindow(frame);
  h.Pump();
  int selection = -1;
  bool limited = false;
  h.OnModal(kFitExportTextDialogId, [&](DialogDriver& d) {
    selection = d.Selection(kFitExportTextFileType);
    limited = d.Checked(kFitExportTextLimit);
    d.Click(kFitExportTextCancel);
  });
  // Cancel exports nothing: a file dialog would find no script.
  ExportFitText(frame);
  h.Pump();
  EXPECT_EQ(selection, 0);
  EXPECT_TRUE(limited);
}

// Rows 10-29 of the 25 events shown: limited, rows 10 to 24 are written;
// without the limit all 25. The first row written is event 10.
TEST_F(ExportTextTest, LimitToWindowWritesTheRowsTheWindowShows) {
  OpenFitEventWindow(frame);
  h.Pump();
  document->eventWindow.firstRow = 10;
  document->eventWindow.visibleRows = 20;
  struct Case {
    const char* name;
    bool toggle;  // the box starts checked
    int rows;
    int firstEvent;
  };
  const Case cases[] = {{"limited.txt", false, 15, 10}, {"all.txt", true, 25, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportAs(FitTextExcel, Path(c.name), c.toggle);
    const TextExportReading reading = ReadTextExport(Path(c.name), false);
    ASSERT_EQ(reading.status, 0) << reading.error;
    EXPECT_EQ(reading.rows, c.rows);
    EXPECT_EQ(reading.fields, 6);
    const std::vector<std::string> lines = LinesOf(Path(c.name));
    ASSERT_FALSE(lines.empty());
    std::istringstream first(lines[0]);
    double sweep = 0, time = 0;
    first >> sweep >> time;
    EXPECT_NEAR(time, SeededEventTime(table, c.firstEvent), 1e-6) << lines[0];
  }
  EXPECT_EQ(document->limitToWindow, 0) << "the box's last state is kept";
}

// Igor files are named "Events" for the event and level lists and
// "Untitled" otherwise; Excel files always "Untitled". The wave line names
// the columns of every row.
TEST_F(ExportTextTest, IgorFilesCarryTheWaveLineAndTheProposedNames) {
  struct Case {
    void (*open)(WindowRecord*);
    int type;
    const char* file;
    const char* proposed;
    const char* waveLine;
  };
  const Case cases[] = {
      {OpenFitEventWindow, FitTextIgor, "event.itx", "Events",
       "WAVES /D Sweep, Transition, PreAmplitude, PostAmplitude, Level, TagValue"},
      {OpenLevelWindow, FitTextIgor, "level.itx", "Events",
       "WAVES /D Sweep, Transition, Duration, PreAmplitude, PostAmplitude, Amplitude, Level, TagValue"},
      {OpenStatisticsWindow, FitTextIgor, "statistics.itx", "Untitled",
       "WAVES /D Level, Events, Probobility, DurationMean, DurationStd, DurationMin, DurationMax, "
       "AmplitudeMean, AmplitudeStd, AmplitudeMin, AmplitudeMax"},
      {OpenFitSweepWindow, FitTextIgor, "sweep.itx", "Untitled",
       "WAVES /D Index, File, Sweep, StartTime, Duration, RelevantStart, RelevantEnd, RelevantValue, TagValue"},
      {OpenFitEventWindow, FitTextExcel, "event.txt", "Untitled", nullptr},
      {OpenLevelWindow, FitTextExcel, "level.txt", "Untitled", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    c.open(frame);
    h.Pump();
    ExportAs(c.type, Path(c.file));
    EXPECT_EQ(proposed, c.proposed);
    const TextExportReading reading = ReadTextExport(Path(c.file), c.type == FitTextIgor);
    ASSERT_EQ(reading.status, 0) << reading.error;
    EXPECT_GT(reading.rows, 0);
    if (c.waveLine != nullptr) {
      const std::vector<std::string> lines = LinesOf(Path(c.file));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.waveLine);
    }
  }
}

// The rows carry one component column even for a fit without components,
// and never more than the histogram holds; the line names what they carry.
TEST(FitWaveColumns, TheFitColumnsFollowTheFitDisplay) {
  struct Case {
    std::uint8_t display;
    std::int32_t components;
    const char* columns;
  };
  const Case cases[] = {
      {FitShowSum, 2, ",\tFitSum"},
      {FitShowComponents, 2, ",\tFit0,\tFit1"},
      {FitShowBoth, 2, ",\tFitSum,\tFit0,\tFit1"},
      {FitShowComponents, 0, ",\tFit0"},
      {FitShowSum, 0, ",\tFitSum"},
  };
  for (const Case& c : cases) {
    std::string line;
    AppendFitWaveColumns(c.display, c.components, &line);
    EXPECT_EQ(line, c.columns) << int{c.display} << " " << c.components;
  }
  std::string line;
  AppendFitWaveColumns(FitShowComponents, kFitComponentCapacity + 5, &line);
  EXPECT_EQ(line.substr(line.rfind('\t') + 1), "Fit" + std::to_string(kFitComponentCapacity - 1));
}

// A histogram names its fit columns only while its fit window is open,
// whatever the fit choice; the rows carry as many columns as the line names
// (opening the fit window leaves one component).
TEST_F(ExportTextTest, AHistogramNamesItsFitColumnsOnlyWithItsFitWindowOpen) {
  struct Case {
    const char* file;
    bool amplitude;
    bool fitWindow;
    std::uint8_t display;
    const char* waveLine;
  };
  const Case cases[] = {
      {"closed_both.itx", true, false, FitShowBoth, "WAVES /D Current, Count"},
      {"closed_components.itx", true, false, FitShowComponents, "WAVES /D Current, Count"},
      {"open_sum.itx", true, true, FitShowSum, "WAVES /D Current, Count,\tFitSum"},
      {"open_components.itx", true, true, FitShowComponents, "WAVES /D Current, Count,\tFit0"},
      {"open_both.itx", true, true, FitShowBoth, "WAVES /D Current, Count,\tFitSum,\tFit0"},
      {"duration_closed.itx", false, false, FitShowBoth, "WAVES /D Duration, Count"},
      {"duration_open.itx", false, true, FitShowBoth, "WAVES /D Duration, Count,\tFitSum,\tFit0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.amplitude) {
      if (c.fitWindow) OpenAmplitudeFitParametersWindow(frame);
      document->amplitudeHistogram.fitDisplay = c.display;
      OpenAmplitudeHistogramWindow(frame);
    } else {
      if (c.fitWindow) OpenDurationFitParametersWindow(frame);
      document->durationHistogram.fitDisplay = c.display;
      OpenDurationHistogramWindow(frame);
    }
    h.Pump();
    ExportAs(FitTextIgor, Path(c.file));
    const std::vector<std::string> lines = LinesOf(Path(c.file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.waveLine);
    const TextExportReading reading = ReadTextExport(Path(c.file), true);
    EXPECT_EQ(reading.status, 0) << reading.error;
    EXPECT_GT(reading.rows, 0);
  }
}

// The fit parameters' rows carry at least the digits their window shows:
// the window shows a time constant as "6.153E-04s", and its row, read back
// and shown the same way, must read the same, however small the constant.
// The amplitude terms' currents and widths are held to the same rule.
TEST_F(ExportTextTest, FitParameterRowsKeepTheDigitsTheWindowShows) {
  const auto shown = [](double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3E", value);
    return std::string(text);
  };
  const auto field = [](const std::string& line, int index) {
    std::istringstream in(line);
    std::string text;
    for (int i = 0; i <= index; ++i) std::getline(in, text, '\t');
    return std::stod(text);
  };
  OpenDurationFitParametersWindow(frame);
  h.Pump();
  FitDurationHistogramData& duration = document->durationHistogram;
  const double timeConstants[] = {6.153e-4, 1.993e-8, 2.5e-11, 12.75};
  duration.componentCount = 4;
  for (int j = 0; j < 4; ++j) duration.components[j] = {0.25, timeConstants[j], 0.0};
  ExportAs(FitTextExcel, Path("duration.txt"));
  std::vector<std::string> lines = LinesOf(Path("duration.txt"));
  ASSERT_EQ(lines.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(lines[j]);
    EXPECT_EQ(shown(field(lines[j], 1)), shown(timeConstants[j]));
    EXPECT_NEAR(field(lines[j], 1), timeConstants[j], 1e-7 * timeConstants[j]);
  }

  // The amplitude terms are kept in pA and written in A.
  OpenAmplitudeFitParametersWindow(frame);
  h.Pump();
  FitAmplitudeHistogramData& amplitude = document->amplitudeHistogram;
  amplitude.componentCount = 2;
  amplitude.components[0] = {0.5, -2.125, 3.5e-4, 0.0};
  amplitude.components[1] = {0.5, 7750.125, 0.001, 0.0};
  ExportAs(FitTextExcel, Path("amplitude.txt"));
  lines = LinesOf(Path("amplitude.txt"));
  ASSERT_EQ(lines.size(), 2u);
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(lines[j]);
    const FitAmplitudeComponent& c = amplitude.components[j];
    EXPECT_NEAR(field(lines[j], 1), c.mean * 1e-12, 1e-7 * std::fabs(c.mean * 1e-12));
    EXPECT_NEAR(field(lines[j], 2), c.sd * 1e-12, 1e-7 * c.sd * 1e-12);
  }
}

TEST_F(ExportTextTest, AFailedExportKeepsTheEarlierFileAndSaysSoOnce) {
  OpenFitEventWindow(frame);
  h.Pump();
  const std::string path = Path("kept.txt");
  { std::ofstream(path, std::ios::binary) << "earlier contents"; }
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });  // replace?
  std::vector<std::string> messages;
  h.OnMessageBox([&](DialogDriver& d) {
    messages.push_back(d.Text(plat::kMessageBoxTextId));
    d.Click(plat::kAnswerOk);
  });
  {
    FileSizeLimit limit(200);
    ExportAs(FitTextIgor, path);
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("error while writing to the file"), std::string::npos) << messages[0];
  EXPECT_TRUE(messages[0].ends_with(std::string("\n") + std::strerror(EFBIG) + ".")) << messages[0];
  std::ifstream in(path, std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "earlier contents");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path(""))) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST_F(ExportTextTest, ACancelledSaveDialogWritesNothing) {
  OpenLevelWindow(frame);
  h.Pump();
  h.OnFileDialog([](DialogDriver& d) { d.Key(plat::kVkEscape); });
  EXPECT_EQ(ExportLevelText(frame), 0);
  h.OnModal(kFitExportTextDialogId, [](DialogDriver& d) { d.Click(kFitExportTextOk); });
  h.OnFileDialog([](DialogDriver& d) { d.Key(plat::kVkEscape); });
  ExportFitText(frame);
  h.Pump();
  EXPECT_TRUE(std::filesystem::is_empty(Path("")));
}

}  // namespace
