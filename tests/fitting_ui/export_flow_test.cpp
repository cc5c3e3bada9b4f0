// The fitting program's output from its start to its exit, headless and
// through its menus only: for every window kind, Export Graph in its four
// forms, Export Text in its two, Print on a fake printer and Ctrl+C, with
// every file read back by a reader that did not write it; and settings
// changed in the windows' dialogs that come back after Exit and a new start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "resources/pirnel/pirnel_histogram_dialogs.h"
#include "tests/fitting_ui/export_readback.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"
#include "tests/support/output/printed_page.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

std::vector<std::string> CrLfLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = ReadWhole(path);
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The screen's pixels of a window's client area.
std::vector<std::uint32_t> ClientPixels(WindowRecord* window) {
  const plat::Image* image = plat::GetBackingImage(window->hwnd);
  return image == nullptr ? std::vector<std::uint32_t>{} : image->pixels;
}

// The entries of the dialogs' "File type:" combos, as a user sees them.
enum GraphEntry { kIllustrator = 0, kClipboard = 1, kEps = 2, kMetafile = 3 };
enum TextEntry { kExcel = 0, kIgor = 1 };

// Starts the program on a seeded table: the welcome, File Settings'
// "O&pen..." and the file dialog.
class OutputFlowTest : public PirnelProgramTest {
 protected:
  OutputFlowTest() : PirnelProgramTest("pirnel_output_flow") {}
  void SetUp() override {
    PirnelProgramTest::SetUp();
    seed_ = Path("seed.evt");
    std::ofstream(seed_, std::ios::binary) << SeededTableText(SeededTable{});
  }
  // The start of a run; `welcome` when no preferences file is there yet.
  void OpenSeededTable(bool welcome) {
    if (welcome) h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsOpen); });
    AnswerFileDialog(seed_);
  }
  // File > Export Graph as a combo entry, the size typed when given, the
  // file dialog answered with the path when one is given.
  void ExportGraph(int entry, const std::string& path, const char* height = nullptr, const char* width = nullptr) {
    h.OnModal(kFitExportGraphDialogId, [=](DialogDriver& d) {
      d.Choose(kFitExportGraphFileType, entry);
      if (height != nullptr) d.Type(kFitExportGraphHeight, height);
      if (width != nullptr) d.Type(kFitExportGraphWidth, width);
      d.Click(kFitExportGraphOk);
    });
    if (!path.empty()) AnswerFileDialog(path);
    Menu({"File", "Export Graph.."});
  }
  void ExportText(int entry, const std::string& path) {
    h.OnModal(kFitExportTextDialogId, [entry](DialogDriver& d) {
      d.Choose(kFitExportTextFileType, entry);
      d.Click(kFitExportTextOk);
    });
    AnswerFileDialog(path);
    Menu({"File", "Export Text..."});
  }
  WindowRecord* TopWindow() { return GetTopChildRecord(Frame()); }

 private:
  std::string seed_;
};

// ---------------------------------------------------------------- every kind

// What a user expects of each kind, written down here rather than taken
// from the program's own table of kinds.
struct OutputKind {
  const char* name;  // the test's name
  std::vector<std::vector<std::string>> open;  // menu paths that bring the window to the front
  const char* title;
  const char* clipboardName;  // in a failed copy's message
  bool illustratorClipGroup;  // "Q" before the trailer
  const char* waveLine;
  const char* word;  // a text the picture shows
};

void PrintTo(const OutputKind& k, std::ostream* os) { *os << k.name; }

const OutputKind kKinds[] = {
    {"Event", {{"View", "Event"}}, "Event", "Events", true,
     "WAVES /D Sweep, Transition, PreAmplitude, PostAmplitude, Level, TagValue", "Level"},
    {"Level", {{"View", "Level"}}, "Level", "Levels", true,
     "WAVES /D Sweep, Transition, Duration, PreAmplitude, PostAmplitude, Amplitude, Level, TagValue", "Level"},
    {"Sweep", {{"View", "Sweep"}}, "Sweep", "Sweeps", true,
     "WAVES /D Index, File, Sweep, StartTime, Duration, RelevantStart, RelevantEnd, RelevantValue, TagValue", "Sweep"},
    {"AmplitudeHistogram", {{"View", "Amplitude Histogram"}}, "Amplitude Histogram", "Amplitude", false,
     "WAVES /D Current, Count", "Amplitude"},
    {"DurationHistogram", {{"View", "Duration Histogram"}}, "Duration Histogram", "Duration", false,
     "WAVES /D Duration, Count", "Duration"},
    {"AmplitudeScatter", {{"View", "Amplitude Scatter"}}, "Amplitude Scatter Plot", "Amplitude Scatter Plot", false,
     "WAVES /D X, Current", "Relevant"},
    {"DurationScatter", {{"View", "Duration Scatter "}}, "Duration Scatter Plot", "Duration Scatter Plot", false,
     "WAVES /D X, Duration", "Relevant"},
    {"AmplitudeDuration", {{"View", "Amplitude/Duration"}}, "Amplitude/Duration", "Scatter Plot", false,
     "WAVES /D Duration, Current", "Duration"},
    {"Stationarity", {{"View", "Stationarity"}}, "Stationarity", "Stationarity", false,
     "WAVES /D Duration, Probability", "Time"},
    {"Statistics", {{"View", "Statistics"}}, "Statistics", "Statistics", true,
     "WAVES /D Level, Events, Probobility, DurationMean, DurationStd, DurationMin, DurationMax, AmplitudeMean, "
     "AmplitudeStd, AmplitudeMin, AmplitudeMax",
     "Events"},
    {"AmplitudeFitParameters", {{"View", "Amplitude Histogram"}, {"Amplitude", "Manual Fit"}},
     "Amplitude Fit Parameters", "Amplitude Fit Parameters", true, "WAVES /D Weight, Current, StdDev", "likelihood"},
    {"DurationFitParameters", {{"View", "Duration Histogram"}, {"Duration", "Manual Fit"}}, "Duration Fit Parameters",
     "Duration Fit Parameters", true, "WAVES /D Weight, TimeConstant", "likelihood"},
};

class EveryKindOutputTest : public OutputFlowTest, public ::testing::WithParamInterface<OutputKind> {
 protected:
  void SetUp() override {
    OutputFlowTest::SetUp();
    plat::UseFakePrinters(LabPrinter());
    InstallPrintDialogs();
    plat::ResetClipboard();
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    plat::SetClipboardFailures({});
    plat::ResetClipboard();
    OutputFlowTest::TearDown();
  }
};

TEST_P(EveryKindOutputTest, ExportsPrintsAndCopiesThroughTheMenus) {
  const OutputKind& kind = GetParam();
  const std::string eps = Path("picture.eps"), ai = Path("picture.ai"), wmf = Path("picture.wmf");
  const std::string igor = Path("data.itx"), excel = Path("data.txt");
  std::vector<std::uint32_t> screenBeforePrint;
  WindowRect printed{};
  std::string copyFailure;

  OpenSeededTable(true);
  for (const auto& path : kind.open) h.Then([this, path] { Menu(path); });
  h.Then([&] {
    ASSERT_NE(TopWindow(), nullptr);
    ASSERT_EQ(plat::GetWindowText(TopWindow()->hwnd), kind.title);
    ExportGraph(kIllustrator, ai);
  });
  h.Then([&] { ExportGraph(kEps, eps); });
  h.Then([&] { ExportGraph(kMetafile, wmf); });
  h.Then([&] { ExportGraph(kClipboard, ""); });
  h.Then([&] {
    plat::ClipboardPicture picture;
    EXPECT_TRUE(plat::GetClipboardPicture(&picture) && !picture.metafile.empty()) << "Export Graph as Clipboard";
    ExportText(kIgor, igor);
  });
  h.Then([&] { ExportText(kExcel, excel); });
  h.Then([&] {
    screenBeforePrint = ClientPixels(TopWindow());
    h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
    Menu({"File", "Print..."});
  });
  h.Then([&] {
    printed = Document()->exportRect;
    EXPECT_EQ(ClientPixels(TopWindow()), screenBeforePrint) << "printing leaves the screen as it was";
    plat::ResetClipboard();
    h.Accelerator('C');
  });
  h.Then([&] {
    plat::ClipboardPicture picture;
    EXPECT_TRUE(plat::GetClipboardPicture(&picture) && !picture.metafile.empty()) << "Ctrl+C";
    plat::ResetClipboard();
    plat::SetClipboardFailures({false, false, true, false});
    h.OnMessageBox([&](DialogDriver& d) {
      copyFailure = d.Text(plat::kMessageBoxTextId);
      d.Click(plat::kAnswerOk);
    });
    h.Accelerator('C');
  });
  h.Then([&] {
    plat::SetClipboardFailures({});
    Menu({"File", "Exit"});
  });
  RunProgram();

  ExpectEpsReadsBack(eps, kind.word);
  ExpectIllustratorReadsBack(ai);
  EXPECT_EQ(ReadWhole(ai).find("\r\nQ\r\n%%Trailer\r\n") != std::string::npos, kind.illustratorClipGroup);
  ExpectMetafileReadsBack(wmf);

  const TextExportReading igorReading = ReadTextExport(igor, true);
  const TextExportReading excelReading = ReadTextExport(excel, false);
  ASSERT_EQ(igorReading.status, 0) << igorReading.error;
  ASSERT_EQ(excelReading.status, 0) << excelReading.error;
  const std::vector<std::string> igorLines = CrLfLines(igor);
  ASSERT_GE(igorLines.size(), 2u);
  EXPECT_EQ(igorLines[1], kind.waveLine);
  EXPECT_EQ(excelReading.rows, igorReading.rows);
  EXPECT_EQ(excelReading.fields, igorReading.fields);
  const std::vector<std::string> excelLines = CrLfLines(excel);
  EXPECT_EQ(std::vector<std::string>(igorLines.begin() + 3, igorLines.end() - 1), excelLines)
      << "the Excel file holds the Igor file's rows and nothing else";

  // One page under the program's job name, drawn inside the window's size
  // at the printer's resolution.
  const auto& jobs = plat::FakePrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].docName, "Pirnel Window");
  EXPECT_TRUE(jobs[0].submitted);
  ASSERT_EQ(jobs[0].pages.size(), 1u);
  EXPECT_FALSE(jobs[0].pages[0].empty());
  EXPECT_GT(printed.right, 1000) << "a window of some hundred pixels fills thousands of dots at 600 dpi";
  int right = 0, bottom = 0;
  for (const plat::DrawOp& op : jobs[0].pages[0]) {
    if (op.kind != plat::DrawOp::Line && op.kind != plat::DrawOp::Rectangle) continue;
    right = std::max({right, op.x1, op.x2});
    bottom = std::max({bottom, op.y1, op.y2});
  }
  EXPECT_LE(right, printed.right + 4);
  EXPECT_LE(bottom, printed.bottom + 4);

  EXPECT_NE(copyFailure.find(std::string("copying ") + kind.clipboardName + " window to Clipboard"),
            std::string::npos)
      << copyFailure;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindOutputTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<OutputKind>& info) { return info.param.name; });

// ---------------------------------------------------------------- geometry

// A 3 x 5 cm EPS on the 96 dpi screen: 141 x 85 points, declared where the
// file's own "30 30 translate" puts them, so its top and right marks lie
// inside the box. (At this smallest size the count labels, set in the
// 10-point font left of an axis placed an eighth of the width in, reach a
// few points past the left edge, as they do in a window of that size.)
TEST_F(OutputFlowTest, AThreeByFiveCentimetreEpsDeclaresItsTranslatedBox) {
  const std::string eps = Path("small.eps");
  OpenSeededTable(true);
  h.Then([&] { Menu({"View", "Amplitude Histogram"}); });
  h.Then([&] { ExportGraph(kEps, eps, "3", "5"); });
  h.Then([&] {
    EXPECT_EQ(Document()->screenResolution, 96.0);
    const WindowRect& r = Document()->exportRect;
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 188, 113}));
    Menu({"File", "Exit"});
  });
  RunProgram();
  const std::vector<std::string> lines = CrLfLines(eps);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "%%BoundingBox: 30 30 171 116");
  EXPECT_EQ(GhostscriptNullpageExit(eps, PictureFormat::Eps), 0);
  PageBox marks;
  ASSERT_TRUE(GhostscriptMarksBox(eps, PictureFormat::Eps, &marks));
  EXPECT_LE(marks.right, 171.02);
  EXPECT_LE(marks.top, 116.02);
  EXPECT_GT(marks.top, 100) << "the picture reaches up to its top";
}

// ---------------------------------------------------------------- restart

// A histogram colour, its scaling and its fit settings changed in their
// dialogs are in the preferences file Exit writes, and the next start reads
// them back; the Event window's header colour is not kept.
TEST_F(OutputFlowTest, SettingsChangedInTheDialogsOutliveExit) {
  RgbColor bars{};
  OpenSeededTable(true);
  h.Then([&] { Menu({"View", "Amplitude Histogram"}); });
  h.Then([&] {
    h.OnColorDialog([](DialogDriver& d) {
      d.Type(plat::kColorRedId, "0");
      d.Type(plat::kColorGreenId, "128");
      d.Type(plat::kColorBlueId, "255");
      d.Key(plat::kVkReturn);
    });
    Menu({"Amplitude", "Colors", "Histogram..."});
  });
  h.Then([&] {
    h.OnModal(kAmplitudeScalingDialogId, [](DialogDriver& d) {
      d.Type(kAmplitudeScalingTicks, "7");
      d.Type(kAmplitudeScalingBinsPerTick, "12");
      d.Click(kAmplitudeScalingOk);
    });
    Menu({"Amplitude", "Scaling..."});
  });
  h.Then([&] {
    h.OnModal(kFitSettingsDialogId, [](DialogDriver& d) {
      d.Type(kFitSettingsTolerance, "2.5E-03");
      d.Type(kFitSettingsIterations, "321");
      d.Click(kFitSettingsOk);
    });
    Menu({"Amplitude", "Settings..."});
  });
  h.Then([&] { Menu({"View", "Event"}); });
  h.Then([&] {
    h.OnColorDialog([](DialogDriver& d) {
      d.Type(plat::kColorRedId, "255");
      d.Type(plat::kColorBlueId, "0");
      d.Key(plat::kVkReturn);
    });
    Menu({"Event", "Colors", "Header..."});
  });
  h.Then([&] {
    const FitDocumentState* d = Document();
    bars = d->amplitudeHistogramWindow.histogramColor;
    ASSERT_EQ((std::vector<unsigned>{bars.red, bars.green != 0, bars.blue != 0}), (std::vector<unsigned>{0, 1, 1}))
        << "the colour was taken";
    ASSERT_EQ(d->amplitudeHistogram.ticks, 7) << "the scaling was taken";
    ASSERT_EQ(d->amplitudeHistogram.maximumIterations, 321) << "the fit settings were taken";
    ASSERT_EQ(d->eventWindow.headerColor.blue, 0u) << "the header colour was taken";
    Menu({"File", "Exit"});
  });
  RunProgram();
  ASSERT_TRUE(std::filesystem::exists(PreferencesFile()));

  // No welcome this time: the file is there.
  OpenSeededTable(false);
  std::string ticks;
  h.Then([&] { Menu({"View", "Amplitude Histogram"}); });
  h.Then([&] {
    const FitDocumentState* d = Document();
    const RgbColor kept = d->amplitudeHistogramWindow.histogramColor;
    EXPECT_EQ((std::vector<unsigned>{kept.red, kept.green, kept.blue}), (std::vector<unsigned>{bars.red, bars.green, bars.blue}));
    EXPECT_EQ(d->amplitudeHistogram.binsPerTick, 12);
    EXPECT_EQ(d->amplitudeHistogram.fractionalTolerance, 2.5e-3);
    EXPECT_EQ(d->amplitudeHistogram.maximumIterations, 321);
    const RgbColor header = d->eventWindow.headerColor;
    EXPECT_EQ((std::vector<unsigned>{header.red, header.green, header.blue}), (std::vector<unsigned>{0, 0, 65535}))
        << "the Event header is blue again";
    h.OnModal(kAmplitudeScalingDialogId, [&](DialogDriver& dialog) {
      ticks = dialog.Text(kAmplitudeScalingTicks);
      dialog.Click(kAmplitudeScalingCancel);
    });
    Menu({"Amplitude", "Scaling..."});
  });
  h.Then([&] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(ticks, "7");
}

}  // namespace
