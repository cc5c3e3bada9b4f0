// The Data window painted on the headless screen: pixel probes of the grid
// and of the data trace, which stays inside the plot.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/analysis_windows/data_window_fixture.h"

namespace {

constexpr RgbColor kOrange{65535, 32768, 0};

class DataWindowPaintTest : public DataWindowTest {
 protected:
  // The screen font's line height, as the paint measures it.
  int LineHeight() {
    DrawingRecord drawing{};
    BeginWindowDrawing(Window(), &drawing);
    SetUpDrawingRecord(&drawing);
    SetFontSize(&drawing, static_cast<int>(std::trunc(document->fontSize * GetPixelsPerInch(&drawing) / 72.0)));
    int a = 0, d = 0, l = 0;
    GetFontAscentDescent(&drawing, &a, &d, &l);
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(Window(), &drawing);
    return a + d + 2 * l;
  }
};

TEST_F(DataWindowPaintTest, GridLinesLieOneDivisionApartInTheGridColour) {
  OpenSweep(2000, 1e-4, [](std::int32_t) { return 0.0; });
  const WindowRect client = Client();
  const int L = LineHeight();
  const double top = L, bottom = client.bottom - L;
  const double h = (bottom - top) / 8, w = client.right / 8.0;
  const std::uint32_t grid = PixelOf(document->dataWindow.gridColor);
  const std::uint32_t background = PixelOf(document->dataWindow.backgroundColor);
  // Row 4 carries the flat trace and the zero line.
  for (int k : {1, 2, 3, 5, 6, 7}) {
    const int y = static_cast<int>(top + k * h);
    const int x = static_cast<int>(w / 2);
    EXPECT_EQ(Pixel(x, y), grid) << "row " << k;
    EXPECT_EQ(Pixel(x, y + 2), background) << "row " << k;
  }
  for (int k = 1; k < 8; ++k) {
    const int x = static_cast<int>(k * w);
    const int y = static_cast<int>(top + h / 2);
    EXPECT_EQ(Pixel(x, y), grid) << "column " << k;
    EXPECT_EQ(Pixel(x + 2, y), background) << "column " << k;
  }
}

TEST_F(DataWindowPaintTest, TheTraceIsDrawnInsideThePlotOnly) {
  document->dataWindow.dataColor = kOrange;
  // At 50 ms/div a column holds about five samples, which swing +-6 pA: far
  // more than the 4 pA in view, so every column's segment crosses the plot
  // and leaves it above and below.
  document->dataWindow.timeZoomIndex = 17;
  OpenSweep(20000, 1e-4, [](std::int32_t i) { return i % 2 != 0 ? 6e-12 : -6e-12; });
  const WindowRect client = Client();
  const int L = LineHeight();
  const std::uint32_t orange = PixelOf(kOrange);
  int columns = 0, outside = 0;
  for (int x = 0; x < client.right; ++x) {
    bool inColumn = false;
    for (int y = 0; y < client.bottom; ++y) {
      if (Pixel(x, y) != orange) continue;
      if (y >= L && y < client.bottom - L) {
        inColumn = true;
      } else {
        ++outside;
      }
    }
    columns += inColumn;
  }
  EXPECT_GT(columns, client.right * 9 / 10) << "nearly every column of the plot shows the trace";
  EXPECT_EQ(outside, 0);
}

}  // namespace
