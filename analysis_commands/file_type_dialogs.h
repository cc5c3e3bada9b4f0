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

struct WindowRecord;

// "Axon ABF (pClamp)": the channel, the scaling, the detection and the sweep
// value of the file at this index.
bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex);
int ShowAbfFileDialogBox(WindowRecord* context);
int InitAbfFileDialog(WindowRecord* context);
int FillAbfValueCombos(WindowRecord* context);
int LoadAbfDialogFields(WindowRecord* context);
int HandleAbfFileDialogItem(WindowRecord* context, int itemId);
void StoreAbfFileSettings(WindowRecord* context);
void InitAbfDialogModule();

bool RunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount);
bool RunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex);
bool RunLoadEventsDialog(WindowRecord* frame);

// The five functions of each dialog module.
int ShowPulseFileDialogBox(WindowRecord* context);
int InitPulseFileDialog(WindowRecord* context);
int FillPulseCombos(WindowRecord* context);
int HandlePulseFileItem(WindowRecord* context, int item);
void InitPulseDialogModule();

int ShowKorvelChannelDialogBox(WindowRecord* context);
int InitKorvelChannelDialog(WindowRecord* context);
int FillKorvelChannelCombo(WindowRecord* context);
int HandleKorvelChannelItem(WindowRecord* context, int item);
void InitKorvelDialogModule();

int ShowPlenixChannelDialogBox(WindowRecord* context);
int InitPlenixChannelDialog(WindowRecord* context);
int FillPlenixChannelCombo(WindowRecord* context);
int HandlePlenixChannelItem(WindowRecord* context, int item);
void InitPlenixDialogModule();

int ShowRawContinuousDialogBox(WindowRecord* context);
int InitRawContinuousDialog(WindowRecord* context);
int FillRawFormatCombos(WindowRecord* context);
int ValidateRawContinuousFields(WindowRecord* context);
int HandleRawContinuousItem(WindowRecord* context, int item);
void InitRawContinuousModule();

int ShowLoadEventsDialogBox(WindowRecord* context);
int InitLoadEventsDialog(WindowRecord* context);
int HandleLoadEventsItem(WindowRecord* context, int item);
void InitLoadEventsModule();
