/*
 * Tests the metafile writer and player against each other, against direct drawing on an image and
 * against an external converter. DrawFigure makes one fixed set of drawing calls; RecordFigure
 * turns them into metafile bytes and Placeable puts the placeable header in front, so tests of
 * both sides share one figure. Tests that look inside the bytes walk them with Records, whose
 * offsets U16 and U32 then read. Input that the drawing calls would not produce is built record by
 * record with WmfWriter or by overwriting bytes of a good file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/wmf/wmf.h"

namespace {

using namespace plat;

// Numbers are stored low byte first, so bytes 34 12 read as 0x1234. The index is not checked: the
// caller must know that at + 1 lies inside the data.
std::uint32_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return U16(d, at) | (U16(d, at + 2) << 16);
}

// One record as it lies in the bytes: a 32-bit size, a 16-bit function number, then the
// parameters. The size counts 16-bit words and includes the 3 words before the parameters, so a
// record with two parameter words has words = 5.
struct Rec {
  std::uint32_t fn;
  std::size_t at;  // parameters
  std::uint32_t words;
};
// The default start skips the 9-word plain header; behind a placeable header it must be 22 + 18.
// Offsets in the result count from the beginning of d, whatever start is.
std::vector<Rec> Records(const std::vector<std::uint8_t>& d, std::size_t start = 18) {
  std::vector<Rec> out;
  for (std::size_t at = start; at + 6 <= d.size();) {
    std::uint32_t words = U32(d, at);
    out.push_back({U16(d, at + 4), at + 6, words});
    // A size below 3 cannot cover the record's own first fields, and a size of 0 would keep the
    // walk in place forever. The record is stored before the check, so the caller still sees it.
    if (words < 3) break;
    at += words * 2;
  }
  return out;
}

// One figure drawn through any context: the same calls go to an image and
// to a metafile in the tests below.
void DrawFigure(Dc* dc, bool withText) {
  PenObj* red = CreatePen(PenStyle::Solid, 0, 0xFF0000);
  BrushObj* lime = CreateSolidBrush(0x00FF00);
  SelectPen(dc, red);
  SelectBrush(dc, StockHollowBrush());
  Rectangle(dc, 0, 0, 200, 150);
  SelectBrush(dc, lime);
  Rectangle(dc, 20, 20, 60, 50);
  MoveTo(dc, 10, 10);
  LineTo(dc, 100, 10);
  LineTo(dc, 120, 70);
  // The pen is replaced while a clip is in force: the recorder must not
  // delete an object the saved state still refers to.
  SetClipRect(dc, DeviceRect{0, 0, 110, 150});
  PenObj* blue = CreatePen(PenStyle::Solid, 3, 0x0000FF);
  // SelectPen returns the pen it replaces, so this deletes red. That is why only blue and lime are
  // left to delete at the end.
  DeletePen(SelectPen(dc, blue));
  MoveTo(dc, 5, 100);
  LineTo(dc, 190, 100);
  ResetClip(dc);
  // The result of this mode depends on the pixels already there, so playback matches only if both
  // the mode and the order of drawing are kept.
  SetRop2(dc, Rop2::NotXor);
  MoveTo(dc, 5, 120);
  LineTo(dc, 190, 120);
  SetRop2(dc, Rop2::Copy);
  if (withText) {
    FontSpec spec;
    spec.height = -13;
    FontObj* f = CreateFont(spec);
    SelectFont(dc, f);
    // With kAlignUpdateCp the text starts at the current position: MoveTo(30, 90) places it, and
    // the 0, 0 passed to TextOut does not.
    SetTextAlign(dc, kAlignBaseline | kAlignUpdateCp);
    SetBkMode(dc, BkMode::Transparent);
    SetTextColor(dc, 0x000000);
    MoveTo(dc, 30, 90);
    TextOut(dc, 0, 0, "Amp 5 \xC2\xB5s");
    SelectFont(dc, StockSystemFont());
    DeleteFont(f);
  }
  MonoBitmap bm;
  bm.width = 3;
  bm.height = 2;
  bm.stride = 1;
  // One byte per row with the three pixels in the top bits: 0xA0 is 101 and 0x40 is 010, a small
  // checkerboard.
  bm.bits = {0xA0, 0x40};
  SetBkColor(dc, 0xFFFFFF);
  StretchMonoBitmap(dc, bm, DeviceRect{150, 20, 180, 40});
  // The stock objects go in first so that blue and lime are no longer selected when they are
  // deleted.
  SelectPen(dc, StockBlackPen());
  SelectBrush(dc, StockWhiteBrush());
  DeletePen(blue);
  DeleteBrush(lime);
}

// The window equals the figure's 200 by 150 units, so a unit is one pixel when played at that
// size. CloseMetafileDc ends the recording and returns the bytes.
std::vector<std::uint8_t> RecordFigure(bool withText) {
  Dc* dc = CreateMetafileDc();
  SetMetafileWindow(dc, DeviceRect{0, 0, 200, 150});
  DrawFigure(dc, withText);
  return CloseMetafileDc(dc);
}

std::vector<std::uint8_t> Placeable(const std::vector<std::uint8_t>& mf) {
  auto h = MakePlaceableHeader(0, 0, 200, 150, 96);
  std::vector<std::uint8_t> out(h.begin(), h.end());
  out.insert(out.end(), mf.begin(), mf.end());
  return out;
}

TEST(PlaceableHeader, BytesForAPageAtSeventyTwoUnitsPerInch) {
  auto h = MakePlaceableHeader(0, 0, 720, 540, 72);
  // Words are low byte first: 720 is D0 02, 540 is 1C 02 and 72 is 48 00. The last word is the XOR
  // of the ten before it: 0xCDD7 ^ 0x9AC6 = 0x5711, and with 0x02D0, 0x021C and 0x0048 that
  // becomes 0x5795.
  const std::uint8_t want[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0,
                                 0x02, 0x1C, 0x02, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x95, 0x57};
  for (int i = 0; i < 22; ++i) EXPECT_EQ(h[i], want[i]) << i;
  EXPECT_EQ(PlaceableChecksum(h), 0x5795);
  auto neg = MakePlaceableHeader(-10, -20, 110, 220, 96);
  // Bounds are signed: -10 is stored as 0xFFF6, and the cast to 16 bits brings the sign back.
  EXPECT_EQ(static_cast<std::int16_t>(neg[6] | (neg[7] << 8)), -10);
  EXPECT_EQ(PlaceableChecksum(neg), neg[20] | (neg[21] << 8));
}

TEST(Writer, HeaderDescribesTheRecords) {
  auto mf = RecordFigure(true);
  // An 18-byte header and a 6-byte end record are the least to expect, and the header reads below
  // rely on those bytes being there.
  ASSERT_GE(mf.size(), 24u);
  EXPECT_EQ(U16(mf, 0), 1u);
  EXPECT_EQ(U16(mf, 2), 9u);
  EXPECT_EQ(U16(mf, 4), 0x0300u);
  EXPECT_EQ(U32(mf, 6) * 2, mf.size());
  auto recs = Records(mf);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().fn, kMetaEof);
  std::uint32_t maxWords = 0;
  for (const auto& r : recs) maxWords = std::max(maxWords, r.words);
  EXPECT_EQ(U32(mf, 12), maxWords);
  // Every slot used by a select or delete fits the object count, and every
  // object created is deleted by the end.
  int live = 0;
  std::uint32_t maxSlot = 0;
  for (const auto& r : recs) {
    if (r.fn == kMetaCreatePenIndirect || r.fn == kMetaCreateBrushIndirect ||
        r.fn == kMetaCreateFontIndirect)
      ++live;
    if (r.fn == kMetaDeleteObject) --live;
    if (r.fn == kMetaSelectObject || r.fn == kMetaDeleteObject)
      maxSlot = std::max(maxSlot, U16(mf, r.at));
  }
  EXPECT_EQ(live, 0);
  // Slots count from 0, so the highest one used must be strictly below the object count: a count
  // of 3 allows slots 0 to 2.
  EXPECT_LT(maxSlot, U16(mf, 10));
  EXPECT_EQ(InspectMetafile(mf, nullptr), WmfStatus::Ok);
}

// DrawFigure replaces its pen between setting and resetting the clip, which shows up in the
// records as a save and a restore. The old pen must not be deleted between the two, but must be
// deleted later.
TEST(Writer, SlotsHeldBySavedStateOutliveTheClip) {
  auto mf = RecordFigure(false);
  auto recs = Records(mf);
  std::size_t save = 0, restore = 0;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].fn == kMetaSaveDc) save = i;
    if (recs[i].fn == kMetaRestoreDc) restore = i;
  }
  ASSERT_GT(save, 0u);
  ASSERT_GT(restore, save);
  // The pen selected at the save is slot s; it may only be deleted after the restore.
  std::uint32_t pinned = ~0u;
  // The last pen created before the save wins, and its slot is read from the first select after
  // its creation. If none is found, pinned stays ~0u, which no 16-bit slot can equal, and the
  // final check fails.
  for (std::size_t i = 0; i < save; ++i)
    if (recs[i].fn == kMetaCreatePenIndirect)
      for (std::size_t k = i + 1; k < save; ++k)
        if (recs[k].fn == kMetaSelectObject) {
          pinned = U16(mf, recs[k].at);
          break;
        }
  for (std::size_t i = save; i < restore; ++i)
    if (recs[i].fn == kMetaDeleteObject) {
      EXPECT_NE(U16(mf, recs[i].at), pinned);
    }
  bool deletedAfter = false;
  for (std::size_t i = restore; i < recs.size(); ++i)
    if (recs[i].fn == kMetaDeleteObject && U16(mf, recs[i].at) == pinned) deletedAfter = true;
  EXPECT_TRUE(deletedAfter);
}

TEST(Writer, TextCannotBeMeasuredWhileRecording) {
  Dc* dc = CreateMetafileDc();
  FontSpec spec;
  spec.height = -10;
  FontObj* f = CreateFont(spec);
  SelectFont(dc, f);
  EXPECT_EQ(GetTextWidth(dc, "Hello"), 0);
  EXPECT_DOUBLE_EQ(GetDpiY(dc), 96.0);
  int a, d;
  GetFontMetrics(dc, &a, &d);
  EXPECT_GE(a, 1);
  EXPECT_GE(d, 1);
  SelectFont(dc, StockSystemFont());
  DeleteFont(f);
  EXPECT_FALSE(CloseMetafileDc(dc).empty());
  Image img;
  img.resize(2, 2);
  Dc* notMf = CreateImageDc(&img);
  // Closing an image context this way yields no bytes and does not end the context, so DeleteDc
  // still has to follow.
  EXPECT_TRUE(CloseMetafileDc(notMf).empty());
  DeleteDc(notMf);
}

// Played back at its own size, the recording gives exactly the pixels of
// drawing the same calls on an image.
TEST(Player, PlaybackMatchesDirectDrawingPixelForPixel) {
  Image direct;
  direct.resize(200, 150);
  Dc* dc = CreateImageDc(&direct);
  DrawFigure(dc, true);
  DeleteDc(dc);
  Image played;
  played.resize(200, 150);
  ASSERT_EQ(PlayMetafile(Placeable(RecordFigure(true)), &played), WmfStatus::Ok);
  int diff = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) diff += direct.at(x, y) != played.at(x, y);
  if (diff) {
    WriteImagePng(direct, "/tmp/wmf_direct.png");
    WriteImagePng(played, "/tmp/wmf_played.png");
  }
  EXPECT_EQ(diff, 0) << "see /tmp/wmf_direct.png and /tmp/wmf_played.png";
}

// The image is twice the recorded 200 by 150, so the lime rectangle 20..60 by 20..50 doubles to
// the one named below, with (80, 70) at its centre.
TEST(Player, ScalesThePlaceableBoundsOntoTheImage) {
  Image img;
  img.resize(400, 300);
  ASSERT_EQ(PlayMetafile(Placeable(RecordFigure(false)), &img), WmfStatus::Ok);
  EXPECT_EQ(img.at(80, 70), 0x00FF00u);   // inside the filled rectangle (40..120, 40..100)
  EXPECT_EQ(img.at(100, 20), 0xFF0000u);  // the line at y = 10 becomes y = 20
}

// Hostile data: every cut and a table of mutations end in a status, never
// in a read outside the data (the sanitizers watch).
TEST(Player, TruncatedOrMutatedDataFailsCleanly) {
  auto good = Placeable(RecordFigure(true));
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<std::uint8_t> part(good.begin(), good.begin() + cut);
    Image img;
    img.resize(50, 40);
    EXPECT_NE(PlayMetafile(part, &img), WmfStatus::Ok) << cut;
  }
  auto recs = Records(good, 22 + 18);
  struct Mutation {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    WmfStatus want;
  };
  // The stored offset points at the parameters, 6 bytes into the record, so this is where its size
  // field starts.
  std::size_t first = recs[0].at - 6;
  std::size_t textRec = 0, dibRec = 0;
  for (const auto& r : recs) {
    if (r.fn == kMetaTextOut) textRec = r.at;
    if (r.fn == kMetaStretchDib) dibRec = r.at;
  }
  ASSERT_GT(textRec, 0u);
  ASSERT_GT(dibRec, 0u);
  // Each entry overwrites bytes of the good file, low byte first: FF 7F is a text length of 32767.
  // The bitmap record has 22 bytes of parameters before the bitmap header, whose width follows a
  // 4-byte size, hence 22 + 4.
  const Mutation cases[] = {
      {"header size", 22 + 2, {8, 0}, WmfStatus::BadHeader},
      {"version", 22 + 4, {0x00, 0x02}, WmfStatus::BadHeader},
      {"record of zero words", first, {0, 0, 0, 0}, WmfStatus::BadRecord},
      {"record of two words", first, {2, 0, 0, 0}, WmfStatus::BadRecord},
      {"record past the end", first, {0xFF, 0xFF, 0xFF, 0x7F}, WmfStatus::Truncated},
      {"text longer than its record", textRec, {0xFF, 0x7F}, WmfStatus::BadRecord},
      {"bitmap wider than its bits", dibRec + 22 + 4, {0xFF, 0x7F, 0, 0}, WmfStatus::BadRecord},
      {"bitmap of negative width", dibRec + 22 + 4, {0, 0, 0, 0x80}, WmfStatus::BadRecord},
  };
  for (const auto& m : cases) {
    auto bad = good;
    std::copy(m.bytes.begin(), m.bytes.end(), bad.begin() + m.at);
    Image img;
    img.resize(50, 40);
    EXPECT_EQ(PlayMetafile(bad, &img), m.want) << m.what;
  }
  // Selecting, deleting and restoring what does not exist is ignored.
  WmfWriter w;
  w.selectObject(40);
  w.record(kMetaDeleteObject, {77});
  w.record(kMetaRestoreDc, {-3});
  w.record(kMetaLineTo, {5, 5});
  auto odd = w.finish();
  Image img;
  img.resize(10, 10);
  EXPECT_EQ(PlayMetafile(odd, &img), WmfStatus::Ok);
}

// A hundred-odd bytes that ask for a font 8,600 units tall (16 glyphs of
// it took seconds and a gigabyte to draw) and a pen 30,000 units wide: the
// player cuts both to the picture it draws into.
std::vector<std::uint8_t> HugeFontAndPen() {
  WmfWriter w;
  w.record(kMetaSetWindowExt, {100, 100});
  w.record(kMetaCreateFontIndirect, {-8600, 0, 0, 0, 400, 0, 0, 0, 0});
  // Objects take slots in the order they are created: the font is 0 and the pen further down is 1.
  w.selectObject(0);
  const std::string text = "MMMMWWWWmmmmwwww";
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(text.size()), 0};
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), {50, 0, 10, 0});  // y, x
  w.recordBytes(kMetaTextOut, out);
  w.record(kMetaCreatePenIndirect, {0, 30000, 0, 0, 0});
  w.selectObject(1);
  // Parameters hold y before x, so the line runs from (0, 50) to (100, 50), right across the
  // window.
  w.record(kMetaMoveTo, {50, 0});
  w.record(kMetaLineTo, {50, 100});
  return w.finish();
}

TEST(Player, AHugeFontOrPenIsCutToThePicture) {
  const std::vector<std::uint8_t> data = HugeFontAndPen();
  EXPECT_LT(data.size(), 150u);
  struct Case {
    int width, height;
  };
  // A wide, a small and a tall picture: the font is held to the height and the pen to the longer
  // side, so 40 by 300 allows a pen of 300 while 200 by 100 allows a font of only 100.
  for (const Case c : {Case{200, 100}, Case{30, 20}, Case{40, 300}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Image img;
    img.resize(c.width, c.height);
    std::vector<DrawOp> log;
    ASSERT_EQ(PlayMetafile(data, &img, {}, &log), WmfStatus::Ok);
    int texts = 0, lines = 0;
    for (const DrawOp& op : log) {
      if (op.kind == DrawOp::Text) {
        ++texts;
        EXPECT_LE(std::abs(op.fontHeight), c.height);
        EXPECT_NE(op.fontHeight, 0);
      }
      if (op.kind == DrawOp::Line) {
        ++lines;
        EXPECT_LE(op.penWidth, std::max(c.width, c.height));
      }
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(lines, 1);
  }
}

// An independent reader: libwmf's converter must accept what we write and
// draw the same marks where our player draws them.
TEST(Interop, Wmf2svgAcceptsOurMetafilesAndDrawsTheSameMarks) {
  if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0)
    FAIL() << "wmf2svg (package libwmf-bin) is not installed";
  auto file = Placeable(RecordFigure(true));
  char dir[] = "/tmp/wmf_interop_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string wmf = std::string(dir) + "/figure.wmf", svg = std::string(dir) + "/figure.svg";
  {
    // The inner block closes the stream, so the whole file is on disk before the converter opens
    // it.
    std::ofstream out(wmf, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::string cmd = "wmf2svg -o '" + svg + "' '" + wmf + "' > '" + dir + "/log' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "wmf2svg rejected the metafile";
  std::ifstream in(svg, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  Image ours;
  ours.resize(200, 150);
  ASSERT_EQ(PlayMetafile(file, &ours), WmfStatus::Ok);
  // Searches the 5 by 5 pixels around the point, leaving out those beyond the image, so small
  // rounding differences between the two readers do not count.
  auto near = [&](double fx, double fy, Color want) {
    int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if (x >= 0 && y >= 0 && x < ours.width && y < ours.height && ours.at(x, y) == want)
          return true;
    return false;
  };
  auto colorOf = [](const std::string& name) -> Color {
    if (name == "red") return 0xFF0000;
    if (name == "lime") return 0x00FF00;
    if (name == "blue") return 0x0000FF;
    if (name == "black") return 0;
    return 0xFFFFFFFF;
  };
  // The converter's own attribute layout: x1="..." and "stroke:name" in a style.
  auto attr = [](const std::string& el, const std::string& name) {
    // The leading space keeps a name from matching the tail of a longer one; the 3 skips that
    // space, the equals sign and the quote.
    std::size_t at = el.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(el.substr(at + name.size() + 3));
  };
  auto style = [](const std::string& el, const std::string& name) {
    std::size_t at = el.find(name + ":");
    if (at == std::string::npos) return std::string();
    std::size_t end = el.find_first_of("; \"", at + name.size() + 1);
    return el.substr(at + name.size() + 1, end - at - name.size() - 1);
  };
  int lines = 0, rects = 0;
  for (std::size_t at = 0; (at = text.find('<', at)) != std::string::npos; ++at) {
    std::string el = text.substr(at, text.find('>', at) - at);
    if (el.rfind("<line ", 0) == 0) {
      double x1 = attr(el, "x1"), y1 = attr(el, "y1"), x2 = attr(el, "x2"), y2 = attr(el, "y2");
      Color c = colorOf(style(el, "stroke"));
      if (c == 0xFFFFFFFF) continue;  // the NOT-XOR line has no colour of its own
      ++lines;
      // The middle of a line is tested because an end may be clipped: the blue line from 5 to 190
      // has its middle at 97, inside the clip that ends at 110.
      EXPECT_TRUE(near((x1 + x2) / 2, (y1 + y2) / 2, c))
          << "line " << x1 << "," << y1 << " " << x2 << "," << y2 << " " << style(el, "stroke");
    } else if (el.rfind("<rect ", 0) == 0) {
      double x = attr(el, "x"), y = attr(el, "y"), w = attr(el, "width"), h = attr(el, "height");
      ++rects;
      EXPECT_TRUE(near(x, y + h / 2, colorOf(style(el, "stroke")))) << "rect at " << x << "," << y;
      std::string fill = style(el, "fill");
      if (!fill.empty() && fill != "none") {
        EXPECT_TRUE(near(x + w / 2, y + h / 2, colorOf(fill))) << "fill " << fill;
      }
    }
  }
  // Two red lines and the blue one must be there; the NOT-XOR line may be counted too if the
  // converter gives it a known colour, so only a minimum is checked.
  EXPECT_GE(lines, 3);
  EXPECT_EQ(rects, 2);
  EXPECT_NE(text.find("Amp 5"), std::string::npos);
  std::system((std::string("rm -rf '") + dir + "'").c_str());
}

}  // namespace
