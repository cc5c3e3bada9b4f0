/*
 * Dense matrix arithmetic on arrays reached through row pointers, from allocation up to linear
 * solving and inversion. A double matrix carries its dimensions in a small header just before the
 * row pointers, and its first row pointer owns the data, so rows are exchanged by value. The
 * arithmetic routines ignore that header and work on the sizes the caller passes, which must fit
 * the allocations. Inversion and the augmented solver reduce their input in place;
 * SolveLinearSystem and PseudoInvertMatrix wrap them with working copies and turn failures into
 * status codes.
 */
#include "numerics/linalg/matrix.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "framework/base/files.h"

namespace {

// Header block: i32 rows, i32 cols, then the row pointers (8-byte aligned).
constexpr std::size_t kMatrixHeaderBytes = 2 * sizeof(std::int32_t);
// The row pointers start right after the two counts, so the header size must keep them aligned.
static_assert(kMatrixHeaderBytes % alignof(double*) == 0);

// Stores count * size in out, or returns false when either is negative or the product does not
// fit. The limit is divided by size before multiplying, because a signed overflow could not be
// detected afterwards.
bool ByteCount(std::int64_t count, std::int64_t size, std::size_t* out) {
  if (count < 0 || size < 0) return false;
  if (size != 0 && count > std::numeric_limits<std::int64_t>::max() / size) return false;
  std::int64_t bytes = count * size;
  // Matters where size_t is narrower than 64 bits.
  if (static_cast<std::uint64_t>(bytes) > std::numeric_limits<std::size_t>::max()) return false;
  *out = static_cast<std::size_t>(bytes);
  return true;
}

// Valid only for a pointer that AllocMatrix returned; an IntMatrix has no header in front of it.
unsigned char* MatrixHeader(const Matrix m) {
  return reinterpret_cast<unsigned char*>(m) - kMatrixHeaderBytes;
}

}  // namespace

// Uses two blocks: header plus row pointers, and one contiguous data block. The returned pointer
// lies inside the first block, so it must be released through FreeMatrix. Negative sizes,
// oversized requests and failed allocations give null.
Matrix AllocMatrix(std::int32_t rows, std::int32_t cols) {
  std::size_t headerBytes = 0, dataBytes = 0;
  if (rows < 0 || cols < 0) return nullptr;
  if (!ByteCount(rows, sizeof(double*), &headerBytes)) return nullptr;
  headerBytes += kMatrixHeaderBytes;
  // Widened before multiplying: 50000 by 50000 is 2.5e9 elements, more than 32 bits can hold.
  if (!ByteCount(static_cast<std::int64_t>(rows) * cols, sizeof(double), &dataBytes)) return nullptr;
  auto* header = static_cast<unsigned char*>(AllocGlobalMemory(headerBytes));
  if (!header) return nullptr;
  std::memcpy(header, &rows, sizeof rows);
  std::memcpy(header + sizeof rows, &cols, sizeof cols);
  Matrix m = reinterpret_cast<Matrix>(header + kMatrixHeaderBytes);
  // The first row pointer owns the data block, so a matrix without rows has none.
  if (rows == 0) return m;
  auto* data = static_cast<double*>(AllocGlobalMemory(dataBytes));
  if (!data) {
    FreeGlobalMemory(header);
    return nullptr;
  }
  for (std::int32_t i = 0; i < rows; ++i) m[i] = data + static_cast<std::int64_t>(i) * cols;
  return m;
}

// The old contents are not carried over. The old matrix is freed first, so it is gone even when
// the new allocation fails and null comes back.
Matrix ReallocMatrix(Matrix m, std::int32_t rows, std::int32_t cols) {
  FreeMatrix(m);
  return AllocMatrix(rows, cols);
}

void FreeMatrix(Matrix m) {
  if (!m) return;
  // The row count decides whether a data block exists; m[0] must still be the pointer set at
  // allocation.
  if (GetMatrixRowCount(m) > 0) FreeGlobalMemory(m[0]);
  FreeGlobalMemory(MatrixHeader(m));
}

std::int32_t GetMatrixRowCount(const Matrix m) {
  std::int32_t rows;
  std::memcpy(&rows, MatrixHeader(m), sizeof rows);
  return rows;
}

std::int32_t GetMatrixColumnCount(const Matrix m) {
  std::int32_t cols;
  std::memcpy(&cols, MatrixHeader(m) + sizeof(std::int32_t), sizeof cols);
  return cols;
}

// Unlike AllocMatrix this takes a single block, pointers first and data behind them, and records
// no dimensions. With 8-byte pointers a 3 by 4 matrix needs 24 + 48 = 72 bytes.
IntMatrix AllocIntMatrix(std::int32_t rows, std::int32_t cols) {
  std::size_t pointerBytes = 0, dataBytes = 0;
  if (rows < 0 || cols < 0) return nullptr;
  if (!ByteCount(rows, sizeof(std::int32_t*), &pointerBytes)) return nullptr;
  if (!ByteCount(static_cast<std::int64_t>(rows) * cols, sizeof(std::int32_t), &dataBytes))
    return nullptr;
  if (pointerBytes > std::numeric_limits<std::size_t>::max() - dataBytes) return nullptr;
  auto* block = static_cast<unsigned char*>(AllocGlobalMemory(pointerBytes + dataBytes));
  if (!block) return nullptr;
  IntMatrix m = reinterpret_cast<IntMatrix>(block);
  auto* data = reinterpret_cast<std::int32_t*>(block + pointerBytes);
  for (std::int32_t i = 0; i < rows; ++i) m[i] = data + static_cast<std::int64_t>(i) * cols;
  return m;
}

IntMatrix ReallocIntMatrix(IntMatrix m, std::int32_t rows, std::int32_t cols) {
  FreeIntMatrix(m);
  return AllocIntMatrix(rows, cols);
}

void FreeIntMatrix(IntMatrix m) {
  if (m) FreeGlobalMemory(m);
}

void CopyMatrix(Matrix dst, const Matrix src, std::int32_t rows, std::int32_t cols) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) dst[i][j] = src[i][j];
}

void FillMatrix(Matrix m, std::int32_t rows, std::int32_t cols, double value) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) m[i][j] = value;
}

void FillIntMatrix(IntMatrix m, std::int32_t rows, std::int32_t cols, std::int32_t value) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) m[i][j] = value;
}

void ScaleMatrix(Matrix m, std::int32_t rows, std::int32_t cols, double factor) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) m[i][j] *= factor;
}

// Row i is multiplied by factors[i], so factors needs one entry per row.
void ScaleMatrixRows(Matrix dst, const Matrix src, const double* factors, std::int32_t rows,
                     std::int32_t cols) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) dst[i][j] = src[i][j] * factors[i];
}

// The factor applies to a, not to b. Each element depends only on its own position, so dst may be
// a or b itself.
void AddScaledMatrix(Matrix dst, const Matrix a, const Matrix b, std::int32_t rows,
                     std::int32_t cols, double factor) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) dst[i][j] = factor * a[i][j] + b[i][j];
}

void GetMatrixColumn(double* vector, const Matrix m, std::int32_t rows, std::int32_t column) {
  for (std::int32_t i = 0; i < rows; ++i) vector[i] = m[i][column];
}

void SetMatrixColumn(const double* vector, Matrix m, std::int32_t rows, std::int32_t column) {
  for (std::int32_t i = 0; i < rows; ++i) m[i][column] = vector[i];
}

// out must not overlap v, since v is read again in full for each later row.
void MultiplyMatrixVector(double* out, const Matrix m, const double* v, std::int32_t rows,
                          std::int32_t cols) {
  for (std::int32_t i = 0; i < rows; ++i) {
    double s = 0.0;
    for (std::int32_t j = 0; j < cols; ++j) s += m[i][j] * v[j];
    out[i] = s;
  }
}

// v has one entry per row and out one per column; the two must not overlap.
void MultiplyVectorMatrix(double* out, const double* v, const Matrix m, std::int32_t rows,
                          std::int32_t cols) {
  for (std::int32_t j = 0; j < cols; ++j) {
    double s = 0.0;
    for (std::int32_t i = 0; i < rows; ++i) s += m[i][j] * v[i];
    out[j] = s;
  }
}

// dst must be distinct from a and b, because its rows are cleared and accumulated while both are
// still being read. The inner loop runs along rows of b and dst, which are contiguous in memory.
void MultiplyMatrices(Matrix dst, const Matrix a, const Matrix b, std::int32_t rowsA,
                      std::int32_t inner, std::int32_t colsB) {
  for (std::int32_t i = 0; i < rowsA; ++i) {
    for (std::int32_t j = 0; j < colsB; ++j) dst[i][j] = 0.0;
    for (std::int32_t k = 0; k < inner; ++k) {
      const double aik = a[i][k];
      const double* bk = b[k];
      double* di = dst[i];
      for (std::int32_t j = 0; j < colsB; ++j) di[j] += aik * bk[j];
    }
  }
}

// dst is cols by rows and must not be src: writing dst[j][i] would destroy elements not read yet.
void TransposeMatrix(Matrix dst, const Matrix src, std::int32_t rows, std::int32_t cols) {
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) dst[j][i] = src[i][j];
}

void BuildOuterProduct(Matrix m, const double* v, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = i; j < n; ++j) m[i][j] = v[i] * v[j];
    // The lower part is copied from rows above, which are already complete.
    for (std::int32_t j = 0; j < i; ++j) m[i][j] = m[j][i];
  }
}

// Element (i, j) is r[|i - j|], so r needs n entries. For n = 3 the middle row is r[1], r[0],
// r[1].
void BuildSymmetricToeplitz(Matrix m, const double* r, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) m[i][j] = r[i > j ? i - j : j - i];
}

void SetScaledIdentity(Matrix m, std::int32_t n, double value) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) m[i][j] = (i == j) ? value : 0.0;
}

// Applies the same row operations to a and to an identity matrix until a has become the identity.
// Returns the product of the pivots, or 0 when a column has no usable pivot; callers here test its
// absolute value. For rows (2, 1) and (4, 5) the pivots are 2 and 3, giving 6.
double InvertMatrixGaussJordan(Matrix inverse, Matrix a, std::int32_t n) {
  SetScaledIdentity(inverse, n, 1.0);
  double product = 1.0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (a[k][k] == 0.0) {
      std::int32_t r = k + 1;
      while (r < n && a[r][k] == 0.0) ++r;
      if (r == n) return 0.0;
      // Values are swapped, not row pointers: the first row pointer of a
      // matrix also owns its data block.
      for (std::int32_t j = 0; j < n; ++j) {
        std::swap(a[k][j], a[r][j]);
        std::swap(inverse[k][j], inverse[r][j]);
      }
    }
    const double p = a[k][k];
    // Clears column k above and below the pivot, so no back substitution is needed.
    for (std::int32_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const double f = a[i][k] / p;
      if (f == 0.0) continue;
      for (std::int32_t j = 0; j < n; ++j) {
        a[i][j] -= f * a[k][j];
        inverse[i][j] -= f * inverse[k][j];
      }
    }
    // Scaled last, because the factors above were computed for the unscaled pivot row.
    for (std::int32_t j = 0; j < n; ++j) {
      a[k][j] /= p;
      inverse[k][j] /= p;
    }
    product *= p;
  }
  return product;
}

int SolveLinearSystem(double* x, const Matrix a, const double* b, std::int32_t n) {
  if (n <= 0) return kLinalgOk;
  // n + 1 columns would overflow here.
  if (n == std::numeric_limits<std::int32_t>::max()) return kLinalgNoMemory;
  Matrix aug = AllocMatrix(n, n + 1);
  if (!aug) return kLinalgNoMemory;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) aug[i][j] = a[i][j];
    aug[i][n] = b[i];
  }
  const int status = SolveAugmentedSystem(x, aug, n);
  FreeMatrix(aug);
  return status;
}

// Gaussian elimination on n rows of n + 1 columns, the last being the right-hand side. aug is
// overwritten. Rows are exchanged only when a pivot is exactly zero; if no replacement exists, x
// is zeroed and kLinalgSingular returned.
int SolveAugmentedSystem(double* x, Matrix aug, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k) {
    if (aug[k][k] == 0.0) {
      std::int32_t r = k + 1;
      while (r < n && aug[r][k] == 0.0) ++r;
      if (r == n) {
        for (std::int32_t i = 0; i < n; ++i) x[i] = 0.0;
        return kLinalgSingular;
      }
      for (std::int32_t j = 0; j <= n; ++j) std::swap(aug[k][j], aug[r][j]);
    }
    const double p = aug[k][k];
    for (std::int32_t i = k + 1; i < n; ++i) {
      const double f = aug[i][k] / p;
      if (f == 0.0) continue;
      // Columns left of k are already zero in both rows, so the update starts at k and includes
      // the right-hand side.
      for (std::int32_t j = k; j <= n; ++j) aug[i][j] -= f * aug[k][j];
    }
  }
  // Back substitution from the last row, using the unknowns already found.
  for (std::int32_t i = n - 1; i >= 0; --i) {
    double s = aug[i][n];
    for (std::int32_t j = i + 1; j < n; ++j) s -= aug[i][j] * x[j];
    x[i] = s / aug[i][i];
  }
  return kLinalgOk;
}

// For unequal dimensions this forms inverse(aᵀa)aᵀ, so out is cols by rows; a square matrix is
// inverted directly.
int PseudoInvertMatrix(Matrix a, Matrix out, std::int32_t rows, std::int32_t cols) {
  constexpr double kThreshold = 1e-8;
  if (rows != cols) {
    Matrix t = AllocMatrix(cols, rows);
    Matrix g = AllocMatrix(cols, cols);
    Matrix h = AllocMatrix(cols, cols);
    int status = kLinalgOk;
    if (!t || !g || !h) {
      status = kLinalgNoMemory;
    } else {
      TransposeMatrix(t, a, rows, cols);
      MultiplyMatrices(g, t, a, cols, rows, cols);
      const double d = InvertMatrixGaussJordan(h, g, cols);
      // The limit is absolute: a diagonal 2 by 2 product with entries of 1e-5 gives 1e-10 and
      // counts as singular.
      if (std::fabs(d) < kThreshold) {
        status = kLinalgSingular;
      } else {
        MultiplyMatrices(out, h, t, cols, cols, rows);
      }
    }
    // FreeMatrix accepts null, so this also cleans up after a partly failed allocation.
    FreeMatrix(h);
    FreeMatrix(g);
    FreeMatrix(t);
    return status;
  }
  // The inversion reduces a in place; this copy restores it after success.
  Matrix copy = AllocMatrix(rows, cols);
  if (!copy) return kLinalgNoMemory;
  CopyMatrix(copy, a, rows, cols);
  const double d = InvertMatrixGaussJordan(out, a, rows);
  if (std::fabs(d) < kThreshold) {
    FreeMatrix(copy);
    return kLinalgSingular;
  }
  CopyMatrix(a, copy, rows, cols);
  FreeMatrix(copy);
  return kLinalgOk;
}

// Square matrices are compared off the diagonal, where a is positive, with each squared difference
// divided by the sum of the pair: 4 against 1 adds 9 / 5 = 1.8. Other shapes use the plain
// Euclidean distance over all elements.
double ComputeMatrixDistance(const Matrix a, const Matrix b, std::int32_t rows, std::int32_t cols) {
  double s = 0.0;
  if (rows == cols) {
    for (std::int32_t i = 0; i < rows; ++i)
      for (std::int32_t j = 0; j < cols; ++j) {
        if (i == j || !(a[i][j] > 0.0)) continue;
        const double d = a[i][j] - b[i][j];
        s += d * d / (a[i][j] + b[i][j]);
      }
  } else {
    for (std::int32_t i = 0; i < rows; ++i)
      for (std::int32_t j = 0; j < cols; ++j) {
        const double d = a[i][j] - b[i][j];
        s += d * d;
      }
  }
  return std::sqrt(s);
}

// Returns 1 for n of zero or below.
double RaiseToIntegerPower(double x, std::int32_t n) {
  double r = 1.0;
  for (std::int32_t i = 0; i < n; ++i) r *= x;
  return r;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0.
std::int32_t ToNearestInteger(double x) {
  // Out-of-range values saturate instead of overflowing the conversion.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (x >= 0.0) {
    const double f = std::floor(x);
    // Comparing the fraction avoids adding 0.5 to x, which would round values just below 0.5 up to
    // 1.
    return static_cast<std::int32_t>(x - f >= 0.5 ? f + 1.0 : f);
  }
  const double c = std::ceil(x);
  return static_cast<std::int32_t>(c - x >= 0.5 ? c - 1.0 : c);
}

// Both parts are computed before either is stored, since each needs the old re and im.
void MultiplyComplex(double* re, double* im, double c, double d) {
  const double r = *re * c - *im * d;
  const double i = *re * d + *im * c;
  *re = r;
  *im = i;
}

void DivideComplex(double* re, double* im, double c, double d) {
  // A divisor with both parts this small is treated as zero and yields 0 instead of a huge
  // quotient.
  if (std::fabs(c) <= 0.001 && std::fabs(d) <= 0.001) {
    *re = 0.0;
    *im = 0.0;
    return;
  }
  // Multiplies by the conjugate of the divisor: (1 + 2i) / (3 + 4i) gives 11 / 25 and 2 / 25.
  const double s = c * c + d * d;
  const double r = (*re * c + *im * d) / s;
  const double i = (*im * c - *re * d) / s;
  *re = r;
  *im = i;
}
