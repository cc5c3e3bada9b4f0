// Column edges of the fit-parameter table and the refresh of its window.
#include "common/output/fit_parameter_columns.h"

#include <cstring>

#include "framework/window_kind_table.h"

namespace {

// The letters E only pad the widths.
constexpr const char* kColumnTemplates[4] = {"EETerm", "CurrentEEE", "WeightEEEEE", "VarianceEEEE"};

}  // namespace

void LayoutSelectionFitColumns(DrawingRecord* drawing, double columnRight[4], const WindowRect* rect) {
  double edge = rect->left;
  for (int c = 0; c < 4; ++c) {
    const char* text = kColumnTemplates[c];
    edge += GetTextWidth(drawing, text, static_cast<int>(std::strlen(text)));
    columnRight[c] = edge;
  }
}

void RefreshSelectionFitParametersWindow(WindowRecord* window) {
  if (window != nullptr) EraseAndInvalidateWindow(window, nullptr);
}
