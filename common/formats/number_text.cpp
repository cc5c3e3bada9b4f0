/*
 * Finds number texts and quotients that survive a round trip: an exponent text grows until parsing
 * it gives the value back, and the doubles around a quotient are searched for the one whose
 * product with the unit lands nearest the value.
 */
#include "common/formats/number_text.h"

#include <cmath>

std::string ExactExponentText(double value, int minDecimals) {
  char buffer[64];
  for (int decimals = minDecimals; decimals <= 16; ++decimals) {
    if (FormatDouble(value, decimals, "E", buffer, sizeof buffer) < 0) break;
    double back = 0;
    if (ParseDouble(&back, buffer) == 0 && back == value) return buffer;
  }
  // Reached by a NaN, which equals nothing, and when minDecimals is above 16; if formatting fails
  // too, the text is empty.
  if (FormatDouble(value, 16, "E", buffer, sizeof buffer) < 0) buffer[0] = '\0';
  return buffer;
}

double ExactQuotient(double value, double unit) {
  const double q = value / unit;
  if (!std::isfinite(q)) return q;
  double best = q;
  double bestError = std::fabs(q * unit - value);
  double up = q, down = q;
  // At most eight doubles are tried on each side, and a tie keeps the earlier candidate, so q
  // itself stays unless another is strictly nearer.
  for (int step = 0; step < 8 && bestError > 0; ++step) {
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
    for (double candidate : {up, down}) {
      const double error = std::fabs(candidate * unit - value);
      if (error < bestError) {
        best = candidate;
        bestError = error;
      }
    }
  }
  return best;
}
