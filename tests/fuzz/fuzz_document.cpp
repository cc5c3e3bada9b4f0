#include "tests/fuzz/fuzz_document.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "analysis/file_choice.h"
#include "analysis/file_table.h"
#include "analysis/messages.h"
#include "analysis_windows/window_services.h"
#include "tests/analysis/test_front_end.h"

namespace fuzz {

namespace {

int AnswerWithDefault(const MessageBoxRequest& request) {
  if (request.buttons == 2 && request.defaultButton == 2) return MessageBoxAnswerNo;
  return MessageBoxAnswerOk;
}

int CancelFileDialog(WindowRecord*, char*, const char*, const char*, int) { return 0; }

const std::vector<TestSweep>& Sweeps() {
  static const std::vector<TestSweep> sweeps = {
      TestSweep{0.0, 2000, 1e-4, 1.0, 0.0, false, {0.01, 0.05, 0.1, 0.15}},
      TestSweep{0.2, 2000, 1e-4, 1.0, 0.0, false, {}},
      TestSweep{0.4, 2000, 1e-4, 1.0, 0.0, true, {0.0, 0.1}},
  };
  return sweeps;
}

// Every type opens through here: an event table's line is read by the
// type's own descriptor parser, then the fake sweeps are added.
bool OpenFakeFile(WindowRecord* window, std::int32_t index, std::int32_t version, const char** cursor,
                  const char* end) {
  DataFileRecord* record = GetDataFileRecord(window, index);
  if (record == nullptr) return false;
  if (cursor != nullptr && *cursor != nullptr &&
      (record->descriptorParser == nullptr || !record->descriptorParser(window, record, version, cursor, end))) {
    ShowEventImportError(window, "has the wrong format.");
    return false;
  }
  return AddTestSweepRecords(window, record, Sweeps());
}

void CloseFakeFile(WindowRecord*, DataFileRecord* record) {
  if (record->fileHandle != kNoFileHandle) CloseFileHandle(record->fileHandle);
  record->fileHandle = kNoFileHandle;
}

int ReadFakeSweep(WindowRecord*, DataFileRecord*, std::int32_t, std::int32_t first, std::int32_t count,
                  const std::int32_t[3], double* buffer, double** samples) {
  // Two levels, so that detection and histograms see steps.
  for (std::int32_t i = 0; i < count; ++i) buffer[i] = ((first + i) / 100) % 2 ? 2e-12 : 0.0;
  *samples = buffer;
  return 0;
}

// Messages take their default button and file dialogs are cancelled, with
// either kind of front end.
void InstallAnswers() {
  SetMessageBoxPresenter(AnswerWithDefault);
  SetFileChooser(CancelFileDialog);
}

bool gFakesInstalled = false;

void InstallFakeFrontEnds() {
  if (gFakesInstalled) return;
  gFakesInstalled = true;
  for (int type = 0; type < kDataFileTypeCount; ++type) {
    DataFileTypeOps ops = *GetDataFileTypeOps(static_cast<std::uint8_t>(type));
    ops.open = OpenFakeFile;
    ops.prepare = nullptr;
    ops.close = CloseFakeFile;
    ops.read = ReadFakeSweep;
    ReplaceDataFileTypeOps(static_cast<std::uint8_t>(type), ops);
  }
}

// The document record is large: allocating and faulting in a fresh one for
// every input costs more than the parsing. One block serves every document
// of the process, zero-filled anew each time, so that no input sees what an
// earlier one left.
void* DocumentBlock() {
  static void* block = ::operator new(sizeof(DocumentState));
  return block;
}
bool gBlockInUse = false;

}  // namespace

FuzzDocument::FuzzDocument(FrontEnds frontEnds) {
  if (gBlockInUse) std::abort();  // one document at a time
  gBlockInUse = true;
  InstallAnswers();
  if (frontEnds == FrontEnds::Fake) {
    InstallFakeFrontEnds();
  } else if (gFakesInstalled) {
    std::abort();  // the real ones are gone for this process
  }
  document = new (DocumentBlock()) DocumentState{};
  ResetDocumentState(document);
  InitWindowStates(document);
  // No filter for the fake samples, which are taken as they are; real files
  // go through the program's default filter.
  if (frontEnds == FrontEnds::Fake) document->dataSettings.filterKind = 4;
  // Sweep tables of 100 entries (a setting of File Settings) rather than
  // 3000: each file's table is allocated zero-filled, and at the default
  // size that took most of a run.
  document->leakTemplate.sweepTableCapacity = 100;
  frame = DocumentFrame(document);
  AllocateFileTable(frame);
}

FuzzDocument::~FuzzDocument() {
  FreeDocumentBuffers(document);
  document->~DocumentState();
  gBlockInUse = false;
}

bool FuzzDocument::OpenDataFile(const char* path) {
  const char* noTable = nullptr;
  return OpenDataFileOfType(frame, path, 0, DataFilePClamp, &noTable, nullptr) == 0;
}

}  // namespace fuzz
