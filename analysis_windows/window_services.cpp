/*
 * Fills in the defaults the analysis windows start from, and passes redraws, closing and scroll
 * ranges on to the shared window machinery and the document's view. InitWindowStates runs the
 * state functions, each of which replaces its whole state, window pointer included, so they belong
 * before a window is open. From then on the state blocks in the document are what the other
 * functions work from: a null window there means closed, and the scroll functions then return
 * without touching a bar.
 */
#include "analysis_windows/window_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis_windows/output_tables.h"
#include "analysis_windows/window_kinds.h"
#include "framework/drawing.h"
#include "framework/window.h"

namespace {

constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{65535, 65535, 65535};
constexpr RgbColor kRed{65535, 0, 0};
constexpr RgbColor kGreen{0, 65535, 0};
constexpr RgbColor kBlue{0, 0, 65535};
constexpr RgbColor kMagenta{65535, 0, 65535};
constexpr RgbColor kYellow{65535, 65535, 0};
constexpr RgbColor kGrey{49152, 49152, 49152};

// Copies at most N - 1 characters over the zeroed field, so a longer title is cut and still ends
// in a zero.
template <int N>
void SetTitle(ListColumn<N>* column, const char* title) {
  std::memset(column->title, 0, sizeof column->title);
  std::strncpy(column->title, title, N - 1);
  column->x = 0;
}

}  // namespace

// ---------------------------------------------------------------- defaults

void InitDataWindowState(DataWindowState* s) {
  *s = DataWindowState{};
  // Both tables take bare numbers from this one 1-2-5 series. The unit of an entry follows only
  // from its index, so a run cannot be moved or resized without adjusting the zoom indices below.
  static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500};
  int i = 0;
  for (int k = 0; k < 12; ++k) s->currentPerDivisionTable[i++] = kSteps[k];   // pA
  // These runs start at kSteps[3], which is 1, because 0.1 to 0.5 nA would repeat the 100, 200 and
  // 500 pA before them. The table gets 12 + 3 * 9 + 3 = 42 entries.
  for (int r = 0; r < 3; ++r)                                                 // nA, uA, mA
    for (int k = 3; k < 12; ++k) s->currentPerDivisionTable[i++] = kSteps[k];
  for (int k = 3; k < 6; ++k) s->currentPerDivisionTable[i++] = kSteps[k];    // A
  i = 0;
  // Stops at 50 us, since the ms run begins at 0.1 ms, which is 100 us; 9 + 12 + 9 = 30 entries in
  // all.
  for (int k = 0; k < 9; ++k) s->timePerDivisionTable[i++] = kSteps[k];       // us
  for (int k = 0; k < 12; ++k) s->timePerDivisionTable[i++] = kSteps[k];      // ms
  for (int k = 3; k < 12; ++k) s->timePerDivisionTable[i++] = kSteps[k];      // s
  s->handleTolerance = 2;
  // Entry 2 is 0.5 pA per division.
  s->currentZoomIndex = 2;
  // Entries 0 to 8 are us, so 14 is kSteps[5] of the ms run: 5 ms per division.
  s->timeZoomIndex = 14;
  s->segmentsPerPath = 1000;
  s->horizontalDivisions = 8;
  s->verticalDivisions = 8;
  s->gridStyle = 0;
  s->showLabels = 1;
  s->showData = 1;
  s->showLeakTemplate = 1;
  s->dataColor = kBlack;
  s->reconstructedColor = kMagenta;
  s->proposedEventColor = kRed;
  s->leakTemplateColor = kYellow;
  s->relevantSegmentColor = kBlue;
  s->zeroCurrentColor = kGreen;
  s->gridColor = kGrey;
  s->labelColor = kBlack;
  s->frameColor = kBlack;
  s->backgroundColor = kWhite;
  s->topCurrent = 0.0;
  s->proposal.proposalShown = 1;
  s->horizontalScrollFactor = 1;
  s->horizontalScrollCount = 1;
  s->verticalScrollFactor = 1;
}

void InitEventsWindowState(EventsWindowState* s) {
  *s = EventsWindowState{};
  s->firstVisibleRow = -1;
  // Two columns carry the same title, so a column is told by its index and not by its text.
  const char* titles[7] = {"Index", "Time(s)", "Type", "Amplitude(pA)", "Amplitude(pA)", "Level", "Value"};
  for (int i = 0; i < 7; ++i) SetTitle(&s->columns[i], titles[i]);
  s->entriesColor = kBlack;
  s->headerColor = kBlue;
  s->backgroundColor = kWhite;
}

namespace {
void InitHistogramWindowState(HistogramWindowState* s) {
  *s = HistogramWindowState{};
  s->histogramColor = kRed;
  s->fitColor = kBlue;
  s->labelsColor = kBlack;
  s->axesColor = kBlack;
  s->backgroundColor = kWhite;
  s->fitBackgroundColor = kWhite;
}
}  // namespace

void InitSweepHistogramWindowState(HistogramWindowState* s) { InitHistogramWindowState(s); }
void InitSelectionHistogramWindowState(HistogramWindowState* s) { InitHistogramWindowState(s); }

void InitFilelistWindowState(FilelistWindowState* s) {
  *s = FilelistWindowState{};
  SetTitle(&s->nameColumn, "Name");
  SetTitle(&s->typeColumn, "Type");
  s->filesColor = kBlack;
  s->headerColor = kBlue;
  s->backgroundColor = kWhite;
}

void InitModelWindowState(ModelWindowState* s) {
  *s = ModelWindowState{};
  s->modelColor = kBlack;
  s->headerColor = kBlue;
  s->backgroundColor = kWhite;
}

void InitDatasetWindowState(DatasetWindowState* s) {
  *s = DatasetWindowState{};
  const char* titles[8] = {"Type", "Interval (us)", "Samples", "Start (s)", "End (s)", "Value", "Value", "Comment"};
  for (int i = 0; i < 8; ++i) SetTitle(&s->columns[i], titles[i]);
  s->sweepEntriesColor = kBlack;
  s->otherEntriesColor = kGrey;
  s->headerColor = kBlue;
  s->backgroundColor = kWhite;
}

void InitSelectionWindowState(SelectionWindowState* s) {
  *s = SelectionWindowState{};
  s->firstVisibleRow = -1;
  const char* titles[10] = {"Segment", "Duration(s)", "HMM", "Transition", "Current", "ShotNoise",
                            "Probability", "Standard", "Autoregressive", "Likelihood"};
  for (int i = 0; i < 10; ++i) SetTitle(&s->columns[i], titles[i]);
  for (auto& flag : s->showFlags) flag = 1;
  s->entriesColor = kBlack;
  s->headerColor = kBlue;
  s->backgroundColor = kWhite;
}

void InitWindowStates(DocumentState* document) {
  InitDataWindowState(&document->dataWindow);
  InitEventsWindowState(&document->eventsWindow);
  InitSweepHistogramWindowState(&document->sweepHistogramWindow);
  InitFilelistWindowState(&document->filelistWindow);
  InitModelWindowState(&document->modelWindow);
  InitDatasetWindowState(&document->datasetWindow);
  InitSelectionWindowState(&document->selectionWindow);
  InitSelectionHistogramWindowState(&document->selectionHistogramWindow);
  document->cascadeStep = GetMinimumWindowHeight();
  document->cascadeOffset = document->cascadeStep;
  FillScreenBackEnd(&document->screenBackEnd);
  FillIllustratorBackEnd(&document->illustratorBackEnd);
  FillEpsBackEnd(&document->epsBackEnd);
  document->outputDevice = OutputDevice{};
}

// ---------------------------------------------------------------- redraw

void RefreshDataWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::Data, w); }
void RefreshEventsWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::Events, w); }
void RefreshDatasetWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::Dataset, w); }
void RefreshFilelistWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::Filelist, w); }
void RefreshSelectionWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::Selection, w); }
void RefreshSweepHistogramWindow(WindowRecord* w) { RefreshAnalysisWindow(WindowKind::SweepHistogram, w); }
// Both Fit Parameters windows share one refresh, which takes the record alone and no WindowKind.
void RefreshSweepFitParametersWindow(WindowRecord* w) { RefreshSelectionFitParametersWindow(w); }
void RefreshSelectionHistogramWindow(WindowRecord* w) {
  RefreshAnalysisWindow(WindowKind::SelectionHistogram, w);
}

// In the kinds' order: Data first, the Selection Histogram's Fit Parameters last.
void RedrawPendingWindows(DocumentState* document) {
  // The cast needs the enumerators to run from 0 without gaps and kWindowKindCount to match them;
  // a kind beyond the count would keep its redraw mark unserved here.
  for (int k = 0; k < kWindowKindCount; ++k) RedrawAnalysisWindowIfPending(static_cast<WindowKind>(k), document);
}

// A histogram destroys its Fit Parameters window with it; one open without
// its histogram is still met by its own turn.
void CloseAllAnalysisWindows(DocumentState* document) {
  // A kind added to WindowKind has to be listed here as well, or its window stays open.
  static constexpr WindowKind kOrder[] = {
      WindowKind::Data,    WindowKind::Events,   WindowKind::SweepHistogram, WindowKind::SweepFitParameters,
      WindowKind::Dataset, WindowKind::Filelist, WindowKind::Model,          WindowKind::Selection,
      WindowKind::SelectionHistogram, WindowKind::SelectionFitParameters,
  };
  // The window is read from the state on each turn, not gathered beforehand: one destroyed along
  // with an earlier window is null by then, and null is skipped.
  for (WindowKind kind : kOrder) DestroyAnalysisWindow(kind, *WindowKindRow(kind).fields(document).window);
}

// ---------------------------------------------------------------- Data window view

void UpdateDataHorizontalScrollRange(WindowRecord* window) {
  // The window passed in only leads to the document; the bar that is set is the Data window's own.
  DocumentState* document = DocumentOf(window);
  DataWindowState& s = document->dataWindow;
  if (s.window == nullptr) return;
  // Has to come before the range is set, as it brings horizontalScrollCount up to date. A count of
  // 5 gives the range 0 to 4, and 0 or 1 gives 0 to 0.
  ComputeDataHorizontalScrollRange(document);
  SetScrollBarRange(s.window, ScrollBarHorizontal, 0, std::max(s.horizontalScrollCount - 1, 0));
}

void UpdateDataVerticalScrollRange(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  DataWindowState& s = document->dataWindow;
  if (s.window == nullptr) return;
  ComputeDataVerticalScrollRange(document);
  SetScrollBarRange(s.window, ScrollBarVertical, 0, s.verticalScrollMax);
}

void UpdateEventsScrollRange(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  if (document->eventsWindow.window == nullptr) return;
  const SweepRecord* sweep = CurrentSweepRecord(document);
  // Without a current sweep the list counts as empty, and max keeps the range at 0 to 0 instead of
  // 0 to -1.
  const std::int32_t n = sweep != nullptr ? sweep->events.count : 0;
  SetScrollBarRange(document->eventsWindow.window, ScrollBarVertical, 0, std::max(n - 1, 0));
}

void InitWindowTableUnit() {
  static bool done = false;
  if (done) return;
  // Set before the call, so a call arriving from inside it returns at once.
  done = true;
  InitDocumentStateModule();
}
