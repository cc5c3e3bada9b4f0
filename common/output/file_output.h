// The Illustrator and EPS primitives: PostScript lines through the library
// in postscript.h, written to the core's open file.
//
// Illustrator writes a point (x, y) as (x, pageHeight - y) in device units;
// EPS as (x / scale, pageHeight - y / scale) in points. Font sizes and line
// widths are points in both and never scaled.
//
// Write status: an entry stops at its first failed line and stores the error
// in the core's status; on success a multi-line entry leaves the status as it
// was. The one-line entries (moves, lines, colours) store their result, 0
// included. Segments and strokes write their stroke line even after a failed
// width line, and EPS text its text after failed font lines; they keep the
// first error. A failed line has closed the file, and the primitives then
// clear the core's handle, so every later entry fails as well and no write
// can reach a descriptor that the system has given to another file.
#pragma once

#include <cstdint>

#include "common/output/output_device.h"

// ---------------------------------------------------------------- Illustrator
double* QueryPixelSizeIllustrator(OutputDeviceCore* device, double* factor);  // 0.0
// Two points, the width line " w" and "S".
void DrawSegmentIllustrator(OutputDeviceCore* device, double x1, double y1, double x2, double y2);
void MovePenToIllustrator(OutputDeviceCore* device, double x, double y);   // " m"
void DrawLineToIllustrator(OutputDeviceCore* device, double x, double y);  // " l"
void StrokePathIllustrator(OutputDeviceCore* device);                      // " w", "S"
// The closed rectangle path, then "h", "W", "n": the clip stays for the rest
// of the file and a further clip narrows it.
void BeginClipIllustrator(OutputDeviceCore* device, std::int32_t left, std::int32_t top,
                          std::int32_t right, std::int32_t bottom);
// The CMYK line with the caller's operator (" K" strokes, " k" fills and text).
void SetDrawColorIllustrator(OutputDeviceCore* device, const char* op, std::int32_t capacity,
                             RgbColor color);
// One text object; the alignment goes into its font line.
void DrawTextIllustrator(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                         const char* text, std::int32_t maxLength);
// Per bar a closed path and "F".
void FillBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk);
// Per bar a closed path, " w" and "S".
void FrameBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk);
// The step line over the tops, closed down to the baseline, " w" and "S".
void OutlineBarsIllustrator(OutputDeviceCore* device, const BarWalk* walk);
// The closed rectangle path and "S" (no width line); returns it in integers.
DrawingRect FrameBoxIllustrator(OutputDeviceCore* device, double left, double top, double right,
                                double bottom);
// The polyline, then " w" (only with withLineWidth set) and "S".
void DrawCurveIllustrator(OutputDeviceCore* device, const CurveWalk* curve,
                          std::int32_t withLineWidth);

// ---------------------------------------------------------------- EPS
double* QueryPixelSizeEps(OutputDeviceCore* device, double* factor);  // 0.0
// Two points, " setlinewidth" and "stroke".
void DrawSegmentEps(OutputDeviceCore* device, double x1, double y1, double x2, double y2);
void MovePenToEps(OutputDeviceCore* device, double x, double y);   // " moveto"
void DrawLineToEps(OutputDeviceCore* device, double x, double y);  // " lineto"
void StrokePathEps(OutputDeviceCore* device);                      // " setlinewidth", "stroke"
// The rectangle path, then "clip" and "newpath".
void BeginClipEps(OutputDeviceCore* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom);
// The CMYK line with " setcmykcolor", whatever operator the caller passes.
void SetDrawColorEps(OutputDeviceCore* device, const char* op, std::int32_t capacity,
                     RgbColor color);
// The font lines, then the text (right-aligned through right_show).
void DrawTextEps(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                 const char* text, std::int32_t maxLength);
// All bars as one polygon filled once. Because the walk's stop test comes
// after a bar's left point, the polygon rises to the first bar that does not
// fit and then runs to the right limit on the baseline.
void FillBarsEps(OutputDeviceCore* device, const BarWalk* walk);
void FrameBarsEps(OutputDeviceCore* device, const BarWalk* walk);
void OutlineBarsEps(OutputDeviceCore* device, const BarWalk* walk);
DrawingRect FrameBoxEps(OutputDeviceCore* device, double left, double top, double right,
                        double bottom);
void DrawCurveEps(OutputDeviceCore* device, const CurveWalk* curve, std::int32_t withLineWidth);
