// A data source for the document tests: a front end installed in place of
// one file type whose sweeps and samples the test describes.
#pragma once

#include <functional>
#include <vector>

#include "analysis/document.h"
#include "analysis/file_table.h"

struct TestSweep {
  double startTime = 0;
  std::int32_t sampleCount = 0;
  double samplingInterval = 1e-4;
  double scaleFactor = 1.0;
  double sampleOffset = 0;
  bool continuation = false;
  std::vector<double> boundaries;  // relative to startTime; empty: the whole record
};

struct TestSource {
  std::vector<TestSweep> sweeps;
  std::function<double(std::int32_t sweep, std::int32_t i)> sample = [](std::int32_t, std::int32_t i) {
    return static_cast<double>(i);
  };
  bool failOpen = false;
  bool failRead = false;
  int opens = 0;
  int closes = 0;
  int reads = 0;
};

TestSource& CurrentTestSource();

// Adds the file header record and one sweep record per described sweep, as a
// front end's open does; false when a record cannot be added.
bool AddTestSweepRecords(WindowRecord* window, DataFileRecord* record, const std::vector<TestSweep>& sweeps);

// Installs the test front end for one type for the lifetime of the object.
class ScopedTestFrontEnd {
 public:
  explicit ScopedTestFrontEnd(std::uint8_t type = DataFilePClamp);
  ~ScopedTestFrontEnd();
  TestSource& source() { return CurrentTestSource(); }

 private:
  std::uint8_t type_;
  DataFileTypeOps previous_;
};
