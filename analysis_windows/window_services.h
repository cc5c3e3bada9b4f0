// What the document and the commands ask of the analysis windows: the state
// defaults, redraw marks, scroll ranges, view scales and refreshes.
#pragma once

#include <cstdint>

#include "analysis_windows/window_states.h"

struct DocumentState;

void InitWindowStates(DocumentState* document);
void InitDataWindowState(DataWindowState* state);
void InitEventsWindowState(EventsWindowState* state);
void InitSweepHistogramWindowState(HistogramWindowState* state);
void InitSelectionHistogramWindowState(HistogramWindowState* state);
void InitFilelistWindowState(FilelistWindowState* state);
void InitModelWindowState(ModelWindowState* state);
void InitDatasetWindowState(DatasetWindowState* state);
void InitSelectionWindowState(SelectionWindowState* state);

// Refreshes every window whose redraw-pending flag is set, then clears the flags.
void RedrawPendingWindows(DocumentState* document);
void CloseAllAnalysisWindows(DocumentState* document);

void RefreshDataWindow(WindowRecord* window);
void RefreshEventsWindow(WindowRecord* window);
void RefreshDatasetWindow(WindowRecord* window);
void RefreshFilelistWindow(WindowRecord* window);
void RefreshModelWindow(WindowRecord* window);
void RefreshSelectionWindow(WindowRecord* window);
void RefreshSweepHistogramWindow(WindowRecord* window);
void RefreshSweepFitParametersWindow(WindowRecord* window);
void RefreshSelectionHistogramWindow(WindowRecord* window);
void RefreshSelectionFitParametersWindow(WindowRecord* window);

// Data window view.
double GetDataCurrentPerDivision(DocumentState* document);
double GetDataTimePerDivision(DocumentState* document);
void UpdateDataHorizontalScrollRange(WindowRecord* window);
void UpdateDataVerticalScrollRange(WindowRecord* window);
// The range arithmetic of the two updates, on the document alone.
void ComputeDataHorizontalScrollRange(DocumentState* document);
void ComputeDataVerticalScrollRange(DocumentState* document);
bool SetDataDisplayStart(WindowRecord* dataWindow, double time);
// Client width of the Data window in pixels; 0 while it is closed.
std::int32_t GetDataWindowClientWidth(DocumentState* document);

void UpdateEventsScrollRange(WindowRecord* frame);
void InitWindowTableUnit();
