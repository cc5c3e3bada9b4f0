// The machinery of the list windows (Events, Dataset, Filelist, Selection):
// a header over rows of equal height, one entry per row, one current entry
// drawn highlighted, scrolling by whole rows, Up and Down stepping the
// current entry, and the same drawing on the screen, a printer, a metafile
// picture and an Illustrator or EPS file. A kind describes itself once in a
// ListWindowKind; everything here works from that description. README.md
// tells how a kind plugs in.
#pragma once

#include <cstdint>

#include "analysis/output_backend.h"
#include "analysis_windows/window_kinds.h"
#include "common/output/column_ruler.h"
#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

struct DocumentState;

// Row metrics of one drawing: the font's ascent, descent and leading, the
// height of a row and the offset from a row box's top to the text baseline.
struct ListMetrics {
  int ascent;
  int descent;
  int leading;
  int rowHeight;
  int baseline;
};

// Where a kind keeps its scrolling fields in its block of the document.
struct ListWindowView {
  std::int32_t* firstVisibleRow;  // entry shown in view row 0; negative: no rows shown
  std::int32_t* visibleRowCount;  // whole rows, set by the layout
  WindowRect* rowArea;            // set by the layout
  std::uint8_t* scrolledByRows;   // a scroll step moved the pixels itself
};

// One list kind. Entries marked "null:" may be left null.
struct ListWindowKind {
  WindowKind kind;
  ListWindowView (*view)(DocumentState* document);
  // The highlight of the current row and the text of the others; the
  // background of rows and window.
  RgbColor (*entriesColor)(DocumentState* document);
  RgbColor (*backgroundColor)(DocumentState* document);
  // Row height = ascent + descent + screenLeadings x leading on the screen
  // (printing always takes two leadings); the baseline lies ascent (+ the
  // leading when baselineWithLeading) below a row's top.
  std::uint8_t screenLeadings;
  std::uint8_t baselineWithLeading;
  // The layout rectangle of print and export: the one given (1) or always
  // the window's client area (0).
  std::uint8_t layoutOnGivenRect;
  // Down at the last entry brings a current entry that lies below the view
  // back into it; Up at the first brings one above the view back.
  std::uint8_t downRevealsCurrent;
  std::uint8_t upRevealsCurrent;
  // The top of the row area below the layout rectangle's top.
  int (*rowTop)(const ListMetrics& metrics);
  // Read from the document at each use, never cached; -1: no current entry.
  std::int32_t (*entryCount)(DocumentState* document);
  std::int32_t (*currentEntry)(DocumentState* document);
  // null: the table is always drawn. Otherwise nothing at all is drawn
  // while it returns false.
  bool (*showsTable)(DocumentState* document);
  // Sets the columns, the row area and the visible row count inside rect,
  // measuring the width templates and the texts a column holds with
  // `measure`; `widen` for print, export and metafile.
  void (*layout)(WindowRecord* window, const ColumnRuler& measure, WindowRect rect, const ListMetrics& metrics,
                 bool widen);
  // The header lines in the header colour (its own setColor).
  void (*drawHeader)(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                     const ListMetrics& metrics);
  // The cells of one entry with their baseline at y; the row box and the
  // text colour are set already.
  void (*drawCells)(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry, double y,
                    const ListMetrics& metrics);
  // The entries Up and Down step to from `current`; -1: none.
  std::int32_t (*previousEntry)(DocumentState* document, std::int32_t current);
  std::int32_t (*nextEntry)(DocumentState* document, std::int32_t current);
  // Makes an entry current with all that goes with it, redraws included.
  void (*chooseEntry)(WindowRecord* window, std::int32_t entry);
  // null: none. Keys the kind takes before Up, Down and scrolling; 1 when taken.
  int (*ownKey)(WindowRecord* window, int virtualKey);
};

// The virtual keys the list windows take themselves.
inline constexpr int kListKeyBackspace = 8;
inline constexpr int kListKeyUp = 38;
inline constexpr int kListKeyDown = 40;
inline constexpr int kListKeyDelete = 46;


// ---------------------------------------------------------------- metrics
// The screen metrics on a drawing record: the document's font size in pixels
// set on it first.
ListMetrics ScreenListMetrics(const ListWindowKind& kind, DocumentState* document, DrawingRecord* drawing);
// Metrics of the font already set: leadings per row and baseline by the kind
// on the screen; on a printer two leadings, a reported leading of 0 becoming
// a fifth of the line; in files (export, metafile) no leading at all.
enum class ListMetricsFor { Screen, Print, File };
ListMetrics MeasureListMetrics(const ListWindowKind& kind, DrawingRecord* drawing, ListMetricsFor use);

// ---------------------------------------------------------------- drawing
void PaintListWindow(const ListWindowKind& kind, WindowRecord* window, DrawingRecord* paint);
// setClip, the header, the rows from firstVisibleRow, clearClip; stops at the
// first non-zero status word.
void DrawListTable(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect,
                   const ListMetrics& metrics);
void DrawListRows(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd,
                  const ListMetrics& metrics);
// Entry `entry` in view row `row`: the box highlighted or plain, then its cells.
void DrawListRow(const ListWindowKind& kind, WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry,
                 std::int32_t row, const ListMetrics& metrics);

// ---------------------------------------------------------------- output
void PrintListWindow(const ListWindowKind& kind, DocumentState* document, DrawingRecord* printer);
std::int32_t DrawListWindowForExport(const ListWindowKind& kind, DocumentState* document,
                                     const OutputBackEnd* backEnd, WindowRect rect);
PictureRecord* RenderListWindowMetafile(const ListWindowKind& kind, DocumentState* document);
// The three routines of one kind in the form the exporters and the printer
// take them (see the window kinds' output table).
template <const ListWindowKind& Kind>
struct ListOutput {
  static void Print(DocumentState* document, DrawingRecord* printer) { PrintListWindow(Kind, document, printer); }
  static std::int32_t Draw(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect) {
    return DrawListWindowForExport(Kind, document, backEnd, rect);
  }
  static PictureRecord* Metafile(DocumentState* document) { return RenderListWindowMetafile(Kind, document); }
};

// ---------------------------------------------------------------- scrolling
// Range 0 .. max(entry count - 1, 0) and position firstVisibleRow, while the
// window is open (any window of the document may be passed).
void UpdateListScrollRange(const ListWindowKind& kind, WindowRecord* window);
void UpdateListScrollPosition(const ListWindowKind& kind, WindowRecord* window);
// n = old first visible row - new one (already stored): positive moves the
// pixels down and draws the new rows at the top, negative the other way;
// half a page or more only moves the scroll box (the end of the scroll
// sequence repaints).
void ScrollListRows(const ListWindowKind& kind, WindowRecord* window, std::int32_t n);
void ScrollListRowsForward(const ListWindowKind& kind, WindowRecord* window, std::int32_t k);
void ScrollListRowsBack(const ListWindowKind& kind, WindowRecord* window, std::int32_t k);

enum class ListScroll { LineUp, PageUp, ToStart, ToEnd, PageDown, LineDown };
void BeginListScroll(const ListWindowKind& kind, WindowRecord* window);
void ScrollListWindow(const ListWindowKind& kind, WindowRecord* window, ListScroll step);
void EndListScroll(const ListWindowKind& kind, WindowRecord* window);

// ---------------------------------------------------------------- current entry
// After the current entry changed from `previous` to `current`: the two rows
// are drawn again when in view; a current entry outside the view moves it
// (one row when it lies next to it, else centred) and marks the window.
// Nothing is drawn while the window is closed; the view still moves.
void ShowNewCurrentEntry(const ListWindowKind& kind, DocumentState* document, std::int32_t previous,
                         std::int32_t current);
// The entry under a point of the row area (edges included), or -1 outside it
// or past the last entry.
std::int32_t ListEntryAtPoint(const ListWindowKind& kind, WindowRecord* window, int x, int y);
// OnKeyDown: nothing to list consumes every key; then the kind's own keys,
// Up and Down, and the scroll keys.
int HandleListKey(const ListWindowKind& kind, WindowRecord* window, int virtualKey);

// ---------------------------------------------------------------- slots
// The eight scroll slots and the key slot of a kind, made from its
// description (slots receive only the window).
template <const ListWindowKind& Kind>
struct ListSlots {
  static void Begin(WindowRecord* w, int bar) {
    if (bar == ScrollBarVertical) BeginListScroll(Kind, w);
  }
  template <ListScroll S>
  static void Step(WindowRecord* w, int bar) {
    if (bar == ScrollBarVertical) ScrollListWindow(Kind, w, S);
  }
  static void End(WindowRecord* w, int bar) {
    if (bar == ScrollBarVertical) EndListScroll(Kind, w);
  }
  static int Key(WindowRecord* w, int virtualKey) { return HandleListKey(Kind, w, virtualKey); }
  // A new size changes how many rows fit: the scroll range follows.
  static void Resize(WindowRecord* w, int sizeState) {
    SaveAnalysisWindowRect(Kind.kind, w, sizeState);
    UpdateListScrollRange(Kind, w);
  }
  static void Fill(WindowTypeTable* t) {
    t->OnBeginScroll = Begin;
    t->OnScrollLineUp = Step<ListScroll::LineUp>;
    t->OnScrollPageUp = Step<ListScroll::PageUp>;
    t->OnScrollToStart = Step<ListScroll::ToStart>;
    t->OnScrollToEnd = Step<ListScroll::ToEnd>;
    t->OnScrollPageDown = Step<ListScroll::PageDown>;
    t->OnScrollLineDown = Step<ListScroll::LineDown>;
    t->OnEndScroll = End;
    t->OnKeyDown = Key;
    t->OnResize = Resize;
  }
};
