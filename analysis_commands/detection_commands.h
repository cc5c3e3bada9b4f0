// The detection commands of the Data menu: step-wise detection in the
// Detection dialog, and automatic detection over the current sweep, the
// remaining sweeps or all sweeps of all open files. They need no window:
// without a Data window they work on the document alone.
#pragma once

#include <cstdint>

struct WindowRecord;
struct DocumentState;

// Data > Detection: opens the Detection dialog and proposes the next event;
// an open dialog only comes to the front.
void StartDetection(WindowRecord* frame);
// Analysis > Sweep, All Remaining, All.
void DetectSweepEvents(WindowRecord* frame);
void DetectRemainingEvents(WindowRecord* frame);
void DetectAllEvents(WindowRecord* frame);

// Detection in the relevant segments of the current sweep after event last
// (-1: from the start). True when the sweep was finished, false when the run
// must stop (a message was shown or the Detection dialog opened).
bool DetectEventsInSweep(WindowRecord* frame, std::int32_t last);
// Loads the next sweep of file after record index (-1: from the start) that
// has samples, keeping the Data window's view start; its index, or the
// table's record count when there is none.
std::int32_t GoToNextSweepWithSamples(WindowRecord* frame, std::int32_t file, std::int32_t index);
// Shows event e of the current sweep a quarter of the plot from the left.
void ScrollDataToDetection(DocumentState* document, std::int32_t event);
void RedrawAfterDetection(DocumentState* document, bool stopped);
void InitDetectionCommandsModule();
