// A fitting-program document with allocated tables for the analysis tests:
// levels and sweeps are written straight into the tables, message boxes are
// answered and their texts kept, and rows written to a file are read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "tests/support/full_device.h"
#include "platform/dialogs/dialogs.h"
#include "platform/testing/harness.h"

class FitAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document = new FitDocumentState{};
    ResetFitDocumentState(document);
    frame.ownerData = document;
    document->frameWindow = &frame;
    document->levels.capacity = 50000;
    document->events.capacity = 50000;
    ASSERT_EQ(AllocateFitDocumentTables(&frame), 0);
  }
  void TearDown() override {
    FreeFitDocumentTables(document);
    delete document;
    std::error_code ignored;
    std::filesystem::remove(ScratchPath(), ignored);
  }

  // One selected level of sweep `sweep`; amplitude in A, times in s.
  LevelRecord* AddLevel(double amplitude, double duration, std::int32_t level = 1, std::int32_t sweep = 1,
                        double start = 0.0) {
    LevelTable& t = document->levels;
    EXPECT_LT(t.count, t.allocated);
    LevelRecord* r = &t.records[t.count++];
    *r = LevelRecord{};
    r->sweep = sweep;
    r->amplitude = amplitude;
    r->postAmplitude = amplitude;
    r->duration = duration;
    r->level = level;
    r->startTime = start;
    return r;
  }
  // One selected sweep with its relevant range.
  FitSweepRecord* AddSweep(double duration, double relevantStart = 0.0, double relevantEnd = -1.0) {
    FitSweepTable& t = document->sweeps;
    EXPECT_LT(t.count, t.allocated);
    FitSweepRecord* r = &t.records[t.count++];
    *r = FitSweepRecord{};
    r->file = 1;
    r->sweepNumber = t.count;
    r->duration = duration;
    r->relevantStart = relevantStart;
    r->relevantEnd = relevantEnd < 0.0 ? duration : relevantEnd;
    ++t.selectedCount;
    return r;
  }

  // Answers the next message box with OK and keeps its text.
  void ExpectMessage() {
    harness.OnMessageBox([this](plat::testing::DialogDriver& d) {
      messages.push_back(d.Text(plat::kMessageBoxTextId));
      d.Click(plat::kAnswerOk);
    });
  }

  // A file for the text writers, opened for writing, and its text afterwards.
  std::string ScratchPath() const {
    return (std::filesystem::temp_directory_path() /
            ("fitting_rows_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt"))
        .string();
  }
  FileHandle OpenScratch() {
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(CreateEmptyFile(ScratchPath().c_str(), "TEXT", "TEXT"), 0);
    EXPECT_EQ(OpenExistingFile(ScratchPath().c_str(), &file, 0), 0);
    return file;
  }
  // A file whose every write fails for want of space.
  static FileHandle OpenFullDevice() {
    FileHandle file = OpenFullDeviceForWriting();
    EXPECT_NE(file, kNoFileHandle);
    return file;
  }
  std::vector<std::string> ReadRows(FileHandle file) {
    if (file != kNoFileHandle) CloseFileHandle(file);
    std::ifstream in(ScratchPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> rows;
    std::string all = text.str(), line;
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "a row without CR LF";
      if (end == std::string::npos) break;
      rows.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return rows;
  }

  plat::testing::Harness harness;
  WindowRecord frame{};
  FitDocumentState* document = nullptr;
  std::vector<std::string> messages;
};
