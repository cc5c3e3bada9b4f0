/*
 * Edits how the Data window is drawn: its grid style, its division counts, and whether data, leak
 * template and labels appear. The dialog works on a DataDisplayValues copy, filled from the
 * document's dataWindow on opening and changed item by item. Only OK writes the copy back, updates
 * the scroll ranges and redraws; Cancel drops it. The shared dialog runner receives the init and
 * item functions as callbacks, so both must agree on the copy's conventions, above all its 1-based
 * grid style.
 */
#include "analysis_commands/data_display_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

// One run's values.
struct DataDisplayValues {
  int gridStyle = 1;  // 1-based
  std::int32_t horizontalDivisions = 8;
  std::int32_t verticalDivisions = 8;
  std::uint8_t showData = 1;
  std::uint8_t showLeakTemplate = 1;
  std::uint8_t showLabels = 1;
  // Collects the range check results of the two division fields; OK is ignored while any bit is
  // set.
  FieldErrorMask mask = 0;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr std::int32_t kMinDivisions = 1;
constexpr std::int32_t kMaxDivisions = 3000;
// The two division fields need different bits, so that a valid entry in one cannot hide a bad one
// in the other.
constexpr int kHorizontalBit = 4;
constexpr int kVerticalBit = 5;

bool DiffersFrom(const DataDisplayValues& v, const DataWindowState& s) {
  return v.horizontalDivisions != s.horizontalDivisions || v.verticalDivisions != s.verticalDivisions ||
         v.showLabels != s.showLabels || v.gridStyle - 1 != s.gridStyle ||
         v.showData != s.showData || v.showLeakTemplate != s.showLeakTemplate;
}

void ApplyValues(WindowRecord* context, const DataDisplayValues& v) {
  DocumentState* document = DocumentOf(context);
  DataWindowState& s = document->dataWindow;
  // Pressing OK without a change skips the scroll range updates and the redraw.
  if (!DiffersFrom(v, s)) return;
  s.horizontalDivisions = v.horizontalDivisions;
  s.verticalDivisions = v.verticalDivisions;
  s.showLabels = v.showLabels;
  // Undoes the + 1 of the init: "Ticks", the second combo entry, is 2 here and is stored as 1.
  s.gridStyle = static_cast<std::uint8_t>(v.gridStyle - 1);
  s.showData = v.showData;
  s.showLeakTemplate = v.showLeakTemplate;
  WindowRecord* frame = DocumentFrame(document);
  // The new values are stored before this point, so the scroll ranges and the redraw work from
  // them.
  UpdateDataHorizontalScrollRange(frame);
  UpdateDataVerticalScrollRange(frame);
  s.redrawPending = 1;
  RedrawPendingWindows(document);
}

}  // namespace

void DoDataDisplay(WindowRecord* frame) { RunDataDisplayDialog(frame); }

int FillDataGridCombo(WindowRecord* context) {
  return FillComboBox(context, kDataDisplayGrid, {"Lines", "Ticks", "None"});
}

int InitDataDisplayDialog(WindowRecord* context, DataDisplayValues& v) {
  // The list must be filled before an entry can be selected below; a failure of either step is
  // returned as -1.
  if (FillDataGridCombo(context) != 0) return -1;
  const DataWindowState& s = DocumentOf(context)->dataWindow;
  v.gridStyle = s.gridStyle + 1;
  v.horizontalDivisions = s.horizontalDivisions;
  v.verticalDivisions = s.verticalDivisions;
  v.showData = s.showData;
  v.showLeakTemplate = s.showLeakTemplate;
  v.showLabels = s.showLabels;
  WindowRecord* dialog = context;
  SetDialogFieldInteger(&dialog, kDataDisplayHorizontal, v.horizontalDivisions);
  SetDialogFieldInteger(&dialog, kDataDisplayVertical, v.verticalDivisions);
  SetDialogFieldCheck(&dialog, kDataDisplayLabels, v.showLabels);
  SetDialogFieldCheck(&dialog, kDataDisplayData, v.showData);
  SetDialogFieldCheck(&dialog, kDataDisplayLeakTemplate, v.showLeakTemplate);
  return SetComboBoxSelection(context, kDataDisplayGrid, v.gridStyle) != 0 ? -1 : 0;
}

int HandleDataDisplayItem(WindowRecord* context, DataDisplayValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      // Returning 0 keeps the dialog open, and nothing is applied until both division fields are
      // acceptable.
      if (v.mask != 0) return 0;
      ApplyValues(context, v);
      return 1;
    case kCancel:
      return 1;
    case kDataDisplayGrid: {
      int index = v.gridStyle;
      // The previous choice stays when the selection cannot be read.
      if (GetComboBoxSelection(context, itemId, &index) == 0) v.gridStyle = index;
      return 0;
    }
    case kDataDisplayHorizontal:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.horizontalDivisions,
                                             kMinDivisions, kMaxDivisions, kHorizontalBit);
    case kDataDisplayVertical:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.verticalDivisions,
                                             kMinDivisions, kMaxDivisions, kVerticalBit);
    case kDataDisplayData:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.showData);
    case kDataDisplayLeakTemplate:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.showLeakTemplate);
    case kDataDisplayLabels:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.showLabels);
    default:
      return 0;
  }
}

int ShowDataDisplayDialogBox(WindowRecord* context, DataDisplayValues& values) {
  return ShowDocumentDialogBox(context, values, kDataDisplayDialogId, InitDataDisplayDialog, HandleDataDisplayItem);
}

void RunDataDisplayDialog(WindowRecord* frame) {
  // These defaults last only until the init function copies the document's settings over them.
  DataDisplayValues values;
  RunDocumentDialog(frame, values, ShowDataDisplayDialogBox, InitDataDisplayDialog, HandleDataDisplayItem);
}

void InitDataDisplayModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
