// The screen primitives: drawing on the core's drawing record, which is a
// window's paint context, a printer page or a metafile picture.
//
// Every coordinate is converted to an integer by truncation toward zero,
// saturating at the ends of the i32 range; pen positions and curve points
// are first limited to +-32000 where the entry says so. Nothing is reported:
// the screen primitives never touch the status word.
#pragma once

#include <cstdint>

#include "common/output/output_device.h"

// Stores 1.0: the screen is a pixel device.
double* QueryPixelSizeGdi(OutputDeviceCore* device, double* factor);
// x1 and x2 limited to +-32000, the y coordinates used as they are.
void DrawSegmentGdi(OutputDeviceCore* device, double x1, double y1, double x2, double y2);
// Both coordinates limited to +-32000; each line is drawn at once.
void MovePenToGdi(OutputDeviceCore* device, double x, double y);
void DrawLineToGdi(OutputDeviceCore* device, double x, double y);
// Nothing: the lines are already drawn.
void StrokePathGdi(OutputDeviceCore* device);
void BeginClipGdi(OutputDeviceCore* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom);
void EndClipGdi(OutputDeviceCore* device);
// The colour becomes the pen, brush and text colour; the operator is not used.
void SetDrawColorGdi(OutputDeviceCore* device, const char* op, std::int32_t capacity,
                     RgbColor color);
// The text's baseline at y; alignment 0 starts it at x, any other value ends it there.
void DrawTextGdi(OutputDeviceCore* device, double x, double y, std::int32_t alignment,
                 const char* text, std::int32_t maxLength);
// Each bar filled with the brush and outlined with the pen.
void FillBarsGdi(OutputDeviceCore* device, const BarWalk* walk);
// Each bar outlined with the pen.
void FrameBarsGdi(OutputDeviceCore* device, const BarWalk* walk);
// One step line over the bar tops, down to the baseline at both ends; the
// right limit and the baseline are first limited to at most 65535.
void OutlineBarsGdi(OutputDeviceCore* device, const BarWalk* walk);
// The outline of the rectangle; returns it in integers.
DrawingRect FrameBoxGdi(OutputDeviceCore* device, double left, double top, double right,
                        double bottom);
// The first point as computed, the y of every further point limited to +-32000.
void DrawCurveGdi(OutputDeviceCore* device, const CurveWalk* curve);
// The box filled in boxColor; the text that follows is drawn in textColor.
void PaintRowGdi(OutputDeviceCore* device, RgbColor boxColor, RgbColor textColor, DrawingRect box);
