// The table of the fitting program's window kinds and the operations every
// kind shares: open, attach, destroy, the saved rectangle, refresh, the
// redraw marks, the common slots, the common paint steps and the colour
// chooser of the Colors menus; the operations on all windows in their orders.
#include "fitting_ui/window_kinds.h"

#include <cmath>

#include "common/output/postscript.h"
#include "common/ui/window_operations.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/fit_parameters_windows.h"
#include "fitting_ui/histogram_windows.h"
#include "fitting_ui/fit_backends.h"
#include "fitting_ui/output_backend.h"
#include "fitting_ui/scatter_windows.h"
#include "fitting_ui/stationarity_window.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/table_windows.h"
#include "framework/base/files.h"
#include "framework/dialogs.h"
#include "framework/window_kind_table.h"
#include "resources/pirnel/pirnel_menus.h"

namespace {

// Full intensity in each 16-bit channel. InitFitWindowStates gives it to every kind as the
// starting background, before the kind's own initState runs and may replace it.
constexpr RgbColor kWhite{65535, 65535, 65535};

// ---------------------------------------------------------------- blocks

template <typename Block>
FitWindowFields FieldsOf(Block& b) {
  // The block type must have these five members under exactly these names. The pointers reach into
  // the block itself, which is part of the document, so they stay usable after the window is
  // destroyed and writes through them change the document.
  return {&b.window, &b.savedRect, &b.redrawPending, &b.showState, &b.backgroundColor};
}
FitWindowFields FitFieldsOf(FitHistogramWindowState& b) {
  // A histogram block carries a second set of the five fields for its fit-parameters window.
  // Mapping them to the same struct lets the shared operations treat that window as a kind of its
  // own, without touching the histogram's own window, mark or rectangle.
  return {&b.fitWindow, &b.fitSavedRect, &b.fitRedrawPending, &b.fitShowState, &b.fitBackgroundColor};
}

// These one-line functions give all kinds the same signature, so a table row can hold a plain
// function pointer whatever the type of the block behind it.
FitWindowFields EventFields(FitDocumentState* d) { return FieldsOf(d->eventWindow); }
FitWindowFields LevelFields(FitDocumentState* d) { return FieldsOf(d->levelWindow); }
FitWindowFields AmplitudeHistogramFields(FitDocumentState* d) { return FieldsOf(d->amplitudeHistogramWindow); }
FitWindowFields DurationHistogramFields(FitDocumentState* d) { return FieldsOf(d->durationHistogramWindow); }
FitWindowFields AmplitudeScatterFields(FitDocumentState* d) { return FieldsOf(d->amplitudeScatterWindow); }
FitWindowFields DurationScatterFields(FitDocumentState* d) { return FieldsOf(d->durationScatterWindow); }
FitWindowFields AmplitudeDurationFields(FitDocumentState* d) { return FieldsOf(d->amplitudeDurationWindow); }
FitWindowFields StationarityFields(FitDocumentState* d) { return FieldsOf(d->stationarityWindow); }
FitWindowFields StatisticsFields(FitDocumentState* d) { return FieldsOf(d->statisticsWindow); }
// This reads the same block as AmplitudeHistogramFields but returns its fit set. Code that resets
// or replaces the whole histogram block therefore also affects the fit-parameters window,
// including its window pointer.
FitWindowFields AmplitudeFitFields(FitDocumentState* d) { return FitFieldsOf(d->amplitudeHistogramWindow); }
FitWindowFields DurationFitFields(FitDocumentState* d) { return FitFieldsOf(d->durationHistogramWindow); }
FitWindowFields SweepFields(FitDocumentState* d) { return FieldsOf(d->sweepWindow); }

// ---------------------------------------------------------------- colours

RgbColor* EventRows(FitDocumentState* d) { return &d->eventWindow.eventColor; }
// The colour functions return an address inside the document, not a copy, so the chooser is given
// the colour as it stands at the moment the menu item is used.
RgbColor* EventHeader(FitDocumentState* d) { return &d->eventWindow.headerColor; }
RgbColor* EventBackground(FitDocumentState* d) { return &d->eventWindow.backgroundColor; }
RgbColor* LevelSelected(FitDocumentState* d) { return &d->levelWindow.selectedColor; }
RgbColor* LevelUnselected(FitDocumentState* d) { return &d->levelWindow.unselectedColor; }
RgbColor* LevelHeader(FitDocumentState* d) { return &d->levelWindow.headerColor; }
RgbColor* LevelBackground(FitDocumentState* d) { return &d->levelWindow.backgroundColor; }
RgbColor* SweepSelected(FitDocumentState* d) { return &d->sweepWindow.selectedColor; }
RgbColor* SweepUnselected(FitDocumentState* d) { return &d->sweepWindow.unselectedColor; }
RgbColor* SweepHeader(FitDocumentState* d) { return &d->sweepWindow.headerColor; }
RgbColor* SweepBackground(FitDocumentState* d) { return &d->sweepWindow.backgroundColor; }
RgbColor* AmplitudeHistogramBackground(FitDocumentState* d) { return &d->amplitudeHistogramWindow.backgroundColor; }
RgbColor* DurationHistogramBackground(FitDocumentState* d) { return &d->durationHistogramWindow.backgroundColor; }
// The plots' Colors menus: data, labels, axes, background.
template <auto Block, RgbColor ScatterWindowState::*Color>
RgbColor* ScatterColor(FitDocumentState* d) {
  // Two member pointers are applied in turn: Block picks the plot inside the document, then Color
  // picks the field inside that plot. With amplitudeScatterWindow and labelColor this gives the
  // address of d->amplitudeScatterWindow.labelColor. Both are template arguments, so each
  // combination is a separate plain function that fits a table row.
  return &((d->*Block).*Color);
}
template <RgbColor StationarityWindowState::*Color>
RgbColor* StationarityColor(FitDocumentState* d) {
  // There is a single stationarity block, so only the colour has to be a template argument here;
  // StatisticsColor below works the same way.
  return &(d->stationarityWindow.*Color);
}
template <RgbColor StatisticsWindowState::*Color>
RgbColor* StatisticsColor(FitDocumentState* d) {
  return &(d->statisticsWindow.*Color);
}
// Each of these four variable templates fixes the colour and leaves the plot open, so a table row
// names only its block. This works because the three plots share the type ScatterWindowState.
template <ScatterWindowState FitDocumentState::*Block>
constexpr RgbColor* (*kScatterData)(FitDocumentState*) = ScatterColor<Block, &ScatterWindowState::dataColor>;
template <ScatterWindowState FitDocumentState::*Block>
constexpr RgbColor* (*kScatterLabels)(FitDocumentState*) = ScatterColor<Block, &ScatterWindowState::labelColor>;
template <ScatterWindowState FitDocumentState::*Block>
constexpr RgbColor* (*kScatterAxes)(FitDocumentState*) = ScatterColor<Block, &ScatterWindowState::axisColor>;
// This is the same field that FieldsOf hands out as backgroundColor, so a new value stored here is
// what the next refresh and the next paint erase with.
template <ScatterWindowState FitDocumentState::*Block>
constexpr RgbColor* (*kScatterBackground)(FitDocumentState*) =
    ScatterColor<Block, &ScatterWindowState::backgroundColor>;
RgbColor* AmplitudeHistogramBars(FitDocumentState* d) { return &d->amplitudeHistogramWindow.histogramColor; }
RgbColor* AmplitudeHistogramFit(FitDocumentState* d) { return &d->amplitudeHistogramWindow.fitColor; }
RgbColor* AmplitudeHistogramLabels(FitDocumentState* d) { return &d->amplitudeHistogramWindow.labelColor; }
RgbColor* AmplitudeHistogramAxes(FitDocumentState* d) { return &d->amplitudeHistogramWindow.axisColor; }
RgbColor* DurationHistogramBars(FitDocumentState* d) { return &d->durationHistogramWindow.histogramColor; }
RgbColor* DurationHistogramFit(FitDocumentState* d) { return &d->durationHistogramWindow.fitColor; }
RgbColor* DurationHistogramLabels(FitDocumentState* d) { return &d->durationHistogramWindow.labelColor; }
RgbColor* DurationHistogramAxes(FitDocumentState* d) { return &d->durationHistogramWindow.axisColor; }

// ---------------------------------------------------------------- defaults

void InitEventKind(FitDocumentState* d) { InitFitEventWindowState(d); }
// The level, event and sweep defaults are set from the whole document, while the plots,
// stationarity and statistics take only their own block. The wrappers bring both forms to the one
// signature that initState has.
void InitLevelKind(FitDocumentState* d) { InitLevelWindowState(d); }
void InitSweepKind(FitDocumentState* d) { InitFitSweepWindowState(d); }
void InitAmplitudeScatterKind(FitDocumentState* d) { InitAmplitudeScatterWindowState(&d->amplitudeScatterWindow); }
void InitDurationScatterKind(FitDocumentState* d) { InitDurationScatterWindowState(&d->durationScatterWindow); }
void InitAmplitudeDurationKind(FitDocumentState* d) { InitAmplitudeDurationWindowState(&d->amplitudeDurationWindow); }
void InitStationarityKind(FitDocumentState* d) { InitStationarityWindowState(&d->stationarityWindow); }
void InitStatisticsKind(FitDocumentState* d) { InitStatisticsWindowState(&d->statisticsWindow); }

// ---------------------------------------------------------------- the table
// In FitWindowKind order.
const FitWindowKindRow kKinds[kFitWindowKindCount] = {
    {.title = "Event", .creationText = "creating <Event> window", .redrawBit = FitWindowEvent, .fields = EventFields,
     .verticalBar = 1, .fitParameters = 0, .menuBar = FitMenuBar::Event, .initState = InitEventKind,
     .paint = PaintFitEventWindow, .fillSlots = FillFitEventWindowSlots, .finishOpen = FinishFitEventWindowOpen,
     .colorsMenu = kFitEventColorsMenu, .colorCount = kFitEventColorsBackground,
     .colors = {{EventRows, "Event color:"},
                {EventHeader, "Header color:"},
                {EventBackground, "Background color:"}}},
    {.title = "Level", .creationText = "creating <Level> window", .redrawBit = FitWindowLevel, .fields = LevelFields,
     .verticalBar = 1, .fitParameters = 0, .menuBar = FitMenuBar::Level, .initState = InitLevelKind,
     .paint = PaintLevelWindow, .fillSlots = FillLevelWindowSlots, .finishOpen = FinishLevelWindowOpen,
     .colorsMenu = kFitLevelColorsMenu, .colorCount = kFitTableColorsBackground,
     .colors = {{LevelSelected, "Selected level color:"},
                {LevelUnselected, "Other level color:"},
                {LevelHeader, "Header color:"},
                {LevelBackground, "Background color:"}}},
    {.title = "Amplitude Histogram", .creationText = "creating <Amplitude> window",
     .redrawBit = FitWindowAmplitudeHistogram, .fields = AmplitudeHistogramFields, .verticalBar = 0,
     .fitParameters = 0, .menuBar = FitMenuBar::AmplitudeHistogram, .initState = InitAmplitudeHistogramWindowState,
     .paint = PaintAmplitudeHistogramWindow, .fillSlots = FillAmplitudeHistogramWindowSlots,
     .afterDestroy = AfterAmplitudeHistogramDestroyed, .colorsMenu = kFitAmplitudeColorsMenu,
     .colorCount = kFitHistogramColorsBackground,
     .colors = {{AmplitudeHistogramBars, "Color of amplitude histogram:"},
                {AmplitudeHistogramFit, "Color of amplitude fitting:"},
                {AmplitudeHistogramLabels, "Color of labels:"},
                {AmplitudeHistogramAxes, "Color of axes:"},
                {AmplitudeHistogramBackground, "Color of background:"}}},
    {.title = "Duration Histogram", .creationText = "creating <Duration> window",
     .redrawBit = FitWindowDurationHistogram, .fields = DurationHistogramFields, .verticalBar = 0, .fitParameters = 0,
     .menuBar = FitMenuBar::DurationHistogram, .initState = InitDurationHistogramWindowState,
     .paint = PaintDurationHistogramWindow, .fillSlots = FillDurationHistogramWindowSlots,
     .afterDestroy = AfterDurationHistogramDestroyed, .colorsMenu = kFitDurationColorsMenu,
     .colorCount = kFitHistogramColorsBackground,
     .colors = {{DurationHistogramBars, "Color of duration histogram:"},
                {DurationHistogramFit, "Color of duration fitting:"},
                {DurationHistogramLabels, "Color of labels:"},
                {DurationHistogramAxes, "Color of axes:"},
                {DurationHistogramBackground, "Color of background:"}}},
    {.title = "Amplitude Scatter Plot", .creationText = "creating <Amplitude Scatter Plot> window",
     .redrawBit = FitWindowAmplitudeScatter, .fields = AmplitudeScatterFields, .verticalBar = 0, .fitParameters = 0,
     .menuBar = FitMenuBar::AmplitudeScatter, .initState = InitAmplitudeScatterKind,
     .paint = PaintAmplitudeScatterWindow, .colorsMenu = kFitAmplitudeScatterColorsMenu,
     .colorCount = kFitPlotColorsBackground,
     .colors = {{kScatterData<&FitDocumentState::amplitudeScatterWindow>, "Color of plot:"},
                {kScatterLabels<&FitDocumentState::amplitudeScatterWindow>, "Color of labels:"},
                {kScatterAxes<&FitDocumentState::amplitudeScatterWindow>, "Color of axes:"},
                {kScatterBackground<&FitDocumentState::amplitudeScatterWindow>, "Color of background:"}}},
    {.title = "Duration Scatter Plot", .creationText = "creating <Duration Scatter Plot> window",
     .redrawBit = FitWindowDurationScatter, .fields = DurationScatterFields, .verticalBar = 0, .fitParameters = 0,
     .menuBar = FitMenuBar::DurationScatter, .initState = InitDurationScatterKind,
     .paint = PaintDurationScatterWindow, .colorsMenu = kFitDurationScatterColorsMenu,
     .colorCount = kFitPlotColorsBackground,
     .colors = {{kScatterData<&FitDocumentState::durationScatterWindow>, "Color of plot:"},
                {kScatterLabels<&FitDocumentState::durationScatterWindow>, "Color of labels:"},
                {kScatterAxes<&FitDocumentState::durationScatterWindow>, "Color of axes:"},
                {kScatterBackground<&FitDocumentState::durationScatterWindow>, "Color of background:"}}},
    {.title = "Amplitude/Duration", .creationText = "creating <Amplitude/Duration> window",
     .redrawBit = FitWindowAmplitudeDuration, .fields = AmplitudeDurationFields, .verticalBar = 0, .fitParameters = 0,
     .menuBar = FitMenuBar::AmplitudeDuration, .initState = InitAmplitudeDurationKind,
     .paint = PaintAmplitudeDurationWindow, .colorsMenu = kFitAmplitudeDurationColorsMenu,
     .colorCount = kFitPlotColorsBackground,
     .colors = {{kScatterData<&FitDocumentState::amplitudeDurationWindow>, "Color of plot:"},
                {kScatterLabels<&FitDocumentState::amplitudeDurationWindow>, "Color of labels:"},
                {kScatterAxes<&FitDocumentState::amplitudeDurationWindow>, "Color of axes:"},
                {kScatterBackground<&FitDocumentState::amplitudeDurationWindow>, "Color of background:"}}},
    {.title = "Stationarity", .creationText = "creating <Stationarity> window", .redrawBit = FitWindowStationarity,
     .fields = StationarityFields, .verticalBar = 0, .fitParameters = 0, .menuBar = FitMenuBar::Stationarity,
     .initState = InitStationarityKind, .paint = PaintStationarityWindow, .colorsMenu = kFitStationarityColorsMenu,
     .colorCount = kFitPlotColorsBackground,
     .colors = {{StationarityColor<&StationarityWindowState::dataColor>, "Color of plot:"},
                {StationarityColor<&StationarityWindowState::labelColor>, "Color of labels:"},
                {StationarityColor<&StationarityWindowState::axisColor>, "Color of axes:"},
                {StationarityColor<&StationarityWindowState::backgroundColor>, "Color of background:"}}},
    {.title = "Statistics", .creationText = "creating <Statistics> window", .redrawBit = FitWindowStatistics,
     .fields = StatisticsFields, .verticalBar = 0, .fitParameters = 0, .menuBar = FitMenuBar::Statistics,
     .initState = InitStatisticsKind, .paint = PaintStatisticsWindow, .colorsMenu = kFitStatisticsColorsMenu,
     .colorCount = kFitStatisticsColorsBackground,
     .colors = {{StatisticsColor<&StatisticsWindowState::headerColor>, "Color of header:"},
                {StatisticsColor<&StatisticsWindowState::othersColor>, "Color of others:"},
                {StatisticsColor<&StatisticsWindowState::backgroundColor>, "Color of background:"}}},
    {.title = "Amplitude Fit Parameters", .creationText = "creating <Amplitude Fit Parameters> window",
     .redrawBit = FitWindowAmplitudeFitParameters, .fields = AmplitudeFitFields, .verticalBar = 0, .fitParameters = 1,
     .menuBar = FitMenuBar::AmplitudeHistogram, .paint = PaintAmplitudeFitParametersWindow,
     .afterDestroy = AfterAmplitudeFitParametersDestroyed},
    {.title = "Duration Fit Parameters", .creationText = "creating <Duration Fit Parameters> window",
     .redrawBit = FitWindowDurationFitParameters, .fields = DurationFitFields, .verticalBar = 0, .fitParameters = 1,
     .menuBar = FitMenuBar::DurationHistogram, .paint = PaintDurationFitParametersWindow,
     .afterDestroy = AfterDurationFitParametersDestroyed},
    {.title = "Sweep", .creationText = "creating <Sweep> window", .redrawBit = FitWindowSweep, .fields = SweepFields,
     .verticalBar = 1, .fitParameters = 0, .menuBar = FitMenuBar::Sweep, .initState = InitSweepKind,
     .paint = PaintFitSweepWindow, .fillSlots = FillFitSweepWindowSlots, .finishOpen = FinishFitSweepWindowOpen,
     .colorsMenu = kFitSweepColorsMenu, .colorCount = kFitTableColorsBackground,
     .colors = {{SweepSelected, "Color of selected sweeps:"},
                {SweepUnselected, "Color of sweeps:"},
                {SweepHeader, "Color of header:"},
                {SweepBackground, "Color of background:"}}},
};

// The enum value is used directly as an index with no range check, so the rows must stand in the
// order of FitWindowKind: Event is 0 and takes the first row, Sweep is 11 and takes the last. A
// new kind put in the middle of the enum needs its row at the same place, or later kinds get the
// wrong title, block and paint.
const FitWindowKindRow& Row(FitWindowKind kind) { return kKinds[static_cast<int>(kind)]; }

// The orders of the operations on all windows.
constexpr FitWindowKind kStateOrder[] = {
    FitWindowKind::AmplitudeHistogram,     FitWindowKind::DurationHistogram,     FitWindowKind::Event,
    FitWindowKind::Level,                  FitWindowKind::AmplitudeFitParameters, FitWindowKind::DurationFitParameters,
    FitWindowKind::AmplitudeScatter,       FitWindowKind::DurationScatter,       FitWindowKind::AmplitudeDuration,
    FitWindowKind::Stationarity,           FitWindowKind::Statistics,            FitWindowKind::Sweep,
};

// ---------------------------------------------------------------- common slots
// The handlers every kind's window has, told which kind it is.

void AttachKind(FitWindowKind kind, WindowRecord* window) { AttachFitWindow(kind, window); }

// The show state is recorded for every change, but the rectangle only in the normal state.
// Otherwise the bounds of a minimized or maximized window would replace the place it should return
// to when it is next opened.
void MoveKind(FitWindowKind kind, WindowRecord* window, int sizeState) {
  FitDocumentState* d = FitDocumentOf(window);
  FitWindowFields f = Row(kind).fields(d);
  *f.showState = sizeState;
  if (sizeState == WindowSizeNormal) GetWindowBounds(d->frameWindow, window, f.savedRect);
}

// Closed by the user: the plain bar first (not for a fit-parameters window,
// whose histogram's menu stays right), then the window goes.
void CloseKind(FitWindowKind kind, WindowRecord* window) {
  // The bar is changed before the window is destroyed because InstallFitMenuBar needs a live
  // record to reach the document.
  if (!Row(kind).fitParameters) InstallFitMenuBar(window, FitMenuBar::Plain);
  DestroyFitWindow(kind, window);
}

// A fit-parameters row names its histogram's bar, so moving between a histogram and its
// fit-parameters window ends with the same bar. On deactivation every kind, those two included,
// falls back to the plain bar until another window is activated.
void ActivateKind(FitWindowKind kind, WindowRecord* window, int active) {
  InstallFitMenuBar(window, active ? Row(kind).menuBar : FitMenuBar::Plain);
}

void PaintKind(FitWindowKind kind, WindowRecord* window, DrawingRecord* drawing) {
  // Paint may be null by the row's default, so a kind without one simply draws nothing here.
  if (auto paint = Row(kind).paint) paint(window, drawing);
}

void FillOwnSlots(FitWindowKind kind, WindowTypeTable* table) {
  // The plots, stationarity, statistics and the two fit-parameters windows have no slots of their
  // own and run on the common handlers alone.
  if (auto fill = Row(kind).fillSlots) fill(table);
}

// The handlers are matched by position, so their order must follow the members of
// WindowKindHandlers. Being constexpr, the set can be a template argument of NewWindowKindTable in
// OpenFitWindow, which is how one set of functions serves all twelve kinds.
constexpr WindowKindHandlers<FitWindowKind> kHandlers{
    FillIgnoredWindowSlots, AttachKind, MoveKind, SaveFitWindowRect, CloseKind, ActivateKind, PaintKind,
    FillOwnSlots};

// ---------------------------------------------------------------- hooks

void UpdateEventRange(WindowRecord* frame) { UpdateFitTableScrollRange(frame, FitTableId::Event); }
// The three range hooks differ only in the table they name. They take the frame, not the table's
// window, so the caller need not know whether that window is open.
void UpdateSweepRange(WindowRecord* frame) { UpdateFitTableScrollRange(frame, FitTableId::Sweep); }
void UpdateLevelRange(WindowRecord* frame) { UpdateFitTableScrollRange(frame, FitTableId::Level); }
// Marking comes first and redrawing second, so a window named in the mask is refreshed once even
// if it was already marked. Windows marked earlier but not named here are refreshed in the same
// pass.
void RedrawWindows(WindowRecord* frame, std::uint32_t windows) {
  FitDocumentState* d = FitDocumentOf(frame);
  MarkFitWindows(d, windows);
  RedrawPendingFitWindows(d);
}
// The order is event, sweep, level, then redraw, which is not the order of the enum. The first
// three have the same type, so swapping two of them would compile and update the wrong scroll
// range.
constexpr FitViewHooks kViewHooks{UpdateEventRange, UpdateSweepRange, UpdateLevelRange, RedrawWindows};

// The menu code's hooks: the program's own, installed once at start-up.
const FitMenuHooks* gMenuHooks = nullptr;

}  // namespace

// The reference points into the constant table and stays valid for the whole run.
const FitWindowKindRow& FitWindowKindOf(FitWindowKind kind) { return Row(kind); }

// Only the pointer is kept, so the hooks must live as long as they are installed. The returned
// value lets a caller put the earlier set back; null makes the two functions below do nothing.
const FitMenuHooks* SetFitMenuHooks(const FitMenuHooks* hooks) {
  const FitMenuHooks* previous = gMenuHooks;
  gMenuHooks = hooks;
  return previous;
}

void InstallFitMenuBar(WindowRecord* record, FitMenuBar bar) {
  // Both the set and the single entry are tested, so windows can be opened, activated and closed
  // before the menu code has installed anything, or with only some of the hooks filled in.
  if (gMenuHooks != nullptr && gMenuHooks->installMenuBar != nullptr) gMenuHooks->installMenuBar(record, bar);
}

void UpdateFitWindowMenuItems(FitDocumentState* document) {
  if (gMenuHooks != nullptr && gMenuHooks->updateWindowMenuItems != nullptr) gMenuHooks->updateWindowMenuItems(document);
}

FitWindowFields FitWindowFieldsOf(FitDocumentState* document, FitWindowKind kind) {
  return Row(kind).fields(document);
}

// ---------------------------------------------------------------- per window

void OpenFitWindow(WindowRecord* caller, FitWindowKind kind) {
  FitDocumentState* d = FitDocumentOf(caller);
  const FitWindowKindRow& row = Row(kind);
  const FitWindowFields f = row.fields(d);
  // A kind has at most one window per document, and this test is what keeps it so. A second
  // request only activates the open one, without a refresh and without moving it.
  if (*f.window != nullptr) {
    ActivateAnalysisWindow(*f.window);
    return;
  }
  // The slot table is made before the window because the window is created with it. If it cannot
  // be made, the block has not been touched and the kind still counts as closed.
  WindowTypeTable* table = NewWindowKindTable<FitWindowKind, kFitWindowKindCount, kHandlers>(kind);
  if (table == nullptr) {
    ShowFitNoMemory(caller, row.creationText);
    return;
  }
  // The window pointer, the saved rectangle and the cascade offset go by address, so they refer to
  // the document's own fields. The offset belongs to the document and not to the kind, so cascaded
  // windows of different kinds share one sequence of positions. The step goes by value.
  const KindWindowOpening opening{d->instance, d->frameWindow, row.title, 0, row.verticalBar, d, f.window,
                                  f.savedRect, {d->frameWindow, &d->cascadeOffset, d->cascadeStep}};
  WindowRecord* window = CreateKindWindow(opening, table);
  if (window == nullptr) {
    ShowFitNoMemory(caller, row.creationText);
    return;
  }
  // Own preparation such as scroll ranges has to be in place before the refresh, since the repaint
  // that follows draws with it.
  if (row.finishOpen != nullptr) row.finishOpen(window);
  RefreshFitWindow(kind, window);
}

// The kind counts as open from this store on: OpenFitWindow, IsFitWindow and the refresh functions
// all go by this field. The record must already lead to its document, because FitDocumentOf is
// asked for it here.
WindowRecord* AttachFitWindow(FitWindowKind kind, WindowRecord* window) {
  *Row(kind).fields(FitDocumentOf(window)).window = window;
  return window;
}

void DestroyFitWindow(FitWindowKind kind, WindowRecord* window) {
  if (window == nullptr) return;
  // The document is fetched while the record still exists; after DestroyKindWindow the window must
  // not be used again, so everything below works from d.
  FitDocumentState* d = FitDocumentOf(window);
  const FitWindowKindRow& row = Row(kind);
  DestroyKindWindow(window);
  const FitWindowFields f = row.fields(d);
  *f.window = nullptr;
  // Clearing the mark keeps a later pass from handling a window that is gone. A fit-parameters
  // window keeps its mark; if it is still closed at the next pass, RefreshFitWindow ignores the
  // null window and the mark is cleared then.
  if (!row.fitParameters) *f.redrawPending = 0;
  // The hook runs last, when the field is already null, so whatever it updates sees this kind as
  // closed.
  if (row.afterDestroy != nullptr) row.afterDestroy(d);
}

// Unlike MoveKind this leaves the show state alone. A call in any state other than normal changes
// nothing, so the last normal rectangle survives.
void SaveFitWindowRect(FitWindowKind kind, WindowRecord* window, int sizeState) {
  if (sizeState != WindowSizeNormal) return;
  FitDocumentState* d = FitDocumentOf(window);
  GetWindowBounds(d->frameWindow, window, Row(kind).fields(d).savedRect);
}

// The background is passed as a pointer into the document, so a colour changed just before the
// call is the one used for erasing.
void RefreshFitWindow(FitWindowKind kind, WindowRecord* window) {
  if (window == nullptr) return;
  EraseAndInvalidateWindow(window, Row(kind).fields(FitDocumentOf(window)).backgroundColor);
}

void RedrawFitWindowIfPending(FitWindowKind kind, FitDocumentState* document) {
  const FitWindowFields f = Row(kind).fields(document);
  // The mark is cleared even when the window is closed and nothing was refreshed. No drawing is
  // lost by that, because OpenFitWindow refreshes a window it has just made.
  if (!*f.redrawPending) return;
  RefreshFitWindow(kind, *f.window);
  *f.redrawPending = 0;
}

bool IsFitWindow(FitWindowKind kind, const WindowRecord* window) {
  // The owner is tested before the cast because a record may have no document. A record that has
  // one must belong to this program's document type, since the cast itself checks nothing.
  if (window == nullptr || window->ownerData == nullptr) return false;
  WindowRecord* open = *Row(kind).fields(static_cast<FitDocumentState*>(window->ownerData)).window;
  return open != nullptr && open == window;
}

int ChooseFitWindowColor(FitDocumentState* document, FitWindowKind kind, int item, RgbColor* chosen) {
  const FitWindowKindRow& row = Row(kind);
  // Items count from 1 and the array from 0, so item 2 of the Event menu is colors[1], the header
  // colour. Rows without a Colors menu have colorCount 0, which turns away every item, and the
  // test on the function pointer covers an entry left empty. The range must be tested first, as it
  // guards the array access after it.
  if (item < 1 || item > row.colorCount || row.colors[item - 1].of == nullptr) return 0;
  const FitWindowColor& c = row.colors[item - 1];
  // The chooser gets the address of the present colour and puts its result in chosen. This
  // function does not store the result in the document or redraw anything; any nonzero answer is
  // brought to 1.
  return RunColorDialog(document->instance, document->frameWindow, c.prompt, c.of(document), chosen, nullptr) != 0
             ? 1
             : 0;
}

// ---------------------------------------------------------------- all windows

void InitFitWindowStates(FitDocumentState* document) {
  // The common defaults come first in each round so that initState can override them, for instance
  // with another background. Both histograms come before their fit-parameters kinds, so the fit
  // fields in a histogram block get their common defaults after that histogram's initState has
  // run, and those kinds have no initState to change them again. The window pointers are set to
  // null without destroying anything, so this is meant for a document with no open windows.
  for (FitWindowKind kind : kStateOrder) {
    const FitWindowKindRow& row = Row(kind);
    const FitWindowFields f = row.fields(document);
    *f.window = nullptr;
    *f.redrawPending = 0;
    *f.savedRect = WindowRect{0, 0, 0, 0};
    *f.backgroundColor = kWhite;
    if (row.initState != nullptr) row.initState(document);
  }
  // The offset starts at one full step and not at zero. With a step of 20, for example, both
  // values are 20 after this.
  document->cascadeStep = GetMinimumWindowHeight();
  document->cascadeOffset = document->cascadeStep;
  FillFitGdiBackEnd(&document->gdiBackEnd);
  FillFitIllustratorBackEnd(&document->illustratorBackEnd);
  FillFitEpsBackEnd(&document->epsBackEnd);
}

void CloseAllFitWindows(FitDocumentState* document) {
  // The window pointer is read afresh when each kind's turn comes, not collected beforehand. If
  // destroying a histogram also closes its fit-parameters window through afterDestroy, the later
  // round finds null and DestroyFitWindow returns at once.
  for (FitWindowKind kind : kStateOrder) DestroyFitWindow(kind, *Row(kind).fields(document).window);
}

void RedrawPendingFitWindows(FitDocumentState* document) {
  // This goes by enum order and not by kStateOrder: the fit-parameters windows come after all
  // plots and statistics, and Sweep is last.
  for (int k = 0; k < kFitWindowKindCount; ++k) RedrawFitWindowIfPending(static_cast<FitWindowKind>(k), document);
}

// Marks are only set here, never cleared, so several calls before one redraw add up and each
// window is still refreshed once. Closed kinds are marked too, and bits that belong to no row have
// no effect.
void MarkFitWindows(FitDocumentState* document, std::uint32_t windows) {
  for (const FitWindowKindRow& row : kKinds) {
    if (windows & row.redrawBit) *row.fields(document).redrawPending = 1;
  }
}

void InstallFitViewHooks() {
  // The hook table has static lifetime, so its address can be handed over and kept.
  SetFitViewHooks(&kViewHooks);
  InstallFitIterationDrawing();
}

// ---------------------------------------------------------------- drawing

FitPlotArea FitPlotAreaOf(const WindowRect& rect) {
  // Width and height are doubles so that the divisions below keep their fractions; with integers w
  // / 8 would be cut to whole units.
  const double w = rect.right - rect.left;
  const double h = rect.bottom - rect.top;
  // The plot runs from 1/8 to 7/8 of the width (1.142857 is 8/7) and from 1/6 to 5/6 of the
  // height. For a rectangle from (10, 20) to (570, 320), w is 560 and h is 300, which gives left
  // 80, right 500, top 70, bottom 270 and a label offset of 16. The rectangle's own origin is
  // added, so it need not start at zero.
  return FitPlotArea{rect.left + w / 8, rect.left + w / 1.1428571428571428, rect.top + h / 6, rect.top + h / 1.2,
                     w / 35};
}

int FitScreenFontSize(FitDocumentState* document, DrawingRecord* drawing) {
  // The resolution is asked of the record being drawn into, so the same number of points gives a
  // size that suits that device.
  return FontPointsToDevice(document->fontSize, GetPixelsPerInch(drawing));
}

FitPaintMetrics BeginFitWindowPaint(FitDocumentState* document, WindowRecord* window, DrawingRecord* paint,
                                    FitWindowKind kind) {
  FitOutputDevice& out = document->outputDevice;
  // The paint record is copied into the document's output device, and setup, erasing and font
  // apply to the copy. Drawing code must use the device's record from here on, not the one passed
  // in. As there is one such record per document, each paint has to be finished with
  // EndFitWindowPaint before the next begins.
  out.drawingRecord = *paint;
  DrawingRecord* dr = &out.drawingRecord;
  SetUpDrawingRecord(dr);
  FitPaintMetrics m{};
  GetClientBounds(window, &m.client);
  // The colour has to be set before EraseRect, which fills the client area with it.
  SetBackgroundColor(dr, *Row(kind).fields(document).backgroundColor);
  EraseRect(dr, m.client.left, m.client.top, m.client.right, m.client.bottom);
  // The font size comes before the metrics, because ascent, descent and leading are measured for
  // the font now set. With an ascent of 12, a descent of 3 and a leading of 1 the row height is
  // 16.
  SetFontSize(dr, FitScreenFontSize(document, dr));
  int leading = 0;
  GetFontAscentDescent(dr, &m.ascent, &m.descent, &leading);
  m.rowHeight = m.ascent + m.descent + leading;
  // A fit-parameters window leaves the status as it was, so painting it does not wipe out what an
  // earlier paint of another window reported.
  if (!Row(kind).fitParameters) out.status = 0;
  return m;
}

// This restores the copy that BeginFitWindowPaint set up, so it must follow every such call, also
// when a paint ends early.
void EndFitWindowPaint(FitDocumentState* document) { RestoreDrawingRecord(&document->outputDevice.drawingRecord); }

void InitFitAnalysisWindowsUnit() {
  static bool done = false;
  if (done) return;
  // The flag is set before the calls below, so if one of these units leads back here the nested
  // call returns at once instead of starting the sequence again.
  done = true;
  InitFitAnalysisUnit();
  InitPostScriptModule();
  InitFitEventWindowUnit();
  InitFitBarPrimitivesUnit();
  InitLevelWindowUnit();
  InitFitSweepWindowUnit();
  InitHistogramWindowsUnit();
  InitFitParametersWindowsUnit();
}
