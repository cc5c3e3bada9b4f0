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

constexpr WindowOutputKind kOutputKinds[kWindowKindCount] = {
    {WindowKind::Data, DrawDataWindowForExport, RenderDataWindowMetafile, PrintDataWindow, 0, 0, nullptr},
    {WindowKind::Events, EventsOutput::Draw, EventsOutput::Metafile, EventsOutput::Print, 1, 1, "Event Table"},
    {WindowKind::SweepHistogram, DrawSweepHistogramWindowForExport, RenderSweepHistogramWindowMetafile,
     PrintSweepHistogramWindow, 1, 0, "Sweep Data Histogram"},
    {WindowKind::SweepFitParameters, DrawSweepFitParametersWindowForExport, RenderSweepFitParametersWindowMetafile,
     PrintSweepFitParametersWindow, 1, 1, "Sweep Data Histogram Fit Parameters"},
    {WindowKind::Filelist, FilelistOutput::Draw, FilelistOutput::Metafile, FilelistOutput::Print, 1, 1, "Files"},
    {WindowKind::Model, DrawModelWindowForExport, RenderModelWindowMetafile, PrintModelWindow, 1, 1,
     "Kinetic Model"},
    {WindowKind::Dataset, DatasetOutput::Draw, DatasetOutput::Metafile, DatasetOutput::Print, 1, 1, "Sweeps"},
    {WindowKind::Selection, SelectionOutput::Draw, SelectionOutput::Metafile, SelectionOutput::Print, 1, 1,
     "Selection"},
    {WindowKind::SelectionHistogram, DrawSelectionHistogramWindowForExport, RenderSelectionHistogramWindowMetafile,
     PrintSelectionHistogramWindow, 1, 0, "Selected Data Histogram"},
    {WindowKind::SelectionFitParameters, DrawSelectionFitParametersWindowForExport,
     RenderSelectionFitParametersWindowMetafile, PrintSelectionFitParametersWindow, 1, 1,
     "Selected Data Histogram Fit Parameters"},
};

constexpr bool InKindOrder() {
  for (int i = 0; i < kWindowKindCount; ++i) {
    if (static_cast<int>(kOutputKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(InKindOrder(), "one row per window kind, in WindowKind order");

}  // namespace

const WindowOutputKind& OutputKindRow(WindowKind kind) { return kOutputKinds[static_cast<int>(kind)]; }

const WindowOutputKind* ActiveOutputKind(WindowRecord* frame, WindowRecord** window) {
  WindowRecord* top = GetTopChildRecord(frame);
  if (window != nullptr) *window = top;
  if (top == nullptr) return nullptr;
  for (const WindowOutputKind& row : kOutputKinds) {
    if (IsAnalysisWindow(row.kind, top)) return &row;
  }
  return nullptr;
}

std::int32_t TruncateOutputSize(double value) {
  return SaturateToDevice(value + std::copysign(1e-9 * std::max(1.0, std::fabs(value)), value));
}

double WindowPixelsPerInch(WindowRecord* window) {
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  const double dpi = GetPixelsPerInch(&drawing);
  EndWindowDrawing(window, &drawing);
  return dpi;
}

const char* OutputWindowName(DocumentState* document, const WindowOutputKind& row) {
  return row.clipboardName != nullptr ? row.clipboardName : document->fileTable.eventFileName;
}
