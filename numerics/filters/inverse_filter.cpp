/*
 * Designs FIR taps by dividing the spectrum of a target response by that of the recording and
 * returning to the time domain. Both builders then share one path: a four times finer kernel from
 * InterpolatedKernel, a taper, a cut around the centroid, resampling to the data spacing and
 * normalisation. They differ in the response, which is either a measured step that is differenced,
 * padded, trimmed and centred, or a Bessel model evaluated on the frequency grid. ComputeCentroid
 * rescales its array at each call, which leaves the shape of the taps alone because
 * StoreNormalisedTaps fixes the scale last.
 */
#include "numerics/filters/inverse_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "numerics/filters/fft.h"
#include "numerics/linalg/matrix.h"
#include "numerics/linalg/vector.h"

namespace {

constexpr double kPi7 = 3.1415926;  // the taper and sinc-correction constant

// An owned f64 work array from the global pool, zero-filled.
class Work {
 public:
  Work() = default;
  // Copying is disabled because two objects holding the same p_ would both free it. Swap is how a
  // finished array is handed to a longer-lived object.
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
  ~Work() { FreeVector(p_); }
  // The earlier block is released first, so its contents are gone even if the new request fails;
  // the object is then empty with size 0. The range is checked before the cast to 32 bits could
  // cut the length.
  bool Alloc(std::int64_t n) {
    FreeVector(p_);
    p_ = nullptr;
    n_ = 0;
    if (n < 0 || n > std::numeric_limits<std::int32_t>::max() - 1) return false;
    p_ = AllocVector(static_cast<std::int32_t>(n));
    if (p_) n_ = n;
    return p_ != nullptr;
  }
  void Swap(Work& other) {
    std::swap(p_, other.p_);
    std::swap(n_, other.n_);
  }
  double* data() { return p_; }
  double& operator[](std::int64_t i) { return p_[i]; }
  std::int64_t size() const { return n_; }

 private:
  double* p_ = nullptr;
  std::int64_t n_ = 0;
};

// Scales a whole array by one factor rounded to single precision.
void ScaleArray(double* x, std::int64_t n, double factor) {
  ScaleShiftVector(x, x, static_cast<std::int32_t>(n), factor, 0.0);
}

std::int64_t Round(double x) { return ToNearestInteger(x); }

// The lower bound also rejects the 0 that NextPowerOfTwo returns for an oversized request.
bool SizeOk(std::int64_t n) { return n >= 1 && n <= kInverseFilterMaxLength; }

// Q_k = A_k / B_k in place in a, 0 where B is within 0.001 of zero in both parts.
void DivideSpectra(double* a, const double* b, std::int64_t bins) {
  for (std::int64_t k = 0; k < bins; ++k) DivideComplex(&a[2 * k], &a[2 * k + 1], b[2 * k], b[2 * k + 1]);
}

// Writes the taps as f32, normalised to unit sum. false when the sum vanishes.
bool StoreNormalisedTaps(const double* kernel, std::int64_t available, std::int64_t start,
                         std::int64_t count, float* taps) {
  float sum = 0.0f;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t j = start + i;
    // Positions outside the kernel become zero taps, so the caller may pass a start and count that
    // overhang it.
    taps[i] = (j >= 0 && j < available) ? static_cast<float>(kernel[j]) : 0.0f;
    sum += taps[i];
  }
  // A NaN sum passes the first test because NaN != 0 is true, so the finite check is needed as
  // well. On failure the taps have already been overwritten with unscaled values, and callers must
  // go by the status or the tap count.
  if (!(sum != 0.0f) || !std::isfinite(sum)) return false;
  const float factor = 1.0f / sum;
  for (std::int64_t i = 0; i < count; ++i) taps[i] *= factor;
  return true;
}

// e[i] = q[c + i - half + 1] for i < 2*half, indexes taken around the period
// of q (the result of an inverse transform is periodic).
void CutAroundCentre(double* e, const double* q, std::int64_t qLength, std::int64_t c, std::int64_t half) {
  for (std::int64_t i = 0; i < 2 * half; ++i) {
    // The centre q[c] lands at e[half - 1]. With qLength = 16, c = 2 and half = 4 the first index
    // is -1; % keeps the negative sign in C++, so one period is added and q[15] is read.
    std::int64_t j = (c + i - half + 1) % qLength;
    if (j < 0) j += qLength;
    e[i] = q[j];
  }
}

}  // namespace

bool ComputeCentroid(double* x, std::int64_t length, double* mu, double* sigma) {
  const double sum = SumAbsVector(x, static_cast<std::int32_t>(length));
  // Written as a negated comparison so that a NaN sum is refused too.
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;
  ScaleArray(x, length, 1.0 / sum);
  // Weights are |x|, so negative lobes count towards the position instead of cancelling it. For
  // {0, 1, -1, 0} the weights are 0.5 at 1 and 2, giving mu = 1.5, m2 = 2.5 and sigma = 0.5. The
  // variance is clamped at 0 because rounding can push it slightly below for a single narrow peak.
  double m1 = 0.0, m2 = 0.0;
  for (std::int64_t k = 0; k < length; ++k) {
    const double w = std::fabs(x[k]);
    const double kd = static_cast<double>(k);
    m1 += kd * w;
    m2 += kd * kd * w;
  }
  *mu = m1;
  *sigma = std::sqrt(std::max(0.0, m2 - m1 * m1));
  return true;
}

int RotateVectorRight(double* x, std::int64_t shift, std::int64_t length) {
  if (length < 1) return 0;
  const std::int64_t k = shift % length;
  if (k < 1) return 0;
  // The rotation reads from a copy, since writing x in place would overwrite points that have not
  // been moved yet.
  Work copy;
  if (!copy.Alloc(length)) return 4;
  for (std::int64_t i = 0; i < length; ++i) copy[i] = x[i];
  for (std::int64_t i = 0; i < length; ++i) x[(i + k) % length] = copy[i];
  return 0;
}

void BuildTaperWindow(double* window, std::int64_t lo, std::int64_t hi, std::int64_t ramp,
                      std::int64_t length) {
  // The bound is inclusive: the window must have room for length + 1 values.
  for (std::int64_t j = 0; j <= length; ++j) window[j] = 0.0;
  for (std::int64_t j = std::max<std::int64_t>(lo, 0); j <= std::min(hi, length); ++j) window[j] = 1.0;
  // The weight falls from 1 at lo towards 0 at lo - ramp. With ramp = 4 the three points get about
  // 0.85, 0.5 and 0.15; a ramp of 0 or 1 leaves a hard edge.
  for (std::int64_t k = 1; k <= ramp - 1; ++k) {
    const std::int64_t j = lo - k;
    if (j < 0) break;
    if (j <= length) window[j] = (1.0 + std::cos(static_cast<double>(k) * kPi7 / static_cast<double>(ramp))) / 2.0;
  }
  // Limits the upper ramp to index length - 1 when hi lies close to the end.
  const std::int64_t upper = std::min(ramp, length - hi) - 1;
  for (std::int64_t k = 1; k <= upper; ++k) {
    const std::int64_t j = hi + k;
    if (j >= 0 && j <= length)
      window[j] = (1.0 + std::cos(static_cast<double>(k) * kPi7 / static_cast<double>(ramp))) / 2.0;
  }
}

int TaperAroundCentre(double* x, std::int64_t length, double centre, double halfWidth) {
  // The flat part spans centre plus or minus halfWidth and the ramps lie outside it, so the window
  // reaches about twice halfWidth to each side. For length 1024, centre 512 and halfWidth 100,
  // ones cover 412 to 612 and the weight is 0.5 at 362 and 662. The ramp is held to a quarter of
  // the length.
  const std::int64_t lo = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(centre - halfWidth)), 0);
  const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + halfWidth)), length);
  const std::int64_t ramp = std::min<std::int64_t>(Round(halfWidth), length / 4);
  Work window;
  if (!window.Alloc(length)) return 4;  // length + 1 values
  BuildTaperWindow(window.data(), lo, hi, ramp, length);
  for (std::int64_t j = 0; j < length; ++j) x[j] *= window[j];
  return 0;
}

void ComputeSincCorrection(double* c, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) {
    // Bins in the upper half stand for negative frequencies, so they are measured from n
    // downwards: for n = 8, bin 6 is -2.
    const std::int64_t kk = k < n / 2 ? k : k - n;
    // Bin 0 uses a small nonzero argument to avoid 0 / 0; the result differs from 1 by less than
    // 2e-7.
    const double x = k == 0 ? 0.001 : static_cast<double>(kk) * kPi7 / static_cast<double>(n);
    c[k] = std::sin(x) / x;
  }
}

void ZeroPadSpectrum(double* out, const double* in, std::int64_t factor, std::int64_t inDoubles) {
  const std::int64_t n = inDoubles / 2;
  const std::int64_t big = factor * n;
  for (std::int64_t i = 0; i < 2 * big; ++i) out[i] = 0.0;
  for (std::int64_t b = 0; b < n / 2; ++b) {
    out[2 * b] = in[2 * b];
    out[2 * b + 1] = in[2 * b + 1];
  }
  // Negative frequencies move to the end of the longer spectrum and zeros fill the gap. For n = 8
  // and factor 4, bins 5 to 7 go to 29 to 31 while bins 0 to 3 stay, so the inverse transform
  // yields the same signal on a four times finer grid.
  for (std::int64_t b = n / 2 + 1; b < n; ++b) {
    const std::int64_t to = big - n + b;
    out[2 * to] = in[2 * b];
    out[2 * to + 1] = in[2 * b + 1];
  }
  // The middle bin is dropped; only its imaginary part (zero for the real
  // signals designed here) is carried to the first bin of the upper half.
  if (n >= 2) out[2 * (big - n / 2) + 1] = in[2 * (n / 2) + 1];
}

void ResampleLinear(double* out, const double* in, std::int64_t inLength, std::int64_t count, double step) {
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) * step;
    const std::int64_t j = static_cast<std::int64_t>(std::floor(x));
    // Interpolation needs in[j + 1], so the last input point already takes the constant branch.
    if (j >= inLength - 1) {
      out[i] = inLength > 0 ? in[inLength - 1] : 0.0;
    } else {
      out[i] = in[j] + (x - static_cast<double>(j)) * (in[j + 1] - in[j]);
    }
  }
}

void FillInverseFilterTarget(double* t, std::int64_t n, double f) {
  const std::int64_t half = n / 2;
  for (std::int64_t j = 0; j < n; ++j) {
    const double k = static_cast<double>(j - half);
    const double x = 6.2831852 * f * k;
    // At lag 0 the quotient would be 0 / 0; the series gives the limit 1 there and agrees with it
    // closely for tiny x.
    const double sinc = std::fabs(x) <= 0.001 ? 1.0 - x * x / 6.0 : std::sin(x) / x;
    t[j] = sinc * std::exp(-(f * k) * (f * k) / 2.0);
  }
  ScaleArray(t, n, 1.0 / SumVector(t, static_cast<std::int32_t>(n)));
  // A second pass removes most of the error that the single-precision factor of the first one
  // leaves in the sum. Unit sum means a gain of 1 at zero frequency.
  ScaleArray(t, n, 1.0 / SumVector(t, static_cast<std::int32_t>(n)));
  // Lag 0 to index 0: a right rotation by n/2 of an n-point array.
  for (std::int64_t j = 0; j < half; ++j) std::swap(t[j], t[j + half]);
  if (n % 2 == 1) {
    // Odd lengths never occur (the designs use powers of two); rotate the slow way.
    RotateVectorRight(t, 1, n);
  }
}

namespace {

// Multiplies second-order sections 1 / (1 + a s + b s^2) at s = i omega. Each reciprocal is the
// conjugate over the squared magnitude d, which cannot be 0 because the a values in the tables are
// positive. At omega = 0 the product is 1.
void EvaluateBesselFactors(double omega, const double (*factors)[2], int count, double* re, double* im) {
  double pr = 1.0, pi = 0.0;
  for (int f = 0; f < count; ++f) {
    const double a = factors[f][0], b = factors[f][1];
    const double fr = 1.0 - b * omega * omega, fi = a * omega;
    const double d = fr * fr + fi * fi;
    MultiplyComplex(&pr, &pi, fr / d, -fi / d);
  }
  *re = pr;
  *im = pi;
}

// Rows are {a, b} of one section, scaled so that omega = 1 is the -3 dB point: there the two
// sections have d of about 2.056 and 0.973, whose product 2.0 gives a magnitude of 0.707.
constexpr double kBessel4[2][2] = {{1.3397, 0.4889}, {0.7743, 0.3890}};
constexpr double kBessel8[4][2] = {{1.1112, 0.3162}, {0.9754, 0.2979}, {0.7202, 0.2621}, {0.3728, 0.2087}};

}  // namespace

void EvaluateBessel4Response(double omega, double* re, double* im) {
  EvaluateBesselFactors(omega, kBessel4, 2, re, im);
}

void EvaluateBessel8Response(double omega, double* re, double* im) {
  EvaluateBesselFactors(omega, kBessel8, 4, re, im);
}

void FillBesselResponse(double* h, std::int64_t n, double f, std::int32_t poles) {
  for (std::int64_t k = 0; k <= n / 2; ++k) {
    const double omega = static_cast<double>(k) * f / static_cast<double>(n);
    if (poles == 4) {
      EvaluateBessel4Response(omega, &h[2 * k], &h[2 * k + 1]);
    } else {
      EvaluateBessel8Response(omega, &h[2 * k], &h[2 * k + 1]);
    }
    // The conjugate matches the forward transform's positive exponent; without it the model's
    // delay would come out as an advance.
    h[2 * k + 1] = -h[2 * k + 1];
  }
  // Mirrored conjugates make the spectrum that of a real signal. The source bins n - k lie below n
  // / 2 and are filled by the loop above.
  for (std::int64_t k = n / 2 + 1; k < n; ++k) {
    h[2 * k] = h[2 * (n - k)];
    h[2 * k + 1] = -h[2 * (n - k) + 1];
  }
}

namespace {

// Shared tail of both designs: q = IFFT(pad4(Q)) / (4n), real parts, into q (4n values).
bool InterpolatedKernel(double* spectrum, std::int64_t n, Work* q) {
  Work padded;
  // Complex points take two doubles, so 4n padded points need 8n values while their real parts
  // need 4n.
  if (!padded.Alloc(8 * n) || !q->Alloc(4 * n)) return false;
  ZeroPadSpectrum(padded.data(), spectrum, 4, 2 * n);
  TransformFourierRadix2(padded.data(), 4 * n, -1);
  ScaleArray(padded.data(), 8 * n, 1.0 / static_cast<double>(4 * n));
  CopyComplexRealParts(q->data(), padded.data(), 4 * n);
  return true;
}

}  // namespace

int BuildInverseFilterFromStep(const float* step, std::int32_t n, double r, std::int32_t m,
                               std::int32_t* tapCount, float* taps) {
  *tapCount = 0;
  if (!step || !taps || n < 2 || !(r >= 1.0) || !std::isfinite(r) || m < 1) return kInverseFilterFailed;
  // Shortest design, in step-response points: it sets the kernel length,
  // n / (2 r) taps. 128 r m gives 64 m taps, as many as the Bessel design's
  // 16 m poles for 4 poles; a quarter of it leaves a kernel too short to
  // invert a 4-pole recording at 10 samples per bandwidth period (the step
  // then misses the target by 6 %, 35 % with 8 poles). Capped at 2048 r so
  // that the kernel still fits the 1024-tap buffer for large decimations.
  // A decimation whose target needs more than the buffer even at the
  // shortest length (16 m taps) is refused.
  if (16.0 * static_cast<double>(m) > kInverseFilterTapCapacity) return kInverseFilterFailed;
  // For r = 4 and m = 1 this gives 512 points, hence 512 / (2 * 4) = 64 taps. The size is compared
  // as a double, before the conversion to an integer.
  const double mDouble = r * std::min(128.0 * static_cast<double>(m), 2048.0);
  if (!(mDouble <= static_cast<double>(kInverseFilterMaxLength))) return kInverseFilterFailed;
  const std::int64_t minLength = Round(mDouble);

  // Impulse response and its centroid; a flat step has none.
  Work h;
  if (!h.Alloc(n)) return kInverseFilterFailed;
  std::int64_t len = n;
  // The first point has no predecessor to subtract, so its difference is set to 0.
  h[0] = 0.0;
  for (std::int64_t i = 1; i < len; ++i) h[i] = static_cast<double>(step[i]) - static_cast<double>(step[i - 1]);
  double mu = 0, sigma = 0;
  if (!ComputeCentroid(h.data(), len, &mu, &sigma)) return kInverseFilterFailed;

  // Pad to a power of two long enough for the response and the target.
  {
    const std::int64_t lo = static_cast<std::int64_t>(std::floor(mu - 3 * sigma));
    const std::int64_t hi = static_cast<std::int64_t>(std::ceil(mu + 3 * sigma));
    const std::int64_t p = NextPowerOfTwo(std::max(hi - lo, minLength));
    const std::int64_t q = NextPowerOfTwo(len);
    if (!SizeOk(p) || !SizeOk(q)) return kInverseFilterFailed;
    // From here on len is a power of two no smaller than minLength, which the transforms rely on.
    // Padding is skipped only when the array already meets both conditions.
    if (!(len >= p && len == q)) {
      const std::int64_t big = std::max(p, q);
      Work g;
      if (!g.Alloc(big)) return kInverseFilterFailed;
      // Centroid to the middle; points that would land outside are dropped.
      const std::int64_t offset = big / 2 - static_cast<std::int64_t>(std::floor(mu));
      for (std::int64_t i = 0; i < len; ++i) {
        const std::int64_t to = offset + i;
        if (to >= 0 && to < big) g[to] = h[i];
      }
      h.Swap(g);
      len = big;
      if (!ComputeCentroid(h.data(), len, &mu, &sigma)) return kInverseFilterFailed;
    }
  }

  // Trim to the response's support (plus its taper), but never below M.
  {
    const std::int64_t lo = static_cast<std::int64_t>(std::floor(mu - 3 * sigma));
    const std::int64_t hi = static_cast<std::int64_t>(std::ceil(mu + 3 * sigma));
    // A support that reaches beyond the array is left untrimmed.
    if (!(lo < 0 || hi > len)) {
      const std::int64_t p = NextPowerOfTwo(hi - lo + 2);
      if (!SizeOk(p)) return kInverseFilterFailed;
      // Centres the support in the new array. For lo = 500 and hi = 530, p is 32 and s1 is 500, so
      // h[500..530] goes to w[0..30].
      const std::int64_t s1 = (lo + hi - p) / 2 + 1;
      Work w;
      if (!w.Alloc(p)) return kInverseFilterFailed;
      // hi may equal len, so the index is tested against the array end before reading h.
      for (std::int64_t j = lo; j <= hi; ++j)
        if (j < len && j - s1 >= 0 && j - s1 < p) w[j - s1] = h[j];
      double mu2 = 0, sigma2 = 0;
      if (!ComputeCentroid(w.data(), p, &mu2, &sigma2)) return kInverseFilterFailed;
      if (TaperAroundCentre(w.data(), p, mu2, 3 * sigma2) != 0) return kInverseFilterFailed;
      if (!ComputeCentroid(w.data(), p, &mu2, &sigma2)) return kInverseFilterFailed;
      const std::int64_t lo2 = static_cast<std::int64_t>(std::floor(mu2 - 3 * sigma2));
      const std::int64_t hi2 = static_cast<std::int64_t>(std::ceil(mu2 + 3 * sigma2));
      const std::int64_t s2 = (lo2 + hi2 - p) / 2 + 1;
      // The tapered copy served only to measure a centroid less disturbed by noise in the tails.
      // The window is now refilled from the untapered h, with s1 turning an index of w back into
      // one of h.
      for (std::int64_t i = 0; i < p; ++i) w[i] = 0.0;
      for (std::int64_t j = lo2; j <= hi2; ++j) {
        const std::int64_t from = j + s1, to = j - s2;
        if (from >= 0 && from < len && to >= 0 && to < p) w[to] = h[from];
      }
      if (p >= minLength) {
        h.Swap(w);
        len = p;
      } else {
        const std::int64_t p2 = NextPowerOfTwo(minLength);
        if (!SizeOk(p2)) return kInverseFilterFailed;
        const std::int64_t s3 = (lo2 + hi2 - p2) / 2 - s2;
        Work g;
        if (!g.Alloc(p2)) return kInverseFilterFailed;
        for (std::int64_t j = lo2; j <= hi2; ++j) {
          const std::int64_t from = j - s2, to = j - s3;
          if (from >= 0 && from < p && to >= 0 && to < p2) g[to] = w[from];
        }
        h.Swap(g);
        len = p2;
      }
    }
  }

  // Centre, taper and rotate the response so that its centroid sits near the middle.
  if (!ComputeCentroid(h.data(), len, &mu, &sigma)) return kInverseFilterFailed;
  // Tapering precedes the rotation so that the tails are already faded when the ends of the array
  // wrap round.
  if (TaperAroundCentre(h.data(), len, mu, 4 * sigma) != 0) return kInverseFilterFailed;
  // With len = 1024 and mu = 400.2 the shift is 111, which puts the centroid at 511.2. Dividing by
  // a response delayed by about len / 2 advances the kernel by as much, so it appears near the
  // middle of the period, away from the wrap.
  if (RotateVectorRight(h.data(), Round(static_cast<double>(len) / 2 - mu - 1), len) != 0)
    return kInverseFilterFailed;

  Work s, t, c;
  if (!s.Alloc(2 * len) || !t.Alloc(2 * len) || !c.Alloc(len)) return kInverseFilterFailed;
  CopyRealToComplex(s.data(), h.data(), len);
  TransformFourierRadix2(s.data(), len, 1);
  {
    Work target;
    if (!target.Alloc(len)) return kInverseFilterFailed;
    // The cut-off is given in cycles per step point: m * r step points make one decimated sample.
    FillInverseFilterTarget(target.data(), len, 0.4 / (static_cast<double>(m) * r));
    CopyRealToComplex(t.data(), target.data(), len);
  }
  TransformFourierRadix2(t.data(), len, 1);
  ComputeSincCorrection(c.data(), len);
  // A difference of neighbouring step points is the impulse response averaged over one interval,
  // which multiplies its spectrum by sin(x) / x. Giving the target the same factor cancels it in
  // the quotient.
  for (std::int64_t k = 0; k < len; ++k) {
    const double factor = static_cast<float>(c[k]);
    t[2 * k] *= factor;
    t[2 * k + 1] *= factor;
  }
  DivideSpectra(t.data(), s.data(), len);

  Work q;
  if (!InterpolatedKernel(t.data(), len, &q)) return kInverseFilterFailed;
  if (!ComputeCentroid(q.data(), 4 * len, &mu, &sigma)) return kInverseFilterFailed;
  // Flat for len / 2 points each side and ramped over another len / 2, the window is nonzero over
  // about 2 * len points, the stretch that CutAroundCentre then takes.
  if (TaperAroundCentre(q.data(), 4 * len, mu, static_cast<double>(len) / 2) != 0) return kInverseFilterFailed;
  Work e;
  if (!e.Alloc(2 * len)) return kInverseFilterFailed;
  CutAroundCentre(e.data(), q.data(), 4 * len, Round(mu), len);

  // The cut holds 2 * len points at four per step point, so a tap every 4 * r of them gives len /
  // (2 * r) taps. A long response can raise len above the minimum, hence the check against the
  // buffer.
  const double countDouble = std::floor(static_cast<double>(len) / (2.0 * r));
  if (!(countDouble >= 1.0) || countDouble > kInverseFilterTapCapacity) return kInverseFilterFailed;
  const auto count = static_cast<std::int64_t>(countDouble);
  Work kernel;
  if (!kernel.Alloc(count)) return kInverseFilterFailed;
  ResampleLinear(kernel.data(), e.data(), 2 * len, count, 4.0 * r);
  if (!StoreNormalisedTaps(kernel.data(), count, 0, count, taps)) return kInverseFilterFailed;
  *tapCount = static_cast<std::int32_t>(count);
  return kInverseFilterOk;
}

int BuildInverseFilterFromBessel(std::int32_t m, double s, std::int32_t poles, std::int32_t* tapCount,
                                 float* taps) {
  *tapCount = 0;
  if (!taps || m < 1 || !(s > 0.0) || !std::isfinite(s)) return kInverseFilterFailed;
  const std::int64_t poleCount = poles == 4 ? 4 : 8;
  // The product is formed in 64 bits, as a large m would overflow 32. The limit is itself a power
  // of two, so rounding up afterwards cannot exceed it.
  const std::int64_t designLength = 128 * static_cast<std::int64_t>(m) * poleCount;
  if (designLength > kInverseFilterMaxLength) return kInverseFilterFailed;
  // The transform needs a power of two; for decimations that are not one the
  // design grid is made finer (the frequency spacing F/N shrinks, nothing else).
  const std::int64_t n = NextPowerOfTwo(designLength);
  // The design grid has four points per data sample, so its sampling rate is 4 * s in units of the
  // bandwidth.
  const double fine = 4.0 * s;

  Work h, t;
  if (!h.Alloc(2 * n) || !t.Alloc(2 * n)) return kInverseFilterFailed;
  FillBesselResponse(h.data(), n, fine, poles);
  {
    Work target;
    if (!target.Alloc(n)) return kInverseFilterFailed;
    FillInverseFilterTarget(target.data(), n, 0.4 / (4.0 * static_cast<double>(m)));
    CopyRealToComplex(t.data(), target.data(), n);
  }
  TransformFourierRadix2(t.data(), n, 1);
  DivideSpectra(t.data(), h.data(), n);

  Work r;
  if (!InterpolatedKernel(t.data(), n, &r)) return kInverseFilterFailed;
  const std::int64_t rl = 4 * n;
  double mu = 0, sigma = 0;
  // The target has lag 0 at index 0, so the kernel straddles the ends of the period. Half a turn
  // brings it together first; a centroid taken across the wrap would be meaningless. The next
  // rotation then moves the centroid to 2 * n.
  if (RotateVectorRight(r.data(), 2 * n, rl) != 0) return kInverseFilterFailed;
  if (!ComputeCentroid(r.data(), rl, &mu, &sigma)) return kInverseFilterFailed;
  if (RotateVectorRight(r.data(), static_cast<std::int64_t>(std::floor(2.0 * static_cast<double>(n) - mu)), rl) != 0)
    return kInverseFilterFailed;
  if (!ComputeCentroid(r.data(), rl, &mu, &sigma)) return kInverseFilterFailed;
  if (TaperAroundCentre(r.data(), rl, mu, static_cast<double>(n) / 2) != 0) return kInverseFilterFailed;
  // The second pass squares the ramp weights, 0.5 becoming 0.25, and leaves the flat part as it
  // is.
  if (TaperAroundCentre(r.data(), rl, mu, static_cast<double>(n) / 2) != 0) return kInverseFilterFailed;
  Work e;
  if (!e.Alloc(2 * n)) return kInverseFilterFailed;
  CutAroundCentre(e.data(), r.data(), rl, Round(mu), n);

  // Four design points per sample times the fourfold interpolation make 16 fine points per tap, so
  // 2 * n points give n / 8 taps. For m = 1 and 4 poles, n = 512 yields 64.
  const std::int64_t count0 = n / 8;
  Work kernel;
  if (!kernel.Alloc(count0)) return kInverseFilterFailed;
  ResampleLinear(kernel.data(), e.data(), 2 * n, count0, 16.0);
  if (!ComputeCentroid(kernel.data(), count0, &mu, &sigma)) return kInverseFilterFailed;
  std::int64_t count = count0, start = 0;
  if (mu - 6 * sigma > 0 && std::ceil(mu + 6 * sigma) < static_cast<double>(n)) {
    // Keeps six sigma to each side: mu = 32 and sigma = 2 give 24 taps starting at 20. A very
    // small sigma can bring the count to 0, which is refused below.
    count = static_cast<std::int64_t>(12 * sigma);
    start = static_cast<std::int64_t>(std::floor(mu - 6 * sigma));
  }
  if (count < 1 || count > kInverseFilterTapCapacity) return kInverseFilterFailed;
  if (!StoreNormalisedTaps(kernel.data(), count0, start, count, taps)) return kInverseFilterFailed;
  *tapCount = static_cast<std::int32_t>(count);
  return kInverseFilterOk;
}

void DesignInverseFilterFromStep(const float* step, std::int32_t n, double r, std::int32_t m,
                                 float* taps, std::int32_t* tapCount) {
  std::int32_t count = 0;
  // The builder takes its last two arguments in the opposite order to this function. The local
  // count makes sure that a failure reports 0 taps.
  if (BuildInverseFilterFromStep(step, n, r, m, &count, taps) != kInverseFilterOk) count = 0;
  *tapCount = count;
}

int DesignInverseFilterFromBessel(std::int32_t poles, double s, std::int32_t m, float* taps,
                                  std::int32_t* tapCount) {
  std::int32_t count = 0;
  // Argument order differs from this function's own: m comes first and poles third.
  const int status = BuildInverseFilterFromBessel(m, s, poles, &count, taps);
  *tapCount = status == kInverseFilterOk ? count : 0;
  return status == kInverseFilterOk ? kInverseFilterOk : kInverseFilterFailed;
}
