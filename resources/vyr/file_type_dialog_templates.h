// Templates of the dialogs that ask how to read a HEKA Pulse, Holmira
// Korvel, Holmira Plenix or raw continuous data file, and of the choice of the event-file
// kind for File > Load Events.
#pragma once

#include "platform/res/dialog_template.h"

enum VyrFileTypeDialogId : int {
  kRawContinuousDialogId = 127,
  kPulseFileDialogId = 132,
  kKorvelChannelDialogId = 137,
  kLoadEventsDialogId = 143,
  kPlenixChannelDialogId = 150,
};

// Every dialog: 1 OK, 2 Cancel.
enum FileTypeDialogItem : int {
  kFileTypeDialogOk = 1,
  kFileTypeDialogCancel = 2,
};

enum PulseFileItem : int {
  kPulseFileChannel = 5,
  kPulseFileYSegment = 7,         // "All", "Relevant", "Selected"
  kPulseFileYSegmentNumber = 8,   // 1 .. 3000
  kPulseFileXSegment = 10,        // "None", "Relevant", "Selected"
  kPulseFileXSegmentNumber = 11,  // 1 .. 3000
  kPulseFileRelevantValue = 12,   // "Amplitude", "Duration", "None"
};

// "Holmira Korvel" and "Holmira Plenix": the list of the file's channels.
enum FileChannelItem : int {
  kFileChannelList = 5,
};

enum RawContinuousItem : int {
  kRawContinuousIntro = 3,
  kRawContinuousByteOrder = 4,  // "File format:" "Macintoch", "PC"
  kRawContinuousDataType = 5,   // "2-byte integer", "4-byte float"
  kRawContinuousAdScale = 7,    // mV per bit
  kRawContinuousGain = 9,       // mV/pA
  kRawContinuousInterval = 11,  // us
  kRawContinuousOffset = 13,    // bytes
};

// The file-type list is filled by the event-file combo fill both programs
// share, on this id.
enum LoadEventsItem : int {
  kLoadEventsFileType = 3,  // "QUB", "Vyr"
};

extern const plat::res::DialogTemplate kRawContinuousDialog;
extern const plat::res::DialogTemplate kPulseFileDialog;
extern const plat::res::DialogTemplate kKorvelChannelDialog;
extern const plat::res::DialogTemplate kPlenixChannelDialog;
extern const plat::res::DialogTemplate kLoadEventsDialog;
