// Eigenvalues and eigenvectors of a small symmetric matrix by cyclic Jacobi
// rotations, in place on arrays the caller owns (row-major, any row stride),
// with no allocation: the fit engine calls it between iterations.
#pragma once

#include <cstdint>

// a (k x k, rows `stride` apart) becomes diagonal: a[l * stride + l] is
// eigenvalue l. Column l of v (rows `stride` apart) is its unit eigenvector.
// Only the k x k blocks are touched. Rotations stop when the off-diagonal
// part is negligible against the diagonal, or after a fixed number of sweeps.
void DecomposeSymmetricMatrix(std::int32_t k, double* a, std::int32_t stride, double* v);
