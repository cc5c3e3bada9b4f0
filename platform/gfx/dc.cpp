// The context: state kept here, primitives handed to the device and logged.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gfx/device.h"
#include "platform/gfx/objects.h"
#include "platform/gfx/raster.h"

namespace plat {

// Keeps the state of a drawing context and passes each primitive to the device it owns, after
// adding an entry to the log if one is attached. State setters store the new value before they
// notify the device. The selected pen, brush and font are counted by their selections field, which
// creation, selecting and deletion must keep in balance. Clipping has two levels: the clip in st
// is the one in force, and systemClip bounds it while systemClipped is set.
struct Dc {
  std::unique_ptr<DcDevice> device;
  DcState st;
  // A paint context may draw only into the area being painted: the
  // program's own clip narrows it and resetting the clip comes back to it.
  bool systemClipped = false;
  DeviceRect systemClip;
  std::vector<DrawOp>* log = nullptr;
  std::vector<DrawOp> ownLog;
};

namespace {

// Draws nothing: its primitives are empty, so a context on it yields only its log and text
// measurements. Clipping and measuring stay on through the DcDevice defaults.
class RecordingDevice : public DcDevice {
 public:
  RecordingDevice(int w, int h, double dpi) : w_(w), h_(h), dpi_(dpi) {}
  DeviceKind kind() const override { return DeviceKind::Recording; }
  double dpiX() const override { return dpi_; }
  double dpiY() const override { return dpi_; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  void line(const DcState&, int, int, int, int) override {}
  void rectangle(const DcState&, int, int, int, int) override {}
  void text(const DcState&, int, int, std::string_view, int) override {}
  void bitmap(const DcState&, const MonoBitmap&, const DeviceRect&) override {}

 private:
  int w_, h_;
  double dpi_;
};

// Takes ownership of the device. The stock objects are put in directly, without the device's
// onSelect calls, and counted by hand so that the releases in DeleteDc match.
Dc* NewDc(DcDevice* device) {
  auto* dc = new Dc;
  dc->device.reset(device);
  dc->st.pen = StockBlackPen();
  dc->st.brush = StockWhiteBrush();
  dc->st.font = StockSystemFont();
  dc->st.pen->selections++;
  dc->st.brush->selections++;
  dc->st.font->selections++;
  return dc;
}

// Copies the pen, brush, text colour and raster operation into the entry by value, so later
// selections don't change what was logged. Pen and brush can be read unchecked because NewDc fills
// them and the Select functions refuse null.
DrawOp BaseOp(const Dc* dc, DrawOp::Kind kind) {
  DrawOp op;
  op.kind = kind;
  op.pen = dc->st.pen->color;
  op.penWidth = dc->st.pen->width;
  op.nullPen = dc->st.pen->style == PenStyle::Null;
  op.brush = dc->st.brush->color;
  op.hollow = dc->st.brush->hollow;
  op.textColor = dc->st.textColor;
  op.rop = dc->st.rop;
  return op;
}

void Log(Dc* dc, const DrawOp& op) {
  if (dc->log) dc->log->push_back(op);
}

}  // namespace

Dc* CreateImageDc(Image* image, double dpi) { return NewDc(new RasterDevice(image, dpi)); }

// Logs into the context's own vector from the start, unlike the other two kinds of context, which
// have no log until SetDcLog gives them one.
Dc* CreateRecordingDc(int width, int height, double dpi) {
  Dc* dc = NewDc(new RecordingDevice(width, height, dpi));
  dc->log = &dc->ownLog;
  return dc;
}

Dc* CreateDeviceDc(DcDevice* device) { return NewDc(device); }

// Gives back the three selections before the context goes; its device and own log are destroyed
// with it. Null is ignored.
void DeleteDc(Dc* dc) {
  if (!dc) return;
  ReleaseSelection(dc->st.pen);
  ReleaseSelection(dc->st.brush);
  ReleaseSelection(dc->st.font);
  delete dc;
}

DeviceKind GetDeviceKind(const Dc* dc) { return dc->device->kind(); }
DcDevice* GetDcDevice(Dc* dc) { return dc->device.get(); }
double GetDpiY(const Dc* dc) { return dc->device->dpiY(); }
bool DeviceSupportsClip(const Dc* dc) { return dc->device->supportsClip(); }
int GetDeviceWidth(const Dc* dc) { return dc->device->width(); }
int GetDeviceHeight(const Dc* dc) { return dc->device->height(); }

// The log is borrowed: it must outlive its use here or be replaced first. Null turns logging off,
// and a recording context's own entries stay in ownLog but get no more added.
void SetDcLog(Dc* dc, std::vector<DrawOp>* log) { dc->log = log; }
std::vector<DrawOp>* GetDcLog(Dc* dc) { return dc->log; }

// Returns the pen selected before, so that a caller can put it back, or null with nothing changed
// if given null. SelectBrush and SelectFont follow the same steps.
PenObj* SelectPen(Dc* dc, PenObj* pen) {
  if (!pen) return nullptr;
  PenObj* old = dc->st.pen;
  // Selecting the current pen again leaves its count alone and isn't reported to the device.
  if (old == pen) return old;
  pen->selections++;
  dc->st.pen = pen;
  dc->device->onSelectPen(pen, old);
  // The old pen is released last, so its selection still counts while the device handles the
  // change.
  ReleaseSelection(old);
  return old;
}

BrushObj* SelectBrush(Dc* dc, BrushObj* brush) {
  if (!brush) return nullptr;
  BrushObj* old = dc->st.brush;
  if (old == brush) return old;
  brush->selections++;
  dc->st.brush = brush;
  dc->device->onSelectBrush(brush, old);
  ReleaseSelection(old);
  return old;
}

FontObj* SelectFont(Dc* dc, FontObj* font) {
  if (!font) return nullptr;
  FontObj* old = dc->st.font;
  if (old == font) return old;
  font->selections++;
  dc->st.font = font;
  dc->device->onSelectFont(font, old);
  ReleaseSelection(old);
  return old;
}

Color SetTextColor(Dc* dc, Color c) {
  Color old = dc->st.textColor;
  // Only the low 24 bits are kept, both in the state and in what the device is told.
  dc->st.textColor = c & 0xFFFFFF;
  dc->device->onTextColor(dc->st.textColor);
  return old;
}
Color GetTextColor(const Dc* dc) { return dc->st.textColor; }
Color SetBkColor(Dc* dc, Color c) {
  Color old = dc->st.bkColor;
  dc->st.bkColor = c & 0xFFFFFF;
  dc->device->onBkColor(dc->st.bkColor);
  return old;
}
Color GetBkColor(const Dc* dc) { return dc->st.bkColor; }
BkMode SetBkMode(Dc* dc, BkMode mode) {
  BkMode old = dc->st.bkMode;
  dc->st.bkMode = mode;
  dc->device->onBkMode(mode);
  return old;
}
BkMode GetBkMode(const Dc* dc) { return dc->st.bkMode; }
unsigned SetTextAlign(Dc* dc, unsigned flags) {
  unsigned old = dc->st.textAlign;
  dc->st.textAlign = flags;
  dc->device->onTextAlign(flags);
  return old;
}
unsigned GetTextAlign(const Dc* dc) { return dc->st.textAlign; }
Rop2 SetRop2(Dc* dc, Rop2 rop) {
  Rop2 old = dc->st.rop;
  dc->st.rop = rop;
  dc->device->onRop2(rop);
  return old;
}
Rop2 GetRop2(const Dc* dc) { return dc->st.rop; }

void MoveTo(Dc* dc, int x, int y) {
  dc->st.curX = x;
  dc->st.curY = y;
  dc->device->onMoveTo(x, y);
}

void GetCurrentPosition(const Dc* dc, int* x, int* y) {
  *x = dc->st.curX;
  *y = dc->st.curY;
}

// Draws from the current position and then moves it to the end point, so successive calls form a
// connected line. The log entry and the device both need the old position, hence the update comes
// last. The device gets no onMoveTo for this move.
void LineTo(Dc* dc, int x, int y) {
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Line);
    op.x1 = dc->st.curX;
    op.y1 = dc->st.curY;
    op.x2 = x;
    op.y2 = y;
    Log(dc, op);
  }
  dc->device->line(dc->st, dc->st.curX, dc->st.curY, x, y);
  dc->st.curX = x;
  dc->st.curY = y;
}

void Rectangle(Dc* dc, int left, int top, int right, int bottom) {
  // Corners may come in any order: 50, 20, 10, 40 becomes left 10, top 20, right 50, bottom 40 for
  // both log and device.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Rectangle);
    op.x1 = left;
    op.y1 = top;
    op.x2 = right;
    op.y2 = bottom;
    Log(dc, op);
  }
  dc->device->rectangle(dc->st, left, top, right, bottom);
}

// Resolves alignment to the left end of the baseline, which is what DcDevice::text expects. With
// kAlignUpdateCp the text starts from the current position instead of x and y, and moves it
// afterwards.
void TextOut(Dc* dc, int x, int y, std::string_view text) {
  std::string utf8 = SanitizeText(text);
  DcState& st = dc->st;
  bool updateCp = (st.textAlign & kAlignUpdateCp) != 0;
  // Such a device gets the text as passed in, with alignment unresolved, while the log holds the
  // sanitized form at the reference point. The current position stays put on this path.
  if (dc->device->recordsRawText()) {
    if (dc->log) {
      DrawOp op = BaseOp(dc, DrawOp::Text);
      op.x1 = op.x2 = updateCp ? st.curX : x;
      op.y1 = op.y2 = updateCp ? st.curY : y;
      op.text = utf8;
      op.font = st.font->spec.face;
      op.fontHeight = st.font->spec.height;
      Log(dc, op);
    }
    dc->device->rawText(st, text);
    return;
  }
  int refX = updateCp ? st.curX : x;
  int refY = updateCp ? st.curY : y;
  // A device that can't measure gets width 0, so right and centred texts start at the reference
  // point and the current position doesn't move.
  int width = dc->device->canMeasureText() ? MeasureFontText(st.font, utf8) : 0;
  int ascent, descent;
  GetFontObjMetrics(st.font, &ascent, &descent);
  int x0 = refX;
  // kAlignCenter also serves as the mask for the horizontal choice. With refX 100 and width 40,
  // right alignment starts at 60, centred at 80 and left at 100.
  switch (st.textAlign & kAlignCenter) {
    case kAlignRight: x0 = refX - width; break;
    case kAlignCenter: x0 = refX - width / 2; break;
    default: break;
  }
  int y0 = refY;
  // kAlignBaseline is likewise the vertical mask. With refY 100, ascent 12 and descent 3, the
  // baseline lands at 97 for bottom, 112 for top and 100 for baseline.
  switch (st.textAlign & kAlignBaseline) {
    case kAlignBaseline: break;
    case kAlignBottom: y0 = refY - descent; break;
    default: y0 = refY + ascent; break;
  }
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Text);
    op.x1 = x0;
    op.y1 = y0;
    op.x2 = x0 + width;
    op.y2 = y0;
    op.text = utf8;
    op.font = st.font->spec.face;
    op.fontHeight = st.font->spec.height;
    Log(dc, op);
  }
  // An empty text is still logged but never reaches the device.
  if (!utf8.empty()) dc->device->text(st, x0, y0, utf8, width);
  if (updateCp) {
    // The position moves to the far end of the text: back by the width for right alignment,
    // forward for left, and not at all for centred.
    switch (st.textAlign & kAlignCenter) {
      case kAlignRight: st.curX -= width; break;
      case kAlignCenter: break;
      default: st.curX += width; break;
    }
  }
}

int GetTextWidth(Dc* dc, std::string_view text) {
  if (!dc->device->canMeasureText()) return 0;
  // Measures the sanitized text, as TextOut does, so the result matches the width used there for
  // alignment.
  return MeasureFontText(dc->st.font, SanitizeText(text));
}

void GetFontMetrics(Dc* dc, int* ascent, int* descent) {
  GetFontObjMetrics(dc->st.font, ascent, descent);
}

// Replaces the program's clip rather than narrowing it; only the system clip limits the result.
// Edges may come in either order. A device without clip support leaves the state and the log
// untouched.
void SetClipRect(Dc* dc, const DeviceRect& r) {
  if (!dc->device->supportsClip()) return;
  DeviceRect n = r;
  if (n.left > n.right) std::swap(n.left, n.right);
  if (n.top > n.bottom) std::swap(n.top, n.bottom);
  if (dc->systemClipped) {
    n = IntersectRects(n, dc->systemClip);
    // An area wholly outside the system clip becomes an empty rectangle at its corner: with a
    // system clip of 10, 10, 50, 50, asking for 60, 60, 80, 80 gives 10, 10, 10, 10. The context
    // stays clipped, to nothing.
    if (RectIsEmpty(n)) n = DeviceRect{dc->systemClip.left, dc->systemClip.top, dc->systemClip.left, dc->systemClip.top};
  }
  dc->st.clipped = true;
  dc->st.clip = n;
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Clip);
    op.x1 = n.left;
    op.y1 = n.top;
    op.x2 = n.right;
    op.y2 = n.bottom;
    Log(dc, op);
  }
  dc->device->onClip(dc->st);
}

void ResetClip(Dc* dc) {
  if (!dc->device->supportsClip()) return;
  // Under a system clip the reset is a change back to that area, so the device gets onClip, not
  // onResetClip, although the log says ResetClip.
  if (dc->systemClipped) {
    dc->st.clipped = true;
    dc->st.clip = dc->systemClip;
    if (dc->log) Log(dc, BaseOp(dc, DrawOp::ResetClip));
    dc->device->onClip(dc->st);
    return;
  }
  dc->st.clipped = false;
  if (dc->log) Log(dc, BaseOp(dc, DrawOp::ResetClip));
  dc->device->onResetClip(dc->st);
}

void SetSystemClipRect(Dc* dc, const DeviceRect& r) {
  // The earlier limit is lifted first, or SetClipRect would intersect the new area with the old
  // one.
  dc->systemClipped = false;
  SetClipRect(dc, r);
  // Read back from the state because SetClipRect may have swapped edges, or done nothing on a
  // device without clip support; on an unclipped context systemClipped then stays false.
  dc->systemClipped = dc->st.clipped;
  dc->systemClip = dc->st.clip;
}

bool GetClipRect(const Dc* dc, DeviceRect* r) {
  // Without a clip the caller's rectangle is left as it was.
  if (!dc->st.clipped) return false;
  *r = dc->st.clip;
  return true;
}

void ScrollRect(Dc* dc, const DeviceRect& r, int dy) {
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Scroll);
    op.x1 = r.left;
    op.y1 = r.top;
    op.x2 = r.right;
    op.y2 = r.bottom;
    op.dy = dy;
    Log(dc, op);
  }
  // The scroll is logged even for a device that keeps the default scroll, which does nothing.
  dc->device->scroll(dc->st, r, dy);
}

void StretchMonoBitmap(Dc* dc, const MonoBitmap& bitmap, const DeviceRect& dest) {
  // Devices read the bits without checks of their own, so a bitmap with too few is dropped before
  // logging. A stride of 2 bytes holds up to 16 pixels a row, and 10 such rows need 20 bytes.
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.stride * 8 < bitmap.width ||
      bitmap.bits.size() < static_cast<std::size_t>(bitmap.stride) * bitmap.height)
    return;
  if (dc->log) {
    DrawOp op = BaseOp(dc, DrawOp::Bitmap);
    op.x1 = dest.left;
    op.y1 = dest.top;
    op.x2 = dest.right;
    op.y2 = dest.bottom;
    Log(dc, op);
  }
  dc->device->bitmap(dc->st, bitmap, dest);
}

}  // namespace plat
