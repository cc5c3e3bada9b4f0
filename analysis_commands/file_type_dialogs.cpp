#include "analysis_commands/file_type_dialogs.h"

#include <string>

#include "analysis/document.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "readers/abf/abf_reader.h"
#include "resources/vyr/dialog_abf_file.h"

namespace {

// The dialog's values (combos 1-based) and its target, kept between runs.
DataFileRecord* gRecord = nullptr;
std::int32_t gChannel = 1;
double gScaling = 1.0;
std::int32_t gDetectionMode = 1;
std::int32_t gDetectionEpoch = 1;
std::int32_t gSweepValueMode = 3;
std::int32_t gSweepValueEpoch = 1;
std::int32_t gLastItem = 0;
FieldErrorMask gErrors = 0;

constexpr int kDetectionEpochBit = 3;
constexpr int kSweepValueEpochBit = 5;

AbfFile* Reader() { return gRecord != nullptr ? static_cast<AbfFile*>(gRecord->reader) : nullptr; }

// The epoch exists when the reader reports it with a type other than 0 (for
// the first sweep, which is selected while the dialog runs).
bool EpochExists(std::int32_t number) {
  std::int32_t type = 0, duration = 0, digital = 0;
  double level = 0;
  return GetAbfEpoch(Reader(), 0, number - 1, &type, &duration, &level, &digital) == kAbfNoError && type != 0;
}

// Sets or clears a bit of the mask and greys or enables OK when the mask
// changes between empty and not empty.
void SetErrorBit(WindowRecord* context, int bit, bool error) {
  FieldErrorMask old = gErrors;
  FieldErrorMask flag = FieldErrorMask{1} << (bit % 32);
  gErrors = error ? (gErrors | flag) : (gErrors & ~flag);
  if (old == 0 && gErrors != 0) DisableDialogItem(context, kAbfFileOk);
  if (old != 0 && gErrors == 0) EnableDialogItem(context, kAbfFileOk);
}

void CheckDetectionEpoch(WindowRecord* context) {
  SetErrorBit(context, kDetectionEpochBit, gDetectionMode != 1 && !EpochExists(gDetectionEpoch));
}

void CheckSweepValueEpoch(WindowRecord* context) {
  SetErrorBit(context, kSweepValueEpochBit, gSweepValueMode != 3 && !EpochExists(gSweepValueEpoch));
}

std::string OperationModeText(AbfFile* reader) {
  std::uint32_t mode = 0;
  GetAbfOperationMode(reader, &mode);
  std::string text = mode == 5   ? "Operation mode: Waveform. "
                     : mode == 3 ? "Operation mode: Gap-Free. "
                     : mode == 1 ? "Operation mode: Variable-Length Event-detected. "
                                 : "Operation mode: Fixed-Length Event-detected. ";
  double second = 0, first = 0;
  std::uint32_t sample = 0;
  if (GetAbfSplitClock(reader, &second, &sample) == kAbfNoError && GetAbfSampleInterval(reader, &first) == kAbfNoError &&
      second != 0 && second != first) {
    text += "Important: The data was recorded with two different clock rate. Vyr will only read the data "
            "recorded with the first clock rate.";
  }
  return text;
}

}  // namespace

int FillAbfValueCombos(WindowRecord* context) {
  AbfFile* reader = Reader();
  FileTable& files = DocumentOf(context)->fileTable;
  std::uint32_t count = 0;
  if (GetAbfChannelCount(reader, &count) != kAbfNoError) return -1;
  if (files.abfChannel < 0 || static_cast<std::uint32_t>(files.abfChannel) >= count) files.abfChannel = 0;
  ClearComboBox(context, kAbfFileChannel);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t number = 0;
    char name[11] = {};
    if (GetAbfChannelNumber(reader, static_cast<std::int32_t>(i), &number) != kAbfNoError ||
        GetAbfChannelName(reader, static_cast<std::int32_t>(i), name, sizeof name) != kAbfNoError) {
      return -1;
    }
    std::string entry = std::to_string(number) + " - " + name;
    if (AddComboBoxItem(context, kAbfFileChannel, entry.c_str()) != 0) return -1;
  }
  ClearComboBox(context, kAbfFileDetection);
  ClearComboBox(context, kAbfFileSweepValue);
  for (const char* text : {"All", "Selected"}) {
    if (AddComboBoxItem(context, kAbfFileDetection, text) != 0) return -1;
  }
  for (const char* text : {"Duration", "Level", "None"}) {
    if (AddComboBoxItem(context, kAbfFileSweepValue, text) != 0) return -1;
  }
  return 0;
}

int LoadAbfDialogFields(WindowRecord* context) {
  FileTable& files = DocumentOf(context)->fileTable;
  // The scaling follows the remembered channel's units: the reader gives
  // them without their prefix, so only a bare prefix is left to scale.
  char units[9] = {};
  GetAbfChannelUnits(Reader(), files.abfChannel, units, sizeof units);
  files.abfScaling = (units[0] == 'p' || units[0] == 'P') ? 1e-12 : (units[0] == 'n' || units[0] == 'N') ? 1e-9 : 1.0;
  gChannel = files.abfChannel + 1;
  gScaling = files.abfScaling;
  gDetectionMode = files.abfDetectionMode + 1;
  gDetectionEpoch = files.abfDetectionEpoch;
  gSweepValueMode = files.abfSweepValueMode + 1;
  gSweepValueEpoch = files.abfSweepValueEpoch;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kAbfFileChannel, gChannel);
  SetComboBoxSelection(context, kAbfFileDetection, gDetectionMode);
  SetComboBoxSelection(context, kAbfFileSweepValue, gSweepValueMode);
  SetDialogFieldInteger(&dialog, kAbfFileDetectionEpoch, gDetectionEpoch);
  SetDialogFieldInteger(&dialog, kAbfFileSweepValueEpoch, gSweepValueEpoch);
  SetDialogFieldDoubleSci(&dialog, kAbfFileScaling, gScaling);
  return 0;
}

int InitAbfFileDialog(WindowRecord* context) {
  if (FillAbfValueCombos(context) != 0) return -1;
  WriteDialogItemText(context, kAbfFileNotes, OperationModeText(Reader()).c_str());
  LoadAbfDialogFields(context);
  WindowRecord* dialog = context;
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileDetectionEpoch, &gErrors, &gDetectionEpoch, 1, 8, 2);
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileSweepValueEpoch, &gErrors, &gSweepValueEpoch, 1, 8, 4);
  CheckDetectionEpoch(context);
  CheckSweepValueEpoch(context);
  return 0;
}

void StoreAbfFileSettings(WindowRecord* context) {
  FileTable& files = DocumentOf(context)->fileTable;
  files.abfDetectionEpoch = gDetectionEpoch;
  files.abfDetectionMode = static_cast<std::uint8_t>(gDetectionMode - 1);
  files.abfSweepValueEpoch = gSweepValueEpoch;
  files.abfSweepValueMode = static_cast<std::uint8_t>(gSweepValueMode - 1);
  files.abfChannel = gChannel - 1;
  files.abfScaling = gScaling;
  PClampFileFields& fields = gRecord->pclamp;
  fields.detectionEpoch = files.abfDetectionEpoch;
  fields.detectionMode = files.abfDetectionMode;
  fields.sweepValueEpoch = files.abfSweepValueEpoch;
  fields.sweepValueMode = files.abfSweepValueMode;
  fields.channel = files.abfChannel;
  fields.scaling = files.abfScaling;
}

int HandleAbfFileDialogItem(WindowRecord* context, int itemId) {
  WindowRecord* dialog = context;
  std::int32_t index = 0;
  switch (itemId) {
    case kAbfFileOk:
      if (gErrors != 0) return 0;
      StoreAbfFileSettings(context);
      gLastItem = itemId;
      return 1;
    case kAbfFileCancel:
      gLastItem = itemId;
      return 1;
    case kAbfFileChannel:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gChannel = index;
      return 0;
    case kAbfFileScaling:
      return ValidateDialogFieldNonZero(&dialog, itemId, &gErrors, &gScaling, 1);
    case kAbfFileDetection:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gDetectionMode = index;
      CheckDetectionEpoch(context);
      return 0;
    case kAbfFileDetectionEpoch: {
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gDetectionEpoch, 1, 8, 2);
      CheckDetectionEpoch(context);
      return result;
    }
    case kAbfFileSweepValue:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gSweepValueMode = index;
      CheckSweepValueEpoch(context);
      return 0;
    case kAbfFileSweepValueEpoch: {
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &gErrors, &gSweepValueEpoch, 1, 8, 4);
      CheckSweepValueEpoch(context);
      return result;
    }
    default:
      return 0;
  }
}

int ShowAbfFileDialogBox(WindowRecord* context) {
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, document->mainWindow, context, kAbfFileDialogId, InitAbfFileDialog,
                        HandleAbfFileDialogItem);
}

bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(window, fileIndex);
  if (record == nullptr) return false;
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (context == nullptr) return false;
  context->ownerData = DocumentOf(window);
  gErrors = 0;
  gLastItem = 0;
  gRecord = record;
  // The epochs answer for a selected sweep: the first one stands for all.
  SelectAbfSweep(Reader(), 1);
  int result = RunDialog(context, ShowAbfFileDialogBox, InitAbfFileDialog, HandleAbfFileDialogItem);
  FreeLocalMemory(context);
  gRecord = nullptr;
  return gLastItem == kAbfFileOk && result >= 0;
}

void InitAbfDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}
