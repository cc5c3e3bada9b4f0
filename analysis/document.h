// The analysis program's one document: every setting, table and buffer that
// its windows, commands and dialogs show and change.
#pragma once

#include <cstdint>

#include "analysis/data_settings.h"
#include "analysis/file_table.h"
#include "analysis/histogram.h"
#include "analysis/kinetic_model.h"
#include "analysis/leak_template.h"
#include "analysis/selected_segments.h"
#include "analysis/sweep_table.h"
#include "analysis/window_states.h"
#include "framework/window.h"

// Slot table of one fit kind; filled by the fit engine's method tables.
struct FitMethodSlots {
  void* callbacks[7];
};

struct DocumentState {
  double screenResolution;  // dpi, measured by the print command; 0 until then
  std::int32_t fontSize;    // points
  double penSize;           // points
  std::uint8_t hideFileSettingsAtStartup;
  std::uint32_t startTickCount;  // ms: time of the previous mouse press, for double clicks
  std::uint8_t limitExportToWindow;
  std::uint8_t graphFileType;   // 0 Illustrator, 1 Clipboard, 2 EPS, 3 Metafile
  std::uint8_t textFileType;    // 0 Excel, 1 Igor
  std::uint8_t binaryFileType;  // 0 General, 1 Igor
  std::uint8_t segmentFileType; // 0 ZUL, 1 QUB
  double qubLeader;             // s
  std::uint8_t eventFileType;   // 0 QUB (SKM import), 1 the program's own event table
  OutputBackEnd screenBackEnd;
  OutputDevice outputDevice;
  OutputBackEnd illustratorBackEnd;
  OutputBackEnd epsBackEnd;
  WindowRecord* mainWindow;
  InstanceHandle instance;
  WindowRect mainWindowRect;      // screen coordinates while last shown normally
  std::int32_t mainWindowState;   // 0 normal, 1 maximised, 2 minimised
  std::int32_t closeConfirmed;
  std::int32_t fitIterationLimit;
  std::int32_t cascadeStep;
  std::int32_t cascadeOffset;
  FileTable fileTable;
  FilelistWindowState filelistWindow;
  DataSettings dataSettings;
  DataWindowState dataWindow;
  EventsWindowState eventsWindow;
  AmplitudeHistogram sweepHistogram;
  HistogramWindowState sweepHistogramWindow;
  LeakTemplate leakTemplate;
  DatasetWindowState datasetWindow;
  KineticModel kineticModel;
  ModelWindowState modelWindow;
  SelectedSegmentTable selectedSegments;
  SelectionWindowState selectionWindow;
  AmplitudeHistogram selectionHistogram;
  HistogramWindowState selectionHistogramWindow;
  FitMethodSlots fitMethodTables[4];
  double exportResolution;  // dpi of File Export Graph
  WindowRect exportRect;
  std::int32_t outputFontSize;
  double outputPenWidth;
  // Stands in for the frame while none exists (a document used without
  // windows): it carries the document as its owner data.
  WindowRecord detachedFrame;
};

inline DocumentState* DocumentOf(const WindowRecord* window) {
  return static_cast<DocumentState*>(window->ownerData);
}

// The frame's record, or the detached stand-in while there is no frame.
WindowRecord* DocumentFrame(DocumentState* document);

void ResetDocumentState(DocumentState* document);
void FreeDocumentBuffers(DocumentState* document);
void InitDocumentStateModule();
