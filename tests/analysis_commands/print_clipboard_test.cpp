// File > Print and Ctrl+C when the printer or the clipboard fails: each
// failing step shows its message with its code, a cancelled dialog ends the
// command quietly, and nothing half-done reaches the printer or the clipboard.
#include "analysis_commands/print_commands.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/print/print.h"
#include "tests/analysis_commands/export_window_fixture.h"

namespace {

using plat::testing::DialogDriver;

// Runs the print and copy commands against a fake printer and a clipboard that can be told to
// fail. Each test loops over a table of cases: it sets the failure, triggers the command through
// the menu or Ctrl+C, then checks the message shown and what came out. SetUp opens the Model
// window on a one-state model, and that is the window the commands act on.
class PrintClipboardTest : public WindowExportTest {
 protected:
  void SetUp() override {
    WindowExportTest::SetUp();
    InstallPrintDialogs();
    KineticModel& m = document->kineticModel;
    m.stateCount = 1;
    m.states[0] = {-1e-12, 1e-13, 1.0, 0, 0};
    // A fatal failure in SetUp keeps the test body from running without its window.
    ASSERT_NE(Open(WindowKind::Model), nullptr);
  }
  void TearDown() override {
    // These hooks are set through free functions and not held by the fixture, so they would carry
    // over into the next test.
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    plat::SetClipboardFailures({});
    WindowExportTest::TearDown();
  }
  // Returned by value, so each case can add its own failures. At 600 dpi, 4800 by 6600 dots make a
  // page of 8 by 11 inches.
  static plat::FakePrinterSetup OnePrinter() {
    plat::FakePrinterSetup setup;
    plat::PrinterInfo printer;
    printer.name = "Lab";
    printer.provider = "fake";
    printer.dpi = 600;
    printer.widthDots = 4800;
    printer.heightDots = 6600;
    printer.isDefault = true;
    setup.printers.push_back(printer);
    return setup;
  }
};

struct PrintCase {
  const char* what;
  bool printer;      // a printer is installed
  int failStartDoc;  // errno, 0 none
  // Passed on as failStartPageAt: 0 fails nothing, 1 fails the single page of this job.
  int failStartPage;
  int failEndPage;
  bool cancelSetup;
  const char* message;  // null: none
  bool printed;
};

TEST_F(PrintClipboardTest, PrintFailuresShowTheirCodesAndPrintNothing) {
  const PrintCase cases[] = {
      {"printed", true, 0, 0, 0, false, nullptr, true},
      {"no printer", false, 0, 0, 0, false, "Error occurred in printing. Error code -1.", false},
      {"setup cancelled", true, 0, 0, 0, true, nullptr, false},
      {"job refused", true, 5, 0, 0, false, "Error occurred in printing. Error code -11.", false},
      {"page refused", true, 0, 1, 0, false, "Error occurred in printing. Error code -11.", false},
      {"page not ended", true, 0, 0, 1, false, "Error occurred in printing. Error code -27.", false},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    plat::FakePrinterSetup setup = c.printer ? OnePrinter() : plat::FakePrinterSetup{};
    setup.failStartDoc = c.failStartDoc;
    setup.failStartPageAt = c.failStartPage;
    setup.failEndPageAt = c.failEndPage;
    // The check on jobs.back() relies on a fresh job list here; a job left from the first case
    // would make later ones look printed.
    plat::UseFakePrinters(setup);
    if (c.printer) {
      // After a cancelled setup the print dialog never comes.
      plat::testing::DialogScript print = [](DialogDriver& d) { d.Click(1); };
      // Button 1 goes on and 2 cancels. The second script is null after a cancel, since one that
      // never ran would still count as pending below.
      h.OnPrintDialogs([&c](DialogDriver& d) { d.Click(c.cancelSetup ? 2 : 1); },
                       c.cancelSetup ? nullptr : print);
    }
    Menu({"File", "Print..."});
    EXPECT_EQ(h.PendingScripts(), 0u);
    if (c.message != nullptr) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    const auto& jobs = plat::FakePrinterJobs();
    // A job that was started but not submitted, or has no page, counts as not printed.
    const bool printed = !jobs.empty() && jobs.back().submitted && jobs.back().pages.size() == 1;
    EXPECT_EQ(printed, c.printed);
    // The frame takes input again whatever happened.
    EXPECT_TRUE(plat::IsEnabled(frame->hwnd));
  }
}

struct ClipboardCase {
  const char* what;
  plat::ClipboardFailures failures;
  const char* message;
  bool copied;
};

TEST_F(PrintClipboardTest, ClipboardFailuresNameTheWindowAndTheStep) {
  // The first three flags fail opening, emptying and putting in that order, and give codes 1, 2
  // and 3.
  const ClipboardCase cases[] = {
      {"copied", {}, nullptr, true},
      {"open", {true, false, false, false},
       "Error occurred while copying Kinetic Model window to Clipboard. Error code 1.", false},
      {"empty", {false, true, false, false},
       "Error occurred while copying Kinetic Model window to Clipboard. Error code 2.", false},
      {"put", {false, false, true, false},
       "Error occurred while copying Kinetic Model window to Clipboard. Error code 3.", false},
  };
  for (const ClipboardCase& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    plat::SetClipboardFailures({});
    // Without this the picture from the first case would still be found in the failing ones.
    plat::ResetClipboard();
    plat::SetClipboardFailures(c.failures);
    CtrlKey('C');
    // Lifted before the clipboard is read back, so the set failure hits only the copy.
    plat::SetClipboardFailures({});
    if (c.message != nullptr) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    plat::ClipboardPicture picture;
    EXPECT_EQ(plat::GetClipboardPicture(&picture), c.copied);
    // Emptying and putting fail after the clipboard was opened, so the command has to close it on
    // those paths too.
    EXPECT_FALSE(plat::ClipboardIsOpen());
  }
}

}  // namespace
