/*
 * Checks the drawing layer pixel by pixel: lines, rectangles, clipping, scrolling, bitmaps, text
 * and fonts. A test draws through a Dc on an image in memory, then compares the pixels with the
 * rule worked out again in the test's own loops. Where no pixels are wanted, a recording Dc
 * measures text or logs what was drawn. Pens, brushes and fonts are made by the test and selected
 * into the context, so cleanup takes them out of it, or deletes the context, before they are
 * deleted themselves. One test deletes a selected pen on purpose.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "platform/gfx/device.h"
#include "platform/gfx/gfx.h"

namespace {

using namespace plat;

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kRed = 0xFF0000;
constexpr Color kBlue = 0x0000FF;

// An image filled with white and the context that draws on it. The context is given the address of
// img, so a Canvas has to stay where it was made. The destructor's body runs before the members
// go, so the context is deleted while its image still exists.
struct Canvas {
  Image img;
  Dc* dc;
  explicit Canvas(int w = 16, int h = 12) {
    img.resize(w, h, kWhite);
    dc = CreateImageDc(&img);
  }
  ~Canvas() { DeleteDc(dc); }
  // '#' where the pixel differs from white.
  std::string mask() const {
    std::string s;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) s += img.at(x, y) == kWhite ? '.' : '#';
      s += '\n';
    }
    return s;
  }
  // Paired with checks of the expected pixels: when those are right and the count of changed
  // pixels equals their number, nothing else was touched.
  int countNot(Color c) const {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.at(x, y) != c;
    return n;
  }
};

TEST(Colors, HighByteOfSixteenBitComponents) {
  // The low byte is dropped, not rounded: 255 of 65535 becomes 0, where rounding to the nearest of
  // 255 steps would give 1.
  EXPECT_EQ(ColorFrom16(65535, 0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(ColorFrom16(255, 255, 255), MakeColor(0, 0, 0));
  EXPECT_EQ(ColorFrom16(0x1234, 0xABCD, 0x8000), MakeColor(0x12, 0xAB, 0x80));
}

struct LineCase {
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> set;  // every pixel that must change, and no other
};

TEST(PixelRules, OnePixelLinesLeaveOutTheirLastPixel) {
  // The last case fixes how halves round: from (0,0) to (4,2) the exact y at x = 1 is 0.5 and at x
  // = 3 is 1.5, and the pixels go to rows 1 and 2. A line that ends where it starts draws nothing.
  const LineCase cases[] = {
      {2, 2, 6, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {6, 2, 2, 2, {{6, 2}, {5, 2}, {4, 2}, {3, 2}}},
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
      {5, 5, 5, 5, {}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
  };
  for (const auto& c : cases) {
    Canvas cv;
    MoveTo(cv.dc, c.x1, c.y1);
    LineTo(cv.dc, c.x2, c.y2);
    int x, y;
    GetCurrentPosition(cv.dc, &x, &y);
    // The position moves to the end point although its pixel is not drawn. The next LineTo then
    // starts on that pixel, so joined lines have neither a gap nor a pixel drawn twice.
    EXPECT_EQ(x, c.x2);
    EXPECT_EQ(y, c.y2);
    for (auto [px, py] : c.set) EXPECT_EQ(cv.img.at(px, py), 0u) << px << "," << py;
    EXPECT_EQ(cv.countNot(kWhite), static_cast<int>(c.set.size()))
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << "\n" << cv.mask();
  }
}

TEST(PixelRules, RectangleCoversLeftTopToRightBottomExclusive) {
  Canvas cv;
  PenObj* pen = CreatePen(PenStyle::Solid, 1, kRed);
  BrushObj* brush = CreateSolidBrush(kBlue);
  SelectPen(cv.dc, pen);
  SelectBrush(cv.dc, brush);
  Rectangle(cv.dc, 2, 3, 7, 8);
  for (int y = 0; y < cv.img.height; ++y)
    for (int x = 0; x < cv.img.width; ++x) {
      // The corners (2,3) and (7,8) cover columns 2 to 6 and rows 3 to 7; the pen takes the
      // outermost ring of these and the brush the rest.
      bool inside = x >= 2 && x < 7 && y >= 3 && y < 8;
      bool edge = inside && (x == 2 || x == 6 || y == 3 || y == 7);
      Color want = !inside ? kWhite : edge ? kRed : kBlue;
      ASSERT_EQ(cv.img.at(x, y), want) << x << "," << y << "\n" << cv.mask();
    }
  // A hollow brush leaves the interior alone.
  Canvas cv2;
  SelectBrush(cv2.dc, StockHollowBrush());
  Rectangle(cv2.dc, 2, 3, 7, 8);
  EXPECT_EQ(cv2.img.at(4, 5), kWhite);
  // The frame alone is 16 pixels: two full rows of five, and two columns of the three rows between
  // them.
  EXPECT_EQ(cv2.countNot(kWhite), 2 * 5 + 2 * 3);
  // Deleting the context releases the pen and the brush still selected in it. A new one takes its
  // place because the destructor of Canvas deletes whatever dc holds.
  DeleteDc(cv.dc);
  cv.dc = CreateImageDc(&cv.img);
  DeletePen(pen);
  DeleteBrush(brush);
}

TEST(PixelRules, LinesAreNotAntialiased) {
  Canvas cv(40, 40);
  PenObj* pen = CreatePen(PenStyle::Solid, 3, kRed);
  SelectPen(cv.dc, pen);
  MoveTo(cv.dc, 3, 5);
  LineTo(cv.dc, 33, 29);
  for (Color c : cv.img.pixels) {
    // The raw pixels are compared by their low 24 bits, since the high byte is no part of the
    // colour.
    Color rgb = c & 0xFFFFFF;
    EXPECT_TRUE(rgb == kWhite || rgb == kRed) << std::hex << rgb;
  }
  // The line spans 30 columns, so a one-pixel line would set about 30 pixels; more than 60 shows
  // that the pen's width was used.
  EXPECT_GT(cv.countNot(kWhite), 60);
  SelectPen(cv.dc, StockBlackPen());
  DeletePen(pen);
}

// A random figure, drawn once in NOT-XOR mode, then again: every pixel of
// the image must be back as it was.
TEST(NotXor, AnyFigureDrawnTwiceRestoresTheImage) {
  // The fixed seed makes a failing round come again on the next run.
  std::mt19937 rng(20240607);
  // Reaches 20 pixels past the image on both sides, so that figures also cross its edges or miss
  // it altogether.
  auto coord = [&](int lim) { return std::uniform_int_distribution<int>(-20, lim + 20)(rng); };
  for (int round = 0; round < 300; ++round) {
    Image img;
    img.resize(64, 48);
    for (auto& p : img.pixels) p = 0xFF000000u | (rng() & 0xFFFFFF);
    const Image before = img;
    Dc* dc = CreateImageDc(&img);
    SetRop2(dc, Rop2::NotXor);
    // 0 is a single line, 1 a chain of 2 to 9 points, 2 a hollow rectangle and 3 a filled one.
    int kind = round % 4;
    int width = std::uniform_int_distribution<int>(0, 4)(rng);
    PenObj* pen = CreatePen(PenStyle::Solid, width, rng() & 0xFFFFFF);
    BrushObj* brush = CreateSolidBrush(rng() & 0xFFFFFF);
    SelectPen(dc, pen);
    SelectBrush(dc, kind == 3 ? brush : StockHollowBrush());
    // Every fifth round is clipped; as 4 and 5 share no factor, clipping meets all four kinds. The
    // corners are random too, so the rectangle may be reversed or empty.
    if (round % 5 == 0) SetClipRect(dc, DeviceRect{coord(64), coord(48), coord(64), coord(48)});
    std::vector<int> pts;
    int n = kind == 1 ? 2 + static_cast<int>(rng() % 8) : 2;
    for (int i = 0; i < n; ++i) {
      pts.push_back(coord(64));
      pts.push_back(coord(48));
    }
    // NOT-XOR with the same colour undoes itself: ~(p ^ ~(p ^ d)) is d. This restores the image
    // only if both passes touch the same pixels equally often, so the figure starts with its own
    // MoveTo and does not depend on where the pass before ended.
    auto draw = [&] {
      if (kind <= 1) {
        MoveTo(dc, pts[0], pts[1]);
        for (int i = 1; i < n; ++i) LineTo(dc, pts[2 * i], pts[2 * i + 1]);
      } else {
        Rectangle(dc, pts[0], pts[1], pts[2], pts[3]);
      }
    };
    draw();
    draw();
    ASSERT_EQ(img.pixels, before.pixels) << "round " << round << " kind " << kind << " width "
                                         << width;
    DeleteDc(dc);
    DeletePen(pen);
    DeleteBrush(brush);
  }
}

TEST(NotXor, DrawingOnceInvertsAgainstThePen) {
  Canvas cv;
  SetRop2(cv.dc, Rop2::NotXor);
  MoveTo(cv.dc, 0, 0);
  LineTo(cv.dc, 3, 0);
  // Black pen over white: ~(0 ^ white) = black... and over black gives white.
  EXPECT_EQ(cv.img.at(0, 0), 0u);
  // The line's end point, which is left out, so it keeps the white it had.
  EXPECT_EQ(cv.img.at(3, 0), kWhite);
}

TEST(Clip, DrawingStaysInsideTheClipUntilReset) {
  Canvas cv(20, 10);
  SetClipRect(cv.dc, DeviceRect{5, 0, 10, 10});
  MoveTo(cv.dc, 0, 4);
  LineTo(cv.dc, 20, 4);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 4) == 0, x >= 5 && x < 10) << x;
  ResetClip(cv.dc);
  MoveTo(cv.dc, 0, 6);
  LineTo(cv.dc, 20, 6);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 6), 0u) << x;
  DeviceRect r;
  // False means that no clip is set any more, so r is not looked at.
  EXPECT_FALSE(GetClipRect(cv.dc, &r));
}

// A paint context draws only into the area being painted: the program's
// clip is narrowed to it, and a reset comes back to it.
TEST(Clip, APaintContextsClipNeverLeavesThePaintedArea) {
  Canvas cv(20, 10);
  SetSystemClipRect(cv.dc, DeviceRect{5, 0, 15, 10});
  // Asks for the whole canvas but gets the common part with the system clip, columns 5 to 14.
  SetClipRect(cv.dc, DeviceRect{0, 0, 20, 10});
  MoveTo(cv.dc, 0, 2);
  LineTo(cv.dc, 20, 2);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 2) == 0, x >= 5 && x < 15) << x;
  // Replaces the program's earlier clip; 0 to 8 cut with 5 to 15 leaves columns 5 to 7.
  SetClipRect(cv.dc, DeviceRect{0, 0, 8, 10});
  MoveTo(cv.dc, 0, 4);
  LineTo(cv.dc, 20, 4);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 4) == 0, x >= 5 && x < 8) << x;
  ResetClip(cv.dc);
  MoveTo(cv.dc, 0, 6);
  LineTo(cv.dc, 20, 6);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 6) == 0, x >= 5 && x < 15) << x;
  // A clip outside the painted area leaves nothing to draw on.
  SetClipRect(cv.dc, DeviceRect{16, 0, 20, 10});
  MoveTo(cv.dc, 0, 8);
  LineTo(cv.dc, 20, 8);
  // Columns 16 to 19 and 5 to 14 have nothing in common. The empty result must stop all drawing
  // and not be taken for having no clip.
  for (int x = 0; x < 20; ++x) EXPECT_NE(cv.img.at(x, 8), 0u) << x;
}

TEST(Lines, FarAwayEndPointsAreCutNotWalked) {
  Canvas cv(20, 20);
  MoveTo(cv.dc, -50000, 10);
  LineTo(cv.dc, 50000, 10);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(cv.img.at(x, 10), 0u);
  // The length is 4294967294, more than an int holds, so the cutting has to be worked out in a
  // wider type.
  MoveTo(cv.dc, 3, INT_MIN + 1);
  LineTo(cv.dc, 3, INT_MAX);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(cv.img.at(3, y), 0u);
  PenObj* pen = CreatePen(PenStyle::Solid, 5, kRed);
  SelectPen(cv.dc, pen);
  MoveTo(cv.dc, INT_MIN, INT_MIN);
  LineTo(cv.dc, INT_MAX, INT_MAX);
  EXPECT_EQ(cv.img.at(10, 10), kRed);
  SelectPen(cv.dc, StockBlackPen());
  DeletePen(pen);
}

TEST(Scroll, MovesPixelsInsideTheRectangleOnly) {
  for (int dy : {2, -3}) {
    Image img;
    img.resize(6, 10);
    // Each pixel's value holds its own row and column, so a wrong pixel tells where it was copied
    // from.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 6; ++x) img.row(y)[x] = 0xFF000000u | static_cast<Color>(y * 16 + x);
    const Image before = img;
    Dc* dc = CreateImageDc(&img);
    ScrollRect(dc, DeviceRect{1, 2, 5, 8}, dy);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 6; ++x) {
        bool inRect = x >= 1 && x < 5 && y >= 2 && y < 8;
        int src = y - dy;
        // Rows whose source lies outside the rectangle keep their old pixels. With dy = 2, rows 4
        // to 7 take rows 2 to 5, and rows 2 and 3 stay; with dy = -3, rows 2 to 4 take rows 5 to
        // 7.
        Color want = (inRect && src >= 2 && src < 8) ? before.at(x, src) : before.at(x, y);
        EXPECT_EQ(img.at(x, y), want) << "dy " << dy << " at " << x << "," << y;
      }
    DeleteDc(dc);
  }
}

TEST(Bitmap, MonochromeStretchUsesTextAndBackgroundColours) {
  MonoBitmap bm;
  bm.width = 2;
  bm.height = 2;
  bm.stride = 1;
  bm.bits = {0x80, 0x40};  // set bits on the diagonal
  Canvas cv(8, 8);
  SetTextColor(cv.dc, kRed);
  SetBkColor(cv.dc, kBlue);
  StretchMonoBitmap(cv.dc, bm, DeviceRect{2, 2, 6, 6});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool in = x >= 2 && x < 6 && y >= 2 && y < 6;
      // The highest bit is the leftmost pixel, and each bit becomes a block of 2 by 2. Set bits
      // take the background colour and clear bits the text colour, so the diagonal is blue.
      Color want = !in ? kWhite : ((x - 2) / 2 == (y - 2) / 2) ? kBlue : kRed;
      EXPECT_EQ(cv.img.at(x, y), want) << x << "," << y;
    }
}

struct MetricCase {
  int height, ascent, descent;
};

TEST(Fonts, ArialIsLiberationSansWithIntegerMetrics) {
  // The descent of 18 at height 83 is about 0.22 of the height, which at heights 1 and 2 would
  // round to 0; 1 is expected there, so small sizes keep a row below the baseline.
  const MetricCase cases[] = {{-10, 9, 2}, {-13, 12, 3}, {-83, 75, 18}, {-1, 1, 1}, {-2, 2, 1}};
  for (const auto& c : cases) {
    FontSpec spec;
    spec.face = "Arial";
    spec.height = c.height;
    FontObj* f = CreateFont(spec);
    EXPECT_EQ(GetFontFamilyUsed(f), "Liberation Sans");
    int a, d;
    GetFontObjMetrics(f, &a, &d);
    EXPECT_EQ(a, c.ascent) << c.height;
    EXPECT_EQ(d, c.descent) << c.height;
    DeleteFont(f);
  }
}

TEST(Fonts, TextWidthsAreSumsOfIntegerAdvances) {
  Dc* dc = CreateRecordingDc(100, 100);
  FontSpec spec;
  spec.height = -10;
  FontObj* f = CreateFont(spec);
  SelectFont(dc, f);
  int m = GetTextWidth(dc, "M");
  EXPECT_GE(m, 7);
  EXPECT_LE(m, 10);
  // Holds only if each advance is a whole number of pixels; fractions added up along the text
  // could make four letters wider or narrower than four times one.
  EXPECT_EQ(GetTextWidth(dc, "MMMM"), 4 * m);
  EXPECT_EQ(GetTextWidth(dc, ""), 0);
  EXPECT_GT(GetTextWidth(dc, "Wide text"), GetTextWidth(dc, "Wide"));
  // Windows-1252 bytes are read as such: a micro sign has the width of "µ".
  EXPECT_EQ(GetTextWidth(dc, "\xB5"), GetTextWidth(dc, "\xC2\xB5"));
  SelectFont(dc, StockSystemFont());
  DeleteFont(f);
  DeleteDc(dc);
}

TEST(Text, BaselineAlignmentWithUpdatedPositionAdvancesByTheWidth) {
  Canvas cv(120, 30);
  FontSpec spec;
  spec.height = -13;
  FontObj* f = CreateFont(spec);
  SelectFont(cv.dc, f);
  SetTextAlign(cv.dc, kAlignBaseline | kAlignUpdateCp);
  SetBkMode(cv.dc, BkMode::Transparent);
  SetTextColor(cv.dc, kRed);
  MoveTo(cv.dc, 10, 20);
  // With kAlignUpdateCp the text starts at the current position (10,20), and the 0, 0 given here
  // is not used.
  TextOut(cv.dc, 0, 0, "Hello");
  int w = GetTextWidth(cv.dc, "Hello");
  int x, y;
  GetCurrentPosition(cv.dc, &x, &y);
  EXPECT_EQ(x, 10 + w);
  EXPECT_EQ(y, 20);
  // Ink lies between the ascent line and the descent line, right of x = 10.
  int ink = 0;
  for (int yy = 0; yy < 30; ++yy)
    for (int xx = 0; xx < 120; ++xx)
      if (cv.img.at(xx, yy) != kWhite) {
        ++ink;
        // At height -13 the ascent is 12 and the descent 3, which gives rows 8 to 22; one row
        // above and one column to the left are allowed as slack.
        EXPECT_GE(yy, 20 - 12 - 1);
        EXPECT_LT(yy, 20 + 3);
        EXPECT_GE(xx, 9);
        EXPECT_LE(xx, 10 + w);
      }
  EXPECT_GT(ink, 20);
  // Right alignment ends the text at x.
  Canvas cv2(120, 30);
  SelectFont(cv2.dc, f);
  SetTextAlign(cv2.dc, kAlignBaseline | kAlignRight);
  SetBkMode(cv2.dc, BkMode::Opaque);
  SetBkColor(cv2.dc, kBlue);
  TextOut(cv2.dc, 100, 20, "Hello");
  // The opaque background shows the text's box: it starts at 100 - w, its top row is the baseline
  // less the ascent, and column 100 is already outside.
  EXPECT_EQ(cv2.img.at(100 - w, 20 - 12), kBlue);
  EXPECT_EQ(cv2.img.at(100, 20), kWhite);
  EXPECT_EQ(cv2.img.at(100 - w - 1, 20), kWhite);
  // Both canvases outlive the DeleteFont below, so both let go of the font first.
  SelectFont(cv.dc, StockSystemFont());
  SelectFont(cv2.dc, StockSystemFont());
  DeleteFont(f);
}

TEST(Recording, LogsEveryPrimitiveWithItsState) {
  Dc* dc = CreateRecordingDc(200, 100);
  PenObj* pen = CreatePen(PenStyle::Solid, 2, kRed);
  SelectPen(dc, pen);
  MoveTo(dc, 1, 2);
  LineTo(dc, 30, 40);
  SetRop2(dc, Rop2::NotXor);
  Rectangle(dc, 50, 60, 10, 20);
  SetTextAlign(dc, kAlignBaseline | kAlignUpdateCp);
  TextOut(dc, 0, 0, "ab");
  const auto& log = *GetDcLog(dc);
  // Only the line, the rectangle and the text are logged; moves and changes of state show up as
  // fields of these entries.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, DrawOp::Line);
  EXPECT_EQ(log[0].pen, kRed);
  EXPECT_EQ(log[0].penWidth, 2);
  EXPECT_EQ(log[0].x2, 30);
  EXPECT_EQ(log[1].kind, DrawOp::Rectangle);
  EXPECT_EQ(log[1].rop, Rop2::NotXor);
  // The corners were given from bottom right to top left, and the log holds them in order.
  EXPECT_EQ((DeviceRect{log[1].x1, log[1].y1, log[1].x2, log[1].y2}), (DeviceRect{10, 20, 50, 60}));
  EXPECT_EQ(log[2].kind, DrawOp::Text);
  EXPECT_EQ(log[2].text, "ab");
  // The text starts where LineTo ended, at (30,40): drawing the rectangle did not move the current
  // position.
  EXPECT_EQ(log[2].x1, 30);
  EXPECT_EQ(log[2].y1, 40);
  SelectPen(dc, StockBlackPen());
  DeletePen(pen);
  DeleteDc(dc);
}

TEST(Objects, DeletingASelectedObjectWaitsForTheContext) {
  Canvas cv;
  PenObj* pen = CreatePen(PenStyle::Solid, 1, kRed);
  SelectPen(cv.dc, pen);
  DeletePen(pen);  // still selected: must stay usable
  MoveTo(cv.dc, 0, 0);
  LineTo(cv.dc, 4, 0);
  EXPECT_EQ(cv.img.at(1, 0), kRed);
  SelectPen(cv.dc, StockBlackPen());  // now it goes (ASan checks the rest)
}

TEST(Text, NonUtf8BytesReadAsWindows1252) {
  EXPECT_EQ(SanitizeText("\xB5s"), "\xC2\xB5s");
  EXPECT_EQ(SanitizeText("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(SanitizeText("ok\0tail"), "ok");
  // A character that Windows-1252 does not have becomes a single question mark, not one for each
  // of its three bytes.
  EXPECT_EQ(TextToCp1252("\xC2\xB5s \xE2\x82\xAC \xE4\xB8\x80"), "\xB5s \x80 ?");
}

TEST(Png, EncodesAnImage) {
  Image img;
  img.resize(3, 2, kRed);
  auto png = EncodeImagePng(img);
  // The PNG signature takes up the first eight bytes, with the format's letters at bytes 1 to 3.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(png[2], 'N');
  EXPECT_EQ(png[3], 'G');
}

}  // namespace
