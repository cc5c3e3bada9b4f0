#include "analysis_commands/binary_export_dialogs.h"

#include <cfloat>
#include <cstdint>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis_commands/binary_export.h"
#include "analysis_commands/modal_dialog.h"
#include "framework/fields.h"
#include "resources/vyr/data_dialog_templates.h"

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

// ---------------------------------------------------------------- Data window
struct ExportBinaryValues {
  int lastItem;
  int fileType;  // 1-based: General, Igor
  std::uint8_t limitToWindow;
} gBinary{0, 1, 1};

// ---------------------------------------------------------------- Selection window
struct ExportSegmentsValues {
  int lastItem;
  int fileType;     // 1-based: ZUL, QUB
  double leaderMs;
  // The leader as its field shows it (rounded to the shown decimals): a
  // leader left as shown keeps the document's exact value.
  double shownLeaderMs;
  FieldErrorMask mask;
} gSegments{0, 2, 0.0, 0.0, 0};

constexpr int kLeaderBit = 1;
constexpr double kSecondsPerMs = 0.001;

// The 1-based selection, or `current` when none can be read.
int ComboSelection(WindowRecord* context, int id, int current) {
  int index = current;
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
  return FillComboBox(context, kExportBinaryFileType, {"General", "Igor"});
}

int InitExportBinaryDialog(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  if (FillBinaryFileTypeCombo(context) != 0) return -1;
  gBinary.fileType = document->binaryFileType + 1;
  gBinary.limitToWindow = document->limitExportToWindow;
  WindowRecord* dialog = context;
  if (SetDialogFieldCheck(&dialog, kExportBinaryLimit, gBinary.limitToWindow) < 0) return -1;
  return SetComboBoxSelection(context, kExportBinaryFileType, gBinary.fileType) != 0 ? -1 : 0;
}

int HandleExportBinaryItem(WindowRecord* context, int itemId) {
  gBinary.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk: {
      DocumentState* document = DocumentOf(context);
      document->binaryFileType = static_cast<std::uint8_t>(gBinary.fileType - 1);
      document->limitExportToWindow = gBinary.limitToWindow;
      return 1;
    }
    case kCancel:
      return 1;
    case kExportBinaryFileType:
      gBinary.fileType = ComboSelection(context, itemId, gBinary.fileType);
      return 0;
    case kExportBinaryLimit:
      return ToggleDialogFieldCheck(&dialog, itemId, &gBinary.limitToWindow);
    default:
      return 0;
  }
}

int ShowExportBinaryDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kExportBinaryDialogId, InitExportBinaryDialog, HandleExportBinaryItem);
}

void RunExportBinaryDialog(WindowRecord* frame) {
  gBinary.lastItem = 0;
  const int result =
      RunDocumentDialog(frame, ShowExportBinaryDialogBox, InitExportBinaryDialog, HandleExportBinaryItem);
  if (result >= 0 && gBinary.lastItem == kOk) ExportBinaryData(frame);
}

void InitExportBinaryModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitEmptyModule();
  InitMessageModule();
  InitBinaryExportModule();
}

// ---------------------------------------------------------------- Selection window
int FillSegmentFileTypeCombo(WindowRecord* context) {
  return FillComboBox(context, kExportSegmentsFileType, {"ZUL", "QUB"});
}

int InitExportSegmentsDialog(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  if (FillSegmentFileTypeCombo(context) != 0) return -1;
  gSegments.fileType = document->segmentFileType + 1;
  gSegments.leaderMs = document->qubLeader / kSecondsPerMs;
  WindowRecord* dialog = context;
  if (SetDialogFieldDoubleFixed(&dialog, kExportSegmentsLeader, 3, gSegments.leaderMs) < 0) return -1;
  GetDialogFieldDouble(&dialog, kExportSegmentsLeader, &gSegments.leaderMs);
  gSegments.shownLeaderMs = gSegments.leaderMs;
  return SetComboBoxSelection(context, kExportSegmentsFileType, gSegments.fileType) != 0 ? -1 : 0;
}

int HandleExportSegmentsItem(WindowRecord* context, int itemId) {
  gSegments.lastItem = itemId;
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk: {
      if (gSegments.mask != 0) return 0;
      DocumentState* document = DocumentOf(context);
      if (gSegments.leaderMs != gSegments.shownLeaderMs) document->qubLeader = gSegments.leaderMs * kSecondsPerMs;
      document->segmentFileType = static_cast<std::uint8_t>(gSegments.fileType - 1);
      return 1;
    }
    case kCancel:
      return 1;
    case kExportSegmentsFileType:
      gSegments.fileType = ComboSelection(context, itemId, gSegments.fileType);
      return 0;
    case kExportSegmentsLeader:
      return ValidateDialogFieldDoubleRange(&dialog, itemId, &gSegments.mask, &gSegments.leaderMs, DBL_MAX, 0.0,
                                            kLeaderBit);
    default:
      return 0;
  }
}

int ShowExportSegmentsDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kExportSegmentsDialogId, InitExportSegmentsDialog,
                               HandleExportSegmentsItem);
}

void RunExportSegmentsDialog(WindowRecord* frame) {
  gSegments.lastItem = 0;
  gSegments.mask = 0;
  const int result =
      RunDocumentDialog(frame, ShowExportSegmentsDialogBox, InitExportSegmentsDialog, HandleExportSegmentsItem);
  if (result >= 0 && gSegments.lastItem == kOk) ExportSelectedSegments(frame);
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
