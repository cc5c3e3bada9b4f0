// The Data window's mouse and keys: the hit test of a press, double clicks
// that add and remove relevant segments, the drags of the scale texts, of a
// segment boundary and of the proposal's levels and step (drawn in NOT-XOR
// while the mouse is held), the selection of an event by its step, and the
// keys that zoom, erase and drive the detection.
#pragma once

#include <cstdint>

#include "framework/drawing.h"
#include "framework/window.h"

struct DocumentState;
struct SweepRecord;

// Pixels of vertical motion per zoom level of a scale drag.
inline constexpr int kScaleDragStep = 5;
// Height of the strip along the plot's top where a double click adds a segment.
inline constexpr int kSegmentStripHeight = 6;
// s: a new boundary nearer than this to an existing one is refused.
inline constexpr double kBoundaryTimeTolerance = 1e-7;

void HandleDataWindowMouseDown(WindowRecord* window, int x, int y);
void HandleDataWindowMouseDrag(WindowRecord* window, int x, int y);
void HandleDataWindowMouseUp(WindowRecord* window, int x, int y);

void DragDataCurrentScale(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragDataTimeScale(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragSegmentBoundary(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragProposalBeforeLevel(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragProposalStep(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragProposalAfterLevel(WindowRecord* window, std::int32_t x, std::int32_t y);

// One or more time zoom levels, keeping the time at the window's middle;
// nothing past the ends of the zoom table. The time-scale text is drawn anew.
void ZoomDataTimeIn(WindowRecord* window, std::int32_t steps);
void ZoomDataTimeOut(WindowRecord* window, std::int32_t steps);

void SelectDataEventAtPoint(WindowRecord* window, int x, int y);
// Draws the selected event's step back in the step trace's colour and
// clears the selection; false when no event was selected.
bool DeselectDataEvent(WindowRecord* window, DrawingRecord* drawing, const WindowRect* rect);
// False when an existing boundary lies within 1e-7 s of the time (relative
// to the sweep record's start).
bool IsNewBoundaryTime(const SweepRecord* sweep, double time);

int HandleDataWindowKeyDown(WindowRecord* window, int virtualKey);
void HandleDataWindowChar(WindowRecord* window, int character);
