// The Data window's scroll bars: ranges and thumbs after a sweep is loaded,
// what each scroll slot does to the thumb (also with a range coarsened by a
// factor), and the view following the thumb only when a scroll ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "analysis_windows/data_window_scroll.h"
#include "tests/analysis_windows/data_window_fixture.h"

namespace {

constexpr double kDivision = 5e-3;    // s, the default time step
constexpr double kCurrentStep = 0.5e-12;  // A, the default current step

class DataWindowScrollTest : public DataWindowTest {
 protected:
  void SetUp() override {
    DataWindowTest::SetUp();
    // One second at 10 kHz swinging +-3 pA: more than the 4 pA in view.
    OpenSweep(10000, 1e-4, [](std::int32_t i) { return 3e-12 * std::sin(i * 0.01); });
  }
  DataWindowState& S() { return document->dataWindow; }
  int Thumb(int bar) { return GetScrollBarPosition(Window(), bar); }
  // A mark in the plot that only a repaint of the window removes.
  void Mark() {
    DrawingRecord drawing{};
    BeginWindowDrawing(Window(), &drawing);
    SetUpDrawingRecord(&drawing);
    SetForegroundColor(&drawing, RgbColor{65535, 0, 0});
    const DrawingRect box{50, 60, 54, 64};
    DrawFilledRect(&drawing, &box);
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(Window(), &drawing);
    h.Pump();
  }
  bool Marked() { return Pixel(51, 61) == 0xFF0000; }
};

TEST_F(DataWindowScrollTest, ALoadedSweepSetsBothRangesAndThumbs) {
  // Half a plot before the sweep's start to one division before its end.
  EXPECT_DOUBLE_EQ(S().minDisplayStart, -0.02);
  EXPECT_EQ(S().horizontalScrollFactor, 1);
  EXPECT_EQ(S().horizontalScrollCount, 205) << "204 divisions and one for the rest";
  std::int32_t low = -1, high = -1;
  plat::GetScrollRange(Window()->hwnd, plat::kBarHorizontal, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 204);
  EXPECT_EQ(Thumb(ScrollBarHorizontal), 4);
  // The view (mean +-2 pA, the mean a little above zero) lies two divisions
  // below the largest sample and three above the smallest: positions 0 .. 5.
  EXPECT_EQ(S().verticalScrollMax, 5);
  EXPECT_EQ(Thumb(ScrollBarVertical), 2);
}

TEST_F(DataWindowScrollTest, LongSweepsCountSeveralDivisionsPerPosition) {
  // At 0.1 us per division one second is ten million divisions.
  S().timeZoomIndex = 0;
  S().displayStart = 0;
  UpdateDataHorizontalScrollRange(Window());
  const double n = (8 * 1e-7 / 2 + 1.0) / 1e-7;
  const std::int32_t factor = static_cast<std::int32_t>(std::trunc(n / 32767)) + 1;
  EXPECT_EQ(S().horizontalScrollFactor, factor);
  EXPECT_LE(S().horizontalScrollCount, 32768);
  EXPECT_GE(static_cast<double>(S().horizontalScrollCount) * factor, n - 1);
}

struct SlotCase {
  const char* name;
  int bar;
  void (*slot)(WindowRecord*, int);
  std::int32_t factor;  // divisions per position
  std::int32_t last;    // last position of the bar
  double topCurrent;    // in current steps below the range's top
  int from;
  int to;
};

TEST_F(DataWindowScrollTest, SlotsMoveOnlyTheThumb) {
  const SlotCase cases[] = {
      {"LineLeft", ScrollBarHorizontal, ScrollDataWindowLineUp, 1, 99, 0, 10, 9},
      {"LineLeftAtTheStart", ScrollBarHorizontal, ScrollDataWindowLineUp, 1, 99, 0, 0, 0},
      {"PageLeft", ScrollBarHorizontal, ScrollDataWindowPageUp, 1, 99, 0, 10, 2},
      {"PageLeftNearTheStart", ScrollBarHorizontal, ScrollDataWindowPageUp, 1, 99, 0, 5, 0},
      {"PageRight", ScrollBarHorizontal, ScrollDataWindowPageDown, 1, 99, 0, 10, 18},
      {"PageRightNearTheEnd", ScrollBarHorizontal, ScrollDataWindowPageDown, 1, 99, 0, 95, 99},
      {"LineRight", ScrollBarHorizontal, ScrollDataWindowLineDown, 1, 99, 0, 10, 11},
      {"LineRightAtTheEnd", ScrollBarHorizontal, ScrollDataWindowLineDown, 1, 99, 0, 99, 99},
      {"LineLeftByAFactor", ScrollBarHorizontal, ScrollDataWindowLineUp, 3, 99, 0, 10, 7},
      {"LineRightByAFactor", ScrollBarHorizontal, ScrollDataWindowLineDown, 3, 99, 0, 10, 13},
      {"PageLeftByAFactor", ScrollBarHorizontal, ScrollDataWindowPageUp, 3, 99, 0, 10, 8},
      {"PageRightByAFactor", ScrollBarHorizontal, ScrollDataWindowPageDown, 3, 99, 0, 10, 12},
      {"PageRightByAFactorAboveThePage", ScrollBarHorizontal, ScrollDataWindowPageDown, 10, 99, 0, 10, 11},
      {"PageLeftByAFactorAboveThePage", ScrollBarHorizontal, ScrollDataWindowPageUp, 10, 99, 0, 10, 10},
      {"LineUp", ScrollBarVertical, ScrollDataWindowLineUp, 1, 40, 10.5, 3, 2},
      {"LineDown", ScrollBarVertical, ScrollDataWindowLineDown, 1, 40, 10.5, 3, 4},
      // Vertical pages start from the view, not from the thumb.
      {"PageUpFromTheView", ScrollBarVertical, ScrollDataWindowPageUp, 1, 40, 10.5, 30, 2},
      {"PageDownFromTheView", ScrollBarVertical, ScrollDataWindowPageDown, 1, 40, 10.5, 30, 18},
      {"PageUpAtTheTop", ScrollBarVertical, ScrollDataWindowPageUp, 1, 40, 0, 0, 0},
      {"PageUpByAFactor", ScrollBarVertical, ScrollDataWindowPageUp, 2, 40, 20.5, 30, 6},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataWindowState& s = S();
    s.scrollTopCurrent = 0;
    s.topCurrent = -c.topCurrent * kCurrentStep;
    if (c.bar == ScrollBarHorizontal) {
      s.horizontalScrollFactor = c.factor;
      s.horizontalScrollCount = c.last + 1;
    } else {
      s.verticalScrollFactor = c.factor;
      s.verticalScrollMax = c.last;
    }
    SetScrollBarRange(Window(), c.bar, 0, c.last);
    SetScrollBarPosition(Window(), c.bar, c.from);
    c.slot(Window(), c.bar);
    EXPECT_EQ(Thumb(c.bar), c.to);
  }
}

TEST_F(DataWindowScrollTest, TheViewFollowsTheThumbWhenTheScrollEnds) {
  DataWindowState& s = S();
  Mark();
  ASSERT_TRUE(Marked());
  // Where the thumb already stands nothing moves and nothing is redrawn.
  EndDataWindowScroll(Window(), ScrollBarHorizontal);
  EndDataWindowScroll(Window(), ScrollBarVertical);
  h.Pump();
  EXPECT_TRUE(Marked());
  EXPECT_EQ(s.displayStart, 0);

  SetScrollBarPosition(Window(), ScrollBarHorizontal, 10);
  EXPECT_EQ(s.displayStart, 0) << "the thumb alone moves nothing";
  EndDataWindowScroll(Window(), ScrollBarHorizontal);
  h.Pump();
  EXPECT_NEAR(s.displayStart, -0.02 + 10 * kDivision, 1e-15);
  EXPECT_FALSE(Marked()) << "the window was drawn anew";

  Mark();
  const double top = s.topCurrent;
  SetScrollBarPosition(Window(), ScrollBarVertical, 4);
  EndDataWindowScroll(Window(), ScrollBarVertical);
  h.Pump();
  EXPECT_NEAR(s.topCurrent, top - 2 * kCurrentStep, 1e-24);
  EXPECT_FALSE(Marked());
}

TEST_F(DataWindowScrollTest, ClicksOnTheBarsMoveTheViewByOneDivisionOrOnePlot) {
  DataWindowState& s = S();
  const double top = s.topCurrent;
  h.ClickScroll(Window()->hwnd, plat::kBarHorizontal, plat::testing::ScrollPart::LineDown);
  h.Pump();
  EXPECT_NEAR(s.displayStart, kDivision, 1e-15);
  h.ClickScroll(Window()->hwnd, plat::kBarVertical, plat::testing::ScrollPart::LineDown);
  h.Pump();
  EXPECT_NEAR(s.topCurrent, top - kCurrentStep, 1e-24);
  h.ClickScroll(Window()->hwnd, plat::kBarHorizontal, plat::testing::ScrollPart::PageDown);
  h.Pump();
  EXPECT_NEAR(s.displayStart, 9 * kDivision, 1e-15);
  h.ClickScroll(Window()->hwnd, plat::kBarHorizontal, plat::testing::ScrollPart::LineUp);
  h.Pump();
  EXPECT_NEAR(s.displayStart, 8 * kDivision, 1e-15);
  EXPECT_EQ(Thumb(ScrollBarHorizontal), 12);
  EXPECT_EQ(Thumb(ScrollBarVertical), 3);
}

}  // namespace
