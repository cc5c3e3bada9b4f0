// Measuring the columns of a window's table for one output. A column is as
// wide as its width template, or as the texts it holds where they need
// more. A file may set its text a little larger than the window does (an
// EPS file at its point size, where the window has whole pixels), so the
// two are compared as the file sets them; a column its template governs
// keeps the template's width in the window, so that a table that fits the
// window fits the file, while a column its texts widen holds them as the
// file sets them, so that a long right-aligned text still begins inside it.
#pragma once

#include <cstring>
#include <string>

#include "common/output/output_device.h"
#include "framework/drawing.h"
#include "framework/window.h"

// On the screen, a printer or a picture both records are the same; for a
// file they are two records on the window's own device context, at the two
// sizes of LayoutFontSizesForOutput.
struct ColumnRuler {
  DrawingRecord* window;  // the window's size: lines and the columns' templates
  DrawingRecord* page;    // as the output sets its texts

  // A text, or a template to compare texts with, as the output sets it.
  int Width(const char* text, int length) const { return GetTextWidth(page, text, length); }
  int Width(const char* text) const { return Width(text, static_cast<int>(std::strlen(text))); }
  int Width(const std::string& text) const { return Width(text.c_str(), static_cast<int>(text.size())); }
  // The width of a column whose template is templateText and whose texts
  // need `needed` (at least the template's Width): the template's width in
  // the window while no text needs more, else `needed`.
  int Column(const char* templateText, int needed) const {
    if (needed > Width(templateText)) return needed;
    return GetTextWidth(window, templateText, static_cast<int>(std::strlen(templateText)));
  }
  // A column, or a gap, that only its template measures.
  int Template(const char* templateText) const { return Column(templateText, 0); }
};

inline ColumnRuler RulerOn(DrawingRecord* drawing) { return ColumnRuler{drawing, drawing}; }

// The two records of a file output on a window's own device context, set up
// at the two sizes and given back when it goes. A null window gives records
// without a context: they measure every text 0 wide.
class OutputColumnRuler {
 public:
  OutputColumnRuler(WindowRecord* window, OutputFontSizes sizes);
  ~OutputColumnRuler();
  OutputColumnRuler(const OutputColumnRuler&) = delete;
  OutputColumnRuler& operator=(const OutputColumnRuler&) = delete;

  ColumnRuler ruler() { return ColumnRuler{&layout_, &page_}; }
  // The record the lines are measured on.
  DrawingRecord* layout() { return &layout_; }

 private:
  WindowRecord* window_;
  DrawingRecord layout_{};
  DrawingRecord page_{};
};
