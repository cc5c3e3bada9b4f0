/*
 * Tries increasing decimal counts until the exponent text parses back to exactly the same double,
 * so the shortest exact form wins.
 */
#include "analysis/shared/number_text.h"

std::string ExactExponentText(double value, int minDecimals) {
  char buffer[64];
  for (int decimals = minDecimals; decimals <= 16; ++decimals) {
    if (FormatDouble(value, decimals, "E", buffer, sizeof buffer) < 0) break;
    double back = 0;
    if (ParseDouble(&back, buffer) == 0 && back == value) return buffer;
  }
  if (FormatDouble(value, 16, "E", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  return buffer;
}
