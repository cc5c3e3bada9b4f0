// What the document tells the fitting program's windows. The windows install
// these hooks at start-up; the document never includes a window header, and
// an empty hook is skipped (as in a run without windows).
#pragma once

#include <cstdint>

struct WindowRecord;

// The analysis windows, as bits of a redraw request.
enum FitWindowBit : std::uint32_t {
  FitWindowEvent = 1u << 0,
  FitWindowLevel = 1u << 1,
  FitWindowAmplitudeHistogram = 1u << 2,
  FitWindowAmplitudeFitParameters = 1u << 3,
  FitWindowDurationHistogram = 1u << 4,
  FitWindowDurationFitParameters = 1u << 5,
  FitWindowAmplitudeScatter = 1u << 6,
  FitWindowDurationScatter = 1u << 7,
  FitWindowAmplitudeDuration = 1u << 8,
  FitWindowStationarity = 1u << 9,
  FitWindowStatistics = 1u << 10,
  FitWindowSweep = 1u << 11,
};

struct FitViewHooks {
  // The table windows' scroll ranges after their table changed.
  void (*updateEventScrollRange)(WindowRecord* frame);
  void (*updateSweepScrollRange)(WindowRecord* frame);
  void (*updateLevelScrollRange)(WindowRecord* frame);
  // Marks the windows of the mask for a full repaint, then redraws every
  // marked window once.
  void (*redrawWindows)(WindowRecord* frame, std::uint32_t windows);
};

// Installs the hooks (null: none) and returns the previous ones.
const FitViewHooks* SetFitViewHooks(const FitViewHooks* hooks);

void UpdateFitEventScrollRange(WindowRecord* frame);
void UpdateFitSweepScrollRange(WindowRecord* frame);
void UpdateFitLevelScrollRange(WindowRecord* frame);
void RedrawFitWindows(WindowRecord* frame, std::uint32_t windows);
