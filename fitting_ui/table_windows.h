// The "Event", "Level" and "Sweep" windows: the document's tables as
// scrollable text. One implementation, configured per table by its columns,
// its record and its colour rule; the named operations below are that
// implementation applied to one table.
//
// Row geometry: with h = ascent + descent + leading of the table font, the
// header rows lie on the baselines top + ascent and top + ascent + h, value
// row k on top + 3h + k h; the body is the band of the value rows, from
// top + 3h - ascent, visibleRows x h high.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/picture.h"

enum class FitTableId : int { Event, Level, Sweep };

// ---------------------------------------------------------------- generic
void InitFitTableWindowState(FitDocumentState* document, FitTableId table);
void OpenFitTableWindow(WindowRecord* caller, FitTableId table);
// The vertical range 0 .. max(count - 1, 0) of an open window; a first row
// beyond the last record moves back to it, open or not.
void UpdateFitTableScrollRange(WindowRecord* record, FitTableId table);
// Column right edges for a drawing record and a left edge.
void MeasureFitTableColumns(FitDocumentState* document, FitTableId table, DrawingRecord* drawing, int left);
// Header, then (when the output status is still 0) the rows in view.
void DrawFitTable(FitDocumentState* document, FitTableId table, const FitOutputBackEnd* backEnd,
                  double headerBaseline, double firstBaseline, double rowHeight);
void PaintFitTableWindow(FitTableId table, WindowRecord* window, DrawingRecord* paint);
PictureRecord* RenderFitTableWindowMetafile(FitDocumentState* document, FitTableId table);
void PrintFitTableWindow(FitDocumentState* document, FitTableId table, DrawingRecord* printer);
std::int32_t DrawFitTableWindowForExport(FitDocumentState* document, FitTableId table,
                                         const FitOutputBackEnd* backEnd, const WindowRect* rect);
// Moves the first row by n records through the scroll logic (n > 0: down).
void ScrollFitTableRows(WindowRecord* window, FitTableId table, std::int32_t n);

// ---------------------------------------------------------------- Event
void InitFitEventWindowState(FitDocumentState* document);
void OpenFitEventWindow(WindowRecord* caller);
void DestroyFitEventWindow(WindowRecord* window);
void RefreshFitEventWindow(WindowRecord* window);
void RedrawFitEventWindowIfPending(FitDocumentState* document);
bool IsFitEventWindow(const WindowRecord* window);
void PaintFitEventWindow(WindowRecord* window, DrawingRecord* paint);
void DrawFitEventTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, double headerBaseline,
                       double firstBaseline, double rowHeight);
void MeasureFitEventColumns(FitDocumentState* document, DrawingRecord* drawing, int left);
PictureRecord* RenderFitEventWindowMetafile(FitDocumentState* document);
void PrintFitEventWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawFitEventWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                         const WindowRect* rect);
int ChooseFitEventColor(FitDocumentState* document, int item, RgbColor* result);

// ---------------------------------------------------------------- Level
void InitLevelWindowState(FitDocumentState* document);
void OpenLevelWindow(WindowRecord* caller);
void DestroyLevelWindow(WindowRecord* window);
void RefreshLevelWindow(WindowRecord* window);
void RedrawLevelWindowIfPending(FitDocumentState* document);
bool IsLevelWindow(const WindowRecord* window);
void PaintLevelWindow(WindowRecord* window, DrawingRecord* paint);
void DrawLevelTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, double headerBaseline,
                    double firstBaseline, double rowHeight);
void MeasureLevelColumns(FitDocumentState* document, DrawingRecord* drawing, int left);
PictureRecord* RenderLevelWindowMetafile(FitDocumentState* document);
void PrintLevelWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawLevelWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                      const WindowRect* rect);
int ChooseLevelColor(FitDocumentState* document, int item, RgbColor* result);

// ---------------------------------------------------------------- Sweep
void InitFitSweepWindowState(FitDocumentState* document);
void OpenFitSweepWindow(WindowRecord* caller);
void DestroyFitSweepWindow(WindowRecord* window);
void RefreshFitSweepWindow(WindowRecord* window);
void RedrawFitSweepWindowIfPending(FitDocumentState* document);
bool IsFitSweepWindow(const WindowRecord* window);
void PaintFitSweepWindow(WindowRecord* window, DrawingRecord* paint);
void DrawFitSweepTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, double headerBaseline,
                       double firstBaseline, double rowHeight);
void MeasureFitSweepColumns(FitDocumentState* document, DrawingRecord* drawing, int left);
PictureRecord* RenderFitSweepWindowMetafile(FitDocumentState* document);
void PrintFitSweepWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawFitSweepWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                         const WindowRect* rect);
int ChooseFitSweepColor(FitDocumentState* document, int item, RgbColor* result);

// The slots the three windows add to the common ones: scrolling and keys.
void FillFitEventWindowSlots(WindowTypeTable* table);
void FillLevelWindowSlots(WindowTypeTable* table);
void FillFitSweepWindowSlots(WindowTypeTable* table);
void FinishFitEventWindowOpen(WindowRecord* window);
void FinishLevelWindowOpen(WindowRecord* window);
void FinishFitSweepWindowOpen(WindowRecord* window);

void InitFitEventWindowUnit();
void InitLevelWindowUnit();
void InitFitSweepWindowUnit();
