// The currents, axis steps and width factors the windows can place, scale
// and draw. Every single-precision sample, the differences between samples
// and the histogram axes AutoScale makes from them lie far inside; within
// these bounds the bin edges, the windows' scales and every exported number
// stay finite. The preferences file and the dialogs that set such values
// hold them inside.
#pragma once

// A current (A) on an axis, a level or a filter range, of either sign.
inline constexpr double kLargestShownCurrent = 1e40;
// A tick step (A) or a width factor: at least this, at most
// kLargestShownCurrent.
inline constexpr double kSmallestShownStep = 1e-50;

// The same in pA, as the dialogs show currents and steps.
inline constexpr double kLargestShownPicoamperes = kLargestShownCurrent / 1e-12;
inline constexpr double kSmallestShownStepPicoamperes = kSmallestShownStep / 1e-12;
