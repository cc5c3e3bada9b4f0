// The output routines of the analysis window kinds, in WindowKind order.
#include "analysis_commands/output_kinds.h"

#include <algorithm>
#include <cmath>

#include "analysis/document.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_windows/model_window.h"

// The list windows draw, print and picture themselves through the list
// machinery, one routine set per kind description.
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/list_window.h"
#include "analysis_windows/selection_window.h"

namespace {

using EventsOutput = ListOutput<kEventsListKind>;
using FilelistOutput = ListOutput<kFilelistListKind>;
using DatasetOutput = ListOutput<kDatasetListKind>;
using SelectionOutput = ListOutput<kSelectionListKind>;

// The rows are found by position as well as by search, so their order matters. The data window is
// the one row with a null name, which makes OutputWindowName use the event file name instead. It
// and the two histogram windows are the rows without the closing "U" line.
constexpr WindowOutputKind kOutputKinds[kWindowKindCount] = {
    {.kind = WindowKind::Data, .drawForExport = DrawDataWindowForExport, .renderMetafile = RenderDataWindowMetafile,
     .print = PrintDataWindow, .rightShow = 0, .closingU = 0, .clipboardName = nullptr},
    {.kind = WindowKind::Events, .drawForExport = EventsOutput::Draw, .renderMetafile = EventsOutput::Metafile,
     .print = EventsOutput::Print, .rightShow = 1, .closingU = 1, .clipboardName = "Event Table"},
    {.kind = WindowKind::SweepHistogram, .drawForExport = DrawSweepHistogramWindowForExport,
     .renderMetafile = RenderSweepHistogramWindowMetafile, .print = PrintSweepHistogramWindow, .rightShow = 1,
     .closingU = 0, .clipboardName = "Sweep Data Histogram"},
    {.kind = WindowKind::SweepFitParameters, .drawForExport = DrawSweepFitParametersWindowForExport,
     .renderMetafile = RenderSweepFitParametersWindowMetafile, .print = PrintSweepFitParametersWindow, .rightShow = 1,
     .closingU = 1, .clipboardName = "Sweep Data Histogram Fit Parameters"},
    {.kind = WindowKind::Filelist, .drawForExport = FilelistOutput::Draw, .renderMetafile = FilelistOutput::Metafile,
     .print = FilelistOutput::Print, .rightShow = 1, .closingU = 1, .clipboardName = "Files"},
    {.kind = WindowKind::Model, .drawForExport = DrawModelWindowForExport,
     .renderMetafile = RenderModelWindowMetafile, .print = PrintModelWindow, .rightShow = 1, .closingU = 1,
     .clipboardName = "Kinetic Model"},
    {.kind = WindowKind::Dataset, .drawForExport = DatasetOutput::Draw, .renderMetafile = DatasetOutput::Metafile,
     .print = DatasetOutput::Print, .rightShow = 1, .closingU = 1, .clipboardName = "Sweeps"},
    {.kind = WindowKind::Selection, .drawForExport = SelectionOutput::Draw,
     .renderMetafile = SelectionOutput::Metafile, .print = SelectionOutput::Print, .rightShow = 1, .closingU = 1,
     .clipboardName = "Selection"},
    {.kind = WindowKind::SelectionHistogram, .drawForExport = DrawSelectionHistogramWindowForExport,
     .renderMetafile = RenderSelectionHistogramWindowMetafile, .print = PrintSelectionHistogramWindow, .rightShow = 1,
     .closingU = 0, .clipboardName = "Selected Data Histogram"},
    {.kind = WindowKind::SelectionFitParameters, .drawForExport = DrawSelectionFitParametersWindowForExport,
     .renderMetafile = RenderSelectionFitParametersWindowMetafile, .print = PrintSelectionFitParametersWindow,
     .rightShow = 1, .closingU = 1, .clipboardName = "Selected Data Histogram Fit Parameters"},
};

// Compares each row's kind with its index during compilation. Two swapped rows fail at the first
// of them, and a row left off the end is zero-filled, so its kind 0 does not match its index.
constexpr bool InKindOrder() {
  for (int i = 0; i < kWindowKindCount; ++i) {
    if (static_cast<int>(kOutputKinds[i].kind) != i) return false;
  }
  return true;
}
// OutputKindRow indexes the table without looking at the kind, so a misplaced row would silently
// give one window the drawing routines of another. The build stops instead.
static_assert(InKindOrder(), "one row per window kind, in WindowKind order");

}  // namespace

// The kind must be one of the table's rows, as the index is not checked against kWindowKindCount.
const WindowOutputKind& OutputKindRow(WindowKind kind) { return kOutputKinds[static_cast<int>(kind)]; }

// The topmost child is tested against each row's kind in turn. The returned pointer refers to the
// constant table, so callers may keep it and must not free it.
const WindowOutputKind* ActiveOutputKind(WindowRecord* frame, WindowRecord** window) {
  WindowRecord* top = GetTopChildRecord(frame);
  // Set before the search, so the caller receives the topmost window even when the result is null
  // because that window has no row. Callers that need only the row pass null.
  if (window != nullptr) *window = top;
  if (top == nullptr) return nullptr;
  for (const WindowOutputKind& row : kOutputKinds) {
    if (IsAnalysisWindow(row.kind, top)) return &row;
  }
  return nullptr;
}

std::int32_t TruncateOutputSize(double value) {
  // The nudge points away from zero, so negative sizes behave like positive ones: -15.9999999999
  // moves past -16 and gives -16, while 239.5 still gives 239. Below a magnitude of 1 the nudge
  // stays at 1e-9 instead of shrinking with the value, so 0.9999999999 counts as 1.
  return SaturateToDevice(value + std::copysign(1e-9 * std::max(1.0, std::fabs(value)), value));
}

// Opens a drawing on the window just to ask for its resolution. The value is read between the
// begin and end calls, while the record is in use, and the drawing is ended before returning so
// that the window's context is not held.
double WindowPixelsPerInch(WindowRecord* window) {
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  const double dpi = GetPixelsPerInch(&drawing);
  EndWindowDrawing(window, &drawing);
  return dpi;
}

// For a row without a name the result points into the document's file table, so it has to be used
// before the document goes away or its event file name changes.
const char* OutputWindowName(DocumentState* document, const WindowOutputKind& row) {
  return row.clipboardName != nullptr ? row.clipboardName : document->fileTable.eventFileName;
}
