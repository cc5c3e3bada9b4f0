// Numbers of the print-setup and print dialogs and of their controls, kept
// apart so that test scripts can name them without the print library.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr int kPrintSetupDialogId = 9001;
inline constexpr int kPrintDialogId = 9002;

enum PrintDialogControlIds : std::int32_t {
  kPrinterNameId = 901,   // drop-down list of the printers
  kPrinterWhereId = 902,  // where the chosen printer's documents go
  kPortraitId = 903,      // print setup
  kLandscapeId = 904,
  kCopiesId = 905,        // print
};

}  // namespace plat
