/*
 * Turns drawing calls on a device context into a Windows metafile held in memory. MetafileDevice
 * translates context callbacks into records, and its WmfWriter appends them to one byte buffer
 * while tracking object slots and the largest record size. Records name pens, brushes and fonts by
 * slot number, so the writer's numbering has to match the one a player builds up while it replays
 * the create and delete records. CloseMetafileDc ends a recording: it releases the remaining
 * objects, wraps the buffer in file header and end record, and deletes the context.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx/device.h"
#include "platform/wmf/wmf.h"

namespace plat {

namespace {

// Writes the low 16 bits, low byte first; higher bits are dropped. A negative int cast to unsigned
// therefore comes out as its two's complement word: -2 gives FE FF.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutColor(std::vector<std::uint8_t>& out, Color c) {
  out.push_back(static_cast<std::uint8_t>(ColorRed(c)));
  out.push_back(static_cast<std::uint8_t>(ColorGreen(c)));
  out.push_back(static_cast<std::uint8_t>(ColorBlue(c)));
  out.push_back(0);
}
// Clamps to the signed 16-bit range of a metafile coordinate. 40000 becomes 32767; merely cutting
// it to 16 bits would turn it into -25536.
std::int32_t Coord(int v) { return std::clamp(v, -32768, 32767); }

}  // namespace

// Sizes count 16-bit words and include the record's own three header words, two for the size and
// one for the function. A LineTo with two parameters has size 5. Parameters are written in the
// order given, so callers must pass them in file order, which puts y before x.
void WmfWriter::record(std::uint16_t function, std::initializer_list<std::int32_t> words) {
  std::uint32_t size = 3 + static_cast<std::uint32_t>(words.size());
  Put32(body_, size);
  Put16(body_, function);
  for (std::int32_t w : words) Put16(body_, static_cast<std::uint32_t>(w) & 0xFFFF);
  maxRecordWords_ = std::max(maxRecordWords_, size);
}

void WmfWriter::recordBytes(std::uint16_t function, std::span<const std::uint8_t> bytes) {
  // Rounds an odd byte count up to whole words, matching the padding byte added below: 5 bytes
  // give 3 words and a size of 6. Unpadded, the next record would start off a word boundary.
  std::uint32_t size = 3 + static_cast<std::uint32_t>((bytes.size() + 1) / 2);
  Put32(body_, size);
  Put16(body_, function);
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  if (bytes.size() % 2) body_.push_back(0);
  maxRecordWords_ = std::max(maxRecordWords_, size);
}

// Takes the lowest free slot, as a player does when it meets a create record. With 0, 1 and 2 in
// use, freeing 1 makes the next object 1 again. Call it exactly once per create record, or the
// later slot numbers no longer match the player's.
int WmfWriter::allocSlot() {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<int>(i);
    }
  slots_.push_back(true);
  return static_cast<int>(slots_.size() - 1);
}

int WmfWriter::createPen(int style, int width, Color color) {
  std::vector<std::uint8_t> p;
  Put16(p, static_cast<std::uint32_t>(style));
  Put16(p, static_cast<std::uint32_t>(std::clamp(width, 0, 32767)));  // width as a point: x
  Put16(p, 0);                                                         // and y (unused)
  PutColor(p, color);
  recordBytes(kMetaCreatePenIndirect, p);
  return allocSlot();
}

int WmfWriter::createBrush(bool hollow, Color color) {
  std::vector<std::uint8_t> p;
  Put16(p, hollow ? 1 : 0);  // BS_NULL or BS_SOLID
  PutColor(p, color);
  Put16(p, 0);  // hatch
  recordBytes(kMetaCreateBrushIndirect, p);
  return allocSlot();
}

int WmfWriter::createFont(const FontSpec& spec) {
  std::vector<std::uint8_t> p;
  // The sign is kept, because a negative LOGFONT height asks for character height and a positive
  // one for cell height.
  Put16(p, static_cast<std::uint32_t>(std::clamp(spec.height, -32768, 32767)));
  Put16(p, static_cast<std::uint32_t>(std::clamp(spec.width, 0, 32767)));
  Put16(p, 0);  // escapement
  Put16(p, 0);  // orientation
  Put16(p, static_cast<std::uint32_t>(std::clamp(spec.weight, 0, 1000)));
  p.push_back(spec.italic ? 1 : 0);
  p.push_back(spec.underline ? 1 : 0);
  p.push_back(0);  // strike-out
  p.push_back(0);  // ANSI character set
  p.push_back(0);  // output precision
  p.push_back(0);  // clip precision
  p.push_back(0);  // quality
  p.push_back(0);  // pitch and family
  // At most 31 bytes are copied, so the zero-filled 32-byte field keeps a terminating NUL.
  std::string face = spec.face.substr(0, 31);
  std::uint8_t name[32] = {};
  std::memcpy(name, face.data(), face.size());
  p.insert(p.end(), name, name + 32);
  recordBytes(kMetaCreateFontIndirect, p);
  return allocSlot();
}

// An out-of-range or already free slot writes no record, so a repeated delete does no harm to the
// numbering.
void WmfWriter::deleteObject(int slot) {
  if (slot < 0 || slot >= static_cast<int>(slots_.size()) || !slots_[slot]) return;
  record(kMetaDeleteObject, {slot});
  slots_[slot] = false;
}

std::vector<std::uint8_t> WmfWriter::finish() {
  std::vector<std::uint8_t> out;
  // Total file size in words: 9 for the header, the body, and 3 for the end record. Halving is
  // exact because both record functions append whole words. A body with a single 5-word record
  // gives 9 + 5 + 3 = 17.
  std::uint32_t words = 9 + static_cast<std::uint32_t>(body_.size() / 2) + 3;
  Put16(out, 1);       // memory metafile
  Put16(out, 9);       // header size in words
  Put16(out, 0x0300);  // version
  Put32(out, words);
  // The slot table never shrinks, so its size is the highest number of objects alive at once,
  // which is what a player must reserve.
  Put16(out, static_cast<std::uint32_t>(slots_.size()));
  Put32(out, maxRecordWords_);
  Put16(out, 0);
  out.insert(out.end(), body_.begin(), body_.end());
  Put32(out, 3);
  Put16(out, kMetaEof);
  return out;
}

// The fields add up to 22 bytes. The checksum covers the first 20, so it is computed once they are
// in place and then stored in bytes 20 and 21, low byte first.
std::array<std::uint8_t, 22> MakePlaceableHeader(std::int16_t left, std::int16_t top,
                                                  std::int16_t right, std::int16_t bottom,
                                                  std::uint16_t unitsPerInch) {
  std::vector<std::uint8_t> v;
  Put32(v, kPlaceableKey);
  Put16(v, 0);
  Put16(v, static_cast<std::uint16_t>(left));
  Put16(v, static_cast<std::uint16_t>(top));
  Put16(v, static_cast<std::uint16_t>(right));
  Put16(v, static_cast<std::uint16_t>(bottom));
  Put16(v, unitsPerInch);
  Put32(v, 0);
  Put16(v, 0);
  std::array<std::uint8_t, 22> h{};
  std::copy(v.begin(), v.end(), h.begin());
  std::uint16_t sum = PlaceableChecksum(h);
  h[20] = static_cast<std::uint8_t>(sum & 0xFF);
  h[21] = static_cast<std::uint8_t>(sum >> 8);
  return h;
}

// XORs the ten little-endian words before the checksum field. The field itself is left out, so the
// function can also be run on a finished header and compared with its last word.
std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, 22> header) {
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i)
    sum ^= static_cast<std::uint16_t>(header[2 * i] | (header[2 * i + 1] << 8));
  return sum;
}

// ------------------------------------------------------------------ the context

namespace {

// Keeps the slots of the currently selected objects (-1 while none was recorded) and whether a
// SaveDC is open for a clip. Text enters the file through rawText, which stores the string itself;
// text() records nothing.
class MetafileDevice : public DcDevice {
 public:
  explicit MetafileDevice(double dpi) : dpi_(dpi) {}
  DeviceKind kind() const override { return DeviceKind::Metafile; }
  double dpiX() const override { return dpi_; }
  double dpiY() const override { return dpi_; }
  int width() const override { return 32767; }
  int height() const override { return 32767; }
  bool canMeasureText() const override { return false; }
  bool recordsRawText() const override { return true; }

  void line(const DcState&, int, int, int x2, int y2) override {
    // The player keeps its own current position, which MoveTo and LineTo
    // records set exactly as the context did.
    w_.record(kMetaLineTo, {Coord(y2), Coord(x2)});
  }
  void rectangle(const DcState&, int l, int t, int r, int b) override {
    // The file order is the reverse of the argument order: bottom, right, top, left.
    w_.record(kMetaRectangle, {Coord(b), Coord(r), Coord(t), Coord(l)});
  }
  void text(const DcState&, int, int, std::string_view, int) override {}
  void rawText(const DcState& s, std::string_view text) override {
    // The cut is made after conversion, since the record counts code page bytes, and 32767 is the
    // largest count a signed word holds.
    std::string bytes = TextToCp1252(text).substr(0, 32767);
    std::vector<std::uint8_t> p;
    Put16(p, static_cast<std::uint32_t>(bytes.size()));
    p.insert(p.end(), bytes.begin(), bytes.end());
    // Padding puts the position on a word boundary, while the count above stays unpadded: 3
    // characters make 2 + 3 = 5 bytes, padded to 6.
    if (p.size() % 2) p.push_back(0);
    Put16(p, static_cast<std::uint32_t>(Coord(s.curY)) & 0xFFFF);
    Put16(p, static_cast<std::uint32_t>(Coord(s.curX)) & 0xFFFF);
    w_.recordBytes(kMetaTextOut, p);
  }
  void bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) override {
    std::vector<std::uint8_t> p;
    Put32(p, 0x00CC0020u);  // SRCCOPY
    Put16(p, 0);            // colours are RGB values
    Put16(p, bm.height);
    Put16(p, bm.width);
    Put16(p, 0);
    Put16(p, 0);
    Put16(p, static_cast<std::uint32_t>(Coord(dest.bottom - dest.top)) & 0xFFFF);
    Put16(p, static_cast<std::uint32_t>(Coord(dest.right - dest.left)) & 0xFFFF);
    Put16(p, static_cast<std::uint32_t>(Coord(dest.top)) & 0xFFFF);
    Put16(p, static_cast<std::uint32_t>(Coord(dest.left)) & 0xFFFF);
    // DIB rows are padded to 32 bits, independently of the source stride: a width of 33 gives 8
    // bytes, a width of 8 gives 4.
    int rowBytes = ((bm.width + 31) / 32) * 4;
    // A 40-byte BITMAPINFOHEADER: one plane, one bit per pixel, uncompressed, two palette colours.
    // The positive height declares bottom-up rows, which is why the rows below are written from
    // last to first.
    Put32(p, 40);
    Put32(p, static_cast<std::uint32_t>(bm.width));
    Put32(p, static_cast<std::uint32_t>(bm.height));
    Put16(p, 1);
    Put16(p, 1);
    Put32(p, 0);
    Put32(p, static_cast<std::uint32_t>(rowBytes * bm.height));
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 2);
    Put32(p, 0);
    // Clear bits take the text colour, set bits the background colour.
    for (Color c : {s.textColor, s.bkColor}) {
      // Palette entries are stored blue first, so PutColor, which writes red first, can't be used
      // here.
      p.push_back(static_cast<std::uint8_t>(ColorBlue(c)));
      p.push_back(static_cast<std::uint8_t>(ColorGreen(c)));
      p.push_back(static_cast<std::uint8_t>(ColorRed(c)));
      p.push_back(0);
    }
    for (int y = bm.height - 1; y >= 0; --y) {
      std::size_t start = p.size();
      for (int x = 0; x < bm.width; x += 8) {
        std::uint8_t b = bm.bits[static_cast<std::size_t>(y) * bm.stride + x / 8];
        int left = bm.width - x;
        // Clears the bits past the right edge. With width 10, the second byte has left = 2, the
        // mask is 0xC0, and only the two leftmost pixels stay.
        if (left < 8) b &= static_cast<std::uint8_t>(0xFF << (8 - left));
        p.push_back(b);
      }
      while (p.size() - start < static_cast<std::size_t>(rowBytes)) p.push_back(0);
    }
    w_.recordBytes(kMetaStretchDib, p);
  }

  // The new pen is created and selected before the old one is released, so the player is never
  // told to delete a selected object. The old slot is still taken meanwhile, so the new pen gets
  // another number. Brushes and fonts follow the same order.
  void onSelectPen(PenObj* pen, PenObj*) override {
    int slot = w_.createPen(static_cast<int>(GetPenStyle(pen)), GetPenWidth(pen), GetPenColor(pen));
    w_.selectObject(slot);
    release(pen_);
    pen_ = slot;
  }
  void onSelectBrush(BrushObj* brush, BrushObj*) override {
    int slot = w_.createBrush(BrushIsHollow(brush), GetBrushColor(brush));
    w_.selectObject(slot);
    release(brush_);
    brush_ = slot;
  }
  void onSelectFont(FontObj* font, FontObj*) override {
    int slot = w_.createFont(GetFontSpec(font));
    w_.selectObject(slot);
    release(font_);
    font_ = slot;
  }
  void onTextColor(Color c) override { colorRecord(kMetaSetTextColor, c); }
  void onBkColor(Color c) override { colorRecord(kMetaSetBkColor, c); }
  void onBkMode(BkMode m) override { w_.record(kMetaSetBkMode, {static_cast<int>(m), 0}); }
  void onTextAlign(unsigned f) override { w_.record(kMetaSetTextAlign, {static_cast<int>(f), 0}); }
  void onRop2(Rop2 r) override { w_.record(kMetaSetRop2, {static_cast<int>(r), 0}); }
  void onMoveTo(int x, int y) override { w_.record(kMetaMoveTo, {Coord(y), Coord(x)}); }

  // Clipping in a metafile can only narrow; a clip is therefore recorded
  // inside a saved state, and lifting it restores that state, after which
  // everything the context holds is selected and set again.
  void onClip(const DcState& s) override {
    // Lifting the previous clip first keeps the new one from being intersected with it, and keeps
    // at most one saved state open.
    if (saved_) restore(s);
    w_.record(kMetaSaveDc, {});
    saved_ = true;
    // These slots are selected at the moment of SaveDC, so RestoreDC will select them again;
    // release() must not delete them before then.
    pinned_ = {pen_, brush_, font_};
    w_.record(kMetaIntersectClipRect,
              {Coord(s.clip.bottom), Coord(s.clip.right), Coord(s.clip.top), Coord(s.clip.left)});
  }
  void onResetClip(const DcState& s) override {
    if (saved_) restore(s);
  }

  void window(const DeviceRect& r) {
    w_.record(kMetaSetWindowOrg, {Coord(r.top), Coord(r.left)});
    w_.record(kMetaSetWindowExt, {Coord(r.bottom - r.top), Coord(r.right - r.left)});
  }
  // While a clip is still open, release() only defers pinned slots, so the deferred list is
  // emptied after the three calls.
  std::vector<std::uint8_t> finish() {
    release(pen_);
    release(brush_);
    release(font_);
    pen_ = brush_ = font_ = -1;
    for (int slot : deferred_) w_.deleteObject(slot);
    deferred_.clear();
    return w_.finish();
  }

 private:
  void colorRecord(std::uint16_t fn, Color c) {
    std::vector<std::uint8_t> p;
    PutColor(p, c);
    w_.recordBytes(fn, p);
  }
  // A slot that the saved state still refers to is deleted only after the
  // state was restored; deleting it earlier would let the player reselect a
  // slot that another object may by then occupy.
  void release(int slot) {
    if (slot < 0) return;
    // pinned_ keeps its old values after a restore, so it counts only while saved_ is set.
    if (saved_ && std::find(pinned_.begin(), pinned_.end(), slot) != pinned_.end())
      deferred_.push_back(slot);
    else
      w_.deleteObject(slot);
  }
  // Order matters. RestoreDC brings back the pinned objects, the current ones are then selected
  // over them, and only then may deferred slots be deleted. If pen 0 was pinned and pen 1 chosen
  // under the clip, the records are restore, select 1, delete 0.
  void restore(const DcState& s) {
    w_.record(kMetaRestoreDc, {-1});
    saved_ = false;
    if (pen_ >= 0) w_.selectObject(pen_);
    if (brush_ >= 0) w_.selectObject(brush_);
    if (font_ >= 0) w_.selectObject(font_);
    for (int slot : deferred_) w_.deleteObject(slot);
    deferred_.clear();
    // RestoreDC also rolled these settings and the current position back to their values at
    // SaveDC, so changes made under the clip must be recorded again.
    onTextColor(s.textColor);
    onBkColor(s.bkColor);
    onBkMode(s.bkMode);
    onTextAlign(s.textAlign);
    onRop2(s.rop);
    onMoveTo(s.curX, s.curY);
  }

  WmfWriter w_;
  double dpi_;
  int pen_ = -1, brush_ = -1, font_ = -1;
  bool saved_ = false;
  std::array<int, 3> pinned_{-1, -1, -1};
  std::vector<int> deferred_;
};

}  // namespace

Dc* CreateMetafileDc(double referenceDpi) {
  return CreateDeviceDc(new MetafileDevice(referenceDpi));
}

// The kind check is what makes the downcast valid; a null or other kind of context is ignored.
void SetMetafileWindow(Dc* dc, const DeviceRect& logical) {
  if (!dc || GetDeviceKind(dc) != DeviceKind::Metafile) return;
  static_cast<MetafileDevice*>(GetDcDevice(dc))->window(logical);
}

// Returns an empty vector for a null or non-metafile context and leaves that context undeleted.
// Otherwise the bytes are collected before DeleteDc, and dc must not be used afterwards.
std::vector<std::uint8_t> CloseMetafileDc(Dc* dc) {
  if (!dc || GetDeviceKind(dc) != DeviceKind::Metafile) return {};
  auto* dev = static_cast<MetafileDevice*>(GetDcDevice(dc));
  std::vector<std::uint8_t> bytes = dev->finish();
  DeleteDc(dc);
  return bytes;
}

}  // namespace plat
