// The analysis program's windows, menus and dialogs as the document reaches
// them: the filling of the document's hook table (analysis/ui_hooks.h).
#pragma once

// Fills the document's hook table with this program's windows, menus and
// dialogs; the application's init runs it before the document is made.
void InstallDocumentUiHooks();
