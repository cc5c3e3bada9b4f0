// The dialogs that a data file's type asks when the user opens it.
#pragma once

#include <cstdint>

struct WindowRecord;

// "Axon ABF (pClamp)": the channel, the scaling, the detection and the sweep
// value of the file at this index. True on OK (the values are then in the
// file's record and are the next defaults), false on Cancel, a missing
// record or a dialog that cannot start.
bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex);
int ShowAbfFileDialogBox(WindowRecord* context);
int InitAbfFileDialog(WindowRecord* context);
int FillAbfValueCombos(WindowRecord* context);
int LoadAbfDialogFields(WindowRecord* context);
int HandleAbfFileDialogItem(WindowRecord* context, int itemId);
void StoreAbfFileSettings(WindowRecord* context);
void InitAbfDialogModule();
