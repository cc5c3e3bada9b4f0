/*
 * Turns the drawing between StartPage and EndPage into a PDF in a temporary file, or into a list
 * of primitives for the fake, and hands the finished document to a provider. The free functions
 * look up a context's PrinterDevice, which expects StartDoc, then StartPage and EndPage for each
 * page, then EndDoc or AbortDoc. A provider supplies the list and submit functions and is picked
 * when the context is made. The current provider, the PDF folder and the fake's setup and jobs are
 * globals shared by all contexts.
 */
#include "platform/print/print.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/gfx/device.h"

namespace plat {

namespace {

// A4 with a quarter-inch unprintable margin on every side.
constexpr double kPageWidthPt = 595.28, kPageHeightPt = 841.89, kMarginPt = 18.0;

// Gives each printer the same A4 portrait area in dots. Width is (595.28 - 36) * 600 / 72 =
// 4660.67, cut to 4660, and height comes to 6715; cutting instead of rounding keeps the last dot
// inside the margin.
PrinterInfo MakeInfo(const std::string& name, const char* provider, bool isDefault) {
  PrinterInfo p;
  p.name = name;
  p.provider = provider;
  p.dpi = 600.0;
  p.widthDots = static_cast<int>((kPageWidthPt - 2 * kMarginPt) * p.dpi / 72.0);
  p.heightDots = static_cast<int>((kPageHeightPt - 2 * kMarginPt) * p.dpi / 72.0);
  p.isDefault = isDefault;
  return p;
}

// ------------------------------------------------------------------ PDF file printer

std::string gPdfFolder;
std::string gLastPdfFile;

int PdfList(std::vector<PrinterInfo>* out) {
  out->push_back(MakeInfo("PDF file", "pdf", true));
  return 0;
}

// Separators, colons and NULs become underscores, and an empty name or a leading dot gets a
// prefix: "a/b" gives "a_b", ".x" gives "Document.x".
std::string SafeFileName(const std::string& name) {
  std::string s;
  for (char c : name) s += (c == '/' || c == '\\' || c == ':' || c == '\0') ? '_' : c;
  if (s.empty() || s[0] == '.') s = "Document" + s;
  return s;
}

// The finished document is renamed next to its temporary file under a name
// that does not exist yet, so no earlier print-out is ever replaced.
int PdfSubmit(const PrinterInfo&, const std::string& path, const std::string& docName) {
  std::string folder = GetPdfPrinterFolder();
  std::string base = folder + "/" + SafeFileName(docName);
  for (int n = 1; n < 10000; ++n) {
    std::string target = n == 1 ? base + ".pdf" : base + " (" + std::to_string(n) + ").pdf";
    // link fails with EEXIST when the target exists, so testing and claiming the name are one
    // step, where rename would replace the file. A second "Report" becomes "Report (2).pdf".
    if (link(path.c_str(), target.c_str()) == 0) {
      unlink(path.c_str());
      gLastPdfFile = target;
      return 0;
    }
    // Only a taken name is worth another try; errno is saved because unlink may change it.
    if (errno != EEXIST) {
      int e = errno;
      unlink(path.c_str());
      return e;
    }
  }
  unlink(path.c_str());
  return EEXIST;
}

const PrinterProvider kPdfProvider{"pdf", PdfList, PdfSubmit, true};

// ------------------------------------------------------------------ CUPS

int CupsList(std::vector<PrinterInfo>* out) {
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) {
    std::string name = dests[i].name;
    if (dests[i].instance) name += std::string("/") + dests[i].instance;
    out->push_back(MakeInfo(name, "cups", dests[i].is_default != 0));
  }
  cupsFreeDests(n, dests);
  return 0;
}

int CupsSubmit(const PrinterInfo& printer, const std::string& path, const std::string& docName) {
  std::string name = printer.name, instance;
  // The queue name only: an instance's options come from the destination.
  if (auto slash = name.find('/'); slash != std::string::npos) name.resize(slash);
  cups_option_t* options = nullptr;
  int count = 0;
  if (printer.copies > 1 && printer.copies <= kMaxCopies)
    count = cupsAddOption("copies", std::to_string(printer.copies).c_str(), count, &options);
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), path.c_str(), docName.c_str(), count,
                           options);
  cupsFreeOptions(count, options);
  // The provider owns the file by now, so it goes whether or not the job was accepted.
  unlink(path.c_str());
  return job > 0 ? 0 : EIO;
}

// The system provider: the user's CUPS printers, or the PDF file printer
// when CUPS has none (or no CUPS server answers).
int SystemList(std::vector<PrinterInfo>* out) {
  std::vector<PrinterInfo> cups;
  CupsList(&cups);
  if (cups.empty()) return PdfList(out);
  bool anyDefault = false;
  for (const auto& p : cups) anyDefault |= p.isDefault;
  if (!anyDefault) cups[0].isDefault = true;
  out->insert(out->end(), cups.begin(), cups.end());
  return 0;
}

// Goes by the printer's own provider, because SystemList can return printers of either kind.
int SystemSubmit(const PrinterInfo& printer, const std::string& path, const std::string& doc) {
  if (printer.provider == "cups") return CupsSubmit(printer, path, doc);
  return PdfSubmit(printer, path, doc);
}

const PrinterProvider kSystemProvider{"system", SystemList, SystemSubmit, true};

// ------------------------------------------------------------------ fake

FakePrinterSetup gFakeSetup;
std::vector<FakePrinterJob> gFakeJobs;

int FakeList(std::vector<PrinterInfo>* out) {
  for (auto p : gFakeSetup.printers) {
    p.provider = "fake";
    out->push_back(p);
  }
  return 0;
}
// Only fills the table: endDoc submits when it has a surface, and drawsPdf being false means the
// fake gets none.
int FakeSubmit(const PrinterInfo&, const std::string&, const std::string&) { return 0; }

const PrinterProvider kFakeProvider{"fake", FakeList, FakeSubmit, false};

const PrinterProvider* gProvider = nullptr;
const PrinterProvider* Provider() { return gProvider ? gProvider : &kSystemProvider; }

// ------------------------------------------------------------------ the device

class PrinterDevice : public DcDevice {
 public:
  // The provider is fixed here, so installing another one later affects new contexts only.
  PrinterDevice(const PrinterInfo& info, const PrinterProvider* provider)
      : info_(info), provider_(provider), pageDev_(nullptr, DeviceKind::Printer, info.dpi,
                                                   info.widthDots, info.heightDots) {}
  ~PrinterDevice() override {
    // A context dropped with its document open discards the document.
    if (docOpen_) abort();
  }
  DeviceKind kind() const override { return DeviceKind::Printer; }
  double dpiX() const override { return info_.dpi; }
  double dpiY() const override { return info_.dpi; }
  int width() const override { return info_.widthDots; }
  int height() const override { return info_.heightDots; }

  void line(const DcState& s, int x1, int y1, int x2, int y2) override {
    if (!inPage_) return;
    log(s, DrawOp::Line, x1, y1, x2, y2);
    pageDev_.line(s, x1, y1, x2, y2);
  }
  void rectangle(const DcState& s, int l, int t, int r, int b) override {
    if (!inPage_) return;
    log(s, DrawOp::Rectangle, l, t, r, b);
    pageDev_.rectangle(s, l, t, r, b);
  }
  void text(const DcState& s, int x, int y, std::string_view utf8, int width) override {
    if (!inPage_) return;
    DrawOp& op = log(s, DrawOp::Text, x, y, x + width, y);
    op.text = std::string(utf8);
    pageDev_.text(s, x, y, utf8, width);
  }
  void bitmap(const DcState& s, const MonoBitmap& bm, const DeviceRect& d) override {
    if (!inPage_) return;
    log(s, DrawOp::Bitmap, d.left, d.top, d.right, d.bottom);
    pageDev_.bitmap(s, bm, d);
  }
  void onClip(const DcState& s) override {
    // Kept between pages too: startPage makes a new cairo context, which starts unclipped, and
    // applies this state to it.
    clipState_ = s;
    if (inPage_) pageDev_.onClip(s);
  }
  void onResetClip(const DcState& s) override {
    clipState_ = s;
    if (inPage_) pageDev_.onResetClip(s);
  }

  // docOpen_ is set last, so a failed start leaves no document open and can be tried again.
  int startDoc(const char* docName) {
    if (docOpen_) return EBUSY;
    doc_ = docName ? docName : "";
    pages_.clear();
    if (provider_ == &kFakeProvider && gFakeSetup.failStartDoc) return gFakeSetup.failStartDoc;
    if (provider_->drawsPdf) {
      // PdfSubmit links the file to its final name, which works only within one file system, so
      // the PDF printer's temporary file starts in the target folder. A CUPS document is only read
      // and removed, so /tmp will do.
      std::string folder = info_.provider == "pdf" ? GetPdfPrinterFolder() : std::string("/tmp");
      std::string tmpl = folder + "/.holmira-print-XXXXXX";
      // mkstemp writes over the X characters, so it needs a writable, NUL-terminated copy. It also
      // creates the file, which holds the name until cairo opens it by path.
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back('\0');
      int fd = mkstemp(buf.data());
      if (fd < 0) return errno;
      close(fd);
      path_ = buf.data();
      surface_ = info_.landscape
                     ? cairo_pdf_surface_create(path_.c_str(), kPageHeightPt, kPageWidthPt)
                     : cairo_pdf_surface_create(path_.c_str(), kPageWidthPt, kPageHeightPt);
      if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        unlink(path_.c_str());
        return EIO;
      }
    }
    docOpen_ = true;
    return 0;
  }

  int startPage(Dc* dc) {
    if (!docOpen_) return EINVAL;
    if (inPage_) return EBUSY;
    // Asked before a page is counted or a cairo context made, because a false answer has already
    // aborted the document.
    if (!callAbortProc(dc)) return ECANCELED;
    // Counts from 1 and rises before the test below, so a failed start still uses up its number:
    // with failStartPageAt = 2 the second call fails and the next one is page 3.
    ++pageNo_;
    if (provider_ == &kFakeProvider && gFakeSetup.failStartPageAt == pageNo_)
      return gFakeSetup.error;
    if (surface_) {
      cr_ = cairo_create(surface_);
      // Translating before scaling keeps the margin in points. At 600 dpi the scale is 0.12, so
      // dot (0, 0) lands 18 points from the left and top edges and x = 4660 at 4660 * 0.12 + 18 =
      // 577.2 points, just inside the right margin at 577.28.
      cairo_translate(cr_, kMarginPt, kMarginPt);
      cairo_scale(cr_, 72.0 / info_.dpi, 72.0 / info_.dpi);
      pageDev_.setCairo(cr_);
      if (clipState_.clipped) pageDev_.onClip(clipState_);
    }
    current_.clear();
    inPage_ = true;
    return 0;
  }

  int endPage(Dc* dc) {
    if (!docOpen_ || !inPage_) return EINVAL;
    inPage_ = false;
    if (cr_) {
      cairo_show_page(cr_);
      cairo_destroy(cr_);
      cr_ = nullptr;
      pageDev_.setCairo(nullptr);
      // This error and the fake's below leave the document open and the page out of pages_; the
      // caller still has to end or abort the document.
      if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return EIO;
    }
    if (provider_ == &kFakeProvider && gFakeSetup.failEndPageAt == pageNo_)
      return gFakeSetup.error;
    pages_.push_back(std::move(current_));
    current_.clear();
    if (!callAbortProc(dc)) return ECANCELED;
    return 0;
  }

  int endDoc() {
    if (!docOpen_) return EINVAL;
    if (inPage_) {
      // An unfinished page is not part of the document.
      if (cr_) cairo_destroy(cr_), cr_ = nullptr, pageDev_.setCairo(nullptr);
      inPage_ = false;
    }
    // Closed before the submit, so a failing submit still ends the document and the destructor
    // finds nothing to abort.
    docOpen_ = false;
    int rc = 0;
    if (surface_) {
      // Finishing writes out the rest of the PDF, so it must come before submit reads the file;
      // the status must be read before the surface is destroyed.
      cairo_surface_finish(surface_);
      bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      if (!ok) {
        unlink(path_.c_str());
        rc = EIO;
      } else {
        rc = provider_->submit(info_, path_, doc_);
      }
    }
    if (provider_ == &kFakeProvider) {
      FakePrinterJob job{info_.name, doc_, std::move(pages_), true, false, info_.copies,
                         info_.landscape};
      gFakeJobs.push_back(std::move(job));
    }
    pageNo_ = 0;
    return rc;
  }

  // Discards the document without calling submit and removes the temporary file, though the fake
  // still records the job with its finished pages. Reached from AbortDoc, the destructor and a
  // refusing abort procedure.
  int abort() {
    if (!docOpen_) return EINVAL;
    if (cr_) cairo_destroy(cr_), cr_ = nullptr, pageDev_.setCairo(nullptr);
    if (surface_) {
      cairo_surface_finish(surface_);
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      unlink(path_.c_str());
    }
    if (provider_ == &kFakeProvider) {
      FakePrinterJob job{info_.name, doc_, std::move(pages_), false, true, info_.copies,
                         info_.landscape};
      gFakeJobs.push_back(std::move(job));
    }
    inPage_ = false;
    docOpen_ = false;
    pageNo_ = 0;
    return 0;
  }

  AbortProc proc = nullptr;
  void* procContext = nullptr;
  const PrinterInfo& info() const { return info_; }
  bool docOpen() const { return docOpen_; }

 private:
  // True means go on, also when no procedure is set. After false the document is gone, so callers
  // must return without touching the page or surface.
  bool callAbortProc(Dc* dc) {
    if (!proc || proc(dc, 0, procContext)) return true;
    if (docOpen_) abort();
    return false;
  }
  // Copies the pen, brush and mode values into the entry, so it shows the state at the time of the
  // call. The returned reference holds only until the next entry, since growing current_ can move
  // the others.
  DrawOp& log(const DcState& s, DrawOp::Kind kind, int x1, int y1, int x2, int y2) {
    DrawOp op;
    op.kind = kind;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.pen = GetPenColor(s.pen);
    op.penWidth = GetPenWidth(s.pen);
    op.nullPen = GetPenStyle(s.pen) == PenStyle::Null;
    op.brush = GetBrushColor(s.brush);
    op.hollow = BrushIsHollow(s.brush);
    op.textColor = s.textColor;
    op.rop = s.rop;
    current_.push_back(op);
    return current_.back();
  }

  PrinterInfo info_;
  const PrinterProvider* provider_;
  CairoDevice pageDev_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::string path_, doc_;
  bool docOpen_ = false, inPage_ = false;
  int pageNo_ = 0;
  DcState clipState_;
  std::vector<DrawOp> current_;
  std::vector<std::vector<DrawOp>> pages_;
};

// The kind alone does not prove the type, as pageDev_ is a CairoDevice with the same kind; the
// cast settles it. A null result becomes EINVAL, false or null in the functions below.
PrinterDevice* Device(Dc* dc) {
  if (!dc || GetDeviceKind(dc) != DeviceKind::Printer) return nullptr;
  return dynamic_cast<PrinterDevice*>(GetDcDevice(dc));
}

}  // namespace

int ListPrinters(std::vector<PrinterInfo>* out) {
  out->clear();
  return Provider()->list(out);
}

int GetDefaultPrinter(PrinterInfo* out) {
  std::vector<PrinterInfo> all;
  int rc = ListPrinters(&all);
  if (rc != 0) return rc;
  for (const auto& p : all)
    if (p.isDefault) {
      *out = p;
      return 0;
    }
  if (all.empty()) return ENODEV;
  *out = all[0];
  return 0;
}

Dc* CreatePrinterDc(const PrinterInfo& printer) {
  if (printer.dpi <= 0 || printer.widthDots <= 0 || printer.heightDots <= 0) return nullptr;
  return CreateDeviceDc(new PrinterDevice(printer, Provider()));
}

bool IsPrinterDc(Dc* dc) { return Device(dc) != nullptr; }

const PrinterInfo* GetPrinterDcInfo(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d ? &d->info() : nullptr;
}

// The context pointer is stored as it is and passed on at page starts and ends, so what it points
// to must last until then. A context of another kind is ignored.
void SetAbortProc(Dc* dc, AbortProc proc, void* context) {
  if (PrinterDevice* d = Device(dc)) {
    d->proc = proc;
    d->procContext = context;
  }
}

int StartDoc(Dc* dc, const char* docName) {
  PrinterDevice* d = Device(dc);
  return d ? d->startDoc(docName) : EINVAL;
}
int StartPage(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d ? d->startPage(dc) : EINVAL;
}
int EndPage(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d ? d->endPage(dc) : EINVAL;
}
int EndDoc(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d ? d->endDoc() : EINVAL;
}
int AbortDoc(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d ? d->abort() : EINVAL;
}
bool DocIsOpen(Dc* dc) {
  PrinterDevice* d = Device(dc);
  return d && d->docOpen();
}

void SetPrinterOrientation(PrinterInfo* printer, bool landscape) {
  // Without the early return a repeated call would swap the sides back: 4660 by 6715 becomes 6715
  // by 4660 once and then stays.
  if (!printer || printer->landscape == landscape) return;
  printer->landscape = landscape;
  std::swap(printer->widthDots, printer->heightDots);
}

std::string DescribePrinter(const PrinterInfo& printer) {
  if (printer.provider == "pdf") return "PDF file in " + GetPdfPrinterFolder();
  if (printer.provider == "cups") return "CUPS queue " + printer.name;
  if (printer.provider == "fake") return "test printer " + printer.name;
  return printer.name;
}

void SetPdfPrinterFolder(const std::string& folder) { gPdfFolder = folder; }
// Worked out on each call, so setting an empty folder brings back HOME, and an unset or empty HOME
// gives the current folder.
std::string GetPdfPrinterFolder() {
  if (!gPdfFolder.empty()) return gPdfFolder;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string(".");
}
std::string LastPdfPrinterFile() { return gLastPdfFile; }

void SetPrinterProvider(const PrinterProvider* provider) { gProvider = provider; }
const PrinterProvider* GetPdfFilePrinterProvider() { return &kPdfProvider; }

// Devices read the setup at each call, so new failures also apply to fake contexts that already
// exist.
void UseFakePrinters(const FakePrinterSetup& setup) {
  gFakeSetup = setup;
  gFakeJobs.clear();
  gProvider = &kFakeProvider;
}

const std::vector<FakePrinterJob>& FakePrinterJobs() { return gFakeJobs; }

}  // namespace plat
