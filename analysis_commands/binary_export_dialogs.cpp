/*
 * Picks the export dialog by the frame's topmost child window, runs it, and starts the matching
 * export when it ends with OK. Each run keeps its choices in a local values struct: the init
 * function fills it from the document, the item handler updates it as fields change, and OK alone
 * copies it back. The export is called with the frame only, so the choices must be in the document
 * before it starts. Cancel leaves the document as it was.
 */
#include "analysis_commands/binary_export_dialogs.h"

#include <cfloat>
#include <cstdint>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/binary_export.h"
#include "analysis_commands/modal_dialog.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

// ---------------------------------------------------------------- Data window
// One run's values.
struct ExportBinaryValues {
  // Item handled last; after the run it tells OK from Cancel, since the handler returns 1 for
  // both.
  int lastItem = 0;
  int fileType = 1;  // 1-based: General, Igor
  std::uint8_t limitToWindow = 1;
};

// ---------------------------------------------------------------- Selection window
struct ExportSegmentsValues {
  int lastItem = 0;
  int fileType = 2;  // 1-based: ZUL, QUB
  double leaderMs = 0.0;
  // The leader as its field shows it (rounded to the shown decimals): a
  // leader left as shown keeps the document's exact value.
  double shownLeaderMs = 0.0;
  // Nonzero while the leader field holds a rejected entry; OK is refused until it is 0 again.
  FieldErrorMask mask = 0;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

constexpr int kLeaderBit = 1;
constexpr double kSecondsPerMs = 0.001;

// The 1-based selection, or `current` when none can be read.
int ComboSelection(WindowRecord* context, int id, int current) {
  int index = current;
  // A failed read keeps the earlier choice, so the file type stays a valid entry.
  return GetComboBoxSelection(context, id, &index) == 0 ? index : current;
}

}  // namespace

void DoExportBinary(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  WindowRecord* top = GetTopChildRecord(frame);
  if (top == nullptr) return;
  if (top == document->dataWindow.window) {
    RunExportBinaryDialog(frame);
  } else if (top == document->selectionWindow.window) {
    RunExportSegmentsDialog(frame);
  }
}

// ---------------------------------------------------------------- Data window
int FillBinaryFileTypeCombo(WindowRecord* context) {
  // Entry order is tied to the stored binaryFileType: General is 0, Igor is 1. Reordering the list
  // would change what saved values mean.
  return FillComboBox(context, kExportBinaryFileType, {"General", "Igor"});
}

int InitExportBinaryDialog(WindowRecord* context, ExportBinaryValues& v) {
  DocumentState* document = DocumentOf(context);
  // The list must be filled before an entry can be selected at the end.
  if (FillBinaryFileTypeCombo(context) != 0) return -1;
  v.fileType = document->binaryFileType + 1;
  v.limitToWindow = document->limitExportToWindow;
  WindowRecord* dialog = context;
  if (SetDialogFieldCheck(&dialog, kExportBinaryLimit, v.limitToWindow) < 0) return -1;
  return SetComboBoxSelection(context, kExportBinaryFileType, v.fileType) != 0 ? -1 : 0;
}

int HandleExportBinaryItem(WindowRecord* context, ExportBinaryValues& v, int itemId) {
  v.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk: {
      DocumentState* document = DocumentOf(context);
      // Back from the 1-based selection to the stored 0-based type: Igor is entry 2 and is stored
      // as 1.
      document->binaryFileType = static_cast<std::uint8_t>(v.fileType - 1);
      document->limitExportToWindow = v.limitToWindow;
      return 1;
    }
    case kCancel:
      return 1;
    case kExportBinaryFileType:
      v.fileType = ComboSelection(context, itemId, v.fileType);
      return 0;
    case kExportBinaryLimit:
      return ToggleDialogFieldCheck(&dialog, itemId, &v.limitToWindow);
    default:
      return 0;
  }
}

int ShowExportBinaryDialogBox(WindowRecord* context, ExportBinaryValues& values) {
  return ShowDocumentDialogBox(context, values, kExportBinaryDialogId, InitExportBinaryDialog,
                               HandleExportBinaryItem);
}

void RunExportBinaryDialog(WindowRecord* frame) {
  ExportBinaryValues values;
  const int result =
      RunDocumentDialog(frame, values, ShowExportBinaryDialogBox, InitExportBinaryDialog, HandleExportBinaryItem);
  // A negative result means the dialog failed, so lastItem is not relied on alone.
  if (result >= 0 && values.lastItem == kOk) ExportBinaryData(frame);
}

void InitExportBinaryModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a nested call returns at once instead of recursing.
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitEmptyModule();
  InitMessageModule();
  InitBinaryExportModule();
}

// ---------------------------------------------------------------- Selection window
int FillSegmentFileTypeCombo(WindowRecord* context) {
  // Same order as segmentFileType: ZUL is 0, QUB is 1.
  return FillComboBox(context, kExportSegmentsFileType, {"ZUL", "QUB"});
}

int InitExportSegmentsDialog(WindowRecord* context, ExportSegmentsValues& v) {
  DocumentState* document = DocumentOf(context);
  if (FillSegmentFileTypeCombo(context) != 0) return -1;
  v.fileType = document->segmentFileType + 1;
  // The document holds the leader in seconds, the dialog in milliseconds: 0.002 s becomes 2 ms.
  v.leaderMs = document->qubLeader / kSecondsPerMs;
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kExportSegmentsLeader, 3, v.leaderMs) < 0) return -1;
  // Reads the field back to get the rounded number. A leader of 0.00123456 s is 1.23456 ms and
  // shows as 1.235, which becomes both leaderMs and shownLeaderMs.
  GetDialogFieldDouble(&dialog, kExportSegmentsLeader, &v.leaderMs);
  v.shownLeaderMs = v.leaderMs;
  return SetComboBoxSelection(context, kExportSegmentsFileType, v.fileType) != 0 ? -1 : 0;
}

int HandleExportSegmentsItem(WindowRecord* context, ExportSegmentsValues& v, int itemId) {
  v.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk: {
      // Returns before anything is stored, so a bad leader also holds back the file type.
      if (v.mask != 0) return 0;
      DocumentState* document = DocumentOf(context);
      // Writing back an untouched 1.235 would replace 0.00123456 s with 0.001235 s.
      if (v.leaderMs != v.shownLeaderMs) document->qubLeader = v.leaderMs * kSecondsPerMs;
      document->segmentFileType = static_cast<std::uint8_t>(v.fileType - 1);
      return 1;
    }
    case kCancel:
      return 1;
    case kExportSegmentsFileType:
      v.fileType = ComboSelection(context, itemId, v.fileType);
      return 0;
    case kExportSegmentsLeader:
      // Accepts leaders from 0 ms up, with no practical upper limit.
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &v.mask, &v.leaderMs, DBL_MAX, 0.0,
                                            kLeaderBit);
    default:
      return 0;
  }
}

int ShowExportSegmentsDialogBox(WindowRecord* context, ExportSegmentsValues& values) {
  return ShowDocumentDialogBox(context, values, kExportSegmentsDialogId, InitExportSegmentsDialog,
                               HandleExportSegmentsItem);
}

void RunExportSegmentsDialog(WindowRecord* frame) {
  ExportSegmentsValues values;
  const int result = RunDocumentDialog(frame, values, ShowExportSegmentsDialogBox, InitExportSegmentsDialog,
                                       HandleExportSegmentsItem);
  if (result >= 0 && values.lastItem == kOk) ExportSelectedSegments(frame);
}

void InitExportSegmentsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitEmptyModule();
  InitBinaryExportModule();
}
