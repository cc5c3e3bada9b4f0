/*
 * Drives printing from the choice of a printer to the finished job or PDF file. With the fake
 * printers, a context is made for the default printer, a document is opened, its pages are
 * started, drawn and ended, and the recorded job is compared with what was drawn. The same path is
 * then cut short by an abort procedure, by injected errors or by deleting the context, and no job
 * may be submitted. The PDF tests write to a temporary folder and read the files back. The printer
 * provider and PDF folder are set outside any context, so a test sets them before it asks for a
 * printer.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "platform/print/print.h"
#include "tests/support/read_whole.h"

namespace {

using namespace plat;

PrinterInfo FakeInfo(const char* name, bool isDefault) {
  PrinterInfo p;
  p.name = name;
  p.dpi = 600;
  p.widthDots = 4800;
  p.heightDots = 6600;
  p.isDefault = isDefault;
  return p;
}

// The default printer is second in the list, so a lookup that just took the first entry would
// answer Office and fail the checks for Lab.
class FakePrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    FakePrinterSetup s;
    s.printers = {FakeInfo("Office", false), FakeInfo("Lab", true)};
    UseFakePrinters(s);
  }
  void TearDown() override { SetPrinterProvider(nullptr); }
};

struct ProcLog {
  std::string events;
  int stopAtCall = 0;  // 1-based call that answers "stop"
  int calls = 0;
};

// ctx must point to the ProcLog given to SetAbortProc. The count goes up before it is compared, so
// the first call is number 1 and a stopAtCall of 0 never stops the job.
bool Proc(Dc*, int, void* ctx) {
  auto* log = static_cast<ProcLog*>(ctx);
  ++log->calls;
  log->events += 'A';
  return log->calls != log->stopAtCall;
}

// Line i lies at y = i, so 50 lines end at y = 49. Each adds a 'd' to the string in which the
// abort procedure puts its 'A', which keeps the order of both; a null log draws without recording.
void DrawPage(Dc* dc, ProcLog* log, int lines) {
  for (int i = 0; i < lines; ++i) {
    MoveTo(dc, 0, i);
    LineTo(dc, 100, i);
    if (log) log->events += 'd';
  }
}

TEST_F(FakePrinting, DefaultPrinterAndItsResolution) {
  PrinterInfo p;
  ASSERT_EQ(GetDefaultPrinter(&p), 0);
  EXPECT_EQ(p.name, "Lab");
  Dc* dc = CreatePrinterDc(p);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(IsPrinterDc(dc));
  EXPECT_DOUBLE_EQ(GetDpiY(dc), 600.0);
  EXPECT_EQ(GetDeviceWidth(dc), 4800);
  DeleteDc(dc);
  UseFakePrinters(FakePrinterSetup{});
  EXPECT_EQ(GetDefaultPrinter(&p), ENODEV);
}

TEST_F(FakePrinting, FinishedJobIsSubmittedWithItsPages) {
  PrinterInfo p;
  GetDefaultPrinter(&p);
  Dc* dc = CreatePrinterDc(p);
  ProcLog log;
  SetAbortProc(dc, Proc, &log);
  ASSERT_EQ(StartDoc(dc, "Vyr Window"), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(StartPage(dc), 0);
    DrawPage(dc, &log, 50);
    ASSERT_EQ(EndPage(dc), 0);
  }
  ASSERT_EQ(EndDoc(dc), 0);
  DeleteDc(dc);
  ASSERT_EQ(FakePrinterJobs().size(), 1u);
  const auto& job = FakePrinterJobs()[0];
  EXPECT_TRUE(job.submitted);
  EXPECT_FALSE(job.aborted);
  EXPECT_EQ(job.docName, "Vyr Window");
  EXPECT_EQ(job.printer, "Lab");
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(job.pages[1].size(), 50u);
  EXPECT_EQ(job.pages[1][49].y1, 49);
  // The abort procedure runs at the start and the end of a page, never
  // between the drawing calls of a page.
  EXPECT_EQ(log.events, "A" + std::string(50, 'd') + "AA" + std::string(50, 'd') + "A");
}

TEST_F(FakePrinting, StoppedByTheAbortProcedureNothingIsSubmitted) {
  // Two pages make four calls of the procedure: 1 and 2 at the start and end of the first page, 3
  // and 4 for the second. Stopping at 3 lets the first page finish and makes the second StartPage
  // return ECANCELED, before that page is drawn.
  for (int stopAt : {1, 2, 3, 4}) {
    SetUp();
    PrinterInfo p;
    GetDefaultPrinter(&p);
    Dc* dc = CreatePrinterDc(p);
    ProcLog log;
    log.stopAtCall = stopAt;
    SetAbortProc(dc, Proc, &log);
    ASSERT_EQ(StartDoc(dc, "Vyr Window"), 0);
    int rc = 0;
    for (int page = 0; page < 2 && rc == 0; ++page) {
      rc = StartPage(dc);
      if (rc) break;
      DrawPage(dc, nullptr, 3);
      rc = EndPage(dc);
    }
    EXPECT_EQ(rc, ECANCELED) << stopAt;
    EXPECT_FALSE(DocIsOpen(dc));
    // The cancelled page call has already closed the document, so EndDoc finds none open and must
    // answer EINVAL.
    EXPECT_EQ(EndDoc(dc), EINVAL);
    DeleteDc(dc);
    ASSERT_EQ(FakePrinterJobs().size(), 1u);
    EXPECT_FALSE(FakePrinterJobs()[0].submitted) << stopAt;
    EXPECT_TRUE(FakePrinterJobs()[0].aborted);
  }
}

TEST_F(FakePrinting, DroppingTheContextWithAnOpenDocumentAbortsIt) {
  PrinterInfo p;
  GetDefaultPrinter(&p);
  Dc* dc = CreatePrinterDc(p);
  ASSERT_EQ(StartDoc(dc, "Vyr Window"), 0);
  ASSERT_EQ(StartPage(dc), 0);
  DrawPage(dc, nullptr, 2);
  DeleteDc(dc);
  ASSERT_EQ(FakePrinterJobs().size(), 1u);
  EXPECT_FALSE(FakePrinterJobs()[0].submitted);
  EXPECT_TRUE(FakePrinterJobs()[0].aborted);
}

// Each case breaks one call, and a 0 injects nothing. With {0, 2, 0, 0, EIO, 0} the first page
// goes through, the second StartPage gives EIO, and its EndPage is left out because no page was
// started.
TEST_F(FakePrinting, InjectedFailuresReachTheCaller) {
  struct Case {
    int failDoc, failStart, failEnd;
    int wantDoc, wantStart2, wantEnd2;
  } cases[] = {{EACCES, 0, 0, EACCES, 0, 0}, {0, 2, 0, 0, EIO, 0}, {0, 0, 2, 0, 0, EIO}};
  for (const auto& c : cases) {
    FakePrinterSetup s;
    s.printers = {FakeInfo("Lab", true)};
    s.failStartDoc = c.failDoc;
    s.failStartPageAt = c.failStart;
    s.failEndPageAt = c.failEnd;
    UseFakePrinters(s);
    PrinterInfo p;
    GetDefaultPrinter(&p);
    Dc* dc = CreatePrinterDc(p);
    int rc = StartDoc(dc, "Doc");
    EXPECT_EQ(rc, c.wantDoc);
    if (rc == 0) {
      EXPECT_EQ(StartPage(dc), 0);
      EXPECT_EQ(EndPage(dc), 0);
      int s2 = StartPage(dc);
      EXPECT_EQ(s2, c.wantStart2);
      if (s2 == 0) {
        EXPECT_EQ(EndPage(dc), c.wantEnd2);
      }
    }
    DeleteDc(dc);
    // A page finished before the failure must not go out either: EndDoc was not called, and
    // deleting the context must not submit the job.
    for (const auto& job : FakePrinterJobs()) EXPECT_FALSE(job.submitted);
  }
}

// Counts every entry but the two dot entries, so a leftover temporary file shows up. A folder that
// cannot be opened counts as 0.
int CountFiles(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      n += name != "." && name != "..";
    }
    closedir(d);
  }
  return n;
}

TEST(PdfFilePrinter, WritesNewFilesAndLeavesNothingForAbortedJobs) {
  char dir[] = "/tmp/print_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  SetPdfPrinterFolder(dir);
  SetPrinterProvider(GetPdfFilePrinterProvider());
  PrinterInfo p;
  ASSERT_EQ(GetDefaultPrinter(&p), 0);
  EXPECT_EQ(p.name, "PDF file");
  // Both rounds use the same document name: the second must get "(2)" added and leave the first
  // file in place.
  for (int round = 0; round < 2; ++round) {
    Dc* dc = CreatePrinterDc(p);
    ASSERT_EQ(StartDoc(dc, "Vyr Window"), 0);
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(StartPage(dc), 0);
      FontSpec spec;
      spec.height = -83;
      FontObj* f = CreateFont(spec);
      SelectFont(dc, f);
      TextOut(dc, 100, 200, "Page text");
      Rectangle(dc, 100, 300, 3100, 1800);
      // Takes the font out of the context before deleting it, so that the context does not keep a
      // deleted font selected.
      SelectFont(dc, StockSystemFont());
      DeleteFont(f);
      ASSERT_EQ(EndPage(dc), 0);
    }
    ASSERT_EQ(EndDoc(dc), 0);
    DeleteDc(dc);
  }
  std::string first = std::string(dir) + "/Vyr Window.pdf";
  std::string second = std::string(dir) + "/Vyr Window (2).pdf";
  EXPECT_EQ(LastPdfPrinterFile(), second);
  std::string pdf = ReadWhole(first);
  ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_FALSE(ReadWhole(second).empty());
  // An aborted job and a dropped context leave no file behind.
  Dc* dc = CreatePrinterDc(p);
  ASSERT_EQ(StartDoc(dc, "Aborted"), 0);
  StartPage(dc);
  AbortDoc(dc);
  DeleteDc(dc);
  dc = CreatePrinterDc(p);
  ASSERT_EQ(StartDoc(dc, "Dropped"), 0);
  StartPage(dc);
  DeleteDc(dc);
  EXPECT_EQ(CountFiles(dir), 2);  // the two documents, no temporary file
  SetPrinterProvider(nullptr);
  std::system((std::string("rm -rf '") + dir + "'").c_str());
}

// The page turns with the orientation: the printable area swaps its sides,
// and the PDF page is wider than high.
TEST(PdfFilePrinter, LandscapePagesAreWiderThanHigh) {
  char dir[] = "/tmp/print_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  SetPdfPrinterFolder(dir);
  SetPrinterProvider(GetPdfFilePrinterProvider());
  for (bool landscape : {false, true}) {
    PrinterInfo p;
    ASSERT_EQ(GetDefaultPrinter(&p), 0);
    const int w = p.widthDots, h = p.heightDots;
    ASSERT_LT(w, h);
    SetPrinterOrientation(&p, landscape);
    SetPrinterOrientation(&p, landscape);  // no second turn
    EXPECT_EQ(p.widthDots, landscape ? h : w);
    EXPECT_EQ(p.heightDots, landscape ? w : h);
    Dc* dc = CreatePrinterDc(p);
    EXPECT_EQ(GetDeviceWidth(dc), p.widthDots);
    ASSERT_EQ(StartDoc(dc, landscape ? "Wide" : "Tall"), 0);
    ASSERT_EQ(StartPage(dc), 0);
    Rectangle(dc, 0, 0, p.widthDots, p.heightDots);
    ASSERT_EQ(EndPage(dc), 0);
    ASSERT_EQ(EndDoc(dc), 0);
    DeleteDc(dc);
    std::string pdf = ReadWhole(LastPdfPrinterFile());
    auto at = pdf.find("/MediaBox");
    ASSERT_NE(at, std::string::npos);
    // Reads the four numbers after the bracket. A4 is 210 by 297 mm: 210 / 25.4 * 72 gives 595.28
    // points and 297 gives 841.89, the latter being x1 on a turned page. Unreadable numbers leave
    // x1 and y1 at 0, which fails both checks.
    std::istringstream box(pdf.substr(pdf.find('[', at) + 1));
    double x0 = -1, y0 = -1, x1 = 0, y1 = 0;
    box >> x0 >> y0 >> x1 >> y1;
    EXPECT_NEAR(landscape ? y1 : x1, 595.28, 0.5);
    EXPECT_NEAR(landscape ? x1 : y1, 841.89, 0.5);
  }
  SetPrinterProvider(nullptr);
  SetPdfPrinterFolder("");
  std::system((std::string("rm -rf '") + dir + "'").c_str());
}

TEST(Printers, DescriptionsSayWhereDocumentsGo) {
  SetPdfPrinterFolder("/srv/out");
  struct Case {
    const char* name;
    const char* provider;
    const char* text;
  } cases[] = {{"PDF file", "pdf", "PDF file in /srv/out"},
               {"Lab", "cups", "CUPS queue Lab"},
               {"Lab/duplex", "cups", "CUPS queue Lab/duplex"},
               {"Bench", "fake", "test printer Bench"}};
  // The provider decides the wording: "pdf" names the folder set above, while the others name the
  // printer, with a slash in it kept.
  for (const Case& c : cases) {
    PrinterInfo p;
    p.name = c.name;
    p.provider = c.provider;
    EXPECT_EQ(DescribePrinter(p), c.text);
  }
  SetPdfPrinterFolder("");
}

}  // namespace
