// The measuring records of a file output on a window's device context.
#include "common/output/column_ruler.h"

OutputColumnRuler::OutputColumnRuler(WindowRecord* window, OutputFontSizes sizes) : window_(window) {
  BeginWindowDrawing(window_, &layout_);
  SetUpDrawingRecord(&layout_);
  SetFontSize(&layout_, sizes.layout);
  BeginWindowDrawing(window_, &page_);
  SetUpDrawingRecord(&page_);
  SetFontSize(&page_, sizes.texts);
}

OutputColumnRuler::~OutputColumnRuler() {
  RestoreDrawingRecord(&page_);
  EndWindowDrawing(window_, &page_);
  RestoreDrawingRecord(&layout_);
  EndWindowDrawing(window_, &layout_);
}
