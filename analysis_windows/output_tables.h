// The analysis program's three output back-ends: the screen (also printing
// and metafile pictures), Adobe Illustrator and EPS. Each table is made of the
// shared primitives; only the entries that read the document's histograms
// are written here.
#pragma once

#include "analysis/output_backend.h"

void FillScreenBackEnd(OutputBackEnd* table);
void FillIllustratorBackEnd(OutputBackEnd* table);
void FillEpsBackEnd(OutputBackEnd* table);
