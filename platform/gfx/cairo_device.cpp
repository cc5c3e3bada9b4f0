// Primitives on a cairo context whose user space is in device units (a
// printer page scaled to printer dots). Raster operations have no meaning
// on paper: NOT-XOR draws like copy there.
#include <algorithm>
#include <cmath>

#include "platform/gfx/device.h"
#include "platform/gfx/objects.h"

namespace plat {

namespace {
// Draws a context's lines, rectangles, texts and one-bit bitmaps with cairo, taking pen, brush,
// font and colours from the DcState handed to each call. A primitive brackets its cairo settings
// in save and restore, while the clip methods work outside such a pair so that their effect lasts
// for later primitives. With a null context the drawing and clip methods do nothing.
void SetSource(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ColorRed(c) / 255.0, ColorGreen(c) / 255.0, ColorBlue(c) / 255.0);
}
// Cairo keeps path coordinates in fixed point with a limited range, so far-out values are held at
// a million units either way.
double Lim(double v) { return std::clamp(v, -1.0e6, 1.0e6); }
}  // namespace

CairoDevice::CairoDevice(cairo_t* cr, DeviceKind kind, double dpi, int widthUnits,
                         int heightUnits)
    : cr_(cr), kind_(kind), dpi_(dpi), w_(widthUnits), h_(heightUnits) {}

void CairoDevice::line(const DcState& s, int x1, int y1, int x2, int y2) {
  // A line without length must be skipped here: with the round cap of a wide pen cairo would draw
  // a dot for it.
  if (!cr_ || s.pen->style == PenStyle::Null || (x1 == x2 && y1 == y2)) return;
  cairo_save(cr_);
  SetSource(cr_, s.pen->color);
  cairo_set_line_width(cr_, std::max(1, s.pen->width));
  cairo_set_line_cap(cr_, s.pen->width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  // The half unit puts the line on the middle of its row or column: a pen of width 1 at x = 3
  // covers 3 to 4, not 2.5 to 3.5.
  cairo_move_to(cr_, Lim(x1 + 0.5), Lim(y1 + 0.5));
  cairo_line_to(cr_, Lim(x2 + 0.5), Lim(y2 + 0.5));
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void CairoDevice::rectangle(const DcState& s, int l, int t, int r, int b) {
  if (!cr_ || r <= l || b <= t) return;
  cairo_save(cr_);
  bool pen = s.pen->style != PenStyle::Null;
  if (!s.brush->hollow) {
    SetSource(cr_, s.brush->color);
    cairo_rectangle(cr_, Lim(l), Lim(t), Lim(r) - Lim(l), Lim(b) - Lim(t));
    cairo_fill(cr_);
  }
  if (pen) {
    SetSource(cr_, s.pen->color);
    cairo_set_line_width(cr_, std::max(1, s.pen->width));
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    // Right and bottom are exclusive: for l = 10, r = 20 the path runs from 10.5 to 19.5, so a pen
    // of width 1 stays inside the filled area.
    cairo_rectangle(cr_, Lim(l + 0.5), Lim(t + 0.5), Lim(r) - Lim(l) - 1, Lim(b) - Lim(t) - 1);
    cairo_stroke(cr_);
  }
  cairo_restore(cr_);
}

void CairoDevice::text(const DcState& s, int x, int y, std::string_view utf8, int width) {
  if (!cr_) return;
  int ascent, descent;
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  // A context keeps its first error for good, so nothing is drawn on it
  // before the glyphs are had.
  TryTextWithReserve([&] {
    // Both ways to fail leave glyphs null, so a second try has no earlier array to lose.
    if (!FaceMetrics(s.font, &ascent, &descent)) return false;
    n = LayoutGlyphs(s.font, utf8, x, y, &glyphs);
    return glyphs != nullptr;
  });
  cairo_save(cr_);
  if (s.bkMode == BkMode::Opaque) {
    SetSource(cr_, s.bkColor);
    cairo_rectangle(cr_, x, y - ascent, width, ascent + descent);
    cairo_fill(cr_);
  }
  // Without glyphs the text is left out, but an opaque background is still painted from the
  // metrics.
  if (glyphs) {
    SetSource(cr_, s.textColor);
    cairo_set_scaled_font(cr_, GetScaledFont(s.font));
    cairo_show_glyphs(cr_, glyphs, n);
    cairo_glyph_free(glyphs);
  }
  cairo_restore(cr_);
}

void CairoDevice::bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) {
  if (!cr_ || RectIsEmpty(dest)) return;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bm.width, bm.height);
  cairo_surface_flush(img);
  unsigned char* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < bm.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    // Set bits take the background colour and clear bits the text colour.
    for (int x = 0; x < bm.width; ++x) row[x] = bm.bit(x, y) ? s.bkColor : s.textColor;
  }
  cairo_surface_mark_dirty(img);
  cairo_save(cr_);
  cairo_rectangle(cr_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
  cairo_clip(cr_);
  cairo_translate(cr_, dest.left, dest.top);
  // Scaling after the move keeps the offset in device units; 8 pixels on a width of 80 give a
  // factor of 10.
  cairo_scale(cr_, static_cast<double>(dest.right - dest.left) / bm.width,
              static_cast<double>(dest.bottom - dest.top) / bm.height);
  cairo_set_source_surface(cr_, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(img);
}

void CairoDevice::onClip(const DcState& s) {
  if (!cr_) return;
  // Cairo can only narrow a clip, so the old one is dropped before the new one is set.
  cairo_reset_clip(cr_);
  cairo_rectangle(cr_, Lim(s.clip.left), Lim(s.clip.top), Lim(s.clip.right) - Lim(s.clip.left),
                  Lim(s.clip.bottom) - Lim(s.clip.top));
  cairo_clip(cr_);
}

void CairoDevice::onResetClip(const DcState&) {
  if (cr_) cairo_reset_clip(cr_);
}

}  // namespace plat
