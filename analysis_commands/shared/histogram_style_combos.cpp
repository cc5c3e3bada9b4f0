/*
 * Fills the fit and bars combo boxes with the same entries for both histograms, giving up with -1
 * if the first fill fails.
 */
#include "analysis_commands/shared/histogram_style_combos.h"

#include "analysis_commands/shared/combo_fills.h"

int FillSelectionHistogramStyleCombos(WindowRecord* dialog) {
  if (FillComboBox(dialog, kStyleFitCombo, {"Component", "Sum", "Both"}) < 0) return -1;
  return FillComboBox(dialog, kStyleBarsCombo, {"Filled", "Outlined", "Rectangles"});
}

int FillSweepHistogramStyleCombos(WindowRecord* dialog) { return FillSelectionHistogramStyleCombos(dialog); }
