// Combo-box fills that the dialogs of both programs share. Each empties its
// combo box first and adds its entries in order; 0, or -1 when a control call
// failed.
#pragma once

#include <initializer_list>

struct WindowRecord;

// The control ids the shared fills use: the dialogs of both programs place
// these combo boxes under the same ids.
inline constexpr int kEventFileTypeCombo = 3;
inline constexpr int kGraphFileTypeCombo = 8;
inline constexpr int kTextFileTypeCombo = 3;

// The entries of combo box id, in order.
int FillComboBox(WindowRecord* context, int id, std::initializer_list<const char*> entries);
// Combo 3: "QUB" (entry 1, code 0) and "Vyr" (entry 2, code 1): the analysis
// program's "File Load Events" dialog and the fitting program's "Save Levels"
// dialog.
int FillEventFileTypeCombo(WindowRecord* context);
// Combo 8: "Adobe Illustrator", "Clipboard", "EPS", "Metafile": the "Export
// Graph" dialogs.
int FillGraphFileTypeCombo(WindowRecord* context);
// Combo 3: "Excel", "Igor": the "Export Text" dialogs.
int FillTextFileTypeCombo(WindowRecord* context);
