// The Selection window: the column groups and their sub-columns per state,
// state pair and AR coefficient, the header and row texts, and making a
// segment current by click or key; the list machinery does the rest.
#include "analysis_windows/selection_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "framework/base/decimal.h"

namespace {

// Only the width of a template in the current font matters.
constexpr const char* kWidthTemplates[kSelectionColumnCount] = {
    "EESegment",    "EDuration(s)E", "HMMEEE",       "TransitionEE",      "EECurrentE",
    "EESotNoiseE",  "EEProbability", "EEStandardEE", "AutoregressiveEEE", "LikelihoodEEEEE",
};

// Longer texts are cut to this many characters when drawn, not refused.
constexpr std::int32_t kMaxCellText = 31;
// Enough for a state pair with two-digit indices: "(10, 11)" takes 8 characters.
constexpr std::int32_t kMaxSubLabel = 15;
// The alignment passed with each text here, which makes the x of a column the right edge of its
// texts rather than the left.
constexpr int kRightAligned = 2;

bool Shown(const SelectionWindowState& view, int column) {
  // The Segment column has no flag and cannot be hidden, so the flags are shifted by one: column 1
  // reads flag 0.
  return column == kSelectionSegmentColumn || view.showFlags[column - 1] != 0;
}

// Count and pointer are both tested, because a count without its array would lead the cell loops
// to a null pointer.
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
  // A first segment without states counts as 0 here and is raised to 1, so each group keeps one
  // column for its title and its "N/A".
  shape.states = std::max(HasStates(first) ? first.stateCount : 0, 1);
  shape.arOrder = std::max(first.arOrder, 1);
  return shape;
}

std::int32_t SubColumns(int column, const ColumnShape& shape) {
  switch (column) {
    // Three states give 3 x 2 = 6 ordered pairs. One state gives none, raised to 1 so that the
    // column still has a width.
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

  // The status word belongs to the document's output device, so a failure in one cell also stops
  // the writers made for later cells.
  bool Failed() const { return document->outputDevice.status != 0; }
  void Text(double x, double y, const std::string& text, std::int32_t maxLength = kMaxCellText) {
    if (Failed()) return;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), maxLength));
    backEnd->drawText(&document->outputDevice, x, y, kRightAligned, text.c_str(), length);
  }
  // Text takes the fill colour in Illustrator and EPS files.
  void Color(RgbColor color) {
    if (!Failed()) backEnd->setColor(&document->outputDevice, kFillColorOperator, kColorOperatorCapacity, color);
  }
};

std::string Number(double value, int precision, const char* conversion) {
  char buffer[64];
  // A number that cannot be formatted becomes an empty text, leaving its cell blank.
  if (FormatDouble(value, precision, conversion, buffer, sizeof buffer) < 0) return std::string();
  return buffer;
}

std::string Exponent(double value) { return Number(value, 2, "E"); }

std::string Count(std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  return buffer;
}

// The sub-column widths of the last layout. Drawing reads them instead of
// measuring again, because text on a metafile picture measures 0 wide.
double gSubColumnWidth[kSelectionColumnCount] = {};

// Needs a layout to have run, since both the column's x and the width come from it. With x 200 and
// width 60, sub-column 2 has its right edge at 320.
double SubColumnX(DocumentState* document, int column, std::int32_t k) {
  return document->selectionWindow.columns[column].x + k * gSubColumnWidth[column];
}

// The ordered pairs (i, j), i != j, i in the outer loop.
template <typename Visit>
void ForEachStatePair(std::int32_t states, Visit visit) {
  // k counts the visited pairs without gaps over the diagonal. For three states, 0 to 5 stand for
  // (0,1), (0,2), (1,0), (1,2), (2,0) and (2,1). Header and rows both use this walk, which keeps
  // the labels above their values.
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
// Lambdas without captures convert to plain function pointers. The header and the cells both loop
// over this table, so a group added here appears in both, provided the layout also gives it
// sub-columns.
constexpr StateGroup kStateGroups[] = {
    {kSelectionCurrentColumn, [](const KineticState& s) { return s.level; }},
    {kSelectionShotNoiseColumn, [](const KineticState& s) { return s.excessNoise; }},
    {kSelectionProbabilityColumn, [](const KineticState& s) { return s.initialProbability; }},
};

// A missing record array or a negative count reads as an empty table, so range checks made against
// this count also guard the array access.
std::int32_t SegmentCount(const DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  return table.records != nullptr ? std::max(table.count, 0) : 0;
}

// Shows a segment that became current: its file and sweep become the
// current ones, and the Data window starts at its first sample.
void ShowSegmentInData(DocumentState* document, const SelectedSegment& segment) {
  WindowRecord* frame = DocumentFrame(document);
  // Marked before the branches below, so the Data window is redrawn by the last call whichever
  // branch runs.
  document->dataWindow.redrawPending = 1;
  // The file is compared first because a sweep index has meaning just within its file: an equal
  // sweep number in another file still needs the file changed.
  if (segment.fileIndex != document->fileTable.currentFile) {
    SelectFilelistEntry(frame, segment.fileIndex, segment.sweepIndex);
  } else if (segment.sweepIndex != document->leakTemplate.currentSweep) {
    GoToSweep(document, segment.sweepIndex);
  } else {
    // File and sweep stay the same, so neither call above runs and the Events window has to be
    // marked here.
    document->eventsWindow.redrawPending = 1;
  }
  // Set after the file and sweep have changed, as the start time belongs to the segment's own
  // sweep.
  SetDataDisplayStart(frame, segment.startTime);
  // Comes last so that the windows marked on the way are redrawn with the final file, sweep and
  // start.
  RedrawPendingWindows(document);
}

// ---------------------------------------------------------------- the kind's description

ListWindowView View(DocumentState* d) {
  // Hands out pointers into the document, so the list machinery changes this window's scrolling
  // fields in place.
  SelectionWindowState& s = d->selectionWindow;
  return {&s.firstVisibleRow, &s.visibleRowCount, &s.rowArea, &s.scrolledByRows};
}
RgbColor EntriesColor(DocumentState* d) { return d->selectionWindow.entriesColor; }
RgbColor BackgroundColor(DocumentState* d) { return d->selectionWindow.backgroundColor; }
// The rows begin below a header band of three row heights less the ascent.
int RowTop(const ListMetrics& m) { return 3 * m.rowHeight - m.ascent; }
std::int32_t EntryCount(DocumentState* d) { return SegmentCount(d); }
std::int32_t Current(DocumentState* d) { return d->selectedSegments.currentSegment; }
// Gives -1 at the first segment and also when there is no current one.
std::int32_t Previous(DocumentState*, std::int32_t current) { return current >= 1 ? current - 1 : -1; }
// With no current segment, -1 + 1 is 0, so Down picks the first row of a table that has any; at
// the last row the result is -1.
std::int32_t Next(DocumentState* d, std::int32_t current) {
  return current + 1 < SegmentCount(d) ? current + 1 : -1;
}
// Keys arrive here and clicks call SelectSegmentRow themselves, so both ways of choosing have the
// same effects.
void Choose(WindowRecord* window, std::int32_t segment) { SelectSegmentRow(DocumentOf(window), segment); }
// Declared ahead because the kind's description below needs its address before the body appears.
void DrawCells(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry, double y, const ListMetrics&);

}  // namespace

// Two leadings per row with the baseline below the first; every output lays
// out on the client area, its row boxes widened to the last column; Down and
// Up stop at the ends of the table without moving the view.
const ListWindowKind kSelectionListKind = {
    WindowKind::Selection, View, EntriesColor, BackgroundColor, 2, 1, 0, 0, 0, RowTop, EntryCount, Current, nullptr,
    LayoutSelectionColumns, DrawSelectionHeader, DrawCells, Previous, Next, Choose, nullptr,
};

// ---------------------------------------------------------------- the kind's operations

void OpenSelectionWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Selection); }
void DestroySelectionWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Selection, window); }
void RedrawSelectionWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Selection, document);
}
bool IsSelectionWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Selection, window); }

void UpdateSelectionScrollRange(WindowRecord* window) { UpdateListScrollRange(kSelectionListKind, window); }
void UpdateSelectionScrollPosition(WindowRecord* window) { UpdateListScrollPosition(kSelectionListKind, window); }

// ---------------------------------------------------------------- layout

double SelectionColumnWidth(DocumentState*, int column) {
  // The width of one sub-column, not of a whole group, as left by the last layout on any output;
  // an index outside the table gives 0.
  return column >= 0 && column < kSelectionColumnCount ? gSubColumnWidth[column] : 0.0;
}

void LayoutSelectionColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect, const ListMetrics& m,
                            bool widen) {
  DocumentState* document = DocumentOf(window);
  SelectionWindowState& view = document->selectionWindow;
  const ColumnShape shape = ShapeOf(document->selectedSegments);
  // Hidden columns are measured too, so no width is left over from an earlier font.
  for (int c = 0; c < kSelectionColumnCount; ++c) gSubColumnWidth[c] = measure.Template(kWidthTemplates[c]);
  // Texts are right-aligned, so the first column's x lies one width in from the left edge at 0.
  view.columns[kSelectionSegmentColumn].x = gSubColumnWidth[kSelectionSegmentColumn];
  double right = view.columns[kSelectionSegmentColumn].x;
  double lastWidth = gSubColumnWidth[kSelectionSegmentColumn];
  // right follows the right edge of the last sub-column placed. With widths 50 for Segment, 60 for
  // Duration and 80 for Transition, HMM hidden and three states, x becomes 50, 110 and 190, and
  // right ends at 190 + 5 x 80 = 590, where the next group begins.
  for (int c = kSelectionDurationColumn; c < kSelectionColumnCount; ++c) {
    // A hidden column takes no room and keeps its old x, which must not be used; the drawing code
    // tests Shown before reading it.
    if (!Shown(view, c)) continue;
    const double w = gSubColumnWidth[c];
    view.columns[c].x = right + w;
    right = view.columns[c].x + (SubColumns(c, shape) - 1) * w;
    lastWidth = w;
  }
  view.rowArea = rect;
  // With ascent 12 and row height 20 the rows begin 3 x 20 - 12 = 48 below the top.
  view.rowArea.top = rect.top + RowTop(m);
  // A page or picture lays the columns out in its own larger units on the
  // window's client area: the row boxes reach one column past the last, or
  // the current row's texts, drawn in the background colour, would vanish
  // beyond its box.
  const double tableRight = right + lastWidth;
  // Applies to pages and pictures alone and can just enlarge the area. The edge is rounded up so
  // that no fraction of the last column is lost, then limited to what a device coordinate can
  // hold.
  if (widen && view.rowArea.right < tableRight) view.rowArea.right = SaturateToDevice(std::ceil(tableRight));
  // The division drops a partly visible last row: bottom 300, top 48 and height 20 give 252 / 20 =
  // 12. A row height of 0 gives no rows instead of a division by zero.
  view.visibleRowCount = m.rowHeight > 0 ? (rect.bottom - view.rowArea.top) / m.rowHeight : 0;
  // A window lower than the header band makes the difference negative.
  if (view.visibleRowCount < 0) view.visibleRowCount = 0;
}

// ---------------------------------------------------------------- drawing

void DrawSelectionHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  // Taken from the same table as in the layout, so the labels fall on the sub-columns that were
  // given room.
  const ColumnShape shape = ShapeOf(document->selectedSegments);
  CellWriter w{document, backEnd};
  const double line1 = rect.top + m.baseline;
  const double line2 = line1 + m.rowHeight;
  auto x = [&view](int column) { return view.columns[column].x; };
  auto title = [&view](int column) { return std::string(view.columns[column].title); };
  w.Color(view.headerColor);
  // Titles of one line stand on the second header line, next to the rows; groups with sub-labels
  // or a second word begin on the first.
  w.Text(x(kSelectionSegmentColumn), line2, title(kSelectionSegmentColumn));
  if (Shown(view, kSelectionDurationColumn)) w.Text(x(kSelectionDurationColumn), line2, title(kSelectionDurationColumn));
  if (Shown(view, kSelectionHmmColumn)) w.Text(x(kSelectionHmmColumn), line2, title(kSelectionHmmColumn));
  if (Shown(view, kSelectionTransitionColumn)) {
    // A single state has no pairs to label, so the title is drawn once without indices.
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
      // State indices are shown from 0, unlike the segment numbers in the rows, which start at 1.
      w.Text(at, line2, "(" + Count(i) + ")", kMaxSubLabel);
    }
  }
  if (Shown(view, kSelectionStandardColumn)) {
    w.Text(x(kSelectionStandardColumn), line1, title(kSelectionStandardColumn));
    w.Text(x(kSelectionStandardColumn), line2, "Deviation");
  }
  if (Shown(view, kSelectionAutoregressiveColumn)) {
    // This title is written once over the first coefficient, whereas the state groups repeat
    // theirs over each sub-column.
    w.Text(x(kSelectionAutoregressiveColumn), line1, title(kSelectionAutoregressiveColumn));
    for (std::int32_t k = 0; k < shape.arOrder; ++k) {
      w.Text(SubColumnX(document, kSelectionAutoregressiveColumn, k), line2, "(" + Count(k) + ")", kMaxSubLabel);
    }
  }
  if (Shown(view, kSelectionLikelihoodColumn)) {
    w.Text(x(kSelectionLikelihoodColumn), line1, title(kSelectionLikelihoodColumn));
  }
}

namespace {

// The cells of segment `segment` with their baseline at y; the list
// machinery has drawn its row box.
void DrawCells(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t segment, double y,
               const ListMetrics&) {
  DocumentState* document = DocumentOf(window);
  const SelectionWindowState& view = document->selectionWindow;
  const SelectedSegmentTable& table = document->selectedSegments;
  // Protects the record access below; an entry outside the table draws no cells.
  if (segment < 0 || segment >= SegmentCount(document)) return;
  const SelectedSegment& s = table.records[segment];
  CellWriter w{document, backEnd};
  if (w.Failed()) return;

  auto x = [&view](int column) { return view.columns[column].x; };

  w.Text(x(kSelectionSegmentColumn), y, Count(segment + 1));
  if (Shown(view, kSelectionDurationColumn)) {
    // Sample count times the table's interval: 1000 samples at 0.0001 make 0.1.
    w.Text(x(kSelectionDurationColumn), y, Exponent(s.sampleCount * table.convertedInterval));
  }
  if (Shown(view, kSelectionHmmColumn)) {
    // Any status other than fitted or failed leaves the cell empty.
    const char* status = s.status == kSegmentFitted ? "Fitted" : s.status == kSegmentFailed ? "Failed" : "";
    w.Text(x(kSelectionHmmColumn), y, status);
  }
  const bool states = HasStates(s);
  if (Shown(view, kSelectionTransitionColumn)) {
    if (!states) {
      w.Text(x(kSelectionTransitionColumn), y, "N/A");
    } else if (s.rates != nullptr) {
      ForEachStatePair(s.stateCount, [&](std::int32_t k, std::int32_t i, std::int32_t j) {
        // The rates lie row by row in one array, so with three states the pair (1, 2) is read at 1
        // x 3 + 2 = 5 although it stands in sub-column 3.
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
    // Tested apart from the states, so a segment may show coefficients while its state groups say
    // "N/A", or the other way round.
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

}  // namespace

void DrawSelectionTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DrawListTable(kSelectionListKind, window, backEnd, rect, m);
}

void PaintSelectionWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintListWindow(kSelectionListKind, window, paint);
}

// ---------------------------------------------------------------- the current segment

void SelectSegmentRow(DocumentState* document, std::int32_t segment) {
  SelectedSegmentTable& table = document->selectedSegments;
  // An index outside the table is ignored and the current segment stays as it was.
  if (segment < 0 || segment >= SegmentCount(document)) return;
  // Kept before the field is overwritten, because the list machinery needs the old row as well to
  // draw it plain again.
  const std::int32_t old = table.currentSegment;
  // Stored before the redraw, since the list machinery reads the current entry from the document
  // at each use.
  table.currentSegment = segment;
  ShowNewCurrentEntry(kSelectionListKind, document, old, segment);
  // Runs even when the segment was already current, so clicking it again brings the Data window
  // back to its start.
  ShowSegmentInData(document, table.records[segment]);
}

void HandleSelectionWindowMouseDown(WindowRecord* window, int x, int y) {
  const std::int32_t segment = ListEntryAtPoint(kSelectionListKind, window, x, y);
  // A click beside the rows or below the last entry gives -1 and changes nothing.
  if (segment >= 0) SelectSegmentRow(DocumentOf(window), segment);
}

int HandleSelectionWindowKeyDown(WindowRecord* window, int virtualKey) {
  return HandleListKey(kSelectionListKind, window, virtualKey);
}

void FillSelectionWindowSlots(WindowTypeTable* table) {
  // Fill sets the scroll, key and resize slots but no mouse slot, so the click handler is added
  // after it.
  ListSlots<kSelectionListKind>::Fill(table);
  table->OnMouseDown = HandleSelectionWindowMouseDown;
}

// The scroll range depends on the number of segments, so it is set once the window exists.
void FinishSelectionWindowOpen(WindowRecord* window) { UpdateSelectionScrollRange(window); }

void InitSelectionWindowUnit() {
  static bool done = false;
  if (done) return;
  // Set before the two calls, so a call that comes back here while they run returns at once.
  done = true;
  InitWindowTableUnit();
  InitRowGeometryModule();
}
