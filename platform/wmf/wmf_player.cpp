// Plays metafiles onto an image. The data may come from anywhere (files,
// the clipboard), so every size, count and offset is checked against the
// data before it is used.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/sys/sys.h"
#include "platform/wmf/wmf.h"

namespace plat {

namespace {

// Turns the bytes of a metafile into drawing calls on a context over the target image. ReadLayout
// checks the headers and finds the first record, WalkRecords steps through the chain to the end
// record, and Player carries out one record at a time. PlayMetafile walks the chain twice, first
// to check it and then to draw. Between records the Player holds the state: the mapping to pixels,
// the object table and the saved contexts. Offsets are absolute positions in the data throughout,
// and a status other than Ok ends the walk.
struct Reader {
  std::span<const std::uint8_t> d;
  // The read methods do not test the offset themselves, so the caller must first have made sure
  // that the bytes are there.
  std::uint32_t u16(std::size_t at) const { return d[at] | (d[at + 1] << 8); }
  std::int32_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }
  Color color(std::size_t at) const { return MakeColor(d[at], d[at + 1], d[at + 2]); }
};

struct Layout {
  std::size_t headerAt = 0;
  std::size_t recordsAt = 0;
  std::uint32_t objects = 0;
  WmfBounds bounds;
};

// Finds where the records start: 18 bytes in for a plain metafile, 40 when the 22-byte placeable
// header comes first. The bounds are left at zero, with placeable false, when that header is
// absent.
WmfStatus ReadLayout(std::span<const std::uint8_t> data, Layout* lay) {
  Reader r{data};
  std::size_t at = 0;
  if (data.size() >= 4 && r.u32(0) == kPlaceableKey) {
    if (data.size() < 22) return WmfStatus::Truncated;
    lay->bounds.placeable = true;
    lay->bounds.left = static_cast<std::int16_t>(r.u16(6));
    lay->bounds.top = static_cast<std::int16_t>(r.u16(8));
    lay->bounds.right = static_cast<std::int16_t>(r.u16(10));
    lay->bounds.bottom = static_cast<std::int16_t>(r.u16(12));
    lay->bounds.unitsPerInch = static_cast<std::uint16_t>(r.u16(14));
    at = 22;
  }
  if (data.size() < at + 18) return WmfStatus::Truncated;
  std::uint32_t type = r.u16(at), hsize = r.u16(at + 2), version = r.u16(at + 4);
  // The header size is counted in words, so 9 stands for the 18 bytes skipped below.
  if ((type != 1 && type != 2) || hsize != 9 || (version != 0x0100 && version != 0x0300))
    return WmfStatus::BadHeader;
  lay->headerAt = at;
  lay->objects = r.u16(at + 10);
  lay->recordsAt = at + 18;
  return WmfStatus::Ok;
}

// Walks the records; fn(function, parameter offset, parameter bytes) for each.
template <typename Fn>
WmfStatus WalkRecords(std::span<const std::uint8_t> data, std::size_t at, Fn&& fn) {
  Reader r{data};
  for (;;) {
    if (at + 6 > data.size()) return WmfStatus::Truncated;
    // The length counts 16-bit words and includes the 6 bytes of size and function number, so 5
    // words are 10 bytes with 4 of parameters. Held in 64 bits, doubling it cannot overflow.
    std::uint64_t words = r.u32(at);
    std::uint32_t function = r.u16(at + 4);
    // A record shorter than its own header would make the parameter size below wrap around, and
    // one of length zero would keep the loop in place for ever.
    if (words < 3) return WmfStatus::BadRecord;
    std::uint64_t bytes = words * 2;
    // Compared with what is left rather than by adding to the offset; the test at the top of the
    // loop keeps this subtraction from going below zero.
    if (bytes > data.size() - at) return WmfStatus::Truncated;
    // The end record is the one way to finish with Ok: data that runs out before it counts as
    // truncated, and bytes after it are not looked at.
    if (function == kMetaEof) return WmfStatus::Ok;
    WmfStatus st = fn(function, at + 6, static_cast<std::size_t>(bytes - 6));
    if (st != WmfStatus::Ok) return st;
    at += static_cast<std::size_t>(bytes);
  }
}

// The state kept by a save record. Pen, brush and font are slots of the object table, -1 for the
// stock object; the clip and the position are already in image pixels.
struct Snapshot {
  int pen, brush, font;
  Color text, bk;
  BkMode mode;
  unsigned align;
  Rop2 rop;
  bool clipped;
  DeviceRect clip;
  int cx, cy;
};

class Player {
 public:
  // The extents must not be zero, since X, Y and the scales divide by them; PlayMetafile sees to
  // that.
  Player(Image* img, double orgX, double orgY, double extX, double extY, std::vector<DrawOp>* log)
      : img_(img), ox_(orgX), oy_(orgY), ex_(extX), ey_(extY) {
    dc_ = CreateImageDc(img);
    if (log) SetDcLog(dc_, log);
  }
  ~Player() {
    // The context goes first, because it may still have some of these objects selected.
    DeleteDc(dc_);
    for (auto* p : pens_) DeletePen(p);
    for (auto* b : brushes_) DeleteBrush(b);
    for (auto* f : fonts_) DeleteFont(f);
  }
  // True when the caller chose the rectangle to map; window origin and extent records are then
  // checked for length but change nothing.
  bool windowFixed = false;

  WmfStatus play(std::uint32_t fn, Reader r, std::size_t p, std::size_t n);

 private:
  // Maps a logical coordinate to a pixel: with origin 0, extent 1000 and an image 200 wide, 505
  // gives 101. Rounding down rather than towards zero keeps the steps even across the origin, so
  // -1 gives -1 and not 0.
  int X(std::int32_t x) const { return static_cast<int>(std::floor((x - ox_) * img_->width / ex_)); }
  int Y(std::int32_t y) const {
    return static_cast<int>(std::floor((y - oy_) * img_->height / ey_));
  }
  // The scales are absolute values, so a negative extent mirrors positions but leaves pen widths
  // and font heights with their sign.
  double SX() const { return std::fabs(img_->width / ex_); }
  double SY() const { return std::fabs(img_->height / ey_); }
  // A picture shows no glyph taller and no pen wider than itself, while the
  // cost of rasterising them grows with their size: a few bytes of a file
  // could otherwise ask for glyphs of millions of pixels each. The cut keeps
  // every record's drawing within the picture's own area.
  int FontCeiling() const { return std::clamp(img_->height, 1, kMaxPlayedExtent); }
  int PenCeiling() const { return std::clamp(std::max(img_->width, img_->height), 1, kMaxPlayedExtent); }
  // Takes the lowest free slot, because the file refers to objects by the number this rule gives
  // them; any other choice would make later select records pick the wrong object. Returns -1 when
  // the table is full.
  int store(int kind, void* obj) {
    for (std::size_t i = 0; i < table_.size(); ++i)
      if (table_[i].first == 0) {
        table_[i] = {kind, obj};
        return static_cast<int>(i);
      }
    if (table_.size() >= 65535) return -1;
    table_.push_back({kind, obj});
    return static_cast<int>(table_.size() - 1);
  }
  // A slot that is out of range or free is ignored and the current object stays. The slot number
  // is remembered so that a save record can store it.
  void select(int slot) {
    if (slot < 0 || slot >= static_cast<int>(table_.size())) return;
    auto [kind, obj] = table_[slot];
    if (kind == 1) SelectPen(dc_, static_cast<PenObj*>(obj)), pen_ = slot;
    if (kind == 2) SelectBrush(dc_, static_cast<BrushObj*>(obj)), brush_ = slot;
    if (kind == 3) SelectFont(dc_, static_cast<FontObj*>(obj)), font_ = slot;
  }

  Image* img_;
  Dc* dc_;
  double ox_, oy_, ex_, ey_;
  std::vector<std::pair<int, void*>> table_;  // kind 0 free, 1 pen, 2 brush, 3 font
  std::vector<PenObj*> pens_;
  std::vector<BrushObj*> brushes_;
  std::vector<FontObj*> fonts_;
  int pen_ = -1, brush_ = -1, font_ = -1;
  std::vector<Snapshot> saved_;
};

// Carries out one record whose n parameter bytes start at offset p. Each case that reads
// parameters checks n first, since the walk only proves that the record lies within the data.
// Parameters are stored last one first, so y comes before x.
WmfStatus Player::play(std::uint32_t fn, Reader r, std::size_t p, std::size_t n) {
  auto need = [&](std::size_t bytes) { return n >= bytes; };
  switch (fn) {
    case kMetaSetWindowOrg:
      if (!need(4)) return WmfStatus::BadRecord;
      if (!windowFixed) {
        oy_ = r.s16(p);
        ox_ = r.s16(p + 2);
      }
      break;
    case kMetaSetWindowExt:
      if (!need(4)) return WmfStatus::BadRecord;
      // A zero extent is passed over, keeping the old one, as the mapping divides by it.
      if (!windowFixed && r.s16(p) != 0 && r.s16(p + 2) != 0) {
        ey_ = r.s16(p);
        ex_ = r.s16(p + 2);
      }
      break;
    case kMetaMoveTo:
      if (!need(4)) return WmfStatus::BadRecord;
      MoveTo(dc_, X(r.s16(p + 2)), Y(r.s16(p)));
      break;
    case kMetaLineTo:
      if (!need(4)) return WmfStatus::BadRecord;
      LineTo(dc_, X(r.s16(p + 2)), Y(r.s16(p)));
      break;
    case kMetaRectangle:
      if (!need(8)) return WmfStatus::BadRecord;
      // The file holds bottom, right, top, left, hence the offsets counting down.
      Rectangle(dc_, X(r.s16(p + 6)), Y(r.s16(p + 4)), X(r.s16(p + 2)), Y(r.s16(p)));
      break;
    case kMetaIntersectClipRect: {
      if (!need(8)) return WmfStatus::BadRecord;
      DeviceRect c{X(r.s16(p + 6)), Y(r.s16(p + 4)), X(r.s16(p + 2)), Y(r.s16(p))};
      DeviceRect old;
      // SetClipRect replaces the clip, so the intersection is made here; without a clip so far,
      // the new rectangle is used as it is.
      if (GetClipRect(dc_, &old)) c = IntersectRects(old, c);
      SetClipRect(dc_, c);
      break;
    }
    case kMetaSetTextColor:
      if (!need(4)) return WmfStatus::BadRecord;
      SetTextColor(dc_, r.color(p));
      break;
    case kMetaSetBkColor:
      if (!need(4)) return WmfStatus::BadRecord;
      SetBkColor(dc_, r.color(p));
      break;
    case kMetaSetBkMode:
      if (!need(2)) return WmfStatus::BadRecord;
      SetBkMode(dc_, r.u16(p) == 1 ? BkMode::Transparent : BkMode::Opaque);
      break;
    case kMetaSetTextAlign:
      if (!need(2)) return WmfStatus::BadRecord;
      SetTextAlign(dc_, r.u16(p));
      break;
    case kMetaSetRop2:
      if (!need(2)) return WmfStatus::BadRecord;
      SetRop2(dc_, r.u16(p) == 10 ? Rop2::NotXor : Rop2::Copy);
      break;
    case kMetaCreatePenIndirect: {
      if (!need(10)) return WmfStatus::BadRecord;
      int style = r.u16(p) & 0xFF;
      const double scaled = r.s16(p + 2) * SX();
      // Cut to the ceiling before rounding, so the value fits an int. A width of 20 at 200 pixels
      // for 1000 units becomes 4.
      int width = static_cast<int>(std::lround(std::min(scaled, static_cast<double>(PenCeiling()))));
      PenObj* pen = CreatePen(style == 5 ? PenStyle::Null : PenStyle::Solid, width, r.color(p + 6));
      // Listed for deletion before it gets a slot, so the destructor still frees it when the table
      // is full. Brushes and fonts follow the same order.
      pens_.push_back(pen);
      if (store(1, pen) < 0) return WmfStatus::BadObject;
      break;
    }
    case kMetaCreateBrushIndirect: {
      if (!need(8)) return WmfStatus::BadRecord;
      BrushObj* brush = r.u16(p) == 1 ? StockHollowBrush() : CreateSolidBrush(r.color(p + 2));
      brushes_.push_back(brush);
      if (store(2, brush) < 0) return WmfStatus::BadObject;
      break;
    }
    case kMetaCreateFontIndirect: {
      if (!need(18)) return WmfStatus::BadRecord;
      FontSpec spec;
      int h = r.s16(p);
      const double scaled = std::min(std::fabs(h * SY()), static_cast<double>(FontCeiling()));
      spec.height = static_cast<int>(std::lround(scaled));
      // A small height must not round to 0, which would make it the same as a record that gives no
      // height. At a scale of 0.1, -240 becomes -24 and -3 becomes -1; the sign is put back last.
      if (h != 0 && spec.height == 0) spec.height = 1;
      if (h < 0) spec.height = -spec.height;
      spec.weight = r.s16(p + 8);
      spec.italic = r.d[p + 10] != 0;
      spec.underline = r.d[p + 11] != 0;
      std::string face;
      // The name ends at a zero byte, after 32 bytes or with the record, whichever comes first.
      for (std::size_t i = 18; i < n && i < 18 + 32 && r.d[p + i] != 0; ++i)
        face += static_cast<char>(r.d[p + i]);
      spec.face = face.empty() ? "Arial" : Cp1252ToUtf8(face);
      FontObj* font = CreateFont(spec);
      fonts_.push_back(font);
      if (store(3, font) < 0) return WmfStatus::BadObject;
      break;
    }
    case kMetaSelectObject:
      if (!need(2)) return WmfStatus::BadRecord;
      select(static_cast<int>(r.u16(p)));
      break;
    case kMetaDeleteObject: {
      if (!need(2)) return WmfStatus::BadRecord;
      // The objects themselves stay until the end of the play, so a saved
      // state can never refer to a freed one.
      std::size_t slot = r.u16(p);
      if (slot < table_.size()) table_[slot] = {0, nullptr};
      break;
    }
    case kMetaSaveDc: {
      Snapshot s{pen_, brush_, font_, GetTextColor(dc_), GetBkColor(dc_), GetBkMode(dc_),
                 GetTextAlign(dc_), GetRop2(dc_), false, {}, 0, 0};
      s.clipped = GetClipRect(dc_, &s.clip);
      GetCurrentPosition(dc_, &s.cx, &s.cy);
      // Saves beyond 4096 are dropped, which bounds the memory a long run of save records can
      // take.
      if (saved_.size() < 4096) saved_.push_back(s);
      break;
    }
    case kMetaRestoreDc: {
      if (!need(2)) return WmfStatus::BadRecord;
      int k = r.s16(p);
      // Levels is the number of states to take off the stack. A negative k counts back from the
      // latest save, a positive one names a save counted from 1: with 5 saved, -1 removes one,
      // while 2 removes four and restores the second. Zero or a level that does not exist is
      // ignored.
      std::size_t levels = k < 0 ? static_cast<std::size_t>(-k) : 0;
      if (k > 0 && static_cast<std::size_t>(k) <= saved_.size()) levels = saved_.size() - k + 1;
      if (levels == 0 || levels > saved_.size()) break;
      Snapshot s = saved_[saved_.size() - levels];
      saved_.resize(saved_.size() - levels);
      // Slot -1 has no table entry and select ignores it, so the stock objects are put back here.
      if (s.pen < 0) SelectPen(dc_, StockBlackPen()), pen_ = -1;
      if (s.brush < 0) SelectBrush(dc_, StockWhiteBrush()), brush_ = -1;
      if (s.font < 0) SelectFont(dc_, StockSystemFont()), font_ = -1;
      select(s.pen);
      select(s.brush);
      select(s.font);
      SetTextColor(dc_, s.text);
      SetBkColor(dc_, s.bk);
      SetBkMode(dc_, s.mode);
      SetTextAlign(dc_, s.align);
      SetRop2(dc_, s.rop);
      if (s.clipped)
        SetClipRect(dc_, s.clip);
      else
        ResetClip(dc_);
      // The saved position is in pixels and must not go through X and Y again.
      MoveTo(dc_, s.cx, s.cy);
      break;
    }
    case kMetaTextOut: {
      if (!need(2)) return WmfStatus::BadRecord;
      std::size_t len = r.u16(p);
      // The string is padded to a whole word and y and x follow it: 5 characters take 6 bytes,
      // which puts y at p + 8 and x at p + 10.
      std::size_t padded = (len + 1) & ~std::size_t{1};
      if (n < 2 + padded + 4) return WmfStatus::BadRecord;
      std::string text(reinterpret_cast<const char*>(r.d.data() + p + 2), len);
      int y = r.s16(p + 2 + padded), x = r.s16(p + 4 + padded);
      TextOut(dc_, X(x), Y(y), Cp1252ToUtf8(text));
      break;
    }
    case kMetaStretchDib: {
      if (!need(22 + 40)) return WmfStatus::BadRecord;
      int dh = r.s16(p + 14), dw = r.s16(p + 16), dy = r.s16(p + 18), dx = r.s16(p + 20);
      std::size_t dib = p + 22, dibBytes = n - 22;
      std::uint32_t hsize = r.u32(dib);
      std::int32_t bw = static_cast<std::int32_t>(r.u32(dib + 4));
      std::int32_t bh = static_cast<std::int32_t>(r.u32(dib + 8));
      std::uint32_t bits = r.u16(dib + 14), compression = r.u32(dib + 16);
      // Only uncompressed bitmaps of one bit per pixel are drawn; others are skipped without an
      // error, and the play goes on.
      if (hsize < 40 || hsize > dibBytes || bits != 1 || compression != 0) break;  // not ours
      bool topDown = bh < 0;
      // A negative height marks rows stored from the top down. It is negated in 64 bits because
      // the lowest 32-bit value has no positive counterpart.
      std::int64_t w = bw, h = topDown ? -std::int64_t{bh} : bh;
      if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return WmfStatus::BadRecord;
      // Rows are padded to 4 bytes: 33 pixels take 8 bytes.
      std::uint64_t rowBytes = ((static_cast<std::uint64_t>(w) + 31) / 32) * 4;
      std::uint64_t need2 = std::uint64_t{hsize} + 8 + rowBytes * static_cast<std::uint64_t>(h);
      // The header, two palette entries of 4 bytes and all rows must lie within the record. Tested
      // before the bits are allocated, this also limits that memory to what the data really holds.
      if (need2 > dibBytes) return WmfStatus::BadRecord;
      // Palette entries store blue first, so the bytes are read backwards.
      Color c0 = MakeColor(r.d[dib + hsize + 2], r.d[dib + hsize + 1], r.d[dib + hsize]);
      Color c1 = MakeColor(r.d[dib + hsize + 6], r.d[dib + hsize + 5], r.d[dib + hsize + 4]);
      MonoBitmap bm;
      bm.width = static_cast<int>(w);
      bm.height = static_cast<int>(h);
      bm.stride = static_cast<int>(rowBytes);
      bm.bits.resize(static_cast<std::size_t>(rowBytes * h));
      std::size_t src = dib + hsize + 8;
      for (std::int64_t y = 0; y < h; ++y) {
        // The copy has its top row first, so a bottom-up bitmap is turned over: of 3 rows, the
        // first in the file becomes row 2.
        std::int64_t dst = topDown ? y : h - 1 - y;
        std::copy_n(r.d.data() + src + y * rowBytes, rowBytes,
                    bm.bits.data() + dst * rowBytes);
      }
      // The bitmap takes its two colours from the context, palette entry 0 as the text colour and
      // entry 1 as the background. The picture's own colours are put back afterwards for the
      // records that follow.
      Color t = SetTextColor(dc_, c0), b = SetBkColor(dc_, c1);
      StretchMonoBitmap(dc_, bm, DeviceRect{X(dx), Y(dy), X(dx + dw), Y(dy + dh)});
      SetTextColor(dc_, t);
      SetBkColor(dc_, b);
      break;
    }
    default:
      break;  // records we do not draw
  }
  return WmfStatus::Ok;
}

}  // namespace

WmfStatus InspectMetafile(std::span<const std::uint8_t> data, WmfBounds* bounds) {
  Layout lay;
  WmfStatus st = ReadLayout(data, &lay);
  if (st != WmfStatus::Ok) return st;
  // Filled in before the records are walked, so the bounds are set even when the chain then proves
  // broken; after a header error they are untouched.
  if (bounds) *bounds = lay.bounds;
  return WalkRecords(data, lay.recordsAt,
                     [](std::uint32_t, std::size_t, std::size_t) { return WmfStatus::Ok; });
}

WmfStatus PlayMetafile(std::span<const std::uint8_t> data, Image* target, DeviceRect from, std::vector<DrawOp>* log) {
  Layout lay;
  WmfStatus st = ReadLayout(data, &lay);
  if (st != WmfStatus::Ok) return st;
  // Check the whole chain first so that a broken file draws nothing.
  st = WalkRecords(data, lay.recordsAt,
                   [](std::uint32_t, std::size_t, std::size_t) { return WmfStatus::Ok; });
  if (st != WmfStatus::Ok) return st;
  // The caller's rectangle comes first, then the placeable bounds, then one unit per pixel. In the
  // last two cases window records may still replace the mapping.
  bool fixed = !RectIsEmpty(from);
  if (!fixed && lay.bounds.placeable)
    from = DeviceRect{lay.bounds.left, lay.bounds.top, lay.bounds.right, lay.bounds.bottom};
  // Tests for a zero side rather than an empty rectangle, so mirrored placeable bounds, with right
  // less than left, are kept.
  if (from.right == from.left || from.bottom == from.top)
    from = DeviceRect{0, 0, std::max(1, target->width), std::max(1, target->height)};
  Player player(target, from.left, from.top, from.right - from.left, from.bottom - from.top, log);
  player.windowFixed = fixed;
  Reader r{data};
  // A record with too few parameters is found only here, so what was drawn before it stays on the
  // image when an error is returned.
  return WalkRecords(data, lay.recordsAt, [&](std::uint32_t fn, std::size_t p, std::size_t n) {
    return player.play(fn, r, p, n);
  });
}

}  // namespace plat
