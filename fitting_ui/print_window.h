// File > Print (Ctrl+P): the active window on one page at the size it has
// on the screen, fonts and pens at their point sizes.
#pragma once

#include "fitting/document.h"
#include "framework/printing.h"

inline constexpr const char* kFitPrintJobName = "Pirnel Window";

// The command: print setup, print dialog, the page.
void PrintActiveFitWindow(WindowRecord* frame);
// One page of the active window: 1 when done or nothing to print, 0 when it
// failed or was cancelled.
std::uint8_t PrintFitWindowPage(WindowRecord* frame, PrintRecord* record);
// The export geometry for a printer of the drawing record's resolution and
// the active window's client rectangle.
void ScaleFitForPrinter(FitDocumentState* document, DrawingRecord* printer, const WindowRect* client);

void InitFitPrintUnit();
