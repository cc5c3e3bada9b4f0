// Pictures drawn through the file back-ends, read back by Ghostscript.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/histogram.h"
#include "analysis/output_backend.h"
#include "common/output/postscript.h"
#include "analysis_windows/output_tables.h"
#include "tests/common/output/output_fixture.h"
#include "tests/support/output/ghostscript.h"

namespace {

constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kGrey{32768, 32768, 32768};
// With a scale of 1 these are both device units and points, so the picture's size and the page box
// use the same numbers.
constexpr double kWidth = 360;
constexpr double kHeight = 180;
// Parentheses and the backslash have a meaning inside a PostScript string. The text reads back
// unchanged only if they were escaped when written.
const char kOddText[] = "a(b)c\\d";

class GhostscriptReadBackTest : public OutputFolderTest {
 protected:
  // Opens no file: each test opens its own and must write the header before it draws.
  void SetUp() override {
    OutputFolderTest::SetUp();
    device_ = OutputDevice{};
    std::strcpy(device_.fontName, "Helvetica");
    device_.fontSize = 12;
    device_.lineWidth = 1.5;
    device_.scale = 1;
    device_.pageHeight = kHeight;
  }

  // Something of every kind of mark, inside the picture with a margin.
  void DrawPicture(const OutputBackEnd& b) {
    // Four real bins between two empty end bins. The counts 10 to 40 at a scale of 2 give heights
    // of 20 to 80, so the tallest bar reaches y = 70 and is not cut at 40; the last one ends at x
    // = 120, well inside 200.
    std::vector<HistogramBin> bins(6);
    for (int i = 1; i <= 4; ++i) bins[i].value = 10.0 * i;
    device_.binCount = 4;
    device_.binWidth = 20;
    device_.countScale = 2;
    b.setClip(&device_, 10, 10, 350, 170);
    b.setColor(&device_, " K", 3, kRed);
    b.drawSegment(&device_, 20, 20, 340, 20);
    b.frameRect(&device_, 20, 30, 340, 160);
    // In Illustrator the two operators set separate fill and stroke colours, so later strokes stay
    // red. EPS has one current colour, and everything from here on is grey.
    b.setColor(&device_, " k", 3, kGrey);
    b.drawFilledBars(&device_, 40, 150, 200, 40, bins.data());
    b.drawOutlineBars(&device_, 40, 150, 200, 40, bins.data());
    b.moveTo(&device_, 220, 150);
    b.lineTo(&device_, 260, 60);
    b.lineTo(&device_, 300, 150);
    b.strokePath(&device_);
    b.drawText(&device_, 220, 50, 0, kOddText, 32);
    // Right-aligned text in EPS calls right_show, so that procedure has to be in the file before
    // this picture is drawn.
    b.drawText(&device_, 330, 140, 2, "right", 32);
  }

  static void ExpectMarksInside(const std::string& path, PictureFormat format) {
    // A failed ASSERT in this helper leaves only the helper; the calling test goes on with its
    // remaining checks.
    PageBox declared, marks;
    ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
    ASSERT_TRUE(GhostscriptMarksBox(path, format, &marks));
    EXPECT_GE(marks.left, declared.left);
    EXPECT_GE(marks.bottom, declared.bottom);
    EXPECT_LE(marks.right, declared.right);
    EXPECT_LE(marks.top, declared.top);
    // The marks fill most of the declared box: it is not just large.
    EXPECT_GT(marks.right - marks.left, 0.8 * (declared.right - declared.left));
    // The frame spans x from 20 to 340 and the marks y from 20 to 160. In a box of 360 by 180 that
    // is about 0.89 of the width and 0.78 of the height, above both thresholds.
    EXPECT_GT(marks.top - marks.bottom, 0.6 * (declared.top - declared.bottom));
  }

  OutputDevice device_{};
};

TEST_F(GhostscriptReadBackTest, AnEpsPictureReadsBackWhole) {
  OutputBackEnd eps{};
  FillEpsBackEnd(&eps);
  std::int32_t box[4];
  GetEpsPictureBoundingBox(static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight), box);
  device_.postScriptFile = Open("picture.eps");
  ASSERT_EQ(WriteEpsHeader(&device_.postScriptFile, box), 0);
  // Comes after the header and before the first mark, because an interpreter runs the file in
  // order and must know right_show before it is called.
  ASSERT_EQ(WriteEpsRightShowProc(&device_.postScriptFile), 0);
  DrawPicture(eps);
  // Checked before the trailer, so a failed drawing write is reported as such.
  ASSERT_EQ(device_.status, 0);
  ASSERT_EQ(WriteEpsTrailer(&device_.postScriptFile), 0);

  std::string path = Path("picture.eps");
  EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Eps), 0);
  ExpectMarksInside(path, PictureFormat::Eps);
  std::string text = GhostscriptText(path, PictureFormat::Eps);
  EXPECT_NE(text.find(kOddText), std::string::npos) << text;
  // Found only if right_show was defined and really showed the string.
  EXPECT_NE(text.find("right"), std::string::npos) << text;
}

TEST_F(GhostscriptReadBackTest, AnIllustratorPictureReadsBackBehindTheOperatorProlog) {
  OutputBackEnd illustrator{};
  FillIllustratorBackEnd(&illustrator);
  const std::int32_t box[4] = {0, 0, static_cast<std::int32_t>(kWidth),
                               static_cast<std::int32_t>(kHeight)};
  device_.postScriptFile = Open("picture.ai");
  // The same box is passed for both box arguments.
  ASSERT_EQ(WriteIllustratorHeader(device_.postScriptFile, box, box), 0);
  DrawPicture(illustrator);
  ASSERT_EQ(device_.status, 0);
  ASSERT_EQ(WriteIllustratorTrailer(&device_.postScriptFile), 0);

  std::string path = Path("picture.ai");
  EXPECT_EQ(GhostscriptNullpageExit(path, PictureFormat::Illustrator), 0);
  ExpectMarksInside(path, PictureFormat::Illustrator);
  std::string text = GhostscriptText(path, PictureFormat::Illustrator);
  EXPECT_NE(text.find(kOddText), std::string::npos) << text;
}

// Windows scale what they draw from the data: a recording of extreme finite
// values puts marks at coordinates of up to 309 digits, which an interpreter
// cannot read as numbers. Both kinds of file still read whole.
TEST_F(GhostscriptReadBackTest, ExtremeFiniteCoordinatesStillReadWhole) {
  // The last value is the largest finite double. Each one is finite, so the rule that writes 0 for
  // NaN and infinity does not cover them.
  constexpr double kHuge[] = {3.4e38, 1e300, 1.7976931348623157e308};
  struct Kind {
    const char* file;
    PictureFormat format;
    void (*fill)(OutputBackEnd*);
  } kinds[] = {{"extreme.eps", PictureFormat::Eps, FillEpsBackEnd},
               {"extreme.ai", PictureFormat::Illustrator, FillIllustratorBackEnd}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.file);
    OutputBackEnd b{};
    kind.fill(&b);
    std::int32_t box[4];
    GetEpsPictureBoundingBox(static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight), box);
    device_.postScriptFile = Open(kind.file);
    if (kind.format == PictureFormat::Eps) {
      ASSERT_EQ(WriteEpsHeader(&device_.postScriptFile, box), 0);
      ASSERT_EQ(WriteEpsRightShowProc(&device_.postScriptFile), 0);
    } else {
      // Text in this format uses its own operators, so no right_show procedure is written.
      ASSERT_EQ(WriteIllustratorHeader(device_.postScriptFile, box, box), 0);
    }
    b.setClip(&device_, 10, 10, 350, 170);
    b.setColor(&device_, " K", 3, kRed);
    for (double huge : kHuge) {
      b.drawSegment(&device_, 20, 20, huge, 20);
      b.drawSegment(&device_, -huge, 40, 340, 40);
      b.moveTo(&device_, 20, -huge);
      b.lineTo(&device_, 200, 100);
      b.lineTo(&device_, huge, -huge);
      b.strokePath(&device_);
      b.frameRect(&device_, -huge, -huge, huge, huge);
      b.drawText(&device_, huge, -huge, 0, "far", 32);
    }
    // The line width is a number in the file too and has to stay readable at an extreme value.
    device_.lineWidth = 1e300;
    b.drawSegment(&device_, 20, 60, 40, 60);
    // Put back because both kinds share the device; the second would otherwise start with the huge
    // width.
    device_.lineWidth = 1.5;
    ASSERT_EQ(device_.status, 0);
    ASSERT_EQ(kind.format == PictureFormat::Eps ? WriteEpsTrailer(&device_.postScriptFile)
                                                : WriteIllustratorTrailer(&device_.postScriptFile),
              0);
    const std::string path = Path(kind.file);
    const GhostscriptRun run = RunGhostscript(path, kind.format, "nullpage");
    // An exit code of 0 means the interpreter reached the end without an error; otherwise its
    // output is shown with the failure.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  }
}

// The second clip overlaps the first only from 50 to 100 in x and y. If it replaced the first,
// marks would reach 200 in device coordinates.
TEST_F(GhostscriptReadBackTest, EpsClipsNarrowEachOther) {
  OutputBackEnd eps{};
  FillEpsBackEnd(&eps);
  std::int32_t box[4];
  GetEpsPictureBoundingBox(300, 300, box);
  device_.pageHeight = 300;
  device_.postScriptFile = Open("clip.eps");
  ASSERT_EQ(WriteEpsHeader(&device_.postScriptFile, box), 0);
  eps.setClip(&device_, 10, 10, 100, 100);
  eps.setClip(&device_, 50, 50, 200, 200);
  // One bar as wide as the page and cut at its top edge covers everything, so the box of the marks
  // is the box of the clip.
  std::vector<HistogramBin> bins(3);
  bins[1].value = 1000;
  device_.binCount = 1;
  device_.binWidth = 300;
  device_.countScale = 1;
  eps.drawFilledBars(&device_, 0, 300, 300, 0, bins.data());
  ASSERT_EQ(WriteEpsTrailer(&device_.postScriptFile), 0);

  PageBox marks;
  ASSERT_TRUE(GhostscriptMarksBox(Path("clip.eps"), PictureFormat::Eps, &marks));
  // Device 50..100 in both directions; y flipped about 300; 30 points in.
  EXPECT_NEAR(marks.left, 80, 1);
  // The right edge is 100 + 30 = 130. Vertically, device 100 gives 300 - 100 + 30 = 230 for the
  // bottom and 50 gives 280 for the top.
  EXPECT_NEAR(marks.right, 130, 1);
  EXPECT_NEAR(marks.bottom, 230, 1);
  EXPECT_NEAR(marks.top, 280, 1);
}

}  // namespace
