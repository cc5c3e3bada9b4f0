// The table of analysis window kinds and the operations every kind shares:
// open, attach, destroy, save-rect, refresh, redraw-if-pending, the
// activation rule, the common slots, the common paint steps and the colour
// chooser of the Colors menus.
#include "analysis_windows/window_kinds.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/fit_parameters_window.h"
#include "analysis_windows/histogram_window.h"
#include "analysis_windows/histogram_window_mouse.h"
#include "analysis_windows/model_window.h"
#include "common/output/output_device.h"
#include "analysis_windows/selection_window.h"
#include "framework/base/files.h"
#include "framework/dialogs.h"
#include "framework/window_kind_table.h"

namespace {

// ---------------------------------------------------------------- state blocks

template <typename Block>
WindowStateFields FieldsOf(Block& block) {
  // Gives pointers into the block, not copies, so the shared code can store the window, rectangle
  // and flags of whichever kind it handles. It fits any block with these four member names, and
  // the order must match WindowStateFields: window, saved rectangle, pending flag, placement.
  return {&block.window, &block.savedRect, &block.redrawPending, &block.placement};
}

// One accessor per kind, all with the same signature, so that the constant table can hold them as
// function pointers and the document is supplied only at the call.
WindowStateFields DataFields(DocumentState* d) { return FieldsOf(d->dataWindow); }
WindowStateFields EventsFields(DocumentState* d) { return FieldsOf(d->eventsWindow); }
WindowStateFields SweepHistogramFields(DocumentState* d) { return FieldsOf(d->sweepHistogramWindow); }
WindowStateFields FilelistFields(DocumentState* d) { return FieldsOf(d->filelistWindow); }
WindowStateFields ModelFields(DocumentState* d) { return FieldsOf(d->modelWindow); }
WindowStateFields DatasetFields(DocumentState* d) { return FieldsOf(d->datasetWindow); }
WindowStateFields SelectionFields(DocumentState* d) { return FieldsOf(d->selectionWindow); }
WindowStateFields SelectionHistogramFields(DocumentState* d) {
  return FieldsOf(d->selectionHistogramWindow);
}
// A histogram's block holds its Fit Parameters window's fields as well.
WindowStateFields FitFieldsOf(HistogramWindowState& s) {
  // Filled by position, so the fit members must stand in the same order as in FieldsOf. The fit
  // window thus has its own rectangle and pending flag although it shares the block with its
  // histogram.
  return {&s.fitWindow, &s.fitSavedRect, &s.fitRedrawPending, &s.fitPlacement};
}
WindowStateFields SweepFitFields(DocumentState* d) { return FitFieldsOf(d->sweepHistogramWindow); }
WindowStateFields SelectionFitFields(DocumentState* d) {
  return FitFieldsOf(d->selectionHistogramWindow);
}

// Returns the colour's address in the document, so a newly stored colour is used at the next
// refresh or paint without touching the table. The two Fit Parameters kinds have no such accessor.
RgbColor* DataBackground(DocumentState* d) { return &d->dataWindow.backgroundColor; }
RgbColor* EventsBackground(DocumentState* d) { return &d->eventsWindow.backgroundColor; }
RgbColor* SweepHistogramBackground(DocumentState* d) { return &d->sweepHistogramWindow.backgroundColor; }
RgbColor* FilelistBackground(DocumentState* d) { return &d->filelistWindow.backgroundColor; }
RgbColor* ModelBackground(DocumentState* d) { return &d->modelWindow.backgroundColor; }
RgbColor* DatasetBackground(DocumentState* d) { return &d->datasetWindow.backgroundColor; }
RgbColor* SelectionBackground(DocumentState* d) { return &d->selectionWindow.backgroundColor; }
RgbColor* SelectionHistogramBackground(DocumentState* d) {
  return &d->selectionHistogramWindow.backgroundColor;
}

// ---------------------------------------------------------------- Colors menus
// Each list is in the order of its menu's items.

template <std::size_t N>
RgbColor* ItemOf(RgbColor* const (&colors)[N], int item) {
  // Menu items count from 1 and the array from 0: with three colours, item 1 gives colors[0], item
  // 3 gives colors[2], and items 0 and 4 give null. N is deduced from the array, so a longer list
  // needs no separate count.
  return item >= 1 && item <= static_cast<int>(N) ? colors[item - 1] : nullptr;
}

RgbColor* DataColor(DocumentState* d, int item) {
  DataWindowState& s = d->dataWindow;
  // The array is local, but the pointers in it lead into the document, so the one returned stays
  // valid after the call.
  RgbColor* const colors[] = {&s.backgroundColor,  &s.dataColor,          &s.gridColor,
                              &s.leakTemplateColor, &s.proposedEventColor, &s.reconstructedColor,
                              &s.relevantSegmentColor, &s.zeroCurrentColor};
  return ItemOf(colors, item);
}
RgbColor* EventsColor(DocumentState* d, int item) {
  EventsWindowState& s = d->eventsWindow;
  // The background is item 3 here and item 1 in the Data list. The position alone ties a colour to
  // its menu item, so reordering an array makes the menu change a different colour.
  RgbColor* const colors[] = {&s.entriesColor, &s.headerColor, &s.backgroundColor};
  return ItemOf(colors, item);
}
RgbColor* HistogramColor(HistogramWindowState& s, int item) {
  // Takes the block instead of the document so that both histograms share one list: item 2 is the
  // fit colour of whichever block was passed.
  RgbColor* const colors[] = {&s.histogramColor, &s.fitColor, &s.labelsColor, &s.axesColor,
                              &s.backgroundColor};
  return ItemOf(colors, item);
}
RgbColor* SweepHistogramColor(DocumentState* d, int item) { return HistogramColor(d->sweepHistogramWindow, item); }
RgbColor* SelectionHistogramColor(DocumentState* d, int item) {
  return HistogramColor(d->selectionHistogramWindow, item);
}
RgbColor* DatasetColor(DocumentState* d, int item) {
  DatasetWindowState& s = d->datasetWindow;
  RgbColor* const colors[] = {&s.sweepEntriesColor, &s.otherEntriesColor, &s.headerColor,
                              &s.backgroundColor};
  return ItemOf(colors, item);
}
RgbColor* ModelColor(DocumentState* d, int item) {
  ModelWindowState& s = d->modelWindow;
  RgbColor* const colors[] = {&s.modelColor, &s.headerColor, &s.backgroundColor};
  return ItemOf(colors, item);
}
RgbColor* FilelistColor(DocumentState* d, int item) {
  FilelistWindowState& s = d->filelistWindow;
  RgbColor* const colors[] = {&s.filesColor, &s.headerColor, &s.backgroundColor};
  return ItemOf(colors, item);
}
RgbColor* SelectionColor(DocumentState* d, int item) {
  SelectionWindowState& s = d->selectionWindow;
  RgbColor* const colors[] = {&s.entriesColor, &s.headerColor, &s.backgroundColor};
  return ItemOf(colors, item);
}

// ---------------------------------------------------------------- kinds' extras

// A histogram's Fit Parameters window goes with it.
void DestroySweepFitWindow(DocumentState* d) {
  // Runs as beforeDestroy, while the histogram is still registered. If no fit window is open the
  // pointer is null and DestroyAnalysisWindow returns at once, so no check is needed here;
  // otherwise the fit window's full teardown runs, including EndSweepFitMode.
  DestroyAnalysisWindow(WindowKind::SweepFitParameters, d->sweepHistogramWindow.fitWindow);
}
void DestroySelectionFitWindow(DocumentState* d) {
  // The nesting stops at this level, because the fit rows have no beforeDestroy of their own.
  DestroyAnalysisWindow(WindowKind::SelectionFitParameters, d->selectionHistogramWindow.fitWindow);
}

// The histograms' mouse slots edit the fit.
void FillSweepHistogramSlots(WindowTypeTable* table) { FillHistogramMouseSlots(HistogramId::Sweep, table); }
// The fillSlots hook passes only the table, so each histogram needs its own function to supply its
// id to the shared mouse code.
void FillSelectionHistogramSlots(WindowTypeTable* table) {
  FillHistogramMouseSlots(HistogramId::Selection, table);
}

// ---------------------------------------------------------------- the table
// In WindowKind order.
const AnalysisWindowKind kKinds[kWindowKindCount] = {
    {.title = "Data", .fields = DataFields, .background = DataBackground, .horizontalBar = 1, .verticalBar = 1,
     .mainKind = 1, .menuBar = MenuBar::Data, .paint = PaintDataWindow, .fillSlots = FillDataWindowSlots,
     .finishOpen = FinishDataWindowOpen, .beforeDestroy = CloseDataWindowDialogs,
     .afterDestroy = ForgetDataWindowHitBoxes, .color = DataColor},
    {.title = "Events", .fields = EventsFields, .background = EventsBackground, .horizontalBar = 0, .verticalBar = 1,
     .mainKind = 1, .menuBar = MenuBar::Events, .paint = PaintEventsWindow, .fillSlots = FillEventsWindowSlots,
     .finishOpen = FinishEventsWindowOpen, .color = EventsColor},
    {.title = "Sweep Histogram", .fields = SweepHistogramFields, .background = SweepHistogramBackground,
     .horizontalBar = 0, .verticalBar = 0, .mainKind = 1, .menuBar = MenuBar::SweepHistogram,
     .paint = PaintSweepHistogramWindow, .fillSlots = FillSweepHistogramSlots, .beforeDestroy = DestroySweepFitWindow,
     .color = SweepHistogramColor},
    // Sweep Histogram Fit Parameters: its histogram's fit mode
    {.title = "Sweep Histogram Fit Parameters", .fields = SweepFitFields, .horizontalBar = 0, .verticalBar = 0,
     .mainKind = 0, .menuBar = MenuBar::SweepHistogram, .paint = PaintSweepFitParametersWindow,
     .finishOpen = StartSweepFitMode, .afterDestroy = EndSweepFitMode,
     .memoryErrorName = "creating <Data Histogram Fit Parameters> window"},
    // Filelist: prepareOpen names it
    {.fields = FilelistFields, .background = FilelistBackground, .horizontalBar = 0, .verticalBar = 1, .mainKind = 1,
     .menuBar = MenuBar::Filelist, .paint = PaintFilelistWindow, .fillSlots = FillFilelistWindowSlots,
     .prepareOpen = PrepareFilelistWindowOpen, .finishOpen = FinishFilelistWindowOpen, .color = FilelistColor},
    {.title = "Kinetic Model", .fields = ModelFields, .background = ModelBackground, .horizontalBar = 0,
     .verticalBar = 0, .mainKind = 1, .menuBar = MenuBar::Model, .paint = PaintModelWindow, .color = ModelColor},
    // Dataset: prepareOpen names it
    {.fields = DatasetFields, .background = DatasetBackground, .horizontalBar = 0, .verticalBar = 1, .mainKind = 1,
     .menuBar = MenuBar::Dataset, .paint = PaintDatasetWindow, .fillSlots = FillDatasetWindowSlots,
     .prepareOpen = PrepareDatasetWindowOpen, .finishOpen = FinishDatasetWindowOpen, .color = DatasetColor},
    {.title = "Selection", .fields = SelectionFields, .background = SelectionBackground, .horizontalBar = 0,
     .verticalBar = 1, .mainKind = 1, .menuBar = MenuBar::Selection, .paint = PaintSelectionWindow,
     .fillSlots = FillSelectionWindowSlots, .finishOpen = FinishSelectionWindowOpen, .color = SelectionColor},
    {.title = "Selection Histogram", .fields = SelectionHistogramFields, .background = SelectionHistogramBackground,
     .horizontalBar = 0, .verticalBar = 0, .mainKind = 1, .menuBar = MenuBar::SelectionHistogram,
     .paint = PaintSelectionHistogramWindow, .fillSlots = FillSelectionHistogramSlots,
     .beforeDestroy = DestroySelectionFitWindow, .color = SelectionHistogramColor},
    // Selection Histogram Fit Parameters: its histogram's fit mode
    {.title = "Selection Histogram Fit Parameters", .fields = SelectionFitFields, .horizontalBar = 0,
     .verticalBar = 0, .mainKind = 0, .menuBar = MenuBar::SelectionHistogram,
     .paint = PaintSelectionFitParametersWindow, .finishOpen = StartSelectionFitMode,
     .afterDestroy = EndSelectionFitMode, .memoryErrorName = "creating <Cumulative Histogram Fit Parameters> window"},
};

// Marks the two kinds that the common handlers treat differently: they store size changes in
// another way, leave the menu bar alone on closing and keep the output status when painting.
bool IsFitParameters(WindowKind kind) {
  return kind == WindowKind::SweepFitParameters || kind == WindowKind::SelectionFitParameters;
}

// ---------------------------------------------------------------- common slots
// The handlers every kind's window has, told which kind it is.

void AttachKind(WindowKind kind, WindowRecord* window) { AttachAnalysisWindow(kind, window); }

// A Fit Parameters window keeps its size state from moves only; a size
// change stores its rectangle.
void ResizeKind(WindowKind kind, WindowRecord* window, int sizeState) {
  // The other kinds record the size state on every resize, and the rectangle as well when that
  // state is normal.
  if (!IsFitParameters(kind)) {
    SaveAnalysisWindowRect(kind, window, sizeState);
    return;
  }
  // In any other size state nothing is stored, so savedRect keeps the last normal bounds. The
  // placement field is deliberately not written here.
  if (sizeState == WindowSizeNormal) {
    DocumentState* d = DocumentOf(window);
    GetWindowBounds(d->mainWindow, window, kKinds[static_cast<int>(kind)].fields(d).savedRect);
  }
}

// Closed by the user: the default bar first, then the window goes. A Fit
// Parameters window only goes: its histogram's bar stays right.
void CloseKind(WindowKind kind, WindowRecord* window) {
  DocumentState* d = DocumentOf(window);
  // The default bar goes in even if other main windows are open; one that is activated afterwards
  // installs its own bar through ActivateKind.
  if (!IsFitParameters(kind)) InstallAnalysisMenuBar(d->mainWindow, MenuBar::Default);
  DestroyAnalysisWindow(kind, window);
}

// The bar follows the active window; when one goes inactive and no other
// main window is open, the bar of the bare document comes back.
void ActivateKind(WindowKind kind, WindowRecord* window, int active) {
  DocumentState* d = DocumentOf(window);
  if (active) {
    // A fit window's row names the same bar as its histogram's, so switching between the two asks
    // for the same menus.
    InstallAnalysisMenuBar(d->mainWindow, kKinds[static_cast<int>(kind)].menuBar);
  } else if (!OtherMainWindowOpen(d, kind)) {
    // The kind itself is left out of the search because its window is still registered when it
    // goes inactive. With only Data open, leaving it finds no other window and brings the default
    // bar; with Events open too, the bar is left for the next activation to set. Leaving a fit
    // window finds its open histogram, so the bar stays.
    InstallAnalysisMenuBar(d->mainWindow, MenuBar::Default);
  }
}

// Reached through the common paint slot. Every row has a paint function at present; the test lets
// a row do without one.
void PaintKind(WindowKind kind, WindowRecord* window, DrawingRecord* drawing) {
  if (auto paint = kKinds[static_cast<int>(kind)].paint) paint(window, drawing);
}

// Rows without fillSlots, such as Kinetic Model and the fit windows, add nothing to the common
// handlers.
void FillOwnSlots(WindowKind kind, WindowTypeTable* table) {
  if (auto fill = kKinds[static_cast<int>(kind)].fillSlots) fill(table);
}

// Every slot holds a handler: the common ones, the kind's own, and the
// stubs for the rest. A child's menu-command slot is never used: menu
// commands reach the frame.
constexpr WindowKindHandlers<WindowKind> kHandlers{
    FillIgnoredWindowSlots, AttachKind, SaveAnalysisWindowRect, ResizeKind, CloseKind, ActivateKind, PaintKind,
    FillOwnSlots};

// The fit rows carry their own wording, which differs from their titles: the sweep one says "Data
// Histogram" and the selection one "Cumulative Histogram". It therefore cannot be derived from the
// title. Rows without a name get the general window message.
void ShowOpenMemoryError(WindowRecord* frame, const AnalysisWindowKind& row) {
  if (row.memoryErrorName != nullptr) {
    ShowOutOfMemoryFor(frame, row.memoryErrorName);
  } else {
    ShowWindowMemoryError(frame);
  }
}

// The menu code's hooks: the program's own, installed once at start-up.
const AnalysisMenuHooks* gMenuHooks = nullptr;

}  // namespace

// The enum value is used directly as the index, so kKinds must stay in WindowKind order and kind
// must be a real kind below kWindowKindCount. A kind inserted in the enum needs its row at the
// same position.
const AnalysisWindowKind& WindowKindRow(WindowKind kind) { return kKinds[static_cast<int>(kind)]; }

// Only the pointer is kept, so the hooks must live as long as they are installed. The previous
// pointer is returned so that a caller can put it back; passing null turns both hook calls below
// into no-ops.
const AnalysisMenuHooks* SetAnalysisMenuHooks(const AnalysisMenuHooks* hooks) {
  const AnalysisMenuHooks* previous = gMenuHooks;
  gMenuHooks = hooks;
  return previous;
}

void InstallAnalysisMenuBar(WindowRecord* frame, MenuBar bar) {
  // Either the whole set or this one hook may be missing; the call then does nothing, and the
  // window code need not know whether menus are present.
  if (gMenuHooks != nullptr && gMenuHooks->installMenuBar != nullptr) gMenuHooks->installMenuBar(frame, bar);
}

void UpdateAnalysisWindowMenuItems(DocumentState* document) {
  // Each hook is tested by itself, so a set may supply one and leave the other null.
  if (gMenuHooks != nullptr && gMenuHooks->updateWindowMenuItems != nullptr) {
    gMenuHooks->updateWindowMenuItems(document);
  }
}

// ---------------------------------------------------------------- per window

void OpenAnalysisWindow(WindowRecord* frame, WindowKind kind) {
  DocumentState* d = DocumentOf(frame);
  const AnalysisWindowKind& row = WindowKindRow(kind);
  // These point into the document's block, so *f.window reads the live entry that
  // AttachAnalysisWindow writes and DestroyAnalysisWindow clears.
  const WindowStateFields f = row.fields(d);
  // A document has at most one window of each kind: a second request only activates the open one,
  // and its title and contents are not prepared again.
  if (*f.window != nullptr) {
    ActivateAnalysisWindow(*f.window);
    return;
  }
  WindowTypeTable* table = NewWindowKindTable<WindowKind, kWindowKindCount, kHandlers>(kind);
  if (table == nullptr) {
    ShowOpenMemoryError(frame, row);
    return;
  }
  // Zeroed in full because strncpy adds no terminator to a title it has to cut: it writes at most
  // sizeof title - 1 bytes, so the last byte stays zero. A row with neither prepareOpen nor title
  // would open with an empty title.
  char title[kPathBufferSize] = {};
  if (row.prepareOpen != nullptr) {
    // The hook writes the title itself and can call the opening off by returning zero. No message
    // is shown here in that case, and since no window has received the table yet, it must be freed
    // before leaving.
    if (!row.prepareOpen(d, title, static_cast<int>(sizeof title))) {
      FreeLocalMemory(table);
      return;
    }
  } else if (row.title != nullptr) {
    std::strncpy(title, row.title, sizeof title - 1);
  }
  // The cascade offset is passed by address, unlike the step, so that creation can advance it for
  // the next window. The saved rectangle is the one the last window of this kind left in the
  // block.
  const KindWindowOpening opening{d->instance, frame, title, row.horizontalBar, row.verticalBar, d, f.window,
                                  f.savedRect, {d->mainWindow, &d->cascadeOffset, d->cascadeStep}};
  WindowRecord* window = CreateKindWindow(opening, table);
  if (window == nullptr) {
    ShowOpenMemoryError(frame, row);
    return;
  }
  // Needs the created window, so it cannot run earlier; the fit rows start their histogram's fit
  // mode here. The refresh comes last so that the redraw covers whatever this hook has set up.
  if (row.finishOpen != nullptr) row.finishOpen(window);
  RefreshAnalysisWindow(kind, window);
}

// Registers the window in its kind's block; from then on OpenAnalysisWindow, IsAnalysisWindow and
// OtherMainWindowOpen see it as open. DocumentOf must already work on the window when this is
// called.
WindowRecord* AttachAnalysisWindow(WindowKind kind, WindowRecord* window) {
  *WindowKindRow(kind).fields(DocumentOf(window)).window = window;
  return window;
}

void DestroyAnalysisWindow(WindowKind kind, WindowRecord* window) {
  // Lets callers pass a block's window pointer without checking whether that window is open.
  if (window == nullptr) return;
  // Fetched before the window goes, because DocumentOf needs the record while the steps after the
  // destruction still need the document.
  DocumentState* d = DocumentOf(window);
  const AnalysisWindowKind& row = WindowKindRow(kind);
  // Runs while the window still exists and is registered. For a histogram this enters the same
  // function again for its fit window, so the dependent window is gone before its owner.
  if (row.beforeDestroy != nullptr) row.beforeDestroy(d);
  DestroyKindWindow(window);
  // Clearing the pointer lets the next opening create a window instead of activating a dead one,
  // and clearing the flag drops a redraw nobody can see. The saved rectangle and placement are
  // kept, and the next opening is handed that rectangle.
  const WindowStateFields f = row.fields(d);
  *f.window = nullptr;
  *f.redrawPending = 0;
  // By now the kind counts as closed, so the hook must not expect a window. The fit rows end their
  // histogram's fit mode here, whether the fit window was closed itself or went with its
  // histogram.
  if (row.afterDestroy != nullptr) row.afterDestroy(d);
}

// Records the size state on every call but the bounds only in the normal state. If a window is
// moved at normal size and then reported in another state, placement changes while savedRect keeps
// the bounds from the move.
void SaveAnalysisWindowRect(WindowKind kind, WindowRecord* window, int sizeState) {
  DocumentState* d = DocumentOf(window);
  const WindowStateFields f = WindowKindRow(kind).fields(d);
  *f.placement = sizeState;
  if (sizeState == WindowSizeNormal) GetWindowBounds(d->mainWindow, window, f.savedRect);
}

// Accepts null, which RedrawAnalysisWindowIfPending relies on when the window is closed. The fit
// kinds have no background colour, so for them a null colour is handed to the erase.
void RefreshAnalysisWindow(WindowKind kind, WindowRecord* window) {
  if (window == nullptr) return;
  const RgbColor* background = nullptr;
  if (auto of = WindowKindRow(kind).background) background = of(DocumentOf(window));
  EraseAndInvalidateWindow(window, background);
}

// Several changes that set the flag lead to a single redraw here. The flag is also cleared when
// the window is closed, though the refresh then does nothing, so no old request is left over.
void RedrawAnalysisWindowIfPending(WindowKind kind, DocumentState* document) {
  const WindowStateFields f = WindowKindRow(kind).fields(document);
  if (!*f.redrawPending) return;
  RefreshAnalysisWindow(kind, *f.window);
  *f.redrawPending = 0;
}

// Null is caught first because DocumentOf reads the window. The test is then one of identity with
// the registered window, so another window of the same document gives false.
bool IsAnalysisWindow(WindowKind kind, const WindowRecord* window) {
  if (window == nullptr) return false;
  WindowRecord* open = *WindowKindRow(kind).fields(DocumentOf(window)).window;
  return open != nullptr && open == window;
}

// Fit windows do not count, as their rows have mainKind 0. With the sweep histogram and its fit
// window as the only ones open, excepting SweepHistogram gives false, while excepting
// SweepFitParameters gives true because the histogram is found.
bool OtherMainWindowOpen(DocumentState* document, WindowKind except) {
  for (int k = 0; k < kWindowKindCount; ++k) {
    const auto kind = static_cast<WindowKind>(k);
    if (kind == except || !kKinds[k].mainKind) continue;
    if (*kKinds[k].fields(document).window != nullptr) return true;
  }
  return false;
}

// Two cases return 0 without showing the dialog: a kind with no colour list, such as the fit
// kinds, and an item outside the list, such as item 4 for Events, where ItemOf gives null.
int ChooseWindowColor(DocumentState* document, WindowKind kind, int item, RgbColor* chosen) {
  auto colorOf = WindowKindRow(kind).color;
  RgbColor* current = colorOf != nullptr ? colorOf(document, item) : nullptr;
  if (current == nullptr) return 0;
  return RunColorDialog(document->instance, DocumentFrame(document), nullptr, current, chosen, nullptr);
}

// ---------------------------------------------------------------- painting

WindowRect BeginAnalysisWindowPaint(DocumentState* document, WindowRecord* window, DrawingRecord* paint,
                                    WindowKind kind, bool graphPen) {
  OutputDevice& out = document->outputDevice;
  // The caller's record is copied into the document's output device, and all later steps work on
  // that copy. Paint code must therefore draw through document->outputDevice and finish with
  // EndAnalysisWindowPaint, which restores the same copy.
  out.drawingRecord = *paint;
  DrawingRecord* dr = &out.drawingRecord;
  SetUpDrawingRecord(dr);
  // A Fit Parameters window draws for its exporter too and keeps its status.
  if (!IsFitParameters(kind)) out.status = 0;
  // Font and pen sizes are kept in points, so they are converted with the resolution of the very
  // record being drawn on.
  const double ppi = GetPixelsPerInch(dr);
  SetFontSize(dr, FontPointsToDevice(document->fontSize, ppi));
  // Callers that pass graphPen as false keep the pen width that the set-up left.
  if (graphPen) SetPenWidth(dr, PenPointsToDevice(document->penSize, ppi));
  WindowRect client;
  GetClientBounds(window, &client);
  // Erases the whole client area in the kind's colour before the caller draws. Kinds without a
  // background, the fit windows, are not erased here, but still get the client rectangle back for
  // their layout.
  if (auto of = WindowKindRow(kind).background) {
    SetBackgroundColor(dr, *of(document));
    EraseRect(dr, client.left, client.top, client.right, client.bottom);
  }
  return client;
}

// The counterpart of BeginAnalysisWindowPaint: it takes no window or record because it works on
// the copy made there, so nothing may replace that copy in between.
void EndAnalysisWindowPaint(DocumentState* document) { RestoreDrawingRecord(&document->outputDevice.drawingRecord); }

// Measures the font that is set in the record at the time, so the font size must be set before the
// call.
WindowFontMetrics MeasureWindowFont(DrawingRecord* drawing) {
  WindowFontMetrics m;
  GetFontAscentDescent(drawing, &m.ascent, &m.descent, &m.leading);
  return m;
}

// The back-end is recognised by its address: only this document's own epsBackEnd asks for the EPS
// sizes, and null or any other back-end gets the ordinary ones.
OutputFontSizes LayoutFontSizes(const DocumentState* document, const OutputBackEnd* backEnd) {
  return LayoutFontSizesForOutput(document->outputFontSize, document->outputDevice.scale,
                                  backEnd == &document->epsBackEnd);
}

// Passing no back-end means the ordinary sizes, since null never equals the address of epsBackEnd.
WindowFontMetrics MeasureOutputFont(DocumentState* document, WindowRecord* window) {
  return MeasureOutputFont(document, window, nullptr);
}

WindowFontMetrics MeasureOutputFont(DocumentState* document, WindowRecord* window, const OutputBackEnd* backEnd) {
  // Measuring needs a window to draw on, so the document's frame stands in when the caller has
  // none open.
  if (window == nullptr) window = DocumentFrame(document);
  // A local record is used instead of the one in outputDevice, so measuring does not overwrite the
  // record of a paint or output under way.
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  SetUpDrawingRecord(&drawing);
  // Must come before the measuring: it applies the layout size for this back-end, not the screen
  // font size used by BeginAnalysisWindowPaint.
  SetFontSize(&drawing, LayoutFontSizes(document, backEnd).layout);
  const WindowFontMetrics m = MeasureWindowFont(&drawing);
  // Undone in the reverse order of the set-up: the record is restored while it still belongs to
  // the window, and only then given back.
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(window, &drawing);
  return m;
}
