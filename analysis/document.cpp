/*
 * Gives the document its starting values, frees its buffers and readies the modules it builds on.
 * The plain settings are written here, while tables, histograms and other blocks go to their own
 * modules. Calls that need a window take the record from DocumentFrame, so a document without a
 * main window is freed by the same path.
 */
#include "analysis/document.h"

#include "analysis/event_list.h"
#include "analysis/messages.h"
#include "platform/sys/sys.h"

void ResetDocumentState(DocumentState* document) {
  ResetKineticModelDefaults(&document->kineticModel);
  ResetFileTable(&document->fileTable);
  ResetSelectionHistogram(&document->selectionHistogram);
  ResetSweepHistogram(&document->sweepHistogram);
  ResetDataSettings(&document->dataSettings);
  ResetSelectedSegmentTable(&document->selectedSegments);
  ResetLeakTemplate(&document->leakTemplate);
  document->mainWindowRect = {0, 0, 0, 0};
  document->mainWindowState = 0;
  document->closeConfirmed = 0;
  document->fontSize = 10;
  document->penSize = 0.25;
  document->hideFileSettingsAtStartup = 0;
  document->limitExportToWindow = 1;
  document->graphFileType = 0;
  document->textFileType = 0;
  document->binaryFileType = 0;
  document->segmentFileType = 1;
  document->qubLeader = 0.0;
  document->eventFileType = 1;
  document->exportResolution = 0.0;
  document->startTickCount = plat::TickCount();
}

WindowRecord* DocumentFrame(DocumentState* document) {
  if (document->mainWindow != nullptr) return document->mainWindow;
  // Set on each call, so that DocumentOf on the returned record leads back to this document.
  document->detachedFrame.ownerData = document;
  return &document->detachedFrame;
}

void FreeDocumentBuffers(DocumentState* document) {
  WindowRecord* frame = DocumentFrame(document);
  FreeDataBuffers(&document->dataSettings);
  // Finds the document through the frame's owner data, as DocumentOf does.
  ResetEventCursor(frame);
  FreeSelectionHistogram(&document->selectionHistogram);
  FreeSweepHistogram(&document->sweepHistogram);
  FreeSelectedSegmentTable(frame);
  FreeLeakTemplates(frame);
  FreeFileTable(frame);
}

void InitDocumentStateModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so a module that led back here would return at once.
  done = true;
  InitSweepBufferModule();
  InitDataFileTableModule();
  InitEventListModule();
  InitSweepHistogramModule();
  InitSelectionHistogramModule();
  InitKineticModelModule();
  InitSelectedSegmentTableModule();
  InitMessageModule();
}
