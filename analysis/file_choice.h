// Asking the user for a file name. The window system's file dialog does the
// asking; a chooser can be installed in its place (tests answer with a path).
#pragma once

struct WindowRecord;

// mode: 1 save, 2 open. Returns non-zero when a file was chosen (path, a
// buffer of 260 bytes, then holds it), 0 when the user cancelled.
using FileChooser = int (*)(WindowRecord* owner, char* path, const char* title,
                            const char* defaultName, int mode);
int ChooseFile(WindowRecord* owner, char* path, const char* title, const char* defaultName, int mode);
FileChooser SetFileChooser(FileChooser chooser);
