// The state blocks of the analysis windows inside the document. They outlive
// their windows: a closed window keeps its settings, scales and placement.
#pragma once

#include <cstdint>

#include "analysis/step_proposal.h"
#include "analysis/output_backend.h"
#include "framework/drawing.h"
#include "framework/window.h"

struct DocumentState;

// One column of a list window: the x of its edge and its title.
template <int TitleSize>
struct ListColumn {
  double x;
  char title[TitleSize];
};

// Hit box of one drawn relevant-segment boundary of the Data window.
struct BoundaryHitBox {
  std::int32_t top;
  std::int32_t x;
  std::int32_t bottom;
};

using DataDragTracker = void (*)(WindowRecord* window, std::int32_t x, std::int32_t y);
using HistogramMouseTracker = void (*)(WindowRecord* window, std::int32_t x, std::int32_t y);

inline constexpr int kCurrentZoomSteps = 42;
inline constexpr int kTimeZoomSteps = 30;

// DataWindowState::detectionMode. While step-wise detection shows a proposal
// the Data window draws it with its handles and reads it out in place of the
// display start.
inline constexpr std::uint8_t kDetectionModeOff = 0;
inline constexpr std::uint8_t kDetectionModeProposal = 1;

struct DataWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  double displayStart;     // s, absolute time at the left edge of the plot
  double minDisplayStart;  // s, origin of the horizontal scroll range
  WindowRect beforeHandleRect;
  WindowRect afterHandleRect;
  WindowRect stepHandleRect;
  std::int32_t handleTolerance;
  std::int32_t draggedBoundary;
  std::int32_t boundaryBoxCapacity;
  BoundaryHitBox* boundaryBoxes;
  double currentPerDivisionTable[kCurrentZoomSteps];  // display units (see the zoom ranges)
  double timePerDivisionTable[kTimeZoomSteps];
  std::int32_t currentZoomIndex;
  std::int32_t timeZoomIndex;
  double secondsPerPixel;
  double amperesPerPixel;
  std::int32_t segmentsPerPath;
  WindowRecord* detectionDialog;
  WindowRect detectionDialogRect;
  std::int32_t horizontalDivisions;
  std::int32_t verticalDivisions;
  std::uint8_t gridStyle;  // 0 Lines, 1 Ticks, 2 None
  std::uint8_t showLabels;
  std::uint8_t showData;
  std::uint8_t showLeakTemplate;
  std::uint8_t detectionMode;  // kDetectionMode...
  std::uint8_t redrawPending;
  WindowRecord* correctionDialog;
  WindowRect correctionDialogRect;
  RgbColor dataColor;
  RgbColor reconstructedColor;
  RgbColor proposedEventColor;
  RgbColor leakTemplateColor;
  RgbColor relevantSegmentColor;
  RgbColor zeroCurrentColor;
  RgbColor gridColor;
  RgbColor labelColor;
  RgbColor frameColor;
  RgbColor backgroundColor;
  WindowPoint lastMousePoint;
  WindowPoint pressPoint;
  WindowRect dragLabelRect;
  DataDragTracker dragTracker;
  double topCurrent;        // A at the top edge of the plot
  double scrollTopCurrent;  // A at the top of the vertical scroll range
  StepProposal proposal;    // the detection's working fields and its proposal
  std::int32_t placement;
  std::int32_t horizontalScrollFactor;
  std::int32_t horizontalScrollCount;
  std::int32_t verticalScrollFactor;
  std::int32_t verticalScrollMax;
};

struct EventsWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t placement;
  std::int32_t firstVisibleRow;  // -1: no rows shown
  std::int32_t visibleRowCount;
  WindowRect rowArea;
  ListColumn<20> columns[7];
  std::uint8_t scrolledByRows;
  RgbColor entriesColor;
  RgbColor headerColor;
  RgbColor backgroundColor;
};

struct HistogramWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t placement;
  std::int32_t fitPlacement;
  double plotTop, plotLeft, plotBottom, plotRight;
  double handleSize;
  double labelOffset;
  WindowPoint pressPoint;
  WindowPoint lastPoint;
  std::int32_t dragHandle;
  HistogramMouseTracker moveTracker;
  HistogramMouseTracker upTracker;
  RgbColor histogramColor;
  RgbColor fitColor;
  RgbColor labelsColor;
  RgbColor axesColor;
  RgbColor backgroundColor;
  RgbColor fitBackgroundColor;
  WindowRecord* fitWindow;
  WindowRect fitSavedRect;
  std::uint8_t fitRedrawPending;
  double columnRight[4];  // right edges of the fit-parameters table's columns
};

struct DatasetWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  WindowRect headerArea;
  WindowRect rowArea;
  std::int32_t placement;
  std::int32_t firstVisibleRow;
  std::int32_t visibleRowCount;
  ListColumn<32> columns[8];
  double intervalColumnLeft;
  std::uint8_t scrolledByRows;
  RgbColor sweepEntriesColor;
  RgbColor otherEntriesColor;
  RgbColor headerColor;
  RgbColor backgroundColor;
};

struct ModelWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t placement;
  RgbColor modelColor;
  RgbColor headerColor;
  RgbColor backgroundColor;
};

struct FilelistWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  WindowRect headerArea;
  WindowRect rowArea;
  std::int32_t placement;
  std::int32_t firstVisibleRow;
  std::int32_t visibleRowCount;
  ListColumn<32> nameColumn;
  ListColumn<32> typeColumn;
  std::uint8_t scrolledByRows;
  RgbColor filesColor;
  RgbColor headerColor;
  RgbColor backgroundColor;
};

inline constexpr int kSelectionShowFlags = 9;

struct SelectionWindowState {
  WindowRecord* window;
  WindowRect savedRect;
  std::uint8_t redrawPending;
  std::int32_t placement;
  WindowRect rowArea;
  std::int32_t firstVisibleRow;  // -1 while no selection is loaded
  std::int32_t visibleRowCount;
  ListColumn<32> columns[10];
  std::uint8_t scrolledByRows;
  // Duration, HMM, Transition rate, State current, State shot noise, State
  // initial probability, Standard deviation, AR coefficients, Likelihood.
  std::uint8_t showFlags[kSelectionShowFlags];
  RgbColor entriesColor;
  RgbColor headerColor;
  RgbColor backgroundColor;
};
