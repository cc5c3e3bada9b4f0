// The "Kinetic Model" window: the document's kinetic model as lines of text
// (states, noise, transition rates, simulator settings), drawn through an
// output back-end on the screen, a printer page, a metafile picture or an
// Illustrator or EPS file.
#pragma once

#include <cstdint>

#include "framework/drawing.h"
#include "framework/picture.h"
#include "framework/window.h"

struct DocumentState;
struct OutputBackEnd;

void OpenModelWindow(WindowRecord* frame);
void DestroyModelWindow(WindowRecord* window);
void RefreshModelWindow(WindowRecord* window);
void RedrawModelWindowIfPending(DocumentState* document);
bool IsModelWindow(const WindowRecord* window);
// The window's paint: the common steps, then the text over the client area.
void PaintModelWindow(WindowRecord* window, DrawingRecord* drawing);

// Draws the four sections clipped to `rect`, the first baseline at y.
// `window` only leads to the document (the frame's record serves as well).
void DrawModelText(WindowRecord* window, const OutputBackEnd* backEnd, WindowRect rect, double y,
                   double lineHeight);
// The four sections without a clip; y advances by one line height per line.
void DrawModelSections(WindowRecord* window, const OutputBackEnd* backEnd, double* y, double lineHeight);

// Graph export into an Illustrator or EPS file: the output device's status word.
std::int32_t DrawModelWindowForExport(DocumentState* document, const OutputBackEnd* backEnd,
                                      WindowRect rect);
// The window as a metafile picture for the metafile export and the clipboard;
// null when no picture could be begun (the status word is then -1).
PictureRecord* RenderModelWindowMetafile(DocumentState* document);
// The window on a printer page, from the page's top left corner.
void PrintModelWindow(DocumentState* document, DrawingRecord* printer);

void InitModelWindowUnit();
