/*
 * Writes the data rows of a fitting window to a text file, plain or wrapped in an Igor header and
 * trailer. The menu command runs dialog 129, whose OK stores the file type and row limit in the
 * document, then finds the active window's row in the kinds table and exports it. That row
 * supplies the prompt, the proposed name, the wave line and the row writer, so nothing here
 * depends on a particular kind. A second route writes to a given path without dialogs or messages,
 * through the same body writer.
 */
#include "fitting_ui/export_text.h"

#include <cstring>
#include <string>

#include "common/ui/combo_fills.h"
#include "common/ui/export_target.h"
#include "common/output/text_lines.h"
#include "fitting/messages.h"
#include "fitting/text_rows.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/scatter_windows.h"
#include "fitting_ui/stationarity_window.h"
#include "fitting_ui/statistics_window.h"
#include "fitting_ui/table_windows.h"
#include "framework/fields.h"
#include "resources/pirnel/pirnel_export_dialogs.h"

// One run's values.
struct FitExportTextValues {
  int fileType;  // 1-based combo entry
  std::uint8_t limitToWindow;
  int result;  // 1 after any item, 2 after Cancel
};

namespace {

// The header, rows and trailer: 0 or the first failure.
int WriteTextBody(FitDocumentState* d, const FitOutputKind& kind, bool igor, FileHandle* file) {
  // The header is three lines: IGOR, the wave line with any fit columns added, and BEGIN. The END
  // line follows only if all rows were written.
  if (igor) {
    std::string waves = kind.waveLine;
    if (kind.appendWaveColumns != nullptr) kind.appendWaveColumns(d, &waves);
    for (const std::string& line : {std::string("IGOR"), waves, std::string("BEGIN")}) {
      if (int error = WriteFitTextRow(file, line)) return error;
    }
  }
  if (int error = kind.writeTextRows(d, file)) return error;
  return igor ? WriteFitTextRow(file, "END") : 0;
}

}  // namespace

// ================================================================ dialog 129

int ShowFitExportTextDialogBox(WindowRecord* context, FitExportTextValues& values) {
  return ShowFitDialogBox(context, values, kFitExportTextDialogId, InitFitExportTextDialog, HandleFitExportTextItem);
}

// Fills the combo before selecting in it. The document counts file types from 0 and the combo from
// 1, so a stored 1 selects entry 2.
int InitFitExportTextDialog(WindowRecord* context, FitExportTextValues& v) {
  FitDocumentState* d = FitDocumentOf(context);
  if (FillTextFileTypeCombo(context) != 0) return -1;
  v.fileType = d->textFileType + 1;
  v.limitToWindow = d->limitToWindow != 0 ? 1 : 0;
  if (SetComboBoxSelection(context, kFitExportTextFileType, v.fileType) != 0) return -1;
  WindowRecord* dialog = context;
  return SetDialogFieldCheck(&dialog, kFitExportTextLimit, v.limitToWindow) < 0 ? -1 : 0;
}

// Edits stay in the run's values until OK, so Cancel leaves the document unchanged. OK and Cancel
// return 1, the other items 0 or a negative error.
int HandleFitExportTextItem(WindowRecord* context, FitExportTextValues& v, int item) {
  FitDocumentState* d = FitDocumentOf(context);
  v.result = 1;
  switch (item) {
    case kFitExportTextOk:
      d->textFileType = static_cast<std::uint8_t>(v.fileType - 1);
      d->limitToWindow = v.limitToWindow;
      return 1;
    case kFitExportTextCancel:
      v.result = 2;
      return 1;
    case kFitExportTextFileType: {
      const int index = FitComboSelection(context, item, v.fileType);
      // An index outside the two entries keeps the previous type, so OK can subtract 1 without
      // leaving the valid range.
      if (index >= 1 && index <= 2) v.fileType = index;
      return 0;
    }
    case kFitExportTextLimit: {
      const int rc = ToggleDialogCheckFlag(context, item, &v.limitToWindow);
      // Only errors are passed on; a positive result becomes 0, since 1 is the value OK and Cancel
      // return.
      return rc < 0 ? rc : 0;
    }
    default:
      return 0;
  }
}

// ================================================================ the command

void ExportFitText(WindowRecord* frame) {
  FitExportTextValues values{};
  const int result = RunFitDialogOnContext(frame, values, ShowFitExportTextDialogBox, InitFitExportTextDialog,
                                           HandleFitExportTextItem);
  // The result starts at 0, so a run that handled no item exports nothing, just like Cancel.
  if (result < 0 || values.result != 1) return;
  const FitOutputKind* kind = FindFitOutputKind(GetTopChildRecord(frame));
  if (kind != nullptr) ExportFitKindText(frame, *kind, FitDocumentOf(frame)->textFileType);
}

int ExportFitKindText(WindowRecord* frame, const FitOutputKind& kind, int fileType) {
  if (fileType != FitTextExcel && fileType != FitTextIgor) return 0;
  const bool igor = fileType == FitTextIgor;
  char path[kPathBufferSize] = {};
  // Dismissing the save dialog returns 0, which callers cannot tell from a written file.
  if (RunFileDialog(frame, path, kind.textPrompt, igor ? kind.igorFileName : "Untitled", FileDialogSave) == 0) {
    return 0;
  }
  FitDocumentState* d = FitDocumentOf(frame);
  ExportFile file;
  int status = OpenExportFile(path, &file);
  // The body runs first, as an argument, and its error is handed to FinishExportFile, which is
  // thus reached after a failed write too.
  if (status == 0) status = FinishExportFile(&file, WriteTextBody(d, kind, igor, &file.writer));
  if (status != 0) ShowFitSaveError(frame, path, status);
  return status;
}

// The type is not checked here: anything but FitTextIgor writes bare rows.
int WriteFitKindText(FitDocumentState* d, const FitOutputKind& kind, int fileType, const char* path) {
  ExportFile file;
  int status = OpenExportFile(path, &file);
  if (status != 0) return status;
  return FinishExportFile(&file, WriteTextBody(d, kind, fileType == FitTextIgor, &file.writer));
}

// ================================================================ named kinds

namespace {

// Exports the kind whichever window is active. The lookup result is dereferenced directly, so
// isKind must be a test that has a row in the table.
int ExportNamed(WindowRecord* frame, bool (*isKind)(const WindowRecord*)) {
  return ExportFitKindText(frame, *FindFitOutputKindOf(isKind), FitDocumentOf(frame)->textFileType);
}

}  // namespace

int ExportFitEventText(WindowRecord* frame) { return ExportNamed(frame, IsFitEventWindow); }
int ExportLevelText(WindowRecord* frame) { return ExportNamed(frame, IsLevelWindow); }
int ExportAmplitudeScatterText(WindowRecord* frame) { return ExportNamed(frame, IsAmplitudeScatterWindow); }
int ExportDurationScatterText(WindowRecord* frame) { return ExportNamed(frame, IsDurationScatterWindow); }
int ExportAmplitudeDurationText(WindowRecord* frame) { return ExportNamed(frame, IsAmplitudeDurationWindow); }
int ExportStationarityText(WindowRecord* frame) { return ExportNamed(frame, IsStationarityWindow); }
int ExportStatisticsText(WindowRecord* frame) { return ExportNamed(frame, IsStatisticsWindow); }
int ExportFitSweepText(WindowRecord* frame) { return ExportNamed(frame, IsFitSweepWindow); }

// Repeated calls do nothing after the first.
void InitFitExportTextUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitTextLineModule();
}
