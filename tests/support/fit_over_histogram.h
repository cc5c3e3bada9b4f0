// What both programs' Manual Fit shows, from whichever window it was chosen
// or its shortcut pressed: the fit window in front, its histogram's window
// right behind it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/window.h"
#include "platform/core/core.h"

inline void ExpectFitOverItsHistogram(WindowRecord* frame, const WindowRecord* histogram, const WindowRecord* fit) {
  ASSERT_NE(histogram, nullptr);
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(GetTopChildRecord(frame), fit);
  const std::vector<plat::WinId> children = plat::GetChildren(frame->hwnd);
  ASSERT_GE(children.size(), 2u);
  EXPECT_EQ(children[1], histogram->hwnd) << "the histogram right behind its fit";
}
