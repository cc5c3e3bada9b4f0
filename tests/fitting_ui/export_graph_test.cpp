// File > Export Graph, Edit > Copy and Print of the fitting program's
// windows: the export geometry, the files read back by other readers, the
// clipboard, the printer, and what a failure leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/clipboard_picture.h"
#include "fitting_ui/export_graph.h"
#include "fitting_ui/export_kinds.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/print_window.h"
#include "fitting_ui/scatter_windows.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/table_windows.h"
#include "fitting_ui/window_kinds.h"
#include "framework/print_dialogs.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "platform/print/print_dialogs.h"
#include "resources/pirnel/pirnel_export_dialogs.h"
#include "tests/fitting_ui/export_readback.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/fit_output/fit_recorder.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/libwmf.h"
#include "tests/support/output/printed_page.h"
#include "tests/support/output/text_spacing.h"
#include "tests/support/output/widest_line.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

// The table windows and their last column's heading (the Sweep window's
// last column has none of its own).
struct TableWindow {
  const char* name;
  FitWindowKind kind;
  void (*open)(WindowRecord*);
  const char* last;
};
const TableWindow kTableWindows[] = {
    {"statistics", FitWindowKind::Statistics, OpenStatisticsWindow, "Maximum(pA)"},
    {"level", FitWindowKind::Level, OpenLevelWindow, "Tag"},
    {"event", FitWindowKind::Event, OpenFitEventWindow, "Tag"},
    {"sweep", FitWindowKind::Sweep, OpenFitSweepWindow, nullptr},
    {"amplitude_fit", FitWindowKind::AmplitudeFitParameters, OpenAmplitudeFitParametersWindow, "StdDev"},
    {"duration_fit", FitWindowKind::DurationFitParameters, OpenDurationFitParametersWindow, "TimeConstant"}};

class ExportGraphTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    FitWindowsTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("pirnel_export_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    plat::ResetClipboard();
    ASSERT_TRUE(Load(SeededTableText(table)));
  }
  void TearDown() override {
    plat::SetClipboardFailures({});
    plat::ResetClipboard();
    std::filesystem::remove_all(dir_);
    FitWindowsTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Export Graph as the combo entry (0-based), answering the file dialog
  // with the path when one is given.
  void ExportAs(int entry, const std::string& path) {
    h.OnModal(kFitExportGraphDialogId, [entry](DialogDriver& d) {
      d.Choose(kFitExportGraphFileType, entry);
      d.Click(kFitExportGraphOk);
    });
    if (!path.empty()) {
      h.OnFileDialog([path](DialogDriver& d) {
        d.Type(plat::kFileNameId, path);
        d.Key(plat::kVkReturn);
      });
    }
    ExportFitGraph(frame);
    h.Pump();
  }
  // Sizes the active child so that its client area is w x h pixels.
  static void SizeClient(WindowRecord* window, int w, int hgt) {
    const plat::Rect outer = plat::GetWindowRect(window->hwnd);
    const plat::Rect client = plat::GetClientRect(window->hwnd);
    const int dw = (outer.right - outer.left) - (client.right - client.left);
    const int dh = (outer.bottom - outer.top) - (client.bottom - client.top);
    ASSERT_TRUE(plat::SetWindowPos(window->hwnd, outer.left, outer.top, w + dw, hgt + dh, 0));
  }

  // Opens the table window and sizes it so that the widest line its screen
  // draws just fits (two pixels to spare); the texts the screen drew.
  std::vector<std::string> OpenToItsWidestLine(const TableWindow& k) {
    k.open(frame);
    h.Pump();
    WindowRecord* window = *FitWindowFieldsOf(document, k.kind).window;
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return {};
    SizeClient(window, 1500, 400);
    h.Pump();
    // The screen's widest line, from what its paint drew.
    std::vector<std::string> texts;
    double widest = 0;
    {
      const FitOutputBackEnd screen = document->gdiBackEnd;
      FitOutputRecorder recorder(&screen);
      document->gdiBackEnd = *recorder.table();
      RefreshFitWindow(k.kind, window);
      h.Pump();
      document->gdiBackEnd = screen;
      widest = WidestLineEnd(frame, FontPointsToDevice(document->fontSize, document->screenResolution), recorder.calls,
                             FitOperation::Label, &texts);
    }
    EXPECT_GT(widest, 100);
    SizeClient(window, static_cast<int>(std::ceil(widest)) + 2, 400);
    h.Pump();
    return texts;
  }

  SeededTable table;

 private:
  std::filesystem::path dir_;
};

// ---------------------------------------------------------------- geometry

TEST_F(ExportGraphTest, TheDialogSizeBecomesTheExportGeometry) {
  struct Case {
    FitGraphFileType type;
    double resolution;
    WindowRect rect;
    double pageHeight;
    double scale;  // EPS only
    std::int32_t fontSize;
    double penWidth;
  };
  const Case cases[] = {
      {FitGraphIllustrator, 96, {0, 0, 188, 113}, 113.38582677165354, 0, 10, 0.25},
      {FitGraphEps, 96, {0, 0, 188, 113}, 85.03937007874016, 1.3333333333333333, 10, 0.25},
      // Metafiles are drawn at their own resolution, fonts and pens with them.
      {FitGraphMetafile, 300, {0, 0, 590, 354}, 113.38582677165354, 0, 41, 1.0416666666666667},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    document->screenResolution = 96;
    document->fontSize = 10;
    document->penSize = 0.25;
    document->exportRect = WindowRect{0, 0, 500, 500};
    document->outputDevice.scale = 0;
    document->graphFileType = c.type;
    const FitExportGraphValues values{3.0, 5.0, c.resolution, c.type + 1, 0, 1};
    SetFitExportPage(document, &values);
    const WindowRect& r = document->exportRect;
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    EXPECT_NEAR(document->outputDevice.pageHeight, c.pageHeight, 1e-9);
    if (c.scale != 0) {
      EXPECT_NEAR(document->outputDevice.scale, c.scale, 1e-12);
    }
    EXPECT_EQ(document->exportFontSize, c.fontSize);
    EXPECT_NEAR(document->exportPenWidth, c.penWidth, 1e-12);
    EXPECT_EQ(document->outputDevice.fontSize, c.fontSize);
    EXPECT_STREQ(document->outputDevice.fontName, "Helvetica");
    EXPECT_EQ(document->outputDevice.pictureFileName[0], '\0');
    EXPECT_EQ(document->exportResolution, c.resolution);
  }
}

TEST_F(ExportGraphTest, TheDialogProposesTheWindowsSizeAndTheScreenResolution) {
  OpenFitEventWindow(frame);
  h.Pump();
  SizeClient(document->eventWindow.window, 188, 113);
  h.Pump();
  document->exportResolution = 0;
  std::string height, width, resolution;
  h.OnModal(kFitExportGraphDialogId, [&](DialogDriver& d) {
    height = d.Text(kFitExportGraphHeight);
    width = d.Text(kFitExportGraphWidth);
    resolution = d.Text(kFitExportGraphResolution);
    d.Click(kFitExportGraphCancel);
  });
  ExportFitGraph(frame);
  ASSERT_DOUBLE_EQ(document->screenResolution, 96.0) << "the headless screen";
  EXPECT_EQ(height, "2.99");
  EXPECT_EQ(width, "4.97");
  EXPECT_EQ(resolution, "96.00");
  EXPECT_EQ(document->exportResolution, 96.0) << "an unset resolution becomes the screen's";
}

// Fields out of range keep the dialog from exporting: no file dialog comes.
TEST_F(ExportGraphTest, SizesBelowTheLimitsAndNoResolutionExportNothing) {
  OpenFitEventWindow(frame);
  h.Pump();
  struct Case {
    int field;
    const char* text;
    bool exports;
  };
  const Case cases[] = {
      {kFitExportGraphHeight, "2.99", false}, {kFitExportGraphWidth, "4.99", false},
      {kFitExportGraphResolution, "0", false}, {kFitExportGraphResolution, "-5", false},
      {kFitExportGraphHeight, "3", true},     {kFitExportGraphWidth, "5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool asked = false;
    h.OnModal(kFitExportGraphDialogId, [&](DialogDriver& d) {
      d.Choose(kFitExportGraphFileType, FitGraphEps);
      d.Type(c.field, c.text);
      d.Click(kFitExportGraphOk);
      if (d.Open()) d.Click(kFitExportGraphCancel);
    });
    if (c.exports) {
      h.OnFileDialog([&](DialogDriver& d) {
        asked = true;
        d.Key(plat::kVkEscape);
      });
    }
    ExportFitGraph(frame);
    h.Pump();
    EXPECT_EQ(asked, c.exports);
  }
}

// ---------------------------------------------------------------- files

TEST_F(ExportGraphTest, EveryWindowKindExportsFilesThatOtherReadersAccept) {
  // A word each kind draws, by file stem.
  struct Text {
    const char* stem;
    const char* word;
  };
  const Text texts[] = {{"event", "Level"},        {"level", "Level"},           {"sweep", "Sweep"},
                        {"amplitude_scatter", "Relevant"}, {"duration_scatter", "Relevant"},
                        {"amplitude_duration", "Duration"}, {"stationarity", "Time"}, {"statistics", "Events"},
                        {"amplitude_histogram", "Amplitude"}, {"duration_histogram", "Duration"},
                        {"amplitude_fit", "likelihood"},  {"duration_fit", "likelihood"}};
  int kinds = 0;
  for (const FitOutputKind& k : FitOutputKinds()) {
    SCOPED_TRACE(k.fileStem);
    const char* word = nullptr;
    for (const Text& t : texts)
      if (std::string(t.stem) == k.fileStem) word = t.word;
    ASSERT_NE(word, nullptr) << "a new kind needs its word here";
    k.open(frame);
    h.Pump();
    const std::string eps = Path(std::string(k.fileStem) + ".eps");
    const std::string ai = Path(std::string(k.fileStem) + ".ai");
    const std::string wmf = Path(std::string(k.fileStem) + ".wmf");
    ExportAs(FitGraphEps, eps);
    ExportAs(FitGraphIllustrator, ai);
    ExportAs(FitGraphMetafile, wmf);
    ExpectEpsReadsBack(eps, word);
    // The kinds that clip close their clip group before the trailer.
    EXPECT_EQ(ReadWhole(ai).find("\r\nQ\r\n%%Trailer\r\n") != std::string::npos, k.closesClipGroup);
    ExpectIllustratorReadsBack(ai);
    ExpectMetafileReadsBack(wmf);
    ++kinds;
  }
  // No temporary files are left beside the exports.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path(""))) {
    const std::string ext = entry.path().extension().string();
    // The reader of metafiles writes the bitmaps it finds (the formula
    // pictures of the fit-parameter windows) beside its svg.
    if (ext == ".png") continue;
    EXPECT_TRUE(ext == ".eps" || ext == ".ai" || ext == ".wmf" || ext == ".svg") << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 4 * kinds);
}

TEST_F(ExportGraphTest, TableTextsInAnEpsFileStayApartAsOnTheScreen) {
  // The file sets its texts in 10-point Helvetica; from the top of one line
  // of such text to the bottom of the next there must be room, and no two
  // texts of a line may run into each other. The tables, the statistics and
  // the fit parameters lay out their texts alike.
  const struct {
    const char* name;
    void (*open)(WindowRecord*);
  } kinds[] = {{"event", OpenFitEventWindow},
               {"level", OpenLevelWindow},
               {"sweep", OpenFitSweepWindow},
               {"statistics", OpenStatisticsWindow},
               {"amplitude_fit", OpenAmplitudeFitParametersWindow},
               {"duration_fit", OpenDurationFitParametersWindow}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    k.open(frame);
    h.Pump();
    const std::string eps = Path(std::string(k.name) + "_spacing.eps");
    ExportAs(FitGraphEps, eps);
    const std::map<int, std::vector<TextSpan>> lines = GhostscriptTextLines(eps, PictureFormat::Eps);
    ASSERT_GE(lines.size(), 3u) << "the header lines and a row";
    int previous = lines.begin()->first;
    for (const auto& [baseline, spans] : lines) {
      if (baseline != previous) {
        EXPECT_GE(baseline - previous, 9) << "lines at " << previous << " and " << baseline;
      }
      previous = baseline;
      for (std::size_t i = 1; i < spans.size(); ++i) {
        EXPECT_GT(spans[i].left, spans[i - 1].right) << "\"" << spans[i - 1].text << "\" runs into \"" << spans[i].text << "\"";
      }
    }
  }
}

// Values wider than their column's template (a mean of -1200 pA, a weight
// of thousands) widen the column: every text of a fit parameters row starts
// at least a space after the one before it ends, on the screen and in every
// picture (EPS and Illustrator files read back by Ghostscript, a metafile by
// libwmf).
TEST_F(ExportGraphTest, FitParameterTextsStayASpaceApartOnTheScreenAndInEveryPicture) {
  FitAmplitudeHistogramData& amplitude = document->amplitudeHistogram;
  FitDurationHistogramData& duration = document->durationHistogram;
  const struct {
    const char* name;
    void (*open)(WindowRecord*);
    void (*redraw)(FitDocumentState*);
    int columns;
  } kinds[] = {{"amplitude", OpenAmplitudeFitParametersWindow, RedrawAmplitudeFitParameters, 4},
               {"duration", OpenDurationFitParametersWindow, RedrawDurationFitParameters, 3}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    k.open(frame);
    h.Pump();
    amplitude.componentCount = 3;
    amplitude.components[0] = {0.5, -1200.0, 1.5, 0};
    amplitude.components[1] = {0.25, -98765.432, 12345.678, 0};
    amplitude.components[2] = {0.25, 3.0, 0.5, 0};
    duration.componentCount = 2;
    duration.components[0] = {98765.432, 1.5e-3, 0};
    duration.components[1] = {-1234.5, 2.5e+123, 0};
    const int pairs = (k.columns - 1) * (k.name[0] == 'a' ? 4 : 3);

    DrawingRecord measure{};
    BeginWindowDrawing(frame, &measure);
    SetUpDrawingRecord(&measure);
    auto width = [&](const std::string& t) { return GetTextWidth(&measure, t.c_str(), static_cast<int>(t.size())); };
    {
      SCOPED_TRACE("screen");
      FitOutputRecorder recorder;
      const FitOutputBackEnd screen = document->gdiBackEnd;
      document->gdiBackEnd = *recorder.table();
      k.redraw(document);
      document->gdiBackEnd = screen;
      SetFontSize(&measure, FontPointsToDevice(document->fontSize, document->screenResolution));
      std::vector<SetText> texts;
      for (const FitCall& c : recorder.calls) {
        if (c.operation != FitOperation::Label) continue;
        const double w = width(c.text);
        const double left = c.numbers[2] == 2 ? c.numbers[0] - w : c.numbers[0];
        texts.push_back({left, left + w, c.numbers[1], c.text});
      }
      EXPECT_EQ(ExpectApart(texts, width(" ")), pairs);
    }
    for (const int type : {FitGraphEps, FitGraphIllustrator}) {
      const bool eps = type == FitGraphEps;
      SCOPED_TRACE(eps ? "EPS" : "Illustrator");
      const std::string path = Path(std::string(k.name) + (eps ? "_wide.eps" : "_wide.ai"));
      ExportAs(type, path);
      // A space of 10-point Helvetica is 2.8 points; the reader gives whole points.
      const auto format = eps ? PictureFormat::Eps : PictureFormat::Illustrator;
      EXPECT_EQ(ExpectApart(SetTextsOf(GhostscriptTextLines(path, format)), 2), pairs);
    }
    {
      SCOPED_TRACE("metafile");
      const std::string path = Path(std::string(k.name) + "_wide.wmf");
      ExportAs(FitGraphMetafile, path);
      const SvgPicture read = ReadBackByLibwmf(path);
      ASSERT_FALSE(read.texts.empty()) << read.whole;
      ASSERT_EQ(read.texts[0].text.rfind("Events in histogram: ", 0), 0u) << read.texts[0].text;
      // The first line starts a row height right of the picture's left edge.
      SetFontSize(&measure, document->exportFontSize);
      int ascent = 0, descent = 0, leading = 0;
      GetFontAscentDescent(&measure, &ascent, &descent, &leading);
      if (leading == 0) leading = static_cast<int>(0.2 * (ascent + descent));
      const std::vector<SetText> texts = SetTextsOf(read, ascent + descent + leading, width);
      EXPECT_EQ(ExpectApart(texts, width(" ") - 0.01), pairs);
    }
    RestoreDrawingRecord(&measure);
    EndWindowDrawing(frame, &measure);
  }
}

// A table that fits its window fits its EPS picture: each window is sized
// so that the widest line its screen draws just fits, and every text that
// Ghostscript finds in the exported file ends inside the file's box, the
// last column ("Maximum(pA)" of Statistics) included.
TEST_F(ExportGraphTest, ATableThatFitsItsWindowFitsItsEpsPicture) {
  for (const TableWindow& k : kTableWindows) {
    SCOPED_TRACE(k.name);
    ASSERT_FALSE(OpenToItsWidestLine(k).empty());
    const std::string eps = Path(std::string(k.name) + "_fits.eps");
    ExportAs(FitGraphEps, eps);
    PageBox declared;
    ASSERT_TRUE(DeclaredBoundingBox(eps, &declared));
    const std::vector<TextSpan> spans = GhostscriptTextSpans(eps, PictureFormat::Eps);
    ASSERT_FALSE(spans.empty());
    bool sawLast = k.last == nullptr;
    for (const TextSpan& span : spans) {
      // The reader gives whole points.
      EXPECT_LE(span.right, declared.right + 1) << "\"" << span.text << "\" reaches out of the picture";
      if (k.last != nullptr && span.text.find(k.last) != std::string::npos) sawLast = true;
    }
    EXPECT_TRUE(sawLast);
  }
}

// The same for the printed page, which shows the window at its size on the
// screen: on the fake printer every text the screen drew is set whole and
// ends inside the window's rectangle in the printer's dots; on the "PDF file"
// printer, landscape, every text Ghostscript finds on the page ends inside
// it, the last column's heading included. (Measured on the printer at its point size, the
// columns grew by a fiftieth and the last heading lost its end.)
TEST_F(ExportGraphTest, ATableThatFitsItsWindowFitsItsPrintedPage) {
  const plat::FakePrinterSetup setup = LabPrinter();
  InstallPrintDialogs();
  const std::filesystem::path printed = Path("printed");
  std::filesystem::create_directories(printed);
  plat::SetPdfPrinterFolder(printed.string());
  for (const TableWindow& k : kTableWindows) {
    SCOPED_TRACE(k.name);
    const std::vector<std::string> texts = OpenToItsWidestLine(k);
    ASSERT_FALSE(texts.empty());
    {
      SCOPED_TRACE("fake printer");
      plat::UseFakePrinters(setup);
      h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
      PrintActiveFitWindow(frame);
      h.Pump();
      ASSERT_NO_FATAL_FAILURE(ExpectOnePageHoldingTheTexts(document->exportRect, texts));
    }
    {
      SCOPED_TRACE("PDF file printer");
      plat::SetPrinterProvider(plat::GetPdfFilePrinterProvider());
      // Landscape: the widest table is wider than an upright A4 page.
      AnswerPrintInLandscape(h);
      ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Print..."}));
      h.Pump();
      const std::string pdf = plat::LastPdfPrinterFile();
      ASSERT_FALSE(pdf.empty());
      ASSERT_NO_FATAL_FAILURE(ExpectPdfTextsInsideTheWindow(pdf, document->exportRect, document->exportResolution));
      // The reader splits a PDF's texts into pieces where it pleases; its
      // page text holds them whole.
      if (k.last != nullptr) {
        EXPECT_NE(GhostscriptText(pdf, PictureFormat::Eps).find(k.last), std::string::npos) << k.last;
      }
      std::filesystem::remove(pdf);
    }
  }
  SetPrintDialogRunner(nullptr);
  plat::SetPrinterProvider(nullptr);
}

// A picture of any type that cannot be written in full is refused with the
// system's reason; the earlier file stays and no temporary file is left.
TEST_F(ExportGraphTest, AFailedExportKeepsTheEarlierFileAndSaysWhy) {
  OpenFitEventWindow(frame);
  h.Pump();
  const std::string kept = Path("kept");
  { std::ofstream(kept, std::ios::binary) << "earlier contents"; }
  for (int type : {FitGraphEps, FitGraphIllustrator, FitGraphMetafile}) {
    SCOPED_TRACE(type);
    // The file dialog asks before replacing; the export then fails.
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });
    std::string message;
    h.OnMessageBox([&](DialogDriver& d) {
      message = d.Text(plat::kMessageBoxTextId);
      d.Click(plat::kAnswerOk);
    });
    {
      FileSizeLimit limit(300);
      ExportAs(type, kept);
    }
    EXPECT_NE(message.find("error while writing to the file"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(std::string("\n") + std::strerror(EFBIG) + ".")) << message;
    EXPECT_EQ(ReadWhole(kept), "earlier contents");
    EXPECT_EQ(document->outputDevice.postScriptFile, kNoFileHandle);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path(""))) ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left";
  }
}

// ---------------------------------------------------------------- clipboard

TEST_F(ExportGraphTest, CopyPutsThePictureAtOnePointPerPixelAndKeepsTheResolution) {
  OpenFitSweepWindow(frame);
  h.Pump();
  SizeClient(document->sweepWindow.window, 600, 400);
  h.Pump();
  document->exportResolution = 300;
  document->fontSize = 10;
  CopyFitWindowPicture(frame);
  const WindowRect& r = document->exportRect;
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 800, 533}));
  EXPECT_EQ(document->exportFontSize, 13);
  EXPECT_EQ(document->exportResolution, 300) << "Export Graph's resolution is kept";
  plat::ClipboardPicture picture;
  ASSERT_TRUE(plat::GetClipboardPicture(&picture));
  EXPECT_FALSE(picture.metafile.empty());

  // Export Graph as "Clipboard" puts a picture there too.
  plat::ResetClipboard();
  ExportAs(FitGraphClipboard, "");
  EXPECT_TRUE(plat::GetClipboardPicture(&picture));
}

TEST_F(ExportGraphTest, AFailedCopyNamesTheWindow) {
  struct Case {
    void (*open)(WindowRecord*);
    plat::ClipboardFailures failures;
    const char* name;
  };
  const Case cases[] = {
      {OpenFitEventWindow, {true, false, false, false}, "Events"},
      {OpenFitSweepWindow, {false, true, false, false}, "Sweeps"},
      {OpenLevelWindow, {false, false, true, false}, "Levels"},
      {OpenLevelWindow, {false, false, false, true}, "Levels"},
      {OpenAmplitudeDurationWindow, {true, false, false, false}, "Scatter Plot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(frame);
    h.Pump();
    plat::SetClipboardFailures(c.failures);
    std::string message;
    h.OnMessageBox([&](DialogDriver& d) {
      message = d.Text(plat::kMessageBoxTextId);
      d.Click(plat::kAnswerOk);
    });
    CopyFitWindowPicture(frame);
    h.Pump();
    plat::SetClipboardFailures({});
    plat::ResetClipboard();
    EXPECT_NE(message.find(std::string("copying ") + c.name + " window to Clipboard"), std::string::npos) << message;
  }
}

TEST_F(ExportGraphTest, CopyWithoutAWindowDoesNothing) {
  CopyFitWindowPicture(frame);
  plat::ClipboardPicture picture;
  EXPECT_FALSE(plat::GetClipboardPicture(&picture));
}

// ---------------------------------------------------------------- printing

TEST_F(ExportGraphTest, APrintedWindowKeepsItsScreenSize) {
  document->screenResolution = 96;
  document->fontSize = 10;
  document->penSize = 0.25;
  DrawingRecord printer{};
  printer.dc = plat::CreateRecordingDc(6000, 8000, 600.0);
  ASSERT_NE(printer.dc, nullptr);
  const WindowRect client{0, 0, 600, 400};
  ScaleFitForPrinter(document, &printer, &client);
  plat::DeleteDc(static_cast<plat::Dc*>(printer.dc));
  const WindowRect& r = document->exportRect;
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 3750, 2500}));
  EXPECT_EQ(document->exportFontSize, 83);
  EXPECT_NEAR(document->exportPenWidth, 2.0833333333333335, 1e-12);
  EXPECT_EQ(document->exportResolution, 600);
}

TEST_F(ExportGraphTest, PrintSendsOnePageUnderTheProgramsJobName) {
  plat::UseFakePrinters(LabPrinter());
  InstallPrintDialogs();
  OpenLevelWindow(frame);
  h.Pump();
  h.OnPrintDialogs([](DialogDriver& d) { d.Click(1); }, [](DialogDriver& d) { d.Click(1); });
  PrintActiveFitWindow(frame);
  h.Pump();
  const auto& jobs = plat::FakePrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].docName, "Pirnel Window");
  EXPECT_TRUE(jobs[0].submitted);
  ASSERT_EQ(jobs[0].pages.size(), 1u);
  EXPECT_FALSE(jobs[0].pages[0].empty()) << "the table was drawn";
  SetPrintDialogRunner(nullptr);
  plat::SetPrinterProvider(nullptr);
}

}  // namespace
