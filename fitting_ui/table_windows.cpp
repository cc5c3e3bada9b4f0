// The table windows: one implementation of columns, measuring, drawing,
// painting, scrolling and output, configured by the three table rows below.
#include "fitting_ui/table_windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/output/column_ruler.h"
#include "common/output/output_device.h"
#include "fitting/event_table.h"
#include "fitting/level_table.h"
#include "fitting/sweep_table.h"
#include "fitting_ui/export_picture.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/decimal.h"
#include "framework/base/text.h"
#include "framework/dialogs.h"

namespace {

// Draws, scrolls and exports three scrollable tables through one set of functions that take
// everything specific to a table from its TableKind entry. An entry gives the column descriptions,
// access to the window's fields in the document, and functions for the record count, a cell's
// number and the selection. Painting sets the first row, the count of visible rows and the column
// edges in that order, because measuring may read the rows in view and drawing reads all three.
// Scrolling then moves pixels where the column edges still hold and repaints otherwise. The other
// outputs reuse the visible rows of the last paint but measure the edges anew, into the same
// array.
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kGrey{49152, 49152, 49152};
constexpr RgbColor kBlue{0, 0, 65535};
constexpr RgbColor kWhite{65535, 65535, 65535};

// Header labels are passed with this length limit.
constexpr std::int32_t kHeaderLength = 15;
// Room for any double in fixed-point notation.
constexpr int kCellSize = 400;
// Size of the local edge array in ScrollRows. The Sweep table uses all nine, so a table with more
// columns needs a larger value here.
constexpr int kMaxColumns = 9;

// Chooses the notation of a drawn cell; the width rules below measure in fixed notation whatever
// is set here.
enum class Format : std::uint8_t { Integer, Fixed, Exponent };

// How a column's width follows the data, beyond its width template.
enum class WidthRule : std::uint8_t {
  Template,       // the template alone
  LastTime,       // the last record's value, 6 decimals, followed by "sTE"
  LastField,      // the last record's value with ruleDecimals, when there is one
  VisibleWidest,  // the widest value of the rows in view, 6 decimals
};

// Drawing and measuring have separate settings: the relevant value of a sweep is drawn in exponent
// notation with 2 decimals but measured in fixed notation with 6. A column's place in its array is
// also the number c given to the table's value function, so both have to be reordered together.
struct Column {
  const char* title;          // second header row
  const char* group;          // first header row, or null
  const char* widthTemplate;  // measured, never drawn
  Format format;
  int decimals;
  std::int32_t valueLength;  // limit passed with each value
  WidthRule rule;
  int ruleDecimals;
};

// The fields of a table window's block, whatever their order in it.
struct TableFields {
  // These are pointers into the document, so writing through them changes the window's state
  // directly, and they hold only as long as the document does.
  WindowRecord** window;
  double* columnRight;
  std::int32_t* firstRow;
  std::int32_t* visibleRows;
  std::int32_t* scrolledByRows;
  RgbColor* rowColor;    // every row, or the rows of selected records
  RgbColor* otherColor;  // the rows of records not selected; null: one colour for every row
  RgbColor* headerColor;
  RgbColor* backgroundColor;
};

// The functions take the document instead of a window, so counting and reading cells work while
// the window is closed. columnCount has to match the length of columns, since the loops have no
// other bound.
struct TableKind {
  FitWindowKind window;
  int columnCount;
  const Column* columns;
  TableFields (*fields)(FitDocumentState* document);
  std::int32_t (*count)(const FitDocumentState* document);
  // The number of column c of record i (which exists), in the unit shown.
  double (*value)(const FitDocumentState* document, std::int32_t i, int c);
  // Whether record i is selected; null for a table drawn in one colour.
  bool (*selected)(const FitDocumentState* document, std::int32_t i);
  // Printing clips to the printed rows and leaves the screen window alone.
  bool clipPrint;
};

// ---------------------------------------------------------------- Event

constexpr Column kEventColumns[] = {
    {"Sweep", nullptr, "EESweep", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Transition(s)", nullptr, "EEETransitionE", Format::Fixed, 6, 63, WidthRule::LastTime, 6},
    {"Amplitude(pA)", "Pre", "EEEAmplitudeE(pA)", Format::Fixed, 2, 63, WidthRule::Template, 0},
    {"Amplitude(pA)", "Post", "EAmplitudeEEE(pA)", Format::Fixed, 2, 63, WidthRule::Template, 0},
    {"Level", nullptr, "ELevelEE", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Value", "Tag", "TagValueEEE", Format::Fixed, 4, 31, WidthRule::Template, 0},
};

// The null otherColor goes with the null selection function of this table; DrawRow reads
// otherColor only when there is such a function.
TableFields EventFields(FitDocumentState* d) {
  FitEventWindowState& s = d->eventWindow;
  return {&s.window,    s.columnRight, &s.firstRow,     &s.visibleRows,     &s.scrolledByRows,
          &s.eventColor, nullptr,      &s.headerColor, &s.backgroundColor};
}
std::int32_t EventCount(const FitDocumentState* d) { return d->events.count; }
// Column numbers follow kEventColumns. Amplitudes are scaled to pA here, so measuring and drawing
// see the same number: 3e-12 is returned as about 3.
double EventValue(const FitDocumentState* d, std::int32_t i, int c) {
  const FitEventRecord* e = GetFitEventRecord(&d->events, i);
  switch (c) {
    case 0: return e->sweep;
    case 1: return e->time;
    case 2: return e->preAmplitude / 1e-12;
    case 3: return e->postAmplitude / 1e-12;
    case 4: return e->level;
    default: return e->tagValue;
  }
}

// ---------------------------------------------------------------- Level

constexpr Column kLevelColumns[] = {
    {"Sweep", nullptr, "SweepE", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Transition(s)", nullptr, "TransitionEEE(s)", Format::Fixed, 6, 63, WidthRule::LastTime, 6},
    {"Duration(s)", nullptr, "EEEDurationEE", Format::Fixed, 6, 63, WidthRule::Template, 0},
    {"Amplitude(pA)", "Pre", "PreAmplitude(pA)", Format::Fixed, 2, 63, WidthRule::Template, 0},
    {"Amplitude(pA)", "Post", "PostAmplitude(pA)", Format::Fixed, 2, 63, WidthRule::Template, 0},
    {"Amplitude(pA)", nullptr, "EEEAmplitudeE(pA)", Format::Fixed, 2, 63, WidthRule::Template, 0},
    {"Level", nullptr, "ELevelEE", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Value", "Tag", "TagValueEEE", Format::Fixed, 4, 31, WidthRule::Template, 0},
};

// The initialiser goes by position, so its order has to follow TableFields and not the window
// state.
TableFields LevelFields(FitDocumentState* d) {
  LevelWindowState& s = d->levelWindow;
  return {&s.window,        s.columnRight,       &s.firstRow,    &s.visibleRows,     &s.scrolledByRows,
          &s.selectedColor, &s.unselectedColor, &s.headerColor, &s.backgroundColor};
}
std::int32_t LevelCount(const FitDocumentState* d) { return d->levels.count; }
// Column numbers follow kLevelColumns, with the last one as the default case. The index is not
// checked; callers keep it within 0 to count - 1.
double LevelValue(const FitDocumentState* d, std::int32_t i, int c) {
  const LevelRecord* l = GetLevelRecord(&d->levels, i);
  switch (c) {
    case 0: return l->sweep;
    case 1: return l->startTime;
    case 2: return l->duration;
    case 3: return l->preAmplitude / 1e-12;
    case 4: return l->postAmplitude / 1e-12;
    case 5: return l->amplitude / 1e-12;
    case 6: return l->level;
    default: return l->tagValue;
  }
}
// Only the Level set's flag word decides.
bool LevelSelected(const FitDocumentState* d, std::int32_t i) { return GetLevelRecord(&d->levels, i)->levelFlags == 0; }

// ---------------------------------------------------------------- Sweep

constexpr Column kSweepColumns[] = {
    {"Index", nullptr, "EIndexE", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"File", nullptr, "EFileE", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Sweep", nullptr, "ESweep", Format::Integer, 0, 31, WidthRule::Template, 0},
    {"Start Time(s)", nullptr, "EEEStartTimeEs", Format::Fixed, 6, 31, WidthRule::LastField, 6},
    {"Duration(s)", nullptr, "EEEDurationEs", Format::Fixed, 6, 31, WidthRule::VisibleWidest, 6},
    {"Start(s)", "Relevant", "RelevantStartEs", Format::Fixed, 6, 31, WidthRule::LastField, 6},
    {"End(s)", "Relevant", "RelevantEndEEEs", Format::Fixed, 6, 31, WidthRule::LastField, 6},
    {"Value", "Relevant", "RelevantValue", Format::Exponent, 2, 31, WidthRule::LastField, 6},
    {"Value", "Tag", "TagValueEEEE", Format::Fixed, 4, 31, WidthRule::LastField, 4},
};

TableFields SweepFields(FitDocumentState* d) {
  FitSweepWindowState& s = d->sweepWindow;
  return {&s.window,        s.columnRight,       &s.firstRow,    &s.visibleRows,     &s.scrolledByRows,
          &s.selectedColor, &s.unselectedColor, &s.headerColor, &s.backgroundColor};
}
std::int32_t SweepCount(const FitDocumentState* d) { return d->sweeps.count; }
// The record is fetched for the index column too, so i has to name an existing record whatever the
// column.
double SweepValue(const FitDocumentState* d, std::int32_t i, int c) {
  const FitSweepRecord* s = GetFitSweepRecord(&d->sweeps, i);
  switch (c) {
    case 0: return i + 1.0;  // the position in the table, whatever the sweep numbers
    case 1: return s->file;
    case 2: return s->sweepNumber;
    case 3: return s->startTime;
    case 4: return s->duration;
    case 5: return s->relevantStart;
    case 6: return s->relevantEnd;
    case 7: return s->relevantValue;
    default: return s->tagValue;
  }
}
// Any flag set takes the sweep out of the selection and gives its row the other colour.
bool SweepSelected(const FitDocumentState* d, std::int32_t i) { return GetFitSweepRecord(&d->sweeps, i)->flags == 0; }

// Kind indexes this array with the value of FitTableId, so the entries have to stand in the order
// of that enumeration.
const TableKind kTables[] = {
    {FitWindowKind::Event, 6, kEventColumns, EventFields, EventCount, EventValue, nullptr, false},
    {FitWindowKind::Level, 8, kLevelColumns, LevelFields, LevelCount, LevelValue, LevelSelected, false},
    {FitWindowKind::Sweep, 9, kSweepColumns, SweepFields, SweepCount, SweepValue, SweepSelected, true},
};

const TableKind& Kind(FitTableId table) { return kTables[static_cast<int>(table)]; }

// ---------------------------------------------------------------- texts

void FormatNumber(double value, Format format, int decimals, char* text) {
  switch (format) {
    case Format::Integer:
      // Cells travel as double, which holds every 32-bit integer exactly, so integer columns lose
      // nothing on the way here.
      FormatInteger(static_cast<std::int32_t>(value), text);
      break;
    case Format::Fixed:
      FormatDouble(value, decimals, "f", text, kCellSize);
      break;
    case Format::Exponent:
      FormatDouble(value, decimals, "E", text, kCellSize);
      break;
  }
}

// ---------------------------------------------------------------- measuring

void Measure(FitDocumentState* d, const TableKind& kind, const ColumnRuler& measure, int left, double* columnRight) {
  // Fills columnRight with running sums from left. For the rule that follows the rows in view,
  // firstRow and visibleRows have to be up to date before the call.
  const TableFields f = kind.fields(d);
  const std::int32_t count = kind.count(d);
  // FormatDouble is limited to kCellSize including the terminator, so the four extra characters
  // leave room for the appended "sTE".
  char text[kCellSize + 4];
  double right = left;
  for (int c = 0; c < kind.columnCount; ++c) {
    const Column& col = kind.columns[c];
    int width = measure.Width(col.widthTemplate);
    switch (col.rule) {
      case WidthRule::Template:
        break;
      case WidthRule::LastTime:
        // An empty table measures just the suffix, so the text has to be a valid empty string
        // before the append.
        text[0] = '\0';
        // Only the last record is formatted, so the cost does not grow with the table. A last time
        // of 12.5 is measured as "12.500000sTE".
        if (count > 0) FormatNumber(kind.value(d, count - 1, c), Format::Fixed, col.ruleDecimals, text);
        std::strcat(text, "sTE");
        width = std::max(width, measure.Width(text));
        break;
      case WidthRule::LastField:
        // Without records the template alone sets the width.
        if (count > 0) {
          FormatNumber(kind.value(d, count - 1, c), Format::Fixed, col.ruleDecimals, text);
          width = std::max(width, measure.Width(text));
        }
        break;
      case WidthRule::VisibleWidest:
        for (std::int32_t k = 0; k < *f.visibleRows; ++k) {
          const std::int32_t i = *f.firstRow + k;
          // Near the end of the table fewer records remain than rows fit. With 50 records, first
          // row 45 and 10 visible rows, the loop stops after five.
          if (i < 0 || i >= count) break;
          FormatNumber(kind.value(d, i, c), Format::Fixed, col.ruleDecimals, text);
          width = std::max(width, measure.Width(text));
        }
        break;
    }
    // The template goes along with the chosen width because the ruler may treat the two
    // differently; the result is added as a double, without rounding here.
    right += measure.Column(col.widthTemplate, width);
    columnRight[c] = right;
  }
}

// Tells whether scrolling alone can change the column edges. Of the three tables this holds for
// Sweep, through its duration column.
bool HasVisibleWidthRule(const TableKind& kind) {
  for (int c = 0; c < kind.columnCount; ++c)
    if (kind.columns[c].rule == WidthRule::VisibleWidest) return true;
  return false;
}

// ---------------------------------------------------------------- drawing

void SetColor(FitDocumentState* d, const FitOutputBackEnd* backEnd, RgbColor color) {
  backEnd->SetFitDrawColor(&d->outputDevice, " k", 2, color);
}

void DrawHeader(FitDocumentState* d, const TableKind& kind, const FitOutputBackEnd* backEnd, double baseline,
                double rowHeight) {
  const TableFields f = kind.fields(d);
  SetColor(d, backEnd, *f.headerColor);
  for (int c = 0; c < kind.columnCount; ++c) {
    // Columns without a group leave their place in the first header row empty; their title still
    // appears in the second.
    if (kind.columns[c].group == nullptr) continue;
    backEnd->DrawFitLabel(&d->outputDevice, f.columnRight[c], baseline, 2, kind.columns[c].group, kHeaderLength);
  }
  for (int c = 0; c < kind.columnCount; ++c) {
    backEnd->DrawFitLabel(&d->outputDevice, f.columnRight[c], baseline + rowHeight, 2, kind.columns[c].title,
                          kHeaderLength);
  }
}

// Record i on the baseline; a table of selected and other records sets the
// row's colour itself.
void DrawRow(FitDocumentState* d, const TableKind& kind, const FitOutputBackEnd* backEnd, std::int32_t i,
             double baseline) {
  const TableFields f = kind.fields(d);
  // With a selection function the colour is set for each row, so rows can be drawn singly and in
  // any order, as ShiftBody does.
  if (kind.selected != nullptr) SetColor(d, backEnd, kind.selected(d, i) ? *f.rowColor : *f.otherColor);
  char text[kCellSize];
  for (int c = 0; c < kind.columnCount; ++c) {
    const Column& col = kind.columns[c];
    // The buffer is reused from cell to cell, so each text has to be drawn before the next one is
    // formatted.
    FormatNumber(kind.value(d, i, c), col.format, col.decimals, text);
    backEnd->DrawFitLabel(&d->outputDevice, f.columnRight[c], baseline, 2, text, col.valueLength);
  }
}

// The colour of a table drawn in one colour, set once before its rows.
void SetSingleRowColor(FitDocumentState* d, const TableKind& kind, const FitOutputBackEnd* backEnd) {
  if (kind.selected == nullptr) SetColor(d, backEnd, *kind.fields(d).rowColor);
}

void DrawRows(FitDocumentState* d, const TableKind& kind, const FitOutputBackEnd* backEnd, double firstBaseline,
              double rowHeight) {
  // Rows go by slot: slot k shows record firstRow + k on the baseline firstBaseline + k *
  // rowHeight. Slots past the last record stay empty.
  const TableFields f = kind.fields(d);
  const std::int32_t count = kind.count(d);
  SetSingleRowColor(d, kind, backEnd);
  for (std::int32_t k = 0; k < *f.visibleRows; ++k) {
    const std::int32_t i = *f.firstRow + k;
    // The status is tested before each row, so a device that fails part way gets no more rows.
    if (i < 0 || i >= count || d->outputDevice.status != 0) break;
    DrawRow(d, kind, backEnd, i, firstBaseline + k * rowHeight);
  }
}

void DrawTable(FitDocumentState* d, const TableKind& kind, const FitOutputBackEnd* backEnd, double headerBaseline,
               double firstBaseline, double rowHeight) {
  DrawHeader(d, kind, backEnd, headerBaseline, rowHeight);
  // A failure in the header leaves out the rows; the caller finds the reason in the device status.
  if (d->outputDevice.status == 0) DrawRows(d, kind, backEnd, firstBaseline, rowHeight);
}

// ---------------------------------------------------------------- geometry

struct RowMetrics {
  int ascent;
  int height;
};

RowMetrics MetricsOf(DrawingRecord* drawing) {
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(drawing, &ascent, &descent, &leading);
  return RowMetrics{ascent, ascent + descent + leading};
}

// The band of the value rows below the header.
WindowRect BodyOf(const WindowRect& client, const RowMetrics& m, std::int32_t visibleRows) {
  // The first value baseline lies three row heights below the client's top, and its row begins one
  // ascent above that. With top 0, ascent 12 and height 16 the body starts at 36, and ten rows end
  // at 196.
  const int top = client.top + 3 * m.height - m.ascent;
  return WindowRect{client.left, top, client.right, top + visibleRows * m.height};
}

// Any record may stand at the top, so 50 records allow first rows 0 to 49, the last with one
// filled row. An empty table gives 0 and not -1, which keeps the bounds of the clamps in order.
std::int32_t LastFirstRow(const TableKind& kind, FitDocumentState* d) { return std::max(kind.count(d) - 1, 0); }

// A first row beyond the last record (a shorter table was loaded) moves back
// to the last record, so the body never stays empty.
void ClampFirstRow(const TableKind& kind, FitDocumentState* d) {
  std::int32_t* first = kind.fields(d).firstRow;
  *first = std::clamp(*first, 0, LastFirstRow(kind, d));
}

// The window's own context as the output device's drawing record, with the
// screen font of painting.
RowMetrics BeginScreenDrawing(FitDocumentState* d, WindowRecord* window) {
  // Uses the shared output device record, so no other output may run on it before
  // EndScreenDrawing. The font is set before the metrics are read, as these belong to the font.
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  BeginWindowDrawing(window, dr);
  SetUpDrawingRecord(dr);
  SetFontSize(dr, FitScreenFontSize(d, dr));
  return MetricsOf(dr);
}

void EndScreenDrawing(FitDocumentState* d, WindowRecord* window) {
  // Undoes BeginScreenDrawing in reverse: the record is restored while the window's context is
  // still held, then the context is given back.
  RestoreDrawingRecord(&d->outputDevice.drawingRecord);
  EndWindowDrawing(window, &d->outputDevice.drawingRecord);
}

// ---------------------------------------------------------------- scrolling

// Moves the body's pixels by n rows (n > 0: up) and draws the rows that
// come into view, in the colours a paint gives them.
void ShiftBody(FitDocumentState* d, const TableKind& kind, WindowRecord* window, const WindowRect& body,
               const RowMetrics& m, std::int32_t n) {
  // Expects firstRow to hold its new value already, and fewer rows to move than the body shows, so
  // that the uncovered band lies inside it.
  const TableFields f = kind.fields(d);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  const std::int32_t visible = *f.visibleRows;
  const std::int32_t count = kind.count(d);
  const std::int32_t rows = n > 0 ? n : -n;
  ScrollDrawingRect(dr, &body, -n * m.height);
  // Keeps the new rows inside the body, so no part of a text reaches the header or the strip below
  // the last whole row.
  SetClipRect(dr, body.left, body.top, body.right, body.bottom);
  SetBackgroundColor(dr, *f.backgroundColor);
  if (n > 0)
    EraseRect(dr, body.left, body.top + (visible - rows) * m.height, body.right, body.bottom);
  else
    EraseRect(dr, body.left, body.top, body.right, body.top + rows * m.height);
  d->outputDevice.status = 0;
  // A table in one colour gets it here, because DrawRow sets a colour only for tables with a
  // selection.
  SetSingleRowColor(d, kind, &d->gdiBackEnd);
  for (std::int32_t k = rows; k >= 1; --k) {
    // Walks the uncovered slots. With 10 visible rows, n = 2 gives slots 8 and 9 at the bottom,
    // while n = -2 gives slots 1 and 0 at the top.
    const std::int32_t slot = n > 0 ? visible - k : k - 1;
    const std::int32_t i = *f.firstRow + slot;
    // A slot past the last record keeps the erased background.
    if (i < 0 || i >= count) continue;
    // The same baseline a full paint gives this slot, so shifted and new rows line up.
    DrawRow(d, kind, &d->gdiBackEnd, i, body.top + m.ascent + slot * m.height);
  }
  ResetClipRect(dr);
  SetScrollBarPosition(window, ScrollBarVertical, *f.firstRow);
}

void ScrollRows(WindowRecord* window, const TableKind& kind, std::int32_t n) {
  // A request stopped at either end of the table moves nothing and needs no drawing.
  if (n == 0) return;
  FitDocumentState* d = FitDocumentOf(window);
  const TableFields f = kind.fields(d);
  // From here on the window's context is held, and each way out has to pass EndScreenDrawing.
  const RowMetrics m = BeginScreenDrawing(d, window);
  WindowRect client;
  GetClientBounds(window, &client);
  const WindowRect body = BodyOf(client, m, *f.visibleRows);
  // Integer half of the visible rows: with 10, a move of 4 shifts pixels and a move of 5 redraws
  // the body. With one visible row or none the half is 0, so no pixels are shifted.
  const std::int32_t half = *f.visibleRows / 2;
  bool columnsMoved = false;
  if (HasVisibleWidthRule(kind)) {
    // A column whose width follows the rows in view may change with them;
    // then the moved pixels no longer line up and the whole window is drawn.
    double measured[kMaxColumns];
    // Goes to a local array, so the edges of the last measurement stay available for the
    // comparison. Font and left edge are those of painting, so unchanged texts give equal numbers
    // and an exact comparison works.
    Measure(d, kind, RulerOn(&d->outputDevice.drawingRecord), client.left, measured);
    columnsMoved = !std::equal(measured, measured + kind.columnCount, f.columnRight);
  }
  const std::int32_t rows = n > 0 ? n : -n;
  if (columnsMoved) {
    // The context is given back before the refresh is asked for.
    EndScreenDrawing(d, window);
    RefreshFitWindow(kind.window, window);
    return;
  }
  if (rows >= half) {
    // Marks just the body, since the header does not depend on the first row; the position is set
    // here because ShiftBody, which sets it otherwise, is not called.
    InvalidateWindowArea(window, body.left, body.top, body.right, body.bottom);
    SetScrollBarPosition(window, ScrollBarVertical, *f.firstRow);
  } else {
    ShiftBody(d, kind, window, body, m, n);
  }
  EndScreenDrawing(d, window);
}

void MoveFirstRow(WindowRecord* window, const TableKind& kind, std::int32_t wanted) {
  FitDocumentState* d = FitDocumentOf(window);
  const TableFields f = kind.fields(d);
  // The old value is needed for the distance actually moved. With 50 records, first row 48 and a
  // wanted row of 57, the clamp gives 49 and the body moves by 1, not 9.
  const std::int32_t old = *f.firstRow;
  *f.firstRow = std::clamp(wanted, 0, LastFirstRow(kind, d));
  *f.scrolledByRows = 1;
  // Called after the new first row is stored, because measuring and drawing the uncovered rows
  // read it from the state.
  ScrollRows(window, kind, *f.firstRow - old);
}

// A page keeps one row of the previous view. The lower bound matters when no row is visible: -1
// would turn a page down into a step up.
std::int32_t PageRows(const TableFields& f) { return std::max(*f.visibleRows - 1, 0); }

// The slot functions receive just a window and a bar, so the table comes in as a template
// parameter. Their targets may lie outside the table, since MoveFirstRow clamps them.
template <FitTableId T>
void LineUpSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  MoveFirstRow(w, Kind(T), *Kind(T).fields(FitDocumentOf(w)).firstRow - 1);
}
// With 10 visible rows the first row goes back by 9, so the old top row becomes the bottom one
// unless the start of the table is reached first.
template <FitTableId T>
void PageUpSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  const TableFields f = Kind(T).fields(FitDocumentOf(w));
  MoveFirstRow(w, Kind(T), *f.firstRow - PageRows(f));
}
// Goes through MoveFirstRow like the single steps, so a short way to the start is still shifted
// and a long one redrawn.
template <FitTableId T>
void ToStartSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  MoveFirstRow(w, Kind(T), 0);
}
template <FitTableId T>
void ToEndSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  // Puts the last record at the top of the body. For an empty table the target is -1, which the
  // clamp turns into 0.
  MoveFirstRow(w, Kind(T), Kind(T).count(FitDocumentOf(w)) - 1);
}
// The mirror of a page up: the old bottom row becomes the top one, as far as there are records.
template <FitTableId T>
void PageDownSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  const TableFields f = Kind(T).fields(FitDocumentOf(w));
  MoveFirstRow(w, Kind(T), *f.firstRow + PageRows(f));
}
// At the last record the clamp leaves the first row as it is, and ScrollRows returns without
// drawing.
template <FitTableId T>
void LineDownSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  MoveFirstRow(w, Kind(T), *Kind(T).fields(FitDocumentOf(w)).firstRow + 1);
}
// A scroll sequence without a row move was a thumb drag: the table jumps to
// the thumb when it is released.
template <FitTableId T>
void BeginScrollSlot(WindowRecord* w, int bar) {
  if (bar == ScrollBarVertical) *Kind(T).fields(FitDocumentOf(w)).scrolledByRows = 0;
}
// Relies on BeginScrollSlot having cleared the flag and on MoveFirstRow setting it, even for a
// move the clamp reduced to nothing.
template <FitTableId T>
void EndScrollSlot(WindowRecord* w, int bar) {
  if (bar != ScrollBarVertical) return;
  FitDocumentState* d = FitDocumentOf(w);
  const TableFields f = Kind(T).fields(d);
  // The rows have already moved by steps, so the thumb's position must not be applied on top of
  // that.
  if (*f.scrolledByRows != 0) return;
  *f.firstRow = std::clamp(GetScrollBarPosition(w, ScrollBarVertical), 0, LastFirstRow(Kind(T), d));
  // A jump has no known distance to shift pixels by, so the whole window is refreshed.
  RefreshFitWindow(Kind(T).window, w);
}
// Needs nothing from the table, so one plain function serves all three windows.
int KeyDownSlot(WindowRecord* w, int virtualKey) { return HandleScrollKey(w, virtualKey); }

// Connects the scroll and key slots to one table; other entries of the type table are left as they
// are.
template <FitTableId T>
void FillTableSlots(WindowTypeTable* t) {
  t->OnBeginScroll = BeginScrollSlot<T>;
  t->OnScrollLineUp = LineUpSlot<T>;
  t->OnScrollPageUp = PageUpSlot<T>;
  t->OnScrollToStart = ToStartSlot<T>;
  t->OnScrollToEnd = ToEndSlot<T>;
  t->OnScrollPageDown = PageDownSlot<T>;
  t->OnScrollLineDown = LineDownSlot<T>;
  t->OnEndScroll = EndScrollSlot<T>;
  t->OnKeyDown = KeyDownSlot;
}

// ---------------------------------------------------------------- outputs
// Every output other than the screen uses the export font size and shows the
// rows the window showed at its last paint.

RowMetrics MeasureOnWindow(FitDocumentState* d, const TableKind& kind, int left, OutputFontSizes sizes) {
  // Overwrites the screen's column edges with those for the given font sizes. With a closed window
  // the edges stay as they were and the metrics are zero.
  WindowRecord* window = *kind.fields(d).window;
  if (window == nullptr) return RowMetrics{0, 0};
  OutputColumnRuler measure(window, sizes);
  Measure(d, kind, measure.ruler(), left, kind.fields(d).columnRight);
  return MetricsOf(measure.layout());
}

}  // namespace

// ---------------------------------------------------------------- generic

void InitFitTableWindowState(FitDocumentState* document, FitTableId table) {
  // The colours are set by name for each table, because the field names of the window states
  // differ; the fields common to all windows are cleared below the switch.
  switch (table) {
    case FitTableId::Event: {
      FitEventWindowState& s = document->eventWindow;
      s.eventColor = kBlack;
      s.headerColor = kBlue;
      s.backgroundColor = kWhite;
      break;
    }
    case FitTableId::Level: {
      LevelWindowState& s = document->levelWindow;
      s.selectedColor = kBlack;
      s.unselectedColor = kGrey;
      s.headerColor = kBlue;
      s.backgroundColor = kWhite;
      break;
    }
    case FitTableId::Sweep: {
      FitSweepWindowState& s = document->sweepWindow;
      s.selectedColor = kBlack;
      s.unselectedColor = kGrey;
      s.headerColor = kBlue;
      s.backgroundColor = kWhite;
      break;
    }
  }
  // Marks the window as closed, without a saved place and without a pending redraw. A window
  // pointer left over here would make UpdateFitTableScrollRange address a window that is not open.
  const FitWindowFields common = FitWindowFieldsOf(document, Kind(table).window);
  *common.window = nullptr;
  *common.savedRect = WindowRect{0, 0, 0, 0};
  *common.redrawPending = 0;
  *Kind(table).fields(document).firstRow = 0;
}

void OpenFitTableWindow(WindowRecord* caller, FitTableId table) { OpenFitWindow(caller, Kind(table).window); }

void UpdateFitTableScrollRange(WindowRecord* record, FitTableId table) {
  // The record serves to find the document; the scroll bar addressed below is that of the table's
  // own window.
  if (record == nullptr) return;
  FitDocumentState* d = FitDocumentOf(record);
  const TableKind& kind = Kind(table);
  // Done before the window test, so a table that became shorter corrects its first row even while
  // the window is closed.
  ClampFirstRow(kind, d);
  const TableFields f = kind.fields(d);
  if (*f.window == nullptr) return;
  // The range runs over possible first rows: 50 records give 0 to 49, an empty table 0 to 0.
  SetScrollBarRange(*f.window, ScrollBarVertical, 0, LastFirstRow(kind, d));
  SetScrollBarPosition(*f.window, ScrollBarVertical, *f.firstRow);
}

void MeasureFitTableColumns(FitDocumentState* document, FitTableId table, DrawingRecord* drawing, int left) {
  // Stores the edges in the window's state, where the next DrawFitTable finds them.
  Measure(document, Kind(table), RulerOn(drawing), left, Kind(table).fields(document).columnRight);
}

// Draws with the edges, first row and visible rows held in the state, so MeasureFitTableColumns
// has to run first for the font in use.
void DrawFitTable(FitDocumentState* document, FitTableId table, const FitOutputBackEnd* backEnd,
                  double headerBaseline, double firstBaseline, double rowHeight) {
  DrawTable(document, Kind(table), backEnd, headerBaseline, firstBaseline, rowHeight);
}

void PaintFitTableWindow(FitTableId table, WindowRecord* window, DrawingRecord* paint) {
  FitDocumentState* d = FitDocumentOf(window);
  const TableKind& kind = Kind(table);
  const TableFields f = kind.fields(d);
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *paint;
  // The device works on a copy of the paint record, and RestoreDrawingRecord at the end undoes
  // this call.
  SetUpDrawingRecord(dr);
  // The record count may have changed since the last paint, and the scroll bar, the widths and the
  // rows below all use the first row.
  ClampFirstRow(kind, d);
  SetScrollBarPosition(window, ScrollBarVertical, *f.firstRow);
  SetFontSize(dr, FitScreenFontSize(d, dr));
  const RowMetrics m = MetricsOf(dr);
  WindowRect client;
  GetClientBounds(window, &client);
  // The background colour has to be set before the erase that uses it.
  SetBackgroundColor(dr, *f.backgroundColor);
  EraseRect(dr, client.left, client.top, client.right, client.bottom);
  // Whole value rows below the header; none when the client is too short.
  *f.visibleRows = m.height > 0 ? std::max((client.bottom - (client.top + 3 * m.height) + m.ascent) / m.height, 0) : 0;
  // Follows the assignment of visibleRows because a column may be as wide as the widest value in
  // view. For a client of 0 to 200, ascent 12 and height 16, that is 164 / 16 = 10 rows.
  Measure(d, kind, RulerOn(dr), client.left, f.columnRight);
  d->outputDevice.status = 0;
  const WindowRect body = BodyOf(client, m, *f.visibleRows);
  // Clips at the end of the last whole row, 196 in a client 200 high with ten rows of 16 from 36,
  // which leaves the rest of the client as background.
  SetClipRect(dr, client.left, client.top, client.right, body.bottom);
  DrawTable(d, kind, &d->gdiBackEnd, client.top + m.ascent, client.top + 3 * m.height, m.height);
  ResetClipRect(dr);
  RestoreDrawingRecord(dr);
}

PictureRecord* RenderFitTableWindowMetafile(FitDocumentState* document, FitTableId table) {
  FitDocumentState* d = document;
  const TableKind& kind = Kind(table);
  const TableFields f = kind.fields(d);
  const WindowRect& r = d->exportRect;
  d->outputDevice.status = 0;
  // Measured on the window before the picture begins, since the picture's device cannot measure.
  const RowMetrics m = MeasureOnWindow(d, kind, r.left, {d->exportFontSize, d->exportFontSize});
  // A picture's device measures no text, so each column's texts start where
  // the previous column ends: the edges move one column to the right.
  for (int c = kind.columnCount - 1; c >= 1; --c) f.columnRight[c] = f.columnRight[c - 1];
  // The loop above runs from the last column down so that each edge is read before it is
  // overwritten: 50, 110, 170 becomes 0, 50, 110. The moved edges stay in the state until the next
  // measurement.
  f.columnRight[0] = 0;
  const FitPictureSetup setup{FitPicturePen::None, 0, true};
  PictureRecord* picture = BeginFitExportPicture(d, setup);
  // Without a picture there is nothing to draw on or to end; the null is passed on to the caller.
  if (picture == nullptr) return nullptr;
  DrawTable(d, kind, &d->gdiBackEnd, r.top + m.ascent, r.top + 3 * m.height, m.height);
  return EndFitExportPicture(d, setup, picture);
}

void PrintFitTableWindow(FitDocumentState* document, FitTableId table, DrawingRecord* printer) {
  FitDocumentState* d = document;
  const TableKind& kind = Kind(table);
  const TableFields f = kind.fields(d);
  const WindowRect& r = d->exportRect;
  DrawingRecord* dr = &d->outputDevice.drawingRecord;
  *dr = *printer;
  // The font size follows the set-up and comes before the metrics, which are those of the
  // printer's font and not of the screen.
  SetUpDrawingRecord(dr);
  SetFontSize(dr, d->exportFontSize);
  int ascent = 0, descent = 0, leading = 0;
  GetFontAscentDescent(dr, &ascent, &descent, &leading);
  // A font without leading gets a fifth of its height, rounded down: ascent 40 and descent 12 give
  // 10 and a row height of 62.
  if (leading == 0) leading = static_cast<int>(std::trunc(0.2 * (ascent + descent)));
  const int h = ascent + descent + leading;
  d->outputDevice.status = 0;
  {
    // The ruler is confined to this block, so it is gone before clipping and drawing use the same
    // record.
    OutputColumnRuler measure(*f.window, d->fontSize, dr);
    Measure(d, kind, measure.ruler(), r.left, f.columnRight);
  }
  // The lower edge is that of the body in the printer's row height, for as many rows as the window
  // showed at its last paint.
  if (kind.clipPrint) SetClipRect(dr, r.left, r.top, r.right, r.top + 3 * h - ascent + *f.visibleRows * h);
  DrawTable(d, kind, &d->gdiBackEnd, r.top + ascent, r.top + 3 * h, h);
  if (kind.clipPrint) ResetClipRect(dr);
  RestoreDrawingRecord(dr);
  // Printing left the printer's column edges in the state. Event and Level do not compare edges
  // when they scroll, so a repaint has to measure the screen's again; Sweep notices the difference
  // in ScrollRows.
  if (!kind.clipPrint) RefreshFitWindow(kind.window, *f.window);
}

std::int32_t DrawFitTableWindowForExport(FitDocumentState* document, FitTableId table,
                                         const FitOutputBackEnd* backEnd, const WindowRect* rect) {
  FitDocumentState* d = document;
  const TableKind& kind = Kind(table);
  // The address of the back end tells whether the layout sizes are wanted for EPS; the rows and
  // columns are then laid out from what the window's ruler measures.
  const RowMetrics m = MeasureOnWindow(
      d, kind, rect->left, LayoutFontSizesForOutput(d->exportFontSize, d->outputDevice.scale, backEnd == &d->epsBackEnd));
  // Cleared before the clip is begun, so that a failure there also stops the rows and reaches the
  // caller through the returned status.
  d->outputDevice.status = 0;
  backEnd->BeginFitClip(&d->outputDevice, rect->left, rect->top, rect->right, rect->bottom);
  DrawTable(d, kind, backEnd, rect->top + m.ascent, rect->top + 3 * m.height, m.height);
  return d->outputDevice.status;
}

// Positive n moves towards the end of the table. The move counts as a row move, so a scroll
// sequence around it does not jump to the thumb when it ends.
void ScrollFitTableRows(WindowRecord* window, FitTableId table, std::int32_t n) {
  MoveFirstRow(window, Kind(table), *Kind(table).fields(FitDocumentOf(window)).firstRow + n);
}

// ---------------------------------------------------------------- Event

void InitFitEventWindowState(FitDocumentState* d) { InitFitTableWindowState(d, FitTableId::Event); }
void OpenFitEventWindow(WindowRecord* caller) { OpenFitTableWindow(caller, FitTableId::Event); }
// Closing and refreshing need no table description and go straight to the shared window functions
// with the window kind.
void DestroyFitEventWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::Event, w); }
void RefreshFitEventWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::Event, w); }
void RedrawFitEventWindowIfPending(FitDocumentState* d) { RedrawFitWindowIfPending(FitWindowKind::Event, d); }
bool IsFitEventWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::Event, w); }
void PaintFitEventWindow(WindowRecord* w, DrawingRecord* paint) { PaintFitTableWindow(FitTableId::Event, w, paint); }
void DrawFitEventTable(FitDocumentState* d, const FitOutputBackEnd* b, double header, double first, double h) {
  DrawFitTable(d, FitTableId::Event, b, header, first, h);
}
void MeasureFitEventColumns(FitDocumentState* d, DrawingRecord* dr, int left) {
  MeasureFitTableColumns(d, FitTableId::Event, dr, left);
}
PictureRecord* RenderFitEventWindowMetafile(FitDocumentState* d) {
  return RenderFitTableWindowMetafile(d, FitTableId::Event);
}
void PrintFitEventWindow(FitDocumentState* d, DrawingRecord* p) { PrintFitTableWindow(d, FitTableId::Event, p); }
std::int32_t DrawFitEventWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* r) {
  return DrawFitTableWindowForExport(d, FitTableId::Event, b, r);
}
int ChooseFitEventColor(FitDocumentState* d, int item, RgbColor* result) {
  return ChooseFitWindowColor(d, FitWindowKind::Event, item, result);
}
void FillFitEventWindowSlots(WindowTypeTable* t) { FillTableSlots<FitTableId::Event>(t); }
// Gives the opened window a scroll range for the records the table already holds.
void FinishFitEventWindowOpen(WindowRecord* w) { UpdateFitTableScrollRange(w, FitTableId::Event); }

// ---------------------------------------------------------------- Level

void InitLevelWindowState(FitDocumentState* d) { InitFitTableWindowState(d, FitTableId::Level); }
void OpenLevelWindow(WindowRecord* caller) { OpenFitTableWindow(caller, FitTableId::Level); }
// Takes FitWindowKind where the drawing wrappers take FitTableId; the two enumerations are linked
// by the window field of the table entry.
void DestroyLevelWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::Level, w); }
void RefreshLevelWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::Level, w); }
void RedrawLevelWindowIfPending(FitDocumentState* d) { RedrawFitWindowIfPending(FitWindowKind::Level, d); }
bool IsLevelWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::Level, w); }
void PaintLevelWindow(WindowRecord* w, DrawingRecord* paint) { PaintFitTableWindow(FitTableId::Level, w, paint); }
void DrawLevelTable(FitDocumentState* d, const FitOutputBackEnd* b, double header, double first, double h) {
  DrawFitTable(d, FitTableId::Level, b, header, first, h);
}
void MeasureLevelColumns(FitDocumentState* d, DrawingRecord* dr, int left) {
  MeasureFitTableColumns(d, FitTableId::Level, dr, left);
}
PictureRecord* RenderLevelWindowMetafile(FitDocumentState* d) {
  return RenderFitTableWindowMetafile(d, FitTableId::Level);
}
void PrintLevelWindow(FitDocumentState* d, DrawingRecord* p) { PrintFitTableWindow(d, FitTableId::Level, p); }
std::int32_t DrawLevelWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* r) {
  return DrawFitTableWindowForExport(d, FitTableId::Level, b, r);
}
int ChooseLevelColor(FitDocumentState* d, int item, RgbColor* result) {
  return ChooseFitWindowColor(d, FitWindowKind::Level, item, result);
}
void FillLevelWindowSlots(WindowTypeTable* t) { FillTableSlots<FitTableId::Level>(t); }
// Also brings a first row kept from a longer table back to the last record.
void FinishLevelWindowOpen(WindowRecord* w) { UpdateFitTableScrollRange(w, FitTableId::Level); }

// ---------------------------------------------------------------- Sweep

void InitFitSweepWindowState(FitDocumentState* d) { InitFitTableWindowState(d, FitTableId::Sweep); }
// The caller is a window of the document and not the Sweep window itself, which is found through
// the window kind.
void OpenFitSweepWindow(WindowRecord* caller) { OpenFitTableWindow(caller, FitTableId::Sweep); }
void DestroyFitSweepWindow(WindowRecord* w) { DestroyFitWindow(FitWindowKind::Sweep, w); }
void RefreshFitSweepWindow(WindowRecord* w) { RefreshFitWindow(FitWindowKind::Sweep, w); }
void RedrawFitSweepWindowIfPending(FitDocumentState* d) { RedrawFitWindowIfPending(FitWindowKind::Sweep, d); }
bool IsFitSweepWindow(const WindowRecord* w) { return IsFitWindow(FitWindowKind::Sweep, w); }
void PaintFitSweepWindow(WindowRecord* w, DrawingRecord* paint) { PaintFitTableWindow(FitTableId::Sweep, w, paint); }
void DrawFitSweepTable(FitDocumentState* d, const FitOutputBackEnd* b, double header, double first, double h) {
  DrawFitTable(d, FitTableId::Sweep, b, header, first, h);
}
void MeasureFitSweepColumns(FitDocumentState* d, DrawingRecord* dr, int left) {
  MeasureFitTableColumns(d, FitTableId::Sweep, dr, left);
}
PictureRecord* RenderFitSweepWindowMetafile(FitDocumentState* d) {
  return RenderFitTableWindowMetafile(d, FitTableId::Sweep);
}
void PrintFitSweepWindow(FitDocumentState* d, DrawingRecord* p) { PrintFitTableWindow(d, FitTableId::Sweep, p); }
std::int32_t DrawFitSweepWindowForExport(FitDocumentState* d, const FitOutputBackEnd* b, const WindowRect* r) {
  return DrawFitTableWindowForExport(d, FitTableId::Sweep, b, r);
}
// Passes the item on unchanged, with the window kind to tell whose colours are meant; the return
// value is that of the shared function.
int ChooseFitSweepColor(FitDocumentState* d, int item, RgbColor* result) {
  return ChooseFitWindowColor(d, FitWindowKind::Sweep, item, result);
}
void FillFitSweepWindowSlots(WindowTypeTable* t) { FillTableSlots<FitTableId::Sweep>(t); }
void FinishFitSweepWindowOpen(WindowRecord* w) { UpdateFitTableScrollRange(w, FitTableId::Sweep); }

// ---------------------------------------------------------------- units

void InitFitEventWindowUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a circular set-up ends here instead of recursing.
  done = true;
  InitFitEventTableUnit();
  InitTextScanModule();
}

void InitLevelWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitLevelTableUnit();
  // Also called from the Event and Sweep set-ups, each with a flag of its own, so this module may
  // be asked to initialise up to three times.
  InitTextScanModule();
}

void InitFitSweepWindowUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The record table is set up along with its window, so a caller of this function need not do
  // that separately.
  InitFitSweepTableUnit();
  InitTextScanModule();
}
