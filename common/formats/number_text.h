// Number texts of the programs' text files, appended to a string. All go
// through the framework's C-locale formatting, because the files are read on
// other machines.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/decimal.h"

// A number that cannot be written (a precision out of range) appends nothing.
inline void AppendFixed(std::string* out, double value, int decimals) {
  // Room for the largest double in fixed form with its decimals.
  char buffer[512];
  const int length = FormatDouble(value, decimals, "f", buffer, sizeof buffer);
  if (length > 0) out->append(buffer, static_cast<std::size_t>(length));
}

inline void AppendExponent(std::string* out, double value, int decimals) {
  char buffer[512];
  const int length = FormatDouble(value, decimals, "E", buffer, sizeof buffer);
  if (length > 0) out->append(buffer, static_cast<std::size_t>(length));
}

inline void AppendInteger(std::string* out, std::int32_t value) {
  char buffer[16];
  out->append(buffer, static_cast<std::size_t>(FormatInteger(value, buffer)));
}

// Exponent text of a setting that is read back: at least minDecimals digits
// after the point, and as many more as the value needs to read back exactly.
std::string ExactExponentText(double value, int minDecimals);
// The number written for a value kept in SI units but shown in a smaller
// unit (unit = 1e-12 for pA, 1e-3 for ms): of the numbers near value / unit,
// the one that, read back and multiplied by unit, comes closest to value
// (value itself for all but a few values, which no quotient reaches).
double ExactQuotient(double value, double unit);
