// The Filelist window: its columns, header and rows, choosing a file,
// removing the current one, and its mouse and keys.
#include "analysis_windows/filelist_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/data_settings.h"
#include "analysis/detection.h"
#include "analysis/document.h"
#include "analysis/file_table.h"
#include "analysis/histogram.h"
#include "analysis/messages.h"
#include "analysis/selected_segments.h"
#include "analysis/step_fit.h"
#include "analysis/ui_hooks.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/window_services.h"

namespace {

// Lists the open data files by path and type, and makes another file current or closes the current
// one. The shared list code works through kFilelistListKind, and a chosen row goes to
// SelectFilelistEntry, which loads a sweep of that file and brings the dependent windows up to
// date. RemoveCurrentFile closes the file, repairs what referred to files by index and then loads
// a sweep of the file that takes its place. SelectFilelistEntry just marks windows as pending, so
// its callers redraw them afterwards, whereas RemoveCurrentFile redraws them itself.
constexpr const char* kNameTemplate = " NameE";
constexpr const char* kTypeTemplate = " TypeEE";
constexpr int kTitleLimit = 31;
constexpr int kPathLimit = 259;
constexpr int kTypeLimit = 47;

// Per DataFileType: the text of the rows and the width the layout reserves.
struct TypeNames {
  const char* shown;
  const char* widest;
};
// Indexed by the file's type number, so the order here must follow DataFileType. The layout
// measures the second text and the rows show the first.
constexpr TypeNames kTypeNames[] = {
    {"ABF(pClamp)", "Axon ABF (pClamp)"}, {"Korvel", "HolmKorvel"},  {"Plenix", "HolmPlenix"},
    {"Pulse", "HEKA Pulse"},              {"IgorWave", "Igor Wave"}, {"RawContinuous", "Raw Continuous"},
};
constexpr TypeNames kUnknownType{"Unknown", "Unknown"};

// The type is unsigned, so the upper bound is the one check needed: types 0 to 5 have names, and 6
// and above give "Unknown".
const TypeNames& NamesOf(std::uint8_t type) {
  return type < std::size(kTypeNames) ? kTypeNames[type] : kUnknownType;
}

bool HasFiles(const DocumentState* d) { return d->fileTable.records != nullptr && d->fileTable.count > 0; }

// At most limit characters are examined and drawn, so a text that fills its field without a
// terminator is not read past that limit.
void Right(DocumentState* d, const OutputBackEnd* backEnd, double x, double y, const char* text, int limit) {
  backEnd->drawText(&d->outputDevice, x, y, 2, text, static_cast<std::int32_t>(strnlen(text, limit)));
}

// ---------------------------------------------------------------- the kind's description

ListWindowView View(DocumentState* d) {
  // These are addresses of the document's own fields, so the shared code scrolls the window by
  // writing through them.
  FilelistWindowState& s = d->filelistWindow;
  return {&s.firstVisibleRow, &s.visibleRowCount, &s.rowArea, &s.scrolledByRows};
}
RgbColor Entries(DocumentState* d) { return d->filelistWindow.filesColor; }
RgbColor Background(DocumentState* d) { return d->filelistWindow.backgroundColor; }
int RowTop(const ListMetrics& m) { return m.rowHeight; }
// Without a record table the list counts as empty, whatever the stored count says. Loops and
// checks that use Count therefore never index a null table.
std::int32_t Count(DocumentState* d) { return HasFiles(d) ? d->fileTable.count : 0; }
std::int32_t Current(DocumentState* d) { return d->fileTable.currentFile; }
std::int32_t Previous(DocumentState*, std::int32_t current) { return current >= 1 ? current - 1 : -1; }
// -1 reports that there is no further row: with three files, row 1 leads to 2, and row 2 to -1.
std::int32_t Next(DocumentState* d, std::int32_t current) { return current + 1 < Count(d) ? current + 1 : -1; }

// The sweep index -1 asks for the file's first ordinary sweep. The redraw follows here because
// SelectFilelistEntry leaves it to its caller.
void ChooseFile(WindowRecord* window, std::int32_t n) {
  SelectFilelistEntry(window, n, -1);
  RedrawPendingWindows(DocumentOf(window));
}

void DrawCells(WindowRecord* window, const OutputBackEnd* backEnd, std::int32_t entry, double y, const ListMetrics&) {
  DocumentState* d = DocumentOf(window);
  if (entry < 0 || entry >= Count(d)) return;
  const DataFileRecord& file = d->fileTable.records[entry];
  const FilelistWindowState& s = d->filelistWindow;
  Right(d, backEnd, s.nameColumn.x, y, file.path, kPathLimit);
  Right(d, backEnd, s.typeColumn.x, y, NamesOf(file.type).shown, kTypeLimit);
}

// The key is reported as handled even if the removal is refused or the user declines it.
int OwnKey(WindowRecord* window, int virtualKey) {
  if (virtualKey != kListKeyBackspace && virtualKey != kListKeyDelete) return 0;
  RemoveCurrentFile(DocumentFrame(DocumentOf(window)));
  return 1;
}

// The selected segments name files by their index in the file table: a
// table holding segments of a removed file, or of one after it, goes.
void UnloadSegmentsFrom(DocumentState* d, std::int32_t removed) {
  const SelectedSegmentTable& table = d->selectedSegments;
  bool stale = false;
  // Removing file 2 makes file 3 the new file 2, so a segment of file 3 would point at the wrong
  // file. Segments of files 0 and 1 keep valid indices, and a table with no others stays.
  for (std::int32_t i = 0; table.records != nullptr && i < table.count; ++i)
    stale = stale || table.records[i].fileIndex >= removed;
  if (!stale) return;
  WindowRecord* frame = DocumentFrame(d);
  FreeSelectedSegmentTable(frame);
  d->selectionWindow.firstVisibleRow = -1;
  // Built again after the table is freed, so the histogram no longer counts the discarded
  // segments.
  BuildSelectionHistogram(frame);
  d->selectionWindow.redrawPending = 1;
}

void MarkEveryWindow(DocumentState* d) {
  // The loop relies on the window kinds being numbered from 0 without gaps.
  for (int k = 0; k < kWindowKindCount; ++k) *WindowKindRow(static_cast<WindowKind>(k)).fields(d).redrawPending = 1;
}

}  // namespace

// Matched to the struct's fields by position. The null pointer stands where the Events window
// supplies its ShowsTable function.
const ListWindowKind kFilelistListKind = {
    WindowKind::Filelist, View,       Entries,   Background,   2,        1,        0, 1, 0, RowTop, Count, Current,
    nullptr,              LayoutFilelistColumns, DrawFilelistHeader, DrawCells, Previous, Next,
    ChooseFile,           OwnKey,
};

// ---------------------------------------------------------------- the kind's operations

void OpenFilelistWindow(WindowRecord* frame) { OpenAnalysisWindow(frame, WindowKind::Filelist); }
void DestroyFilelistWindow(WindowRecord* window) { DestroyAnalysisWindow(WindowKind::Filelist, window); }
void RedrawFilelistWindowIfPending(DocumentState* document) {
  RedrawAnalysisWindowIfPending(WindowKind::Filelist, document);
}
bool IsFilelistWindow(const WindowRecord* window) { return IsAnalysisWindow(WindowKind::Filelist, window); }
void UpdateFilelistScrollRange(WindowRecord* window) { UpdateListScrollRange(kFilelistListKind, window); }
void UpdateFilelistScrollPosition(WindowRecord* window) { UpdateListScrollPosition(kFilelistListKind, window); }

bool PrepareFilelistWindowOpen(DocumentState* document, char* title, int capacity) {
  const FileTable& files = document->fileTable;
  // The untitled flag takes precedence: a stored file name is ignored while it is set.
  const char* name = files.eventsUntitled || files.eventFileName[0] == '\0' ? "Untitled" : files.eventFileName;
  std::strncpy(title, name, static_cast<std::size_t>(capacity) - 1);
  // strncpy writes no terminator when the name fills the space, so it is added here. The capacity
  // must be at least 1.
  title[capacity - 1] = '\0';
  return true;
}

void FinishFilelistWindowOpen(WindowRecord* window) { UpdateFilelistScrollRange(window); }

// ---------------------------------------------------------------- drawing

void LayoutFilelistColumns(WindowRecord* window, const ColumnRuler& measure, WindowRect rect, const ListMetrics& m,
                           bool widen) {
  DocumentState* d = DocumentOf(window);
  FilelistWindowState& s = d->filelistWindow;
  // Held as a double so the division below keeps its fraction until it is cut off. A height of 100
  // with rows of 16 gives (100 - 32) / 16 = 4.25, hence 4 rows, although 5 would fit below the
  // header.
  const double rowHeight = m.rowHeight;
  // One row fewer than the row area holds: the last row height stays empty.
  s.visibleRowCount =
      std::max(static_cast<std::int32_t>(std::trunc((rect.bottom - (rect.top + 2 * rowHeight)) / rowHeight)), 0);
  int name = measure.Width(kNameTemplate);
  int type = measure.Width(kTypeTemplate);
  // The whole table is measured, not just the visible rows, so the columns do not shift while
  // scrolling.
  for (std::int32_t i = 0; i < Count(d); ++i) {
    const DataFileRecord& file = d->fileTable.records[i];
    name = std::max(name, measure.Width(file.path, static_cast<int>(strnlen(file.path, kPathLimit))));
    type = std::max(type, measure.Width(NamesOf(file.type).widest));
  }
  // From here on the two variables hold column advances instead of text widths, and the type
  // column's position is the sum of both.
  name = measure.Column(kNameTemplate, name);
  type = measure.Column(kTypeTemplate, type);
  s.nameColumn.x = name;
  s.typeColumn.x = name + type;
  s.headerArea = rect;
  s.headerArea.bottom = rect.top + m.rowHeight;
  s.rowArea = rect;
  // The rows begin where the header area ends, one row height down; RowTop and the header's bottom
  // edge must change together.
  s.rowArea.top = rect.top + RowTop(m);
  // The area is extended, never narrowed. A type column at 300.6 gives a right edge of 301, as the
  // fraction is cut off before 1 is added.
  if (widen && s.rowArea.right < s.typeColumn.x)
    s.rowArea.right = static_cast<std::int32_t>(std::trunc(s.typeColumn.x)) + 1;
}

void DrawFilelistHeader(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect, const ListMetrics& m) {
  DocumentState* d = DocumentOf(window);
  const FilelistWindowState& s = d->filelistWindow;
  backEnd->setColor(&d->outputDevice, kFillColorOperator, kColorOperatorCapacity, s.headerColor);
  Right(d, backEnd, s.nameColumn.x, m.baseline, s.nameColumn.title, kTitleLimit);
  Right(d, backEnd, s.typeColumn.x, m.baseline, s.typeColumn.title, kTitleLimit);
}

void DrawFilelistTable(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, const ListMetrics& m) {
  DrawListTable(kFilelistListKind, window, backEnd, rect, m);
}

void PaintFilelistWindow(WindowRecord* window, DrawingRecord* paint) {
  PaintListWindow(kFilelistListKind, window, paint);
}

// ---------------------------------------------------------------- choosing and removing files

void SelectFilelistEntry(WindowRecord* window, std::int32_t fileIndex, std::int32_t sweepIndex) {
  DocumentState* d = DocumentOf(window);
  WindowRecord* frame = DocumentFrame(d);
  DataFileRecord* file = GetDataFileRecord(frame, fileIndex);
  if (file == nullptr) return;
  // Read before LoadSweep, which changes the current file; the old row is needed for the redraw.
  const std::int32_t previous = d->fileTable.currentFile;
  if (sweepIndex < 0) {
    // The search starts after index -1, that is at sweep 0, and returns the table's count if it
    // finds none. Such a file is turned down before anything has changed, so the previous file
    // stays current.
    sweepIndex = FindNextSweepOfKind(&file->sweeps, -1, SweepKindSweep);
    if (sweepIndex >= file->sweeps.count) return;
  }
  LoadSweep(d, fileIndex, sweepIndex);
  // The histogram is made from the loaded sweep, so it has to follow LoadSweep.
  BuildSweepHistogram(frame);
  ShowNewCurrentEntry(kFilelistListKind, d, previous, d->fileTable.currentFile);
  // While the detection dialog is open, its proposal must move on to the new sweep, continuing
  // after the last event already there.
  if (d->dataWindow.detectionDialog != nullptr) ProposeNextEvent(d, GetLastEventIndex(d));
  RetitleDatasetWindow(d);
  UiUpdateCorrectionButtons(frame);
  DatasetWindowState& dataset = d->datasetWindow;
  // With 20 visible rows, sweep 30 puts row 30 - 10 = 20 at the top and so lies mid-window; sweep
  // 5 fits without scrolling and the view starts at 0.
  dataset.firstVisibleRow = sweepIndex >= dataset.visibleRowCount ? sweepIndex - dataset.visibleRowCount / 2 : 0;
  UpdateDatasetScrollRange(frame);
  UpdateEventsScrollRange(frame);
  dataset.redrawPending = 1;
  d->dataWindow.redrawPending = 1;
  d->eventsWindow.redrawPending = 1;
}

void RemoveCurrentFile(WindowRecord* frame) {
  DocumentState* d = DocumentOf(frame);
  FileTable& files = d->fileTable;
  // At least two files are required, so one always remains to become current.
  if (!HasFiles(d) || files.count < 2) return;
  const std::int32_t removed = files.currentFile;
  if (removed < 0 || removed >= files.count) return;
  // Asked after the checks above, so the user is not questioned about a removal that could not
  // happen.
  if (!AskRemoveCurrentFile(frame)) return;
  CloseDataFiles(frame, removed, 1);
  // Takes the index from before the closing, which is the numbering the segments still use.
  UnloadSegmentsFrom(d, removed);
  // The file that followed the removed one, or the new last one.
  const std::int32_t current = std::min(removed, files.count - 1);
  // After closing one of four files, three are left: removing file 1 makes the new file 1 current,
  // and removing file 3 gives min(3, 2) = 2.
  files.currentFile = current;
  // The removed file's events went with it.
  files.eventsSaved = 0;
  FilelistWindowState& list = d->filelistWindow;
  // The inner max keeps the upper bound from falling below 0, as std::clamp requires ordered
  // bounds.
  list.firstVisibleRow = std::clamp(list.firstVisibleRow, 0, std::max(files.count - 1, 0));
  const SweepTable& sweeps = files.records[current].sweeps;
  const std::int32_t sweep = FindNextSweepOfKind(&sweeps, -1, SweepKindSweep);
  // A result equal to the count means that the file has no ordinary sweep.
  if (sweep < sweeps.count) {
    LoadSweep(d, current, sweep);
    BuildSweepHistogram(frame);
    if (d->dataWindow.detectionDialog != nullptr) ProposeNextEvent(d, GetLastEventIndex(d));
    UiUpdateCorrectionButtons(frame);
  } else {
    // Nothing of the new current file can be shown: no sweep stays loaded
    // and every window is drawn anew.
    d->leakTemplate.currentSweep = -1;
    // Cleared before the histogram is rebuilt below, so that it does not take in points of the
    // closed file.
    d->dataSettings.loadedPoints = 0;
    files.selectedEvent = -1;
    d->eventsWindow.firstVisibleRow = -1;
    BuildSweepHistogram(frame);
    UiUpdateCorrectionButtons(frame);
    MarkEveryWindow(d);
  }
  // The old first row belonged to another file's sweep table, so the view returns to the top
  // before its scroll range is renewed.
  d->datasetWindow.firstVisibleRow = 0;
  UpdateFilelistScrollRange(frame);
  UpdateDatasetScrollRange(frame);
  UpdateEventsScrollRange(frame);
  RetitleDatasetWindow(d);
  d->dataWindow.redrawPending = 1;
  d->eventsWindow.redrawPending = 1;
  d->datasetWindow.redrawPending = 1;
  list.redrawPending = 1;
  // One redraw at the end, when the tables, ranges and title agree again; an earlier one could
  // show a half-updated state.
  RedrawPendingWindows(d);
}

// ---------------------------------------------------------------- mouse and keys

void HandleFilelistWindowMouseDown(WindowRecord* window, int x, int y) {
  DocumentState* d = DocumentOf(window);
  const std::int32_t entry = ListEntryAtPoint(kFilelistListKind, window, x, y);
  // A click on the current file is ignored: choosing it again would reload its first sweep and
  // lose the user's place in the Dataset window.
  if (entry < 0 || entry == Current(d)) return;
  SelectFilelistEntry(window, entry, -1);
  RedrawPendingWindows(d);
}

int HandleFilelistWindowKeyDown(WindowRecord* window, int virtualKey) {
  return HandleListKey(kFilelistListKind, window, virtualKey);
}

void FillFilelistWindowSlots(WindowTypeTable* table) {
  // The common slots come first; in the reverse order Fill could overwrite the mouse handler set
  // below.
  ListSlots<kFilelistListKind>::Fill(table);
  table->OnMouseDown = HandleFilelistWindowMouseDown;
}
