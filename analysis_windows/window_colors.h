// The colour choosers of the windows' Colors menus: each runs the colour
// chooser on the current colour of the item (numbered as in the menu) and
// returns 1 with the picked colour, 0 when none was picked or the item has
// no colour. Storing the colour and refreshing is the menu's business.
#pragma once

#include "framework/drawing.h"

struct DocumentState;

// Entries, header, background.
int ChooseEventsColor(DocumentState* document, int item, RgbColor* chosen);
// Background, data, grid, leak template, proposed event, reconstructed,
// relevant segment, zero current.
int ChooseDataColor(DocumentState* document, int item, RgbColor* chosen);
// Histogram, fit, labels, axes, background.
int ChooseSweepHistogramColor(DocumentState* document, int item, RgbColor* chosen);
int ChooseSelectionHistogramColor(DocumentState* document, int item, RgbColor* chosen);
// Sweep entries, other entries, header, background.
int ChooseDatasetColor(DocumentState* document, int item, RgbColor* chosen);
// Model, header, background.
int ChooseModelColor(DocumentState* document, int item, RgbColor* chosen);
// Files, header, background.
int ChooseFilelistColor(DocumentState* document, int item, RgbColor* chosen);
// Entries, header, background.
int ChooseSelectionColor(DocumentState* document, int item, RgbColor* chosen);
