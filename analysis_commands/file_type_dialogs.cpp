/*
 * Asks the user how to read a data file, or which kind of event file to load, through one modal
 * dialog per question. A run builds a values record and, for a data file, ties it to that file's
 * record. The init callback fills the combos and copies the remembered settings into the values,
 * the item handler updates the values as controls change, and OK writes them out; until then the
 * user's edits live in the values record alone, so Cancel drops them. Stored modes and channels
 * are 0-based, so one is added on the way in and taken off on the way out. Combos have to be
 * filled before an entry is selected.
 */
#include "analysis_commands/file_type_dialogs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis_commands/modal_dialog.h"
#include "framework/base/decimal.h"
#include "framework/base/wide_text.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "readers/abf/abf_reader.h"
#include "readers/korvel/korvel.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/file_type_dialog_templates.h"

// ---------------------------------------------------------------- the run records
// One run's values of each dialog (combos 1-based) and the record of the
// file it asks about.

// "HEKA Pulse"
struct PulseDialogValues {
  // Borrowed from the document's file table; nothing here frees it. OK writes the choice through
  // it.
  DataFileRecord* target;
  // Set by the handler at OK and Cancel and otherwise left at 0, which is how the run function
  // tells OK from a dialog that ended in another way.
  int lastItem;
  // Shared by the validators of both number fields, which pass different numbers (1 and 2) so that
  // their errors stay apart.
  FieldErrorMask mask;
  int channel;  // 1-based
  int yKind;
  std::int32_t yNumber;
  int xKind;
  std::int32_t xNumber;
  int relevantKind;
};

// "Holmira Korvel", "Holmira Plenix": one combo of the file's channels.
struct ChannelDialogValues {
  DataFileRecord* target;
  int lastItem;
  // Upper bound for the remembered channel. The Korvel fill step reads it from the file, while the
  // Plenix run function sets it before the dialog starts.
  std::int32_t channelCount;
  int channel;  // 1-based
};

// "Raw Continuous"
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
};

// "Axon ABF (pClamp)"
struct AbfDialogValues {
  DataFileRecord* target = nullptr;
  int lastItem = 0;
  // Shared by the field validators and the two epoch checks; OK is refused while it is not 0.
  FieldErrorMask mask = 0;
  // 1-based position in the list, not the channel number that the file itself gives.
  std::int32_t channel = 1;
  double scaling = 1.0;
  std::int32_t detectionMode = kPClampDetectionAll + 1;  // combo selections are 1-based
  // Epoch numbers are 1-based in the dialog, the table and the file record alike; 1 is taken off
  // just for the reader call in EpochExists.
  std::int32_t detectionEpoch = 1;
  std::int32_t sweepValueMode = kPClampSweepValueNone + 1;
  std::int32_t sweepValueEpoch = 1;
};

// "File Load Events"
struct LoadEventsValues {
  int lastItem;
  int fileType;  // 1-based
};

namespace {

DocumentState* DocumentOfContext(WindowRecord* context) { return DocumentOf(context); }

// Runs one file-type dialog on a fresh context; true when it ended with OK.
template <typename Values>
bool RunFileTypeDialog(WindowRecord* frame, Values& values, DialogRunner<Values> box, DialogInitCallback<Values> init,
                       DialogCommandCallback<Values> handler) {
  // Both conditions below are needed: lastItem says which button ended the run, and a negative
  // result says the dialog failed. Clearing lastItem first keeps an earlier run's OK from being
  // counted.
  values.lastItem = 0;
  const int result = RunDocumentDialog(frame, values, box, init, handler);
  return values.lastItem == kFileTypeDialogOk && result >= 0;
}

// Runs the dialog that asks about the file at fileIndex, whose record
// becomes the run's target; true when it ended with OK, false at once
// without the record.
template <typename Values>
bool RunDialogForFile(WindowRecord* frame, std::int32_t fileIndex, Values& values, DialogRunner<Values> box,
                      DialogInitCallback<Values> init, DialogCommandCallback<Values> handler) {
  // The target has to be set before the dialog runs, because the init callbacks may read the file
  // through it and the OK branches write to it without a null test.
  values.target = GetDataFileRecord(frame, fileIndex);
  if (values.target == nullptr) return false;
  return RunFileTypeDialog(frame, values, box, init, handler);
}

// The 1-based selection of a combo box, or `fallback` when none can be read.
int Selection(WindowRecord* context, int id, int fallback) {
  // Handlers pass the current value as the fallback, so a selection that cannot be read leaves the
  // earlier choice in place.
  int index = fallback;
  if (GetComboBoxSelection(context, id, &index) != 0) return fallback;
  return index;
}

// ---------------------------------------------------------------- "Holmira Korvel", "Holmira Plenix"
// Selects the channel remembered in the file table when the file has it,
// otherwise the first.
int SelectRememberedChannel(WindowRecord* context, ChannelDialogValues* values, std::int32_t remembered) {
  // With 2 channels, a remembered 1 selects entry 2, while a remembered 2 or -1 selects entry 1.
  // channelCount must already be set, or every remembered channel looks out of range.
  values->channel = remembered >= 0 && remembered < values->channelCount ? remembered + 1 : 1;
  return SetComboBoxSelection(context, kFileChannelList, values->channel) != 0 ? -1 : 0;
}

// This accessor and the next let the Korvel and Plenix dialogs share HandleChannelItem: the
// caller's choice of accessor decides which part of the file record OK writes to.
std::int32_t* KorvelChannelOf(DataFileRecord* record) { return &record->korvel.channel; }
std::int32_t* PlenixChannelOf(DataFileRecord* record) { return &record->plenix.channel; }

// OK stores the choice as the file's channel. The front end makes it the
// table's next default once the file has opened with it: a channel the
// program cannot read must not be offered again, nor kept in the settings.
int HandleChannelItem(WindowRecord* context, int item, ChannelDialogValues* values,
                      std::int32_t* (*fileChannel)(DataFileRecord*)) {
  // Returns 1 for OK and Cancel and 0 for everything else. The list entry is turned back into a
  // channel index at OK, so entry 1 is stored as channel 0.
  switch (item) {
    case kFileTypeDialogOk:
      *fileChannel(values->target) = values->channel - 1;
      values->lastItem = kFileTypeDialogOk;
      return 1;
    case kFileTypeDialogCancel:
      values->lastItem = kFileTypeDialogCancel;
      return 1;
    case kFileChannelList:
      values->channel = Selection(context, kFileChannelList, values->channel);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- "Raw Continuous"
// The AD scale is kept as entered; the field shows it with at least two
// decimals and as many more as it takes for OK to store the same value.
int SetAdScaleField(WindowRecord** context, int id, double value) {
  // Tries 2 to 12 decimals until the text parses back to exactly the same double. 0.25 passes at
  // once as "0.25"; 0.125 fails with two decimals and passes as "0.125". A value that needs more
  // than 12 decimals, or a failed format, falls through to scientific notation.
  char text[64];
  for (int decimals = 2; decimals <= 12; ++decimals) {
    if (FormatDouble(value, decimals, "f", text, sizeof text) < 0) break;
    double back = 0;
    if (ParseDouble(&back, text) == 0 && back == value) return SetDialogFieldText(context, id, text, 0);
  }
  return SetDialogFieldDoubleSci(context, id, value);
}

// ---------------------------------------------------------------- "Axon ABF (pClamp)"
constexpr int kDetectionEpochBit = 3;
// The epoch checks have bit numbers of their own, 3 and 5, apart from the 1, 2 and 4 that the
// field validators get with the same mask. An epoch can be within range and still not exist in the
// file, so the two results must not overwrite each other.
constexpr int kSweepValueEpochBit = 5;

// The cast is unchecked, so the record must belong to an ABF file. Without a target the result is
// null.
AbfFile* Reader(const AbfDialogValues& v) {
  return v.target != nullptr ? static_cast<AbfFile*>(v.target->reader) : nullptr;
}

// The epoch exists when the reader reports it with a type other than 0 (for
// the first sweep, which is selected while the dialog runs).
bool EpochExists(const AbfDialogValues& v, std::int32_t number) {
  // Epoch 1 in the dialog is index 0 for the reader. A reader error counts as a missing epoch,
  // just like type 0.
  std::int32_t type = 0, duration = 0, digital = 0;
  double level = 0;
  return GetAbfEpoch(Reader(v), 0, number - 1, &type, &duration, &level, &digital) == kAbfNoError && type != 0;
}

// Sets or clears a bit of the mask and greys or enables OK when the mask
// changes between empty and not empty.
void SetErrorBit(WindowRecord* context, AbfDialogValues* v, int bit, bool error) {
  // The button is touched only when the mask goes from 0 to non-zero or back. Setting bit 3 gives
  // 8 and greys OK; adding bit 5 gives 40 and changes nothing; clearing bit 3 leaves 32, still
  // grey; clearing bit 5 gives 0 and enables OK.
  FieldErrorMask old = v->mask;
  FieldErrorMask flag = FieldErrorMask{1} << (bit % 32);
  v->mask = error ? (v->mask | flag) : (v->mask & ~flag);
  if (old == 0 && v->mask != 0) DisableDialogItem(context, kAbfFileOk);
  if (old != 0 && v->mask == 0) EnableDialogItem(context, kAbfFileOk);
}

// With detection set to "All" the epoch number is not used, so the error is cleared even if that
// epoch is missing. Must run again whenever the mode or the number changes.
void CheckDetectionEpoch(WindowRecord* context, AbfDialogValues* v) {
  SetErrorBit(context, v, kDetectionEpochBit, v->detectionMode != kPClampDetectionAll + 1 && !EpochExists(*v, v->detectionEpoch));
}

// "Duration" and "Level" both need an existing epoch; "None" clears the error whatever the number
// is.
void CheckSweepValueEpoch(WindowRecord* context, AbfDialogValues* v) {
  SetErrorBit(context, v, kSweepValueEpochBit, v->sweepValueMode != kPClampSweepValueNone + 1 && !EpochExists(*v, v->sweepValueEpoch));
}

std::string OperationModeText(AbfFile* reader) {
  // A mode that matches none of the three tested below gets the fixed-length text.
  std::uint32_t mode = 0;
  GetAbfOperationMode(reader, &mode);
  // A high-speed oscilloscope file reads as fixed-length event-detected.
  std::string text = mode == kAbfModeEpisodic               ? "Operation mode: Waveform. "
                     : mode == kAbfModeGapFree              ? "Operation mode: Gap-Free. "
                     : mode == kAbfModeVariableLengthEvents ? "Operation mode: Variable-Length Event-detected. "
                                                            : "Operation mode: Fixed-Length Event-detected. ";
  // The clock notice needs both reads to succeed and a second interval that is neither 0 nor equal
  // to the first. Intervals of 100 and 50 give the notice; 100 and 0, or 100 and 100, do not.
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
  // The braces zero the record, so the run starts with no field errors and no last item.
  PulseDialogValues values{};
  return RunDialogForFile(frame, fileIndex, values, ShowPulseFileDialogBox, InitPulseFileDialog,
                          HandlePulseFileItem);
}

// Supplies the one thing the shared run helper is not given, the dialog's resource id. The other
// dialogs' box functions do the same.
int ShowPulseFileDialogBox(WindowRecord* context, PulseDialogValues& values) {
  return ShowDocumentDialogBox(context, values, kPulseFileDialogId, InitPulseFileDialog, HandlePulseFileItem);
}

// The order of the entries fixes the stored numbers, since OK stores the position less one:
// "Selected" is entry 3 and is stored as mode 2. Reordering a list would change what remembered
// settings mean.
int FillPulseCombos(WindowRecord* context) {
  if (FillComboBox(context, kPulseFileChannel, {"Channel 0", "Channel 1"}) < 0 ||
      FillComboBox(context, kPulseFileYSegment, {"All", "Relevant", "Selected"}) < 0 ||
      FillComboBox(context, kPulseFileXSegment, {"None", "Relevant", "Selected"}) < 0 ||
      FillComboBox(context, kPulseFileRelevantValue, {"Amplitude", "Duration", "None"}) < 0) {
    return -1;
  }
  return 0;
}

int InitPulseFileDialog(WindowRecord* context, PulseDialogValues& v) {
  if (FillPulseCombos(context) < 0) return -1;
  const FileTable& files = DocumentOfContext(context)->fileTable;
  // Any remembered value other than 1 selects entry 1, "Channel 0", so an odd value cannot point
  // past the two entries.
  v.channel = files.pulseChannel == 1 ? 2 : 1;
  v.yKind = files.pulseYSegmentMode + 1;
  v.yNumber = files.pulseYSegmentNumber;
  v.xKind = files.pulseXSegmentMode + 1;
  v.xNumber = files.pulseXSegmentNumber;
  v.relevantKind = files.pulseRelevantValueMode + 1;
  // The field functions take the address of a context pointer, while the combo functions take the
  // pointer itself; this local copy serves the former.
  WindowRecord* c = context;
  if (SetComboBoxSelection(context, kPulseFileChannel, v.channel) != 0 ||
      SetComboBoxSelection(context, kPulseFileYSegment, v.yKind) != 0 ||
      SetComboBoxSelection(context, kPulseFileXSegment, v.xKind) != 0 ||
      SetComboBoxSelection(context, kPulseFileRelevantValue, v.relevantKind) != 0 ||
      SetDialogFieldInteger(&c, kPulseFileYSegmentNumber, v.yNumber) != 0 ||
      SetDialogFieldInteger(&c, kPulseFileXSegmentNumber, v.xNumber) != 0) {
    return -1;
  }
  return 0;
}

// Control changes go into v and return without touching the document. The OK branch alone writes
// to the file table and the file's record.
int HandlePulseFileItem(WindowRecord* context, PulseDialogValues& v, int item) {
  WindowRecord* c = context;
  switch (item) {
    case kFileTypeDialogOk: {
      FileTable& files = DocumentOfContext(context)->fileTable;
      // Entry 2, "Channel 1", is stored as 1. The segment numbers below are not list positions and
      // are stored unchanged.
      files.pulseChannel = v.channel - 1;
      files.pulseYSegmentMode = static_cast<std::uint8_t>(v.yKind - 1);
      files.pulseYSegmentNumber = v.yNumber;
      files.pulseXSegmentMode = static_cast<std::uint8_t>(v.xKind - 1);
      files.pulseXSegmentNumber = v.xNumber;
      files.pulseRelevantValueMode = static_cast<std::uint8_t>(v.relevantKind - 1);
      // Copied from the table rather than from v, so that the file and the remembered defaults
      // hold the same converted values.
      PulseFileFields& f = v.target->pulse;
      f.channel = files.pulseChannel;
      f.ySegmentMode = files.pulseYSegmentMode;
      f.ySegmentNumber = files.pulseYSegmentNumber;
      f.xSegmentMode = files.pulseXSegmentMode;
      f.xSegmentNumber = files.pulseXSegmentNumber;
      f.relevantValueMode = files.pulseRelevantValueMode;
      v.lastItem = kFileTypeDialogOk;
      return 1;
    }
    case kFileTypeDialogCancel:
      v.lastItem = kFileTypeDialogCancel;
      return 1;
    case kPulseFileChannel: v.channel = Selection(context, item, v.channel); return 0;
    case kPulseFileYSegment: v.yKind = Selection(context, item, v.yKind); return 0;
    case kPulseFileXSegment: v.xKind = Selection(context, item, v.xKind); return 0;
    case kPulseFileRelevantValue: v.relevantKind = Selection(context, item, v.relevantKind); return 0;
    // Accepts 1 to 3000. The last argument keeps this field's error apart from that of the X
    // segment number, which passes 2 for the same mask.
    case kPulseFileYSegmentNumber: return ValidateDialogFieldIntegerRange(&c, item, &v.mask, &v.yNumber, 1, 3000, 1);
    case kPulseFileXSegmentNumber: return ValidateDialogFieldIntegerRange(&c, item, &v.mask, &v.xNumber, 1, 3000, 2);
    default: return 0;
  }
}

void InitPulseDialogModule() {
  // Makes repeated calls harmless. The flag is set before the two calls, so a call that came back
  // here from one of them would return at once.
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}

// ================================================================ Korvel

bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex) {
  // channelCount starts at 0 and is filled in from the reader during init, so the caller need not
  // know it.
  ChannelDialogValues values{};
  return RunDialogForFile(frame, fileIndex, values, ShowKorvelChannelDialogBox, InitKorvelChannelDialog,
                          HandleKorvelChannelItem);
}

int ShowKorvelChannelDialogBox(WindowRecord* context, ChannelDialogValues& values) {
  return ShowDocumentDialogBox(context, values, kKorvelChannelDialogId, InitKorvelChannelDialog,
                               HandleKorvelChannelItem);
}

// Adds the channels in index order, so that entry i + 1 is channel i, as SelectRememberedChannel
// and the OK branch assume. Any reader or combo failure returns -1, which makes the init callback
// fail, even if some entries have been added by then.
int FillKorvelChannelCombo(WindowRecord* context, ChannelDialogValues* values) {
  ChannelDialogValues& v = *values;
  // The reader must already be open on the record; a null one ends the fill with -1.
  auto* file = static_cast<KorvelFile*>(v.target->reader);
  std::uint32_t count = 0;
  if (file == nullptr || GetKorvelChannelCount(file, &count) != kKorvelNoError) return -1;
  // The reader counts unsigned and the record signed. The cap keeps a huge count from turning
  // negative: 3,000,000,000 becomes 2,147,483,647.
  v.channelCount = static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
  if (ClearComboBox(context, kFileChannelList) != 0) return -1;
  for (std::int32_t i = 0; i < v.channelCount; ++i) {
    // At most 32 characters of the name; the narrow buffer holds them whole.
    char16_t wide[33] = {};
    if (GetKorvelChannelName(file, i, wide, 33, nullptr, 0) != kKorvelNoError) return -1;
    char name[33 * 4] = {};
    ConvertToNarrowText(wide, name, sizeof name);
    if (AddComboBoxItem(context, kFileChannelList, name) != 0) return -1;
  }
  return 0;
}

// The fill has to come first: it sets the channelCount against which the remembered channel is
// tested.
int InitKorvelChannelDialog(WindowRecord* context, ChannelDialogValues& v) {
  if (FillKorvelChannelCombo(context, &v) < 0) return -1;
  // A channel remembered from a file with more channels selects the first.
  return SelectRememberedChannel(context, &v, DocumentOfContext(context)->fileTable.korvelChannel);
}

int HandleKorvelChannelItem(WindowRecord* context, ChannelDialogValues& values, int item) {
  return HandleChannelItem(context, item, &values, KorvelChannelOf);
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
  // The fill step just reads the count, so it must be set before the run starts. A negative count
  // becomes 0 and leaves the list empty.
  ChannelDialogValues values{};
  // Only the channels a sweep record can hold are offered, however many the
  // caller counted.
  values.channelCount = std::clamp(channelCount, 0, kMaxSweepChannels);
  return RunDialogForFile(frame, fileIndex, values, ShowPlenixChannelDialogBox, InitPlenixChannelDialog,
                          HandlePlenixChannelItem);
}

int ShowPlenixChannelDialogBox(WindowRecord* context, ChannelDialogValues& values) {
  return ShowDocumentDialogBox(context, values, kPlenixChannelDialogId, InitPlenixChannelDialog,
                               HandlePlenixChannelItem);
}

int FillPlenixChannelCombo(WindowRecord* context, const ChannelDialogValues& values) {
  if (ClearComboBox(context, kFileChannelList) != 0) return -1;
  // In index order, so that an entry's position is its channel.
  for (std::int32_t i = 0; i < values.channelCount; ++i) {
    std::string entry = "Channel " + std::to_string(i);
    if (AddComboBoxItem(context, kFileChannelList, entry.c_str()) != 0) return -1;
  }
  return 0;
}

// Here the count comes from the run function, and the fill takes the values as const.
int InitPlenixChannelDialog(WindowRecord* context, ChannelDialogValues& v) {
  if (FillPlenixChannelCombo(context, v) < 0) return -1;
  // A channel remembered from a file with more channels is not offered.
  return SelectRememberedChannel(context, &v, DocumentOfContext(context)->fileTable.plenixChannel);
}

int HandlePlenixChannelItem(WindowRecord* context, ChannelDialogValues& values, int item) {
  return HandleChannelItem(context, item, &values, PlenixChannelOf);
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
  RawDialogValues values{};
  return RunDialogForFile(frame, fileIndex, values, ShowRawContinuousDialogBox, InitRawContinuousDialog,
                          HandleRawContinuousItem);
}

int ShowRawContinuousDialogBox(WindowRecord* context, RawDialogValues& values) {
  return ShowDocumentDialogBox(context, values, kRawContinuousDialogId, InitRawContinuousDialog,
                               HandleRawContinuousItem);
}

// The positions give the stored codes: byte order 0 is the first entry and 1 is "PC"; data type 0
// is the 2-byte integer and 1 the 4-byte float.
int FillRawFormatCombos(WindowRecord* context) {
  if (FillComboBox(context, kRawContinuousByteOrder, {"Macintoch", "PC"}) < 0 ||
      FillComboBox(context, kRawContinuousDataType, {"2-byte integer", "4-byte float"}) < 0) {
    return -1;
  }
  return 0;
}

// The validators' results are dropped on purpose of the return value: an invalid remembered
// setting is recorded in the mask, and 0 still lets the dialog open so the user can correct it.
// Ranges and error numbers 1 to 4 must match those in HandleRawContinuousItem, or a corrected
// field would not clear the error set here.
int ValidateRawContinuousFields(WindowRecord* context, RawDialogValues* values) {
  RawDialogValues& v = *values;
  WindowRecord* c = context;
  ValidateDialogFieldNonZero(&c, kRawContinuousGain, &v.mask, &v.gain, 1);
  ValidateDialogFieldPositive(&c, kRawContinuousInterval, &v.mask, &v.interval, 2);
  ValidateDialogFieldIntegerRange(&c, kRawContinuousOffset, &v.mask, &v.offset, 0, INT32_MAX, 3);
  ValidateDialogFieldPositive(&c, kRawContinuousAdScale, &v.mask, &v.adScale, 4);
  return 0;
}

int InitRawContinuousDialog(WindowRecord* context, RawDialogValues& v) {
  if (FillRawFormatCombos(context) < 0) return -1;
  const FileTable& files = DocumentOfContext(context)->fileTable;
  v.byteOrder = files.rawByteOrder + 1;
  v.dataType = files.rawDataType + 1;
  v.adScale = files.rawAdScale;
  // The table holds volts per ampere and the dialog mV/pA: a stored 1e9 times 1e-12 is 0.001, and
  // divided by 0.001 it shows as 1.
  v.gain = files.rawGain * 1e-12 / 0.001;
  // Stored in seconds, shown in microseconds: 0.00005 becomes 50.
  v.interval = files.rawSamplingInterval / 1e-6;
  v.offset = files.rawDataOffset;
  WindowRecord* c = context;
  if (SetDialogFieldDoubleFixed(&c, kRawContinuousGain, 2, v.gain) != 0 ||
      SetDialogFieldDoubleFixed(&c, kRawContinuousInterval, 2, v.interval) != 0 ||
      SetDialogFieldInteger(&c, kRawContinuousOffset, v.offset) != 0 ||
      SetAdScaleField(&c, kRawContinuousAdScale, v.adScale) != 0 ||
      SetComboBoxSelection(context, kRawContinuousByteOrder, v.byteOrder) != 0 ||
      SetComboBoxSelection(context, kRawContinuousDataType, v.dataType) != 0) {
    return -1;
  }
  // Comes last because the validators work on the dialog fields, which must have their text by
  // then.
  return ValidateRawContinuousFields(context, &v);
}

int HandleRawContinuousItem(WindowRecord* context, RawDialogValues& v, int item) {
  WindowRecord* c = context;
  switch (item) {
    case kFileTypeDialogOk: {
      FileTable& files = DocumentOfContext(context)->fileTable;
      files.rawSamplingInterval = v.interval * 1e-6;
      files.rawGain = v.gain * 0.001 / 1e-12;
      files.rawDataOffset = v.offset;
      files.rawAdScale = v.adScale;
      files.rawByteOrder = static_cast<std::uint8_t>(v.byteOrder - 1);
      files.rawDataType = static_cast<std::uint8_t>(v.dataType - 1);
      // The file gets the table's values, already in stored units and codes, so the reader's
      // settings and the next defaults agree.
      RawContinuousFileFields& f = v.target->raw;
      f.samplingInterval = files.rawSamplingInterval;
      f.gain = files.rawGain;
      f.dataOffset = files.rawDataOffset;
      f.adScale = files.rawAdScale;
      f.byteOrder = files.rawByteOrder;
      f.dataType = files.rawDataType;
      v.lastItem = kFileTypeDialogOk;
      return 1;
    }
    case kFileTypeDialogCancel:
      v.lastItem = kFileTypeDialogCancel;
      return 1;
    case kRawContinuousByteOrder: v.byteOrder = Selection(context, item, v.byteOrder); return 0;
    case kRawContinuousDataType: v.dataType = Selection(context, item, v.dataType); return 0;
    // This check and the next three pass the same error numbers as ValidateRawContinuousFields, so
    // each edit updates the error found when the dialog opened.
    case kRawContinuousAdScale: return ValidateDialogFieldPositive(&c, item, &v.mask, &v.adScale, 4);
    case kRawContinuousGain: return ValidateDialogFieldNonZero(&c, item, &v.mask, &v.gain, 1);
    case kRawContinuousInterval: return ValidateDialogFieldPositive(&c, item, &v.mask, &v.interval, 2);
    case kRawContinuousOffset:
      return ValidateDialogFieldIntegerRange(&c, item, &v.mask, &v.offset, 0, INT32_MAX, 3);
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
  // No file is open for this question, so there is no target record and the run skips
  // RunDialogForFile.
  LoadEventsValues values{};
  return RunFileTypeDialog(frame, values, ShowLoadEventsDialogBox, InitLoadEventsDialog, HandleLoadEventsItem);
}

int ShowLoadEventsDialogBox(WindowRecord* context, LoadEventsValues& values) {
  return ShowDocumentDialogBox(context, values, kLoadEventsDialogId, InitLoadEventsDialog, HandleLoadEventsItem);
}


// The combo's entry order decides what the stored event-file type means, since position less one
// is what OK stores.
int InitLoadEventsDialog(WindowRecord* context, LoadEventsValues& v) {
  if (FillEventFileTypeCombo(context) < 0) return -1;
  v.fileType = DocumentOfContext(context)->eventFileType + 1;
  return SetComboBoxSelection(context, kLoadEventsFileType, v.fileType) != 0 ? -1 : 0;
}

// The choice goes into the document itself, not into the file table; Cancel leaves the earlier
// type in force.
int HandleLoadEventsItem(WindowRecord* context, LoadEventsValues& v, int item) {
  switch (item) {
    case kFileTypeDialogOk:
      DocumentOfContext(context)->eventFileType = static_cast<std::uint8_t>(v.fileType - 1);
      v.lastItem = kFileTypeDialogOk;
      return 1;
    case kFileTypeDialogCancel:
      v.lastItem = kFileTypeDialogCancel;
      return 1;
    case kLoadEventsFileType:
      v.fileType = Selection(context, kLoadEventsFileType, v.fileType);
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

int FillAbfValueCombos(WindowRecord* context, const AbfDialogValues& values) {
  AbfFile* reader = Reader(values);
  FileTable& files = DocumentOf(context)->fileTable;
  std::uint32_t count = 0;
  if (GetAbfChannelCount(reader, &count) != kAbfNoError) return -1;
  // Corrects the table itself, before any OK, because LoadAbfDialogFields reads the channel from
  // there next. A remembered channel 5 in a file with 2 channels becomes 0. The sign is tested
  // first, so the cast sees no negative value.
  if (files.abfChannel < 0 || static_cast<std::uint32_t>(files.abfChannel) >= count) files.abfChannel = 0;
  ClearComboBox(context, kAbfFileChannel);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t number = 0;
    char name[11] = {};
    if (GetAbfChannelNumber(reader, static_cast<std::int32_t>(i), &number) != kAbfNoError ||
        GetAbfChannelName(reader, static_cast<std::int32_t>(i), name, sizeof name) != kAbfNoError) {
      return -1;
    }
    // The text shows the file's own channel number, but what is stored is the position. If the
    // first channel has number 3, the entry reads "3 - " and the name, and choosing it stores 0.
    std::string entry = std::to_string(number) + " - " + name;
    if (AddComboBoxItem(context, kAbfFileChannel, entry.c_str()) != 0) return -1;
  }
  ClearComboBox(context, kAbfFileDetection);
  ClearComboBox(context, kAbfFileSweepValue);
  // List order sets the stored modes here too: "All" is 0 and "Selected" 1; in the next list
  // "Duration" is 0, "Level" 1 and "None" 2. They have to stay in step with the kPClamp constants
  // used by the epoch checks.
  for (const char* text : {"All", "Selected"}) {
    if (AddComboBoxItem(context, kAbfFileDetection, text) != 0) return -1;
  }
  for (const char* text : {"Duration", "Level", "None"}) {
    if (AddComboBoxItem(context, kAbfFileSweepValue, text) != 0) return -1;
  }
  return 0;
}

int LoadAbfDialogFields(WindowRecord* context, AbfDialogValues* values) {
  AbfDialogValues& v = *values;
  FileTable& files = DocumentOf(context)->fileTable;
  // The scaling follows the remembered channel's units: the reader gives
  // them without their prefix, so only a bare prefix is left to scale.
  char units[9] = {};
  // The buffer starts empty, so if the reader writes no units the scaling falls back to 1.
  GetAbfChannelUnits(Reader(v), files.abfChannel, units, sizeof units);
  // Worked out afresh for each dialog, so a scaling typed in an earlier run is replaced here.
  // Units starting with p or P give 1e-12, with n or N 1e-9, and others 1.
  files.abfScaling = (units[0] == 'p' || units[0] == 'P') ? 1e-12 : (units[0] == 'n' || units[0] == 'N') ? 1e-9 : 1.0;
  v.channel = files.abfChannel + 1;
  v.scaling = files.abfScaling;
  v.detectionMode = files.abfDetectionMode + 1;
  v.detectionEpoch = files.abfDetectionEpoch;
  v.sweepValueMode = files.abfSweepValueMode + 1;
  v.sweepValueEpoch = files.abfSweepValueEpoch;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kAbfFileChannel, v.channel);
  SetComboBoxSelection(context, kAbfFileDetection, v.detectionMode);
  SetComboBoxSelection(context, kAbfFileSweepValue, v.sweepValueMode);
  SetDialogFieldInteger(&dialog, kAbfFileDetectionEpoch, v.detectionEpoch);
  SetDialogFieldInteger(&dialog, kAbfFileSweepValueEpoch, v.sweepValueEpoch);
  SetDialogFieldDoubleSci(&dialog, kAbfFileScaling, v.scaling);
  return 0;
}

int InitAbfFileDialog(WindowRecord* context, AbfDialogValues& v) {
  // Must precede LoadAbfDialogFields, which relies on the channel having been brought into range
  // and on the combos having entries to select.
  if (FillAbfValueCombos(context, v) != 0) return -1;
  WriteDialogItemText(context, kAbfFileNotes, OperationModeText(Reader(v)).c_str());
  LoadAbfDialogFields(context, &v);
  WindowRecord* dialog = context;
  // Range checks come before the existence checks, which look up the epoch numbers held in v.
  // Errors go into the mask and do not stop the dialog from opening.
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileDetectionEpoch, &v.mask, &v.detectionEpoch, 1, 8, 2);
  ValidateDialogFieldIntegerRange(&dialog, kAbfFileSweepValueEpoch, &v.mask, &v.sweepValueEpoch, 1, 8, 4);
  CheckDetectionEpoch(context, &v);
  CheckSweepValueEpoch(context, &v);
  return 0;
}

// Writes the table first and then copies it to the file's record, so both hold the same 0-based
// modes and channel: "Selected", entry 2, is stored as 1. The target must not be null, which
// RunAbfFileDialog ensures.
void StoreAbfFileSettings(WindowRecord* context, const AbfDialogValues& v) {
  FileTable& files = DocumentOf(context)->fileTable;
  files.abfDetectionEpoch = v.detectionEpoch;
  files.abfDetectionMode = static_cast<std::uint8_t>(v.detectionMode - 1);
  files.abfSweepValueEpoch = v.sweepValueEpoch;
  files.abfSweepValueMode = static_cast<std::uint8_t>(v.sweepValueMode - 1);
  files.abfChannel = v.channel - 1;
  files.abfScaling = v.scaling;
  PClampFileFields& fields = v.target->pclamp;
  fields.detectionEpoch = files.abfDetectionEpoch;
  fields.detectionMode = files.abfDetectionMode;
  fields.sweepValueEpoch = files.abfSweepValueEpoch;
  fields.sweepValueMode = files.abfSweepValueMode;
  fields.channel = files.abfChannel;
  fields.scaling = files.abfScaling;
}

int HandleAbfFileDialogItem(WindowRecord* context, AbfDialogValues& v, int itemId) {
  WindowRecord* dialog = context;
  std::int32_t index = 0;
  switch (itemId) {
    case kAbfFileOk:
      // Refuses OK while an error is recorded, in addition to the greyed button: nothing is
      // stored, and lastItem stays as it was.
      if (v.mask != 0) return 0;
      StoreAbfFileSettings(context, v);
      v.lastItem = itemId;
      return 1;
    case kAbfFileCancel:
      v.lastItem = itemId;
      return 1;
    case kAbfFileChannel:
      // Changes the channel alone. The scaling is derived from units just when the dialog opens,
      // so the field keeps what it shows.
      if (GetComboBoxSelection(context, itemId, &index) == 0) v.channel = index;
      return 0;
    case kAbfFileScaling:
      return ValidateDialogFieldNonZero(&dialog, itemId, &v.mask, &v.scaling, 1);
    case kAbfFileDetection:
      if (GetComboBoxSelection(context, itemId, &index) == 0) v.detectionMode = index;
      // A new mode can raise or remove the epoch error without the number changing: going to "All"
      // clears it, going to "Selected" looks the epoch up.
      CheckDetectionEpoch(context, &v);
      return 0;
    case kAbfFileDetectionEpoch: {
      // The validator runs first so that the lookup after it uses the number it leaves in v. Its
      // result is returned, as the lookup reports through the mask.
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.detectionEpoch, 1, 8, 2);
      CheckDetectionEpoch(context, &v);
      return result;
    }
    case kAbfFileSweepValue:
      if (GetComboBoxSelection(context, itemId, &index) == 0) v.sweepValueMode = index;
      // Needed for the same reason as with the detection mode: "None" drops the error, the other
      // two entries need the epoch to exist.
      CheckSweepValueEpoch(context, &v);
      return 0;
    case kAbfFileSweepValueEpoch: {
      int result = ValidateDialogFieldIntegerRange(&dialog, itemId, &v.mask, &v.sweepValueEpoch, 1, 8, 4);
      CheckSweepValueEpoch(context, &v);
      return result;
    }
    default:
      return 0;
  }
}

int ShowAbfFileDialogBox(WindowRecord* context, AbfDialogValues& values) {
  // The document gives the program instance and main window for the modal call, so the context
  // must already be tied to it.
  DocumentState* document = DocumentOf(context);
  return RunModalDialog(document->instance, document->mainWindow, context, values, kAbfFileDialogId,
                        InitAbfFileDialog, HandleAbfFileDialogItem);
}

bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(window, fileIndex);
  if (record == nullptr) return false;
  // This dialog makes its own context instead of using RunFileTypeDialog. The missing-record test
  // comes before the allocation, so that early return has nothing to free.
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (context == nullptr) return false;
  // Must be set before the dialog runs, since the callbacks reach the document and its file table
  // through this context.
  context->ownerData = DocumentOf(window);
  AbfDialogValues values;
  values.target = record;
  // The epochs answer for a selected sweep: the first one stands for all.
  SelectAbfSweep(Reader(values), 1);
  int result = RunDialog(context, values, ShowAbfFileDialogBox, InitAbfFileDialog, HandleAbfFileDialogItem);
  // Reached whether the dialog succeeded or failed. The answer below depends on the values record,
  // which is a local and outlives the context.
  FreeLocalMemory(context);
  return values.lastItem == kAbfFileOk && result >= 0;
}

void InitAbfDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitDocumentStateModule();
}
