// The print-setup and print dialogs choose the printer of a print record.
#include "fixture.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/print/print.h"

namespace fwtest {
namespace {

using plat::testing::DialogDriver;

// Gives each test a print record on two fake printers, Alpha and Beta, with the second as default.
// The printers are installed before the record is created, since the record takes the default
// printer at that moment, and the record is disposed of before the provider is removed.
class PrintDialogTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    plat::FakePrinterSetup setup;
    plat::PrinterInfo a, b;
    a.name = "Alpha";
    a.provider = "fake";
    b.name = "Beta";
    b.provider = "fake";
    b.isDefault = true;
    for (plat::PrinterInfo* p : {&a, &b}) {
      p->dpi = 300;
      p->widthDots = 2400;
      p->heightDots = 3300;
    }
    setup.printers = {a, b};
    plat::UseFakePrinters(setup);
    InstallPrintDialogs();
    record = CreatePrintRecord();
    ASSERT_NE(record, nullptr);
  }
  void TearDown() override {
    DisposePrintRecord(record);
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    FrameworkTest::TearDown();
  }
  // Asks the record's current printer context, so it shows the printer in effect after the last
  // dialog.
  std::string PrinterName() { return plat::GetPrinterDcInfo(static_cast<plat::Dc*>(record->printerDc))->name; }
  PrintRecord* record = nullptr;
};

TEST_F(PrintDialogTest, SetupChoosesAnotherPrinterAndCancelKeepsIt) {
  EXPECT_EQ(PrinterName(), "Beta");
  h.OnModal(kPrintSetupDialogId, [](DialogDriver& d) {
    // Rows count from 0 in the order of the setup: Alpha is 0, Beta is 1, so the current printer
    // is preselected.
    EXPECT_EQ(d.Selection(kPrinterListId), 1);
    d.Choose(kPrinterListId, 0);
    d.Key(plat::kVkReturn);
  });
  EXPECT_NE(RunPrintSetupDialog(record), 0);
  EXPECT_EQ(PrinterName(), "Alpha");
  h.OnModal(kPrintSetupDialogId, [](DialogDriver& d) {
    d.Choose(kPrinterListId, 1);
    d.Key(plat::kVkEscape);
  });
  EXPECT_EQ(RunPrintSetupDialog(record), 0);
  EXPECT_EQ(PrinterName(), "Alpha");
}

TEST_F(PrintDialogTest, PrintDialogNamesThePrinterAndConfirms) {
  // The first handler answers print setup, the second the print dialog.
  h.OnPrintDialogs([](DialogDriver& d) { d.Key(plat::kVkReturn); },
                   [](DialogDriver& d) {
                     EXPECT_EQ(d.Text(kPrinterNameId), "Beta");
                     d.Click(1);
                   });
  EXPECT_NE(RunPrintSetupDialog(record), 0);
  EXPECT_NE(RunPrintDialog(record), 0);
}

}  // namespace
}  // namespace fwtest
