// What the commands that cannot always run need of the program's state: one
// predicate per command, which the command asks before it acts and which
// greys the command's item wherever its menu is shown while it says no. A
// shortcut reaches its command from any window, so the command's own
// question is what makes the shortcut run exactly where its item could be
// chosen.
#pragma once

struct FitDocumentState;

// An event table is loaded: Manual Fit of either histogram shows the fit
// over the histogram of its levels, opening that window where it is closed.
// Only the command asks it, for its shortcut: a histogram's menu is in the
// bar only while a table is loaded, so the item needs no rule.
bool TableIsLoaded(FitDocumentState* document);
// The histogram's fit-parameters window is open, so its components are a
// fit's: Automatic Fit. The window goes with its histogram's, so the
// histogram's window is open too.
bool AmplitudeHistogramIsFitting(FitDocumentState* document);
bool DurationHistogramIsFitting(FitDocumentState* document);
