// Texts of an open dialog measured against their controls at the dialog
// font: what the user would see cut.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"

// One line for each text of the dialog that its control cuts: its own text
// (labels without their mnemonic markers), an edit's content, and every
// entry of a drop-down list or list box. Static texts of more than one line
// are wrapped at their width and must fit their height with no word cut.
// Empty when everything fits.
std::vector<std::string> CutDialogTexts(plat::WinId dialog);
