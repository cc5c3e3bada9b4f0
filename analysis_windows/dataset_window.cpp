// The Dataset window: its columns, header and rows, GoToSweep, and its
// mouse and keys.
#include "analysis_windows/dataset_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/data_settings.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/histogram.h"
#include "analysis/step_fit.h"
#include "analysis/sweep_table.h"
#include "analysis/ui_hooks.h"
#include "common/ui/window_operations.h"
#include "analysis_windows/window_services.h"
#include "framework/base/decimal.h"

namespace {

// The enumerators run in the columns' order from left to right and index s.columns, kTemplates and
// the measured widths alike. kComment must stay last, because it also serves as the number of
// columns that have a template and a measured width.
enum Column { kType, kInterval, kSamples, kStart, kEnd, kValue, kTag, kComment };
// The array is sized by kComment, so a column added to the enum without a template here would
// leave a null pointer for the ruler to measure.
constexpr const char* kTemplates[kComment] = {"ContinuationEE", "EInterval(us)EE", "ESamplesEE", "RelevantStartE",
                                              "RelevantEndEE",  "RelevantValueE",  "TagValueEEEE"};
// The Comment column starts this far right of the Tag column's edge.
constexpr const char* kCommentGap = "Co";
// The relevant columns stay this much wider than their widest measured value.
constexpr int kRelevantMargin = 5;
constexpr int kTitleLimit = 31;
constexpr int kCellLimit = 31;
constexpr double kMicrosecond = 1e-6;

// The rows are the current file's sweep table; null without a current file
// or while the file has no records.
SweepTable* CurrentTable(DocumentState* d) {
  // The pointer leads into the file record itself, so it is borrowed: callers fetch it anew on
  // each call instead of keeping it.
  DataFileRecord* file = CurrentFileRecord(d);
  return file != nullptr && file->sweeps.records != nullptr ? &file->sweeps : nullptr;
}

// A failed conversion gives an empty string, so the cell stays blank and adds no width when a
// column is measured.
std::string Format(double value, int decimals, const char* conversion) {
  char buffer[64];
  if (FormatDouble(value, decimals, conversion, buffer, sizeof buffer) < 0) return {};
  return buffer;
}

std::string Integer(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
  // enough.
  char buffer[16];
  FormatInteger(value, buffer);
  return buffer;
}

// The name may fill its whole field without a terminator, so the length is bounded by the field's
// size.
std::string Name(const SweepRecord& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

// Here x is a column's right edge, as LayoutDatasetColumns stores it for every column but Comment.
// Text longer than kCellLimit is cut at its end.
void Right(DocumentState* d, const OutputBackEnd* backEnd, double x, double y, const std::string& text) {
  backEnd->drawText(&d->outputDevice, x, y, 2, text.c_str(), std::min<int>(static_cast<int>(text.size()), kCellLimit));
}
void Left(DocumentState* d, const OutputBackEnd* backEnd, double x, double y, const std::string& text, int limit) {
  backEnd->drawText(&d->outputDevice, x, y, 0, text.c_str(), std::min<int>(static_cast<int>(text.size()), limit));
}

// ---------------------------------------------------------------- the kind's description

ListWindowView View(DocumentState* d) {
  // The view holds pointers, not copies, so the shared list code works on the same fields that the
  // layout and ShowDatasetOfNewFile set.
  DatasetWindowState& s = d->datasetWindow;
  return {&s.firstVisibleRow, &s.visibleRowCount, &s.rowArea, &s.scrolledByRows};
}
RgbColor Entries(DocumentState* d) { return d->datasetWindow.sweepEntriesColor; }
RgbColor Background(DocumentState* d) { return d->datasetWindow.backgroundColor; }
// The header takes two lines. LayoutDatasetColumns counts on the same two row heights for
// headerArea and for the number of visible rows, so the three must change together.
int RowTop(const ListMetrics& m) { return 2 * m.rowHeight; }
std::int32_t Count(DocumentState* d) {
  const SweepTable* table = CurrentTable(d);
  return table != nullptr ? table->count : 0;
}
// The current sweep is kept with the leak template, not in this window's state; GoToSweep compares
// it before and after a load.
std::int32_t Current(DocumentState* d) { return d->leakTemplate.currentSweep; }
std::int32_t Previous(DocumentState* d, std::int32_t current) {
  const SweepTable* table = CurrentTable(d);
  return table != nullptr ? FindPreviousSweepOfKind(table, current, SweepKindSweep) : -1;
}
std::int32_t Next(DocumentState* d, std::int32_t current) {
  const SweepTable* table = CurrentTable(d);
  if (table == nullptr) return -1;
  const std::int32_t next = FindNextSweepOfKind(table, current, SweepKindSweep);
  // A search that finds no further sweep ends at or past the table's count, which becomes -1 here,
  // the same answer as for a missing table.
  return next < table->count ? next : -1;
}

void ChooseSweep(WindowRecord* window, std::int32_t n) {
  DocumentState* d = DocumentOf(window);
  // GoToSweep only marks the Data and Events windows for redrawing, so the pending redraw has to
  // follow it.
  GoToSweep(d, n);
  RedrawPendingWindows(d);
}

// Draws one record at baseline y, at the column positions left by the last layout. Group and
// series rows set their own colour; a sweep row sets none and so appears in whatever colour the
// caller has chosen, which is how the current row can differ from the rest. A record of another
// kind leaves its row empty.
void DrawCells(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry, double y, const ListMetrics&) {
  DocumentState* d = DocumentOf(window);
  const SweepTable* table = CurrentTable(d);
  if (table == nullptr || entry < 0 || entry >= table->count) return;
  const SweepRecord& r = table->records[entry];
  const DatasetWindowState& s = d->datasetWindow;
  const auto& c = s.columns;
  OutputDevice* device = &d->outputDevice;
  switch (r.kind) {
    case SweepKindGroupHeader:
      backEnd->setColor(device, kFillColorOperator, kColorOperatorCapacity, s.otherEntriesColor);
      Right(d, backEnd, c[kType].x, y, " Group:");
      Left(d, backEnd, c[kComment].x, y, Name(r), kSweepNameSize);
      break;
    case SweepKindFileHeader: {
      backEnd->setColor(device, kFillColorOperator, kColorOperatorCapacity, s.otherEntriesColor);
      Right(d, backEnd, c[kType].x, y, " Series:");
      // The stored values are scaled for display: a holding level of -0.06 reads -60.0 mV and a
      // bandwidth of 5000 reads 5.0 kHz.
      const std::string text = "  Holding: " + Format(r.holdingLevel * 1000.0, 1, "f") +
                               " mV;  Bandwidth: " + Format(r.bandwidth / 1000.0, 1, "f") + " kHz ";
      // This text runs from the Type column's edge across the numeric columns, which a series row
      // leaves empty, so it gets a far larger limit than a single cell.
      Left(d, backEnd, s.intervalColumnLeft, y, text, 255);
      Left(d, backEnd, c[kComment].x, y, Name(r), kSweepNameSize);
      break;
    }
    case SweepKindSweep:
      Right(d, backEnd, c[kType].x, y, r.continuation ? "Continuation" : "Sweep");
      // The interval is stored in seconds and shown in microseconds: 0.0001 gives 100.00.
      Right(d, backEnd, c[kInterval].x, y, Format(r.samplingInterval / kMicrosecond, 2, "f"));
      Right(d, backEnd, c[kSamples].x, y, Integer(r.sampleCount));
      Right(d, backEnd, c[kStart].x, y, Format(r.relevantStart, 6, "f"));
      Right(d, backEnd, c[kEnd].x, y, Format(r.relevantEnd, 6, "f"));
      Right(d, backEnd, c[kValue].x, y, Format(r.relevantValue, 2, "E"));
      Right(d, backEnd, c[kTag].x, y, Format(r.tagValue, 6, "f"));
      Left(d, backEnd, c[kComment].x, y, Name(r), kSweepNameSize);
      break;
    default:
      break;
  }
}

}  // namespace

// The initialisers are matched by position. Entries and Background share a signature, as do
// Previous and Next, so swapping either pair would still compile and quietly exchange their roles.
const ListWindowKind kDatasetListKind = {
    WindowKind::Dataset, View,     Entries,   Background, 2, 1, 0, 1, 1, RowTop, Count, Current, nullptr,
    LayoutDatasetColumns, DrawDatasetHeader, DrawCells, Previous, Next, ChooseSweep, nullptr,
};

// ---------------------------------------------------------------- the kind's operations

void OpenDatasetWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Dataset); }
void DestroyDatasetWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Dataset, window); }
void RedrawDatasetWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Dataset, document);
}
bool IsDatasetWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Dataset, window); }
void UpdateDatasetScrollRange(WindowRecord* window) { UpdateListScrollRange(kDatasetListKind, window); }
void UpdateDatasetScrollPosition(WindowRecord* window) { UpdateListScrollPosition(kDatasetListKind, window); }

// The title is the current file's path. Without a current file the result is false and the buffer
// is left untouched; capacity must be at least 1.
bool PrepareDatasetWindowOpen(DocumentState* document, char* title, int capacity) {
  const DataFileRecord* file = CurrentFileRecord(document);
  if (file == nullptr) return false;
  // One byte is kept for the terminator: a capacity of 10 copies at most 9 characters, and a
  // longer path loses its end.
  const std::size_t length = strnlen(file->path, std::min(sizeof file->path, static_cast<std::size_t>(capacity) - 1));
  std::memcpy(title, file->path, length);
  title[length] = '\0';
  return true;
}

void FinishDatasetWindowOpen(WindowRecord* window) { UpdateDatasetScrollRange(window); }

void RetitleDatasetWindow(DocumentState* document) {
  WindowRecord* window = document->datasetWindow.window;
  char title[kPathBufferSize] = {};
  // Without a current file the window keeps its old title.
  if (window != nullptr && PrepareDatasetWindowOpen(document, title, static_cast<int>(sizeof title)))
    SetWindowTitle(window, title);
}

void ShowDatasetOfNewFile(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  DatasetWindowState& s = document->datasetWindow;
  // A document without a frame (a tool's) shows no windows.
  if (document->mainWindow == nullptr) return;
  if (s.window == nullptr) {
    OpenDatasetWindow(frame);
    // The sweep table opens beside the plot, not over it: the Data window
    // stays the active one, so its keys and its menu bar (which a Detection
    // dialog opened next relies on) keep working right after the open.
    if (s.window != nullptr && document->dataWindow.window != nullptr) {
      ActivateAnalysisWindow(document->dataWindow.window);
    }
    return;
  }
  // The old file's scroll offset could lie beyond the end of a shorter new table, so the view
  // returns to the first row before the range is worked out.
  s.firstVisibleRow = 0;
  UpdateDatasetScrollRange(frame);
  RetitleDatasetWindow(document);
  s.redrawPending = 1;
}

// ---------------------------------------------------------------- drawing

void LayoutDatasetColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect, const ListMetrics& m,
                          bool widen) {
  // Fills in visibleRowCount, the column positions, headerArea and rowArea from the given
  // rectangle and ruler. DrawDatasetHeader and DrawCells read the positions from the window state,
  // so a layout for the same device must come before them.
  DocumentState* d = DocumentOf(window);
  DatasetWindowState& s = d->datasetWindow;
  // Print, export and metafile draw the rows the screen shows: its count,
  // before this layout replaces it for the larger rectangle.
  const std::int32_t shownRows = s.visibleRowCount;
  const double rowHeight = m.rowHeight;
  // Only whole rows below the header count: a height of 205 with rows of 20 gives 165 / 20 = 8.25,
  // hence 8. A rectangle shorter than its header gives 0, not a negative count.
  s.visibleRowCount =
      std::max(static_cast<std::int32_t>(std::trunc((rect.bottom - (rect.top + 2 * rowHeight)) / rowHeight)), 0);

  int widths[kComment];
  for (int i = 0; i < kComment; ++i) widths[i] = measure.Width(kTemplates[i]);
  // The columns that vary most are as wide as the table's last record needs.
  if (const SweepTable* table = CurrentTable(d); table != nullptr && table->count > 0) {
    const SweepRecord& last = table->records[table->count - 1];
    // Widens a column but never narrows it: with a template width of 60, a text of 58 and a margin
    // of 5 give 63, while a text of 50 leaves 60.
    auto atLeast = [&](int column, const std::string& text, int margin) {
      widths[column] = std::max(widths[column], measure.Width(text) + margin);
    };
    atLeast(kInterval, Format(last.samplingInterval / kMicrosecond, 1, "f"), 0);
    atLeast(kSamples, Integer(last.sampleCount), 0);
    const std::string end = Format(last.relevantEnd + last.startTime, 6, "f");
    atLeast(kStart, end, kRelevantMargin);
    atLeast(kEnd, end, kRelevantMargin);
    atLeast(kValue, Format(last.relevantValue, 6, "f"), kRelevantMargin);
  }
  double x = 0;
  for (int i = 0; i < kComment; ++i) {
    // Each stored x is a running sum and thus the column's right edge: advances of 50, 60 and 70
    // give 50, 110 and 180.
    x += measure.Column(kTemplates[i], widths[i]);
    s.columns[i].x = x;
  }
  // Comment is drawn from its left edge, unlike the other columns, so its x is a start and needs a
  // gap after the Tag column's right edge.
  s.columns[kComment].x = s.columns[kTag].x + measure.Template(kCommentGap);
  s.intervalColumnLeft = s.columns[kType].x;

  s.headerArea = rect;
  s.headerArea.bottom = rect.top + 2 * m.rowHeight;
  s.rowArea = rect;
  s.rowArea.top = rect.top + RowTop(m);
  // A page or picture lays the columns out in its own larger units on the
  // window's client area: the row boxes reach past the comments of the rows
  // it shows, as the window's rows span the whole window, or the current
  // row's comment, drawn in the background colour, would vanish beyond its
  // box.
  if (widen) {
    double right = std::trunc(s.columns[kTag].x) + 1;
    if (const SweepTable* table = CurrentTable(d); table != nullptr && s.firstVisibleRow >= 0) {
      // The end is held to the table: with 100 records, a first row of 95 and 10 rows shown, only
      // records 95 to 99 are measured.
      const std::int32_t end = std::min(table->count, s.firstVisibleRow + std::max(shownRows, 0));
      for (std::int32_t i = s.firstVisibleRow; i < end; ++i) {
        right = std::max(right, s.columns[kComment].x + measure.Width(Name(table->records[i])) +
                                    measure.Template(kCommentGap));
      }
    }
    // The box only ever grows, and it is rounded up so that a fraction of a unit cannot cut off
    // the last character.
    if (s.rowArea.right < right) s.rowArea.right = SaturateToDevice(std::ceil(right));
  }
}

void DrawDatasetHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect, const ListMetrics& m) {
  DocumentState* d = DocumentOf(window);
  const DatasetWindowState& s = d->datasetWindow;
  const auto& c = s.columns;
  backEnd->setColor(&d->outputDevice, kFillColorOperator, kColorOperatorCapacity, s.headerColor);
  // The upper line holds fixed words over some columns, and the lower line, one row height below,
  // holds each column's own title, so the two read together as one heading.
  const double line1 = m.baseline;
  Right(d, backEnd, c[kInterval].x, line1, "Sample");
  Right(d, backEnd, c[kStart].x, line1, "Relevant");
  Right(d, backEnd, c[kEnd].x, line1, "Relevant");
  Right(d, backEnd, c[kValue].x, line1, "Relevant");
  Right(d, backEnd, c[kTag].x, line1, "Tag");
  const double line2 = line1 + m.rowHeight;
  for (int i = 0; i < kComment; ++i)
    Right(d, backEnd, c[i].x, line2, std::string(c[i].title, strnlen(c[i].title, sizeof c[i].title)));
  Left(d, backEnd, c[kComment].x, line2, std::string(c[kComment].title, strnlen(c[kComment].title, 32)),
       kTitleLimit);
}

void DrawDatasetTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DrawListTable(kDatasetListKind, window, backEnd, rect, m);
}

void PaintDatasetWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintListWindow(kDatasetListKind, window, paint);
}

// ---------------------------------------------------------------- the current sweep

void GoToSweep(DocumentState* document, std::int32_t n) {
  // An index outside the table is ignored, but the record's kind is not checked here: the mouse
  // handler tests it first, and Previous and Next search for sweeps only.
  const SweepTable* table = CurrentTable(document);
  if (table == nullptr || n < 0 || n >= table->count) return;
  WindowRecord* frame = DocumentFrame(document);
  // This must be read before LoadSweep, which may change the current sweep; afterwards the row to
  // restore would be unknown.
  const std::int32_t previous = document->leakTemplate.currentSweep;
  LoadSweep(document, document->fileTable.currentFile, n);
  BuildSweepHistogram(frame);
  // A failed load leaves the previous sweep current, and its row as it was.
  ShowNewCurrentEntry(kDatasetListKind, document, previous, document->leakTemplate.currentSweep);
  // With the Detection dialog open, the proposal on show belongs to the sweep just left, so a new
  // one is sought from the last event index of the sweep now current.
  if (document->dataWindow.detectionDialog != nullptr) ProposeNextEvent(document, GetLastEventIndex(document));
  UpdateEventsScrollRange(frame);
  document->dataWindow.redrawPending = 1;
  document->eventsWindow.redrawPending = 1;
}

// ---------------------------------------------------------------- mouse and keys

void HandleDatasetWindowMouseDown(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  const std::int32_t entry = ListEntryAtPoint(kDatasetListKind, window, x, y);
  const SweepTable* table = CurrentTable(d);
  // The negative entry and the missing table are ruled out before the record is indexed. A click
  // on the current sweep does nothing, which spares a reload, and group and series rows cannot be
  // chosen.
  if (entry < 0 || table == nullptr || entry == Current(d) || table->records[entry].kind != SweepKindSweep) return;
  GoToSweep(d, entry);
  UiUpdateCorrectionButtons(DocumentFrame(d));
  RedrawPendingWindows(d);
}

int HandleDatasetWindowKeyDown(WindowRecord* window, int virtualKey) {
  return HandleListKey(kDatasetListKind, window, virtualKey);
}

void FillDatasetWindowSlots(WindowTypeTable* table) {
  // The common slots go in first, so that this window's own mouse handler, set next, is the one
  // that remains.
  ListSlots<kDatasetListKind>::Fill(table);
  table->OnMouseDown = HandleDatasetWindowMouseDown;
}

void InitDatasetWindowUnit() {
  static bool done = false;
  if (done) return;
  // The flag is set before the calls below, so a call that came back here through them would
  // return at once instead of recursing.
  done = true;
  InitDocumentStateModule();
  InitSweepTableModule();
  InitRowGeometryModule();
}
