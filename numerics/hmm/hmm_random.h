// The program's random numbers: a combined congruential uniform generator
// with a shuffle table and a polar-method Gaussian generator. One state for
// the whole program; the simulator reseeds it for every run.
#pragma once

#include <cstdint>

// Uniform deviate in (0, 0.99999988].
double DrawUniformRandom();
// Standard normal deviate.
double DrawGaussianRandom();
// A seed below 1 restarts both generators (0, -1 and INT32_MIN all start the
// same stream); a positive seed continues the shuffle table and second state.
void SeedRandomGenerators(std::int32_t seed);
