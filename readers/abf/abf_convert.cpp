// The inner loops that turn raw samples into physical values. They are the
// reader's hot path (every sample of a file passes through them once), so
// this file is compiled for speed, with a wide-vector variant chosen at run
// time where the processor has one.
#include "readers/abf/abf_convert.h"

#include "readers/common/reader_common.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Little-endian fields: on a little-endian host the bytes are already the
// value, and the compiler can vectorise a plain load.
inline std::int16_t Int16At(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    return LoadI16LE(p);
  }
}

inline float FloatAt(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return LoadF32LE(p);
  }
}

// A float sample that is no finite number (a damaged or hostile file) reads
// as 0, so that no NaN or infinity reaches the filters, the displays or a
// written file.
inline float FiniteFloatAt(const std::uint8_t* p) {
  const float v = FloatAt(p);
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ABF_CONVERT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ABF_CONVERT_CLONES
#endif

ABF_CONVERT_CLONES
void ConvertAbfInt16Samples(const std::uint8_t* __restrict raw, std::size_t stride, std::size_t count,
                            double scale, double offset, double* __restrict out) {
  if (stride == 2) {
    for (std::size_t j = 0; j < count; ++j) out[j] = Int16At(raw + 2 * j) * scale + offset;
  } else {
    for (std::size_t j = 0; j < count; ++j) out[j] = Int16At(raw + stride * j) * scale + offset;
  }
}

ABF_CONVERT_CLONES
void ConvertAbfFloatSamples(const std::uint8_t* __restrict raw, std::size_t stride, std::size_t count,
                            double scale, double offset, double* __restrict out) {
  if (stride == 4) {
    for (std::size_t j = 0; j < count; ++j) out[j] = FiniteFloatAt(raw + 4 * j) * scale + offset;
  } else {
    for (std::size_t j = 0; j < count; ++j) out[j] = FiniteFloatAt(raw + stride * j) * scale + offset;
  }
}
