// The image device: a window's backing image, drawn pixel by pixel so that
// lines and rectangles follow the pixel rules and NOT-XOR is exact.
#pragma once

#include "platform/gfx/device.h"

namespace plat {

// The size is read from the image on each call, so it follows a change to the image, while one dpi
// value fixed at construction serves both axes. The private helpers take the clip or area to draw
// in as an argument.
class RasterDevice : public DcDevice {
 public:
  RasterDevice(Image* image, double dpi) : img_(image), dpi_(dpi) {}
  DeviceKind kind() const override { return DeviceKind::Image; }
  double dpiX() const override { return dpi_; }
  double dpiY() const override { return dpi_; }
  int width() const override { return img_->width; }
  int height() const override { return img_->height; }
  void line(const DcState& s, int x1, int y1, int x2, int y2) override;
  void rectangle(const DcState& s, int l, int t, int r, int b) override;
  void text(const DcState& s, int x, int y, std::string_view utf8, int width) override;
  void scroll(const DcState& s, const DeviceRect& r, int dy) override;
  void bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) override;

 private:
  DeviceRect drawable(const DcState& s) const;
  void fill(const DeviceRect& r, Color c, Rop2 rop, const DeviceRect& clip);
  void strokeWide(const DcState& s, double x1, double y1, double x2, double y2, bool closedRect,
                  double w, double h);
  bool drawGlyphs(const DcState& s, int x, int y, std::string_view utf8, int width, const DeviceRect& area);
  bool drawText(const DcState& s, int x, int y, std::string_view utf8, int width, const DeviceRect& area);
  // A plain pointer that this class does not free: it must not be null, since width and height
  // read through it unchecked, and the image must outlive the device.
  Image* img_;
  double dpi_;
};

}  // namespace plat
