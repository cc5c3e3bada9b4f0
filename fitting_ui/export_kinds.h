// What graph export, text export, printing and the clipboard need of each
// window kind, one row per kind. A kind that can be exported adds its row
// here; the commands look the active window up in this table and never test
// kinds one by one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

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
  // Export Text: the save dialog's prompt, the name it proposes for an Igor
  // file (an Excel file is always "Untitled") and the Igor wave line.
  const char* textPrompt;
  const char* igorFileName;
  const char* waveLine;
  // Appends the columns the wave line names beyond waveLine (the fit
  // columns of a histogram); null for none.
  void (*appendWaveColumns)(const FitDocumentState* document, std::string* line) = nullptr;
  // Writes the data rows into the open file: 0, or non-zero after a failed
  // write (*file is then kNoFileHandle).
  int (*writeTextRows)(FitDocumentState* document, FileHandle* file);
};

// The rows a table window's text export writes, first .. last inclusive:
// with limit, the rows the window shows from its first visible one, never
// past the table's last row; without, the whole table. last < first for
// nothing.
void FitTextExportRows(bool limit, std::int32_t firstVisible, std::int32_t visibleRows, std::int32_t count,
                       std::int32_t* first, std::int32_t* last);

// The fit columns of a histogram's wave line, named as the histogram's row
// writers write them: ",<tab>FitSum" for the sum, ",<tab>Fit0", ",<tab>Fit1",
// ... for the components, as the Fit display shows them. The rows carry one
// component column even for a fit without components, so the line names it.
void AppendFitWaveColumns(std::uint8_t fitDisplay, std::int32_t componentCount, std::string* line);

// The kind's drawing through a file back-end, and its picture. While they
// run, the output device's drawing record is a screen drawing on the frame
// at the export font size, for the drawers that measure text or ask for the
// resolution before a picture's own record takes its place (the record a
// window's last paint left there no longer belongs to a live drawing).
std::int32_t DrawFitKindForExport(FitDocumentState* document, const FitOutputKind& kind,
                                  const FitOutputBackEnd* backEnd, const WindowRect* rect);
PictureRecord* RenderFitKindMetafile(FitDocumentState* document, const FitOutputKind& kind);

std::span<const FitOutputKind> FitOutputKinds();
// The row of the window's kind; null for no window or a kind without a row.
const FitOutputKind* FindFitOutputKind(const WindowRecord* window);
// The row whose kind test is the given one; null when it has none.
const FitOutputKind* FindFitOutputKindOf(bool (*isKind)(const WindowRecord*));
