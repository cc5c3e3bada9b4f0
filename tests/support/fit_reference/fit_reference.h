// What an independent optimiser (scipy, reference_fit.py) reaches from a
// histogram fit's end point, on the very bins the fit read: the tests judge
// a fit by it, never by the engine's own word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/fit/shared/exponential_mixture.h"
#include "numerics/fit/shared/gaussian_mixture.h"

struct ReferenceFit {
  bool ran = false;       // false: the optimiser could not be run; `error` says why
  std::string error;
  double start = 0.0;     // the objective at the end point, as the optimiser computes it
  double optimum = 0.0;   // the least objective it found from there
};

// p: the fit's parameters (Gaussian: weight, mean, sd per term, in the
// histogram's units; exponential: time constant, weight per term).
// leastSd: the least standard deviation the fit allows (a tenth of a bin).
ReferenceFit RunGaussianReference(const MixtureHistogram& histogram, const std::vector<double>& p, double leastSd);
ReferenceFit RunExponentialReference(const ExponentialHistogram& histogram, const std::vector<double>& p);
