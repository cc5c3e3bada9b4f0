// The Fit Parameters windows: the table's texts and columns, the log
// likelihood against a perfect fit checked by a direct sum, the formula
// picture on the screen and its error text, opening and closing as the
// fit mode, and the EPS and metafile outputs read back by other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/output/fit_parameter_columns.h"
#include "framework/base/decimal.h"
#include "numerics/fit/shared/gaussian_mixture.h"
#include "tests/analysis_windows/histogram_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/libwmf.h"
#include "tests/support/output/text_spacing.h"
#include "tests/support/output/picture_file.h"
#include "tests/support/read_whole.h"

namespace {

class FitParametersTest : public HistogramWindowTest {
 protected:
  // The table drawn at (x, y) with line height L through a recorder.
  std::vector<std::string> Table(HistogramId id, OutputRecorder* recorder) {
    DrawFitTable(document, id, recorder->table(), 20, 40, 15);
    return Texts(*recorder);
  }
  static std::string Exponent(double v) {
    char b[64];
    FormatDouble(v, 2, "E", b, sizeof b);
    return b;
  }
};

// The window opened without data: no points, and one term at the axis's
// left end, one tick wide and of weight 0; every row's texts end at their
// column's right edge, the rows one line apart below a header two and a half
// lines under the second text line.
TEST_F(FitParametersTest, ANewWindowShowsOneTermAtTheAxisMinimumOneTickWide) {
  struct Case {
    double origin, tickStep;
    std::vector<std::string> row;
  };
  const Case cases[] = {{0, 1e-12, {"1", "0.000pA", "0.000", "1.000pA"}},
                        {-2.5e-12, 0.5e-12, {"1", "-2.500pA", "0.000", "0.500pA"}}};
  for (const Case& c : cases) {
    Sweep().origin = c.origin;
    Sweep().tickStep = c.tickStep;
    Sweep().termCount = 1;
    OpenSweepFitParametersWindow(frame);
    h.Pump();
    ASSERT_NE(SweepState().fitWindow, nullptr);
    SweepState().columnRight[0] = 100;
    SweepState().columnRight[1] = 200;
    SweepState().columnRight[2] = 300;
    SweepState().columnRight[3] = 400;
    OutputRecorder recorder;
    const std::vector<std::string> texts = Table(HistogramId::Sweep, &recorder);
    std::vector<std::string> expected = {"Data points in histogram: 0", "Log likelihood: 0.00E+00", "Term",
                                         "Current", "Weight", "StdDev"};
    expected.insert(expected.end(), c.row.begin(), c.row.end());
    EXPECT_EQ(texts, expected);
    const std::vector<OutputCall>& calls = recorder.calls;
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[1].numbers, (std::vector<double>{20, 55, 0}));
    for (int i = 0; i < 8; ++i) {
      const OutputCall& call = calls[2 + i];
      EXPECT_EQ(call.numbers[0], 100.0 * (i % 4 + 1)) << call.text;
      EXPECT_EQ(call.numbers[1], i < 4 ? 77.5 : 92.5) << call.text;
      EXPECT_EQ(call.numbers[2], 2.0) << call.text;
    }
    // Closing goes back to one term; opening again resets it.
    Sweep().termCount = 3;
    CloseAllAnalysisWindows(document);
    EXPECT_EQ(Sweep().termCount, 1);
  }
}

// The log likelihood shown is that of the terms less that of a perfect fit:
// the sums over the included bins of n log p - N log P and of n log n - N log
// N. A histogram of one bin is always fitted perfectly.
TEST_F(FitParametersTest, LogLikelihoodIsTheFitLessAPerfectFit) {
  for (HistogramId id : {HistogramId::Sweep, HistogramId::Selection}) {
    SCOPED_TRACE(id == HistogramId::Sweep ? "sweep" : "selection");
    AmplitudeHistogram& hist = *HistogramOf(document, id);
    hist.origin = -1e-12;
    hist.tickCount = 4;
    hist.binsPerTick = 5;
    hist.tickStep = 1e-12;
    hist.filterMode = 1;  // only the bins wholly inside the range
    hist.filterLow = -0.8e-12;
    hist.filterHigh = 2.6e-12;
    SetCounts(id, [](int i) { return static_cast<int>(400 * std::exp(-std::pow((i - 6) / 2.5, 2)) +
                                                      150 * std::exp(-std::pow((i - 15) / 1.5, 2))); });
    hist.termCount = 2;
    hist.terms[0] = {0.6, 0.1e-12, 0.5e-12, 0};
    hist.terms[1] = {0.4, 2.0e-12, 0.3e-12, 0};
    // The direct sum with the fits' own error function, which scales the
    // deviation by 1.4142.
    const double w = 0.2e-12;
    auto cdf = [&](double x) {
      double sum = 0;
      for (int t = 0; t < 2; ++t) {
        const HistogramFitTerm& term = hist.terms[t];
        sum += term.weight * (1 - ComputeErfcApprox((x - term.current) / (1.4142 * term.stdDev)) / 2);
      }
      return sum;
    };
    double fit = 0, perfect = 0, mass = 0, n = 0;
    for (int i = 1; i <= 20; ++i) {
      if (hist.bins[i].flags != 0) continue;
      const double count = hist.bins[i].count;
      const double p = cdf(hist.origin + i * w) - cdf(hist.origin + (i - 1) * w);
      mass += p;
      n += count;
      if (count > 0) {
        fit += count * std::log(p);
        perfect += count * std::log(count);
      }
    }
    ASSERT_EQ(n, hist.includedCount);
    ASSERT_EQ(hist.bins[1].flags, kBinExcluded) << "the filter keeps bins out";
    const double expected = (fit - n * std::log(mass)) - (perfect - n * std::log(n));
    const double shown = ComputeFitLogLikelihoodRatio(document, id);
    EXPECT_NEAR(shown, expected, 1e-5 * std::fabs(expected));
    EXPECT_LT(shown, 0.0);
    OutputRecorder recorder;
    EXPECT_EQ(Table(id, &recorder)[1], "Log likelihood: " + Exponent(shown));

    // One bin: the fit is perfect whatever its terms.
    hist.filterMode = 0;
    hist.tickCount = 1;
    hist.binsPerTick = 1;
    SetCounts(id, [](int) { return 37; });
    EXPECT_NEAR(ComputeFitLogLikelihoodRatio(document, id), 0.0, 1e-9);
    OutputRecorder single;
    EXPECT_EQ(Table(id, &single)[0], "Data points in histogram: 37");

    // Bins that hold nothing (the sweep deselected), or none included (a
    // filter range narrower than a bin): no count is fitted worse, or
    // better, than perfectly, whatever the terms, those of a new fit window
    // (weight 0) among them. The likelihood is 0, never a trace of the
    // perfect fit's stand-ins for the logs of empty bins, nor a negative 0.
    hist.tickCount = 4;
    hist.binsPerTick = 5;
    struct Empty {
      const char* claim;
      std::uint8_t filterMode;
    };
    for (const Empty& e : {Empty{"bins without counts", 0}, Empty{"no bin included", 1}}) {
      hist.filterMode = e.filterMode;
      hist.filterLow = 0.51e-12;
      hist.filterHigh = 0.52e-12;
      SetCounts(id, [](int) { return 0; });
      for (const HistogramFitTerm& term :
           {HistogramFitTerm{0.0, 0.0, 1e-12, 0}, HistogramFitTerm{1.0, 1e-12, 0.5e-12, 0}}) {
        SCOPED_TRACE(std::string(e.claim) + ", weight " + std::to_string(term.weight));
        hist.termCount = 1;
        hist.terms[0] = term;
        const double nothing = ComputeFitLogLikelihoodRatio(document, id);
        EXPECT_EQ(nothing, 0.0);
        EXPECT_FALSE(std::signbit(nothing));
        OutputRecorder empty;
        const std::vector<std::string> texts = Table(id, &empty);
        EXPECT_EQ(texts[0], "Data points in histogram: 0");
        EXPECT_EQ(texts[1], "Log likelihood: 0.00E+00");
      }
    }
  }
}

// On the screen the formula picture keeps its 376 x 79 pixels at the top
// left, black on white, and the texts start one line right of it and half a
// line below; without the picture only the error text is drawn.
TEST_F(FitParametersTest, TheScreenShowsTheFormulaPictureOrItsErrorText) {
  OpenSweepFitParametersWindow(frame);
  h.Pump();
  WindowRecord* window = SweepState().fitWindow;
  ASSERT_NE(window, nullptr);
  ResizeWindow(window, 500, 260);
  h.Pump();
  const plat::Image* image = plat::GetBackingImage(window->hwnd);
  ASSERT_NE(image, nullptr);
  int black = 0, white = 0, outside = 0;
  for (int y = 0; y < 79; ++y)
    for (int x = 0; x < 376; ++x) {
      const std::uint32_t p = image->at(x, y);
      black += p == 0;
      white += p == 0xFFFFFF;
    }
  for (int x = 380; x < 480; ++x) outside += image->at(x, 40) != 0xFFFFFF;
  EXPECT_GT(black, 1500) << "the formula's ink";
  EXPECT_GT(white, 376 * 79 / 2);
  EXPECT_EQ(outside, 0) << "the picture keeps its width";

  OutputRecorder recorder;
  const OutputBackEnd screen = document->screenBackEnd;
  document->screenBackEnd = *recorder.table();
  RedrawSweepFitParameters(document);
  const OutputCall* first = FindText(recorder, "Data points in histogram: 0");
  ASSERT_NE(first, nullptr);
  const double line = first->numbers[0];
  EXPECT_GT(line, 10);
  EXPECT_EQ(first->numbers[1], 79 + static_cast<int>(line) / 2);

  // Another program's instance has no bitmap 600.
  static const plat::res::ResourceSet kBare{};
  document->instance = &kBare;
  OutputRecorder bare;
  document->screenBackEnd = *bare.table();
  RedrawSweepFitParameters(document);
  document->screenBackEnd = screen;
  document->instance = &VyrResources();
  EXPECT_EQ(Texts(bare), std::vector<std::string>{"Fail in loading the resource bitmap! Error code -2"});
  ASSERT_EQ(bare.calls.size(), 1u);
  EXPECT_EQ(bare.calls[0].numbers[0], 10);
  EXPECT_EQ(bare.calls[0].numbers[1], line);
}

// Illustrator and EPS files carry no picture: the texts start below a blank
// box 48 units high. Ghostscript reads the EPS whole.
TEST_F(FitParametersTest, EpsStartsTheTextsBelowTheBlankFormulaBox) {
  OpenSweepFitParametersWindow(frame);
  h.Pump();
  Sweep().termCount = 2;
  Sweep().terms[1] = {0.5, 2e-12, 0.25e-12, 10};
  constexpr std::int32_t kWidth = 420, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 12;
  out.lineWidth = 1;
  out.scale = 1;
  out.pageHeight = kHeight;
  document->outputFontSize = 12;
  const std::string path = (Scratch() / "fit.eps").string();
  ASSERT_EQ(WritePictureFile(path, PictureFormat::Eps, kWidth, kHeight, &out,
                             [&] {
                               return DrawSweepFitParametersWindowForExport(document, &document->epsBackEnd,
                                                                            WindowRect{0, 0, kWidth, kHeight});
                             }),
            0);
  EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
  const std::string text = GhostscriptText(path, PictureFormat::Eps);
  for (const char* expected : {"Data points in histogram: 0", "StdDev", "2.000pA", "0.250pA"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
  // The first baseline lies 48 + L / 2 below the top; only the first line's
  // ascenders may reach above it.
  DrawingRecord probe{};
  BeginWindowDrawing(SweepState().fitWindow, &probe);
  SetUpDrawingRecord(&probe);
  SetFontSize(&probe, 12);
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(&probe, &ascent, &descent, &leading);
  RestoreDrawingRecord(&probe);
  EndWindowDrawing(SweepState().fitWindow, &probe);
  const int lineHeight = ascent + descent + leading;
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(path, PictureFormat::Eps, &marks));
  const double baseline = declared.top - (48 + lineHeight / 2);
  EXPECT_LE(marks.top, baseline + 12);
  EXPECT_GT(marks.top, baseline);
}

// The metafile picture holds the formula and the texts, each column's texts
// starting at its column's left edge; libwmf reads it.
TEST_F(FitParametersTest, MetafileReadBackByLibwmf) {
  OpenSweepFitParametersWindow(frame);
  h.Pump();
  const std::string path = (Scratch() / "fit.wmf").string();
  std::strcpy(document->outputDevice.pictureFileName, path.c_str());
  document->exportRect = WindowRect{0, 0, 500, 300};
  document->exportResolution = 96;
  document->screenResolution = 96;
  document->outputFontSize = 12;
  PictureRecord* picture = RenderSweepFitParametersWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  EXPECT_EQ(SweepState().columnRight[0], 0.0);
  EXPECT_LT(SweepState().columnRight[1], SweepState().columnRight[2]);
  ASSERT_EQ(DisposePicture(frame, picture), 1);
  const std::string svg = (Scratch() / "fit.svg").string();
  ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + path + "' > /dev/null 2>&1").c_str()), 0);
  const std::string converted = ReadWhole(svg);
  for (const char* expected : {"Data points in histogram: 0", "Term", "1.000pA", "<image"})
    EXPECT_NE(converted.find(expected), std::string::npos) << expected;
}

// Currents from -1200 pA on are wider than their column's template: the
// column widens, and every text of a row starts at least a space after the
// one before it ends, on the screen and in every picture (EPS and
// Illustrator files read back by Ghostscript, a metafile by libwmf).
TEST_F(FitParametersTest, NeighbouringTextsStayASpaceApartWhateverTheValues) {
  OpenSweepFitParametersWindow(frame);
  h.Pump();
  WindowRecord* window = SweepState().fitWindow;
  ASSERT_NE(window, nullptr);
  ResizeWindow(window, 700, 300);
  h.Pump();
  Sweep().termCount = 3;
  Sweep().terms[0] = {0.5, -1200e-12, 1.5e-12, 0};
  Sweep().terms[1] = {0.25, -98765.432e-12, 12345.678e-12, 0};
  Sweep().terms[2] = {0.25, 3e-12, 0.5e-12, 0};

  DrawingRecord measure{};
  BeginWindowDrawing(frame, &measure);
  SetUpDrawingRecord(&measure);
  auto width = [&](const std::string& t) { return GetTextWidth(&measure, t.c_str(), static_cast<int>(t.size())); };

  {
    SCOPED_TRACE("screen");
    OutputRecorder recorder;
    const OutputBackEnd screen = document->screenBackEnd;
    document->screenBackEnd = *recorder.table();
    RedrawSweepFitParameters(document);
    document->screenBackEnd = screen;
    SetFontSize(&measure, FontPointsToDevice(document->fontSize, document->screenResolution));
    std::vector<SetText> texts;
    for (const OutputCall& c : recorder.calls) {
      if (c.operation != OutputOperation::DrawText) continue;
      const double w = width(c.text);
      const double left = c.numbers[2] == 2 ? c.numbers[0] - w : c.numbers[0];
      texts.push_back({left, left + w, c.numbers[1], c.text});
    }
    ASSERT_NE(FindText(recorder, "-98765.432pA"), nullptr);
    EXPECT_EQ(ExpectApart(texts, width(" ")), 4 * 3);
  }

  constexpr std::int32_t kWidth = 700, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  document->outputFontSize = 10;
  for (const PictureFormat format : {PictureFormat::Eps, PictureFormat::Illustrator}) {
    const bool eps = format == PictureFormat::Eps;
    SCOPED_TRACE(eps ? "EPS" : "Illustrator");
    out.scale = eps ? 96.0 / 72.0 : 1.0;
    out.pageHeight = kHeight / out.scale;
    const std::string path = (Scratch() / (eps ? "wide.eps" : "wide.ai")).string();
    ASSERT_EQ(WritePictureFile(path, format, kWidth, kHeight, &out,
                               [&] {
                                 return DrawSweepFitParametersWindowForExport(
                                     document, eps ? &document->epsBackEnd : &document->illustratorBackEnd,
                                     WindowRect{0, 0, kWidth, kHeight});
                               }),
              0);
    // A space of 10-point Helvetica is 2.8 points; the reader gives whole points.
    EXPECT_EQ(ExpectApart(SetTextsOf(GhostscriptTextLines(path, format)), 2), 4 * 3);
  }

  {
    SCOPED_TRACE("metafile");
    const std::string path = (Scratch() / "wide.wmf").string();
    std::strcpy(out.pictureFileName, path.c_str());
    document->exportRect = WindowRect{0, 0, kWidth, kHeight};
    document->exportResolution = 96;
    PictureRecord* picture = RenderSweepFitParametersWindowMetafile(document);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(DisposePicture(frame, picture), 1);
    const SvgPicture read = ReadBackByLibwmf(path);
    ASSERT_FALSE(read.texts.empty()) << read.whole;
    ASSERT_EQ(read.texts[0].text.rfind("Data points in histogram: ", 0), 0u) << read.texts[0].text;
    // The first line starts a line height right of the picture's left edge.
    SetFontSize(&measure, document->outputFontSize);
    int ascent = 0, descent = 0, leading = 0;
    GetFontAscentDescent(&measure, &ascent, &descent, &leading);
    if (leading == 0) leading = static_cast<int>(0.2 * (ascent + descent));
    const std::vector<SetText> texts = SetTextsOf(read, ascent + descent + leading, width);
    EXPECT_EQ(ExpectApart(texts, width(" ") - 0.01), 4 * 3);
  }
  RestoreDrawingRecord(&measure);
  EndWindowDrawing(frame, &measure);
}

// The columns' right edges add the width templates in the selected font; a
// text wider than its template widens its column to the text and a space.
TEST_F(FitParametersTest, ColumnEdgesAddTheTemplatesOrTheWidestTextsAndASpace) {
  DrawingRecord drawing{};
  BeginWindowDrawing(frame, &drawing);
  SetUpDrawingRecord(&drawing);
  SetFontSize(&drawing, 16);
  auto width = [&](const std::string& t) { return GetTextWidth(&drawing, t.c_str(), static_cast<int>(t.size())); };
  const std::vector<std::string> templates = {"EETerm", "CurrentEEE", "WeightEEEEE", "VarianceEEEE"};
  const std::vector<std::string> headings = {"Term", "Current", "Weight", "StdDev"};
  struct Case {
    std::vector<std::string> row;
    int widened;  // the column the row widens, -1: none
  };
  const Case cases[] = {{{"1", "-9.000pA", "0.000", "1.000pA"}, -1},
                        {{"2", "-123456.789pA", "0.500", "1.000pA"}, 1},
                        {{"10", "0.000pA", "0.500", "9876543.210pA"}, 3}};
  for (const Case& c : cases) {
    std::vector<std::string> texts = headings;
    texts.insert(texts.end(), c.row.begin(), c.row.end());
    double edges[4] = {};
    const WindowRect rect{30, 0, 400, 100};
    LayoutSelectionFitColumns(RulerOn(&drawing), edges, &rect, texts);
    double edge = 30;
    for (int col = 0; col < 4; ++col) {
      edge += col == c.widened ? width(c.row[col]) + width(" ") : width(templates[col]);
      EXPECT_EQ(edges[col], edge) << c.row[1] << " column " << col;
    }
  }
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(frame, &drawing);
}

}  // namespace
