// What graph export, text export, printing and the clipboard need of each
// window kind, one row per kind. A kind that can be exported adds its row
// here; the commands look the active window up in this table and never test
// kinds one by one.
#pragma once

#include <cstdint>
#include <span>

#include "fitting/document.h"
#include "framework/picture.h"

struct FitOutputKind {
  bool (*isKind)(const WindowRecord* window);
  // Opens the kind (or brings it to the front) from the frame.
  void (*open)(WindowRecord* caller);
  // The stem of the files the export probe writes for the kind.
  const char* fileStem;
  // The name the clipboard messages give the window.
  const char* windowName;
  // Draws the window's content into the rectangle through a file back-end;
  // the output status.
  std::int32_t (*drawForExport)(FitDocumentState* document, const FitOutputBackEnd* backEnd,
                                const WindowRect* rect);
  // Records the content over exportRect at exportResolution; null (and
  // status -1) when the picture could not be begun.
  PictureRecord* (*renderMetafile)(FitDocumentState* document);
  // Draws the content on exportRect of the printer's drawing record.
  void (*print)(FitDocumentState* document, DrawingRecord* printer);
  // The drawing opens a clip group in Illustrator files that the exporter
  // closes with "Q" (the tables' drawers clip with BeginFitClip).
  bool closesClipGroup;
};

std::span<const FitOutputKind> FitOutputKinds();
// The row of the window's kind; null for no window or a kind without a row.
const FitOutputKind* FindFitOutputKind(const WindowRecord* window);
// The row whose kind test is the given one; null when it has none.
const FitOutputKind* FindFitOutputKindOf(bool (*isKind)(const WindowRecord*));
