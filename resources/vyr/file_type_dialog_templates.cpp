/*
 * Lays out five small dialogs at fixed coordinates, without the form helpers. Local helpers set
 * the kind, height, flags and text limit, and the tables supply id, text and place. OK and Cancel
 * have the same ids in each dialog, while the other ids are read per dialog. The dialog sizes are
 * plain numbers in the templates at the end, so they must be adjusted by hand when a table grows.
 */
#include "resources/vyr/file_type_dialog_templates.h"

namespace {

using plat::res::ControlKind;
using plat::res::ControlTemplate;
using plat::res::DialogTemplate;
using plat::res::kCtlCancel;
using plat::res::kCtlDefault;
using plat::res::kCtlGroup;
using plat::res::kCtlTabStop;

// Gives a control a tab stop and starts a new group at it, so each list and edit stands alone.
constexpr std::uint32_t kField = kCtlTabStop | kCtlGroup;

// The y is used as given, so callers add the 2 that centres a text on its input: 9 for a list at
// 7.
constexpr ControlTemplate Label(const char* text, std::int16_t x, std::int16_t y, std::int16_t w) {
  return {ControlKind::StaticText, -1, text, x, y, w, 8, 0, 0};
}
constexpr ControlTemplate List(std::int32_t id, std::int16_t x, std::int16_t y, std::int16_t w) {
  return {ControlKind::DropDownList, id, "", x, y, w, 12, kField, 0};
}
// The last value limits the input to 31 characters.
constexpr ControlTemplate Edit(std::int32_t id, std::int16_t x, std::int16_t y, std::int16_t w) {
  return {ControlKind::Edit, id, "", x, y, w, 12, kField, 31};
}
constexpr ControlTemplate Ok(const char* text, std::int16_t x, std::int16_t y) {
  return {ControlKind::PushButton, kFileTypeDialogOk, text, x, y, 50, 14, kCtlDefault | kField, 0};
}
// Has no kCtlGroup, so it stays in the group that OK starts and should directly follow it.
constexpr ControlTemplate Cancel(const char* text, std::int16_t x, std::int16_t y) {
  return {ControlKind::PushButton, kFileTypeDialogCancel, text, x, y, 50, 14, kCtlCancel | kCtlTabStop, 0};
}

// The segment labels sit above their lists, not beside them, which leaves room for the number
// edit: the list ends at 7 + 80 = 87 and the edit starts at 93.
constexpr ControlTemplate kPulseControls[] = {
    Label("Channel:", 7, 9, 60),
    List(kPulseFileChannel, 70, 7, 80),
    Label("Y segment:", 7, 27, 80),
    List(kPulseFileYSegment, 7, 39, 80),
    Edit(kPulseFileYSegmentNumber, 93, 39, 40),
    Label("X segment:", 7, 59, 80),
    List(kPulseFileXSegment, 7, 71, 80),
    Edit(kPulseFileXSegmentNumber, 93, 71, 40),
    Label("Relevent value:", 7, 93, 60),
    List(kPulseFileRelevantValue, 70, 91, 80),
    Ok("&OK", 49, 113),
    Cancel("&Cancel", 105, 113),
};

// Uses the same list id as the Plenix table, so code that works on the channel list by id can
// serve both dialogs.
constexpr ControlTemplate kKorvelControls[] = {
    Label("Channel:", 7, 9, 50),
    List(kFileChannelList, 60, 7, 120),
    Ok("&OK", 74, 29),
    Cancel("&Cancel", 130, 29),
};

constexpr ControlTemplate kPlenixControls[] = {
    Label("Holmira Plenix:", 7, 7, 120),
    Label("Channel:", 7, 23, 50),
    List(kFileChannelList, 60, 21, 80),
    Ok("OK", 34, 43),
    Cancel("Cancel", 90, 43),
};

// The two string pieces are joined by the compiler, so the space at the end of the first one is
// needed between the words. The intro ends at 7 + 34 = 41, above the first input at 47, and the
// inputs follow in steps of 18.
constexpr ControlTemplate kRawControls[] = {
    {ControlKind::StaticText, kRawContinuousIntro,
     "You have selected a data file without a header. Please enter the parameters to use. If you are reading "
     "a HEKA Pulse data file. select 'Cancel'. Go to 'Settings' in the 'File' menu and select 'HEKA Pulse'.",
     7, 7, 206, 34, 0, 0},
    Label("File format:", 7, 49, 100),
    List(kRawContinuousByteOrder, 113, 47, 100),
    Label("Data type:", 7, 67, 100),
    List(kRawContinuousDataType, 113, 65, 100),
    Label("AD scale (mV/bit):", 7, 85, 100),
    Edit(kRawContinuousAdScale, 113, 83, 100),
    Label("Gain (mV/pA):", 7, 103, 100),
    Edit(kRawContinuousGain, 113, 101, 100),
    Label("Sampling interval (us):", 7, 121, 100),
    Edit(kRawContinuousInterval, 113, 119, 100),
    Label("Data offset (bytes):", 7, 139, 100),
    Edit(kRawContinuousOffset, 113, 137, 100),
    Ok("&OK", 107, 159),
    Cancel("&Cancel", 163, 159),
};

// The list and Cancel both end at x = 140, so a wider list also calls for moving the buttons.
constexpr ControlTemplate kLoadEventsControls[] = {
    Label("File type:", 7, 9, 50),
    List(kLoadEventsFileType, 60, 7, 80),
    Ok("OK", 34, 29),
    Cancel("Cancel", 90, 29),
};

}  // namespace

// Each size is the end of the Cancel button plus a margin of 7. For Pulse that is 105 + 50 + 7 =
// 162 wide and 113 + 14 + 7 = 134 high.
const DialogTemplate kPulseFileDialog{kPulseFileDialogId, "HEKA Pulse", 162, 134, kPulseControls};
const DialogTemplate kKorvelChannelDialog{kKorvelChannelDialogId, "Holmira Korvel", 187, 50, kKorvelControls};
const DialogTemplate kPlenixChannelDialog{kPlenixChannelDialogId, "Holmira Plenix", 147, 64, kPlenixControls};
const DialogTemplate kRawContinuousDialog{kRawContinuousDialogId, "Raw Continuous", 220, 180, kRawControls};
const DialogTemplate kLoadEventsDialog{kLoadEventsDialogId, "File Load Events", 147, 50, kLoadEventsControls};
