// The export probe of the fitting program.
#include "tools/fitprobe/probe_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "common/messages/message_presenter.h"
#include "fitting/document.h"
#include "fitting/event_table_reader.h"
#include "fitting/selection.h"
#include "fitting_ui/application.h"
#include "fitting_ui/export_graph.h"
#include "fitting_ui/export_kinds.h"
#include "fitting_ui/export_text.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/files.h"
#include "platform/backend/headless/headless.h"
#include "platform/windraw/windraw.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Messages go to the JSON output instead of a box nobody would answer;
// questions take their default answer.
int ReportMessage(const MessageBoxRequest& request) {
  std::printf("{\"message\": %s}\n", JsonText(request.text).c_str());
  return request.buttons == 2 ? MessageBoxAnswerNo : MessageBoxAnswerOk;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct Format {
  FitGraphFileType type;
  const char* extension;
  int (*write)(FitDocumentState*, const FitOutputKind&, const char*);
};

constexpr Format kFormats[] = {
    {FitGraphEps, ".eps", WriteFitKindEps},
    {FitGraphIllustrator, ".ai", WriteFitKindIllustrator},
    {FitGraphMetafile, ".wmf", WriteFitKindMetafile},
};

struct TextFormat {
  FitTextFileType type;
  const char* extension;
};

constexpr TextFormat kTextFormats[] = {{FitTextIgor, ".itx"}, {FitTextExcel, ".txt"}};

void ReportFile(const std::string& path, const FitOutputKind& kind, int status) {
  std::printf("{\"file\": %s, \"kind\": %s, \"status\": %d, \"bytes\": %lld}\n", JsonText(path).c_str(),
              JsonText(kind.windowName).c_str(), status, FileSize(path));
}

// Every format of one kind, the pictures at the size of its window on the
// screen, the text of all its rows.
int ExportKind(FitDocumentState* d, const FitOutputKind& kind, const std::string& folder) {
  int failures = 0;
  for (const Format& f : kFormats) {
    FitExportGraphValues values{};
    MeasureActiveFitWindow(d, &values);
    values.resolution = d->screenResolution;
    values.fileType = f.type + 1;
    d->graphFileType = f.type;
    SetFitExportPage(d, &values);
    const std::string path = folder + "/" + kind.fileStem + f.extension;
    const int status = f.write(d, kind, path.c_str());
    if (status != 0) ++failures;
    ReportFile(path, kind, status);
  }
  d->limitToWindow = 0;
  for (const TextFormat& f : kTextFormats) {
    const std::string path = folder + "/" + kind.fileStem + f.extension;
    const int status = WriteFitKindText(d, kind, f.type, path.c_str());
    if (status != 0) ++failures;
    ReportFile(path, kind, status);
  }
  return failures;
}

// The whole table, opened as the program opens one: only a regular file is
// read, so a FIFO or a device is refused at once instead of being waited on
// or read for ever.
bool ReadTable(const std::string& path, std::string* bytes) {
  FileHandle file = kNoFileHandle;
  if (OpenExistingFile(path.c_str(), &file, 1) != 0) return false;
  std::int64_t size = 0;
  int error = GetFileLength64(file, &size);
  if (error == 0) bytes->resize(static_cast<std::size_t>(size));
  std::int64_t done = 0;
  while (error == 0 && done < size) {
    std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(size - done, 1 << 24));
    error = ReadFileBytes(file, bytes->data() + done, &count);
    if (error == 0 && count == 0) break;  // the file shrank: what is there
    done += count;
  }
  CloseFileHandle(file);
  bytes->resize(static_cast<std::size_t>(done));
  return error == 0;
}

}  // namespace

int RunFitExportProbe(const std::string& table, const std::string& folder) {
  std::string bytes;
  if (!ReadTable(table, &bytes)) {
    std::printf("{\"file\": %s, \"status\": \"unreadable\"}\n", JsonText(table).c_str());
    return 2;
  }

  plat::SetBackend(plat::headless::GetHeadlessBackend());
  // Windows draw into images of their own, so fonts are measured and the
  // pictures are laid out as on a screen.
  plat::InstallWindowDrawing();
  InitFitApplication();
  SetMessageBoxPresenter(ReportMessage);
  RegisterWindowClasses(&PirnelResources());
  void* memory = AllocLocalMemory(sizeof(FitDocumentState));
  if (memory == nullptr) return 2;
  auto* document = new (memory) FitDocumentState{};
  ResetFitDocumentState(document);
  InitFitWindowStates(document);
  document->instance = &PirnelResources();
  WindowTypeTable frameTable{};
  FillFitFrameSlots(&frameTable);
  WindowRecord* frame = CreateFrameWindow(&PirnelResources(), "Pirnel", 0, 0, 1200, 900, document, &frameTable);
  int result = 2;
  if (frame != nullptr) {
    ShowAndUpdateWindow(frame);
    SetupFitStartMenus(frame);
    if (AllocateFitDocumentTables(frame) == 0 &&
        ParseFitEventTableText(frame, bytes.data(), static_cast<std::int64_t>(bytes.size()), table.c_str())) {
      RebuildFitLevelsAfterRead(frame);
      RebuildFitLevelViews(frame);
      int failures = 0;
      for (const FitOutputKind& kind : FitOutputKinds()) {
        kind.open(frame);
        RedrawPendingFitWindows(document);
        failures += ExportKind(document, kind, folder);
      }
      result = failures == 0 ? 0 : 1;
    } else {
      std::printf("{\"file\": %s, \"status\": \"unreadable\"}\n", JsonText(table).c_str());
    }
    CloseAllFitWindows(document);
    FreeFitDocumentTables(document);
    DestroyWindowRecord(frame);
  }
  document->~FitDocumentState();
  FreeLocalMemory(memory);
  plat::ResetWindowSystem();
  return result;
}
