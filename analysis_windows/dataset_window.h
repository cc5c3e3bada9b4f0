// The Dataset window: the sweep table of the current data file, one record
// per row, with the current sweep as the current entry. A list window
// (list_window.h); its title is the current file's path.
#pragma once

#include <cstdint>

#include "analysis_windows/list_window.h"

struct DocumentState;

extern const ListWindowKind kDatasetListKind;

void OpenDatasetWindow(WindowRecord* frame);
void DestroyDatasetWindow(WindowRecord* window);
void RedrawDatasetWindowIfPending(DocumentState* document);
bool IsDatasetWindow(const WindowRecord* window);
void UpdateDatasetScrollRange(WindowRecord* window);
void UpdateDatasetScrollPosition(WindowRecord* window);
// The open window's title becomes the current data file's path.
void RetitleDatasetWindow(DocumentState* document);
// After File > Open Data: an open window starts at the first record of the
// new file with its title and range renewed; a closed one is opened.
void ShowDatasetOfNewFile(WindowRecord* frame);

// Makes record n of the current file's sweep table the current sweep: loads
// it, rebuilds the sweep histogram, redraws the two rows (or moves the view)
// and marks the windows that show the sweep. The caller redraws them.
void GoToSweep(DocumentState* document, std::int32_t n);

void HandleDatasetWindowMouseDown(WindowRecord* window, int x, int y);
int HandleDatasetWindowKeyDown(WindowRecord* window, int virtualKey);

void LayoutDatasetColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect,
                          const ListMetrics& metrics, bool widen);
void DrawDatasetHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                       const ListMetrics& metrics);
void DrawDatasetTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& metrics);
void PaintDatasetWindow(WindowRecord* window, DrawingRecord* paint);

// The window kind table's entries.
void FillDatasetWindowSlots(WindowTypeTable* table);
bool PrepareDatasetWindowOpen(DocumentState* document, char* title, int capacity);
void FinishDatasetWindowOpen(WindowRecord* window);
void InitDatasetWindowUnit();
