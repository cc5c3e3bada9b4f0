// The Selection window: the column groups and their sub-columns per state,
// state pair and AR coefficient, the header and row texts, the paint, and
// making a segment current by click or key.
#include "analysis_windows/selection_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "framework/base/text.h"
#include "platform/core/core.h"

namespace {

// Only the width of a template in the current font matters.
constexpr const char* kWidthTemplates[kSelectionColumnCount] = {
    "EESegment",    "EDuration(s)E", "HMMEEE",       "TransitionEE",      "EECurrentE",
    "EESotNoiseE",  "EEProbability", "EEStandardEE", "AutoregressiveEEE", "LikelihoodEEEEE",
};

// Text takes the fill colour in Illustrator and EPS files.
char kFillOperator[] = " k";
constexpr std::int32_t kOperatorCapacity = 15;
constexpr std::int32_t kMaxCellText = 31;
constexpr std::int32_t kMaxSubLabel = 15;
constexpr int kRightAligned = 2;

SelectionWindowState& ViewOf(WindowRecord* window) { return DocumentOf(window)->selectionWindow; }

bool Shown(const SelectionWindowState& view, int column) {
  return column == kSelectionSegmentColumn || view.showFlags[column - 1] != 0;
}

bool HasStates(const SelectedSegment& segment) { return segment.stateCount > 0 && segment.states != nullptr; }

// The state count and AR order that the columns are laid out for: those of
// the first segment, each at least 1.
struct ColumnShape {
  std::int32_t states = 1;
  std::int32_t arOrder = 1;
};

ColumnShape ShapeOf(const SelectedSegmentTable& table) {
  ColumnShape shape;
  if (table.records == nullptr || table.count <= 0) return shape;
  const SelectedSegment& first = table.records[0];
  shape.states = std::max(HasStates(first) ? first.stateCount : 0, 1);
  shape.arOrder = std::max(first.arOrder, 1);
  return shape;
}

std::int32_t SubColumns(int column, const ColumnShape& shape) {
  switch (column) {
    case kSelectionTransitionColumn: return std::max(shape.states * (shape.states - 1), 1);
    case kSelectionCurrentColumn:
    case kSelectionShotNoiseColumn:
    case kSelectionProbabilityColumn: return shape.states;
    case kSelectionAutoregressiveColumn: return shape.arOrder;
    default: return 1;
  }
}

// Draws one right-aligned text; nothing after a failed file write.
struct CellWriter {
  DocumentState* document;
  const OutputBackEnd* backEnd;

  bool Failed() const { return document->outputDevice.status != 0; }
  void Text(double x, double y, const std::string& text, std::int32_t maxLength = kMaxCellText) {
    if (Failed()) return;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), maxLength));
    backEnd->drawText(&document->outputDevice, x, y, kRightAligned, text.c_str(), length);
  }
  void Color(RgbColor color) {
    if (!Failed()) backEnd->setColor(&document->outputDevice, kFillOperator, kOperatorCapacity, color);
  }
};

std::string Number(double value, int precision, const char* conversion) {
  char buffer[64];
  if (FormatDouble(value, precision, conversion, buffer, sizeof buffer) < 0) return std::string();
  return buffer;
}

std::string Exponent(double value) { return Number(value, 2, "E"); }

std::string Count(std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  return buffer;
}

double SubColumnX(DocumentState* document, int column, std::int32_t k) {
  return document->selectionWindow.columns[column].x + k * SelectionColumnWidth(document, column);
}

// The ordered pairs (i, j), i != j, i in the outer loop.
template <typename Visit>
void ForEachStatePair(std::int32_t states, Visit visit) {
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < states; ++i) {
    for (std::int32_t j = 0; j < states; ++j) {
      if (i != j) visit(k++, i, j);
    }
  }
}

// The per-state groups: their titles and their values of one state.
struct StateGroup {
  int column;
  double (*value)(const KineticState& state);
};
constexpr StateGroup kStateGroups[] = {
    {kSelectionCurrentColumn, [](const KineticState& s) { return s.level; }},
    {kSelectionShotNoiseColumn, [](const KineticState& s) { return s.excessNoise; }},
    {kSelectionProbabilityColumn, [](const KineticState& s) { return s.initialProbability; }},
};

// ---------------------------------------------------------------- screen font

// The output device's drawing record set up on the window with the screen
// font, and the row metrics of the list: row height ascent + descent +
// 2 x leading, baseline ascent + leading.
struct RowMetrics {
  double rowHeight = 0.0;
  double baseline = 0.0;
  double ascent = 0.0;
};

RowMetrics MeasureRows(DrawingRecord* drawing) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(drawing, &ascent, &descent, &leading);
  return {static_cast<double>(ascent + descent + 2 * leading), static_cast<double>(ascent + leading),
          static_cast<double>(ascent)};
}

void SetScreenFont(DocumentState* document, DrawingRecord* drawing) {
  SetFontSize(drawing, static_cast<int>(std::trunc(document->fontSize * GetPixelsPerInch(drawing) / 72.0)));
}

// The window's own drawing record as the output device's, for the handlers
// that draw outside a paint.
class WindowDrawing {
 public:
  explicit WindowDrawing(WindowRecord* window) : window_(window), document_(DocumentOf(window)) {
    DrawingRecord* dr = &document_->outputDevice.drawingRecord;
    BeginWindowDrawing(window_, dr);
    SetUpDrawingRecord(dr);
    SetScreenFont(document_, dr);
    metrics_ = MeasureRows(dr);
  }
  ~WindowDrawing() {
    DrawingRecord* dr = &document_->outputDevice.drawingRecord;
    RestoreDrawingRecord(dr);
    EndWindowDrawing(window_, dr);
  }
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;
  const RowMetrics& metrics() const { return metrics_; }

 private:
  WindowRecord* window_;
  DocumentState* document_;
  RowMetrics metrics_;
};

std::int32_t SegmentCount(const DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  return table.records != nullptr ? std::max(table.count, 0) : 0;
}

// Shows a segment that became current: its file and sweep become the
// current ones, and the Data window starts at its first sample.
void ShowSegmentInData(DocumentState* document, const SelectedSegment& segment) {
  WindowRecord* frame = DocumentFrame(document);
  document->dataWindow.redrawPending = 1;
  if (segment.fileIndex != document->fileTable.currentFile) {
    MakeFileSweepCurrent(frame, segment.fileIndex, segment.sweepIndex);
  } else if (segment.sweepIndex != document->leakTemplate.currentSweep) {
    MakeSweepCurrent(document, segment.sweepIndex);
  } else {
    document->eventsWindow.redrawPending = 1;
  }
  SetDataDisplayStart(frame, segment.startTime);
  RedrawPendingWindows(document);
}

}  // namespace

// ---------------------------------------------------------------- the kind's operations

void OpenSelectionWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Selection); }
void DestroySelectionWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Selection, window); }
void RedrawSelectionWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Selection, document);
}
bool IsSelectionWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Selection, window); }

void UpdateSelectionScrollRange(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  WindowRecord* list = document->selectionWindow.window;
  if (list == nullptr) return;
  SetScrollBarRange(list, ScrollBarVertical, 0, std::max(SegmentCount(document) - 1, 0));
}

void UpdateSelectionScrollPosition(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  if (view.window == nullptr) return;
  SetScrollBarPosition(view.window, ScrollBarVertical, std::max(view.firstVisibleRow, 0));
}

// ---------------------------------------------------------------- layout

double SelectionColumnWidth(DocumentState* document, int column) {
  const char* text = kWidthTemplates[column];
  return GetTextWidth(&document->outputDevice.drawingRecord, text, static_cast<int>(std::strlen(text)));
}

void LayoutSelectionColumns(WindowRecord* window, double rowHeight, double ascent) {
  DocumentState* document = DocumentOf(window);
  SelectionWindowState& view = document->selectionWindow;
  const ColumnShape shape = ShapeOf(document->selectedSegments);
  view.columns[kSelectionSegmentColumn].x = SelectionColumnWidth(document, kSelectionSegmentColumn);
  double right = view.columns[kSelectionSegmentColumn].x;
  for (int c = kSelectionDurationColumn; c < kSelectionColumnCount; ++c) {
    if (!Shown(view, c)) continue;
    const double w = SelectionColumnWidth(document, c);
    view.columns[c].x = right + w;
    right = view.columns[c].x + (SubColumns(c, shape) - 1) * w;
  }
  WindowRect client{};
  GetClientBounds(view.window != nullptr ? view.window : window, &client);
  view.rowArea = client;
  view.rowArea.top = client.top + 3 * static_cast<std::int32_t>(std::trunc(rowHeight)) -
                     static_cast<std::int32_t>(std::trunc(ascent));
  view.visibleRowCount =
      rowHeight > 0.0 ? static_cast<std::int32_t>(std::trunc((client.bottom - view.rowArea.top) / rowHeight)) : 0;
  if (view.visibleRowCount < 0) view.visibleRowCount = 0;
}

// ---------------------------------------------------------------- drawing

void DrawSelectionHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double baseline,
                         double rowHeight) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  const ColumnShape shape = ShapeOf(document->selectedSegments);
  CellWriter w{document, backEnd};
  const double line1 = rect.top + baseline;
  const double line2 = line1 + rowHeight;
  auto x = [&view](int column) { return view.columns[column].x; };
  auto title = [&view](int column) { return std::string(view.columns[column].title); };
  w.Color(view.headerColor);
  w.Text(x(kSelectionSegmentColumn), line2, title(kSelectionSegmentColumn));
  if (Shown(view, kSelectionDurationColumn)) w.Text(x(kSelectionDurationColumn), line2, title(kSelectionDurationColumn));
  if (Shown(view, kSelectionHmmColumn)) w.Text(x(kSelectionHmmColumn), line2, title(kSelectionHmmColumn));
  if (Shown(view, kSelectionTransitionColumn)) {
    if (shape.states == 1) {
      w.Text(x(kSelectionTransitionColumn), line1, title(kSelectionTransitionColumn));
    } else {
      ForEachStatePair(shape.states, [&](std::int32_t k, std::int32_t i, std::int32_t j) {
        const double at = SubColumnX(document, kSelectionTransitionColumn, k);
        w.Text(at, line1, title(kSelectionTransitionColumn));
        w.Text(at, line2, "(" + Count(i) + ", " + Count(j) + ")", kMaxSubLabel);
      });
    }
  }
  for (const StateGroup& group : kStateGroups) {
    if (!Shown(view, group.column)) continue;
    for (std::int32_t i = 0; i < shape.states; ++i) {
      const double at = SubColumnX(document, group.column, i);
      w.Text(at, line1, title(group.column));
      w.Text(at, line2, "(" + Count(i) + ")", kMaxSubLabel);
    }
  }
  if (Shown(view, kSelectionStandardColumn)) {
    w.Text(x(kSelectionStandardColumn), line1, title(kSelectionStandardColumn));
    w.Text(x(kSelectionStandardColumn), line2, "Deviation");
  }
  if (Shown(view, kSelectionAutoregressiveColumn)) {
    w.Text(x(kSelectionAutoregressiveColumn), line1, title(kSelectionAutoregressiveColumn));
    for (std::int32_t k = 0; k < shape.arOrder; ++k) {
      w.Text(SubColumnX(document, kSelectionAutoregressiveColumn, k), line2, "(" + Count(k) + ")", kMaxSubLabel);
    }
  }
  if (Shown(view, kSelectionLikelihoodColumn)) {
    w.Text(x(kSelectionLikelihoodColumn), line1, title(kSelectionLikelihoodColumn));
  }
}

void DrawSelectionRow(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t segment, std::int32_t row,
                      double baseline, double rowHeight) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  const SelectedSegmentTable& table = document->selectedSegments;
  if (segment < 0 || segment >= SegmentCount(document)) return;
  const SelectedSegment& s = table.records[segment];
  CellWriter w{document, backEnd};
  if (w.Failed()) return;

  DrawingRect box{};
  GetRowRect(&box, &view.rowArea, static_cast<int>(rowHeight), row);
  auto paintRow = segment == table.currentSegment ? backEnd->paintSelectedRow : backEnd->paintPlainRow;
  paintRow(&document->outputDevice, view.entriesColor, view.backgroundColor, kFillOperator, kOperatorCapacity, box);
  const double y = box.top + baseline;
  auto x = [&view](int column) { return view.columns[column].x; };

  w.Text(x(kSelectionSegmentColumn), y, Count(segment + 1));
  if (Shown(view, kSelectionDurationColumn)) {
    w.Text(x(kSelectionDurationColumn), y, Exponent(s.sampleCount * table.convertedInterval));
  }
  if (Shown(view, kSelectionHmmColumn)) {
    const char* status = s.status == kSegmentFitted ? "Fitted" : s.status == kSegmentFailed ? "Failed" : "";
    w.Text(x(kSelectionHmmColumn), y, status);
  }
  const bool states = HasStates(s);
  if (Shown(view, kSelectionTransitionColumn)) {
    if (!states) {
      w.Text(x(kSelectionTransitionColumn), y, "N/A");
    } else if (s.rates != nullptr) {
      ForEachStatePair(s.stateCount, [&](std::int32_t k, std::int32_t i, std::int32_t j) {
        w.Text(SubColumnX(document, kSelectionTransitionColumn, k), y, Exponent(s.rates[i * s.stateCount + j].rate));
      });
    }
  }
  for (const StateGroup& group : kStateGroups) {
    if (!Shown(view, group.column)) continue;
    if (!states) {
      w.Text(x(group.column), y, "N/A");
      continue;
    }
    for (std::int32_t i = 0; i < s.stateCount; ++i) {
      w.Text(SubColumnX(document, group.column, i), y, Exponent(group.value(s.states[i])));
    }
  }
  if (Shown(view, kSelectionStandardColumn)) {
    w.Text(x(kSelectionStandardColumn), y, states ? Exponent(s.backgroundStd) : std::string("N/A"));
  }
  if (Shown(view, kSelectionAutoregressiveColumn)) {
    if (s.arOrder < 1 || s.arCoefficients == nullptr) {
      w.Text(x(kSelectionAutoregressiveColumn), y, "N/A");
    } else {
      for (std::int32_t k = 0; k < s.arOrder; ++k) {
        w.Text(SubColumnX(document, kSelectionAutoregressiveColumn, k), y, Exponent(s.arCoefficients[k]));
      }
    }
  }
  if (Shown(view, kSelectionLikelihoodColumn)) {
    w.Text(x(kSelectionLikelihoodColumn), y, Number(s.logLikelihood, 4, "f"));
  }
}

void DrawSelectionRows(WindowRecord* window, const OutputBackEnd* backEnd, double baseline, double rowHeight) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  const std::int32_t count = SegmentCount(document);
  for (std::int32_t n = 0; n < view.visibleRowCount && view.firstVisibleRow + n < count; ++n) {
    if (document->outputDevice.status != 0) return;
    DrawSelectionRow(window, backEnd, view.firstVisibleRow + n, n, baseline, rowHeight);
  }
}

void DrawSelectionTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double baseline,
                        double rowHeight) {
  DocumentState* document = DocumentOf(window);
  OutputDevice* device = &document->outputDevice;
  backEnd->setClip(device, rect.left, rect.top, rect.right, rect.bottom);
  DrawSelectionHeader(window, backEnd, rect, baseline, rowHeight);
  if (device->status == 0 && document->selectionWindow.firstVisibleRow >= 0) {
    DrawSelectionRows(window, backEnd, baseline, rowHeight);
  }
  backEnd->clearClip(device);
}

void PaintSelectionWindow(WindowRecord* window, DrawingRecord* drawing) {
  DocumentState* document = DocumentOf(window);
  const WindowRect client = BeginAnalysisWindowPaint(document, window, drawing, WindowKind::Selection, false);
  UpdateSelectionScrollPosition(window);
  const RowMetrics m = MeasureRows(&document->outputDevice.drawingRecord);
  LayoutSelectionColumns(window, m.rowHeight, m.ascent);
  DrawSelectionTable(window, &document->screenBackEnd, client, m.baseline, m.rowHeight);
  EndAnalysisWindowPaint(document);
}

// ---------------------------------------------------------------- the current segment

void SelectSegmentRow(DocumentState* document, const OutputBackEnd* backEnd, std::int32_t segment,
                      double baseline, double rowHeight) {
  SelectedSegmentTable& table = document->selectedSegments;
  SelectionWindowState& view = document->selectionWindow;
  if (segment < 0 || segment >= SegmentCount(document)) return;
  WindowRecord* window = view.window != nullptr ? view.window : DocumentFrame(document);
  const std::int32_t old = table.currentSegment;
  table.currentSegment = segment;
  OutputDevice* device = &document->outputDevice;
  const WindowRect& area = view.rowArea;
  backEnd->setClip(device, area.left, area.top, area.right, area.bottom);
  // The old row is drawn plain again; a row out of view is clipped away.
  if (old >= 0 && old != segment) DrawSelectionRow(window, backEnd, old, old - view.firstVisibleRow, baseline, rowHeight);
  if (segment >= view.firstVisibleRow && segment < view.firstVisibleRow + view.visibleRowCount) {
    DrawSelectionRow(window, backEnd, segment, segment - view.firstVisibleRow, baseline, rowHeight);
  } else {
    // One row past either end of the view moves it by one row; any other
    // segment is centred.
    if (segment + 1 == view.firstVisibleRow) {
      view.firstVisibleRow -= 1;
    } else if (segment == view.firstVisibleRow + view.visibleRowCount) {
      view.firstVisibleRow += 1;
    } else {
      view.firstVisibleRow = std::max(segment - view.visibleRowCount / 2, 0);
    }
    view.redrawPending = 1;
  }
  backEnd->clearClip(device);
  ShowSegmentInData(document, table.records[segment]);
}

void HandleSelectionWindowMouseDown(WindowRecord* window, int x, int y) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  WindowDrawing drawing(window);
  const RowMetrics& m = drawing.metrics();
  const WindowRect& area = view.rowArea;
  if (x < area.left || x > area.right || y < area.top || y > area.bottom || m.rowHeight <= 0.0) return;
  if (view.firstVisibleRow < 0) return;
  const std::int32_t segment =
      static_cast<std::int32_t>((y - area.top) / static_cast<std::int32_t>(m.rowHeight)) + view.firstVisibleRow;
  if (segment < 0 || segment >= SegmentCount(document)) return;
  SelectSegmentRow(document, &document->screenBackEnd, segment, m.baseline, m.rowHeight);
}

int HandleSelectionWindowKeyDown(WindowRecord* window, int virtualKey) {
  DocumentState* document = DocumentOf(window);
  if (virtualKey != plat::kVkUp && virtualKey != plat::kVkDown) return HandleScrollKey(window, virtualKey);
  // Up and Down are the window's own, also at the ends of the table.
  const std::int32_t current = document->selectedSegments.currentSegment;
  const std::int32_t target = virtualKey == plat::kVkUp ? current - 1 : current + 1;
  if (current < 0 || target < 0 || target >= SegmentCount(document)) return 1;
  WindowDrawing drawing(window);
  SelectSegmentRow(document, &document->screenBackEnd, target, drawing.metrics().baseline,
                   drawing.metrics().rowHeight);
  return 1;
}

void FillSelectionWindowSlots(WindowTypeTable* table) {
  table->OnMouseDown = HandleSelectionWindowMouseDown;
  table->OnKeyDown = HandleSelectionWindowKeyDown;
}

void FinishSelectionWindowOpen(WindowRecord* window) { UpdateSelectionScrollRange(window); }

void InitSelectionWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitWindowTableUnit();
  InitRowGeometryModule();
}
