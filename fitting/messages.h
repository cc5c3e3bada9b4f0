// The messages of the fitting program: one function per message, each
// joining its string-table texts (300 to 353) with the caller's values and
// showing a message box owned by the frame. Stop and information messages
// return the box's answer, or 0 when a text could not be loaded (then
// nothing is shown); questions return true only for Yes.
#pragma once

#include <cstdint>

struct WindowRecord;

int ShowFitOpenError(WindowRecord* frame, const char* name, int code);
// name: the file that could not be read, named where the code is one of the
// platform layer's own (the messages built from an error code give those by
// their text, not by their number).
// interruptedCopy: where not null or empty, the copy that holds the content
// of a file torn by an interrupted save from before that save, named on a
// line of its own.
int ShowFitReadError(WindowRecord* frame, const char* name, int code, const char* interruptedCopy = nullptr);
// code: the system error that made the write fail, whose text follows the
// message; 0 (or any code the system has no text for) when there is none.
int ShowFitWriteError(WindowRecord* frame, int code);
// A save of the file at path that failed before or after its lines were
// written: a refusal of the file or of its folder (IsSaveRefusal) names the
// file, and the folder where that refused the save's new file; any other
// error is a failed write (ShowFitWriteError).
int ShowFitSaveError(WindowRecord* frame, const char* path, int code);
int ShowFitNoMemory(WindowRecord* frame, const char* what);
int ShowFitTableFull(WindowRecord* frame, const char* table);
int ShowFitVersionError(WindowRecord* frame, const char* name);
int ShowFitLayoutError(WindowRecord* frame, const char* name);
int ShowFitPreferencesSaveError(WindowRecord* frame, const char* path, int code);
// A preferences file that opened could not be read; at start-up, the
// default file is there but could not be read (or opened).
int ShowFitPreferencesUnreadable(WindowRecord* frame, const char* name, int code);
int ShowFitStartupPreferencesUnreadable(WindowRecord* frame, const char* path, int code);
int ShowFitWelcome(WindowRecord* frame);
int ShowFitClipboardError(WindowRecord* frame, const char* window, int code);
int ShowFitPrintError(WindowRecord* frame, int code);
int ShowFitCorruptPreferences(WindowRecord* frame);
int ShowFitDataFileRecordError(WindowRecord* frame, const char* name, std::int32_t number, const char* kind);
int ShowFitTooManyDataFiles(WindowRecord* frame);
int ShowFitInconsistentFile(WindowRecord* frame, const char* what);
int ShowFitTableNoMemory(WindowRecord* frame, const char* what);
int ShowFitNoConvergence(WindowRecord* frame);
int ShowFitAbout(WindowRecord* frame);
int ShowFitEstimateOutOfRange(WindowRecord* frame);
int ShowFitAborted(WindowRecord* frame);
// A fit that ended with the listed components (from 1) as narrow as their floor.
int ShowFitComponentsCollapsed(WindowRecord* frame, const std::int32_t* components, std::int32_t count);
// A fit that ended with every component as narrow as its floor: no
// component is to be removed; the bins are to be made narrower.
int ShowFitAllComponentsCollapsed(WindowRecord* frame);
bool AskFitImportErasesEvents(WindowRecord* frame);
int ShowFitImportMismatch(WindowRecord* frame);
bool AskFitSkipUnsupportedFile(WindowRecord* frame, const char* name);
int ShowFitQubLevelJump(WindowRecord* frame);

// The name parts and record kinds of the corrupted-record message.
inline constexpr const char* kFitCorrupted = "is corrupted";
inline constexpr const char* kFitSweepsMissing = "is corrupted. Some of the sweep records are missing";
inline constexpr const char* kFitKindEvent = "Event";
inline constexpr const char* kFitKindSweep = "Sweep";
inline constexpr const char* kFitKindFile = "File";

void InitFitMessagesUnit();

// An Automatic Fit of a histogram whose included bins hold no event.
int ShowFitNoHistogramData(WindowRecord* frame);
