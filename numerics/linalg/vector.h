// Plain f64, f32 and i32 arrays without a stored length: every operation
// takes the count. Allocators hand out zero-filled arrays from the global pool
// with room for n + 1 elements and return null when the pool refuses (or n is
// negative or too large); every free accepts null. The Realloc forms free the
// old array (when given) and allocate a new one; contents are not kept.
#pragma once

#include <cstddef>
#include <cstdint>

double* AllocVector(std::int32_t n);
double* ReallocVector(double* v, std::int32_t n);
void FreeVector(double* v);
float* AllocFloatVector(std::int32_t n);
float* ReallocFloatVector(float* v, std::int32_t n);
void FreeFloatVector(float* v);
std::int32_t* AllocIntVector(std::int32_t n);
std::int32_t* ReallocIntVector(std::int32_t* v, std::int32_t n);
void FreeIntVector(std::int32_t* v);
// count * size zero-filled bytes (tables of pointers and the like).
void* AllocBlock(std::int64_t count, std::int64_t size);
void* ReallocBlock(void* block, std::int64_t count, std::int64_t size);
void FreeBlock(void* block);

void FillVector(double* v, std::int32_t n, double value);
void FillFloatVector(float* v, std::int32_t n, float value);
void FillIntVector(std::int32_t* v, std::int32_t n, std::int32_t value);
void CopyVector(double* dst, const double* src, std::int32_t n);
void CopyFloatVector(float* dst, const float* src, std::int32_t n);
void CopyIntVector(std::int32_t* dst, const std::int32_t* src, std::int32_t n);

// Sums of products, accumulated in f64.
double DotProduct(const double* a, const double* b, std::int32_t n);
double DotProductFloat(const float* a, const float* b, std::int32_t n);
double DotProductMixed(const double* a, const float* b, std::int32_t n);

// dst = a * src + b, with a and b rounded to f32 first (callers rely on the
// single-precision factor, e.g. for kernel normalisation).
void ScaleShiftVector(double* dst, const double* src, std::int32_t n, double a, double b);
// dst = src * a + b in f32 arithmetic.
void ScaleShiftFloatVector(float* dst, const float* src, std::int32_t n, double a, double b);
// dst = a * x + y, with a rounded to f32 first.
void AddScaledVector(double* dst, double a, const double* x, const double* y, std::int32_t n);
void AddScaledFloatVector(float* dst, double a, const float* x, const float* y, std::int32_t n);
void MultiplyVectors(double* dst, const double* a, const double* b, std::int32_t n);
void AddVectors(double* dst, const double* a, const double* b, std::int32_t n);
void AddFloatVectors(float* dst, const float* a, const float* b, std::int32_t n);
void SubtractVectors(double* dst, const double* a, const double* b, std::int32_t n);
void SubtractFloatVectors(float* dst, const float* a, const float* b, std::int32_t n);
void SubtractFromFloatVector(float* v, std::int32_t n, double value);

double SumVector(const double* v, std::int32_t n);
double SumFloatVector(const float* v, std::int32_t n);
std::int64_t SumIntVector(const std::int32_t* v, std::int32_t n);
double SumAbsVector(const double* v, std::int32_t n);
double MeanOfVector(const double* v, std::int32_t n);
// The largest element (the first of equal ones); n must be at least 1.
double MaxOfVector(const double* v, std::int32_t n);
std::int32_t MaxOfIntVector(const std::int32_t* v, std::int32_t n);
// sum (a_i - mean a)(b_i - mean b) / n
double ComputeCovariance(const double* a, const double* b, std::int32_t n);
// sqrt sum (a_i - b_i)^2
double ComputeDistance(const double* a, const double* b, std::int32_t n);
// sqrt sum ((a_i - b_i)/(a_i + b_i))^2 over the pairs with |a_i + b_i| > 1e-18
double ComputeRelativeDistance(const double* a, const double* b, std::int32_t n);
// out[0] = 0, out[i] = in[i] - in[i-1]
void DifferenceFloatVector(double* out, const float* in, std::int32_t n);
// v <- v / sum v, or v / sum |v| (the factor applied in single precision).
void NormaliseToSum(double* v, std::int32_t n);
void NormaliseToAbsSum(double* v, std::int32_t n);
// Normalises v to unit absolute sum (in place), then gives the mean and the
// standard deviation of the index under the distribution |v|.
void ComputeAbsMoments(double* v, std::int32_t n, double* centre, double* spread);
