// The low-pass kernel through which the continuous time model sees the
// channel, its step response, and the tables derived from them. The kernel
// functions are shared with the simulator and the inverse-filter design.
#pragma once

#include <cstdint>

// sin(u)/u, or its series 1 - u^2/6 for |u| <= 0.001.
double EvaluateSinc(double u);
// Gaussian-windowed sinc for cut-off f (cycles per step) and window scale s.
double EvaluateKernel(double x, double cutoff, double scale);
// 8 s / f truncated, or 10000 when s / f reaches 2500 (or is not a number).
std::int32_t ComputeKernelHalfLength(double cutoff, double scale);
// kernel[x + h] = EvaluateKernel(x) for x = -h .. h-1, normalised to unit sum
// (the normalising factor applied in single precision).
void FillWindowedSincKernel(double* kernel, double cutoff, double scale, std::int32_t halfLength);
// out[i] = in[0] + .. + in[i]; out may be in.
void CumulateVector(double* out, const double* in, std::int32_t n);
// out[i] = sum over j < taps of in[i * stride + j] * coefficients[j], in single precision.
void FilterFloatsFir(float* out, const float* in, std::int32_t count, std::int32_t stride,
                     const double* coefficients, std::int32_t taps);

// The engine's kernel at 256 sub-steps per sample.
struct HmmStepKernel {
  double* stepTable;        // running sum of the kernel
  double* kernel;           // unit sum
  std::int32_t length;      // L = 10240
  std::int32_t oversampling;  // 256
  float startOffset;        // -20 samples
  std::int32_t delay;       // 1 sample
  std::int32_t window;      // P
  double* noiseMatrices;    // P matrices P x P (null unless asked for), [r][k][l]
};

// Null when memory runs out.
HmmStepKernel* BuildStepKernel(bool withNoiseMatrices, std::int32_t window, std::int32_t delay);
void FreeStepKernel(HmmStepKernel* kernel);
// Makes the kernel noise matrices when the kernel was built without them
// (excess noise that appears after the preparation). 0 or 4.
std::int32_t EnsureKernelNoiseMatrices(HmmStepKernel* kernel);
// 0 or 4.
std::int32_t ComputeKernelNoiseMatrices(double* matrices, std::int32_t window, const double* kernel,
                                        std::int32_t length, std::int32_t oversampling,
                                        std::int32_t delay);

// The step response at sub-step resolution over 4 P sample intervals
// (4 P x 256 values), from 2 P samples before the kernel centre.
void BuildSubStepResponse(const HmmStepKernel* kernel, std::int32_t window, double* out);

// Tables of the continuous time model, built once per preparation.
struct HmmContinuousTables {
  std::int32_t window;          // P
  std::int32_t metaStateCount;  // M
  std::int32_t levelClassCount; // Nc
  double* stepWeights;          // W, P x P: row k = sample k back, column j = state j back
  double* jumpNoise;            // G_0 .. G_(p-1), p matrices P x P
  std::int32_t* jumpClass;      // M
  std::int32_t jumpClassCount;
  double* jumpCovariance;       // M x P x P (per iteration)
  double* levelDesign;          // M x P x Nc
  double* filteredDesign;       // M x Nc (per iteration)
};

// 0 or 4. metaStates: M rows of P states; levelClass: class of every state.
std::int32_t BuildContinuousTimeTables(const HmmStepKernel* kernel, HmmContinuousTables** tables,
                                       std::int32_t window, std::int32_t metaStateCount,
                                       const double* levels, const std::int32_t* metaStates,
                                       const std::int32_t* levelClass,
                                       std::int32_t levelClassCount);
void FreeContinuousTables(HmmContinuousTables* tables);
// Jump class of every meta-state from its level steps |level(m_k) - level(m_(k+1))|
// under the given levels. 0 or 4.
std::int32_t ClassifyJumpPatterns(HmmContinuousTables* tables, const double* levels,
                                  const std::int32_t* metaStates);
// J_m = sum over k < p of (level(m_k) - level(m_(k+1)))^2 G_k for every meta-state.
void BuildJumpCovariance(HmmContinuousTables* tables, const double* levels,
                         const std::int32_t* metaStates);
// d_m[c] = sum over k of x_m[k] D_m[k][c] for every meta-state.
void ProjectLevelDesign(HmmContinuousTables* tables, const double* filters);
