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
  // FitTextExportRows assigns both ends on every path, so the starting values only spell out an
  // empty range. Without the limit an empty event list gives the same 0 .. -1, because last
  // becomes count - 1.
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->eventWindow.firstRow, d->eventWindow.visibleRows, d->events.count,
                    &first, &last);
  // This writer is handed the frame window, while the level and sweep writers get their list
  // itself. The last row goes in unchanged, as an inclusive end.
  return WriteFitEventListText(d->frameWindow, file, first, last);
}

// Works as EventRows does on the level window's scroll position and level count, but differs in
// how the end of the range is handed over.
int LevelRows(FitDocumentState* d, FileHandle* file) {
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->levelWindow.firstRow, d->levelWindow.visibleRows, d->levels.count,
                    &first, &last);
  // The end passed here is last + 1, one past the inclusive last row, unlike the event and sweep
  // calls. Rows 3 .. 7 go in as 3 and 8, and an empty table without the limit as 0 and 0.
  return WriteLevelListText(&d->levels, file, first, last + 1);
}

// Same range calculation as EventRows, on the sweep window and sweep list, with the inclusive last
// passed on as it is.
int SweepRows(FitDocumentState* d, FileHandle* file) {
  std::int32_t first = 0, last = -1;
  FitTextExportRows(d->limitToWindow != 0, d->sweepWindow.firstRow, d->sweepWindow.visibleRows, d->sweeps.count,
                    &first, &last);
  return WriteFitSweepListText(&d->sweeps, file, first, last);
}

// The scatter rows are the points inside the plot area of the window's last
// layout.
FitScatterPlotArea AreaOf(const ScatterWindowState& w) {
  // The edges are given by position, so left, right, top, bottom has to stay the member order of
  // FitScatterPlotArea.
  return FitScatterPlotArea{w.plotLeft, w.plotRight, w.plotTop, w.plotBottom};
}

// The plot area takes the place of a row range here: limitToWindow is not consulted, and zooming
// or resizing the window changes which points count as inside. Sweeps and levels go along with the
// scatter data.
int AmplitudeScatterRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->amplitudeScatterWindow);
  return WriteAmplitudeScatterText(&d->amplitudeScatter, &area, &d->sweeps, &d->levels, file);
}

int DurationScatterRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->durationScatterWindow);
  return WriteDurationScatterText(&d->durationScatter, &area, &d->sweeps, &d->levels, file);
}

// Unlike the two scatter exports above, this one passes the levels but no sweeps.
int AmplitudeDurationRows(FitDocumentState* d, FileHandle* file) {
  const FitScatterPlotArea area = AreaOf(d->amplitudeDurationWindow);
  return WriteScatterPlotText(&d->scatterPlot, &area, &d->levels, file);
}

int StationarityRows(FitDocumentState* d, FileHandle* file) { return WriteStationarityText(&d->stationarity, file); }

int StatisticsRows(FitDocumentState* d, FileHandle* file) { return WriteStatisticsText(&d->statistics, file); }

// The histograms' rows, with the fit columns while their fit-parameters
// window is open, and the components of the fit-parameters windows.
int AmplitudeHistogramRows(FitDocumentState* d, FileHandle* file) {
  // The open fit window decides whether fit columns are written. AmplitudeFitColumns makes the
  // same test for the Igor wave line, and the two must stay in step, or the header would name a
  // different number of columns than the rows hold.
  return WriteFitAmplitudeHistogramText(&d->amplitudeHistogram, d->amplitudeHistogramWindow.fitWindow != nullptr,
                                        file);
}

int DurationHistogramRows(FitDocumentState* d, FileHandle* file) {
  // Same coupling as for amplitudes: DurationFitColumns must test the same window pointer as this
  // argument.
  return WriteFitDurationHistogramText(&d->durationHistogram, d->durationHistogramWindow.fitWindow != nullptr,
                                       file);
}

// The fit components are read from the histogram's own data, so no window pointer is tested here,
// in contrast to the histogram rows.
int AmplitudeParameterRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitAmplitudeParametersText(&d->amplitudeHistogram, file);
}

int DurationParameterRows(FitDocumentState* d, FileHandle* file) {
  return WriteFitDurationParametersText(&d->durationHistogram, file);
}

// Serves as appendWaveColumns of the amplitude histogram row. With the fit-parameters window
// closed the line stays as it came, "WAVES /D Current, Count"; with it open and only the sum
// displayed, it ends in a third name, FitSum.
void AmplitudeFitColumns(const FitDocumentState* d, std::string* line) {
  if (d->amplitudeHistogramWindow.fitWindow == nullptr) return;
  AppendFitWaveColumns(d->amplitudeHistogram.fitDisplay, d->amplitudeHistogram.componentCount, line);
}

// The duration counterpart, with its own window pointer, display mode and component count; mixing
// in the amplitude values would make the names disagree with DurationHistogramRows.
void DurationFitColumns(const FitDocumentState* d, std::string* line) {
  if (d->durationHistogramWindow.fitWindow == nullptr) return;
  AppendFitWaveColumns(d->durationHistogram.fitDisplay, d->durationHistogram.componentCount, line);
}

// ---------------------------------------------------------------- measuring

class ScreenMeasuring {
 public:
  // Saves the output device's record before anything replaces it, opens a drawing on the frame
  // window and sets the export font, then copies the finished record into the device. The copy
  // comes last so that drawers find the set-up and font already in it.
  explicit ScreenMeasuring(FitDocumentState* d) : d_(d), saved_(d->outputDevice.drawingRecord) {
    BeginWindowDrawing(d_->frameWindow, &screen_);
    SetUpDrawingRecord(&screen_);
    SetFontSize(&screen_, d_->exportFontSize);
    d_->outputDevice.drawingRecord = screen_;
  }
  // Undoes the constructor in reverse order. It works on screen_ and not on the device's record,
  // because a drawer may have put a picture's record there in the meantime. The saved record goes
  // back last, so the device ends up as it was found, whatever the drawer returned.
  ~ScreenMeasuring() {
    RestoreDrawingRecord(&screen_);
    EndWindowDrawing(d_->frameWindow, &screen_);
    d_->outputDevice.drawingRecord = saved_;
  }
  // Copying is ruled out because two objects would each end the same window drawing and each put
  // back a saved record.
  ScreenMeasuring(const ScreenMeasuring&) = delete;
  ScreenMeasuring& operator=(const ScreenMeasuring&) = delete;

 private:
  // Must outlive this object, since the destructor still reaches the frame window and output
  // device through it.
  FitDocumentState* d_;
  // Initialised in the constructor's member list, so it holds the device's record from before
  // screen_ is copied over it.
  DrawingRecord saved_;
  DrawingRecord screen_{};
};

// ---------------------------------------------------------------- rows

constexpr FitOutputKind kRows[] = {
    {.isKind = IsFitEventWindow, .open = OpenFitEventWindow, .fileStem = "event", .windowName = "Events",
     .drawForExport = DrawFitEventWindowForExport, .renderMetafile = RenderFitEventWindowMetafile,
     .print = PrintFitEventWindow, .closesClipGroup = true, .textPrompt = "Export event list as:",
     .igorFileName = "Events", .waveLine = "WAVES /D Sweep, Transition, PreAmplitude, PostAmplitude, Level, TagValue",
     .writeTextRows = EventRows},
    {.isKind = IsLevelWindow, .open = OpenLevelWindow, .fileStem = "level", .windowName = "Levels",
     .drawForExport = DrawLevelWindowForExport, .renderMetafile = RenderLevelWindowMetafile,
     .print = PrintLevelWindow, .closesClipGroup = true, .textPrompt = "Export level list as:",
     .igorFileName = "Events",
     .waveLine = "WAVES /D Sweep, Transition, Duration, PreAmplitude, PostAmplitude, Amplitude, Level, TagValue",
     .writeTextRows = LevelRows},
    {.isKind = IsAmplitudeHistogramWindow, .open = OpenAmplitudeHistogramWindow, .fileStem = "amplitude_histogram",
     .windowName = "Amplitude", .drawForExport = DrawAmplitudeHistogramWindowForExport,
     .renderMetafile = RenderAmplitudeHistogramWindowMetafile, .print = PrintAmplitudeHistogramWindow,
     .closesClipGroup = false, .textPrompt = "Export amplitude histogram as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Current, Count", .appendWaveColumns = AmplitudeFitColumns,
     .writeTextRows = AmplitudeHistogramRows},
    {.isKind = IsAmplitudeScatterWindow, .open = OpenAmplitudeScatterWindow, .fileStem = "amplitude_scatter",
     .windowName = "Amplitude Scatter Plot", .drawForExport = DrawAmplitudeScatterWindowForExport,
     .renderMetafile = RenderAmplitudeScatterWindowMetafile, .print = PrintAmplitudeScatterWindow,
     .closesClipGroup = false, .textPrompt = "Export amplitude scatter as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D X, Current", .writeTextRows = AmplitudeScatterRows},
    {.isKind = IsDurationHistogramWindow, .open = OpenDurationHistogramWindow, .fileStem = "duration_histogram",
     .windowName = "Duration", .drawForExport = DrawDurationHistogramWindowForExport,
     .renderMetafile = RenderDurationHistogramWindowMetafile, .print = PrintDurationHistogramWindow,
     .closesClipGroup = false, .textPrompt = "Export duration histogram as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Duration, Count", .appendWaveColumns = DurationFitColumns,
     .writeTextRows = DurationHistogramRows},
    {.isKind = IsDurationScatterWindow, .open = OpenDurationScatterWindow, .fileStem = "duration_scatter",
     .windowName = "Duration Scatter Plot", .drawForExport = DrawDurationScatterWindowForExport,
     .renderMetafile = RenderDurationScatterWindowMetafile, .print = PrintDurationScatterWindow,
     .closesClipGroup = false, .textPrompt = "Export duration scatter as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D X, Duration", .writeTextRows = DurationScatterRows},
    {.isKind = IsAmplitudeFitParametersWindow, .open = OpenAmplitudeFitParametersWindow, .fileStem = "amplitude_fit",
     .windowName = "Amplitude Fit Parameters", .drawForExport = DrawAmplitudeFitParametersWindowForExport,
     .renderMetafile = RenderAmplitudeFitParametersWindowMetafile, .print = PrintAmplitudeFitParametersWindow,
     .closesClipGroup = true, .textPrompt = "Export parameters as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Weight, Current, StdDev", .writeTextRows = AmplitudeParameterRows},
    {.isKind = IsDurationFitParametersWindow, .open = OpenDurationFitParametersWindow, .fileStem = "duration_fit",
     .windowName = "Duration Fit Parameters", .drawForExport = DrawDurationFitParametersWindowForExport,
     .renderMetafile = RenderDurationFitParametersWindowMetafile, .print = PrintDurationFitParametersWindow,
     .closesClipGroup = true, .textPrompt = "Export parameters as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Weight, TimeConstant", .writeTextRows = DurationParameterRows},
    {.isKind = IsAmplitudeDurationWindow, .open = OpenAmplitudeDurationWindow, .fileStem = "amplitude_duration",
     .windowName = "Scatter Plot", .drawForExport = DrawAmplitudeDurationWindowForExport,
     .renderMetafile = RenderAmplitudeDurationWindowMetafile, .print = PrintAmplitudeDurationWindow,
     .closesClipGroup = false, .textPrompt = "Export scatter plot as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Duration, Current", .writeTextRows = AmplitudeDurationRows},
    {.isKind = IsStationarityWindow, .open = OpenStationarityWindow, .fileStem = "stationarity",
     .windowName = "Stationarity", .drawForExport = DrawStationarityWindowForExport,
     .renderMetafile = RenderStationarityWindowMetafile, .print = PrintStationarityWindow, .closesClipGroup = false,
     .textPrompt = "Export stationarity as:", .igorFileName = "Untitled",
     .waveLine = "WAVES /D Duration, Probability", .writeTextRows = StationarityRows},
    {.isKind = IsStatisticsWindow, .open = OpenStatisticsWindow, .fileStem = "statistics", .windowName = "Statistics",
     .drawForExport = DrawStatisticsWindowForExport, .renderMetafile = RenderStatisticsWindowMetafile,
     .print = PrintStatisticsWindow, .closesClipGroup = true, .textPrompt = "Export statistics as:",
     .igorFileName = "Untitled",
     .waveLine = "WAVES /D Level, Events, Probobility, DurationMean, DurationStd, DurationMin, "
                 "DurationMax, AmplitudeMean, AmplitudeStd, AmplitudeMin, AmplitudeMax",
     .writeTextRows = StatisticsRows},
    {.isKind = IsFitSweepWindow, .open = OpenFitSweepWindow, .fileStem = "sweep", .windowName = "Sweeps",
     .drawForExport = DrawFitSweepWindowForExport, .renderMetafile = RenderFitSweepWindowMetafile,
     .print = PrintFitSweepWindow, .closesClipGroup = true, .textPrompt = "Export sweeps as:",
     .igorFileName = "Untitled",
     .waveLine =
         "WAVES /D Index, File, Sweep, StartTime, Duration, RelevantStart, RelevantEnd, RelevantValue, TagValue",
     .writeTextRows = SweepRows},
};

}  // namespace

// Appends to the line and never clears it. The sum always comes before the components: FitShowBoth
// with two components adds ",<tab>FitSum,<tab>Fit0,<tab>Fit1". A display value that is none of the
// three tested here adds nothing.
void AppendFitWaveColumns(std::uint8_t fitDisplay, std::int32_t componentCount, std::string* line) {
  if (fitDisplay == FitShowSum || fitDisplay == FitShowBoth) line->append(",\tFitSum");
  if (fitDisplay == FitShowComponents || fitDisplay == FitShowBoth) {
    // The count is first clamped against the capacity of the component arrays, then raised to at
    // least 1. A componentCount of 0 therefore still names Fit0, matching the one component column
    // the rows carry.
    const std::int32_t count = std::max(1, ClampTermCount(componentCount, kFitComponentCapacity));
    for (std::int32_t i = 0; i < count; ++i) line->append(",\tFit" + std::to_string(i));
  }
}

// Example with the limit on: first visible row 10, 5 visible rows and 12 rows in the table give an
// end of 14, cut to 11, so rows 10 .. 11 are written. A window scrolled past the end, say first
// visible 20 of 12 rows, gives 20 .. 11, which is empty.
void FitTextExportRows(bool limit, std::int32_t firstVisible, std::int32_t visibleRows, std::int32_t count,
                       std::int32_t* first, std::int32_t* last) {
  // The scroll values are ignored here, and a count of 0 gives 0 .. -1, the empty range.
  if (!limit) {
    *first = 0;
    *last = count - 1;
    return;
  }
  *first = std::max<std::int32_t>(firstVisible, 0);
  // The sum is formed in 64 bits because a large first row plus a large visible count could
  // overflow 32 bits. Negative inputs count as 0, so no visible rows gives an end of first - 1 and
  // thus an empty range. The cast back is harmless, as the minimum cannot exceed count - 1.
  const std::int64_t end = std::int64_t{*first} + std::max<std::int32_t>(visibleRows, 0) - 1;
  *last = static_cast<std::int32_t>(std::min<std::int64_t>(end, std::int64_t{count} - 1));
}

std::int32_t DrawFitKindForExport(FitDocumentState* d, const FitOutputKind& kind, const FitOutputBackEnd* backEnd,
                                  const WindowRect* rect) {
  // Has to be a named local: it lives until the drawer has returned its status, and only then is
  // the device's previous record put back.
  ScreenMeasuring measuring(d);
  return kind.drawForExport(d, backEnd, rect);
}

// The renderer starts out with the screen record in the output device and may begin its picture
// over it. Once it returns, the destructor restores the device's record; the picture pointer is
// passed through untouched, null included.
PictureRecord* RenderFitKindMetafile(FitDocumentState* d, const FitOutputKind& kind) {
  ScreenMeasuring measuring(d);
  return kind.renderMetafile(d);
}

// The span refers to a constant table with static storage, so callers may keep it and pointers to
// its rows for the whole run.
std::span<const FitOutputKind> FitOutputKinds() { return kRows; }

// Asks each row's own test in table order and returns the first match, so the tests of different
// rows should not accept the same window.
const FitOutputKind* FindFitOutputKind(const WindowRecord* window) {
  if (window == nullptr) return nullptr;
  for (const FitOutputKind& row : kRows)
    if (row.isKind(window)) return &row;
  return nullptr;
}

// Compares function addresses and calls no test, so a row can be found without its window being
// open or active. The argument must be the very function named in the table; a wrapper with the
// same behaviour finds nothing.
const FitOutputKind* FindFitOutputKindOf(bool (*isKind)(const WindowRecord*)) {
  for (const FitOutputKind& row : kRows)
    if (row.isKind == isKind) return &row;
  return nullptr;
}
