// Column edges of the fit-parameter term tables and the refresh of the
// Gaussian fit's window.
#include "common/output/fit_parameter_columns.h"

#include <algorithm>

#include "framework/window_kind_table.h"

namespace {

// The letters E only pad the widths.
constexpr const char* kGaussianTemplates[kGaussianTermColumns] = {"EETerm", "CurrentEEE", "WeightEEEEE",
                                                                  "VarianceEEEE"};

}  // namespace

// Works column by column, carrying the running edge from left. columnRight must have room for one
// entry per template.
void LayoutFitTermColumns(const ColumnRuler& ruler, std::span<const char* const> templates,
                          std::span<const std::string> texts, double left, double* columnRight) {
  const std::size_t columns = templates.size();
  const int space = ruler.Width(" ");
  double edge = left;
  for (std::size_t c = 0; c < columns; ++c) {
    int width = ruler.Width(templates[c]);
    // The cells are stored row after row, so a step of the column count stays in one column: with
    // four columns, column 1 reads cells 1, 5, 9.
    for (std::size_t i = c; i < texts.size(); i += columns) {
      // With a template 50 wide, a text of 48 and a space of 4 widen the column to 52. Empty cells
      // are skipped.
      if (!texts[i].empty()) width = std::max(width, ruler.Width(texts[i]) + space);
    }
    edge += ruler.Column(templates[c], width);
    columnRight[c] = edge;
  }
}

void LayoutSelectionFitColumns(const ColumnRuler& ruler, double columnRight[4], const WindowRect* rect,
                               std::span<const std::string> texts) {
  LayoutFitTermColumns(ruler, kGaussianTemplates, texts, rect->left, columnRight);
}

void RefreshSelectionFitParametersWindow(WindowRecord* window) {
  // A null window is simply ignored, so callers need not check for one.
  if (window != nullptr) EraseAndInvalidateWindow(window, nullptr);
}
