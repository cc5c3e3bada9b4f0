// The combo-box fills shared by the two programs' dialogs.
#include "common/ui/combo_fills.h"

#include "framework/dialogs.h"

// The first failing control call ends the fill, so after -1 the combo may hold just the leading
// entries.
int FillComboBox(WindowRecord* context, int id, std::initializer_list<const char*> entries) {
  if (ClearComboBox(context, id) != 0) return -1;
  for (const char* entry : entries) {
    if (AddComboBoxItem(context, id, entry) != 0) return -1;
  }
  return 0;
}

// Order matters here: the position of an entry gives its code, so swapping the two would change
// what a choice means.
int FillEventFileTypeCombo(WindowRecord* context) { return FillComboBox(context, kEventFileTypeCombo, {"QUB", "Vyr"}); }

int FillGraphFileTypeCombo(WindowRecord* context) {
  return FillComboBox(context, kGraphFileTypeCombo, {"Adobe Illustrator", "Clipboard", "EPS", "Metafile"});
}

int FillTextFileTypeCombo(WindowRecord* context) { return FillComboBox(context, kTextFileTypeCombo, {"Excel", "Igor"}); }
