// The fitting program's one document: every table, every analysis setting
// and block, and the frame window of one run. The window blocks and output
// back-ends of the analysis windows join it with the windows.
#pragma once

#include <cstdint>

#include "fitting/data_blocks.h"
#include "fitting/event_table.h"
#include "fitting/file_table.h"
#include "fitting/level_table.h"
#include "fitting/sweep_table.h"
#include "fitting/window_blocks.h"
#include "framework/window.h"
#include "numerics/fit/shared/fit_engine.h"

// The frame's rectangle (screen coordinates) and show state (WindowSizeState).
struct FitFramePlacement {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
  std::int32_t showState;
};

// The two fit method tables, duration first.
enum FitMethodKind : int { kDurationFitMethods = 0, kAmplitudeFitMethods = 1 };

struct FitDocumentState {
  std::uint8_t doNotShowFileSettings;     // File Settings "Do not show this dialog on startup"
  std::uint32_t lastHistogramClick;       // ms: last mouse-down in a histogram window
  std::uint8_t singleClick;               // manual-fit click state
  std::int32_t lineSearchIterationLimit;  // read by the line search of a fit
  std::uint8_t limitToWindow;             // Export Text "Limit to window"
  std::int32_t fontSize;                  // points
  double penSize;                         // points
  std::uint8_t saveLevelsType;            // 0 QUB dwell-time text, 1 event table
  std::uint8_t graphFileType;             // Export Graph "File type:"
  std::uint8_t textFileType;              // Export Text "File type:" (0 Excel, 1 Igor)
  // The drawing operations of the screen (also printer and pictures), of
  // Illustrator and of EPS files, and the one output record they draw on.
  FitOutputBackEnd gdiBackEnd;
  FitOutputBackEnd illustratorBackEnd;
  FitOutputBackEnd epsBackEnd;
  FitOutputDevice outputDevice;
  std::int32_t cascadeStep;               // placement of new analysis windows
  std::int32_t cascadeOffset;
  FitEventTable events;  // with the event-related derivation settings
  FitEventWindowState eventWindow;
  LevelTable levels;     // with the derivation settings and the three criteria sets
  LevelWindowState levelWindow;
  FitAmplitudeHistogramData amplitudeHistogram;
  FitHistogramWindowState amplitudeHistogramWindow;  // with the "Amplitude Fit Parameters" window
  FitDurationHistogramData durationHistogram;
  FitHistogramWindowState durationHistogramWindow;  // with the "Duration Fit Parameters" window
  ScatterPlotSettings scatterPlot;  // the "Amplitude/Duration" plot
  ScatterWindowState amplitudeDurationWindow;
  AmplitudeScatterSettings amplitudeScatter;
  ScatterWindowState amplitudeScatterWindow;
  DurationScatterSettings durationScatter;
  ScatterWindowState durationScatterWindow;
  StationarityData stationarity;
  StationarityWindowState stationarityWindow;
  StatisticsData statistics;
  StatisticsWindowState statisticsWindow;
  FitSweepTable sweeps;  // with the selected count and the sweep criteria
  FitSweepWindowState sweepWindow;
  FitFileTable files;
  WindowRecord* frameWindow;
  InstanceHandle instance;
  FitFramePlacement framePlacement;
  FitMethodTable fitMethodTables[2];  // FitMethodKind
  // Output geometry of printing, the clipboard and graph export.
  double screenResolution;  // pixels per inch
  std::int32_t exportFontSize;
  double exportPenWidth;
  WindowRect exportRect;
  double exportResolution;  // dpi
};

inline FitDocumentState* FitDocumentOf(const WindowRecord* frame) {
  return static_cast<FitDocumentState*>(frame->ownerData);
}

// Every member to its default; window blocks and back-ends are the windows'.
void ResetFitDocumentState(FitDocumentState* document);
// Frees every table and data buffer; safe twice and before any allocation.
// Settings, criteria and capacities stay.
void FreeFitDocumentTables(FitDocumentState* document);
// The tables at their configured capacities, in the order events, levels,
// sweeps, files; when one fails (after its message) the others are freed
// again and -1 returns.
int AllocateFitDocumentTables(WindowRecord* frame);
// The histograms and the statistics of the selected levels, rebuilt.
void RebuildFitLevelViews(WindowRecord* frame);
