// The "Events", "Level Tag Value", "File Settings" and "Save Levels" dialogs.
// Each run's working values live in a record on the Run function's stack,
// which the callbacks get as values; every Init loads them.
#include "fitting_ui/document_dialogs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

#include "common/ui/combo_fills.h"
#include "fitting/document.h"
#include "fitting/level_derivation.h"
#include "fitting/level_filters.h"
#include "fitting/selection.h"
#include "fitting/table_blocks.h"
#include "fitting/view_hooks.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/dialog_fields.h"
#include "fitting_ui/window_kinds.h"
#include "framework/dialogs.h"
#include "framework/fields.h"
#include "resources/pirnel/pirnel_dialogs.h"

// One run's values of each dialog, in the units its fields show.

// Events.
struct EventsSettingsValues {
  // Holds 1 to 3 in the order FillEventsSettingsCombos adds the texts, so a stored mode of 2 is
  // entry 3, "Delta Magnitude". The next three fields follow the same rule with two entries each.
  int amplitude;  // 1-based combo entries: code + 1
  int range;
  int tagValue;
  int openings;
  double instrumentDelay;  // ms
  double burstResolution;  // ms
  std::int32_t baseLevel;
  FieldErrorMask errors;
};

// Level Tag Value.
struct LevelTagValues {
  std::uint8_t mode;  // 0 "Level tag value", 1 "Manual"
  double manual;
  FieldErrorMask errors;
};

// File Settings.
struct FitFileSettingsValues {
  std::int32_t eventEntries;
  std::int32_t sweepEntries;
  std::int32_t fontSize;
  double penSize;
  std::uint8_t hideAtStartup;
  FieldErrorMask errors;
  // The handler writes each item it gets here, so once the dialog has ended this names the item
  // that ended it. RunFitFileSettingsDialog needs it because the handler returns 1 for Cancel as
  // well as for OK and Open.
  int lastCommand;
};

// Save Levels.
struct SaveLevelsValues {
  int fileType;  // 1-based entry: saveLevelsType + 1
  int lastCommand;
};

namespace {

FitDocumentState* DocumentOfContext(WindowRecord* context) { return FitDocumentOf(context); }

int Selection(WindowRecord* context, int id, int current) { return FitComboSelection(context, id, current); }

// After the level-derivation settings or the events' tag values changed:
// the levels from the events again, then their flags and views.
void RebuildLevels(FitDocumentState* d) {
  // The table has to be built first, since the later steps work on its levels. The exclusion and
  // the filters then settle the flags before the views are rebuilt.
  BuildLevelTable(&d->sweeps, &d->events, &d->levels);
  UpdateFitLevelScrollRange(d->frameWindow);
  ExcludeLevelsOfDeselectedSweeps(&d->sweeps, &d->levels);
  ApplyLevelFilters(&d->levels);
  RebuildFitLevelViews(d->frameWindow);
}

// The windows that show levels. The scatter plots show them too, so they are
// redrawn with the others.
constexpr std::uint32_t kLevelViews = FitWindowLevel | FitWindowAmplitudeHistogram | FitWindowAmplitudeFitParameters |
                                      FitWindowDurationHistogram | FitWindowDurationFitParameters |
                                      FitWindowAmplitudeDuration | FitWindowAmplitudeScatter |
                                      FitWindowDurationScatter | FitWindowStatistics | FitWindowStationarity;

void RedrawLevelViews(FitDocumentState* d, std::uint32_t more) {
  // The windows are marked first because the second call redraws the pending ones. The extra mask
  // is for windows that only some callers change, such as the Event window after tag values were
  // written.
  MarkFitWindows(d, kLevelViews | more);
  RedrawPendingFitWindows(d);
}

// ================================================================ Events

bool EventsUnchanged(const EventsSettingsValues& v, const FitDocumentState* d) {
  // Combo entries are compared as codes (entry - 1) and times in the document's unit. The doubles
  // are compared exactly, so a difference in the last digit counts as a change and leads to a
  // rebuild.
  return v.amplitude - 1 == d->events.levelAmplitudeMode && v.range - 1 == d->levels.levelRange &&
         v.tagValue - 1 == d->levels.tagValueSource && v.openings - 1 == d->levels.multipleOpenings &&
         v.baseLevel == d->levels.baseLevel && v.instrumentDelay * 0.001 == d->levels.instrumentDelay &&
         v.burstResolution * 0.001 == d->events.burstResolution;
}

// The reverse of InitEventsSettingsDialog: entry 2 becomes code 1 and 0.5 ms becomes 0.0005. The
// casts rely on entries of at least 1, as entry 0 would wrap to 255. The existing levels still
// reflect the old settings until RebuildLevels has run.
void StoreEvents(const EventsSettingsValues& v, FitDocumentState* d) {
  d->events.levelAmplitudeMode = static_cast<std::uint8_t>(v.amplitude - 1);
  d->levels.levelRange = static_cast<std::uint8_t>(v.range - 1);
  d->levels.tagValueSource = static_cast<std::uint8_t>(v.tagValue - 1);
  d->levels.multipleOpenings = static_cast<std::uint8_t>(v.openings - 1);
  d->levels.baseLevel = v.baseLevel;
  d->levels.instrumentDelay = v.instrumentDelay * 0.001;
  d->events.burstResolution = v.burstResolution * 0.001;
}

// ================================================================ File Settings

// The largest capacity whose record block and pointer array can be had: the
// event value sizes both the event and the level table.
template <typename... Records>
constexpr std::int32_t LargestCapacity() {
  // One block holds the records and another the pointers to them, so the largest element decides.
  // With records of 48 and 64 bytes and 8-byte pointers, the capacity is kLargestTableBlock / 64.
  // The quotient is limited in 64 bits before the cast, so it fits the 32-bit counts.
  const std::uint64_t largest = std::max({sizeof(Records)..., sizeof(void*)});
  return static_cast<std::int32_t>(std::min<std::uint64_t>(kLargestTableBlock / largest, INT32_MAX));
}
constexpr std::int32_t kLargestEventEntries = LargestCapacity<FitEventRecord, LevelRecord>();
constexpr std::int32_t kLargestSweepEntries = LargestCapacity<FitSweepRecord>();

// The windows a new font or pen size changes (not the fit-parameter tables).
constexpr std::uint32_t kGraphicsWindows = FitWindowEvent | FitWindowLevel | FitWindowAmplitudeHistogram |
                                           FitWindowDurationHistogram | FitWindowAmplitudeDuration |
                                           FitWindowAmplitudeScatter | FitWindowDurationScatter |
                                           FitWindowStationarity | FitWindowStatistics | FitWindowSweep;

// "&OK" follows "O&pen..." (which the validators grey themselves).
void FollowOpenButton(WindowRecord* context, const FitFileSettingsValues& v) {
  // The mask covers all number fields, so correcting one of two bad fields leaves OK grey until
  // the other is corrected too.
  if (v.errors != 0)
    DisableDialogItem(context, kFitFileSettingsOk);
  else
    EnableDialogItem(context, kFitFileSettingsOk);
}

}  // namespace

// ================================================================ Events

int RunEventsSettingsDialog(WindowRecord* frame) {
  // The braces zero the record, so the error mask starts clear. The record must outlive the
  // dialog, since the callbacks work on it by reference.
  EventsSettingsValues values{};
  return RunFitDialogOnContext(frame, values, ShowEventsSettingsDialogBox, InitEventsSettingsDialog,
                               HandleEventsSettingsItem);
}

int ShowEventsSettingsDialogBox(WindowRecord* context, EventsSettingsValues& values) {
  return ShowFitDialogBox(context, values, kEventsSettingsDialogId, InitEventsSettingsDialog, HandleEventsSettingsItem);
}

int FillEventsSettingsCombos(WindowRecord* context) {
  // The position of a text is the code stored in the document plus one. Moving "Event" ahead of
  // "Closing count" would swap the meaning of settings already stored, so a new text belongs at
  // the end of its list.
  if (FillComboBox(context, kEventsSettingsAmplitude, {"Absolute", "Delta", "Delta Magnitude"}) != 0) return -1;
  if (FillComboBox(context, kEventsSettingsTagValue, {"Closing count", "Event"}) != 0) return -1;
  if (FillComboBox(context, kEventsSettingsMultipleOpenings, {"Fragments", "Highest"}) != 0) return -1;
  if (FillComboBox(context, kEventsSettingsRange, {"Relevant Segment", "Sweep"}) != 0) return -1;
  return 0;
}

int InitEventsSettingsDialog(WindowRecord* context, EventsSettingsValues& v) {
  // The combos must be filled before an entry can be selected below.
  if (FillEventsSettingsCombos(context) != 0) return -1;
  const FitDocumentState* d = DocumentOfContext(context);
  v.amplitude = d->events.levelAmplitudeMode + 1;
  v.range = d->levels.levelRange + 1;
  v.tagValue = d->levels.tagValueSource + 1;
  v.openings = d->levels.multipleOpenings + 1;
  // The document keeps both times in seconds: 0.0025 there is 2.5 in the field.
  v.instrumentDelay = d->levels.instrumentDelay / 0.001;
  v.burstResolution = d->events.burstResolution / 0.001;
  v.baseLevel = d->levels.baseLevel;
  WindowRecord* dialog = context;
  SetComboBoxSelection(context, kEventsSettingsAmplitude, v.amplitude);
  SetComboBoxSelection(context, kEventsSettingsRange, v.range);
  SetComboBoxSelection(context, kEventsSettingsTagValue, v.tagValue);
  SetComboBoxSelection(context, kEventsSettingsMultipleOpenings, v.openings);
  if (SetDialogFieldDoubleFixed(&dialog, kEventsSettingsInstrumentDelay, 3, v.instrumentDelay) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kEventsSettingsBurstResolution, 3, v.burstResolution) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kEventsSettingsBaseLevel, v.baseLevel) < 0) return -1;
  return 0;
}

int HandleEventsSettingsItem(WindowRecord* context, EventsSettingsValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kEventsSettingsOk: {
      // Returning 0 keeps the dialog open, 1 ends it. While a field is in error nothing is stored
      // and the user can correct it.
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOfContext(context);
      // With nothing changed the dialog ends without deriving the levels again, which also leaves
      // their flags untouched.
      if (EventsUnchanged(v, d)) return 1;
      // The settings go into the document first because RebuildLevels gets nothing but the
      // document. Redrawing comes last so that the windows show the new levels.
      StoreEvents(v, d);
      RebuildLevels(d);
      RedrawLevelViews(d, 0);
      return 1;
    }
    case kEventsSettingsCancel:
      return 1;
    case kEventsSettingsAmplitude:
      // A selection changes only the working record, so Cancel has nothing to undo.
      v.amplitude = Selection(context, item, v.amplitude);
      return 0;
    case kEventsSettingsRange:
      v.range = Selection(context, item, v.range);
      return 0;
    case kEventsSettingsTagValue:
      v.tagValue = Selection(context, item, v.tagValue);
      return 0;
    case kEventsSettingsMultipleOpenings:
      v.openings = Selection(context, item, v.openings);
      return 0;
    case kEventsSettingsInstrumentDelay:
      return ValidateDialogFieldDouble(&dialog, item, &v.errors, &v.instrumentDelay, 3);
    case kEventsSettingsBurstResolution:
      // The floating-point range check takes the upper limit before the lower one, the reverse of
      // the integer check for the base level. Here 0 is the lower limit and the largest double the
      // upper one, while the instrument delay is checked without a range.
      return ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.burstResolution,
                                            std::numeric_limits<double>::max(), 0.0, 2);
    case kEventsSettingsBaseLevel:
      return ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.baseLevel, INT32_MIN, INT32_MAX, 1);
    default:
      return 0;
  }
}

void InitEventsSettingsDialogUnit() {
  // The flag is set before the other units are started, so a second call, even one made from
  // within them, returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitFitAnalysisUnit();
}

// ================================================================ Level Tag Value

void DoLevelTagValue(WindowRecord* frame) { RunLevelTagValueDialog(frame); }

int RunLevelTagValueDialog(WindowRecord* frame) {
  LevelTagValues values{};
  return RunFitDialogOnContext(frame, values, ShowLevelTagValueDialogBox, InitLevelTagValueDialog,
                               HandleLevelTagValueItem);
}

int ShowLevelTagValueDialogBox(WindowRecord* context, LevelTagValues& values) {
  return ShowFitDialogBox(context, values, kLevelTagValueDialogId, InitLevelTagValueDialog, HandleLevelTagValueItem);
}

int InitLevelTagValueDialog(WindowRecord* context, LevelTagValues& v) {
  const FitDocumentState* d = DocumentOfContext(context);
  // Any non-zero stored mode becomes 1, so the sum below can name only one of the two buttons.
  v.mode = d->events.levelTagMode != 0 ? 1 : 0;
  v.manual = d->events.manualTagValue;
  // The two ids must be consecutive with kLevelTagValueFromLevel first: mode 0 checks that button
  // and mode 1 the next id. The handler gets the mode back by subtracting the first id from the
  // clicked one.
  SetDialogRadioButton(context, kLevelTagValueFromLevel, kLevelTagValueManual, kLevelTagValueFromLevel + v.mode);
  if (SetDialogItemFixed4(context, kLevelTagValueManualValue, v.manual) < 0) return -1;
  return 0;
}

void ApplyLevelTagValue(FitDocumentState* document) {
  const LevelTable& levels = document->levels;
  // The mode and the manual value are read from the document, so the handler has to store them
  // before calling.
  const bool manual = document->events.levelTagMode == 1;
  for (std::int32_t i = 0; i < levels.count; ++i) {
    const LevelRecord* level = levels.pointers[i];
    if (level->levelFlags != 0) continue;
    // A level with firstEvent 4 and lastEvent 7 changes events 4, 5 and 6. When both indexes are
    // equal, no event is changed.
    for (std::int32_t e = level->firstEvent; e < level->lastEvent; ++e) {
      FitEventRecord* event = GetFitEventRecord(&document->events, e);
      // This ends the whole function, so the levels after this one are not handled either; tags
      // already written stay.
      if (event == nullptr) return;
      event->tagValue = manual ? document->events.manualTagValue : level->tagValue;
    }
  }
}

int HandleLevelTagValueItem(WindowRecord* context, LevelTagValues& v, int item) {
  WindowRecord* dialog = context;
  switch (item) {
    case kLevelTagValueSet: {
      if (v.errors != 0) return 0;
      FitDocumentState* d = DocumentOfContext(context);
      d->events.manualTagValue = v.manual;
      d->events.levelTagMode = v.mode;
      // This has to come before RebuildLevels: it takes the event ranges from the current level
      // table, which the rebuild replaces, and the new levels are then derived from the changed
      // events.
      ApplyLevelTagValue(d);
      RebuildLevels(d);
      RedrawLevelViews(d, FitWindowEvent);
      return 1;
    }
    case kLevelTagValueCancel:
      return 1;
    case kLevelTagValueFromLevel:
    case kLevelTagValueManual:
      v.mode = static_cast<std::uint8_t>(item - kLevelTagValueFromLevel);
      return MoveDialogRadioCheck(context, item, kLevelTagValueFromLevel, kLevelTagValueManual);
    case kLevelTagValueManualValue:
      return ValidateDialogFieldDouble(&dialog, item, &v.errors, &v.manual, 1);
    default:
      return 0;
  }
}

void InitLevelTagValueDialogUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitFitAnalysisUnit();
}

// ================================================================ File Settings

int RunFitFileSettingsDialog(WindowRecord* frame) {
  FitFileSettingsValues values{};
  const int result = RunFitDialogOnContext(frame, values, ShowFitFileSettingsDialogBox, InitFitFileSettingsDialog,
                                  HandleFitFileSettingsItem);
  // "O&pen..." is the way into the program's work: the settings are stored,
  // then an event table is opened.
  if (result >= 0 && values.lastCommand == kFitFileSettingsOpen) DoFitOpen(frame);
  return result;
}

int ShowFitFileSettingsDialogBox(WindowRecord* context, FitFileSettingsValues& values) {
  return ShowFitDialogBox(context, values, kFitFileSettingsDialogId, InitFitFileSettingsDialog,
                          HandleFitFileSettingsItem);
}

int InitFitFileSettingsDialog(WindowRecord* context, FitFileSettingsValues& v) {
  const FitDocumentState* d = DocumentOfContext(context);
  v.eventEntries = d->events.capacity;
  v.sweepEntries = d->sweeps.capacity;
  v.fontSize = d->fontSize;
  v.penSize = d->penSize;
  v.hideAtStartup = d->doNotShowFileSettings;
  WindowRecord* dialog = context;
  if (SetDialogFieldInteger(&dialog, kFitFileSettingsEventEntries, v.eventEntries) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFitFileSettingsSweepEntries, v.sweepEntries) < 0) return -1;
  if (SetDialogFieldInteger(&dialog, kFitFileSettingsFontSize, v.fontSize) < 0) return -1;
  if (SetDialogFieldDoubleFixed(&dialog, kFitFileSettingsPenSize, 2, v.penSize) < 0) return -1;
  if (SetDialogFieldCheck(&dialog, kFitFileSettingsHideAtStartup, v.hideAtStartup) < 0) return -1;
  return 0;
}

int HandleFitFileSettingsItem(WindowRecord* context, FitFileSettingsValues& v, int item) {
  WindowRecord* dialog = context;
  // Recorded before the switch so that the early returns keep it too.
  v.lastCommand = item;
  int status = 0;
  switch (item) {
    case kFitFileSettingsOpen:
    // Both buttons store in the same way; RunFitFileSettingsDialog tells them apart by lastCommand
    // and opens a table only for the first.
    case kFitFileSettingsOk: {
      if (v.errors != 0) return 1;
      FitDocumentState* d = DocumentOfContext(context);
      if (v.fontSize != d->fontSize || v.penSize != d->penSize) {
        MarkFitWindows(d, kGraphicsWindows);
        RedrawPendingFitWindows(d);
      }
      // The capacities take effect when File > Open next allocates the tables.
      d->events.capacity = v.eventEntries;
      // Init shows the event capacity alone, so the level capacity has to be kept equal to it
      // here.
      d->levels.capacity = v.eventEntries;
      d->sweeps.capacity = v.sweepEntries;
      d->fontSize = v.fontSize;
      d->penSize = v.penSize;
      d->doNotShowFileSettings = v.hideAtStartup;
      return 1;
    }
    case kFitFileSettingsCancel:
      return 1;
    case kFitFileSettingsHideAtStartup:
      return ToggleDialogCheckFlag(context, item, &v.hideAtStartup);
    case kFitFileSettingsEventEntries:
      // At least one entry is required. The integer check takes the lower limit first, and the
      // upper one is the capacity at which both the event and the level table still fit their
      // blocks.
      status = ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.eventEntries, 1, kLargestEventEntries, 1);
      break;
    case kFitFileSettingsSweepEntries:
      status = ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.sweepEntries, 1, kLargestSweepEntries, 2);
      break;
    case kFitFileSettingsFontSize:
      status = ValidateDialogFieldIntegerRange(&dialog, item, &v.errors, &v.fontSize, 1, kLargestFontPoints, 3);
      break;
    case kFitFileSettingsPenSize:
      // The upper limit comes first here. The lower one is the smallest double above zero, so a
      // pen size of 0 is out of range while even a very thin pen is not.
      status = ValidateDialogFieldDoubleRange(&dialog, item, &v.errors, &v.penSize, kLargestPenPoints,
                                              std::numeric_limits<double>::denorm_min(), 4);
      break;
    default:
      return 0;
  }
  // Only the four number fields get here, as only they can change the mask. OK is updated before
  // the status is returned, so it matches the mask even when the check reports a failure.
  FollowOpenButton(context, v);
  return status;
}

void InitFitFileSettingsDialogUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
  InitFitAnalysisUnit();
}

// ================================================================ Save Levels

bool RunSaveLevelsDialog(WindowRecord* frame) {
  SaveLevelsValues values{};
  const int result =
      RunFitDialogOnContext(frame, values, ShowSaveLevelsDialogBox, InitSaveLevelsDialog, HandleSaveLevelsItem);
  // Without memory for the context the result is -1 and lastCommand is still 0; Cancel leaves its
  // own id there. Both give false.
  return values.lastCommand == kSaveLevelsOk && result >= 0;
}

int ShowSaveLevelsDialogBox(WindowRecord* context, SaveLevelsValues& values) {
  return ShowFitDialogBox(context, values, kSaveLevelsDialogId, InitSaveLevelsDialog, HandleSaveLevelsItem);
}

int InitSaveLevelsDialog(WindowRecord* context, SaveLevelsValues& v) {
  if (FillEventFileTypeCombo(context) != 0) return -1;
  // Code 0 is entry 1. The entry is also kept in the record, so OK without touching the combo
  // stores the same type again.
  v.fileType = DocumentOfContext(context)->saveLevelsType + 1;
  return SetComboBoxSelection(context, kSaveLevelsFileType, v.fileType) != 0 ? -1 : 0;
}

int HandleSaveLevelsItem(WindowRecord* context, SaveLevelsValues& v, int item) {
  v.lastCommand = item;
  switch (item) {
    case kSaveLevelsOk:
      // The type reaches the document only on OK, so a caller that gets true from
      // RunSaveLevelsDialog finds the chosen type there.
      DocumentOfContext(context)->saveLevelsType = static_cast<std::uint8_t>(v.fileType - 1);
      return 1;
    case kSaveLevelsCancel:
      return 1;
    case kSaveLevelsFileType:
      v.fileType = Selection(context, item, v.fileType);
      return 0;
    default:
      return 0;
  }
}

void InitSaveLevelsDialogUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitDialogFieldModule();
}
