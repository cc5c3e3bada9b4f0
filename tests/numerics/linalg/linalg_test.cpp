/*
 * Checks the dense matrix and vector routines on hand-worked numbers, random systems and the
 * failures they report. Matrices come from Make, which owns them through MatrixPtr; Random builds
 * on it, and IdentityResidual measures how far a product is from the identity. Where an input
 * might be changed, a test copies it first with CopyMatrix and measures against the copy. Armed
 * allocation failures outlive the call that arms them, so each must be used up or disarmed before
 * later setup allocates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "numerics/linalg/matrix.h"
#include "numerics/linalg/vector.h"
#include "platform/sys/sys.h"

namespace {

// Lets unique_ptr own a matrix: the element type is double*, so get() yields the double** row
// table the routines take. The pointer doesn't call its deleter when it holds null.
struct MatrixDeleter {
  void operator()(double** m) const { FreeMatrix(m); }
};
using MatrixPtr = std::unique_ptr<double*, MatrixDeleter>;

// Fills row by row from the list and leaves the rest at the allocator's zeros, so Make(2, 2, {1,
// 2, 3}) has 0 at [1][1]. The null check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
MatrixPtr Make(std::int32_t rows, std::int32_t cols, std::initializer_list<double> values = {}) {
  MatrixPtr m(AllocMatrix(rows, cols));
  EXPECT_NE(m.get(), nullptr);
  auto it = values.begin();
  for (std::int32_t i = 0; i < rows && it != values.end(); ++i)
    for (std::int32_t j = 0; j < cols && it != values.end(); ++j) m.get()[i][j] = *it++;
  return m;
}

// The boost raises only the diagonal: with 3.0 it lies between 2 and 4 while the other entries
// stay between -1 and 1. That guarantees an invertible matrix for n = 2 but not for large n. The
// generator is passed by reference so successive calls continue one sequence; the distribution's
// output may differ between standard libraries even with the same seed.
MatrixPtr Random(std::int32_t rows, std::int32_t cols, std::mt19937& rng, double diagonalBoost) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  MatrixPtr m = Make(rows, cols);
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) m.get()[i][j] = u(rng) + (i == j ? diagonalBoost : 0.0);
  return m;
}

// max |a*b - I| over all entries
double IdentityResidual(double** a, double** b, std::int32_t n) {
  double worst = 0.0;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (std::int32_t k = 0; k < n; ++k) s += a[i][k] * b[k][j];
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

TEST(MatrixStorage, CountsAreStoredAndEntriesStartAtZero) {
  MatrixPtr m = Make(3, 5);
  EXPECT_EQ(GetMatrixRowCount(m.get()), 3);
  EXPECT_EQ(GetMatrixColumnCount(m.get()), 5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(m.get()[i][j], 0.0);
  // Rows are laid out one after the other in one data block.
  EXPECT_EQ(m.get()[1], m.get()[0] + 5);
  EXPECT_EQ(m.get()[2], m.get()[0] + 10);
}

TEST(MatrixStorage, RefusesNegativeAndHugeSizes) {
  EXPECT_EQ(AllocMatrix(-1, 3), nullptr);
  EXPECT_EQ(AllocMatrix(3, -1), nullptr);
  EXPECT_EQ(AllocIntMatrix(-2, 2), nullptr);
  EXPECT_EQ(AllocVector(-1), nullptr);
  EXPECT_EQ(AllocFloatVector(-5), nullptr);
  EXPECT_EQ(AllocIntVector(-5), nullptr);
  EXPECT_EQ(AllocBlock(-1, 8), nullptr);
  // 2^62 elements of 16 bytes make 2^66, which wraps to 0 in 64 bits, so an unchecked product
  // would look like a tiny request.
  EXPECT_EQ(AllocBlock(std::int64_t{1} << 62, 16), nullptr);
  // Frees accept null.
  FreeMatrix(nullptr);
  FreeIntMatrix(nullptr);
  FreeVector(nullptr);
  FreeFloatVector(nullptr);
  FreeIntVector(nullptr);
  FreeBlock(nullptr);
}

TEST(MatrixStorage, VectorsHaveRoomForOneMoreAndIntMatrixRowsAreContiguous) {
  double* v = AllocVector(4);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(v[i], 0.0);
  v[4] = 1.0;  // the extra element is usable (AddressSanitizer checks it)
  // Growing to 7 gives eight usable elements. Index 4 was the extra one and held 1.0, yet must
  // read 0 now that it is an ordinary element.
  v = ReallocVector(v, 7);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(v[i], 0.0);
  FreeVector(v);

  IntMatrix im = AllocIntMatrix(4, 3);
  ASSERT_NE(im, nullptr);
  FillIntMatrix(im, 4, 3, 7);
  EXPECT_EQ(im[3][2], 7);
  EXPECT_EQ(im[2], im[0] + 6);
  FreeIntMatrix(im);

  // Zero rows is a valid size, not a refusal: the handle is non-null and still reports its count.
  MatrixPtr z(AllocMatrix(0, 4));  // empty matrices free cleanly
  ASSERT_NE(z.get(), nullptr);
  EXPECT_EQ(GetMatrixRowCount(z.get()), 0);
}

// Each allocation of a routine fails in turn: the allocator returns null (no
// leak: the sanitizer checks the half-built matrix is freed), the solvers say 4.
TEST(MatrixStorage, AllocationFailuresAreReportedWithoutLeaks) {
  for (long n : {1, 2}) {
    // The count picks which of the coming allocations fails, so 1 and 2 cover both steps of
    // building a matrix.
    plat::ArmAllocationFailure(n);
    EXPECT_EQ(AllocMatrix(3, 3), nullptr) << "allocation " << n;
  }
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(AllocVector(3), nullptr);
  // Disarm before the Make calls below, whose own allocations have to succeed.
  plat::ArmAllocationFailure(0);

  MatrixPtr a = Make(2, 2, {2, 1, 1, 3});
  const double b[2] = {1, 2};
  double x[2] = {7, 7};
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(SolveLinearSystem(x, a.get(), b, 2), kLinalgNoMemory);
  EXPECT_EQ(x[0], 7.0);  // untouched
  // The output is allocated before arming, so that the failure hits the routine's allocation and
  // not this one.
  MatrixPtr out = Make(2, 2);
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(PseudoInvertMatrix(a.get(), out.get(), 2, 2), kLinalgNoMemory);
  MatrixPtr r = Make(3, 2, {1, 0, 0, 1, 1, 1});
  MatrixPtr rout = Make(2, 3);
  // The rectangular case allocates at least six times, and a failure at any of the first six must
  // give the same code.
  for (long n = 1; n <= 6; ++n) {
    plat::ArmAllocationFailure(n);
    EXPECT_EQ(PseudoInvertMatrix(r.get(), rout.get(), 3, 2), kLinalgNoMemory) << n;
  }
  plat::ArmAllocationFailure(0);
  // The same input now succeeds, so the codes above came from the allocator alone: a^T a is {2, 1;
  // 1, 2} with determinant 3.
  EXPECT_EQ(PseudoInvertMatrix(r.get(), rout.get(), 3, 2), kLinalgOk);
}

TEST(GaussJordan, InverseResidualIsSmallForRandomWellConditionedMatrices) {
  std::mt19937 rng(12345);
  for (std::int32_t n : {1, 2, 3, 7, 20, 50}) {
    MatrixPtr a = Random(n, n, rng, 3.0);
    MatrixPtr keep = Make(n, n);
    CopyMatrix(keep.get(), a.get(), n, n);
    MatrixPtr inv = Make(n, n);
    const double det = InvertMatrixGaussJordan(inv.get(), a.get(), n);
    EXPECT_NE(det, 0.0);
    // The tolerance grows with the size, from 1e-12 for n = 1 to 5e-11 for n = 50, as rounding
    // errors add up over longer sums.
    EXPECT_LT(IdentityResidual(keep.get(), inv.get(), n), 1e-12 * n) << "n=" << n;
  }
}

TEST(GaussJordan, ReturnsProductOfPivots) {
  // Upper triangular: the pivots are the diagonal, the product the determinant.
  MatrixPtr a = Make(3, 3, {2, 1, 4, 0, 3, 5, 0, 0, -0.5});
  MatrixPtr inv = Make(3, 3);
  EXPECT_NEAR(InvertMatrixGaussJordan(inv.get(), a.get(), 3), -3.0, 1e-14);
}

TEST(GaussJordan, SwapsRowsForZeroPivotAndIgnoresSwapSign) {
  // This swap matrix is its own inverse. After the exchange both pivots are 1, so the product is
  // 1.
  MatrixPtr a = Make(2, 2, {0, 1, 1, 0});
  MatrixPtr inv = Make(2, 2);
  EXPECT_DOUBLE_EQ(InvertMatrixGaussJordan(inv.get(), a.get(), 2), 1.0);  // determinant is -1
  EXPECT_DOUBLE_EQ(inv.get()[0][0], 0.0);
  EXPECT_DOUBLE_EQ(inv.get()[0][1], 1.0);
  EXPECT_DOUBLE_EQ(inv.get()[1][0], 1.0);
  EXPECT_DOUBLE_EQ(inv.get()[1][1], 0.0);

  // Zero leading pivot with a non-zero entry further down.
  MatrixPtr b = Make(3, 3, {0, 2, 1, 0, 1, 3, 4, 1, 1});
  MatrixPtr bKeep = Make(3, 3);
  CopyMatrix(bKeep.get(), b.get(), 3, 3);
  MatrixPtr binv = Make(3, 3);
  EXPECT_NE(InvertMatrixGaussJordan(binv.get(), b.get(), 3), 0.0);
  EXPECT_LT(IdentityResidual(bKeep.get(), binv.get(), 3), 1e-14);
  // The row pointers still address the matrix's own block (FreeMatrix relies on it).
  EXPECT_EQ(b.get()[1], b.get()[0] + 3);
}

TEST(GaussJordan, ZeroColumnIsSingular) {
  // Row operations keep an all-zero column exactly zero, which is why the return value can be
  // compared with 0.0 without a tolerance.
  MatrixPtr a = Make(3, 3, {1, 0, 2, 3, 0, 1, 5, 0, 4});
  MatrixPtr inv = Make(3, 3);
  EXPECT_EQ(InvertMatrixGaussJordan(inv.get(), a.get(), 3), 0.0);
}

TEST(SolveLinearSystem, ResidualIsSmallAndInputsAreKept) {
  std::mt19937 rng(777);
  for (std::int32_t n : {1, 4, 16, 40}) {
    MatrixPtr a = Random(n, n, rng, 2.5);
    MatrixPtr keep = Make(n, n);
    CopyMatrix(keep.get(), a.get(), n, n);
    // The solution starts at -99 so that an entry the solver failed to write would spoil the
    // residual.
    std::vector<double> b(n), x(n, -99.0);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (auto& v : b) v = u(rng);
    const std::vector<double> bKeep = b;
    ASSERT_EQ(SolveLinearSystem(x.data(), a.get(), b.data(), n), kLinalgOk);
    for (std::int32_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (std::int32_t j = 0; j < n; ++j) s += keep.get()[i][j] * x[j];
      EXPECT_NEAR(s, b[i], 1e-11) << "n=" << n << " row " << i;
      for (std::int32_t j = 0; j < n; ++j) EXPECT_EQ(a.get()[i][j], keep.get()[i][j]);
    }
    EXPECT_EQ(b, bKeep);
  }
}

TEST(SolveLinearSystem, SwapsZeroPivotAndReportsSingularWithZeroSolution) {
  // The second row is needed first: 2*x1 = 4 gives x1 = 2, then 3*x0 + 2 = 5 gives x0 = 1.
  MatrixPtr a = Make(2, 2, {0, 2, 3, 1});
  const double b[2] = {4, 5};
  double x[2] = {};
  ASSERT_EQ(SolveLinearSystem(x, a.get(), b, 2), kLinalgOk);
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 2.0, 1e-15);

  // Row 1 is twice row 0 and column 2 is zero. A singular system overwrites the 9s with zeros,
  // unlike an allocation failure, which leaves the solution as it was.
  MatrixPtr s = Make(3, 3, {1, 2, 0, 2, 4, 0, 1, 1, 0});
  const double c[3] = {1, 2, 3};
  double y[3] = {9, 9, 9};
  EXPECT_EQ(SolveLinearSystem(y, s.get(), c, 3), kLinalgSingular);
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(y[2], 0.0);
}

TEST(PseudoInverse, RectangularGivesLeftInverseAndKeepsA) {
  std::mt19937 rng(99);
  const std::int32_t rows = 7, cols = 3;
  MatrixPtr a = Random(rows, cols, rng, 1.0);
  MatrixPtr keep = Make(rows, cols);
  CopyMatrix(keep.get(), a.get(), rows, cols);
  // The output has the transposed shape, 3 x 7. Only out * a can be the identity: a * out is 7 x 7
  // with rank at most 3.
  MatrixPtr out = Make(cols, rows);
  ASSERT_EQ(PseudoInvertMatrix(a.get(), out.get(), rows, cols), kLinalgOk);
  // out * a = I (cols x cols)
  double worst = 0.0;
  for (std::int32_t i = 0; i < cols; ++i)
    for (std::int32_t j = 0; j < cols; ++j) {
      double s = 0.0;
      for (std::int32_t k = 0; k < rows; ++k) s += out.get()[i][k] * keep.get()[k][j];
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-12);
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) EXPECT_EQ(a.get()[i][j], keep.get()[i][j]);
}

TEST(PseudoInverse, SquareInvertsAndRestoresA) {
  MatrixPtr a = Make(2, 2, {0, 2, 1, 1});  // needs a swap
  MatrixPtr out = Make(2, 2);
  ASSERT_EQ(PseudoInvertMatrix(a.get(), out.get(), 2, 2), kLinalgOk);
  EXPECT_EQ(a.get()[0][0], 0.0);
  EXPECT_EQ(a.get()[0][1], 2.0);
  EXPECT_EQ(a.get()[1][0], 1.0);
  EXPECT_EQ(a.get()[1][1], 1.0);
  // The exact checks above let a itself serve as the reference. Its inverse {-0.5, 1; 0.5, 0} is
  // exact in binary, which allows so tight a bound.
  EXPECT_LT(IdentityResidual(a.get(), out.get(), 2), 1e-15);
}

TEST(PseudoInverse, NearSingularIsRefused) {
  // The determinant is about 1e-10, not zero, so the refusal has to come from a threshold and not
  // from an exact comparison.
  MatrixPtr sq = Make(2, 2, {1, 2, 2, 4 + 1e-10});
  MatrixPtr out = Make(2, 2);
  EXPECT_EQ(PseudoInvertMatrix(sq.get(), out.get(), 2, 2), kLinalgSingular);

  // Two equal columns: a^T a is singular; out stays unwritten.
  MatrixPtr rect = Make(3, 2, {1, 1, 2, 2, 3, 3});
  MatrixPtr rout = Make(2, 3);
  // Both columns are (1, 2, 3), so a^T a holds 14 in all four places. The 42s are markers that
  // show whether anything was written.
  FillMatrix(rout.get(), 2, 3, 42.0);
  EXPECT_EQ(PseudoInvertMatrix(rect.get(), rout.get(), 3, 2), kLinalgSingular);
  EXPECT_EQ(rout.get()[1][2], 42.0);
}

TEST(MatrixProducts, AgreeWithHandComputedValues) {
  MatrixPtr a = Make(2, 3, {1, 2, 3, 4, 5, 6});
  MatrixPtr b = Make(3, 2, {7, 8, 9, 10, 11, 12});
  MatrixPtr c = Make(2, 2);
  // Sizes are the rows of a, the shared dimension and the columns of b. The first entry is 1*7 +
  // 2*9 + 3*11 = 58; small integers are exact in double, so equality is fair.
  MultiplyMatrices(c.get(), a.get(), b.get(), 2, 3, 2);
  EXPECT_EQ(c.get()[0][0], 58.0);
  EXPECT_EQ(c.get()[0][1], 64.0);
  EXPECT_EQ(c.get()[1][0], 139.0);
  EXPECT_EQ(c.get()[1][1], 154.0);

  const double v3[3] = {1, -1, 2};
  double out2[2];
  MultiplyMatrixVector(out2, a.get(), v3, 2, 3);
  EXPECT_EQ(out2[0], 5.0);
  EXPECT_EQ(out2[1], 11.0);
  const double v2[2] = {1, -1};
  double out3[3];
  // The vector multiplies from the left, so each result is a column's top entry minus its bottom
  // one, such as 1 - 4 = -3. The sizes are still those of the matrix.
  MultiplyVectorMatrix(out3, v2, a.get(), 2, 3);
  EXPECT_EQ(out3[0], -3.0);
  EXPECT_EQ(out3[1], -3.0);
  EXPECT_EQ(out3[2], -3.0);

  MatrixPtr t = Make(3, 2);
  TransposeMatrix(t.get(), a.get(), 2, 3);
  EXPECT_EQ(t.get()[2][1], 6.0);
  EXPECT_EQ(t.get()[0][1], 4.0);

  MatrixPtr d = Make(2, 3);
  // Entry [1][2] is 6 + 2*6 = 18. The same matrix may serve as both operands.
  AddScaledMatrix(d.get(), a.get(), a.get(), 2, 3, 2.0);
  EXPECT_EQ(d.get()[1][2], 18.0);
  const double f[2] = {10, -1};
  // Rows are scaled from a, not from what d held: 2*10 = 20, where the old entry 6 would have
  // given 60.
  ScaleMatrixRows(d.get(), a.get(), f, 2, 3);
  EXPECT_EQ(d.get()[0][1], 20.0);
  EXPECT_EQ(d.get()[1][1], -5.0);

  double col[2];
  // The last argument is a zero-based column index, the one before it the row count.
  // SetMatrixColumn takes its source vector first.
  GetMatrixColumn(col, a.get(), 2, 2);
  EXPECT_EQ(col[0], 3.0);
  EXPECT_EQ(col[1], 6.0);
  SetMatrixColumn(v2, d.get(), 2, 0);
  EXPECT_EQ(d.get()[1][0], -1.0);
}

TEST(MatrixBuilders, OuterProductToeplitzIdentity) {
  const double v[3] = {1, 2, -3};
  MatrixPtr m = Make(3, 3);
  BuildOuterProduct(m.get(), v, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.get()[i][j], v[i] * v[j]);
  const double r[3] = {5, 6, 7};
  // Entry [i][j] is r[|i - j|], so the corners get r[2] = 7. The matrix is reused, so each builder
  // has to overwrite every entry: [1][2] is 6 here and must become 0 in the scaled identity.
  BuildSymmetricToeplitz(m.get(), r, 3);
  EXPECT_EQ(m.get()[0][2], 7.0);
  EXPECT_EQ(m.get()[2][0], 7.0);
  EXPECT_EQ(m.get()[1][1], 5.0);
  EXPECT_EQ(m.get()[2][1], 6.0);
  SetScaledIdentity(m.get(), 3, 2.5);
  EXPECT_EQ(m.get()[1][1], 2.5);
  EXPECT_EQ(m.get()[1][2], 0.0);
}

TEST(MatrixDistance, SquareIsChiSquareOverPositiveOffDiagonal) {
  // Entry (0,1) contributes (0.1 - 0.3)^2 / (0.1 + 0.3) = 0.04 / 0.4. The zero at a[1][0] drops
  // its pair even though b holds 0.7 there.
  MatrixPtr a = Make(2, 2, {0.9, 0.1, 0.0, 1.0});
  MatrixPtr b = Make(2, 2, {0.5, 0.3, 0.7, 0.2});
  // Only (0,1) counts: the diagonal is left out and a[1][0] = 0.
  EXPECT_NEAR(ComputeMatrixDistance(a.get(), b.get(), 2, 2), std::sqrt(0.04 / 0.4), 1e-15);
  EXPECT_EQ(ComputeMatrixDistance(a.get(), a.get(), 2, 2), 0.0);
  // A matrix that isn't square gets the plain Euclidean distance with entry (0,0) included:
  // sqrt(3^2 + 4^2) = 5.
  MatrixPtr c = Make(1, 2, {1, 2});
  MatrixPtr d = Make(1, 2, {4, 6});
  EXPECT_NEAR(ComputeMatrixDistance(c.get(), d.get(), 1, 2), 5.0, 1e-15);
}

struct RoundCase {
  double x;
  std::int32_t expected;
};

TEST(ScalarHelpers, ToNearestIntegerRoundsHalvesAwayFromZero) {
  // Values out of range clamp to the 32-bit limits. The lowest is written as a subtraction because
  // 2147483648 doesn't fit a 32-bit int before the minus is applied.
  const RoundCase cases[] = {{2.5, 3},   {-2.5, -3}, {2.49999, 2}, {-2.49999, -2}, {0.0, 0},
                             {-0.4, 0}, {0.5, 1},   {-0.5, -1},   {7.0, 7},       {-7.0, -7},
                             {1e300, 2147483647}, {-1e300, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ToNearestInteger(c.x), c.expected) << c.x;
}

TEST(ScalarHelpers, RaiseToIntegerPower) {
  EXPECT_EQ(RaiseToIntegerPower(3.0, 4), 81.0);
  EXPECT_EQ(RaiseToIntegerPower(3.0, 0), 1.0);
  // A negative exponent gives 1, not the reciprocal 1/9.
  EXPECT_EQ(RaiseToIntegerPower(3.0, -2), 1.0);
}

TEST(ComplexArithmetic, MultiplyDivideAndTinyDivisor) {
  double re = 1, im = 2;
  // (1 + 2i)(3 - i) = 5 + 5i. The result replaces the operands, so the imaginary part must be
  // computed from the old real part.
  MultiplyComplex(&re, &im, 3, -1);
  EXPECT_EQ(re, 5.0);
  EXPECT_EQ(im, 5.0);
  DivideComplex(&re, &im, 3, -1);
  EXPECT_NEAR(re, 1.0, 1e-15);
  EXPECT_NEAR(im, 2.0, 1e-15);
  // The divisor's squared modulus is 2e-6, which counts as zero, and the quotient becomes 0
  // instead of a huge number. The later divisor has 2.21e-6 and gives a real part of about 452.
  DivideComplex(&re, &im, 0.001, 0.001);
  EXPECT_EQ(re, 0.0);
  EXPECT_EQ(im, 0.0);
  re = 1, im = 0;
  DivideComplex(&re, &im, 0.001, 0.0011);  // just above the threshold: divides
  EXPECT_GT(std::fabs(re), 100.0);
}

TEST(VectorArithmetic, SinglePrecisionFactors) {
  const double src[2] = {1.0, 10.0};
  double dst[2];
  // The factor is narrowed to float before use, while the product is formed in double. Keeping it
  // in double would change results and fail these exact checks.
  ScaleShiftVector(dst, src, 2, 0.1, 0.0);
  EXPECT_EQ(dst[0], static_cast<double>(0.1f));
  EXPECT_NE(dst[0], 0.1);
  EXPECT_EQ(dst[1], 10.0 * static_cast<double>(0.1f));
  AddScaledVector(dst, 0.1, src, src, 2);
  EXPECT_EQ(dst[0], static_cast<double>(0.1f) + 1.0);

  const float fs[3] = {1.0f, 2.0f, 3.0f};
  float fd[3];
  ScaleShiftFloatVector(fd, fs, 3, 2.0, 0.5);
  EXPECT_EQ(fd[2], 6.5f);
  // Works in place on the previous result: 1*2 + 0.5 = 2.5, less 0.5 is 2.
  SubtractFromFloatVector(fd, 3, 0.5);
  EXPECT_EQ(fd[0], 2.0f);
}

TEST(VectorArithmetic, SumsExtremesAndDistances) {
  const double a[4] = {1, -2, 3, 3};
  const double b[4] = {1, 2, -3, 5};
  EXPECT_EQ(SumVector(a, 4), 5.0);
  EXPECT_EQ(SumAbsVector(a, 4), 9.0);
  EXPECT_EQ(MeanOfVector(a, 4), 1.25);
  EXPECT_EQ(MaxOfVector(a, 4), 3.0);
  EXPECT_EQ(DotProduct(a, b, 4), 1 - 4 - 9 + 15);
  EXPECT_NEAR(ComputeDistance(a, b, 4), std::sqrt(0 + 16 + 36 + 4.0), 1e-15);
  // Pairs (-2, 2) and (3, -3) sum to zero and are skipped.
  EXPECT_NEAR(ComputeRelativeDistance(a, b, 4), std::fabs((3.0 - 5.0) / 8.0), 1e-15);
  const double x[3] = {1, 2, 3}, y[3] = {2, 4, 6.5};
  // The divisor is n, not n - 1: the deviation products sum to 4.5, and 4.5 / 3 = 1.5.
  EXPECT_NEAR(ComputeCovariance(x, y, 3), 1.5, 1e-14);
  EXPECT_NEAR(ComputeCovariance(x, x, 3), 2.0 / 3.0, 1e-15);
  const std::int32_t iv[4] = {3, 9, 9, -1};
  EXPECT_EQ(MaxOfIntVector(iv, 4), 9);
  EXPECT_EQ(SumIntVector(iv, 4), 20);
  // Each value fits 32 bits but the sum passes 2147483647, so it has to be accumulated in a wider
  // type.
  const std::int32_t big[2] = {2000000000, 2000000000};
  EXPECT_EQ(SumIntVector(big, 2), 4000000000LL);
  const float f[3] = {1.5f, 4.0f, 3.0f};
  double d[3];
  // Each output is the step from the previous element, 4 - 1.5 = 2.5 and 3 - 4 = -1; the first has
  // no predecessor and is 0.
  DifferenceFloatVector(d, f, 3);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 2.5);
  EXPECT_EQ(d[2], -1.0);
  const float g[3] = {2.0f, 0.5f, 1.0f};
  EXPECT_EQ(DotProductFloat(f, g, 3), 3.0 + 2.0 + 3.0);
  EXPECT_EQ(DotProductMixed(a, g, 3), 2.0 - 1.0 + 3.0);
}

TEST(VectorArithmetic, AbsMomentsOfIndexDistribution) {
  double v[5] = {0, -1, 0, 1, 0};  // mass at 1 and 3
  double centre = 0, spread = 0;
  // Weights are absolute values, so -1 counts as mass 1: the centre is (1 + 3) / 2 = 2 and the
  // spread sqrt((1 + 1) / 2) = 1. The vector is normalised in place, its absolute sum going from 2
  // to 1.
  ComputeAbsMoments(v, 5, &centre, &spread);
  EXPECT_NEAR(centre, 2.0, 1e-7);
  EXPECT_NEAR(spread, 1.0, 1e-6);
  EXPECT_NEAR(SumAbsVector(v, 5), 1.0, 1e-7);
  double spike[4] = {0, 0, 3, 0};
  ComputeAbsMoments(spike, 4, &centre, &spread);
  EXPECT_NEAR(centre, 2.0, 1e-7);
  EXPECT_EQ(spread, 0.0);  // never the root of a tiny negative
}

}  // namespace
