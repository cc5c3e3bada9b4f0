// The "Selection" window: the table of the selected segments, one row per
// segment, with the column groups chosen in Selection > Display. Clicking a
// row, or Up and Down, makes that segment the current one and shows it in
// the Data window. A list window (list_window.h).
#pragma once

#include <cstdint>

#include "analysis_windows/list_window.h"
#include "framework/drawing.h"
#include "framework/window.h"

struct DocumentState;

// View > Selection: opens the window, or brings the open one to the front.
void OpenSelectionWindow(WindowRecord* frame);
void DestroySelectionWindow(WindowRecord* window);
void RedrawSelectionWindowIfPending(DocumentState* document);
bool IsSelectionWindow(const WindowRecord* window);

// The list kind of the window (list_window.h): rows, scrolling, keys and
// output come from the list machinery.
extern const ListWindowKind kSelectionListKind;

// The vertical scroll bar: range 0 .. segments - 1 (0 .. 0 without any) and
// position at the first visible row; nothing while the window is closed.
// Any window record of the document will do.
void UpdateSelectionScrollRange(WindowRecord* window);
void UpdateSelectionScrollPosition(WindowRecord* window);

// The column groups, in the order of the show flags after "Segment".
enum SelectionColumn : int {
  kSelectionSegmentColumn,
  kSelectionDurationColumn,
  kSelectionHmmColumn,
  kSelectionTransitionColumn,
  kSelectionCurrentColumn,
  kSelectionShotNoiseColumn,
  kSelectionProbabilityColumn,
  kSelectionStandardColumn,
  kSelectionAutoregressiveColumn,
  kSelectionLikelihoodColumn,
  kSelectionColumnCount,
};

// Places the column groups by their templates measured on `measure` and the
// row area below a header band of three row heights in rect (the window's
// client area for every output). A hidden group keeps its old position.
void LayoutSelectionColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect,
                            const ListMetrics& metrics, bool widen);
// The width of a group's sub-column as the last layout measured it: that of
// its template in the layout's font.
double SelectionColumnWidth(DocumentState* document, int column);

// Drawing through an output back-end; the table clips to the rectangle,
// draws the header and, while a table is loaded, the rows in view.
void DrawSelectionTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                        const ListMetrics& metrics);
void DrawSelectionHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                         const ListMetrics& metrics);
// Print, export and metafile are the list machinery's (ListOutput).
void PaintSelectionWindow(WindowRecord* window, DrawingRecord* paint);

// Makes a segment the current one: its row and the old one are drawn again
// (the view moves when it is out of view), its file and sweep become the
// current ones and the Data window starts at its first sample.
void SelectSegmentRow(DocumentState* document, std::int32_t segment);
void HandleSelectionWindowMouseDown(WindowRecord* window, int x, int y);
int HandleSelectionWindowKeyDown(WindowRecord* window, int virtualKey);
// The window's own slots over the common ones.
void FillSelectionWindowSlots(WindowTypeTable* table);
void FinishSelectionWindowOpen(WindowRecord* window);

void InitSelectionWindowUnit();
