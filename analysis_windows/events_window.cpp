// The Events window: its columns, header and rows, its mouse and keys, the
// selection of an event with the Data window centred on it, and removing
// the selected event.
#include "analysis_windows/events_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/event_list.h"
#include "analysis_windows/window_services.h"
#include "framework/base/decimal.h"

namespace {

// Shows the current sweep's events as a table and lets the user select or remove one. The shared
// list code reaches this window through kEventsListKind, whose small functions supply the colours,
// counts, cells and neighbouring rows. LayoutEventsColumns must run before the header and rows are
// drawn, as both read the column positions it stores in the window state. Clicks and keys end in
// SelectEventRow or EraseSelectedEvent, which change the selection in the file table, mark the
// windows concerned as pending and then have them redrawn.
constexpr int kColumnCount = 7;
// Each title packed with "E" as filler: only its width matters.
constexpr const char* kTemplates[kColumnCount] = {"EEIndex",          "EETime(s)EE", "EUnresolvedE",
                                                  "EAmplitudeEE(pA)", "EAmplitudeEE(pA)", "ELevelEE",
                                                  "EValueEEEE"};
constexpr int kTimeColumn = 1;
constexpr int kPreColumn = 3;
constexpr int kPostColumn = 4;
constexpr int kTagColumn = 6;
// A measured value wider than its template widens the column by this much.
constexpr int kWideValueMargin = 10;
constexpr int kTitleLimit = 19;
constexpr int kCellLimit = 31;
// Amplitudes are held in amperes and divided by this for display: 2.5e-12 appears as 2.50.
constexpr double kPicoampere = 1e-12;

// The result points into the sweep's own record, so fetch it again after the current sweep
// changes. It is null without a current sweep, which callers have to check.
EventList* CurrentEvents(DocumentState* d) {
  SweepRecord* sweep = CurrentSweepRecord(d);
  return sweep != nullptr ? &sweep->events : nullptr;
}

// A failed conversion gives an empty text: the cell stays blank, and the layout falls back on the
// template's width.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  if (FormatDouble(value, decimals, "f", buffer, sizeof buffer) < 0) return {};
  return buffer;
}

std::string Integer(std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  return buffer;
}

// A value outside the three named cases also reads as "Jump", so a new event type needs its own
// case here.
const char* TypeName(std::int32_t type) {
  switch (type) {
    case EventTypeEvent: return "Event";
    case EventTypeUnresolved: return "Unresolved";
    case EventTypeManual: return "Manual";
    default: return "Jump";
  }
}

void Text(DocumentState* d, const OutputBackEnd* backEnd, double x, double y, const std::string& text, int limit) {
  backEnd->drawText(&d->outputDevice, x, y, 2, text.c_str(), std::min<int>(static_cast<int>(text.size()), limit));
}

// ---------------------------------------------------------------- the kind's description

ListWindowView View(DocumentState* d) {
  // The view holds the addresses of the document's fields, not copies, so scrolling done through
  // it changes the window state itself.
  EventsWindowState& s = d->eventsWindow;
  return {&s.firstVisibleRow, &s.visibleRowCount, &s.rowArea, &s.scrolledByRows};
}
RgbColor Entries(DocumentState* d) { return d->eventsWindow.entriesColor; }
RgbColor Background(DocumentState* d) { return d->eventsWindow.backgroundColor; }
// The first row's baseline lies three row heights below the top.
int RowTop(const ListMetrics& m) { return 3 * m.rowHeight - m.ascent; }
std::int32_t Count(DocumentState* d) {
  const EventList* events = CurrentEvents(d);
  return events != nullptr ? events->count : 0;
}
// -1 stands for no selected event.
std::int32_t Current(DocumentState* d) { return d->fileTable.selectedEvent; }
bool ShowsTable(DocumentState* d) { return CurrentEvents(d) != nullptr; }
// -1 means there is no such row. With nothing selected, Next(-1) gives row 0 if the sweep has
// events, while Previous(-1) stays at -1.
std::int32_t Previous(DocumentState*, std::int32_t current) { return current >= 1 ? current - 1 : -1; }
std::int32_t Next(DocumentState* d, std::int32_t current) { return current + 1 < Count(d) ? current + 1 : -1; }

void DrawCells(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry, double y, const ListMetrics&) {
  DocumentState* d = DocumentOf(window);
  const EventList* events = CurrentEvents(d);
  // The entry is checked against the present count before it indexes the records.
  if (events == nullptr || entry < 0 || entry >= events->count) return;
  const EventRecord& e = events->records[entry];
  const auto& c = d->eventsWindow.columns;
  // Entries count from 0 in the code but from 1 on the screen.
  Text(d, backEnd, c[0].x, y, Integer(entry + 1), kCellLimit);
  Text(d, backEnd, c[1].x, y, Fixed(e.time, 6), kCellLimit);
  Text(d, backEnd, c[2].x, y, TypeName(e.type), kCellLimit);
  Text(d, backEnd, c[3].x, y, Fixed(e.amplitudeBefore / kPicoampere, 2), kCellLimit);
  Text(d, backEnd, c[4].x, y, Fixed(e.amplitudeAfter / kPicoampere, 2), kCellLimit);
  Text(d, backEnd, c[5].x, y, Integer(e.level), kCellLimit);
  Text(d, backEnd, c[6].x, y, Fixed(e.value, 3), kCellLimit);
}

// Both keys report 1 even when no event is selected and EraseSelectedEvent therefore does nothing.
int OwnKey(WindowRecord* window, int virtualKey) {
  if (virtualKey != kListKeyBackspace && virtualKey != kListKeyDelete) return 0;
  EraseSelectedEvent(DocumentOf(window));
  return 1;
}

}  // namespace

// The values are matched to the fields of ListWindowKind by position, so their order must follow
// that struct.
const ListWindowKind kEventsListKind = {
    WindowKind::Events, View,           Entries,          Background,         1, 0, 1, 1, 0, RowTop, Count,
    Current,            ShowsTable,     LayoutEventsColumns, DrawEventsHeader, DrawCells,
    Previous,           Next,           SelectEventRow,   OwnKey,
};

// ---------------------------------------------------------------- the kind's operations

void OpenEventsWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Events); }
void DestroyEventsWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Events, window); }
void RedrawEventsWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Events, document);
}
bool IsEventsWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Events, window); }
void UpdateEventsScrollPosition(WindowRecord* window) { UpdateListScrollPosition(kEventsListKind, window); }

void ResetEventsFirstRow(DocumentState* document) {
  // A first row of 0 or more is left alone, which keeps the user's scroll position; without events
  // the view stays at -1.
  if (document->eventsWindow.firstVisibleRow < 0 && Count(document) > 0) document->eventsWindow.firstVisibleRow = 0;
}

void FinishEventsWindowOpen(WindowRecord* window) {
  UpdateEventsScrollRange(window);
  ResetEventsFirstRow(DocumentOf(window));
}

// ---------------------------------------------------------------- drawing

void LayoutEventsColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect, const ListMetrics& m, bool) {
  DocumentState* d = DocumentOf(window);
  EventsWindowState& s = d->eventsWindow;
  const double rowHeight = m.rowHeight;
  // With a height of 200, rows of 16 and an ascent of 12, (200 - 48 + 12) / 16 = 10.25 gives 10
  // rows. A window too short for a row gives 0 instead of a negative count.
  s.visibleRowCount = std::max(
      static_cast<std::int32_t>(std::trunc((rect.bottom - rect.top - 3 * rowHeight + m.ascent) / rowHeight)), 0);
  // The bottom edge moves to the end of the last whole row: in the same example 48 - 12 + 10 * 16
  // = 196, so no partial row belongs to the row area.
  rect.bottom = static_cast<std::int32_t>(
      std::trunc(rect.top + 3 * rowHeight - m.ascent + s.visibleRowCount * rowHeight + 0.5));
  s.rowArea = rect;
  s.rowArea.top = rect.top + RowTop(m);

  // The columns whose values vary most are measured on the last event too.
  std::string measured[kColumnCount];
  const EventList* events = CurrentEvents(d);
  if (events != nullptr && events->count > 0) {
    const EventRecord& last = events->records[events->count - 1];
    // The added letters are padding for the measurement and are not drawn in the cell.
    measured[kTimeColumn] = Fixed(last.time, 6) + "sTE";
    measured[kPreColumn] = Fixed(last.amplitudeBefore / kPicoampere, 2);
    measured[kPostColumn] = Fixed(last.amplitudeAfter / kPicoampere, 2);
  }
  double x = rect.left;
  for (int i = 0; i < kColumnCount; ++i) {
    int width = measure.Width(kTemplates[i]);
    if (!measured[i].empty()) {
      const int value = measure.Width(measured[i]);
      // For a template 80 wide, a value of 85 makes the column 95 wide, while a value of 80 or
      // less leaves it at 80.
      if (value > width) width = value + kWideValueMargin;
    }
    // The position is advanced before it is stored, so a column's x lies past its own width, not
    // at its left edge.
    x += measure.Column(kTemplates[i], width);
    s.columns[i].x = x;
  }
}

void DrawEventsHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DocumentState* d = DocumentOf(window);
  EventsWindowState& s = d->eventsWindow;
  backEnd->setColor(&d->outputDevice, kFillColorOperator, kColorOperatorCapacity, s.headerColor);
  // The header takes two lines: the words over the Pre, Post and Tag columns here, and the column
  // titles one row height lower.
  const double line1 = rect.top + m.ascent;
  Text(d, backEnd, s.columns[kPreColumn].x, line1, "Pre", kTitleLimit);
  Text(d, backEnd, s.columns[kPostColumn].x, line1, "Post", kTitleLimit);
  Text(d, backEnd, s.columns[kTagColumn].x, line1, "Tag", kTitleLimit);
  // The title length is bounded by the size of its array, so a title that fills it without a
  // terminator is still read correctly.
  for (const auto& column : s.columns)
    Text(d, backEnd, column.x, line1 + m.rowHeight, std::string(column.title, strnlen(column.title, sizeof column.title)),
         kTitleLimit);
}

void DrawEventsTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DrawListTable(kEventsListKind, window, backEnd, rect, m);
}

void PaintEventsWindow(WindowRecord* window, DrawingRecord* paint) { PaintListWindow(kEventsListKind, window, paint); }

// ---------------------------------------------------------------- selection

void SelectEventRow(WindowRecord* window, std::int32_t n) {
  DocumentState* d = DocumentOf(window);
  EventList* events = CurrentEvents(d);
  // An index outside the list leaves the selection and the Data window as they were.
  if (events == nullptr || n < 0 || n >= events->count) return;
  // Read before it is overwritten, because both the old and the new row have to be redrawn.
  const std::int32_t previous = d->fileTable.selectedEvent;
  d->fileTable.selectedEvent = n;
  ShowNewCurrentEntry(kEventsListKind, d, previous, n);
  // The Data window centred on the event, never before the sweep's start.
  DataWindowState& data = d->dataWindow;
  // An event at 2.0 s with 10 divisions of 0.1 s gives 2.0 - 5 * 0.1 = 1.5 s. If the loaded data
  // begin at 1.8 s, the next line makes the start 1.8 s.
  double start = events->records[n].time - (data.horizontalDivisions / 2) * GetDataTimePerDivision(d);
  if (d->dataSettings.loadedStart > start) start = d->dataSettings.loadedStart;
  SetDataDisplayStart(DocumentFrame(d), start);
  data.redrawPending = 1;
  RedrawPendingWindows(d);
}

void EraseSelectedEvent(DocumentState* document) {
  EventList* events = CurrentEvents(document);
  // The index is kept in a local, since the selection is cleared before the scroll correction
  // below needs it.
  const std::int32_t removed = document->fileTable.selectedEvent;
  if (events == nullptr || removed < 0 || removed >= events->count) return;
  RemoveEvents(DocumentFrame(document), events, removed, 1);
  // The old index would now name the event that followed the removed one.
  document->fileTable.selectedEvent = -1;
  document->fileTable.eventsSaved = 0;
  // The rows shown stay in place; a view that began at the last event
  // begins at the new last one.
  std::int32_t& first = document->eventsWindow.firstVisibleRow;
  // With row 10 at the top, removing event 3 moves the later events up by one, so row 9 now holds
  // the event that was at the top.
  if (removed < first) {
    --first;
  } else if (removed == first && first >= events->count) {
    // The count is the one after the removal. If event 4 of five was removed and also topped the
    // view, the view now begins at 3; if it was the sole event, this gives -1, the state
    // ResetEventsFirstRow looks for.
    first = events->count - 1;
  }
  document->dataWindow.redrawPending = 1;
  document->eventsWindow.redrawPending = 1;
  RedrawPendingWindows(document);
}

// ---------------------------------------------------------------- mouse and keys

void HandleEventsWindowMouseDown(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  // The detection owns the selection while its dialog is open.
  if (d->dataWindow.detectionDialog != nullptr) return;
  // The selection is dropped before the click is located, so a click beside the rows deselects. A
  // click on the selected event selects it again and centres the Data window anew.
  const std::int32_t previous = d->fileTable.selectedEvent;
  if (previous >= 0) {
    d->fileTable.selectedEvent = -1;
    ShowNewCurrentEntry(kEventsListKind, d, previous, -1);
    d->dataWindow.redrawPending = 1;
  }
  const std::int32_t entry = ListEntryAtPoint(kEventsListKind, window, x, y);
  if (entry < 0) {
    // SelectEventRow redraws the pending windows itself; this path does not reach it and has to do
    // so here.
    RedrawPendingWindows(d);
    return;
  }
  SelectEventRow(window, entry);
}

int HandleEventsWindowKeyDown(WindowRecord* window, int virtualKey) {
  return HandleListKey(kEventsListKind, window, virtualKey);
}

// The mouse slot is set after the common ones, so that Fill cannot replace this window's own
// handler.
void FillEventsWindowSlots(WindowTypeTable* table) {
  ListSlots<kEventsListKind>::Fill(table);
  table->OnMouseDown = HandleEventsWindowMouseDown;
}

void InitEventsWindowUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a repeated call returns at once, even one made while they are
  // running.
  done = true;
  InitDocumentStateModule();
  InitEventListModule();
  InitRowGeometryModule();
}
