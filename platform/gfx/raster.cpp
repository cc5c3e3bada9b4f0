#include "platform/gfx/raster.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/gfx/objects.h"
#include "platform/sys/sys.h"

namespace plat {

namespace {

inline void Put(std::uint32_t* p, Color c, Rop2 rop) {
  if (rop == Rop2::NotXor)
    *p = 0xFF000000u | (~(*p ^ c) & 0xFFFFFFu);
  else
    *p = 0xFF000000u | c;
}

inline bool Inside(const DeviceRect& r, std::int64_t x, std::int64_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A line of one-pixel pens: the pixel nearest the ideal line in every
// column (or row, for steep lines), the end point left out. Only the steps
// that fall inside the drawable area are visited, so far-away end points
// cost nothing.
void ThinLine(Image* img, const DeviceRect& clip, int x1, int y1, int x2, int y2, Color c, Rop2 rop) {
  std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
  if (dx == 0 && dy == 0) return;
  std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool xMajor = adx >= ady;
  std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  std::int64_t start = xMajor ? x1 : y1, smin = xMajor ? y1 : x1;
  int smaj = xMajor ? sx : sy, sminSign = xMajor ? sy : sx;
  std::int64_t lo0 = xMajor ? clip.left : clip.top, hi0 = xMajor ? clip.right : clip.bottom;
  std::int64_t lo, hi;
  if (smaj > 0) {
    lo = lo0 - start;
    hi = hi0 - start;
  } else {
    lo = start - (hi0 - 1);
    hi = start - lo0 + 1;
  }
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, major);
  for (std::int64_t i = lo; i < hi; ++i) {
    __int128 num = static_cast<__int128>(2) * i * minor + major;
    std::int64_t off = static_cast<std::int64_t>(num / (2 * static_cast<__int128>(major)));
    std::int64_t a = start + smaj * i, b = smin + sminSign * off;
    std::int64_t x = xMajor ? a : b, y = xMajor ? b : a;
    if (Inside(clip, x, y)) Put(img->row(static_cast<int>(y)) + x, c, rop);
  }
}

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double l, double t, double r,
                 double b) {
  double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - l, r - x1, y1 - t, b - y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
    } else {
      double u = q[k] / p[k];
      if (p[k] < 0) {
        if (u > t1) return false;
        t0 = std::max(t0, u);
      } else {
        if (u < t0) return false;
        t1 = std::min(t1, u);
      }
    }
  }
  double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy, nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  x2 = nx2;
  y2 = ny2;
  return true;
}

// Applies an A8 mask whose origin is at (ox, oy). Binary masks (lines,
// outlines) set or invert covered pixels; `blend` mixes by coverage (text).
void ApplyMask(Image* img, const DeviceRect& area, cairo_surface_t* mask, int ox, int oy, Color c,
               Rop2 rop, bool blend) {
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  for (int my = 0; my < mh; ++my) {
    int y = oy + my;
    if (y < area.top || y >= area.bottom) continue;
    std::uint32_t* row = img->row(y);
    for (int mx = 0; mx < mw; ++mx) {
      int x = ox + mx;
      if (x < area.left || x >= area.right) continue;
      unsigned a = data[static_cast<std::size_t>(my) * stride + mx];
      if (a == 0) continue;
      if (!blend) {
        Put(row + x, c, rop);
      } else if (rop == Rop2::NotXor) {
        if (a >= 128) Put(row + x, c, rop);
      } else {
        std::uint32_t d = row[x];
        auto mix = [a](unsigned s, unsigned dd) { return (s * a + dd * (255 - a) + 127) / 255; };
        row[x] = 0xFF000000u | (mix(ColorRed(c), (d >> 16) & 0xFF) << 16) |
                 (mix(ColorGreen(c), (d >> 8) & 0xFF) << 8) | mix(ColorBlue(c), d & 0xFF);
      }
    }
  }
}

}  // namespace

// The pixels come from the system's heap through the container; a refusal
// ends as a status (no exception leaves the platform layer) and lets go of
// the memory reserve: the window that wanted the image is not made or stays
// undrawn, and the user is told.
bool Image::resize(int w, int h, Color fill) {
  width = std::max(0, w);
  height = std::max(0, h);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bool made = count <= pixels.capacity() || CountCallerAllocation();
  // Every pixel is filled afresh: the old ones go before the new are asked
  // for, so that a larger image needs no more memory than its own.
  if (count > pixels.capacity()) std::vector<std::uint32_t>().swap(pixels);
  made = made && AskHeapForCaller([&] { pixels.assign(count, 0xFF000000u | (fill & 0xFFFFFF)); });
  if (!made) {
    width = height = 0;
    std::vector<std::uint32_t>().swap(pixels);
  }
  return made;
}

DeviceRect RasterDevice::drawable(const DcState& s) const {
  DeviceRect r{0, 0, img_->width, img_->height};
  return s.clipped ? IntersectRects(r, s.clip) : r;
}

void RasterDevice::fill(const DeviceRect& rect, Color c, Rop2 rop, const DeviceRect& clip) {
  DeviceRect r = IntersectRects(rect, clip);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = img_->row(y);
    for (int x = r.left; x < r.right; ++x) Put(row + x, c, rop);
  }
}

void RasterDevice::strokeWide(const DcState& s, double x1, double y1, double x2, double y2,
                              bool closedRect, double w, double h) {
  DeviceRect area = drawable(s);
  if (RectIsEmpty(area)) return;
  double lw = s.pen->width;
  double pad = lw / 2 + 2;
  double bl = area.left - pad, bt = area.top - pad, br = area.right + pad, bb = area.bottom + pad;
  if (!closedRect) {
    if (!ClipSegment(x1, y1, x2, y2, bl, bt, br, bb)) return;
  } else {
    // Rectangles come from the programs' own layouts; keep them in a range
    // cairo's fixed-point coordinates hold.
    auto lim = [](double v) { return std::clamp(v, -1.0e6, 1.0e6); };
    x1 = lim(x1);
    y1 = lim(y1);
    w = lim(w);
    h = lim(h);
  }
  int ox = area.left, oy = area.top;
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, area.right - area.left, area.bottom - area.top);
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -ox, -oy);
  cairo_set_line_width(cr, lw);
  if (closedRect) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, w, h);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  ApplyMask(img_, area, mask, ox, oy, s.pen->color, s.rop, false);
  cairo_surface_destroy(mask);
}

void RasterDevice::line(const DcState& s, int x1, int y1, int x2, int y2) {
  if (s.pen->style == PenStyle::Null) return;
  if (s.pen->width <= 1) {
    DeviceRect area = drawable(s);
    if (!RectIsEmpty(area)) ThinLine(img_, area, x1, y1, x2, y2, s.pen->color, s.rop);
    return;
  }
  strokeWide(s, x1, y1, x2, y2, false, 0, 0);
}

void RasterDevice::rectangle(const DcState& s, int l, int t, int r, int b) {
  DeviceRect area = drawable(s);
  if (RectIsEmpty(area) || r <= l || b <= t) return;
  bool pen = s.pen->style != PenStyle::Null;
  if (!pen) {
    if (!s.brush->hollow) fill(DeviceRect{l, t, r, b}, s.brush->color, s.rop, area);
    return;
  }
  if (!s.brush->hollow && r - l > 2 && b - t > 2)
    fill(DeviceRect{l + 1, t + 1, r - 1, b - 1}, s.brush->color, s.rop, area);
  if (s.pen->width > 1) {
    strokeWide(s, l, t, 0, 0, true, r - l - 1, b - t - 1);
    return;
  }
  Color c = s.pen->color;
  // Each outline pixel exactly once, so that NOT-XOR outlines undo themselves.
  fill(DeviceRect{l, t, r, t + 1}, c, s.rop, area);
  if (b - 1 > t) fill(DeviceRect{l, b - 1, r, b}, c, s.rop, area);
  if (b - t > 2) {
    fill(DeviceRect{l, t + 1, l + 1, b - 1}, c, s.rop, area);
    if (r - 1 > l) fill(DeviceRect{r - 1, t + 1, r, b - 1}, c, s.rop, area);
  }
}

// Draws the glyphs of a text through an A8 mask of their coverage; false
// when cairo lacked the memory for the glyphs, the mask or a glyph's image
// (then nothing was drawn).
bool RasterDevice::drawGlyphs(const DcState& s, int x, int y, std::string_view utf8, int width,
                              const DeviceRect& area) {
  cairo_glyph_t* glyphs = nullptr;
  int n = LayoutGlyphs(s.font, utf8, 0, 0, &glyphs);
  if (!glyphs) return false;
  cairo_scaled_font_t* sf = GetScaledFont(s.font);
  cairo_text_extents_t ext{};
  if (sf) cairo_scaled_font_glyph_extents(sf, glyphs, n, &ext);
  if (!sf || cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) {
    cairo_glyph_free(glyphs);
    return false;
  }
  DeviceRect box{static_cast<int>(std::floor(ext.x_bearing)) - 1 + x,
           static_cast<int>(std::floor(ext.y_bearing)) - 1 + y,
           static_cast<int>(std::ceil(ext.x_bearing + ext.width)) + 2 + x,
           static_cast<int>(std::ceil(ext.y_bearing + ext.height)) + 2 + y};
  box = IntersectRects(box, area);
  bool drawn = true;
  if (!RectIsEmpty(box)) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top);
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, x - box.left, y - box.top);
    cairo_set_scaled_font(cr, sf);
    cairo_show_glyphs(cr, glyphs, n);
    if (s.font->spec.underline) {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_rectangle(cr, 0, 1, width, 1);
      cairo_fill(cr);
    }
    drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (drawn) ApplyMask(img_, box, mask, box.left, box.top, s.textColor, Rop2::Copy, true);
    cairo_surface_destroy(mask);
  }
  cairo_glyph_free(glyphs);
  return drawn;
}

// One try at a text: its background as tall as the font's metrics, then
// its glyphs. False when the font lacked the memory for its face (the
// background then follows the nominal metrics), its size or its glyphs; no
// glyph was drawn then.
bool RasterDevice::drawText(const DcState& s, int x, int y, std::string_view utf8, int width,
                            const DeviceRect& area) {
  int ascent, descent;
  const bool faced = FaceMetrics(s.font, &ascent, &descent);
  // Text and its background ignore the raster operation, as on the screens
  // the programs were written for.
  if (s.bkMode == BkMode::Opaque)
    fill(DeviceRect{x, y - ascent, x + width, y + descent}, s.bkColor, Rop2::Copy, area);
  return faced && drawGlyphs(s, x, y, utf8, width, area);
}

void RasterDevice::text(const DcState& s, int x, int y, std::string_view utf8, int width) {
  const DeviceRect area = drawable(s);
  if (RectIsEmpty(area)) return;
  TryTextWithReserve([&] { return drawText(s, x, y, utf8, width, area); });
}

void RasterDevice::scroll(const DcState&, const DeviceRect& rect, int dy) {
  DeviceRect r = IntersectRects(rect, DeviceRect{0, 0, img_->width, img_->height});
  if (RectIsEmpty(r) || dy == 0) return;
  int h = r.bottom - r.top;
  if (dy >= h || -dy >= h) return;
  std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * sizeof(std::uint32_t);
  if (dy > 0) {
    for (int y = r.bottom - 1; y >= r.top + dy; --y)
      std::memmove(img_->row(y) + r.left, img_->row(y - dy) + r.left, bytes);
  } else {
    for (int y = r.top; y < r.bottom + dy; ++y)
      std::memmove(img_->row(y) + r.left, img_->row(y - dy) + r.left, bytes);
  }
}

void RasterDevice::bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) {
  if (RectIsEmpty(dest)) return;
  DeviceRect r = IntersectRects(dest, drawable(s));
  std::int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  for (int y = r.top; y < r.bottom; ++y) {
    int sy = static_cast<int>((std::int64_t{y} - dest.top) * bm.height / dh);
    std::uint32_t* row = img_->row(y);
    for (int x = r.left; x < r.right; ++x) {
      int sx = static_cast<int>((std::int64_t{x} - dest.left) * bm.width / dw);
      row[x] = 0xFF000000u | (bm.bit(sx, sy) ? s.bkColor : s.textColor);
    }
  }
}

// ------------------------------------------------------------------ PNG

namespace {
cairo_surface_t* WrapImage(const Image& image) {
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_RGB24, image.width, image.height, image.width * 4);
}
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

int WriteImagePng(const Image& image, const char* path) {
  if (image.width <= 0 || image.height <= 0) return EINVAL;
  cairo_surface_t* s = WrapImage(image);
  cairo_status_t st = cairo_surface_write_to_png(s, path);
  cairo_surface_destroy(s);
  return st == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}

std::vector<std::uint8_t> EncodeImagePng(const Image& image) {
  std::vector<std::uint8_t> out;
  if (image.width <= 0 || image.height <= 0) return out;
  cairo_surface_t* s = WrapImage(image);
  if (cairo_surface_write_to_png_stream(s, AppendBytes, &out) != CAIRO_STATUS_SUCCESS)
    out.clear();
  cairo_surface_destroy(s);
  return out;
}

}  // namespace plat
