// The term tables of the fit parameters windows, shared by both programs:
// their column edges and the refresh of the Gaussian fit's window.
#pragma once

#include <span>
#include <string>

#include "common/output/column_ruler.h"
#include "framework/window.h"

// The right edges of a term table's columns, each the previous one (the
// first: left) plus the column's width: the width of its template, or,
// where a text of the column needs more, that text's width and a space, so
// that neighbouring texts keep at least a space between them however wide a
// value grows. The texts are the table's cells row after row, headings
// included, one per template and row.
void LayoutFitTermColumns(const ColumnRuler& ruler, std::span<const char* const> templates,
                          std::span<const std::string> texts, double left, double* columnRight);

// The Gaussian term table's four columns "Term", "Current", "Weight" and
// "StdDev" against a rectangle.
inline constexpr int kGaussianTermColumns = 4;
void LayoutSelectionFitColumns(const ColumnRuler& ruler, double columnRight[4], const WindowRect* rect,
                               std::span<const std::string> texts);
inline void LayoutSweepFitColumns(const ColumnRuler& ruler, double columnRight[4], const WindowRect* rect,
                                  std::span<const std::string> texts) {
  LayoutSelectionFitColumns(ruler, columnRight, rect, texts);
}

// Blanks the window in the drawing record's own background (the paint that
// follows fills the window's background) and has it painted anew; nothing
// for null.
void RefreshSelectionFitParametersWindow(WindowRecord* window);
