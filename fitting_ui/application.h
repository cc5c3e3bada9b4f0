// The fitting program's application module: its init, its main routine and
// the start-up preferences.
#pragma once

#include "framework/window.h"

// Runs the unit inits once, installs the document's hooks and makes
// CreateFitDocument the program's main routine.
void InitFitApplication();
// The main routine: the document, the frame, the start-up preferences, the
// menus, File Settings or File > Open, the message loop. 0 after a normal
// end; -1 when the document, the frame's table or the frame cannot be made.
int CreateFitDocument(InstanceHandle instance);
// The frame's slots: attach, menu commands, the mouse forwarders, move and
// size, and Exit for the close box; the others do nothing.
void FillFitFrameSlots(WindowTypeTable* table);
// The settings of the default preferences file. Without a file the user is
// welcomed and the defaults stand.
void LoadStartupFitPreferences(WindowRecord* frame);

// The name of the default preferences file in the application-data folder.
inline constexpr char kFitPreferencesRelativePath[] = "Holmira/Pirnel.set";
