/*
 * Draws through a DrawingRecord, replacing the font, pen and brush it owns as settings change.
 * BeginWindowDrawing obtains the context and SetUpDrawingRecord then prepares it;
 * RestoreDrawingRecord belongs before EndWindowDrawing, while the context can still let go of the
 * objects. The setters for colour, width and size build a new object from the old one's
 * properties, select it, and only then delete the old one. Drawing calls on a record without a
 * context do nothing. Bitmaps come from a table per instance that RegisterBitmapResources fills,
 * and the row functions are plain arithmetic on rectangles.
 */
#include "framework/drawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx.h"

namespace {

// The record keeps untyped pointers, so these four casts rest on each field holding the matching
// platform object or null.
plat::Dc* Dc(DrawingRecord* d) { return static_cast<plat::Dc*>(d->dc); }
plat::PenObj* Pen(DrawingRecord* d) { return static_cast<plat::PenObj*>(d->pen); }
plat::BrushObj* Brush(DrawingRecord* d) { return static_cast<plat::BrushObj*>(d->brush); }
plat::FontObj* Font(DrawingRecord* d) { return static_cast<plat::FontObj*>(d->font); }

plat::Color DeviceColor(const RgbColor& c) { return plat::ColorFrom16(c.red, c.green, c.blue); }

plat::DeviceRect ToDevice(const DrawingRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The record's pen and brush are selected again after a temporary object
// (the stock black pen and white brush when the record has none).
void ReselectRecordObjects(DrawingRecord* d) {
  plat::SelectPen(Dc(d), Pen(d) ? Pen(d) : plat::StockBlackPen());
  plat::SelectBrush(Dc(d), Brush(d) ? Brush(d) : plat::StockWhiteBrush());
}

// NaN and out-of-range values are sorted out before the cast, because converting them to int is
// undefined in C++.
int SaturateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// The table is built on first use, so a registration made during static initialization finds it
// ready.
std::map<InstanceHandle, std::vector<BitmapResource>>& Bitmaps() {
  static std::map<InstanceHandle, std::vector<BitmapResource>> bitmaps;
  return bitmaps;
}

}  // namespace

// Any objects the record held before are forgotten here, not deleted. A null window record leaves
// a null context.
void BeginWindowDrawing(WindowRecord* record, DrawingRecord* drawing) {
  drawing->dc = record ? plat::GetWindowDrawContext(record->hwnd) : nullptr;
  drawing->font = nullptr;
  drawing->pen = nullptr;
  drawing->brush = nullptr;
}

// Only the context goes back; the font, pen and brush stay in the record and are
// RestoreDrawingRecord's to delete.
void EndWindowDrawing(WindowRecord* record, DrawingRecord* drawing) {
  if (record && drawing->dc) plat::ReleaseWindowDrawContext(record->hwnd, drawing->dc);
  drawing->dc = nullptr;
}

// Needs the context already in place, since alignment, background mode and background colour are
// stored in it and are skipped without one. The pen and brush fields are overwritten, so the
// record must not own any at this point.
void SetUpDrawingRecord(DrawingRecord* drawing) {
  drawing->pen = nullptr;
  drawing->brush = nullptr;
  plat::FontSpec spec;
  spec.face = "Arial";
  spec.height = -10;
  // Made, not selected: it becomes the selected font with the first SetFontSize.
  drawing->font = plat::CreateFont(spec);
  if (!Dc(drawing)) return;
  plat::SetTextAlign(Dc(drawing), plat::kAlignBaseline | plat::kAlignUpdateCp);
  plat::SetBkMode(Dc(drawing), plat::BkMode::Transparent);
  plat::SetBkColor(Dc(drawing), kAppWorkspaceColor);
}

// Each owned object is swapped for a stock one before it is deleted, so the context is not left
// with a deleted object selected.
void RestoreDrawingRecord(DrawingRecord* drawing) {
  plat::Dc* dc = Dc(drawing);
  if (Pen(drawing)) {
    if (dc) plat::SelectPen(dc, plat::StockBlackPen());
    plat::DeletePen(Pen(drawing));
  }
  if (Brush(drawing)) {
    if (dc) plat::SelectBrush(dc, plat::StockWhiteBrush());
    plat::DeleteBrush(Brush(drawing));
  }
  if (Font(drawing)) {
    if (dc) plat::SelectFont(dc, plat::StockSystemFont());
    plat::DeleteFont(Font(drawing));
  }
  // The fields keep their now stale values: the record is not used again.
}

// Colour applies to lines, fills and text together. The new pen takes its style and width from the
// old one, so a width set earlier by SetPenWidth survives a change of colour; without a pen it is
// solid with width 0.
void SetForegroundColor(DrawingRecord* drawing, RgbColor color) {
  plat::Color c = DeviceColor(color);
  plat::PenStyle style = Pen(drawing) ? plat::GetPenStyle(Pen(drawing)) : plat::PenStyle::Solid;
  int width = Pen(drawing) ? plat::GetPenWidth(Pen(drawing)) : 0;
  plat::PenObj* pen = plat::CreatePen(style, width, c);
  plat::BrushObj* brush = plat::CreateSolidBrush(c);
  if (Dc(drawing)) {
    plat::SelectPen(Dc(drawing), pen);
    plat::SelectBrush(Dc(drawing), brush);
    plat::SetTextColor(Dc(drawing), c);
  }
  plat::DeletePen(Pen(drawing));
  plat::DeleteBrush(Brush(drawing));
  drawing->pen = pen;
  drawing->brush = brush;
}

void SetBackgroundColor(DrawingRecord* drawing, RgbColor color) {
  if (Dc(drawing)) plat::SetBkColor(Dc(drawing), DeviceColor(color));
}

// The counterpart of SetForegroundColor: style and colour are carried over and only the width
// changes. A record without a pen gets a solid one of colour 0.
void SetPenWidth(DrawingRecord* drawing, int width) {
  plat::PenStyle style = Pen(drawing) ? plat::GetPenStyle(Pen(drawing)) : plat::PenStyle::Solid;
  plat::Color c = Pen(drawing) ? plat::GetPenColor(Pen(drawing)) : 0;
  plat::PenObj* pen = plat::CreatePen(style, width, c);
  if (Dc(drawing)) plat::SelectPen(Dc(drawing), pen);
  plat::DeletePen(Pen(drawing));
  drawing->pen = pen;
}

// The mode lives in the context, not in the record, so it stays in force for later drawing until
// it is set again.
void SetPenMode(DrawingRecord* drawing, int mode) {
  if (Dc(drawing)) plat::SetRop2(Dc(drawing), mode == kPenModeNotXor ? plat::Rop2::NotXor : plat::Rop2::Copy);
}

// For example, 10 points at 96 ppi is 13.33 and gives 13.
int FontPointsToDevice(double points, double ppi) { return SaturateToInt(std::trunc(points * ppi / 72.0)); }

// For example, 0.5 points at 96 ppi is 0.67 and gives 1, so a thin but non-zero pen keeps at least
// one pixel, while 0 stays 0.
int PenPointsToDevice(double points, double ppi) { return PenWidthToDevice(points * ppi / 72.0); }

int PenWidthToDevice(double width) { return SaturateToInt(std::ceil(width)); }

void SetFontSize(DrawingRecord* drawing, int size) {
  plat::FontSpec spec;
  if (Font(drawing)) spec = plat::GetFontSpec(Font(drawing));
  // The height is stored negated, so size 13 becomes -13. Raising the size to at least -INT_MAX
  // first keeps the negation from overflowing on INT_MIN.
  spec.height = -std::max(size, -INT_MAX);
  spec.width = 0;
  plat::FontObj* font = plat::CreateFont(spec);
  if (Dc(drawing)) plat::SelectFont(Dc(drawing), font);
  plat::DeleteFont(Font(drawing));
  drawing->font = font;
}

void SetPenPosition(DrawingRecord* drawing, int x, int y) {
  if (Dc(drawing)) plat::MoveTo(Dc(drawing), x, y);
}

void DrawPenLine(DrawingRecord* drawing, int x, int y) {
  if (Dc(drawing)) plat::LineTo(Dc(drawing), x, y);
}

void DrawFilledRect(DrawingRecord* drawing, const DrawingRect* rect) {
  if (Dc(drawing)) plat::Rectangle(Dc(drawing), rect->left, rect->top, rect->right, rect->bottom);
}

// The hollow brush leaves the interior untouched. The record's own brush is selected again
// afterwards, or later fills would stay empty.
void DrawRectOutline(DrawingRecord* drawing, const DrawingRect* rect) {
  if (!Dc(drawing)) return;
  plat::SelectBrush(Dc(drawing), plat::StockHollowBrush());
  plat::Rectangle(Dc(drawing), rect->left, rect->top, rect->right, rect->bottom);
  plat::SelectBrush(Dc(drawing), Brush(drawing) ? Brush(drawing) : plat::StockWhiteBrush());
}

// The length is an upper limit: the run also ends at the first NUL, so "abc", NUL, "de" with
// length 6 draws "abc". Successive calls continue on the same line, because the current position
// moves on past the text.
void DrawTextRun(DrawingRecord* drawing, const char* text, int length) {
  plat::Dc* dc = Dc(drawing);
  if (!dc || !text || length <= 0) return;
  std::string_view run(text, static_cast<std::size_t>(length));
  if (auto nul = run.find('\0'); nul != std::string_view::npos) run = run.substr(0, nul);
  // With this alignment flag the text call works from the current position and advances it itself,
  // so the coordinates 0, 0 play no part.
  if (plat::GetTextAlign(dc) & plat::kAlignUpdateCp) {
    plat::TextOut(dc, 0, 0, run);
    return;
  }
  // Text goes to the current position whatever the alignment says, and the
  // position advances by its width.
  int x, y;
  plat::GetCurrentPosition(dc, &x, &y);
  plat::TextOut(dc, x, y, run);
  plat::MoveTo(dc, x + plat::GetTextWidth(dc, run), y);
}

// Both brush and pen take the background colour, so the border of the rectangle is erased along
// with its inside. The temporary objects may be deleted only after the record's own are selected
// again.
void EraseRect(DrawingRecord* drawing, int left, int top, int right, int bottom) {
  plat::Dc* dc = Dc(drawing);
  if (!dc) return;
  plat::Color bk = plat::GetBkColor(dc);
  plat::BrushObj* brush = plat::CreateSolidBrush(bk);
  plat::PenObj* pen = plat::CreatePen(plat::PenStyle::Solid, 0, bk);
  plat::SelectBrush(dc, brush);
  plat::SelectPen(dc, pen);
  plat::Rectangle(dc, left, top, right, bottom);
  ReselectRecordObjects(drawing);
  plat::DeleteBrush(brush);
  plat::DeletePen(pen);
}

// Moves the contents by dy and erases the strip this uncovers: at the top for a positive dy, at
// the bottom for a negative one.
void ScrollDrawingRect(DrawingRecord* drawing, const DrawingRect* rect, int dy) {
  plat::Dc* dc = Dc(drawing);
  if (!dc || dy == 0) return;
  plat::ScrollRect(dc, ToDevice(*rect), dy);
  int h = rect->bottom - rect->top;
  // The strip is no taller than the rectangle: with height 100, a dy of 30 erases 30 rows and a dy
  // of -150 erases 100. An inverted rectangle counts as height 0.
  int strip = std::min(dy < 0 ? -dy : dy, std::max(h, 0));
  if (dy > 0)
    EraseRect(drawing, rect->left, rect->top, rect->right, rect->top + strip);
  else
    EraseRect(drawing, rect->left, rect->bottom - strip, rect->right, rect->bottom);
}

int DrawBitmapResource(InstanceHandle instance, DrawingRecord* drawing, int bitmapId,
                       const DrawingRect* rect) {
  // A record without a context gives -1; an instance with nothing registered and an unknown id
  // both give -2.
  if (!Dc(drawing)) return -1;
  auto it = Bitmaps().find(instance);
  if (it == Bitmaps().end()) return -2;
  for (const BitmapResource& b : it->second) {
    // The first entry with the id wins, so a later registration of the same id has no effect.
    if (b.id != bitmapId) continue;
    plat::MonoBitmap bm;
    bm.width = b.width;
    bm.height = b.height;
    bm.stride = b.stride;
    // Copies stride times height bytes, 64 for a stride of 4 and 16 rows. The cast comes before
    // the multiplication so that it is done in size_t.
    bm.bits.assign(b.bits, b.bits + static_cast<std::size_t>(b.stride) * b.height);
    plat::StretchMonoBitmap(Dc(drawing), bm, ToDevice(*rect));
    return 0;
  }
  return -2;
}

// Entries are appended to those the instance already has. Only the descriptor is copied, so the
// pixel data behind bits must stay alive as long as the bitmap may be drawn.
void RegisterBitmapResources(InstanceHandle instance, const BitmapResource* bitmaps, int count) {
  auto& list = Bitmaps()[instance];
  for (int i = 0; i < count; ++i) {
    // A row of 17 pixels needs a stride of at least 3, since 2 bytes hold only 16; unusable
    // entries are skipped without a report.
    const BitmapResource& b = bitmaps[i];
    // A bitmap whose rows do not hold its width is not usable.
    if (b.width > 0 && b.height > 0 && b.stride * 8 >= b.width && b.bits) list.push_back(b);
  }
}

// On a device without clip support the call has no effect, so callers can't count on drawing being
// cut at the rectangle.
void SetClipRect(DrawingRecord* drawing, int left, int top, int right, int bottom) {
  if (Dc(drawing) && plat::DeviceSupportsClip(Dc(drawing)))
    plat::SetClipRect(Dc(drawing), plat::DeviceRect{left, top, right, bottom});
}

void ResetClipRect(DrawingRecord* drawing) {
  // The whole coordinate range of the device: no clip at all.
  if (Dc(drawing) && plat::DeviceSupportsClip(Dc(drawing))) plat::ResetClip(Dc(drawing));
}

void GetFontAscentDescent(DrawingRecord* drawing, int* ascent, int* descent, int* leading) {
  // Without a context both measures stay 1, so a line height made from their sum is not zero.
  int a = 1, d = 1;
  if (Dc(drawing)) plat::GetFontMetrics(Dc(drawing), &a, &d);
  *ascent = a;
  *descent = d;
  *leading = 0;
}

// Cuts the run at the first NUL just as DrawTextRun does, so the measured text is the text drawn.
int GetTextWidth(DrawingRecord* drawing, const char* text, int length) {
  if (!Dc(drawing) || !text || length <= 0) return 0;
  std::string_view run(text, static_cast<std::size_t>(length));
  if (auto nul = run.find('\0'); nul != std::string_view::npos) run = run.substr(0, nul);
  return plat::GetTextWidth(Dc(drawing), run);
}

// This is the vertical resolution, with 96 assumed when there is no context.
double GetPixelsPerInch(DrawingRecord* drawing) {
  return Dc(drawing) ? plat::GetDpiY(Dc(drawing)) : 96.0;
}

// Rows count from 0 at the top of the area. With area top 10, row height 20 and an update from 45
// to 90, first is 35 / 20 = 1 and last is 80 / 20 = 4. The results are not limited to the rows a
// list really has, so the caller must do that.
void GetVisibleRowRange(const DrawingRect* update, const DrawingRect* area, int rowHeight,
                        int* first, int* last) {
  if (rowHeight == 0) {
    // Nothing can be divided by a zero height: no rows are visible.
    *first = 0;
    *last = -1;
    return;
  }
  *first = (update->top - area->top) / rowHeight;
  *last = (update->bottom - area->top) / rowHeight;
}

// The bottom of a row is the top of the next: with area top 10 and height 20, row 3 spans 70 to
// 90. The rectangle is not cut at the bottom of the area.
void GetRowRect(DrawingRect* out, const DrawingRect* area, int rowHeight, int row) {
  out->left = area->left;
  out->right = area->right;
  out->top = area->top + row * rowHeight;
  out->bottom = out->top + rowHeight;
}

// The row geometry keeps no state to prepare; the list windows still name it
// among the modules they use.
void InitRowGeometryModule() {}
