// The last step of a metafile export in both programs.
#pragma once

struct PictureRecord;
struct WindowRecord;

// Writes a named picture to its file and disposes of it: 0, or -1 when it
// could not be written. No picture: 0.
int FinishMetafileExport(WindowRecord* owner, PictureRecord* picture);
