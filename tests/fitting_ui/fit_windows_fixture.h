// The fitting program's document with its frame on the headless screen,
// without the program's loop: tests open windows, run dialogs and drive the
// menus through it. Tables come from event-table texts read as File > Open
// reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fitting/document.h"
#include "platform/testing/harness.h"

// A version 5 event table of one undefined data file: `sweeps` sweeps of
// `duration` s, each with `eventsPerSweep` events alternating between level
// 0 (0 A) and level 1 (2 pA), event k of a sweep at start + k x step s.
struct SeededTable {
  int sweeps = 4;
  int eventsPerSweep = 10;
  double duration = 10.0;
  double start = 0.5;
  double step = 0.25;
};
std::string SeededTableText(const SeededTable& table);
// The time of event k of a sweep of the table.
inline double SeededEventTime(const SeededTable& t, int k) { return t.start + k * t.step; }

class FitWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Allocates the tables and reads the text as File > Open does, with the
  // histograms and statistics; false when it was not read.
  bool Load(const std::string& text);
  // Client-area pixels of a window's backing image.
  std::vector<std::uint32_t> Pixels(WindowRecord* window);

  plat::testing::Harness h;
  FitDocumentState* document = nullptr;
  WindowRecord* frame = nullptr;

 private:
  WindowTypeTable* frameTable_ = nullptr;
};
