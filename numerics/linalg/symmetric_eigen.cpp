// Cyclic Jacobi rotations: simple, unconditionally stable, and quick enough
// for the few dozen rows a fit has.
#include "numerics/linalg/symmetric_eigen.h"

#include <cmath>

namespace {

// Jacobi converges quadratically once the off-diagonal part is small; a
// matrix of 30 rows settles in well under this many sweeps.
constexpr int kJacobiSweeps = 60;
// Relative size of the off-diagonal part, squared, at which the matrix counts as diagonal.
constexpr double kNegligibleOffDiagonal = 1e-30;

}  // namespace

void DecomposeSymmetricMatrix(std::int32_t k, double* a, std::int32_t stride, double* v) {
  auto A = [&](std::int32_t i, std::int32_t j) -> double& { return a[i * stride + j]; };
  auto V = [&](std::int32_t i, std::int32_t j) -> double& { return v[i * stride + j]; };
  for (std::int32_t i = 0; i < k; ++i)
    for (std::int32_t j = 0; j < k; ++j) V(i, j) = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
    double off = 0.0, diagonal = 0.0;
    for (std::int32_t i = 0; i < k; ++i) {
      diagonal += A(i, i) * A(i, i);
      for (std::int32_t j = i + 1; j < k; ++j) off += A(i, j) * A(i, j);
    }
    if (off == 0.0 || off <= kNegligibleOffDiagonal * diagonal) return;
    for (std::int32_t p = 0; p < k; ++p)
      for (std::int32_t q = p + 1; q < k; ++q) {
        if (A(p, q) == 0.0) continue;
        const double theta = (A(q, q) - A(p, p)) / (2.0 * A(p, q));
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (std::int32_t r = 0; r < k; ++r) {
          const double arp = A(r, p), arq = A(r, q);
          A(r, p) = c * arp - s * arq;
          A(r, q) = s * arp + c * arq;
        }
        for (std::int32_t r = 0; r < k; ++r) {
          const double apr = A(p, r), aqr = A(q, r);
          A(p, r) = c * apr - s * aqr;
          A(q, r) = s * apr + c * aqr;
        }
        for (std::int32_t r = 0; r < k; ++r) {
          const double vrp = V(r, p), vrq = V(r, q);
          V(r, p) = c * vrp - s * vrq;
          V(r, q) = s * vrp + c * vrq;
        }
      }
  }
}
