// The list-window machinery: row metrics, the table drawer, the print,
// export and metafile routines, scrolling by rows, and making an entry
// current with two rows redrawn; all driven by a kind's ListWindowKind.
#include "analysis_windows/list_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "analysis/document.h"
#include "analysis_windows/window_services.h"

namespace {

// The text colour set by the row fills is the colour operator's business in
// files; the screen back-ends ignore the capacity.

// A print lays the header at the top of the page without clipping.
constexpr WindowRect kWholePage{0, 0, 32767, 32767};

WindowRecord* WindowOf(const ListWindowKind& kind, DocumentState* document) {
  return *WindowKindRow(kind.kind).fields(document).window;
}

// The window the output routines measure and lay out on: the kind's own, or
// the frame while it is closed.
WindowRecord* OutputWindow(const ListWindowKind& kind, DocumentState* document) {
  WindowRecord* window = WindowOf(kind, document);
  return window != nullptr ? window : DocumentFrame(document);
}

WindowRect LayoutRect(const ListWindowKind& kind, WindowRecord* window, WindowRect given) {
  if (kind.layoutOnGivenRect) return given;
  WindowRect client{};
  GetClientBounds(window, &client);
  return client;
}

bool InView(std::int32_t entry, std::int32_t first, std::int32_t visible) {
  return entry >= 0 && first >= 0 && entry >= first && entry < first + visible;
}

// The window's own drawing record with the screen font, made the output
// device's for the time it lives, so that rows drawn through the screen
// back-end land in the window.
class WindowRowDrawing {
 public:
  WindowRowDrawing(const ListWindowKind& kind, WindowRecord* window)
      : window_(window), device_(&DocumentOf(window)->outputDevice), saved_(device_->drawingRecord) {
    BeginWindowDrawing(window_, &drawing_);
    SetUpDrawingRecord(&drawing_);
    metrics = ScreenListMetrics(kind, DocumentOf(window), &drawing_);
    device_->drawingRecord = drawing_;
  }
  ~WindowRowDrawing() {
    RestoreDrawingRecord(&device_->drawingRecord);
    EndWindowDrawing(window_, &device_->drawingRecord);
    device_->drawingRecord = saved_;
  }
  WindowRowDrawing(const WindowRowDrawing&) = delete;
  WindowRowDrawing& operator=(const WindowRowDrawing&) = delete;

  DrawingRecord* drawing() { return &device_->drawingRecord; }
  ListMetrics metrics{};

 private:
  WindowRecord* window_;
  OutputDevice* device_;
  DrawingRecord saved_;
  DrawingRecord drawing_{};
};

// The row area as the layout placed it, rebuilt from the client area: its
// top below the header band, its bottom after the whole visible rows.
WindowRect ScrolledRowArea(const ListWindowKind& kind, WindowRecord* window, const ListMetrics& m,
                           std::int32_t visible) {
  WindowRect area{};
  GetClientBounds(window, &area);
  area.top += kind.rowTop(m);
  area.bottom = area.top + visible * m.rowHeight;
  return area;
}

// ---------------------------------------------------------------- picture columns

// A metafile's drawing record measures every text 0 wide, so the screen
// back-end would start a right-aligned text at its column's right edge. In
// a picture the texts of a right-aligned column start at the column's left
// edge (the right edge of the column before it, 0 for the first) instead,
// or further right where the column before holds a text that needs the
// room: between the start of a column and the start of the next lie at
// least the column's widest text and a space. A left-aligned text keeps its
// start unless the right-aligned column before it needs the room.
//
// A column is known by where the screen aligns its texts and how: a
// right-aligned column (0) comes before a left-aligned one (1) at the same x.
using ColumnKey = std::pair<double, int>;
ColumnKey KeyOf(double x, std::int32_t alignment) { return {x, alignment != 0 ? 0 : 1}; }
struct PictureColumn {
  double edge;   // where the screen aligns its texts
  int widest;    // the widest of them in the picture's font
  double start;  // where the picture starts them
};
using DrawTextOperation = void (*)(OutputDevice* device, double x, double y, std::int32_t alignment,
                                   const char* text, std::int32_t maxLength);
// The columns of the picture being drawn and the screen's text operation
// that draws into it. The back-end's operations are handed only the output
// record, so these live here; pictures are drawn one at a time.
struct PictureColumns {
  std::map<ColumnKey, PictureColumn> columns;
  DrawTextOperation drawText;
} gPicture;

// The measuring pass: every text widens its column, measured on the drawing
// record the layout measured on. A list draws only rows, colours, clips and
// texts; only the texts count here.
void MeasureColumnText(OutputDevice* device, double x, double, std::int32_t alignment, const char* text,
                       std::int32_t maxLength) {
  const int length = (text != nullptr && maxLength > 0) ? static_cast<int>(strnlen(text, maxLength)) : 0;
  PictureColumn& column = gPicture.columns.try_emplace(KeyOf(x, alignment), PictureColumn{x, 0, x}).first->second;
  if (length > 0) column.widest = std::max(column.widest, GetTextWidth(&device->drawingRecord, text, length));
}
void SkipColor(OutputDevice*, const char*, std::int32_t, RgbColor) {}
void SkipClip(OutputDevice*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void SkipClearClip(OutputDevice*) {}
void SkipRow(OutputDevice*, RgbColor, RgbColor, const char*, std::int32_t, WindowRect) {}

// The picture's starts of the measured columns, from left to right; returns
// how far right the texts of the right-aligned columns reach.
double PlacePictureColumns(int space) {
  const PictureColumn* before = nullptr;  // the last right-aligned column
  double end = 0;
  for (auto& [key, column] : gPicture.columns) {
    const double room = before != nullptr ? before->start + before->widest + space : 0.0;
    const bool rightAligned = key.second == 0;
    column.start = std::max(rightAligned ? (before != nullptr ? before->edge : 0.0) : column.edge, room);
    if (!rightAligned) continue;
    end = std::max(end, column.start + column.widest);
    before = &column;
  }
  return end;
}

void DrawPictureColumnText(OutputDevice* device, double x, double y, std::int32_t alignment, const char* text,
                           std::int32_t maxLength) {
  const auto found = gPicture.columns.find(KeyOf(x, alignment));
  gPicture.drawText(device, found != gPicture.columns.end() ? found->second.start : x, y, 0, text, maxLength);
}

// Measures the table's texts as `drawing` sets them and places the columns;
// the row boxes reach past the right-aligned columns' texts.
void LayOutPictureColumns(const ListWindowKind& kind, WindowRecord* window, DrawingRecord* drawing, WindowRect rect,
                          const ListMetrics& m) {
  DocumentState* document = DocumentOf(window);
  OutputDevice& out = document->outputDevice;
  OutputBackEnd measure = document->screenBackEnd;
  measure.setClip = SkipClip;
  measure.clearClip = SkipClearClip;
  measure.setColor = SkipColor;
  measure.drawText = MeasureColumnText;
  measure.paintSelectedRow = SkipRow;
  measure.paintPlainRow = SkipRow;
  const DrawingRecord saved = out.drawingRecord;
  out.drawingRecord = *drawing;
  out.status = 0;
  gPicture.columns.clear();
  DrawListTable(kind, window, &measure, rect, m);
  out.drawingRecord = saved;
  const double end = PlacePictureColumns(GetTextWidth(drawing, " ", 1));
  WindowRect& rows = *kind.view(document).rowArea;
  if (rows.right < end) rows.right = SaturateToDevice(std::ceil(end) + 1);
}

}  // namespace

// ---------------------------------------------------------------- metrics

ListMetrics MeasureListMetrics(const ListWindowKind& kind, DrawingRecord* drawing, ListMetricsFor use) {
  ListMetrics m{};
  GetFontAscentDescent(drawing, &m.ascent, &m.descent, &m.leading);
  int leadings = kind.screenLeadings;
  switch (use) {
    case ListMetricsFor::Screen:
      break;
    case ListMetricsFor::Print:
      // Printer fonts report no leading; the rows get some air all the same.
      if (m.leading == 0) m.leading = static_cast<int>(0.2 * (m.ascent + m.descent));
      leadings = 2;
      break;
    case ListMetricsFor::File:
      m.leading = 0;
      break;
  }
  m.rowHeight = m.ascent + m.descent + leadings * m.leading;
  m.baseline = m.ascent + (kind.baselineWithLeading ? m.leading : 0);
  return m;
}

ListMetrics ScreenListMetrics(const ListWindowKind& kind, DocumentState* document, DrawingRecord* drawing) {
  const double ppi = GetPixelsPerInch(drawing);
  SetFontSize(drawing, FontPointsToDevice(document->fontSize, ppi));
  return MeasureListMetrics(kind, drawing, ListMetricsFor::Screen);
}

// ---------------------------------------------------------------- drawing

void PaintListWindow(const ListWindowKind& kind, WindowRecord* window, DrawingRecord* paint) {
  DocumentState* document = DocumentOf(window);
  const WindowRect client = BeginAnalysisWindowPaint(document, window, paint, kind.kind, false);
  DrawingRecord* drawing = &document->outputDevice.drawingRecord;
  UpdateListScrollPosition(kind, window);
  const ListMetrics m = MeasureListMetrics(kind, drawing, ListMetricsFor::Screen);
  kind.layout(window, RulerOn(drawing), client, m, false);
  DrawListTable(kind, window, &document->screenBackEnd, client, m);
  EndAnalysisWindowPaint(document);
}

void DrawListTable(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                   const ListMetrics& metrics) {
  DocumentState* document = DocumentOf(window);
  if (kind.showsTable != nullptr && !kind.showsTable(document)) return;
  OutputDevice* device = &document->outputDevice;
  backEnd->setClip(device, rect.left, rect.top, rect.right, rect.bottom);
  kind.drawHeader(window, backEnd, rect, metrics);
  if (device->status != 0) return;
  DrawListRows(kind, window, backEnd, metrics);
  backEnd->clearClip(device);
}

void DrawListRows(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd,
                  const ListMetrics& metrics) {
  DocumentState* document = DocumentOf(window);
  const ListWindowView v = kind.view(document);
  const std::int32_t first = *v.firstVisibleRow;
  if (first < 0) return;
  const std::int32_t count = kind.entryCount(document);
  for (std::int32_t n = 0; n < *v.visibleRowCount && first + n < count; ++n) {
    DrawListRow(kind, window, backEnd, first + n, n, metrics);
    if (document->outputDevice.status != 0) return;
  }
}

void DrawListRow(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry,
                 std::int32_t row, const ListMetrics& metrics) {
  DocumentState* document = DocumentOf(window);
  OutputDevice* device = &document->outputDevice;
  DrawingRect box{};
  GetRowRect(&box, kind.view(document).rowArea, metrics.rowHeight, row);
  const RgbColor entries = kind.entriesColor(document);
  const RgbColor background = kind.backgroundColor(document);
  if (entry == kind.currentEntry(document)) {
    backEnd->paintSelectedRow(device, entries, background, kFillColorOperator, kColorOperatorCapacity, box);
  } else {
    backEnd->paintPlainRow(device, entries, background, kFillColorOperator, kColorOperatorCapacity, box);
  }
  kind.drawCells(window, backEnd, entry, box.top + metrics.baseline, metrics);
}

// ---------------------------------------------------------------- output

void PrintListWindow(const ListWindowKind& kind, DocumentState* document, DrawingRecord* printer) {
  OutputDevice& out = document->outputDevice;
  WindowRecord* window = OutputWindow(kind, document);
  const ListWindowView v = kind.view(document);
  out.drawingRecord = *printer;
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  const ListMetrics m = MeasureListMetrics(kind, &out.drawingRecord, ListMetricsFor::Print);
  out.status = 0;
  // The page shows the entries the screen shows.
  const std::int32_t visible = *v.visibleRowCount;
  {
    OutputColumnRuler measure(window, document->fontSize, &out.drawingRecord);
    kind.layout(window, measure.ruler(), LayoutRect(kind, window, document->exportRect), m, true);
  }
  *v.visibleRowCount = visible;
  if (kind.showsTable == nullptr || kind.showsTable(document)) {
    kind.drawHeader(window, &document->screenBackEnd, kWholePage, m);
    if (out.status == 0) DrawListRows(kind, window, &document->screenBackEnd, m);
  }
  RestoreDrawingRecord(&out.drawingRecord);
  // The columns were laid out for the printer: the screen is drawn anew.
  RefreshAnalysisWindow(kind.kind, WindowOf(kind, document));
}

std::int32_t DrawListWindowForExport(const ListWindowKind& kind, DocumentState* document,
                                     const OutputBackEnd* backEnd, WindowRect rect) {
  OutputDevice& out = document->outputDevice;
  WindowRecord* window = OutputWindow(kind, document);
  const ListWindowView v = kind.view(document);
  const DrawingRecord saved = out.drawingRecord;
  {
    OutputColumnRuler measure(window, LayoutFontSizes(document, backEnd));
    out.drawingRecord = *measure.layout();
    const ListMetrics m = MeasureListMetrics(kind, &out.drawingRecord, ListMetricsFor::File);
    const std::int32_t visible = *v.visibleRowCount;
    kind.layout(window, measure.ruler(), LayoutRect(kind, window, rect), m, true);
    *v.visibleRowCount = visible;
    out.status = 0;
    DrawListTable(kind, window, backEnd, rect, m);
    // What the drawing did to the record is given back with the record.
    *measure.layout() = out.drawingRecord;
  }
  out.drawingRecord = saved;
  // The mouse works on the screen layout, which the export replaced.
  RefreshAnalysisWindow(kind.kind, WindowOf(kind, document));
  return out.status;
}

PictureRecord* RenderListWindowMetafile(const ListWindowKind& kind, DocumentState* document) {
  OutputDevice& out = document->outputDevice;
  WindowRecord* window = OutputWindow(kind, document);
  const ListWindowView v = kind.view(document);
  const WindowRect& r = document->exportRect;
  ListMetrics m{};
  {
    DrawingRecord drawing{};
    BeginWindowDrawing(window, &drawing);
    SetUpDrawingRecord(&drawing);
    SetFontSize(&drawing, document->outputFontSize);
    m = MeasureListMetrics(kind, &drawing, ListMetricsFor::File);
    const std::int32_t visible = *v.visibleRowCount;
    kind.layout(window, RulerOn(&drawing), LayoutRect(kind, window, r), m, true);
    *v.visibleRowCount = visible;
    LayOutPictureColumns(kind, window, &drawing, r, m);
    RestoreDrawingRecord(&drawing);
    EndWindowDrawing(window, &drawing);
  }
  out.status = 0;
  PictureRecord* picture =
      BeginPicture(DocumentFrame(document), &out.drawingRecord, out.pictureFileName, r.left, r.top, r.right, r.bottom,
                   static_cast<int>(std::trunc(document->exportResolution)));
  if (picture == nullptr) {
    out.status = -1;
    RefreshAnalysisWindow(kind.kind, WindowOf(kind, document));
    return nullptr;
  }
  SetUpDrawingRecord(&out.drawingRecord);
  SetFontSize(&out.drawingRecord, document->outputFontSize);
  OutputBackEnd columns = document->screenBackEnd;
  gPicture.drawText = columns.drawText;
  columns.drawText = DrawPictureColumnText;
  DrawListTable(kind, window, &columns, r, m);
  if (EndPicture(&out.drawingRecord, picture) == 0) out.status = -1;
  RestoreDrawingRecord(&out.drawingRecord);
  RefreshAnalysisWindow(kind.kind, WindowOf(kind, document));
  return picture;
}

// ---------------------------------------------------------------- scrolling

void UpdateListScrollRange(const ListWindowKind& kind, WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* list = WindowOf(kind, document);
  if (list == nullptr) return;
  SetScrollBarRange(list, ScrollBarVertical, 0, std::max(kind.entryCount(document) - 1, 0));
}

void UpdateListScrollPosition(const ListWindowKind& kind, WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* list = WindowOf(kind, document);
  if (list == nullptr) return;
  SetScrollBarPosition(list, ScrollBarVertical, std::max(*kind.view(document).firstVisibleRow, 0));
}

void ScrollListRows(const ListWindowKind& kind, WindowRecord* window, std::int32_t n) {
  if (n == 0) return;
  const std::int32_t half = *kind.view(DocumentOf(window)).visibleRowCount / 2;
  if (std::abs(n) >= half) {
    UpdateListScrollPosition(kind, window);
    return;
  }
  if (n < 0) {
    ScrollListRowsForward(kind, window, -n);
  } else {
    ScrollListRowsBack(kind, window, n);
  }
}

namespace {

// Moves the row area's pixels by k rows (forward: up), blanks the uncovered
// strip and draws the entries that come into it.
void ScrollRowPixels(const ListWindowKind& kind, WindowRecord* window, std::int32_t k, bool forward) {
  DocumentState* document = DocumentOf(window);
  const ListWindowView v = kind.view(document);
  const std::int32_t first = *v.firstVisibleRow;
  const std::int32_t visible = *v.visibleRowCount;
  const std::int32_t count = kind.entryCount(document);
  {
    WindowRowDrawing rows(kind, window);
    const ListMetrics& m = rows.metrics;
    const WindowRect area = ScrolledRowArea(kind, window, m, visible);
    DrawingRecord* drawing = rows.drawing();
    SetBackgroundColor(drawing, kind.backgroundColor(document));
    ScrollDrawingRect(drawing, &area, (forward ? -k : k) * m.rowHeight);
    SetClipRect(drawing, area.left, area.top, area.right, area.bottom);
    const int stripTop = forward ? area.top + (visible - k) * m.rowHeight : area.top;
    const int stripBottom = forward ? area.bottom : area.top + k * m.rowHeight;
    EraseRect(drawing, area.left, stripTop, area.right, stripBottom);
    for (std::int32_t j = k; j >= 1; --j) {
      const std::int32_t row = forward ? visible - j : j - 1;
      const std::int32_t entry = first + row;
      if (entry >= 0 && entry < count) DrawListRow(kind, window, &document->screenBackEnd, entry, row, m);
    }
    ResetClipRect(drawing);
  }
  UpdateListScrollPosition(kind, window);
  *v.scrolledByRows = 1;
}

}  // namespace

void ScrollListRowsForward(const ListWindowKind& kind, WindowRecord* window, std::int32_t k) {
  ScrollRowPixels(kind, window, k, true);
}

void ScrollListRowsBack(const ListWindowKind& kind, WindowRecord* window, std::int32_t k) {
  ScrollRowPixels(kind, window, k, false);
}

void BeginListScroll(const ListWindowKind& kind, WindowRecord* window) {
  *kind.view(DocumentOf(window)).scrolledByRows = 0;
}

void ScrollListWindow(const ListWindowKind& kind, WindowRecord* window, ListScroll step) {
  DocumentState* document = DocumentOf(window);
  const ListWindowView v = kind.view(document);
  const std::int32_t old = *v.firstVisibleRow;
  const std::int32_t last = kind.entryCount(document) - 1;
  const std::int32_t page = *v.visibleRowCount - 1;
  const bool towardsEnd = step == ListScroll::ToEnd || step == ListScroll::PageDown || step == ListScroll::LineDown;
  // Nothing lies towards the end of an empty list.
  if (towardsEnd && last < 0) return;
  // A view without rows has no line above it; its page steps move nothing.
  if (old < 0) {
    if (step == ListScroll::LineUp) return;
    if (step == ListScroll::PageUp || step == ListScroll::PageDown) {
      *v.scrolledByRows = 1;
      return;
    }
  }
  std::int32_t next = old;
  switch (step) {
    case ListScroll::LineUp: next = std::max(old - 1, 0); break;
    case ListScroll::PageUp: next = std::max(old - page, 0); break;
    case ListScroll::ToStart: next = 0; break;
    case ListScroll::ToEnd: next = last; break;
    case ListScroll::PageDown: next = std::min(old + page, last); break;
    case ListScroll::LineDown: next = std::min(old + 1, last); break;
  }
  *v.firstVisibleRow = next;
  ScrollListRows(kind, window, old - next);
}

void EndListScroll(const ListWindowKind& kind, WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  const ListWindowView v = kind.view(document);
  if (*v.scrolledByRows) return;
  *v.firstVisibleRow = GetScrollBarPosition(window, ScrollBarVertical);
  RefreshAnalysisWindow(kind.kind, window);
}

// ---------------------------------------------------------------- current entry

void ShowNewCurrentEntry(const ListWindowKind& kind, DocumentState* document, std::int32_t previous,
                         std::int32_t current) {
  const ListWindowView v = kind.view(document);
  WindowRecord* window = WindowOf(kind, document);
  const std::int32_t first = *v.firstVisibleRow;
  const std::int32_t visible = *v.visibleRowCount;
  const bool shown = InView(current, first, visible);
  if (window != nullptr) {
    WindowRowDrawing rows(kind, window);
    const OutputBackEnd* backEnd = &document->screenBackEnd;
    const WindowRect& area = *v.rowArea;
    backEnd->setClip(&document->outputDevice, area.left, area.top, area.right, area.bottom);
    if (previous != current && InView(previous, first, visible))
      DrawListRow(kind, window, backEnd, previous, previous - first, rows.metrics);
    if (shown) DrawListRow(kind, window, backEnd, current, current - first, rows.metrics);
    backEnd->clearClip(&document->outputDevice);
  }
  if (shown || current < 0) return;
  // Next to the view it moves by one row; farther away the entry is centred.
  // A window never laid out has no rows to be next to: the entry heads it.
  if (current + 1 == first && visible > 0) {
    *v.firstVisibleRow = first - 1;
  } else if (current == first + visible && first >= 0 && visible > 0) {
    *v.firstVisibleRow = first + 1;
  } else {
    *v.firstVisibleRow = std::max(current - visible / 2, 0);
  }
  *WindowKindRow(kind.kind).fields(document).redrawPending = 1;
}

std::int32_t ListEntryAtPoint(const ListWindowKind& kind, WindowRecord* window, int x, int y) {
  DocumentState* document = DocumentOf(window);
  const ListWindowView v = kind.view(document);
  const WindowRect& area = *v.rowArea;
  if (x < area.left || x > area.right || y < area.top || y > area.bottom) return -1;
  if (*v.firstVisibleRow < 0) return -1;
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  SetUpDrawingRecord(&drawing);
  const ListMetrics m = ScreenListMetrics(kind, document, &drawing);
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(window, &drawing);
  if (m.rowHeight <= 0) return -1;
  const std::int32_t entry = *v.firstVisibleRow + (y - area.top) / m.rowHeight;
  return entry < kind.entryCount(document) ? entry : -1;
}

namespace {

// The keys a list acts on: its own, Up and Down, and those that scroll.
bool IsListKey(int virtualKey) {
  switch (virtualKey) {
    case kListKeyBackspace:
    case kListKeyDelete:
    case kListKeyUp:
    case kListKeyDown:
    case plat::kVkPageUp:
    case plat::kVkPageDown:
    case plat::kVkHome:
    case plat::kVkEnd:
    case plat::kVkLeft:
    case plat::kVkRight:
      return true;
    default:
      return false;
  }
}

}  // namespace

int HandleListKey(const ListWindowKind& kind, WindowRecord* window, int virtualKey) {
  DocumentState* document = DocumentOf(window);
  // With nothing to list the list's keys do nothing; the others (Ctrl+F4,
  // Ctrl+Tab, ...) stay the frame's.
  if (kind.entryCount(document) <= 0) return IsListKey(virtualKey) ? 1 : 0;
  if (kind.ownKey != nullptr && kind.ownKey(window, virtualKey)) return 1;
  const ListWindowView v = kind.view(document);
  const std::int32_t current = kind.currentEntry(document);
  const bool up = virtualKey == kListKeyUp;
  if (!up && virtualKey != kListKeyDown) return HandleScrollKey(window, virtualKey);
  if (current < 0) return 1;
  const std::int32_t next = up ? kind.previousEntry(document, current) : kind.nextEntry(document, current);
  if (next >= 0) {
    kind.chooseEntry(window, next);
    return 1;
  }
  // At the end of the list: a current entry scrolled out of view on that
  // side comes back into it.
  const std::int32_t first = *v.firstVisibleRow;
  const std::int32_t visible = *v.visibleRowCount;
  if (up && kind.upRevealsCurrent && current < first) {
    *v.firstVisibleRow = current;
  } else if (!up && kind.downRevealsCurrent && current >= first + visible) {
    *v.firstVisibleRow = current - visible / 2;
  } else {
    return 1;
  }
  *WindowKindRow(kind.kind).fields(document).redrawPending = 1;
  RedrawPendingWindows(document);
  return 1;
}
