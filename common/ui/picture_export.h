// The last step of a metafile export in both programs.
#pragma once

struct PictureRecord;
struct WindowRecord;

// Writes a named picture to its file and disposes of it: 0, or the system
// error that kept it from being written. No picture: 0.
int FinishMetafileExport(WindowRecord* owner, PictureRecord* picture);
