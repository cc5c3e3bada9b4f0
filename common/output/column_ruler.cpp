// The measuring records of a file or a printer output on a window's device
// context.
#include "common/output/column_ruler.h"

OutputColumnRuler::OutputColumnRuler(WindowRecord* window, OutputFontSizes sizes) : window_(window) {
  BeginWindowDrawing(window_, &layout_);
  SetUpDrawingRecord(&layout_);
  SetFontSize(&layout_, sizes.layout);
  BeginWindowDrawing(window_, &ownPage_);
  SetUpDrawingRecord(&ownPage_);
  SetFontSize(&ownPage_, sizes.texts);
}

OutputColumnRuler::OutputColumnRuler(WindowRecord* window, std::int32_t fontPoints, DrawingRecord* printer)
    : window_(window), page_(printer) {
  if (window_ == nullptr) {
    templates_ = printer;
    return;
  }
  BeginWindowDrawing(window_, &layout_);
  SetUpDrawingRecord(&layout_);
  const double windowResolution = GetPixelsPerInch(&layout_);
  SetFontSize(&layout_, FontPointsToDevice(fontPoints, windowResolution));
  if (windowResolution > 0) scale_ = GetPixelsPerInch(printer) / windowResolution;
}

OutputColumnRuler::~OutputColumnRuler() {
  if (page_ == &ownPage_) {
    RestoreDrawingRecord(&ownPage_);
    EndWindowDrawing(window_, &ownPage_);
  } else if (window_ == nullptr) {
    return;  // a printer without a window set nothing up
  }
  RestoreDrawingRecord(&layout_);
  EndWindowDrawing(window_, &layout_);
}
