// Edit > Copy (Ctrl+C) and the clipboard step of Export Graph: the active
// window recorded as a metafile picture and put on the clipboard.
#pragma once

#include "framework/picture.h"

struct WindowRecord;

// Puts the picture on the clipboard, which then owns it; on any failure the
// picture is released and the clipboard message names the window.
void PutFitPictureOnClipboard(WindowRecord* frame, PictureRecord* picture, const char* windowName,
                              int nameLength);
// The command: each window pixel becomes one point of the picture; the
// Export Graph resolution is kept. Nothing without an active window.
void CopyFitWindowPicture(WindowRecord* frame);

void InitFitClipboardUnit();
