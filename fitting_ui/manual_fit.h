// Manual fitting by mouse in the histogram windows, while the histogram's
// fit-parameters window is open: a double click on a handle removes its
// component, a double click on the x axis adds one, and a handle dragged
// moves its component (peak: position and area; amplitude width box: the
// standard deviation at constant peak height). A drag draws a NOT-XOR rubber
// band; the release redraws the windows. A double click with the fit window
// closed opens it. One click time serves both windows.
#pragma once

#include <cstdint>

#include "fitting/document.h"

void HandleAmplitudeHistogramWindowMouseDown(WindowRecord* window, int x, int y);
void HandleAmplitudeHistogramWindowMouseDrag(WindowRecord* window, int x, int y);
void HandleAmplitudeHistogramWindowMouseUp(WindowRecord* window, int x, int y);
void HandleDurationHistogramWindowMouseDown(WindowRecord* window, int x, int y);
void HandleDurationHistogramWindowMouseDrag(WindowRecord* window, int x, int y);
void HandleDurationHistogramWindowMouseUp(WindowRecord* window, int x, int y);

// Double click in manual-fit mode: removes the component of the first
// handle hit (never the last one) or adds one on the x axis.
void EditAmplitudeTermsAt(FitDocumentState* document, int x, int y);
void EditDurationTermsAt(FitDocumentState* document, int x, int y);

// The trackers a press installs.
void IgnoreAmplitudeTermDrag(WindowRecord* window, int x, int y);
void DragAmplitudeTermPeak(WindowRecord* window, int x, int y);
void DragAmplitudeTermWidth(WindowRecord* window, int x, int y);
void FinishAmplitudeTermDrag(WindowRecord* window, int x, int y);
void RedrawAmplitudeFitViews(WindowRecord* window, int x, int y);
void IgnoreDurationTermDrag(WindowRecord* window, int x, int y);
void DragDurationTerm(WindowRecord* window, int x, int y);
void FinishDurationTermDrag(WindowRecord* window, int x, int y);
void RedrawDurationFitViews(WindowRecord* window, int x, int y);

// Weights from areas: each area over their sum (all 0 when the sum is 0).
void NormalizeAmplitudeTermWeights(FitAmplitudeHistogramData* data);
// Component of handle k from a new handle box: time constant from its x,
// area from its height, then the weights.
void SetDurationTermFromHandle(FitDocumentState* document, const WindowRect* box, std::int32_t handle,
                               double plotTop, double plotBottom, double plotLeft, std::int32_t halfSide);
