// The two combos of the "Histogram Style" dialogs, filled with their entries in order.
#include "common/ui/histogram_style_combos.h"

#include "common/ui/combo_fills.h"

int FillSelectionHistogramStyleCombos(WindowRecord* dialog) {
  if (FillComboBox(dialog, kStyleFitCombo, {"Component", "Sum", "Both"}) < 0) return -1;
  return FillComboBox(dialog, kStyleBarsCombo, {"Filled", "Outlined", "Rectangles"});
}

int FillSweepHistogramStyleCombos(WindowRecord* dialog) { return FillSelectionHistogramStyleCombos(dialog); }
