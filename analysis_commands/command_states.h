// What the commands that cannot always run need of the program's state: one
// predicate per command, which greys the command's item wherever its menu
// is shown and which the command asks before it acts. A shortcut reaches
// its command from any window, so the command's own question is what makes
// the shortcut run exactly where its item could be chosen.
#pragma once

struct DocumentState;

// A recording is open. The Detection and Correction dialogs work beside it,
// also while its current file holds no sweep: the Correction dialog's
// template buttons need none, and both dialogs follow the sweep chosen next.
// The Selection Histogram's Manual Fit needs one to load segments from, so
// without it the command's hint would point to a greyed View > Selection.
bool RecordingIsOpen(DocumentState* document);
// A sweep of the current file is loaded: Data > Status shows and edits its
// relevant value, the Data menu's Selection commands edit its relevant
// segments or move from it, and the Sweep Histogram's Manual Fit fits its
// samples.
bool SweepIsLoaded(DocumentState* document);
// The selected segments are loaded: the Selection Histogram's Manual Fit
// fits their samples. Its item stays enabled with a recording open, and the
// command asks for the segments where there are none.
bool SelectionIsLoaded(DocumentState* document);
// The histogram's Fit Parameters window is open, so its terms are a fit's:
// Automatic Fit, and Set Detection of the Sweep Histogram. The window goes
// with its histogram's, so the histogram's window is open too.
bool SweepHistogramIsFitting(DocumentState* document);
bool SelectionHistogramIsFitting(DocumentState* document);
