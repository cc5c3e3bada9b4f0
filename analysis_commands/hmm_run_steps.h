// The steps of one HMM run that work on the document rather than on the
// engine: the data and its buffers, the events, the segment on show and the
// repaints between iterations. Private to the HMM command.
#pragma once

#include <cstdint>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_types.h"

struct DocumentState;
struct WindowRecord;

// One run of the command: what its steps share and what its clean-up frees.
struct HmmRun {
  WindowRecord* frame;
  DocumentState* document;
  HmmRunRecord* record;
  char logPath[kPathBufferSize];
  std::int32_t groupStart;  // the first segment of the current group
  std::int32_t groupSize;
};

// Checks the segments and the model, fills the run record, gives every
// segment its state and trace buffers, checks the points per vertex, shows
// the first segment and sets the initial baselines. False after the reason
// was shown (or the user declined a proposal).
bool PrepareHmmData(HmmRun* run);
// The state and trace buffers of every selected segment, and the check of
// the points per vertex against the segment lengths.
bool BuildHmmSegmentBuffers(HmmRun* run);
// Frees every segment's state and trace buffers and takes the trace off the
// Data window.
void FreeHmmRunBuffers(DocumentState* document);

// Asks before the events go when there are any, then erases them all; false
// when the user declined.
bool ConfirmEraseEventsForHmm(HmmRun* run);
// Turns the state sequences of the record's segments into events.
void StoreHmmSegmentEvents(HmmRun* run);

// Makes the table's current segment the one on show (by segment, also its
// file and sweep) and hangs its trace in the Data window when it is in view.
void ShowCurrentHmmSegment(HmmRun* run);
// Paint at once: the Kinetic Model window and the Selection Histogram with
// its Fit Parameters window, where open.
void RepaintHmmModelWindows(DocumentState* document);
// Paint at once: the Data, Selection and Events windows, and the marked
// Dataset, Filelist and Sweep Histogram windows, where open.
void RepaintHmmDataWindows(DocumentState* document);
