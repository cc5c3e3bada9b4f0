// The "Statistics" window: one row per level number of the selected levels
// (count, probability, duration and amplitude mean, deviation, minimum and
// maximum) under a two-row header, and the total count. Not scrollable: it
// shows what fits.
#pragma once

#include <cstdint>

#include "common/output/column_ruler.h"
#include "fitting/document.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

void InitStatisticsWindowState(StatisticsWindowState* block);
void OpenStatisticsWindow(WindowRecord* frame);
void DestroyStatisticsWindow(WindowRecord* window);
void RefreshStatisticsWindow(WindowRecord* window);
void PaintStatisticsWindow(WindowRecord* window, DrawingRecord* paint);

// The right edges of the eleven columns from left, measured in the drawing's
// font: the count and duration-maximum columns widen to their widest drawn
// text. Returns the last width measured.
double MeasureStatisticsColumns(const StatisticsData* data, double* columnRight, DrawingRecord* drawing, int left);
// The same with the templates and the widening texts measured apart (a
// file's texts are measured as the file sets them).
double MeasureStatisticsColumns(const StatisticsData* data, double* columnRight, const ColumnRuler& measure,
                                int left);
// The header, then (while the output has not failed and the statistics are
// available) the rows and the total line. All y values are baselines.
void DrawStatisticsTable(FitDocumentState* document, const FitOutputBackEnd* backEnd, std::int32_t headerBaseline,
                         std::int32_t firstBaseline, std::int32_t rowHeight);
void DrawStatisticsHeader(const StatisticsWindowState* block, const FitOutputBackEnd* backEnd,
                          FitOutputDevice* device, double baseline, double rowHeight);
void DrawStatisticsRows(const StatisticsData* data, const StatisticsWindowState* block,
                        const FitOutputBackEnd* backEnd, FitOutputDevice* device, double baseline, double rowHeight);

PictureRecord* RenderStatisticsWindowMetafile(FitDocumentState* document);
void PrintStatisticsWindow(FitDocumentState* document, DrawingRecord* printer);
std::int32_t DrawStatisticsWindowForExport(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                           const WindowRect* rect);
void RedrawStatisticsWindowIfPending(FitDocumentState* document);
bool IsStatisticsWindow(const WindowRecord* window);
void InitStatisticsWindowUnit();
