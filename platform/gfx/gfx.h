// Device contexts with the drawing semantics the programs were written
// against: a context keeps its own selected pen, brush and font, text colour,
// background colour and mode, text alignment, raster operation, current
// position and clip, and hands each primitive to its device (a window's
// backing image, a cairo surface for printing, a metafile recorder, or
// nothing at all for the recording context used by tests).
//
// Pixel rules on images: lines and rectangles are not antialiased; a
// one-pixel line leaves out its last pixel; a rectangle covers left..right-1
// and top..bottom-1. The NOT-XOR raster operation is applied bit by bit to
// the image, so a figure drawn twice restores every pixel it touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/geometry.h"

namespace plat {

// 0x00RRGGBB.
using Color = std::uint32_t;

constexpr Color MakeColor(unsigned r, unsigned g, unsigned b) {
  return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
// Colours of the programs have 16-bit components; devices use the high byte.
constexpr Color ColorFrom16(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return MakeColor((r >> 8) & 0xFF, (g >> 8) & 0xFF, (b >> 8) & 0xFF);
}
constexpr unsigned ColorRed(Color c) { return (c >> 16) & 0xFF; }
constexpr unsigned ColorGreen(Color c) { return (c >> 8) & 0xFF; }
constexpr unsigned ColorBlue(Color c) { return c & 0xFF; }

// Rectangles are shared with the window system.
using DeviceRect = Rect;
inline bool RectIsEmpty(const DeviceRect& r) { return r.right <= r.left || r.bottom <= r.top; }
DeviceRect IntersectRects(const DeviceRect& a, const DeviceRect& b);

// ---------------------------------------------------------------- images
// A 32-bit image, one std::uint32_t per pixel as 0xFFRRGGBB (cairo's ARGB32
// and the usual 24-bit X visual share this layout). Row-major, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // Width x height pixels of the fill colour; false, and an empty image,
  // when the memory for them cannot be had (the caller leaves the image
  // undrawn and says so, never aborts).
  bool resize(int w, int h, Color fill = 0xFFFFFF);
  std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const std::uint32_t* row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
  Color at(int x, int y) const { return row(y)[x] & 0xFFFFFF; }
};

// Writes the image as a PNG file (for test failures and the clipboard); 0 or errno.
int WriteImagePng(const Image& image, const char* path);
// The PNG bytes of the image; empty on failure.
std::vector<std::uint8_t> EncodeImagePng(const Image& image);

// ---------------------------------------------------------------- objects
enum class PenStyle { Solid = 0, Null = 5 };

struct PenObj;
struct BrushObj;
struct FontObj;

struct FontSpec {
  std::string face = "Arial";
  // Negative: character height (em size) in device units; positive: cell
  // height (ascent + descent); 0: a default of 12.
  int height = 0;
  int width = 0;  // 0: natural width
  int weight = 400;
  bool italic = false;
  bool underline = false;
};

PenObj* CreatePen(PenStyle style, int width, Color color);
BrushObj* CreateSolidBrush(Color color);
FontObj* CreateFont(const FontSpec& spec);
// Objects that are still selected into a context are deleted when the
// context lets go of them; deleting a stock object does nothing.
void DeletePen(PenObj* pen);
void DeleteBrush(BrushObj* brush);
void DeleteFont(FontObj* font);

PenObj* StockBlackPen();
PenObj* StockNullPen();
BrushObj* StockWhiteBrush();
BrushObj* StockHollowBrush();
FontObj* StockSystemFont();

PenStyle GetPenStyle(const PenObj* pen);
int GetPenWidth(const PenObj* pen);
Color GetPenColor(const PenObj* pen);
bool BrushIsHollow(const BrushObj* brush);
Color GetBrushColor(const BrushObj* brush);
const FontSpec& GetFontSpec(const FontObj* font);
// The family fontconfig chose for the font (e.g. "Liberation Sans" for Arial).
std::string GetFontFamilyUsed(const FontObj* font);

// Reads the font configuration and finds the faces windows are drawn with.
// fontconfig reads its configuration at the first font asked for, and a
// reading cut short by memory leaves it broken (its matching then fails in
// ways no caller can catch): the program's entry calls this once, before
// its first window, with room to spare (in the room of the memory reserve).
// False when the configuration cannot be read.
bool PrepareFonts();
// Whether the font can show the text now: its face, its size and the
// glyphs of the text are had, which may take memory of the font caches. A
// font that lacks that memory measures and draws nothing, so a window that
// must show its words asks first. False when the memory cannot be had (the
// memory reserve is then let go, so that the message saying so can be drawn).
bool FontCanShowText(FontObj* font, std::string_view text);

// ---------------------------------------------------------------- contexts
enum class DeviceKind { Image, Printer, Metafile, Recording };
enum class Rop2 { Copy = 13, NotXor = 10 };
enum class BkMode { Transparent = 1, Opaque = 2 };

// Text alignment flags (the usual values).
inline constexpr unsigned kAlignNoUpdateCp = 0;
inline constexpr unsigned kAlignUpdateCp = 1;
inline constexpr unsigned kAlignLeft = 0;
inline constexpr unsigned kAlignRight = 2;
inline constexpr unsigned kAlignCenter = 6;
inline constexpr unsigned kAlignTop = 0;
inline constexpr unsigned kAlignBottom = 8;
inline constexpr unsigned kAlignBaseline = 24;

// One primitive as seen by a context (what the recording context logs).
struct DrawOp {
  enum Kind { Line, Rectangle, Text, Bitmap, Scroll, Clip, ResetClip } kind = Line;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; rectangle; text origin in x1,y1
  Color pen = 0;
  int penWidth = 0;
  bool nullPen = false;
  Color brush = 0;
  bool hollow = false;
  Color textColor = 0;
  Rop2 rop = Rop2::Copy;
  std::string text;  // text runs; the face name and height for Text in `font`
  std::string font;
  int fontHeight = 0;
  int dy = 0;  // Scroll
};

struct Dc;
class DcDevice;

// A context over an image; the image must outlive the context and may be
// resized between calls (the context reads its size at each primitive).
Dc* CreateImageDc(Image* image, double dpi = 96.0);
// A context that draws nothing, measures text with the real fonts, and logs
// every primitive (also see SetDcLog).
Dc* CreateRecordingDc(int width, int height, double dpi = 96.0);
// A context over any device (printer pages, metafiles); takes ownership.
Dc* CreateDeviceDc(DcDevice* device);
void DeleteDc(Dc* dc);

DeviceKind GetDeviceKind(const Dc* dc);
DcDevice* GetDcDevice(Dc* dc);
double GetDpiY(const Dc* dc);
bool DeviceSupportsClip(const Dc* dc);
// The device's drawable size in device units.
int GetDeviceWidth(const Dc* dc);
int GetDeviceHeight(const Dc* dc);

// Every primitive of the context is appended to *log while it is set.
void SetDcLog(Dc* dc, std::vector<DrawOp>* log);
std::vector<DrawOp>* GetDcLog(Dc* dc);

// Selection returns the previous object.
PenObj* SelectPen(Dc* dc, PenObj* pen);
BrushObj* SelectBrush(Dc* dc, BrushObj* brush);
FontObj* SelectFont(Dc* dc, FontObj* font);

Color SetTextColor(Dc* dc, Color c);
Color GetTextColor(const Dc* dc);
Color SetBkColor(Dc* dc, Color c);
Color GetBkColor(const Dc* dc);
BkMode SetBkMode(Dc* dc, BkMode mode);
BkMode GetBkMode(const Dc* dc);
unsigned SetTextAlign(Dc* dc, unsigned flags);
unsigned GetTextAlign(const Dc* dc);
Rop2 SetRop2(Dc* dc, Rop2 rop);
Rop2 GetRop2(const Dc* dc);

void MoveTo(Dc* dc, int x, int y);
void GetCurrentPosition(const Dc* dc, int* x, int* y);
// Line from the current position, excluding the end point; the end point
// becomes the current position.
void LineTo(Dc* dc, int x, int y);
// Outline with the pen, interior with the brush; covers left..right-1, top..bottom-1.
void Rectangle(Dc* dc, int left, int top, int right, int bottom);
// Text as UTF-8 (bytes that are not UTF-8 are read as Windows-1252), at
// (x, y) or at the current position when the alignment says so.
void TextOut(Dc* dc, int x, int y, std::string_view text);
// Width of the text in the selected font; 0 on a device that cannot measure.
int GetTextWidth(Dc* dc, std::string_view text);
// Ascent and descent of the selected font (integers, each at least 1).
void GetFontMetrics(Dc* dc, int* ascent, int* descent);

// Clip to the rectangle (ignored where the device has no clipping); reset
// makes the whole device drawable again, a paint context its painted area.
void SetClipRect(Dc* dc, const DeviceRect& r);
void ResetClip(Dc* dc);
// The area a paint context may draw into at all: every later clip is
// narrowed to it and a reset comes back to it.
void SetSystemClipRect(Dc* dc, const DeviceRect& r);
bool GetClipRect(const Dc* dc, DeviceRect* r);  // false when there is no clip

// Moves the pixels of the rectangle vertically by dy, clipped to the
// rectangle; the uncovered strip keeps its old pixels. Images only.
void ScrollRect(Dc* dc, const DeviceRect& r, int dy);

// A 1-bit bitmap, rows top-down, most significant bit first, each row
// padded to `stride` bytes. Set bits take the background colour and clear
// bits the text colour, as a monochrome bitmap copied to a colour device.
struct MonoBitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bits;
  bool bit(int x, int y) const {
    return (bits[static_cast<std::size_t>(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
};
void StretchMonoBitmap(Dc* dc, const MonoBitmap& bitmap, const DeviceRect& dest);

}  // namespace plat
