// The preferences file of the analysis program: a version line "10", then
// one value per line in a fixed order (the document's settings, the window
// colours and placements). Read silently at start-up from "Holmira/Vyr.set"
// in the per-user application-data folder, written there at exit, and read
// or written on request under any other name.
//
// A file is applied only when it is complete and every value is inside its
// range; otherwise nothing changes. Every value the program can hold is
// written inside its range, so a file written here always reads back. A file
// is replaced only once the new one has been written completely.
//
// A default file refused at start-up is moved aside to "Vyr.set.rejected"
// (replacing an earlier one), so that the settings written at exit never
// overwrite it; a damaged one is announced.
#pragma once

#include <cstdint>

#include "framework/base/files.h"

struct WindowRecord;

inline constexpr int kPreferenceValueCount = 264;
inline constexpr char kPreferencesVersion[] = "10";
inline constexpr char kPreferencesRelativePath[] = "Holmira/Vyr.set";
// Appended to the default file's path for the copy kept of a refused file.
inline constexpr char kRejectedPreferencesSuffix[] = ".rejected";

// The default file's path in path (kPathBufferSize bytes), creating the
// folders it needs; false when the folder is not known or cannot be made.
bool GetDefaultPreferencesPath(char* path);

// Start-up: reads the default file silently; a missing file shows the
// welcome message and keeps the current settings, one that is there but
// cannot be read is reported with the reason. A file that is not applied is
// moved aside (see above); a damaged one is reported.
void LoadStartupPreferences(WindowRecord* frame);
// Reads the whole open file (the handle is closed in every case); true when
// it was applied. Unless silent, a file that could not be read, a wrong
// version and a damaged file are reported, the first and the last naming
// the file.
bool ReadPreferencesFile(WindowRecord* frame, const char* name, std::int32_t nameSize, FileHandle handle,
                         bool silent);

// Writes the version and every value to the open file; false after the first
// line that could not be written (reported; the file is then closed and
// *file 0). On success the file stays open for its owner to close.
bool WritePreferences(WindowRecord* frame, FileHandle* file);
bool WriteDoublePreference(WindowRecord* frame, FileHandle* file, double value);
bool WriteIntegerPreference(WindowRecord* frame, FileHandle* file, std::int32_t value);
// Exit: writes the default file; a failure is reported and leaves any earlier
// file as it was. True when written.
bool SaveDefaultPreferences(WindowRecord* frame);
// File > Save Preferences: asks "Save settings as:" and writes the file.
void SavePreferencesAs(WindowRecord* frame);
// File > Load Preferences: asks "Preference file:" and reads it (not silent).
void LoadPreferencesFile(WindowRecord* frame);

void InitPreferencesReaderModule();
void InitPreferencesWriterModule();
