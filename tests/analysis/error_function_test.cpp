/*
 * Compares the error function approximation with std::erf at 12001 points from -6 to 6 and checks
 * its symmetry and saturation.
 */
#include "analysis/error_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(ApproximateErf, StaysWithinItsBoundAndIsOdd) {
  double worst = 0;
  for (int i = -6000; i <= 6000; ++i) {
    double x = i * 1e-3;
    worst = std::max(worst, std::fabs(ApproximateErf(x) - std::erf(x)));
    // Compared exactly: negating x may change only the sign.
    EXPECT_EQ(ApproximateErf(-x), -ApproximateErf(x));
  }
  EXPECT_LT(worst, 2.5e-5);
  EXPECT_NEAR(ApproximateErf(0), 0, 1e-7);
  EXPECT_EQ(ApproximateErf(40.0), 1.0);
}

}  // namespace
