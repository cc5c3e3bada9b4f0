// fitprobe: reads one event table as the fitting program's File > Open does
// (default settings, fresh tables sized for the file: never below their
// default capacities, and large enough for every line of it) and describes
// the result as one JSON object:
//   {"files":F,"sweeps":S,"events":E,"levels":L,"selectedLevels":K}
// with the level list [[sweep,level,amplitude_A,duration_s],...] as
// "levelList" on request. The first message the read shows becomes
//   {"status":<its first string id>,"text":"<its text>"}
// and the probe fails. The question about a data file of an unknown type is
// answered Yes (skip it). With --fit N both Automatic Fits run with N
// components and add "amplitudeFit" and "durationFit" (probe_fit.h).
#pragma once

#include <string>

struct FitProbeRequest {
  std::string table;
  bool levels = false;
  std::string saveEvents;  // Save Events into this file when not empty
  std::string saveLevels;  // Save Levels as QUB dwell text into this file when not empty
  int fitComponents = 0;   // run both fits with this many components when not 0
};

// The JSON text; *ok is false when the read or a save failed.
std::string RunFitProbe(const FitProbeRequest& request, bool* ok);
