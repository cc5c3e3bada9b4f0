/*
 * Draws through three tables of entries, one each for the screen, Illustrator and EPS, and
 * compares the results with exact expectations. A test asks Begin for a table, calls its entries
 * on the shared device, then reads recorded operations through Drawn or file lines through
 * Written. Begin replaces the context or the scratch file of the step before, so results have to
 * be read before the next Begin. Bar settings stay on the device from one Begin to the next, while
 * the status is cleared. The last tests limit the file size to make writes fail and check the
 * status that is left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/histogram.h"
#include "common/output/file_output.h"
#include "analysis/output_backend.h"
#include "analysis_windows/output_tables.h"
#include "platform/gfx/gfx.h"
#include "tests/common/output/output_fixture.h"
#include "tests/support/output/write_failure.h"

namespace {

// Channels run from 0 to 65535. The tests below expect this red as 0xFF0000 on the screen and as 0
// 1 1 0 in cyan, magenta, yellow and black in a file.
constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kBlue{0, 0, 65535};

enum class Target { Screen, Illustrator, Eps };

const char* TargetName(Target target) {
  switch (target) {
    case Target::Screen: return "screen";
    case Target::Illustrator: return "Illustrator";
    case Target::Eps: return "EPS";
  }
  // Reached only by a value outside the enumerators; without it such a value would run off the end
  // of a non-void function.
  return "";
}

// Splits at CR LF and drops the terminators, so "a\r\nb\r\n" gives two lines and no empty third. A
// lone LF stays inside its line, which makes a comparison fail when a line is ended the wrong way.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // Text without a final terminator still yields its last piece; start then lands two past the
    // size and the loop ends.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Compares whole lines, so counting "S" or "stroke" is not disturbed by coordinates or width
// lines.
std::size_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The three tables over one device: a recording context for the screen, a
// scratch file for Illustrator and EPS (page height 300, EPS scale 1.5,
// lines 0.25 points, Helvetica 10).
class BackEndTest : public OutputFolderTest {
 protected:
  // Fills the tables and the device settings but opens nothing: there is no context and no file
  // until a test calls Begin.
  void SetUp() override {
    OutputFolderTest::SetUp();
    FillScreenBackEnd(&screen_);
    FillIllustratorBackEnd(&illustrator_);
    FillEpsBackEnd(&eps_);
    device_ = OutputDevice{};
    std::strcpy(device_.fontName, "Helvetica");
    device_.fontSize = 10;
    device_.lineWidth = 0.25;
    device_.scale = 1.5;
    // File output flips y about this height. EPS also divides by the scale first: y = 30 becomes
    // 300 - 30 / 1.5 = 280, while Illustrator needs y = 20 to reach the same 280.
    device_.pageHeight = 300;
  }
  // Releases whatever the last Begin left open before the base class cleans up. The checks allow
  // for tests that have already closed the file through Written.
  void TearDown() override {
    EndScreen();
    if (device_.postScriptFile != kNoFileHandle) CloseFileHandle(device_.postScriptFile);
    OutputFolderTest::TearDown();
  }

  // Ends the previous output, clears the status and starts the new one. The returned reference is
  // to a table held by the fixture, so it stays valid for the whole test, but only its own
  // target's output is open after the call.
  const OutputBackEnd& Begin(Target target) {
    EndScreen();
    if (device_.postScriptFile != kNoFileHandle) CloseFileHandle(device_.postScriptFile);
    // Cleared at once because the screen case opens no file: a stale handle would be closed a
    // second time by the next Begin or by TearDown.
    device_.postScriptFile = kNoFileHandle;
    device_.status = 0;
    switch (target) {
      case Target::Screen:
        dc_ = plat::CreateRecordingDc(400, 300);
        // The record is reset and given its context before SetUpDrawingRecord sees it. EndScreen
        // passes this same record to RestoreDrawingRecord, so it must live as long as the context.
        device_.drawingRecord = DrawingRecord{};
        device_.drawingRecord.dc = dc_;
        SetUpDrawingRecord(&device_.drawingRecord);
        SetFontSize(&device_.drawingRecord, 12);
        return screen_;
      case Target::Illustrator:
        device_.postScriptFile = Open("out.ps");
        return illustrator_;
      case Target::Eps:
        device_.postScriptFile = Open("out.ps");
        return eps_;
    }
    return screen_;
  }
  // What the file implementation wrote, line by line.
  std::vector<std::string> Written() {
    // The file is closed before it is read, so a table needs a new Begin before it can write
    // again. The handle is cleared too, which keeps TearDown from closing it twice.
    if (device_.postScriptFile != kNoFileHandle) CloseFileHandle(device_.postScriptFile);
    device_.postScriptFile = kNoFileHandle;
    return SplitLines(Contents("out.ps"));
  }
  // Meaningful only after Begin(Target::Screen). The reference is to the log of the current
  // context and must not be kept across another Begin, which deletes that context.
  const std::vector<plat::DrawOp>& Drawn() { return *plat::GetDcLog(dc_); }

  // Does nothing without a context, so Begin and TearDown may call it at any time. The record is
  // restored while its context still exists, and clearing the pointer prevents a second deletion.
  void EndScreen() {
    if (!dc_) return;
    RestoreDrawingRecord(&device_.drawingRecord);
    plat::DeleteDc(dc_);
    dc_ = nullptr;
  }

  OutputBackEnd screen_{}, illustrator_{}, eps_{};
  // One device serves all three tables, so a setting a test changes here applies to each target it
  // begins afterwards.
  OutputDevice device_{};
  plat::Dc* dc_ = nullptr;
};

// ---------------------------------------------------------------- file entries

TEST_F(BackEndTest, FileEntriesWriteTheirLinesInPageCoordinates) {
  // Each case has its own Begin, so the lines are the complete output of one entry. The EPS inputs
  // are 1.5 times the Illustrator ones wherever both should land on the same point: (15, 30) and
  // (10, 20) both become 10 280. The line width is written as 0.25 in both, not divided by the
  // scale. The text limit of 8 is longer than "Hi", so the string is written whole.
  struct Case {
    const char* name;
    Target target;
    std::function<void(const OutputBackEnd&, OutputDevice*)> draw;
    std::vector<std::string> lines;
  } cases[] = {
      {"Illustrator move", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.moveTo(d, 10, 20); }, {"10.000 280.000 m"}},
      {"EPS move in points", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.moveTo(d, 15, 30); },
       {"10.000 280.000 moveto"}},
      {"EPS line", Target::Eps, [](const OutputBackEnd& b, OutputDevice* d) { b.lineTo(d, 3, 6); },
       {"2.000 296.000 lineto"}},
      {"Illustrator stroke", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.strokePath(d); }, {"0.25 w", "S"}},
      {"EPS stroke", Target::Eps, [](const OutputBackEnd& b, OutputDevice* d) { b.strokePath(d); },
       {"0.25 setlinewidth", "stroke"}},
      {"Illustrator segment", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.drawSegment(d, 0, 0, 10, 20); },
       {"0.000 300.000 m", "10.000 280.000 l", "0.25 w", "S"}},
      {"EPS segment", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.drawSegment(d, 0, 0, 15, 30); },
       {"0.000 300.000 moveto", "10.000 280.000 lineto", "0.25 setlinewidth", "stroke"}},
      {"Illustrator clip", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.setClip(d, 10, 20, 40, 60); },
       {"10.000 280.000 m", "40.000 280.000 l", "40.000 240.000 l", "10.000 240.000 l",
        "10.000 280.000 l", "h", "W", "n"}},
      {"EPS clip", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.setClip(d, 15, 30, 45, 60); },
       {"10.000 280.000 moveto", "30.000 280.000 lineto", "30.000 260.000 lineto",
        "10.000 260.000 lineto", "10.000 280.000 lineto", "clip", "newpath"}},
      {"files keep their clip", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.clearClip(d); }, {}},
      {"Illustrator stroke colour", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.setColor(d, " K", 3, kRed); },
       {"0.000 1.000 1.000 0.000 K"}},
      {"EPS colour whatever the operator", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.setColor(d, " k", 3, kRed); },
       {"0.000 1.000 1.000 0.000 setcmykcolor"}},
      {"Illustrator right-aligned text", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.drawText(d, 10, 20, 2, "Hi", 8); },
       {"/_Helvetica 10 10 0 2 z", "[1 0 0 1 10.000 280.000]e", "2(Hi)t", "T"}},
      {"EPS right-aligned text", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.drawText(d, 15, 30, 2, "Hi", 8); },
       {"/Helvetica findfont", "10 scalefont setfont", "10.000 280.000", "(Hi) right_show"}},
      {"Illustrator frame has no width line", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) { b.frameRect(d, 1, 2, 11, 12); },
       {"1.000 298.000 m", "1.000 288.000 l", "11.000 288.000 l", "11.000 298.000 l",
        "1.000 298.000 l", "S"}},
      {"EPS frame", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) { b.frameRect(d, 3, 3, 6, 6); },
       {"2.000 298.000 moveto", "2.000 296.000 lineto", "4.000 296.000 lineto",
        "4.000 298.000 lineto", "2.000 298.000 lineto", "stroke"}},
      {"a selected row in a file is only a colour", Target::Illustrator,
       [](const OutputBackEnd& b, OutputDevice* d) {
         // The rectangle and the second colour leave no trace in a file; the line written is the
         // first colour, red. On the screen the same call fills the row.
         b.paintSelectedRow(d, kRed, kBlue, " k", 3, WindowRect{0, 0, 100, 12});
       },
       {"0.000 1.000 1.000 0.000 k"}},
      {"a plain row too", Target::Eps,
       [](const OutputBackEnd& b, OutputDevice* d) {
         // Red again, the same argument as for a selected row: in a file the two kinds of row
         // differ in nothing.
         b.paintPlainRow(d, kRed, kBlue, " k", 3, WindowRect{0, 0, 100, 12});
       },
       {"0.000 1.000 1.000 0.000 setcmykcolor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputBackEnd& backEnd = Begin(c.target);
    c.draw(backEnd, &device_);
    EXPECT_EQ(device_.status, 0);
    EXPECT_EQ(Written(), c.lines);
  }
}

// A number that is not finite would end a reader's parse of the file: it is
// written as 0, and a curve ends at its first point that is not finite.
TEST_F(BackEndTest, NoNumberThatIsNotFiniteReachesAFile) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The zero replaces the finished coordinate, not the input. An infinite y gives 0.000, where a
  // zero input would have been flipped to 300.000. The other coordinate of the pair keeps its
  // value, such as the 280.000 beside a NaN x.
  struct Case {
    const char* name;
    Target target;
    std::function<void(const OutputBackEnd&, OutputDevice*)> draw;
    std::vector<std::string> lines;
  } cases[] = {
      {"EPS move", Target::Eps, [=](const OutputBackEnd& b, OutputDevice* d) { b.moveTo(d, nan, 30); },
       {"0.000 280.000 moveto"}},
      {"Illustrator line", Target::Illustrator,
       [=](const OutputBackEnd& b, OutputDevice* d) { b.lineTo(d, 10, inf); }, {"10.000 0.000 l"}},
      {"EPS text", Target::Eps,
       [=](const OutputBackEnd& b, OutputDevice* d) { b.drawText(d, -inf, 30, 0, "Hi", 8); },
       {"/Helvetica findfont", "10 scalefont setfont", "0.000 280.000 moveto", "(Hi) show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputBackEnd& backEnd = Begin(c.target);
    c.draw(backEnd, &device_);
    EXPECT_EQ(device_.status, 0);
    EXPECT_EQ(Written(), c.lines);
  }

  // Static, so that the lambda below can read it without a capture. The third point has a NaN y
  // and the fourth is finite again, which shows that the curve stops for good and does not skip a
  // point.
  static const double points[][2] = {{15, 30}, {30, 60}, {45, nan}, {60, 90}};
  CurveWalk curve{4, [](const void*, std::int32_t k, double* x, double* y) {
                    *x = points[k][0];
                    *y = points[k][1];
                  }, nullptr, 0.0, 0.0, 0};
  Begin(Target::Eps);
  // With 0 as the last argument no width line is expected before the stroke; the Illustrator call
  // below passes 1 and gets one.
  DrawCurveEps(&device_, &curve, 0);
  EXPECT_EQ(Written(), (std::vector<std::string>{"10.000 280.000 moveto", "20.000 260.000 lineto", "stroke"}));
  Begin(Target::Illustrator);
  // The same walk is passed a second time without being reset, so drawing has to begin at its
  // first point again: (15, 30) unscaled is 15 270.
  DrawCurveIllustrator(&device_, &curve, 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{"15.000 270.000 m", "30.000 240.000 l", "0.25 w", "S"}));
  EXPECT_EQ(device_.status, 0);
}

// Truncation is towards zero, so -2.9 gives -2 and not -3. Values beyond 32 bits stop at the
// nearest limit, because converting such a double to an integer directly is undefined in C++. The
// rectangle stays in device coordinates for files as well, with no flip and no scale.
TEST_F(BackEndTest, FramesReturnTheirRectangleTruncatedAndSaturated) {
  for (Target target : {Target::Screen, Target::Illustrator, Target::Eps}) {
    SCOPED_TRACE(TargetName(target));
    const OutputBackEnd& backEnd = Begin(target);
    EXPECT_EQ(backEnd.frameRect(&device_, 1.7, -2.9, 1e12, -1e12),
              (WindowRect{1, -2, INT32_MAX, INT32_MIN}));
  }
}

TEST_F(BackEndTest, OnlyTheScreenIsAPixelDevice) {
  struct Case {
    Target target;
    double factor;
  } cases[] = {{Target::Screen, 1.0}, {Target::Illustrator, 0.0}, {Target::Eps, 0.0}};
  for (const Case& c : cases) {
    const OutputBackEnd& backEnd = Begin(c.target);
    // Starts at a value no target returns, so the 0.0 expected for files proves that the entry
    // wrote it. The entry also has to hand back the pointer it was given.
    double factor = -1;
    EXPECT_EQ(backEnd.getDeviceFactor(&device_, &factor), &factor);
    EXPECT_EQ(factor, c.factor) << TargetName(c.target);
  }
}

// ---------------------------------------------------------------- screen entries

TEST_F(BackEndTest, ScreenCoordinatesAreLimitedWhereTheEntrySaysAndTruncated) {
  // Both ends as recorded, in whole pixels after limiting and truncation.
  struct Line {
    int x1, y1, x2, y2;
  };
  struct Case {
    const char* name;
    std::function<void(const OutputBackEnd&, OutputDevice*)> draw;
    Line line;
  } cases[] = {
      {"segment limits x", [](const OutputBackEnd& b, OutputDevice* d) {
         // x stops at 32000 either way.
         b.drawSegment(d, -50000, 10, 50000, 10); }, {-32000, 10, 32000, 10}},
      {"segment keeps y", [](const OutputBackEnd& b, OutputDevice* d) {
         // The same entry passes y through: 50000 would become 32000 if y were limited like x.
         b.drawSegment(d, 10, -50000, 10, 50000); }, {10, -50000, 10, 50000}},
      {"moves limit and truncate", [](const OutputBackEnd& b, OutputDevice* d) {
         // Moves and lines limit both coordinates. Inside the limits the fraction is cut towards
         // zero, so 5.9 gives 5 and -5.9 gives -5.
         b.moveTo(d, 40000.7, -40000.9);
         b.lineTo(d, 5.9, -5.9); }, {32000, -32000, 5, -5}},
      {"not a number is the upper limit", [](const OutputBackEnd& b, OutputDevice* d) {
         b.moveTo(d, 0, 0);
         // A NaN fails every ordered comparison, so the result depends on how the limit is
         // written; this case fixes it at 32000.
         b.lineTo(d, std::nan(""), 7); }, {0, 0, 32000, 7}},
      {"unlimited y saturates", [](const OutputBackEnd& b, OutputDevice* d) {
         // With no limit of its own, a segment's y still has to fit an int, so 1e300 ends at
         // INT32_MAX.
         b.drawSegment(d, 0, -1e300, 1, 1e300); }, {0, INT32_MIN, 1, INT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputBackEnd& backEnd = Begin(Target::Screen);
    c.draw(backEnd, &device_);
    // A move records nothing by itself. Its point shows up as the first end of the line that
    // follows, which is why move and line together give one operation.
    ASSERT_EQ(Drawn().size(), 1u);
    const plat::DrawOp& op = Drawn()[0];
    EXPECT_EQ(op.kind, plat::DrawOp::Line);
    EXPECT_EQ((std::vector<int>{op.x1, op.y1, op.x2, op.y2}),
              (std::vector<int>{c.line.x1, c.line.y1, c.line.x2, c.line.y2}));
  }
}

// The length argument cuts the string before it is measured: "Right" with a limit of 3 is drawn as
// "Rig" and starts the width of "Rig" to the left of 100. A limit longer than the text, like 80
// for "Left", changes nothing.
TEST_F(BackEndTest, ScreenTextAlignedRightEndsAtX) {
  const OutputBackEnd& backEnd = Begin(Target::Screen);
  backEnd.drawText(&device_, 100.8, 50.2, 0, "Left", 80);
  backEnd.drawText(&device_, 100.8, 50.2, 2, "Right", 3);
  int width = GetTextWidth(&device_.drawingRecord, "Rig", 3);
  // With a width of zero, right-aligned and left-aligned text would start at the same x and the
  // check below would prove nothing.
  ASSERT_GT(width, 0);
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0].text, "Left");
  EXPECT_EQ((std::vector<int>{Drawn()[0].x1, Drawn()[0].y1}), (std::vector<int>{100, 50}));
  EXPECT_EQ(Drawn()[1].text, "Rig");
  EXPECT_EQ((std::vector<int>{Drawn()[1].x1, Drawn()[1].y1}), (std::vector<int>{100 - width, 50}));
}

// Setting a colour is not recorded as an operation; it shows in the pen, brush or text colour of
// later ones. The seven entries are the line, a rectangle and a text for each of the two rows, the
// clip and its reset.
TEST_F(BackEndTest, ScreenColourRowsAndClip) {
  const OutputBackEnd& backEnd = Begin(Target::Screen);
  backEnd.setColor(&device_, " K", 3, kBlue);
  backEnd.drawSegment(&device_, 0, 0, 5, 5);
  backEnd.paintSelectedRow(&device_, kRed, kBlue, " k", 3, WindowRect{0, 10, 50, 20});
  backEnd.drawText(&device_, 1, 19, 0, "sel", 8);
  // Takes its colours in the same order as the selected row but uses them the other way round:
  // blue fills the row and red is left for the text.
  backEnd.paintPlainRow(&device_, kRed, kBlue, " k", 3, WindowRect{0, 20, 50, 30});
  backEnd.drawText(&device_, 1, 29, 0, "plain", 8);
  backEnd.setClip(&device_, 1, 2, 3, 4);
  backEnd.clearClip(&device_);
  const auto& ops = Drawn();
  // Stops the test here if an operation is absent, before the indexing below could run past the
  // end of the log.
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[0].pen, 0x0000FFu);
  EXPECT_EQ(ops[1].kind, plat::DrawOp::Rectangle);
  EXPECT_EQ(ops[1].brush, 0xFF0000u);
  EXPECT_EQ((std::vector<int>{ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}),
            (std::vector<int>{0, 10, 50, 20}));
  EXPECT_EQ(ops[2].textColor, 0x0000FFu);  // selected: text in the background colour
  EXPECT_EQ(ops[3].brush, 0x0000FFu);      // plain: the row repainted in the background
  EXPECT_EQ(ops[4].textColor, 0xFF0000u);
  EXPECT_EQ(ops[5].kind, plat::DrawOp::Clip);
  EXPECT_EQ((std::vector<int>{ops[5].x1, ops[5].y1, ops[5].x2, ops[5].y2}),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ops[6].kind, plat::DrawOp::ResetClip);
}

// ---------------------------------------------------------------- bars

struct BarRow {
  const char* name;
  double left;
  // A bar fits when its right edge is not beyond this, apart from rounding. From 10 in steps of 20
  // the edges are 30, 50 and 70, so 45 admits one bar and 70 all three. Adding 0.1 three times
  // gives slightly more than 0.3, yet the third bar must be drawn; a limit of 0.99 against an edge
  // of 1.0 is a real shortfall and drops the tenth.
  double rightLimit;
  double binWidth;
  std::vector<double> values;  // bins 1 .. n
  int drawn;                   // bars that fit
};

// Rows whose edges, summed bar by bar, pass the right limit by a rounding
// error and lost the last bin; and rows that truly end inside a bar.
const BarRow kBarRows[] = {
    {"no bins", 10, 200, 20, {}, 0},
    {"limit inside the second bar", 10, 45, 20, {1, 2, 3}, 1},
    {"limit on the last edge", 10, 70, 20, {1, 2, 3}, 3},
    {"tenths", 0, 0.3, 0.1, {1, 1, 1}, 3},
    {"300 over 18 bins", 40, 340, 300.0 / 18, std::vector<double>(18, 1.0), 18},
    {"300 over 73 bins", 40, 340, 300.0 / 73, std::vector<double>(73, 1.0), 73},
    {"a hundredth short of the last edge", 0, 0.99, 0.1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
};

// Puts one extra bin before and one after the values, so value i lands in bin i + 1. An empty list
// still gives those two bins.
std::vector<HistogramBin> BinsOf(const std::vector<double>& values) {
  std::vector<HistogramBin> bins(values.size() + 2);
  bins[0].value = 1e6;  // the underflow bin is never drawn
  for (std::size_t i = 0; i < values.size(); ++i) bins[i + 1].value = values[i];
  // The bin past the last value gets the same huge count, so reading one bin too far would not
  // pass for a small bar.
  bins.back().value = 1e6;
  return bins;
}

TEST_F(BackEndTest, BarsStopAtTheFirstBarBeyondTheRightLimit) {
  for (const BarRow& row : kBarRows) {
    SCOPED_TRACE(row.name);
    std::vector<HistogramBin> bins = BinsOf(row.values);
    // Counts the real bins only, without the two extra ones in the vector.
    device_.binCount = static_cast<std::int32_t>(row.values.size());
    device_.binWidth = row.binWidth;
    device_.countScale = 1;
    const std::size_t drawn = static_cast<std::size_t>(row.drawn);

    // The numbers after the device are left edge, baseline, right limit and top limit. Each shape
    // gets a fresh Begin, so the sizes below count one call's output.
    Begin(Target::Screen).drawFilledBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    EXPECT_EQ(Drawn().size(), drawn) << "screen filled";
    Begin(Target::Screen).drawFramedBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    EXPECT_EQ(Drawn().size(), drawn) << "screen framed";
    Begin(Target::Screen).drawOutlineBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    // Each bar adds its rise and its top, and one last line goes down to the baseline: three bars
    // give 7 lines, and no bars still give 1.
    EXPECT_EQ(Drawn().size(), 2 * drawn + 1) << "screen outline";
    Begin(Target::Illustrator).drawFilledBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    EXPECT_EQ(CountLines(Written(), "F"), drawn) << "Illustrator filled";
    Begin(Target::Illustrator).drawFramedBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    EXPECT_EQ(CountLines(Written(), "S"), drawn) << "Illustrator framed";
    Begin(Target::Illustrator).drawOutlineBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    // One move, two lines for each bar, the line back to the baseline, the width and the stroke:
    // one bar gives 6 lines, none gives 4.
    EXPECT_EQ(Written().size(), 2 * drawn + 4) << "Illustrator outline";
    Begin(Target::Eps).drawFramedBars(&device_, row.left, 100, row.rightLimit, 0, bins.data());
    // The scale is 1.5 here, yet the count equals the screen's: whether a bar fits is decided in
    // device coordinates. Filled EPS bars are one polygon with a single fill, so they cannot be
    // counted this way.
    EXPECT_EQ(CountLines(Written(), "stroke"), drawn) << "EPS framed";
  }
}

TEST_F(BackEndTest, BarShapesOnEveryDevice) {
  // Bars of 20 from x = 10 on the baseline 100, limit 45: the second bar does
  // not fit; the first is 30 counts high, cut at the top limit 80.
  std::vector<HistogramBin> bins = BinsOf({30, 5, 1});
  device_.binCount = 3;
  device_.binWidth = 20;
  device_.countScale = 1;
  // Replaces the fixture's 1.5, so EPS and Illustrator coordinates agree and only the flip about
  // 300 remains.
  device_.scale = 1;

  // 30 counts would reach y = 100 - 30 = 70, above the limit, so the top is 80. In a file the
  // baseline 100 becomes 200 and the top 80 becomes 220.
  Begin(Target::Screen).drawFilledBars(&device_, 10, 100, 45, 80, bins.data());
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ((std::vector<int>{Drawn()[0].x1, Drawn()[0].y1, Drawn()[0].x2, Drawn()[0].y2}),
            (std::vector<int>{10, 80, 30, 100}));
  EXPECT_FALSE(Drawn()[0].hollow);

  // Three lines: up at x = 10, across at the cut height, and down at x = 30. The second bar, which
  // does not fit, leaves no step.
  Begin(Target::Screen).drawOutlineBars(&device_, 10, 100, 45, 80, bins.data());
  ASSERT_EQ(Drawn().size(), 3u);
  EXPECT_EQ((std::vector<int>{Drawn()[0].x1, Drawn()[0].y1, Drawn()[0].x2, Drawn()[0].y2}),
            (std::vector<int>{10, 100, 10, 80}));
  EXPECT_EQ((std::vector<int>{Drawn()[2].x2, Drawn()[2].y2}), (std::vector<int>{30, 100}));

  Begin(Target::Illustrator).drawFilledBars(&device_, 10, 100, 45, 80, bins.data());
  EXPECT_EQ(Written(), (std::vector<std::string>{"10.000 200.000 m", "10.000 220.000 l",
                                                 "30.000 220.000 l", "30.000 200.000 l",
                                                 "10.000 200.000 l", "F"}));

  // The EPS polygon rises to the second bar at the first bar's right edge and
  // runs to the limit on the baseline.
  Begin(Target::Eps).drawFilledBars(&device_, 10, 100, 45, 80, bins.data());
  // The fourth point is the height of the second bar, 5 counts: y = 95, written as 205. The next
  // one is the right limit 45 on the baseline, not the bar's own right edge at 50.
  EXPECT_EQ(Written(), (std::vector<std::string>{"10.000 200.000 moveto", "10.000 220.000 lineto",
                                                 "30.000 220.000 lineto", "30.000 205.000 lineto",
                                                 "45.000 200.000 lineto", "10.000 200.000 lineto",
                                                 "fill"}));

  // Unlike the filled polygon, the outline ignores the bar that does not fit and returns to the
  // baseline at x = 30.
  Begin(Target::Eps).drawOutlineBars(&device_, 10, 100, 45, 80, bins.data());
  EXPECT_EQ(Written(), (std::vector<std::string>{"10.000 200.000 moveto", "10.000 220.000 lineto",
                                                 "30.000 220.000 lineto", "30.000 200.000 lineto",
                                                 "0.25 setlinewidth", "stroke"}));
}

TEST_F(BackEndTest, OutlineOfNoBarsIsTheLineFromTheLeftToItself) {
  device_.binCount = 0;
  device_.binWidth = 20;
  std::vector<HistogramBin> bins = BinsOf({});
  // The one line that is left has no length: both ends are the left edge on the baseline.
  Begin(Target::Screen).drawOutlineBars(&device_, 10, 100, 200, 0, bins.data());
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ((std::vector<int>{Drawn()[0].x1, Drawn()[0].y1, Drawn()[0].x2, Drawn()[0].y2}),
            (std::vector<int>{10, 100, 10, 100}));
  Begin(Target::Illustrator).drawOutlineBars(&device_, 10, 100, 200, 0, bins.data());
  EXPECT_EQ(Written(), (std::vector<std::string>{"10.000 200.000 m", "10.000 200.000 l", "0.25 w",
                                                 "S"}));
}

// ---------------------------------------------------------------- fit curves

TEST_F(BackEndTest, FitCurvesHaveOnePointPerBinAtItsMiddle) {
  // Two ticks of three bins make 6 bins. Each is 3e-12 / 3 = 1e-12 wide in data units and 10 wide
  // on the device, and xScale states the same ratio. The middles run from -4.5e-12 to 0.5e-12,
  // placing the term's centre, -2e-12, midway between the third and the fourth.
  AmplitudeHistogram histogram{};
  histogram.origin = -5e-12;
  histogram.tickCount = 2;
  histogram.binsPerTick = 3;
  histogram.tickStep = 3e-12;
  histogram.binWidth = 10;
  histogram.xScale = 10 / 1e-12;
  histogram.countScale = 40;
  histogram.termCount = 1;
  histogram.terms[0].weight = 1;
  histogram.terms[0].current = -2e-12;
  histogram.terms[0].stdDev = 1e-12;
  histogram.terms[0].countWeight = 10;

  Begin(Target::Illustrator).drawSweepFitCurve(&device_, &histogram, 5, 0, 250, 0, 1);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    // The middles of the bins, counted from the left edge 5: 10, 20 and so on up to 60.
    double x = 5 + (i + 0.5) * 10;
    // The height comes from the same function the curve is built on, so this part checks the
    // placement, the flip and the path operators, not the fit formula itself.
    double y = ComputeSweepFitResidual(&histogram, -5e-12 + (i + 0.5) * 1e-12, 250, 0, 40, 0, 1);
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %.3f %s", x, 300 - y, i == 0 ? "m" : "l");
    expected.push_back(line);
  }
  expected.push_back("0.25 w");
  expected.push_back("S");
  EXPECT_EQ(Written(), expected);

  // A peak far above the plot is cut off at the plot's top: on the screen
  // the curve runs up to it and on from where it comes back, and in a file
  // each piece is a path of its own.
  histogram.countScale = 400;
  // Gives the height at the middle of bin i. The histogram is captured by reference, but the count
  // scale is passed by hand and must match the 400 set above.
  const auto y = [&](int i) { return ComputeSelectionFitResidual(&histogram, -4.5e-12 + i * 1e-12, 250, 0, 400, 0, 1); };
  // Confirms the shape the next checks rely on. The first and last middles lie 2.5 standard
  // deviations from the peak and are inside the plot; bins 1 and 4 lie 1.5 away and are above its
  // top, where y is negative.
  ASSERT_GT(y(0), 0);
  ASSERT_LT(y(1), 0);
  ASSERT_LT(y(4), 0);
  ASSERT_GT(y(5), 0);
  Begin(Target::Screen).drawSelectionFitCurve(&device_, &histogram, 5, 0, 250, 0, 1);
  // One line climbs from the first point to the top and one comes down to the last point. Nothing
  // joins them along the top edge.
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0].x1, 10);
  EXPECT_EQ(Drawn()[0].y1, static_cast<int>(y(0)));
  EXPECT_EQ(Drawn()[0].y2, 0);
  EXPECT_EQ(Drawn()[1].y1, 0);
  EXPECT_EQ(Drawn()[1].x2, 60);
  EXPECT_EQ(Drawn()[1].y2, static_cast<int>(y(5)));
  // Both ends of each line have to stay between the top at 0 and the baseline at 250.
  for (const plat::DrawOp& op : Drawn()) {
    EXPECT_GE(std::min(op.y1, op.y2), 0);
    EXPECT_LE(std::max(op.y1, op.y2), 250);
  }
  // Two pieces mean two moves and two strokes; a single path would draw a line between the points
  // where the curve leaves and returns.
  Begin(Target::Eps).drawSweepFitCurve(&device_, &histogram, 5, 0, 250, 0, 1);
  std::vector<std::string> lines = Written();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "stroke"), 2);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("moveto") != std::string::npos; }),
            2);
  // Beyond any height (a term whose curve is not a number) nothing is drawn.
  histogram.terms[0].countWeight = NAN;
  Begin(Target::Screen).drawSweepFitCurve(&device_, &histogram, 5, 0, 250, 0, 1);
  EXPECT_TRUE(Drawn().empty());
  // Empty means that no width line and no stroke are written either when the path has no points.
  Begin(Target::Illustrator).drawSweepFitCurve(&device_, &histogram, 5, 0, 250, 0, 1);
  EXPECT_TRUE(Written().empty());
}

// ---------------------------------------------------------------- write status

TEST_F(BackEndTest, AfterTheFirstFailedWriteEveryEntryReportsAFailure) {
  std::vector<HistogramBin> bins = BinsOf({1, 2});
  device_.binCount = 2;
  device_.binWidth = 5;
  device_.countScale = 1;
  // The entries that write to a file. clearClip is left out because it writes nothing there, as
  // the EPS case in the first test shows, so it has no failure to report.
  const std::function<void(const OutputBackEnd&, OutputDevice*)> entries[] = {
      [](const OutputBackEnd& b, OutputDevice* d) { b.moveTo(d, 1, 2); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.lineTo(d, 1, 2); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.strokePath(d); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.drawSegment(d, 1, 2, 3, 4); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.setClip(d, 1, 2, 3, 4); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.setColor(d, " K", 3, kRed); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.drawText(d, 1, 2, 2, "x", 2); },
      [&](const OutputBackEnd& b, OutputDevice* d) { b.drawFilledBars(d, 0, 9, 99, 0, bins.data()); },
      [&](const OutputBackEnd& b, OutputDevice* d) { b.drawFramedBars(d, 0, 9, 99, 0, bins.data()); },
      [&](const OutputBackEnd& b, OutputDevice* d) { b.drawOutlineBars(d, 0, 9, 99, 0, bins.data()); },
      [](const OutputBackEnd& b, OutputDevice* d) { b.frameRect(d, 1, 2, 3, 4); },
      [](const OutputBackEnd& b, OutputDevice* d) {
        b.paintSelectedRow(d, kRed, kBlue, " k", 3, WindowRect{0, 0, 4, 4});
      },
  };
  for (Target target : {Target::Illustrator, Target::Eps}) {
    SCOPED_TRACE(TargetName(target));
    const OutputBackEnd& backEnd = Begin(target);
    bool eps = target == Target::Eps;
    // The one line that is written in full before the limit applies. EPS gets 1.5 and 3 and
    // Illustrator 1 and 2, so both write the point 1 298.
    const std::string kept = Lines({eps ? "1.000 298.000 lineto" : "1.000 298.000 l"});
    backEnd.lineTo(&device_, eps ? 1.5 : 1, eps ? 3 : 2);
    ASSERT_EQ(device_.status, 0);
    {
      // The limit equals the bytes already in the file, so the very next byte fails. The block
      // ends the limit's lifetime before the loop: the failures there come from the lost file, not
      // from the limit.
      FileSizeLimit limit(kept.size());
      backEnd.drawSegment(&device_, 0, 0, 1, 1);
    }
    EXPECT_EQ(device_.status, EFBIG);
    // The failed write also gives up the handle, so later entries have nothing to write to.
    EXPECT_EQ(device_.postScriptFile, kNoFileHandle);
    for (const auto& entry : entries) {
      // Cleared each time so that an entry has to report the failure itself instead of passing on
      // the status of the one before.
      device_.status = 0;
      entry(backEnd, &device_);
      EXPECT_NE(device_.status, 0);
    }
    // Neither a part of the failed segment nor anything from the later entries may reach the file.
    EXPECT_EQ(Contents("out.ps"), kept);
  }
}

TEST_F(BackEndTest, AStrokeKeepsTheErrorOfItsFailedWidthLine) {
  for (Target target : {Target::Illustrator, Target::Eps}) {
    SCOPED_TRACE(TargetName(target));
    const OutputBackEnd& backEnd = Begin(target);
    {
      // With no bytes allowed, the width line, the first thing a stroke writes, already fails. The
      // stroke operator after it must not replace EFBIG with an error of its own.
      FileSizeLimit limit(0);
      backEnd.strokePath(&device_);
    }
    EXPECT_EQ(device_.status, EFBIG);
    EXPECT_EQ(Contents("out.ps"), "");
  }
}

}  // namespace
