// The analysis window kinds and the machinery they share: one row per kind
// says where its state lives, how it is titled, placed, painted and coloured
// and which menu it shows; opening, attaching, destroying, remembering the
// rectangle, refreshing, the activation rule and the common slots work on
// that row for every kind. README.md tells how a kind is added.
#pragma once

#include <cstdint>

#include "common/output/output_device.h"
#include "common/ui/window_operations.h"
#include "framework/drawing.h"
#include "framework/window.h"

struct DocumentState;
struct OutputBackEnd;

// In the order in which pending redraws are made.
enum class WindowKind : int {
  Data,
  Events,
  SweepHistogram,
  SweepFitParameters,
  Filelist,
  Model,
  Dataset,
  Selection,
  SelectionHistogram,
  SelectionFitParameters,
};
inline constexpr int kWindowKindCount = 10;

// The frame's menu bars that the windows name: the bare document's, and the
// one each window kind shows while its window is active. The windows name a
// bar; the commands know how each is built.
enum class MenuBar : int {
  Default,
  Data,
  Events,
  SweepHistogram,
  SelectionHistogram,
  Dataset,
  Selection,
  Filelist,
  Model,
};

// What the windows ask of the menu code. The commands install these at
// start-up (InstallDocumentUiHooks, analysis_commands/document_ui.h), so no
// window includes a menu header; an empty hook is skipped.
struct AnalysisMenuHooks {
  // Makes the bar the frame's, its items set by what is active and what the
  // document holds (the default bar: bar 230 alone).
  void (*installMenuBar)(WindowRecord* frame, MenuBar bar);
  // The items of the window menu in the current bar follow their commands'
  // rules again, as the fit items of a histogram's menu follow whether its
  // Fit Parameters window is open.
  void (*updateWindowMenuItems)(DocumentState* document);
};
// Installs the hooks (null: none) and returns the previous ones.
const AnalysisMenuHooks* SetAnalysisMenuHooks(const AnalysisMenuHooks* hooks);
void InstallAnalysisMenuBar(WindowRecord* frame, MenuBar bar);
void UpdateAnalysisWindowMenuItems(DocumentState* document);

// The four fields every kind keeps in its block of the document: its window
// (null while closed), its last normal rectangle in the frame's client
// coordinates, its redraw mark and its last size state.
struct WindowStateFields {
  WindowRecord** window;
  WindowRect* savedRect;
  std::uint8_t* redrawPending;
  std::int32_t* placement;
};

// One window kind. Entries a kind does not need are null (its row leaves
// them out).
struct AnalysisWindowKind {
  const char* title = nullptr;  // the fixed title; null when prepareOpen names the window
  WindowStateFields (*fields)(DocumentState* document) = nullptr;
  // The background the window is erased and painted with; null: the
  // drawing record's own background (the window paints its own).
  RgbColor* (*background)(DocumentState* document) = nullptr;
  std::uint8_t horizontalBar;
  std::uint8_t verticalBar;
  // Main kinds count for the activation rule; a Fit Parameters window is
  // the fit mode of its histogram and counts for nothing.
  std::uint8_t mainKind;
  // The frame's menu bar while the window is active.
  MenuBar menuBar;
  void (*paint)(WindowRecord* window, DrawingRecord* drawing) = nullptr;
  // The kind's own slots, filled over the common ones.
  void (*fillSlots)(WindowTypeTable* table) = nullptr;
  // Writes the title of a window without a fixed one; false: it cannot be
  // opened now (nothing is shown).
  bool (*prepareOpen)(DocumentState* document, char* title, int capacity) = nullptr;
  // Scroll ranges and positions after creation.
  void (*finishOpen)(WindowRecord* window) = nullptr;
  // The kind's extras before its window is destroyed (windows and dialogs
  // that go with it), and after (menu items that depend on it).
  void (*beforeDestroy)(DocumentState* document) = nullptr;
  void (*afterDestroy)(DocumentState* document) = nullptr;
  // The colour of an item of the kind's Colors menu (1-based); null past the end.
  RgbColor* (*color)(DocumentState* document, int item) = nullptr;
  // The kind's own name in the out-of-memory message when it cannot be
  // opened; null: the window memory message.
  const char* memoryErrorName = nullptr;
};

const AnalysisWindowKind& WindowKindRow(WindowKind kind);

// ---------------------------------------------------------------- per window
// Creates the window, or brings it to the front when it is open.
void OpenAnalysisWindow(WindowRecord* frame, WindowKind kind);
// The OnCreate slot: the state block takes the new record.
WindowRecord* AttachAnalysisWindow(WindowKind kind, WindowRecord* window);
// Destroys the window, its record and its slot table (nothing for null).
void DestroyAnalysisWindow(WindowKind kind, WindowRecord* window);
// Remembers the size state and, for a normal window, its rectangle.
void SaveAnalysisWindowRect(WindowKind kind, WindowRecord* window, int sizeState);
// Blanks the window at once and makes it repaint completely (nothing for null).
void RefreshAnalysisWindow(WindowKind kind, WindowRecord* window);
void RedrawAnalysisWindowIfPending(WindowKind kind, DocumentState* document);
bool IsAnalysisWindow(WindowKind kind, const WindowRecord* window);
// Whether a main kind other than `except` has an open window.
bool OtherMainWindowOpen(DocumentState* document, WindowKind except);
// Runs the colour chooser on the item's colour; 1 and the colour in *chosen
// when the user picked one, 0 otherwise (also for items without a colour).
int ChooseWindowColor(DocumentState* document, WindowKind kind, int item, RgbColor* chosen);

// ---------------------------------------------------------------- painting
// The common first steps of painting a window: the paint context becomes the
// output device's drawing record with the document's font size (and, for
// the graph windows, its pen width), and the client area is filled with the
// kind's background. Returns the client rectangle.
WindowRect BeginAnalysisWindowPaint(DocumentState* document, WindowRecord* window,
                                    DrawingRecord* paint, WindowKind kind, bool graphPen);
void EndAnalysisWindowPaint(DocumentState* document);

// A font's ascent, descent and leading: a text line is LineHeight() high and
// the first baseline lies FirstBaseline() below the top.
struct WindowFontMetrics {
  int ascent = 0, descent = 0, leading = 0;
  int LineHeight() const { return ascent + descent + 2 * leading; }
  int FirstBaseline() const { return ascent + leading; }
};
WindowFontMetrics MeasureWindowFont(DrawingRecord* drawing);
// The output font (the document's outputFontSize) measured on the window's
// own display context, or the frame's while it is closed: the file
// back-ends draw nothing through a display context.
WindowFontMetrics MeasureOutputFont(DocumentState* document, WindowRecord* window);
// The same with the font size a file back-end's lines are laid out with.
WindowFontMetrics MeasureOutputFont(DocumentState* document, WindowRecord* window, const OutputBackEnd* backEnd);
// The font sizes, in display pixels, that text written through backEnd is
// laid out with (LayoutFontSizesForOutput: in an EPS file the lines and
// columns at the window's own size, the texts a column is widened for as
// wide as the page sets them).
OutputFontSizes LayoutFontSizes(const DocumentState* document, const OutputBackEnd* backEnd);
