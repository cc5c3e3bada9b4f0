// File > Export Text: the data behind the active analysis window as
// tab-separated rows for a spreadsheet ("Excel") or as an Igor text file
// ("IGOR", a "WAVES /D" line naming the columns, "BEGIN", the rows, "END").
// The rows come from the document's row writers; this module asks for the
// file type and "Limit to window" ("File Export Text"), names the columns
// and writes the file, whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/files.h"

struct DocumentState;
struct ExportTextValues;
struct WindowRecord;

enum TextFileType : std::uint8_t { TextFileExcel = 0, TextFileIgor = 1 };

void ExportText(WindowRecord* frame);

// Dialog 129.
int ShowExportTextDialogBox(WindowRecord* context, ExportTextValues& values);
int InitExportTextDialog(WindowRecord* context, ExportTextValues& values);
int HandleExportTextItem(WindowRecord* context, ExportTextValues& values, int itemId);

// One kind's export by the document's textFileType and limitExportToWindow.
// Without a text export for the active window's kind nothing is written.
void ExportActiveWindowText(WindowRecord* frame);
// What Export Text writes of the active window into an open file: the rows,
// inside the Igor frame when igor is set. A failed write closes the file and
// is shown once, with its reason; returns 0 or its error.
int WriteActiveWindowText(WindowRecord* frame, FileHandle* file, bool igor);

// The two integers in decimal, one after the other (0 and 1 give "01").
void AppendIntegerPair(std::int32_t first, std::int32_t second, std::string* text);
// The WAVES line of the Selection window: "WAVES /D Segment", then a
// column name for each shown value of the first selected segment's model.
std::string SelectionWavesLine(const DocumentState* document);

void InitTextExportModule();
