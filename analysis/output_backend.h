// The analysis program's output record and its table of 17 drawing
// operations. Every analysis window draws only through such a table, so one
// drawing routine paints the screen, prints, fills a metafile picture, or
// writes an Illustrator or EPS file.
#pragma once

#include <cstdint>

#include "common/output/output_device.h"
#include "framework/window.h"

struct AmplitudeHistogram;
struct HistogramBin;

// The document's one output record: the shared core, then the geometry of
// the histogram bars that the layouts set before they draw.
struct OutputDevice : OutputDeviceCore {
  std::int32_t binCount;  // bins 1 .. binCount are drawn; bin 0 is the underflow bin
  double countScale;      // device units per count
  double binWidth;        // device units per bin
};

// The operator text of setColor and the row entries: " K" for lines, " k" for
// fills and text, handed over with the capacity of the text's buffer.
inline constexpr char kStrokeColorOperator[] = " K";
inline constexpr char kFillColorOperator[] = " k";
inline constexpr std::int32_t kColorOperatorCapacity = 15;

// Coordinates are device units with y growing downwards.
struct OutputBackEnd {
  double* (*getDeviceFactor)(OutputDevice* device, double* factor);
  void (*drawSegment)(OutputDevice* device, double x1, double y1, double x2, double y2);
  void (*moveTo)(OutputDevice* device, double x, double y);
  void (*lineTo)(OutputDevice* device, double x, double y);
  void (*strokePath)(OutputDevice* device);
  void (*setClip)(OutputDevice* device, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom);
  void (*clearClip)(OutputDevice* device);
  void (*setColor)(OutputDevice* device, const char* op, std::int32_t capacity, RgbColor color);
  // alignment 0: the text starts at x; 2: it ends at x. y is its baseline.
  void (*drawText)(OutputDevice* device, double x, double y, std::int32_t alignment,
                   const char* text, std::int32_t maxLength);
  void (*drawFilledBars)(OutputDevice* device, double left, double baseline, double rightLimit,
                         double topLimit, const HistogramBin* bins);
  void (*drawFramedBars)(OutputDevice* device, double left, double baseline, double rightLimit,
                         double topLimit, const HistogramBin* bins);
  void (*drawOutlineBars)(OutputDevice* device, double left, double baseline, double rightLimit,
                          double topLimit, const HistogramBin* bins);
  WindowRect (*frameRect)(OutputDevice* device, double left, double top, double right,
                          double bottom);
  // Terms firstTerm .. endTerm - 1; the top is not used.
  void (*drawSweepFitCurve)(OutputDevice* device, const AmplitudeHistogram* histogram, double left,
                            double top, double bottom, std::int32_t firstTerm, std::int32_t endTerm);
  void (*drawSelectionFitCurve)(OutputDevice* device, const AmplitudeHistogram* histogram,
                                double left, double top, double bottom, std::int32_t firstTerm,
                                std::int32_t endTerm);
  // first: the entries colour; second: the background colour.
  void (*paintSelectedRow)(OutputDevice* device, RgbColor first, RgbColor second, const char* op,
                           std::int32_t capacity, WindowRect row);
  void (*paintPlainRow)(OutputDevice* device, RgbColor first, RgbColor second, const char* op,
                        std::int32_t capacity, WindowRect row);
};
static_assert(sizeof(OutputBackEnd) == 17 * sizeof(void (*)()),
              "the output back-end is a table of 17 operations");
