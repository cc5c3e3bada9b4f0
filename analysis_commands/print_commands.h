// File > Print and the clipboard picture: the active analysis window printed
// on one page at the size it has on the screen, and rendered into a metafile
// picture that goes to the clipboard (Ctrl+C, and the "Clipboard" choice of
// graph export).
#pragma once

#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/printing.h"

// The codes the clipboard message shows when a step of the clipboard fails
// (a picture that cannot be made shows the status word, -1).
enum ClipboardFailure : int {
  kClipboardOpenFailed = 1,
  kClipboardEmptyFailed = 2,
  kClipboardPutFailed = 3,
  kClipboardCloseFailed = 4,
};

void PrintActiveWindow(WindowRecord* frame);
// 1 when the page was printed, 0 otherwise (a message was shown unless the
// user cancelled).
int PrintWindowPage(WindowRecord* frame, PrintRecord* record);
// The output geometry for the printer: font size and pen width at its
// resolution, the rectangle scaled from screen pixels to printer dots, and
// both kept as exportResolution and exportRect.
void ScaleForPrinter(WindowRecord* window, DrawingRecord* printer, WindowRect* rect);

void CopyWindowPicture(WindowRecord* frame);
// Puts the picture on the clipboard, which then owns it; on a failure the
// picture is disposed of and the clipboard message names the window.
void PutPictureOnClipboard(WindowRecord* frame, PictureRecord* picture, const char* windowName, int nameCapacity);

void InitPrintCommandsModule();
