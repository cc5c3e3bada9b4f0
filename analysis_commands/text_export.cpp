#include "analysis_commands/text_export.h"

#include <algorithm>

#include "analysis/data_view.h"
#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/messages.h"
#include "analysis_commands/export_file.h"
#include "analysis_commands/modal_dialog.h"
#include "common/output/text_lines.h"
#include "analysis_windows/window_kinds.h"
#include "framework/fields.h"
#include "resources/vyr/export_dialog_templates.h"

// One run's values.
struct ExportTextValues {
  int fileType = 1;  // 1-based combo position: TextFileType + 1
  std::uint8_t limitToWindow = 1;
};

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

// Program state, not a dialog's value: the last file a text export was
// given, for the whole run; the next save dialog starts there.
char gTextExportPath[kPathBufferSize] = {};

// ---------------------------------------------------------------- column names
// The names follow "WAVES /D " in the order of the rows' columns.

std::string DataWaves(const DocumentState* document) {
  std::string names = "DataTime";
  if (document->dataWindow.showData) names += ",\tCurrent";
  if (document->dataWindow.showLeakTemplate) names += ",\tTemplate";
  return names;
}

std::string EventsWaves(const DocumentState*) {
  return "SweepNum, Transition, PreAmplitude, PostAmplitude, Level, TagValue";
}

// The fit columns are there while the histogram's Fit Parameters window is
// open, as its fit display ("Fit:") shows them: the sum, the terms (at
// least one column), or both.
std::string HistogramWaves(const AmplitudeHistogram& histogram, const HistogramWindowState& window) {
  std::string names = "Amplitude, Count";
  if (window.fitWindow == nullptr) return names;
  if (histogram.fitDisplay == 1 || histogram.fitDisplay == 2) names += ",\tFitSum";
  if (histogram.fitDisplay == 0 || histogram.fitDisplay == 2) {
    const std::int32_t terms = TermCountOf(histogram);
    for (std::int32_t j = 0; j < std::max(terms, 1); ++j) names += ",\tFit" + std::to_string(j);
  }
  return names;
}
std::string SweepHistogramWaves(const DocumentState* d) {
  return HistogramWaves(d->sweepHistogram, d->sweepHistogramWindow);
}
std::string SelectionHistogramWaves(const DocumentState* d) {
  return HistogramWaves(d->selectionHistogram, d->selectionHistogramWindow);
}

std::string FitParametersWaves(const DocumentState*) { return "Weight, Current, StdDev"; }

std::string DatasetWaves(const DocumentState*) {
  return "StartTime, Interval, Samples, RelevantStart, RelevantEnd, RelevantValue";
}

std::string SelectionWaves(const DocumentState* document) {
  return SelectionWavesLine(document).substr(std::char_traits<char>::length("WAVES /D "));
}

// ---------------------------------------------------------------- rows

int DataRows(WindowRecord* frame, FileHandle* file, bool) { return WriteDataWindowText(frame, file); }
int EventsRows(WindowRecord* frame, FileHandle* file, bool) { return WriteSweepEventsText(frame, file); }
int SweepHistogramRows(WindowRecord* frame, FileHandle* file, bool) {
  DocumentState* d = DocumentOf(frame);
  return WriteSweepHistogramText(&d->sweepHistogram, &d->sweepHistogramWindow, file);
}
int SweepFitRows(WindowRecord* frame, FileHandle* file, bool) {
  return WriteSweepFitTermsText(&DocumentOf(frame)->sweepHistogram, file);
}
int SelectionHistogramRows(WindowRecord* frame, FileHandle* file, bool) {
  DocumentState* d = DocumentOf(frame);
  return WriteSelectionHistogramText(&d->selectionHistogram, &d->selectionHistogramWindow, file);
}
int SelectionFitRows(WindowRecord* frame, FileHandle* file, bool) {
  return WriteSelectionFitTermsText(&DocumentOf(frame)->selectionHistogram, file);
}
int DatasetRows(WindowRecord* frame, FileHandle* file, bool igor) { return WriteSweepTableText(frame, file, igor); }
int SelectionRows(WindowRecord* frame, FileHandle* file, bool) { return WriteSelectedSegmentsText(frame, file); }

// ---------------------------------------------------------------- before the file

bool AlwaysReady(WindowRecord*, bool) { return true; }

// A Data window export that would show traces but holds none of their
// samples (the view lies past the data) is refused before a file is asked for.
bool DataReady(WindowRecord* frame, bool) {
  DocumentState* document = DocumentOf(frame);
  const DataExportView view = GetDataExportView(document);
  if (!view.showData && !view.showLeakTemplate) return true;
  const DataSettings& data = document->dataSettings;
  const LeakTemplate& leak = document->leakTemplate;
  std::int64_t rows = view.showData ? data.loadedPoints : 0;
  if (view.showLeakTemplate && leak.entries != nullptr) rows = std::max<std::int64_t>(rows, leak.templateEntries);
  const SampleSpan span = GetExportedSampleSpan(data.loadedStart, data.loadedInterval, view,
                                                document->limitExportToWindow != 0, false, rows);
  if (span.last > span.first) return true;
  ShowNoExportData(frame);
  return false;
}

// Igor text of the Selection window names its columns after the first
// segment: without segments there is nothing to name and nothing is written.
bool SelectionReady(WindowRecord* frame, bool igor) {
  const SelectedSegmentTable& table = DocumentOf(frame)->selectedSegments;
  return !igor || (table.records != nullptr && table.count > 0);
}

// ---------------------------------------------------------------- the kinds
struct TextExportKind {
  WindowKind kind;
  const char* titleAll;      // "Limit to window" off
  const char* titleLimited;  // "Limit to window" on
  const char* tabName;
  const char* igorName;
  // The row writer shows the file-write message itself for a failed write.
  std::uint8_t writerReports;
  bool (*ready)(WindowRecord* frame, bool igor);
  std::string (*waves)(const DocumentState* document);
  int (*rows)(WindowRecord* frame, FileHandle* file, bool igor);
};

constexpr TextExportKind kTextKinds[] = {
    {WindowKind::Data, "Export the sweeep as:", "Export data window as:", "Data", "Data", 1, DataReady, DataWaves,
     DataRows},
    {WindowKind::Events, "Export the events as:", "Export event window as:", "Events", "Events", 1, AlwaysReady,
     EventsWaves, EventsRows},
    {WindowKind::SelectionHistogram, "Export histogram as:", "Export histogram as:", "Untitled", "Histogram", 0,
     AlwaysReady, SelectionHistogramWaves, SelectionHistogramRows},
    {WindowKind::SelectionFitParameters, "Export parameters as:", "Export parameters as:", "Untitled", "Untitled", 0,
     AlwaysReady, FitParametersWaves, SelectionFitRows},
    {WindowKind::SweepHistogram, "Export histogram as:", "Export histogram as:", "Untitled", "Histogram", 0,
     AlwaysReady, SweepHistogramWaves, SweepHistogramRows},
    {WindowKind::SweepFitParameters, "Export parameters as:", "Export parameters as:", "Untitled", "Untitled", 0,
     AlwaysReady, FitParametersWaves, SweepFitRows},
    {WindowKind::Dataset, "Export sweep table as:", "Export sweep table as:", "Untitled", "Untitled", 0, AlwaysReady,
     DatasetWaves, DatasetRows},
    {WindowKind::Selection, "Export selection as:", "Export selection as:", "Untitled", "Untitled", 0,
     SelectionReady, SelectionWaves, SelectionRows},
};

const TextExportKind* ActiveTextKind(WindowRecord* frame) {
  WindowRecord* top = GetTopChildRecord(frame);
  if (top == nullptr) return nullptr;
  for (const TextExportKind& kind : kTextKinds) {
    if (IsAnalysisWindow(kind.kind, top)) return &kind;
  }
  return nullptr;
}

// Shows the file-write message for a failed write of the text; the error.
int ShownWriteError(WindowRecord* frame, int error) {
  ShowFileWriteError(frame, error);
  return error;
}

// The Igor frame around the rows, or the rows alone: 0 or the first error,
// which is shown here unless the rows' writer showed it already. A failed
// write closes the file.
int WriteKindText(WindowRecord* frame, const TextExportKind& kind, FileHandle* file, bool igor) {
  if (igor) {
    for (const std::string& line : {std::string("IGOR"), "WAVES /D " + kind.waves(DocumentOf(frame)),
                                    std::string("BEGIN")}) {
      if (int error = WriteTextLine(file, line)) return ShownWriteError(frame, error);
    }
  }
  int rows = kind.rows(frame, file, igor);
  // A writer that finds no current data file or sweep has no rows to give
  // and leaves the file open: the file is written without them.
  if (rows == -1 && *file != kNoFileHandle) rows = 0;
  if (rows != 0) return rows > 0 && kind.writerReports ? rows : ShownWriteError(frame, rows);
  if (!igor) return 0;
  if (int error = WriteTextLine(file, "END")) return ShownWriteError(frame, error);
  return 0;
}

void ExportKindText(WindowRecord* frame, const TextExportKind& kind) {
  DocumentState* document = DocumentOf(frame);
  const bool igor = document->textFileType == TextFileIgor;
  if (document->textFileType > TextFileIgor || !kind.ready(frame, igor)) return;
  ExportFile file;
  const char* title = document->limitExportToWindow ? kind.titleLimited : kind.titleAll;
  if (BeginExportFile(frame, gTextExportPath, title, igor ? kind.igorName : kind.tabName, &file) != 0) return;
  const int status = WriteKindText(frame, kind, &file.writer, igor);
  // A failed write has been shown; what fails after it (the flush, the
  // rename) is shown here.
  const int error = FinishExportFile(&file, status);
  if (error != 0 && status == 0) ShowFileSaveError(frame, gTextExportPath, error);
}

}  // namespace

// ---------------------------------------------------------------- the command

void ExportText(WindowRecord* frame) {
  ExportTextValues values;
  if (RunDocumentDialog(frame, values, ShowExportTextDialogBox, InitExportTextDialog, HandleExportTextItem) != kOk) {
    return;
  }
  ExportActiveWindowText(frame);
}

void ExportActiveWindowText(WindowRecord* frame) {
  const TextExportKind* kind = ActiveTextKind(frame);
  if (kind != nullptr) ExportKindText(frame, *kind);
}

int WriteActiveWindowText(WindowRecord* frame, FileHandle* file, bool igor) {
  const TextExportKind* kind = ActiveTextKind(frame);
  return kind != nullptr ? WriteKindText(frame, *kind, file, igor) : 0;
}

// ---------------------------------------------------------------- dialog 129

int InitExportTextDialog(WindowRecord* context, ExportTextValues& v) {
  DocumentState* document = DocumentOf(context);
  if (FillTextFileTypeCombo(context) != 0) return -1;
  v.fileType = std::min<int>(document->textFileType, TextFileIgor) + 1;
  v.limitToWindow = document->limitExportToWindow != 0 ? 1 : 0;
  if (SetComboBoxSelection(context, kExportTextFileType, v.fileType) != 0) return -1;
  WindowRecord* dialog = context;
  return SetDialogFieldCheck(&dialog, kExportTextLimit, v.limitToWindow) < 0 ? -1 : 0;
}

int HandleExportTextItem(WindowRecord* context, ExportTextValues& v, int itemId) {
  WindowRecord* dialog = context;
  switch (itemId) {
    case kOk: {
      DocumentState* document = DocumentOf(context);
      document->textFileType = static_cast<std::uint8_t>(std::clamp(v.fileType, 1, 2) - 1);
      document->limitExportToWindow = v.limitToWindow;
      return 1;
    }
    case kCancel:
      return 1;
    case kExportTextFileType: {
      int index = v.fileType;
      if (GetComboBoxSelection(context, kExportTextFileType, &index) == 0) v.fileType = index;
      return 0;
    }
    case kExportTextLimit:
      return ToggleDialogFieldCheck(&dialog, kExportTextLimit, &v.limitToWindow) < 0 ? -1 : 0;
    default:
      return 0;
  }
}

int ShowExportTextDialogBox(WindowRecord* context, ExportTextValues& values) {
  return ShowDocumentDialogBox(context, values, kExportTextDialogId, InitExportTextDialog, HandleExportTextItem);
}

// ---------------------------------------------------------------- column names

void AppendIntegerPair(std::int32_t first, std::int32_t second, std::string* text) {
  *text += std::to_string(first);
  *text += std::to_string(second);
}

std::string SelectionWavesLine(const DocumentState* document) {
  enum { kDuration = 0, kRates = 2, kLevels, kNoise, kProbability, kDeviation, kAr, kLikelihood };
  const std::uint8_t* show = document->selectionWindow.showFlags;
  std::string line = "WAVES /D Segment";
  if (show[kDuration]) line += ", Duration";
  const SelectedSegmentTable& table = document->selectedSegments;
  if (table.records == nullptr || table.count <= 0) return line;
  const SelectedSegment& first = table.records[0];
  const std::int32_t n = first.stateCount;
  if (n < 1) return line;
  auto numbered = [&](const char* name) {
    for (std::int32_t i = 0; i < n; ++i) line += std::string(", ") + name + std::to_string(i);
  };
  if (show[kRates]) {
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) {
        if (i == j) continue;
        line += ", Transition";
        AppendIntegerPair(i, j, &line);
      }
    }
  }
  if (show[kLevels]) numbered("Current");
  if (show[kNoise]) numbered("ShotNoise");
  if (show[kProbability]) numbered("Probability");
  if (show[kDeviation]) line += ", Deviation";
  // The rows hold one value per coefficient of their segment, so a model
  // without coefficients has no AR column.
  if (show[kAr]) {
    for (std::int32_t k = 0; k < first.arOrder; ++k) line += ", AR" + std::to_string(k);
  }
  if (show[kLikelihood]) line += ", Likelihood";
  return line;
}

void InitTextExportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
  InitTextLineModule();
}
