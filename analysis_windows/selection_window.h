// The "Selection" window: the table of the selected segments, one row per
// segment, with the column groups chosen in Selection > Display. Clicking a
// row, or Up and Down, makes that segment the current one and shows it in
// the Data window.
#pragma once

#include <cstdint>

#include "framework/drawing.h"
#include "framework/window.h"

struct DocumentState;
struct OutputBackEnd;

// View > Selection: opens the window, or brings the open one to the front.
void OpenSelectionWindow(WindowRecord* frame);
void DestroySelectionWindow(WindowRecord* window);
void RedrawSelectionWindowIfPending(DocumentState* document);
bool IsSelectionWindow(const WindowRecord* window);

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

// Places the column groups on the drawing record in use (the output device's)
// and the row area below a header band of three row heights in the window's
// client area. A hidden group keeps its old position.
void LayoutSelectionColumns(WindowRecord* window, double rowHeight, double ascent);
// The width of a group's sub-column: that of its template in the current font.
double SelectionColumnWidth(DocumentState* document, int column);

// Drawing through an output back-end; the table clips to the rectangle,
// draws the header and, while a table is loaded, the rows in view.
void DrawSelectionTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double baseline,
                        double rowHeight);
void DrawSelectionHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double baseline,
                         double rowHeight);
void DrawSelectionRows(WindowRecord* window, const OutputBackEnd* backEnd, double baseline, double rowHeight);
// Segment `segment` in view row `row` (counted from 0), highlighted when it
// is the current segment.
void DrawSelectionRow(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t segment, std::int32_t row,
                      double baseline, double rowHeight);
void PaintSelectionWindow(WindowRecord* window, DrawingRecord* drawing);

// Makes a segment the current one: its row and the old one are drawn again
// (the view moves when it is out of view), its file and sweep become the
// current ones and the Data window starts at its first sample. The output
// device's drawing record must be set up on the window.
void SelectSegmentRow(DocumentState* document, const OutputBackEnd* backEnd, std::int32_t segment,
                      double baseline, double rowHeight);
void HandleSelectionWindowMouseDown(WindowRecord* window, int x, int y);
int HandleSelectionWindowKeyDown(WindowRecord* window, int virtualKey);
// The window's own slots over the common ones.
void FillSelectionWindowSlots(WindowTypeTable* table);
void FinishSelectionWindowOpen(WindowRecord* window);

void InitSelectionWindowUnit();
