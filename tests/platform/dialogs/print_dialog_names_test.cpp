// The print dialogs show a printer's name, and the folder the PDF file
// printer writes into, as the file dialogs show names.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "platform/print/print_dialogs.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"
#include "tests/platform/dialogs/box_ink.h"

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
  // The test's printers: one, of this name.
  static PrinterInfo UseFakePrinterNamed(const std::string& name) {
    PrinterInfo printer;
    printer.name = name;
    printer.provider = "fake";
    printer.dpi = 300;
    printer.widthDots = 2400;
    printer.heightDots = 3300;
    FakePrinterSetup setup;
    setup.printers = {printer};
    UseFakePrinters(setup);
    return printer;
  }
  Harness h;
};

// Whether a one-line text control shows its text as it is.
::testing::AssertionResult LineDrawnAsGiven(const DialogDriver& d, std::int32_t id, const std::string& text) {
  const WinId c = GetDialogItem(d.Dialog(), id);
  const Rect r = GetClientRect(c);
  return DrawnAsGiven(c, text, 0, r.height(), r.width());
}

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
    const PrinterInfo printer = UseFakePrinterNamed(c.name);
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

// '&' is a character of a printer's name like any other: the closed list,
// the printer's name and the lines that say where its documents go draw it
// as it is.
TEST_F(PrintDialogNamesTest, AmpersandsInNamesAreDrawnAsTheyAre) {
  InstallWindowDrawing();
  for (const std::string name : {"A&B", "A&&B", "R&D x&y"}) {
    SCOPED_TRACE(name);
    PrinterInfo chosen = UseFakePrinterNamed(name);
    h.OnPrintDialogs(
        [&](DialogDriver& d) {
          d.Key(kVkTab);  // off the list, which then shows the printer dark on white
          PumpMessages();
          const WinId list = GetDialogItem(d.Dialog(), kPrinterListId);
          const Rect r = GetClientRect(list);
          // Left of the list's button.
          EXPECT_TRUE(DrawnAsGiven(list, name, 0, r.height(), ControlTextRoom(res::ControlKind::DropDownList, r.width())));
          EXPECT_TRUE(LineDrawnAsGiven(d, kPrinterWhereId, "test printer " + name));
          d.Key(kVkReturn);
        },
        [&](DialogDriver& d) {
          PumpMessages();
          EXPECT_TRUE(LineDrawnAsGiven(d, kPrinterNameId, name));
          EXPECT_TRUE(LineDrawnAsGiven(d, kPrinterWhereId, "test printer " + name));
          d.Key(kVkReturn);
        });
    ASSERT_TRUE(RunPrintSetupChooser(kNoWindow, &chosen));
    ASSERT_TRUE(RunPrintChooser(kNoWindow, &chosen));
    EXPECT_EQ(chosen.name, name);

    SetPrinterProvider(GetPdfFilePrinterProvider());
    SetPdfPrinterFolder("/srv/" + name);
    std::vector<PrinterInfo> pdf;
    ASSERT_EQ(ListPrinters(&pdf), 0);
    ASSERT_EQ(pdf.size(), 1u);
    h.OnPrintDialogs([&](DialogDriver& d) {
      PumpMessages();
      EXPECT_TRUE(LineDrawnAsGiven(d, kPrinterWhereId, "PDF file in /srv/" + name));
      d.Key(kVkEscape);
    });
    EXPECT_FALSE(RunPrintSetupChooser(kNoWindow, &pdf[0]));
  }
}

// A printer's name gives no control a letter: Alt with the letter after its
// '&' reaches the control whose label has that letter, or nothing.
TEST_F(PrintDialogNamesTest, APrintersNameMarksNoLetter) {
  PrinterInfo chosen = UseFakePrinterNamed("x&l");
  h.OnPrintDialogs(
      [&](DialogDriver& d) {
        EXPECT_FALSE(d.Checked(kLandscapeId));
        d.Key('L', kModAlt);  // Landscape's letter
        EXPECT_TRUE(d.Checked(kLandscapeId));
        d.Key(kVkReturn);
      },
      [&](DialogDriver& d) {
        d.Key(kVkTab);
        ASSERT_TRUE(d.HasFocus(1));
        d.Key('L', kModAlt);  // no control's letter here: the focus stays on OK
        EXPECT_TRUE(d.HasFocus(1));
        d.Key(kVkReturn);
      });
  ASSERT_TRUE(RunPrintSetupChooser(kNoWindow, &chosen));
  EXPECT_TRUE(chosen.landscape);
  ASSERT_TRUE(RunPrintChooser(kNoWindow, &chosen));
}

}  // namespace
