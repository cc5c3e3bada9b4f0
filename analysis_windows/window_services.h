// What the commands, and the document through its hooks (analysis/ui_hooks.h),
// ask of the analysis windows: the state defaults, redraws of marked windows,
// scroll ranges and refreshes.
#pragma once

#include <cstdint>

#include "analysis/window_states.h"
#include "common/output/fit_parameter_columns.h"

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
void RefreshSelectionWindow(WindowRecord* window);
void RefreshSweepHistogramWindow(WindowRecord* window);
void RefreshSweepFitParametersWindow(WindowRecord* window);
void RefreshSelectionHistogramWindow(WindowRecord* window);
// RefreshSelectionFitParametersWindow, shared with the fitting program, is
// in the output library.

// The Data window's scroll bars from the document's view (analysis/data_view.h).
void UpdateDataHorizontalScrollRange(WindowRecord* window);
void UpdateDataVerticalScrollRange(WindowRecord* window);

void UpdateEventsScrollRange(WindowRecord* frame);
void InitWindowTableUnit();
