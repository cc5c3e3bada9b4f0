// The Filelist window: the open data files, one per row, with the current
// data file as the current entry. A list window (list_window.h).
#pragma once

#include <cstdint>

#include "analysis_windows/list_window.h"

struct DocumentState;

extern const ListWindowKind kFilelistListKind;

void OpenFilelistWindow(WindowRecord* frame);
void DestroyFilelistWindow(WindowRecord* window);
void RedrawFilelistWindowIfPending(DocumentState* document);
bool IsFilelistWindow(const WindowRecord* window);
void UpdateFilelistScrollRange(WindowRecord* window);
void UpdateFilelistScrollPosition(WindowRecord* window);

// Makes data file fileIndex current with its sweep sweepIndex (negative: its
// first sweep) loaded; nothing for a file that does not exist or has no
// sweep. Any window of the document may be passed; the caller redraws the
// marked windows.
void SelectFilelistEntry(WindowRecord* window, std::int32_t fileIndex, std::int32_t sweepIndex);
// Filelist > Remove, Backspace and Delete: after the user's Yes, closes the
// current file (only while at least two are open) and makes its successor,
// or the new last file, current.
void RemoveCurrentFile(WindowRecord* frame);

void HandleFilelistWindowMouseDown(WindowRecord* window, int x, int y);
int HandleFilelistWindowKeyDown(WindowRecord* window, int virtualKey);

void LayoutFilelistColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect,
                           const ListMetrics& metrics, bool widen);
void DrawFilelistHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                        const ListMetrics& metrics);
void DrawFilelistTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                       const ListMetrics& metrics);
void PaintFilelistWindow(WindowRecord* window, DrawingRecord* paint);

// The window kind table's entries.
void FillFilelistWindowSlots(WindowTypeTable* table);
bool PrepareFilelistWindowOpen(DocumentState* document, char* title, int capacity);
void FinishFilelistWindowOpen(WindowRecord* window);
