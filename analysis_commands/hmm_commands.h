// Model > HMM: fits the kinetic model to the selected segments with the
// hidden-Markov engine, all together or one after another, stores the
// estimates and the fit status in the segments and the most probable state
// sequences as events, and repaints the windows after every iteration.
#pragma once

#include <cstdint>

#include "numerics/hmm/hmm_types.h"

struct WindowRecord;

// The engine's entries as the run calls them. The run reaches the engine
// only through this table, so a test can put a scripted engine in its place.
struct HmmEngineEntries {
  HmmStatus (*prepareEstimator)(HmmRunRecord* record, std::int32_t mode);
  HmmStatus (*computeLikelihood)(HmmRunRecord* record);
  HmmStatus (*runIteration)(HmmRunRecord* record);
  void (*freeSegmentBuffers)(HmmRunRecord* record);
  HmmStatus (*prepareSegments)(HmmRunRecord* record, std::int32_t onlyCopy);
  HmmStatus (*resetEstimator)(HmmRunRecord* record);
  void (*freeEstimator)(HmmRunRecord* record, std::int32_t mode);
};

// Replaces the engine the run uses and returns the previous one.
HmmEngineEntries SetHmmEngineEntries(const HmmEngineEntries& entries);

void RunHmmAnalysis(WindowRecord* owner);
// The engine's progress callback (argument: the document): 1 after the user
// pressed Ctrl+Break in the Kinetic Model window while it is the top child
// window (the abort message has then been shown), else 0.
std::int32_t PollHmmProgress(void* document);
void InitHmmCommandsModule();
