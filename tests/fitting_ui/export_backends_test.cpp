// The fitting program's Illustrator and EPS back-ends: the lines of the
// entries only this program writes, whole pictures read back by Ghostscript,
// and a write that fails part way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/output/postscript.h"
#include "fitting/window_blocks.h"
#include "fitting_ui/fit_backends.h"
#include "tests/common/output/output_fixture.h"
#include "tests/support/output/ghostscript.h"
#include "tests/support/output/write_failure.h"

namespace {

// Exercises two tables of drawing functions, one per file format, that are called alike and share
// one output device. The device carries all state between calls: the file handle, the first error,
// the page height and scale behind the coordinates, and the bar layout. Single entries are
// compared line by line with expected text. A whole picture instead needs a header before the
// drawing and a trailer after it, and is judged by what Ghostscript finds on the page.
enum class Format { Illustrator, Eps };

class FitFileBackEndTest : public OutputFolderTest {
 protected:
  void SetUp() override {
    OutputFolderTest::SetUp();
    FillFitIllustratorBackEnd(&illustrator_);
    FillFitEpsBackEnd(&eps_);
    // These values reappear in the expected lines: the font name and size in the EPS label, 1.5 as
    // "1.50 setlinewidth", and the page height of 100 in each flipped y, so that 10 is written as
    // 90.
    std::strcpy(device_.fontName, "Helvetica");
    device_.fontSize = 12;
    device_.lineWidth = 1.5;
    device_.scale = 1;
    device_.pageHeight = 100;
  }
  const FitOutputBackEnd& Table(Format f) const { return f == Format::Eps ? eps_ : illustrator_; }

  // The lines one drawing writes into a file of its own.
  std::string Written(const std::string& name, const std::function<void()>& draw) {
    device_.postScriptFile = Open(name);
    // A status left over from an earlier failure would make the entries write nothing.
    device_.status = 0;
    draw();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_EQ(device_.status, 0);
    CloseFileHandle(device_.postScriptFile);
    // Forgetting the handle keeps a later draw from using one that is already closed.
    device_.postScriptFile = kNoFileHandle;
    return Contents(name);
  }

  FitOutputBackEnd illustrator_{};
  FitOutputBackEnd eps_{};
  FitOutputDevice device_{};
};

TEST_F(FitFileBackEndTest, EveryEntryIsFilled) {
  for (const FitOutputBackEnd* t : {&illustrator_, &eps_}) {
    // Views the table as a plain array of function pointers, which holds only while its first 15
    // members are all such pointers. The pointers are compared with null and not called through
    // this type.
    const auto* slots = reinterpret_cast<void (*const*)()>(t);
    for (int i = 0; i < 15; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  }
  // Starting from -1 shows that the entry itself stored the zero.
  double size = -1;
  illustrator_.QueryFitPixelSize(&device_, &size);
  EXPECT_EQ(size, 0.0);
  size = -1;
  eps_.QueryFitPixelSize(&device_, &size);
  EXPECT_EQ(size, 0.0);
}

// The entries this program adds to the shared primitives, line by line.
// Illustrator flips y about the page height; EPS also divides by the scale.
TEST_F(FitFileBackEndTest, TheProgramsOwnEntriesWriteTheirLines) {
  // The curve cases capture this by reference, so it has to outlive the loop that runs them. One
  // tick of three bins, 10 wide, gives three points; from a left edge of 20 they fall at 25, 35
  // and 45. With no components the curve stays on the base line, 100 - 70 = 30.
  FitAmplitudeHistogramData amplitude{};
  amplitude.ticks = 1;
  amplitude.binsPerTick = 3;
  amplitude.barWidth = 10;
  amplitude.unitsPerAmplitude = 1;
  struct Case {
    const char* name;
    Format format;
    double scale;
    std::function<void(const FitOutputBackEnd&, FitOutputDevice*)> draw;
    std::string lines;
  };
  // A marker takes y before x, while the clip and the label take x first. For the marker at 20, 10
  // of size 4, the centre is x 10 and y 100 - 20 = 80, and the corners lie 2 to each side. At
  // scale 2 the EPS centre is 10 / 2 = 5 and 100 - 20 / 2 = 90: the page height itself is not
  // divided.
  const std::vector<Case> cases = {
      {"marker.ai", Format::Illustrator, 1, [](auto& t, auto* d) { t.DrawFitMarker(d, 20, 10, 4); },
       Lines({"8.000 82.000 m", "12.000 82.000 l", "12.000 78.000 l", "8.000 78.000 l", "8.000 82.000 l", "F"})},
      // A marker of no size is still a square of five equal corners.
      {"marker.eps", Format::Eps, 2, [](auto& t, auto* d) { t.DrawFitMarker(d, 20, 10, 0); },
       Lines({"5.000 90.000 moveto", "5.000 90.000 lineto", "5.000 90.000 lineto", "5.000 90.000 lineto",
              "5.000 90.000 lineto", "fill"})},
      // The Illustrator clip opens a group that the exporter closes.
      {"clip.ai", Format::Illustrator, 1, [](auto& t, auto* d) { t.BeginFitClip(d, 0, 10, 50, 60); },
       Lines({"q", "0.000 90.000 m", "50.000 90.000 l", "50.000 40.000 l", "0.000 40.000 l", "0.000 90.000 l", "h",
              "W", "n"})},
      {"clip.eps", Format::Eps, 1, [](auto& t, auto* d) { t.BeginFitClip(d, 0, 10, 50, 60); },
       Lines({"0.000 90.000 moveto", "50.000 90.000 lineto", "50.000 40.000 lineto", "0.000 40.000 lineto",
              "0.000 90.000 lineto", "clip", "newpath"})},
      // Fit curves: one point per bin at its middle, and no width line.
      {"curve.ai", Format::Illustrator, 1,
       [&](auto& t, auto* d) { t.DrawAmplitudeFitCurve(d, &amplitude, 20, 10, 70, 0, 0); },
       Lines({"25.000 30.000 m", "35.000 30.000 l", "45.000 30.000 l", "S"})},
      {"curve.eps", Format::Eps, 1,
       [&](auto& t, auto* d) { t.DrawAmplitudeFitCurve(d, &amplitude, 20, 10, 70, 0, 0); },
       Lines({"25.000 30.000 moveto", "35.000 30.000 lineto", "45.000 30.000 lineto", "stroke"})},
      // EPS text: the font lines, then the text right-aligned at x.
      {"label.eps", Format::Eps, 1, [](auto& t, auto* d) { t.DrawFitLabel(d, 40, 30, 2, "a(b", 8); },
       Lines({"/Helvetica findfont", "12 scalefont setfont", "40.000 70.000", "(a\\(b) right_show"})},
      {"color.eps", Format::Eps, 1, [](auto& t, auto* d) { t.SetFitDrawColor(d, " K", 2, RgbColor{65535, 0, 0}); },
       Lines({"0.000 1.000 1.000 0.000 setcmykcolor"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The device is shared by the cases, so a scale of 2 would otherwise carry over into the next
    // one.
    device_.scale = c.scale;
    EXPECT_EQ(Written(c.name, [&] { c.draw(Table(c.format), &device_); }), c.lines);
  }
}

TEST_F(FitFileBackEndTest, HistogramBarsReadTheDisplayValuesOfBinsOneToCount) {
  // Bin 0 and the bin after the count are never drawn.
  FitHistogramBin bins[4] = {{0, 500, 0}, {10, 10, 0}, {20, 20, 0}, {0, 500, 0}};
  device_.binCount = 2;
  device_.barWidth = 10;
  device_.unitsPerCount = 1;
  // The base line is 100 - 80 = 20. Bin 1 covers x 20 to 30 and rises 10 to y 30; bin 2 covers 30
  // to 40 and rises 20 to y 40. Each bar is a closed path with its own fill.
  EXPECT_EQ(Written("bars.ai", [&] { illustrator_.FillFitHistogramBars(&device_, 20, 80, 90, 10, bins); }),
            Lines({"20.000 20.000 m", "20.000 30.000 l", "30.000 30.000 l", "30.000 20.000 l", "20.000 20.000 l", "F",
                   "30.000 20.000 m", "30.000 40.000 l", "40.000 40.000 l", "40.000 20.000 l", "30.000 20.000 l",
                   "F"}));
  // The outline is a single staircase over both bars, left open along the base line, and unlike
  // the fit curves it sets its line width.
  EXPECT_EQ(Written("bars.eps", [&] { eps_.OutlineFitHistogramBars(&device_, 20, 80, 90, 10, bins); }),
            Lines({"20.000 20.000 moveto", "20.000 30.000 lineto", "30.000 30.000 lineto", "30.000 40.000 lineto",
                   "40.000 40.000 lineto", "40.000 20.000 lineto", "1.50 setlinewidth", "stroke"}));
}

// Something through every entry, as a window's drawer would, inside a clip.
void DrawFitPicture(const FitOutputBackEnd& b, FitOutputDevice* d) {
  // Six bins for a count of four: the first and last are the unread ends.
  static FitHistogramBin bins[6] = {{0, 0, 0}, {10, 10, 0}, {25, 25, 0}, {40, 40, 0}, {15, 15, 0}, {0, 0, 0}};
  d->binCount = 4;
  d->barWidth = 30;
  d->unitsPerCount = 2;
  // In the Illustrator form this leaves a "q" group open, which the caller has to close after the
  // drawing.
  b.BeginFitClip(d, 5, 5, 355, 175);
  b.SetFitDrawColor(d, " K", 2, RgbColor{0, 0, 65535});
  b.DrawFitSegment(d, 20, 20, 340, 20);
  b.FrameFitBox(d, 20, 30, 340, 160);
  b.SetFitDrawColor(d, " k", 2, RgbColor{32768, 32768, 32768});
  b.FillFitHistogramBars(d, 40, 150, 200, 40, bins);
  b.FrameFitHistogramBars(d, 40, 150, 200, 40, bins);
  b.OutlineFitHistogramBars(d, 40, 150, 200, 40, bins);
  b.MoveFitPenTo(d, 220, 150);
  b.DrawFitLineTo(d, 260, 60);
  b.StrokeFitPath(d);
  // y comes first here too: 100 down and 300 across. Swapped, the marker would fall below a page
  // 180 high.
  b.DrawFitMarker(d, 100, 300, 6);
  b.DrawFitLabel(d, 230, 50, 0, "Count", 16);
  // Right-aligned, so the text ends at x 330, inside the clip's edge at 355. Its parentheses need
  // escaping in a PostScript string.
  b.DrawFitLabel(d, 330, 140, 2, "Amplitude (pA)", 16);
}

TEST_F(FitFileBackEndTest, WholePicturesReadBackInGhostscript) {
  // Must match the height of both boxes below, or the flipped y values would miss the declared
  // page.
  device_.pageHeight = 180;
  {
    std::int32_t box[4];
    GetEpsPictureBoundingBox(360, 180, box);
    device_.postScriptFile = Open("picture.eps");
    ASSERT_EQ(WriteEpsHeader(&device_.postScriptFile, box), 0);
    // Defines the right_show that right-aligned labels call, so it has to precede the drawing.
    ASSERT_EQ(WriteEpsRightShowProc(&device_.postScriptFile), 0);
    DrawFitPicture(eps_, &device_);
    ASSERT_EQ(device_.status, 0);
    ASSERT_EQ(WriteEpsTrailer(&device_.postScriptFile), 0);
  }
  {
    const std::int32_t box[4] = {0, 0, 360, 180};
    device_.postScriptFile = Open("picture.ai");
    ASSERT_EQ(WriteIllustratorHeader(device_.postScriptFile, box, box), 0);
    DrawFitPicture(illustrator_, &device_);
    ASSERT_EQ(device_.status, 0);
    // Closes the group opened by the clip, and must come before the trailer.
    ASSERT_EQ(WritePostScriptLine(device_.postScriptFile, "Q", 2), 0);
    ASSERT_EQ(WriteIllustratorTrailer(&device_.postScriptFile), 0);
  }
  for (auto [name, format] : {std::pair{"picture.eps", PictureFormat::Eps},
                              std::pair{"picture.ai", PictureFormat::Illustrator}}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    EXPECT_EQ(GhostscriptNullpageExit(path, format), 0);
    PageBox declared, marks;
    ASSERT_TRUE(DeclaredBoundingBox(path, &declared));
    ASSERT_TRUE(GhostscriptMarksBox(path, format, &marks));
    EXPECT_GE(marks.left, declared.left);
    EXPECT_GE(marks.bottom, declared.bottom);
    EXPECT_LE(marks.right, declared.right);
    EXPECT_LE(marks.top, declared.top);
    // Lying inside the box is not enough, since a nearly empty picture would pass. The frame alone
    // spans 20 to 340, or 320 of 360 points, above the 288 required.
    EXPECT_GT(marks.right - marks.left, 0.8 * (declared.right - declared.left));
    const std::string text = GhostscriptText(path, format);
    EXPECT_NE(text.find("Amplitude (pA)"), std::string::npos) << text;
  }
}

TEST_F(FitFileBackEndTest, AFailedWriteStopsTheEntryAndEveryLaterOne) {
  for (Format format : {Format::Illustrator, Format::Eps}) {
    const FitOutputBackEnd& t = Table(format);
    const std::string name = format == Format::Eps ? "full.eps" : "full.ai";
    device_.postScriptFile = Open(name);
    // The previous format's pass leaves the status at EFBIG, so it is cleared for the new file.
    device_.status = 0;
    {
      // The Illustrator marker needs 73 characters even without line ends, so 40 bytes run out in
      // the middle of the entry.
      FileSizeLimit limit(40);
      t.DrawFitMarker(&device_, 20, 10, 4);
      EXPECT_EQ(device_.status, EFBIG);
      EXPECT_EQ(device_.postScriptFile, kNoFileHandle) << "the closed file is forgotten";
    }
    // Taken after the failure, so the comparison at the end shows that the later calls added
    // nothing.
    const std::string written = Contents(name);
    // Every later entry writes nothing and keeps the first error, the one
    // the export reports.
    t.DrawFitMarker(&device_, 20, 10, 4);
    EXPECT_EQ(device_.status, EFBIG);
    t.BeginFitClip(&device_, 0, 0, 10, 10);
    EXPECT_EQ(device_.status, EFBIG);
    t.DrawFitLabel(&device_, 10, 10, 0, "label", 5);
    EXPECT_EQ(device_.status, EFBIG);
    t.SetFitDrawColor(&device_, " k", 2, RgbColor{});
    EXPECT_EQ(device_.status, EFBIG);
    t.DrawFitSegment(&device_, 0, 0, 10, 10);
    EXPECT_EQ(device_.status, EFBIG);
    EXPECT_EQ(Contents(name), written);
    EXPECT_LE(written.size(), 40u);
  }
}

}  // namespace
