// Shared fixture of the detection tests: a document on the headless window
// system, a recorder for the messages it shows, a data source for the
// document's files (installed in place of one file type), and a scratch
// folder.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "platform/testing/harness.h"

struct ShownMessage {
  int stringId;
  std::string text;
  int buttons;
};

// Every message shown while installed; questions take the queued answers
// first, then their default button.
class MessageLog {
 public:
  MessageLog();
  ~MessageLog();
  std::vector<ShownMessage> shown;
  std::deque<int> answers;
  std::vector<std::string> Texts() const;
  std::vector<int> Ids() const;
  bool Saw(const std::string& fragment) const;
  void Clear() { shown.clear(); }

 private:
  MessageBoxPresenter previous_;
};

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

class DetectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Scratch();
  // Opens a fake file as File > Open Data does and makes its first sweep current.
  std::int32_t OpenFake(const std::string& path);
  // The record of file f, sweep record r.
  SweepRecord& Record(std::int32_t file, std::int32_t record);
  EventList& Events(std::int32_t file, std::int32_t record) { return Record(file, record).events; }

  plat::testing::Harness harness;
  DocumentState* document = nullptr;
  WindowRecord* frame = nullptr;
  MessageLog messages;
  std::unique_ptr<ScopedFakeFrontEnd> frontEnd;

 private:
  std::filesystem::path scratch_;
};

// Writes text to a file (binary, as given).
void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);
