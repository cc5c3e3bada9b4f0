// Meta-states (windows of p + 1 consecutive states), their classes, the
// estimator's workspace, and the per-iteration emission model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/linalg/vector.h"

namespace {

// A meta-state count above this is refused as too large to hold.
constexpr std::int64_t kMaxMetaStates = INT64_C(1) << 26;

// Open hash tables: a power of two at least twice the entries, linear probing.
std::int64_t HashSlotCount(std::int64_t entries) {
  std::int64_t slots = 16;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

std::uint64_t MixBits(std::uint64_t x) {
  x ^= x >> 30;
  x *= UINT64_C(0xbf58476d1ce4e5b9);
  x ^= x >> 27;
  x *= UINT64_C(0x94d049bb133111eb);
  x ^= x >> 31;
  return x;
}

// Bits of a finite value, with -0 taken as 0.
std::uint64_t ValueBits(double v) {
  if (v == 0.0) v = 0.0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

bool TupleLess(const std::int32_t* a, const std::int32_t* b, std::int32_t n) {
  // Most significant entry last (the oldest state).
  for (std::int32_t k = n - 1; k >= 0; --k) {
    if (a[k] != b[k]) return a[k] < b[k];
  }
  return false;
}

bool TupleEqual(const std::int32_t* a, const std::int32_t* b, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// Enumerates the meta-states in (m_p, .., m_1, m_0) lexicographic order and
// links every meta-state to the p-tuples it ends (its tail m_1..m_p) and
// starts (its head m_0..m_(p-1)): the predecessors of m are the meta-states
// whose head is m's tail, the successors those whose tail is m's head.
HmmStatus BuildMetaStates(HmmWorkspace* ws, const Matrix a, std::int32_t n, std::int32_t p) {
  const std::int32_t P = p + 1;
  const std::int64_t M = CountMetaStates(a, n, p, kMaxMetaStates);
  if (M < 1) return kHmmNoMemory;
  ws->metaStateCount = static_cast<std::int32_t>(M);
  ws->window = P;
  ws->metaStates = HmmAllocInts(M * P);
  ws->tailTuple = HmmAllocInts(M);
  ws->headTuple = HmmAllocInts(M);
  ws->currentStateCount = HmmAllocInts(n);
  std::int32_t* runFirst = HmmAllocInts(M);
  if (!ws->metaStates || !ws->tailTuple || !ws->headTuple || !ws->currentStateCount || !runFirst) {
    HmmFreeArray(runFirst);
    return kHmmNoMemory;
  }
  // Depth-first walk: path[0] is the oldest state, path[p] the current one.
  std::int32_t path[kHmmMaxArOrder + 1];
  std::int32_t next[kHmmMaxArOrder + 1];
  std::int64_t count = 0;
  for (std::int32_t start = 0; start < n; ++start) {
    path[0] = start;
    std::int32_t depth = 1;
    next[1] = 0;
    if (p == 0) {
      std::int32_t* row = ws->metaStates + count * P;
      row[0] = start;
      ++count;
      continue;
    }
    while (depth >= 1) {
      std::int32_t j = next[depth];
      while (j < n && !(a[path[depth - 1]][j] > 0.0)) ++j;
      if (j >= n) {
        --depth;
        continue;
      }
      next[depth] = j + 1;
      path[depth] = j;
      if (depth == p) {
        std::int32_t* row = ws->metaStates + count * P;
        for (std::int32_t k = 0; k <= p; ++k) row[k] = path[p - k];
        ++count;
      } else {
        ++depth;
        next[depth] = 0;
      }
    }
  }
  // Tails are contiguous runs in this order.
  std::int32_t runs = 0;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* row = ws->metaStates + m * P;
    if (m == 0 || !TupleEqual(row + 1, ws->metaStates + (m - 1) * P + 1, p)) {
      runFirst[runs++] = static_cast<std::int32_t>(m);
    }
    ws->tailTuple[m] = runs - 1;
    ++ws->currentStateCount[row[0]];
  }
  ws->tupleCount = runs;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* head = ws->metaStates + m * P;  // m_0 .. m_(p-1)
    std::int32_t lo = 0, hi = runs;
    while (lo < hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      const std::int32_t* tail = ws->metaStates + static_cast<std::int64_t>(runFirst[mid]) * P + 1;
      if (TupleLess(tail, head, p)) lo = mid + 1;
      else hi = mid;
    }
    ws->headTuple[m] = -1;
    if (lo < runs &&
        TupleEqual(ws->metaStates + static_cast<std::int64_t>(runFirst[lo]) * P + 1, head, p)) {
      ws->headTuple[m] = lo;
    }
  }
  // The tuple lists the passes walk: runs of equal tails, and for every tuple
  // the meta-states whose head it is, in ascending order.
  ws->tailFirst = HmmAllocInts(static_cast<std::int64_t>(runs) + 1);
  ws->headFirst = HmmAllocInts(static_cast<std::int64_t>(runs) + 1);
  ws->headList = HmmAllocInts(M);
  if (!ws->tailFirst || !ws->headFirst || !ws->headList) {
    HmmFreeArray(runFirst);
    return kHmmNoMemory;
  }
  for (std::int32_t k = 0; k < runs; ++k) ws->tailFirst[k] = runFirst[k];
  ws->tailFirst[runs] = static_cast<std::int32_t>(M);
  for (std::int64_t m = 0; m < M; ++m)
    if (ws->headTuple[m] >= 0) ++ws->headFirst[ws->headTuple[m] + 1];
  for (std::int32_t k = 0; k < runs; ++k) ws->headFirst[k + 1] += ws->headFirst[k];
  // runFirst serves as the fill position of every tuple's list.
  for (std::int32_t k = 0; k < runs; ++k) runFirst[k] = ws->headFirst[k];
  for (std::int64_t m = 0; m < M; ++m)
    if (ws->headTuple[m] >= 0) ws->headList[runFirst[ws->headTuple[m]]++] = static_cast<std::int32_t>(m);
  HmmFreeArray(runFirst);
  return kHmmOk;
}

HmmStatus ClassifyHmmLevels(HmmWorkspace* ws, const HmmMarkovParameters* mk) {
  const std::int32_t n = mk->stateCount;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  ws->levelClass = HmmAllocInts(n);
  ws->meanClass = HmmAllocInts(M);
  double* rows = HmmAllocDoubles(M * P);
  if (!ws->levelClass || !ws->meanClass || !rows) {
    HmmFreeArray(rows);
    return kHmmNoMemory;
  }
  ws->levelClassCount = ClassifyEqualValues(mk->levels, n, ws->levelClass);
  for (std::int64_t m = 0; m < M; ++m)
    for (std::int32_t k = 0; k < P; ++k) rows[m * P + k] = mk->levels[ws->metaStates[m * P + k]];
  const std::int32_t e = ClassifyEqualRows(rows, ws->metaStateCount, P, ws->meanClass);
  HmmFreeArray(rows);
  if (e < 0) return kHmmNoMemory;
  ws->meanClassCount = e;
  ws->meanClassFirst = HmmAllocInts(e);
  if (!ws->meanClassFirst) return kHmmNoMemory;
  for (std::int32_t c = 0; c < e; ++c) ws->meanClassFirst[c] = -1;
  for (std::int64_t m = M - 1; m >= 0; --m) ws->meanClassFirst[ws->meanClass[m]] = static_cast<std::int32_t>(m);
  return kHmmOk;
}

HmmStatus AllocMetaStateArrays(HmmWorkspace* ws, std::int32_t n, std::int32_t p) {
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int64_t E = ws->meanClassCount;
  ws->fullNoiseClass = HmmAllocInts(M);
  ws->lagNoiseClass = HmmAllocInts(M);
  ws->excessClass = HmmAllocInts(n);
  ws->group = HmmAllocInts(M);
  ws->groupFirst = HmmAllocInts(M);
  ws->groupNext = HmmAllocInts(M);
  ws->meanClassGroup = HmmAllocInts(E);
  ws->groupMemberFirst = HmmAllocInts(M + 1);
  ws->groupMembers = HmmAllocInts(M);
  ws->stateMemberFirst = HmmAllocInts(n + 1);
  ws->stateMembers = HmmAllocInts(M);
  ws->filters = HmmAllocDoubles(M * P);
  ws->sigmas = HmmAllocDoubles(M);
  ws->meanRows = HmmAllocDoubles(M * P);
  ws->filteredMeans = HmmAllocDoubles(M);
  ws->stepProbability = HmmAllocDoubles(M);
  ws->classFilters = HmmAllocFloats(E * P);
  ws->classTaps = HmmAllocFloats(E * P);
  ws->classMeans = HmmAllocDoubles(E);
  ws->classSigmas = HmmAllocDoubles(E);
  ws->classInvSigmas = HmmAllocDoubles(E);
  ws->weightSum = HmmAllocDoubles(M);
  ws->errorSum = HmmAllocDoubles(M);
  ws->squareSum = HmmAllocDoubles(M);
  ws->lagProducts = HmmAllocDoubles(M * p * p);
  ws->lagCross = HmmAllocDoubles(M * p);
  ws->levelCorrection = HmmAllocDoubles(M);
  ws->previousTransitions = AllocMatrix(n, n);
  if (!ws->fullNoiseClass || !ws->lagNoiseClass || !ws->excessClass || !ws->group ||
      !ws->groupFirst || !ws->groupNext || !ws->meanClassGroup || !ws->groupMemberFirst ||
      !ws->groupMembers || !ws->stateMemberFirst || !ws->stateMembers || !ws->filters || !ws->sigmas ||
      !ws->meanRows || !ws->filteredMeans || !ws->stepProbability || !ws->classFilters || !ws->classTaps ||
      !ws->classMeans || !ws->classSigmas || !ws->classInvSigmas || !ws->weightSum ||
      !ws->errorSum || !ws->squareSum || !ws->lagProducts || !ws->lagCross ||
      !ws->levelCorrection || !ws->previousTransitions) {
    return kHmmNoMemory;
  }
  return kHmmOk;
}

void FreePassStates(HmmWorkspace* ws) {
  if (ws->passStates) {
    for (std::int32_t s = 0; s < ws->capacitySegments; ++s) {
      HmmFreeArray(ws->passStates[s].endBackward);
      HmmFreeArray(ws->passStates[s].firstPosterior);
    }
    HmmFreeArray(ws->passStates);
  }
  ws->passStates = nullptr;
  ws->capacitySegments = 0;
}

// Noise classes, the excess-noise flag and the accumulation groups, from the
// current excess noise (and, in continuous time, the jump classes).
HmmStatus ClassifyHmmNoise(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  const HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const bool ct = est->continuousTime != 0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += mk->excessStd[i];
  ws->excessFlag = sum > kHmmZero ? 1 : 0;
  ws->excessClassCount = ClassifyNonzeroValues(mk->excessStd, n, ws->excessClass);

  const std::int32_t fullColumns = P + (ct ? 1 : 0);
  const std::int32_t lagColumns = p + (ct ? 1 : 0);
  double* rows = HmmAllocDoubles(M * fullColumns);
  if (!rows) return kHmmNoMemory;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* states = ws->metaStates + m * P;
    double* row = rows + m * fullColumns;
    for (std::int32_t k = 0; k < P; ++k) row[k] = mk->excessStd[states[k]];
    if (ct) row[P] = ws->continuous->jumpClass[m];
  }
  std::int32_t full = ClassifyEqualRows(rows, ws->metaStateCount, fullColumns, ws->fullNoiseClass);
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* states = ws->metaStates + m * P;
    double* row = rows + m * lagColumns;
    for (std::int32_t k = 0; k < p; ++k) row[k] = mk->excessStd[states[k + 1]];
    if (ct) row[p] = ws->continuous->jumpClass[m];
  }
  std::int32_t lag = ClassifyEqualRows(rows, ws->metaStateCount, lagColumns, ws->lagNoiseClass);
  HmmFreeArray(rows);
  if (full < 0 || lag < 0) return kHmmNoMemory;
  ws->fullNoiseClassCount = full;
  ws->lagNoiseClassCount = lag;

  // Groups: one per distinct (mean class, full noise class, lag noise class),
  // numbered as they first appear; the groups of one mean class are chained
  // in that order.
  const std::int64_t slots = HashSlotCount(M);
  std::int32_t* scratch = HmmAllocInts(slots + ws->meanClassCount + M);
  if (!scratch) return kHmmNoMemory;
  std::int32_t* table = scratch;
  std::int32_t* lastGroup = scratch + slots;
  const std::uint64_t mask = static_cast<std::uint64_t>(slots - 1);
  for (std::int64_t s = 0; s < slots; ++s) table[s] = -1;
  for (std::int32_t c = 0; c < ws->meanClassCount; ++c) ws->meanClassGroup[c] = -1;
  ws->groupCount = 0;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t e = ws->meanClass[m];
    const std::int32_t f = ws->fullNoiseClass[m];
    const std::int32_t l = ws->lagNoiseClass[m];
    std::uint64_t s =
        MixBits(MixBits(MixBits(static_cast<std::uint32_t>(e)) ^ static_cast<std::uint32_t>(f)) ^
                static_cast<std::uint32_t>(l)) &
        mask;
    std::int32_t g = -1;
    while (table[s] >= 0) {
      const std::int32_t first = ws->groupFirst[table[s]];
      if (ws->meanClass[first] == e && ws->fullNoiseClass[first] == f &&
          ws->lagNoiseClass[first] == l) {
        g = table[s];
        break;
      }
      s = (s + 1) & mask;
    }
    if (g < 0) {
      g = ws->groupCount++;
      table[s] = g;
      ws->groupFirst[g] = static_cast<std::int32_t>(m);
      ws->groupNext[g] = -1;
      if (ws->meanClassGroup[e] < 0) ws->meanClassGroup[e] = g;
      else ws->groupNext[lastGroup[e]] = g;
      lastGroup[e] = g;
    }
    ws->group[m] = g;
  }
  // Members of every group in ascending order, for the passes.
  const std::int32_t G = ws->groupCount;
  std::int32_t* fill = lastGroup + ws->meanClassCount;
  for (std::int32_t g = 0; g <= G; ++g) ws->groupMemberFirst[g] = 0;
  for (std::int64_t m = 0; m < M; ++m) ++ws->groupMemberFirst[ws->group[m] + 1];
  for (std::int32_t g = 0; g < G; ++g) ws->groupMemberFirst[g + 1] += ws->groupMemberFirst[g];
  for (std::int32_t g = 0; g < G; ++g) fill[g] = ws->groupMemberFirst[g];
  for (std::int64_t m = 0; m < M; ++m) ws->groupMembers[fill[ws->group[m]]++] = static_cast<std::int32_t>(m);
  HmmFreeArray(scratch);
  return kHmmOk;
}

// Prediction-error filter and innovation standard deviation of every
// meta-state. Meta-states of one full noise class share their window
// covariance, so one solve serves the class.
HmmStatus ComputeMetaStateFilters(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  const HmmMarkovParameters* mk = est->markov;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const bool ct = est->continuousTime != 0;
  const std::int32_t classes = ws->fullNoiseClassCount;
  Matrix c = AllocMatrix(P, P);
  double* rhs = HmmAllocDoubles(P);
  double* z = HmmAllocDoubles(P);
  std::int32_t* done = HmmAllocInts(classes);
  double* classFilter = HmmAllocDoubles(static_cast<std::int64_t>(classes) * P);
  double* classSigma = HmmAllocDoubles(classes);
  HmmStatus status = kHmmOk;
  if (!c || !rhs || !z || !done || !classFilter || !classSigma) status = kHmmNoMemory;
  for (std::int64_t m = 0; m < M && status != kHmmNoMemory; ++m) {
    const std::int32_t f = ws->fullNoiseClass[m];
    double* xf = classFilter + static_cast<std::int64_t>(f) * P;
    if (!done[f]) {
      done[f] = 1;
      const std::int32_t* states = ws->metaStates + m * P;
      BuildSymmetricToeplitz(c, mk->autocovariance, P);
      if (ct) {
        const double* j = ws->continuous->jumpCovariance + m * P * P;
        for (std::int32_t r = 0; r < P; ++r)
          for (std::int32_t k = 0; k < P; ++k) c[r][k] += j[r * P + k];
      }
      if (ws->excessFlag) {
        if (ct) {
          for (std::int32_t lagIndex = 0; lagIndex < P; ++lagIndex) {
            const double s = mk->excessStd[states[lagIndex]];
            const double v = s * s;
            const double* kk = ws->kernel->noiseMatrices + static_cast<std::int64_t>(lagIndex) * P * P;
            for (std::int32_t r = 0; r < P; ++r)
              for (std::int32_t k = 0; k < P; ++k) c[r][k] += v * kk[r * P + k];
          }
        } else {
          for (std::int32_t k = 0; k < P; ++k) {
            const double s = mk->excessStd[states[k]];
            c[k][k] += s * s;
          }
        }
      }
      for (std::int32_t k = 0; k < P; ++k) rhs[k] = k == 0 ? 1.0 : 0.0;
      const int solved = SolveLinearSystem(z, c, rhs, P);
      bool good = solved == 0 && z[0] > 0.0 && std::isfinite(z[0]);
      double sigma = 0.0;
      if (good) {
        for (std::int32_t k = 0; k < P; ++k) xf[k] = z[k] / z[0];
        double v = 0.0;
        for (std::int32_t k = 0; k < P; ++k) v += xf[k] * c[0][k];
        good = v > 0.0 && std::isfinite(v);
        sigma = good ? std::sqrt(v) : 0.0;
      }
      if (solved == kLinalgNoMemory) {
        status = kHmmNoMemory;
      } else if (!good) {
        // A window covariance that is not positive definite: keep a white
        // filter so nothing undefined spreads, and report the class.
        for (std::int32_t k = 0; k < P; ++k) xf[k] = k == 0 ? 1.0 : 0.0;
        sigma = mk->backgroundStd;
        status = kHmmSingular;
      }
      classSigma[f] = sigma;
    }
    for (std::int32_t k = 0; k < P; ++k) ws->filters[m * P + k] = xf[k];
    ws->sigmas[m] = classSigma[f];
  }
  FreeMatrix(c);
  HmmFreeArray(rhs);
  HmmFreeArray(z);
  HmmFreeArray(done);
  HmmFreeArray(classFilter);
  HmmFreeArray(classSigma);
  return status;
}

}  // namespace

// ------------------------------------------------------------ classification

std::int32_t ClassifyEqualValues(const double* values, std::int32_t n, std::int32_t* classes) {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    classes[i] = -1;
    for (std::int32_t j = 0; j < i; ++j) {
      if (std::fabs(values[i] - values[j]) < kHmmZero) {
        classes[i] = classes[j];
        break;
      }
    }
    if (classes[i] < 0) classes[i] = count++;
  }
  return count;
}

std::int32_t ClassifyNonzeroValues(const double* values, std::int32_t n, std::int32_t* classes) {
  std::int32_t count = 1;  // class 0 holds the zero values
  for (std::int32_t i = 0; i < n; ++i) {
    if (!(values[i] > kHmmZero)) {
      classes[i] = 0;
      continue;
    }
    classes[i] = -1;
    for (std::int32_t j = 0; j < i; ++j) {
      if (classes[j] > 0 && std::fabs(values[i] - values[j]) < kHmmZero) {
        classes[i] = classes[j];
        break;
      }
    }
    if (classes[i] < 0) classes[i] = count++;
  }
  return count;
}

std::int32_t ClassifyEqualRows(const double* rows, std::int32_t n, std::int32_t columns,
                               std::int32_t* classes) {
  // A row joins the first class whose first row lies closer than kHmmZero.
  // Closeness is not transitive, so rows are not merged by value; instead
  // every column's distinct values are cut into runs wherever neighbours lie
  // at least 2 kHmmZero apart. Rows in different runs of any column can never
  // be that close: that column's rounded difference alone is at least the gap,
  // and its rounded square is not lost in a sum of further squares. So each
  // row is compared only with the classes whose first rows share all its
  // runs, in the order the classes were made. That gives the classes and
  // numbers of a comparison against every class, in time linear in the rows
  // unless distinct values crowd within 2 kHmmZero of each other. A row with
  // a value that is not finite is closer to nothing (its distance to any row
  // is infinite or not a number).
  if (n <= 0) return 0;
  const std::int64_t rowCount = n;
  const std::int64_t width = columns > 0 ? columns : 0;
  const std::int64_t slots = HashSlotCount(rowCount);
  // Integer scratch: run keys (rows x columns), then rowBad, slot table,
  // value order, value run, bucket first and last class, class first row and
  // next class in its bucket.
  const std::int64_t keyInts = rowCount * width;
  std::int32_t* scratch = HmmAllocInts(keyInts + 7 * rowCount + slots);
  double* values = HmmAllocDoubles(rowCount);
  if (!scratch || !values) {
    HmmFreeArray(scratch);
    HmmFreeArray(values);
    return -1;
  }
  std::int32_t* keys = scratch;
  std::int32_t* rowBad = keys + keyInts;
  std::int32_t* table = rowBad + rowCount;  // slots
  std::int32_t* valueOrder = table + slots;
  std::int32_t* valueRun = valueOrder + rowCount;
  std::int32_t* bucketFirst = valueRun + rowCount;
  std::int32_t* bucketLast = bucketFirst + rowCount;
  std::int32_t* classFirst = bucketLast + rowCount;
  std::int32_t* classNext = classFirst + rowCount;
  const std::uint64_t mask = static_cast<std::uint64_t>(slots - 1);

  // 1. Run of every value, column by column.
  for (std::int64_t k = 0; k < width; ++k) {
    std::fill(table, table + slots, -1);
    std::int32_t distinct = 0;
    for (std::int64_t i = 0; i < rowCount; ++i) {
      const double v = rows[i * width + k];
      if (!std::isfinite(v)) {
        rowBad[i] = 1;
        continue;
      }
      const std::uint64_t bits = ValueBits(v);
      std::uint64_t s = MixBits(bits) & mask;
      while (table[s] >= 0 && ValueBits(values[table[s]]) != bits) s = (s + 1) & mask;
      if (table[s] < 0) {
        table[s] = distinct;
        values[distinct] = v == 0.0 ? 0.0 : v;
        ++distinct;
      }
      keys[i * width + k] = table[s];
    }
    for (std::int32_t d = 0; d < distinct; ++d) valueOrder[d] = d;
    std::sort(valueOrder, valueOrder + distinct,
              [values](std::int32_t a, std::int32_t b) { return values[a] < values[b]; });
    std::int32_t run = 0;
    for (std::int32_t j = 0; j < distinct; ++j) {
      if (j > 0 && !(values[valueOrder[j]] - values[valueOrder[j - 1]] < 2.0 * kHmmZero)) ++run;
      valueRun[valueOrder[j]] = run;
    }
    for (std::int64_t i = 0; i < rowCount; ++i)
      if (!rowBad[i]) keys[i * width + k] = valueRun[keys[i * width + k]];
  }
  std::fill(table, table + slots, -1);

  // 2. Buckets of rows with equal runs; classes in the order they are made.
  std::int32_t buckets = 0;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (rowBad[i]) {
      classes[i] = count++;
      continue;
    }
    const std::int32_t* key = keys + i * width;
    std::uint64_t h = 0x243F6A8885A308D3u;
    for (std::int64_t k = 0; k < width; ++k) h = MixBits(h ^ static_cast<std::uint32_t>(key[k]));
    std::uint64_t s = h & mask;
    std::int32_t b = -1;
    while (table[s] >= 0) {
      const std::int32_t other = classFirst[bucketFirst[table[s]]];
      if (std::memcmp(keys + other * width, key, sizeof(std::int32_t) * width) == 0) {
        b = table[s];
        break;
      }
      s = (s + 1) & mask;
    }
    const double* row = rows + i * width;
    std::int32_t c = -1;
    if (b >= 0) {
      for (std::int32_t cand = bucketFirst[b]; cand >= 0; cand = classNext[cand]) {
        if (ComputeDistance(row, rows + static_cast<std::int64_t>(classFirst[cand]) * width, columns) <
            kHmmZero) {
          c = cand;
          break;
        }
      }
    }
    if (c < 0) {
      c = count++;
      classFirst[c] = i;
      classNext[c] = -1;
      if (b < 0) {
        b = buckets++;
        table[s] = b;
        bucketFirst[b] = c;
      } else {
        classNext[bucketLast[b]] = c;
      }
      bucketLast[b] = c;
    }
    classes[i] = c;
  }
  HmmFreeArray(scratch);
  HmmFreeArray(values);
  return count;
}

std::int64_t CountMetaStates(const Matrix a, std::int32_t n, std::int32_t p, std::int64_t limit) {
  std::int64_t ways[kHmmMaxStates];
  std::int64_t next[kHmmMaxStates];
  for (std::int32_t i = 0; i < n; ++i) ways[i] = 1;
  for (std::int32_t step = 0; step < p; ++step) {
    for (std::int32_t j = 0; j < n; ++j) {
      std::int64_t s = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        if (a[i][j] > 0.0) s += ways[i];
        if (s > limit) s = limit + 1;  // saturate: the total is refused anyway
      }
      next[j] = s;
    }
    for (std::int32_t j = 0; j < n; ++j) ways[j] = next[j];
  }
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    total += ways[i];
    if (total > limit) return -1;
  }
  return total;
}

// ------------------------------------------------------------ workspace

void FreeHmmWorkspace(HmmWorkspace* ws) {
  if (!ws) return;
  void* arrays[] = {ws->metaStates, ws->tailTuple, ws->headTuple, ws->currentStateCount,
                    ws->tailFirst, ws->headFirst, ws->headList, ws->levelClass, ws->meanClass,
                    ws->meanClassFirst, ws->fullNoiseClass, ws->lagNoiseClass, ws->excessClass,
                    ws->group, ws->groupFirst, ws->groupNext, ws->meanClassGroup,
                    ws->groupMemberFirst, ws->groupMembers, ws->stateMemberFirst, ws->stateMembers,
                    ws->filters, ws->sigmas, ws->meanRows, ws->filteredMeans, ws->stepProbability,
                    ws->classFilters, ws->classTaps, ws->classMeans, ws->classSigmas,
                    ws->classInvSigmas, ws->weightSum, ws->errorSum, ws->squareSum,
                    ws->lagProducts, ws->lagCross, ws->levelCorrection};
  for (void* block : arrays) HmmFreeArray(block);
  FreeMatrix(ws->previousTransitions);
  FreePassBuffers(ws);
  FreePassStates(ws);
  FreeStepKernel(ws->kernel);
  FreeContinuousTables(ws->continuous);
  HmmFreeRecord(ws);
}

HmmStatus EnsureWorkspaceCapacity(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t n = est->stateCount;
  if (est->segmentCount > ws->capacitySegments) {
    FreePassStates(ws);
    auto* states = static_cast<HmmSegmentPassState*>(
        HmmAllocArray(est->segmentCount, sizeof(HmmSegmentPassState)));
    if (!states) return kHmmNoMemory;
    ws->passStates = states;
    ws->capacitySegments = est->segmentCount;
    for (std::int32_t s = 0; s < est->segmentCount; ++s) {
      states[s].endBackward = HmmAllocDoubles(M);
      states[s].firstPosterior = HmmAllocDoubles(n);
      if (!states[s].endBackward || !states[s].firstPosterior) return kHmmNoMemory;
      for (std::int64_t m = 0; m < M; ++m) states[s].endBackward[m] = 1.0;
    }
  }
  for (std::int32_t s = 0; s < est->segmentCount; ++s)
    ws->passStates[s].sampleCount = est->segments[s].sampleCount;
  return kHmmOk;
}

HmmStatus PollEstimatorProgress(HmmEstimator* est) {
  if (est->progressCallback && est->progressCallback(est->progressArgument) != 0)
    return kHmmInterrupted;
  return kHmmOk;
}

HmmStatus BuildHmmEstimator(HmmEstimator* est) {
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = est->stateCount;
  const std::int32_t p = est->arOrder;
  // 1. Per-sample parameters.
  HmmStatus status = LoadMarkovParameters(mk, est->model, est->samplingInterval);
  if (status != kHmmOk) return status;
  if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;

  // 2. Meta-states.
  auto* ws = static_cast<HmmWorkspace*>(HmmAllocRecord(sizeof(HmmWorkspace)));
  if (!ws) return kHmmNoMemory;
  est->workspace = ws;
  ws->iteration = 1;
  ws->closedState = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (std::fabs(mk->levels[i]) < kHmmZero) {
      ws->closedState = i;
      break;
    }
  }
  if ((status = BuildMetaStates(ws, mk->transitions, n, p)) != kHmmOk) return status;
  double excess = 0.0;
  for (std::int32_t i = 0; i < n; ++i) excess += mk->excessStd[i];
  ws->excessFlag = excess > kHmmZero ? 1 : 0;
  if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;

  // 3. Per-segment pass state.
  if ((status = EnsureWorkspaceCapacity(est)) != kHmmOk) return status;
  if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;

  // 4. Classes and the per-meta-state arrays.
  if ((status = ClassifyHmmLevels(ws, mk)) != kHmmOk) return status;
  if ((status = AllocMetaStateArrays(ws, n, p)) != kHmmOk) return status;
  const std::int64_t M = ws->metaStateCount;
  for (std::int64_t m = 0; m < M; ++m) ws->sigmas[m] = mk->backgroundStd;
  // Meta-states by current state, in ascending order, for the passes.
  for (std::int32_t i = 0; i < n; ++i) ws->stateMemberFirst[i + 1] = ws->stateMemberFirst[i] + ws->currentStateCount[i];
  for (std::int32_t i = 0; i < n; ++i) ws->currentStateCount[i] = 0;
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t i = ws->metaStates[m * ws->window];
    ws->stateMembers[ws->stateMemberFirst[i] + ws->currentStateCount[i]++] = static_cast<std::int32_t>(m);
  }
  if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;

  // 5. Continuous time model.
  if (est->continuousTime != 0) {
    ws->kernel = BuildStepKernel(ws->excessFlag != 0, ws->window, 1);
    if (!ws->kernel) return kHmmNoMemory;
    HmmContinuousTables* tables = nullptr;
    if (BuildContinuousTimeTables(ws->kernel, &tables, ws->window, ws->metaStateCount, mk->levels,
                                  ws->metaStates, ws->levelClass, ws->levelClassCount) != 0) {
      return kHmmNoMemory;
    }
    ws->continuous = tables;
  }

  // 6. Forward-backward buffers and statistics slots.
  if ((status = EnsurePassCapacity(est)) != kHmmOk) return status;
  if ((status = PollEstimatorProgress(est)) != kHmmOk) return status;

  // 7. Make sure the M-step's per-meta-state work can be had. (The passes
  // hold no per-sample arrays beyond the samples and the checkpoints, and
  // everything they need was made in step 6.)
  double* probe = HmmAllocDoubles(4 * M * ws->window);
  if (!probe) return kHmmNoMemory;
  HmmFreeArray(probe);
  return kHmmOk;
}

// ------------------------------------------------------------ emission model

HmmStatus PrepareEmIteration(HmmEstimator* est) {
  HmmWorkspace* ws = est->workspace;
  HmmMarkovParameters* mk = est->markov;
  const std::int32_t n = mk->stateCount;
  const std::int64_t M = ws->metaStateCount;
  const std::int32_t P = ws->window;
  const std::int32_t p = P - 1;
  const bool ct = est->continuousTime != 0;

  // 1. Per-sample parameters and the values the convergence test compares with.
  HmmStatus status = LoadMarkovParameters(mk, est->model, est->samplingInterval);
  if (status != kHmmOk) return status;
  for (std::int32_t r = 0; r <= p; ++r) {
    if (!std::isfinite(mk->autocovariance[r])) return kHmmSingular;
  }
  CopyMatrix(ws->previousTransitions, mk->transitions, n, n);
  std::memcpy(ws->previousLevels, mk->levels, sizeof(double) * n);
  std::memcpy(ws->previousArCoefficients, mk->arCoefficients, sizeof(double) * p);
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* s = ws->metaStates + m * P;
    ws->stepProbability[m] = mk->transitions[s[1]][s[0]];
  }

  // 2. Mean rows.
  for (std::int64_t m = 0; m < M; ++m) {
    const std::int32_t* s = ws->metaStates + m * P;
    double* v = ws->meanRows + m * P;
    if (ct) {
      const double* w = ws->continuous->stepWeights;
      for (std::int32_t k = 0; k < P; ++k) {
        double sum = 0.0;
        for (std::int32_t j = 0; j < P; ++j) sum += w[k * P + j] * mk->levels[s[j]];
        v[k] = sum;
      }
    } else {
      for (std::int32_t k = 0; k < P; ++k) v[k] = mk->levels[s[k]];
    }
  }

  // 3. Noise classes; in continuous time the jump covariances.
  if (ct) {
    // Windows of one noise class share one filter, and the jump class is part
    // of the noise class. Steps that were equal under the starting levels
    // (evenly spaced levels) part as soon as the levels are re-estimated, so
    // the classes follow the levels of this iteration.
    if (ClassifyJumpPatterns(ws->continuous, mk->levels, ws->metaStates) != 0) return kHmmNoMemory;
    BuildJumpCovariance(ws->continuous, mk->levels, ws->metaStates);
  }
  if ((status = ClassifyHmmNoise(est)) != kHmmOk) return status;
  if (ws->excessFlag && p > kHmmMaxLevinsonOrder) return kHmmNoMemory;
  // Excess noise set by the caller after a preparation without it needs the
  // kernel noise matrices that the preparation did not make.
  if (ct && ws->excessFlag && EnsureKernelNoiseMatrices(ws->kernel) != 0) return kHmmNoMemory;

  // 4. Filters and innovation standard deviations.
  status = ComputeMetaStateFilters(est);
  if (status == kHmmNoMemory) return status;

  // 5. Filtered means, and the per-class and per-group copies the passes read.
  for (std::int64_t m = 0; m < M; ++m)
    ws->filteredMeans[m] = DotProduct(ws->filters + m * P, ws->meanRows + m * P, P);
  if (ct) ProjectLevelDesign(ws->continuous, ws->filters);
  for (std::int32_t e = 0; e < ws->meanClassCount; ++e) {
    const std::int64_t m = ws->meanClassFirst[e];
    for (std::int32_t k = 0; k < P; ++k)
      ws->classFilters[static_cast<std::int64_t>(e) * P + k] = static_cast<float>(ws->filters[m * P + k]);
    ws->classMeans[e] = ws->filteredMeans[m];
    ws->classSigmas[e] = ws->sigmas[m];
    ws->classInvSigmas[e] = 1.0 / ws->sigmas[m];
  }
  const std::int32_t E = ws->meanClassCount;
  for (std::int32_t e = 0; e < E; ++e)
    for (std::int32_t k = 0; k < P; ++k)
      ws->classTaps[static_cast<std::int64_t>(k) * E + e] = ws->classFilters[static_cast<std::int64_t>(e) * P + k];

  // 6. Clear the accumulators.
  std::memset(ws->weightSum, 0, sizeof(double) * M);
  std::memset(ws->errorSum, 0, sizeof(double) * M);
  std::memset(ws->squareSum, 0, sizeof(double) * M);
  std::memset(ws->lagProducts, 0, sizeof(double) * M * p * p);
  std::memset(ws->lagCross, 0, sizeof(double) * M * p);
  std::memset(ws->levelCorrection, 0, sizeof(double) * M);
  mk->logLikelihood = 0.0;
  return status;
}
