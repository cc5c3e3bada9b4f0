// The Data window's view as the document keeps it: the zoom steps in SI
// units, the arithmetic of the scroll ranges and the display start. The
// window applies the ranges to its scroll bars.
#pragma once

#include <cstdint>

struct DocumentState;
struct WindowRecord;

// A per division of the current zoom step.
double GetDataCurrentPerDivision(DocumentState* document);
// s per division of the current zoom step.
double GetDataTimePerDivision(DocumentState* document);
// The horizontal range (whole divisions from the minimal display start) and
// the vertical range, coarsened by a whole factor when a scroll bar cannot
// hold them.
void ComputeDataHorizontalScrollRange(DocumentState* document);
void ComputeDataVerticalScrollRange(DocumentState* document);
// False when the view already starts at that time.
bool SetDataDisplayStart(WindowRecord* dataWindow, double time);
// Client width of the Data window in pixels; 0 while it is closed.
std::int32_t GetDataWindowClientWidth(DocumentState* document);

// What the Data window shows, as the exports of its samples read it.
struct DataExportView {
  std::uint8_t showData;
  std::uint8_t showLeakTemplate;
  double displayStart;       // s, at the left edge of the plot
  double secondsPerPixel;
  std::int32_t clientWidth;  // pixels; 0 while the window is closed
};
DataExportView GetDataExportView(DocumentState* document);

// Samples first .. last - 1 of the loaded sweep's time axis.
struct SampleSpan {
  std::int64_t first;
  std::int64_t last;
};
// Which of `available` samples an export writes: all of them, or with
// `limitToWindow` those that the window's width covers from its display
// start, beginning at the sample at or after the display start
// (`firstAtOrAfter`) or at or before it. Empty (last <= first) when the view
// shows none of them.
SampleSpan GetExportedSampleSpan(double loadedStart, double loadedInterval, const DataExportView& view,
                                 bool limitToWindow, bool firstAtOrAfter, std::int64_t available);
