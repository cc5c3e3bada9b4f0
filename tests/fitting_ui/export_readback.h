// Exported pictures read back by readers that did not write them:
// Ghostscript for EPS and Illustrator files, wmf2svg for metafiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/output/ghostscript.h"

// The EPS runs whole and its marks lie inside its declared box (up to the
// bbox device's raster, a hundredth of a point or so, for drawings that
// reach their clip's edge); the text holds `text` when one is given.
inline void ExpectEpsReadsBack(const std::string& eps, const char* text = nullptr) {
  SCOPED_TRACE(eps);
  EXPECT_EQ(GhostscriptNullpageExit(eps, PictureFormat::Eps), 0);
  PageBox declared, marks;
  ASSERT_TRUE(DeclaredBoundingBox(eps, &declared));
  ASSERT_TRUE(GhostscriptMarksBox(eps, PictureFormat::Eps, &marks));
  constexpr double kRaster = 0.02;
  EXPECT_GE(marks.left, declared.left - kRaster);
  EXPECT_GE(marks.bottom, declared.bottom - kRaster);
  EXPECT_LE(marks.right, declared.right + kRaster);
  EXPECT_LE(marks.top, declared.top + kRaster);
  if (text != nullptr) {
    EXPECT_NE(GhostscriptText(eps, PictureFormat::Eps).find(text), std::string::npos);
  }
}

inline void ExpectIllustratorReadsBack(const std::string& ai) {
  EXPECT_EQ(GhostscriptNullpageExit(ai, PictureFormat::Illustrator), 0) << ai;
}

inline void ExpectMetafileReadsBack(const std::string& wmf) {
  ASSERT_EQ(std::system("command -v wmf2svg > /dev/null 2>&1"), 0) << "wmf2svg (package libwmf-bin) is not installed";
  const std::string command = "wmf2svg -o '" + wmf + ".svg' '" + wmf + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "wmf2svg rejected " << wmf;
}
