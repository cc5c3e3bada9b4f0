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
// components and add "amplitudeFit" and "durationFit" (probe_fit.h);
// --start gives the amplitude fit's start and --exclude-levels the levels
// the fits leave out, as Settings > Level does.
#pragma once

#include <string>
#include <vector>

struct FitProbeRequest {
  std::string table;
  bool levels = false;
  std::string saveEvents;  // Save Events into this file when not empty
  std::string saveLevels;  // Save Levels as QUB dwell text into this file when not empty
  int fitComponents = 0;   // run both fits with this many components when not 0
  // The amplitude fit's start: weight, mean in pA and standard deviation in
  // pA of each component; empty: spread across the axis.
  std::vector<double> amplitudeStart;
  // The level numbers the fits exclude (Settings > Level, Level Exclude).
  int excludeLevelLow = 0;
  int excludeLevelHigh = 0;
};

// The command line after the program's name:
//   TABLE [--levels] [--save-events OUT] [--save-levels OUT] [--fit N]
//         [--start W,M,S[,W,M,S...]] [--exclude-levels LO,HI]
// --start sets the amplitude fit's components (weight above 0, mean in pA,
// standard deviation above 0 in pA, one to ten of them) and, without
// --fit, the number of components of both fits; with --fit the two counts
// must agree. False on wrong usage.
bool ParseFitProbeArguments(const std::vector<std::string>& arguments, FitProbeRequest* request);
inline constexpr const char* kFitProbeUsage =
    "usage: fitprobe TABLE [--levels] [--save-events OUT] [--save-levels OUT] [--fit N] "
    "[--start W,M,S[,W,M,S...]] [--exclude-levels LO,HI]\n";

// The JSON text; *ok is false when the read or a save failed.
std::string RunFitProbe(const FitProbeRequest& request, bool* ok);
