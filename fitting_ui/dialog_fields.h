// The fitting program's own dialog-field routines, used by every dialog
// module of the program. Each returns 0 on success; callers treat only
// negative results as failures.
#pragma once

#include <cstdint>

#include "framework/window.h"

// The edit field shows the value in exponent notation with 4 decimals,
// blanks removed; non-zero when the text could not be set.
int SetDialogItemFixed4(WindowRecord* dialog, int id, double value);
// The clicked radio button is checked and every other one of first .. last cleared.
int MoveDialogRadioCheck(WindowRecord* dialog, int clickedId, int firstId, int lastId);
// Inverts the flag (non-zero becomes 0, 0 becomes 1) and sets the box to match.
int ToggleDialogCheckFlag(WindowRecord* dialog, int id, std::uint8_t* flag);
