// Shared fixture of the detection tests: the analysis tests' document (with
// its message recorder and scratch folder) on the headless window system,
// and a data source for the document's files (installed in place of one
// file type).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "platform/testing/harness.h"
#include "tests/analysis/test_support.h"
#include "tests/support/read_whole.h"

// One sweep record of a fake data file.
struct FakeSweep {
  double startTime = 0;
  std::int32_t sampleCount = 0;
  double samplingInterval = 1e-4;
  bool continuation = false;
  std::vector<double> boundaries;  // relative to startTime; empty: the whole record
};

struct FakeFile {
  std::vector<FakeSweep> sweeps;
  // Sample i (within the record) of sweep record number r (0-based among the sweeps).
  std::function<double(std::int32_t record, std::int32_t i)> sample = [](std::int32_t, std::int32_t) {
    return 0.0;
  };
};

// The files a fake front end can open, by path. A path not listed cannot be
// opened. Files opened from an event table read their line through the
// record's descriptor parser.
std::map<std::string, FakeFile>& FakeFiles();

class ScopedFakeFrontEnd {
 public:
  explicit ScopedFakeFrontEnd(std::uint8_t type = DataFilePClamp);
  ~ScopedFakeFrontEnd();

 private:
  std::uint8_t type_;
  DataFileTypeOps previous_;
};

class DetectTest : public DocumentTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a fake file as File > Open Data does and makes its first sweep current.
  std::int32_t OpenFake(const std::string& path);
  // The record of file f, sweep record r.
  SweepRecord& Record(std::int32_t file, std::int32_t record);
  EventList& Events(std::int32_t file, std::int32_t record) { return Record(file, record).events; }

  plat::testing::Harness harness;
  std::unique_ptr<ScopedFakeFrontEnd> frontEnd;
};

// Writes text to a file (binary, as given).
void WriteTextFile(const std::filesystem::path& path, const std::string& text);
