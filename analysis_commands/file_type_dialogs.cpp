#include "analysis_commands/file_type_dialogs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "framework/base/text.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "readers/abf/abf_reader.h"
#include "readers/korvel/korvel.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/filetype_dialog_templates.h"

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

DocumentState* DocumentOfContext(WindowRecord* context) { return DocumentOf(context); }

// Runs one file-type dialog on a fresh context; true when it ended with OK.
bool RunFileTypeDialog(WindowRecord* frame, ModuleDialogRunner box, ModuleDialogInitCallback init,
                       ModuleDialogCommandCallback handler, int* lastItem) {
  *lastItem = 0;
  const int result = RunDocumentDialog(frame, box, init, handler);
  return *lastItem == kOk && result >= 0;
}

// The 1-based selection of a combo box, or `fallback` when none can be read.
int Selection(WindowRecord* context, int id, int fallback) {
  int index = fallback;
  if (GetComboBoxSelection(context, id, &index) != 0) return fallback;
  return index;
}

// ---------------------------------------------------------------- "HEKA Pulse"
struct PulseDialogValues {
  DataFileRecord* target;
  int lastItem;
  FieldErrorMask mask;
  int channel;  // 1-based
  int yKind;
  std::int32_t yNumber;
  int xKind;
  std::int32_t xNumber;
  int relevantKind;
} gPulse;

// ---------------------------------------------------------------- "Holmira Korvel", "Holmira Plenix"
// The two channel dialogs: one combo (item 5) of the file's channels.
struct ChannelDialogValues {
  DataFileRecord* target;
  int lastItem;
  std::int32_t channelCount;
  int channel;  // 1-based
};
ChannelDialogValues gKorvel;
ChannelDialogValues gPlenix;

// Selects the channel remembered in the file table when the file has it,
// otherwise the first.
int SelectRememberedChannel(WindowRecord* context, ChannelDialogValues* values, std::int32_t remembered) {
  values->channel = remembered >= 0 && remembered < values->channelCount ? remembered + 1 : 1;
  return SetComboBoxSelection(context, 5, values->channel) != 0 ? -1 : 0;
}

std::int32_t* KorvelChannelOf(DataFileRecord* record) { return &record->korvel.channel; }
std::int32_t* PlenixChannelOf(DataFileRecord* record) { return &record->plenix.channel; }

// OK stores the choice as the file's channel. The front end makes it the
// table's next default once the file has opened with it: a channel the
// program cannot read must not be offered again, nor kept in the settings.
int HandleChannelItem(WindowRecord* context, int item, ChannelDialogValues* values,
                      std::int32_t* (*fileChannel)(DataFileRecord*)) {
  switch (item) {
    case kOk:
      *fileChannel(values->target) = values->channel - 1;
      values->lastItem = kOk;
      return 1;
    case kCancel:
      values->lastItem = kCancel;
      return 1;
    case 5:
      values->channel = Selection(context, 5, values->channel);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- "Raw Continuous"
struct RawDialogValues {
  DataFileRecord* target;
  int lastItem;
  FieldErrorMask mask;
  int byteOrder;  // 1-based
  int dataType;   // 1-based
  double adScale;   // mV per bit
  double gain;      // mV/pA
  double interval;  // us
  std::int32_t offset;
} gRaw;

// The AD scale is kept as entered; the field shows it with at least two
// decimals and as many more as it takes for OK to store the same value.
int SetAdScaleField(WindowRecord** context, int id, double value) {
  char text[64];
  for (int decimals = 2; decimals <= 12; ++decimals) {
    if (FormatDouble(value, decimals, "f", text, sizeof text) < 0) break;
    double back = 0;
    if (ParseDouble(&back, text) == 0 && back == value) return SetDialogFieldText(context, id, text, 0);
  }
  return SetDialogFieldDoubleSci(context, id, value);
}

// ---------------------------------------------------------------- "File Load Events"
struct LoadEventsValues {
  int lastItem;
  int fileType;  // 1-based
} gLoadEvents;

// ---------------------------------------------------------------- "Axon ABF (pClamp)"
// The dialog's values (combos 1-based) and its target, kept between runs.
struct AbfDialogValues {
  DataFileRecord* target;
  int lastItem;
  FieldErrorMask mask;
  std::int32_t channel;
  double scaling;
  std::int32_t detectionMode;
  std::int32_t detectionEpoch;
  std::int32_t sweepValueMode;
  std::int32_t sweepValueEpoch;
} gAbf{nullptr, 0, 0, 1, 1.0, 1, 1, 3, 1};

constexpr int kDetectionEpochBit = 3;
constexpr int kSweepValueEpochBit = 5;

AbfFile* Reader() { return gAbf.target != nullptr ? static_cast<AbfFile*>(gAbf.target->reader) : nullptr; }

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
  FieldErrorMask old = gAbf.mask;
  FieldErrorMask flag = FieldErrorMask{1} << (bit % 32);
  gAbf.mask = error ? (gAbf.mask | flag) : (gAbf.mask & ~flag);
  if (old == 0 && gAbf.mask != 0) DisableDialogItem(context, kAbfFileOk);
  if (old != 0 && gAbf.mask == 0) EnableDialogItem(context, kAbfFileOk);
}

void CheckDetectionEpoch(WindowRecord* context) {
  SetErrorBit(context, kDetectionEpochBit, gAbf.detectionMode != 1 && !EpochExists(gAbf.detectionEpoch));
}

void CheckSweepValueEpoch(WindowRecord* context) {
  SetErrorBit(context, kSweepValueEpochBit, gAbf.sweepValueMode != 3 && !EpochExists(gAbf.sweepValueEpoch));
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

// ================================================================ Pulse

bool RunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  gPulse.mask = 0;
  gPulse.target = record;
  const bool ok =
      RunFileTypeDialog(frame, ShowPulseFileDialogBox, InitPulseFileDialog, HandlePulseFileItem, &gPulse.lastItem);
  gPulse.target = nullptr;
  return ok;
}

int ShowPulseFileDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kPulseFileDialogId, InitPulseFileDialog, HandlePulseFileItem);
}

int FillPulseCombos(WindowRecord* context) {
  if (FillComboBox(context, 5, {"Channel 0", "Channel 1"}) < 0 || FillComboBox(context, 7, {"All", "Relevant", "Selected"}) < 0 ||
      FillComboBox(context, 10, {"None", "Relevant", "Selected"}) < 0 ||
      FillComboBox(context, 12, {"Amplitude", "Duration", "None"}) < 0) {
    return -1;
  }
  return 0;
}

int InitPulseFileDialog(WindowRecord* context) {
  if (FillPulseCombos(context) < 0) return -1;
  const FileTable& files = DocumentOfContext(context)->fileTable;
  gPulse.channel = files.pulseChannel == 1 ? 2 : 1;
  gPulse.yKind = files.pulseYSegmentMode + 1;
  gPulse.yNumber = files.pulseYSegmentNumber;
  gPulse.xKind = files.pulseXSegmentMode + 1;
  gPulse.xNumber = files.pulseXSegmentNumber;
  gPulse.relevantKind = files.pulseRelevantValueMode + 1;
  WindowRecord* c = context;
  if (SetComboBoxSelection(context, 5, gPulse.channel) != 0 || SetComboBoxSelection(context, 7, gPulse.yKind) != 0 ||
      SetComboBoxSelection(context, 10, gPulse.xKind) != 0 || SetComboBoxSelection(context, 12, gPulse.relevantKind) != 0 ||
      SetDialogFieldInteger(&c, 8, gPulse.yNumber) != 0 || SetDialogFieldInteger(&c, 11, gPulse.xNumber) != 0) {
    return -1;
  }
  return 0;
}

int HandlePulseFileItem(WindowRecord* context, int item) {
  WindowRecord* c = context;
  switch (item) {
    case kOk: {
      FileTable& files = DocumentOfContext(context)->fileTable;
      files.pulseChannel = gPulse.channel - 1;
      files.pulseYSegmentMode = static_cast<std::uint8_t>(gPulse.yKind - 1);
      files.pulseYSegmentNumber = gPulse.yNumber;
      files.pulseXSegmentMode = static_cast<std::uint8_t>(gPulse.xKind - 1);
      files.pulseXSegmentNumber = gPulse.xNumber;
      files.pulseRelevantValueMode = static_cast<std::uint8_t>(gPulse.relevantKind - 1);
      PulseFileFields& f = gPulse.target->pulse;
      f.channel = files.pulseChannel;
      f.ySegmentMode = files.pulseYSegmentMode;
      f.ySegmentNumber = files.pulseYSegmentNumber;
      f.xSegmentMode = files.pulseXSegmentMode;
      f.xSegmentNumber = files.pulseXSegmentNumber;
      f.relevantValueMode = files.pulseRelevantValueMode;
      gPulse.lastItem = kOk;
      return 1;
    }
    case kCancel:
      gPulse.lastItem = kCancel;
      return 1;
    case 5: gPulse.channel = Selection(context, 5, gPulse.channel); return 0;
    case 7: gPulse.yKind = Selection(context, 7, gPulse.yKind); return 0;
    case 10: gPulse.xKind = Selection(context, 10, gPulse.xKind); return 0;
    case 12: gPulse.relevantKind = Selection(context, 12, gPulse.relevantKind); return 0;
    case 8: return ValidateDialogFieldIntegerRange(&c, 8, &gPulse.mask, &gPulse.yNumber, 1, 3000, 1);
    case 11: return ValidateDialogFieldIntegerRange(&c, 11, &gPulse.mask, &gPulse.xNumber, 1, 3000, 2);
    default: return 0;
  }
}

void InitPulseDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ Korvel

bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  gKorvel.target = record;
  const bool ok = RunFileTypeDialog(frame, ShowKorvelChannelDialogBox, InitKorvelChannelDialog,
                                    HandleKorvelChannelItem, &gKorvel.lastItem);
  gKorvel.target = nullptr;
  return ok;
}

int ShowKorvelChannelDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kKorvelChannelDialogId, InitKorvelChannelDialog, HandleKorvelChannelItem);
}

int FillKorvelChannelCombo(WindowRecord* context) {
  auto* file = static_cast<KorvelFile*>(gKorvel.target->reader);
  std::uint32_t count = 0;
  if (file == nullptr || GetKorvelChannelCount(file, &count) != kKorvelNoError) return -1;
  gKorvel.channelCount = static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
  if (ClearComboBox(context, 5) != 0) return -1;
  for (std::int32_t i = 0; i < gKorvel.channelCount; ++i) {
    // At most 32 characters of the name; the narrow buffer holds them whole.
    char16_t wide[33] = {};
    if (GetKorvelChannelName(file, i, wide, 33, nullptr, 0) != kKorvelNoError) return -1;
    char name[33 * 4] = {};
    ConvertToNarrowText(wide, name, sizeof name);
    if (AddComboBoxItem(context, 5, name) != 0) return -1;
  }
  return 0;
}

int InitKorvelChannelDialog(WindowRecord* context) {
  if (FillKorvelChannelCombo(context) < 0) return -1;
  // A channel remembered from a file with more channels selects the first.
  return SelectRememberedChannel(context, &gKorvel, DocumentOfContext(context)->fileTable.korvelChannel);
}

int HandleKorvelChannelItem(WindowRecord* context, int item) {
  return HandleChannelItem(context, item, &gKorvel, KorvelChannelOf);
}

void InitKorvelDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ Plenix

bool RunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  gPlenix.target = record;
  // Only the channels a sweep record can hold are offered, however many the
  // caller counted.
  gPlenix.channelCount = std::clamp(channelCount, 0, kMaxSweepChannels);
  const bool ok = RunFileTypeDialog(frame, ShowPlenixChannelDialogBox, InitPlenixChannelDialog,
                                    HandlePlenixChannelItem, &gPlenix.lastItem);
  gPlenix.target = nullptr;
  return ok;
}

int ShowPlenixChannelDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kPlenixChannelDialogId, InitPlenixChannelDialog, HandlePlenixChannelItem);
}

int FillPlenixChannelCombo(WindowRecord* context) {
  if (ClearComboBox(context, 5) != 0) return -1;
  // In index order, so that an entry's position is its channel.
  for (std::int32_t i = 0; i < gPlenix.channelCount; ++i) {
    std::string entry = "Channel " + std::to_string(i);
    if (AddComboBoxItem(context, 5, entry.c_str()) != 0) return -1;
  }
  return 0;
}

int InitPlenixChannelDialog(WindowRecord* context) {
  if (FillPlenixChannelCombo(context) < 0) return -1;
  // A channel remembered from a file with more channels is not offered.
  return SelectRememberedChannel(context, &gPlenix, DocumentOfContext(context)->fileTable.plenixChannel);
}

int HandlePlenixChannelItem(WindowRecord* context, int item) {
  return HandleChannelItem(context, item, &gPlenix, PlenixChannelOf);
}

void InitPlenixDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ Raw Continuous

bool RunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  gRaw.mask = 0;
  gRaw.target = record;
  const bool ok = RunFileTypeDialog(frame, ShowRawContinuousDialogBox, InitRawContinuousDialog,
                                    HandleRawContinuousItem, &gRaw.lastItem);
  gRaw.target = nullptr;
  return ok;
}

int ShowRawContinuousDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kRawContinuousDialogId, InitRawContinuousDialog, HandleRawContinuousItem);
}

int FillRawFormatCombos(WindowRecord* context) {
  if (FillComboBox(context, 4, {"Macintoch", "PC"}) < 0 || FillComboBox(context, 5, {"2-byte integer", "4-byte float"}) < 0) {
    return -1;
  }
  return 0;
}

int ValidateRawContinuousFields(WindowRecord* context) {
  WindowRecord* c = context;
  ValidateDialogFieldNonZero(&c, 9, &gRaw.mask, &gRaw.gain, 1);
  ValidateDialogFieldPositive(&c, 11, &gRaw.mask, &gRaw.interval, 2);
  ValidateDialogFieldIntegerRange(&c, 13, &gRaw.mask, &gRaw.offset, 0, INT32_MAX, 3);
  ValidateDialogFieldPositive(&c, 7, &gRaw.mask, &gRaw.adScale, 4);
  return 0;
}

int InitRawContinuousDialog(WindowRecord* context) {
  if (FillRawFormatCombos(context) < 0) return -1;
  const FileTable& files = DocumentOfContext(context)->fileTable;
  gRaw.byteOrder = files.rawByteOrder + 1;
  gRaw.dataType = files.rawDataType + 1;
  gRaw.adScale = files.rawAdScale;
  gRaw.gain = files.rawGain * 1e-12 / 0.001;
  gRaw.interval = files.rawSamplingInterval / 1e-6;
  gRaw.offset = files.rawDataOffset;
  WindowRecord* c = context;
  if (SetDialogFieldDoubleFixed(&c, 9, 2, gRaw.gain) != 0 || SetDialogFieldDoubleFixed(&c, 11, 2, gRaw.interval) != 0 ||
      SetDialogFieldInteger(&c, 13, gRaw.offset) != 0 || SetAdScaleField(&c, 7, gRaw.adScale) != 0 ||
      SetComboBoxSelection(context, 4, gRaw.byteOrder) != 0 || SetComboBoxSelection(context, 5, gRaw.dataType) != 0) {
    return -1;
  }
  return ValidateRawContinuousFields(context);
}

int HandleRawContinuousItem(WindowRecord* context, int item) {
  WindowRecord* c = context;
  switch (item) {
    case kOk: {
      FileTable& files = DocumentOfContext(context)->fileTable;
      files.rawSamplingInterval = gRaw.interval * 1e-6;
      files.rawGain = gRaw.gain * 0.001 / 1e-12;
      files.rawDataOffset = gRaw.offset;
      files.rawAdScale = gRaw.adScale;
      files.rawByteOrder = static_cast<std::uint8_t>(gRaw.byteOrder - 1);
      files.rawDataType = static_cast<std::uint8_t>(gRaw.dataType - 1);
      RawContinuousFileFields& f = gRaw.target->raw;
      f.samplingInterval = files.rawSamplingInterval;
      f.gain = files.rawGain;
      f.dataOffset = files.rawDataOffset;
      f.adScale = files.rawAdScale;
      f.byteOrder = files.rawByteOrder;
      f.dataType = files.rawDataType;
      gRaw.lastItem = kOk;
      return 1;
    }
    case kCancel:
      gRaw.lastItem = kCancel;
      return 1;
    case 4: gRaw.byteOrder = Selection(context, 4, gRaw.byteOrder); return 0;
    case 5: gRaw.dataType = Selection(context, 5, gRaw.dataType); return 0;
    case 7: return ValidateDialogFieldPositive(&c, 7, &gRaw.mask, &gRaw.adScale, 4);
    case 9: return ValidateDialogFieldNonZero(&c, 9, &gRaw.mask, &gRaw.gain, 1);
    case 11: return ValidateDialogFieldPositive(&c, 11, &gRaw.mask, &gRaw.interval, 2);
    case 13: return ValidateDialogFieldIntegerRange(&c, 13, &gRaw.mask, &gRaw.offset, 0, INT32_MAX, 3);
    default: return 0;
  }
}

void InitRawContinuousModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ File Load Events

bool RunLoadEventsDialog(WindowRecord* frame) {
  return RunFileTypeDialog(frame, ShowLoadEventsDialogBox, InitLoadEventsDialog, HandleLoadEventsItem,
                           &gLoadEvents.lastItem);
}

int ShowLoadEventsDialogBox(WindowRecord* context) {
  return ShowDocumentDialogBox(context, kLoadEventsDialogId, InitLoadEventsDialog, HandleLoadEventsItem);
}


int InitLoadEventsDialog(WindowRecord* context) {
  if (FillEventFileTypeCombo(context) < 0) return -1;
  gLoadEvents.fileType = DocumentOfContext(context)->eventFileType + 1;
  return SetComboBoxSelection(context, 3, gLoadEvents.fileType) != 0 ? -1 : 0;
}

int HandleLoadEventsItem(WindowRecord* context, int item) {
  switch (item) {
    case kOk:
      DocumentOfContext(context)->eventFileType = static_cast<std::uint8_t>(gLoadEvents.fileType - 1);
      gLoadEvents.lastItem = kOk;
      return 1;
    case kCancel:
      gLoadEvents.lastItem = kCancel;
      return 1;
    case 3:
      gLoadEvents.fileType = Selection(context, 3, gLoadEvents.fileType);
      return 0;
    default:
      return 0;
  }
}

void InitLoadEventsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ ABF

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
  gAbf.channel = files.abfChannel + 1;
  gAbf.scaling = files.abfScaling;
  gAbf.detectionMode = files.abfDetectionMode + 1;
  gAbf.detectionEpoch = files.abfDetectionEpoch;
  gAbf.sweepValueMode = files.abfSweepValueMode + 1;
  gAbf.sweepValueEpoch = files.abfSweepValueEpoch;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kAbfFileChannel, gAbf.channel);
  SetComboBoxSelection(context, kAbfFileDetection, gAbf.detectionMode);
  SetComboBoxSelection(context, kAbfFileSweepValue, gAbf.sweepValueMode);
  SetDialogFieldInteger(&dialog, kAbfFileDetectionEpoch, gAbf.detectionEpoch);
  SetDialogFieldInteger(&dialog, kAbfFileSweepValueEpoch, gAbf.sweepValueEpoch);
  SetDialogFieldDoubleSci(&dialog, kAbfFileScaling, gAbf.scaling);
  return 0;
}

int InitAbfFileDialog(WindowRecord* context) {
  if (FillAbfValueCombos(context) != 0) return -1;
  WriteDialogItemText(context, kAbfFileNotes, OperationModeText(Reader()).c_str());
  LoadAbfDialogFields(context);
  WindowRecord* dialog = context;
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileDetectionEpoch, &gAbf.mask, &gAbf.detectionEpoch, 1, 8, 2);
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileSweepValueEpoch, &gAbf.mask, &gAbf.sweepValueEpoch, 1, 8, 4);
  CheckDetectionEpoch(context);
  CheckSweepValueEpoch(context);
  return 0;
}

void StoreAbfFileSettings(WindowRecord* context) {
  FileTable& files = DocumentOf(context)->fileTable;
  files.abfDetectionEpoch = gAbf.detectionEpoch;
  files.abfDetectionMode = static_cast<std::uint8_t>(gAbf.detectionMode - 1);
  files.abfSweepValueEpoch = gAbf.sweepValueEpoch;
  files.abfSweepValueMode = static_cast<std::uint8_t>(gAbf.sweepValueMode - 1);
  files.abfChannel = gAbf.channel - 1;
  files.abfScaling = gAbf.scaling;
  PClampFileFields& fields = gAbf.target->pclamp;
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
      if (gAbf.mask != 0) return 0;
      StoreAbfFileSettings(context);
      gAbf.lastItem = itemId;
      return 1;
    case kAbfFileCancel:
      gAbf.lastItem = itemId;
      return 1;
    case kAbfFileChannel:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gAbf.channel = index;
      return 0;
    case kAbfFileScaling:
      return ValidateDialogFieldNonZero(&dialog, itemId, &gAbf.mask, &gAbf.scaling, 1);
    case kAbfFileDetection:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gAbf.detectionMode = index;
      CheckDetectionEpoch(context);
      return 0;
    case kAbfFileDetectionEpoch: {
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &gAbf.mask, &gAbf.detectionEpoch, 1, 8, 2);
      CheckDetectionEpoch(context);
      return result;
    }
    case kAbfFileSweepValue:
      if (GetComboBoxSelection(context, itemId, &index) == 0) gAbf.sweepValueMode = index;
      CheckSweepValueEpoch(context);
      return 0;
    case kAbfFileSweepValueEpoch: {
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &gAbf.mask, &gAbf.sweepValueEpoch, 1, 8, 4);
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
  gAbf.mask = 0;
  gAbf.lastItem = 0;
  gAbf.target = record;
  // The epochs answer for a selected sweep: the first one stands for all.
  SelectAbfSweep(Reader(), 1);
  int result = RunDialog(context, ShowAbfFileDialogBox, InitAbfFileDialog, HandleAbfFileDialogItem);
  FreeLocalMemory(context);
  gAbf.target = nullptr;
  return gAbf.lastItem == kAbfFileOk && result >= 0;
}

void InitAbfDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}
