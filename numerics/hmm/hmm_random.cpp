/*
 * Produces uniform and Gaussian deviates from one shared state, so each draw changes what the next
 * caller gets. DrawUniformRandom steps two congruential sequences and shuffles the first through a
 * table; DrawGaussianRandom turns pairs of uniforms into pairs of normals and keeps one for the
 * next call. SeedRandomGenerators sets the first sequence and replaces any kept normal, using up
 * draws itself, so it has to run before the draws it is meant to govern.
 */
#include "numerics/hmm/hmm_random.h"

#include <cmath>
#include <cstdint>
#include <climits>

namespace {

constexpr std::int32_t kModulus1 = 2147483563;
constexpr std::int32_t kModulus2 = 2147483399;
constexpr int kTableSize = 32;
constexpr std::int32_t kTableDivisor = 1 + (kModulus1 - 1) / kTableSize;  // 67108862

struct RandomState {
  std::int32_t s1 = 0;
  std::int32_t s2 = 123456789;
  std::int32_t table[kTableSize] = {};
  std::int32_t last = 0;
  double savedGaussian = 0.0;
  bool noGaussianSaved = true;
  bool dropSaved = false;
};

RandomState g_random;

// a * s mod m without 32-bit overflow (Schrage's method), for 0 < s < m.
std::int32_t MultiplyModulo(std::int32_t s, std::int32_t a, std::int32_t q, std::int32_t r,
                            std::int32_t m) {
  const std::int32_t k = s / q;
  // Stays within 32 bits because m = a * q + r with r below q: 40014 * 53668 + 12211 = 2147483563.
  std::int32_t next = a * (s - k * q) - k * r;
  if (next < 0) next += m;
  return next;
}

std::int32_t StepFirst(std::int32_t s) { return MultiplyModulo(s, 40014, 53668, 12211, kModulus1); }
std::int32_t StepSecond(std::int32_t s) { return MultiplyModulo(s, 40692, 52774, 3791, kModulus2); }

}  // namespace

double DrawUniformRandom() {
  RandomState& g = g_random;
  if (g.s1 < 1) {
    // Negate in 64 bits: the most negative seed has no 32-bit negation and
    // starts the generator at 1 like every other seed below 1.
    std::int64_t start = -static_cast<std::int64_t>(g.s1);
    if (start < 1 || start > INT32_MAX) start = 1;
    g.s1 = static_cast<std::int32_t>(start);
    g.s2 = g.s1;
    for (int k = kTableSize + 7; k >= 0; --k) {
      g.s1 = StepFirst(g.s1);
      // The first 8 of the 40 steps are warm-up and are not stored.
      if (k < kTableSize) g.table[k] = g.s1;
    }
    g.last = g.table[0];
  }
  g.s1 = StepFirst(g.s1);
  g.s2 = StepSecond(g.s2);
  const int j = g.last / kTableDivisor;
  g.last = g.table[j] - g.s2;
  g.table[j] = g.s1;
  if (g.last < 1) g.last += kModulus1 - 1;
  const double value = g.last * 4.656613057391769e-10;
  return value < 0.99999988 ? value : 0.99999988;
}

double DrawGaussianRandom() {
  RandomState& g = g_random;
  if (g.dropSaved) {
    g.savedGaussian = 0.0;
    g.noGaussianSaved = true;
  }
  if (!g.noGaussianSaved) {
    g.noGaussianSaved = true;
    return g.savedGaussian;
  }
  double a = 0.0, b = 0.0, r = 0.0;
  // Keeps only points inside the unit circle and off its centre, where log(r) / r would fail.
  do {
    a = 2.0 * DrawUniformRandom() - 1.0;
    b = 2.0 * DrawUniformRandom() - 1.0;
    r = a * a + b * b;
  } while (r >= 1.0 || r <= 0.0);
  const double factor = std::sqrt(-2.0 * std::log(r) / r);
  g.savedGaussian = a * factor;
  g.noGaussianSaved = false;
  return b * factor;
}

void SeedRandomGenerators(std::int32_t seed) {
  g_random.s1 = seed;
  DrawUniformRandom();
  // A normal kept from before the seeding must not leak into the new stream.
  g_random.dropSaved = true;
  DrawGaussianRandom();
  g_random.dropSaved = false;
}
