// The analysis program's windows, menus and dialogs as the document and the
// windows reach them: the filling of the document's hook table
// (analysis/ui_hooks.h) and of the windows' menu hooks
// (analysis_windows/window_kinds.h).
#pragma once

// Fills the document's hook table with this program's windows, menus and
// dialogs, and installs the menu hooks of its windows; the application's
// init runs it before the document is made.
void InstallDocumentUiHooks();
