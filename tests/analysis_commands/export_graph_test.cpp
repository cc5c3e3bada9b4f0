// File > Export Graph, File > Print and Ctrl+C through the program's menus,
// for every window kind that has its output routines: each file read back by
// a reader that did not write it (Ghostscript for EPS, Illustrator behind
// its operator prolog and the printed PDF page, libwmf for metafiles).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "analysis/event_list.h"
#include "analysis/file_table.h"
#include "analysis/histogram.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/graph_export.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/output_kinds.h"
#include "common/output/formula_bitmap.h"
#include "framework/printing.h"
#include "platform/print/print_dialogs.h"
#include "resources/vyr/export_dialog_templates.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis_commands/graph_export_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/printed_page.h"
#include "tests/support/output/recording_backend.h"
#include "tests/support/output/widest_line.h"
#include "tests/support/output/write_failure.h"

namespace {

using plat::testing::DialogDriver;

// ---------------------------------------------------------------- what each kind shows
void TwoStateModel(DocumentState* d) {
  KineticModel& m = d->kineticModel;
  m.stateCount = 2;
  m.states[0] = {0.0, 1e-13, 0.5, 1, 0};
  m.states[1] = {-2e-12, 1e-13, 0.5, 0, 0};
  m.transitionRates[0][1] = {100.0, 0};
  m.transitionRates[1][0] = {300.0, 1};
}

class GraphExportKindTest;
void OpeningSweep(GraphExportKindTest* test);
void ModelOfTwoStates(GraphExportKindTest* test);
void SweepBins(GraphExportKindTest* test);
void SelectionBins(GraphExportKindTest* test);
void FileWithEvents(GraphExportKindTest* test);
void TwoSegments(GraphExportKindTest* test);

// The content a kind's window shows in these tests and texts every picture
// of it holds.
struct KindContent {
  WindowKind kind;
  const char* name;
  void (*fill)(GraphExportKindTest* test);
  std::vector<const char*> labels;
};
const std::vector<const char*> kFitTexts = {"Data points in histogram", "Term", "Current", "Weight", "StdDev"};
const KindContent kContents[] = {
    {WindowKind::Data, "data", OpeningSweep, {"Display start"}},
    {WindowKind::Model, "model", ModelOfTwoStates, {"States:"}},
    {WindowKind::SweepHistogram, "sweephistogram", SweepBins, {"Amplitude (pA)", "Counts"}},
    {WindowKind::SweepFitParameters, "sweepfit", SweepBins, kFitTexts},
    {WindowKind::SelectionHistogram, "selectionhistogram", SelectionBins, {"Amplitude (pA)", "Counts"}},
    {WindowKind::SelectionFitParameters, "selectionfit", SelectionBins, kFitTexts},
    // The list windows, over one file of two sweeps with events in the first.
    {WindowKind::Events, "events", FileWithEvents, {"Amplitude(pA)", "Event"}},
    {WindowKind::Filelist, "filelist", FileWithEvents, {"listed.abf", "ABF(pClamp)"}},
    {WindowKind::Dataset, "dataset", FileWithEvents, {"Episode 2", "Relevant"}},
    {WindowKind::Selection, "selection", TwoSegments, {"Segment", "Duration(s)", "Likelihood", "N/A"}},
};

const KindContent* ContentOf(WindowKind kind) {
  for (const KindContent& c : kContents) {
    if (c.kind == kind) return &c;
  }
  return nullptr;
}

std::vector<WindowKind> ExportedKinds() {
  std::vector<WindowKind> kinds;
  for (int k = 0; k < kWindowKindCount; ++k) {
    if (OutputKindRow(static_cast<WindowKind>(k)).drawForExport != nullptr) kinds.push_back(static_cast<WindowKind>(k));
  }
  return kinds;
}

class GraphExportTest : public PrintingExportTest {
 protected:
  // Export Graph with the dialog confirmed on a file type.
  void ExportAs(int position) {
    h.OnModal(kExportGraphDialogId, [position](DialogDriver& d) {
      d.Choose(kExportGraphFileType, position);
      d.Click(1);
    });
    Menu({"File", "Export Graph..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  bool LibwmfAccepts(const std::string& wmf, std::string* svgText) {
    const std::string svg = wmf + ".svg";
    if (std::system(("wmf2svg -o '" + svg + "' '" + wmf + "' > /dev/null 2>&1").c_str()) != 0) return false;
    *svgText = ReadText(svg);
    return true;
  }
  void UsePdfPrinter() {
    std::filesystem::create_directories(Scratch() / "printed");
    plat::SetPdfPrinterFolder((Scratch() / "printed").string());
    plat::SetPrinterProvider(plat::GetPdfFilePrinterProvider());
  }
};

class GraphExportKindTest : public GraphExportTest, public ::testing::WithParamInterface<WindowKind> {
 public:
  using GraphExportTest::document;
  using GraphExportTest::frame;
  using GraphExportTest::h;
  using GraphExportTest::LoadSweep;
  using GraphExportTest::Scratch;
  ScopedTestFrontEnd listSource;
  using GraphExportTest::SetSegments;

 protected:
  // The test content of the kind under test filled in and its window open,
  // with a client area of width x height pixels.
  void OpenContent(int width, int height) {
    content = ContentOf(GetParam());
    ASSERT_NE(content, nullptr) << "a kind with output routines needs its test content here";
    content->fill(this);
    window = Open(content->kind);
    ASSERT_NE(window, nullptr);
    SizeClient(window, width, height);
  }

  const KindContent* content = nullptr;
  WindowRecord* window = nullptr;
};

// A sweep of 2000 samples 100 µs apart that opens to -2 pA, its labels shown.
void OpeningSweep(GraphExportKindTest* test) {
  std::vector<float> samples(2000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 400) % 2 == 1 ? -2e-12f : 0.0f;
  test->LoadSweep(samples, 0.0, 1e-4);
  test->document->dataWindow.showData = 1;
  test->document->dataWindow.showLabels = 1;
}
void ModelOfTwoStates(GraphExportKindTest* test) { TwoStateModel(test->document); }

// A histogram of the default scaling whose bins count 1, 2, 3, ..., with the
// fit's host and formula picture the program installs at start-up.
void CountingBins(GraphExportKindTest* test, bool sweep) {
  DocumentState* d = test->document;
  InstallHistogramFitHost();
  RegisterFormulaBitmap(d->instance);
  AmplitudeHistogram& h = sweep ? d->sweepHistogram : d->selectionHistogram;
  if (sweep) {
    BuildSweepHistogram(test->frame);
  } else {
    BuildSelectionHistogram(test->frame);
  }
  ASSERT_NE(h.bins, nullptr);
  const int n = h.tickCount * h.binsPerTick;
  for (int i = 1; i <= n; ++i) h.bins[i].count = i;
  MarkSweepHistogramBins(&h, h.filterHigh, h.filterLow);
  ComputeBinStatistics(n, h.bins, &h.maxCount, &h.includedCount);
}
void SweepBins(GraphExportKindTest* test) { CountingBins(test, true); }

void ExpectLabels(const std::string& text, const KindContent& content, const char* output) {
  for (const char* label : content.labels) EXPECT_NE(text.find(label), std::string::npos) << label << " in " << output;
}
void SelectionBins(GraphExportKindTest* test) { CountingBins(test, false); }

// A file of two episodes opened as File > Open Data does after its dialog,
// three events in the first.
void FileWithEvents(GraphExportKindTest* test) {
  TestSweep sweep;
  sweep.sampleCount = 1000;
  sweep.samplingInterval = 1e-4;
  TestSweep second = sweep;
  second.startTime = 0.1;
  test->listSource.source().sweeps = {sweep, second};
  WindowRecord* frame = test->frame;
  if (test->document->fileTable.records == nullptr) {
    ASSERT_TRUE(AllocateFileTable(frame));
  }
  const char* cursor = nullptr;
  const std::string path = (test->Scratch() / "listed.abf").string();
  ASSERT_EQ(OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr), 0);
  FileTable& files = test->document->fileTable;
  LoadOpenedDataFile(frame, 0, files.records[0].longestSweep);
  EventList* events = &files.records[0].sweeps.records[test->document->leakTemplate.currentSweep].events;
  for (int i = 0; i < 3; ++i) {
    EventRecord* e = GetEventRecord(frame, events, AppendEvent(frame, events, 0.01 * (i + 1)));
    ASSERT_NE(e, nullptr);
    e->amplitudeAfter = -2e-12;
    e->type = EventTypeEvent;
  }
  test->h.Pump();
}

// Two selected segments without a model, the second current, in view.
void TwoSegments(GraphExportKindTest* test) {
  test->SetSegments({{0.5, std::vector<float>(300, 0.0f)}, {2.0, std::vector<float>(500, -2e-12f)}}, 1e-4);
  test->document->selectedSegments.currentSegment = 1;
  test->document->selectionWindow.firstVisibleRow = 0;
}

// Every kind's EPS, Illustrator and metafile pictures, its printed page and
// its clipboard picture read back whole and hold its text; the EPS file has
// the right_show procedure right after its header and the Illustrator file
// its closing "U" exactly as the kind's row says.
TEST_P(GraphExportKindTest, EveryOutputReadsBackWithTheWindowsText) {
  ASSERT_NO_FATAL_FAILURE(OpenContent(400, 300));
  const WindowOutputKind& row = OutputKindRow(content->kind);
  const std::string name = content->name;

  const std::string eps = Answered((name + ".eps").c_str());
  ExportAs(kEpsPosition);
  EXPECT_EQ(GhostscriptNullpageExit(eps, PictureFormat::Eps), 0);
  ExpectLabels(GhostscriptText(eps, PictureFormat::Eps), *content, "EPS");
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(eps, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(eps, PictureFormat::Eps, &marks));
  // Text is laid out with the screen font measured in pixels but drawn in a
  // PostScript font of as many points, a third larger, so its glyphs may
  // reach past the box by up to a quarter of the font size; lines on the
  // window's edge reach out by half the pen.
  const double kEdge = 0.25 * document->fontSize;
  EXPECT_GE(marks.left, declared.left - kEdge);
  EXPECT_GE(marks.bottom, declared.bottom - kEdge);
  EXPECT_LE(marks.right, declared.right + kEdge);
  EXPECT_LE(marks.top, declared.top + kEdge);
  const std::vector<std::string> epsLines = Lines(eps);
  ASSERT_GE(epsLines.size(), 6u);
  EXPECT_EQ(epsLines[4], "30 30 translate");
  EXPECT_EQ(epsLines[5] == "/right_show {", row.rightShow != 0);

  const std::string ai = Answered((name + ".ai").c_str());
  ExportAs(kIllustratorPosition);
  EXPECT_EQ(GhostscriptNullpageExit(ai, PictureFormat::Illustrator), 0);
  ExpectLabels(GhostscriptText(ai, PictureFormat::Illustrator), *content, "Illustrator");
  const std::vector<std::string> aiLines = Lines(ai);
  ASSERT_GE(aiLines.size(), 2u);
  EXPECT_EQ(aiLines.back(), "%%Trailer");
  EXPECT_EQ(aiLines[aiLines.size() - 2] == "U", row.closingU != 0);

  const std::string wmf = Answered((name + ".wmf").c_str());
  ExportAs(kMetafilePosition);
  std::string svg;
  ASSERT_TRUE(LibwmfAccepts(wmf, &svg));
  ExpectLabels(svg, *content, "metafile");

  UsePdfPrinter();
  h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
  Menu({"File", "Print..."});
  EXPECT_EQ(h.PendingScripts(), 0u);
  const std::string pdf = plat::LastPdfPrinterFile();
  ASSERT_FALSE(pdf.empty());
  ExpectLabels(GhostscriptText(pdf, PictureFormat::Eps), *content, "printed page");

  CtrlKey('C');
  const std::vector<std::uint8_t> copied = plat::ClipboardPlaceableMetafile();
  ASSERT_FALSE(copied.empty());
  const std::string clip = WriteFile(name + "-clipboard.wmf", copied);
  ASSERT_TRUE(LibwmfAccepts(clip, &svg));
  ExpectLabels(svg, *content, "clipboard picture");
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GraphExportKindTest, ::testing::ValuesIn(ExportedKinds()),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                           const KindContent* c = ContentOf(info.param);
                           return std::string(c != nullptr ? c->name : "untested") +
                                  std::to_string(static_cast<int>(info.param));
                         });

// The text windows' EPS files (lists, fit parameters, the model) set their
// text in points: from one row to
// the next there is room for the text, and no two cells of a row overlap
// (they may touch: a cell's text carries its own leading spaces). Laid out
// with the bare point size in pixels, they overlapped.
class TableEpsSpacingTest : public GraphExportKindTest {};

TEST_P(TableEpsSpacingTest, CellsStayApartOnThePage) {
  ASSERT_NO_FATAL_FAILURE(OpenContent(600, 300));
  const std::string eps = Answered((std::string(content->name) + "_spacing.eps").c_str());
  ExportAs(kEpsPosition);
  const std::map<int, std::vector<TextSpan>> lines = GhostscriptTextLines(eps, PictureFormat::Eps);
  ASSERT_GE(lines.size(), 2u) << "a header and a row";
  int previous = lines.begin()->first;
  for (const auto& [baseline, spans] : lines) {
    if (baseline != previous) {
      EXPECT_GE(baseline - previous, 9) << "lines at " << previous << " and " << baseline;
    }
    previous = baseline;
    for (std::size_t i = 1; i < spans.size(); ++i) {
      EXPECT_GE(spans[i].left, spans[i - 1].right) << "\"" << spans[i - 1].text << "\" runs into \"" << spans[i].text << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableEpsSpacingTest,
                         ::testing::Values(WindowKind::Events, WindowKind::Dataset, WindowKind::Selection, WindowKind::SweepFitParameters, WindowKind::SelectionFitParameters, WindowKind::Model, WindowKind::Filelist),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                           return std::string(ContentOf(info.param)->name);
                         });

// A table that fits its window fits its printed page, which shows the
// window at its size on the screen: each window is sized so that the widest
// line its screen draws just fits (two pixels to spare); on the fake printer
// every text the screen drew is set whole and ends inside the window's
// rectangle in the printer's dots, and on the "PDF file" printer, landscape,
// every text Ghostscript finds ends inside it. Measured on the printer at its point
// size, the columns grew by a fiftieth and the last one was cut. (The
// Filelist's name column is as wide as its longest path as the page sets
// it, a little wider than in the window's whole pixels, as in EPS files.)
class TablePrintTest : public GraphExportKindTest {};

TEST_P(TablePrintTest, ATableThatFitsItsWindowFitsItsPrintedPage) {
  ASSERT_NO_FATAL_FAILURE(OpenContent(1500, 300));
  std::vector<std::string> texts;
  double widest = 0;
  {
    OutputRecorder recorder;
    const OutputBackEnd screen = document->screenBackEnd;
    document->screenBackEnd = *recorder.table();
    RefreshAnalysisWindow(content->kind, window);
    h.Pump();
    document->screenBackEnd = screen;
    widest = WidestLineEnd(frame, FontPointsToDevice(document->fontSize, WindowPixelsPerInch(window)), recorder.calls,
                           OutputOperation::DrawText, &texts);
  }
  ASSERT_GT(widest, 100);
  ASSERT_FALSE(texts.empty());
  SizeClient(window, static_cast<int>(std::ceil(widest)) + 2, 300);
  RefreshAnalysisWindow(content->kind, window);
  h.Pump();

  plat::UseFakePrinters(LabPrinter());
  h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
  Menu({"File", "Print..."});
  const WindowRect& r = document->exportRect;
  ASSERT_NO_FATAL_FAILURE(ExpectOnePageHoldingTheTexts(r, texts));

  UsePdfPrinter();
  AnswerPrintInLandscape(h);
  Menu({"File", "Print..."});
  const std::string pdf = plat::LastPdfPrinterFile();
  ASSERT_FALSE(pdf.empty());
  ASSERT_NO_FATAL_FAILURE(ExpectPdfTextsInsideTheWindow(pdf, r, document->exportResolution));
  ExpectLabels(GhostscriptText(pdf, PictureFormat::Eps), *content, "printed page");
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, TablePrintTest,
                         ::testing::Values(WindowKind::Events, WindowKind::Dataset, WindowKind::Selection,
                                           WindowKind::SweepFitParameters, WindowKind::SelectionFitParameters),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                           return std::string(ContentOf(info.param)->name);
                         });

// The current row of a printed table is a band of the entries colour with
// its texts in the background colour. The page sets the columns in its own
// larger units on the window's rectangle, so a table wider than that goes
// on past it: the band still reaches past every text of the row, or the
// texts beyond it would be set white on white paper.
class CurrentRowPrintTest : public GraphExportKindTest {};

TEST_P(CurrentRowPrintTest, ThePrintedBandHoldsEveryTextOfTheCurrentRow) {
  ASSERT_NO_FATAL_FAILURE(OpenContent(300, 300));
  plat::UseFakePrinters(LabPrinter());
  h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
  Menu({"File", "Print..."});
  const auto& jobs = plat::FakePrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(jobs[0].pages.size(), 1u);
  constexpr plat::Color kWhite = 0xFFFFFF;
  const plat::DrawOp* band = nullptr;
  std::vector<std::string> inBand;
  for (const plat::DrawOp& op : jobs[0].pages[0]) {
    if (op.kind == plat::DrawOp::Rectangle && !op.hollow) band = op.brush != kWhite ? &op : nullptr;
    if (op.kind != plat::DrawOp::Text || op.text.empty() || op.textColor != kWhite) continue;
    ASSERT_NE(band, nullptr) << "\"" << op.text << "\" is set white outside a band";
    EXPECT_GE(op.x1, band->x1) << "\"" << op.text << "\"";
    EXPECT_LE(op.x2, band->x2) << "\"" << op.text << "\" reaches out of the band into white paper";
    EXPECT_GE(op.y1, band->y1) << "\"" << op.text << "\"";
    EXPECT_LE(op.y1, band->y2) << "\"" << op.text << "\"";
    inBand.push_back(op.text);
  }
  EXPECT_FALSE(inBand.empty()) << "no current row was printed";
  if (GetParam() == WindowKind::Dataset) {
    EXPECT_NE(std::find(inBand.begin(), inBand.end(), "Episode 1"), inBand.end()) << "the current sweep's comment";
  }
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, CurrentRowPrintTest, ::testing::Values(WindowKind::Dataset, WindowKind::Selection),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                           return std::string(ContentOf(info.param)->name);
                         });

// ---------------------------------------------------------------- the formula picture

// The distinct colours of every picture the SVG file embeds, as
// svg_image_colours.py reads them: one line per picture.
std::vector<std::string> EmbeddedImageColours(const std::string& svg) {
  const std::string command = "/usr/bin/python3 '" + std::string(HOLMIRA_SOURCE_DIR) +
                              "/tests/analysis_commands/svg_image_colours.py' '" + svg + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::vector<std::string> lines;
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(::pclose(pipe), 0) << ::testing::PrintToString(lines);
  return lines;
}

// The Fit Parameters window shows its formula black on its white background;
// its metafile and clipboard pictures, read by libwmf, show it the same way.
TEST_F(GraphExportTest, TheFormulaPictureLiesOnTheWindowsBackground) {
  InstallHistogramFitHost();
  RegisterFormulaBitmap(document->instance);
  BuildSweepHistogram(frame);
  ASSERT_NE(Open(WindowKind::SweepHistogram), nullptr);
  WindowRecord* window = Open(WindowKind::SweepFitParameters);
  ASSERT_NE(window, nullptr);
  SizeClient(window, 500, 300);

  const std::string wmf = Answered("formula.wmf");
  ExportAs(kMetafilePosition);
  CtrlKey('C');
  const std::string clip = WriteFile("formula-clipboard.wmf", plat::ClipboardPlaceableMetafile());
  for (const std::string& picture : {wmf, clip}) {
    SCOPED_TRACE(picture);
    std::string svg;
    ASSERT_TRUE(LibwmfAccepts(picture, &svg));
    EXPECT_EQ(EmbeddedImageColours(picture + ".svg"), std::vector<std::string>{"#000000 #FFFFFF"});
  }
  EXPECT_TRUE(messages.shown.empty());
}

// ---------------------------------------------------------------- geometry

// A 480 x 240 pixel window on the 96 dpi screen: the dialog offers 12.70 x
// 6.35 cm; as EPS the picture is 360 x 180 points (scale 4/3) drawn inside
// the box the header declares; printed on a 600 dpi printer it is 3000 x
// 1500 dots with a font of 83 and a pen of 2.083; copied it is 640 x 320
// units with a font of 13 and a pen of 0.333, and the resolution of the
// next export is the printer's, kept through the copy.
TEST_F(GraphExportTest, WindowSizeBecomesPageSizePrintedSizeAndCopiedSize) {
  TwoStateModel(document);
  WindowRecord* window = Open(WindowKind::Model);
  SizeClient(window, 480, 240);
  const std::string eps = Answered("geometry.eps");
  h.OnModal(kExportGraphDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kExportGraphHeight), "6.35");
    EXPECT_EQ(d.Text(kExportGraphWidth), "12.70");
    EXPECT_EQ(d.Text(kExportGraphResolution), "96.00");
    d.Choose(kExportGraphFileType, kEpsPosition);
    d.Click(1);
  });
  Menu({"File", "Export Graph..."});
  EXPECT_NEAR(document->outputDevice.scale, 1.3333, 1e-4);
  EXPECT_NEAR(document->outputDevice.pageHeight, 180.0, 1e-9);
  EXPECT_EQ(document->exportRect.right, 480);
  EXPECT_EQ(document->exportRect.bottom, 240);
  const std::vector<std::string> lines = Lines(eps);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "%%BoundingBox: 30 30 390 210");

  UsePdfPrinter();
  h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
  Menu({"File", "Print..."});
  EXPECT_EQ(document->exportRect.right, 3000);
  EXPECT_EQ(document->exportRect.bottom, 1500);
  EXPECT_EQ(document->outputFontSize, 83);
  EXPECT_NEAR(document->outputPenWidth, 2.083, 1e-3);
  EXPECT_EQ(document->exportResolution, 600.0);

  CtrlKey('C');
  EXPECT_EQ(document->exportRect.right, 640);
  EXPECT_EQ(document->exportRect.bottom, 320);
  EXPECT_EQ(document->outputFontSize, 13);
  EXPECT_NEAR(document->outputPenWidth, 0.333, 1e-3);
  EXPECT_EQ(document->exportResolution, 600.0);
  plat::ClipboardPicture picture;
  ASSERT_TRUE(plat::GetClipboardPicture(&picture));
  EXPECT_EQ(picture.xExt, 640);
  EXPECT_EQ(picture.yExt, 320);

  // The next dialog offers the printer's resolution; "Clipboard" there ignores
  // the dialog's size and makes the same picture as Ctrl+C.
  plat::ResetClipboard();
  h.OnModal(kExportGraphDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(kExportGraphResolution), "600.00");
    d.Type(kExportGraphHeight, "20");
    d.Choose(kExportGraphFileType, kClipboardPosition);
    d.Click(1);
  });
  Menu({"File", "Export Graph..."});
  ASSERT_TRUE(plat::GetClipboardPicture(&picture));
  EXPECT_EQ(picture.xExt, 640);
  EXPECT_EQ(picture.yExt, 320);
  EXPECT_TRUE(messages.shown.empty());
}

struct FieldCase {
  const char* what;
  int position;  // file type
  int field;
  const char* text;
  bool okEnabled;
};

// Sizes below the minimum, a resolution of 0, a path segmentation outside 1 ..
// 999999, and sizes whose output rectangle would not fit its device (a
// metafile holds at most 32767 units on a side) keep OK greyed; the same
// size is fine where it fits.
TEST_F(GraphExportTest, InvalidOrUnfittingValuesGreyOk) {
  TwoStateModel(document);
  SizeClient(Open(WindowKind::Model), 480, 240);
  const FieldCase cases[] = {
      {"height 2.99", kEpsPosition, kExportGraphHeight, "2.99", false},
      {"height 3", kEpsPosition, kExportGraphHeight, "3", true},
      {"width 4.99", kEpsPosition, kExportGraphWidth, "4.99", false},
      {"resolution 0", kEpsPosition, kExportGraphResolution, "0", false},
      {"segments 0", kEpsPosition, kExportGraphSegments, "0", false},
      {"segments 1000000", kEpsPosition, kExportGraphSegments, "1000000", false},
      {"segments 999999", kEpsPosition, kExportGraphSegments, "999999", true},
      {"metafile 1000 cm at 96 dpi", kMetafilePosition, kExportGraphWidth, "1000", false},
      {"EPS 1000 cm", kEpsPosition, kExportGraphWidth, "1000", true},
      {"metafile 20000 dpi", kMetafilePosition, kExportGraphResolution, "20000", false},
      {"metafile 2000 dpi", kMetafilePosition, kExportGraphResolution, "2000", true},
      {"screen 1e20 cm", kIllustratorPosition, kExportGraphHeight, "1e20", false},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    h.OnModal(kExportGraphDialogId, [&c](DialogDriver& d) {
      d.Choose(kExportGraphFileType, c.position);
      d.Type(c.field, c.text);
      EXPECT_EQ(d.Enabled(1), c.okEnabled);
      d.Click(2);
    });
    Menu({"File", "Export Graph..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  // Choosing a type where the size fits enables OK again.
  h.OnModal(kExportGraphDialogId, [](DialogDriver& d) {
    d.Choose(kExportGraphFileType, kMetafilePosition);
    d.Type(kExportGraphWidth, "1000");
    EXPECT_FALSE(d.Enabled(1));
    d.Choose(kExportGraphFileType, kEpsPosition);
    EXPECT_TRUE(d.Enabled(1));
    d.Click(2);
  });
  Menu({"File", "Export Graph..."});
  EXPECT_TRUE(Asked().empty());
}

// A picture that cannot be written in full, or not at all, shows the
// file-write message with the system's reason and leaves no file: neither a
// cut picture nor a temporary one, and an earlier file of that name stays as
// it was.
TEST_F(GraphExportTest, FailedWritesSayWhyAndLeaveNoPartialFile) {
  TwoStateModel(document);
  SizeClient(Open(WindowKind::Model), 400, 300);
  const std::string earlier = WriteFile("kept.eps", {'o', 'l', 'd'});
  for (int position : {kEpsPosition, kIllustratorPosition, kMetafilePosition}) {
    SCOPED_TRACE(position);
    messages.Clear();
    Answer(earlier);
    {
      FileSizeLimit limit(200);
      ExportAs(position);
    }
    ASSERT_EQ(messages.Ids(), std::vector<int>{404});
    EXPECT_EQ(messages.shown[0].text, FileWriteMessage(EFBIG));
    EXPECT_EQ(ReadText(earlier), "old");
    EXPECT_EQ(ScratchNames(), std::vector<std::string>{"kept.eps"});
    // A file cannot be a folder: the message names the file refused.
    messages.Clear();
    Answer(earlier + "/picture");
    ExportAs(position);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, SaveRefusalMessage(earlier + "/picture", ENOTDIR));
    EXPECT_EQ(ReadText(earlier), "old");
  }
  // A cancelled save dialog writes nothing and says nothing.
  messages.Clear();
  Answer("");
  ExportAs(kEpsPosition);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(ScratchNames(), std::vector<std::string>{"kept.eps"});
}

}  // namespace
