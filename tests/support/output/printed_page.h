// The fake printer both programs' export tests print on, and what they check
// of a printed table: the fake printer's page and the PDF file printer's page
// each hold the window's texts inside the window's rectangle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/window.h"
#include "platform/print/print.h"
#include "platform/print/print_dialogs.h"
#include "platform/testing/harness.h"
#include "tests/support/output/ghostscript.h"

// "Lab", the one and default printer: 600 dpi, 8 x 11 inches.
inline plat::FakePrinterSetup LabPrinter() {
  plat::PrinterInfo printer;
  printer.name = "Lab";
  printer.dpi = 600;
  printer.widthDots = 4800;
  printer.heightDots = 6600;
  printer.isDefault = true;
  plat::FakePrinterSetup setup;
  setup.printers = {printer};
  return setup;
}

// The fake printer took one job of one page, which sets every text the
// screen drew whole, each inside the window's rectangle in the printer's
// dots.
inline void ExpectOnePageHoldingTheTexts(const WindowRect& window, const std::vector<std::string>& texts) {
  const auto& jobs = plat::FakePrinterJobs();
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(jobs[0].pages.size(), 1u);
  std::vector<std::string> set;
  for (const plat::DrawOp& op : jobs[0].pages[0]) {
    if (op.kind != plat::DrawOp::Text || op.text.empty()) continue;
    set.push_back(op.text);
    EXPECT_GE(op.x1, window.left) << "\"" << op.text << "\"";
    EXPECT_LE(op.x2, window.right) << "\"" << op.text << "\" reaches out of the window's rectangle";
  }
  for (const std::string& text : texts) {
    EXPECT_NE(std::find(set.begin(), set.end(), text), set.end()) << "\"" << text << "\" is not on the page";
  }
}

// Answers the next print: the setup dialog turned to landscape, as a wide
// table is printed, and both dialogs confirmed.
inline void AnswerPrintInLandscape(plat::testing::Harness& h) {
  h.OnPrintDialogs(
      [](plat::testing::DialogDriver& d) {
        d.Click(plat::kLandscapeId);
        d.Click(1);
      },
      [](plat::testing::DialogDriver& d) { d.Click(1); });
}

// Every text Ghostscript finds on the printed PDF page ends inside the
// window's rectangle, given in dots of `dotsPerInch`.
inline void ExpectPdfTextsInsideTheWindow(const std::string& pdf, const WindowRect& window, double dotsPerInch) {
  const std::vector<TextSpan> spans = GhostscriptTextSpans(pdf, PictureFormat::Eps);
  ASSERT_FALSE(spans.empty());
  // The printable area starts a quarter inch (18 points) into the page; the
  // reader gives whole points.
  const double right = 18.0 + window.right * 72.0 / dotsPerInch;
  for (const TextSpan& span : spans) {
    EXPECT_LE(span.right, right + 1) << "\"" << span.text << "\" reaches out of the printed window";
  }
}
