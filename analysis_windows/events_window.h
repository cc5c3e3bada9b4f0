// The "Events" window: the events of the current sweep, one per row, with
// the selected event as the current entry. A list window (list_window.h).
#pragma once

#include <cstdint>

#include "analysis_windows/list_window.h"

struct DocumentState;

extern const ListWindowKind kEventsListKind;

void OpenEventsWindow(WindowRecord* frame);
void DestroyEventsWindow(WindowRecord* window);
void RedrawEventsWindowIfPending(DocumentState* document);
bool IsEventsWindow(const WindowRecord* window);
void UpdateEventsScrollPosition(WindowRecord* window);
// A view without rows starts at the first event once the sweep has events.
void ResetEventsFirstRow(DocumentState* document);

// Selects event n, redraws the two rows and centres the Data window on it.
void SelectEventRow(WindowRecord* window, std::int32_t n);
// Removes the selected event of the current sweep (nothing without one);
// the event table then counts as changed.
void EraseSelectedEvent(DocumentState* document);

void HandleEventsWindowMouseDown(WindowRecord* window, int x, int y);
int HandleEventsWindowKeyDown(WindowRecord* window, int virtualKey);

void LayoutEventsColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect,
                         const ListMetrics& metrics, bool widen);
void DrawEventsHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                      const ListMetrics& metrics);
void DrawEventsTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& metrics);
void PaintEventsWindow(WindowRecord* window, DrawingRecord* paint);

// The kind's slots over the common ones (the window kind table's entry).
void FillEventsWindowSlots(WindowTypeTable* table);
void FinishEventsWindowOpen(WindowRecord* window);
void InitEventsWindowUnit();
