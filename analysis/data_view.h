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
