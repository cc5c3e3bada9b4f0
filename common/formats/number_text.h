// Number texts of the programs' text files, appended to a string. All go
// through the framework's C-locale formatting, because the files are read on
// other machines.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/text.h"

inline void AppendFixed(std::string* out, double value, int decimals) {
  char buffer[512];
  if (FormatDouble(value, decimals, "f", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  out->append(buffer);
}

inline void AppendExponent(std::string* out, double value, int decimals) {
  char buffer[512];
  if (FormatDouble(value, decimals, "E", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  out->append(buffer);
}

inline void AppendInteger(std::string* out, std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  out->append(buffer);
}

// Exponent text of a setting that is read back: at least minDecimals digits
// after the point, and as many more as the value needs to read back exactly.
std::string ExactExponentText(double value, int minDecimals);
// The number written for a value kept in SI units but shown in a smaller
// unit (unit = 1e-12 for pA, 1e-3 for ms): of the numbers near value / unit,
// the one that, read back and multiplied by unit, comes closest to value
// (value itself for all but a few values, which no quotient reaches).
double ExactQuotient(double value, double unit);
