// Conversion of multiplexed raw samples (little-endian int16 or float32) to
// physical values: out[j] = raw value at raw + j * stride, times scale, plus
// offset. Internal to the ABF reader.
#pragma once

#include <cstddef>
#include <cstdint>

void ConvertAbfInt16Samples(const std::uint8_t* raw, std::size_t stride, std::size_t count, double scale,
                            double offset, double* out);
void ConvertAbfFloatSamples(const std::uint8_t* raw, std::size_t stride, std::size_t count, double scale,
                            double offset, double* out);
