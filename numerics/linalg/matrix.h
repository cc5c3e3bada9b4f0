// Dense double matrices addressed through row pointers, integer matrices,
// products, inversion, linear solves, distances and complex arithmetic on
// pairs of doubles.
//
// A `Matrix` is the address of its first row pointer: m[i][j] is entry (i, j).
// The row and column counts are stored just before the row pointers, so
// GetMatrixRowCount/GetMatrixColumnCount can recover them. Nothing here
// checks bounds: every operation takes the counts and the caller guarantees
// the sizes. Allocators return null when the global pool refuses (or the size is
// negative or too large); every free accepts null.
#pragma once

#include <cstdint>

using Matrix = double**;
using IntMatrix = std::int32_t**;

// Status codes of the solvers.
inline constexpr int kLinalgOk = 0;
inline constexpr int kLinalgNoMemory = 4;
inline constexpr int kLinalgSingular = 5;

Matrix AllocMatrix(std::int32_t rows, std::int32_t cols);
// Frees m (when given) and allocates a new zero-filled matrix; contents are not kept.
Matrix ReallocMatrix(Matrix m, std::int32_t rows, std::int32_t cols);
void FreeMatrix(Matrix m);
std::int32_t GetMatrixRowCount(const Matrix m);
std::int32_t GetMatrixColumnCount(const Matrix m);

IntMatrix AllocIntMatrix(std::int32_t rows, std::int32_t cols);
IntMatrix ReallocIntMatrix(IntMatrix m, std::int32_t rows, std::int32_t cols);
void FreeIntMatrix(IntMatrix m);

void CopyMatrix(Matrix dst, const Matrix src, std::int32_t rows, std::int32_t cols);
void FillMatrix(Matrix m, std::int32_t rows, std::int32_t cols, double value);
void FillIntMatrix(IntMatrix m, std::int32_t rows, std::int32_t cols, std::int32_t value);
void ScaleMatrix(Matrix m, std::int32_t rows, std::int32_t cols, double factor);
// dst[i][j] = src[i][j] * factors[i]
void ScaleMatrixRows(Matrix dst, const Matrix src, const double* factors, std::int32_t rows,
                     std::int32_t cols);
// dst = factor * a + b
void AddScaledMatrix(Matrix dst, const Matrix a, const Matrix b, std::int32_t rows,
                     std::int32_t cols, double factor);
void GetMatrixColumn(double* vector, const Matrix m, std::int32_t rows, std::int32_t column);
void SetMatrixColumn(const double* vector, Matrix m, std::int32_t rows, std::int32_t column);
// out[i] = sum_j m[i][j] v[j]
void MultiplyMatrixVector(double* out, const Matrix m, const double* v, std::int32_t rows,
                          std::int32_t cols);
// out[j] = sum_i m[i][j] v[i]
void MultiplyVectorMatrix(double* out, const double* v, const Matrix m, std::int32_t rows,
                          std::int32_t cols);
// dst = a * b; dst must be neither a nor b.
void MultiplyMatrices(Matrix dst, const Matrix a, const Matrix b, std::int32_t rowsA,
                      std::int32_t inner, std::int32_t colsB);
// dst[j][i] = src[i][j]
void TransposeMatrix(Matrix dst, const Matrix src, std::int32_t rows, std::int32_t cols);
// m[i][j] = v[i] v[j]
void BuildOuterProduct(Matrix m, const double* v, std::int32_t n);
// m[i][j] = r[|i - j|]
void BuildSymmetricToeplitz(Matrix m, const double* r, std::int32_t n);
void SetScaledIdentity(Matrix m, std::int32_t n, double value);

// Gauss-Jordan inversion without pivoting by size: a pivot is replaced (by a
// row swap) only when it is exactly zero. a is destroyed. Returns the product
// of the pivots, which is the determinant up to its sign (swaps are not
// counted), or 0 when a column has no non-zero pivot (singular); the inverse
// is then left as far as the elimination got.
double InvertMatrixGaussJordan(Matrix inverse, Matrix a, std::int32_t n);
// x with a x = b, by elimination on an augmented copy (a and b unchanged).
// kLinalgOk, kLinalgNoMemory (x untouched) or kLinalgSingular (x zeroed).
int SolveLinearSystem(double* x, const Matrix a, const double* b, std::int32_t n);
// The same elimination on a matrix the caller made: the first n rows of aug
// hold [A | b] (n + 1 columns used) and are overwritten. Allocates nothing.
int SolveAugmentedSystem(double* x, Matrix aug, std::int32_t n);
// out (cols x rows) = (a^T a)^-1 a^T, or a^-1 when square. kLinalgSingular when
// |determinant| < 1e-8 (out not written for rows != cols), kLinalgNoMemory
// when a work matrix cannot be had. a is unchanged on success.
int PseudoInvertMatrix(Matrix a, Matrix out, std::int32_t rows, std::int32_t cols);

// Square: chi-square-like distance over the off-diagonal entries where a > 0;
// otherwise the Euclidean distance over all entries.
double ComputeMatrixDistance(const Matrix a, const Matrix b, std::int32_t rows, std::int32_t cols);

double RaiseToIntegerPower(double x, std::int32_t n);
// Nearest integer with halves away from zero.
std::int32_t ToNearestInteger(double x);

// (re + i im) <- (re + i im)(c + i d)
void MultiplyComplex(double* re, double* im, double c, double d);
// (re + i im) <- (re + i im)/(c + i d); 0 when |c| and |d| are both at most 0.001.
void DivideComplex(double* re, double* im, double c, double d);
