// Fitting by hand in the histogram windows. While a histogram's Fit
// Parameters window is open, dragging a term's peak handle moves its mean
// and sets its height, dragging its width handle sets its standard
// deviation, a double click on a peak handle removes the term and a double
// click on the amplitude axis adds one there. A double click in a histogram
// window whose Fit Parameters window is closed opens it.
#pragma once

#include <cstdint>

#include "analysis_windows/histogram_window.h"
#include "framework/window.h"

struct AmplitudeHistogram;
struct DocumentState;

// The histogram window's mouse slots.
void FillHistogramMouseSlots(HistogramId id, WindowTypeTable* table);

// ---- the Sweep Histogram's routines (the Selection twins below behave the same)
void HandleSweepHistogramWindowMouseDown(WindowRecord* window, int x, int y);
void HandleSweepHistogramWindowMouseDrag(WindowRecord* window, int x, int y);
void HandleSweepHistogramWindowMouseUp(WindowRecord* window, int x, int y);
void EditSweepTermsAt(DocumentState* document, std::int32_t x, std::int32_t y);
void DragSweepTermPeak(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragSweepTermWidth(WindowRecord* window, std::int32_t x, std::int32_t y);
void FinishSweepTermDrag(WindowRecord* window, std::int32_t x, std::int32_t y);
void RedrawSweepFitViews(WindowRecord* window, std::int32_t x, std::int32_t y);
// Each weight = its term's count weight / the sum of the count weights (all
// 0 when the sum is 0).
void NormalizeSweepTermWeights(AmplitudeHistogram* histogram);

void HandleSelectionHistogramWindowMouseDown(WindowRecord* window, int x, int y);
void HandleSelectionHistogramWindowMouseDrag(WindowRecord* window, int x, int y);
void HandleSelectionHistogramWindowMouseUp(WindowRecord* window, int x, int y);
void EditSelectionTermsAt(DocumentState* document, std::int32_t x, std::int32_t y);
void DragSelectionTermPeak(WindowRecord* window, std::int32_t x, std::int32_t y);
void DragSelectionTermWidth(WindowRecord* window, std::int32_t x, std::int32_t y);
void FinishSelectionTermDrag(WindowRecord* window, std::int32_t x, std::int32_t y);
void RedrawSelectionFitViews(WindowRecord* window, std::int32_t x, std::int32_t y);
void NormalizeSelectionTermWeights(AmplitudeHistogram* histogram);
