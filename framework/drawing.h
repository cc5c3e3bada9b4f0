// Drawing records and list-row geometry. All drawing of both programs on
// screen, printer and metafile goes through a DrawingRecord (declared with
// the window manager): a device context with the font, pen and brush the
// record owns.
#pragma once

#include <cstdint>

#include "framework/drawing_record.h"
#include "framework/window.h"

// A colour with 16-bit components (0..65535) held in 32-bit words; devices
// use the high byte of each.
struct RgbColor {
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
};

// Left, top, right, bottom in device units.
using DrawingRect = plat::Rect;

// The workspace grey that SetUpDrawingRecord makes the background colour.
inline constexpr std::uint32_t kAppWorkspaceColor = 0xABABAB;

// The largest font and pen sizes, in points, that either program's File
// Settings and preferences files take: printers and exports scale them by
// their resolutions, and larger ones would leave the device coordinates.
inline constexpr std::int32_t kLargestFontPoints = 1000;
inline constexpr double kLargestPenPoints = 1000;

// A size in points on a device of ppi pixels per inch: the font size
// truncated, the pen width rounded up to a whole pixel. Beyond the int
// range they stop at its ends; NaN gives 0.
int FontPointsToDevice(double points, double ppi);
int PenPointsToDevice(double points, double ppi);
// A pen width already in device units, rounded up the same way.
int PenWidthToDevice(double width);

// ---------------------------------------------------------------- obtaining
void BeginWindowDrawing(WindowRecord* record, DrawingRecord* drawing);
void EndWindowDrawing(WindowRecord* record, DrawingRecord* drawing);
void SetUpDrawingRecord(DrawingRecord* drawing);
void RestoreDrawingRecord(DrawingRecord* drawing);

// ---------------------------------------------------------------- settings
void SetForegroundColor(DrawingRecord* drawing, RgbColor color);
void SetBackgroundColor(DrawingRecord* drawing, RgbColor color);
void SetPenWidth(DrawingRecord* drawing, int width);
// Pen modes: NOT-XOR draws by inverting, so a figure drawn twice restores
// what was under it (rubber bands); any other mode draws normally.
inline constexpr int kPenModeCopy = 0;
inline constexpr int kPenModeNotXor = 1;
void SetPenMode(DrawingRecord* drawing, int mode);
void SetFontSize(DrawingRecord* drawing, int size);

// ---------------------------------------------------------------- drawing
void SetPenPosition(DrawingRecord* drawing, int x, int y);
void DrawPenLine(DrawingRecord* drawing, int x, int y);
void DrawFilledRect(DrawingRecord* drawing, const DrawingRect* rect);
void DrawRectOutline(DrawingRecord* drawing, const DrawingRect* rect);
void DrawTextRun(DrawingRecord* drawing, const char* text, int length);
void EraseRect(DrawingRecord* drawing, int left, int top, int right, int bottom);
void ScrollDrawingRect(DrawingRecord* drawing, const DrawingRect* rect, int dy);
// 0, -1 when no memory context can be made, -2 when the program has no such
// bitmap, or a system error.
int DrawBitmapResource(InstanceHandle instance, DrawingRecord* drawing, int bitmapId,
                       const DrawingRect* rect);

// ---------------------------------------------------------------- clipping
void SetClipRect(DrawingRecord* drawing, int left, int top, int right, int bottom);
void ResetClipRect(DrawingRecord* drawing);

// ---------------------------------------------------------------- measuring
void GetFontAscentDescent(DrawingRecord* drawing, int* ascent, int* descent, int* leading);
int GetTextWidth(DrawingRecord* drawing, const char* text, int length);
double GetPixelsPerInch(DrawingRecord* drawing);

// ---------------------------------------------------------------- list rows
void GetVisibleRowRange(const DrawingRect* update, const DrawingRect* area, int rowHeight,
                        int* first, int* last);
void GetRowRect(DrawingRect* out, const DrawingRect* area, int rowHeight, int row);
void InitRowGeometryModule();

// ---------------------------------------------------------------- bitmaps
// Monochrome bitmap resources: the programs register theirs (rows top-down,
// most significant bit first, rows padded to `stride` bytes; set bits show
// the background colour, clear bits the text colour).
struct BitmapResource {
  int id;
  int width;
  int height;
  int stride;
  const std::uint8_t* bits;
};
void RegisterBitmapResources(InstanceHandle instance, const BitmapResource* bitmaps, int count);
