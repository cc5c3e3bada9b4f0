// What the fitting program's document keeps for its analysis windows: the
// output record and the table of drawing operations every window draws
// through, and one settings block per window kind. Plain records: the
// windows fill and use them, the preferences file stores some of their
// fields, and the blocks outlive the windows they describe.
#pragma once

#include <cstdint>

#include "common/output/output_device.h"
#include "fitting/data_blocks.h"
#include "framework/drawing.h"
#include "framework/window.h"

// The one output record of every drawing: the device core shared with the
// analysis program, then the geometry of the histogram bars and curves that
// the histogram layouts set before they draw.
struct FitOutputDevice : OutputDeviceCore {
  std::int32_t binCount;  // bars (and duration curve points) drawn: bins 1 .. binCount
  double unitsPerCount;   // device units per unit of a bin's display value (linear scale)
  double barWidth;        // device units per bar
  double maximumValue;    // the display value that reaches the plot top in square-root scale
  std::int32_t squareRoot;
};

// The fifteen drawing operations. Coordinates are device units with y
// growing downwards; every entry takes the document's output record first.
struct FitOutputBackEnd {
  void (*DrawFitSegment)(FitOutputDevice* device, double x1, double y1, double x2, double y2);
  void (*MoveFitPenTo)(FitOutputDevice* device, double x, double y);
  void (*DrawFitLineTo)(FitOutputDevice* device, double x, double y);
  void (*StrokeFitPath)(FitOutputDevice* device);
  // alignment 0: the text starts at x; 2: it ends at x. y is its baseline.
  void (*DrawFitLabel)(FitOutputDevice* device, double x, double y, std::int32_t alignment, const char* text,
                       std::int32_t maxLength);
  void (*FillFitHistogramBars)(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                               double plotTop, const FitHistogramBin* bins);
  void (*FrameFitHistogramBars)(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                double plotTop, const FitHistogramBin* bins);
  void (*OutlineFitHistogramBars)(FitOutputDevice* device, double plotLeft, double plotBottom, double plotRight,
                                  double plotTop, const FitHistogramBin* bins);
  // The rectangle drawn, in integers.
  WindowRect (*FrameFitBox)(FitOutputDevice* device, double x1, double y1, double x2, double y2);
  // Components first .. end - 1 summed, one point per bin.
  void (*DrawDurationFitCurve)(FitOutputDevice* device, const FitDurationHistogramData* data, double plotLeft,
                               double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
  void (*DrawAmplitudeFitCurve)(FitOutputDevice* device, const FitAmplitudeHistogramData* data, double plotLeft,
                                double plotTop, double plotBottom, std::int32_t first, std::int32_t end);
  // A filled square of side size centred on (x, y); note y first.
  void (*DrawFitMarker)(FitOutputDevice* device, double y, double x, double size);
  // op: " K" for lines, " k" for fills and text (file output only).
  void (*SetFitDrawColor)(FitOutputDevice* device, const char* op, std::int32_t maxLength, RgbColor color);
  void (*BeginFitClip)(FitOutputDevice* device, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
  // Stores the size of one device pixel: 1.0 on the screen, 0.0 in files.
  double* (*QueryFitPixelSize)(FitOutputDevice* device, double* size);
};
static_assert(sizeof(FitOutputBackEnd) == 15 * sizeof(void (*)()), "the back-end is a table of 15 operations");

// ---------------------------------------------------------------- window blocks
// Every block holds the fields the window machinery works on: the open
// window (null while closed), its last rectangle in the normal state (frame
// client coordinates; empty: cascaded placement), the redraw mark, the last
// show state and the background colour. Each kind's own settings join its
// block with the kind.

// The "Event" window.
struct FitEventWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  double columnRight[6];
  std::int32_t firstRow;
  std::int32_t visibleRows;
  std::int32_t scrolledByRows;
  RgbColor eventColor;
  RgbColor backgroundColor;
  RgbColor headerColor;
};

// The "Level" window.
struct LevelWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  double columnRight[8];
  std::int32_t firstRow;
  std::int32_t visibleRows;
  std::int32_t scrolledByRows;
  RgbColor selectedColor;
  RgbColor headerColor;
  RgbColor unselectedColor;
  RgbColor backgroundColor;
};

// The "Sweep" window.
struct FitSweepWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  double columnRight[9];
  std::int32_t firstRow;
  std::int32_t visibleRows;
  std::int32_t scrolledByRows;
  std::int32_t showState;
  RgbColor selectedColor;
  RgbColor unselectedColor;
  RgbColor backgroundColor;
  RgbColor headerColor;
};

// A histogram window, with the fields of its fit-parameters window under
// names of their own.
struct FitHistogramWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  RgbColor backgroundColor;
  // The plot of the last layout (device units of its target; plotBottom is
  // the base of the bars), the half side of a handle box and the distance of
  // the count labels left of the y axis.
  double plotLeft;
  double plotRight;
  double plotTop;
  double plotBottom;
  double handleSize;
  double tickLabelOffset;
  // Manual fitting: the press, the last pointer position, the handle being
  // dragged and what a drag and the release do.
  std::int32_t pressX;
  std::int32_t pressY;
  std::int32_t lastX;
  std::int32_t lastY;
  std::int32_t dragHandle;
  void (*dragTracker)(WindowRecord* window, int x, int y);
  void (*releaseTracker)(WindowRecord* window, int x, int y);
  RgbColor histogramColor;
  RgbColor fitColor;
  RgbColor labelColor;
  RgbColor axisColor;
  WindowRecord* fitWindow;
  WindowRect fitSavedRect;
  std::uint8_t fitRedrawPending;
  std::int32_t fitShowState;
  RgbColor fitBackgroundColor;
  // Right edges of the fit table's columns (the duration table has three).
  double fitColumnRight[4];
};

// "Amplitude Scatter Plot", "Duration Scatter Plot", "Amplitude/Duration".
// The plot area and label offset describe the last device drawn on.
struct ScatterWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  double plotLeft;
  double plotRight;
  double plotTop;
  double plotBottom;  // the x axis
  double tickLabelOffset;
  RgbColor dataColor;
  RgbColor labelColor;
  RgbColor axisColor;
  RgbColor backgroundColor;
};

// "Stationarity": the plot area of the last device drawn on.
struct StationarityWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  std::int32_t xLabelDecimals;  // 3, or 0 for time steps of 10 s and more
  double plotTop;
  double plotLeft;
  double plotBottom;
  double plotRight;
  double tickLabelOffset;
  RgbColor dataColor;
  RgbColor labelColor;
  RgbColor axisColor;
  RgbColor backgroundColor;
};

// "Statistics": the right edges of the eleven columns on the last device
// measured with.
struct StatisticsWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t showState;
  double columnRight[11];
  RgbColor headerColor;
  RgbColor othersColor;
  RgbColor backgroundColor;
};
