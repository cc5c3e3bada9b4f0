// Printers and print jobs. Pages are drawn through a context whose units
// are printer dots (origin at the top-left of the printable area) onto a
// cairo PDF surface; the finished document goes to the printer's provider:
// CUPS for the user's printers, a "PDF file" printer when CUPS has no
// destination, or a fake that keeps the pages for tests.
//
// A job that is aborted, cancelled or fails never reaches a printer, and a
// printer context deleted with its document still open aborts that document.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace plat {

struct PrinterInfo {
  std::string name;
  std::string provider;  // "cups", "pdf" or "fake"
  double dpi = 600.0;
  // Printable area in dots.
  int widthDots = 0;
  int heightDots = 0;
  bool isDefault = false;
  // Chosen in the print dialogs; they travel with the printer to its jobs.
  bool landscape = false;
  int copies = 1;  // 1 .. kMaxCopies
};

inline constexpr int kMaxCopies = 999;

// Turns the page: width and height of the printable area swap when the
// orientation changes.
void SetPrinterOrientation(PrinterInfo* printer, bool landscape);
// Where the printer's documents go, in words for the print dialogs
// ("CUPS queue Lab", "PDF file in /home/ann").
std::string DescribePrinter(const PrinterInfo& printer);

struct PrinterProvider {
  const char* name;
  // The provider's printers; 0 or errno.
  int (*list)(std::vector<PrinterInfo>* out);
  // Hands a finished PDF document to the printer; 0 or errno. The provider
  // owns the file afterwards (it moves or removes it).
  int (*submit)(const PrinterInfo& printer, const std::string& pdfPath,
                const std::string& docName);
  // false for providers that keep only the primitives (the test fake).
  bool drawsPdf;
};

// The printers of the current provider; 0 or errno.
int ListPrinters(std::vector<PrinterInfo>* out);
// The default printer; 0, or ENODEV when there is none.
int GetDefaultPrinter(PrinterInfo* out);

// A context for the printer (no document yet); null when it cannot be made.
Dc* CreatePrinterDc(const PrinterInfo& printer);
bool IsPrinterDc(Dc* dc);
const PrinterInfo* GetPrinterDcInfo(Dc* dc);

// Called at the start and at the end of every page (never between the
// drawing calls of a page); returning false aborts the document.
using AbortProc = bool (*)(Dc* dc, int code, void* context);
void SetAbortProc(Dc* dc, AbortProc proc, void* context);

// Each returns 0 or errno (ECANCELED when the abort procedure stopped the
// job; the document is then already aborted).
int StartDoc(Dc* dc, const char* docName);
int StartPage(Dc* dc);
int EndPage(Dc* dc);
int EndDoc(Dc* dc);
int AbortDoc(Dc* dc);
bool DocIsOpen(Dc* dc);

// The folder of the "PDF file" printer (default: $HOME, else the current folder).
void SetPdfPrinterFolder(const std::string& folder);
std::string GetPdfPrinterFolder();
// The file the last document of the "PDF file" printer was written to.
std::string LastPdfPrinterFile();

// Providers: the system one (CUPS when it has destinations, else the PDF
// file printer) unless another is installed. Null restores the system one.
void SetPrinterProvider(const PrinterProvider* provider);
const PrinterProvider* GetPdfFilePrinterProvider();

// ---------------------------------------------------------------- test fake
struct FakePrinterJob {
  std::string printer;
  std::string docName;
  std::vector<std::vector<DrawOp>> pages;  // finished pages
  bool submitted = false;
  bool aborted = false;
  int copies = 1;
  bool landscape = false;
};

struct FakePrinterSetup {
  std::vector<PrinterInfo> printers;  // none: "no printer installed"
  int failStartDoc = 0;               // errno to fail StartDoc with, 0 none
  int failStartPageAt = 0;            // 1-based page whose StartPage fails
  int failEndPageAt = 0;              // 1-based page whose EndPage fails
  int error = 5;                      // errno of the page failures (EIO)
};

// Installs the fake provider with these printers and failures, and clears its jobs.
void UseFakePrinters(const FakePrinterSetup& setup);
// Every job the fake saw, in order (submitted or aborted).
const std::vector<FakePrinterJob>& FakePrinterJobs();

}  // namespace plat
