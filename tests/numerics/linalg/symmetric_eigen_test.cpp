// Eigenvectors of small symmetric matrices, as the fit engine uses them on
// its fixed-size arrays: V diag(lambda) V' gives the matrix back and V is
// orthonormal, also with repeated, zero and negative eigenvalues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/linalg/symmetric_eigen.h"

namespace {

constexpr int kStride = 30;

struct Case {
  const char* name;
  int k;
  std::vector<double> eigenvalues;  // laid on a random orthonormal basis
};

TEST(SymmetricEigen, RebuildsTheMatrixFromOrthonormalVectors) {
  const Case cases[] = {
      {"one row", 1, {3.0}},
      {"diagonal already", 3, {1.0, 2.0, 3.0}},
      {"repeated", 4, {2.0, 2.0, 2.0, 5.0}},
      {"singular and negative", 5, {0.0, -1.0, 1e-12, 4.0, 1e6}},
      {"thirty rows", 30, {}},
  };
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0.0, 1.0);
  for (const Case& c : cases) {
    std::vector<double> lambda = c.eigenvalues;
    for (int i = static_cast<int>(lambda.size()); i < c.k; ++i) lambda.push_back(std::pow(10.0, i / 5.0) * (i % 3 == 0 ? -1 : 1));
    // A random orthonormal basis by Gram-Schmidt, and A = Q diag Q'.
    std::vector<std::vector<double>> q(c.k, std::vector<double>(c.k));
    for (int i = 0; i < c.k; ++i) {
      for (double& v : q[i]) v = g(rng);
      for (int j = 0; j < i; ++j) {
        double dot = 0;
        for (int r = 0; r < c.k; ++r) dot += q[i][r] * q[j][r];
        for (int r = 0; r < c.k; ++r) q[i][r] -= dot * q[j][r];
      }
      double norm = 0;
      for (double v : q[i]) norm += v * v;
      for (double& v : q[i]) v /= std::sqrt(norm);
    }
    double a[kStride * kStride] = {}, original[kStride * kStride] = {}, v[kStride * kStride] = {};
    double size = 0;
    for (double l : lambda) size = std::max(size, std::fabs(l));
    for (int r = 0; r < c.k; ++r)
      for (int s = 0; s < c.k; ++s) {
        double sum = 0;
        for (int i = 0; i < c.k; ++i) sum += q[i][r] * lambda[i] * q[i][s];
        a[r * kStride + s] = original[r * kStride + s] = sum;
      }
    DecomposeSymmetricMatrix(c.k, a, kStride, v);
    for (int r = 0; r < c.k; ++r)
      for (int s = 0; s < c.k; ++s) {
        double rebuilt = 0, dot = 0;
        for (int i = 0; i < c.k; ++i) {
          rebuilt += v[r * kStride + i] * a[i * kStride + i] * v[s * kStride + i];
          dot += v[i * kStride + r] * v[i * kStride + s];
        }
        EXPECT_NEAR(rebuilt, original[r * kStride + s], 1e-12 * size * c.k) << c.name << " " << r << "," << s;
        EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-12 * c.k) << c.name << " " << r << "," << s;
      }
    // The eigenvalues are those laid in, in some order.
    std::vector<double> found;
    for (int i = 0; i < c.k; ++i) found.push_back(a[i * kStride + i]);
    std::sort(found.begin(), found.end());
    std::sort(lambda.begin(), lambda.end());
    for (int i = 0; i < c.k; ++i) EXPECT_NEAR(found[i], lambda[i], 1e-12 * size * c.k) << c.name << " " << i;
  }
}

}  // namespace
