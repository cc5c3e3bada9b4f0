// The file side of reading event tables: the whole file into memory, the
// parse, and the rebuild of levels and selection in their fixed order.
#include "fitting/event_table_file.h"

#include <cstdint>
#include <memory>

#include "fitting/event_table_reader.h"
#include "fitting/messages.h"
#include "fitting/selection.h"
#include "fitting/table_blocks.h"
#include "framework/base/cursor_shape.h"
#include "framework/base/files.h"
#include "framework/base/text.h"
#include "framework/base/whole_file.h"
#include "framework/dialogs.h"

namespace {

using TextBlock = std::unique_ptr<char, void (*)(char*)>;

void FreeTextBlock(char* block) { FreeTableMemory(block, TableHeap::Global); }

constexpr WholeFileMemory kTableMemory{[](std::size_t bytes) { return AllocTableMemory(bytes, TableHeap::Global); },
                                       [](void* block) { FreeTableMemory(block, TableHeap::Global); }};

// Opens the file at path and reads it whole: the text, or null after the
// message of the open, the read or the memory. name is the file-name part of
// path.
TextBlock OpenAndReadWholeFile(WindowRecord* frame, const char* path, const char* name, std::int64_t* length) {
  TextBlock none(nullptr, FreeTextBlock);
  FileHandle file = kNoFileHandle;
  if (int error = OpenExistingFile(path, &file, 1); error != 0) {
    ShowFitOpenError(frame, name, error);
    return none;
  }
  WholeFileText read;
  switch (ReadWholeFile(file, kWholeTextFileLimit, WholeFileBeyondLimit::Refuse, kTableMemory, &read)) {
    case WholeFileStatus::Read:
      *length = read.length;
      return TextBlock(read.text, FreeTextBlock);
    case WholeFileStatus::SystemError:
    case WholeFileStatus::SizeChanged:
    case WholeFileStatus::TooLarge:
      // A file beyond the limit is refused for its size, as the analysis
      // program refuses it.
      ShowFitReadError(frame, name, read.error, read.interruptedCopy.c_str());
      return none;
    case WholeFileStatus::NoMemory:
      break;
  }
  ShowFitNoMemory(frame, name);
  return none;
}

using Parser = bool (*)(WindowRecord* frame, const char* text, std::int64_t length, const char* name);

int ReadAndParse(WindowRecord* frame, const char* path, Parser parse) {
  char name[kPathBufferSize];
  CopyFileNamePart(path, name, sizeof name);
  std::int64_t length = 0;
  TextBlock text = OpenAndReadWholeFile(frame, path, name, &length);
  if (text == nullptr) return -1;
  ShowWaitCursor();
  const bool read = parse(frame, text.get(), length, name);
  ShowArrowCursor();
  text.reset();
  if (!read) return -1;
  RebuildFitLevelsAfterRead(frame);
  return 0;
}

}  // namespace

int OpenFitEventTableFile(WindowRecord* frame) {
  char path[kPathBufferSize] = {};
  if (RunFileDialog(frame, path, "Data file:", "", FileDialogOpen) == 0) return -1;
  return ReadFitEventTableFile(frame, path);
}

int ReadFitEventTableFile(WindowRecord* frame, const char* path) {
  return ReadAndParse(frame, path, ParseFitEventTableText);
}

int ImportFitEventTableFile(WindowRecord* frame, const char* path) {
  return ReadAndParse(frame, path, ImportFitEventRecords);
}

void InitFitEventTableFileUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitFitEventTableReaderUnit();
  InitFitAnalysisUnit();
  InitFitMessagesUnit();
  InitTextScanModule();
}
