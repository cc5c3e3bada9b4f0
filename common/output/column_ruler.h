// Measuring the columns of a window's table for one output. A column is as
// wide as its width template, or as the texts it holds where they need
// more. An output may set its text a little larger than the window does (an
// EPS file at its point size, a printer at its point size in its dots,
// where the window has whole pixels), so the two are compared as the output
// sets them; a column its template governs keeps the template's width in the
// window, carried over to the output's units, so that a table that fits the
// window fits the file or the page, while a column its texts widen holds
// them as the output sets them, so that a long right-aligned text still
// begins inside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "common/output/output_device.h"
#include "framework/drawing.h"
#include "framework/window.h"

// On the screen and in a picture both records are the same and the scale 1;
// for a file or a printer the window record is the window's own device
// context at the window's own font size, and `windowScale` the output's
// units per window pixel (1 for a file laid out in the window's pixels).
struct ColumnRuler {
  DrawingRecord* window;  // the window's size: the columns' templates
  DrawingRecord* page;    // as the output sets its texts
  double windowScale = 1.0;

  // A text, or a template to compare texts with, as the output sets it.
  int Width(const char* text, int length) const { return GetTextWidth(page, text, length); }
  int Width(const char* text) const { return Width(text, static_cast<int>(std::strlen(text))); }
  int Width(const std::string& text) const { return Width(text.c_str(), static_cast<int>(text.size())); }
  // The width of a column whose template is templateText and whose texts
  // need `needed` (at least the template's Width): the template's width in
  // the window, in the output's units (cut to whole units, so that the
  // columns together never outgrow the window), while no text needs more,
  // else `needed`.
  int Column(const char* templateText, int needed) const {
    if (needed > Width(templateText)) return needed;
    const int inWindow = GetTextWidth(window, templateText, static_cast<int>(std::strlen(templateText)));
    return windowScale == 1.0 ? inWindow : SaturateToDevice(inWindow * windowScale);
  }
  // A column, or a gap, that only its template measures.
  int Template(const char* templateText) const { return Column(templateText, 0); }
};

inline ColumnRuler RulerOn(DrawingRecord* drawing) { return ColumnRuler{drawing, drawing}; }

// The records of a file or a printer output on a window's own device
// context, set up and given back when it goes.
class OutputColumnRuler {
 public:
  // A file: both records on the window's context, at the two sizes of
  // LayoutFontSizesForOutput (the file's units are the window's pixels). A
  // null window gives records without a context: they measure every text 0
  // wide.
  OutputColumnRuler(WindowRecord* window, OutputFontSizes sizes);
  // A printer: the templates on the window's context at the font size the
  // window draws fontPoints in, carried over to the printer's dots; the
  // texts on the printer's record, set up with its font. Without a window
  // the printer measures both.
  OutputColumnRuler(WindowRecord* window, std::int32_t fontPoints, DrawingRecord* printer);
  ~OutputColumnRuler();
  OutputColumnRuler(const OutputColumnRuler&) = delete;
  OutputColumnRuler& operator=(const OutputColumnRuler&) = delete;

  ColumnRuler ruler() { return ColumnRuler{templates_, page_, scale_}; }
  // The record a file's lines are measured on.
  DrawingRecord* layout() { return &layout_; }

 private:
  WindowRecord* window_;
  DrawingRecord layout_{};
  DrawingRecord ownPage_{};
  DrawingRecord* page_ = &ownPage_;
  DrawingRecord* templates_ = &layout_;
  double scale_ = 1.0;
};
