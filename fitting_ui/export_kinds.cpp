// The rows of the window kinds that can be exported, printed and copied.
#include "fitting_ui/export_kinds.h"

#include <algorithm>

#include "fitting/amplitude_histogram.h"
#include "fitting/duration_histogram.h"
#include "fitting/event_writers.h"
#include "fitting/scatter.h"
#include "fitting/stationarity.h"
#include "fitting/statistics.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/scatter_windows.h"
#include "fitting_ui/stationarity_window.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/table_windows.h"
#include "numerics/fit/shared/fit_terms.h"

namespace {

// ---------------------------------------------------------------- text rows

int EventRows(FitDocumentState* d, FileHandle* file) {
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->eventWindow.firstRow, d->eventWindow.visibleRows, d->events.count,
                    &first, &last);
  return WriteFitEventListText(d->frameWindow, file, first, last);
}

int LevelRows(FitDocumentState* d, FileHandle* file) {
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->levelWindow.firstRow, d->levelWindow.visibleRows, d->levels.count,
                    &first, &last);
  return WriteLevelListText(&d->levels, file, first, last + 1);
}

int SweepRows(FitDocumentState* d, FileHandle* file) {
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->sweepWindow.firstRow, d->sweepWindow.visibleRows, d->sweeps.count,
                    &first, &last);
  return WriteFitSweepListText(&d->sweeps, file, first, last);
}

// The scatter rows are the points inside the plot area of the window's last
// layout.
FitScatterPlotArea AreaOf(const ScatterWindowState& w) {
  return FitScatterPlotArea{w.plotLeft, w.plotRight, w.plotTop, w.plotBottom};
}

int AmplitudeScatterRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->amplitudeScatterWindow);
  return WriteAmplitudeScatterText(&d->amplitudeScatter, &area, &d->sweeps, &d->levels, file);
}

int DurationScatterRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->durationScatterWindow);
  return WriteDurationScatterText(&d->durationScatter, &area, &d->sweeps, &d->levels, file);
}

int AmplitudeDurationRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->amplitudeDurationWindow);
  return WriteScatterPlotText(&d->scatterPlot, &area, &d->levels, file);
}

int StationarityRows(FitDocumentState* d, FileHandle* file) { return WriteStationarityText(&d->stationarity, file); }

int StatisticsRows(FitDocumentState* d, FileHandle* file) { return WriteStatisticsText(&d->statistics, file); }

// The histograms' rows, with the fit columns while their fit-parameters
// window is open, and the components of the fit-parameters windows.
int AmplitudeHistogramRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitAmplitudeHistogramText(&d->amplitudeHistogram, d->amplitudeHistogramWindow.fitWindow != nullptr,
                                        file);
}

int DurationHistogramRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitDurationHistogramText(&d->durationHistogram, d->durationHistogramWindow.fitWindow != nullptr,
                                       file);
}

int AmplitudeParameterRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitAmplitudeParametersText(&d->amplitudeHistogram, file);
}

int DurationParameterRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitDurationParametersText(&d->durationHistogram, file);
}

void AmplitudeFitColumns(const FitDocumentState* d, std::string* line) {
  if (d->amplitudeHistogramWindow.fitWindow == nullptr) return;
  AppendFitWaveColumns(d->amplitudeHistogram.fitDisplay, d->amplitudeHistogram.componentCount, line);
}

void DurationFitColumns(const FitDocumentState* d, std::string* line) {
  if (d->durationHistogramWindow.fitWindow == nullptr) return;
  AppendFitWaveColumns(d->durationHistogram.fitDisplay, d->durationHistogram.componentCount, line);
}

// ---------------------------------------------------------------- measuring

class ScreenMeasuring {
 public:
  explicit ScreenMeasuring(FitDocumentState* d) : d_(d), saved_(d->outputDevice.drawingRecord) {
    BeginWindowDrawing(d_->frameWindow, &screen_);
    SetUpDrawingRecord(&screen_);
    SetFontSize(&screen_, d_->exportFontSize);
    d_->outputDevice.drawingRecord = screen_;
  }
  ~ScreenMeasuring() {
    RestoreDrawingRecord(&screen_);
    EndWindowDrawing(d_->frameWindow, &screen_);
    d_->outputDevice.drawingRecord = saved_;
  }
  ScreenMeasuring(const ScreenMeasuring&) = delete;
  ScreenMeasuring& operator=(const ScreenMeasuring&) = delete;

 private:
  FitDocumentState* d_;
  DrawingRecord saved_;
  DrawingRecord screen_{};
};

// ---------------------------------------------------------------- rows

constexpr FitOutputKind kRows[] = {
    {IsFitEventWindow, OpenFitEventWindow, "event", "Events", DrawFitEventWindowForExport,
     RenderFitEventWindowMetafile, PrintFitEventWindow, true, "Export event list as:", "Events",
     "WAVES /D Sweep, Transition, PreAmplitude, PostAmplitude, Level, TagValue", nullptr, EventRows},
    {IsLevelWindow, OpenLevelWindow, "level", "Levels", DrawLevelWindowForExport, RenderLevelWindowMetafile,
     PrintLevelWindow, true, "Export level list as:", "Events",
     "WAVES /D Sweep, Transition, Duration, PreAmplitude, PostAmplitude, Amplitude, Level, TagValue", nullptr,
     LevelRows},
    {IsAmplitudeHistogramWindow, OpenAmplitudeHistogramWindow, "amplitude_histogram", "Amplitude",
     DrawAmplitudeHistogramWindowForExport, RenderAmplitudeHistogramWindowMetafile, PrintAmplitudeHistogramWindow,
     false, "Export amplitude histogram as:", "Untitled", "WAVES /D Current, Count", AmplitudeFitColumns,
     AmplitudeHistogramRows},
    {IsAmplitudeScatterWindow, OpenAmplitudeScatterWindow, "amplitude_scatter", "Amplitude Scatter Plot",
     DrawAmplitudeScatterWindowForExport, RenderAmplitudeScatterWindowMetafile, PrintAmplitudeScatterWindow, false,
     "Export amplitude scatter as:", "Untitled", "WAVES /D X, Current", nullptr, AmplitudeScatterRows},
    {IsDurationHistogramWindow, OpenDurationHistogramWindow, "duration_histogram", "Duration",
     DrawDurationHistogramWindowForExport, RenderDurationHistogramWindowMetafile, PrintDurationHistogramWindow, false,
     "Export duration histogram as:", "Untitled", "WAVES /D Duration, Count", DurationFitColumns,
     DurationHistogramRows},
    {IsDurationScatterWindow, OpenDurationScatterWindow, "duration_scatter", "Duration Scatter Plot",
     DrawDurationScatterWindowForExport, RenderDurationScatterWindowMetafile, PrintDurationScatterWindow, false,
     "Export duration scatter as:", "Untitled", "WAVES /D X, Duration", nullptr, DurationScatterRows},
    {IsAmplitudeFitParametersWindow, OpenAmplitudeFitParametersWindow, "amplitude_fit", "Amplitude Fit Parameters",
     DrawAmplitudeFitParametersWindowForExport, RenderAmplitudeFitParametersWindowMetafile,
     PrintAmplitudeFitParametersWindow, true, "Export parameters as:", "Untitled",
     "WAVES /D Weight, Current, StdDev", nullptr, AmplitudeParameterRows},
    {IsDurationFitParametersWindow, OpenDurationFitParametersWindow, "duration_fit", "Duration Fit Parameters",
     DrawDurationFitParametersWindowForExport, RenderDurationFitParametersWindowMetafile,
     PrintDurationFitParametersWindow, true, "Export parameters as:", "Untitled", "WAVES /D Weight, TimeConstant",
     nullptr, DurationParameterRows},
    {IsAmplitudeDurationWindow, OpenAmplitudeDurationWindow, "amplitude_duration", "Scatter Plot",
     DrawAmplitudeDurationWindowForExport, RenderAmplitudeDurationWindowMetafile, PrintAmplitudeDurationWindow,
     false, "Export scatter plot as:", "Untitled", "WAVES /D Duration, Current", nullptr, AmplitudeDurationRows},
    {IsStationarityWindow, OpenStationarityWindow, "stationarity", "Stationarity", DrawStationarityWindowForExport,
     RenderStationarityWindowMetafile, PrintStationarityWindow, false, "Export stationarity as:", "Untitled",
     "WAVES /D Duration, Probability", nullptr, StationarityRows},
    {IsStatisticsWindow, OpenStatisticsWindow, "statistics", "Statistics", DrawStatisticsWindowForExport,
     RenderStatisticsWindowMetafile, PrintStatisticsWindow, true, "Export statistics as:", "Untitled",
     "WAVES /D Level, Events, Probobility, DurationMean, DurationStd, DurationMin, "
     "DurationMax, AmplitudeMean, AmplitudeStd, AmplitudeMin, AmplitudeMax", nullptr,
     StatisticsRows},
    {IsFitSweepWindow, OpenFitSweepWindow, "sweep", "Sweeps", DrawFitSweepWindowForExport,
     RenderFitSweepWindowMetafile, PrintFitSweepWindow, true, "Export sweeps as:", "Untitled",
     "WAVES /D Index, File, Sweep, StartTime, Duration, RelevantStart, RelevantEnd, RelevantValue, TagValue", nullptr,
     SweepRows},
};

}  // namespace

void AppendFitWaveColumns(std::uint8_t fitDisplay, std::int32_t componentCount, std::string* line) {
  if (fitDisplay == FitShowSum || fitDisplay == FitShowBoth) line->append(",\tFitSum");
  if (fitDisplay == FitShowComponents || fitDisplay == FitShowBoth) {
    const std::int32_t count = std::max(1, ClampTermCount(componentCount, kFitComponentCapacity));
    for (std::int32_t i = 0; i < count; ++i) line->append(",\tFit" + std::to_string(i));
  }
}

void FitTextExportRows(bool limit, std::int32_t firstVisible, std::int32_t visibleRows, std::int32_t count,
                       std::int32_t* first, std::int32_t* last) {
  if (!limit) {
    *first = 0;
    *last = count - 1;
    return;
  }
  *first = std::max<std::int32_t>(firstVisible, 0);
  const std::int64_t end = std::int64_t{*first} + std::max<std::int32_t>(visibleRows, 0) - 1;
  *last = static_cast<std::int32_t>(std::min<std::int64_t>(end, std::int64_t{count} - 1));
}

std::int32_t DrawFitKindForExport(FitDocumentState* d, const FitOutputKind& kind, const FitOutputBackEnd* backEnd,
                                  const WindowRect* rect) {
  ScreenMeasuring measuring(d);
  return kind.drawForExport(d, backEnd, rect);
}

PictureRecord* RenderFitKindMetafile(FitDocumentState* d, const FitOutputKind& kind) {
  ScreenMeasuring measuring(d);
  return kind.renderMetafile(d);
}

std::span<const FitOutputKind> FitOutputKinds() { return kRows; }

const FitOutputKind* FindFitOutputKind(const WindowRecord* window) {
  if (window == nullptr) return nullptr;
  for (const FitOutputKind& row : kRows)
    if (row.isKind(window)) return &row;
  return nullptr;
}

const FitOutputKind* FindFitOutputKindOf(bool (*isKind)(const WindowRecord*)) {
  for (const FitOutputKind& row : kRows)
    if (row.isKind == isKind) return &row;
  return nullptr;
}
