// The print dialogs show a printer's name, and the folder the PDF file
// printer writes into, as the file dialogs show names.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "platform/print/print_dialogs.h"
#include "platform/testing/harness.h"

using namespace plat;
using plat::testing::DialogDriver;
using plat::testing::Harness;

namespace {

class PrintDialogNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; }); }
  void TearDown() override {
    SetPrinterProvider(nullptr);
    SetPdfPrinterFolder("");
  }
  Harness h;
};

// Control characters show escaped in the printer list, the printer's name
// and the line that says where its documents go; the printer chosen is the
// one of that name itself.
TEST_F(PrintDialogNamesTest, NamesShowTheirControlCharactersEscapedAndThePrinterItselfIsChosen) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Lab\nB", "Lab\\nB"},
      {"Lab\tB", "Lab\\tB"},
      {"Lab\rB", "Lab\\rB"},
      {"Lab\x7f" "B", "Lab\\x7fB"},
      {"Lab\xc2\x85" "B", "Lab\\u0085B"},
      {"Labor \xc3\x9c" "bung \xe2\x80\x94 \xce\xa9", "Labor \xc3\x9c" "bung \xe2\x80\x94 \xce\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    PrinterInfo printer;
    printer.name = c.name;
    printer.provider = "fake";
    printer.dpi = 300;
    printer.widthDots = 2400;
    printer.heightDots = 3300;
    FakePrinterSetup setup;
    setup.printers = {printer};
    UseFakePrinters(setup);
    const std::string where = "test printer " + c.shown;
    h.OnPrintDialogs(
        [&](DialogDriver& d) {
          EXPECT_EQ(ListItemText(d.Dialog(), kPrinterListId, 0), c.shown);
          EXPECT_EQ(d.Text(kPrinterWhereId), where);
          d.Key(kVkReturn);
        },
        [&](DialogDriver& d) {
          EXPECT_EQ(d.Text(kPrinterNameId), c.shown);
          EXPECT_EQ(d.Text(kPrinterWhereId), where);
          d.Key(kVkReturn);
        });
    PrinterInfo chosen = printer;
    ASSERT_TRUE(RunPrintSetupChooser(kNoWindow, &chosen));
    ASSERT_TRUE(RunPrintChooser(kNoWindow, &chosen));
    EXPECT_EQ(chosen.name, c.name);

    SetPrinterProvider(GetPdfFilePrinterProvider());
    SetPdfPrinterFolder("/srv/" + c.name);
    std::vector<PrinterInfo> pdf;
    ASSERT_EQ(ListPrinters(&pdf), 0);
    ASSERT_EQ(pdf.size(), 1u);
    h.OnPrintDialogs([&](DialogDriver& d) {
      EXPECT_EQ(d.Text(kPrinterWhereId), "PDF file in /srv/" + c.shown);
      d.Key(kVkEscape);
    });
    EXPECT_FALSE(RunPrintSetupChooser(kNoWindow, &pdf[0]));
  }
}

}  // namespace
