// File > Export Binary: the "File Export Binary" dialog of the Data window
// (file type and "Limit to window") and that of the Selection window (file
// type and QUB leader); OK stores the choice and runs the export.
#pragma once

struct WindowRecord;

// By the frame's topmost child window: the Data window's export, the
// Selection window's export, or nothing for any other window.
void DoExportBinary(WindowRecord* frame);

void RunExportBinaryDialog(WindowRecord* frame);
int ShowExportBinaryDialogBox(WindowRecord* context, void* values);
int InitExportBinaryDialog(WindowRecord* context, void* values);
int FillBinaryFileTypeCombo(WindowRecord* context);
int HandleExportBinaryItem(WindowRecord* context, void* values, int itemId);
void InitExportBinaryModule();

void RunExportSegmentsDialog(WindowRecord* frame);
int ShowExportSegmentsDialogBox(WindowRecord* context, void* values);
int InitExportSegmentsDialog(WindowRecord* context, void* values);
int FillSegmentFileTypeCombo(WindowRecord* context);
int HandleExportSegmentsItem(WindowRecord* context, void* values, int itemId);
void InitExportSegmentsModule();
