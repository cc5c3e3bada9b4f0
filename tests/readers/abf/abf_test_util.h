/*
 * Shared helpers for the ABF tests: owning handles that are released through DeleteAbfFile,
 * opening a file from bytes in memory, reading a whole sweep of one channel and turning a status
 * into plain text.
 */
#pragma once

#include "readers/abf/abf_reader.h"
#include "tests/readers/abf/abf_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace abftest {

struct AbfDeleter {
  void operator()(AbfFile* f) const { DeleteAbfFile(f); }
};
using AbfPtr = std::unique_ptr<AbfFile, AbfDeleter>;

inline AbfPtr NewAbf() {
  AbfFile* f = nullptr;
  EXPECT_EQ(CreateAbfFile(&f), kAbfNoError);
  return AbfPtr(f);
}

// Writes the bytes to a scratch file and opens them; the file lives as long
// as the object.
struct OpenedAbf {
  explicit OpenedAbf(const std::vector<std::uint8_t>& bytes) : file(bytes), abf(NewAbf()) {
    std::u16string name = file.widePath();
    status = OpenAbfFile(abf.get(), name.c_str());
  }
  AbfFile* get() const { return abf.get(); }
  // Declared before abf, so the handle is deleted before the scratch file goes.
  TempFile file;
  AbfPtr abf;
  AbfStatus status;
};

// Leaves the sweep selected. An empty sweep succeeds with an empty vector, but a failed read still
// returns n elements, so look at status first.
inline std::vector<double> ReadAll(AbfFile* f, int sweep, int channel, AbfStatus* status) {
  std::vector<double> v;
  *status = SelectAbfSweep(f, sweep);
  if (*status) return v;
  std::uint32_t n = 0;
  *status = GetAbfSweepSampleCount(f, &n);
  if (*status || n == 0) return v;
  v.resize(n);
  *status = ReadAbfSamples(f, channel, 0, n, v.data());
  return v;
}

inline std::string StatusText(AbfFile* f, AbfStatus s) {
  char16_t buf[128];
  GetAbfStatusText(f, s, buf, 128);
  std::string out;
  for (const char16_t* p = buf; *p; ++p) out.push_back(static_cast<char>(*p < 128 ? *p : '?'));
  return out;
}

}  // namespace abftest
