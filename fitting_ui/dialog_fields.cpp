/*
 * Thin helpers over the framework's dialog calls, which turn a stored value into field text or a
 * check mark, keep a flag in step with its box, or read a combo back as an index.
 */
#include "fitting_ui/dialog_fields.h"

#include "framework/base/files.h"
#include "framework/dialogs.h"
#include "framework/fields.h"

int SetDialogItemFixed4(WindowRecord* dialog, int id, double value) {
  char text[kFieldTextLength + 1];
  if (FormatDoubleSci(value, 4, text, kFieldTextLength) < 0) return 1;
  return WriteDialogItemText(dialog, id, text) != 0 ? 1 : 0;
}

int MoveDialogRadioCheck(WindowRecord* dialog, int clickedId, int firstId, int lastId) {
  return SetDialogRadioButton(dialog, firstId, lastId, clickedId);
}

int ToggleDialogCheckFlag(WindowRecord* dialog, int id, std::uint8_t* flag) {
  *flag = *flag != 0 ? 0 : 1;
  return SetDialogItemCheck(dialog, id, *flag);
}

int FitComboSelection(WindowRecord* context, int id, int current) {
  int index = current;
  // A non-zero status keeps the caller's old entry.
  if (GetComboBoxSelection(context, id, &index) != 0) return current;
  return index;
}
