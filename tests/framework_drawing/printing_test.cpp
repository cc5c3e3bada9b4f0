/*
 * Runs print jobs against a fake printer and checks what each way out leaves behind. A job goes
 * from a print record through begun, drawn and ended pages to its end, and the tests leave that
 * path by cancelling, by a printer error or by disposing the record early. The evidence is the
 * frame's enabled state, the presence of the window titled Printing, and the fake printer's job
 * list. Printers must be set up before CreatePrintRecord, because the record holds a printer
 * context from then on.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "framework/printing.h"
#include "platform/print/print.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"

namespace {

// The page is 8 by 11 inches: 4800 / 600 and 6600 / 600. Every printer made here is marked as
// default, so a test with two of them has to clear one.
plat::PrinterInfo Fake(const char* name) {
  plat::PrinterInfo p;
  p.name = name;
  p.dpi = 600;
  p.widthDots = 4800;
  p.heightDots = 6600;
  p.isDefault = true;
  return p;
}

plat::MsgParam FrameProc(plat::WinId w, std::uint32_t m, plat::MsgParam wp, plat::MsgParam lp) {
  return plat::DefaultProc(w, m, wp, lp);
}

class Printing : public ::testing::Test {
 protected:
  plat::testing::Harness h;
  WindowRecord frame{};
  void SetUp() override {
    plat::InstallWindowDrawing();
    plat::WindowClass cls;
    cls.name = "PrintFrame";
    cls.proc = FrameProc;
    plat::RegisterWindowClass(cls);
    plat::CreateInfo ci;
    ci.className = "PrintFrame";
    ci.title = "Vyr";
    ci.style = plat::kStyleOverlapped | plat::kStyleVisible;
    ci.x = 0;
    ci.y = 0;
    ci.width = 640;
    ci.height = 480;
    frame.hwnd = plat::CreateWindowFrom(ci);
    plat::FakePrinterSetup s;
    s.printers = {Fake("Lab")};
    plat::UseFakePrinters(s);
    // Drops a runner left by another test. With none installed the print dialogs return nonzero,
    // which the cancel test relies on.
    SetPrintDialogRunner(nullptr);
  }
  void TearDown() override { plat::SetPrinterProvider(nullptr); }
  // Searches the top-level windows by title, so it works without a print record. kNoWindow means
  // that no such dialog is open, which is how the tests check that it was closed.
  plat::WinId AbortDialog() {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (plat::GetWindowText(w) == "Printing") return w;
    return plat::kNoWindow;
  }
  // The line's end at x = 3000 lies within the 4800 dots of the fake page, and the completed-job
  // test looks for that same number in the recorded page.
  void DrawPage(DrawingRecord* d) {
    SetUpDrawingRecord(d);
    SetPenPosition(d, 100, 100);
    DrawPenLine(d, 3000, 1500);
    RestoreDrawingRecord(d);
  }
};

TEST_F(Printing, CancelOnTheSecondPageStopsTheJobWithoutPrinting) {
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(RunPrintSetupDialog(rec), 0);
  ASSERT_NE(RunPrintDialog(rec), 0);
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  // The owner stays disabled while the job runs; every way of ending the job has to enable it
  // again.
  EXPECT_FALSE(plat::IsEnabled(frame.hwnd));
  plat::WinId dialog = AbortDialog();
  ASSERT_NE(dialog, plat::kNoWindow);
  EXPECT_EQ(rec->abortDialog, dialog);
  // The drawing record has taken over the resolution of the fake printer, 600 dpi.
  EXPECT_DOUBLE_EQ(GetPixelsPerInch(&d), 600.0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  ASSERT_EQ(EndPrintPage(rec, &frame), 0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  // The user presses Cancel while the second page goes out.
  plat::Rect cancel = GetPrintAbortCancelRect(dialog);
  // Clicks the middle of the button. The cancel is only reported by the next call, EndPrintPage.
  h.ClickClient(dialog, {(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2});
  EXPECT_EQ(EndPrintPage(rec, &frame), PrintCancelled);
  // EndPrintPage has already cleaned up by itself: these checks come before EndPrintJob is called.
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EXPECT_FALSE(plat::IsWindow(dialog));
  EXPECT_EQ(rec->abortDialog, plat::kNoWindow);  // nothing left for EndPrintJob to destroy
  EndPrintJob(rec, &frame);
  DisposePrintRecord(rec);
  // The first page ended without error, yet the job as a whole must not be submitted. Both pages
  // belong to one job, hence the count of 1.
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  EXPECT_FALSE(plat::FakePrinterJobs()[0].submitted);
  EXPECT_TRUE(plat::FakePrinterJobs()[0].aborted);
}

TEST_F(Printing, CompletedJobReachesThePrinterAndRestoresTheFrame) {
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  DrawingRecord d{};
  // No dialog was run before this: a new record can print on the default printer at once.
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  ASSERT_EQ(EndPrintPage(rec, &frame), 0);
  EndPrintJob(rec, &frame);
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EXPECT_EQ(AbortDialog(), plat::kNoWindow);
  DisposePrintRecord(rec);
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  const auto& job = plat::FakePrinterJobs()[0];
  EXPECT_TRUE(job.submitted);
  EXPECT_EQ(job.docName, "Vyr Window");
  ASSERT_EQ(job.pages.size(), 1u);
  // The page holds exactly one drawn item, the line from DrawPage, and its end is still at 3000,
  // so the coordinates reached the printer unscaled.
  ASSERT_EQ(job.pages[0].size(), 1u);
  EXPECT_EQ(job.pages[0][0].x2, 3000);
}

TEST_F(Printing, PageFailuresEnableTheOwnerAndDiscardTheJob) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab")};
  // Makes the end of page 1 fail; EndPrintPage must hand back the same error code, EIO.
  s.failEndPageAt = 1;
  s.error = EIO;
  plat::UseFakePrinters(s);
  PrintRecord* rec = CreatePrintRecord();
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  EXPECT_EQ(EndPrintPage(rec, &frame), EIO);
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EXPECT_EQ(AbortDialog(), plat::kNoWindow);
  DisposePrintRecord(rec);  // the document was not ended: disposing releases the printer
  // A loop rather than an index, so the check does not depend on how many jobs the fake has
  // listed.
  for (const auto& job : plat::FakePrinterJobs()) EXPECT_FALSE(job.submitted);
  // A document that cannot be started.
  s.failEndPageAt = 0;
  s.failStartDoc = EACCES;
  plat::UseFakePrinters(s);
  rec = CreatePrintRecord();
  // The start fails with the printer's own code, and the frame must not stay disabled although no
  // job came about.
  EXPECT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), EACCES);
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EXPECT_EQ(AbortDialog(), plat::kNoWindow);
  DisposePrintRecord(rec);
}

TEST_F(Printing, DisposingDuringAJobAbortsIt) {
  PrintRecord* rec = CreatePrintRecord();
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  // Disposes in the middle of a page, with neither EndPrintPage nor EndPrintJob called.
  DisposePrintRecord(rec);
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  EXPECT_FALSE(plat::FakePrinterJobs()[0].submitted);
  EXPECT_TRUE(plat::FakePrinterJobs()[0].aborted);
}

int gRunnerAnswer = 0;
// Changes the printer's name before it answers, even when the answer is 0. The cancelled case thus
// shows that a choice made in a cancelled dialog is dropped.
int Runner(int, plat::WinId, void* printer) {
  static_cast<plat::PrinterInfo*>(printer)->name = "Other";
  return gRunnerAnswer;
}

TEST_F(Printing, PrintersAndTheirDialogs) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab"), Fake("Other")};
  // Leaves Lab as the only default, so the new record must start with it.
  s.printers[1].isDefault = false;
  plat::UseFakePrinters(s);
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  SetPrintDialogRunner(Runner);
  gRunnerAnswer = 0;  // cancelled: the previous printer stays usable
  plat::DrawContext before = rec->printerDc;
  EXPECT_EQ(RunPrintSetupDialog(rec), 0);
  // The context must be the very same one, not a new one for the same printer.
  EXPECT_EQ(rec->printerDc, before);
  EXPECT_EQ(plat::GetPrinterDcInfo(static_cast<plat::Dc*>(rec->printerDc))->name, "Lab");
  gRunnerAnswer = 1;
  EXPECT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(plat::GetPrinterDcInfo(static_cast<plat::Dc*>(rec->printerDc))->name, "Other");
  DisposePrintRecord(rec);
  SetPrintDialogRunner(nullptr);
  // No printer installed: no record, and no dialog is shown.
  plat::UseFakePrinters(plat::FakePrinterSetup{});
  EXPECT_EQ(CreatePrintRecord(), nullptr);
  EXPECT_EQ(AbortDialog(), plat::kNoWindow);
}

}  // namespace
