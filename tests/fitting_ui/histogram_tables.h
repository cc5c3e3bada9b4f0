// Event tables with known dwell-time populations for the histogram tests.
#pragma once

#include <string>

// Four sweeps of 10 s: closed dwells Exp(10 ms) at 0 A and open dwells
// Exp(1 ms) at 2 pA, both with 0.3 pA of noise, alternating; a fixed seed gives
// the same table every time.
std::string TwoPopulationTable(unsigned seed);
