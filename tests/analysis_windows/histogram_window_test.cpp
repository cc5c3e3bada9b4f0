// The histogram windows' drawing through a recording back-end: the layout's
// bin widths on pixel devices and in files, the count axis, the display
// switches, the bar styles, the fit curves and the term handles; and the
// window's EPS, Illustrator and metafile outputs read back by other programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "tests/analysis_windows/histogram_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/picture_file.h"
#include "tests/support/read_whole.h"

namespace {

constexpr RgbColor kLabels{0, 32768, 0};
constexpr RgbColor kAxes{32768, 0, 32768};
constexpr RgbColor kBars{65535, 0, 0};
constexpr RgbColor kFit{0, 0, 65535};

bool Same(RgbColor a, RgbColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::vector<OutputCall> CallsOf(const OutputRecorder& recorder, OutputOperation operation) {
  std::vector<OutputCall> found;
  for (const OutputCall& c : recorder.calls)
    if (c.operation == operation) found.push_back(c);
  return found;
}

class HistogramDrawingTest : public HistogramWindowTest {
 protected:
  void SetUp() override {
    HistogramWindowTest::SetUp();
    SweepState().labelsColor = kLabels;
    SweepState().axesColor = kAxes;
    SweepState().histogramColor = kBars;
    SweepState().fitColor = kFit;
  }
  // The sweep histogram drawn for export on the recorder.
  void Draw(OutputRecorder& recorder, WindowRect rect) {
    EXPECT_EQ(DrawSweepHistogramWindowForExport(document, recorder.table(), rect), 0);
  }
};

// Defaults: 5 ticks of 20 bins, 1 pA a tick from 0. A window 500 units wide
// has a plot of 375: whole 3-unit bins on a pixel device, so bars, ticks and
// the axis end 300 units right of the plot's left edge; a file keeps the
// exact 3.75 and fills the plot; a plot narrower than its 100 bins keeps
// the exact fraction too.
TEST_F(HistogramDrawingTest, BinsAreWholeUnitsOnPixelDevicesAndExactInFiles) {
  struct Case {
    int width;
    double factor;
    double binWidth;
    double axisLength;
  };
  const Case cases[] = {{500, 1.0, 3.0, 300.0}, {500, 0.0, 3.75, 375.0}, {100, 1.0, 0.75, 75.0}};
  SetCounts(HistogramId::Sweep, [](int i) { return i; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    OutputRecorder recorder;
    recorder.deviceFactor = c.factor;
    Draw(recorder, WindowRect{0, 0, c.width, 240});
    const double left = c.width / 8.0;
    EXPECT_DOUBLE_EQ(SweepState().plotLeft, left);
    EXPECT_DOUBLE_EQ(SweepState().plotRight - left, c.width * 0.75);
    EXPECT_DOUBLE_EQ(Sweep().binWidth, c.binWidth);
    EXPECT_DOUBLE_EQ(Sweep().xScale, 20 * c.binWidth / 1e-12);
    const std::vector<OutputCall> bars = CallsOf(recorder, OutputOperation::DrawFilledBars);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].binCount, 100);
    EXPECT_DOUBLE_EQ(bars[0].binWidth, c.binWidth);
    EXPECT_EQ(bars[0].data, Sweep().bins);
    // Six tick marks one tick span apart, then the axis line.
    const std::vector<OutputCall> segments = CallsOf(recorder, OutputOperation::DrawSegment);
    ASSERT_GE(segments.size(), 7u);
    for (int i = 0; i <= 5; ++i) EXPECT_DOUBLE_EQ(segments[i].numbers[0], left + i * c.axisLength / 5) << i;
    EXPECT_DOUBLE_EQ(segments[6].numbers[0], left);
    EXPECT_DOUBLE_EQ(segments[6].numbers[2], left + c.axisLength);
  }
}

// The count axis reaches the smallest multiple of the counts per tick not
// below the largest bin, with at least the minimum number of ticks.
TEST_F(HistogramDrawingTest, CountAxisEndsAtTheFirstMultipleNotBelowTheLargestBin) {
  struct Case {
    int largest;
    std::vector<std::string> labels;
  };
  const Case cases[] = {{2500, {"0", "1000", "2000", "3000"}},
                        {3000, {"0", "1000", "2000", "3000"}},
                        {500, {"0", "1000", "2000"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    SetCounts(HistogramId::Sweep, [&](int i) { return i == 50 ? c.largest : 1; });
    OutputRecorder recorder;
    Draw(recorder, WindowRect{0, 0, 480, 360});
    std::vector<std::string> labels;
    for (const OutputCall& call : CallsOf(recorder, OutputOperation::DrawText)) {
      if (call.numbers[2] != 2) continue;  // the count labels end at their anchor
      labels.push_back(call.text);
      EXPECT_DOUBLE_EQ(call.numbers[0], 60 - 480.0 / 35);
    }
    EXPECT_EQ(labels, c.labels);
    const double plotHeight = 360 / 1.2 - 60;
    EXPECT_DOUBLE_EQ(Sweep().yTickSpan, plotHeight / (c.labels.size() - 1));
    EXPECT_DOUBLE_EQ(Sweep().countScale, Sweep().yTickSpan / 1000);
  }
}

// Tick labels and titles come with "Labels" alone, tick marks and axis
// lines with "Axes" alone, each in its own colour.
TEST_F(HistogramDrawingTest, AxesAndLabelsFollowTheirSwitchesInTheirColours) {
  struct Case {
    std::uint8_t axes, labels;
    std::size_t segments, texts;
  };
  // 6 amplitude ticks, the amplitude axis line, 3 count ticks, the count axis
  // line; 6 amplitude labels, 3 count labels, 2 titles.
  const Case cases[] = {{1, 1, 11, 11}, {0, 1, 0, 11}, {1, 0, 11, 0}, {0, 0, 0, 0}};
  SetCounts(HistogramId::Sweep, [](int i) { return i == 10 ? 1500 : 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.axes) << int(c.labels));
    Sweep().showAxes = c.axes;
    Sweep().showLabels = c.labels;
    OutputRecorder recorder;
    Draw(recorder, WindowRect{0, 0, 400, 300});
    EXPECT_EQ(CallsOf(recorder, OutputOperation::DrawSegment).size(), c.segments);
    EXPECT_EQ(CallsOf(recorder, OutputOperation::DrawText).size(), c.texts);
    RgbColor current{};
    std::string op;
    for (const OutputCall& call : recorder.calls) {
      if (call.operation == OutputOperation::SetColor) {
        current = call.colors[0];
        op = call.text;
      } else if (call.operation == OutputOperation::DrawSegment) {
        EXPECT_TRUE(Same(current, kAxes));
        EXPECT_EQ(op, " K");
      } else if (call.operation == OutputOperation::DrawText) {
        EXPECT_TRUE(Same(current, kLabels)) << call.text;
        EXPECT_EQ(op, " k");
      }
    }
    if (c.labels) {
      const OutputCall* title = FindText(recorder, "Amplitude (pA)");
      ASSERT_NE(title, nullptr);
      EXPECT_DOUBLE_EQ(title->numbers[0], 50 + 300.0 / 3);
      EXPECT_DOUBLE_EQ(title->numbers[1], 250 + 300.0 / 7);
      for (const char* tick : {"0.0", "1.0", "5.0"}) EXPECT_NE(FindText(recorder, tick), nullptr) << tick;
      EXPECT_NE(FindText(recorder, "Counts"), nullptr);
    }
  }
}

// Each style draws through its own bar operation: filled bars take the fill
// colour, outlines and frames the stroke colour. An empty histogram has axes
// and no bars.
TEST_F(HistogramDrawingTest, BarsDrawInTheirStyleAndNotWhenEmpty) {
  struct Case {
    std::uint8_t style;
    OutputOperation operation;
    const char* op;
  };
  const Case cases[] = {{0, OutputOperation::DrawFilledBars, " k"},
                        {1, OutputOperation::DrawOutlineBars, " K"},
                        {2, OutputOperation::DrawFramedBars, " K"}};
  SetCounts(HistogramId::Sweep, [](int i) { return i % 7; });
  for (const Case& c : cases) {
    Sweep().barStyle = c.style;
    OutputRecorder recorder;
    Draw(recorder, WindowRect{0, 0, 400, 300});
    const std::vector<OutputOperation> ops = recorder.Operations();
    auto at = std::find(ops.begin(), ops.end(), c.operation);
    ASSERT_NE(at, ops.end()) << int(c.style);
    const OutputCall& color = recorder.calls[at - ops.begin() - 1];
    EXPECT_EQ(color.operation, OutputOperation::SetColor);
    EXPECT_TRUE(Same(color.colors[0], kBars));
    EXPECT_EQ(color.text, c.op);
    const OutputCall& bars = recorder.calls[at - ops.begin()];
    EXPECT_EQ(bars.numbers, (std::vector<double>{50, 250, 350, 50}));
  }
  SetCounts(HistogramId::Sweep, [](int) { return 0; });
  OutputRecorder recorder;
  Draw(recorder, WindowRect{0, 0, 400, 300});
  for (OutputOperation op : recorder.Operations()) {
    EXPECT_NE(op, OutputOperation::DrawFilledBars);
    EXPECT_NE(op, OutputOperation::DrawOutlineBars);
    EXPECT_NE(op, OutputOperation::DrawFramedBars);
  }
}

// While the Fit Parameters window is open the fit is drawn, and every term
// gets handles in term order: on its mean when that lies on the axis, its
// ends included, and at the axis's end for a term just outside, which keeps
// its curve too. The peak box sits on the term's expected count at its
// mean, the width bar spans the deviation multiplier's standard deviations.
TEST_F(HistogramDrawingTest, FitTermsGetHandlesInTermOrderOnTheAxis) {
  SetCounts(HistogramId::Sweep, [](int i) { return i; });
  Open(WindowKind::SweepFitParameters);
  AmplitudeHistogram& h = Sweep();
  h.termCount = 4;
  h.terms[0] = {0.25, 0.0, 0.5e-12, 800};         // at the axis's left end
  h.terms[1] = {0.25, -0.001e-12, 0.5e-12, 800};  // just outside
  h.terms[2] = {0.25, 2e-12, 0.25e-12, 400};
  h.terms[3] = {0.25, 5e-12, 0.5e-12, 800};  // at the right end
  h.deviationMultiplier = 2;
  struct Case {
    std::uint8_t display;
    std::vector<std::vector<double>> curves;  // first and end term of each curve
  };
  const Case cases[] = {
      {0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {1, {{0, 4}}},
      {2, {{0, 4}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.display));
    h.fitDisplay = c.display;
    OutputRecorder recorder;
    recorder.deviceFactor = 0;
    Draw(recorder, WindowRect{0, 0, 800, 480});
    std::vector<std::vector<double>> curves;
    for (const OutputCall& call : CallsOf(recorder, OutputOperation::DrawSweepFitCurve)) {
      curves.push_back({call.numbers[3], call.numbers[4]});
      EXPECT_EQ(call.data, &h);
      EXPECT_EQ(call.numbers[0], 100);
      EXPECT_EQ(call.numbers[2], 400);
    }
    EXPECT_EQ(curves, c.curves);
    EXPECT_TRUE(CallsOf(recorder, OutputOperation::DrawSelectionFitCurve).empty());
    ASSERT_EQ(h.handleCount, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(h.peakHandles[k].term, k);
      EXPECT_EQ(h.widthHandles[k].term, k);
    }
  }
  // Plot 100..700 wide, 600 / 100 bins exact (a file), so x = 100 + mean x
  // 120 units/pA. Term 1's peak box stands at the axis's start like term
  // 0's. Term 2's peak height is 400 x 0.05 / (sqrt(2 pi) x 0.25) counts.
  const double s = 600.0 / 80;
  const double x = 100 + 2 * 120.0;
  const double height = 400 * 0.05 / (std::sqrt(2 * M_PI) * 0.25);
  const double y = 400 - height * h.countScale;
  OutputRecorder recorder;
  recorder.deviceFactor = 0;
  Draw(recorder, WindowRect{0, 0, 800, 480});
  const std::vector<OutputCall> boxes = CallsOf(recorder, OutputOperation::FrameRect);
  ASSERT_EQ(boxes.size(), 8u);
  EXPECT_NEAR(boxes[2].numbers[0], 100 - s, 1e-9);
  EXPECT_NEAR(boxes[2].numbers[2], 100 + s, 1e-9);
  EXPECT_NEAR(boxes[4].numbers[0], x - s, 1e-9);
  EXPECT_NEAR(boxes[4].numbers[1], y - s, 1e-9);
  EXPECT_NEAR(boxes[4].numbers[2], x + s, 1e-9);
  const double half = 0.25 * 2 * 120 / 2;
  EXPECT_NEAR(boxes[5].numbers[0], x + half, 1e-9);
  EXPECT_NEAR(boxes[5].numbers[2], x + half + s, 1e-9);
  EXPECT_NEAR(boxes[5].numbers[1], y - s / 2, 1e-9);
  EXPECT_EQ(h.peakHandles[2].left, static_cast<int>(x - s));
  // Term 3's bar would end right of the plot: its width box stands at the
  // bar's left end, 60 units left of the mean.
  EXPECT_NEAR(boxes[7].numbers[2], 700 - 0.5 * 2 * 120 / 2, 1e-9);
  EXPECT_NEAR(boxes[7].numbers[0], 700 - 60 - s, 1e-9);
}

// A failed write stops the plot after the axis it failed in; the export
// returns the error.
TEST_F(HistogramDrawingTest, ExportStopsAfterTheAxisThatFailed) {
  SetCounts(HistogramId::Sweep, [](int i) { return i; });
  OutputRecorder recorder;
  recorder.failFromCall = 3;
  recorder.failStatus = ENOSPC;
  EXPECT_EQ(DrawSweepHistogramWindowForExport(document, recorder.table(), WindowRect{0, 0, 400, 300}), ENOSPC);
  for (OutputOperation op : recorder.Operations()) EXPECT_NE(op, OutputOperation::DrawFilledBars);
  const std::vector<std::string> texts = Texts(recorder);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Counts"), texts.end());
}

// Closing the histogram window closes its Fit Parameters window with it and
// leaves the fit with one term.
TEST_F(HistogramDrawingTest, ClosingTheHistogramTakesItsFitWindowAndLeavesOneTerm) {
  WindowRecord* histogram = Open(WindowKind::SweepHistogram);
  Open(WindowKind::SweepFitParameters);
  Sweep().termCount = 3;
  ASSERT_NE(SweepState().fitWindow, nullptr);
  h.ClickCloseBox(histogram->hwnd);
  h.Pump();
  EXPECT_EQ(SweepState().window, nullptr);
  EXPECT_EQ(SweepState().fitWindow, nullptr);
  EXPECT_EQ(Sweep().termCount, 1);
  EXPECT_TRUE(plat::GetChildren(frame->hwnd).empty());
}

// The window as EPS and as Illustrator 1.1, with its fit, read back whole
// by Ghostscript: the titles are there and the EPS marks fill the plot's
// width (the last of the 100 exact bins included).
TEST_F(HistogramDrawingTest, EpsAndIllustratorReadBackByGhostscript) {
  SetCounts(HistogramId::Sweep, [](int i) { return 50 + (i % 10) * 20; });
  Open(WindowKind::SweepFitParameters);
  Sweep().terms[0] = {1.0, 2.5e-12, 1e-12, 5000};
  Sweep().fitDisplay = 2;
  constexpr std::int32_t kWidth = 400, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.scale = 1;
  out.pageHeight = kHeight;
  for (PictureFormat format : {PictureFormat::Eps, PictureFormat::Illustrator}) {
    const bool eps = format == PictureFormat::Eps;
    SCOPED_TRACE(eps ? "EPS" : "Illustrator");
    const std::string path = (Scratch() / (eps ? "histogram.eps" : "histogram.ai")).string();
    ASSERT_EQ(WritePictureFile(path, format, kWidth, kHeight, &out,
                               [&] {
                                 return DrawSweepHistogramWindowForExport(
                                     document, eps ? &document->epsBackEnd : &document->illustratorBackEnd,
                                     WindowRect{0, 0, kWidth, kHeight});
                               }),
              0);
    EXPECT_EQ(GhostscriptNullpageExit(path, format), 0);
    const std::string text = GhostscriptText(path, format);
    for (const char* expected : {"Amplitude (pA)", "Counts", "2.0", "1000"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    if (eps) {
      PageBox declared, marks;
      ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
      ASSERT_TRUE(GhostscriptMarksBox(path, format, &marks));
      EXPECT_GE(marks.left, declared.left);
      EXPECT_GE(marks.bottom, declared.bottom);
      EXPECT_LE(marks.top, declared.top);
      // The last of the 100 bars ends at the plot's right edge (x 350) with
      // its top at 50 counts: 250 - 50 x 0.1 units, 55 from the page's foot.
      EXPECT_NE(ReadWhole(path).find("350.000 55.000 lineto"), std::string::npos);
    }
  }
}

// A term in the amplitude range's first bin, far narrower than the bin: its
// peak lies far above the plot; another at the range's lower end, 1 pA
// wide. The curves stop at the plot's top and the width bars at the axis's
// ends on the screen, and in an EPS file Ghostscript finds every mark
// within the page.
TEST_F(HistogramDrawingTest, FitCurvesStayOnThePlot) {
  SetCounts(HistogramId::Sweep, [](int i) { return 10 + i % 5; });
  WindowRecord* window = Open(WindowKind::SweepHistogram);
  Open(WindowKind::SweepFitParameters);
  AmplitudeHistogram& h = Sweep();
  h.termCount = 3;
  h.terms[0] = {0.4, h.origin + HistogramBinWidth(&h) / 2, 0.0001e-12, 500};
  h.terms[1] = {0.4, 2.5e-12, 1e-12, 500};
  h.terms[2] = {0.2, h.origin, 1e-12, 200};
  h.deviationMultiplier = 2;
  h.fitDisplay = 2;

  WindowRect client{};
  GetClientBounds(window, &client);
  DrawingRecord paint{};
  paint.dc = plat::CreateRecordingDc(client.right, client.bottom);
  ASSERT_NE(paint.dc, nullptr);
  std::vector<plat::DrawOp> ops;
  plat::SetDcLog(static_cast<plat::Dc*>(paint.dc), &ops);
  PaintSweepHistogramWindow(window, &paint);
  plat::DeleteDc(static_cast<plat::Dc*>(paint.dc));
  const HistogramWindowState& s = SweepState();
  const plat::Color fit = plat::ColorFrom16(kFit.red, kFit.green, kFit.blue);
  int curveLines = 0;
  for (const plat::DrawOp& op : ops) {
    if (op.kind != plat::DrawOp::Line || op.pen != fit) continue;
    ++curveLines;
    for (int y : {op.y1, op.y2}) {
      EXPECT_GE(y, static_cast<int>(std::floor(s.plotTop)));
      EXPECT_LE(y, static_cast<int>(std::ceil(s.plotBottom)));
    }
    for (int x : {op.x1, op.x2}) {
      EXPECT_GE(x, static_cast<int>(std::floor(s.plotLeft)));
      EXPECT_LE(x, static_cast<int>(std::ceil(s.plotLeft + h.tickCount * h.tickSpan)));
    }
  }
  EXPECT_GT(curveLines, 0);
  // The spike's handle stays on the plot too.
  ASSERT_GE(h.handleCount, 1);
  EXPECT_GE((h.peakHandles[0].top + h.peakHandles[0].bottom) / 2, static_cast<int>(std::floor(s.plotTop)));

  constexpr std::int32_t kWidth = 400, kHeight = 300;
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 1;
  out.scale = 1;
  out.pageHeight = kHeight;
  const std::string path = (Scratch() / "spike.eps").string();
  ASSERT_EQ(WritePictureFile(path, PictureFormat::Eps, kWidth, kHeight, &out,
                             [&] {
                               return DrawSweepHistogramWindowForExport(document, &document->epsBackEnd,
                                                                        WindowRect{0, 0, kWidth, kHeight});
                             }),
            0);
  EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(path, PictureFormat::Eps, &marks));
  EXPECT_LE(marks.top, declared.top);
  EXPECT_GE(marks.bottom, declared.bottom);
}

// The metafile picture, converted by libwmf, holds the axis texts; the count
// labels' anchors moved left by the widest label's screen width.
TEST_F(HistogramDrawingTest, MetafileReadBackByLibwmfWithTheLabelsMovedLeft) {
  SetCounts(HistogramId::Sweep, [](int i) { return i == 30 ? 2500 : 10; });
  Open(WindowKind::SweepHistogram);
  const std::string path = (Scratch() / "histogram.wmf").string();
  std::strcpy(document->outputDevice.pictureFileName, path.c_str());
  document->exportRect = WindowRect{0, 0, 560, 420};
  document->exportResolution = 96;
  document->outputFontSize = 12;
  document->outputPenWidth = 1;
  PictureRecord* picture = RenderSweepHistogramWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  DrawingRecord probe{};
  BeginWindowDrawing(SweepState().window, &probe);
  SetUpDrawingRecord(&probe);
  SetFontSize(&probe, 12);
  const int widest = GetTextWidth(&probe, "3000", 4);
  RestoreDrawingRecord(&probe);
  EndWindowDrawing(SweepState().window, &probe);
  ASSERT_GT(widest, 0);
  EXPECT_DOUBLE_EQ(SweepState().labelOffset, 560.0 / 35 + widest);
  ASSERT_EQ(DisposePicture(frame, picture), 1);
  const std::string svg = (Scratch() / "histogram.svg").string();
  ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + path + "' > /dev/null 2>&1").c_str()), 0);
  const std::string converted = ReadWhole(svg);
  for (const char* expected : {"Amplitude (pA)", "Counts", "3000"})
    EXPECT_NE(converted.find(expected), std::string::npos) << expected;
}

}  // namespace
