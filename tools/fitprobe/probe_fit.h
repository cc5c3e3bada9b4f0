// The --fit part of fitprobe: both Automatic Fits run on a document that
// holds a read event table, as a user would start them, and their results
// as members of the probe's JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowRecord;

// The fit kinds take 1 to 10 components.
inline constexpr std::int32_t kProbeFitMaxComponents = 10;

// How the probe sets the fits up, as a user would in the program.
struct ProbeFitSetup {
  std::int32_t components = 0;  // of each fit
  // The amplitude fit's start, three numbers a component: weight, mean in
  // pA, standard deviation in pA (components of them); empty: spread.
  std::vector<double> amplitudeStart;
  // Settings > Level: the levels excluded from the selection, by number.
  std::int32_t excludeLevelLow = 0;
  std::int32_t excludeLevelHigh = 0;
};

// Selects the levels outside the excluded range (by default the open ones:
// level number not 0; the other criteria, the position filter among them,
// as they stand), autoscales both histograms and places the components as
// a user would: the amplitude fit's at its given start, or else the means at
// equal steps across the amplitude axis, and the time constants at equal
// steps in decades across the included duration bins, a single one at their
// geometric middle. False when no fit can run: no selected level, or a
// component count outside 1 .. 10.
bool PrepareProbeFits(WindowRecord* frame, const ProbeFitSetup& setup);
// The same with `components` components spread, of the open levels.
bool PrepareProbeFits(WindowRecord* frame, std::int32_t components);

// PrepareProbeFits, then both fits.
// Returns the members
//   "amplitudeFit":{"components":[{"weight":w,"mean":A,"sd":A},...],
//                   "logLikelihood":L,"iterations":I,"status":S,"message":M,
//                   "histogram":{"origin":pA,"binWidth":pA,"leastSd":pA,
//                                "counts":[...],"excluded":[0|1,...]}},
//   "durationFit":{"components":[{"weight":w,"tau":s},...],...,
//                  "histogram":{"firstDecade":d,"decadesPerBin":b,"counts":[...],"excluded":[...]}}
// without the enclosing braces. S is the fit engine's stop reason (0
// converged, 1 iteration limit, 2 estimate off the axis, 3 aborted, 4 a
// component collapsed onto one bin, -1 not run: no selected level or a
// component count outside 1 .. 10); M the text of the message the fit
// showed, or null; L the log likelihood the fit-parameter windows show
// (saturated value minus objective). The histogram is the included regular
// bins as the fit read them (null when no fit ran), so that another
// optimiser can be run on the same bins.
std::string ProbeHistogramFits(WindowRecord* frame, const ProbeFitSetup& setup);
std::string ProbeHistogramFits(WindowRecord* frame, std::int32_t components);
