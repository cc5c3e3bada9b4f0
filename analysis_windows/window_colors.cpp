// The colour choosers of the eight Colors menus, all through the kinds'
// colour lists.
#include "analysis_windows/window_colors.h"

#include "analysis_windows/window_kinds.h"

// The kind selects the colour list in its kKinds row, so item 1 here is the entries colour, while
// item 4 finds no colour and gives 0.
int ChooseEventsColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Events, item, chosen);
}
int ChooseDataColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Data, item, chosen);
}
int ChooseSweepHistogramColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::SweepHistogram, item, chosen);
}
// Has the same item order as the sweep histogram, since both lists come from HistogramColor, but
// the colours belong to the selection histogram's own block.
int ChooseSelectionHistogramColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::SelectionHistogram, item, chosen);
}
// Four items here: the background is item 4, where the three-item lists have it at 3.
int ChooseDatasetColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Dataset, item, chosen);
}
int ChooseModelColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Model, item, chosen);
}
int ChooseFilelistColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Filelist, item, chosen);
}
int ChooseSelectionColor(DocumentState* document, int item, RgbColor* chosen) {
  return ChooseWindowColor(document, WindowKind::Selection, item, chosen);
}
