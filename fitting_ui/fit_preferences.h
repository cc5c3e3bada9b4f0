// The fitting program's preferences file: the version line "8", then 301
// values, one per line, in a fixed order (the document's settings, the
// window colours and rectangles, the frame placement). Read silently at
// start-up from "Holmira/Pirnel.set" in the per-user application-data
// folder, written there at Exit, and read or written under any other name
// from the File menu.
//
// A file is applied only when it is complete and every value lies inside
// the range its dialog accepts; otherwise no setting changes, so a damaged
// file never disturbs loaded tables or open windows. Values the program
// holds outside a range are written as the range's nearest end, so a file
// written here always reads back, doubles exactly. A file is replaced only
// once the new one has been written completely.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct FitDocumentState;
struct WindowRecord;

inline constexpr int kFitPreferenceValueCount = 301;
inline constexpr char kFitPreferencesVersion[] = "8";
// Appended to the default file's path for the copy kept of a file refused
// at start-up, which Exit would otherwise overwrite.
inline constexpr char kRejectedFitPreferencesSuffix[] = ".rejected";

// Writes the version and every value to the open file; false after the
// first line that could not be written (reported; *file is then closed and
// kNoFileHandle). On success the file stays open for its owner to close.
bool WriteFitPreferences(WindowRecord* frame, FileHandle* file);
bool WriteFitPreferenceInteger(WindowRecord* frame, FileHandle* file, std::int32_t value);
bool WriteFitPreferenceDouble(WindowRecord* frame, FileHandle* file, double value);

// Reads the whole open file (the handle is closed in every case); true when
// it was applied. Unless silent, a file that could not be read, a file of
// another version and a damaged file are reported, all but the last naming
// the file.
bool ReadFitPreferences(WindowRecord* frame, const char* name, FileHandle handle, bool silent);
// The same check on text in memory, applied to the document: true when the
// text is a complete, valid file (and was applied).
bool ApplyFitPreferencesText(FitDocumentState* document, const char* text, std::int64_t size);

// Exit: writes the default file; a failure is reported and leaves any
// earlier file as it was. True when written.
bool SaveDefaultFitPreferences(WindowRecord* frame);
// File > Save Preferences...: asks "Preference file:" and writes the file.
void SaveFitPreferencesAs(WindowRecord* frame);
// File > Load Preferences...: asks "Preference file:" and reads it (not silent).
void LoadFitPreferencesFile(WindowRecord* frame);
// Start-up: reads the default file silently and reports whether one was
// there. A missing file leaves the settings as they are; one that is there
// but cannot be read is reported with the reason; a refused one is moved
// aside (see above). The first fit components are then seeded from the
// scales in force.
bool ReadStartupFitPreferences(WindowRecord* frame);

void InitFitPreferencesWriterUnit();
void InitFitPreferencesReaderUnit();
