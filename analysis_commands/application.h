// The analysis program's application module: its init, its main routine and
// the handlers of the frame window.
#pragma once

#include "framework/window.h"

void InitApplication();
// The program's main routine: the document, the frame, the start-up dialogs
// and the message loop. 0, or -1 when the document, the frame's table or the
// frame cannot be made.
int RunApplication(InstanceHandle instance);

void AttachMainWindow(WindowRecord* frame);
void SaveMainWindowPlacement(WindowRecord* frame, int sizeState);
void SaveMainWindowSize(WindowRecord* frame, int sizeState);
void EnableModelessDialogs(WindowRecord* frame, int enabled);
int FilterModelessDialogMessage(WindowRecord* frame, WindowMessage* message);
void InitDocumentWindowModule();
