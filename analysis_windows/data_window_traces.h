// What the Data window draws inside its plot: the sweep's samples with the
// zero-current line, the leak template, the step trace of the detected
// events with the selected event, the HMM model trace, the relevant
// segments and the detection's proposal. Every routine draws through the
// back-end it is given, so one routine serves the screen, printers,
// metafiles and PostScript files. Two of them record what the mouse later
// hits: the boundary hit boxes and the three proposal handles.
#pragma once

#include <cstdint>

#include "framework/window.h"

struct DocumentState;
struct OutputBackEnd;

// Draws every trace clipped by the caller to `plot`, inside the plot less
// one unit at its left and right edges. Nothing while no sweep is loaded.
void DrawDataTraces(DocumentState* document, const OutputBackEnd* backEnd, WindowRect plot);

// The routines take the trace rectangle itself.
void DrawSweepData(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
void DrawLeakTemplate(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
void DrawHmmTrace(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
void DrawEventTrace(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
// The step of one event of the current sweep with its neighbouring levels,
// in the colour the caller has set.
void DrawSelectedEvent(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace,
                       std::int32_t event);
void DrawRelevantSegments(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
void DrawProposal(DocumentState* document, const OutputBackEnd* backEnd, WindowRect trace);
