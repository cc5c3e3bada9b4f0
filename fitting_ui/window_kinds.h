// The fitting program's twelve analysis windows and the machinery they
// share. Every kind is one row of a table (its title, the fields of its
// block, its menu bar, its paint and its own slots); opening with cascaded
// placement, attaching, destroying, the saved rectangle, refreshing, the
// redraw marks and the common slots work on that row for every kind.
// README.md tells how a kind is added.
#pragma once

#include <cstdint>

#include "fitting/document.h"
#include "framework/drawing.h"
#include "framework/window.h"

// In the order in which marked windows are redrawn.
enum class FitWindowKind : int {
  Event,
  Level,
  AmplitudeHistogram,
  DurationHistogram,
  AmplitudeScatter,
  DurationScatter,
  AmplitudeDuration,
  Stationarity,
  Statistics,
  AmplitudeFitParameters,
  DurationFitParameters,
  Sweep,
};
inline constexpr int kFitWindowKindCount = 12;

// The fields every kind keeps in its block: the open window (null while
// closed), its rectangle in the normal state (frame client coordinates;
// empty: cascaded placement), the redraw mark, the last show state and the
// background colour.
struct FitWindowFields {
  WindowRecord** window;
  WindowRect* savedRect;
  std::uint8_t* redrawPending;
  std::int32_t* showState;
  RgbColor* backgroundColor;
};

// The menu bar while a window is active: the bar of loaded tables with the
// kind's window menu as the fourth popup (a fit-parameters window shows its
// histogram's). Plain is that bar without a window menu.
enum class FitMenuBar : int {
  Plain,
  Event,
  Level,
  Sweep,
  AmplitudeHistogram,
  DurationHistogram,
  AmplitudeScatter,
  DurationScatter,
  AmplitudeDuration,
  Stationarity,
  Statistics,
};

// What the windows ask of the menu code. The menu code installs these at
// start-up (InstallFitMenuHooks, menus.h), so no window includes a menu
// header; an empty hook is skipped.
struct FitMenuHooks {
  // Reloads the frame's bar as `bar` (record: any record of the document).
  void (*installMenuBar)(WindowRecord* record, FitMenuBar bar);
  // The items of the window menu in the current bar follow their commands'
  // rules again, as a histogram's Automatic Fit follows its fit-parameters
  // window.
  void (*updateWindowMenuItems)(FitDocumentState* document);
};
// Installs the hooks (null: none) and returns the previous ones.
const FitMenuHooks* SetFitMenuHooks(const FitMenuHooks* hooks);
void InstallFitMenuBar(WindowRecord* record, FitMenuBar bar);
void UpdateFitWindowMenuItems(FitDocumentState* document);

// One item of a kind's Colors menu: the colour it sets and the chooser's prompt.
struct FitWindowColor {
  RgbColor* (*of)(FitDocumentState* document);
  const char* prompt;
};

// One window kind. Entries a kind does not need are null (its row leaves
// them out).
struct FitWindowKindRow {
  const char* title;
  // The middle of the out-of-memory message when the window cannot be made.
  const char* creationText;
  std::uint32_t redrawBit;  // its FitWindowBit
  FitWindowFields (*fields)(FitDocumentState* document);
  std::uint8_t verticalBar;
  // A fit-parameters window lives in its histogram's block, closes without
  // putting the plain menu bar back and keeps its redraw mark when destroyed.
  std::uint8_t fitParameters;
  // The frame's menu bar while the window is active.
  FitMenuBar menuBar;
  // The kind's own defaults, after the common ones.
  void (*initState)(FitDocumentState* document) = nullptr;
  void (*paint)(WindowRecord* window, DrawingRecord* drawing) = nullptr;
  // The kind's own slots (scrolling, keys, mouse), filled over the common ones.
  void (*fillSlots)(WindowTypeTable* table) = nullptr;
  // After the window was made, before its first refresh (scroll ranges).
  void (*finishOpen)(WindowRecord* window) = nullptr;
  // After the window is gone (items and windows that depend on it).
  void (*afterDestroy)(FitDocumentState* document) = nullptr;
  // The Colors menu: its number (resources/pirnel/pirnel_menus.h), the number of
  // its items, which is its last item, and their colours in menu order; 0 and
  // none for a kind without one.
  int colorsMenu = 0;
  int colorCount = 0;
  FitWindowColor colors[5] = {};
};

const FitWindowKindRow& FitWindowKindOf(FitWindowKind kind);
FitWindowFields FitWindowFieldsOf(FitDocumentState* document, FitWindowKind kind);

// ---------------------------------------------------------------- per window
// Brings an open window to the front, or makes it (at its saved rectangle or
// cascaded) and refreshes it. caller: any record of the document.
void OpenFitWindow(WindowRecord* caller, FitWindowKind kind);
// The OnCreate slot: the block takes the new record.
WindowRecord* AttachFitWindow(FitWindowKind kind, WindowRecord* window);
// Destroys the window, its record and its slot table (nothing for null).
void DestroyFitWindow(FitWindowKind kind, WindowRecord* window);
// The rectangle of a window in the normal state is remembered.
void SaveFitWindowRect(FitWindowKind kind, WindowRecord* window, int sizeState);
// Erases the window in its background at once and makes it repaint whole
// (nothing for null).
void RefreshFitWindow(FitWindowKind kind, WindowRecord* window);
void RedrawFitWindowIfPending(FitWindowKind kind, FitDocumentState* document);
bool IsFitWindow(FitWindowKind kind, const WindowRecord* window);
// Runs the colour chooser on item (1-based) of the kind's Colors menu: 1 and
// the colour when one was chosen, 0 when cancelled or for an item without colour.
int ChooseFitWindowColor(FitDocumentState* document, FitWindowKind kind, int item, RgbColor* chosen);

// ---------------------------------------------------------------- all windows
// Every block's defaults, the cascade and the three back-end tables.
void InitFitWindowStates(FitDocumentState* document);
// Destroys every open window (closed kinds are skipped).
void CloseAllFitWindows(FitDocumentState* document);
// Refreshes every marked window once and clears the marks.
void RedrawPendingFitWindows(FitDocumentState* document);
// Marks the windows of a FitWindowBit mask.
void MarkFitWindows(FitDocumentState* document, std::uint32_t windows);
// Installs the hooks through which the document reaches the windows.
void InstallFitViewHooks();

// ---------------------------------------------------------------- drawing
// The plot area of a graph window inside the rectangle it draws into.
struct FitPlotArea {
  double plotLeft;
  double plotRight;
  double plotTop;
  double plotBottom;
  double tickLabelOffset;
};
FitPlotArea FitPlotAreaOf(const WindowRect& rect);

// The common first steps of a screen paint: the paint context becomes the
// output device's drawing record, set up, the client area erased in the
// kind's background, the document's font size, the output status cleared.
// Returns the client rectangle and the font's metrics.
struct FitPaintMetrics {
  WindowRect client;
  int ascent;
  int descent;
  int rowHeight;  // ascent + descent + leading
};
FitPaintMetrics BeginFitWindowPaint(FitDocumentState* document, WindowRecord* window, DrawingRecord* paint,
                                    FitWindowKind kind);
void EndFitWindowPaint(FitDocumentState* document);
// The screen font size: the document's points at the device's resolution.
int FitScreenFontSize(FitDocumentState* document, DrawingRecord* drawing);

void InitFitAnalysisWindowsUnit();
