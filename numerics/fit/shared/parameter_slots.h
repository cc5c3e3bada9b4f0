// The parameter slots that every fit kind fills alike but for which of its
// parameters must stay positive: step, point on a line and extrapolated
// point. A kind passes its rule as keepPositive(i).
#pragma once

#include <cstdint>

// The floor that positive parameters are held at, and the margin of the
// extrapolated point.
inline constexpr double kFitParameterFloor = 1e-30;

// direction *= t; p += direction; positive entries below the floor become it.
template <typename KeepPositive>
void StepFitParametersKeeping(double* p, double* direction, std::int32_t n, double t, KeepPositive keepPositive) {
  for (std::int32_t i = 0; i < n; ++i) {
    direction[i] *= t;
    p[i] += direction[i];
    if (keepPositive(i) && p[i] < kFitParameterFloor) p[i] = kFitParameterFloor;
  }
}

// out = p + t * direction; true when a positive entry is negative there.
template <typename KeepPositive>
bool GetFitLinePointKeeping(double t, std::int32_t n, const double* p, const double* direction, double* out,
                            KeepPositive keepPositive) {
  bool flagged = false;
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = p[i] + t * direction[i];
    if (keepPositive(i) && out[i] < 0.0) flagged = true;
  }
  return flagged;
}

// ptt = 2p - pt + floor, xit = p - pt, pt = p; true when a positive entry of
// ptt falls below the floor.
template <typename KeepPositive>
bool ExtrapolateFitParametersKeeping(double* ptt, std::int32_t n, double* pt, const double* p, double* xit,
                                     KeepPositive keepPositive) {
  bool flagged = false;
  for (std::int32_t i = 0; i < n; ++i) {
    ptt[i] = 2.0 * p[i] - pt[i] + kFitParameterFloor;
    xit[i] = p[i] - pt[i];
    pt[i] = p[i];
    if (keepPositive(i) && ptt[i] < kFitParameterFloor) flagged = true;
  }
  return flagged;
}
