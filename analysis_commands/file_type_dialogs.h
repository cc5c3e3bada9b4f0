// The dialogs that ask how to read an Axon ABF, HEKA Pulse, Korvel, Plenix or
// raw continuous data file when the user opens it, and the choice of the
// event-file kind for File > Load Events.
// Each file dialog starts from the settings remembered in the file table
// (those of the last file of its type); OK copies the choice into the file's
// record and back into the table as the next defaults. Every run function
// returns true for OK and false for Cancel, a missing record or a dialog that
// cannot be shown.
#pragma once

#include <cstdint>

struct AbfDialogValues;
struct ChannelDialogValues;
struct LoadEventsValues;
struct PulseDialogValues;
struct RawDialogValues;
struct WindowRecord;

// "Axon ABF (pClamp)": the channel, the scaling, the detection and the sweep
// value of the file at this index.
bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex);
int ShowAbfFileDialogBox(WindowRecord* context, AbfDialogValues& values);
int InitAbfFileDialog(WindowRecord* context, AbfDialogValues& values);
int FillAbfValueCombos(WindowRecord* context, const AbfDialogValues& values);
int LoadAbfDialogFields(WindowRecord* context, AbfDialogValues* values);
int HandleAbfFileDialogItem(WindowRecord* context, AbfDialogValues& values, int itemId);
void StoreAbfFileSettings(WindowRecord* context, const AbfDialogValues& values);
void InitAbfDialogModule();

bool RunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
bool RunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunLoadEventsDialog(WindowRecord* frame);

// The five functions of each dialog module. The callbacks get the run's
// values record (its DialogValues type, with the file record it asks about)
// as values.
int ShowPulseFileDialogBox(WindowRecord* context, PulseDialogValues& values);
int InitPulseFileDialog(WindowRecord* context, PulseDialogValues& values);
int FillPulseCombos(WindowRecord* context);
int HandlePulseFileItem(WindowRecord* context, PulseDialogValues& values, int item);
void InitPulseDialogModule();

int ShowKorvelChannelDialogBox(WindowRecord* context, ChannelDialogValues& values);
int InitKorvelChannelDialog(WindowRecord* context, ChannelDialogValues& values);
int FillKorvelChannelCombo(WindowRecord* context, ChannelDialogValues* values);
int HandleKorvelChannelItem(WindowRecord* context, ChannelDialogValues& values, int item);
void InitKorvelDialogModule();

int ShowPlenixChannelDialogBox(WindowRecord* context, ChannelDialogValues& values);
int InitPlenixChannelDialog(WindowRecord* context, ChannelDialogValues& values);
int FillPlenixChannelCombo(WindowRecord* context, const ChannelDialogValues& values);
int HandlePlenixChannelItem(WindowRecord* context, ChannelDialogValues& values, int item);
void InitPlenixDialogModule();

int ShowRawContinuousDialogBox(WindowRecord* context, RawDialogValues& values);
int InitRawContinuousDialog(WindowRecord* context, RawDialogValues& values);
int FillRawFormatCombos(WindowRecord* context);
int ValidateRawContinuousFields(WindowRecord* context, RawDialogValues* values);
int HandleRawContinuousItem(WindowRecord* context, RawDialogValues& values, int item);
void InitRawContinuousModule();

int ShowLoadEventsDialogBox(WindowRecord* context, LoadEventsValues& values);
int InitLoadEventsDialog(WindowRecord* context, LoadEventsValues& values);
int HandleLoadEventsItem(WindowRecord* context, LoadEventsValues& values, int item);
void InitLoadEventsModule();
