#include <gtest/gtest.h>

#include "framework/drawing.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr RgbColor kRed16{65535, 0, 0};
constexpr RgbColor kLowBytes{255, 255, 255};
constexpr RgbColor kBlue16{0, 0, 65535};
constexpr RgbColor kWhite16{65535, 65535, 65535};

struct Recorded {
  DrawingRecord d{};
  Recorded() { d.dc = plat::CreateRecordingDc(300, 200); }
  ~Recorded() { plat::DeleteDc(static_cast<plat::Dc*>(d.dc)); }
  const std::vector<plat::DrawOp>& log() {
    return *plat::GetDcLog(static_cast<plat::Dc*>(d.dc));
  }
};

struct Pixels {
  plat::Image img;
  DrawingRecord d{};
  Pixels(int w = 40, int h = 30) {
    img.resize(w, h, 0xFFFFFF);
    d.dc = plat::CreateImageDc(&img);
  }
  ~Pixels() { plat::DeleteDc(static_cast<plat::Dc*>(d.dc)); }
};

TEST(DrawingRecord, ForegroundColourUsesTheHighByteForPenBrushAndText) {
  struct Case {
    RgbColor color;
    plat::Color want;
  } cases[] = {{kRed16, 0xFF0000}, {kLowBytes, 0x000000}, {{0x8000, 0x4000, 0x1FF}, 0x804001}};
  for (const auto& c : cases) {
    Recorded r;
    SetUpDrawingRecord(&r.d);
    SetForegroundColor(&r.d, c.color);
    SetPenPosition(&r.d, 0, 0);
    DrawPenLine(&r.d, 10, 0);
    DrawingRect box{1, 1, 5, 5};
    DrawFilledRect(&r.d, &box);
    DrawTextRun(&r.d, "x", 1);
    ASSERT_EQ(r.log().size(), 3u);
    EXPECT_EQ(r.log()[0].pen, c.want);
    EXPECT_EQ(r.log()[1].brush, c.want);
    EXPECT_FALSE(r.log()[1].hollow);
    EXPECT_EQ(r.log()[2].textColor, c.want);
    RestoreDrawingRecord(&r.d);
  }
}

TEST(DrawingRecord, PenWidthKeepsTheColourAndColourKeepsTheWidth) {
  Recorded r;
  SetUpDrawingRecord(&r.d);
  SetPenWidth(&r.d, 3);  // no pen yet: solid black
  SetPenPosition(&r.d, 0, 0);
  DrawPenLine(&r.d, 5, 5);
  SetForegroundColor(&r.d, kBlue16);
  DrawPenLine(&r.d, 9, 9);
  SetPenWidth(&r.d, 2);
  DrawPenLine(&r.d, 12, 12);
  ASSERT_EQ(r.log().size(), 3u);
  EXPECT_EQ(r.log()[0].pen, 0u);
  EXPECT_EQ(r.log()[0].penWidth, 3);
  EXPECT_EQ(r.log()[1].pen, 0x0000FFu);
  EXPECT_EQ(r.log()[1].penWidth, 3);
  EXPECT_EQ(r.log()[2].pen, 0x0000FFu);
  EXPECT_EQ(r.log()[2].penWidth, 2);
  RestoreDrawingRecord(&r.d);
}

TEST(DrawingRecord, TextBeforeAnyFontSizeUsesTheContextsFont) {
  Recorded r;
  SetUpDrawingRecord(&r.d);
  SetPenPosition(&r.d, 10, 20);
  DrawTextRun(&r.d, "abc", 3);
  SetFontSize(&r.d, 13);
  DrawTextRun(&r.d, "abc", 3);
  ASSERT_EQ(r.log().size(), 2u);
  EXPECT_NE(r.log()[0].font, "Arial");
  EXPECT_EQ(r.log()[1].font, "Arial");
  EXPECT_EQ(r.log()[1].fontHeight, -13);
  // Baseline text at the current position, which advances by the width.
  EXPECT_EQ(r.log()[1].x1, r.log()[0].x2);
  EXPECT_EQ(r.log()[1].y1, 20);
  int a, d, l;
  GetFontAscentDescent(&r.d, &a, &d, &l);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(GetTextWidth(&r.d, "abcdef", 3), GetTextWidth(&r.d, "abc", 3));
  EXPECT_EQ(GetTextWidth(&r.d, "abc", 0), 0);
  EXPECT_DOUBLE_EQ(GetPixelsPerInch(&r.d), 96.0);
  RestoreDrawingRecord(&r.d);
}

// Sizes in points become device units for any resolution a device or an
// export can have: beyond the int range they stop at its ends, never wrap.
TEST(DrawingRecord, PointSizesSaturateInDeviceUnits) {
  struct Case {
    double points;
    double ppi;
    int font;  // truncated
    int pen;   // rounded up
  };
  const Case cases[] = {
      {10, 96, 13, 14},
      {0.25, 96, 0, 1},
      {double(kLargestFontPoints), 96, 1333, 1334},
      {double(kLargestFontPoints), 1e300, INT32_MAX, INT32_MAX},
      {2147483647.0, 96, INT32_MAX, INT32_MAX},
      {1e30, 96, INT32_MAX, INT32_MAX},
      {-1e30, 96, INT32_MIN, INT32_MIN},
      {10, 0.0 / 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontPointsToDevice(c.points, c.ppi), c.font) << c.points << " pt at " << c.ppi;
    EXPECT_EQ(PenPointsToDevice(c.points, c.ppi), c.pen) << c.points << " pt at " << c.ppi;
  }
}

// The font's height is the size negated; the one size without a negation
// in the int range takes the nearest one.
TEST(DrawingRecord, EveryFontSizeHasAHeight) {
  struct Case {
    int size;
    int height;
  } cases[] = {{INT32_MAX, -INT32_MAX}, {INT32_MIN, INT32_MAX}, {7, -7}};
  for (const Case& c : cases) {
    Recorded r;
    SetUpDrawingRecord(&r.d);
    SetFontSize(&r.d, c.size);
    DrawTextRun(&r.d, "x", 1);
    ASSERT_EQ(r.log().size(), 1u);
    EXPECT_EQ(r.log()[0].fontHeight, c.height) << c.size;
    RestoreDrawingRecord(&r.d);
  }
}

TEST(DrawingRecord, PenModeOneDrawsTwiceBackToTheOriginal) {
  Pixels p;
  for (auto& px : p.img.pixels) px = 0xFF000000u | (reinterpret_cast<std::uintptr_t>(&px) & 0xFFFFFF);
  const plat::Image before = p.img;
  SetUpDrawingRecord(&p.d);
  SetForegroundColor(&p.d, kRed16);
  SetPenMode(&p.d, 1);
  for (int pass = 0; pass < 2; ++pass) {
    SetPenPosition(&p.d, 2, 3);
    DrawPenLine(&p.d, 35, 20);
    DrawPenLine(&p.d, 5, 28);
    DrawingRect box{4, 4, 30, 25};
    DrawRectOutline(&p.d, &box);
  }
  EXPECT_EQ(p.img.pixels, before.pixels);
  SetPenMode(&p.d, 0);
  SetPenPosition(&p.d, 0, 0);
  DrawPenLine(&p.d, 5, 0);
  EXPECT_EQ(p.img.at(2, 0), 0xFF0000u);
  RestoreDrawingRecord(&p.d);
}

TEST(DrawingRecord, EraseOutlineAndScrollUseTheBackgroundColour) {
  Pixels p;
  SetUpDrawingRecord(&p.d);
  SetBackgroundColor(&p.d, kBlue16);
  EraseRect(&p.d, 0, 0, 40, 30);
  EXPECT_EQ(p.img.at(39, 29), 0x0000FFu);
  // After an erase without a pen or brush of its own the record draws with
  // the stock black pen and white brush again.
  DrawingRect box{2, 2, 8, 8};
  DrawFilledRect(&p.d, &box);
  EXPECT_EQ(p.img.at(2, 2), 0u);
  EXPECT_EQ(p.img.at(4, 4), 0xFFFFFFu);
  SetForegroundColor(&p.d, kRed16);
  DrawingRect outline{10, 2, 20, 8};
  DrawRectOutline(&p.d, &outline);
  EXPECT_EQ(p.img.at(10, 2), 0xFF0000u);
  EXPECT_EQ(p.img.at(15, 5), 0x0000FFu);  // interior untouched
  DrawingRect filled{22, 2, 30, 8};
  DrawFilledRect(&p.d, &filled);  // the record's brush is back after the outline
  EXPECT_EQ(p.img.at(25, 5), 0xFF0000u);
  // Scrolling the rows 0..10 up by 3: row 2 (the boxes' top) moves to row -1,
  // row 5 to row 2, and the bottom strip is erased.
  SetBackgroundColor(&p.d, kWhite16);
  DrawingRect area{0, 0, 40, 10};
  ScrollDrawingRect(&p.d, &area, -3);
  EXPECT_EQ(p.img.at(15, 2), 0x0000FFu);
  EXPECT_EQ(p.img.at(25, 2), 0xFF0000u);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(p.img.at(x, 8), 0xFFFFFFu) << x;
  EXPECT_EQ(p.img.at(15, 12), 0x0000FFu);  // outside the area
  RestoreDrawingRecord(&p.d);
}

TEST(DrawingRecord, ClipLimitsDrawingUntilReset) {
  Pixels p;
  SetUpDrawingRecord(&p.d);
  SetClipRect(&p.d, 10, 0, 20, 30);
  SetPenPosition(&p.d, 0, 5);
  DrawPenLine(&p.d, 40, 5);
  EXPECT_EQ(p.img.at(5, 5), 0xFFFFFFu);
  EXPECT_EQ(p.img.at(15, 5), 0u);
  ResetClipRect(&p.d);
  SetPenPosition(&p.d, 0, 7);
  DrawPenLine(&p.d, 40, 7);
  EXPECT_EQ(p.img.at(5, 7), 0u);
  RestoreDrawingRecord(&p.d);
}

TEST(DrawingRecord, BitmapResourcesStretchIntoTheRectangle) {
  static const std::uint8_t bits[] = {0xF0, 0x0F};  // 8 x 2: left half set on row 0
  const BitmapResource res[] = {{600, 8, 2, 1, bits}, {601, 99, 1, 1, bits}};
  int instanceTag = 0;
  auto instance = reinterpret_cast<InstanceHandle>(&instanceTag);
  RegisterBitmapResources(instance, res, 2);
  Pixels p;
  SetUpDrawingRecord(&p.d);
  SetBackgroundColor(&p.d, kWhite16);
  DrawingRect r{0, 0, 16, 4};
  EXPECT_EQ(DrawBitmapResource(instance, &p.d, 600, &r), 0);
  EXPECT_EQ(p.img.at(0, 0), 0xFFFFFFu);  // set bit: background
  EXPECT_EQ(p.img.at(9, 0), 0u);         // clear bit: text colour
  EXPECT_EQ(p.img.at(0, 3), 0u);
  EXPECT_EQ(DrawBitmapResource(instance, &p.d, 601, &r), -2);  // rows too short: refused
  EXPECT_EQ(DrawBitmapResource(instance, &p.d, 999, &r), -2);
  DrawingRecord none{};
  EXPECT_EQ(DrawBitmapResource(instance, &none, 600, &r), -1);
  RestoreDrawingRecord(&p.d);
}

TEST(RowGeometry, VisibleRowsAndRowRectangles) {
  struct Case {
    DrawingRect update, area;
    int height, first, last;
  } cases[] = {
      {{0, 21, 100, 40}, {0, 0, 100, 200}, 16, 1, 2},  // 5 px into the second row
      {{0, 0, 100, 16}, {0, 0, 100, 200}, 16, 0, 1},
      {{0, 10, 100, 30}, {0, 20, 100, 200}, 16, 0, 0},  // above the area: toward zero
      {{0, 10, 100, 30}, {0, 0, 100, 200}, 0, 0, -1},   // no rows at a zero height
  };
  for (const auto& c : cases) {
    int first = 99, last = 99;
    GetVisibleRowRange(&c.update, &c.area, c.height, &first, &last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  DrawingRect area{5, 30, 80, 300}, row;
  GetRowRect(&row, &area, 16, 3);
  EXPECT_EQ(row.left, 5);
  EXPECT_EQ(row.right, 80);
  EXPECT_EQ(row.top, 78);
  EXPECT_EQ(row.bottom, 94);
  InitRowGeometryModule();
}

}  // namespace
