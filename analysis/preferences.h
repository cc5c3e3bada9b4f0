// The preferences file of the analysis program.
#pragma once

struct WindowRecord;

// Reads the per-user preferences file silently at start-up. A missing file
// greets the user and keeps the defaults.
void LoadStartupPreferences(WindowRecord* frame);
// The path of the per-user preferences file; false when the folder is not known.
bool GetDefaultPreferencesPath(char* path);
void InitPreferencesReaderModule();
