// Writers of fixture bytes in an explicit byte order; each grows the buffer
// to hold what it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline void PutU16(std::vector<std::uint8_t>* b, std::size_t at, std::uint16_t v, bool be) {
  // Only ever grows: a write inside the buffer keeps its size, and any gap before a later offset
  // is filled with zeros.
  if (b->size() < at + 2) b->resize(at + 2);
  (*b)[at + (be ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
  (*b)[at + (be ? 1 : 0)] = static_cast<std::uint8_t>(v);
}
inline void PutU32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v, bool be) {
  if (b->size() < at + 4) b->resize(at + 4);
  // Byte i counts from the low end of v. 0x11223344 is stored as 11 22 33 44 when be is set, else
  // as 44 33 22 11.
  for (int i = 0; i < 4; ++i) (*b)[at + (be ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU64(std::vector<std::uint8_t>* b, std::size_t at, std::uint64_t v, bool be) {
  if (b->size() < at + 8) b->resize(at + 8);
  for (int i = 0; i < 8; ++i) (*b)[at + (be ? 7 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutF32(std::vector<std::uint8_t>* b, std::size_t at, float v, bool be) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(b, at, bits, be);
}
inline void PutF64(std::vector<std::uint8_t>* b, std::size_t at, double v, bool be) {
  std::uint64_t bits;
  // Copies the bit pattern rather than converting the value: 1.0 gives 0x3FF0000000000000, so
  // big-endian output starts 3F F0.
  std::memcpy(&bits, &v, 8);
  PutU64(b, at, bits, be);
}
