// Event step fit: one search for the next transition of the loaded sweep
// inside one relevant segment. The result is left as the proposal in the
// Data window's block; nothing is stored here.
#pragma once

#include <cstdint>

#include "analysis/step_proposal.h"

struct WindowRecord;
struct DocumentState;

// Result codes of FitEventStep.
enum StepFitResult : int {
  kStepStartEventMissing = 12,  // the start event lies past the end of the event list
  kStepNone = 13,               // no step in this segment (go on with the next one)
  kStepNoPostRoom = 14,         // proposed; no room for the post-amplitude window
  kStepPostNoisy = 16,          // proposed; post-amplitude too noisy
  kStepPreNoisy = 17,           // proposed; pre-amplitude too noisy
  kStepTooFewPoints = 18,       // the segment has fewer samples than the fitting window
  kStepRiseTooShort = 19,       // the fitting window would be a single sample
  kStepProposed = 20,
  kStepNoPreRoom = 21,          // proposed; no room for the pre-amplitude window
};

// True for the results that leave a proposal to show (20 and 21; 14, 16, 17).
bool StepFitHasProposal(int result);

// Where relevant segment pair k (an even boundary index) of the current sweep
// lies in the loaded data. False after message 436 when it lies outside.
bool LocateRelevantSegment(WindowRecord* window, std::int32_t k, SampleRange* range);

// One step search after event startEvent of the current sweep (-1: from the
// segment start). Shows the messages of results 16, 17, 18 and 19, so its
// callers only stop.
int FitEventStep(WindowRecord* window, const SampleRange* range, std::int32_t startEvent);

// Index of the current sweep record's last event, -1 when it has none or no
// file or sweep is current.
std::int32_t GetLastEventIndex(DocumentState* document);

// Half-width h of the fitting window for a rise time at a sampling interval:
// the window spans W = 2h + 1 samples. 0 when the rise time is too short.
std::int64_t StepHalfWidth(double riseTime, double interval);

// Walks a window of |W| samples from centre *p, n steps forward (W > 0) or
// backward (W < 0), keeping the window of least variance: *p becomes its
// centre, mean and sd its mean and standard deviation. The walk stops early
// when the best window is quiet (variance below limit squared) and the
// current one is not. The caller keeps every window inside the data.
void FindQuietWindow(const float* data, std::int32_t* p, std::int64_t n, std::int32_t W, double limit,
                     double* mean, double* sd);

void InitStepFitModule();
