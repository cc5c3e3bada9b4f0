#include "analysis_commands/data_display_dialog.h"

#include <cstdint>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "analysis_windows/window_services.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr std::int32_t kMinDivisions = 1;
constexpr std::int32_t kMaxDivisions = 3000;
constexpr int kHorizontalBit = 4;
constexpr int kVerticalBit = 5;

struct DataDisplayValues {
  int gridStyle;  // 1-based
  std::int32_t horizontalDivisions;
  std::int32_t verticalDivisions;
  std::uint8_t showData;
  std::uint8_t showLeakTemplate;
  std::uint8_t showLabels;
  FieldErrorMask mask;
} gDisplay{1, 8, 8, 1, 1, 1, 0};

bool DiffersFrom(const DataWindowState& s) {
  return gDisplay.horizontalDivisions != s.horizontalDivisions || gDisplay.verticalDivisions != s.verticalDivisions ||
         gDisplay.showLabels != s.showLabels || gDisplay.gridStyle - 1 != s.gridStyle ||
         gDisplay.showData != s.showData || gDisplay.showLeakTemplate != s.showLeakTemplate;
}

void ApplyValues(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  DataWindowState& s = document->dataWindow;
  if (!DiffersFrom(s)) return;
  s.horizontalDivisions = gDisplay.horizontalDivisions;
  s.verticalDivisions = gDisplay.verticalDivisions;
  s.showLabels = gDisplay.showLabels;
  s.gridStyle = static_cast<std::uint8_t>(gDisplay.gridStyle - 1);
  s.showData = gDisplay.showData;
  s.showLeakTemplate = gDisplay.showLeakTemplate;
  WindowRecord* frame = DocumentFrame(document);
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

int InitDataDisplayDialog(WindowRecord* context) {
  if (FillDataGridCombo(context) != 0) return -1;
  const DataWindowState& s = DocumentOf(context)->dataWindow;
  gDisplay.gridStyle = s.gridStyle + 1;
  gDisplay.horizontalDivisions = s.horizontalDivisions;
  gDisplay.verticalDivisions = s.verticalDivisions;
  gDisplay.showData = s.showData;
  gDisplay.showLeakTemplate = s.showLeakTemplate;
  gDisplay.showLabels = s.showLabels;
  WindowRecord* dialog = context;
  SetDialogFieldInteger(&dialog, kDataDisplayHorizontal, gDisplay.horizontalDivisions);
  SetDialogFieldInteger(&dialog, kDataDisplayVertical, gDisplay.verticalDivisions);
  SetDialogFieldCheck(&dialog, kDataDisplayLabels, gDisplay.showLabels);
  SetDialogFieldCheck(&dialog, kDataDisplayData, gDisplay.showData);
  SetDialogFieldCheck(&dialog, kDataDisplayLeakTemplate, gDisplay.showLeakTemplate);
  return SetComboBoxSelection(context, kDataDisplayGrid, gDisplay.gridStyle) != 0 ? -1 : 0;
}

int HandleDataDisplayItem(WindowRecord* context, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk:
      if (gDisplay.mask != 0) return 0;
      ApplyValues(context);
      return 1;
    case kCancel:
      return 1;
    case kDataDisplayGrid: {
      int index = gDisplay.gridStyle;
      if (GetComboBoxSelection(context, itemId, &index) == 0) gDisplay.gridStyle = index;
      return 0;
    }
    case kDataDisplayHorizontal:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gDisplay.mask, &gDisplay.horizontalDivisions,
                                             kMinDivisions, kMaxDivisions, kHorizontalBit);
    case kDataDisplayVertical:
      return ValidateDialogFieldIntegerRange(&dialog, itemId, &gDisplay.mask, &gDisplay.verticalDivisions,
                                             kMinDivisions, kMaxDivisions, kVerticalBit);
    case kDataDisplayData:
      return ToggleDialogFieldCheck(&dialog, itemId, &gDisplay.showData);
    case kDataDisplayLeakTemplate:
      return ToggleDialogFieldCheck(&dialog, itemId, &gDisplay.showLeakTemplate);
    case kDataDisplayLabels:
      return ToggleDialogFieldCheck(&dialog, itemId, &gDisplay.showLabels);
    default:
      return 0;
  }
}

int ShowDataDisplayDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kDataDisplayDialogId, InitDataDisplayDialog, HandleDataDisplayItem);
}

void RunDataDisplayDialog(WindowRecord* frame) {
  gDisplay.mask = 0;
  RunDocumentDialog(frame, ShowDataDisplayDialogBox, InitDataDisplayDialog, HandleDataDisplayItem);
}

void InitDataDisplayModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitWindowTableUnit();
}
