// The message catalogue of the analysis program: one function per message,
// each with its fixed string-table text, buttons, icon and default button,
// shown through the installed message presenter.
// Information and stop messages return the OK answer (1), or 0 when their
// text cannot be loaded; questions return what each one documents.
#pragma once

#include <cstdint>
#include <string>

#include "common/messages/message.h"

struct WindowRecord;

// Installs the loader of every message's texts (null: the program's own
// string table) and returns the previous one.
MessageStringLoader SetMessageStringLoader(MessageStringLoader loader);
// The program's own string table.
int LoadMessageString(int stringId, char* buffer, int size);

// ---------------------------------------------------------------- information and stop
int ShowWelcomeMessage(WindowRecord* owner);
int ShowPreferencesVersionMessage(WindowRecord* owner);
// fileName: the file that could not be read, named where the code is one of
// the platform layer's own (the messages built from an error code give
// those by their text, not by their number).
// interruptedCopy: where not null or empty, the copy that holds the
// content of a file torn by an interrupted save from before that save,
// named on a line of its own.
int ShowFileReadError(WindowRecord* owner, const char* fileName, int errorCode,
                      const char* interruptedCopy = nullptr);
int ShowStringMessage(WindowRecord* owner, int stringId);
int ShowPrintError(WindowRecord* owner, int errorCode);
// errorCode: the system error that made the write fail, whose text follows
// the message; 0 (or any code the system has no text for) when there is none.
int ShowFileWriteError(WindowRecord* owner, int errorCode);
// A save of the file at path that failed before or after its lines were
// written: a refusal of the file or of its folder (IsSaveRefusal) names the
// file, and the folder where that refused the save's new file; any other
// error is a failed write (ShowFileWriteError).
int ShowFileSaveError(WindowRecord* owner, const char* path, int errorCode);
int ShowOutOfMemoryFor(WindowRecord* owner, const char* bufferName);
int ShowEventPositionError(WindowRecord* owner);
int ShowRemoveEventsError(WindowRecord* owner);
int ShowFileMemoryError(WindowRecord* owner);
int ShowSweepTooLongMessage(WindowRecord* owner);
int ShowWrongFileTypeMessage(WindowRecord* owner);
int ShowCannotOpenFile(WindowRecord* owner, const char* fileName, int errorCode);
// The same for the file of a Pulse file set that its reader could not open
// or read, which the message says the set's tree, data or stimulus file is
// (member: the reader's PulseMember).
int ShowCannotOpenPulseMember(WindowRecord* owner, const char* fileName, std::int32_t member, int errorCode);
int ShowNoChannelDataMessage(WindowRecord* owner);
int ShowPreferencesCorrupted(WindowRecord* owner, const char* fileName);
int ShowPreferencesSaveError(WindowRecord* owner, const char* path, int errorCode);
// A preferences file that opened could not be read; at start-up, the
// default file is there but could not be read (or opened).
int ShowPreferencesUnreadable(WindowRecord* owner, const char* fileName, int errorCode);
int ShowStartupPreferencesUnreadable(WindowRecord* owner, const char* path, int errorCode);
int ShowWindowMemoryError(WindowRecord* owner);
int ShowClipboardError(WindowRecord* owner, const char* windowName, int errorCode);
int ShowIgorWaveCorrupted(WindowRecord* owner);
int ShowIgorVersionUnsupported(WindowRecord* owner, int version);
int ShowEventImportError(WindowRecord* owner, const char* detail);
int ShowNoAnalysisSelection(WindowRecord* owner);
int ShowEventImportRecordError(WindowRecord* owner, const char* tableName, int recordNumber,
                               const char* recordKind);
int ShowAboutBox(WindowRecord* owner);
int ShowIgorDataTypeUnsupported(WindowRecord* owner);
int ShowPulseFileCorrupted(WindowRecord* owner);
int ShowFitNotConverged(WindowRecord* owner);
int ShowFitErrorText(WindowRecord* owner, const char* text);
int ShowTermsOutsideRange(WindowRecord* owner);
// A fit that ended with the listed terms (from 1) as narrow as their floor.
int ShowTermsCollapsed(WindowRecord* owner, const std::int32_t* terms, std::int32_t count);
// A fit that ended with every term as narrow as its floor: no term is to be
// removed; the bins are to be made narrower.
int ShowAllTermsCollapsed(WindowRecord* owner);
int ShowLeakTemplateCorrupted(WindowRecord* owner);
int ShowNoExportData(WindowRecord* owner);
int ShowCalculationAborted(WindowRecord* owner);
int ShowDetectionTermsInsufficient(WindowRecord* owner);
int ShowImproperFitTemplate(WindowRecord* owner);
int ShowUnknownFileType(WindowRecord* owner);
int ShowOldEventTableVersion(WindowRecord* owner);
int ShowMultipleFilesOpen(WindowRecord* owner);
int ShowKineticModelError(WindowRecord* owner, const char* operation);
int ShowOperationMemoryError(WindowRecord* owner);
int ShowInvalidKineticModel(WindowRecord* owner, const char* detail);
int ShowSweepIntervalsDiffer(WindowRecord* owner);
int ShowStepResponseRequired(WindowRecord* owner);
int ShowStepResponseTooCoarse(WindowRecord* owner);
int ShowHmmMemoryError(WindowRecord* owner);
int ShowIoError(WindowRecord* owner);
int ShowOpenSelectionHint(WindowRecord* owner);
int ShowInvalidFilterCoefficients(WindowRecord* owner);
int ShowCalculationError(WindowRecord* owner, const char* text);
// "Calculation error: " and the text of an HMM engine status.
int ShowHmmResultError(WindowRecord* owner, int status);
const char* GetHmmStatusText(int status);
int ShowSegmentArrayError(WindowRecord* owner);
int ShowSelectEventFirst(WindowRecord* owner);
int ShowSegmentTooShort(WindowRecord* owner, int minimum);
int ShowDwtExtensionRequired(WindowRecord* owner);
int ShowImportFileCorrupted(WindowRecord* owner, const char* fileName);
int ShowTblDwtMismatch(WindowRecord* owner);
int ShowImportMismatch(WindowRecord* owner);
int ShowFileErrorText(WindowRecord* owner, const char* text);
int ShowNoPreviousSelection(WindowRecord* owner);
int ShowNoSweepSelection(WindowRecord* owner);
// A data file whose path holds a tab or a line break cannot be named in an
// event table.
int ShowPathNotWritable(WindowRecord* owner, const char* path);
// An event table names a data file that is open already (under openPath,
// which is named too where it spells the path otherwise); its entry is not
// read.
int ShowDataFileOpenAlready(WindowRecord* owner, const char* tablePath, const char* openPath);

// ---------------------------------------------------------------- questions
bool AskDetectionChange(WindowRecord* owner);
bool AskEraseAllEvents(WindowRecord* owner);
// The answer: 1 Yes, 2 Cancel, 3 No; 3 when the text cannot be loaded.
int AskSaveEventTable(WindowRecord* owner);
bool AskImportLeak(WindowRecord* owner);
bool AskChangeSelection(WindowRecord* owner);
// The answer: 1 Yes, 2 Cancel, 3 No; -1 when a text cannot be loaded.
int AskSkipEventTable(WindowRecord* owner, const char* fileName);
bool AskAdjustPointsPerVertex(WindowRecord* owner, const char* valueText);
bool AskRemoveCurrentFile(WindowRecord* owner);
bool AskProceedNextSegment(WindowRecord* owner);

void InitMessageModule();
void InitEmptyModule();

// ---------------------------------------------------------------- fits
// An Automatic Fit of a histogram whose included bins count nothing.
int ShowNoHistogramData(WindowRecord* owner);
