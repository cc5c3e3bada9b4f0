// exportprobe RECORDING FOLDER: opens the recording as the analysis program
// does (the type from its extension, the first channel), detects events with
// the default settings, loads the relevant segments into the selection, opens
// every window kind on a virtual screen and writes through the program's own
// export routines, per kind <kind>.eps, <kind>.ai, <kind>.wmf and <kind>.txt
// (Igor text), then data.ibw, template.ibw (when there is a template),
// selection.ldt, selection.zul and events.evt. It prints one JSON line per
// file, written or refused, and exits 1 when any routine failed, 2 when the
// recording could not be opened or the arguments are wrong.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/file_choice.h"
#include "analysis/shared/message_presenter.h"
#include "analysis_commands/application.h"
#include "analysis_commands/binary_export.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/graph_export.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_commands/output_kinds.h"
#include "analysis_commands/text_export.h"
#include "analysis_windows/output/formula_bitmap.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "platform/backend/headless/headless.h"
#include "platform/dialogs/dialogs.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/vyr_resources.h"
#include "tools/readerprobe/probe.h"

namespace {

constexpr double kCmPerInch = 2.54;

// File names of the kinds, in WindowKind order.
constexpr const char* kKindNames[kWindowKindCount] = {
    "data",    "events",  "sweep_histogram", "sweep_fit_parameters", "filelist",
    "model",   "dataset", "selection",       "selection_histogram",  "selection_fit_parameters",
};

struct ProbeState {
  std::string folder;
  std::string target;                 // the path the next save dialog chooses
  std::vector<std::string> messages;  // shown while a routine ran
  int failures = 0;
} gProbe;

int ChooseTarget(WindowRecord*, char* path, const char*, const char*, int) {
  std::snprintf(path, kPathBufferSize, "%s", gProbe.target.c_str());
  return 1;
}

// Messages are kept for the JSON lines; questions take their default answer.
int RecordMessage(const MessageBoxRequest& request) {
  gProbe.messages.push_back(request.text);
  return request.buttons == 2 ? MessageAnswerNo : MessageAnswerOk;
}

// The type's dialogs of an opened file are confirmed as they come up.
bool ConfirmDialogs() {
  const plat::WinId active = plat::GetActiveWindow();
  if (active == plat::kNoWindow || plat::GetDialogTemplateId(active) <= 0) return false;
  return plat::PostMessage(active, plat::kMsgCommand, 1, 0);
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

void Line(const std::string& file, const char* kind, const std::string& status, const std::string& extra) {
  std::printf("{\"file\": %s, \"kind\": %s, \"status\": %s%s}\n", JsonString(file).c_str(), JsonString(kind).c_str(),
              JsonString(status).c_str(), extra.c_str());
  std::fflush(stdout);
}

// Runs one export routine into folder/name and reports what became of it.
template <typename Routine>
void Write(const std::string& name, const char* kind, Routine routine) {
  const std::string path = gProbe.folder + "/" + name;
  std::remove(path.c_str());
  gProbe.target = path;
  gProbe.messages.clear();
  routine();
  const std::int64_t size = FileSize(path);
  if (!gProbe.messages.empty()) {
    ++gProbe.failures;
    Line(name, kind, "failed", ", \"message\": " + JsonString(gProbe.messages.front()));
  } else if (size < 0) {
    ++gProbe.failures;
    Line(name, kind, "failed", ", \"message\": \"no file was written\"");
  } else {
    Line(name, kind, "written", ", \"bytes\": " + std::to_string(size));
  }
}

void Refused(const std::string& name, const char* kind, const char* reason) {
  Line(name, kind, "refused", ", \"reason\": " + JsonString(reason));
}

// The graph geometry of the window on top, as the dialog would set it from
// the window's own size.
void PrepareGraph(DocumentState* document, std::uint8_t type) {
  MeasureActiveWindow(document);
  document->graphFileType = type;
  const WindowRect r = document->exportRect;
  const double dpi = document->screenResolution;
  ComputeExportGeometry(document, (r.bottom - r.top) * kCmPerInch / dpi, (r.right - r.left) * kCmPerInch / dpi,
                        dpi);
}

void ExportKind(WindowRecord* frame, WindowKind kind) {
  DocumentState* document = DocumentOf(frame);
  const char* name = kKindNames[static_cast<int>(kind)];
  const std::string base = name;
  OpenAnalysisWindow(frame, kind);
  WindowRecord* window = *WindowKindRow(kind).fields(document).window;
  if (window == nullptr) {
    for (const char* ext : {".eps", ".ai", ".wmf", ".txt"}) Refused(base + ext, name, "the window cannot be opened");
    return;
  }
  ActivateAnalysisWindow(window);
  const WindowOutputKind& row = OutputKindRow(kind);
  if (row.drawForExport == nullptr || row.renderMetafile == nullptr) {
    for (const char* ext : {".eps", ".ai", ".wmf"}) Refused(base + ext, name, "the window draws no pictures yet");
  } else {
    Write(base + ".eps", name, [&] {
      PrepareGraph(document, GraphFileEps);
      ExportWindowEps(frame, row);
    });
    Write(base + ".ai", name, [&] {
      PrepareGraph(document, GraphFileIllustrator);
      ExportWindowIllustrator(frame, row);
    });
    Write(base + ".wmf", name, [&] {
      PrepareGraph(document, GraphFileMetafile);
      ExportWindowMetafile(frame, row);
    });
  }
  if (kind == WindowKind::Filelist || kind == WindowKind::Model) {
    Refused(base + ".txt", name, "the window has no text export");
  } else {
    Write(base + ".txt", name, [&] {
      document->textFileType = TextFileIgor;
      ExportActiveWindowText(frame);
    });
  }
}

std::uint8_t TypeOfPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "abf") return DataFilePClamp;
  if (ext == "ibw") return DataFileIgorWave;
  if (ext == "pul") return DataFilePulse;
  if (ext == "zul" || ext == "vez") return DataFilePlenix;
  return DataFileUndefined;
}

// Opens the recording and writes every export: the exit status.
int ProbeRecording(WindowRecord* frame, const std::string& recording, std::uint8_t type) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  const char* noCursor = nullptr;
  gProbe.messages.clear();
  if (!AllocateFileTable(frame) || OpenDataFileOfType(frame, recording.c_str(), 0, type, &noCursor, nullptr) != 0) {
    Line(recording, "recording", "refused",
         ", \"message\": " + JsonString(gProbe.messages.empty() ? "" : gProbe.messages.front()));
    return 2;
  }
  files.eventsUntitled = 1;
  // Every export holds all of the data, not only what a window shows.
  document->limitExportToWindow = 0;
  LoadOpenedDataFile(frame, 0, files.records[0].longestSweep);
  DetectAllEvents(frame);
  BuildSelectedSegmentTable(frame);

  for (int k = 0; k < kWindowKindCount; ++k) ExportKind(frame, static_cast<WindowKind>(k));

  OpenAnalysisWindow(frame, WindowKind::Data);
  const DataExportView view = GetDataExportView(document);
  Write("data.ibw", "data", [&] { WriteDataIgorBinaryWave(frame, view); });
  if (document->leakTemplate.entries != nullptr) {
    Write("template.ibw", "data", [&] { WriteLeakIgorBinaryWave(frame, view); });
  } else {
    Refused("template.ibw", "data", "there is no leak template");
  }
  Write("selection.ldt", "selection", [&] { ExportQubSegments(frame); });
  Write("selection.zul", "selection", [&] { ExportZulSegments(frame); });
  Write("events.evt", "events", [&] { SaveEventTable(frame, true); });
  return gProbe.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: exportprobe RECORDING FOLDER\n");
    return 2;
  }
  const std::string recording = argv[1];
  gProbe.folder = argv[2];
  const std::uint8_t type = TypeOfPath(recording);
  if (type == DataFileUndefined) {
    Line(recording, "recording", "refused", ", \"reason\": \"unknown file type\"");
    return 2;
  }

  plat::SetBackend(plat::headless::GetHeadlessBackend());
  // Windows draw into images of their own, as on a real screen: their
  // fonts are measured, so the pictures are laid out as the program lays
  // them out.
  plat::InstallWindowDrawing();
  plat::headless::SetIdleHook(ConfirmDialogs);
  InitApplication();
  SetMessageBoxPresenter(RecordMessage);
  SetFileChooser(ChooseTarget);
  RegisterWindowClasses(&VyrResources());

  auto* document = new DocumentState{};
  ResetDocumentState(document);
  InitWindowStates(document);
  document->instance = &VyrResources();
  // The Fit Parameters windows draw the formula picture the program
  // registers when it makes its document.
  RegisterFormulaBitmap(document->instance);
  WindowTypeTable table{};
  table.OnMenuCommand = DispatchMenuCommand;
  WindowRecord* frame = CreateFrameWindow(&VyrResources(), "Vyr", 0, 0, 1200, 900, document, &table);
  if (frame == nullptr) return 2;
  document->mainWindow = frame;
  ShowAndUpdateWindow(frame);
  InstallDocumentMenuBar(frame);

  const int status = ProbeRecording(frame, recording, type);
  CloseAllAnalysisWindows(document);
  FreeDocumentBuffers(document);
  DestroyWindowRecord(frame);
  delete document;
  plat::ResetWindowSystem();
  return status;
}
