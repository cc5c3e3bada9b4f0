// A plain, literal E-step of the discrete model, written for clarity rather
// than speed: the full T x M posterior array, predecessor and successor lists
// searched by brute force, per-meta-state statistics. The engine's
// checkpointed, fused passes must reproduce it to rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hmmref {

struct Model {
  int n = 0;
  int p = 0;
  std::vector<std::vector<double>> a;  // per-sample transition matrix
  std::vector<double> pi, levels, excess;
  std::vector<double> r;  // autocovariance r0..rp
};

// Impulse response of the AR recursion in single precision, 100 samples, and
// its lagged products times sigma^2.
inline std::vector<double> Autocovariance(const std::vector<double>& phi, double sigma, int count) {
  const int len = 100;
  std::vector<float> h(len, 0.0f);
  for (int t = 0; t < len; ++t) {
    float v = t == 0 ? 1.0f : 0.0f;
    for (int k = 1; k <= static_cast<int>(phi.size()) && k <= t; ++k)
      v += h[t - k] * static_cast<float>(phi[k - 1]);
    h[t] = v;
  }
  std::vector<double> r(count, 0.0);
  for (int k = 0; k < count; ++k) {
    double s = 0.0;
    for (int i = 0; i + k < len; ++i) s += static_cast<double>(h[i]) * h[i + k];
    r[k] = sigma * sigma * s;
  }
  return r;
}

// Gaussian elimination with partial pivoting.
inline std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    std::swap(b[k], b[piv]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

struct MetaStates {
  int P = 0;
  std::vector<std::vector<int>> rows;  // rows[m][k] = state k samples back
  std::vector<std::vector<int>> pred, succ;
  std::vector<int> countByCurrent;
};

// Every tuple whose transitions are allowed, in (m_p, .., m_0) order.
inline MetaStates BuildMetaStates(const Model& md) {
  MetaStates ms;
  ms.P = md.p + 1;
  const int P = ms.P;
  std::vector<int> t(P, 0);
  while (true) {
    bool ok = true;
    for (int k = 0; k < P - 1; ++k)
      if (!(md.a[t[k + 1]][t[k]] > 0.0)) ok = false;
    if (ok) ms.rows.push_back(t);
    int k = 0;  // odometer with m_0 least significant
    while (k < P && ++t[k] == md.n) t[k++] = 0;
    if (k == P) break;
  }
  std::sort(ms.rows.begin(), ms.rows.end(), [P](const std::vector<int>& x, const std::vector<int>& y) {
    for (int k = P - 1; k >= 0; --k)
      if (x[k] != y[k]) return x[k] < y[k];
    return false;
  });
  const int M = static_cast<int>(ms.rows.size());
  ms.pred.assign(M, {});
  ms.succ.assign(M, {});
  ms.countByCurrent.assign(md.n, 0);
  for (int m = 0; m < M; ++m) {
    ++ms.countByCurrent[ms.rows[m][0]];
    for (int q = 0; q < M; ++q) {
      bool follows = true;  // q can be followed by m
      for (int k = 0; k < P - 1; ++k)
        if (ms.rows[q][k] != ms.rows[m][k + 1]) follows = false;
      if (follows) ms.pred[m].push_back(q);
    }
  }
  for (int m = 0; m < M; ++m)
    for (int q : ms.pred[m]) ms.succ[q].push_back(m);
  for (auto& s : ms.succ) std::sort(s.begin(), s.end());
  return ms;
}

struct Emission {
  std::vector<std::vector<double>> x, v;  // filter and mean row per meta-state
  std::vector<double> sigma, mu;
};

inline Emission BuildEmission(const Model& md, const MetaStates& ms) {
  Emission em;
  const int P = ms.P;
  double excessSum = 0.0;
  for (double s : md.excess) excessSum += s;
  for (const auto& row : ms.rows) {
    std::vector<std::vector<double>> c(P, std::vector<double>(P));
    for (int i = 0; i < P; ++i)
      for (int j = 0; j < P; ++j) c[i][j] = md.r[std::abs(i - j)];
    if (excessSum > 1e-18)
      for (int k = 0; k < P; ++k) c[k][k] += md.excess[row[k]] * md.excess[row[k]];
    std::vector<double> e1(P, 0.0);
    e1[0] = 1.0;
    std::vector<double> z = Solve(c, e1);
    std::vector<double> x(P);
    for (int k = 0; k < P; ++k) x[k] = z[k] / z[0];
    double var = 0.0;
    for (int k = 0; k < P; ++k) var += x[k] * c[0][k];
    std::vector<double> v(P);
    for (int k = 0; k < P; ++k) v[k] = md.levels[row[k]];
    double mu = 0.0;
    for (int k = 0; k < P; ++k) mu += x[k] * v[k];
    em.x.push_back(x);
    em.v.push_back(v);
    em.sigma.push_back(std::sqrt(var));
    em.mu.push_back(mu);
  }
  return em;
}

// Baseline geometry of a segment with drift estimated (blockCount >= 1).
struct Baseline {
  int b = 0;
  int blocks = 0;
  std::vector<double> hat;  // 2b
};

struct Result {
  double logLikelihood = 0.0;
  bool vanished = false;
  std::vector<std::vector<double>> gamma;  // T x M
  std::vector<double> w, se, sq;           // per meta-state
  std::vector<std::vector<double>> zz;     // per meta-state, p x p row-major
  std::vector<std::vector<double>> zr;     // per meta-state, p
  std::vector<int> states;
  std::vector<double> firstPosterior;
  std::vector<double> gDiag, gUpper, rhs;  // baseline system
};

inline void Accumulate(Result* out, int M, int p) {
  out->w.assign(M, 0.0);
  out->se.assign(M, 0.0);
  out->sq.assign(M, 0.0);
  out->zz.assign(M, std::vector<double>(p * p, 0.0));
  out->zr.assign(M, std::vector<double>(p, 0.0));
}

inline Result EStep(const Model& md, const MetaStates& ms, const Emission& em,
                    const std::vector<float>& y, const Baseline* bl) {
  Result out;
  const int M = static_cast<int>(ms.rows.size());
  const int P = ms.P;
  const int p = P - 1;
  const int T = static_cast<int>(y.size());
  // Emission densities, per meta-state.
  std::vector<std::vector<double>> b(T, std::vector<double>(M));
  std::vector<std::vector<float>> filtered(M, std::vector<float>(T));
  for (int m = 0; m < M; ++m) {
    for (int t = 0; t < T; ++t) {
      float s = 0.0f;
      for (int k = 0; k <= p && k <= t; ++k) s += y[t - k] * static_cast<float>(em.x[m][k]);
      filtered[m][t] = s;
      if (t < p) {
        b[t][m] = 1.0 / em.sigma[m];
      } else {
        const double z = (s - em.mu[m]) / em.sigma[m];
        b[t][m] = (1.0 / em.sigma[m]) * std::exp(-(z * z) / 2.0);
      }
    }
  }
  // Forward.
  std::vector<std::vector<double>> alpha(T, std::vector<double>(M));
  std::vector<double> scale(T);
  std::vector<double> c(T);
  for (int t = 0; t < T; ++t) {
    double sum = 0.0;
    for (int m = 0; m < M; ++m) {
      double v;
      if (t == 0) {
        v = md.pi[ms.rows[m][0]] * b[0][m] / ms.countByCurrent[ms.rows[m][0]];
      } else {
        double s = 0.0;
        for (int q : ms.pred[m]) s += alpha[t - 1][q];
        v = md.a[ms.rows[m][1]][ms.rows[m][0]] * s * b[t][m];
      }
      alpha[t][m] = v;
      sum += v;
    }
    c[t] = sum;
    scale[t] = sum > 1e-18 ? 1.0 / sum : 0.0;
    for (int m = 0; m < M; ++m) alpha[t][m] *= scale[t];
  }
  // Log-likelihood: blocks of 64, chunks of at most 10 inside them.
  if (c[0] > 1e-18) out.logLikelihood += std::log(c[0]);
  for (int blk = 0; blk * 64 < T && !out.vanished; ++blk) {
    int t = std::max(blk * 64, 1);
    const int end = std::min(blk * 64 + 64, T);
    while (t < end) {
      double prod = 1.0;
      const int stop = std::min(t + 10, end);
      for (; t < stop; ++t) prod *= c[t];
      if (!(prod > 0.0)) {
        out.vanished = true;
        break;
      }
      out.logLikelihood += std::log(prod);
    }
  }
  // Backward with the next sample's scale.
  out.gamma.assign(T, std::vector<double>(M));
  std::vector<double> beta(M), betaNext(M);
  for (int t = T - 1; t >= 0; --t) {
    if (t == T - 1) {
      double dot = 0.0;
      for (int m = 0; m < M; ++m) dot += alpha[t][m];
      for (int m = 0; m < M; ++m) beta[m] = dot > 1e-18 ? 1.0 / dot : 0.0;
    } else {
      for (int m = 0; m < M; ++m) {
        double s = 0.0;
        for (int q : ms.succ[m]) s += md.a[ms.rows[q][1]][ms.rows[q][0]] * betaNext[q] * b[t + 1][q];
        beta[m] = s * scale[t + 1];
      }
    }
    for (int m = 0; m < M; ++m) out.gamma[t][m] = alpha[t][m] * beta[m];
    betaNext = beta;
  }
  // Statistics, samples p .. T-1 (latest first, as the pass runs).
  Accumulate(&out, M, p);
  for (int t = T - 1; t >= p; --t) {
    for (int m = 0; m < M; ++m) {
      const double g = out.gamma[t][m];
      std::vector<double> w(P);
      for (int k = 0; k < P; ++k) w[k] = y[t - k];
      double e = 0.0;
      for (int k = 0; k < P; ++k) e += em.x[m][k] * w[k];
      out.w[m] += g;
      out.se[m] += g * e;
      out.sq[m] += g * ((e - em.mu[m]) * (e - em.mu[m]));
      std::vector<double> z(p);
      for (int i = 0; i < p; ++i) z[i] = w[i + 1] - em.v[m][i + 1];
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) out.zz[m][i * p + j] += g * (z[i] * z[j]);
      const double f = static_cast<float>(g * (w[0] - em.v[m][0]));
      for (int i = 0; i < p; ++i) out.zr[m][i] += f * z[i];
    }
  }
  // Most probable states and the first sample's state posterior.
  out.states.assign(T, 0);
  out.firstPosterior.assign(md.n, 0.0);
  for (int t = 0; t < T; ++t) {
    std::vector<double> sums(md.n, 0.0);
    for (int m = 0; m < M; ++m) sums[ms.rows[m][0]] += out.gamma[t][m];
    int best = 0;
    for (int i = 1; i < md.n; ++i)
      if (sums[i] > sums[best]) best = i;
    out.states[t] = best;
    if (t == 0) out.firstPosterior = sums;
  }
  // Baseline node system, literally per meta-state.
  if (bl) {
    const int bb = bl->b;
    const int B = bl->blocks;
    const int L = B * bb;
    out.gDiag.assign(B + 1, 0.0);
    out.gUpper.assign(B + 1, 0.0);
    out.rhs.assign(B + 1, 0.0);
    for (int m = 0; m < M; ++m) {
      std::vector<double> h(2 * bb), sq(2 * bb), cross(bb);
      for (int i = 0; i < 2 * bb; ++i) {
        double s = 0.0;
        for (int k = 0; k <= std::min(i, p); ++k) s += em.x[m][k] * bl->hat[i - k];
        h[i] = s;
        sq[i] = h[i] * h[i];
      }
      for (int i = 0; i < bb; ++i) cross[i] = h[bb + i] * h[i];
      std::vector<double> w(L, 0.0), ew(L, 0.0);
      for (int t = p; t < L; ++t) {
        w[t] = out.gamma[t][m];
        const float e = static_cast<float>(filtered[m][t] - em.mu[m]);
        ew[t] = e * static_cast<float>(w[t]);
      }
      const double var = em.sigma[m] * em.sigma[m];
      auto dot = [&](const std::vector<double>& u, int from, const std::vector<double>& v, int vfrom,
                     int count) {
        double s = 0.0;
        for (int i = 0; i < count; ++i) s += u[from + i] * v[vfrom + i];
        return s;
      };
      for (int j = 1; j <= B - 1; ++j) {
        out.gDiag[j] += dot(w, (j - 1) * bb, sq, 0, 2 * bb) / var;
        out.gUpper[j] += dot(w, j * bb, cross, 0, bb) / var;
        out.rhs[j] += dot(ew, (j - 1) * bb, h, 0, 2 * bb) / var;
      }
      out.gDiag[0] += dot(w, 0, sq, bb, bb) / var;
      out.gUpper[0] += dot(w, 0, cross, 0, bb) / var;
      out.gDiag[B] += dot(w, (B - 1) * bb, sq, 0, bb) / var;
      out.rhs[0] += dot(ew, 0, h, bb, bb) / var;
      out.rhs[B] += dot(ew, (B - 1) * bb, h, 0, bb) / var;
    }
  }
  return out;
}

}  // namespace hmmref
