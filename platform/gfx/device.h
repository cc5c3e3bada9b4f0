// The device side of a context: what a metafile recorder or a printer page
// implements. The context keeps the state; a device receives the state with
// each primitive, and the state changes themselves for devices (metafiles)
// that must record them.
#pragma once

#include <cairo.h>

#include "platform/gfx/gfx.h"
#include "platform/sys/sys.h"

namespace plat {

struct DcState {
  PenObj* pen = nullptr;
  BrushObj* brush = nullptr;
  FontObj* font = nullptr;
  Color textColor = 0;
  Color bkColor = 0xFFFFFF;
  BkMode bkMode = BkMode::Opaque;
  unsigned textAlign = 0;
  Rop2 rop = Rop2::Copy;
  int curX = 0, curY = 0;
  bool clipped = false;
  DeviceRect clip;  // valid while clipped
};

class DcDevice {
 public:
  virtual ~DcDevice() = default;
  virtual DeviceKind kind() const = 0;
  virtual double dpiX() const { return 96.0; }
  virtual double dpiY() const { return 96.0; }
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool supportsClip() const { return true; }
  virtual bool canMeasureText() const { return true; }

  // Primitives, in device units; the state is the context's at the call.
  virtual void line(const DcState& s, int x1, int y1, int x2, int y2) = 0;
  virtual void rectangle(const DcState& s, int l, int t, int r, int b) = 0;
  // (x, y) is the reference point of the text after alignment handling:
  // the left end of the baseline. `width` is its measured width.
  virtual void text(const DcState& s, int x, int y, std::string_view utf8, int width) = 0;
  virtual void scroll(const DcState&, const DeviceRect&, int) {}
  virtual void bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) = 0;

  // State changes, for recorders. The defaults ignore them.
  virtual void onSelectPen(PenObj*, PenObj* /*old*/) {}
  virtual void onSelectBrush(BrushObj*, BrushObj* /*old*/) {}
  virtual void onSelectFont(FontObj*, FontObj* /*old*/) {}
  virtual void onTextColor(Color) {}
  virtual void onBkColor(Color) {}
  virtual void onBkMode(BkMode) {}
  virtual void onTextAlign(unsigned) {}
  virtual void onRop2(Rop2) {}
  virtual void onMoveTo(int, int) {}
  // Text output with the alignment flags as they are (recorders keep the
  // alignment and current-position handling to the player).
  virtual bool recordsRawText() const { return false; }
  virtual void rawText(const DcState&, std::string_view) {}
  virtual void onClip(const DcState&) {}
  virtual void onResetClip(const DcState&) {}
};

// Text asks the font libraries for memory of their own: a face, a scaled
// font, the glyphs and their images. Each call of the text path (a width, a
// font's metrics, a text drawn, whether a font can show a text) makes one
// try at what it needs; a try that finds the memory short lets go of the
// memory reserve, as the text may be the message about the shortage, and is
// made once more. This is the one place where text spends the reserve:
// nothing inside a try tries again, and a try asks for the font's face at
// most once, so a text costs at most two lookups of its face.
template <class Try>
bool TryTextWithReserve(Try&& attempt) {
  if (attempt()) return true;
  LetGoOfMemoryReserve();
  return attempt();
}

// Fonts for devices, each one try (see TryTextWithReserve): the cairo
// scaled font of a font object at its pixel size on a device (cached in the
// object), null without memory for it; the UTF-8 glyphs of a text laid out
// from (x, y) on the baseline, which the caller frees with cairo_glyph_free
// (none without memory for them); and the font's metrics from its face,
// false with the nominal metrics where the face cannot be had now.
cairo_scaled_font_t* GetScaledFont(FontObj* font);
int LayoutGlyphs(FontObj* font, std::string_view utf8, double x, double y,
                 cairo_glyph_t** glyphs);
bool FaceMetrics(FontObj* font, int* ascent, int* descent);
// The font's metrics and a text's width, with the reserve's one more try:
// the nominal metrics and 0 where the font lacks the memory even then.
void GetFontObjMetrics(FontObj* font, int* ascent, int* descent);
int MeasureFontText(FontObj* font, std::string_view utf8);
// Text turned into valid UTF-8, bytes that are not UTF-8 read as Windows-1252.
std::string SanitizeText(std::string_view text);
// The text as Windows-1252 bytes ('?' for what it cannot hold).
std::string TextToCp1252(std::string_view text);

// Draws primitives with cairo in device units (printer pages and any other
// vector surface). The caller owns the cairo context.
class CairoDevice : public DcDevice {
 public:
  CairoDevice(cairo_t* cr, DeviceKind kind, double dpi, int widthUnits, int heightUnits);
  DeviceKind kind() const override { return kind_; }
  double dpiX() const override { return dpi_; }
  double dpiY() const override { return dpi_; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  void line(const DcState& s, int x1, int y1, int x2, int y2) override;
  void rectangle(const DcState& s, int l, int t, int r, int b) override;
  void text(const DcState& s, int x, int y, std::string_view utf8, int width) override;
  void bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& dest) override;
  void onClip(const DcState& s) override;
  void onResetClip(const DcState& s) override;
  void setCairo(cairo_t* cr) { cr_ = cr; }

 private:
  cairo_t* cr_;
  DeviceKind kind_;
  double dpi_;
  int w_, h_;
};

}  // namespace plat
