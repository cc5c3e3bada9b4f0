// The Data window's two text lines, its grid and frame, and the window drawn
// for an EPS file and into a metafile picture, read back by Ghostscript and
// by libwmf's converter.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/output/postscript.h"
#include "tests/analysis_windows/data_window_fixture.h"
#include "tests/support/output/ghostscript.h"

namespace {

// Collects the text calls in the order they were drawn, so a test can compare the whole list or
// pick a line by its position.
std::vector<std::string> Texts(const std::vector<OutputCall>& calls) {
  std::vector<std::string> texts;
  for (const OutputCall& c : calls)
    if (c.operation == OutputOperation::DrawText) texts.push_back(c.text);
  return texts;
}

// Matches a whole entry, not a part of one, so leading spaces and punctuation count.
bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

// Checks the zoom indices against the printed step and unit. The expected values fit a 1-2-5
// series with three indices per decade: current index 0 is 0.1 pA, 2 is 0.5 pA, and 11, three
// decades above 2, is 500 pA.
TEST(DataWindowTexts, ScalesNameTheirStepAndUnit) {
  DataWindowState s{};
  InitDataWindowState(&s);
  struct Case {
    std::int32_t current, time;
    const char* y;
    const char* x;
  };
  // The rows sit on both sides of the unit changes, which differ by axis: current goes from 500.0
  // pA (11) to 1.0 nA (12), but time goes from 50.0 us (8) to 0.1 ms (9), and later from 500.0 ms
  // (20) to 1.0 s (21).
  const Case cases[] = {
      {2, 14, "  Y: 0.5  pA/div", "  X: 5.0  ms/div"},     {0, 0, "  Y: 0.1  pA/div", "  X: 0.1  us/div"},
      {11, 8, "  Y: 500.0  pA/div", "  X: 50.0  us/div"},  {12, 9, "  Y: 1.0  nA/div", "  X: 0.1  ms/div"},
      {20, 20, "  Y: 500.0  nA/div", "  X: 500.0  ms/div"}, {21, 21, "  Y: 1.0  uA/div", "  X: 1.0  s/div"},
      {30, 29, "  Y: 1.0  mA/div", "  X: 500.0  s/div"},   {41, 25, "  Y: 5.0  A/div", "  X: 20.0  s/div"},
  };
  for (const Case& c : cases) {
    s.currentZoomIndex = c.current;
    s.timeZoomIndex = c.time;
    EXPECT_EQ(DataCurrentScaleText(s), c.y) << c.current;
    EXPECT_EQ(DataTimeScaleText(s), c.x) << c.time;
  }
  s.displayStart = 0;
  EXPECT_EQ(DataDisplayStartText(s), "  Display start: 0.000000s");
  // A display start no text can hold is cut, not refused.
  s.displayStart = 1e200;
  // In fixed notation 1e200 has 201 digits before the point, so a length of 127 can only be a cut
  // text.
  EXPECT_EQ(DataDisplayStartText(s).size(), 127u);
  // Iterations are counted from 0 and shown from 1.
  EXPECT_EQ(DataIterationText(0), "Iteration: 1");
}

TEST(DataWindowTexts, EachProposalFlagAddsItsWords) {
  DataWindowState s{};
  InitDataWindowState(&s);
  s.displayStart = 0.5;
  s.proposal.proposalTime = 0.512345;
  s.proposal.proposalBefore = -1.5e-12;
  s.proposal.proposalAfter = 2.25e-12;
  s.proposal.proposalLevel = 3;
  struct Case {
    std::uint32_t flags;
    const char* text;
  };
  // Bit 23 puts its word after the time, bits 17 and 14 together mark both amplitudes, and bit 15
  // alone marks just the second. Bit 22 leaves the text as it is with no flag set.
  const Case cases[] = {
      {0, "  Display start: 0.500000s  Proposed: 0.512345s: -1.50 pA ->2.25 pA;   Level: 3"},
      {1u << 23, "  Display start: 0.500000s  Proposed: 0.512345s(Unresolved): -1.50 pA ->2.25 pA;   Level: 3"},
      {(1u << 17) | (1u << 14),
       "  Display start: 0.500000s  Proposed: 0.512345s: -1.50 pA (Uncertain) ->2.25 pA(Uncertain);   Level: 3"},
      {1u << 15, "  Display start: 0.500000s  Proposed: 0.512345s: -1.50 pA ->2.25 pA(Uncertain);   Level: 3"},
      {1u << 22, "  Display start: 0.500000s  Proposed: 0.512345s: -1.50 pA ->2.25 pA;   Level: 3"},
  };
  for (const Case& c : cases) {
    // The flags are replaced, not combined, so no case inherits words from the one before.
    s.proposal.proposalFlags = c.flags;
    EXPECT_EQ(DataProposalReadoutText(s), c.text) << c.flags;
  }
}

class DataWindowOutputTest : public DataWindowTest {
 protected:
  // Opens one second of data, 10000 samples 0.1 ms apart, as a sine of 1 pA amplitude. A period is
  // about 628 samples, or 63 ms.
  void OpenWavySweep() {
    OpenSweep(10000, 1e-4, [](std::int32_t i) { return 1e-12 * std::sin(i * 0.01); });
  }
  std::string Path(const char* name) { return (Scratch() / name).string(); }
};

// The paint shows both lines, the readout in place of the display start
// during detection, and the HMM run's iteration while its trace is shown.
TEST_F(DataWindowOutputTest, PaintShowsTheLinesTheReadoutAndTheIteration) {
  OpenWavySweep();
  std::vector<std::string> texts = Texts(Paint());
  // The order is part of the expectation: the X line comes first, and the display start is the
  // third entry, the one the readout takes over below.
  EXPECT_EQ(texts, (std::vector<std::string>{"  X: 5.0  ms/div", "  Y: 0.5  pA/div", "  Display start: 0.000000s"}));

  document->dataWindow.detectionMode = 1;
  texts = Texts(Paint());
  ASSERT_EQ(texts.size(), 3u);
  // A search from the end limited to position 0 is a prefix test. The proposal's numbers are left
  // open because this test does not set them.
  EXPECT_EQ(texts[2].rfind("  Display start: 0.000000s  Proposed: ", 0), 0u) << texts[2];
  document->dataWindow.detectionMode = 0;

  float model[4] = {0, 0, 1e-12f, 1e-12f};
  document->dataSettings.hmmTrace = model;
  document->dataSettings.hmmTraceCount = 4;
  document->dataSettings.hmmTraceInterval = 1e-3;
  document->kineticModel.hmmIterationCount = 0;
  texts = Texts(Paint());
  EXPECT_TRUE(Holds(texts, "Iteration: 1"));
  // The document holds a bare pointer to the local array, so it is cleared before the array goes
  // out of scope. The iteration count stays as it was, which shows that the line depends on the
  // trace.
  document->dataSettings.hmmTrace = nullptr;
  EXPECT_FALSE(Holds(Texts(Paint()), "Iteration: 1"));

  document->dataWindow.showLabels = 0;
  document->dataWindow.frameColor = RgbColor{65535, 32768, 0};  // apart from the trace's black
  const std::vector<OutputCall> hidden = Paint();
  EXPECT_TRUE(Texts(hidden).empty());
  // The plot still leaves a line at the top: the frame's top edge is not at 0.
  const std::vector<OutputCall> frameCalls = CallsInColor(hidden, document->dataWindow.frameColor);
  // The count is asserted, not just expected, because the first call is indexed next.
  ASSERT_EQ(frameCalls.size(), 4u);
  EXPECT_GT(frameCalls[0].numbers[1], 0);
}

// Opened before any file, the window shows its grid, frame and both text
// lines and nothing of a sweep; each scroll bar has a single position.
TEST_F(DataWindowOutputTest, WithoutASweepOnlyTheGridFrameAndLinesAreDrawn) {
  OpenDataWindow(frame);
  ASSERT_NE(Window(), nullptr);
  h.Pump();
  DataWindowState& s = document->dataWindow;
  // Colours apart from the labels' black.
  s.frameColor = RgbColor{65535, 32768, 0};
  s.dataColor = RgbColor{0, 32768, 65535};
  const std::vector<OutputCall> calls = Paint();
  EXPECT_EQ(Texts(calls),
            (std::vector<std::string>{"  X: 5.0  ms/div", "  Y: 0.5  pA/div", "  Display start: 0.000000s"}));
  // Eight divisions each way leave seven inner rows and seven inner columns, 14 segments in all.
  // The frame adds its four edges in its own colour.
  EXPECT_EQ(CountOf(CallsInColor(calls, s.gridColor), OutputOperation::DrawSegment), 14u);
  EXPECT_EQ(CountOf(CallsInColor(calls, s.frameColor), OutputOperation::DrawSegment), 4u);
  // Calls can be told apart only by their colour here, so an empty list for each of these colours
  // stands for no trace, no zero line and no other part of a sweep.
  for (const RgbColor& c : {s.dataColor, s.zeroCurrentColor, s.relevantSegmentColor, s.reconstructedColor})
    EXPECT_TRUE(CallsInColor(calls, c).empty()) << c.red << " " << c.green << " " << c.blue;
  for (int bar : {ScrollBarHorizontal, ScrollBarVertical}) {
    std::int32_t low = -1, high = -1;
    plat::GetScrollRange(Window()->hwnd, bar == ScrollBarHorizontal ? plat::kBarHorizontal : plat::kBarVertical,
                         &low, &high);
    EXPECT_EQ(high, low) << bar;
  }
}

TEST_F(DataWindowOutputTest, GridStylesDrawLinesTicksOrNothing) {
  OpenWavySweep();
  DataWindowState& s = document->dataWindow;
  struct Case {
    std::uint8_t style;
    std::size_t gridSegments;
    double length;  // of a row's segment
    std::size_t frameSegments;
  };
  // Style 0 draws 7 rows and 7 columns across the full 800 units. Style 1 draws a 5 unit tick at
  // both ends of each, hence 28. Style 2 leaves out the frame as well.
  const Case cases[] = {{0, 14, 800, 4}, {1, 28, 5, 4}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    s.gridStyle = c.style;
    // A fresh recorder for each style keeps the counts from adding up across cases.
    OutputRecorder recorder;
    DrawDataGrid(&s, recorder.table(), &document->outputDevice, 0, 20, 800, 420);
    const std::vector<OutputCall> grid = CallsInColor(recorder.calls, s.gridColor);
    EXPECT_EQ(grid.size(), c.gridSegments) << int(c.style);
    EXPECT_EQ(CallsInColor(recorder.calls, s.frameColor).size(), c.frameSegments) << int(c.style);
    // With no grid there is no first segment to measure, so the case ends here.
    if (grid.empty()) {
      EXPECT_TRUE(recorder.calls.empty()) << "no frame either";
      continue;
    }
    // The first row sits one division (50 units) down.
    EXPECT_EQ(grid[0].numbers[1], 70);
    // This relies on a row being the first segment drawn; a column would have the same x at both
    // ends and give 0.
    EXPECT_EQ(grid[0].numbers[2] - grid[0].numbers[0], c.length);
  }
}

TEST_F(DataWindowOutputTest, AnEpsWhoseFirstWriteFailsStopsBeforeTheGrid) {
  OpenWavySweep();
  OutputRecorder recorder;
  recorder.deviceFactor = 0;
  recorder.failFromCall = 1;
  // The write error must come back as the return value, and the recorder must hold neither
  // segments nor path lines afterwards.
  EXPECT_EQ(DrawDataWindowForExport(document, recorder.table(), WindowRect{0, 0, 640, 480}), EIO);
  EXPECT_EQ(CountOf(recorder.calls, OutputOperation::DrawSegment), 0u);
  EXPECT_EQ(CountOf(recorder.calls, OutputOperation::LineTo), 0u);
}

// Exported as an EPS file the window is read whole by Ghostscript, with all
// its marks inside the declared box.
TEST_F(DataWindowOutputTest, AnEpsOfTheWindowReadsBackInsideItsBox) {
  OpenWavySweep();
  const WindowRect rect{0, 0, 640, 480};
  OutputDevice& out = document->outputDevice;
  std::strcpy(out.fontName, "Helvetica");
  out.fontSize = 10;
  out.lineWidth = 0.25;
  out.scale = 1;
  // The page height and the declared box are both taken from the same rectangle, so that drawing
  // and box agree on the picture's size.
  out.pageHeight = rect.bottom;
  document->outputFontSize = 10;
  document->outputPenWidth = 0.25;
  const std::string path = Path("data.eps");
  // Each step needs the one before it: the file is created, opened, given its header and text
  // procedure, drawn into and closed off with the trailer. A failure therefore ends the test at
  // once.
  ASSERT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
  ASSERT_EQ(OpenExistingFile(path.c_str(), &out.postScriptFile, 0), 0);
  std::int32_t box[4];
  GetEpsPictureBoundingBox(rect.right, rect.bottom, box);
  ASSERT_EQ(WriteEpsHeader(&out.postScriptFile, box), 0);
  ASSERT_EQ(WriteEpsRightShowProc(&out.postScriptFile), 0);
  ASSERT_EQ(DrawDataWindowForExport(document, &document->epsBackEnd, rect), 0);
  ASSERT_EQ(WriteEpsTrailer(&out.postScriptFile), 0);

  EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
  // One box is what the file states about itself, the other is what Ghostscript finds actually
  // marked.
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(path, PictureFormat::Eps, &marks));
  // The frame lies on the picture's left and right edges: half its line
  // width may spill over.
  const double spill = out.lineWidth;
  // The allowance is a full line width, 0.25, twice the half width that can lie outside an edge.
  EXPECT_GE(marks.left, declared.left - spill);
  EXPECT_GE(marks.bottom, declared.bottom - spill);
  EXPECT_LE(marks.right, declared.right + spill);
  EXPECT_LE(marks.top, declared.top + spill);
  // The checks above would also pass for a tiny drawing in the middle of the box; this one demands
  // that the marks cover most of its width.
  EXPECT_GT(marks.right - marks.left, 0.9 * (declared.right - declared.left)) << "the frame spans the picture";
  const std::string text = GhostscriptText(path, PictureFormat::Eps);
  EXPECT_NE(text.find("5.0  ms/div"), std::string::npos) << text;
}

TEST_F(DataWindowOutputTest, TheMetafilePictureIsReadByAnotherReader) {
  // A missing converter fails the test instead of skipping it, and FAIL also returns from the test
  // body.
  if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0) FAIL() << "wmf2svg (package libwmf-bin) is not installed";
  OpenWavySweep();
  document->exportRect = WindowRect{0, 0, 2000, 1500};
  document->exportResolution = 600;
  // At 600 units per inch, 10 points are 83 units and 0.25 point is about 2, which matches the
  // sizes used for the EPS file.
  document->outputFontSize = 83;
  document->outputPenWidth = 2;
  const std::string wmf = Path("data.wmf"), svg = Path("data.svg");
  // The file name has to be in place before the picture is rendered, since the converter later
  // reads the metafile from this path.
  std::strcpy(document->outputDevice.pictureFileName, wmf.c_str());
  PictureRecord* picture = RenderDataWindowMetafile(document);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(document->outputDevice.status, 0);
  // Here a nonzero result means success. The picture record is released before the conversion,
  // which needs just the file on disk.
  EXPECT_NE(DisposePicture(frame, picture), 0);
  const std::string command = "wmf2svg -o '" + svg + "' '" + wmf + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "wmf2svg rejected the metafile";
  std::ifstream in(svg);
  std::stringstream read;
  read << in.rdbuf();
  // The grid, the frame and the trace come out as lines.
  std::size_t lines = 0;
  // The opening bracket in the search text keeps polylines out of this count; they are counted
  // separately below.
  for (std::size_t at = read.str().find("<line"); at != std::string::npos; at = read.str().find("<line", at + 1)) ++lines;
  std::size_t polylines = 0;
  for (std::size_t at = read.str().find("<polyline"); at != std::string::npos;
       at = read.str().find("<polyline", at + 1))
    ++polylines;
  // Grid and frame account for 14 + 4 = 18 lines, so anything beyond that has to come from
  // something else, such as the trace.
  EXPECT_GT(lines + polylines, 18u) << read.str().substr(0, 2000);
  EXPECT_DOUBLE_EQ(document->dataWindow.secondsPerPixel * 250, GetDataTimePerDivision(document))
      << "the layout is that of the picture: 2000 units in eight divisions";
}

}  // namespace
