// File > Export Binary: the "File Export Binary" dialog of the Data window
// (file type and "Limit to window") and that of the Selection window (file
// type and QUB leader); OK stores the choice and runs the export.
#pragma once

struct ExportBinaryValues;
struct ExportSegmentsValues;
struct WindowRecord;

// By the frame's topmost child window: the Data window's export, the
// Selection window's export, or nothing for any other window.
void DoExportBinary(WindowRecord* frame);

void RunExportBinaryDialog(WindowRecord* frame);
int ShowExportBinaryDialogBox(WindowRecord* context, ExportBinaryValues& values);
int InitExportBinaryDialog(WindowRecord* context, ExportBinaryValues& values);
int FillBinaryFileTypeCombo(WindowRecord* context);
int HandleExportBinaryItem(WindowRecord* context, ExportBinaryValues& values, int itemId);
void InitExportBinaryModule();

void RunExportSegmentsDialog(WindowRecord* frame);
int ShowExportSegmentsDialogBox(WindowRecord* context, ExportSegmentsValues& values);
int InitExportSegmentsDialog(WindowRecord* context, ExportSegmentsValues& values);
int FillSegmentFileTypeCombo(WindowRecord* context);
int HandleExportSegmentsItem(WindowRecord* context, ExportSegmentsValues& values, int itemId);
void InitExportSegmentsModule();
