// The "Data" window: one sweep of the current data file over a grid, with
// the current and time scales above the plot and the display start (or the
// detection's proposal) below it, drawn on the screen, on a printer page,
// into a metafile picture or into an Illustrator or EPS file.
#pragma once

#include <cstdint>
#include <string>

#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

struct DocumentState;
struct DataWindowState;
struct OutputBackEnd;
struct OutputDevice;

// ---------------------------------------------------------------- the window
// View > Data and File > Open Data: opens the window with its scroll ranges,
// or brings it to the front.
void OpenDataWindow(WindowRecord* window);
// Closes the Detection and Correction dialogs with it and forgets the
// boundary hit boxes (nothing for null).
void DestroyDataWindow(WindowRecord* window);
void RedrawDataWindowIfPending(DataWindowState* state);
bool IsDataWindow(const WindowRecord* window);
// The drag tracker of a window that drags nothing.
void IgnoreDataDrag(WindowRecord* window, std::int32_t x, std::int32_t y);
// The kind's own slots: the scroll slots over the common ones.
void FillDataWindowSlots(WindowTypeTable* table);
// The entries of the kind's row in the table of window kinds: after
// creation the scroll ranges and the empty drag tracker; before destruction
// the Detection and Correction dialogs close; after it the boundary hit
// boxes of the last drawing are forgotten.
void FinishDataWindowOpen(WindowRecord* window);
void CloseDataWindowDialogs(DocumentState* document);
void ForgetDataWindowHitBoxes(DocumentState* document);

// ---------------------------------------------------------------- layout
// The scales of a drawing into `plot`: time per device unit across, current
// per device unit down.
void LayoutDataWindow(DocumentState* document, WindowRect plot);
// x of an absolute time, measured from `left`; y of a current below `top`.
double DataTimeToX(const DataWindowState& state, double left, double time);
double DataCurrentToY(const DataWindowState& state, double top, double current);

// ---------------------------------------------------------------- texts
// The texts of the two lines, cut to their longest allowed length.
std::string DataCurrentScaleText(const DataWindowState& state);
std::string DataTimeScaleText(const DataWindowState& state);
std::string DataDisplayStartText(const DataWindowState& state);
std::string DataProposalReadoutText(const DataWindowState& state);
// "Iteration: " and the HMM run's iteration count plus one.
std::string DataIterationText(std::int32_t iterationCount);

// The scales at the top (the time scale at xMid) and the display start or
// the proposal readout at the bottom, in the label colour; nothing while the
// labels are hidden.
void DrawDataStatusLine(DocumentState* document, const OutputBackEnd* backEnd, double x, double yTop,
                        double xMid, double yBottom);
void DrawTimeScale(DataWindowState* state, const OutputBackEnd* backEnd, OutputDevice* device, double x,
                   double y);
void DrawCurrentScale(DataWindowState* state, const OutputBackEnd* backEnd, OutputDevice* device, double x,
                      double y);
void DrawDisplayStart(DocumentState* document, const OutputBackEnd* backEnd, double x, double y);
void DrawProposalReadout(DocumentState* document, const OutputBackEnd* backEnd, double x, double y);
// Grid lines or ticks and the frame around the plot; nothing for the grid
// style None.
void DrawDataGrid(DataWindowState* state, const OutputBackEnd* backEnd, OutputDevice* device, double left,
                  double top, double right, double bottom);

// ---------------------------------------------------------------- outputs
// The paint slot.
void PaintDataWindow(WindowRecord* window, DrawingRecord* drawing);
// The window as a metafile picture inside the document's export rectangle;
// null when no picture could be begun (the status word is then -1).
PictureRecord* RenderDataWindowMetafile(DocumentState* document);
// The window on a printer page inside the export rectangle.
void PrintDataWindow(DocumentState* document, DrawingRecord* printer);
// Graph export into an Illustrator or EPS file: the output device's status
// word (0, or the write error at which drawing stopped).
std::int32_t DrawDataWindowForExport(DocumentState* document, const OutputBackEnd* backEnd, WindowRect rect);

void InitDataWindowUnit();
void InitDataWindowSlotsUnit();
