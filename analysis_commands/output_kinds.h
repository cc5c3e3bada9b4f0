// What graph export, printing and the clipboard copy ask of each kind of
// analysis window: its drawing into an Illustrator or EPS file, its metafile
// picture and its printed page, the two extra lines of its PostScript files
// and its name in the clipboard messages. One row per kind, in WindowKind
// order; adding a kind's output is filling its row.
#pragma once

#include <cstdint>

#include "analysis_windows/window_kinds.h"
#include "framework/picture.h"

struct DocumentState;
struct OutputBackEnd;

struct WindowOutputKind {
  WindowKind kind;
  // Draws the window's content fitted to the rectangle through the back-end,
  // with the output device's font, size and line width: its status word.
  std::int32_t (*drawForExport)(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);
  // The window as a metafile picture over exportRect at exportResolution
  // units per inch; null (status word -1) when none could be made.
  PictureRecord* (*renderMetafile)(DocumentState* document);
  // The window on a printer page, inside exportRect.
  void (*print)(DocumentState* document, DrawingRecord* printer);
  // EPS files begin with the right_show procedure (every kind whose drawing
  // right-aligns text).
  std::uint8_t rightShow;
  // Illustrator files end with the line "U" before the trailer.
  std::uint8_t closingU;
  // The window's name in the clipboard messages; null: the event table's name.
  const char* clipboardName;
};

// The row of the frame's topmost child window, or null when that is no
// analysis window (or there is none). *window receives the window.
const WindowOutputKind* ActiveOutputKind(WindowRecord* frame, WindowRecord** window);
// The row of a kind.
const WindowOutputKind& OutputKindRow(WindowKind kind);
// A size in device units computed from centimetres, points and resolutions,
// truncated toward zero as the output geometry is. Such sizes come out a hair
// off a whole number (6.35 cm at 96 dpi is 239.99999999999997 pixels);
// within a relative 1e-9 they count as that number.
std::int32_t TruncateOutputSize(double value);
// The vertical pixels per inch of a window's drawing context.
double WindowPixelsPerInch(WindowRecord* window);
// The name the clipboard messages give the row's window.
const char* OutputWindowName(DocumentState* document, const WindowOutputKind& row);
