/*
 * Drives print jobs from choosing a printer to the finished or aborted job, using fake printers
 * that record what reaches them. A test creates a print record, may run the setup and print
 * dialogs on it, then calls BeginPrintJob, BeginPrintPage, EndPrintPage and EndPrintJob in that
 * order, and finally disposes of the record. While a job runs, the frame is disabled and an abort
 * dialog is open; cancelling, failing and finishing must all undo both. Dialogs are modal, so
 * their handlers are registered before the call that opens them.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "platform/print/print_dialogs.h"
#include "platform/res/dialog_template.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"

namespace {

// A page of 4800 by 6600 dots at 600 dpi, that is 8 by 11 inches. Each one is marked as default,
// so a test with two printers clears the mark on the second.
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

using plat::testing::DialogDriver;

void Confirm(DialogDriver& d) { d.Click(1); }

// Each test gets a visible frame as the owner of its dialogs and one default printer, "Lab". A
// test that needs other printers calls UseFakePrinters again before it creates its record. The
// runner and the provider are global, so TearDown clears them.
class Printing : public ::testing::Test {
 protected:
  plat::testing::Harness h;
  WindowRecord frame{};
  void SetUp() override {
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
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
    InstallPrintDialogs();
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
  }
  // Searches the top-level windows for the exact title "Printing"; kNoWindow means that no abort
  // dialog is open. The frame is titled "Vyr" and the print dialog "Print", so neither matches.
  plat::WinId AbortDialog() {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (plat::GetWindowText(w) == "Printing") return w;
    return plat::kNoWindow;
  }
  // Puts exactly one line on the page, which lets a test check the recorded page by its single
  // item.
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
  h.OnPrintDialogs(Confirm, Confirm);
  ASSERT_NE(RunPrintSetupDialog(rec), 0);
  ASSERT_NE(RunPrintDialog(rec), 0);
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  // The frame stays disabled for the whole job, so the user can reach only the abort dialog.
  EXPECT_FALSE(plat::IsEnabled(frame.hwnd));
  plat::WinId dialog = AbortDialog();
  ASSERT_NE(dialog, plat::kNoWindow);
  EXPECT_EQ(rec->abortDialog, dialog);
  EXPECT_EQ(plat::GetDialogTemplateId(dialog), kPrintAbortDialogId);
  EXPECT_EQ(plat::GetOwner(dialog), frame.hwnd);
  std::string text;
  // The message is a static text, and its item number is -1.
  EXPECT_TRUE(plat::GetItemText(dialog, -1, &text));
  EXPECT_EQ(text, kPrintAbortText);
  // The drawing record takes the resolution of the printer, 600 dpi from Fake, and not that of the
  // screen.
  EXPECT_DOUBLE_EQ(GetPixelsPerInch(&d), 600.0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  ASSERT_EQ(EndPrintPage(rec, &frame), 0);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  // The user presses Cancel while the second page goes out.
  plat::Rect cancel = GetPrintAbortCancelRect(dialog);
  // The middle of the button, in client coordinates of the dialog.
  h.ClickClient(dialog, {(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2});
  // The click only marks the job as cancelled; the next page step reports it, enables the frame
  // and destroys the dialog. EndPrintJob is still called afterwards and must cope with the dialog
  // being gone.
  EXPECT_EQ(EndPrintPage(rec, &frame), PrintCancelled);
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EXPECT_FALSE(plat::IsWindow(dialog));
  EXPECT_EQ(rec->abortDialog, plat::kNoWindow);  // nothing left for EndPrintJob to destroy
  EndPrintJob(rec, &frame);
  DisposePrintRecord(rec);
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  EXPECT_FALSE(plat::FakePrinterJobs()[0].submitted);
  EXPECT_TRUE(plat::FakePrinterJobs()[0].aborted);
}

TEST_F(Printing, CompletedJobReachesThePrinterAndRestoresTheFrame) {
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  DrawingRecord d{};
  // The dialogs are optional: a fresh record already has the default printer and can start a job.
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
  // One item for the one line of DrawPage. Its end arrives as 3000, so drawing units are printer
  // dots here.
  ASSERT_EQ(job.pages[0].size(), 1u);
  EXPECT_EQ(job.pages[0][0].x2, 3000);
}

TEST_F(Printing, PageFailuresEnableTheOwnerAndDiscardTheJob) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab")};
  // The first page fails as it ends, and the code in error must come back from EndPrintPage
  // unchanged.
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
  // A loop, because the point is that no job was submitted, however many were recorded.
  for (const auto& job : plat::FakePrinterJobs()) EXPECT_FALSE(job.submitted);
  // A document that cannot be started.
  s.failEndPageAt = 0;
  // Holds the error code itself, unlike failEndPageAt, which holds a page number.
  s.failStartDoc = EACCES;
  plat::UseFakePrinters(s);
  rec = CreatePrintRecord();
  // A failed start must leave nothing behind: the caller gets no job to end, so the frame has to
  // be usable again at once.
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
  // Called with the page and the job both still open; disposing has to abort the job and not
  // submit half a page.
  DisposePrintRecord(rec);
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  EXPECT_FALSE(plat::FakePrinterJobs()[0].submitted);
  EXPECT_TRUE(plat::FakePrinterJobs()[0].aborted);
}

// Looks the printer up on each call, so it shows what the last dialog set. The record must be
// alive and must have a printer.
const plat::PrinterInfo& Chosen(PrintRecord* rec) {
  return *plat::GetPrinterDcInfo(static_cast<plat::Dc*>(rec->printerDc));
}

TEST_F(Printing, TheDialogsChooseThePrinterItsOrientationAndCopies) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab"), Fake("Other")};
  // Leaves "Lab" as the only default, so the record starts with it and row 0 is selected.
  s.printers[1].isDefault = false;
  plat::UseFakePrinters(s);
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  std::vector<std::string> names;
  h.OnPrintDialogs(
      [&](DialogDriver& d) {
        EXPECT_EQ(plat::GetWindowText(d.Dialog()), "Print Setup");
        // The dialog calls get only the record, yet the dialog must belong to the frame.
        EXPECT_EQ(plat::GetOwner(d.Dialog()), frame.hwnd);
        for (int i = 0; i < plat::ListCount(d.Dialog(), plat::kPrinterListId); ++i)
          names.push_back(plat::ListItemText(d.Dialog(), plat::kPrinterListId, i));
        EXPECT_EQ(d.Selection(plat::kPrinterListId), 0);
        EXPECT_EQ(d.Text(plat::kPrinterWhereId), "test printer Lab");
        EXPECT_TRUE(d.Checked(plat::kPortraitId));
        d.Choose(plat::kPrinterListId, 1);
        // The text follows the selection at once, before the dialog is confirmed.
        EXPECT_EQ(d.Text(plat::kPrinterWhereId), "test printer Other");
        d.Click(plat::kLandscapeId);
        EXPECT_TRUE(d.Checked(plat::kLandscapeId));
        EXPECT_FALSE(d.Checked(plat::kPortraitId));
        d.Click(1);
      },
      [&](DialogDriver& d) {
        EXPECT_EQ(plat::GetWindowText(d.Dialog()), "Print");
        EXPECT_EQ(d.Text(plat::kPrinterNameId), "Other");  // what print setup chose
        EXPECT_EQ(d.Text(plat::kPrinterWhereId), "test printer Other");
        EXPECT_EQ(d.Text(plat::kCopiesId), "1");
        // Typing replaces the old text: "1" becomes "3", not "13".
        d.Type(plat::kCopiesId, "3");
        d.Click(1);
      });
  ASSERT_NE(RunPrintSetupDialog(rec), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Lab", "Other"}));
  EXPECT_EQ(Chosen(rec).name, "Other");
  EXPECT_TRUE(Chosen(rec).landscape);
  ASSERT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).copies, 3);
  // The page turned: the printable area is wider than high.
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
  // Landscape swaps the sides of the 4800 by 6600 page.
  EXPECT_EQ(plat::GetDeviceWidth(static_cast<plat::Dc*>(rec->printerDc)), 6600);
  EXPECT_EQ(plat::GetDeviceHeight(static_cast<plat::Dc*>(rec->printerDc)), 4800);
  ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
  DrawPage(&d);
  ASSERT_EQ(EndPrintPage(rec, &frame), 0);
  EndPrintJob(rec, &frame);
  DisposePrintRecord(rec);
  ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
  const plat::FakePrinterJob& job = plat::FakePrinterJobs()[0];
  // The choices made in both dialogs must reach the job itself, not just the record.
  EXPECT_EQ(job.printer, "Other");
  EXPECT_TRUE(job.submitted);
  EXPECT_EQ(job.copies, 3);
  EXPECT_TRUE(job.landscape);
}

TEST_F(Printing, CancelledDialogsKeepThePreviousPrinter) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab"), Fake("Other")};
  s.printers[1].isDefault = false;
  plat::UseFakePrinters(s);
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  // Kept to show that a cancelled dialog leaves the very same context in place, not an equal new
  // one.
  plat::DrawContext before = rec->printerDc;
  // Changes made before Cancel, Escape or the close box are dropped.
  h.OnPrintDialogs([](DialogDriver& d) {
    d.Choose(plat::kPrinterListId, 1);
    d.Click(plat::kLandscapeId);
    d.Click(2);
  });
  EXPECT_EQ(RunPrintSetupDialog(rec), 0);
  h.OnPrintDialogs([](DialogDriver& d) {
    d.Choose(plat::kPrinterListId, 1);
    d.Key(plat::kVkEscape);
  });
  EXPECT_EQ(RunPrintSetupDialog(rec), 0);
  // No handler for print setup, since only the print dialog is opened here.
  h.OnPrintDialogs(nullptr, [](DialogDriver& d) {
    d.Type(plat::kCopiesId, "5");
    d.CloseBox();
  });
  EXPECT_EQ(RunPrintDialog(rec), 0);
  EXPECT_EQ(rec->printerDc, before);
  EXPECT_EQ(Chosen(rec).name, "Lab");
  EXPECT_FALSE(Chosen(rec).landscape);
  EXPECT_EQ(Chosen(rec).copies, 1);
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  DisposePrintRecord(rec);
  // No printer installed: no record, and no dialog is shown.
  plat::UseFakePrinters(plat::FakePrinterSetup{});
  EXPECT_EQ(CreatePrintRecord(), nullptr);
  EXPECT_EQ(AbortDialog(), plat::kNoWindow);
}

// OK is enabled only while the field holds a whole number from 1 to 999. Empty text, zero, a sign,
// a trailing letter and a leading blank all grey it, and the check runs again at every change of
// the text.
TEST_F(Printing, CopiesOutsideOneToNineHundredNinetyNineGreyOk) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1", true}, {"999", true}, {"12", true}, {"0", false}, {"", false},
               {"-1", false}, {"2x", false}, {" 2", false}};
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  h.OnPrintDialogs(nullptr, [&](DialogDriver& d) {
    for (const Case& c : cases) {
      d.Type(plat::kCopiesId, c.text);
      EXPECT_EQ(d.Enabled(1), c.ok) << '"' << c.text << '"';
    }
    // The edit takes three characters at most.
    d.Type(plat::kCopiesId, "1000");
    // The fourth character is dropped, so "1000" ends as the valid "100"; this also keeps numbers
    // above 999 out.
    EXPECT_EQ(d.Text(plat::kCopiesId), "100");
    d.Type(plat::kCopiesId, "0");
    d.Key(plat::kVkReturn);  // Enter never reaches a greyed OK
    // The dialog has to survive Enter with 0 in the field; the 7 typed next enables OK, and the
    // second Enter closes it.
    EXPECT_TRUE(d.Open());
    d.Type(plat::kCopiesId, "7");
    d.Key(plat::kVkReturn);
  });
  ASSERT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).copies, 7);
  DisposePrintRecord(rec);
}

// Tab, arrows, mnemonics and Enter are enough to use the dialogs.
TEST_F(Printing, TheDialogsWorkFromTheKeyboard) {
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  h.OnPrintDialogs(
      [](DialogDriver& d) {
        EXPECT_TRUE(d.HasFocus(plat::kPrinterListId));
        d.Key(plat::kVkTab);
        EXPECT_TRUE(d.HasFocus(plat::kPortraitId));
        d.Key(plat::kVkRight);  // within the group: Landscape, and chosen
        EXPECT_TRUE(d.Checked(plat::kLandscapeId));
        d.Key('P', plat::kModAlt);
        EXPECT_TRUE(d.Checked(plat::kPortraitId));
        // Goes back to Landscape after Alt+P chose Portrait, so the result checked below comes
        // from the mnemonic.
        d.Key('L', plat::kModAlt);
        d.Key(plat::kVkReturn);
      },
      [](DialogDriver& d) {
        d.Key('C', plat::kModAlt);  // to the copies field, its text selected
        EXPECT_TRUE(d.HasFocus(plat::kCopiesId));
        // The selected "1" is overwritten, giving 2 copies; without the selection the digits would
        // join into 12 or 21.
        d.TypeKeys("2");
        d.Key(plat::kVkReturn);
      });
  ASSERT_NE(RunPrintSetupDialog(rec), 0);
  EXPECT_TRUE(Chosen(rec).landscape);
  ASSERT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).copies, 2);
  DisposePrintRecord(rec);
}

// The PDF file printer makes one file: it says where, and takes no copies.
TEST_F(Printing, ThePdfFilePrinterShowsItsFolder) {
  // Takes the place of the fake printers from SetUp, so the record below starts with the PDF
  // printer.
  plat::SetPrinterProvider(plat::GetPdfFilePrinterProvider());
  plat::SetPdfPrinterFolder("/tmp/prints");
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  h.OnPrintDialogs(nullptr, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(plat::kPrinterWhereId), "PDF file in /tmp/prints");
    EXPECT_FALSE(d.Enabled(plat::kCopiesId));
    EXPECT_EQ(d.Text(plat::kCopiesId), "1");
    // With the copies field disabled, the focus starts on OK, and Enter confirms straight away.
    EXPECT_TRUE(d.HasFocus(1));  // not the greyed field
    d.Key(plat::kVkReturn);
  });
  EXPECT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).name, "PDF file");
  DisposePrintRecord(rec);
  plat::SetPdfPrinterFolder("");
}

// A program's own runner replaces the dialogs.
int gRunnerAnswer = 0;
// Changes the printer whatever it answers, so a test can tell whether the framework takes over the
// change. The answer decides: 0 discards it, as with Cancel, and 1 keeps it.
int Runner(int, plat::WinId, void* printer) {
  static_cast<plat::PrinterInfo*>(printer)->name = "Other";
  return gRunnerAnswer;
}

TEST_F(Printing, ARunnerOfTheProgramReplacesTheDialogs) {
  plat::FakePrinterSetup s;
  s.printers = {Fake("Lab"), Fake("Other")};
  s.printers[1].isDefault = false;
  plat::UseFakePrinters(s);
  PrintRecord* rec = CreatePrintRecord();
  ASSERT_NE(rec, nullptr);
  // Replaces the runner that InstallPrintDialogs set in SetUp.
  SetPrintDialogRunner(Runner);
  gRunnerAnswer = 0;
  EXPECT_EQ(RunPrintSetupDialog(rec), 0);
  // The runner did write "Other", but its answer of 0 kept that from the record.
  EXPECT_EQ(Chosen(rec).name, "Lab");
  gRunnerAnswer = 1;
  EXPECT_NE(RunPrintDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).name, "Other");
  // Without any runner the dialogs confirm the printer unseen.
  SetPrintDialogRunner(nullptr);
  EXPECT_NE(RunPrintSetupDialog(rec), 0);
  EXPECT_EQ(Chosen(rec).name, "Other");
  DisposePrintRecord(rec);
}

// The abort dialog answers the keyboard like the button: Escape, Enter or
// Space stop the job at the next page step.
TEST_F(Printing, KeysInTheAbortDialogCancel) {
  for (std::int32_t key : {plat::kVkEscape, plat::kVkReturn, plat::kVkSpace}) {
    plat::FakePrinterSetup s;
    s.printers = {Fake("Lab")};
    // Installing the printers again also empties the job list, so each key finds exactly one job
    // at the end of its round.
    plat::UseFakePrinters(s);
    PrintRecord* rec = CreatePrintRecord();
    DrawingRecord d{};
    ASSERT_EQ(BeginPrintJob(rec, nullptr, &frame, &d), 0);
    // Kept in a variable because cancelling clears the field in the record, and the window is
    // still checked after that.
    plat::WinId dialog = rec->abortDialog;
    ASSERT_TRUE(plat::IsEnabled(dialog));
    ASSERT_EQ(BeginPrintPage(rec, &frame), 0);
    DrawPage(&d);
    // No click comes first: the abort dialog must have the keyboard from the moment it opens.
    h.Key(key);
    EXPECT_EQ(EndPrintPage(rec, &frame), PrintCancelled) << key;
    EXPECT_FALSE(plat::IsWindow(dialog));
    EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
    // Cancelling lasts: a program that goes on to another page gets the same answer again.
    EXPECT_EQ(BeginPrintPage(rec, &frame), PrintCancelled);
    EndPrintJob(rec, &frame);
    DisposePrintRecord(rec);
    ASSERT_EQ(plat::FakePrinterJobs().size(), 1u);
    EXPECT_FALSE(plat::FakePrinterJobs()[0].submitted);
  }
}

// A program that carries its own dialog 101 gets it.
TEST_F(Printing, TheProgramsOwnAbortDialogIsUsed) {
  using K = plat::res::ControlKind;
  // Static, because the templates refer to each other by address and constant expressions allow
  // only addresses of static objects. Positions and sizes are in dialog units.
  static constexpr plat::res::ControlTemplate kControls[] = {
      {K::StaticText, -1, "Hit cancel to stop printing.", 4, 4, 120, 8, 0, 0},
      {K::PushButton, 2, "Cancel", 40, 20, 50, 14, plat::res::kCtlCancel | plat::res::kCtlTabStop, 0},
  };
  static constexpr plat::res::DialogTemplate kOwn{101, "Printing", 130, 40, kControls};
  static constexpr const plat::res::DialogTemplate* kDialogs[] = {&kOwn};
  plat::res::ResourceSet set;
  set.programName = "Test";
  set.dialogs = kDialogs;
  PrintRecord* rec = CreatePrintRecord();
  DrawingRecord d{};
  ASSERT_EQ(BeginPrintJob(rec, &set, &frame, &d), 0);
  // The width of 130 units shows that the program's template was used, and the left edge of 40
  // below that its Cancel button was found.
  EXPECT_EQ(plat::GetClientRect(rec->abortDialog).width(), plat::DialogUnitsX(130));
  plat::Rect cancel = GetPrintAbortCancelRect(rec->abortDialog);
  EXPECT_EQ(cancel.left, plat::DialogUnitsX(40));
  h.ClickClient(rec->abortDialog, {(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2});
  EXPECT_EQ(BeginPrintPage(rec, &frame), PrintCancelled);  // seen as the page starts
  EXPECT_TRUE(plat::IsEnabled(frame.hwnd));
  EndPrintJob(rec, &frame);
  DisposePrintRecord(rec);
}

}  // namespace
